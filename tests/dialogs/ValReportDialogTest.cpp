// The validation report window: its rows and icons, Explain and help, and
// Validate All Boards walking a real file to its end through OK.

#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "app/dialogs/ValReportDialog.h"
#include "document/QuorvelDoc.h"
#include "platform/Profile.h"
#include "widgets/KitServices.h"
#include "widgets/SeverityIcons.h"

#include <QtCore/QFile>
#include <QtGui/QFontMetrics>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The document's host with the real report window; the next step of
// Validate All Boards is kept for the test to deliver.
class CReportHost : public CFakeDocumentHost
{
public:
    // Counts the request before it is carried out, so one that fails is counted too. Without a
    // document the answer is false and no window is opened.
    bool ShowValidationReport(CPBNGame& game, const CValReport& report) override
    {
        ++reportsShown;
        return doc && ValidationReport::Show(*doc, game, report);
    }
    // This and the next two pass the question on to the one report window that ValidationReport
    // manages, so the document sees its true state.
    bool HasValidationReport() override { return ValidationReport::Exists(); }
    void CloseBoardValidationReport() override { ValidationReport::Close(); }
    bool IsValidationReportEmpty() override { return ValidationReport::IsEmpty(); }
    // Only counts. The walk stands still until a test takes one off and calls ValidateNextBoard,
    // so no event loop is needed and every step is in the test's hands.
    void PostValidateNextBoard() override { ++posts; }
    void ShowFrameMessage(const QString& text, int kind) override
    {
        // Records the text in order of arrival, then lets the base class handle the message as
        // usual.
        messages.push_back(text);
        CFakeDocumentHost::ShowFrameMessage(text, kind);
    }

    // Not owned; the fixture sets it once both objects exist.
    CQuorvelDoc* doc = nullptr;
    int posts = 0;
    int reportsShown = 0;
    QStringList messages;
};

struct RecordingHelp
{
    // Declared before the services, whose callback writes to it through this: it is built first
    // and outlives the callback. The object must stay where it was created for the same reason.
    std::vector<int> contexts;
    Kit::CScopedServices services{Kit::CServices{[] {}, [this](int c) { contexts.push_back(c); }, {}}};
};

// Finds a button by its object name, which is the command id in decimal: id 1, the OK button, is
// named "1". The result is null when there is no such button.
QPushButton* Button(QWidget& window, int id)
{
    return window.findChild<QPushButton*>(QString::number(id));
}

class ValReportDialogTest : public ::testing::Test
{
protected:
    ValReportDialogTest()
    {
        // Linked before the new document is made, so a report asked for from here on finds its
        // document.
        m_host.doc = &m_doc;
        // The tests below take board 0 from this document for their reports.
        m_doc.OnNewDocument();
    }
    ~ValReportDialogTest() override
    {
        // The destructor's body runs before the members go, so the window is closed while the
        // document it was shown for still exists.
        ValidationReport::Close();
        // Deferred deletions wait for an event loop, and none runs between tests. Delivering them
        // here keeps a closed window from reaching the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The host comes before the document and so is destroyed after it.
    CReportHost m_host;
    CQuorvelDoc m_doc;
};

TEST_F(ValReportDialogTest, ListsEachMessageWithItsSeverityIcon)
{
    CValReport report;
    report.Add(101, QStringLiteral("Information"), 1);
    // Markup characters have to appear as typed, and the line end at the end of the message has to
    // be gone from the row.
    report.Add(102, QStringLiteral("A <b>problem</b> & more\r\n"), 2);
    report.Add(103, QStringLiteral("Error"), 3);
    report.Add(0, QStringLiteral("No severity"), 0);
    report.Add(0, QStringLiteral("Too severe"), 4);
    CPBNGame* game = m_doc.GetGame(0);
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(ValidationReport::Show(m_doc, *game, report));
    report.RemoveAll();   // the window keeps its own copy

    CValReportDialog* window = ValidationReport::Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Board Validation Report"));
    QTreeWidget& list = window->List();
    ASSERT_EQ(list.topLevelItemCount(), 5);
    const QString texts[] = {QStringLiteral("Information"), QStringLiteral("A <b>problem</b> & more"),
                             QStringLiteral("Error"), QStringLiteral("No severity"), QStringLiteral("Too severe")};
    // Severities 1 to 3 have an icon. 0 and 4 lie just outside that range, and their rows show the
    // text alone.
    const bool icons[] = {true, true, true, false, false};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list.topLevelItem(i)->text(1), texts[i]);
        EXPECT_EQ(!list.topLevelItem(i)->icon(0).isNull(), icons[i]) << i;
    }
    // The three icons differ, as their images show.
    const QImage info = SeverityIcon(1).pixmap(16, 16).toImage();
    const QImage problem = SeverityIcon(2).pixmap(16, 16).toImage();
    const QImage error = SeverityIcon(3).pixmap(16, 16).toImage();
    EXPECT_NE(info, problem);
    EXPECT_NE(problem, error);
    // Samples one pixel in each image: the information icon must be more blue than red near its
    // top, and the error icon more red than blue near its left edge.
    EXPECT_GT(qBlue(info.pixel(8, 3)), qRed(info.pixel(8, 3)));
    EXPECT_GT(qRed(error.pixel(3, 8)), qBlue(error.pixel(3, 8)));
}

