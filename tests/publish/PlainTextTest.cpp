// The plain-text board writer: exact text for the hand blocks of every
// visibility, the auction columns (dealers, wide names, names outside
// ASCII), the lead line and the play table, notes, markup removal; the same
// text in UTF-8 and UTF-16.

#include "TestSupport.h"

#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "model/TextStore.h"
#include "publish/PlainText.h"
#include "view/QuorvelView.h"
#include "view/ViewDocumentHost.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The hands follow clockwise from the named seat, here North, East, South, West, each with its
// suits in the order spades, hearts, diamonds, clubs. T is the ten, which the writer prints as 10.
// The closing newline lets tests append further tags directly.
const char kDeal[] = "[Deal \"N:AKQ2.JT9.876.543 J87.AKQ.5432.T98 T9.8765.AKQ.AKQJ 6543.432.JT9.762\"]\n";

// Gives each test a document and view loaded from PBN text. The usual order is Open, then settings
// on doc, then Text. Open replaces the document, so a setting made before it is lost.
class PlainTextTest : public ::testing::Test
{
protected:
    // Writes the text to a file of its own and loads it through the normal open path of the
    // document. A failed ASSERT leaves only this function, so the test itself continues.
    void Open(const QByteArray& text)
    {
        const QString path = dir.filePath(QStringLiteral("b%1.pbn").arg(++files));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        // Flushes the text to disk before the document reads the file.
        file.close();
        // The view was built on the old document, so it goes first; replacing doc before that
        // would leave a view on a destroyed object.
        view.reset();
        doc = std::make_unique<CQuorvelDoc>();
        ASSERT_TRUE(doc->OnOpenDocument(path));
        view = std::make_unique<CQuorvelView>(*doc);
        view->OnInitialUpdate();
        Select(0);
    }
    // Sets the index and the pointer together, since both describe the current board and must
    // agree.
    void Select(int board)
    {
        doc->m_nCurGame = board;
        doc->m_pCurGame = doc->GetGame(board);
    }
    // Renders the current board into memory and decodes it again, so that the results of both
    // encodings can be compared as QStrings. 65001 is UTF-8 and 1200 is UTF-16, low byte first.
    QString Text(int codePage = 65001)
    {
        CTextStore store;
        // Chosen before the store is opened, so that the whole text is written in one encoding.
        store.SetCodePage(codePage);
        store.OpenMemory();
        CPlainTextWriter(*view).WriteBoardText(store);
        store.Close();
        QByteArray bytes = store.GetBuffer();
        if (codePage == 1200) {
            // The buffer has one closing code unit after the text: two bytes in UTF-16, one byte
            // in UTF-8 below.
            bytes.chop(2);
            // The size counts UTF-16 units, hence the division by two. The bytes are taken in the
            // machine's own order, which must be low byte first. A byte order mark would stay as a
            // first character and make the comparison with the UTF-8 text fail.
            return QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
        }
        bytes.chop(1);
        return QString::fromUtf8(bytes);
    }

    // Declared before hostScope, which is constructed with it; members are initialised in the
    // order of declaration.
    CViewDocumentHost host;
    ScopedDocumentHost hostScope{host};
    QTemporaryDir dir;
    // Raised before each use, so the files are b1.pbn, b2.pbn and so on, and a second Open in a
    // test never reuses a name.
    int files = 0;
    std::unique_ptr<CQuorvelDoc> doc;
    // Declared after doc and therefore destroyed before it, the same order that Open keeps by
    // hand.
    std::unique_ptr<CQuorvelView> view;
};

} // namespace

