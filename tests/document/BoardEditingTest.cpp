/*
 * Drives the board editor's data path: LoadBoardDialog fills a CBoardEditorValues from a board, a
 * test alters fields as a user would, and CommitBoardDialog writes the differences back and
 * returns a code for what happened. The fixture loads PBN text, then clears the modified flag,
 * undo stacks and recorded hints, so that later checks see the effects of the tested call. A
 * commit can also run as a dry test that must leave the board alone, and an unchanged editor must
 * commit nothing. Other tests call the auction, play, note and commentary functions directly, or
 * run the board commands against a fake host that records editor runs, hints and selector labels.
 */
#include "BoardText.h"
#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "document/BoardEditing.h"
#include "document/QuorvelDoc.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/Profile.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <gtest/gtest.h>

#include <set>

namespace {

// A complete deal in PBN order: hands clockwise from North, holdings as
// spades.hearts.diamonds.clubs. North has the top cards and West the lowest, and the 52 cards
// occur once each, so tests can name a card's holder at sight: SA is North's, C2 is West's.
const QString kDeal =
    QStringLiteral("N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32");

// The lines of a board text that only one of the two texts has.
QStringList ChangedLines(const QString& before, const QString& after)
{
    // Lines are compared by membership, not by position. A line that merely moved, or that occurs
    // a different number of times, is not listed, so the result serves failure messages; the
    // equality checks are made on the whole texts.
    const QStringList a = before.split(QStringLiteral("\r\n"));
    const QStringList b = after.split(QStringLiteral("\r\n"));
    QStringList changed;
    for (const QString& line : a)
        if (!b.contains(line))
            changed.append(QStringLiteral("- ") + line);
    for (const QString& line : b)
        if (!a.contains(line))
            changed.append(QStringLiteral("+ ") + line);
    return changed;
}

class BoardEditingTest : public ::testing::Test
{
protected:
    // The settings file is deleted before and after a test, so that settings saved during one test
    // are not left for the next.
    BoardEditingTest() { QFile::remove(CProfile::GetFilePath()); }
    ~BoardEditingTest() override { QFile::remove(CProfile::GetFilePath()); }

    // Reads boards from PBN text and makes one current, unmodified, with
    // empty undo stacks and nothing recorded yet.
    void Load(const QString& boards, int current = 0)
    {
        // The old boards go first, so that tests which load inside a loop start from the same
        // state in each round. The text is passed already decoded, and the PBN version line is put
        // in front here, so callers give tag lines alone.
        m_doc.DeleteContents();
        m_doc.LoadDecodedText(QStringLiteral("% PBN 2.1\r\n") + boards, QStringLiteral("edit.pbn"));
        Reset(current);
    }
    void Reset(int current)
    {
        // Selecting comes first because it may itself post hints or touch document state; the
        // three lines after it wipe whatever it left. With another order a test could count a hint
        // or a step that its own action did not cause.
        m_doc.SetCurrentBoard(current, SCB_SELECT);
        m_doc.SetModifiedFlag(false);
        m_doc.ClearUndoStacks();
        m_host.hints.clear();
    }
    // Reads the current board anew at each call and needs one to exist. After a command or an
    // undo, call it again instead of keeping an old reference.
    CPBNGame& Game() { return *m_doc.m_pCurGame; }

    // The editor as it opens on the current board.
    void Fill()
    {
        // Starting from fresh values drops texts and any pending snapshot of an earlier fill. The
        // board pointer must be set before LoadBoardDialog runs, since it tells the editor which
        // board is being edited.
        m_editor = CBoardEditorValues();
        m_editor.m_pGame = m_doc.m_pCurGame;
        m_doc.LoadBoardDialog(m_editor);
    }
    // With commit false this is a trial: it returns whether a commit would change something, but
    // stores nothing and takes no undo step.
    int Commit(bool commit = true) { return m_doc.CommitBoardDialog(m_editor, QStringLiteral("Edit Board"), commit); }

    // The reporter and the host are declared ahead of the document, so they are built before it
    // and destroyed after it. Keep that order: a document that reports or posts hints while it is
    // being built or torn down then still finds them alive.
    CRecordingReporter m_reporter;
    CFakeDocumentHost m_host;
    CQuorvelDoc m_doc;
    CBoardEditorValues m_editor;
};

// A board with consistent values: South plays 3NT and takes exactly the nine tricks needed. It has
// no DealID, Score, Hidden or Play tag, so a test can append those or check that they appear. The
// text ends with a line break, which lets callers add further tag lines directly. It uses kDeal
// and must stay below it, as both are initialised in order of definition.
const QString kBoard = QStringLiteral(
    "[Event \"Club\"]\r\n"
    "[Board \"1\"]\r\n"
    "[North \"Ann\"]\r\n"
    "[Dealer \"N\"]\r\n"
    "[Vulnerable \"None\"]\r\n"
    "[Deal \"%1\"]\r\n"
    "[Declarer \"S\"]\r\n"
    "[Contract \"3NT\"]\r\n"
    "[Result \"9\"]\r\n")
                           .arg(kDeal);

// ---- Helpers -------------------------------------------------------------------

TEST(BoardEditingHelpers, NormalizeHandText)
{
    // Dots split the text into holdings that are sorted separately from high to low, with rank
    // letters made upper case and x left small. For example "qj.kA.23." has the parts qj, kA, 23
    // and an empty one, giving "QJ.AK.32."; the dots stay where they were. Text without dots is
    // treated as one holding, so "t9ja" becomes "AJT9".
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"qa2x", "AQ2x"},
        {"x2", "x2"},
        {"AKQ.T98.765.432", "AKQ.T98.765.432"},
        {"t9ja", "AJT9"},
        {"2x3", "3x2"},     // x and 2 keep their order behind the ranked cards
        {"?k.x.2.", "K?.x.2."},
        {"qj.kA.23.", "QJ.AK.32."},
        {"..", ".."},
        {"", ""},
        {"a-k", "AK-"},     // a character without rank is no card: it moves back
    };
    for (const auto& c : cases) {
        // The function rewrites its argument in place, so each row works on its own copy of the
        // typed text.
        QString text = QString::fromLatin1(c.typed);
        NormalizeHandText(text);
        EXPECT_EQ(text, QString::fromLatin1(c.stored)) << c.typed;
    }
}

