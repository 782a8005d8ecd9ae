#include "app/QuorvelApp.h"
#include "app/IdleInput.h"

#include "editing/SpellCheck.h"

#include "app/AppDocumentHost.h"
#include "app/AppEngineHost.h"
#include "app/AppPrinterHost.h"
#include "app/DocManager.h"
#include "app/GibWindow.h"
#include "app/CommandTable.h"
#include "app/EventLog.h"
#include "app/FileTypes.h"
#include "app/Help.h"
#include "app/MainFrame.h"
#include "app/PrintSetupDialog.h"
#include "app/Printers.h"
#include "app/QVApplication.h"
#include "app/QtPrintHost.h"
#include "app/SessionEndSignals.h"
#include "app/ViewWidget.h"
#include "editing/EditBoardDlg.h"
#include "editing/EditingView.h"
#include "editing/EditorDeal.h"
#include "app/UpdateCheck.h"
#include "app/dialogs/AboutDialogs.h"
#include "app/dialogs/DDAAnalysisDialog.h"
#include "app/dialogs/InstallDialogs.h"
#include "app/dialogs/NoGibDialog.h"
#include "app/dialogs/ScoreTableDialog.h"
#include "app/dialogs/SourceDialog.h"
#include "app/dialogs/ValReportDialog.h"
#include "widgets/KitServices.h"
#include "document/LoadText.h"
#include "document/PageLayoutCommands.h"
#include "document/PrefetchedText.h"
#include "document/PrinterHost.h"
#include "document/QuorvelDoc.h"
#include "engines/Engines.h"
#include "engines/GibBidPlay.h"
#include "engines/PlayAnalysisThread.h"
#include "model/TextHelpers.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"
#include "platform/Format.h"
#include "platform/FontService.h"
#include "platform/Profile.h"
#include "platform/Reporter.h"
#include "platform/SignalCleanup.h"
#include "publish/HtmlDocument.h"
#include "view/DrawText.h"
#include "view/QuorvelView.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QAccessible>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QStyle>
#include <QtPrintSupport/QPrinter>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

bool g_bNoPrinter = false;
CQuorvelApp theApp;

namespace {

const QString kSettings = QStringLiteral("Settings");

// The most a page-text file (/lptext, /tbtext) may hold: the text of one
// page's box, far below this.
constexpr qint64 kMaxPageTextFileSize = qint64(1) << 20;

// The file exception for a failed open of path, from errno.
CFileException OpenError(int err, const QString& path)
{
    return err != 0 ? CFileException::FromErrno(err, path)
                    : CFileException(CFileException::genericException, 0, path);
}

} // namespace

CQuorvelApp::CQuorvelApp()
{
    ResetColors();
    // A start without a display is like one from a station nobody sits at:
    // every message goes to the event log from the first one on.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        m_dwAppFlags |= AF_NO_UI;
    if (qEnvironmentVariableIsSet("NOPRINTER"))
        g_bNoPrinter = true;
    m_batchOps = CBatchDocumentOps::Default();
    // The font faces go while Qt and the font service still exist.
    m_exitHooks[EXIT_FONT_CACHE] = &CDrawText::FreeFontFaceCache;
    // No solver thread outlives the exit: the solver frees its memory when
    // the process ends.
    m_exitHooks[EXIT_PLAY_ANALYSIS] = &CEngines::StopSolverThreads;
}

namespace {

// The windows left to an ending process: held where the leak check still
// finds them, and never destroyed.
struct CAbandoned
{
    QWidget* window = nullptr;
    CQuorvelView* view = nullptr;
    CQuorvelDoc* document = nullptr;
} g_abandoned;

} // namespace

void CQuorvelApp::AbandonWindows()
{
    g_abandoned.window = m_pMainWindow.release();
    g_abandoned.view = m_pView.release();
    g_abandoned.document = m_pDocument.release();
}

CQuorvelApp::~CQuorvelApp()
{
    // A start that ended without ExitInstance still waits for its loader.
    if (m_spellLoader.joinable())
        m_spellLoader.join();
    m_pSpellLoaderNotice.reset();
    // ---- Printers ----
    RemovePrinterHost();
    m_pIdleDriver.reset();
    m_pSessionEndSignals.reset();
    m_pMainWindow.reset();
    m_pView.reset();
    m_pDocument.reset();
    RemoveServices();
}

void CQuorvelApp::InstallServices()
{
    if (!m_pHost) {
        m_pHost = std::make_unique<CAppDocumentHost>(*this);
        m_pHostScope = std::make_unique<ScopedDocumentHost>(*m_pHost);
    }
    if (!m_pReporter) {
        m_pReporter = std::make_unique<CAppReporter>(*this);
        m_pReporterScope = std::make_unique<ScopedReporter>(*m_pReporter);
    }
    if (!m_pEngines) {
        auto engines = std::make_unique<CEngines>();
        // The score import reads the no-UI, quiet and start-up flags.
        engines->SetAppFlagsSource([this] { return m_dwAppFlags; });
        m_pEngines = std::move(engines);
        m_pEnginesScope = std::make_unique<ScopedEngineServices>(*m_pEngines);
        // ---- Child processes, GIB and random boards ----
        // While GIB runs for the document the board view keeps its hover popup.
        SetGibViewFlagHook([this](bool on) {
            if (!m_pView)
                return;
            if (on)
                m_pView->m_viewFlags |= VF_KEEP_HOVER;
            else
                m_pView->m_viewFlags &= ~std::uint32_t(VF_KEEP_HOVER);
        });
    }
    if (!m_pEngineHost) {
        m_pEngineHost = std::make_unique<CAppEngineHost>(*this);
        m_pEngineHostScope = std::make_unique<ScopedEngineHost>(*m_pEngineHost);
    }
    if (!m_pPlayAnalysis) {
        m_pPlayAnalysis = std::make_unique<CPlayAnalysisThread>();
        CPlayAnalysis::SetCurrent(m_pPlayAnalysis.get());
    }
}

void CQuorvelApp::RemoveServices()
{
    SetGibViewFlagHook({});
    if (m_pPlayAnalysis) {
        CPlayAnalysis::SetCurrent(nullptr);
        m_pPlayAnalysis.reset();
    }
    m_pEnginesScope.reset();
    m_pEngines.reset();
    m_pEngineHostScope.reset();
    m_pEngineHost.reset();
    m_pReporterScope.reset();
    m_pReporter.reset();
    m_pHostScope.reset();
    m_pHost.reset();
}

void CQuorvelApp::SetNoUI()
{
    m_dwAppFlags |= AF_NO_UI;
    CSyslogSink::SetEcho(true);
}

