#pragma once
// The play of a board replayed trick by trick: the cards each seat still
// holds, the thirteen tricks as rows of four cards with their notes and
// winners, the tricks won by each side, the trick in progress, the suit led
// and the seat to play next. Rebuilt from the Deal, Contract, Declarer and
// Play tags; with a validation report attached every problem of the play is
// reported (codes 501 to 509).
//
// The Play section is written in columns: column k of every row belongs to
// seat (first column seat + k) modulo 4, whoever led the trick.

#include "model/Cards.h"

#include <QtCore/QString>

#include <atomic>
#include <cstdint>

class CPBNGame;
class CValReport;
struct CCardSelection;

// What the play state reaches above the model: the main frame's message
// channel and the document's validation window. The app installs the real
// host; without one nothing is shown.
class CPlayStateHost
{
public:
    virtual ~CPlayStateHost() = default;

    // Closes the document's validation report window and stops Validate All Boards.
    virtual void CloseValidationReport() {}
    // Shows a short message: mode 1 status bar, 2 balloon, 3 status bar when
    // visible else balloon, 4 both.
    virtual void ShowMessage(const QString& /*text*/, int /*mode*/) {}

    // The installed host, or one that shows nothing.
    static CPlayStateHost& Current()
    {
        static CPlayStateHost none;
        CPlayStateHost* installed = s_installed.load(std::memory_order_acquire);
        return installed ? *installed : none;
    }
    // Installs a host (not owned); null removes it.
    static void SetCurrent(CPlayStateHost* host) { s_installed.store(host, std::memory_order_release); }

private:
    friend class ScopedPlayStateHost;
    static inline std::atomic<CPlayStateHost*> s_installed{nullptr};
};

// Installs a host for the lifetime of this object.
class ScopedPlayStateHost
{
public:
    explicit ScopedPlayStateHost(CPlayStateHost& host)
        : m_previous(CPlayStateHost::s_installed.exchange(&host))
    {
    }
    ~ScopedPlayStateHost() { CPlayStateHost::s_installed.store(m_previous); }
    ScopedPlayStateHost(const ScopedPlayStateHost&) = delete;
    ScopedPlayStateHost& operator=(const ScopedPlayStateHost&) = delete;

private:
    CPlayStateHost* m_previous;
};

class CPlayState
{
public:
    // Play status.
    enum : int {
        StatusInProgress = 0,
        StatusDealInvalid = 1,
        StatusNoLeader = 2,
        StatusComplete = 3,
    };

    // One row of the Play section.
    struct CTrick
    {
        int m_cards[4] = {CARD_NONE, CARD_NONE, CARD_NONE, CARD_NONE};  // by column; -2 an unknown small card
        int m_notes[4] = {};            // by column: note number of the card's note reference, 0 none
        int m_nWinner = -1;             // column of the winning card, -1 unknown
        std::uint8_t m_presence = 0;    // 8 column 0, 4 column 1, 2 column 2, 1 column 3: columns with a real card
    };

    // The solver's future-tricks answer for the current position.
    struct CFutureTricks
    {
        int m_nNodes = 0;
        int m_nCards = 0;       // entries used below, at most 13
        int m_suit[13] = {};
        int m_rank[13] = {};    // 2 for a two ... 14 for an ace
        int m_equals[13] = {};  // bit r set for each equivalent lower rank r
        int m_score[13] = {};
    };

    explicit CPlayState(CPBNGame* board);
    CPlayState(const CPlayState&) = delete;
    CPlayState& operator=(const CPlayState&) = delete;

