// What an edited text is stored as in the board: a commentary in the tag its
// group is read from (no longer a line comment), a note with its own number,
// a player's name, the Event with its "##" carried on and on one line.

#include "EditingFixture.h"

namespace {

class TextWriteBack : public EditingFixture
{
protected:
    // The first board with its Final commentary read from a ";" comment.
    QByteArray Content() const override
    {
        QByteArray pbn = EditingFixturePbn();
        pbn.replace("[Result \"9\"]\r\n{Final words", "[Result \"9\"]\r\n;Final words");
        pbn.replace("some more words again.}\r\n", "some more words again.\r\n");
        return pbn;
    }
    CTextSelection Field(int section, int note = -1, int seat = -1)
    {
        CTextSelection field;
        field.m_nSection = section;
        field.m_nNote = note;
        field.m_nHeadingSeat = seat;
        return field;
    }
};

TEST_F(TextWriteBack, ACommentaryGoesToItsGroupsTagAndIsNoLongerALineComment)
{
    const CPBNTag* result = Game().GetTagRecord(TAG_RESULT);
    ASSERT_TRUE(result);
    ASSERT_TRUE(result->m_dwFlags & TF_LINE_COMMENT);
    ASSERT_EQ(Game().FindCommentaryTag(3), TAG_RESULT);
    Game().m_dwFlags &= ~QVF_MODIFIED;
    view.SetSectionText(Field(SECTION_FINAL_COMMENTARY), QStringLiteral("New words"));
    EXPECT_EQ(Game().GetCommentary(TAG_RESULT), QStringLiteral("New words"));
    EXPECT_FALSE(Game().GetTagRecord(TAG_RESULT)->m_dwFlags & TF_LINE_COMMENT);
    EXPECT_TRUE(Game().m_dwFlags & QVF_MODIFIED);
    // Typed into, the commentary is stored the same way.
    Place(SECTION_FINAL_COMMENTARY, 0);
    view.OnChar(QStringLiteral("x"));
    EXPECT_EQ(Game().GetCommentary(TAG_RESULT), QStringLiteral("xNew words"));
}

TEST_F(TextWriteBack, ANoteKeepsItsOwnNumber)
{
    struct Case
    {
        const char* edited;
        const char* stored;
    };
    const Case cases[] = {
        {"    1. could be long", "1:could be long"},
        {"(7) shown in parentheses", "1:shown in parentheses"},
        {"7.dotted", "1:dotted"},
        {"no number", "1:no number"},
    };
    for (const Case& c : cases) {
        view.SetSectionText(Field(SECTION_AUCTION, 0), QString::fromUtf8(c.edited));
        const CNote* note = Game().GetNote(TAG_AUCTION, 0);
        ASSERT_TRUE(note);
        EXPECT_EQ(note->m_strText, QString::fromUtf8(c.stored)) << c.edited;
    }
}

TEST_F(TextWriteBack, APlayersNameGoesToTheSeatsTag)
{
    view.SetSectionText(Field(SECTION_AUCTION, -1, 3), QStringLiteral("Westerly"));
    EXPECT_EQ(Game().GetTagValue(TAG_WEST), QStringLiteral("Westerly"));
    EXPECT_EQ(Game().GetTagValue(TAG_NORTH), QStringLiteral("Nb"));
}

TEST_F(TextWriteBack, TheEventKeepsItsCarryOnMarkAndStaysOneLine)
{
    Game().SetTagValue(TAG_EVENT, QStringLiteral("##Club Night"), true);
    view.SetSectionText(Field(SECTION_EVENT), QStringLiteral("Club Day"));
    EXPECT_EQ(Game().GetTagValue(TAG_EVENT), QStringLiteral("##Club Day"));

    // An Event longer than a stored line is edited and written back whole.
    const QString longEvent = QString(85, u'e');
    Game().SetTagValue(TAG_EVENT, longEvent, true);
    CTextLayout& layout = Game().EventLayout();
    CTextSelection caret = Field(SECTION_EVENT);
    caret.m_nAnchor = caret.m_nCaret = 85;
    doc.m_selection = caret;
    ASSERT_TRUE(view.EditCommentaryText(layout, QStringLiteral("x"), CEditingView::EDIT_INSERT));
    EXPECT_EQ(Game().GetTagValue(TAG_EVENT), longEvent + u'x');
}

} // namespace
