#pragma once
// What the engines need from the layers above them: handing a worker's
// finished job to the user-interface thread, waiting for events while a
// worker runs, repainting a card of the diagram, the windows of the
// double-dummy dialogs, the application's visibility and the notice sound.
// The app installs the real host; tests install fakes. The base host serves
// engines that run without a user interface (batch runs, tests): jobs are
// delivered through Qt's event loop, dialogs have no window.

#include "document/HostRole.h"

#include <QtCore/QPoint>
#include <QtCore/QString>

#include <memory>
#include <optional>

class CAllBoardsWindow;
class CAllBoardsDialog;
class CDDADialog;
class CDDADialogWindow;

// A finished job a worker thread hands to the user-interface thread. The
// kinds are those of the view's job message: 1 a double-dummy job, 0 a
// play-analysis result.
class CEngineJob
{
public:
    enum : int { KIND_PLAY_ANALYSIS = 0, KIND_DOUBLE_DUMMY = 1 };
    virtual ~CEngineJob();
    // Runs on the user-interface thread; the job is freed afterwards.
    virtual void Deliver() = 0;
};

class CEngineHost : public THostRole<CEngineHost>
{
public:
    CEngineHost() = default;
    virtual ~CEngineHost();
    CEngineHost(const CEngineHost&) = delete;
    CEngineHost& operator=(const CEngineHost&) = delete;

    // Hands a job over from any thread without waiting: it is delivered on
    // the user-interface thread, or freed when it cannot be. The base host
    // queues it on the application object (freed when there is none).
    virtual void PostJob(int kind, std::unique_ptr<CEngineJob> job);
    // Dispatches the waiting events; with wait, first waits until there is
    // one (a delivered job is one). The base host uses Qt's event loop.
    virtual void PumpEvents(bool wait);

    // Repaints one card (suit + 4 x rank, rank 0 the two) of the current
    // board's diagram. The base host has no view.
    virtual void InvalidateDiagramCard(int card);

    // The windows of the double-dummy dialogs, made for a controller; null
    // when there is no user interface (the base host): the single-board
    // dialog then ends as cancelled, All Boards runs without progress window.
    virtual std::unique_ptr<CDDADialogWindow> CreateDDADialogWindow(CDDADialog& dialog);
    virtual std::unique_ptr<CAllBoardsWindow> CreateAllBoardsWindow(CAllBoardsDialog& dialog);
    // Whether CreateDDADialogWindow makes a window: Board > Double Dummy is
    // disabled while it does not. The base host: no.
    virtual bool HasDDADialogWindow();
    // The application runs with its main window hidden, or without a user
    // interface. The base host: without one.
    virtual bool IsHidden();
    virtual bool IsWithoutUserInterface();
    // The notice sound at the end of a run the user watched.
    virtual void NoticeBeep();
    // The wait cursor.
    virtual void BeginWaitCursor();
    virtual void EndWaitCursor();
    // The mouse-move step of a run that pumps events itself while its
    // window holds the main window: when the pointer has moved since the
    // last step (lastPosition, global, kept by the run; none before its
    // first step) and lies over the board view, the view gets a mouse move
    // to that point, so that it follows the pointer as it would unheld.
    // The base host has no pointer.
    virtual void ForwardPointerMove(std::optional<QPoint>& lastPosition);
};

using ScopedEngineHost = TScopedHostRole<CEngineHost>;
