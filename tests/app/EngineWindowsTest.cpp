// The engine windows in the running program over a real file: Board >
// Double Dummy on the real solver, its table stored, saved, reopened and
// undone; GIB Double Dummy over a stand-in engine; a request to quit while
// the dialog waits; the score table from F2; a score import whose database
// is missing.

#include "ActivateWindow.h"
#include "MainWindowFixture.h"

#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/dialogs/DDAAnalysisDialog.h"
#include "app/dialogs/ScoreTableDialog.h"
#include "model/PBNTable.h"
#include "widgets/DialogRunner.h"
#include "widgets/EditBrowseCtrl.h"
#include "document/QuorvelDoc.h"
#include "engines/DDADialog.h"
#include "engines/DDASession.h"
#include "engines/DdsBackend.h"
#include "engines/GibDoubleDummy.h"
#include "model/PBNGame.h"
#include "widgets/QVStatic.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtWidgets/QFileDialog>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>
#include <gtest/gtest.h>

#include <deque>

namespace {

CDDAAnalysisDialog* OpenWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<CDDAAnalysisDialog*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// Runs a step on the window once it shows with no calculation running.
void OnIdleWindow(std::function<void(CDDAAnalysisDialog&)> step)
{
    QTimer::singleShot(10, [step] {
        CDDAAnalysisDialog* window = OpenWindow();
        if (!window || !window->Button(CDDADialog::ID_CALCULATE)->isEnabled())
            return OnIdleWindow(step);
        step(*window);
    });
}

// The table of a deal as the solver gives it, asked directly.
CDDA SolverTable(const QString& dealText)
{
    CDDA table;
    unsigned masks[4][4];
    DdsBackend* solver = DdsBackend::Ready();
    if (!solver || !ConvertDeal(dealText, masks)) {
        ADD_FAILURE() << "no solver or deal " << dealText.toStdString();
        return table;
    }
    ddTableDeal deal;
    std::memcpy(deal.cards, masks, sizeof masks);
    ddTableResults result{};
    EXPECT_EQ(solver->CalcDDtable(deal, &result), 1);
    for (int strain = 0; strain < 5; ++strain)
        for (int seat = 0; seat < 4; ++seat)
            table.SetTricks(seat, strain, result.resTable[strain][seat]);
    return table;
}

// The lines the window's grid shows for a table.
QString ShownGrid(const CDDA& table)
{
    QString grid = CDDADialog::GridText(table).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    grid.chop(1);
    return grid;
}

class EngineWindows : public CMainWindowTest
{
protected:
    void SetUp() override
    {
        CMainWindowTest::SetUp();
        file = dir.filePath(QStringLiteral("ruter71.pbn"));
        ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("pbn-real/ruter71.pbn")), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        app.SetArguments({file});
    }
    // The windows show where the program runs with a user interface.
    bool Start()
    {
        if (!app.InitInstance())
            return false;
        app.m_dwAppFlags &= ~AF_NO_UI;
        return true;
    }

    // The program's solver, as its start installs it.
    ScopedDdsBackend solver{&LibDdsBackend::Instance()};
};

} // namespace

