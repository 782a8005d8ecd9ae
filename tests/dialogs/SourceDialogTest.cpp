// The source windows over real files: each board selects its own text, the
// selector follows the caret, a new text keeps the place, Find wraps and
// says once when nothing is found.

#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "app/dialogs/SourceDialog.h"
#include "document/QuorvelDoc.h"
#include "widgets/Balloon.h"
#include "widgets/KitServices.h"
#include "widgets/QVToolBar.h"
#include "widgets/TextLineView.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

namespace {

// The loaded text goes to the source window, as in the main window.
class CSourceHost : public CFakeDocumentHost
{
public:
    // The window under test gets its input from this class: the document's load is expected to
    // leave the text, offsets and labels in the three fields below.
    bool ShowsSourceText() override { return true; }
    bool KeepsLoadedText() override { return true; }
    // Keeps copies, so the test can cut its expected passages from them long after the load has
    // returned. The last argument is ignored; the test passes a file name of its own to the
    // window.
    void SetSourceText(const QString& t, const std::vector<int>& o, const QStringList& l, const QString&) override
    {
        text = t;
        offsets = o;
        labels = l;
    }
    QString text;
    std::vector<int> offsets;
    QStringList labels;
};

// Reads the selection back from the edit, where a line ends in a single newline. Expected text
// therefore has to go through AsEdited first.
QString Selected(const CSourceDialog& window)
{
    return window.Edit().SelectedText();
}

// Turns raw file text into the form the edit returns. The pair has to be replaced before the lone
// carriage return: "a\r\nb\rc" becomes "a\nb\nc", while the other order would make two newlines of
// the pair. The argument is taken by value because replace changes it in place.
QString AsEdited(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

TEST(SourceDialog, EachBoardOfARealFileSelectsItsOwnText)
{
    for (const char* name : {"pbn-real/Hazlemere_Trophy.pbn", "pbn-real/Schiphol.pbn", "pbn-real/Wed_Individual.pbn",
                             "pbn-real/ruter71.pbn"}) {
        SCOPED_TRACE(name);
        // Declared before the document, so the host is destroyed after it.
        CSourceHost host;
        CQuorvelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QString::fromLatin1(name))));
        // The caret check at the end indexes the middle board, so a file without boards must stop
        // here.
        ASSERT_GT(host.offsets.size(), 0u);
        CSourceDialog window(CSourceDialog::MODE_SOURCE);
        window.SetBoardText(&host.text, host.offsets, host.labels, QStringLiteral("file.pbn"));
        EXPECT_EQ(window.windowTitle(), QStringLiteral("file.pbn - View Source - Quorvel"));
        ASSERT_EQ(window.GetBoardCount(), int(host.offsets.size()));
        // The extra entry is the header, which sits at index 0 and moves board i to index i + 1.
        EXPECT_EQ(window.Selector().count(), window.GetBoardCount() + 1);
        // Board -1 is the header, the text in front of the first board.
        for (int i = -1; i < window.GetBoardCount(); ++i) {
            window.SelectBoard(i);
            // A board runs from its own offset to the next one, and the last board to the end of
            // the text. For offsets 7 and 22 the header is 0 to 7, board 0 is 7 to 22 and board 1
            // is 22 to the end.
            const int start = i < 0 ? 0 : host.offsets[std::size_t(i)];
            const int end = i + 1 < window.GetBoardCount() ? host.offsets[std::size_t(i + 1)] : int(host.text.size());
            // The offsets count characters of the raw text, so the passage is cut out first and
            // its line ends are changed afterwards. Doing it the other way round would shift the
            // start by one for each earlier CR LF pair.
            ASSERT_EQ(Selected(window), AsEdited(host.text.mid(start, end - start))) << "board " << i;
            EXPECT_EQ(window.Selector().currentIndex(), i + 1);
            EXPECT_EQ(window.GetCurrentBoard(), i);
        }
        // The caret anywhere in a board shows that board in the selector.
        const int middle = window.GetBoardCount() / 2;
        // EditPosition maps the raw offset to the edit's shorter text. Three characters further
        // on, the caret is inside the board and not at its start, so the selector cannot pass by
        // matching starts alone.
        const int caret = window.EditPosition(host.offsets[std::size_t(middle)]) + 3;
        // Equal ends make a bare caret. This moves it without SelectBoard, so the selector has to
        // react to the edit itself.
        window.Edit().SetSelection(caret, caret);
        EXPECT_EQ(window.Selector().currentIndex(), middle + 1);
        EXPECT_EQ(window.Selector().itemText(middle + 1), host.labels[middle]);
    }
}

