// The score table editor as a model (rows, known columns, interleaving, key
// entry, header sort, write-back, Cancel's question) and the document's
// score-table commands over it.

#include "EngineTestSupport.h"

#include "engines/ScoreDialogs.h"

#include <functional>
#include <stdexcept>

namespace {

constexpr int kBackspace = 0x01000003;

// Stands in for the real dialogs, so tests drive the models without a window. A handler left unset
// answers IDCANCEL, which several tests use as the user's cancel.
class CEditorHost : public CScoreDialogHost
{
public:
    int RunScoreTableDialog(CScoreTableDialog& dialog) override
    {
        // Sampled while the dialog runs, because the flag is expected to be clear again once the
        // document's command returns.
        editorOpenSeen = (dialog.m_doc.m_dwDocFlags & DF_EDITING_BOARD) != 0;
        return table ? table(dialog) : IDCANCEL;
    }
    int RunScoreTableRowDialog(CScoreTableRowDialog& dialog) override { return row ? row(dialog) : IDCANCEL; }
    void Beep() override { ++beeps; }

    std::function<int(CScoreTableDialog&)> table;
    std::function<int(CScoreTableRowDialog&)> row;
    int beeps = 0;
    bool editorOpenSeen = false;
};

// Tests address cells by position in this list: 0 is Section, 3 Contract, 4 Declarer, 5 Lead, 7
// Score_NS, 11 Names_NS. Moving or adding a column shifts those indexes and the 13 in SetTable.
const char* const kSpec = "Section\\1L;PairId_NS\\2R;PairId_EW\\2R;Contract\\4L;Declarer\\1L;Lead\\2L;Result\\2R;"
                          "Score_NS\\5R;Score_EW\\5R;MP_NS\\4R;MP_EW\\4R;Names_NS;Names_EW";

// Sets a board's table: the standard columns and these rows (13 cells each,
// missing ones "-").
void SetTable(CPBNGame& game, const std::vector<QStringList>& rows)
{
    game.SetTagValue(TAG_SCORETABLE, QString::fromLatin1(kSpec), true);
    // Old cells are dropped first, so a repeated call replaces the table instead of appending to
    // it.
    game.RemoveTokens(TAG_SCORETABLE, 0, game.GetTokenCount(TAG_SCORETABLE));
    for (const QStringList& row : rows) {
        // Cells form one flat token list, so row r, column c sits at r * 13 + c.
        // QStringList::value gives an empty string past the end, so short rows and explicit ""
        // cells both become "-".
        for (int c = 0; c < 13; ++c)
            game.AddToken(TAG_SCORETABLE, row.value(c).isEmpty() ? QStringLiteral("-") : row.value(c));
    }
}

} // namespace

class ScoreTableEditor : public CImportFixture
{
protected:
    ScoreTableEditor() { game = m_doc.GetGame(0); }
    CPBNGame* game = nullptr;
    CEditorHost host;
    // Declared after host because members are destroyed in reverse order: the scope, which refers
    // to host, must go first.
    ScopedScoreDialogHost m_hostScope{host};
};

TEST_F(ScoreTableEditor, ABoardWithoutTableGetsTheDefaultColumns)
{
    CScoreTableDialog dialog(m_doc);
    ASSERT_TRUE(dialog.Init());
    EXPECT_EQ(dialog.GetColumnCount(), 13);
    EXPECT_EQ(dialog.GetRowCount(), 0);
    EXPECT_EQ(dialog.GetKnownColumn(7), 7);
    EXPECT_TRUE(dialog.IsColumnRight(1));
    EXPECT_TRUE(dialog.OnCancel());
    // The default header is on the board even though the dialog was cancelled.
    EXPECT_EQ(game->GetTagValue(TAG_SCORETABLE), QString::fromLatin1(kSpec));
}

