#pragma once
// The application object: the one instance theApp is the hub of the program.
// It runs start-up (the settings upgrade, the command line, the shell command
// and the batch run), shows or logs every message, holds the colour table
// and the application flags the other layers read, runs idle work, pumps
// events during long operations and ends the process with its exit code.

#include "app/BatchDocumentOps.h"
#include "app/CommandLine.h"
#include "app/RecoveryFiles.h"
#include "document/RecoveryState.h"
#include "document/EngineServices.h"
#include "engines/EngineHost.h"
#include "engines/ScoreDialogs.h"
#include "platform/FontService.h"
#include "view/Geometry.h"
#include "view/SpellQueue.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class CAppPrinterHost;
class CSpellCheck;
class CTextLayout;
class CPlayAnalysis;
class CSplashDialog;
class CUpdateCheck;
class CCommandTable;
class CQtPrintHost;
class CQVDocManager;
class CViewWidget;
class QObject;
class QWidget;
class CQuorvelDoc;
class CQuorvelView;
class CDocumentHost;
class CReporter;
class ScopedDocumentHost;
template <class Role>
class TScopedHostRole;
class CPrinterHost;
class CCommandTable;
class ScopedReporter;

// Application flags (m_dwAppFlags).
enum : std::uint32_t {
    AF_PRINTER_METRICS = 0x1,       // printer metrics are valid
    AF_LANDSCAPE = 0x2,             // landscape without a printer
    AF_COLOR = 0x4,                 // colour output without a printer
    AF_SPLASH = 0x8,                // the splash window may be shown
    AF_OPENING_RECOVERY = 0x20,     // a recovery file is being opened
    AF_KEEP_RECOVERY = 0x40,        // keep the recovery file at exit
    AF_EMBEDDED = 0x80,             // started embedded or for automation
    AF_UPDATE_TEST = 0x100,         // update-check test mode
    AF_PRINTER_DC_TRIED = 0x200,    // creating the printer context was tried
    AF_HIDDEN = 0x400,              // the main window is hidden
    AF_STARTUP_OVER = 0x800,        // start-up is over
    AF_SPELLING = 0x1000,           // spelling check switched on
    AF_MONOSPACE_CHOSEN = 0x2000,   // the monospace face has been chosen
    AF_NO_UI = 0x4000,              // no user interface: messages go to the event log
    AF_QUIET = 0x8000,              // no message for a bad /date
    AF_COLLATE = 0x10000,           // collate printed copies
    AF_RECOVERY_ARMED = 0x20000,    // the recovery-save timer is armed
    AF_RECOVERY_SUSPENDED = 0x40000,// recovery saving is suspended
};

// Message box parts beyond those of platform/Reporter.h.
enum : unsigned {
    MB_CANCELTRYCONTINUE = 0x6,
    MB_SYSTEMMODAL = 0x1000,
};
enum : int {
    IDCLOSE = 8,
    IDHELP = 9,
    IDTRYAGAIN = 10,
    IDCONTINUE = 11,
};

// String ids of the application's texts.
enum : int {
    IDS_NO_ERROR_MESSAGE_APP = 61472,   // "No error message is available."
    IDS_INTERNAL_FAILURE = 61704,       // "Internal application error."
    IDS_COMMAND_FAILURE = 61705,        // "Command failed."
    IDS_UNREGISTER_OK = 61707,
    IDS_UNREGISTER_FAILED = 61708,
};

// The application's text for a string id; empty for an unknown id.
QString LoadAppString(int id);

// What an exception escaped from, for ProcessWndProcException.
enum class EWndMessage {
    Create,             // a window being created
    Paint,              // a window being painted
    MenuCommand,        // a command from a menu or an accelerator
    ControlCommand,     // a command from a control
    Other,
};

// A worker thread that the user-interface thread waits for while it keeps
// dispatching events (update check, validation upload).
class CPumpedThread
{
public:
    CPumpedThread() = default;
    ~CPumpedThread();
    CPumpedThread(const CPumpedThread&) = delete;
    CPumpedThread& operator=(const CPumpedThread&) = delete;