TEST_F(ValReportDialogTest, ExplainOpensTheMessagesTopicOnlyWithOne)
{
    RecordingHelp help;
    CValReport report;
    report.Add(0, QStringLiteral("No topic"), 2);
    report.Add(305, QStringLiteral("Topic 305"), 3);
    ASSERT_TRUE(ValidationReport::Show(m_doc, *m_doc.GetGame(0), report));
    CValReportDialog& window = *ValidationReport::Window();
    QPushButton* explain = Button(window, CValReportDialog::IDC_EXPLAIN);
    ASSERT_NE(explain, nullptr);
    // No row is current when the window opens, so there is nothing to explain yet.
    EXPECT_FALSE(explain->isEnabled());
    // Called directly, because a disabled button would swallow the click; the method itself has to
    // cope with no current row.
    window.OnExplain();
    EXPECT_TRUE(help.contexts.empty());

    window.List().setCurrentItem(window.List().topLevelItem(0));
    // The button depends on there being a current row and not on its code, so it is enabled even
    // for code 0.
    EXPECT_TRUE(explain->isEnabled());
    QTest::mouseClick(explain, Qt::LeftButton);
    EXPECT_TRUE(help.contexts.empty()) << "code 0 has no topic";

    window.List().setCurrentItem(window.List().topLevelItem(1));
    QTest::mouseClick(explain, Qt::LeftButton);
    ASSERT_EQ(help.contexts.size(), 1u);
    // The message's code is passed on unchanged as the help context.
    EXPECT_EQ(help.contexts[0], 305);

    QTest::mouseClick(Button(window, CValReportDialog::ID_HELP), Qt::LeftButton);
    // The Help button adds its own context after the 305, so the last entry is the one to check.
    EXPECT_EQ(help.contexts.back(), 0x20000 + 214);
}

TEST_F(ValReportDialogTest, OkOrCancelOutsideValidateAllClosesTheWindow)
{
    // 1 is the id of OK; -1 stands for pressing Escape.
    for (const int button : {1, -1}) {
        CValReport report;
        report.Add(1, QStringLiteral("x"), 2);
        ASSERT_TRUE(ValidationReport::Show(m_doc, *m_doc.GetGame(0), report));
        CValReportDialog* window = ValidationReport::Window();
        if (button == 1)
            QTest::mouseClick(Button(*window, 1), Qt::LeftButton);
        else
            QTest::keyClick(window, Qt::Key_Escape);
        // Finishes the deletion inside the round, so the second round does not meet the window of
        // the first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(ValidationReport::Exists()) << button;
        // Outside a walk, OK has no next board to ask for.
        EXPECT_EQ(m_host.posts, 0);
    }
}

