// Session recovery: this session's claimed recovery file, the copies written
// a moment after each change, the offer of the copies that sessions which
// ended abnormally left behind, and the end of the desktop session.

#include "app/QuorvelApp.h"

#include "app/MainFrame.h"
#include "app/ViewWidget.h"
#include "app/dialogs/RecoveryDialog.h"
#include "document/FrameHost.h"
#include "document/PBNWriter.h"
#include "document/QuorvelDoc.h"
#include "view/QuorvelView.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QTimer>

void CQuorvelApp::InitRecoveryFile()
{
    if (m_nRecoverySave == 0 || !m_strRecoveryFile.isEmpty())
        return;
    m_strRecoveryFile = m_recovery.Claim();
    if (m_strRecoveryFile.isEmpty())
        return;
    // The claim is given up with the file at a normal exit.
    m_exitHooks[EXIT_RECOVERY_MUTEX] = [this] {
        m_recovery.ReleaseClaim();
        m_strRecoveryFile.clear();
    };
}

void CQuorvelApp::FindOrphanRecoveryFiles()
{
    m_recoveryFiles = m_recovery.FindOrphans();
}

bool CQuorvelApp::OfferRecovery(bool& result)
{
    if (m_recoveryFiles.isEmpty())
        return false;
    CloseSplash();
    int chosen = -1;
    const int answer = CRecoveryDialog::Run(m_recoveryFiles, m_pMainWindow.get(), chosen);
    if (answer == CRecoveryDialog::RESULT_CANCEL) {
        result = false;
        return true;
    }
    if (answer != CRecoveryDialog::RESULT_RECOVER || chosen < 0 || chosen >= m_recoveryFiles.size()) {
        m_recoveryFiles.clear();
        return false;
    }
    const QString orphan = m_recoveryFiles[chosen];
    m_recoveryFiles.clear();
    m_dwAppFlags |= AF_OPENING_RECOVERY;
    const bool opened = OpenDocumentFile(orphan);
    m_dwAppFlags &= ~std::uint32_t(AF_OPENING_RECOVERY);
    if (!opened || !m_pDocument)
        return false;
    m_pDocument->ApplyRecoveryState();
    UpdateFrameTitle();
    // The orphan goes only once this session's copy holds the document: a
    // crash right now must still find one of them.
    if (SaveRecoveryFile(true))
        CRecoveryFiles::DeleteOrphan(orphan);
    result = true;
    return true;
}

void CQuorvelApp::ScheduleRecoverySave()
{
    // Each change is noted while the tag journal still holds it, so that the
    // next copy formats only the boards changed.
    m_recovery.Texts().Follow();
    if ((m_dwAppFlags & AF_RECOVERY_ARMED) || m_strRecoveryFile.isEmpty() || !m_pDocument || !m_pView)
        return;
    PrepareRecoveryTexts();
    m_pView->GetWindow().SetTimer(CQuorvelView::IDT_RECOVERY_SAVE, m_nRecoverySave);
    m_dwAppFlags |= AF_RECOVERY_ARMED;
}

namespace {

// The timer stops: the copy holds the document as it is.
void DisarmRecoverySave(CQuorvelApp& app)
{
    if (!(app.m_dwAppFlags & AF_RECOVERY_ARMED))
        return;
    app.m_dwAppFlags &= ~std::uint32_t(AF_RECOVERY_ARMED);
    if (CQuorvelView* view = app.GetView())
        view->GetWindow().KillTimer(CQuorvelView::IDT_RECOVERY_SAVE);
}

} // namespace

void CQuorvelApp::PrepareRecoveryTexts()
{
    // The boards' texts are made a few hundred at a time while the timer
    // runs, between the user's keys, so that the copy it saves formats only
    // the boards changed.
    // None of it comes before the first page is shown.
    if (m_bPreparingRecovery || !m_pView)
        return;
    m_bPreparingRecovery = true;
    RunAfterFirstPaint([this] {
        if (!m_pView) {
            m_bPreparingRecovery = false;
            return;
        }
        QTimer::singleShot(0, m_pView.get(), [this] {
            m_bPreparingRecovery = false;
            if (!m_pDocument || m_strRecoveryFile.isEmpty() || (m_dwAppFlags & AF_RECOVERY_SUSPENDED))
                return;
            constexpr int kBoardsAtATime = 250;
            if (!m_recovery.Texts().Prepare(*m_pDocument, kBoardsAtATime))
                PrepareRecoveryTexts();
        });
    });
}

bool CQuorvelApp::SaveRecoveryFile(bool force)
{
    // Suspended saves wait for the armed timer to fire again.
    if (m_strRecoveryFile.isEmpty() || !m_pDocument || (m_dwAppFlags & AF_RECOVERY_SUSPENDED))
        return false;
    CRecoveryState state;
    m_pDocument->GetRecoveryState(state);
    if (force)
        m_pDocument->RefreshSourceView(false);
    // A copy of this state is on the disk or on its way there.
    if (!force && state == m_lastRecoveryState) {
        DisarmRecoverySave(*this);
        return true;
    }
    // The document's text is taken here, in memory; the disk is the writing
    // thread's, so that typing never waits for it. Only the boards changed
    // since the last copy are formatted again.
    QByteArrayList pieces;
    if (!state.m_nPristine) {
        try {
            pieces = m_recovery.Texts().Write(*m_pDocument, state.Format());
        } catch (const std::exception&) {
            // Tried again after the interval, also after a forced save.
            m_lastRecoveryState = CRecoveryState{};
            ScheduleRecoverySave();
            return false;
        }
    }
    m_lastRecoveryState = state;
    if (!force) {
        // The timer stays armed until the copy is there: a failed write is
        // tried again at its next tick, and a change made meanwhile is
        // saved at its own.
        m_recovery.WriteCopy(m_strRecoveryFile, std::move(pieces), [this, state](bool written) {
            if (!written) {
                m_lastRecoveryState = CRecoveryState{};
                ScheduleRecoverySave();
                return;
            }
            CRecoveryState now;
            if (m_pDocument)
                m_pDocument->GetRecoveryState(now);
            if (now == state)
                DisarmRecoverySave(*this);
        });
        return true;
    }
    // A forced save waits for its copy: its caller goes on only with the
    // copy there.
    bool written = false;
    m_recovery.WriteCopy(m_strRecoveryFile, std::move(pieces), [&written](bool ok) { written = ok; });
    {
        const CScopedWaitCursor wait(CFrameHost::Current(), m_pDocument->GetGameCount() > 100);
        m_recovery.WaitForWrites();
    }
    if (!written) {
        m_lastRecoveryState = CRecoveryState{};
        ScheduleRecoverySave();
        return false;
    }
    DisarmRecoverySave(*this);
    return true;
}

void CQuorvelApp::EndSession()
{
    // The last copy is on the disk before the session ends.
    SaveRecoveryFile(false);
    m_recovery.WaitForWrites();
    m_dwAppFlags |= AF_KEEP_RECOVERY;
}