TEST(SourceDialog, ANewTextKeepsTheTopLineAndTheBoard)
{
    QString text = QStringLiteral("% header\r\n");
    std::vector<int> offsets;
    QStringList names;
    for (int i = 0; i < 60; ++i) {
        // The offset is taken before the board is appended. The header has 10 characters and board
        // "1" has 29, so the first two offsets are 10 and 39.
        offsets.push_back(int(text.size()));
        names.append(QString::number(i + 1));
        text += QStringLiteral("[Board \"%1\"]\r\n[Dealer \"N\"]\r\n\r\n").arg(i + 1);
    }
    CSourceDialog window(CSourceDialog::MODE_NEW_PBN);
    // Far too low for the 181 lines, so the scroll bar has a range; without one, setValue(40)
    // would be cut back.
    window.resize(500, 200);
    window.show();
    window.SetBoardText(&text, offsets, names, QString());
    window.SelectBoard(30);
    // Set after SelectBoard, so that 40 is the last position given before the new text arrives,
    // whatever scrolling the selection caused.
    window.Edit().verticalScrollBar()->setValue(40);
    // The addition is at the end, so the old offsets still fit the changed text.
    const QString changed = text + QStringLiteral("% more\r\n");
    window.SetBoardText(&changed, offsets, names, QString());
    EXPECT_EQ(window.Edit().verticalScrollBar()->value(), 40);
    EXPECT_EQ(window.GetCurrentBoard(), 30);

    // Fewer boards: the last one is shown.
    const std::vector<int> fewer(offsets.begin(), offsets.begin() + 10);
    // Board 30 no longer exists among ten, so the current board drops to index 9, whose label is
    // "10".
    window.SetBoardText(&changed, fewer, names.mid(0, 10), QString());
    EXPECT_EQ(window.GetCurrentBoard(), 9);
    EXPECT_EQ(window.Selector().currentText(), QStringLiteral("10"));
}

TEST(SourceDialog, BoardOffsetsOutsideTheTextOrOutOfOrderAreHeldInside)
{
    const QString text = QStringLiteral("abc\r\ndef\r\nghi\r\n");
    CSourceDialog window(CSourceDialog::MODE_SOURCE);
    // The text has 15 characters. Going through the list, 2 is raised to the 5 before it, 999 is
    // cut to 15, and -4 is raised to that 15.
    window.SetBoardText(&text, {5, 2, 999, -4}, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}, QString());
    // Bad offsets are moved and not dropped, so the boards still match their labels one to one.
    ASSERT_EQ(window.GetBoardCount(), 4);
    for (int i = 0; i < 4; ++i) {
        window.SelectBoard(i);
        EXPECT_LE(window.Edit().SelectionStart(), window.Edit().SelectionEnd());
    }
    // 5, 5, the end, the end.
    window.SelectBoard(0);
    // Boards 0 and 1 both start at 5, which leaves board 0 empty. Board 1 then takes everything
    // from 5 to 15.
    EXPECT_EQ(Selected(window), QString());
    window.SelectBoard(1);
    EXPECT_EQ(Selected(window), QStringLiteral("def\nghi\n"));
    window.SelectBoard(3);
    EXPECT_EQ(Selected(window), QString());
}