    // Runs body on a new thread; its result is the thread's exit code.
    void Start(std::function<int()> body);
    bool IsFinished() const { return m_bDone.load(std::memory_order_acquire); }
    // Waits for the thread to end; returns its exit code.
    int Join();

private:
    std::thread m_thread;
    std::atomic<bool> m_bDone{false};
    int m_nExitCode = 0;
};

// Waits for the thread while dispatching events and running idle work;
// returns its exit code.
int WaitForThreadPumping(CPumpedThread& thread);

class CQuorvelApp
{
public:
    CQuorvelApp();
    ~CQuorvelApp();
    CQuorvelApp(const CQuorvelApp&) = delete;
    CQuorvelApp& operator=(const CQuorvelApp&) = delete;

    // ---- Start-up ---------------------------------------------------------

    // The arguments of the process, without the program name.
    void SetArguments(const QStringList& args) { m_args = args; }
    // StartUp and what follows it; false ends the process with ExitInstance.
    bool InitInstance();
    bool StartUp();
    // New or Open; false ends the start (the exit code says why).
    bool ProcessShellCommand(CQVCLI& cli);
    // Opens a file into the document; under no-UI a file that cannot be read
    // is logged (event 0xC00003EA) instead of shown.
    bool OpenDocumentFile(const QString& path);
    // A new document with one empty board.
    bool OnFileNew();
    // The document of this run, null before the shell command made it.
    CQuorvelDoc* GetDocument() const { return m_pDocument.get(); }
    // The board view made with the document (in every run, batch runs too:
    // a view without a window), null before the shell command made it.
    CQuorvelView* GetView() const { return m_pView.get(); }
    void CloseSplash();
    // Whether this start is a batch run (a switch of the command table given).
    bool IsBatch() const { return m_bBatch; }
    // ExitInstance leaves the document in memory (its temporary file removed)
    // because the process ends right after it.
    void SetLeaveDocumentAtExit(bool leave) { m_bLeaveDocumentAtExit = leave; }
    // The process ends while the main loop runs (Qt ends it when the
    // display's connection breaks): the windows are left to the ending
    // process, as they cannot be taken down without their display.
    void AbandonWindows();

    // ---- Main window ------------------------------------------------------

    // Whether a start without switches may show the main window (the program
    // runs on a display, or on the platform its caller chose).
    void SetWindowed(bool windowed) { m_bWindowed = windowed; }
    bool IsWindowed() const { return m_bWindowed; }
    // The document manager, the main window and the view's widget; null
    // without a main window.
    CQVDocManager* GetDocManager() const { return m_pDocManager.get(); }
    // The document manager, made when first asked for (windowed starts make
    // it at start-up; batch runs never).
    CQVDocManager& EnsureDocManager();
    QWidget* GetMainWindow() const { return m_pMainWindow.get(); }
    CViewWidget* GetViewWidget() const { return m_pViewWidget; }
    // File commands of the main window.
    bool OnFileOpen();
    int OnFileMerge();
    bool OnFileSave();
    bool OnFileSaveAs();

    // ---- Batch run --------------------------------------------------------

    // Runs the recorded switches in order; sets the exit code; always false
    // (the process ends after a batch).
    bool RunBatch(const CQVCLI& cli);
    // One switch; false fails the run.
    bool RunBatchCommand(const CQVCLI::CCommand& command);

    // ---- Settings ---------------------------------------------------------

    // The program's version ("6.0"; build and revision only when set).
    QString GetVersionString();
    // "Quorvel Version %s".
    QString GetVersionTitle();
    // Compares the stored version with the program's, deletes window layouts
    // and values of older versions, writes the current version. Returns the
    // stored version (0 when absent or ignored).
    std::uint64_t UpgradeSettings(bool ignoreStoredVersion);
    int IsAutoUpdateCheckEnabled();
    void LoadColorSettings(bool skipScoreShading);
    void ResetColors();
    void SaveColorSetting(int index);
    // The fixed-pitch face: "Courier New", else "Courier", when fontconfig
    // resolves it; empty when neither does.
    QString GetMonospaceFont();
    // Removes the program's settings as Uninstall / PreservePreferences asks.
    bool Unregister();

