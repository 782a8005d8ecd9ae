// Spelling: the loader thread that builds the checker at start-up, the wait
// for it, the background check's idle hooks and exit steps, and the user's
// word list as the document's undo and the word list's watcher reach it.

#include "app/QuorvelApp.h"

#include "app/AppDocumentHost.h"
#include "document/QuorvelDoc.h"
#include "editing/SpellCheck.h"
#include "view/QuorvelView.h"

#include <QtCore/QCoreApplication>

#include <new>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

void CQuorvelApp::StartSpellCheckLoader()
{
    if (m_spellLoader.joinable() || m_pSpellCheck)
        return;
    if (!m_bSpellQueueInstalled) {
        m_spellQueue.SetSpellingSwitch([this] { return (m_dwAppFlags & AF_SPELLING) != 0; });
        CSpellQueue::SetCurrent(&m_spellQueue);
        m_bSpellQueueInstalled = true;
    }
    // Hooks given before the start (tests watching the idle passes) stay.
    if (!m_spellHooks.exists)
        m_spellHooks.exists = [this] { return m_bSpellLoaderDone.load(std::memory_order_acquire); };
    if (!m_spellHooks.releaseLoader)
        m_spellHooks.releaseLoader = [this] { ReleaseSpellLoader(); };
    if (!m_spellHooks.checkNextWord)
        m_spellHooks.checkNextWord = [this] { return m_spellQueue.CheckNextWord(m_pView.get()); };
    if (!m_spellHooks.clearQueue)
        m_spellHooks.clearQueue = [this] { m_spellQueue.Clear(); };
    // At exit the loader is only waited for: its message would come after
    // the window has gone.
    m_exitHooks[EXIT_SPELL_LOADER] = [this] {
        ReleaseSpellLoader();
        m_bSpellErrorPending = false;
        m_pSpellLoaderNotice.reset();
    };
    m_exitHooks[EXIT_SPELL_CHECK] = [this] {
        // Nothing checks after this: the queue and the hooks go with the
        // checker (the list's watcher stops with it).
        m_spellHooks = {};
        m_spellQueue.Clear();
        m_spellQueue.SetChecker(nullptr);
        if (m_bSpellQueueInstalled) {
            CSpellQueue::SetCurrent(nullptr);
            m_bSpellQueueInstalled = false;
        }
        m_pSpellCheck.reset();
        m_pLoadedSpellCheck.reset();
    };

    const bool noUserInterface = (m_dwAppFlags & AF_NO_UI) != 0;
    // The loader's end is reported here, on the user-interface thread, so
    // that nothing of the start has to wait for it.
    QObject* notice = nullptr;
    if (QCoreApplication::instance()) {
        m_pSpellLoaderNotice = std::make_unique<QObject>();
        notice = m_pSpellLoaderNotice.get();
    }
    m_bSpellLoaderDone.store(false);
    const QString archive = m_strSpellArchive.isEmpty() ? CSpellCheck::DefaultArchivePath() : m_strSpellArchive;
    m_spellLoader = std::thread([this, noUserInterface, notice, archive, before = m_beforeSpellLoad] {
        // Below normal priority (nice 10), this thread alone: it yields to
        // the start's own work on a busy machine.
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
        if (before)
            before();
        try {
            m_pLoadedSpellCheck = std::make_unique<CSpellCheck>(archive, noUserInterface);
        } catch (const std::bad_alloc&) {
            m_pLoadedSpellCheck.reset();
        }
        m_bSpellLoaderDone.store(true, std::memory_order_release);
        // The notice object lives until the thread has been joined.
        if (notice)
            QMetaObject::invokeMethod(notice, [this] { OnSpellLoaderDone(); }, Qt::QueuedConnection);
    });
}

void CQuorvelApp::OnSpellLoaderDone()
{
    ReleaseSpellLoader();
    ShowSpellLoadError();
}

void CQuorvelApp::ShowSpellLoadError()
{
    if (!m_bSpellErrorPending)
        return;
    m_bSpellErrorPending = false;
    if (m_pSpellCheck && !m_pSpellCheck->GetErrorMessage().isEmpty()) {
        CloseSplash();
        AppMessageBox(m_pSpellCheck->GetErrorMessage(), MB_ICONWARNING);
    }
}

void CQuorvelApp::ReleaseSpellLoader()
{
    if (!m_spellLoader.joinable())
        return;
    m_spellLoader.join();
    m_pSpellCheck = std::move(m_pLoadedSpellCheck);
    m_bSpellErrorPending = m_pSpellCheck && !m_pSpellCheck->GetErrorMessage().isEmpty();
    m_spellQueue.SetChecker(m_pSpellCheck.get());
    if (m_pSpellCheck)
        m_pSpellCheck->SetUserWordsChangedHandler([this] { OnWordListChanged(); });
    // Texts laid out while the dictionary loaded wait in the queue: idle
    // work starts again without waiting for the user's next event.
    if (!m_spellQueue.IsEmpty() && QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
}

void CQuorvelApp::WaitForSpellCheckLoader()
{
    if (!m_spellLoader.joinable())
        return;
    ShowSplashText(QStringLiteral("Loading spelling-check wordlists..."));
    ReleaseSpellLoader();
    // The checker's own error, once, after the wait; the program goes on
    // with what the dictionary holds.
    ShowSpellLoadError();
}

void CQuorvelApp::RemoveFromSpellQueue(CTextLayout& layout)
{
    m_spellQueue.Remove(layout);
}

namespace {

// The page's marks follow the words the dictionary now holds, when spelling
// is on.
void RecheckPage(CQuorvelApp& app)
{
    if ((app.m_dwAppFlags & AF_SPELLING) && app.GetView())
        app.GetView()->RecheckPageSpelling();
}

} // namespace

void CQuorvelApp::OnWordListChanged()
{
    if (!m_pSpellCheck || !m_pDocument || !m_pDocument->m_pCurGame)
        return;
    bool reloaded = false;
    m_pSpellCheck->GetWordList(&reloaded);
    if (reloaded)
        RecheckPage(*this);
}

void CAppDocumentHost::ApplyUserWords(const QStringList& words, bool add)
{
    if (CSpellCheck* checker = m_app.GetSpellCheck()) {
        checker->ApplyUserWords(words, add);
        // An undone Add marks its word again at once, a redone one clears
        // the mark, without waiting for the text to be laid out again.
        RecheckPage(m_app);
    }
}