TEST(SourceDialog, HeaderBoardsKeysAndAnEmptyText)
{
    const QString text = QStringLiteral("% PBN\r\n[Board \"1\"]\r\n\r\n[Board \"2\"]\r\n");
    CSourceDialog window(CSourceDialog::MODE_SOURCE);
    // The window gets its keys from this table, so the key presses below test the table as well as
    // the commands.
    window.SetShortcuts({{QKeySequence(Qt::Key_F6), CSourceDialog::ID_NEXT},
                         {QKeySequence(Qt::SHIFT | Qt::Key_F6), CSourceDialog::ID_PREVIOUS}});
    window.show();
    QApplication::setActiveWindow(&window);
    // Qt matches a window's shortcuts only while that window is active, so the F6 presses below
    // depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.SetBoardText(&text, {7, 22}, {QStringLiteral("1"), QStringLiteral("2")}, QString());
    window.SelectBoard(-1);
    EXPECT_EQ(window.Selector().currentText(), QStringLiteral("(Header)"));
    // The header is the first stop, so there is nothing before it; Next leads from -1 to board 0.
    EXPECT_FALSE(window.Action(CSourceDialog::ID_PREVIOUS)->isEnabled());
    EXPECT_TRUE(window.Action(CSourceDialog::ID_NEXT)->isEnabled());
    QTest::keyClick(&window.Edit(), Qt::Key_F6);
    EXPECT_EQ(window.GetCurrentBoard(), 0);
    QTest::keyClick(&window.Edit(), Qt::Key_F6);
    EXPECT_EQ(window.GetCurrentBoard(), 1);
    // Board 1 is the last one, and the command is switched off there instead of going round to the
    // header.
    EXPECT_FALSE(window.Action(CSourceDialog::ID_NEXT)->isEnabled());
    QTest::keyClick(&window.Edit(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(window.GetCurrentBoard(), 0);
    // Escape leaves the window open; the close box hides it.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
    // The window is on the stack and used again below, so closing may only hide it.
    window.close();
    EXPECT_FALSE(window.isVisible());

    const QString none = QStringLiteral("% only a header\r\n");
    window.SetBoardText(&none, {}, {}, QString());
    // With no boards there is only the header, so there is nothing to choose or step to.
    EXPECT_FALSE(window.Selector().isEnabled());
    EXPECT_FALSE(window.Action(CSourceDialog::ID_NEXT)->isEnabled());
    // A null text is allowed and empties the edit.
    window.SetBoardText(nullptr, {}, {}, QString());
    EXPECT_TRUE(window.Edit().Text().isEmpty());
}

TEST(SourceDialog, FindWrapsAndSaysOnceWhenNothingIsFound)
{
    int beeps = 0;
    // The first callback is the beep, replaced here for as long as this object lives. The counter
    // is declared earlier because the callback holds a reference to it.
    Kit::CScopedServices services{Kit::CServices{[&beeps] { ++beeps; }, {}, {}}};
    const QString text = QStringLiteral("% top\r\n[Board \"1\"]\r\n{A spade \\S lead}\r\n[Board \"2\"]\r\n{nothing}\r\n");
    CSourceDialog window(CSourceDialog::MODE_SOURCE);
    window.show();
    // The first board starts at 7 and takes 13 characters for its tag line and 19 for the comment
    // line, so the second starts at 39.
    window.SetBoardText(&text, {7, 39}, {QStringLiteral("1"), QStringLiteral("2")}, QString());
    window.SelectBoard(1);
    // Up from the start of the second board: "nothing" lies only below it,
    // and is found after wrapping from the end.
    ASSERT_TRUE(window.Search(QStringLiteral("nothing"), 0));
    EXPECT_EQ(window.Edit().SelectedText(), QStringLiteral("nothing"));
    // This starts from the hit in the last line, and "spade" lies above it, so no wrap is needed.
    ASSERT_TRUE(window.Search(QStringLiteral("spade"), 0));
    EXPECT_EQ(window.Edit().SelectedText(), QStringLiteral("spade"));
    // Wrapping is silent; the beep is kept for a search that fails.
    EXPECT_EQ(beeps, 0);

    window.OnFind();
    ASSERT_NE(window.FindDialog(), nullptr);
    EXPECT_EQ(window.FindDialog()->windowTitle(), QStringLiteral("Find - View Source"));
    EXPECT_FALSE(window.Search(QStringLiteral("heart"), FIND_DOWN));
    ASSERT_NE(window.NotFoundBalloon(), nullptr);
    EXPECT_TRUE(window.NotFoundBalloon()->isVisible());
    // One beep for the whole failed search. The earlier hit also stays selected, so a failure does
    // not lose the user's place.
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(window.Edit().SelectedText(), QStringLiteral("spade"));
    // Hiding the window hides its Find dialog.
    window.hide();
    EXPECT_FALSE(window.FindDialog()->isVisible());
}

TEST(SourceDialog, TheToolbarButtonsShowTheirCommandsImages)
{
    // Both modes are built because the selector's command differs between them.
    for (const int mode : {CSourceDialog::MODE_SOURCE, CSourceDialog::MODE_NEW_PBN}) {
        CSourceDialog window(mode);
        window.show();
        EXPECT_EQ(window.ToolBar().toolButtonStyle(), Qt::ToolButtonIconOnly);
        for (const int id : {int(CSourceDialog::ID_FIND), int(CSourceDialog::ID_COPY), int(CSourceDialog::ID_PREVIOUS),
                             int(CSourceDialog::ID_NEXT), int(CSourceDialog::ID_HELP)}) {
            QAction* action = window.Action(id);
            ASSERT_NE(action, nullptr) << id;
            EXPECT_FALSE(action->icon().isNull()) << id;
            // The button shows the image; the command's name is its tip.
            auto* button = qobject_cast<QToolButton*>(window.ToolBar().widgetForAction(action));
            ASSERT_NE(button, nullptr) << id;
            EXPECT_FALSE(button->icon().isNull()) << id;
            EXPECT_FALSE(action->toolTip().isEmpty()) << id;
        }
        // The selector carries the Select Board image.
        const int selector = mode == CSourceDialog::MODE_NEW_PBN ? CSourceDialog::ID_SELECT_NEW_PBN_BOARD
                                                                 : CSourceDialog::ID_SELECT_SOURCE_BOARD;
        ASSERT_NE(window.Action(selector), nullptr);
        EXPECT_FALSE(window.Action(selector)->icon().isNull());
    }
}

} // namespace