    // ---- The .pbn file type on the desktop ----

    // Offers once (Settings / RegPrep) to make the program the user's default
    // for PBN documents: silently over an older install's entry, after
    // asking over another program's; never without a user interface.
    void TakeFileTypeOwnership();
    // /register: the program's desktop entry becomes the user's default for
    // PBN documents; false (with a message) when it could not.
    bool RegisterFileType();
    // The unregister start: the program's entry leaves the user's defaults;
    // false (with a message) when a list could not be rewritten.
    bool UnregisterFileType();

    // ---- Messages ---------------------------------------------------------

    int AppMessageBox(const QString& text, unsigned type, int helpId = 0);
    int AppMessageBoxId(int stringId, unsigned type, int helpId = -1);
    int ReportException(const std::exception& e, unsigned type, int fallbackStringId);
    // Reports an exception that escaped event handling (null: not a standard
    // exception); returns the handler's result.
    int ProcessWndProcException(const std::exception* e, EWndMessage message);
    // The system's text for an error number; "Error code 0x%08X" above
    // 0xFFFF and "Error number %ld" otherwise when the system has none.
    static QString GetSystemErrorText(long long code);
    static QString GetLastErrorText();
    void OpenUrl(const QString& url);
    // Tests receive the URLs OpenUrl would open; null goes back to the desktop.
    static void SetOpenUrlHook(std::function<void(const QString& url)> hook);
    // "Cannot open URL" with the URL.
    void ReportUrlNotOpened(const QString& url);
    void OpenStringResourceUrl(int stringId);

    // ---- Idle, pumping, exit ----------------------------------------------

    struct CIdleCallback
    {
        void (*callback)(void* userData) = nullptr;
        void* userData = nullptr;
    };
    void AddIdleCallback(void (*callback)(void*), void* userData);
    void RemoveIdleCallback(void (*callback)(void*), void* userData);
    // True asks for more idle time.
    bool OnIdle(int count);
    // Dispatches the waiting events, then runs idle work; false when a quit
    // request was met (it is posted again for the main loop).
    bool PumpPendingMessages();
    // Frees what the application owns, in order; returns the exit code.
    int ExitInstance();

    // The background spelling check, connected by the spelling checker.
    struct CSpellIdleHooks
    {
        std::function<bool()> exists;           // the loader has built the checker
        std::function<void()> releaseLoader;    // close the loader's handle
        std::function<bool()> checkNextWord;    // one idle step; true for more
        std::function<void()> clearQueue;       // spelling is off: drop the queue
    };
    CSpellIdleHooks m_spellHooks;

    // Exit steps of later subsystems, run by ExitInstance in this order.
    enum EExitStep : int {
        EXIT_SPELL_LOADER,      // wait for the spelling loader
        EXIT_PRINTER_METRICS,   // delete the printer metrics
        EXIT_SPELL_CHECK,       // destroy the spelling checker
        EXIT_RICH_EDIT,         // delete the hidden rich-text converter
        EXIT_PLAY_ANALYSIS,     // stop the play-analysis thread
        EXIT_FONT_CACHE,        // free the font-face cache
        EXIT_TRANSLATIONS,      // delete the output-phrase translations
        EXIT_RECOVERY_MUTEX,    // release the recovery file's lock
        EXIT_STEP_COUNT,
    };
    std::array<std::function<void()>, EXIT_STEP_COUNT> m_exitHooks;

    // ---- Session recovery -------------------------------------------------