TEST(BoardEditingHelpers, VulnerabilityNamesAndSeatMasks)
{
    // Names match without regard to case and several spellings share an index: All and Both give
    // 3, while None, Love and a dash give 0. Unknown text gives -1, and so does "None " with its
    // trailing blank, because this function does not trim; padded values are dealt with when the
    // editor is filled.
    const struct {
        const char* value;
        int index;
    } cases[] = {
        {"None", 0}, {"NS", 1}, {"ew", 2}, {"All", 3}, {"BOTH", 3}, {"-", 0}, {"Love", 0},
        {"", -1}, {"None ", -1}, {"N-S", -1}, {"#", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VulnerabilityIndex(QString::fromLatin1(c.value)), c.index) << c.value;
    // The way back from an index has one spelling per value, so a stored "Both" would turn into
    // "All" if it were rewritten. That is why a commit must leave a vulnerability alone when the
    // user has not changed it.
    EXPECT_EQ(VulnerabilityValue(3), QStringLiteral("All"));
    // Seats are bits from North upwards: N is 1, E is 2 and W is 8, so "wn" gives 8 + 1 = 9. In
    // "N,E" the letters give 3 and the comma, being no seat letter, adds the top bit, so a caller
    // can tell a clean list from a doubtful one.
    EXPECT_EQ(SeatMaskFromLetters(QStringLiteral("wn")), 0x9u);
    EXPECT_EQ(SeatMaskFromLetters(QStringLiteral("N,E")), 0x80000003u);
    EXPECT_EQ(SeatMaskFromLetters(QString()), 0u);
}

// ---- Fill then commit over real files ----------------------------------------------

// The tags a commit of an untouched editor may rewrite, each with the rule
// its new value must follow.
bool IsStatedNormalisation(const QString& before, const QString& after)
{
    // Walks both texts line by line and accepts a differing pair only if one of the rules below
    // explains it. The comparison is by position, so a tag that was added, dropped or moved does
    // not count as a normalisation.
    const QStringList a = before.split(QStringLiteral("\r\n"));
    const QStringList b = after.split(QStringLiteral("\r\n"));
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        // Takes the text between the first two quotes of a tag line: [Score "ns 50"] gives ns 50.
        auto value = [](const QString& line) { return line.section(u'"', 1, 1); };
        // A contract is trimmed and put in upper case, except that p and pass in any case become
        // "Pass". So " 4sx " may turn into "4SX", but "pass" must not turn into "PASS".
        if (a[i].startsWith(u"[Contract ") && b[i].startsWith(u"[Contract ")) {
            const QString v = value(a[i]).trimmed();
            const bool pass = v.compare(u"p", Qt::CaseInsensitive) == 0 || v.compare(u"pass", Qt::CaseInsensitive) == 0;
            if (value(b[i]) == (pass ? QStringLiteral("Pass") : v.toUpper()))
                continue;
        }
        if (a[i].startsWith(u"[Score ") && value(b[i]) == value(a[i]).toUpper())
            continue;
        // Only a vulnerability that VulnerabilityIndex cannot read may become None. A readable
        // one, such as "Both", has to come through unchanged, or the function returns false.
        if (a[i].startsWith(u"[Vulnerable ") && VulnerabilityIndex(value(a[i])) < 0 && value(b[i]) == u"None")
            continue;
        if ((a[i].startsWith(u"[Dealer ") || a[i].startsWith(u"[Declarer ")) && value(b[i]) == value(a[i]).toUpper())
            continue;
        // The board's own modified mark (QVFlags 0x200) follows a change.
        if (a[i].startsWith(u"[QVFlags ") && b[i].startsWith(u"[QVFlags "))
            continue;
        return false;
    }
    return true;
}