// Row 0 starts blank, row 1 has only a contract and row 2 is complete, so each kind of key meets a
// row at a different stage of entry.
TEST_F(ScoreTableEditor, KeysEnterContractDeclarerAndLead)
{
    SetTable(*game, {{"A", "1", "2"}, {"A", "3", "4", "3N"}, {"A", "5", "6", "2H", "S", "HQ"}});
    CScoreTableDialog dialog(m_doc);
    ASSERT_TRUE(dialog.Init());
    auto cells = [&](int row) { return QStringList{dialog.GetCell(row, 3), dialog.GetCell(row, 4), dialog.GetCell(row, 5)}; };
    EXPECT_EQ(dialog.GetStage(0), 0);
    // The same kind of letter means different things by stage: after '4', S is the suit, and with
    // the contract complete, N is the declarer.
    for (int key : {'4', 'S', 'N'})
        EXPECT_TRUE(dialog.OnKey(0, key, false, false, false));
    EXPECT_EQ(cells(0), (QStringList{"4S", "N", ""}));
    // With a declarer just entered, '-' switches to the next hand, here N to E, and leaves the
    // contract alone.
    EXPECT_TRUE(dialog.OnKey(0, '-', false, false, false));
    EXPECT_EQ(cells(0), (QStringList{"4S", "E", ""}));
    EXPECT_TRUE(dialog.OnKey(0, 'H', false, false, false));
    EXPECT_TRUE(dialog.OnKey(0, 'Q', false, false, false));
    EXPECT_EQ(cells(0), (QStringList{"4S", "E", "HQ"}));
    EXPECT_EQ(dialog.GetStage(0), 6);

    // The doubling cycle, from the keypad star as well (Shift+8).
    const char* cycle[] = {"3NX", "3NXX", "3N"};
    // Starting from 3N, each press moves one step: doubled, redoubled, then back to undoubled.
    for (const char* expected : cycle) {
        EXPECT_TRUE(dialog.OnKey(1, '8', true, false, false));
        EXPECT_EQ(dialog.GetCell(1, 3), QString::fromLatin1(expected));
    }
    // Backspace takes the lead's rank.
    EXPECT_TRUE(dialog.OnKey(2, kBackspace, false, false, false));
    EXPECT_EQ(cells(2), (QStringList{"2H", "S", "H"}));
    // A letter with no meaning beeps; arrows and Ctrl are left to the list.
    EXPECT_TRUE(dialog.OnKey(0, 'E', false, false, false));
    // The key still counts as handled, and a total of one shows that the accepted keys before it
    // made no sound.
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(cells(0), (QStringList{"4S", "E", "HQ"}));
    EXPECT_FALSE(dialog.OnKey(1, 0x01000013, false, false, false));
    EXPECT_FALSE(dialog.OnKey(1, 'S', false, true, false));
    // The slash empties contract, declarer and lead together, whatever the stage.
    EXPECT_TRUE(dialog.OnKey(2, '/', false, false, false));
    EXPECT_EQ(cells(2), (QStringList{"", "", ""}));
    EXPECT_TRUE(dialog.m_bModified);
}

TEST_F(ScoreTableEditor, HeaderSortIsStableAndNumeric)
{
    CScopedCommaLocale comma;
    // The values cover a negative, a decimal, a tie at 50 and a number too large for 64 bits,
    // which must still sort as the largest.
    SetTable(*game, {{"A", "4", "", "", "", "", "", "420"},
                     {"A", "2", "", "", "", "", "", "50"},
                     {"A", "3", "", "", "", "", "", "-100"},
                     {"A", "1", "", "", "", "", "", "50"},
                     {"A", "10", "", "", "", "", "", "99999999999999999999"},
                     {"B", "1", "", "", "", "", "", "1.5"}});
    CScoreTableDialog dialog(m_doc);
    ASSERT_TRUE(dialog.Init());
    dialog.OnHeaderClick(7);
    QStringList order;
    for (int r = 0; r < dialog.GetRowCount(); ++r)
        order.append(dialog.GetCell(r, 0) + dialog.GetCell(r, 1));
    // The tied 50s come out as A1, A2 although A2 is listed first above, so ties follow pair order
    // and not the order of the tokens.
    EXPECT_EQ(order, (QStringList{"A3", "B1", "A1", "A2", "A4", "A10"}));
    // A second click on the same column reverses the order, which brings the huge score of pair 10
    // to the top.
    dialog.OnHeaderClick(7);
    EXPECT_TRUE(dialog.IsSortDescending());
    EXPECT_EQ(dialog.GetCell(0, 1), QStringLiteral("10"));
    // Pairs: the letter first, then the number.
    dialog.OnHeaderClick(1);
    order.clear();
    for (int r = 0; r < dialog.GetRowCount(); ++r)
        order.append(dialog.GetCell(r, 1));
    // Sorting as text would put 10 before 2. B1 stands beside A1 because the separate Section
    // column plays no part here.
    EXPECT_EQ(order, (QStringList{"1", "1", "2", "3", "4", "10"}));
}