bool CQuorvelApp::InitInstance()
{
    m_dwAppFlags |= AF_SPLASH;
    bool started = false;
    try {
        started = StartUp();
    } catch (const std::exception& e) {
        m_nExitCode = 1;
        try {
            ReportException(e, MB_ICONERROR, IDS_INTERNAL_FAILURE);
        } catch (...) {
            std::fputs("Quorvel: start-up failed\n", stderr);
        }
    } catch (...) {
        m_nExitCode = 1;
        try {
            AppMessageBoxId(IDS_INTERNAL_FAILURE, MB_ICONERROR);
        } catch (...) {
            std::fputs("Quorvel: start-up failed\n", stderr);
        }
    }
    m_dwAppFlags |= AF_STARTUP_OVER;
    CloseSplash();
    // A start that shows no page does what waited for the page at once.
    if (!started || !m_pMainWindow || !m_pMainWindow->isVisible())
        RunStepsAfterFirstPaint();
    // The automatic update check belongs to starts that show the main window.
    if (started)
        StartAutoUpdateCheck();
    return started;
}

bool CQuorvelApp::StartUp()
{
    InstallServices();

    // The pre-scan: these take effect before anything else is read.
    const CPreScan scan = PreScanCommandLine(m_args);
    if (scan.noUI)
        m_dwAppFlags |= AF_NO_UI;
    if (scan.quiet)
        m_dwAppFlags |= AF_QUIET;
    if (scan.collate)
        m_dwAppFlags |= AF_COLLATE;
    m_nCopies = scan.copies;
    // The diagnostic start-up dialog, before anything else is read; a start
    // without a display (batch runs) has nobody to show it to.
    if (m_bWindowed && CProfile::GetInt(QStringLiteral("Debug"), QStringLiteral("DebugSplashScreen"), 0) != 0
        && !RunDebugSplash()) {
        m_nExitCode = 0;
        return false;
    }

    // Holding the right Shift key during start-up treats the stored version
    // as absent. The clean-up and the values written back at every start
    // reach the settings file in one write, and only when they change it.
    CProfileWriteGroup settingsWrite;
    const std::uint64_t storedVersion = UpgradeSettings(IsRightShiftDown());
    m_nRecoverySave = CProfile::GetInt(kSettings, QStringLiteral("RecoverySave"), 5000);
    CProfile::WriteInt(kSettings, QStringLiteral("RecoverySave"), m_nRecoverySave);
    settingsWrite.End();
    if (CProfile::GetInt(kSettings, QStringLiteral("SpellCheck"), 1) != 0)
        m_dwAppFlags |= AF_SPELLING;

    CQVCLI cli;
    ParseCommandLine(cli, m_args);
    m_bBatch = !cli.m_commands.empty();
    if (m_bBatch) {
        m_dwAppFlags |= AF_HIDDEN;
        // A batch run ended by a signal stops what it started and removes its
        // temporary files, from its first step on.
        CSignalCleanup::Install();
    }
    if (!cli.m_bShowSplash || m_bBatch)
        m_dwAppFlags &= ~AF_SPLASH;
    // Without a user interface nobody reads the system log: each entry is
    // copied to standard error.
    CSyslogSink::SetEcho((m_dwAppFlags & AF_NO_UI) != 0 || m_bBatch);
    if (cli.m_bRunEmbedded || cli.m_bRunAutomated)
        m_dwAppFlags |= AF_EMBEDDED;

    // ---- Shell commands: the .pbn file type, DDE, embedding, automation ----
    if (cli.m_bRunEmbedded || cli.m_bRunAutomated || cli.m_nShellCommand == CCommandLineInfo::FileDDE
        || cli.m_nShellCommand == CCommandLineInfo::FileDDENoShow) {
        RefuseShellActivation(cli);
        m_nExitCode = 1;
        return false;
    }
    // The first start, or the first after a version older than 5.1.3, offers
    // to take the file type over.
    if (cli.m_nShellCommand != CCommandLineInfo::AppUnregister && storedVersion < ParseVersion(QStringLiteral("5.1.3")))
        TakeFileTypeOwnership();
    if (cli.m_nShellCommand == CCommandLineInfo::AppRegister || cli.m_nShellCommand == CCommandLineInfo::AppUnregister) {
        if (cli.m_nShellCommand == CCommandLineInfo::AppUnregister) {
            // The program's default for PBN documents goes; the start is
            // marked embedded so that no confirmation follows (the uninstaller
            // runs it).
            if (!UnregisterFileType())
                m_nExitCode = 1;
            cli.m_bRunEmbedded = true;
        }
        m_nCopies = 0;
        return ProcessShellCommand(cli);
    }

    // ---- Printing: the shell's print and print-to run hidden, as a batch ----
    const bool shellPrint = cli.m_nShellCommand == CCommandLineInfo::FilePrint
        || cli.m_nShellCommand == CCommandLineInfo::FilePrintTo;
    if (shellPrint)
        m_dwAppFlags = (m_dwAppFlags | AF_HIDDEN) & ~std::uint32_t(AF_SPLASH);
    if (!cli.m_shellSwitches.isEmpty() && !shellPrint) {
        NotAvailable(cli.m_shellSwitches.front());
        m_nExitCode = 1;
        return false;
    }
    if (!m_bBatch && !shellPrint) {
        if (!m_bWindowed) {
            std::fputs("Quorvel needs a display; use batch switches such as /save.\n", stderr);
            m_nExitCode = 1;
            return false;
        }
        return StartWindowed(cli);
    }
    // A batch run takes exactly what it was given: an argument that no switch
    // and no document takes is a mistake to name, not to skip.
    if (!cli.m_strays.isEmpty()) {
        AppMessageBox(FormatString(u"Command line: unexpected argument \"%s\"", cli.m_strays.front()), MB_ICONERROR);
        m_nExitCode = 1;
        return false;
    }

    if (cli.m_nShellCommand != CCommandLineInfo::FilePrint && cli.m_nShellCommand != CCommandLineInfo::FilePrintTo)
        m_nCopies = 0;
    if (!ProcessShellCommand(cli))
        return false;
    m_dwAppFlags |= AF_HIDDEN;
    return RunBatch(cli);
}

// ---- The windowed start ----

