/*
 * Drives the rotate and exchange commands of a document through a fake host and compares the
 * results as board text, hands and undo steps. Small boards written in the tests pin down the
 * exact effects: when a command is enabled, what it moves, which layouts it resets and what it
 * puts on the undo stack. The parameterised test then runs the same commands over whole files,
 * relying on four quarter turns, or two equal exchanges, giving the starting board again. The
 * helpers at the top prepare board texts for that comparison by taking out what the commands are
 * allowed to rewrite.
 */
#include "BoardText.h"
#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "document/QuorvelDoc.h"
#include "model/DDA.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/Profile.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <gtest/gtest.h>

#include <array>
#include <climits>

namespace {

// A board's text without the named tags and the lines of their sections.
QString WithoutTags(const QString& text, const QStringList& tags)
{
    // One pass with a single flag: a matching tag line sets it, and the lines after it are dropped
    // until another tag, an empty line, or a line opening with "{" or "%" clears it. The line that
    // ends a section is itself kept, so the blank lines between boards survive.
    QStringList kept;
    bool dropping = false;
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(u'[')) {
            dropping = false;
            // The space after the name makes the match exact: dropping "Deal" removes "[Deal " but
            // leaves "[Dealer " in the text.
            for (const QString& tag : tags)
                if (line.startsWith(u'[' + tag + u' '))
                    dropping = true;
        } else if (line.isEmpty() || line.startsWith(u'{') || line.startsWith(u'%')) {
            dropping = false;
        }
        if (!dropping)
            kept << line;
    }
    return kept.join(QStringLiteral("\r\n"));
}

// Rotation keeps of the Hidden value only its seat letters, in upper case.
QString WithHiddenSeatsOnly(const QString& text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    for (QString& line : lines) {
        if (!line.startsWith(QLatin1String("[Hidden \"")))
            continue;
        // The 9 skips the characters of [Hidden " up to the value. The closing quote and bracket
        // need no trimming, since they are not seat letters. A value of "n-S" thus becomes "NS",
        // with order and repeats left as they were.
        QString seats;
        for (QChar ch : line.mid(9))
            if (QStringLiteral("NESWnesw").contains(ch))
                seats += ch.toUpper();
        line = QStringLiteral("[Hidden \"%1\"]").arg(seats);
    }
    return lines.join(QStringLiteral("\r\n"));
}

// The lines of one text that the other lacks, for failure messages.
std::string LineDiff(const QString& actual, const QString& expected)
{
    // Lines are looked up anywhere in the other text, not at the same position. Two texts that
    // differ only in line order or in how often a line occurs therefore give an empty diff, so
    // this only explains a failure and cannot decide equality.
    const QStringList a = actual.split(QStringLiteral("\r\n"));
    const QStringList e = expected.split(QStringLiteral("\r\n"));
    std::string diff;
    for (const QString& line : e)
        if (!a.contains(line))
            diff += "\n  - " + line.toStdString();
    for (const QString& line : a)
        if (!e.contains(line))
            diff += "\n  + " + line.toStdString();
    return diff;
}

// The board's complete double-dummy table as its written value, empty when
// it has none.
QString DoubleDummyText(const CPBNGame& game)
{
    CDDA table;
    return game.ReadDoubleDummyTable(table) ? table.FormatTricks() : QString();
}

// For each seat and card, whether the play state has it gone from the hand.
std::array<bool, 4 * 52> GoneCards(const CPBNGame& game)
{
    // Seat and card are flattened to seat * 52 + card, so card 5 of seat 2 is entry 109. The array
    // starts all false, which lets a test compare a whole play state with == and detect one where
    // no card has gone.
    std::array<bool, 4 * 52> gone{};
    for (int seat = 0; seat < 4; ++seat)
        for (int card = 0; card < 52; ++card)
            gone[std::size_t(seat * 52 + card)] = game.IsCardGoneAt(seat, card);
    return gone;
}

// Removes the profile file around each test, so that settings stored by one test cannot influence
// the next.
class RotateCommandsTest : public ::testing::Test
{
protected:
    RotateCommandsTest() { QFile::remove(CProfile::GetFilePath()); }
    ~RotateCommandsTest() override { QFile::remove(CProfile::GetFilePath()); }

    // Reads one board and makes it current.
    CPBNGame& ReadBoard(const QString& tags)
    {
        m_text = QStringLiteral("% PBN 2.1\r\n") + tags;
        // The tags passed in must make up exactly one board; the header line is added here. The
        // returned reference belongs to the document's current board, so fetch a new one after
        // DeleteContents.
        EXPECT_EQ(m_doc.ReadPbn(m_text, nullptr, 0), 1);
        m_doc.SetCurrentBoard(0, SCB_SELECT);
        return *m_doc.m_pCurGame;
    }

