#pragma once
// The GIB engine bids and plays the current board, or every board, into the
// board itself or as commentary: a deal file is written, the engine runs as a
// child process, and its output lines are recognised by fixed keywords and
// applied as they come. Also the Clear Auction and Play and Clear Play
// commands, and the progress and not-found dialogs as controllers over the
// windows the application makes.

#include <QtCore/QPoint>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class CChildProcess;
class CPBNGame;
class CQuorvelDoc;
class CTextStore;

// Command ids.
enum : int {
    ID_GIB_BID_PLAY = 32912,
    ID_GIB_BID_PLAY_ALL = 32917,
    ID_GIB_BID_PLAY_COMMENTARY = 33049,
    ID_CLEAR_AUCTION_PLAY = 32914,
    ID_CLEAR_PLAY = 32915,
};

// The window of the GIB progress dialog; the application makes it.
class CGibDialogWindow
{
public:
    virtual ~CGibDialogWindow();
    virtual void SetStatus(const QString& text) = 0;
    virtual void ShowUpdateLink() = 0;
    virtual void SetProgress(int position) = 0;
    virtual void SetLowPriorityChecked(bool checked) = 0;
    virtual void Close() = 0;
};

// The progress dialog: its state, and its window when one is made.
class CGibDialog
{
public:
    using WindowFactory = std::function<std::unique_ptr<CGibDialogWindow>(CGibDialog& dialog, const QString& folder)>;

    CGibDialog();
    ~CGibDialog();
    CGibDialog(const CGibDialog&) = delete;
    CGibDialog& operator=(const CGibDialog&) = delete;

    // Creation with the GIB folder: empty status, no link, the low-priority
    // choice from the profile, progress 0 (of 104).
    void Create(const QString& gibFolder);
    bool IsCreated() const { return m_bCreated; }
    // The status (when given), the mouse-move step and a pump of pending
    // events; returns running.
    bool StatusAndPump(const QString* text);
    // The progress: 52 + cards once cards are played, else 4 x calls (52
    // above 48); then a pump. Returns running.
    bool SetProgress(int calls, int cards);
    // The check box: the choice and its setting GibLowPriority at once.
    void OnLowPriority(bool checked);
    // The Stop button.
    void OnStop() { m_bRunning = false; }
    void ShowUpdateLink();
    void Close();

    // Tests and the application give the window maker.
    static void SetWindowFactory(WindowFactory factory);

    bool m_bRunning = true;
    bool m_bAllBoards = false;
    bool m_bApply = true;           // into the board; false: as commentary
    bool m_bLowPriority = false;
    bool m_bLinkShown = false;
    int m_nProgress = 0;
    QString m_strStatus;

private:
    bool m_bCreated = false;
    std::unique_ptr<CGibDialogWindow> m_pWindow;
    std::optional<QPoint> m_lastPointer;    // where the pointer was at the last pump
};

// "GIB not found in folder ..." with its explanation; modal.
class CNoGibDialog
{
public:
    // The window runs the dialog; without one the message goes to the reporter.
    using Runner = std::function<int(CNoGibDialog& dialog)>;

    explicit CNoGibDialog(const QString& folder);
    int DoModal();
    static void SetRunner(Runner runner);

    QString m_strMessage;
    QString m_strExplanation;
};

class CGibBidPlay
{
public:
    // Output keywords, in the order they are looked for.
    enum : int {
        KW_VERSION = 0,
        KW_VERSION2 = 1,
        KW_I_BID = 2,
        KW_ENTER_BID = 3,
        KW_BID_SHOWS = 4,
        KW_I_PLAY = 5,
        KW_ENTER_PLAY = 6,
        KW_RESULT = 7,
        KW_ENTER_ARGUMENT = 8,
        KW_NONE = 9,
    };

    explicit CGibBidPlay(CQuorvelDoc& doc);
    ~CGibBidPlay();

    // Bids and plays the current board: 1 to go on (a skipped board too),
    // 0 when the engine could not be found or started or the user stopped.
    int Run(CTextStore& snapshot, CGibDialog& dialog);

    static bool FindEngine(QString& folder, QString& path);
    // An integer of the current player's section of Gib.ini in the home folder.
    static int GetEngineSetting(const QString& key, int defaultValue);
    // The keyword index of a line (KW_NONE when none) and where it starts.
    static int ParseOutputLine(const QString& line, int& position);
    // Writes the deal file; the counters get the bids, the passes since the
    // last bid and the seat to call next.
    bool WriteDealFile(const QString& path, int& bids, int& passes, int& seatToCall);

    // The log text of the last run (kept only while GIB logging is on).
    QString GetLog() const { return m_strLog; }

    int m_nPhase = 0;               // 0 idle, 1 bidding, 2 playing
    // Whether the command's snapshot is on the undo stack, shared by the
    // boards of one command; null: this run's own.
    bool* m_pSnapshotPushed = nullptr;

private:
    void RecordChange(unsigned hint);
    void Log(const QString& text);
    void AddCommentary(const QString& piece);
    void StartPlay();
    bool PlayCard(const QString& card);
    bool MakeCall(QString call, int seat);
    void ExplainCall(const QString& explanation);
    void SetResult(const QString& argument);
    void UpdateViews(unsigned hint);
    void Pump();
    // Whether the board of the run has left the document while events were
    // pumped; the run then stops and touches the board no more.
    bool BoardGone();
    int HighestAuctionNote() const;

    CQuorvelDoc& m_doc;
    CPBNGame* m_pGame = nullptr;
    CTextStore* m_pSnapshot = nullptr;
    CGibDialog* m_pDialog = nullptr;
    bool m_bApply = true;
    bool m_bChanged = false;        // this run changed the document
    bool m_bPushed = false;
    bool m_bBoardGone = false;
    int m_nCalls = 0;
    int m_nCards = 0;
    int m_nPieces = 0;
    int m_nSeatToCall = 0;
    int m_nBids = 0;
    int m_nPasses = 0;
    int m_nExplain = 0;             // the Auction token the next explanation belongs to
    int m_nNextNote = 0;            // the last note number given
    QString m_strLog;
};

// The document's GIB commands and their enabling.
void RunGibCommand(CQuorvelDoc& doc, int command);
bool IsGibCommandEnabled(CQuorvelDoc& doc, int command);
// Whether GIB runs for the document and is bidding: the diagram then marks
// no card as optimal.
bool IsGibBiddingFor(const CQuorvelDoc* doc);
// The board view's engine flag (0x800000) while GIB runs: the application
// gives the setter.
void SetGibViewFlagHook(std::function<void(bool on)> hook);