namespace {

// A windowed start that opens a document has its text decoded on a thread of
// its own while the window is made.
void StartDocumentPrefetch(const CQVCLI& cli)
{
    // Only a start that opens one document, and only a text the document
    // keeps decoded as a whole: the open takes the text when it finds the
    // same file unchanged, and decodes the file itself otherwise.
    if (cli.m_nShellCommand != CCommandLineInfo::FileOpen || cli.m_strFileName.isEmpty() || !cli.m_strays.isEmpty()
        || MayHoldRecords(cli.m_strFileName))
        return;
    CPrefetchedText::Start(QFileInfo(cli.m_strFileName).absoluteFilePath(),
                           KeptTextPieceBytes(CQuorvelDoc::kLoadPieceBytes));
}

// The font files the last windowed start used for its first page, read
// ahead while this start makes its window: one entry a key, "index,symbol
// encoding,drawn,path".
const QString kStartFonts = QStringLiteral("StartFonts");

std::vector<CFontFileUse> RememberedStartFonts()
{
    std::vector<CFontFileUse> files;
    const int count = std::clamp(CProfile::GetInt(kStartFonts, QStringLiteral("Count"), 0), 0, 64);
    for (int i = 0; i < count; ++i) {
        const QString entry = CProfile::GetString(kStartFonts, QStringLiteral("File%1").arg(i + 1));
        const QStringList parts = entry.split(QLatin1Char(','));
        if (parts.size() < 4)
            continue;
        bool ok = false;
        const int index = parts[0].toInt(&ok);
        const QString path = entry.section(QLatin1Char(','), 3);
        if (!ok || index < 0 || path.isEmpty())
            continue;
        files.push_back(CFontFileUse{path, index, parts[1] == u"1", parts[2] == u"1"});
    }
    return files;
}

// Remembers the font files this start has used so far, when they differ
// from those remembered.
void RememberStartFonts(const std::vector<CFontFileUse>& before)
{
    std::vector<CFontFileUse> used = FontFilesUsed();
    if (used.size() > 64)
        used.resize(64);
    if (used == before)
        return;
    CProfileWriteGroup write;
    CProfile::WriteInt(kStartFonts, QStringLiteral("Count"), int(used.size()));
    for (std::size_t i = 0; i < used.size(); ++i) {
        const CFontFileUse& file = used[i];
        CProfile::WriteString(kStartFonts, QStringLiteral("File%1").arg(i + 1),
                              QStringLiteral("%1,%2,%3,%4")
                                  .arg(file.m_nIndex)
                                  .arg(file.m_bSymbolEncoding ? 1 : 0)
                                  .arg(file.m_bDrawn ? 1 : 0)
                                  .arg(file.m_strPath));
    }
}

} // namespace

bool CQuorvelApp::StartWindowed(CQVCLI& cli)
{
    // ---- Before the start's threads ----
    // The accessibility bridge asks the session bus for the accessibility
    // bus (without a session bus, the bus library forks the process to
    // launch one), and the first image read from a file loads Qt's image
    // format plugins. Both wait while the threads below fault in memory:
    // done first, they take what they take in a bare window.
    QAccessible::isActive();
    QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    // ---- Fonts: the files the last start's first page used are read while
    // the window is made ----
    const std::vector<CFontFileUse> startFonts = RememberedStartFonts();
    PreloadFontFiles(startFonts);
    // ---- The document named: decoded while the window is made ----
    StartDocumentPrefetch(cli);
    const struct CPrefetchEnd {
        ~CPrefetchEnd() { CPrefetchedText::Drop(); }
    } prefetchEnd;
    // ---- Printers: the printer is chosen before the document lays out; the
    // page it had at the last start stands in until the page is shown ----
    InstallPrinterHost(true);
    // ---- Spelling: the dictionary loads while the window is made ----
    if (!(m_dwAppFlags & AF_EMBEDDED))
        StartSpellCheckLoader();
    // The document manager with its recent-file list (15 entries).
    EnsureDocManager();
    // The document, the main frame and the board view.
    EnsureDocument();
    if (!CreateMainWindow())
        return false;
    // The printer a remembered page stood in for is loaded once the page is
    // shown; a page that differs from the printer's is laid out again, as
    // View > Refresh lays it out, in a window sized as it would have been.
    RunAfterFirstPaint([this] {
        if (!m_pPrinterHost || !m_pPrinterHost->FinishStartUp())
            return;
        if (auto* frame = dynamic_cast<CMainFrame*>(m_pMainWindow.get()))
            frame->FitDefaultSizeToPage();
        if (m_pView)
            m_pView->OnViewRefresh();
    });
    // The settings the start changes (the recent files, the fonts the page
    // used) reach the file in one write once the page is shown, or when the
    // start ends without showing it.
    auto settingsWrite = std::make_shared<CProfileWriteGroup>();
    // A start without switches takes at most the one document it names.
    if (!cli.m_strays.isEmpty()) {
        AppMessageBox(FormatString(u"Command line: unexpected argument \"%s\"", cli.m_strays.front()), MB_ICONERROR);
        m_nExitCode = 1;
        return false;
    }
    m_nCopies = 0;
    // ---- Session recovery: the copies left behind, this session's file ----
    if (!(m_dwAppFlags & (AF_NO_UI | AF_HIDDEN | AF_EMBEDDED))) {
        InstallSessionEndSignals();
        FindOrphanRecoveryFiles();
        InitRecoveryFile();
    }
    if (!ProcessShellCommand(cli))
        return false;
    // The session ended while the start asked its questions.
    if (m_bSessionEnded)
        return false;
    if (m_dwAppFlags & AF_HIDDEN)
        return true;
    // The fixed-pitch face is resolved once the page is shown, and the font
    // files the page used are remembered for the next start.
    RunAfterFirstPaint([this, startFonts, settingsWrite] {
        RememberStartFonts(startFonts);
        settingsWrite->End();
        GetMonospaceFont();
    });
    InstallIdleProcessing();
    m_pMainWindow->show();
    if (m_pViewWidget)
        m_pViewWidget->setFocus(Qt::OtherFocusReason);
    // The dictionary is not waited for: the loader reports its end to the
    // main loop, which hands the checker over and checks the texts laid out
    // meanwhile in idle time.
    if (m_bPendingScroll && m_pDocument && m_pHost) {
        m_bPendingScroll = false;
        m_pHost->RestoreScrollPosition(*m_pDocument, m_ptPendingScroll.x, m_ptPendingScroll.y);
    }
    return true;
}

// ---- After the first page ----

namespace {

// Notes the first paint of the view's viewport and calls back from the main
// loop once that paint is done and on the screen.
class CFirstPaintWatch : public QObject
{
public:
    explicit CFirstPaintWatch(std::function<void()> painted) : m_painted(std::move(painted)) {}

    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !m_bSeen) {
            m_bSeen = true;
            QTimer::singleShot(0, this, [this] { m_painted(); });
        }
        return false;
    }

private:
    std::function<void()> m_painted;
    bool m_bSeen = false;
};

} // namespace

void CQuorvelApp::WatchFirstPaint()
{
    m_bFirstPaintDone = false;
    auto watch = std::make_unique<CFirstPaintWatch>([this] { RunStepsAfterFirstPaint(); });
    m_pViewWidget->viewport()->installEventFilter(watch.get());
    m_pFirstPaintWatch = std::move(watch);
}