TEST_F(BoardEditingTest, FillThenCommitChangesOnlyStatedNormalisations)
{
    // Besides the real files, only the conformance files whose names begin with "correct_" take
    // part; others in that folder are left out of the round trip.
    QStringList files = TestDataFiles(QStringLiteral("pbn-real"), {QStringLiteral(".pbn")});
    for (const QString& name : TestDataFiles(QStringLiteral("pbn-conformance"), {QStringLiteral(".pbn")}))
        if (QFileInfo(name).fileName().startsWith(u"correct_"))
            files.append(name);
    // Guards against a test that passes because no data was found: with an empty list the loops
    // below would check nothing.
    ASSERT_GE(files.size(), 7);
    int boards = 0;
    int normalised = 0;
    for (const QString& path : files) {
        CQuorvelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path)) << path.toStdString();
        for (int i = 0; i < doc.GetGameCount(); ++i) {
            SCOPED_TRACE(QStringLiteral("%1 board %2").arg(QFileInfo(path).fileName()).arg(i).toStdString());
            // The board is made current and the stacks are emptied for each board, so that the
            // size of m_undo further down counts the steps of this board's commit alone.
            doc.SetCurrentBoard(i, SCB_SELECT);
            doc.ClearUndoStacks();
            CPBNGame& game = *doc.m_pCurGame;
            const QString before = BoardText(doc, game);
            CBoardEditorValues editor;
            editor.m_pGame = &game;
            doc.LoadBoardDialog(editor);

            // The trial run comes first, on the same editor values as the real commit. The board
            // text and the undo stack are checked in between, before the real commit can hide a
            // change made by the trial.
            const int tested = doc.CommitBoardDialog(editor, QStringLiteral("Edit Board"), false);
            EXPECT_EQ(BoardText(doc, game), before) << "a commit test must not touch the board";
            EXPECT_TRUE(doc.m_undo.empty());

            const int committed = doc.CommitBoardDialog(editor, QStringLiteral("Edit Board"), true);
            const QString after = BoardText(doc, game);
            // The two codes are compared only as zero against non-zero: the trial must foresee
            // whether something changes, not the exact code of the real commit.
            EXPECT_EQ(committed != 0, tested != 0);
            if (committed == 0) {
                EXPECT_EQ(after, before) << ChangedLines(before, after).join(u'\n').toStdString();
                EXPECT_TRUE(doc.m_undo.empty());
            } else {
                ++normalised;
                EXPECT_TRUE(IsStatedNormalisation(before, after)) << ChangedLines(before, after).join(u'\n').toStdString();
                EXPECT_EQ(doc.m_undo.size(), 1u);
                // Once normalised, the board fills and commits unchanged.
                CBoardEditorValues again;
                again.m_pGame = &game;
                doc.LoadBoardDialog(again);
                // Normalising must settle in one pass. If a rewritten value were read back
                // differently, opening and closing the editor would change the board again each
                // time.
                EXPECT_EQ(doc.CommitBoardDialog(again, QStringLiteral("Edit Board"), true), 0);
                EXPECT_EQ(BoardText(doc, game), after);
            }
            ++boards;
        }
    }
    // A floor on the number of boards, and below it a ceiling on how many were rewritten. Without
    // the second check, an editor that rewrote nearly everything within the stated rules would
    // still pass.
    EXPECT_GT(boards, 100);
    // A few boards of these files really hold values the editor normalises.
    EXPECT_LT(normalised, boards / 2);
}

TEST_F(BoardEditingTest, SectionTableTextRoundTripsThroughCommit)
{
    QStringList files = TestDataFiles(QStringLiteral("pbn-real"), {QStringLiteral(".pbn")});
    for (const QString& name : TestDataFiles(QStringLiteral("pbn-conformance"), {QStringLiteral(".pbn")}))
        if (QFileInfo(name).fileName().startsWith(u"correct_"))
            files.append(name);
    int sections = 0;
    for (const QString& path : files) {
        CQuorvelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path)) << path.toStdString();
        for (int i = 0; i < doc.GetGameCount(); ++i) {
            CPBNGame& game = *doc.GetGame(i);
            for (int tag : {int(TAG_AUCTION), int(TAG_PLAY)}) {
                // A board without calls or cards has no table text to send round, so it is passed
                // over and does not add to the count at the end.
                if (game.GetTokenCount(tag) == 0)
                    continue;
                SCOPED_TRACE(QStringLiteral("%1 board %2 tag %3").arg(QFileInfo(path).fileName()).arg(i).arg(tag).toStdString());
                const QString before = BoardText(doc, game);
                const QString text = GetSectionTableText(game, tag);
                // The text shown for a section is handed straight back to the function that parses
                // it. Both commit functions must report no change, and the full board text is
                // compared as well, since a lost note reference or line break could slip past the
                // return value.
                const bool changed = tag == TAG_AUCTION ? doc.CommitAuction(game, text) : doc.CommitPlay(game, text);
                EXPECT_FALSE(changed);
                const QString after = BoardText(doc, game);
                EXPECT_EQ(after, before) << ChangedLines(before, after).join(u'\n').toStdString();
                ++sections;
            }
        }
    }
    EXPECT_GT(sections, 30);
}

// ---- The Part's edge cases -------------------------------------------------------