    // Claims this session's recovery file (not with RecoverySave 0).
    void InitRecoveryFile();
    // The copies left by sessions that ended abnormally, into m_recoveryFiles.
    void FindOrphanRecoveryFiles();
    // Offers the orphans before New or Open. True when the offer decided the
    // start: result true with a recovered document, false to end the program.
    bool OfferRecovery(bool& result);
    // Arms the save a moment after a change (one save per burst of changes).
    void ScheduleRecoverySave();
    // Writes this session's copy: nothing when the state is what was written
    // last (unless forced). True when the copy on disk is current; a failed
    // write keeps the timer armed, so that it is tried again.
    bool SaveRecoveryFile(bool force);
    // Makes the boards' texts for the next recovery copy in slices between
    // events, until every board's text is kept.
    void PrepareRecoveryTexts();
    // The end of the desktop session (or SIGTERM, SIGHUP): a last copy that
    // outlives the process.
    void EndSession();
    // A recovered scroll position waits for the main window to be shown.
    void SetPendingScroll(int x, int y)
    {
        m_bPendingScroll = true;
        m_ptPendingScroll = {x, y};
    }
    CRecoveryFiles m_recovery;
    bool m_bPreparingRecovery = false;   // a slice of PrepareRecoveryTexts is queued
    CRecoveryState m_lastRecoveryState;

    // ---- Members ----------------------------------------------------------

    int m_nCopies = 0;
    QString m_strMonospaceFace;
    int m_nPaperSize = 1;
    int m_nPaperWidth = 0;
    int m_nPaperLength = 0;
    std::array<std::uint32_t, 16> m_colors{};
    int m_nExitCode = 0;
    QStringList m_recoveryFiles;
    QString m_strRecoveryFile;
    int m_nRecoverySave = 5000;
    QString m_strVersion;
    std::uint32_t m_dwAppFlags = 0;
    std::vector<CIdleCallback> m_idleCallbacks;
    CBatchDocumentOps m_batchOps;

private:
    bool CanShowDialogs() const;
    int ShowMessageDialog(const QString& text, unsigned type, int helpId);
    void SetNoUI();
    // Fails a switch whose operation this version does not have yet.
    bool NotAvailable(const QString& name);
    // DDE, embedding and automation starts: Linux has no such activation,
    // and a start waiting for it would wait hidden forever.
    void RefuseShellActivation(const CQVCLI& cli);
    bool RunTitlesCommand(const CQVCLI::CCommand& command);
    // /html: the page of the document, with the options' boilerplate file.
    bool RunHtmlCommand(CQuorvelDoc& doc, const CQVCLI::CCommand& command);
    bool RunPageTextCommand(const CQVCLI::CCommand& command);
    void InstallServices();
    void RemoveServices();

    QStringList m_args;
    bool m_bBatch = false;
    bool m_bWindowed = false;
    bool m_bLeaveDocumentAtExit = false;
    // The windowed start: the main window with the view's widget, the idle
    // processing of the main loop.
    bool StartWindowed(CQVCLI& cli);
    bool CreateMainWindow();
    // "name - Quorvel" in the main window's title bar.
    void UpdateFrameTitle();
    void InstallIdleProcessing();
    std::unique_ptr<CQVDocManager> m_pDocManager;
    std::unique_ptr<QWidget> m_pMainWindow;
    CViewWidget* m_pViewWidget = nullptr;
    std::unique_ptr<QObject> m_pIdleDriver;
    // SIGTERM and SIGHUP end the session as the desktop's end does.
    std::unique_ptr<QObject> m_pSessionEndSignals;
    bool m_bSessionEnded = false;
    bool m_bPendingScroll = false;
    CPoint m_ptPendingScroll;
    void InstallSessionEndSignals();
    // ---- After the first page ----
    // Work of the windowed start that the first page does not need waits
    // until the view has painted it, and then runs from the main loop in the
    // order given. Without a window to show (hidden or failed starts), or
    // once the page has been painted, a step runs at once.
    void RunAfterFirstPaint(std::function<void()> step);
    // Runs the waiting steps now.
    void RunStepsAfterFirstPaint();
    void WatchFirstPaint();
    // The rest of the document a start read only as far as its first boards:
    // read at the first input to any window, or once the page is painted.
    void GuardPendingRead();
    void FinishStartRead();
    std::unique_ptr<QObject> m_pPendingReadGuard;
    std::vector<std::function<void()>> m_afterFirstPaint;
    std::unique_ptr<QObject> m_pFirstPaintWatch;
    bool m_bFirstPaintDone = false;
    bool m_bVersionRead = false;
    // Makes the document and its view when they do not exist yet.
    void EnsureDocument();
    // ---- Printing: the view's printer, the shell print, the print commands ----
    void InstallPrintHost();
    CQtPrintHost* GetQtPrintHost() const;
    // Prints the open document on the selected printer (print-to: the named
    // one) without asking; false when the job failed (reported).
    bool RunShellPrint(const CQVCLI& cli);
    void InstallPrintCommands(CCommandTable& commands, QWidget& frame);