namespace {

// Sees every event the application delivers and calls back, once, before
// the first that is the user's input reaches its window.
class CInputWatch : public QObject
{
public:
    explicit CInputWatch(std::function<void()> input) : m_input(std::move(input)) {}

    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
        case QEvent::Close:
            if (m_input) {
                // The callback may end this watch.
                const std::function<void()> input = std::move(m_input);
                m_input = nullptr;
                input();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    std::function<void()> m_input;
};

} // namespace

void CQuorvelApp::GuardPendingRead()
{
    if (m_pPendingReadGuard)
        return;
    m_pPendingReadGuard = std::make_unique<CInputWatch>([this] { FinishStartRead(); });
    QCoreApplication::instance()->installEventFilter(m_pPendingReadGuard.get());
}

void CQuorvelApp::FinishStartRead()
{
    if (m_pPendingReadGuard) {
        // Called from the watch's own filter: it goes once that returns.
        QCoreApplication::instance()->removeEventFilter(m_pPendingReadGuard.get());
        m_pPendingReadGuard.release()->deleteLater();
    }
    if (!m_pDocument || m_pDocument->FinishPendingRead())
        return;
    // The file could not be read whole (reported): a new document, as after
    // an open that failed.
    if (m_pMainWindow)
        OnFileNew();
}

void CQuorvelApp::RunAfterFirstPaint(std::function<void()> step)
{
    if (m_bFirstPaintDone || !m_pFirstPaintWatch)
        step();
    else
        m_afterFirstPaint.push_back(std::move(step));
}

void CQuorvelApp::RunStepsAfterFirstPaint()
{
    m_bFirstPaintDone = true;
    // What waited for the page works on the whole document.
    FinishStartRead();
    // A step may add another: it runs at once.
    std::vector<std::function<void()>> steps;
    steps.swap(m_afterFirstPaint);
    for (const std::function<void()>& step : steps)
        step();
}

void CQuorvelApp::InstallSessionEndSignals()
{
    if (m_pSessionEndSignals)
        return;
    m_pSessionEndSignals = std::make_unique<CSessionEndSignals>([this] {
        m_bSessionEnded = true;
        EndSession();
        QCoreApplication::exit(0);
    });
}

CQVDocManager& CQuorvelApp::EnsureDocManager()
{
    if (!m_pDocManager)
        m_pDocManager = std::make_unique<CQVDocManager>(*this);
    return *m_pDocManager;
}

bool CQuorvelApp::CreateMainWindow()
{
    if (m_pMainWindow)
        return true;
    auto frame = std::make_unique<CMainFrame>([this] { return m_pDocument.get(); });
    m_pView->SetPagesOnDemand(false);
    m_pViewWidget = new CViewWidget(*m_pView, frame.get());
    WatchFirstPaint();
    // The view's short messages ("Zoom=75%") go to the status bar.
    m_pViewWidget->m_onStatusText = [frame = frame.get()](const QString& text) {
        frame->ShowMessage(text, CMainFrame::MSG_STATUS);
    };
    frame->SetViewWidget(m_pViewWidget);
    // ---- View commands ----
    // Full screen fills this window; the font dialog belongs to it.
    if (auto* editing = dynamic_cast<CEditingView*>(m_pView.get()))
        editing->SetFrameWindow(frame.get());
    m_pViewWidget->m_onTimer = [this](int id) {
        if (m_pView)
            m_pView->OnTimer(id);
    };
    frame->SetSaveHandler([this] { return OnFileSave(); });
    // ---- Hover popups and context menus ----
    // The view's context menus take their labels and states from the
    // command table; a choice runs once the menu has closed, as a menu
    // command; the frame keeps the note that a menu was opened.
    if (auto* editing = dynamic_cast<CEditingView*>(m_pView.get())) {
        CMainFrame* owner = frame.get();
        editing->m_menuServices.itemText = [](int menu, int id, bool withParent) {
            return FindMenuItemText(menu, id, withParent);
        };
        editing->m_menuServices.commandState = [owner](int id, bool& checked) {
            CCommandTable& table = owner->Commands();
            QAction* action = table.Action(id);
            if (!action)
                return false;
            table.UpdateAction(id);
            checked = action->isCheckable() && action->isChecked();
            return action->isEnabled();
        };
        editing->m_menuServices.postCommand = [owner](int id) {
            QPointer<CMainFrame> guard(owner);
            QMetaObject::invokeMethod(
                owner,
                [guard, id] {
                    if (guard)
                        guard->Commands().Execute(id, ECommandSource::Menu);
                },
                Qt::QueuedConnection);
        };
        editing->m_menuServices.contextNote = [owner] { return owner->m_bContextMenu; };
        editing->m_menuServices.setContextNote = [owner](bool on) { owner->m_bContextMenu = on; };
    }

    // The file commands of the application.
    CCommandTable& commands = frame->Commands();
    const auto hasDocument = [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pDocument != nullptr); };
    // New and Open are always there (a document is never embedded here);
    // Save while there is something to save.
    const auto newOpen = [this](CCmdUI& cmdUI) {
        if (m_pDocument)
            m_pDocument->OnUpdateFileNewOpen(cmdUI);
        else
            cmdUI.Enable(true);
    };
    commands.SetHandler(
        ID_FILE_NEW,
        [this](int) {
            if (!g_pMainFrame || g_pMainFrame->SaveModified())
                OnFileNew();
        },
        newOpen);
    commands.SetHandler(ID_FILE_OPEN, [this](int) { OnFileOpen(); }, newOpen);
    commands.SetHandler(ID_FILE_MERGE, [this](int) { OnFileMerge(); }, hasDocument);
    commands.SetHandler(ID_FILE_SAVE, [this](int) { OnFileSave(); }, [this](CCmdUI& cmdUI) {
        if (m_pDocument)
            m_pDocument->OnUpdateFileSave(cmdUI);
        else
            cmdUI.Enable(false);
    });
    commands.SetHandler(ID_FILE_SAVE_AS, [this](int) { OnFileSaveAs(); }, hasDocument);
    // ---- Printing: File > Print, Print Preview and the direct print ----
    InstallPrintCommands(commands, *frame);
    // The windows' beeps, help topics and control popups.
    Kit::SetServices(Kit::CServices{
        [] { QApplication::beep(); },
        [](int context) { OpenHelp(static_cast<unsigned>(context)); },
        [](QWidget& control, const QString& topicFile) {
            ShowHelpPopup(control.objectName().toUInt(), topicFile, &control);
        }});
    // The board editor's autofill log follows the Debug settings.
    SetAutofillLogSource([this](QString& path) { return EnableAutofillLog(path); });
    InstallDialogs(*frame, [&commands](int command) { commands.Execute(command, ECommandSource::Control); });
    // View > Source: the text as loaded; View > New PBN: as it would be saved.
    commands.SetHandler(ID_VIEW_SOURCE, [this](int) {
        CQuorvelDoc* doc = m_pDocument.get();
        if (!doc)
            return;
        const bool made = SourceWindows::Window(CSourceDialog::MODE_SOURCE) == nullptr;
        CSourceDialog& window = SourceWindows::Ensure(CSourceDialog::MODE_SOURCE);
        if (made) {
            std::vector<int> offsets;
            QStringList labels;
            for (const CGameData& data : doc->m_gameData) {
                offsets.push_back(data.m_nOffset);
                labels.append(data.m_strLabel.Text());
            }
            const QString path = doc->GetPathName();
            window.SetBoardText(&doc->m_strLoadedText, offsets, labels,
                                path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(path).fileName());
        }
        const int current = doc->m_nCurGame;
        window.SelectBoardByName(current >= 0 && current < int(doc->m_gameData.size())
                                     ? doc->m_gameData[std::size_t(current)].m_strLabel.Text()
                                     : QString());
        window.show();
        window.raise();
        window.activateWindow();
    }, hasDocument);
    commands.SetHandler(ID_VIEW_NEW_PBN, [this](int) {
        CQuorvelDoc* doc = m_pDocument.get();
        if (!doc)
            return;
        // A new window, or one hidden since, is filled with the text of now.
        const bool stale = SourceWindows::State(CSourceDialog::MODE_NEW_PBN) != 2;
        CSourceDialog& window = SourceWindows::Ensure(CSourceDialog::MODE_NEW_PBN);
        if (stale)
            doc->RefreshSourceView(true);
        window.SelectBoard(doc->m_nCurGame);
        window.show();
        window.raise();
        window.activateWindow();
    }, hasDocument);
    // The recent files: each entry shows as "&n path" and opens its file.
    commands.SetHandler(
        ID_FILE_MRU_FIRST, ID_FILE_MRU_LAST,
        [this](int id) {
            const QString path = m_pDocManager ? m_pDocManager->GetRecentFiles().GetEntry(id - ID_FILE_MRU_FIRST)
                                                : QString();
            if (!path.isEmpty() && !OpenDocumentFile(path) && !QFileInfo::exists(path)) {
                m_pDocManager->GetRecentFiles().Remove(id - ID_FILE_MRU_FIRST);
                m_pDocManager->GetRecentFiles().WriteList();
            }
        },
        [this](CCmdUI& cmdUI) {
            const int entry = cmdUI.m_nID - ID_FILE_MRU_FIRST;
            const CRecentFileList* list = m_pDocManager ? &m_pDocManager->GetRecentFiles() : nullptr;
            const bool present = list && entry < list->GetCount();
            cmdUI.Enable(present);
            if (present)
                cmdUI.SetText(list->GetMenuText(entry));
        });