TEST_F(BoardEditingTest, VulnerabilityShownAndCommitted)
{
    // In each row, stored is the tag's text, shown the index the editor must display, chosen the
    // index the user leaves, and committed the text expected afterwards. If shown equals chosen,
    // the original spelling stays, even for "Foo", which displays as 0. "N-S" shows as 1 although
    // VulnerabilityIndex itself gives -1 for it, so filling understands more spellings than that
    // helper.
    const struct {
        const char* stored;
        int shown;
        int chosen;
        const char* committed;
    } cases[] = {
        {"Both", 3, 3, "Both"},     // shown as All, no change
        {"love", 0, 0, "love"},
        {"NS", 1, 2, "EW"},
        {"Both ", 3, 3, "Both "},   // padded values mean what they say
        {"N-S", 1, 1, "N-S"},
        {"Foo", 0, 0, "Foo"},       // kept while the editor shows None
        {"Foo", 0, 3, "All"},
        {"", 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Load(kBoard);
        Game().SetTagValue(TAG_VULNERABLE, QString::fromLatin1(c.stored), true);
        Fill();
        EXPECT_EQ(m_editor.m_nVulnerability, c.shown);
        m_editor.m_nVulnerability = c.chosen;
        // An untouched choice must return 0 and a changed one 1; the rows with "NS" to 2 and "Foo"
        // to 3 are the two that change.
        EXPECT_EQ(Commit(), c.shown == c.chosen ? 0 : 1);
        EXPECT_EQ(Game().GetTagValue(TAG_VULNERABLE), QString::fromLatin1(c.committed));
    }
}

TEST_F(BoardEditingTest, TypedValuesAreNormalised)
{
    // The board has no Deal, Contract or Score tag, so the values checked below come from the
    // typed text alone.
    Load(QStringLiteral("[Board \"1\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n"));
    Fill();
    m_editor.m_strContract = QStringLiteral("  pass ");
    // Hands are indexed clockwise from North. The typed text is sorted as in NormalizeHandText,
    // and the four hands are joined into one Deal starting at North. The two hands left empty are
    // written as "...", that is, four empty holdings.
    m_editor.m_strHands[0] = QStringLiteral("qa2x...");
    m_editor.m_strHands[1] = QStringLiteral("x2...");
    m_editor.m_strScore = QStringLiteral("ns 50");
    EXPECT_NE(Commit(), CQuorvelDoc::COMMIT_UNCHANGED);
    EXPECT_EQ(Game().GetTagValue(TAG_CONTRACT), QStringLiteral("Pass"));
    EXPECT_EQ(Game().GetTagValue(TAG_DEAL), QStringLiteral("N:AQ2x... x2... ... ..."));
    EXPECT_TRUE(Game().IsTagPresent(TAG_DEAL));
    EXPECT_EQ(Game().GetTagValue(TAG_SCORE), QStringLiteral("NS 50"));

    Fill();
    m_editor.m_strContract = QStringLiteral("4sx");
    EXPECT_NE(Commit(), CQuorvelDoc::COMMIT_UNCHANGED);
    EXPECT_EQ(Game().GetTagValue(TAG_CONTRACT), QStringLiteral("4SX"));
}

TEST_F(BoardEditingTest, UnchangedEditorCommitsNothing)
{
    // An unchanged commit has to be free of side effects: no undo step, no modified flag, no hint
    // and no byte of board text different. The trial and the real commit are both run to show that
    // they agree.
    Load(kBoard);
    const QString before = BoardText(m_doc, Game());
    Fill();
    EXPECT_EQ(Commit(false), CQuorvelDoc::COMMIT_UNCHANGED);
    EXPECT_EQ(Commit(), CQuorvelDoc::COMMIT_UNCHANGED);
    EXPECT_TRUE(m_doc.m_undo.empty());
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_TRUE(m_host.hints.empty());
    EXPECT_EQ(BoardText(m_doc, Game()), before);
}

TEST_F(BoardEditingTest, OnlyDealIdChangedIsOneStepWithoutHint)
{
    Load(kBoard);
    const QString before = BoardText(m_doc, Game());
    Fill();
    m_editor.m_strDealId = QStringLiteral("X-1");
    EXPECT_EQ(Commit(false), CQuorvelDoc::COMMIT_CHANGED);
    EXPECT_TRUE(Game().GetTagValue(TAG_DEALID).isEmpty()) << "a commit test leaves the board alone";

    // Cleared again so that the check for an empty list covers the real commit alone. A deal ID
    // counts as a change, with an undo step and the modified flag, yet posts no hint.
    m_host.hints.clear();
    EXPECT_EQ(Commit(), CQuorvelDoc::COMMIT_CHANGED);
    EXPECT_EQ(Game().GetTagValue(TAG_DEALID), QStringLiteral("X-1"));
    EXPECT_TRUE(m_host.hints.empty());
    ASSERT_EQ(m_doc.m_undo.size(), 1u);
    EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Edit Board"));
    EXPECT_TRUE(m_doc.IsModified());

    m_doc.OnEditUndo();
    // The board is read through m_pCurGame again, because a reference taken before the undo need
    // not denote the restored board.
    EXPECT_EQ(BoardText(m_doc, *m_doc.m_pCurGame), before);
}

TEST_F(BoardEditingTest, ABoardThatFailsValidationAfterTheCommitGivesThree)
{
    Load(kBoard);
    Fill();
    // The editor's result value is one more than the number of tricks, so 15 stores "14", one
    // above the thirteen a deal has. The value is stored first and validated afterwards: the code
    // reports an invalid board, but the change and its undo step remain.
    m_editor.m_nResult = 15;    // 14 tricks
    EXPECT_EQ(Commit(), CQuorvelDoc::COMMIT_INVALID);
    EXPECT_EQ(Game().GetTagValue(TAG_RESULT), QStringLiteral("14"));
    EXPECT_EQ(m_doc.m_undo.size(), 1u);
}

TEST_F(BoardEditingTest, PendingSnapshotIsPushedWithTheCommitLabel)
{
    Load(kBoard);
    const QString before = BoardText(m_doc, Game());
    Fill();
    // Gives the editor a snapshot taken before the edit, labelled "Earlier". The commit has to
    // push this one instead of making a second, so the stack holds a single step, and that step
    // carries the label passed to the commit.
    m_editor.m_pPendingSnapshot = std::make_unique<CTextStore>();
    m_doc.MakeSnapshot(*m_editor.m_pPendingSnapshot, QStringLiteral("Earlier"), CQuorvelDoc::SNAP_BOARD, 0);
    EXPECT_EQ(Commit(), CQuorvelDoc::COMMIT_UNCHANGED);
    EXPECT_TRUE(m_editor.m_pPendingSnapshot) << "an unchanged commit leaves the editor's snapshot";
    m_editor.m_strNames[2] = QStringLiteral("Sue");
    // The changed name makes this commit take the snapshot over, which leaves the editor's pointer
    // empty. The ampersand in the label is a menu mnemonic and is dropped, so the step is called
    // "Names".
    EXPECT_NE(m_doc.CommitBoardDialog(m_editor, QStringLiteral("&Names"), true), CQuorvelDoc::COMMIT_UNCHANGED);
    EXPECT_FALSE(m_editor.m_pPendingSnapshot);
    ASSERT_EQ(m_doc.m_undo.size(), 1u);
    EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Names"));
    m_doc.OnEditUndo();
    EXPECT_EQ(BoardText(m_doc, *m_doc.m_pCurGame), before);
}

TEST_F(BoardEditingTest, GuessedLeaderWithoutDeclarerIsEast)
{
    Load(QStringLiteral("[Board \"1\"]\r\n[Dealer \"N\"]\r\n"
                        "[Deal \"N:AKQJ.AKQ.AKQ.AKQ - - -\"]\r\n"));
    // Only North's hand is known and C2 is not in it, so no holder can be found. With no declarer
    // to derive a leader from either, the play is given to East.
    EXPECT_TRUE(m_doc.CommitPlay(Game(), QStringLiteral("C2 C3 C4 C5\r\n")));
    EXPECT_EQ(Game().GetTagValue(TAG_PLAY), QStringLiteral("E"));
    EXPECT_TRUE(Game().IsTagPresent(TAG_PLAY));
    // The holder of the first card leads.
    EXPECT_TRUE(m_doc.CommitPlay(Game(), QStringLiteral("SA - - -\r\n")));
    EXPECT_EQ(Game().GetTagValue(TAG_PLAY), QStringLiteral("N"));
    // No tokens: no value and no present mark.
    EXPECT_TRUE(m_doc.CommitPlay(Game(), QString()));
    EXPECT_TRUE(Game().GetTagValue(TAG_PLAY).isEmpty());
    EXPECT_FALSE(Game().IsTagPresent(TAG_PLAY));
    // Committing empty text again reports no change, because there is nothing left to remove.
    EXPECT_FALSE(m_doc.CommitPlay(Game(), QString()));
}

TEST_F(BoardEditingTest, AuctionTakesTheDealer)
{
    Load(QStringLiteral("[Board \"1\"]\r\n[Dealer \"S\"]\r\n"));
    // The auction has no tag yet, so its first seat comes from the dealer, South. The calls run S
    // 1C, W Pass, N 1NT, and AP closes the auction. North was the first of that side to name
    // notrump, hence derived declarer 0.
    EXPECT_TRUE(m_doc.CommitAuction(Game(), QStringLiteral("1C Pass 1NT AP")));
    EXPECT_EQ(Game().GetTagValue(TAG_AUCTION), QStringLiteral("S"));
    EXPECT_EQ(Game().m_strDerivedContract, QStringLiteral("1NT"));
    EXPECT_EQ(Game().m_nDerivedDeclarer, 0);
    EXPECT_FALSE(m_doc.CommitAuction(Game(), GetSectionTableText(Game(), TAG_AUCTION)));
}

TEST_F(BoardEditingTest, NoteEntries)
{
    Load(kBoard);
    Fill();
    // The numbers between equals signs refer to notes. In the notes text a numbered line opens an
    // entry and an unnumbered line after it continues it, so the three auction lines make two
    // entries. The play notes have no numbers, and there each line is an entry of its own.
    m_editor.m_strAuction = QStringLiteral("1C =1= 1D =2= Pass Pass\r\nPass\r\n");
    m_editor.m_strAuctionNotes = QStringLiteral("1: strong\r\nor weak\r\n2: natural");
    m_editor.m_strPlayNotes = QStringLiteral("first\r\nsecond\r\n");
    EXPECT_NE(Commit(), CQuorvelDoc::COMMIT_UNCHANGED);
    // Asserted, not merely expected, because the notes are dereferenced below. Note indexes count
    // from zero, so the note numbered 2 is at index 1.
    ASSERT_TRUE(Game().GetNote(TAG_AUCTION, 1));
    EXPECT_FALSE(Game().GetNote(TAG_AUCTION, 2));
    // The line break inside an entry is stored as the two characters backslash and n, not as a
    // real one; filling the editor turns it back into CR LF.
    EXPECT_EQ(Game().GetNote(TAG_AUCTION, 0)->m_strText, QStringLiteral("1: strong\\nor weak"));
    EXPECT_EQ(Game().GetNote(TAG_AUCTION, 1)->m_strText, QStringLiteral("2: natural"));
    // The notes come back as the editor showed them.
    Fill();
    // The text comes back with a final line break that was not typed. The commit after it must
    // still see no change, so that break may not count as a difference.
    EXPECT_EQ(m_editor.m_strAuctionNotes, QStringLiteral("1: strong\r\nor weak\r\n2: natural\r\n"));
    EXPECT_EQ(m_editor.m_strPlayNotes, QStringLiteral("first\r\nsecond\r\n"));
    EXPECT_EQ(Commit(), CQuorvelDoc::COMMIT_UNCHANGED);

    // Three lines, numbered, unnumbered, numbered: two entries; two
    // unnumbered lines: two entries.
    std::vector<QString> entries;
    CPBNGame::SplitNoteEntries(entries, QStringLiteral("1: a\r\nb\r\n2: c"));
    EXPECT_EQ(entries, (std::vector<QString>{QStringLiteral("1: a\\nb"), QStringLiteral("2: c")}));
    // Emptied so that the second expectation does not depend on entries from the first split. The
    // second text also shows that a lone LF separates lines as CR LF does.
    entries.clear();
    CPBNGame::SplitNoteEntries(entries, QStringLiteral("a\nb"));
    EXPECT_EQ(entries, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("b")}));
}

