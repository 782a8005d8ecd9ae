// Board > Correct Spelling on a board with two misspelled words: the dialog
// worked through the runner's hook, its Change, Ignore, Add and Undo, and
// the one undo step the run leaves; and the check of a long text as keys
// change it.

#include "SpellingFixture.h"

#include "document/CmdUI.h"
#include "editing/SpellingDialog.h"
#include "widgets/DialogRunner.h"

#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

#include <cstdlib>
#include <vector>

namespace {

class SpellingDialogTest : public SpellingFixture
{
protected:
    // The Final commentary's text as the editor holds it (the stored form
    // is wrapped anew by every write-back).
    QString Text() { return State(kFinal).GetPlainText(); }
    // Runs F7 with the hook working the dialog; the number of dialogs shown.
    int RunCorrectSpelling(const std::function<int(CSpellingDialog&)>& work)
    {
        int shown = 0;
        ScopedDialogHook hook([&](QDialog& dialog) {
            ++shown;
            auto* spelling = dynamic_cast<CSpellingDialog*>(&dialog);
            EXPECT_NE(spelling, nullptr);
            return spelling ? work(*spelling) : QDialog::Rejected;
        });
        view.OnCorrectSpelling();
        return shown;
    }

    static QLineEdit* ChangeTo(CSpellingDialog& dialog)
    {
        return dialog.findChild<QLineEdit*>(QString::number(CSpellingDialog::IDC_CHANGE_TO));
    }
    static QListWidget* Suggestions(CSpellingDialog& dialog)
    {
        return dialog.findChild<QListWidget*>(QString::number(CSpellingDialog::IDC_SUGGESTIONS));
    }
    static QPushButton* Button(CSpellingDialog& dialog, int id)
    {
        return dialog.findChild<QPushButton*>(QString::number(id));
    }
};

TEST_F(SpellingDialogTest, ChangeOffersSuggestionsAndUndoGivesBackTheExactText)
{
    const QString original = Text();
    ASSERT_TRUE(original.startsWith(QStringLiteral("Final wrods and acommodate"))) << original.toStdString();
    const int stamp = doc.m_nModStamp;
    // Replacements longer, shorter and empty: Undo takes out exactly what
    // the replacement put in, never the old word's extent.
    const struct
    {
        const char* replacement;
        const char* changed;
    } cases[] = {
        {"words", "Final words and acommodate"},
        {"wordsmithing", "Final wordsmithing and acommodate"},
        {"w", "Final w and acommodate"},
        {"", "Final  and acommodate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replacement);
        int shown = RunCorrectSpelling([&](CSpellingDialog& dialog) {
            EXPECT_EQ(dialog.GetCurrentWord(), QStringLiteral("wrods"));
            EXPECT_EQ(Suggestions(dialog)->item(0)->text(), QStringLiteral("words"));
            EXPECT_EQ(ChangeTo(dialog)->text(), QStringLiteral("words"));
            EXPECT_TRUE(Button(dialog, CSpellingDialog::IDC_CHANGE)->isEnabled());
            EXPECT_FALSE(Button(dialog, CSpellingDialog::IDC_UNDO)->isEnabled());
            ChangeTo(dialog)->setText(QString::fromUtf8(c.replacement));
            Button(dialog, CSpellingDialog::IDC_CHANGE)->click();
            EXPECT_TRUE(Text().startsWith(QString::fromUtf8(c.changed))) << Text().toStdString();
            EXPECT_EQ(dialog.GetCurrentWord(), QStringLiteral("acommodate"));
            EXPECT_TRUE(doc.IsModified());
            Button(dialog, CSpellingDialog::IDC_UNDO)->click();
            EXPECT_EQ(Text(), original);
            EXPECT_EQ(doc.m_nModStamp, stamp);
            EXPECT_FALSE(doc.IsModified());
            // The word put back is offered again.
            EXPECT_EQ(dialog.GetCurrentWord(), QStringLiteral("wrods"));
            dialog.reject();
            return QDialog::Rejected;
        });
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(UndoCount(), 0);
    }
}

TEST_F(SpellingDialogTest, ChangingALongerWordAndUndoingItLeavesNoTrailingLetters)
{
    const QString original = Text();
    RunCorrectSpelling([&](CSpellingDialog& dialog) {
        Button(dialog, CSpellingDialog::IDC_IGNORE)->click();
        EXPECT_EQ(dialog.GetCurrentWord(), QStringLiteral("acommodate"));
        Button(dialog, CSpellingDialog::IDC_CHANGE)->click();
        EXPECT_TRUE(Text().contains(QStringLiteral(" accommodate that")));
        Button(dialog, CSpellingDialog::IDC_UNDO)->click();
        EXPECT_EQ(Text(), original);
        EXPECT_FALSE(Text().contains(QStringLiteral("acommodatee")));
        EXPECT_EQ(dialog.GetCurrentWord(), QStringLiteral("acommodate"));
        dialog.reject();
        return QDialog::Rejected;
    });
}

TEST_F(SpellingDialogTest, TheRunIsOneUndoStepThatUndoesEveryChange)
{
    const QString original = Stored(kFinal);
    const int shown = RunCorrectSpelling([&](CSpellingDialog& dialog) {
        Button(dialog, CSpellingDialog::IDC_CHANGE)->click();
        Button(dialog, CSpellingDialog::IDC_CHANGE)->click();
        // Nothing left: the dialog ended by itself.
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        return dialog.result();
    });
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(Stored(kFinal).startsWith(QStringLiteral("Final words and accommodate that")));
    ASSERT_EQ(UndoCount(), 1);
    EXPECT_EQ(NewestLabel(), QStringLiteral("Correct Spelling"));
    // The selection went to the end of the Final Commentary.
    EXPECT_EQ(Selection().m_nSection, kFinal);
    EXPECT_EQ(Selection().m_nCaret, static_cast<int>(State(kFinal).m_chars.size()) - 1);
    doc.OnEditUndo();
    EXPECT_EQ(Stored(kFinal), original);
    doc.OnEditRedo();
    EXPECT_TRUE(Stored(kFinal).startsWith(QStringLiteral("Final words and accommodate that")));
}

TEST_F(SpellingDialogTest, AddGoesToTheUserListAndUndoTakesItOut)
{
    RunCorrectSpelling([&](CSpellingDialog& dialog) {
        Button(dialog, CSpellingDialog::IDC_ADD)->click();
        EXPECT_TRUE(checker.CheckWord(u"wrods"));
        EXPECT_TRUE(FileBytes(UserWordListPath()).contains("wrods\r\n"));
        EXPECT_EQ(dialog.GetChangeCount(), 1);
        Button(dialog, CSpellingDialog::IDC_UNDO)->click();
        EXPECT_FALSE(checker.CheckWord(u"wrods"));
        EXPECT_FALSE(FileBytes(UserWordListPath()).contains("wrods"));
        EXPECT_EQ(dialog.GetChangeCount(), 0);
        EXPECT_EQ(dialog.GetCurrentWord(), QStringLiteral("wrods"));
        // Added for good this time, then the other word ignored.
        Button(dialog, CSpellingDialog::IDC_ADD)->click();
        Button(dialog, CSpellingDialog::IDC_IGNORE)->click();
        return dialog.result();
    });
    ASSERT_EQ(UndoCount(), 1);
    EXPECT_TRUE(checker.CheckWord(u"wrods"));
    // Undoing the run takes the word out of the list; redoing puts it back.
    doc.OnEditUndo();
    EXPECT_FALSE(checker.CheckWord(u"wrods"));
    EXPECT_FALSE(FileBytes(UserWordListPath()).contains("wrods"));
    doc.OnEditRedo();
    EXPECT_TRUE(checker.CheckWord(u"wrods"));
    EXPECT_TRUE(FileBytes(UserWordListPath()).contains("wrods\r\n"));
}

TEST_F(SpellingDialogTest, ABoardWithoutMisspellingsShowsNoDialogAndLeavesNoStep)
{
    ASSERT_TRUE(checker.AddWord(u"wrods"));
    ASSERT_TRUE(checker.AddWord(u"acommodate"));
    EXPECT_EQ(RunCorrectSpelling([](CSpellingDialog&) { return QDialog::Rejected; }), 0);
    EXPECT_EQ(UndoCount(), 0);
    // Checked and clean: the command is disabled.
    CheckQueued();
    view.RecheckPageSpelling();
    EXPECT_TRUE(view.IsSpellingChecked());
    EXPECT_EQ(view.GetMisspelledTotal(), 0);
    CCmdUI cmdUI(CEditingView::ID_CORRECT_SPELLING, true, QString());
    view.OnUpdateCorrectSpelling(cmdUI);
    EXPECT_FALSE(cmdUI.m_bEnabled);
}

TEST_F(SpellingDialogTest, TheCommandIsEnabledWhileWordsAreMisspelled)
{
    CheckQueued();
    view.RecheckPageSpelling();
    EXPECT_EQ(view.GetMisspelledTotal(), 2);
    CCmdUI cmdUI(CEditingView::ID_CORRECT_SPELLING, false, QString());
    view.OnUpdateCorrectSpelling(cmdUI);
    EXPECT_TRUE(cmdUI.m_bEnabled);
    // Without a checker there is nothing to correct with.
    queue.SetChecker(nullptr);
    view.UpdateSpellingStatus();
    CCmdUI without(CEditingView::ID_CORRECT_SPELLING, true, QString());
    view.OnUpdateCorrectSpelling(without);
    EXPECT_FALSE(without.m_bEnabled);
}

TEST_F(SpellingDialogTest, AHiddenCommentaryIsShownForItsWordsAndHiddenAgain)
{
    Game().m_dwFlags &= ~SectionDisplayBit(kFinal);
    view.OnUpdate(nullptr, 0x8000, 0);
    Settle();
    RunCorrectSpelling([&](CSpellingDialog& dialog) {
        EXPECT_EQ(dialog.GetCurrentWord(), QStringLiteral("wrods"));
        EXPECT_NE(Game().m_dwFlags & SectionDisplayBit(kFinal), 0u);
        EXPECT_EQ(view.GetTemporarilyShownSection(), kFinal);
        Button(dialog, CSpellingDialog::IDC_IGNORE)->click();
        Button(dialog, CSpellingDialog::IDC_IGNORE)->click();
        return dialog.result();
    });
    EXPECT_EQ(Game().m_dwFlags & SectionDisplayBit(kFinal), 0u);
    EXPECT_EQ(view.GetTemporarilyShownSection(), 0);
    EXPECT_EQ(UndoCount(), 0);
}

TEST_F(SpellingDialogTest, AWordWithoutSuggestionsCannotBeChanged)
{
    checker.AddWord(u"wrods");
    Place(kFinal, 0);
    ASSERT_TRUE(view.ApplyTextEdit(CEditingView::EDIT_INSERT, QStringLiteral("qxzqxz "), QStringLiteral("Typing"), 0));
    RunCorrectSpelling([&](CSpellingDialog& dialog) {
        EXPECT_EQ(dialog.GetCurrentWord(), QStringLiteral("qxzqxz"));
        EXPECT_FALSE(Suggestions(dialog)->isEnabled());
        EXPECT_EQ(Suggestions(dialog)->item(0)->text(), QStringLiteral("(No suggestions)"));
        EXPECT_EQ(ChangeTo(dialog)->text(), QStringLiteral("qxzqxz"));
        EXPECT_FALSE(Button(dialog, CSpellingDialog::IDC_CHANGE)->isEnabled());
        EXPECT_TRUE(Button(dialog, CSpellingDialog::IDC_IGNORE)->isDefault());
        // Typing in "Change to" allows the change.
        QTest::keyClicks(ChangeTo(dialog), QStringLiteral("s"));
        EXPECT_TRUE(dialog.IsChangeAllowed());
        EXPECT_TRUE(Button(dialog, CSpellingDialog::IDC_CHANGE)->isDefault());
        dialog.reject();
        return QDialog::Rejected;
    });
}

// The real checker, counting the words it is asked about.
class CCountingChecker : public CSpellChecker
{
public:
    explicit CCountingChecker(CSpellChecker& checker) : m_checker(checker) {}
    bool CheckWord(QStringView word) override
    {
        ++m_nAsked;
        return m_checker.CheckWord(word);
    }
    CSpellChecker& m_checker;
    int m_nAsked = 0;
};

// A long Final commentary, in paragraphs that each hold a misspelling.
class LongTextSpelling : public SpellingFixture
{
protected:
    QByteArray Content() const override
    {
        QByteArray pbn = SpellingFixture::Content();
        QByteArray more;
        while (more.size() < 60000)
            more += " The defence wrods its signals and declarer draws trumps.\r\n";
        pbn.replace("{Final wrods and acommodate that run", "{Final wrods and acommodate" + more + " that run");
        return pbn;
    }

    CCountingChecker counting{checker};
};

// A key in a long text checks the words it changed, not every word of the
// text; the marks are those a check of the whole text gives.
TEST_F(LongTextSpelling, AKeyChecksTheWordsOfItsOwnLines)
{
    queue.SetChecker(&counting);
    CheckQueued();
    CTextLayoutState& state = State(kFinal);
    ASSERT_GT(state.m_chars.size(), CTextLayoutState::kIdleSpellingRecords);
    ASSERT_GT(state.m_nMisspelled, 900);
    struct Case
    {
        const char* name;
        Qt::Key key;
    };
    // A letter that makes a word wrong, one that makes it right again, a
    // space that splits a word in two.
    const Case cases[] = {{"x", Qt::Key_X}, {"Backspace", Qt::Key_Backspace}, {"space", Qt::Key_Space}};
    // Inside "declarer" of a paragraph in the middle.
    QString records;
    for (const CTextLayoutState::CChar& ch : state.m_chars)
        records += QChar(ch.m_ch);
    const int at = static_cast<int>(records.indexOf(QStringLiteral("declarer"), records.size() / 2)) + 4;
    ASSERT_GT(at, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place(kFinal, c.key == Qt::Key_Backspace ? at + 1 : at);
        Settle();
        const int asked = counting.m_nAsked;
        now += 10;
        QTest::keyClick(&widget, c.key);
        Settle();
        EXPECT_GT(counting.m_nAsked, asked);
        EXPECT_LT(counting.m_nAsked - asked, 100);
        // What a check of the whole text makes of it.
        std::vector<bool> marks;
        for (const CTextLayoutState::CChar& ch : state.m_chars)
            marks.push_back((ch.m_nFlags & CTextLayoutState::CF_MISSPELLED) != 0);
        const int misspelled = state.m_nMisspelled;
        state.SpellCheckAll();
        std::vector<bool> whole;
        for (const CTextLayoutState::CChar& ch : state.m_chars)
            whole.push_back((ch.m_nFlags & CTextLayoutState::CF_MISSPELLED) != 0);
        EXPECT_EQ(marks, whole);
        // A word split in two may leave the count a word short, never at
        // nothing while words are marked.
        EXPECT_LE(std::abs(misspelled - state.m_nMisspelled), 1);
        EXPECT_GT(misspelled, 0);
    }
}

} // namespace
