#pragma once
// Random boards: the internal dealer, the outside BigDeal dealer run as a
// child process, the making of each new board, the Generate Random Boards
// command and the batch switch random.

#include "document/HandRecordTitles.h"

#include <QtCore/QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class CPBNGame;
class CQuorvelDoc;

// ---- The internal dealer ----

// The number of positions the shuffle draws from for position i (1 to 51).
// Every order of the pack is possible only with i + 1; the seam lets tests
// show that a weaker bound is caught.
using ShuffleBoundFn = int (*)(int i);

// Puts the 52 card codes in random order: an inside-out shuffle, position p
// drawn uniformly below bound(i) (i + 1 when null) for i = 1 to 51.
void ShuffleCardCodes(std::array<int, 52>& codes, ShuffleBoundFn bound = nullptr);
// Deals a shuffled pack: the card at position j goes to the seat j + 1
// places after the dealer. seatOfCard is indexed by card code.
void DealRandomCards(int dealer, std::array<std::uint8_t, 52>& seatOfCard, ShuffleBoundFn bound = nullptr);
// A random deal as PBN deal text, starting with the dealer's hand.
QString MakeRandomDealText(int dealer, ShuffleBoundFn bound = nullptr);

// Whether a Deal value holds four hands of 13 known cards, all 52 distinct.
bool IsCompleteDealText(const QString& deal);

// Dealer (0 North ... 3 West) and vulnerability ("None", "NS", "EW", "All")
// of a board number by the standard cycle; any number, also 0 or negative.
int DealerOfBoard(long long number);
QString VulnerabilityOfBoard(long long number);

// ---- The Generate Random Boards dialog ----

// What the command needs of its dialog; the application's dialog implements
// it (tests pass fakes). Modeless while the boards are made: the command
// polls keepRunning, which its Cancel clears.
class CRandomBoardsDialog
{
public:
    virtual ~CRandomBoardsDialog();

    // Shows the dialog with the generator line; 1 when the user starts the
    // run, anything else when the dialog was closed without one.
    virtual int RunModeless(const QString& generatorLine) = 0;
    virtual void SetStatus(const QString& text) = 0;
    virtual void SetProgressRange(int count) = 0;
    virtual void StepProgress() = 0;
    // The run has ended: the dialog goes.
    virtual void Finish() = 0;
    // The generator line (control 1212); solving a new board double dummy
    // shows its status there.
    virtual void SetGeneratorText(const QString& /*text*/) {}

    int m_nNumBoards = 36;          // 1-20000
    int m_nFirstBoard = 1;          // 1 or more
    bool m_bGenerateDDA = false;
    bool m_bGenerateSetID = true;
    CHandRecordTitles m_titles;
    bool m_bHRLayout = false;
    bool m_bShowEachBoard = true;
    bool m_bSetCloaked = false;
    // Cleared by Cancel; also the double-dummy runs' keep-running flag.
    std::atomic<int> m_bKeepRunning{1};
};

// ---- The commands (the document's members of these names) ----

// The generator line the dialog shows before a run: BigDeal's stored version
// or creation date, or our own version title. Empty when the user declined
// to go on without a BigDeal program that is set but missing.
QString GetRandomBoardsGeneratorLine(bool* useBigDeal);
bool RunBigDeal(CQuorvelDoc& doc, int count, CRandomBoardsDialog* dialog, std::unique_ptr<CQuorvelDoc>& bigDeal);
// Adds board i of a run (see CEngineServices::AddRandomBoard); a board dealt
// here names versionTitle as its generator, the application's version title
// when none is given.
CPBNGame* AddRandomBoard(CQuorvelDoc& doc, int i, int insertAfter, int firstBoard, const CQuorvelDoc* bigDeal,
                         const QString* versionTitle = nullptr);
void OnGenerateRandomBoards(CQuorvelDoc& doc, CRandomBoardsDialog& dialog);
bool RunRandomBoardsBatch(CQuorvelDoc& doc, const QString& countText);

// BigDeal's configuration file text for this user: "[BigDeal]", the
// formats, and the owner line host\login=S-1-22-1-uid.
QByteArray MakeBigDealConfig();
// The creation time of a file (its modification time where the file system
// keeps none) as the 8 bytes of a FILETIME: 100 ns steps since 1601,
// little-endian. Empty when the file cannot be read.
QByteArray GetFileTimeBytes(const QString& path);
