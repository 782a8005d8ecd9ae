/*
 * Gives the engines a working host when no user interface is installed. Finished jobs travel
 * through Qt's event queue to the thread of the application object, while whatever needs a window,
 * a pointer or a sound does nothing or answers null or false. PostJob only queues: a job runs when
 * that thread next dispatches events, for instance in PumpEvents.
 */
#include "engines/EngineHost.h"

#include "engines/DDADialog.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>

#include <chrono>
#include <thread>

CEngineJob::~CEngineJob() = default;

CEngineHost::~CEngineHost() = default;

void CEngineHost::PostJob(int /*kind*/, std::unique_ptr<CEngineJob> job)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !job)
        return;     // nobody to deliver to: the job is freed
    // Shared, so that the queued call can be copied; whoever holds it last
    // frees a job that was not delivered.
    auto shared = std::make_shared<std::unique_ptr<CEngineJob>>(std::move(job));
    QMetaObject::invokeMethod(
        app,
        [shared] {
            // Moving the pointer out leaves the shared holder empty, and the job is freed as soon
            // as Deliver returns.
            if (std::unique_ptr<CEngineJob> owned = std::move(*shared))
                owned->Deliver();
        },
        Qt::QueuedConnection);
}

void CEngineHost::PumpEvents(bool wait)
{
    // Without an application object there is no event loop to wait in, so a caller that waits in a
    // loop gets a short sleep instead of spinning.
    if (!QCoreApplication::instance()) {
        if (wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return;
    }
    QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents;
    if (wait)
        flags |= QEventLoop::WaitForMoreEvents;
    QCoreApplication::processEvents(flags);
}

void CEngineHost::InvalidateDiagramCard(int /*card*/) {}

bool CEngineHost::HasDDADialogWindow()
{
    return false;
}

std::unique_ptr<CDDADialogWindow> CEngineHost::CreateDDADialogWindow(CDDADialog& /*dialog*/)
{
    return nullptr;
}

std::unique_ptr<CAllBoardsWindow> CEngineHost::CreateAllBoardsWindow(CAllBoardsDialog& /*dialog*/)
{
    return nullptr;
}

bool CEngineHost::IsHidden()
{
    return false;
}

bool CEngineHost::IsWithoutUserInterface()
{
    return true;
}

void CEngineHost::NoticeBeep() {}

void CEngineHost::BeginWaitCursor() {}

void CEngineHost::EndWaitCursor() {}

void CEngineHost::ForwardPointerMove(std::optional<QPoint>& /*lastPosition*/) {}
