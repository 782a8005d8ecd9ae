#pragma once
// What the application installs for the lower layers: the document host, in
// every role (colour table, version title, start-up state; the main view
// answers for the views), and the reporter (messages and events go through
// the application's message box and event log).

#include "document/LayoutFiles.h"
#include "platform/Reporter.h"
#include "view/ViewDocumentHost.h"

class CQuorvelApp;

class CAppDocumentHost : public CViewDocumentHost
{
public:
    explicit CAppDocumentHost(CQuorvelApp& app) : m_app(app) {}

    std::uint32_t GetColor(int index) override;
    void SetColor(int index, std::uint32_t rgb) override;
    void LoadColorSettings(bool fromProfile) override;
    QString GetVersionTitle() override;
    // Settings chosen interactively are remembered only once start-up is
    // over; a batch run ends inside start-up, so it remembers none.
    bool IsStartupFinished() override;
    // The primary screen's logical resolution, read once (96 without a
    // screen, as under the offscreen platform).
    CDpi GetScreenDPI() override;
    // Outside programs' folders from the settings; recovery suspension.
    QString GetGibDirectory() override;
    QString GetBigDealPath(bool withProgram) override;
    void SuspendRecoverySave() override;
    void ResumeRecoverySave() override;
    // The recovery copy of the application's session.
    void ScheduleRecoverySave() override;
    void SaveRecoveryFile(bool forced) override;
    // A recovered scroll position: the window is painted first, so that it
    // can scroll that far; before the window is shown it waits for it.
    void RestoreScrollPosition(CQuorvelDoc& doc, int x, int y) override;

    // ---- The in-place editor of the main view ----
    // The layout being edited (the selection's text while it can be edited),
    // and the selection moved there (a hidden section shown for the while).
    CTextLayout* GetEditingLayout() override;
    void SelectText(const CTextSelection& selection) override;

    // ---- The main window ----
    // Whether the main view's window is shown.
    bool IsMainViewVisible() override;
    // The wait cursor over the whole program while a long operation runs.
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    // Whether What's This mode is on.
    bool IsContextHelpMode() override;
    void WarningBeep() override;
    bool IsShiftKeyDown() override;
    bool OpenDocumentFile(const QString& path) override;
    // The file dialog (Qt's own, so that it looks the same everywhere and
    // tests can drive it through the modal dialog runner): the filter's
    // "Description|patterns|" pairs, the default extension added to a name
    // typed without one, several files when asked.
    CFileDialogResult RunFileDialog(const CFileDialogRequest& request) override;
    // Where a file dialog starts when its request names no folder.
    QString DefaultDialogFolder() const;

    // ---- The main frame ----
    // The toolbar's board selector.
    bool FindBoardSelector() override;
    void FillBoardSelector(const QStringList& labels, int current) override;
    void SpliceBoardSelector(int index, const QStringList& inserted, const QStringList& following,
                             int current) override;
    // The source windows belong to the main frame: a batch run has none.
    bool ShowsSourceText() override;
    // Nothing but the source windows shows the loaded text.
    bool KeepsLoadedText() override;
    void SelectBoardInSelector(int index) override;
    // Status bar (kind 2 a notice, 3 the current board's contract) and balloon.
    void ShowFrameMessage(const QString& text, int kind) override;
    void HideBalloon() override;
    bool ShowToolbarBalloon(int commandId, const QString& text, int milliseconds) override;
    void ShowUndoRedoTip(int command) override;
    // The toolbar and menus follow the program's state at once.
    void UpdateCommandStates() override;
    // The validation report window; Validate All Boards goes on with the next
    // board once the current command is over.
    bool ShowValidationReport(CPBNGame& game, const CValReport& report) override;
    bool HasValidationReport() override;
    void CloseBoardValidationReport() override;
    bool IsValidationReportEmpty() override;
    void PostValidateNextBoard() override;
    // The main window's modeless find dialog.
    void ShowFindDialog(const QString& findWhat, int flags, int flagsQV) override;
    bool HasFindDialog() override;
    bool CanShowFindDialog() override;
    void SelectFindText() override;
    // The source windows: View Source's text as loaded, View New PBN's as
    // the document would write it now.
    void SetSourceText(const QString& text, const std::vector<int>& offsets, const QStringList& labels,
                       const QString& path) override;
    void ClearSourceWindows() override;
    void RefreshSourceWindows() override;
    int GetNewPbnWindowState() override;
    void SetNewPbnText(const QString& text, const std::vector<int>& offsets, const QStringList& labels) override;
    // The Enter dialog (Debug > Page Width).
    bool EnterText(const QString& prompt, QString& text) override;
    void HideToolWindows() override;
    std::unique_ptr<CPBNGame> RunCopyPartialDialog(const CPBNGame& board) override;
    // The board editor: Board > Edit and Board > New over the main window.
    bool RunBoardEditor(CQuorvelDoc& doc, CPBNGame* game) override;
    // The dialogs the main window has built so far.
    bool HasDialog(EDialog dialog) override;
    // File > Page Layout over the main window.
    int RunPageLayoutDialog(CQuorvelDoc& doc, const CPageLayoutSettings& layout) override;
    // Format > Page Footer over the main window.
    int RunPageFooterSheet(CQuorvelDoc& doc, CPageFooterSheet& sheet) override;
    // Format > Hand Record Titles over the main window, logos kept in the
    // logo folder.
    int RunHandRecordTitlesDialog(CQuorvelDoc& doc, CHandRecordTitles& titles, bool& showStatistics) override;
    // Format > Board Layout.
    int RunBoardLayoutSheet(CQuorvelDoc& doc, CBoardLayoutValues& values) override;
    // Tools > All Boards over the main window, and its hint balloon.
    int RunAllBoardsWindow(CQuorvelDoc& doc) override;
    // Board > Image over the main window.
    int RunBoardImageDialog(CQuorvelDoc& doc) override;
    void ShowAllBoardsHint() override;

    // ---- Printing: the text viewer of reports and logs ----
    void ShowTextDialog(const QString& title, const QString& text) override;

    // ---- Spelling: an undo step's words, added to or removed from the
    // checker's user list (nothing before the checker exists) ----
    void ApplyUserWords(const QStringList& words, bool add) override;

private:
    CQuorvelApp& m_app;
    CDpi m_screenDpi;
    bool m_bScreenDpiRead = false;
    int m_nWaitCursor = 0;
};

class CAppReporter : public CReporter
{
public:
    explicit CAppReporter(CQuorvelApp& app) : m_app(app) {}

    using CReporter::LogEvent;
    int MessageBox(const QString& text, unsigned type) override;
    int HelpMessageBox(const QString& text, unsigned type, int helpId) override;
    void LogEvent(int type, unsigned eventId, const QStringList& strings) override;

private:
    CQuorvelApp& m_app;
};