    // Forgets the play: status 2, nothing known.
    void Reset(CPBNGame* board);
    // Rebuilds the whole state from the board's tags, reporting into the
    // attached report. Sets the board's "play parsed" state bit.
    void ParsePlay();
    // ParsePlay for a caller that holds the hands the board's Deal gives, by
    // seat (N, E, S, W), as a reader does that has just read them: a
    // complete deal is taken as it stands, with no Deal text read again;
    // any other Deal is read from the board as ParsePlay reads it.
    void ParsePlay(const CCards (&dealt)[4]);
    // Takes every card named by a Play token out of the first hand (N, E, S,
    // W) that holds it.
    void RemovePlayedCards();
    // Adds a play message to the attached report: "Trick %2d: " for a trick
    // index of 0 or more, then the message.
    void ReportError(int code, const QString& message, int trickIndex);
    // "Won NS=n EW=n" when forced or when either side has won a trick.
    QString GetTricksWonText(bool force) const;
    // Shows the tricks won when they changed since they were last shown.
    void AnnounceTricksWon(bool flag);

    // Whether the selected card may be played in the current position.
    bool IsCardPlayable(const CCardSelection& selection) const;
    // Whether the solver's answer for the current position counts the card
    // among the best; asks for the answer when there is none yet.
    bool IsCardOptimal(int card);
    // Writes a playable selected card into the Play section and re-parses.
    bool OnCardSelected(const CCardSelection& selection, bool flag);

    // Asks the background analysis to solve the current position.
    bool StartAnalysis();
    // Stops the background analysis and waits for it.
    static void StopAnalysis();

    // The process-wide play-change counter: it grows with every ParsePlay.
    static std::uint32_t GetPlayChangeCount() { return s_playChangeCount.load(std::memory_order_acquire); }

    int m_bPlus = 0;                // a "+" token occurs in the Play section
    QString m_strContract;          // the Contract tag, or the contract from the auction
    QString m_strDeclarer;          // the Declarer tag, or the declarer from the auction
    CPBNGame* m_pBoard = nullptr;   // the board that owns the state
    CValReport* m_pReport = nullptr;    // set only while the board is validated
    CCards m_hands[4];              // the cards each seat still holds
    CTrick m_tricks[13];
    int m_nTricksWon[2] = {};       // by side NS, EW
    int m_nTricksAnnounced[2] = {-1, -1};   // the counts last shown to the user
    int m_nOpeningLeader = -1;      // the seat that should lead the first trick
    int m_nFirstColumnSeat = -1;    // the seat of column 0
    int m_nSuitLed = -1;            // suit led to the trick in progress, -1 none
    int m_nCurrentTrick = -1;       // trick in progress (13 when all are complete), -1 unknown
    int m_nNextPlayer = -1;         // seat to play next, -1 unknown or play complete
    int m_nStatus = StatusNoLeader;
    int m_nAnalysisState = 0;       // 1: m_solverResult belongs to the current position
    CFutureTricks m_solverResult;

private:
    // The column that leads a row: the winner of the row before, or for the
    // first row the opening leader's column; -1 when unknown.
    void ParsePlayWith(const CCards (*dealt)[4]);
    // Reads the hands from the board's Deal into m_hands; false when the
    // Deal does not split into hands or fails the checks of a playable deal.
    bool ReadDealtHands();
    int LeaderColumn(int row) const;
    // Token index of each cell as the last parse read it, -1 for cells past
    // the last token; "*" tokens take no cell, so cells and tokens can differ.
    int TokenIndexOfCell(int row, int column) const;
    void WalkPlay(const CCards (&startHands)[4], int trump);
    void OrderAndNextPlayer();

    int m_tokenOfCell[13][4] = {};
    int m_nCellsRead = 0;           // cells the last walk took from tokens
    int m_nTokensRead = 0;          // tokens of the Play section at the last walk

    static inline std::atomic<std::uint32_t> s_playChangeCount{0};
};

// CPBNGame::DeriveResultAndScore for a reader that holds the hands the
// board's Deal gives, by seat (N, E, S, W), as it read them: the play is
// replayed from them rather than from the Deal's text. Null: the Deal is read.
void DeriveResultAndScore(CPBNGame& board, int tricksPlaced, const CCards (*dealt)[4]);
