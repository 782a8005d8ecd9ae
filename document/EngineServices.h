#pragma once
// What the document asks of the analysis engines: deal statistics, score
// table analysis and splitting, double-dummy analysis, random boards and
// score import. The engines library implements it and the application
// installs that implementation; while none is installed the built-in object
// answers as a document without engines would (tests install fakes).

#include "document/HostRole.h"

#include <QtCore/QString>

#include <array>
#include <memory>

class CPBNGame;
class CQuorvelDoc;
class CRandomBoardsDialog;

class CEngineServices : public THostRole<CEngineServices>
{
public:
    CEngineServices() = default;
    virtual ~CEngineServices();
    CEngineServices(const CEngineServices&) = delete;
    CEngineServices& operator=(const CEngineServices&) = delete;

    // ---- Deal statistics ----
    // The 20 deal statistics of the document's boards: mean high-card
    // points, balanced hands, voids, singletons and long suits, each for
    // North, East, South and West. The base: all zero.
    virtual void ComputeDealStatistics(CQuorvelDoc& doc, std::array<double, 20>& stats);
    // The text of the Deal Set Statistics report of the document's boards.
    // The base: none (empty).
    virtual QString FormatDealSetStatistics(CQuorvelDoc& doc);

    // ---- Score tables ----
    // The score-table analysis (the document caches it): whether the tables
    // span several sections, and the result, whether the matchpoints run
    // across the field. The base: one section, not across the field.
    virtual bool AnalyzeScoreTables(CQuorvelDoc& doc, bool& severalSections);
    // Orders one board's score table by the document's sort options, the
    // flag telling that the matchpoints run across the field. The base
    // leaves it as it is.
    virtual void SortScoreTable(CQuorvelDoc& doc, CPBNGame& game, bool acrossField);
    // Orders every board's score table. The base leaves them as they are.
    virtual void SortAllScoreTables(CQuorvelDoc& doc);
    // Moves the rows of other sections to boards of their own; true when a
    // row moved, with the current board's new index. The base: false.
    virtual bool SplitScoreTableSections(CQuorvelDoc& doc, int& newIndex);

    // ---- Double dummy and play analysis ----
    // Board > Double Dummy on the current board. Without engines: nothing.
    virtual void OnBoardDoubleDummy(CQuorvelDoc& doc);
    // Double Dummy All Boards: 1 when every board that needed a table got
    // one, 0 when cancelled or a table could not be made. Without engines
    // no table can be made: 0.
    virtual int DoubleDummyAllBoards(CQuorvelDoc& doc, bool allBoards);

    // ---- Child processes, GIB and random boards ----
    // Without engines none of these does anything: the commands are not
    // available and a batch run that asks for them fails.

    // Tools > Generate Random Boards.
    virtual void OnGenerateRandomBoards(CQuorvelDoc& doc);
    // Whether the window a command of the engines opens exists (Generate
    // Random Boards, Double Dummy, Score Table); the command is disabled
    // while it does not, rather than offered and doing nothing. Without
    // engines: none.
    virtual bool HasCommandWindow(int command);
    // The batch switch random with its count argument: appends that many
    // random boards after the last board. False fails the run.
    virtual bool RunRandomBoards(CQuorvelDoc& doc, const QString& count);
    // Runs the BigDeal dealer for count boards into a new document handed to
    // the caller (none when BigDeal is not set up). False when it failed or
    // was cancelled (the dialog's keep-running flag, when one is given).
    virtual bool RunBigDeal(CQuorvelDoc& doc, int count, CRandomBoardsDialog* dialog,
                            std::unique_ptr<CQuorvelDoc>& bigDeal);
    // Inserts board i of a run of random boards after index insertAfter,
    // numbered firstBoard + i; its deal is board i of bigDeal when that has
    // one, else dealt here. Returns the new board (null without engines).
    virtual CPBNGame* AddRandomBoard(CQuorvelDoc& doc, int i, int insertAfter, int firstBoard,
                                     const CQuorvelDoc* bigDeal);
    // The GIB commands of the Board and Debug menus (GIB Bid and Play, ...
    // All Boards, ... In Commentary, Clear Auction and Play, Clear Play)
    // and whether each is enabled.
    virtual void OnGibCommand(CQuorvelDoc& doc, int command);
    virtual bool IsGibCommandEnabled(CQuorvelDoc& doc, int command);

    // The GIB engine is bidding for the document (the board view then does
    // not mark the analysis's best cards). No engine runs here: false.
    virtual bool IsGibBidding(const CQuorvelDoc& /*doc*/) const { return false; }

    // ---- Score import ----
    // Imports a TS report or a wireless-scoring database into the boards'
    // score tables; false when the source cannot be read or nothing was
    // imported. The base (no engines): false, nothing changed.
    virtual bool ImportScoreData(CQuorvelDoc& doc, const QString& path);
    // Tools > Import Score Data: asks for the file, then imports it.
    virtual void OnImportScoreData(CQuorvelDoc& doc);
    // Board > Score Table; Tools > Remove Recap And All Score Tables; Debug >
    // Validate This And Following Boards. The base does nothing.
    virtual void OnScoreTable(CQuorvelDoc& doc);
    virtual void OnRemoveRecapAndScoreTables(CQuorvelDoc& doc);
    virtual void OnValidateFollowingBoards(CQuorvelDoc& doc);
};

using ScopedEngineServices = TScopedHostRole<CEngineServices>;