TEST_F(ScoreTableEditor, InterleavedSections)
{
    // Sections count as interleaved when one resumes after another has begun: A1, B2, A3 returns
    // to A, while A1, A2, B1 never goes back. The Section cell is left blank, so the letter must
    // come from the pair.
    const struct {
        QStringList pairs;
        bool interleaved;
    } cases[] = {{{"A1", "B2", "A3"}, true}, {{"A1", "A2", "B1"}, false}, {{"1", "2"}, false}, {{"B1", "A1", "B2"}, true}};
    for (const auto& c : cases) {
        std::vector<QStringList> rows;
        for (const QString& p : c.pairs)
            rows.push_back({"", p});
        SetTable(*game, rows);
        CScoreTableDialog dialog(m_doc);
        ASSERT_TRUE(dialog.Init());
        EXPECT_EQ(dialog.m_bInterleaved, c.interleaved) << c.pairs.join(u',').toStdString();
    }
}

TEST_F(ScoreTableEditor, RowsAddedEditedDeletedAndWrittenBack)
{
    SetTable(*game, {{"A", "1", "2", "3NT", "N", "", "9", "400"}});
    CScoreTableDialog dialog(m_doc);
    ASSERT_TRUE(dialog.Init());
    // A row added and cancelled leaves the table as it was.
    EXPECT_EQ(dialog.OnAddRow(), IDCANCEL);
    EXPECT_EQ(dialog.GetRowCount(), 1);
    EXPECT_FALSE(dialog.m_bModified);
    // Deleting alone asks nothing on Cancel.
    dialog.OnDeleteRow(0);
    EXPECT_TRUE(dialog.OnCancel());
    EXPECT_TRUE(reporter.messages.empty());

    // A fresh dialog loads the row again from the game, since the deletion above was never written
    // back.
    CScoreTableDialog edit(m_doc);
    ASSERT_TRUE(edit.Init());
    host.row = [](CScoreTableRowDialog& row) {
        EXPECT_EQ(row.GetLabel(3), QStringLiteral("Contract:"));
        // Typed text is tidied on the way in: pair and contract are upper-cased, while the name
        // loses its outer spaces but keeps its case.
        row.m_edits[1] = QStringLiteral("b4");
        row.m_edits[3] = QStringLiteral("2s");
        row.m_edits[11] = QStringLiteral("  smith ");
        return IDOK;
    };
    EXPECT_EQ(edit.OnAddRow(), IDOK);
    ASSERT_EQ(edit.GetRowCount(), 2);
    EXPECT_EQ(edit.GetCell(1, 1), QStringLiteral("B4"));
    EXPECT_EQ(edit.GetCell(1, 3), QStringLiteral("2S"));
    // Cancel with changes asks; No keeps the dialog open.
    reporter.answers.push_back(IDNO);
    EXPECT_FALSE(edit.OnCancel());
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].text, QStringLiteral("Are you sure you want to discard your Score Table changes?"));
    edit.OnOK();
    EXPECT_TRUE(edit.m_bModified);
    // Two rows of 13 cells.
    EXPECT_EQ(game->GetTokenCount(TAG_SCORETABLE), 26);
    // The rows are stored in the document's order: find the new one.
    const int added = game->GetToken(TAG_SCORETABLE, 1)->m_strText == u"B4" ? 0 : 13;
    EXPECT_EQ(game->GetToken(TAG_SCORETABLE, added + 1)->m_strText, QStringLiteral("B4"));
    EXPECT_EQ(game->GetToken(TAG_SCORETABLE, added + 11)->m_strText, QStringLiteral("smith"));
    // The lead was left blank, and blanks are stored as "-".
    EXPECT_EQ(game->GetToken(TAG_SCORETABLE, added + 5)->m_strText, QStringLiteral("-"));
}