    // ---- Printers ----
    InstallPrinterCommands(commands);
    // ---- Debug and Help menus: autofill log, crash, hang, update check, uninstall, About ----
    InstallDebugCommands(commands);
    commands.SetHandler(ID_EDIT_OPTIONS, [this](int) { OnEditOptions(); }, [](CCmdUI& cmdUI) { cmdUI.Enable(true); });

    // ---- Help: the help commands, F1 and context help ----
    InstallHelpCommands(commands, *frame);

    // GIB runs show their window over this one.
    InstallGibWindow(frame.get());
    // So does the Double Dummy Analysis dialog, holding the window meanwhile.
    DDAAnalysisWindows::SetOwner(CDDAWindowOwner{
        frame.get(),
        [frame = QPointer<CMainFrame>(frame.get())](std::function<void()> stop) {
            if (frame)
                frame->BeginHold(std::move(stop));
        },
        [frame = QPointer<CMainFrame>(frame.get())] {
            if (frame)
                frame->EndHold();
        },
        [this] { return GetMonospaceFont(); }});
    InstallNoGibWindow(frame.get());
    // The board editor: hands in the program's monospace face; the
    // validation report's buttons follow an editor opening and closing.
    CEditBoardDlg::SetServices(CBoardEditorServices{[this] { return GetMonospaceFont(); }, [] {
                                                        if (CValReportDialog* report = ValidationReport::Window()) {
                                                            report->UpdateButtons();
                                                            report->setEnabled(true);
                                                        }
                                                    }});
    // The score table editor and the score import's prompt.
    m_pScoreDialogHostScope.reset();
    m_pScoreDialogHost = std::make_unique<CWindowScoreDialogHost>(frame.get());
    m_pScoreDialogHostScope = std::make_unique<ScopedScoreDialogHost>(*m_pScoreDialogHost);

    m_pMainWindow = std::move(frame);
    UpdateFrameTitle();
    return true;
}

// ---- Printers ----

void CQuorvelApp::InstallPrinterHost(bool remembered)
{
    if (m_pPrinterHost)
        return;
    m_pPrinterHost = std::make_unique<CAppPrinterHost>(std::make_unique<CSystemPrinterSource>());
    m_pPrinterHostScope = std::make_unique<ScopedPrinterHost>(*m_pPrinterHost);
    m_pPrinterHost->SetStatusHandler([this](const QString& text) {
        // During start-up the splash window shows it, later the status bar.
        if (m_dwAppFlags & AF_SPLASH)
            ShowSplashText(text);
        else if (g_pMainFrame)
            g_pMainFrame->ShowMessage(text, CMainFrame::MSG_STATUS);
    });
    if (remembered)
        m_pPrinterHost->LoadRememberedPrinter();
    else
        m_pPrinterHost->LoadPrinterSettings();
    // The printer's device goes before Qt does.
    m_exitHooks[EXIT_PRINTER_METRICS] = [this] { RemovePrinterHost(); };
}

void CQuorvelApp::RemovePrinterHost()
{
    m_pPrinterHostScope.reset();
    m_pPrinterHost.reset();
}

void CQuorvelApp::InstallPrinterCommands(CCommandTable& commands)
{
    enum : int { ID_FILE_PRINT_SETUP = 57606, ID_DEBUG_NO_PRINTER = 33016 };
    commands.SetHandler(ID_FILE_PRINT_SETUP, [this](int) {
        if (m_pPrinterHost)
            RunPrintSetup(*m_pPrinterHost, m_pDocument.get(), m_pMainWindow.get());
    });
    commands.SetHandler(
        ID_DEBUG_NO_PRINTER,
        [this](int) {
            if (m_pPrinterHost)
                ToggleNoPrinter(*m_pPrinterHost, m_pDocument.get());
        },
        [](CCmdUI& cmdUI) {
            cmdUI.Enable(true);
            cmdUI.SetCheck(g_bNoPrinter ? 1 : 0);
        });
    // View > Refresh: the printer is made again before the view lays out anew.
    commands.SetHandler(
        ID_VIEW_REFRESH,
        [this](int) {
            if (m_pPrinterHost)
                m_pPrinterHost->RefreshPrinter();
            if (m_pView)
                m_pView->OnViewRefresh();
        },
        [this](CCmdUI& cmdUI) { cmdUI.Enable(m_pView != nullptr); });
}

void CQuorvelApp::UpdateFrameTitle()
{
    if (m_pMainWindow && m_pDocument)
        m_pMainWindow->setWindowTitle(GetDocumentTitle(*m_pDocument) + QStringLiteral(" - Quorvel"));
}

namespace {

// Runs the application's idle processing from the main loop: each time the
// loop is about to wait after the user did something, OnIdle runs with its
// count from 0 for as long as it asks for more, the loop waking between
// passes so that input is never held up.
class CIdleDriver : public QObject
{
public:
    explicit CIdleDriver(CQuorvelApp& app) : m_app(app)
    {
        QCoreApplication::instance()->installEventFilter(this);
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, [this] { RunIdle(); });
    }
    ~CIdleDriver() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (IsIdleInputEvent(event->type())) {
            m_bActive = true;
            m_nCount = 0;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void RunIdle()
    {
        if (!m_bActive || m_bRunning)
            return;
        m_bRunning = true;
        bool more = false;
        try {
            more = m_app.OnIdle(m_nCount++);
        } catch (...) {
            more = false;
        }
        m_bRunning = false;
        if (more) {
            if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
                dispatcher->wakeUp();
        } else {
            m_bActive = false;
        }
    }

    CQuorvelApp& m_app;
    bool m_bActive = true;
    bool m_bRunning = false;
    int m_nCount = 0;
};

} // namespace

