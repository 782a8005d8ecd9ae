#pragma once
// The engines' answer to the document: the object the application installs
// as the document's engine services.

#include "document/EngineServices.h"

#include <cstdint>
#include <functional>

class CEngines : public CEngineServices
{
public:
    CEngines();
    ~CEngines() override;

    // ---- Deal statistics ----
    void ComputeDealStatistics(CQuorvelDoc& doc, std::array<double, 20>& stats) override;
    QString FormatDealSetStatistics(CQuorvelDoc& doc) override;

    // ---- Score tables ----
    bool AnalyzeScoreTables(CQuorvelDoc& doc, bool& severalSections) override;
    void SortScoreTable(CQuorvelDoc& doc, CPBNGame& game, bool acrossField) override;
    void SortAllScoreTables(CQuorvelDoc& doc) override;
    bool SplitScoreTableSections(CQuorvelDoc& doc, int& newIndex) override;

    // ---- Double dummy and play analysis ----
    void OnBoardDoubleDummy(CQuorvelDoc& doc) override;
    int DoubleDummyAllBoards(CQuorvelDoc& doc, bool allBoards) override;
    // Ends every solver thread: the play analysis and the table calls of
    // cancelled All Boards runs (the solver frees its memory when the
    // process ends, after them).
    static void StopSolverThreads();

    // ---- Child processes, GIB and random boards ----
    void OnGenerateRandomBoards(CQuorvelDoc& doc) override;
    bool HasCommandWindow(int command) override;
    bool RunRandomBoards(CQuorvelDoc& doc, const QString& count) override;
    bool RunBigDeal(CQuorvelDoc& doc, int count, CRandomBoardsDialog* dialog,
                    std::unique_ptr<CQuorvelDoc>& bigDeal) override;
    CPBNGame* AddRandomBoard(CQuorvelDoc& doc, int i, int insertAfter, int firstBoard,
                             const CQuorvelDoc* bigDeal) override;
    void OnGibCommand(CQuorvelDoc& doc, int command) override;
    bool IsGibCommandEnabled(CQuorvelDoc& doc, int command) override;
    bool IsGibBidding(const CQuorvelDoc& doc) const override;
    // Makes the Generate Random Boards dialog; the application sets it once
    // it has one. Without it the command does nothing.
    std::function<std::unique_ptr<CRandomBoardsDialog>()> m_makeRandomBoardsDialog;

    // ---- Score import ----
    bool ImportScoreData(CQuorvelDoc& doc, const QString& path) override;
    void OnImportScoreData(CQuorvelDoc& doc) override;
    void OnScoreTable(CQuorvelDoc& doc) override;
    void OnRemoveRecapAndScoreTables(CQuorvelDoc& doc) override;
    void OnValidateFollowingBoards(CQuorvelDoc& doc) override;
    // The application's flag word as the import reads it (no user interface
    // 0x4000, quiet 0x8000, start-up over 0x800); without a source, no user
    // interface.
    void SetAppFlagsSource(std::function<std::uint32_t()> source) { m_appFlags = std::move(source); }

private:
    std::uint32_t GetAppFlags() const;
    std::function<std::uint32_t()> m_appFlags;
};