// Validate All Boards over a file of faulty boards: OK moves on, the walk ends
// with its message; Cancel stops it.
TEST_F(ValReportDialogTest, ValidateAllBoardsWalksToTheEndThroughOk)
{
    int failingFiles = 0;
    for (const char* name : {"pbn-conformance/errors_10.pbn", "pbn-conformance/errors_20.pbn",
                             "pbn-conformance/errors_21.pbn"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(m_doc.OnOpenDocument(TestDataPath(QString::fromLatin1(name))));
        const int boards = m_doc.GetGameCount();
        ASSERT_GT(boards, 0);
        // Each board that fails its check shows its report once.
        int failing = 0;
        // Counts the failing boards independently of the walk, by checking each one into a report
        // that is thrown away. The walk must then ask for exactly that many windows.
        for (int i = 0; i < boards; ++i) {
            CValReport check;
            failing += m_doc.GetGame(i)->Validate(check, false) ? 0 : 1;
        }
        // The host serves all three files, so its records are cleared before each walk.
        m_host.posts = 0;
        m_host.reportsShown = 0;
        m_host.messages.clear();
        m_doc.OnValidateAllBoards();
        int steps = 0;
        while (m_doc.m_dwDocFlags & DF_VALIDATING_ALL) {
            // Stops a walk that does not end. A failing board takes two passes, one for OK and one
            // for the posted step, and a passing board takes one. With 3 boards the limit allows
            // 15 passes, well above the 6 or so needed.
            ASSERT_LT(++steps, 4 * boards + 4);
            // A pending step goes first; with none pending, the walk can only be waiting at a
            // report. The step is taken off the count before it runs, because running it may post
            // the next one.
            if (m_host.posts > 0) {
                // A board that passed: the view would deliver the step.
                --m_host.posts;
                m_doc.ValidateNextBoard();
                continue;
            }
            CValReportDialog* window = ValidationReport::Window();
            ASSERT_NE(window, nullptr);
            ASSERT_TRUE(window->isVisible());
            EXPECT_GT(window->List().topLevelItemCount(), 0);
            QPushButton* ok = Button(*window, 1);
            // OK is available because no board is being edited; the test after this one covers the
            // other case.
            ASSERT_TRUE(ok->isEnabled());
            QTest::mouseClick(ok, Qt::LeftButton);
            EXPECT_TRUE(ValidationReport::Exists()) << "OK keeps the window while the walk goes on";
            // One OK asks for one step. Two would skip past a report, and none would leave the
            // walk stuck.
            ASSERT_EQ(m_host.posts, 1);
        }
        EXPECT_EQ(m_host.reportsShown, failing);
        failingFiles += failing > 0 ? 1 : 0;
        // The last step closes the window itself, with no further click.
        EXPECT_FALSE(ValidationReport::Exists());
        ASSERT_FALSE(m_host.messages.isEmpty());
        EXPECT_EQ(m_host.messages.last(), QStringLiteral("Validation complete"));
    }

    // Guards the test's own data: if the files held only passing boards, the loop would succeed
    // without ever pressing OK.
    EXPECT_GE(failingFiles, 2);

    // Cancel in the middle ends the walk and the window.
    ASSERT_TRUE(m_doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-conformance/errors_20.pbn"))));
    m_host.posts = 0;
    m_doc.OnValidateAllBoards();
    // Steps over passing boards until the first report stands open. It also stops when no step is
    // pending, and the check after it tells the two apart.
    while (m_host.posts > 0 && !ValidationReport::Exists()) {
        --m_host.posts;
        m_doc.ValidateNextBoard();
    }
    ASSERT_TRUE(ValidationReport::Exists());
    QTest::keyClick(ValidationReport::Window(), Qt::Key_Escape);
    // The flag has to be clear as soon as the key is handled; the window's removal is checked
    // after its deferred deletion has run.
    EXPECT_FALSE(m_doc.m_dwDocFlags & DF_VALIDATING_ALL);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ValidationReport::Exists());
}

TEST_F(ValReportDialogTest, OkWaitsWhileTheBoardEditorIsOpen)
{
    CValReport report;
    report.Add(1, QStringLiteral("x"), 2);
    // Sets the state by hand, with no walk started and no editor opened: OK depends on these flags
    // alone.
    m_doc.m_dwDocFlags |= DF_VALIDATING_ALL | DF_EDITING_BOARD;
    ASSERT_TRUE(ValidationReport::Show(m_doc, *m_doc.GetGame(0), report));
    CValReportDialog& window = *ValidationReport::Window();
    EXPECT_FALSE(Button(window, 1)->isEnabled());
    m_doc.m_dwDocFlags &= ~DF_EDITING_BOARD;
    // Changing the flags does not notify the window, so the buttons have to be refreshed
    // explicitly.
    window.UpdateButtons();
    EXPECT_TRUE(Button(window, 1)->isEnabled());
    // Ends the pretended walk before the fixture closes the window.
    m_doc.m_dwDocFlags &= ~DF_VALIDATING_ALL;
}

TEST_F(ValReportDialogTest, TheDefaultSizeShowsTheHintsAndMessagesWhole)
{
    CValReport report;
    // The two messages with line ends and the one without must all fit their column, so the
    // longest of them decides its width.
    report.Add(101, QStringLiteral("Incorrect 'Deal' tag (N:AKQJ.T98.765.432 - - -)\r\n"), CValReport::SeverityError);
    report.Add(702, QStringLiteral("Expecting note number 3, found number 4"), CValReport::SeverityProblem);
    report.Add(901, QStringLiteral("(Information only) Contract=4S by North\r\n"), CValReport::SeverityInfo);
    // With the program's font and with a larger one, as a user may choose.
    const QFont original = QApplication::font();
    for (const qreal scale : {1.0, 1.5}) {
        QFont font = original;
        // At scale 1.5 a 10 point font becomes 15 points. Both rounds start from the saved font,
        // so the scales do not multiply.
        font.setPointSizeF(original.pointSizeF() * scale);
        QApplication::setFont(font);
        // Drops what an earlier window stored, so that each round opens at the default size.
        CProfile::DeleteSection(QStringLiteral("ValidationReport"));
        ASSERT_TRUE(ValidationReport::Show(m_doc, *m_doc.GetGame(0), report));
        CValReportDialog& window = *ValidationReport::Window();
        ASSERT_TRUE(window.isVisible());
        // Lets the pending layout and show events run; the sizes measured below are not final
        // before that.
        QApplication::processEvents();

        const QList<QLabel*> labels = window.findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 2);
        for (const QLabel* label : labels) {
            const QFontMetrics metrics(label->font());
            // The area left for the text, without the label's frame and margins.
            const QRect room = label->contentsRect();
            EXPECT_GE(room.width(), metrics.horizontalAdvance(label->text())) << scale << label->text().toStdString();
            EXPECT_GE(room.height(), metrics.height()) << scale << label->text().toStdString();
            // The label's geometry is in its parent's coordinates, so it can be compared directly
            // with the window's own rectangle.
            EXPECT_TRUE(window.rect().contains(label->geometry())) << scale << label->text().toStdString();
        }

        // Each message fits its column, and the column fits the list.
        QTreeWidget& list = window.List();
        ASSERT_EQ(list.topLevelItemCount(), 3);
        const QFontMetrics metrics(list.font());
        for (int row = 0; row < list.topLevelItemCount(); ++row) {
            // Measures the text as the row holds it, so a line end in the message plays no part in
            // the width.
            const QString text = list.topLevelItem(row)->text(1);
            EXPECT_GE(list.columnWidth(1), metrics.horizontalAdvance(text)) << scale << text.toStdString();
        }
        // The header's length is the sum of the column widths. If it exceeded the viewport, the
        // list would have to scroll sideways.
        EXPECT_LE(list.header()->length(), list.viewport()->width()) << scale;
        // The window has to be gone before the next round, so that Show builds a new one and works
        // out its size from the larger font.
        ValidationReport::Close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The font belongs to the whole application, so later tests would otherwise run with the
    // enlarged one.
    QApplication::setFont(original);
}

} // namespace