void CQuorvelApp::InstallIdleProcessing()
{
    if (!m_pIdleDriver && QCoreApplication::instance())
        m_pIdleDriver = std::make_unique<CIdleDriver>(*this);
}

bool CQuorvelApp::OnFileOpen()
{
    return m_pDocManager && m_pDocManager->OnFileOpen();
}

int CQuorvelApp::OnFileMerge()
{
    return m_pDocManager && m_pDocument ? m_pDocManager->OnFileMerge(*m_pDocument) : 0;
}

bool CQuorvelApp::OnFileSave()
{
    const bool saved = m_pDocManager && m_pDocument && m_pDocManager->DoFileSave(*m_pDocument);
    UpdateFrameTitle();
    return saved;
}

bool CQuorvelApp::OnFileSaveAs()
{
    const bool saved = m_pDocManager && m_pDocument && m_pDocManager->OnFileSaveAs(*m_pDocument);
    UpdateFrameTitle();
    return saved;
}

bool CQuorvelApp::ProcessShellCommand(CQVCLI& cli)
{
    // A batch run never offers recovery: it neither looks for orphaned
    // recovery files nor claims one.
    bool recovered = false;
    switch (cli.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        // A copy left by a session that ended abnormally may take the place
        // of the new document; closing the offer ends the program.
        if (OfferRecovery(recovered))
            return recovered;
        if (!OnFileNew()) {
            m_nExitCode = 1;
            return false;
        }
        return true;
    case CCommandLineInfo::FileOpen:
        if (OfferRecovery(recovered))
            return recovered;
        if (!OpenDocumentFile(cli.m_strFileName)) {
            m_nExitCode = 1;
            return false;
        }
        return true;
    // ---- Shell commands: register and unregister ----
    case CCommandLineInfo::AppRegister:
        if (!RegisterFileType())
            m_nExitCode = 1;
        return false;
    case CCommandLineInfo::AppUnregister: {
        const bool removed = Unregister();
        // A failure is reported even where the confirmation is not shown.
        if (!removed || !cli.m_bRunEmbedded)
            AppMessageBoxId(removed ? IDS_UNREGISTER_OK : IDS_UNREGISTER_FAILED, removed ? MB_OK : MB_ICONERROR);
        if (!removed)
            m_nExitCode = 1;
        return false;
    }
    // ---- Printing: the shell's print and print-to ----
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
        // The program ends after printing; the exit code says whether the
        // whole job printed, not only whether the file opened.
        m_dwAppFlags |= AF_HIDDEN;
        // The saved printer is chosen before the document lays out for it.
        InstallPrinterHost();
        if (cli.m_strFileName.isEmpty()) {
            AppMessageBox(FormatString(u"Command line: /%s must be followed by a filename or other argument",
                                       cli.m_shellSwitches.value(0, QStringLiteral("p"))),
                          MB_ICONERROR);
            m_nExitCode = 1;
        } else if (!OpenDocumentFile(cli.m_strFileName) || !RunShellPrint(cli)) {
            m_nExitCode = 1;
        }
        return false;
    default:
        NotAvailable(cli.m_shellSwitches.value(0, QStringLiteral("p")));
        m_nExitCode = 1;
        return false;
    }
}

void CQuorvelApp::EnsureDocument()
{
    if (!m_pDocument)
        m_pDocument = std::make_unique<CQuorvelDoc>();
    // The view exists from the start, so that the document's updates reach it
    // while a file is read.
    if (!m_pView) {
        m_pView = std::make_unique<CEditingView>(*m_pDocument);
        // Until a main window shows it (a batch run has none), the view makes
        // pages only for an output that prints them.
        m_pView->SetPagesOnDemand(true);
        // ---- XHTML pages: the view's page commands ----
        m_pView->m_htmlCommands = MakeHtmlCommands([this](const QString& url) { OpenUrl(url); });
        // ---- Printing: the view prints through Qt's printer ----
        InstallPrintHost();
    }
}

// ---- Printing: the print host, the shell print and the print commands ----

void CQuorvelApp::InstallPrintHost()
{
    // The program's printer prints; batch runs have none (they measure on
    // the virtual printer and export PDF only).
    auto host = std::make_unique<CQtPrintHost>(
        *this, [this]() -> QPrinter* { return m_pPrinterHost ? m_pPrinterHost->GetQPrinter() : nullptr; });
    host->SetSettingsSaver([this] {
        if (m_pPrinterHost)
            m_pPrinterHost->SavePrinterSettings();
    });
    host->SetDialogTest([this] { return CanShowDialogs(); });
    host->SetPrinterPresence([this] { return m_pPrinterHost && m_pPrinterHost->HasPrinter(); });
    m_pView->SetPrintHost(std::move(host));
}

CQtPrintHost* CQuorvelApp::GetQtPrintHost() const
{
    return m_pView ? dynamic_cast<CQtPrintHost*>(&m_pView->GetPrintHost()) : nullptr;
}

bool CQuorvelApp::RunShellPrint(const CQVCLI& cli)
{
    CQtPrintHost* host = GetQtPrintHost();
    if (!host || !m_pView)
        return false;
    if (cli.m_nShellCommand == CCommandLineInfo::FilePrintTo) {
        // The printer named on the command line prints this job alone.
        std::unique_ptr<QPrinter> named;
        if (m_pPrinterHost && !cli.m_strPrinterName.isEmpty())
            named = m_pPrinterHost->MakeConfiguredPrinter(cli.m_strPrinterName);
        if (!named) {
            AppMessageBox(FormatString(u"The printer \"%s\" was not found.", cli.m_strPrinterName), MB_ICONERROR);
            return false;
        }
        host->UsePrinterForJob(std::move(named));
    }
    const bool printed = m_pView->OnFilePrint(true);
    host->UsePrinterForJob(nullptr);
    return printed;
}

void CQuorvelApp::InstallPrintCommands(CCommandTable& commands, QWidget& frame)
{
    if (CQtPrintHost* host = GetQtPrintHost())
        host->SetParentWidget(&frame);
    const auto update = [this](CCmdUI& cmdUI) {
        if (m_pView)
            m_pView->OnUpdateFilePrint(cmdUI);
        else
            cmdUI.Enable(false);
    };
    commands.SetHandler(ID_FILE_PRINT, [this](int) {
        if (m_pView)
            m_pView->OnFilePrint(false);
    }, update);
    commands.SetHandler(ID_FILE_PRINT_DIRECT, [this](int) {
        if (m_pView)
            m_pView->OnFilePrint(true);
    }, update);
    commands.SetHandler(ID_FILE_PRINT_PREVIEW, [this](int) {
        CQtPrintHost* host = GetQtPrintHost();
        if (host && m_pView)
            host->ShowPrintPreview(*m_pView);
    }, update);
}