TEST_F(EngineWindows, DoubleDummyStoresTheSolversTableAsOneStep)
{
    ASSERT_TRUE(Start());
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWindow());
    ASSERT_NE(frame, nullptr);
    CQuorvelDoc* doc = app.GetDocument();
    ASSERT_EQ(doc->m_nCurGame, 0);
    CPBNGame* game = doc->m_pCurGame;
    const CDDA expected = SolverTable(game->GetTagValue(TAG_DEAL));

    int seen = 0;
    OnIdleWindow([&](CDDAAnalysisDialog& window) {
        ++seen;
        EXPECT_EQ(window.GridLines(), ShownGrid(expected));
        EXPECT_EQ(window.Par()->text(), game->GetParText(&expected));
        EXPECT_TRUE(window.Status()->text().startsWith(QStringLiteral("DDS 2.9.0 Solve Time ")))
            << window.Status()->text().toStdString();
        EXPECT_EQ(frame->PaneText(CMainFrame::PANE_MESSAGE), window.Status()->text());
        // The main window is held, not disabled.
        EXPECT_TRUE(frame->isEnabled());
        EXPECT_TRUE(frame->IsHeld());
        QTest::mouseClick(window.Button(CDDADialog::ID_OK), Qt::LeftButton);
    });
    CCommandTable& commands = frame->Commands();
    commands.UpdateAction(CQuorvelDoc::ID_BOARD_DOUBLE_DUMMY);
    ASSERT_TRUE(commands.Action(CQuorvelDoc::ID_BOARD_DOUBLE_DUMMY)->isEnabled());
    ASSERT_TRUE(commands.Execute(CQuorvelDoc::ID_BOARD_DOUBLE_DUMMY, ECommandSource::Menu));
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(frame->IsHeld());
    EXPECT_EQ(game->GetTagValue(TAG_DOUBLEDUMMYTRICKS), expected.FormatTricks());
    EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Double Dummy"));

    // Saved and reopened: the table is there.
    Activate(*frame);
    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(doc->IsModified());
    {
        CQuorvelDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(file));
        EXPECT_EQ(reopened.GetGame(0)->GetTagValue(TAG_DOUBLEDUMMYTRICKS), expected.FormatTricks());
    }
    // Ctrl+Z takes it back in one step.
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc->m_pCurGame->GetTagValue(TAG_DOUBLEDUMMYTRICKS), QString());
}

// Debug > GIB Double Dummy over a stand-in engine that answers each question
// from the solver: the window fills the solver's table and names the
// engine's version; OK stores the table as one step.
TEST_F(EngineWindows, GibDoubleDummyFillsTheWindowFromTheEngine)
{
    QTemporaryDir gib;
    const QString engine = gib.filePath(QStringLiteral("Bridge"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_FAKE_GIB), engine));
    QFile::setPermissions(engine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const char* name : {"FAKE_GIB_ANSWERS", "FAKE_GIB_QUIT_AFTER", "FAKE_GIB_SPLIT", "FAKE_GIB_SILENT",
                             "FAKE_GIB_VERSION", "FAKE_GIB_RECORD"})
        qunsetenv(name);
    ASSERT_TRUE(CProfile::WriteString(QStringLiteral("Settings"), QStringLiteral("GibDirectory"), gib.path()));
    ASSERT_TRUE(Start());
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWindow());
    ASSERT_NE(frame, nullptr);
    CQuorvelDoc* doc = app.GetDocument();
    CPBNGame* game = doc->m_pCurGame;
    ASSERT_NE(game, nullptr);
    const CDDA expected = SolverTable(game->GetTagValue(TAG_DEAL));

    int seen = 0;
    OnIdleWindow([&](CDDAAnalysisDialog& window) {
        ++seen;
        EXPECT_EQ(window.GridLines(), ShownGrid(expected));
        EXPECT_TRUE(window.Status()->text().startsWith(QStringLiteral("GIB version 6.2.0 Solve Time ")))
            << window.Status()->text().toStdString();
        EXPECT_TRUE(frame->IsHeld());
        QTest::mouseClick(window.Button(CDDADialog::ID_OK), Qt::LeftButton);
    });
    CCommandTable& commands = frame->Commands();
    commands.UpdateAction(ID_GIB_DOUBLE_DUMMY);
    ASSERT_TRUE(commands.Action(ID_GIB_DOUBLE_DUMMY)->isEnabled());
    ASSERT_TRUE(commands.Execute(ID_GIB_DOUBLE_DUMMY, ECommandSource::Menu));
    EXPECT_EQ(seen, 1);
    EXPECT_FALSE(frame->IsHeld());
    EXPECT_EQ(game->GetTagValue(TAG_DOUBLEDUMMYTRICKS), expected.FormatTricks());
    EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Double Dummy"));
    Activate(*frame);
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc->m_pCurGame->GetTagValue(TAG_DOUBLEDUMMYTRICKS), QString());
}