TEST_F(ScoreTableEditor, ScoreTableCommandMakesOneUndoStepOnlyForChanges)
{
    SetTable(*game, {{"A", "1", "2", "3NT", "N", "", "9", "400"}});
    game->SetTagValue(TAG_DEAL, QStringLiteral("N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32"), true);
    m_doc.SetCurrentBoard(0, SCB_SELECT);
    // Counted after the setup, so only steps made by the command itself can change the comparison.
    const std::size_t undo = m_doc.m_undo.size();
    m_doc.OnScoreTable();       // cancelled
    EXPECT_TRUE(host.editorOpenSeen);
    // The handler plays the user, calling OnOK itself before returning the code.
    host.table = [](CScoreTableDialog& d) {
        d.OnOK();
        return IDOK;
    };
    m_doc.OnScoreTable();       // OK without a change
    EXPECT_EQ(m_doc.m_undo.size(), undo);
    EXPECT_FALSE(m_doc.IsModified());
    host.table = [](CScoreTableDialog& d) {
        // Changes the only row's 400 to 430, which is token 7 of the flat list.
        d.SetCell(0, 7, QStringLiteral("430"));
        d.OnOK();
        return IDOK;
    };
    m_doc.OnScoreTable();
    EXPECT_EQ(m_doc.m_undo.size(), undo + 1);
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_EQ(game->GetToken(TAG_SCORETABLE, 7)->m_strText, QStringLiteral("430"));
    // The editor state is cleared on every way out, a failure too.
    host.table = [](CScoreTableDialog&) -> int { throw std::runtime_error("dialog failed"); };
    EXPECT_THROW(m_doc.OnScoreTable(), std::runtime_error);
    EXPECT_FALSE(m_doc.m_dwDocFlags & DF_EDITING_BOARD);
}

TEST_F(ScoreTableEditor, RemoveRecapAndAllScoreTables)
{
    // Recap, then boards 1 to 3 with tables; the third board is current.
    game->SetTagValue(TAG_BOARD, QStringLiteral("Recap"), true);
    game->m_dwFlags |= QVF_RECAP;
    for (int n = 1; n <= 3; ++n) {
        CPBNGame* g = m_doc.FindOrAddBoard(n, true, QChar(), nullptr);
        SetTable(*g, {{"A", "1", "2"}});
    }
    // The index counts the recap at 0, so once the recap is removed the same game moves from 2 to
    // 1.
    m_doc.SetCurrentBoard(2, SCB_SELECT);
    CPBNGame* current = m_doc.m_pCurGame;
    const std::size_t undo = m_doc.m_undo.size();
    m_doc.OnRemoveRecapAndScoreTables();
    ASSERT_EQ(m_doc.GetGameCount(), 3);
    // Compares the pointer, so the current game must remain the same object and not be a rebuilt
    // copy.
    EXPECT_EQ(m_doc.m_pCurGame, current);
    EXPECT_EQ(m_doc.m_nCurGame, 1);
    for (const auto& g : m_doc.m_games) {
        EXPECT_EQ(g->GetTokenCount(TAG_SCORETABLE), 0);
        // Emptying the rows isn't enough; the tag itself has to go as well.
        EXPECT_FALSE(g->IsTagPresent(TAG_SCORETABLE));
    }
    // The recap and all three tables go in a single undo step.
    EXPECT_EQ(m_doc.m_undo.size(), undo + 1);
    // Nothing is left to remove, so a repeat must not add an empty undo step.
    m_doc.OnRemoveRecapAndScoreTables();
    EXPECT_EQ(m_doc.m_undo.size(), undo + 1);
    // Undo brings the recap and the tables back.
    m_doc.OnEditUndo();
    ASSERT_EQ(m_doc.GetGameCount(), 4);
    EXPECT_EQ(m_doc.GetGame(0)->GetTagValue(TAG_BOARD), QStringLiteral("Recap"));
    EXPECT_EQ(m_doc.GetGame(3)->GetTokenCount(TAG_SCORETABLE), 13);
}