// ---- Values the editor cannot show ------------------------------------------------

TEST_F(BoardEditingTest, ResultAndDeclarerTheEditorCannotShowStay)
{
    // These are values that the editor's result and declarer fields cannot express, such as tricks
    // for both sides or an entry starting with ^ or #. They must survive a commit that is made for
    // another reason.
    const struct {
        const char* result;
        const char* declarer;
    } cases[] = {{"NS 9 EW 4", "S"}, {"^5", "^S"}, {"EW 4", "^N"}, {"#", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        Load(kBoard);
        Game().SetTagValue(TAG_RESULT, QString::fromLatin1(c.result), true);
        Game().SetTagValue(TAG_DECLARER, QString::fromLatin1(c.declarer), true);
        Fill();
        // Changes West's name so that the commit really writes the board; with an untouched editor
        // the values would stay for a simpler reason and the test would show little.
        m_editor.m_strNames[3] = QStringLiteral("Wes");
        EXPECT_NE(Commit(), CQuorvelDoc::COMMIT_UNCHANGED);
        EXPECT_EQ(Game().GetTagValue(TAG_RESULT), QString::fromLatin1(c.result));
        EXPECT_EQ(Game().GetTagValue(TAG_DECLARER), QString::fromLatin1(c.declarer));
        // Once the user picks values, they are stored.
        Fill();
        // Both fields are offset by one: 11 stands for ten tricks and 4 for West, since declarer 1
        // is North. The dealer field has no such offset; there 1 is East.
        m_editor.m_nResult = 11;
        m_editor.m_nDeclarer = 4;
        EXPECT_NE(Commit(), CQuorvelDoc::COMMIT_UNCHANGED);
        EXPECT_EQ(Game().GetTagValue(TAG_RESULT), QStringLiteral("10"));
        EXPECT_EQ(Game().GetTagValue(TAG_DECLARER), QStringLiteral("W"));
    }
}

TEST_F(BoardEditingTest, AuctionKeepsAFirstSeatOtherThanTheDealer)
{
    // As in the conformance files: the auction starts with West under
    // dealer North; its calls belong to their players.
    Load(QStringLiteral("[Board \"1\"]\r\n[Dealer \"N\"]\r\n[Auction \"W\"]\r\n1D 1S 3H 4S\r\n"));
    Fill();
    // Adds a second round to the four calls, giving eight tokens. The auction text has changed
    // while the dealer has not, so the seat that the file named must stay.
    m_editor.m_strAuction += QStringLiteral("X Pass Pass Pass\r\n");
    EXPECT_NE(Commit(), CQuorvelDoc::COMMIT_UNCHANGED);
    EXPECT_EQ(Game().GetTagValue(TAG_AUCTION), QStringLiteral("W"));
    EXPECT_EQ(Game().GetTokenCount(TAG_AUCTION), 8);
    EXPECT_TRUE(m_doc.CommitAuction(Game(), QStringLiteral("1D 1S 3H 4S AP")));
    EXPECT_EQ(Game().GetTagValue(TAG_AUCTION), QStringLiteral("W"));

    // A dealer the user changes takes the auction with it.
    Fill();
    // Dealer 1 is East, as this field counts from zero. Only the dealer is edited here, and the
    // auction's first seat follows it.
    m_editor.m_nDealer = 1;
    EXPECT_NE(Commit(), CQuorvelDoc::COMMIT_UNCHANGED);
    EXPECT_EQ(Game().GetTagValue(TAG_DEALER), QStringLiteral("E"));
    EXPECT_EQ(Game().GetTagValue(TAG_AUCTION), QStringLiteral("E"));
}

TEST_F(BoardEditingTest, PlayKeepsItsSeatWhereTheLeaderIsGuessed)
{
    // The first card is in no hand: the leader would be guessed from the
    // declarer (East), but the play says South.
    Load(QStringLiteral("[Board \"1\"]\r\n[Dealer \"N\"]\r\n[Declarer \"N\"]\r\n[Contract \"3NT\"]\r\n"
                        "[Play \"S\"]\r\n- SA SK SQ\r\n"));
    Fill();
    m_editor.m_strPlay += QStringLiteral("HA HK HQ HJ\r\n");
    EXPECT_NE(Commit(), CQuorvelDoc::COMMIT_UNCHANGED);
    EXPECT_EQ(Game().GetTagValue(TAG_PLAY), QStringLiteral("S"));
    EXPECT_TRUE(m_doc.CommitPlay(Game(), QStringLiteral("- SA SK SQ\r\n")));
    EXPECT_EQ(Game().GetTagValue(TAG_PLAY), QStringLiteral("S"));

    // A declarer the user changes makes a new guess.
    Fill();
    // Declarer 4 is West, and the opening lead comes from the seat after the declarer, so the new
    // guess is North. The earlier South is given up because the declarer it went with has changed.
    m_editor.m_nDeclarer = 4;
    m_editor.m_strPlay += QStringLiteral("HA HK HQ HJ\r\n");
    EXPECT_NE(Commit(), CQuorvelDoc::COMMIT_UNCHANGED);
    EXPECT_EQ(Game().GetTagValue(TAG_PLAY), QStringLiteral("N"));
}

TEST_F(BoardEditingTest, VulnerabilityChangeRecomputesTheOptimumScoreOfADealtBoard)
{
    // North-South make ten tricks in every strain: par is 3NT+1.
    Load(kBoard + QStringLiteral("[DoubleDummyTricks \"aaaaaaaaaa3333333333\"]\r\n[OptimumScore \"NS 430\"]\r\n"));
    Fill();
    // With ten tricks, 3NT scores 100 + 30 for the overtrick + 300 for game = 430 when not
    // vulnerable. Vulnerability 1 is North-South, which raises the game bonus to 500 and the score
    // to 630. The trick table does not depend on vulnerability and must stay as it was.
    m_editor.m_nVulnerability = 1;
    EXPECT_NE(Commit(), CQuorvelDoc::COMMIT_UNCHANGED);
    EXPECT_EQ(Game().GetTagValue(TAG_VULNERABLE), QStringLiteral("NS"));
    EXPECT_EQ(Game().GetTagValue(TAG_OPTIMUMSCORE), QStringLiteral("NS 630"));
    ASSERT_FALSE(m_host.hints.empty());
    // Only the one bit is tested, since the hint may carry others.
    EXPECT_EQ(m_host.hints.back() & 0x4u, 0x4u);
    EXPECT_EQ(Game().GetTagValue(TAG_DOUBLEDUMMYTRICKS), QStringLiteral("aaaaaaaaaa3333333333"));
}

TEST_F(BoardEditingTest, UnknownHandKeepsTheDealAndItsDoubleDummyData)
{
    // The deal starts at West and has two unknown hands written as "-". Rewriting it from the
    // editor would start at North and could turn the unknown hands into empty ones, so a commit
    // that changes only a name must leave the Deal text alone, and with it the double dummy data.
    const QString deal = QStringLiteral("W:- .63.AKQ987.A9732 - J973.J98742.3.K4");
    Load(QStringLiteral("[Board \"1\"]\r\n[Dealer \"N\"]\r\n[Deal \"%1\"]\r\n"
                        "[DoubleDummyTricks \"aaaaaaaaaa3333333333\"]\r\n")
             .arg(deal));
    Fill();
    m_editor.m_strNames[0] = QStringLiteral("Nina");
    EXPECT_NE(Commit(), CQuorvelDoc::COMMIT_UNCHANGED);
    EXPECT_EQ(Game().GetTagValue(TAG_DEAL), deal);
    EXPECT_EQ(Game().GetTagValue(TAG_DOUBLEDUMMYTRICKS), QStringLiteral("aaaaaaaaaa3333333333"));
}

TEST_F(BoardEditingTest, HiddenRepeatedFromAnEarlierBoardIsShownAndKept)
{
    // "##EW" on the first board stays in force for later ones, and the "#" on the second repeats
    // it. The second board is current, so filling has to look back to find East and West hidden.
    Load(kBoard + QStringLiteral("[Hidden \"##EW\"]\r\n\r\n[Board \"2\"]\r\n[Hidden \"#\"]\r\n"), 1);
    Fill();
    EXPECT_FALSE(m_editor.m_bHidden[0]);
    EXPECT_TRUE(m_editor.m_bHidden[1]);
    EXPECT_TRUE(m_editor.m_bHidden[3]);
    EXPECT_EQ(Commit(), CQuorvelDoc::COMMIT_UNCHANGED);
    EXPECT_EQ(Game().GetTagValue(TAG_HIDDEN), QStringLiteral("#"));
    // Showing West again makes the board differ from what it repeats, so the hidden seats are
    // written out as "E" and the reference is given up.
    m_editor.m_bHidden[3] = false;
    EXPECT_NE(Commit(), CQuorvelDoc::COMMIT_UNCHANGED);
    EXPECT_EQ(Game().GetTagValue(TAG_HIDDEN), QStringLiteral("E"));
}

// ---- Commands and board operations ------------------------------------------------

TEST_F(BoardEditingTest, EditRunsTheEditorOnTheCurrentBoardOnly)
{
    Load(kBoard + QStringLiteral("\r\n[Board \"2\"]\r\n"));
    // Asks for a board that is not current; the request is ignored and no editor opens.
    m_doc.EditBoard(m_doc.GetGame(1));
    EXPECT_TRUE(m_host.editorRuns.empty());
    m_doc.OnBoardEdit();
    ASSERT_EQ(m_host.editorRuns.size(), 1u);
    EXPECT_EQ(m_host.editorRuns[0], m_doc.GetGame(0));
    EXPECT_EQ(m_host.validateNextPosts, 0);
    // The flag marks a running editor and has to be off again once the editor has closed.
    EXPECT_EQ(m_doc.m_dwDocFlags & DF_EDITING_BOARD, 0u);

    // Validate All Boards goes on when the report has nothing to show.
    m_doc.m_dwDocFlags |= DF_VALIDATING_ALL;
    m_host.validationReportEmpty = true;
    m_doc.OnBoardEdit();
    // Three things are needed to go on to the next board: the validating flag, an empty report and
    // an editor that was accepted. The last run below returns false from the editor, so the count
    // stays at 1.
    EXPECT_EQ(m_host.validateNextPosts, 1);
    m_host.editorResult = false;
    m_doc.OnBoardEdit();
    EXPECT_EQ(m_host.validateNextPosts, 1);
}

TEST_F(BoardEditingTest, UpdateHandlersAndNew)
{
    Load(kBoard);
    CCmdUI edit(CQuorvelDoc::ID_BOARD_EDIT);
    m_doc.OnUpdateHasCurrentIndex(edit);
    EXPECT_TRUE(edit.m_bEnabled);
    // Index -1 means no current board. The menu item is disabled, and the command is also called
    // directly to show that it checks for itself.
    m_doc.SetCurrentBoard(-1, SCB_SELECT);
    m_doc.OnUpdateHasCurrentIndex(edit);
    EXPECT_FALSE(edit.m_bEnabled);
    m_doc.OnBoardEdit();
    EXPECT_TRUE(m_host.editorRuns.empty());

    CCmdUI create(CQuorvelDoc::ID_BOARD_NEW);
    m_doc.OnUpdateNotEmbedded(create);
    EXPECT_TRUE(create.m_bEnabled);
    m_doc.OnBoardNew();
    ASSERT_EQ(m_host.editorRuns.size(), 1u);
    // A null board in the host's record means that the editor was opened for a new board.
    EXPECT_EQ(m_host.editorRuns[0], nullptr);

    m_host.embedded = true;
    m_doc.OnUpdateNotEmbedded(create);
    EXPECT_FALSE(create.m_bEnabled);
    // In an embedded document both commands must do nothing even if called past their disabled
    // menu items. The fake editor adds no board of its own, so one board remains from the load.
    m_doc.OnBoardNew();
    m_doc.OnBoardNewBlankPage();
    EXPECT_EQ(m_host.editorRuns.size(), 1u);
    EXPECT_EQ(m_doc.GetGameCount(), 1);
}

TEST_F(BoardEditingTest, NewBlankPage)
{
    Load(kBoard + QStringLiteral("\r\n[Board \"2\"]\r\n"));
    const CPBNGame* first = m_doc.GetGame(0);
    const CPBNGame* second = m_doc.GetGame(1);
    m_doc.OnBoardNewBlankPage();
    ASSERT_EQ(m_doc.GetGameCount(), 3);
    // The page goes in right after the current board. The neighbours are compared by address,
    // which shows that they were moved and not replaced by copies.
    EXPECT_EQ(m_doc.GetGame(0), first);
    EXPECT_EQ(m_doc.GetGame(2), second);
    EXPECT_EQ(m_doc.m_nCurGame, 1);
    EXPECT_EQ(m_doc.m_pCurGame, m_doc.GetGame(1));
    EXPECT_EQ(m_doc.m_pCurGame->m_dwFlags & (QVF_SHOW_DIAGRAM | QVF_MADE_BY_COMMAND), 0u);
    EXPECT_TRUE(m_doc.IsModified());
    ASSERT_FALSE(m_host.hints.empty());
    EXPECT_EQ(m_host.hints.back() & 0x40000u, 0x40000u);
    EXPECT_EQ(m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Board New Blank Page"));

    m_doc.OnEditUndo();
    EXPECT_EQ(m_doc.GetGameCount(), 2);
    // Undo restores the unmodified state along with the boards, since the document was clean
    // before the command.
    EXPECT_FALSE(m_doc.IsModified());
}

TEST_F(BoardEditingTest, SelectOrAddAppendAndRemove)
{
    Load(kBoard + QStringLiteral("\r\n[Board \"2\"]\r\n"));
    int created = -1;
    // No board is numbered 7, so one is added with four empty hands and becomes current. The
    // second argument reports 1 for a new board and 0 for one that was found; an existing board
    // keeps its deal.
    CPBNGame* seven = m_doc.SelectOrAddBoard(7, &created);
    ASSERT_TRUE(seven);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(m_doc.m_pCurGame, seven);
    EXPECT_EQ(seven->GetTagValue(TAG_DEAL), QStringLiteral("N:... ... ... ..."));
    EXPECT_EQ(m_host.hints.back() & 0x40000u, 0x40000u);
    EXPECT_EQ(m_host.selectorLabels.size(), 3);

    EXPECT_EQ(m_doc.SelectOrAddBoard(1, &created), m_doc.GetGame(0));
    EXPECT_EQ(created, 0);
    EXPECT_EQ(m_doc.GetGame(0)->GetTagValue(TAG_DEAL), kDeal);

    EXPECT_EQ(m_doc.AppendGame(std::make_unique<CPBNGame>()), 3);
    EXPECT_EQ(m_host.selectorLabels.size(), 4);
    // Removing the current board leaves no pointer to it behind.
    m_doc.RemoveGameAt(0);
    EXPECT_EQ(m_doc.GetGameCount(), 3);
    // Index and pointer must keep describing the same board after a removal, whichever board is
    // then chosen.
    EXPECT_EQ(m_doc.m_pCurGame, m_doc.GetGame(m_doc.m_nCurGame));
    EXPECT_EQ(m_host.selectorLabels.size(), 3);
    m_doc.SetCurrentBoard(2, SCB_SELECT);
    const CPBNGame* current = m_doc.m_pCurGame;
    m_doc.RemoveGameAt(0);
    // The removed board stood before the current one, so the current board keeps its address while
    // its index drops from 2 to 1.
    EXPECT_EQ(m_doc.m_pCurGame, current);
    EXPECT_EQ(m_doc.m_nCurGame, 1);
    // Two boards are left, so 2 is one past the end. An index out of range throws and leaves the
    // list as it is.
    EXPECT_ANY_THROW(m_doc.RemoveGameAt(2));
    EXPECT_ANY_THROW(m_doc.RemoveGameAt(-1));
    EXPECT_EQ(m_doc.GetGameCount(), 2);
}

TEST_F(BoardEditingTest, AppendCommentary)
{
    Load(kBoard);
    EXPECT_FALSE(m_doc.AppendCommentary(QString(), false));
    EXPECT_FALSE(m_doc.IsModified());

    EXPECT_TRUE(m_doc.AppendCommentary(QStringLiteral("Par: 3NT"), true));
    // With the second argument true the text starts on a new line, even in an empty commentary.
    // The break is the two characters backslash and n, followed by a real CR LF for the file.
    EXPECT_EQ(Game().GetCommentary(TAG_RESULT), QStringLiteral("\\n\r\nPar: 3NT"));
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_EQ(m_host.hints.back(), 0x40u);
    EXPECT_EQ(m_doc.m_selection.m_nSection, 8);

    EXPECT_TRUE(m_doc.AppendCommentary(QStringLiteral("4S="), true));
    EXPECT_EQ(Game().GetCommentary(TAG_RESULT), QStringLiteral("\\n\r\nPar: 3NT\\n\r\n4S="));
    // A commentary that already ends with a line break gets none more.
    Game().SetCommentary(TAG_RESULT, QStringLiteral("Lead\\n"), true);
    EXPECT_TRUE(m_doc.AppendCommentary(QStringLiteral("SA"), true));
    EXPECT_EQ(Game().GetCommentary(TAG_RESULT), QStringLiteral("Lead\\nSA"));
    EXPECT_FALSE(Game().GetTagRecord(TAG_RESULT)->m_dwFlags & TF_LINE_COMMENT);

    // The final commentary lives in the first tag of its group that has one.
    Load(kBoard + QStringLiteral("[Play \"W\"]\r\nSA - - -\r\n"));
    Game().SetCommentary(TAG_PLAY, QStringLiteral("lead"), false);
    EXPECT_TRUE(m_doc.AppendCommentary(QStringLiteral("x"), false));
    // Without the new-line argument the text is joined on directly. It goes to the Play tag's
    // commentary, because that tag already has one, and not to Result as in the cases above.
    EXPECT_EQ(Game().GetCommentary(TAG_PLAY), QStringLiteral("leadx"));
}

} // namespace
