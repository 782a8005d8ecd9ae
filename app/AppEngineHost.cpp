/*
 * Carries engine requests over to the Qt application and the view. Jobs are wrapped in the view's
 * own result type and handed to its static post function. Windows, beeps, cursors and pointer
 * moves depend on the application flags or on the class of the running application object, so a
 * run without a GUI passes through the same calls without touching widgets.
 */
#include "app/AppEngineHost.h"

#include "app/QuorvelApp.h"
#include "app/ViewWidget.h"
#include "app/dialogs/AllBoardsProgress.h"
#include "app/dialogs/DDAAnalysisDialog.h"
#include "view/QuorvelView.h"
#include "widgets/KitServices.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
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
    // A null job posts nothing, so Deliver can rely on m_job.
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
    // Counted even without a GUI application, so that each EndWaitCursor finds its match.
    ++m_nWaitCursor;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void CAppEngineHost::EndWaitCursor()
{
    // Qt's override cursors form a stack: after two begins, a third end stops here at 0 instead of
    // popping a cursor set elsewhere.
    if (m_nWaitCursor <= 0)
        return;
    --m_nWaitCursor;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}

void CAppEngineHost::ForwardPointerMove(std::optional<QPoint>& lastPosition)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    const QPoint position = QCursor::pos();
    // The first call has no earlier position and only records one. Recording comes before the view
    // checks, so a move made while the view is hidden is not replayed later.
    const bool moved = lastPosition && *lastPosition != position;
    lastPosition = position;
    CViewWidget* view = m_app.GetViewWidget();
    if (!moved || !view || !view->isVisible())
        return;
    // The held main window gets no input of its own: the move is handed to
    // the view directly, where the pointer lies over it.
    QWidget* viewport = view->viewport();
    const QPoint local = viewport->mapFromGlobal(position);
    if (!viewport->rect().contains(local))
        return;
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(position), Qt::NoButton,
                     QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers());
    // sendEvent delivers before it returns and takes no ownership, so the event can live on the
    // stack.
    QCoreApplication::sendEvent(viewport, &move);
}