    std::unique_ptr<CQuorvelDoc> m_pDocument;
    std::unique_ptr<CQuorvelView> m_pView;
    std::unique_ptr<CDocumentHost> m_pHost;
    std::unique_ptr<ScopedDocumentHost> m_pHostScope;
    std::unique_ptr<CReporter> m_pReporter;
    std::unique_ptr<ScopedReporter> m_pReporterScope;
    std::unique_ptr<CEngineServices> m_pEngines;
    std::unique_ptr<ScopedEngineServices> m_pEnginesScope;
    // The engines' host and the background play analysis.
    std::unique_ptr<CEngineHost> m_pEngineHost;
    std::unique_ptr<ScopedEngineHost> m_pEngineHostScope;
    std::unique_ptr<CPlayAnalysis> m_pPlayAnalysis;
    // The score dialogs' windows, over the main window while it exists.
    std::unique_ptr<CScoreDialogHost> m_pScoreDialogHost;
    std::unique_ptr<ScopedScoreDialogHost> m_pScoreDialogHostScope;

    // ---- Debug menu, uninstall, update check, About and splash ----
public:
    // The autofill log's path (Debug / AutofillLogPath) and whether logging
    // is on: as chosen in Debug > Autofill Logging, or, never chosen, while
    // the log file exists.
    bool EnableAutofillLog(QString& path);
    // The folder of the program and its companions (qvuninstall, qvupdate):
    // the program's own unless m_strProgramDir is set.
    QString GetProgramDirectory() const;
    QString m_strProgramDir;
    // The splash window's progress line; the window is made on the first text
    // of a windowed start that may show it.
    void ShowSplashText(const QString& text);
    CSplashDialog* GetSplash() const { return m_pSplash.get(); }
    // The debugger Debug at start-up starts: a terminal with gdb attached to
    // this process; empty when either is missing.
    static QStringList GetDebuggerCommand();
    // Whether a debugger traces this process now.
    static bool IsDebuggerAttached();
    // The diagnostic start-up dialog (Debug / DebugSplashScreen); false when
    // the start is to stop.
    bool RunDebugSplash();
    // Debug > Crash Quorvel and Hang Quorvel do what they say unless a test
    // takes them (the hook receives the command).
    static void SetDebugFaultHook(std::function<void(int command)> hook);
    [[noreturn]] static void CrashNow();
    void OnAutofillLogging();
    void OnUninstall();
    void OnCheckForUpdates();
    void OnAppAbout();
    // Edit > Options.
    void OnEditOptions();
    // The automatic check at the end of a windowed start, null when none runs.
    CUpdateCheck* GetAutoUpdateCheck() const { return m_pAutoUpdate.get(); }
private:
    void InstallDebugCommands(CCommandTable& commands);
    void StartAutoUpdateCheck();
    std::unique_ptr<CSplashDialog> m_pSplash;
    std::unique_ptr<CUpdateCheck> m_pAutoUpdate;

