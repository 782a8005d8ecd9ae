// The Score Table editor's windows: keys typed in the list as a user types
// them (main row, keypad, Shift), a header click then Delete, Enter and a
// double click opening the row dialog, a row dialog of 200 columns, a board
// that repeats an earlier board's table with "#", and a real file's columns.

#include "ExpectDialogs.h"
#include "TestSupport.h"

#include "app/dialogs/ScoreTableDialog.h"
#include "document/QuorvelDoc.h"
#include "engines/Engines.h"
#include "model/PBNGame.h"
#include "model/PBNTable.h"
#include "widgets/EditBrowseCtrl.h"
#include "widgets/KitServices.h"

#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

const QString kDeal = QStringLiteral("N:3.T865.Q7.KQ9643 AQJ98.K92.J9.J85 K42.AJ43.K8632.A T765.Q7.AT54.T72");

QString Document(const QString& spec, const QStringList& rows)
{
    QString text = QStringLiteral("% PBN 2.1\r\n\r\n[Board \"1\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n[Deal \"%1\"]\r\n"
                                  "[ScoreTable \"%2\"]\r\n")
                       .arg(kDeal, spec);
    for (const QString& row : rows)
        text += row + QStringLiteral("\r\n");
    return text + QStringLiteral("\r\n");
}

const QString kSpec = QStringLiteral("PairId_NS\\2R;PairId_EW\\2R;Contract\\4L;Declarer\\1L;Lead\\2L;Result\\2R;Score_NS\\5R");

class ScoreTableDialogTest : public ::testing::Test
{
protected:
    ScoreTableDialogTest() : enginesScope(engines), hostScope(host), beeps({[this] { ++beepCount; }, {}, {}}) {}

    void Load(const QString& text) { doc.LoadDecodedText(text, QStringLiteral("scores.pbn")); }
    QStringList Row(CScoreTableDialog& table, int row)
    {
        QStringList cells;
        for (int c = 0; c < table.GetColumnCount(); ++c)
            cells.append(table.GetCell(row, c));
        return cells;
    }

    CEngines engines;
    ScopedEngineServices enginesScope;
    QWidget frame;
    CWindowScoreDialogHost host{&frame};
    ScopedScoreDialogHost hostScope;
    CRecordingReporter reporter;
    int beepCount = 0;
    Kit::CScopedServices beeps;
    CQuorvelDoc doc;
};

} // namespace

