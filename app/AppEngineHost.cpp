#include "app/AppEngineHost.h"

#include "app/QuorvelApp.h"
#include "app/dialogs/AllBoardsProgress.h"
#include "app/dialogs/DDAAnalysisDialog.h"
#include "view/QuorvelView.h"
#include "widgets/KitServices.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

namespace {

// An engine job as the view's job message carries it.
class CViewEngineJob : public CViewJobResult
{
public:
    explicit CViewEngineJob(std::unique_ptr<CEngineJob> job) : m_job(std::move(job)) {}
    void Deliver(CQuorvelView& /*view*/) override { m_job->Deliver(); }

private:
    std::unique_ptr<CEngineJob> m_job;
};

} // namespace

void CAppEngineHost::PostJob(int kind, std::unique_ptr<CEngineJob> job)
{
    if (job)
        CQuorvelView::PostAppDdaResult(kind, std::make_unique<CViewEngineJob>(std::move(job)));
}

void CAppEngineHost::InvalidateDiagramCard(int card)
{
    CQuorvelView::InvalidateDiagramCard(card);
}

bool CAppEngineHost::IsHidden()
{
    return (m_app.m_dwAppFlags & AF_HIDDEN) != 0;
}

bool CAppEngineHost::IsWithoutUserInterface()
{
    return (m_app.m_dwAppFlags & AF_NO_UI) != 0;
}

std::unique_ptr<CAllBoardsWindow> CAppEngineHost::CreateAllBoardsWindow(CAllBoardsDialog& dialog)
{
    if (IsWithoutUserInterface())
        return nullptr;
    return AllBoardsProgress::Create(dialog);
}

std::unique_ptr<CDDADialogWindow> CAppEngineHost::CreateDDADialogWindow(CDDADialog& dialog)
{
    if (!HasDDADialogWindow())
        return nullptr;
    return DDAAnalysisWindows::Create(dialog);
}

bool CAppEngineHost::HasDDADialogWindow()
{
    return !IsWithoutUserInterface() && DDAAnalysisWindows::HasOwner();
}

void CAppEngineHost::NoticeBeep()
{
    if (IsHidden() || IsWithoutUserInterface() || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    Kit::Beep();
}

void CAppEngineHost::BeginWaitCursor()
{
    ++m_nWaitCursor;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void CAppEngineHost::EndWaitCursor()
{
    if (m_nWaitCursor <= 0)
        return;
    --m_nWaitCursor;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}
