#pragma once
// The Double Dummy Analysis dialog and the All Boards progress dialog as
// controllers: they keep the state and run the commands, and drive a window
// through a small interface that the application's dialog kit implements.
// Without a window (batch runs, tests without a fake) the single-board
// dialog ends as cancelled and All Boards runs without showing progress.

#include "engines/DDASession.h"
#include "model/DDA.h"

#include <QtCore/QString>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

class CDDADialog;

// The window of the Double Dummy Analysis dialog (template 168). It disables
// its owner (the main window) while it exists and re-enables and activates
// it when it is destroyed; its buttons call the controller's commands.
class CDDADialogWindow
{
public:
    virtual ~CDDADialogWindow();
    // The engine's icon, for an engine folder (GIB); DDS shows none.
    virtual void SetEngineIcon(const QString& /*engineFolder*/) {}
    virtual void SetGridText(const QString& /*text*/) {}      // static 1056
    virtual void SetParText(const QString& /*text*/) {}       // control 1212
    virtual void SetStatusLine(const QString& /*text*/) {}    // static 1395
    virtual void EnableButton(int /*id*/, bool /*enabled*/) {}
    virtual void SetWaitCursor(bool /*on*/) {}
    virtual void Show() {}
    virtual void Focus() {}
};

class CDDADialog
{
public:
    // Button and control ids.
    enum : int { ID_CLEAR = 1210, ID_CALCULATE = 1211, ID_OK = 1, ID_CANCEL = 2 };
    // The calculation: given its run record, returns when it has ended.
    using CalcCallback = int (*)(CDDASession*);

    CDDADialog();
    ~CDDADialog();
    CDDADialog(const CDDADialog&) = delete;
    CDDADialog& operator=(const CDDADialog&) = delete;

    // Makes the window (false and result Cancel when there is none), shows
    // the table and starts a calculation at once when it is not complete.
    bool Create(const QString& engineFolder, CalcCallback callback, CDDASession* session);
    // Redraws the grid; with withPar also the par text.
    void ShowResults(bool withPar);
    // The dialog's own loop: events until OK or Cancel; returns 1 or 2.
    int WaitWhileBusy();

    // A button of the window, pressed while WaitWhileBusy pumps events: an
    // error ends the dialog as cancelled and is raised again by WaitWhileBusy,
    // outside the event handler that ran the command.
    void OnCommand(int id);

    // The buttons.
    void OnCalculate();
    void OnClear();
    void OnOK();
    void OnCancel();

    // The status text, shown at once in the status line.
    void SetStatusText(const QString& text);
    // A job has stored its results in the dialog's table.
    void OnJobDelivered();

    // The grid: a line per declarer N S E W, the seat letter, then for
    // NT S H D C " %2d" or "  -", each line ended by CR LF.
    static QString GridText(const CDDA& table);

    CDDA m_dda;                     // the table shown and filled by the runs
    int m_bRunning = 0;             // 1 while open, 0 once OK or Cancel was pressed
    int m_nBusy = 0;                // non-zero while a calculation runs
    CalcCallback m_pfnCalculate = nullptr;
    CDDASession* m_pSession = nullptr;
    int m_nResult = 0;              // 0 open, 1 OK, 2 Cancel
    QString m_strStatus;
    QString m_strStatusLine;        // what the status line shows
    QString m_strGrid;              // what the grid shows
    QString m_strPar;               // what the par text shows
    std::unique_ptr<CDDADialogWindow> m_pWindow;
    std::exception_ptr m_pError;    // what a button's command raised
};

// The window of the All Boards progress dialog (template 212).
class CAllBoardsWindow
{
public:
    virtual ~CAllBoardsWindow();
    virtual void Show() {}
    virtual void SetRange(int /*low*/, int /*high*/) {}
    virtual void SetPos(int /*position*/) {}
    virtual void SetStatusText(const QString& /*text*/) {}    // 1295: the board line
    virtual void SetDetailText(const QString& /*text*/) {}    // 1296: the solver's status line
    virtual void EnableCancel(bool /*enabled*/) {}
};

// The controller of the All Boards progress dialog; its detail line is the
// status window of the runs.
class CAllBoardsDialog : public CStatusLine
{
public:
    CAllBoardsDialog() = default;
    ~CAllBoardsDialog() override;
    CAllBoardsDialog(const CAllBoardsDialog&) = delete;
    CAllBoardsDialog& operator=(const CAllBoardsDialog&) = delete;

    // Makes the window when there is a user interface; false without one.
    bool Create();
    void Show();
    void SetRange(int low, int high);
    void SetPos(int position);
    void SetStatusText(const QString& text);
    void SetText(const QString& text) override;     // the detail line
    // Cancel: disables the button and clears the go-on flag.
    void OnCancel();

    std::atomic<int> m_nGoOn{1};
    // Called on the user-interface thread by Cancel, after the flag is
    // cleared: a run that waits on something else than its own steps (a
    // network exchange) stops it at once.
    std::function<void()> m_onCancel;
    bool m_bShown = false;
    int m_nLow = 0;
    int m_nHigh = 0;
    int m_nPos = 0;
    QString m_strStatus;
    QString m_strDetail;
    std::unique_ptr<CAllBoardsWindow> m_pWindow;
};