// Contract, declarer and lead typed into an empty row: 4, S, N, - give 4S
// by North, then East; H, Q the lead HQ; the keypad's 5 the lead H5; Shift+8
// and the keypad's * double and redouble. Ctrl combinations stay the list's.
TEST_F(ScoreTableDialogTest, KeysTypedInTheListEnterContractDeclarerAndLead)
{
    Load(Document(kSpec, {QStringLiteral("1 2 4S N HQ 10 420"), QStringLiteral("3 4 - - - - -")}));
    CExpectDialogs dialogs;
    dialogs.Expect<CScoreTableWindow>(
        [&](CScoreTableWindow& window) {
            QTreeView* list = window.List();
            EXPECT_EQ(window.SelectedRow(), 0);
            window.SelectRow(1);
            const struct
            {
                Qt::Key key;
                Qt::KeyboardModifiers modifiers;
                const char* contract;
                const char* declarer;
                const char* lead;
            } kSteps[] = {
                {Qt::Key_4, Qt::NoModifier, "4", "", ""},
                {Qt::Key_S, Qt::NoModifier, "4S", "", ""},
                {Qt::Key_N, Qt::NoModifier, "4S", "N", ""},
                {Qt::Key_Minus, Qt::NoModifier, "4S", "E", ""},
                {Qt::Key_H, Qt::NoModifier, "4S", "E", "H"},
                {Qt::Key_Q, Qt::NoModifier, "4S", "E", "HQ"},
                {Qt::Key_5, Qt::KeypadModifier, "4S", "E", "H5"},
                {Qt::Key_8, Qt::ShiftModifier, "4SX", "E", "H5"},
                {Qt::Key_Asterisk, Qt::KeypadModifier, "4SXX", "E", "H5"},
                {Qt::Key_S, Qt::ControlModifier, "4SXX", "E", "H5"},
            };
            for (const auto& step : kSteps) {
                QTest::keyClick(list, step.key, step.modifiers);
                const QAbstractItemModel& model = window.Model();
                EXPECT_EQ(model.index(1, 2).data().toString(), QString::fromLatin1(step.contract)) << step.key;
                EXPECT_EQ(model.index(1, 3).data().toString(), QString::fromLatin1(step.declarer)) << step.key;
                EXPECT_EQ(model.index(1, 4).data().toString(), QString::fromLatin1(step.lead)) << step.key;
            }
            // A digit where the lead's rank takes none beeps and changes nothing.
            const int before = beepCount;
            QTest::keyClick(list, Qt::Key_0);
            EXPECT_EQ(beepCount, before + 1);
            EXPECT_EQ(window.SelectedRow(), 1);
        },
        QDialog::Accepted);
    doc.OnScoreTable();
    EXPECT_EQ(dialogs.Shown(), 1);
    CPBNTable stored;
    stored.Attach(doc.GetGame(0), TAG_SCORETABLE);
    QStringList cells;
    for (int r = 0; r < 2; ++r)
        for (int c = 2; c < 5; ++c)
            cells.append(stored.GetCell(r, c));
    EXPECT_TRUE(cells.contains(QStringLiteral("4SXX")) && cells.contains(QStringLiteral("H5"))) << cells.join(u' ').toStdString();
    EXPECT_EQ(doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Score Table"));
}

// A click on Score_NS sorts ascending (the header shows it); Delete then
// removes the row the list shows selected.
TEST_F(ScoreTableDialogTest, DeleteAfterASortRemovesTheRowShown)
{
    Load(Document(kSpec, {QStringLiteral("1 2 4S N HQ 10 420"), QStringLiteral("3 4 3N S D2 8 -50"),
                          QStringLiteral("5 6 2H E S3 8 110")}));
    CExpectDialogs dialogs;
    dialogs.Expect<CScoreTableWindow>(
        [&](CScoreTableWindow& window) {
            QHeaderView* header = window.List()->header();
            const QPoint score(header->sectionViewportPosition(6) + 5, header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, score);
            EXPECT_TRUE(header->isSortIndicatorShown());
            EXPECT_EQ(header->sortIndicatorSection(), 6);
            EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
            const QAbstractItemModel& model = window.Model();
            EXPECT_EQ(model.index(0, 6).data().toString(), QStringLiteral("-50"));
            window.SelectRow(1);
            EXPECT_EQ(model.index(1, 6).data().toString(), QStringLiteral("110"));
            QTest::mouseClick(window.Button(CScoreTableWindow::IDC_DELETE_ROW), Qt::LeftButton);
            EXPECT_EQ(model.rowCount(), 2);
            EXPECT_EQ(model.index(0, 6).data().toString(), QStringLiteral("-50"));
            EXPECT_EQ(model.index(1, 6).data().toString(), QStringLiteral("420"));
        },
        QDialog::Accepted);
    doc.OnScoreTable();
    CPBNTable stored;
    stored.Attach(doc.GetGame(0), TAG_SCORETABLE);
    EXPECT_EQ(doc.GetGame(0)->GetTokenCount(TAG_SCORETABLE), 14);
    for (int r = 0; r < 2; ++r)
        EXPECT_NE(stored.GetCell(r, 6), QStringLiteral("110"));
}

// Enter on the list and a double click open the row dialog on the row,
// its first edit selected; the editor's OK button does not take the Enter.
TEST_F(ScoreTableDialogTest, EnterAndADoubleClickOpenTheRowDialog)
{
    Load(Document(kSpec, {QStringLiteral("1 2 4S N HQ 10 420"), QStringLiteral("3 4 3N S D2 8 -50")}));
    CExpectDialogs dialogs;
    bool finished = false;
    dialogs.Expect<CScoreTableWindow>(
        [&](CScoreTableWindow& window) {
            QObject::connect(&window, &QDialog::finished, [&] { finished = true; });
            window.show();
            window.SelectRow(1);
            QTest::keyClick(window.List(), Qt::Key_Return);
            EXPECT_FALSE(finished);
            const QRect row = window.List()->visualRect(window.Model().index(0, 1));
            QTest::mouseClick(window.List()->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
            QTest::mouseDClick(window.List()->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
            EXPECT_EQ(window.Model().index(1, 2).data().toString(), QStringLiteral("5D"));
        },
        QDialog::Accepted);
    dialogs.Expect<CScoreTableRowWindow>(
        [](CScoreTableRowWindow& row) {
            EXPECT_EQ(row.Edit(0)->text(), QStringLiteral("3"));
            EXPECT_EQ(row.Edit(0)->selectedText(), QStringLiteral("3"));
            row.Edit(2)->setText(QStringLiteral("5d"));
        },
        QDialog::Accepted);
    dialogs.Expect<CScoreTableRowWindow>(
        [](CScoreTableRowWindow& row) { EXPECT_EQ(row.Edit(0)->text(), QStringLiteral("1")); }, QDialog::Rejected);
    doc.OnScoreTable();
    EXPECT_EQ(dialogs.Shown(), 3);
}

// The pixels of a header section that stand out from its background: the
// background of a row is its most common colour inside the section.
std::vector<QPoint> Ink(const QImage& image, int left, int width)
{
    std::vector<QPoint> ink;
    for (int y = 0; y < image.height(); ++y) {
        std::map<QRgb, int> counts;
        for (int x = left + 3; x < left + width - 3; ++x)
            ++counts[image.pixel(x, y)];
        const QColor background(
            std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
                ->first);
        for (int x = left + 3; x < left + width - 3; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                    + std::abs(c.blue() - background.blue())
                > 120)
                ink.emplace_back(x, y);
        }
    }
    return ink;
}

QRect Bounds(const std::vector<QPoint>& points)
{
    QRect bounds;
    for (const QPoint& p : points)
        bounds |= QRect(p, QSize(1, 1));
    return bounds;
}

// Clicked once a column sorts ascending and its header shows an arrow that
// points up; clicked again, descending, down. The arrow stands beside the
// name with room between them, and the name stays whole where it was.
TEST_F(ScoreTableDialogTest, TheSortArrowPointsTheWayOfTheOrderBesideTheName)
{
    Load(Document(kSpec, {QStringLiteral("1 2 4S N HQ 10 420"), QStringLiteral("3 4 3N S D2 8 -50")}));
    CExpectDialogs dialogs;
    dialogs.Expect<CScoreTableWindow>(
        [&](CScoreTableWindow& window) {
            window.show();
            QHeaderView* header = window.List()->header();
            // Contract and Declarer: names on the left, Declarer's header
            // wider than its cells; Score_NS: a name on the right.
            for (int column : {2, 3, 6}) {
                for (bool descending : {false, true}) {
                    SCOPED_TRACE(testing::Message() << "column " << column << (descending ? " descending" : " ascending"));
                    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                    header->height() / 2);
                    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                    const int left = header->sectionViewportPosition(column);
                    const int width = header->sectionSize(column);
                    const QImage sorted = header->viewport()->grab().toImage();
                    // The same header without its arrow: what differs is the arrow.
                    header->setSortIndicatorShown(false);
                    const QImage plain = header->viewport()->grab().toImage();
                    header->setSortIndicatorShown(true);
                    ASSERT_EQ(header->sectionSize(column), width);
                    const std::vector<QPoint> text = Ink(plain, left, width);
                    ASSERT_FALSE(text.empty());
                    const QRect name = Bounds(text);
                    // The whole name, not one cut short.
                    const QString title = header->model()->headerData(column, Qt::Horizontal).toString();
                    EXPECT_GE(name.width(), header->fontMetrics().horizontalAdvance(title) - 4) << title.toStdString();
                    std::vector<QPoint> arrow;
                    for (const QPoint& p : Ink(sorted, left, width)) {
                        if (sorted.pixel(p) != plain.pixel(p))
                            arrow.push_back(p);
                    }
                    ASSERT_FALSE(arrow.empty()) << "no arrow";
                    const QRect bounds = Bounds(arrow);
                    // Beside the name, with at least two pixels between them,
                    // and the name drawn as it is without the arrow.
                    EXPECT_TRUE(bounds.left() > name.right() + 2 || bounds.right() < name.left() - 2)
                        << "arrow x " << bounds.left() << ".." << bounds.right() << ", name x " << name.left() << ".."
                        << name.right();
                    for (const QPoint& p : text)
                        ASSERT_EQ(sorted.pixel(p), plain.pixel(p)) << "name changed at " << p.x() << "," << p.y();
                    // An arrow pointing up is wide at its foot, below its
                    // middle; one pointing down above it.
                    int upper = 0;
                    int lower = 0;
                    for (const QPoint& p : arrow)
                        (2 * p.y() < 2 * bounds.top() + bounds.height() - 1 ? upper : lower) += 1;
                    if (descending) {
                        EXPECT_GT(upper, lower) << "pointing up";
                    } else {
                        EXPECT_LT(upper, lower) << "pointing down";
                    }
                }
            }
        },
        QDialog::Rejected);
    doc.OnScoreTable();
}

// Enter in the row dialog's edit is its OK; Enter in the editor with no row
// to open is the editor's OK.
TEST_F(ScoreTableDialogTest, EnterIsOkInBothWindows)
{
    Load(Document(kSpec, {QStringLiteral("1 2 4S N HQ 10 420")}));
    CExpectDialogs dialogs;
    std::vector<int> ended;     // how each window finished, in order
    dialogs.Expect<CScoreTableWindow>(
        [&](CScoreTableWindow& window) {
            QObject::connect(&window, &QDialog::finished, [&](int result) { ended.push_back(result); });
            window.show();
            QTest::keyClick(window.List(), Qt::Key_Return);
            EXPECT_EQ(window.Model().index(0, 2).data().toString(), QStringLiteral("3N"));
            EXPECT_EQ(ended, std::vector<int>{QDialog::Accepted});
            QTest::mouseClick(window.Button(CScoreTableWindow::IDC_DELETE_ROW), Qt::LeftButton);
            ASSERT_EQ(window.SelectedRow(), -1);
            QTest::keyClick(window.List(), Qt::Key_Return);
            EXPECT_EQ(ended, (std::vector<int>{QDialog::Accepted, QDialog::Accepted}));
        },
        QDialog::Accepted);
    dialogs.Expect<CScoreTableRowWindow>(
        [&](CScoreTableRowWindow& row) {
            QObject::connect(&row, &QDialog::finished, [&](int result) { ended.push_back(result); });
            row.show();
            QLineEdit* contract = row.Edit(2);
            contract->selectAll();
            QTest::keyClicks(contract, QStringLiteral("3n"));
            QTest::keyClick(contract, Qt::Key_Return);
            EXPECT_EQ(ended, std::vector<int>{QDialog::Accepted});
        },
        QDialog::Accepted);
    doc.OnScoreTable();
    EXPECT_EQ(dialogs.Shown(), 2);
}

// 200 columns: the row dialog keeps within the work area, its buttons on
// the screen, and its edits scroll.
TEST_F(ScoreTableDialogTest, ARowOfTwoHundredColumnsScrollsWithinTheScreen)
{
    QStringList names;
    QStringList cells;
    for (int i = 0; i < 200; ++i) {
        names.append(QStringLiteral("Column%1\\3R").arg(i));
        cells.append(QString::number(i));
    }
    Load(Document(names.join(u';'), {cells.join(u' ')}));
    CExpectDialogs dialogs;
    dialogs.Expect<CScoreTableWindow>(
        [&](CScoreTableWindow& window) { QTest::mouseClick(window.Button(CScoreTableWindow::IDC_EDIT_ROW), Qt::LeftButton); },
        QDialog::Rejected);
    dialogs.Expect<CScoreTableRowWindow>(
        [](CScoreTableRowWindow& row) {
            row.show();
            const QRect work = row.screen()->availableGeometry();
            EXPECT_LE(row.frameGeometry().height(), work.height());
            QPushButton* ok = row.findChild<QPushButton*>(QStringLiteral("1"));
            ASSERT_NE(ok, nullptr);
            EXPECT_LE(ok->mapTo(&row, QPoint(0, ok->height())).y(), row.height());
            EXPECT_GT(row.ScrollArea()->verticalScrollBar()->maximum(), 0);
            EXPECT_EQ(row.Edit(199)->text(), QStringLiteral("199"));
        },
        QDialog::Rejected);
    doc.OnScoreTable();
    EXPECT_EQ(dialogs.Shown(), 2);
}

// A board whose ScoreTable is "#" shows the columns of the table in force
// and keeps its "#" when nothing changed.
TEST_F(ScoreTableDialogTest, AHashTableShowsTheColumnsInForceAndStaysHash)
{
    ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-conformance/correct_20.pbn"))));
    const int last = doc.GetGameCount() - 1;
    ASSERT_EQ(doc.GetGame(last)->GetTagValue(TAG_SCORETABLE), QStringLiteral("#"));
    doc.SetCurrentBoard(last, 0);
    CExpectDialogs dialogs;
    dialogs.Expect<CScoreTableWindow>(
        [&](CScoreTableWindow& window) {
            QStringList columns;
            for (int c = 0; c < window.Model().columnCount(); ++c)
                columns.append(window.Model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
            EXPECT_EQ(columns.size(), 5) << columns.join(u',').toStdString();
            EXPECT_EQ(window.Model().rowCount(), 2);
            EXPECT_EQ(window.Model().index(0, 3).data().toString(), QStringLiteral("500"));
        },
        QDialog::Accepted);
    doc.OnScoreTable();
    EXPECT_EQ(doc.GetGame(last)->GetTagValue(TAG_SCORETABLE), QStringLiteral("#"));
    EXPECT_TRUE(doc.m_undo.empty());
}

// A real file's table: the columns its ScoreTable names, in its order.
TEST_F(ScoreTableDialogTest, ARealFilesColumns)
{
    ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/ruter71.pbn"))));
    CPBNTable table;
    table.Attach(doc.m_pCurGame, TAG_SCORETABLE);
    CExpectDialogs dialogs;
    dialogs.Expect<CScoreTableWindow>(
        [&](CScoreTableWindow& window) {
            ASSERT_EQ(window.Model().columnCount(), int(table.m_columns.size()));
            for (int c = 0; c < window.Model().columnCount(); ++c)
                EXPECT_EQ(window.Model().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                          table.m_columns[std::size_t(c)].m_strName);
            EXPECT_EQ(window.Model().headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Table"));
            EXPECT_GT(window.Model().rowCount(), 0);
        },
        QDialog::Rejected);
    doc.OnScoreTable();
}

// The wireless database prompt: the icon and one beep by the error (a
// missing file warns, anything else is an error), the message and path
// shown as they stand, Try Again returning the path as typed, Omit Data and
// Escape omitting.
TEST_F(ScoreTableDialogTest, TheWirelessPromptShowsTheErrorAndReturnsThePathTyped)
{
    const struct
    {
        std::uint32_t error;
        int icon;
        int result;
        const char* typed;
        int answer;
    } kCases[] = {
        {0x80070002u, CWirelessDialog::ICON_EXCLAMATION, QDialog::Accepted, "<b>x</b>.bws", IDOK},
        {0x80004005u, CWirelessDialog::ICON_ERROR, QDialog::Accepted, "club-session.bws", IDOK},
        {0x80004005u, CWirelessDialog::ICON_ERROR, QDialog::Rejected, "other.bws", IDCANCEL},
    };
    for (const auto& c : kCases) {
        CWirelessDialog dialog;
        dialog.m_hrError = c.error;
        dialog.m_strMessage = QStringLiteral("Unable to open wireless scoring system database: <img src=x>");
        dialog.m_strPath = QStringLiteral("/tmp/<i>session</i>.bws");
        const int beepsBefore = beepCount;
        CExpectDialogs dialogs;
        dialogs.Expect<CWirelessWindow>(
            [&](CWirelessWindow& window) {
                EXPECT_EQ(window.Icon()->property("iconKind").toInt(), c.icon);
                EXPECT_FALSE(window.Icon()->pixmap().isNull());
                EXPECT_EQ(window.Message()->textFormat(), Qt::PlainText);
                EXPECT_EQ(window.Message()->text(), dialog.m_strMessage);
                EXPECT_EQ(window.Path()->GetText(), dialog.m_strPath);
                EXPECT_EQ(window.Button(1)->text(), QStringLiteral("Try Again"));
                EXPECT_EQ(window.Button(2)->text(), QStringLiteral("Omit Data"));
                window.Path()->Edit().clear();
                QTest::keyClicks(&window.Path()->Edit(), QString::fromLatin1(c.typed));
            },
            c.result);
        EXPECT_EQ(host.RunWirelessDialog(dialog), c.answer);
        EXPECT_EQ(beepCount, beepsBefore + 1);
        if (c.answer == IDOK) {
            EXPECT_EQ(dialog.m_strPath, QString::fromLatin1(c.typed));
        }
    }
}
