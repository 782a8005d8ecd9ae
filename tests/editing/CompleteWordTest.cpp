// Edit > Complete Word: the prefix before the caret, one completion inserted
// at once, the list for several (never "'s" forms, at most 250), its keys,
// Ctrl's translucency, and typing while it is open.

#include "SpellingFixture.h"

#include "document/CmdUI.h"
#include "editing/CompleteWord.h"

#include <QtTest/QTest>

namespace {

// Runs word completion in an offscreen board view and checks the stored commentary, the caret, the
// undo steps and the popup list after each action. A test usually types a prefix in front of the
// existing "Final" text, runs the command, and then either finds the word inserted or works the
// open list through view calls and synthetic keys. TypeAtStart sets up the text, ListOpen tells
// whether the list is up, and ListWords reads its rows. Tests that loop over cases undo what they
// typed, because every case expects the untouched commentary behind its own text.
class CompleteWordTest : public SpellingFixture
{
protected:
    // Types text at the start of the Final commentary (one undo step).
    void TypeAtStart(const QString& text)
    {
        // The caret goes to index 0, so the text lands directly against the commentary's first
        // word. That is why the expectations below read like "bridgesFinal".
        Place(kFinal, 0);
        ASSERT_TRUE(view.ApplyTextEdit(CEditingView::EDIT_INSERT, text, QStringLiteral("Typing"), 0));
    }
    CWndCompleteWord* List() { return view.GetCompletionList(); }
    // The flag, the pointer and the visibility must all agree. The pointer is tested before
    // isVisible(), since there may be no list yet.
    bool ListOpen() { return (view.m_viewFlags & CEditingView::VF_WORD_LIST) && List() && List()->isVisible(); }
    QStringList ListWords()
    {
        // Stays empty when there is no list. A hidden list is read as well, so assert ListOpen()
        // first where that matters.
        QStringList words;
        for (int i = 0; List() && i < List()->count(); ++i)
            words.append(List()->item(i)->text());
        return words;
    }
};

TEST_F(CompleteWordTest, TheWordBeforeTheCaretIsThePrefix)
{
    TypeAtStart(QStringLiteral("one acc"));
    // GetCompletionPrefix changes the selection it is given to cover the prefix. In "one acc" the
    // blank is index 3, so "acc" runs from 4 to the caret at 7.
    CTextSelection selection = Selection();
    QString prefix;
    view.GetCompletionPrefix(prefix, selection);
    EXPECT_EQ(prefix, QStringLiteral("acc"));
    EXPECT_EQ(selection.m_nAnchor, 4);
    EXPECT_EQ(selection.m_nCaret, 7);
}

TEST_F(CompleteWordTest, OneCompletionIsInsertedAtOnceKeepingTypedCapitals)
{
    const struct
    {
        const char* typed;
        const char* result;
    } cases[] = {
        {"acco", "accommodate"},
        {"ACco", "ACcommodate"},
        {"sec", "second"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Taken before typing, so the count below covers both the typing and the completion.
        const int before = UndoCount();
        TypeAtStart(QString::fromLatin1(c.typed));
        view.OnEditCompleteWord();
        EXPECT_FALSE(ListOpen());
        // Only the letters before the caret form the prefix, although "Final" follows without a
        // blank. The typed letters stay as they are and the rest is appended: "ACco" plus
        // "mmodate" gives "ACcommodate".
        EXPECT_TRUE(Stored(kFinal).startsWith(QString::fromLatin1(c.result) + QStringLiteral("Final")))
            << Stored(kFinal).toStdString();
        // One step for the typing and one for the completion, which lets a single undo bring back
        // just the typed letters.
        EXPECT_EQ(UndoCount(), before + 2);
        EXPECT_EQ(NewestLabel(), QStringLiteral("Word Completion"));
        // Undo takes the completion back to what was typed.
        doc.OnEditUndo();
        EXPECT_TRUE(Stored(kFinal).startsWith(QString::fromLatin1(c.typed) + QStringLiteral("Final")));
        // The second undo removes the typed text too, so the next case starts from the original
        // commentary.
        doc.OnEditUndo();
    }
}

TEST_F(CompleteWordTest, SeveralCompletionsOpenTheListWithoutPossessives)
{
    TypeAtStart(QStringLiteral("bri"));
    view.OnEditCompleteWord();
    ASSERT_TRUE(ListOpen());
    EXPECT_EQ(ListWords(), (QStringList{QStringLiteral("bridge"), QStringLiteral("bridges")}));
    EXPECT_EQ(List()->currentRow(), 0);
    // The list has the view's keys; Ctrl+J moves down, Enter accepts.
    EXPECT_TRUE(view.CompletionKeyDown(Qt::Key_J, Qt::ControlModifier));
    EXPECT_EQ(List()->currentRow(), 1);
    EXPECT_TRUE(view.CompletionKeyDown(Qt::Key_K, Qt::ControlModifier));
    EXPECT_EQ(List()->currentRow(), 0);
    // End goes to the last of the two rows, so the Enter below has to insert "bridges" and not the
    // first word.
    EXPECT_TRUE(view.CompletionKeyDown(Qt::Key_End, {}));
    EXPECT_EQ(List()->currentRow(), 1);
    EXPECT_EQ(view.OnHelp(), 0x18117u);
    // Enter arrives as a character here, not through CompletionKeyDown. It is used up by accepting
    // the word: no line break appears before "Final".
    view.OnChar(QStringLiteral("\r"));
    EXPECT_FALSE(ListOpen());
    EXPECT_TRUE(Stored(kFinal).startsWith(QStringLiteral("bridgesFinal"))) << Stored(kFinal).toStdString();
}

TEST_F(CompleteWordTest, TypingFollowsTheListAndABlankAcceptsAndIsTyped)
{
    TypeAtStart(QStringLiteral("b"));
    view.OnEditCompleteWord();
    ASSERT_TRUE(ListOpen());
    EXPECT_EQ(ListWords(), (QStringList{QStringLiteral("be"), QStringLiteral("board"), QStringLiteral("bridge"),
                                        QStringLiteral("bridges")}));
    widget.setFocus();
    // The "r" goes into the commentary and the list is filled again for "br", which drops "be" and
    // "board".
    QTest::keyClicks(&widget, QStringLiteral("r"));
    ASSERT_TRUE(ListOpen());
    EXPECT_EQ(ListWords(), (QStringList{QStringLiteral("bridge"), QStringLiteral("bridges")}));
    // The narrowed list has its first row current, so one Down reaches "bridges".
    QTest::keyClick(&widget, Qt::Key_Down);
    QTest::keyClicks(&widget, QStringLiteral(" "));
    EXPECT_FALSE(ListOpen());
    EXPECT_TRUE(Stored(kFinal).startsWith(QStringLiteral("bridges Final"))) << Stored(kFinal).toStdString();
    // Seven letters of "bridges" plus the blank put the caret at 8.
    EXPECT_EQ(Selection().m_nCaret, 8);
}

TEST_F(CompleteWordTest, BackspaceDeletesATypedCharacterAndTheListFollowsTheWord)
{
    // Two words are needed: with a single match for "inte" the command would insert it at once and
    // open no list.
    ASSERT_TRUE(checker.AddWord(QStringLiteral("integer")));
    ASSERT_TRUE(checker.AddWord(QStringLiteral("integers")));
    Place(kFinal, 0);
    widget.setFocus();
    QTest::keyClicks(&widget, QStringLiteral(" The inte"));
    view.OnEditCompleteWord();
    ASSERT_TRUE(ListOpen());
    const QStringList both{QStringLiteral("integer"), QStringLiteral("integers")};
    EXPECT_EQ(ListWords(), both);
    // Counted after the typing and before the first Backspace, so the check at the end measures
    // the deletions alone.
    const int before = UndoCount();

    // Each Backspace deletes one typed character; the list stays open for
    // the shorter word until no word is left before the caret.
    const QStringList withI{QStringLiteral("integer"), QStringLiteral("integers"), QStringLiteral("is"),
                            QStringLiteral("it")};
    // At " The i" the prefix is one letter, so "is" and "it" join the list. At " The " no prefix
    // is left and the list closes. The last step has "The" before the caret again, yet a closed
    // list does not come back by itself.
    const struct
    {
        const char* text;
        QStringList words;  // none: the list is closed
    } steps[] = {
        {" The int", both},
        {" The in", both},
        {" The i", withI},
        {" The ", {}},
        {" The", {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        QTest::keyClick(&widget, Qt::Key_Backspace);
        EXPECT_TRUE(Stored(kFinal).startsWith(QString::fromLatin1(step.text) + QStringLiteral("Final")))
            << Stored(kFinal).toStdString();
        EXPECT_EQ(Selection().m_nCaret, static_cast<int>(qstrlen(step.text)));
        EXPECT_EQ(ListOpen(), !step.words.isEmpty());
        if (ListOpen()) {
            EXPECT_EQ(ListWords(), step.words);
            EXPECT_EQ(List()->currentRow(), 0);
        }
    }
    // The deletions are typing: one undo step at most, no word completed.
    EXPECT_LE(UndoCount(), before + 1);
    EXPECT_NE(NewestLabel(), QStringLiteral("Word Completion"));
}

TEST_F(CompleteWordTest, TheListHasASizingBorderAndKeepsItsSize)
{
    TypeAtStart(QStringLiteral("bri"));
    view.OnEditCompleteWord();
    ASSERT_TRUE(ListOpen());
    CWndCompleteWord* list = List();
    // The hover and drag points below lie one or two pixels inside the edge, so they hit the frame
    // only if it is wide enough.
    ASSERT_GE(list->frameWidth(), 3);
    const QSize before = list->size();
    EXPECT_EQ(before, QSize(200, 150));

    // Over the frame the mouse shows the resize cursors; over the words the
    // arrow.
    const struct
    {
        QPoint at;
        Qt::CursorShape shape;
    } hovers[] = {
        {{before.width() - 2, before.height() - 2}, Qt::SizeFDiagCursor},
        {{1, before.height() / 2}, Qt::SizeHorCursor},
        {{before.width() / 2, 1}, Qt::SizeVerCursor},
        {{1, before.height() - 2}, Qt::SizeBDiagCursor},
    };
    for (const auto& hover : hovers) {
        // The event is sent straight to the list with no button down, so only the cursor may
        // change, not the size.
        QMouseEvent move(QEvent::MouseMove, QPointF(hover.at), QPointF(list->mapToGlobal(hover.at)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list, &move);
        EXPECT_EQ(list->cursor().shape(), hover.shape) << hover.at.x() << "," << hover.at.y();
    }
    // The viewport has its own cursor; without it the words would show the resize cursor last set
    // on the list.
    EXPECT_EQ(list->viewport()->cursor().shape(), Qt::ArrowCursor);

    // The bottom-right corner dragged 40 right and 30 down.
    const QPoint corner(before.width() - 2, before.height() - 2);
    const QPoint topLeft = list->pos();
    QTest::mousePress(list, Qt::LeftButton, {}, corner);
    QTest::mouseMove(list, corner + QPoint(40, 30));
    QTest::mouseRelease(list, Qt::LeftButton, {}, corner + QPoint(40, 30));
    EXPECT_EQ(list->size(), before + QSize(40, 30));
    EXPECT_EQ(list->pos(), topLeft);
    EXPECT_TRUE(ListOpen());

    // The left edge dragged right narrows it from the left, not below its least width.
    QTest::mousePress(list, Qt::LeftButton, {}, QPoint(1, 60));
    // Far past the right edge, so the width has to stop at its minimum. The press at y 60 keeps
    // clear of both corners, so only the left edge moves.
    QTest::mouseMove(list, QPoint(1000, 60));
    QTest::mouseRelease(list, Qt::LeftButton, {}, QPoint(1000, 60));
    EXPECT_EQ(list->width(), list->minimumWidth());
    // QRect::right() is left + width - 1. The right edge must stay where the first drag left it,
    // at x + 200 + 40 - 1.
    EXPECT_EQ(list->geometry().right(), topLeft.x() + before.width() + 40 - 1);
    const QSize sized = list->size();

    // Opened again, the list keeps the size the user gave it.
    QTest::keyClick(&widget, Qt::Key_Escape);
    ASSERT_FALSE(ListOpen());
    view.OnEditCompleteWord();
    ASSERT_TRUE(ListOpen());
    EXPECT_EQ(list->size(), sized);
}

TEST_F(CompleteWordTest, EscapeTabAndTheFocusGoingElsewhere)
{
    TypeAtStart(QStringLiteral("bri"));
    const QString typed = Stored(kFinal);
    view.OnEditCompleteWord();
    ASSERT_TRUE(ListOpen());
    QTest::keyClick(&widget, Qt::Key_Escape);
    EXPECT_FALSE(ListOpen());
    EXPECT_EQ(Stored(kFinal), typed);

    view.OnEditCompleteWord();
    ASSERT_TRUE(ListOpen());
    QTest::keyClick(&widget, Qt::Key_Tab);
    EXPECT_FALSE(ListOpen());
    // Tab accepts the current row, which is the first one in a newly opened list.
    EXPECT_TRUE(Stored(kFinal).startsWith(QStringLiteral("bridgeFinal")));

    // The caret now stands inside "bridge", after "br". Only these two letters count, so both
    // words match again and the list opens.
    Place(kFinal, 2);
    view.OnEditCompleteWord();
    ASSERT_TRUE(ListOpen());
    view.OnKillFocus(false);
    EXPECT_FALSE(ListOpen());
}

TEST_F(CompleteWordTest, CtrlMakesTheListTranslucentUntilReleased)
{
    TypeAtStart(QStringLiteral("bri"));
    view.OnEditCompleteWord();
    ASSERT_TRUE(ListOpen());
    widget.setFocus();
    QTest::keyPress(&widget, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(List()->IsTranslucent());
    // The tolerance leaves room for opacity being kept in steps of 1/255, about 0.004 each.
    EXPECT_NEAR(List()->windowOpacity(), 25.0 / 255.0, 0.01);
    QTest::keyRelease(&widget, Qt::Key_Control);
    EXPECT_FALSE(List()->IsTranslucent());
    EXPECT_DOUBLE_EQ(List()->windowOpacity(), 1.0);
    EXPECT_TRUE(ListOpen());
    // The list never took the focus from the view.
    EXPECT_FALSE(List()->hasFocus());
    EXPECT_EQ(List()->focusPolicy(), Qt::NoFocus);
}

TEST_F(CompleteWordTest, AtMost250WordsInDictionaryOrder)
{
    // Added from 299 down to 0, so the order checked below cannot come from the order of adding.
    // Padding to three digits makes alphabetical order the same as numerical order.
    for (int i = 299; i >= 0; --i)
        ASSERT_TRUE(checker.AddWord(QStringLiteral("zq%1").arg(i, 3, 10, QLatin1Char('0'))));
    TypeAtStart(QStringLiteral("zq"));
    view.OnEditCompleteWord();
    ASSERT_TRUE(ListOpen());
    const QStringList words = ListWords();
    // Must stop the test on failure, since front() and back() need a list that is not empty. Of
    // the 300 matches the first 250 are kept, zq000 to zq249.
    ASSERT_EQ(words.size(), 250);
    EXPECT_EQ(words.front(), QStringLiteral("zq000"));
    EXPECT_EQ(words.back(), QStringLiteral("zq249"));
}

TEST_F(CompleteWordTest, TheCommandIsEnabledWhereAWordCanBeCompleted)
{
    const struct
    {
        const char* typed;
        int caret;
        bool enabled;
    } cases[] = {
        {"bri", 3, true},     // after the start of two words
        {"acco", 4, true},    // after the start of one
        {"bri", 0, false},    // before the word: nothing typed
        {"zzqq", 4, false},   // nothing in the dictionary begins so
        {"bri ", 4, false},   // after a blank
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TypeAtStart(QString::fromLatin1(c.typed));
        Place(kFinal, c.caret);
        CCmdUI cmdUI(CEditingView::ID_COMPLETE_WORD, true, QString());
        // The update handler only judges the caret position and changes no text, so the one undo
        // below is enough to remove the typed word.
        view.OnUpdateCompleteWord(cmdUI);
        EXPECT_EQ(cmdUI.m_bEnabled, c.enabled);
        doc.OnEditUndo();
    }
}

TEST_F(CompleteWordTest, OutsideACommentaryOrWithoutPrefixNothingHappens)
{
    CTextSelection selection;
    selection.m_nSection = SECTION_DIAGRAM;
    view.SelectText(selection, CEditingView::UNHIDE_NONE);
    CCmdUI cmdUI(CEditingView::ID_COMPLETE_WORD, true, QString());
    view.OnUpdateCompleteWord(cmdUI);
    EXPECT_FALSE(cmdUI.m_bEnabled);
    const int before = UndoCount();
    view.OnEditCompleteWord();
    EXPECT_FALSE(ListOpen());
    // Now inside a commentary, but at index 0 there is nothing before the caret to complete.
    Place(kFinal, 0);
    view.OnEditCompleteWord();
    EXPECT_FALSE(ListOpen());
    // Covers both attempts above: neither may leave an undo step behind.
    EXPECT_EQ(UndoCount(), before);
    // Without a checker: a beep.
    queue.SetChecker(nullptr);
    view.OnEditCompleteWord();
    // Exactly one beep in the whole test, so the two attempts made with a checker were silent.
    EXPECT_EQ(spellHost.beeps, 1);
}

} // namespace