// Markup removal keeps every "<" that is not a b, i or u tag.
TEST(StripCommentaryMarkup, Cases)
{
    struct CCase
    {
        const char16_t* text;
        // With indent on, a line break is followed by three blanks, the width of a note number
        // such as "1. ".
        bool indent;
        const char16_t* expected;
    };
    // The doubled backslashes are C++ escapes, so "a\\nb" holds a backslash and an n, which become
    // CR LF. Tags match in either case, but "<br>" stays because only the single letters count.
    // Suit escapes give the capital letter, a doubled backslash gives one, and a lone one at the
    // end is kept.
    const CCase cases[] = {
        {u"HCP < 10 and > 5", false, u"HCP < 10 and > 5"},
        {u"<b>bold</b> <I>it</i> <u>u</U>", false, u"bold it u"},
        {u"<br> <p>x</p> <", false, u"<br> <p>x</p> <"},
        {u"a\\nb", false, u"a\r\nb"},
        {u"a\\nb", true, u"a\r\n   b"},
        {u"\\S\\h \\D\\c \\\\ \\", false, u"SH DC \\ \\"},
        {u"", false, u""},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(StripCommentaryMarkup(QStringView(c.text), c.indent), QString::fromUtf16(c.expected)) << QString::fromUtf16(c.text).toStdString();
}

// Hand blocks: North alone at column 0; West and East side by side with East
// at 10, or at 20 once North or South shows; a line that passed East's
// column gets one blank; a void is "--".
TEST_F(PlainTextTest, HandBlocks)
{
    struct CCase
    {
        const char* name;
        // The Hidden tag lists the seats that are not shown: "ESW" leaves North alone.
        QByteArray tags;
        const char* expected;
    };
    // "S 6 5 4 3" has 9 characters and is padded to East's column at 10. "S A K Q J 10 9 8 7" has
    // 18 and has already passed it, so a single blank separates the hands on that line while the
    // lines below still align at 10. East alone starts at column 0, since there is no West to
    // stand beside.
    const CCase cases[] = {
        {"north only", QByteArray(kDeal) + "[Hidden \"ESW\"]\n",
         "  North\r\nS A K Q 2\r\nH J 10 9\r\nD 8 7 6\r\nC 5 4 3\r\n"},
        {"west and east", QByteArray(kDeal) + "[Hidden \"NS\"]\n",
         "  West      East\r\n"
         "S 6 5 4 3 S J 8 7\r\n"
         "H 4 3 2   H A K Q\r\n"
         "D J 10 9  D 5 4 3 2\r\n"
         "C 7 6 2   C 10 9 8\r\n"},
        {"west, east and south", QByteArray(kDeal) + "[Hidden \"N\"]\n",
         "  West                East\r\n"
         "S 6 5 4 3           S J 8 7\r\n"
         "H 4 3 2             H A K Q\r\n"
         "D J 10 9            D 5 4 3 2\r\n"
         "C 7 6 2             C 10 9 8\r\n"
         "            South\r\n"
         "          S 10 9\r\n"
         "          H 8 7 6 5\r\n"
         "          D A K Q\r\n"
         "          C A K Q J\r\n"},
        {"long line and void", "[Deal \"W:AKQJT987.K.K.K - 2..AQJ.AQJT9 -\"]\n[Hidden \"NS\"]\n",
         "  West      East\r\n"
         "S A K Q J 10 9 8 7 S 2\r\n"
         "H K       H --\r\n"
         "D K       D A Q J\r\n"
         "C K       C A Q J 10 9\r\n"},
        {"east alone", QByteArray(kDeal) + "[Hidden \"NSW\"]\n",
         "  East\r\nS J 8 7\r\nH A K Q\r\nD 5 4 3 2\r\nC 10 9 8\r\n"},
    };
    for (const CCase& c : cases) {
        // The blank line added at the end closes the game in the PBN text.
        Open("[Board \"1\"]\n[Dealer \"N\"]\n[Vulnerable \"None\"]\n" + c.tags + "\n");
        // Set after Open, which has just made a new document. Labels would otherwise come before
        // the hands and spoil the exact comparison.
        doc->m_nShowBoardLabels = 0;
        EXPECT_EQ(Text(), QString::fromUtf8(c.expected)) << c.name << "\n" << Text().toStdString();
    }

    // Labels: "first: second, third" and a blank line, before the hands.
    Open(QByteArray("[Board \"7\"]\n[Dealer \"S\"]\n[Vulnerable \"All\"]\n") + kDeal + "[Hidden \"ESW\"]\n\n");
    doc->m_nShowBoardLabels = 1;
    // The label texts come from the view's own formatters, so this checks their order, punctuation
    // and place but not their wording.
    const QString labels = view->FormatBoardNumber(true) + QStringLiteral(": ") + view->FormatDealer()
        + QStringLiteral(", ") + view->FormatVulnerability() + QStringLiteral("\r\n\r\n");
    EXPECT_TRUE(Text().startsWith(labels + QStringLiteral("  North\r\n"))) << Text().toStdString();
}

// The auction: a 12-character name widens its column to 13, a dealer South
// is preceded by the widths of West, North and East, names outside ASCII
// align, and the text is the same in UTF-8 and UTF-16.
TEST_F(PlainTextTest, AuctionContractResult)
{
    // The name of North is given as UTF-8 bytes. Its fourth character takes two bytes, so padding
    // by bytes instead of characters would shift the columns after it.
    Open(QByteArray("[Board \"1\"]\n[West \"Alexandra Xy\"]\n[North \"Bj\xc3\xb8rn\"]\n[Dealer \"S\"]\n"
                    "[Vulnerable \"None\"]\n") + kDeal +
         "[Declarer \"S\"]\n[Contract \"3NT\"]\n[Result \"9\"]\n[Score \"NS 400\"]\n"
         "[Auction \"S\"]\n1NT =1= Pass 3NT AP\n[Note \"1:15-17 <b>bal</b>anced\"]\n\n");
    doc->m_nShowBoardLabels = 0;
    const QString text = Text();
    // The columns are 13, 9 and 9 wide before South. After the five letters of North's name, 13
    // blanks fill the 4 left in that column and the 9 of the unnamed East. The first call belongs
    // to South and stands after 13 + 9 + 9 = 31 blanks. "AP" becomes a single "All pass", and the
    // bold tags vanish from the note.
    const QString auction = QStringLiteral("\r\n"
                                           "West         North    East     South\r\n"
                                           "Alexandra Xy Bj\u00f8rn")
        + QString(13, u' ') + QStringLiteral("\r\n") + QString(31, u' ')
        + QStringLiteral("1NT(1)\r\n"
                         "Pass         3NT      All pass\r\n"
                         "1. 15-17 balanced\r\n"
                         "3NT by South\r\n");
    EXPECT_TRUE(text.contains(auction)) << text.toStdString();
    // Nine tricks are 9 - 6 = 3 above the book, hence "Made 3". The score gets a plus sign for the
    // named side.
    EXPECT_TRUE(text.endsWith(u"3NT by South\r\nMade 3 -- NS +400\r\n")) << text.toStdString();
    EXPECT_EQ(Text(1200), text);

    // Dealer West: the first call in the first column.
    Open(QByteArray("[Board \"1\"]\n[Dealer \"W\"]\n[Vulnerable \"None\"]\n") + kDeal +
         "[Auction \"W\"]\n1C X XX Pass\n2NT Pass Pass Pass\n\n");
    doc->m_nShowBoardLabels = 0;
    // Without player names the calls follow the heading directly. X and XX are spelled out as Dbl
    // and Rdbl, and three passes written singly in the file stay three, unlike "AP" above.
    EXPECT_TRUE(Text().contains(QStringLiteral("West     North    East     South\r\n"
                                               "1C       Dbl      Rdbl     Pass\r\n"
                                               "2NT      Pass     Pass     Pass\r\n")))
        << Text().toStdString();
}

// One card of play is the lead line with its note; more cards are the play
// table, the led suit left out of the cards that follow it.
TEST_F(PlainTextTest, LeadAndPlay)
{
    const QByteArray board = QByteArray("[Board \"1\"]\n[Dealer \"N\"]\n[Vulnerable \"None\"]\n") + kDeal +
                             "[Declarer \"S\"]\n[Contract \"3NT\"]\n";
    // The dashes stand for cards not given. With a single card known, the lead line replaces the
    // table, and the note number moves to the card.
    Open(board + "[Play \"W\"]\nDJ =1= - - -\n[Note \"1:Top of a sequence\"]\n\n");
    doc->m_nShowBoardLabels = 0;
    EXPECT_TRUE(Text().endsWith(u"3NT by South\r\nLead: DJ(1)\r\n1. Top of a sequence\r\n")) << Text().toStdString();

    // Each row of the Play section keeps the seat order West, North, East, South, whoever leads.
    // South wins the first trick with the ace of diamonds, so the second row is turned to start
    // with South's card: CA, then 2, 3 and 8 from West, North and East.
    Open(board + "[Play \"W\"]\nDJ D6 D2 DA\nC2 C3 C8 CA\n\n");
    doc->m_nShowBoardLabels = 0;
    EXPECT_TRUE(Text().endsWith(u"3NT by South\r\n"
                                "Trick   Lead   2nd   3rd   4th\r\n"
                                "1. W    DJ     6     2     A\r\n"
                                "2. S    CA     2     3     8\r\n"))
        << Text().toStdString();
}

// A real board: event, labels, the four hands, the auction with names and
// notes, the contract, the play table with its note, the result and the
// final commentary.
TEST_F(PlainTextTest, SchipholBoard)
{
    Open(ReadWholeFile(TestDataPath(QStringLiteral("pbn-real/Schiphol.pbn"))));
    const QString labels = view->FormatBoardNumber(true) + QStringLiteral(": ") + view->FormatDealer()
        + QStringLiteral(", ") + view->FormatVulnerability() + QStringLiteral("\r\n\r\n");
    QString contract;
    view->FormatContract(contract, doc->GetGame(0));
    // The view's contract text has one more character, right after the first, than the plain text,
    // so it is taken out before comparing.
    contract.remove(1, 1);
    // In the play table a card keeps its suit letter when it is not of the suit led. In trick 1
    // North has no spades and plays H3, a trump in this heart contract; it wins, so North leads to
    // trick 2. Trick 7 has only its lead, and dashes fill the rest. The final commentary keeps its
    // own spacing, including the blanks after "C K 4".
    const QString expected =
        QStringLiteral("International Amsterdam Airport Schiphol Bridgetournament\r\n") + labels +
        QStringLiteral("            North\r\n"
                       "          S --\r\n"
                       "          H 6 3\r\n"
                       "          D A K Q 9 8 7\r\n"
                       "          C A 9 7 3 2\r\n"
                       "  West                East\r\n"
                       "S K Q 10 2          S A 8 6 5 4\r\n"
                       "H A 10              H K Q 5\r\n"
                       "D J 6 5 4 2         D 10\r\n"
                       "C 8 5               C Q J 10 6\r\n"
                       "            South\r\n"
                       "          S J 9 7 3\r\n"
                       "          H J 9 8 7 4 2\r\n"
                       "          D 3\r\n"
                       "          C K 4\r\n"
                       "\r\n"
                       "West     North    East     South\r\n"
                       "Podgor   Westra   Kalish   Leufkens\r\n"
                       "         1D       1S       3H(1)\r\n"
                       "4S       4NT(2)   Dbl      Pass\r\n"
                       "Pass     5C       Dbl      5H\r\n"
                       "Dbl      Pass     Pass     Pass\r\n"
                       "1. non-forcing 6-9 points, 6-card\r\n"
                       "2. two colors: clubs and diamonds\r\n") +
        contract + QStringLiteral("\r\n"
                                  "Trick   Lead   2nd   3rd   4th\r\n"
                                  "1. W    SK(1)  H3    4     3\r\n"
                                  "2. N    C2     6     K     5\r\n"
                                  "3. S    S7     2     H6    5\r\n"
                                  "4. N    CA     10    4     8\r\n"
                                  "5. N    DA     10    3     2\r\n"
                                  "6. N    DK     H5    H7    4\r\n"
                                  "7. S    H2     -     -     -\r\n"
                                  "1. highest of series\r\n"
                                  "Down 2\r\n"
                                  // The final commentary, as the file has it.
                                  "\r\n"
                                  "                S\r\n"
                                  "                H 6 3\r\n"
                                  "                D A K Q 9 8 7\r\n"
                                  "                C A 9 7 3 2\r\n"
                                  "S K Q 10 2                      S A 8 6 5 4\r\n"
                                  "H A 10                          H K Q 5\r\n"
                                  "D J 6 5 4 2                     D 10\r\n"
                                  "C 8 5                           C Q J 10 6\r\n"
                                  "                S J 9 7 3\r\n"
                                  "                H J 9 8 7 4 2\r\n"
                                  "                D 3\r\n"
                                  "                C K 4   \r\n"
                                  "\r\n");
    const QString text = Text();
    // The whole text is compared here, so a missing or extra blank line between two sections fails
    // as well.
    EXPECT_EQ(text, expected) << text.toStdString();
    EXPECT_EQ(Text(1200), text);
}
