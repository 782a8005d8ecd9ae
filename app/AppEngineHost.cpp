#include "app/AppEngineHost.h"

#include "app/QuorvelApp.h"
#include "app/dialogs/AllBoardsProgress.h"
#include "view/QuorvelView.h"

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
