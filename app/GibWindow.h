#pragma once
// The window of a GIB run in the main window: the status line, the progress
// of the board, the low-priority choice and a Stop button (Esc stops too).
// While it shows, the main window is held as a modal dialog holds its
// owner: its commands are disabled, and a request to close it stops the run
// first.

#include "app/MainFrame.h"
#include "engines/GibBidPlay.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;

class CGibWindow final : public CGibDialogWindow
{
public:
    // The template that names the window's help.
    enum : int { IDD = 165 };

    CGibWindow(CGibDialog& dialog, CMainFrame& frame);
    ~CGibWindow() override;
    CGibWindow(const CGibWindow&) = delete;
    CGibWindow& operator=(const CGibWindow&) = delete;

    void SetStatus(const QString& text) override;
    void ShowUpdateLink() override;
    void SetProgress(int position) override;
    void SetLowPriorityChecked(bool checked) override;
    void Close() override;

    QDialog* Window() const { return m_pWindow; }

private:
    CGibDialog& m_dialog;
    QPointer<CMainFrame> m_pFrame;
    QPointer<QDialog> m_pWindow;
    QLabel* m_pStatus = nullptr;
    QLabel* m_pUpdate = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QCheckBox* m_pLowPriority = nullptr;
    bool m_bClosed = false;
};

// GIB runs of the main window show this window; without a frame (removed
// with a null frame) a run shows none.
void InstallGibWindow(CMainFrame* frame);