    // Members are built in this order and destroyed in reverse, so the reporter and the host exist
    // for the whole life of the document.
    CRecordingReporter m_reporter;
    CFakeDocumentHost m_host;
    CQuorvelDoc m_doc;
    QString m_text;
};

// All four hands are full and different, so any move of cards shows. North's AKQJ.AKQ.AKQ.AKQ is
// the hand followed through a rotation, and North is also dealer, declarer and the only named
// player.
const QString kDealtBoard = QStringLiteral(
    "[Event \"Club\"]\r\n"
    "[Board \"1\"]\r\n"
    "[North \"Ann\"]\r\n"
    "[Dealer \"N\"]\r\n"
    "[Vulnerable \"NS\"]\r\n"
    "[Deal \"N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32\"]\r\n"
    "[Declarer \"N\"]\r\n"
    "[Contract \"7NT\"]\r\n"
    "[Result \"13\"]\r\n");

// ---- Update handlers -------------------------------------------------------------

TEST_F(RotateCommandsTest, UpdateHandlers)
{
    const struct {
        const char* name;
        const char* tags;       // null: no board at all
        bool rotate;
        bool rotateHands;
    } cases[] = {
        {"no board", nullptr, false, false},
        {"no deal", "[Board \"1\"]\r\n[Dealer \"N\"]\r\n", false, false},
        {"empty deal", "[Board \"1\"]\r\n[Dealer \"N\"]\r\n[Deal \"N:... ... ... ...\"]\r\n", false, false},
        {"deal", "[Board \"1\"]\r\n[Dealer \"E\"]\r\n[Deal \"N:AKQJ.AKQ.AKQ.AKQ - - -\"]\r\n", true, true},
        {"deal and auction",
         "[Board \"1\"]\r\n[Dealer \"N\"]\r\n[Deal \"N:AKQJ.AKQ.AKQ.AKQ - - -\"]\r\n[Auction \"N\"]\r\n1S\r\n", true,
         false},
        // Only the hands would stay while every seat-related value turned.
        {"dealer not a seat", "[Board \"1\"]\r\n[Dealer \"\"]\r\n[Deal \"N:AKQJ.AKQ.AKQ.AKQ - - -\"]\r\n", true,
         false},
        {"no dealer", "[Board \"1\"]\r\n[Deal \"N:AKQJ.AKQ.AKQ.AKQ - - -\"]\r\n", true, false},
        {"dealer a placeholder", "[Board \"1\"]\r\n[Dealer \"?\"]\r\n[Deal \"N:AKQJ.AKQ.AKQ.AKQ - - -\"]\r\n", true,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty document. For the case with null tags nothing is read
        // afterwards, which is why the current board is tested for null further down.
        m_doc.DeleteContents();
        if (c.tags)
            ReadBoard(QString::fromLatin1(c.tags));
        CCmdUI rotate(CQuorvelDoc::ID_BOARD_ROTATE);
        CCmdUI rotateHands(CQuorvelDoc::ID_BOARD_ROTATE_HANDS);
        m_doc.OnUpdateBoardRotate(rotate);
        m_doc.OnUpdateBoardRotateHands(rotateHands);
        EXPECT_EQ(rotate.m_bEnabled, c.rotate);
        EXPECT_EQ(rotateHands.m_bEnabled, c.rotateHands);
        // The exchange ids are consecutive, so the loop covers every pair of seats. All of them
        // are expected to follow the condition of Rotate, not the stricter one of Rotate Hands.
        for (int id = CQuorvelDoc::ID_EXCHANGE_NE; id <= CQuorvelDoc::ID_EXCHANGE_SW; ++id) {
            CCmdUI exchange(id);
            m_doc.OnUpdateExchangeHands(exchange);
            EXPECT_EQ(exchange.m_bEnabled, c.rotate) << id;
        }

        // A disabled command does nothing, even when it arrives.
        const std::size_t steps = m_doc.m_undo.size();
        const QString before = m_doc.m_pCurGame ? BoardText(m_doc, *m_doc.m_pCurGame) : QString();
        if (!c.rotate) {
            m_doc.OnBoardRotate();
            m_doc.OnExchangeHands(CQuorvelDoc::ID_EXCHANGE_NE);
        }
        // Checked apart from Rotate because the two can differ: with an auction, Rotate is enabled
        // while Rotate Hands must still leave the board and the undo stack alone.
        if (!c.rotateHands)
            m_doc.OnBoardRotateHands();
        EXPECT_EQ(m_doc.m_undo.size(), steps);
        if (m_doc.m_pCurGame) {
            EXPECT_EQ(BoardText(m_doc, *m_doc.m_pCurGame), before);
        }
    }
}

TEST_F(RotateCommandsTest, ExchangeItemsStayAsTheyAreInContextHelpMode)
{
    ReadBoard(kDealtBoard);
    m_host.contextHelpMode = true;
    // Starting from false catches a handler that enables the item, starting from true one that
    // disables it. The check value of 2 is there to show a write to that field.
    for (bool enabled : {false, true}) {
        CCmdUI exchange(CQuorvelDoc::ID_EXCHANGE_NE);
        exchange.m_bEnabled = enabled;
        exchange.m_nCheck = 2;
        m_doc.OnUpdateExchangeHands(exchange);
        EXPECT_EQ(exchange.m_bEnabled, enabled);
        EXPECT_EQ(exchange.m_nCheck, 2);
    }
}

// ---- Rotate ----------------------------------------------------------------------

TEST_F(RotateCommandsTest, RotateIsOneStepWithTheCaretAtTheEndOfTheEvent)
{
    for (bool handsOnly : {false, true}) {
        SCOPED_TRACE(handsOnly);
        m_doc.DeleteContents();
        CPBNGame& game = ReadBoard(kDealtBoard);
        // The layout and measurement marks are set by hand first, so that finding them zero after
        // the command proves the command cleared them.
        for (auto& layout : game.CommentaryLayouts())
            layout.m_nLaidOut = 1;
        game.DiagramLayout().m_nLaidOut = 1;
        for (auto& measured : game.m_measured)
            measured.m_bValid = 1;
        // Reading and selecting the board may already have reported to the host. Clearing the
        // records makes entry 0 below the first one caused by the command.
        m_host.hints.clear();
        m_host.frameMessages.clear();
        m_host.frameMessageKinds.clear();
        const QString before = BoardText(m_doc, game);

        if (handsOnly)
            m_doc.OnBoardRotateHands();
        else
            m_doc.OnBoardRotate();

        // Has to be an ASSERT, because back() on an empty stack is undefined.
        ASSERT_EQ(m_doc.m_undo.size(), 1u);
        EXPECT_EQ(m_doc.m_undo.back().GetLabel(), handsOnly ? QStringLiteral("Rotate Hands") : QStringLiteral("Rotate"));
        EXPECT_EQ(m_doc.m_undo.back().GetKind(), int(CQuorvelDoc::SNAP_BOARD));
        EXPECT_EQ(m_doc.m_undo.back().GetBoardIndex(), 0);
        EXPECT_TRUE(m_doc.IsModified());
        EXPECT_NE(BoardText(m_doc, game), before);

        // What turned: the whole board, or the hands with the dealer kept.
        EXPECT_EQ(game.GetTagValue(TAG_DEALER), handsOnly ? QStringLiteral("N") : QStringLiteral("E"));
        EXPECT_EQ(game.GetTagValue(TAG_DECLARER), QStringLiteral("E"));
        EXPECT_EQ(game.GetTagValue(TAG_EAST), handsOnly ? QString() : QStringLiteral("Ann"));
        EXPECT_EQ(game.GetTagValue(TAG_VULNERABLE), handsOnly ? QStringLiteral("NS") : QStringLiteral("EW"));
        QString hands[4];
        ASSERT_TRUE(game.GetHandsText(hands));
        // Hands are indexed 0 to 3 as North, East, South, West, so entry 1 is East, now holding
        // what North held.
        EXPECT_EQ(hands[1], QStringLiteral("AKQJ.AKQ.AKQ.AKQ"));

        CTextSelection expected;
        // INT_MAX stands for the end of the text whatever its length. The comparison expects the
        // stored selection to hold that very value, not one already cut down to the length.
        expected.m_nAnchor = INT_MAX;
        expected.m_nCaret = INT_MAX;
        expected.m_nSection = 0;
        expected.m_nNote = -1;
        expected.m_nHeadingSeat = -1;
        expected.m_nOrigin = INT_MAX;
        EXPECT_EQ(m_doc.m_selection, expected);

        ASSERT_FALSE(m_host.frameMessages.isEmpty());
        EXPECT_EQ(m_host.frameMessages[0], game.GetContractByText());
        EXPECT_EQ(m_host.frameMessageKinds[0], 3);
        ASSERT_FALSE(m_host.hints.empty());
        EXPECT_EQ(m_host.hints[0], 0u);
        for (const auto& layout : game.CommentaryLayouts())
            EXPECT_EQ(layout.m_nLaidOut, 0);
        EXPECT_EQ(game.DiagramLayout().m_nLaidOut, 0);
        for (const auto& measured : game.m_measured)
            EXPECT_EQ(measured.m_bValid, 0);

        // The step takes the board back.
        m_doc.OnEditUndo();
        // The board is reached through the document again, so the check does not depend on undo
        // keeping the same board object.
        EXPECT_EQ(BoardText(m_doc, *m_doc.m_pCurGame), before);
        EXPECT_FALSE(m_doc.IsModified());
    }
}

// ---- Exchange hands ------------------------------------------------------------

TEST_F(RotateCommandsTest, ExchangeHandsByCommand)
{
    // The ids are written as numbers to pin their values. The pairs run N-E, N-S, N-W, E-S, E-W,
    // S-W, and later tests count on that order when they add 1 or 2 to the first id. The labels
    // double the "&" because a single one marks a shortcut letter in a menu text.
    const struct {
        int id;
        int first;
        int second;
        const char* label;
    } cases[] = {
        {33029, 0, 1, "Exchange North && East"}, {33030, 0, 2, "Exchange North && South"},
        {33031, 0, 3, "Exchange North && West"}, {33032, 1, 2, "Exchange East && South"},
        {33033, 1, 3, "Exchange East && West"},  {33034, 2, 3, "Exchange South && West"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        m_doc.DeleteContents();
        CPBNGame& game = ReadBoard(kDealtBoard);
        QString before[4];
        ASSERT_TRUE(game.GetHandsText(before));
        game.DiagramLayout().m_nLaidOut = 1;
        m_host.hints.clear();

        m_doc.OnExchangeHands(c.id);

        QString after[4];
        ASSERT_TRUE(game.GetHandsText(after));
        for (int seat = 0; seat < 4; ++seat) {
            // Gives the seat whose old hand should now lie at this seat. For the pair 1 and 3,
            // seat 1 takes from 3, seat 3 takes from 1, and seats 0 and 2 keep their own.
            const int from = seat == c.first ? c.second : seat == c.second ? c.first : seat;
            EXPECT_EQ(after[seat], before[from]) << seat;
        }
        ASSERT_EQ(m_doc.m_undo.size(), 1u);
        EXPECT_EQ(m_doc.m_undo.back().GetLabel(), QLatin1String(c.label));
        EXPECT_EQ(m_doc.m_undo.back().GetKind(), int(CQuorvelDoc::SNAP_BOARD));
        EXPECT_TRUE(m_doc.IsModified());
        EXPECT_EQ(m_host.hints, std::vector<unsigned>{0u});
        EXPECT_EQ(game.DiagramLayout().m_nLaidOut, 0);
    }

    // The Undo item shows the label with one "&".
    CCmdUI undo(CQuorvelDoc::ID_EDIT_UNDO, true, QStringLiteral("&Undo\tCtrl+Z"));
    m_doc.OnUpdateEditUndoRedo(undo);
    // The last case's document is still open, so its label is the one shown. The expected text no
    // longer has the tab and the key name that the item came with.
    EXPECT_EQ(undo.m_strText, QStringLiteral("&Undo Exchange South && West"));
}

TEST_F(RotateCommandsTest, ExchangingEqualHandsChangesNothing)
{
    // North and South both hold nothing.
    CPBNGame& game = ReadBoard(QStringLiteral("[Board \"1\"]\r\n[Dealer \"N\"]\r\n"
                                              "[Deal \"N:- AKQJ.AKQ.AKQ.AKQ - T98.JT9.JT9.JT98\"]\r\n"));
    const QString before = BoardText(m_doc, game);
    m_host.hints.clear();
    m_doc.OnExchangeHands(CQuorvelDoc::ID_EXCHANGE_NE + 1);
    EXPECT_TRUE(m_doc.m_undo.empty());
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_TRUE(m_host.hints.empty());
    EXPECT_EQ(BoardText(m_doc, game), before);

    // A hidden mark alone moves with its hand.
    m_doc.DeleteContents();
    CPBNGame& hidden = ReadBoard(QStringLiteral("[Board \"1\"]\r\n[Dealer \"N\"]\r\n[Hidden \"N\"]\r\n"
                                                "[Deal \"N:- AKQJ.AKQ.AKQ.AKQ - T98.JT9.JT9.JT98\"]\r\n"));
    // The cards are as equal as before, yet this exchange must count as a change: the mark goes
    // from N to S and one undo step is stored. Comparing only the cards would lose it.
    m_doc.OnExchangeHands(CQuorvelDoc::ID_EXCHANGE_NE + 1);
    EXPECT_EQ(hidden.GetTagValue(TAG_HIDDEN), QStringLiteral("S"));
    EXPECT_EQ(m_doc.m_undo.size(), 1u);
}

TEST_F(RotateCommandsTest, ExchangeOutsideItsRangeIsRefused)
{
    CPBNGame& game = ReadBoard(kDealtBoard);
    const QString before = BoardText(m_doc, game);
    // Tries the ids directly below and above the range, and zero. The exception has to come before
    // anything is changed or an undo step is stored.
    for (int id : {CQuorvelDoc::ID_EXCHANGE_NE - 1, CQuorvelDoc::ID_EXCHANGE_SW + 1, 0})
        EXPECT_THROW(m_doc.OnExchangeHands(id), CInvalidArgException) << id;
    EXPECT_EQ(BoardText(m_doc, game), before);
    EXPECT_TRUE(m_doc.m_undo.empty());
}

// The cards played stay in step with the hands: the play is read again
// against the exchanged hands, not left unparsed or stale.
TEST_F(RotateCommandsTest, ExchangeHandsReparsesThePlay)
{
    ASSERT_TRUE(m_doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/Schiphol.pbn"))));
    m_doc.SetCurrentBoard(0, SCB_SELECT);
    CPBNGame& game = *m_doc.m_pCurGame;
    // The baseline comes from a fresh parse, and the assertion after it demands that some card has
    // been played. Without played cards the comparisons below would hold trivially.
    game.ReparsePlay();
    const auto original = GoneCards(game);
    ASSERT_NE(original, (std::array<bool, 4 * 52>{}));

    m_doc.OnExchangeHands(CQuorvelDoc::ID_EXCHANGE_NE + 2);   // North and West
    // The flag and the cards are taken before this test calls ReparsePlay itself, since that call
    // would hide a play state the command had left stale.
    EXPECT_TRUE(game.m_dwState & GS_PLAY_PARSED);
    const auto exchanged = GoneCards(game);
    game.ReparsePlay();
    EXPECT_EQ(exchanged, GoneCards(game));

    // The same exchange again restores the hands, so the play must come out as it was at the
    // start.
    m_doc.OnExchangeHands(CQuorvelDoc::ID_EXCHANGE_NE + 2);
    EXPECT_TRUE(game.m_dwState & GS_PLAY_PARSED);
    EXPECT_EQ(GoneCards(game), original);
}

// ---- Round trips over files other programs wrote ----------------------------------

class RotateRoundTripTest : public ::testing::TestWithParam<QString>
{
protected:
    RotateRoundTripTest() { QFile::remove(CProfile::GetFilePath()); }
    ~RotateRoundTripTest() override { QFile::remove(CProfile::GetFilePath()); }

    // Unlike the fixture above, this one holds no document. The test creates its own, which is
    // gone before the host and the reporter are.
    CRecordingReporter m_reporter;
    CFakeDocumentHost m_host;
};

// Takes every file of the first folder, but from the conformance folder only those whose names
// start with "correct_".
QStringList RoundTripFiles()
{
    QStringList files = TestDataFiles(QStringLiteral("pbn-real"), {QStringLiteral(".pbn")});
    for (const QString& path : TestDataFiles(QStringLiteral("pbn-conformance"), {QStringLiteral(".pbn")}))
        if (QFileInfo(path).fileName().startsWith(QLatin1String("correct_")))
            files << path;
    return files;
}

std::string FileLabel(const ::testing::TestParamInfo<QString>& info)
{
    std::string name = QFileInfo(info.param).completeBaseName().toStdString();
    // GoogleTest accepts only letters, digits and underscores in a parameter's name, so "big-deal"
    // would become "big_deal". Names must also be unique, so two files differing only in
    // punctuation would clash. The cast avoids passing a negative char to isalnum, which is
    // undefined.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// Rotate four times, Rotate Hands four times and each exchange twice give
// the board back. The double-dummy data are the exception the board
// operations make: a turned table is stored again in its written form (with
// the optimum score worked out from it), and exchanged hands drop it with
// the optimum score made for the old hands.
TEST_P(RotateRoundTripTest, CommandsRepeatedGiveEachBoardBack)
{
    const QStringList tableTags = {QStringLiteral("DoubleDummyTricks"), QStringLiteral("OptimumResultTable")};
    const QStringList tableAndScore = tableTags + QStringList{QStringLiteral("OptimumScore")};

    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(GetParam()));
    ASSERT_GT(doc.GetGameCount(), 0);
    // Counts the boards that can be rotated. Boards that cannot are skipped, and the final check
    // stops a file in which all were skipped from passing unnoticed.
    int rotated = 0;
    for (int i = 0; i < doc.GetGameCount(); ++i) {
        doc.SetCurrentBoard(i, SCB_SELECT);
        CPBNGame& game = *doc.m_pCurGame;
        SCOPED_TRACE(testing::Message() << "board " << i << " " << game.m_strLabel.toStdString());
        CCmdUI rotate(CQuorvelDoc::ID_BOARD_ROTATE);
        doc.OnUpdateBoardRotate(rotate);
        if (!rotate.m_bEnabled)
            continue;
        ++rotated;

        for (bool handsOnly : {false, true}) {
            SCOPED_TRACE(handsOnly ? "Rotate Hands" : "Rotate");
            CCmdUI state(handsOnly ? CQuorvelDoc::ID_BOARD_ROTATE_HANDS : CQuorvelDoc::ID_BOARD_ROTATE);
            handsOnly ? doc.OnUpdateBoardRotateHands(state) : doc.OnUpdateBoardRotate(state);
            // A board that Rotate accepts may still refuse Rotate Hands, for example when it has
            // an auction, so each command's own state is asked.
            if (!state.m_bEnabled)
                continue;
            const QString before = BoardText(doc, game);
            const QString table = DoubleDummyText(game);
            const std::size_t steps = doc.m_undo.size();
            // Two full circles of four turns, eight undo steps in all. The first may rewrite
            // values in their stored form, so it is compared with the original only after
            // normalising; the second must match the first to the letter.
            QString turns[2];
            for (QString& turned : turns) {
                for (int k = 0; k < 4; ++k)
                    handsOnly ? doc.OnBoardRotateHands() : doc.OnBoardRotate();
                turned = BoardText(doc, game);
            }
            EXPECT_EQ(doc.m_undo.size(), steps + 8);
            // Once stored in its own form the board turns round exactly.
            EXPECT_EQ(turns[1], turns[0]) << LineDiff(turns[1], turns[0]);
            EXPECT_EQ(DoubleDummyText(game), table);
            // Without a complete table no optimum score is worked out anew, so the score on the
            // board must survive and stays in the comparison. With a table it is left out along
            // with the table tags.
            const QStringList normalised = table.isEmpty() ? tableTags : tableAndScore;
            EXPECT_EQ(WithHiddenSeatsOnly(WithoutTags(turns[0], normalised)),
                      WithHiddenSeatsOnly(WithoutTags(before, normalised)))
                << LineDiff(turns[0], before);
        }

        for (int id = CQuorvelDoc::ID_EXCHANGE_NE; id <= CQuorvelDoc::ID_EXCHANGE_SW; ++id) {
            SCOPED_TRACE(id);
            const QString before = BoardText(doc, game);
            QString handsBefore[4];
            // The deal may be unreadable. The result is kept so that the exchanges are required to
            // leave it readable or unreadable as it was.
            const bool dealRead = game.GetHandsText(handsBefore);
            doc.OnExchangeHands(id);
            doc.OnExchangeHands(id);
            // The Deal is written again from the dealer's seat.
            QString handsAfter[4];
            EXPECT_EQ(game.GetHandsText(handsAfter), dealRead);
            for (int seat = 0; seat < 4; ++seat)
                EXPECT_EQ(handsAfter[seat], handsBefore[seat]) << seat;
            // The Deal text may start from another seat than before, so it is left out here and
            // the four hands are compared seat by seat instead. The Dealer tag is still compared.
            const QStringList normalised = tableAndScore + QStringList{QStringLiteral("Deal")};
            EXPECT_EQ(WithoutTags(BoardText(doc, game), normalised), WithoutTags(before, normalised))
                << LineDiff(BoardText(doc, game), before);
        }
    }
    EXPECT_GT(rotated, 0);
}

INSTANTIATE_TEST_SUITE_P(Files, RotateRoundTripTest, ::testing::ValuesIn(RoundTripFiles()), FileLabel);

} // namespace
