#pragma once
// What the application installs for the engines: finished solver jobs reach
// the main view's job message, the diagram is repainted where the play
// analysis marks cards, and the run's visibility comes from the application
// flags.

#include "engines/EngineHost.h"

class CQuorvelApp;

class CAppEngineHost : public CEngineHost
{
public:
    explicit CAppEngineHost(CQuorvelApp& app) : m_app(app) {}

    void PostJob(int kind, std::unique_ptr<CEngineJob> job) override;
    void InvalidateDiagramCard(int card) override;
    bool IsHidden() override;
    bool IsWithoutUserInterface() override;
    // The progress window of Double Dummy All Boards, when the windows exist.
    std::unique_ptr<CAllBoardsWindow> CreateAllBoardsWindow(CAllBoardsDialog& dialog) override;
    // The Double Dummy Analysis window over the main window.
    std::unique_ptr<CDDADialogWindow> CreateDDADialogWindow(CDDADialog& dialog) override;
    bool HasDDADialogWindow() override;
    // One beep of the desktop, only where the user can see the run.
    void NoticeBeep() override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    // A synthetic mouse move to the board view's viewport where the pointer
    // moved inside it.
    void ForwardPointerMove(std::optional<QPoint>& lastPosition) override;

private:
    CQuorvelApp& m_app;
    int m_nWaitCursor = 0;
};
