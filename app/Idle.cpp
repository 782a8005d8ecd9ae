// Idle work, event pumping during long operations, and exit.

#include "app/QuorvelApp.h"
#include "app/IdleInput.h"

#include "app/GibWindow.h"
#include "app/dialogs/DDAAnalysisDialog.h"
#include "app/dialogs/NoGibDialog.h"
#include "app/UpdateCheck.h"
#include "app/dialogs/AboutDialogs.h"

#include "document/QuorvelDoc.h"
#include "view/QuorvelView.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QFile>
#include <QtCore/QThread>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// Watches the events dispatched while it is installed: counts them and holds
// back a quit request, so that the pump can hand it on to the main loop.
class CQuitWatcher : public QObject
{
public:
    CQuitWatcher()
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installEventFilter(this);
    }
    ~CQuitWatcher() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        ++m_nEvents;
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
            m_bQuit = true;
            return true;
        }
        return false;
    }

    int m_nEvents = 0;
    bool m_bQuit = false;
};

// Posts the quit request again, for the main loop to see.
void RepostQuit()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        QCoreApplication::postEvent(app, new QEvent(QEvent::Quit));
}

} // namespace

bool IsIdleInputEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::Drop:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Clipboard:
    case QEvent::MetaCall:
    case QEvent::Show:
        return true;
    default:
        return false;
    }
}

void CQuorvelApp::AddIdleCallback(void (*callback)(void*), void* userData)
{
    m_idleCallbacks.push_back(CIdleCallback{callback, userData});
}

void CQuorvelApp::RemoveIdleCallback(void (*callback)(void*), void* userData)
{
    std::erase_if(m_idleCallbacks, [&](const CIdleCallback& entry) {
        return entry.callback == callback && entry.userData == userData;
    });
}

bool CQuorvelApp::OnIdle(int count)
{
    // The framework's own idle work: objects whose deletion was deferred.
    if (count == 0 && QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Nothing more until the spelling loader has built the checker.
    if (!m_spellHooks.exists || !m_spellHooks.exists())
        return false;
    if (m_spellHooks.releaseLoader)
        m_spellHooks.releaseLoader();

    // A callback may remove itself: run over a copy.
    const std::vector<CIdleCallback> callbacks = m_idleCallbacks;
    for (const CIdleCallback& entry : callbacks) {
        if (entry.callback)
            entry.callback(entry.userData);
    }

    if (m_dwAppFlags & AF_SPELLING)
        return m_spellHooks.checkNextWord ? m_spellHooks.checkNextWord() : false;
    if (m_spellHooks.clearQueue)
        m_spellHooks.clearQueue();
    return false;
}

bool CQuorvelApp::PumpPendingMessages()
{
    if (!QCoreApplication::instance())
        return true;
    CQuitWatcher watcher;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (watcher.m_bQuit) {
        RepostQuit();
        return false;
    }
    if (watcher.m_nEvents == 0)
        return true;    // nothing was waiting
    for (int count = 0; OnIdle(count); ++count) {
    }
    return true;
}

CPumpedThread::~CPumpedThread()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CPumpedThread::Start(std::function<int()> body)
{
    m_bDone.store(false);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
    m_thread = std::thread([this, body = std::move(body), dispatcher] {
        int code = 1;
        try {
            code = body();
        } catch (...) {
            code = 1;
        }
        m_nExitCode = code;
        m_bDone.store(true, std::memory_order_release);
        // Wake the waiting thread's event loop so that it sees the end at once.
        if (dispatcher)
            dispatcher->wakeUp();
    });
}

int CPumpedThread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_nExitCode;
}

int WaitForThreadPumping(CPumpedThread& thread)
{
    bool quit = false;
    if (QCoreApplication::instance()) {
        // Events and idle work while the thread runs.
        while (!thread.IsFinished()) {
            CQuitWatcher watcher;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
            if (watcher.m_bQuit) {
                quit = true;
                break;
            }
            for (int count = 0; theApp.OnIdle(count); ++count) {
            }
        }
        // After a quit request: keep dispatching, without idle work, until
        // the thread has ended; the request itself waits for the main loop.
        while (!thread.IsFinished()) {
            CQuitWatcher watcher;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            quit = quit || watcher.m_bQuit;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (quit)
            RepostQuit();
    }
    return thread.Join();
}

int CQuorvelApp::ExitInstance()
{
    auto run = [this](EExitStep step) {
        if (!m_exitHooks[step])
            return;
        try {
            m_exitHooks[step]();
        } catch (...) {
            std::fputs("Quorvel: a step of the exit failed\n", stderr);
        }
    };
    run(EXIT_SPELL_LOADER);
    run(EXIT_PRINTER_METRICS);
    run(EXIT_SPELL_CHECK);
    run(EXIT_RICH_EDIT);
    run(EXIT_PLAY_ANALYSIS);
    run(EXIT_FONT_CACHE);
    run(EXIT_TRANSLATIONS);
    // A copy on its way to the disk lands before the file is removed or kept.
    m_recovery.WaitForWrites();
    if (!(m_dwAppFlags & AF_KEEP_RECOVERY)) {
        if (!m_strRecoveryFile.isEmpty())
            QFile::remove(m_strRecoveryFile);
        run(EXIT_RECOVERY_MUTEX);
    }
    // The windows go first (while Qt still runs), then the view before its
    // document, the document before the services it reports through. A
    // running automatic update check ends with them.
    m_pAutoUpdate.reset();
    m_pSplash.reset();
    m_afterFirstPaint.clear();
    m_bPreparingRecovery = false;
    m_pFirstPaintWatch.reset();
    m_pPendingReadGuard.reset();
    m_pIdleDriver.reset();
    m_pSessionEndSignals.reset();
    if (m_pMainWindow) {
        InstallGibWindow(nullptr);
        DDAAnalysisWindows::SetOwner({});
        InstallNoGibWindow(nullptr);
        m_pScoreDialogHostScope.reset();
        m_pScoreDialogHost.reset();
    }
    m_pMainWindow.reset();
    m_pViewWidget = nullptr;
    m_pView.reset();
    if (m_bLeaveDocumentAtExit && m_pDocument) {
        // Freeing a large document object by object takes a good part of a
        // batch run; the process ends without it. Its temporary file is the
        // one trace it would leave.
        m_pDocument->RemoveEngineTempFile();
        static_cast<void>(m_pDocument.release());
    }
    m_pDocument.reset();
    RemoveServices();
    return m_nExitCode;
}
