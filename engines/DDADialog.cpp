/*
 * Keeps the state of the single-board table dialog and of the all-boards progress dialog, and
 * passes changes on to a window if there is one. A calculation runs inside OnCalculate until its
 * callback returns; events pumped meanwhile bring finished jobs to OnJobDelivered and button
 * presses to OnCommand. While m_nBusy is set, Calculate, Clear and OK do nothing but Cancel still
 * works. WaitWhileBusy ends once m_bRunning is cleared. The progress dialog's Cancel only lowers a
 * flag that the run has to poll.
 */
#include "engines/DDADialog.h"

#include "document/QuorvelDoc.h"
#include "engines/EngineHost.h"
#include "model/Cards.h"
#include "platform/Format.h"

#include <utility>

CDDADialogWindow::~CDDADialogWindow() = default;
CAllBoardsWindow::~CAllBoardsWindow() = default;

// ---- Double Dummy Analysis ---------------------------------------------------

CDDADialog::CDDADialog() = default;

CDDADialog::~CDDADialog() = default;

QString CDDADialog::GridText(const CDDA& table)
{
    QString text;
    for (const int seat : CDDA::kWrittenDeclarers) {
        text += QLatin1Char(kSeatLetters[seat]);
        for (const int strain : CDDA::kWrittenStrains) {
            const int tricks = table.GetTricks(seat, strain);
            // Both forms are three characters wide, which keeps the columns aligned: 9 gives "
            // 9", 10 gives " 10" and an unknown entry "  -".
            text += tricks == CDDA::UNKNOWN ? QStringLiteral("  -") : FormatString(" %2d", tricks);
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

bool CDDADialog::Create(const QString& engineFolder, CalcCallback callback, CDDASession* session)
{
    m_pfnCalculate = callback;
    m_pSession = session;
    m_pWindow = CEngineHost::Current().CreateDDADialogWindow(*this);
    if (!m_pWindow) {
        // Nobody can press a button: the dialog ends as cancelled.
        m_bRunning = 0;
        m_nResult = 2;
        return false;
    }
    // Set before the calculation below, because a Cancel during it clears the flag and that must
    // last until WaitWhileBusy looks.
    m_bRunning = 1;
    m_nResult = 0;
    if (!engineFolder.isEmpty())
        m_pWindow->SetEngineIcon(engineFolder);
    m_strStatus.clear();
    m_strStatusLine.clear();
    m_pWindow->SetStatusLine(QString());
    ShowResults(true);
    m_pWindow->Show();
    // An incomplete table is solved inside this call, so Create returns only when that calculation
    // has ended.
    if (!m_dda.IsComplete())
        OnCalculate();
    return true;
}

void CDDADialog::ShowResults(bool withPar)
{
    m_strGrid = GridText(m_dda);
    if (m_pWindow)
        m_pWindow->SetGridText(m_strGrid);
    if (withPar) {
        // The par text comes from the document's current game but uses the table shown here, not
        // the stored one. Without a session, document or game it is empty.
        const CPBNGame* game = m_pSession && m_pSession->m_pDoc ? m_pSession->m_pDoc->m_pCurGame : nullptr;
        m_strPar = game ? game->GetParText(&m_dda) : QString();
        if (m_pWindow)
            m_pWindow->SetParText(m_strPar);
    }
}

void CDDADialog::SetStatusText(const QString& text)
{
    // The bare text is kept apart from the line shown, so OnCalculate can add the solve time to it
    // without stacking one time on another.
    m_strStatus = text;
    m_strStatusLine = text;
    if (m_pWindow)
        m_pWindow->SetStatusLine(text);
}

void CDDADialog::OnJobDelivered()
{
    ShowResults(false);
    if (m_nBusy && m_pWindow)
        m_pWindow->SetWaitCursor(true);
}

void CDDADialog::OnCalculate()
{
    // The button is disabled while a calculation runs.
    if (m_nBusy || !m_pfnCalculate)
        return;
    // Cleared first, so entries this run leaves unsolved do not show earlier results.
    m_dda.Clear();
    ShowResults(true);
    auto enable = [&](bool on) {
        if (!m_pWindow)
            return;
        // Cancel is left out on purpose: it is the one button that must work during a run.
        m_pWindow->EnableButton(ID_CALCULATE, on);
        m_pWindow->EnableButton(ID_CLEAR, on);
        m_pWindow->EnableButton(ID_OK, on);
    };
    enable(false);
    if (m_pWindow)
        m_pWindow->SetWaitCursor(true);
    // Must be set before the callback, which pumps events: a second Calculate arriving there would
    // otherwise start a nested run.
    m_nBusy = 1;
    const std::int64_t start = SteadyMilliseconds();
    try {
        m_pfnCalculate(m_pSession);
    } catch (...) {
        // The buttons and the cursor come back before the error goes on.
        enable(true);
        m_nBusy = 0;
        if (m_pWindow)
            m_pWindow->SetWaitCursor(false);
        throw;
    }
    // The callback has set m_strStatus by now. A status of "DDS" and 12000 ms give "DDS Solve Time
    // 0:12"; trimming drops the leading space when the status is empty.
    m_strStatusLine = FormatElapsedTime((m_strStatus + QStringLiteral(" Solve Time")).trimmed(), start,
                                        SteadyMilliseconds());
    if (m_pWindow)
        m_pWindow->SetStatusLine(m_strStatusLine);
    // Deliveries redraw the grid alone, so the par text is brought up to date here, once the run
    // is over.
    ShowResults(true);
    enable(true);
    m_nBusy = 0;
    if (m_pWindow) {
        m_pWindow->Focus();
        m_pWindow->SetWaitCursor(false);
    }
}

void CDDADialog::OnClear()
{
    if (m_nBusy)
        return;
    m_dda.Clear();
    ShowResults(true);
}

void CDDADialog::OnOK()
{
    if (m_nBusy)
        return;
    m_nResult = 1;
    m_bRunning = 0;
}

void CDDADialog::OnCancel()
{
    if (m_pWindow)
        m_pWindow->EnableButton(ID_CANCEL, false);
    // During a calculation this takes effect in WaitWhileBusy only after OnCalculate has returned,
    // since that call is still on the stack.
    m_nResult = 2;
    m_bRunning = 0;
}

void CDDADialog::OnCommand(int id)
{
    try {
        switch (id) {
        case ID_CALCULATE:
            OnCalculate();
            break;
        case ID_CLEAR:
            OnClear();
            break;
        case ID_OK:
            OnOK();
            break;
        case ID_CANCEL:
            OnCancel();
            break;
        default:
            break;
        }
    } catch (...) {
        // The first error is kept; a later one does not replace it.
        if (!m_pError)
            m_pError = std::current_exception();
        m_nResult = 2;
        m_bRunning = 0;
    }
}

int CDDADialog::WaitWhileBusy()
{
    while (m_bRunning) {
        if (m_nBusy && m_pWindow)
            m_pWindow->SetWaitCursor(true);
        CEngineHost::Current().PumpEvents(true);
    }
    // The member is emptied before the throw, so another wait does not raise the same error again.
    if (m_pError)
        std::rethrow_exception(std::exchange(m_pError, nullptr));
    return m_nResult;
}

// ---- All Boards progress ---------------------------------------------------------

CAllBoardsDialog::~CAllBoardsDialog() = default;

bool CAllBoardsDialog::Create()
{
    m_pWindow = CEngineHost::Current().CreateAllBoardsWindow(*this);
    SetStatusText(QString());
    SetText(QString());
    return m_pWindow != nullptr;
}

void CAllBoardsDialog::Show()
{
    if (m_bShown)
        return;
    // Stays false without a window, so a later call can still show one.
    m_bShown = m_pWindow != nullptr;
    if (m_pWindow)
        m_pWindow->Show();
}

void CAllBoardsDialog::SetRange(int low, int high)
{
    m_nLow = low;
    m_nHigh = high;
    if (m_pWindow)
        m_pWindow->SetRange(low, high);
}

void CAllBoardsDialog::SetPos(int position)
{
    m_nPos = position;
    if (m_pWindow)
        m_pWindow->SetPos(position);
}

void CAllBoardsDialog::SetStatusText(const QString& text)
{
    m_strStatus = text;
    if (m_pWindow)
        m_pWindow->SetStatusText(text);
}

void CAllBoardsDialog::SetText(const QString& text)
{
    m_strDetail = text;
    if (m_pWindow)
        m_pWindow->SetDetailText(text);
}

void CAllBoardsDialog::OnCancel()
{
    if (m_pWindow)
        m_pWindow->EnableCancel(false);
    // Lowered before the callback, so whatever that stops already finds the run cancelled.
    m_nGoOn.store(0);
    if (m_onCancel)
        m_onCancel();
}