bool CQuorvelApp::OnFileNew()
{
    EnsureDocument();
    if (!m_pDocument->OnNewDocument())
        return false;
    m_pDocument->SetPathName(QString());
    m_pView->OnInitialUpdate();
    UpdateFrameTitle();
    return true;
}

bool CQuorvelApp::OpenDocumentFile(const QString& path)
{
    CloseSplash();
    EnsureDocument();
    // A modified document is saved, or left as it is, first.
    if (g_pMainFrame && m_pMainWindow.get() == g_pMainFrame && !g_pMainFrame->SaveModified())
        return false;
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    // The file is opened once and read from that one open: a pipe or a device
    // gives its data only once.
    QFile file;
    if ((m_dwAppFlags & AF_NO_UI) && !OpenFileForReading(file, fullPath)) {
        // Nobody can be shown the failure: the event log gets it.
        const CFileException error = OpenError(errno, fullPath);
        ReportToEventLog(EVENTLOG_ERROR_TYPE, EVENT_OPEN_FAILED, {fullPath, error.GetErrorMessage()});
        return false;
    }
    // A windowed start shows the first page of a large file before the
    // file is read whole.
    const bool firstBoardsFirst = m_pFirstPaintWatch && !m_bFirstPaintDone
        && !(m_dwAppFlags & (AF_STARTUP_OVER | AF_HIDDEN | AF_EMBEDDED | AF_OPENING_RECOVERY));
    m_pDocument->ReadFirstBoardsFirst(firstBoardsFirst);
    const bool opened = m_pDocument->OnOpenDocument(fullPath, file);
    m_pDocument->ReadFirstBoardsFirst(false);
    if (m_pDocument->HasPendingRead()) {
        // A message shown while the file was read may have let the page be
        // painted already.
        if (m_bFirstPaintDone)
            FinishStartRead();
        else
            GuardPendingRead();
    }
    if (!opened) {
        // The document read nothing: the window shows a new one rather than
        // an empty document under the old name.
        if (m_pMainWindow) {
            m_pDocument->SetPathName(QString());
            OnFileNew();
        }
        return false;
    }
    m_pView->OnInitialUpdate();
    // The document's recovery copy; the document a start opens is on the
    // disk already, so its copy waits until the first page is shown.
    if (!(m_dwAppFlags & AF_OPENING_RECOVERY)) {
        if (m_dwAppFlags & AF_STARTUP_OVER)
            CAppServices::Current().SaveRecoveryFile(true);
        else
            RunAfterFirstPaint([] { CAppServices::Current().SaveRecoveryFile(true); });
    }
    // Files opened once start-up is over go on both recent lists at once.
    // The one a file manager named on the command line goes on File's list
    // too; the file manager keeps the desktop's list itself. A run without
    // a user interface and the opening of a recovery copy leave them alone.
    if (m_pDocManager) {
        if (m_dwAppFlags & AF_STARTUP_OVER)
            m_pDocManager->AddToRecentFileList(fullPath);
        else if (!(m_dwAppFlags & (AF_NO_UI | AF_OPENING_RECOVERY)))
            m_pDocManager->AddToRecentFileList(fullPath, false);
    }
    UpdateFrameTitle();
    return true;
}

bool CQuorvelApp::NotAvailable(const QString& name)
{
    AppMessageBox(FormatString(u"Command line: /%s is not available yet", name), MB_ICONERROR);
    return false;
}

bool CQuorvelApp::RunBatch(const CQVCLI& cli)
{
    CloseSplash();
    bool result = true;
    for (const CQVCLI::CCommand& command : cli.m_commands) {
        if (command.needsArg && command.arg.isEmpty()) {
            AppMessageBox(FormatString(u"Command line: /%s must be followed by a filename or other argument", command.name),
                          MB_ICONERROR);
            result = false;
            break;
        }
        // Whatever leaves an action ends the run with exit code 1, reported.
        try {
            result = RunBatchCommand(command);
        } catch (const CUserException&) {
            // The user has been told already.
            result = false;
        } catch (const std::exception& e) {
            result = false;
            try {
                ReportException(e, MB_ICONERROR, 0);
            } catch (...) {
                std::fputs("Quorvel: a batch command failed\n", stderr);
            }
        } catch (...) {
            result = false;
            try {
                AppMessageBoxId(IDS_NO_ERROR_MESSAGE_APP, MB_ICONERROR);
            } catch (...) {
                std::fputs("Quorvel: a batch command failed\n", stderr);
            }
        }
        if (!result)
            break;
    }
    if (!result)
        m_nExitCode = 1;
    return false;
}

bool CQuorvelApp::RunBatchCommand(const CQVCLI::CCommand& command)
{
    switch (command.code) {
    case CLI_COLLATE:
    case CLI_COPIES:
    case CLI_DEBUG:
        return true;
    case CLI_NOUI:
        SetNoUI();
        return true;
    default:
        break;
    }

    // Every other switch works on the document; without one the run fails
    // rather than pass having done nothing.
    CQuorvelDoc* doc = g_pDoc;
    if (!doc) {
        AppMessageBox(FormatString(u"Command line: /%s needs a document, and none is open", command.name), MB_ICONERROR);
        return false;
    }
    switch (command.code) {
    case CLI_ACBL:
        // Score import: fails when the file cannot be read or nothing was imported.
        return doc->ImportScoreData(command.arg);
    case CLI_BWS:
        if (!m_batchOps.setWirelessDatabasePath)
            return NotAvailable(command.name);
        m_batchOps.setWirelessDatabasePath(*doc, command.arg);
        return true;
    case CLI_DATE:
    case CLI_EVENT:
    case CLI_SITE:
    case CLI_SETID:
    case CLI_SETIDAUTO:
        return RunTitlesCommand(command);
    case CLI_HTBP:
        doc->m_pHtmlOptions->SetBoilerplatePath(command.arg);
        return true;
    case CLI_LAYOUT:
        if (!m_batchOps.loadLayout)
            return NotAvailable(command.name);
        return m_batchOps.loadLayout(*doc, command.arg);
    case CLI_LPTEXT:
    case CLI_TBTEXT:
        return RunPageTextCommand(command);
    case CLI_SAVE:
        // Saving writes beside the target and renames by a UTF-8 name: a name
        // that is not UTF-8 would become another file's.
        if (HasKeptBytes(command.arg)) {
            AppMessageBox(FormatString(u"Command line: /%s cannot write %s: the name is not valid UTF-8", command.name,
                                       QString::fromUtf8(EncodeFileName(command.arg))),
                          MB_ICONERROR);
            return false;
        }
        // Nobody can be asked whether another program's change may go.
        if (doc->IsChangedOnDisk(command.arg)) {
            AppMessageBox(FormatString(u"Command line: /%s did not write %s: %s", command.name, command.arg,
                                       CQuorvelDoc::ChangedOnDiskText(command.arg)),
                          MB_ICONERROR);
            return false;
        }
        return doc->OnSaveDocument(command.arg);
    case CLI_SORT:
        doc->OnSortAllBoards();
        return true;
    // ---- XHTML pages ----
    case CLI_HTML:
        return RunHtmlCommand(*doc, command);
    // ---- Child processes, GIB and random boards ----
    case CLI_RANDOM:
        return CEngineServices::Current().RunRandomBoards(*doc, command.arg);
    case CLI_SPLIT:
        doc->OnSplitScoreSections();
        return true;
    case CLI_DDA:
        // Fails when a table could not be made (no solver, a deal the
        // solver refused), not only when cancelled.
        return doc->DoubleDummyAllBoards(false) != 0;
    // ---- PDF export ----
    case CLI_PDF:
        // The export writes beside the target and renames, as saving does:
        // a name that is not UTF-8 would become another file's.
        if (HasKeptBytes(command.arg)) {
            AppMessageBox(FormatString(u"Command line: /%s cannot write %s: the name is not valid UTF-8", command.name,
                                       QString::fromUtf8(EncodeFileName(command.arg))),
                          MB_ICONERROR);
            return false;
        }
        return m_pView && m_pView->ExportPdf(command.arg);
    default:
        return NotAvailable(command.name);
    }
}