// Tools > Import Score Data with a report whose database is missing: the
// database prompt names it, the user points it at the club's database and
// tries again, and the report's rows are completed from it; saved and
// reopened they are there, and Ctrl+Z takes the import back in one step.
TEST_F(EngineWindows, AReportsMissingDatabaseIsPointedAtTheRealOne)
{
    const QString database = dir.filePath(QStringLiteral("club.bws"));
    ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("bws/club-session.bws")), database));
    const QString report = dir.filePath(QStringLiteral("report.txt"));
    {
        QFile text(report);
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("Club Pairs\r\n\r\nRESULTS OF BOARD 1\r\n"
                   "   N-S   E-W    N-S    E-W\r\n"
                   "         460   2.5    7.5    1-Vondera-Silberman vs 1-Batcheller-Yeh\r\n"
                   "------------------------------------------------------------\r\n");
    }
    const QString saved = dir.filePath(QStringLiteral("imported.pbn"));
    // A missing database is reported only when the user asked for it.
    ASSERT_TRUE(CProfile::WriteInt(QStringLiteral("ScoreTable"), QStringLiteral("AlertNoWireless"), 1));
    app.SetArguments({});
    ASSERT_TRUE(Start());
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWindow());
    ASSERT_NE(frame, nullptr);
    Activate(*frame);
    CQuorvelDoc* doc = app.GetDocument();

    std::deque<std::function<int(QDialog&)>> answers = {
        [&](QDialog& dialog) {
            auto* files = dynamic_cast<QFileDialog*>(&dialog);
            EXPECT_NE(files, nullptr);
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Import Score Data"));
            if (files)
                files->selectFile(report);
            return int(QDialog::Accepted);
        },
        [&](QDialog& dialog) {
            auto* window = dynamic_cast<CWirelessWindow*>(&dialog);
            EXPECT_NE(window, nullptr) << dialog.metaObject()->className();
            if (!window)
                return int(QDialog::Rejected);
            EXPECT_TRUE(window->Message()->text().startsWith(
                QStringLiteral("Unable to open wireless scoring system database: ")))
                << window->Message()->text().toStdString();
            EXPECT_EQ(QFileInfo(window->Path()->GetText()).fileName(), QStringLiteral("report.bws"));
            EXPECT_EQ(window->Icon()->property("iconKind").toInt(), CWirelessDialog::ICON_EXCLAMATION);
            window->Path()->Edit().clear();
            QTest::keyClicks(&window->Path()->Edit(), database);
            QTest::mouseClick(window->Button(1), Qt::LeftButton);
            return window->result();
        },
        [&](QDialog& dialog) {
            auto* files = dynamic_cast<QFileDialog*>(&dialog);
            EXPECT_NE(files, nullptr);
            if (files)
                files->selectFile(saved);
            return int(QDialog::Accepted);
        },
    };
    int unexpected = 0;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        if (answers.empty()) {
            ++unexpected;
            return int(QDialog::Rejected);
        }
        const auto answer = answers.front();
        answers.pop_front();
        return answer(dialog);
    });
    const QStringList row = {"A", "1", "1", "3NT", "E", "", "11", "", "460", "2.5", "7.5", "Vondera-Silberman",
                             "Batcheller-Yeh"};
    const auto firstRow = [](CPBNGame* game) {
        QStringList cells;
        if (!game)
            return cells;
        CPBNTable table;
        table.Attach(game, TAG_SCORETABLE);
        for (int c = 0; c < int(table.m_columns.size()); ++c)
            cells.append(table.GetCell(0, c));
        return cells;
    };
    ASSERT_TRUE(frame->Commands().Execute(CQuorvelDoc::ID_IMPORT_SCORE_DATA, ECommandSource::Menu));
    EXPECT_EQ(answers.size(), 1u);
    ASSERT_EQ(doc->GetGameCount(), 2);
    EXPECT_EQ(doc->GetGame(0)->GetTagValue(TAG_BOARD), QStringLiteral("Recap"));
    EXPECT_EQ(firstRow(doc->GetGame(1)), row);
    EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Import Score Data"));

    Activate(*frame);
    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(unexpected, 0);
    EXPECT_FALSE(doc->IsModified());
    {
        CQuorvelDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(saved));
        ASSERT_EQ(reopened.GetGameCount(), 2);
        EXPECT_EQ(firstRow(reopened.GetGame(1)), row);
    }
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_LE(doc->GetGameCount(), 1);
    EXPECT_TRUE(doc->GetGameCount() == 0 || doc->GetGame(0)->GetTokenCount(TAG_SCORETABLE) == 0);
}