    // ---- Printers: the program's printer and its commands (windowed starts) ----
public:
    // The printer of the windowed program; null in batch runs.
    CAppPrinterHost* GetPrinterHost() const { return m_pPrinterHost.get(); }
private:
    // With remembered, the page of the printer found at the last start
    // stands in for it until the first page is shown.
    void InstallPrinterHost(bool remembered = false);
    void RemovePrinterHost();
    void InstallPrinterCommands(CCommandTable& commands);
    std::unique_ptr<CAppPrinterHost> m_pPrinterHost;
    std::unique_ptr<TScopedHostRole<CPrinterHost>> m_pPrinterHostScope;

    // ---- Spelling: the loader thread, the checker and its background queue ----
public:
    // Starts the thread that builds the spelling checker (below-normal
    // priority) and connects the idle hooks and the exit steps to it.
    void StartSpellCheckLoader();
    // Waits for the loader (the splash window says so); the checker's load
    // error, if any, is shown after the wait. Nothing when no loader runs.
    // The windowed start does not wait: the window paints at once, and the
    // loader's end, reported on the user-interface thread, hands the checker
    // over (the texts laid out meanwhile are checked in idle time then).
    void WaitForSpellCheckLoader();
    // The checker, null until the loader has ended and been taken over (or
    // when it could not be built).
    CSpellCheck* GetSpellCheck() const { return m_pSpellCheck.get(); }
    // Runs on the loader thread before it builds the checker (tests hold
    // the loader there to see the start without a dictionary).
    std::function<void()> m_beforeSpellLoad;
    // The dictionary archive the loader reads; empty: the one beside the
    // program.
    QString m_strSpellArchive;
    // A text layout leaves the background spelling queue (before it is
    // attached again or destroyed).
    void RemoveFromSpellQueue(CTextLayout& layout);
    CSpellQueue& GetSpellQueue() { return m_spellQueue; }
    // The user's word list changed on disk: reloaded and the page checked
    // again when spelling is on.
    void OnWordListChanged();
private:
    // Takes over what the ended loader built; its load error waits for
    // ShowSpellLoadError.
    void ReleaseSpellLoader();
    // The loader's end, reported on the user-interface thread.
    void OnSpellLoaderDone();
    // The checker's load error, once.
    void ShowSpellLoadError();
    std::thread m_spellLoader;
    // Receives the loader's report of its end on the user-interface thread;
    // a report still queued when it goes is dropped with it.
    std::unique_ptr<QObject> m_pSpellLoaderNotice;
    bool m_bSpellErrorPending = false;
    std::atomic<bool> m_bSpellLoaderDone{false};
    std::unique_ptr<CSpellCheck> m_pLoadedSpellCheck;   // written by the loader, read after its end
    std::unique_ptr<CSpellCheck> m_pSpellCheck;
    CSpellQueue m_spellQueue;
    bool m_bSpellQueueInstalled = false;
};

// The application.
extern CQuorvelApp theApp;
// The no-printer switch: set when the environment names NOPRINTER.
extern bool g_bNoPrinter;

// A version text "a.b.c.d" (at least two fields) as four 16-bit fields from
// high to low; 0 when fewer than two fields can be read.
std::uint64_t ParseVersion(const QString& text);

// The machine-wide settings file (Orvenna/Quorvel.conf in the first folder of
// XDG_CONFIG_DIRS that has one, /etc/xdg by default); empty when none exists.
QString GetMachineProfilePath();

// Folders of outside programs and images.
QString GetGibDirectory();
QString GetBigDealPath(bool withProgram);
QString GetLogoDirectory();

// Whether the right Shift key is held now (read from the X server; false on
// other platforms, Wayland among them, which tell no keys before focus).
bool IsRightShiftDown();
// Whether the X server that DISPLAY names answers.
bool CanReachXDisplay();

// The program: start-up, the run and exit. The arguments are the program's:
// Qt is given none of them but the program name.
int RunQuorvel(int argc, char** argv);