bool CQuorvelApp::RunHtmlCommand(CQuorvelDoc& doc, const CQVCLI::CCommand& command)
{
    // The page is written beside the target and renamed by a UTF-8 name, as
    // /save does.
    if (HasKeptBytes(command.arg)) {
        AppMessageBox(FormatString(u"Command line: /%s cannot write %s: the name is not valid UTF-8", command.name,
                                   QString::fromUtf8(EncodeFileName(command.arg))),
                      MB_ICONERROR);
        return false;
    }
    if (&doc != m_pDocument.get() || !m_pView)
        return NotAvailable(command.name);
    // A boilerplate file that cannot be opened is reported; the batch takes
    // OK and writes the page without it.
    QFile boilerplate;
    const bool withBoilerplate = m_pView->OpenHtmlBoilerplate(boilerplate);
    return m_pView->SaveHtmlFile(command.arg, withBoilerplate ? &boilerplate : nullptr);
}

bool CQuorvelApp::RunTitlesCommand(const CQVCLI::CCommand& command)
{
    // A bad date fails the run whatever else is known about the titles.
    std::int64_t date = 0;
    if (command.code == CLI_DATE && !ParseDate(date, command.arg)) {
        if (!(m_dwAppFlags & AF_QUIET)) {
            AppMessageBox(FormatString(u"Invalid date (%s) %s\r\nSpecify the date as yyyy.mm.dd\r\nbetween 1970.1.1 and 3000.12.31",
                                       command.arg, QStringLiteral("for \"/date\" command line parameter")),
                          MB_ICONERROR);
        }
        return false;
    }
    if (!m_batchOps.getTitles || !m_batchOps.setTitles)
        return NotAvailable(command.name);
    CQuorvelDoc& doc = *g_pDoc;
    // Arguments arrive decoded as file names; a title is text, and a byte
    // that is not UTF-8 stands for U+FFFD in it.
    const QString text = HasKeptBytes(command.arg) ? QString::fromUtf8(EncodeFileName(command.arg)) : command.arg;
    CHandRecordTitles titles;
    m_batchOps.getTitles(doc, titles);
    bool newSetId = false;
    switch (command.code) {
    case CLI_DATE: titles.m_tDate = date; break;
    case CLI_EVENT: titles.m_strEvent = text; break;
    case CLI_SITE: titles.m_strSite = text; break;
    case CLI_SETID: titles.m_strSetId = text; break;
    case CLI_SETIDAUTO:
        titles.m_strSetIdPrefix = text;
        newSetId = true;
        break;
    default: break;
    }
    m_batchOps.setTitles(doc, titles, newSetId);
    return true;
}

bool CQuorvelApp::RunPageTextCommand(const CQVCLI::CCommand& command)
{
    QFile file;
    if (!OpenFileForReading(file, command.arg)) {
        ReportException(OpenError(errno, command.arg), MB_ICONERROR, 0);
        return false;
    }
    const QString text = PageTextFromFileBytes(ReadWholeFile(file, command.arg, kMaxPageTextFileSize));
    if (!m_batchOps.setPageText)
        return NotAvailable(command.name);
    m_batchOps.setPageText(*g_pDoc, command.code == CLI_LPTEXT ? PAGE_TEXT_LAST_PAGE : PAGE_TEXT_TITLE_BOX, text);
    return true;
}

// ---- Batch exit ----
// Ends the process with the exit code once the standard streams are flushed.
// Sanitized builds still look for leaks first: what is left on purpose is
// reachable and not reported.
namespace {

[[noreturn]] void EndBatchProcess(int exitCode)
{
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    std::_Exit(exitCode);
}

} // namespace

int RunQuorvel(int argc, char** argv)
{
    // File names are bytes: one that is not valid UTF-8 must still name its
    // file.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(DecodeFileName(argv[i]));

    // A start without switches shows the main window on the desktop's
    // platform (or the one the caller chose); batch runs need no display and
    // run offscreen.
    CQVCLI probe;
    ParseCommandLine(probe, args);
    const bool batch = !probe.m_commands.empty() || !probe.m_shellSwitches.isEmpty();
    // A DISPLAY whose server does not answer is no display: without a
    // Wayland one the start says so rather than have Qt end the process.
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    const bool callerPlatform = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    const bool display = wayland
        || (!qEnvironmentVariableIsEmpty("DISPLAY") && (batch || callerPlatform || CanReachXDisplay()));
    const bool windowed = !batch && (display || callerPlatform);
    if (!windowed)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    theApp.SetWindowed(windowed);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvenna"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    QCoreApplication::setApplicationVersion(theApp.GetVersionString());
    // Qt takes options of its own from the arguments it is given ("-platform",
    // "-style", "-reverse", ...): the user's arguments belong to the program,
    // so Qt sees the program name alone.
    static char programName[] = "quorvel";
    static int qtArgc = 1;
    static char* qtArgv[] = {programName, nullptr};
    if (argc > 0 && argv[0])
        qtArgv[0] = argv[0];
    CQVApplication application(qtArgc, qtArgv);

    theApp.SetArguments(args);
    // Qt ends the process with exit() from inside the loop when the display's
    // connection breaks: this handler runs before the application object's
    // destructor and leaves the windows to the ending process.
    static bool inMainLoop = false;
    static const int registered = std::atexit([] {
        if (inMainLoop)
            theApp.AbandonWindows();
    });
    (void)registered;
    if (theApp.InitInstance()) {
        inMainLoop = true;
        application.exec();
        inMainLoop = false;
    }
    // ---- Batch exit ----
    // A batch run's outputs are written and committed by now: the process
    // ends without freeing what it holds or running the libraries' exit code
    // (the solver library alone returns its tables piece by piece).
    if (theApp.IsBatch()) {
        theApp.SetLeaveDocumentAtExit(true);
        EndBatchProcess(theApp.ExitInstance());
    }
    return theApp.ExitInstance();
}