// Closing the main window while the dialog waits is Cancel: nothing is
// stored, the dialog goes, and the window still closes.
TEST_F(EngineWindows, QuitWhileTheDialogWaitsCancelsAndStillQuits)
{
    ASSERT_TRUE(Start());
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWindow());
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    CQuorvelDoc* doc = app.GetDocument();
    OnIdleWindow([&](CDDAAnalysisDialog&) { frame->close(); });
    ASSERT_TRUE(frame->Commands().Execute(CQuorvelDoc::ID_BOARD_DOUBLE_DUMMY, ECommandSource::Menu));
    EXPECT_EQ(OpenWindow(), nullptr);
    EXPECT_EQ(doc->m_pCurGame->GetTagValue(TAG_DOUBLEDUMMYTRICKS), QString());
    EXPECT_TRUE(doc->m_undo.empty());
    for (int i = 0; i < 100 && frame->isVisible(); ++i)
        QTest::qWait(50);
    EXPECT_FALSE(frame->isVisible());
}

// F2 opens the Score Table editor on board 1; a lead typed in the list is
// stored as one step, saved, and Ctrl+Z takes it back.
TEST_F(EngineWindows, ScoreTableFromF2StoresWhatWasTyped)
{
    ASSERT_TRUE(Start());
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWindow());
    ASSERT_NE(frame, nullptr);
    Activate(*frame);
    CQuorvelDoc* doc = app.GetDocument();
    const auto leads = [](CPBNGame& game) {
        CPBNTable table;
        table.Attach(&game, TAG_SCORETABLE);
        QStringList cells;
        for (int r = 0; r < game.GetTokenCount(TAG_SCORETABLE) / int(table.m_columns.size()); ++r)
            cells.append(table.GetCell(r, 7));
        cells.sort();
        return cells;
    };
    const QStringList before = leads(*doc->m_pCurGame);
    int shown = 0;
    QString lead;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        ++shown;
        auto* window = dynamic_cast<CScoreTableWindow*>(&dialog);
        if (!window) {
            ADD_FAILURE() << "not the score table";
            return int(QDialog::Rejected);
        }
        // The first row's lead column: Backspace takes the rank off.
        window->SelectRow(0);
        const int column = 7;
        const QString was = window->Model().index(0, column).data().toString();
        QTest::keyClick(window->List(), Qt::Key_Backspace);
        lead = window->Model().index(0, column).data().toString();
        EXPECT_EQ(lead, was.left(1));
        return int(QDialog::Accepted);
    });
    QTest::keyClick(frame, Qt::Key_F2);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Score Table"));
    Activate(*frame);
    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(doc->IsModified());
    {
        CQuorvelDoc reopened;
        ASSERT_TRUE(reopened.OnOpenDocument(file));
        const QStringList saved = leads(*reopened.GetGame(0));
        EXPECT_NE(saved, before);
        EXPECT_TRUE(saved.contains(lead)) << saved.join(u',').toStdString();
    }
    QTest::keyClick(frame, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(leads(*doc->m_pCurGame), before);
}
