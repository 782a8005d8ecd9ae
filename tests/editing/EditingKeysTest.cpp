// Keys of the in-place editor through the widget, as a user types them:
// undo steps of typing, Backspace, Bold at a caret, Insert Spade, caret
// moves on wrapped lines, a hidden section, characters beyond the basic
// plane, input-method text and typing on two boards.

#include "EditingFixture.h"

#include "document/CmdUI.h"

#include <QtGui/QInputMethodEvent>
#include <QtTest/QTest>

namespace {

// Sends keys through the widget and checks three results together: the stored commentary, the
// caret index and the number of undo steps. The fixture's clock stands still unless a test moves
// now, so keys typed in a row fall within the merge window. Each test places the selection first
// and takes its step count afterwards, so the counts are differences and not totals. Caret indexes
// count layout records, whose last one marks the end of the text, while the stored text may spell
// one record as several characters.
constexpr int kFinal = SECTION_FINAL_COMMENTARY;

using EditingKeys = EditingFixture;

TEST_F(EditingKeys, ThreeQuickLettersAreOneTypingStep)
{
    Place(kFinal, 0);
    ASSERT_TRUE(view.CanEditSection());
    const int before = UndoCount();
    QTest::keyClicks(&widget, QStringLiteral("abc"));
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(NewestLabel(), QStringLiteral("Typing"));
    EXPECT_TRUE(Stored(kFinal).startsWith(QStringLiteral("abcFinal words"))) << Stored(kFinal).toStdString();
    EXPECT_EQ(Selection().m_nCaret, 3);
    // One undo takes all three back, with the caret where it was.
    doc.OnEditUndo();
    EXPECT_TRUE(Stored(kFinal).startsWith(QStringLiteral("Final words")));
    EXPECT_EQ(Selection().m_nCaret, 0);
}

TEST_F(EditingKeys, APauseACaretMoveEnterOrBoldStartsANewStep)
{
    struct Case
    {
        const char* name;
        std::function<void()> between;
    };
    const std::vector<Case> cases = {
        {"pause of 6 s", [this] { now += 6; }},
        {"caret move", [this] {
             // Left and Right bring the caret back to where it was (7, 6, 7), so the move itself
             // must end the step, not a different position.
             QTest::keyClick(&widget, Qt::Key_Left);
             QTest::keyClick(&widget, Qt::Key_Right);
         }},
        {"Enter", [this] { QTest::keyClick(&widget, Qt::Key_Return); }},
        {"Bold", [this] { view.OnFormatStyle(CEditingView::ID_FORMAT_BOLD, QStringLiteral("Bold")); }},
    };
    for (const Case& c : cases) {
        // The text keeps what earlier cases typed; only the caret goes back to 5, so "ab" always
        // leaves it at 7.
        Place(kFinal, 5);
        const int before = UndoCount();
        QTest::keyClicks(&widget, QStringLiteral("ab"));
        // The pause case adds 6 to this, 11 in all since "ab", and passes the window. The other
        // cases stay at 5 and split only because of what they do.
        now += 5;   // still inside the merge window
        c.between();
        QTest::keyClicks(&widget, QStringLiteral("c"));
        // Two steps hold "ab", the action and "c", so neither Enter nor Bold adds a third step of
        // its own.
        EXPECT_EQ(UndoCount(), before + 2) << c.name;
        EXPECT_EQ(NewestLabel(), QStringLiteral("Typing")) << c.name;
        // Carries the clock well past the window, so the next case's "ab" cannot join this case's
        // "c".
        now += 100;
    }
}

TEST_F(EditingKeys, BackspaceAtTheStartChangesNothing)
{
    Place(kFinal, 0);
    const QString stored = Stored(kFinal);
    const int before = UndoCount();
    QTest::keyClick(&widget, Qt::Key_Backspace);
    EXPECT_EQ(UndoCount(), before);
    EXPECT_EQ(Stored(kFinal), stored);
    // Holds because the document was only just opened; an earlier edit in this test would have
    // marked it modified.
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(EditingKeys, BoldAtACaretIsCheckedAndMakesTheNextLettersBoldWithoutAStep)
{
    Place(kFinal, 0);
    const int before = UndoCount();
    view.OnFormatStyle(CEditingView::ID_FORMAT_BOLD, QStringLiteral("Bold"));
    // Asks the update handler for the state of the Bold command, which must show the style waiting
    // at the caret before any letter carries it.
    CCmdUI bold(CEditingView::ID_FORMAT_BOLD);
    view.OnUpdateFormatStyle(bold);
    EXPECT_TRUE(bold.m_bEnabled);
    EXPECT_EQ(bold.m_nCheck, 1);
    EXPECT_EQ(UndoCount(), before);
    QTest::keyClicks(&widget, QStringLiteral("xy"));
    // Both letters share one pair of tags, and the text after the caret stays plain.
    EXPECT_TRUE(Stored(kFinal).startsWith(QStringLiteral("<b>xy</b>Final"))) << Stored(kFinal).toStdString();
    EXPECT_EQ(UndoCount(), before + 1);
}

TEST_F(EditingKeys, InsertSpadeIsOneSymbolAndAStepOfItsOwn)
{
    Place(kFinal, 0);
    QTest::keyClicks(&widget, QStringLiteral("a"));
    const int before = UndoCount();
    const std::size_t records = State(kFinal).m_chars.size();
    view.OnInsertSuit(CEditingView::ID_INSERT_SPADE, QStringLiteral("Spade"));
    // The spade is a single record in the layout although the board stores it as two characters, a
    // backslash and S.
    EXPECT_EQ(State(kFinal).m_chars.size(), records + 1);
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(NewestLabel(), QStringLiteral("Spade"));
    EXPECT_TRUE(Stored(kFinal).startsWith(QStringLiteral("a\\SFinal"))) << Stored(kFinal).toStdString();
    // Typing after it starts another step.
    QTest::keyClicks(&widget, QStringLiteral("b"));
    EXPECT_EQ(UndoCount(), before + 2);
}

TEST_F(EditingKeys, CaretKeysWalkTheWrappedLines)
{
    Place(kFinal, 0);
    // The keys below change no text, so this one reference serves the whole walk.
    const CTextLayoutState& state = State(kFinal);
    ASSERT_GT(state.m_chars.back().m_nLine, 0) << "the text wraps";
    QTest::keyClick(&widget, Qt::Key_End);
    const int endOfFirst = Selection().m_nCaret;
    EXPECT_GT(endOfFirst, 0);
    // Caret n stands between records n - 1 and n. At a wrap, record n already belongs to the next
    // line, so the line of End is read from the record before the caret.
    EXPECT_EQ(state.m_chars[std::size_t(endOfFirst - 1)].m_nLine, 0);
    const CRect atEnd = view.GetShownCaretRect();
    QTest::keyClick(&widget, Qt::Key_Down);
    EXPECT_GT(view.GetShownCaretRect().top, atEnd.top);
    QTest::keyClick(&widget, Qt::Key_Home);
    const int startOfSecond = Selection().m_nCaret;
    EXPECT_EQ(state.m_chars[std::size_t(startOfSecond)].m_nLine, 1);
    // At a wrap the same index can mean the end of one line or the start of the next. The flag at
    // 0 puts the caret at the start of the second line.
    EXPECT_EQ(Selection().m_bCaretAtLineEnd, 0);
    QTest::keyClick(&widget, Qt::Key_Up);
    EXPECT_EQ(state.m_chars[std::size_t(Selection().m_nCaret)].m_nLine, 0);
    // Shift extends, Ctrl+End goes to the end of the text.
    QTest::keyClick(&widget, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    // The last record marks the end of the text, so size - 1 is the furthest place the caret can
    // reach.
    EXPECT_EQ(Selection().m_nCaret, static_cast<int>(state.m_chars.size()) - 1);
    EXPECT_LT(Selection().m_nAnchor, Selection().m_nCaret);
    EXPECT_FALSE(view.m_selectionRegion.isEmpty());
    EXPECT_FALSE(widget.IsCaretShown());
}

TEST_F(EditingKeys, AHiddenSectionBeepsOnceAndStaysAsItWas)
{
    Place(kFinal, 0);
    // The section is hidden after the caret was placed, so the refusal has to come from the edit
    // itself and not from placing the selection.
    Game().m_dwFlags &= ~SectionDisplayBit(kFinal);
    const QString stored = Stored(kFinal);
    QTest::keyClicks(&widget, QStringLiteral("a"));
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(Stored(kFinal), stored);
    // A direct edit (a command, undo's selection) is refused the same way.
    EXPECT_FALSE(view.ApplyTextEdit(CEditingView::EDIT_INSERT, QStringLiteral("x"), QStringLiteral("Typing"), 0));
    EXPECT_EQ(host.beeps, 2);
    EXPECT_EQ(Stored(kFinal), stored);
}

TEST_F(EditingKeys, ACharacterBeyondTheBasicPlaneIsOneCharacterForEveryKey)
{
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    Place(kFinal, 0);
    view.OnChar(clef);
    // U+1D11E takes two UTF-16 units, so the caret passes from 0 to 2. Stopping at 1 would let a
    // key split the pair.
    EXPECT_EQ(Selection().m_nCaret, 2);
    QTest::keyClick(&widget, Qt::Key_Left);
    EXPECT_EQ(Selection().m_nCaret, 0);
    QTest::keyClick(&widget, Qt::Key_Right);
    EXPECT_EQ(Selection().m_nCaret, 2);
    QTest::keyClick(&widget, Qt::Key_Left);
    // Delete forward takes the whole pair, nothing before it.
    QTest::keyClick(&widget, Qt::Key_Delete);
    EXPECT_TRUE(Stored(kFinal).startsWith(QStringLiteral("Final words"))) << Stored(kFinal).toStdString();
    view.OnChar(clef);
    QTest::keyClick(&widget, Qt::Key_Backspace);
    EXPECT_TRUE(Stored(kFinal).startsWith(QStringLiteral("Final words")));
    EXPECT_EQ(Selection().m_nCaret, 0);
    // Delete at the end of the text deletes nothing.
    const int last = static_cast<int>(State(kFinal).m_chars.size()) - 1;
    // The end marker is not a character of the text, and Delete in front of it must leave the text
    // alone.
    Place(kFinal, last);
    const QString stored = Stored(kFinal);
    QTest::keyClick(&widget, Qt::Key_Delete);
    EXPECT_EQ(Stored(kFinal), stored);
}

TEST_F(EditingKeys, InputMethodTextIsTyped)
{
    Place(kFinal, 0);
    QInputMethodEvent event;
    event.setCommitString(QStringLiteral("\u00E9"));
    QApplication::sendEvent(&widget, &event);
    EXPECT_TRUE(Stored(kFinal).startsWith(QStringLiteral("\u00E9Final"))) << Stored(kFinal).toStdString();
    // The input method finds the caret where it is drawn.
    const QRect cursor = static_cast<QWidget&>(widget).inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The query answers in the widget's coordinates and the caret is kept in the viewport's, so
    // the viewport's origin is added before comparing.
    EXPECT_EQ(cursor, widget.GetCaretRect().translated(widget.viewport()->geometry().topLeft()));
    EXPECT_FALSE(cursor.isEmpty());
}

TEST_F(EditingKeys, ControlOrAltTypesNothingAndTabStaysInTheView)
{
    Place(kFinal, 0);
    const QString stored = Stored(kFinal);
    QTest::keyClick(&widget, Qt::Key_Q, Qt::ControlModifier);
    QTest::keyClick(&widget, Qt::Key_Q, Qt::AltModifier);
    QTest::keyClick(&widget, Qt::Key_Tab);
    EXPECT_EQ(Stored(kFinal), stored);
    // No beep means that the keys were ignored, not tried as edits and refused.
    EXPECT_EQ(host.beeps, 0);
}

TEST_F(EditingKeys, TypingOnAnotherBoardIsAStepOfItsOwn)
{
    Place(kFinal, 0);
    QTest::keyClicks(&widget, QStringLiteral("a"));
    const QString firstBoard = Stored(kFinal);
    doc.SetCurrentBoard(1, 0);
    Settle();
    ASSERT_EQ(doc.m_nCurGame, 1);
    // The same place in the other board's text, within the merge window.
    Place(kFinal, 1);
    // The caret is at 1, just where typing "a" left it on the first board, and the clock has not
    // moved. Only the change of board is left to keep the steps apart.
    const int before = UndoCount();
    QTest::keyClicks(&widget, QStringLiteral("b"));
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(Stored(kFinal), QStringLiteral("Sbecond board."));
    doc.OnEditUndo();
    EXPECT_EQ(doc.GetGame(1)->GetGroupCommentary(3), QStringLiteral("Second board."));
    // Undo touches the board its step was made on; the first board keeps its "a".
    EXPECT_EQ(doc.GetGame(0)->GetGroupCommentary(3), firstBoard);
}

} // namespace
