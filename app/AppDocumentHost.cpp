/*
 * Answers the requests of the document and view layers by passing them to the application object,
 * the main frame, the tool windows or a modal dialog. Much of it depends on what exists at the
 * time: calls that need the frame test g_pMainFrame, and others test for a widget application, so
 * that a run without windows gets a neutral answer such as false, null or IDCANCEL. The current
 * document is looked up through the application at each use rather than stored here. The host's
 * own state is just the cached screen resolution and the count of wait cursors. The reporter's
 * methods pass messages and events on in the same way.
 */
#include "app/AppDocumentHost.h"
#include "app/dialogs/TextDialog.h"
#include "app/dialogs/BoardPartDialogs.h"
#include "app/dialogs/BoardLayoutSheet.h"
#include "app/dialogs/AllBoardsTool.h"
#include "app/dialogs/EnterDialog.h"
#include "app/dialogs/ImageDialog.h"
#include "app/dialogs/FindDialog.h"
#include "app/dialogs/HRTitlesDialog.h"
#include "app/dialogs/PageFooterSheet.h"
#include "app/dialogs/PageLayoutDialog.h"
#include "app/dialogs/SourceDialog.h"
#include "app/dialogs/ValReportDialog.h"
#include "document/PartialBoard.h"
#include "editing/EditBoardDlg.h"
#include "document/QuorvelDoc.h"
#include "editing/EditingView.h"
#include "view/QuorvelView.h"

#include "app/EventLog.h"
#include "app/QuorvelApp.h"
#include "platform/Exceptions.h"

#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"
#include "app/DocManager.h"
#include "app/MainFrame.h"
#include "app/ViewWidget.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QWhatsThis>

#include <algorithm>

std::uint32_t CAppDocumentHost::GetColor(int index)
{
    // The index is checked before the cast to an unsigned type, where a negative value would turn
    // into a huge one.
    if (index < 0 || index >= COLOR_COUNT)
        ThrowInvalidArgException();
    return m_app.m_colors[static_cast<std::size_t>(index)];
}

void CAppDocumentHost::SetColor(int index, std::uint32_t rgb)
{
    if (index < 0 || index >= COLOR_COUNT)
        ThrowInvalidArgException();
    // Keeps the low 24 bits: 0xFF102030 is stored as 0x102030, so a colour read back may differ
    // from the value passed in.
    m_app.m_colors[static_cast<std::size_t>(index)] = rgb & 0xFFFFFF;
}

void CAppDocumentHost::LoadColorSettings(bool fromProfile)
{
    // The false handed on is the application method's own argument and not the value of
    // fromProfile, which only chooses between loading and resetting.
    if (fromProfile)
        m_app.LoadColorSettings(false);
    else
        m_app.ResetColors();
}

QString CAppDocumentHost::GetVersionTitle()
{
    return m_app.GetVersionTitle();
}

bool CAppDocumentHost::IsStartupFinished()
{
    return (m_app.m_dwAppFlags & AF_STARTUP_OVER) != 0;
}

int CAppReporter::MessageBox(const QString& text, unsigned type)
{
    // Shares the application's message box with HelpMessageBox, with 0 in place of a help id.
    return m_app.AppMessageBox(text, type, 0);
}

int CAppReporter::HelpMessageBox(const QString& text, unsigned type, int helpId)
{
    return m_app.AppMessageBox(text, type, helpId);
}

void CAppReporter::LogEvent(int type, unsigned eventId, const QStringList& strings)
{
    ReportToEventLog(type, eventId, strings);
}

CDpi CAppDocumentHost::GetScreenDPI()
{
    if (!m_bScreenDpiRead) {
        // Set before the screen is looked for, so a first call without a screen settles the answer
        // too: m_screenDpi then keeps its initial value for the life of the host. A later change
        // of resolution is not noticed either.
        m_bScreenDpiRead = true;
        const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
            ? QGuiApplication::primaryScreen()
            : nullptr;
        if (screen) {
            m_screenDpi.x = qRound(screen->logicalDotsPerInchX());
            m_screenDpi.y = qRound(screen->logicalDotsPerInchY());
        }
    }
    return m_screenDpi;
}

QString CAppDocumentHost::GetGibDirectory()
{
    return ::GetGibDirectory();
}

QString CAppDocumentHost::GetBigDealPath(bool withProgram)
{
    return ::GetBigDealPath(withProgram);
}

void CAppDocumentHost::SuspendRecoverySave()
{
    // A single flag and not a counter: after two suspensions, one ResumeRecoverySave is enough to
    // lift both. Nested users must take that into account.
    m_app.m_dwAppFlags |= AF_RECOVERY_SUSPENDED;
}

void CAppDocumentHost::ResumeRecoverySave()
{
    m_app.m_dwAppFlags &= ~AF_RECOVERY_SUSPENDED;
}

void CAppDocumentHost::ScheduleRecoverySave()
{
    m_app.ScheduleRecoverySave();
}

void CAppDocumentHost::SaveRecoveryFile(bool forced)
{
    m_app.SaveRecoveryFile(forced);
}

void CAppDocumentHost::RestoreScrollPosition(CQuorvelDoc& doc, int x, int y)
{
    CViewWidget* widget = m_app.GetViewWidget();
    // A hidden window cannot take the position yet, so it is left with the application as pending
    // and the base class is not called.
    if (widget && !widget->isVisible()) {
        m_app.SetPendingScroll(x, y);
        return;
    }
    if (widget)
        widget->viewport()->repaint();
    CViewDocumentHost::RestoreScrollPosition(doc, x, y);
}

// ---- The main window ----

namespace {

bool HasWidgets()
{
    // True only for a full QApplication. A core or GUI-only application, or none at all, gives
    // false, and creating a widget then would abort the program.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// "Description|patterns|..." pairs as Qt name filters ("Description (*.a *.b)").
QStringList NameFilters(const QString& filter)
{
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Takes the parts two by two and stops at an empty description, which is how the closing "||"
    // ends the list. "Deals (*.pbn)|*.pbn;*.txt|All files|*.*||" gives "Deals (*.pbn *.txt)" and
    // "All files (*)". A last description without patterns is left out.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // "*.*" means every file, also one without a dot in its name.
        QStringList each = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString& pattern : each)
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        patterns = each.join(QLatin1Char(' '));
        QString description = parts[i];
        // The description already names its patterns; Qt reads them from
        // the last parentheses, so they are given in its own form.
        const qsizetype open = description.lastIndexOf(QLatin1Char('('));
        // A parenthesis at position 0 is left alone, since cutting there would leave no
        // description.
        if (open > 0)
            description = description.left(open).trimmed();
        // Both values go into one arg() call, so a "%2" inside the description is not taken for a
        // placeholder.
        result.append(QStringLiteral("%1 (%2)").arg(description, patterns.simplified()));
    }
    return result;
}

} // namespace

// ---- The in-place editor of the main view ----

CTextLayout* CAppDocumentHost::GetEditingLayout()
{
    // The cast gives null both when there is no view and when the view is not an editing one, so
    // one test covers the two cases.
    auto* view = dynamic_cast<CEditingView*>(g_pView);
    if (!view || !view->CanEditSection())
        return nullptr;
    return view->GetSelectionText(view->GetDocument().m_selection);
}

void CAppDocumentHost::SelectText(const CTextSelection& selection)
{
    // What Find found in a hidden section is shown while the selection is there.
    if (auto* view = dynamic_cast<CEditingView*>(g_pView))
        view->SelectText(selection, CEditingView::UNHIDE_TEMPORARY);
}

bool CAppDocumentHost::IsMainViewVisible()
{
    const CViewWidget* widget = m_app.GetViewWidget();
    return widget && widget->isVisible();
}

void CAppDocumentHost::BeginWaitCursor()
{
    // Qt keeps override cursors on a stack, so each call needs its own EndWaitCursor. Nested
    // operations work because the wait cursor stays until the outermost one ends.
    ++m_nWaitCursor;
    if (HasWidgets())
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void CAppDocumentHost::EndWaitCursor()
{
    // An End without a Begin is ignored; otherwise it would pop an override cursor that somebody
    // else had set.
    if (m_nWaitCursor <= 0)
        return;
    --m_nWaitCursor;
    if (HasWidgets())
        QGuiApplication::restoreOverrideCursor();
}

bool CAppDocumentHost::IsContextHelpMode()
{
    // Once a frame exists its own mode decides, and Qt's What's This state is asked only without
    // one.
    if (g_pMainFrame)
        return g_pMainFrame->IsContextHelpMode();
    return HasWidgets() && QWhatsThis::inWhatsThisMode();
}

void CAppDocumentHost::WarningBeep()
{
    // Silent also when the application runs with AF_NO_UI, even if widgets are available.
    if (HasWidgets() && !(m_app.m_dwAppFlags & AF_NO_UI))
        Kit::PlaySound(Kit::ESound::Warning);
}

bool CAppDocumentHost::IsShiftKeyDown()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    // Asks for the keyboard's state now, not the state at the last event Qt handled, so it is also
    // right in the middle of a long command. This needs a GUI application but no widgets.
    return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0;
}

bool CAppDocumentHost::OpenDocumentFile(const QString& path)
{
    return m_app.OpenDocumentFile(path);
}

QString CAppDocumentHost::DefaultDialogFolder() const
{
    // The order is the folder of a document that has a path, then the Documents folder if it
    // really exists, then the home folder. A new, unsaved document has an empty path and falls
    // through.
    if (const CQuorvelDoc* doc = m_app.GetDocument(); doc && !doc->GetPathName().isEmpty())
        return QFileInfo(doc->GetPathName()).absolutePath();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

CFileDialogResult CAppDocumentHost::RunFileDialog(const CFileDialogRequest& request)
{
    CFileDialogResult result;
    // Callers get the untouched default result here and on cancel, so they have to look at m_bOk
    // before using a path.
    if (!HasWidgets())
        return result;
    QFileDialog dialog(m_app.GetMainWindow());
    // Set before the other properties, as Qt asks for this option, because it decides which kind
    // of dialog they apply to.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setWindowTitle(!request.m_strTitle.isEmpty() ? request.m_strTitle
                                                         : request.m_bOpen ? QStringLiteral("Open")
                                                                           : QStringLiteral("Save As"));
    dialog.setAcceptMode(request.m_bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    if (request.m_bOpen) {
        // Choosing several files takes precedence over the must-exist option. With neither, a name
        // that does not exist yet can be entered even when opening.
        dialog.setFileMode((request.m_nOptions & CFileDialogRequest::FD_ALLOW_MULTI) ? QFileDialog::ExistingFiles
                           : (request.m_nOptions & CFileDialogRequest::FD_FILE_MUST_EXIST) ? QFileDialog::ExistingFile
                                                                                          : QFileDialog::AnyFile);
    } else {
        dialog.setFileMode(QFileDialog::AnyFile);
        // Qt's option turns the question off while the request's flag turns it on, hence the
        // negation.
        dialog.setOption(QFileDialog::DontConfirmOverwrite,
                         !(request.m_nOptions & CFileDialogRequest::FD_OVERWRITE_PROMPT));
    }
    const QStringList filters = NameFilters(request.m_strFilter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // The index counts from 0 and is forced into range: with three filters, 9 selects the last
        // and -1 the first. The test for an empty list is needed because clamp is undefined when
        // its upper bound, here -1, lies below its lower one.
        dialog.selectNameFilter(filters.value(std::clamp(request.m_nFilterIndex, 0, int(filters.size()) - 1)));
    }
    dialog.setDefaultSuffix(request.m_strDefaultExtension);
    // A request that names no folder (none remembered yet) starts in the
    // current document's folder, else in the Documents folder: never in the
    // folder the process happened to start in.
    QString initialPath = request.m_strInitialPath;
    if (initialPath.isEmpty() || QFileInfo(initialPath).isRelative()) {
        const QString folder = DefaultDialogFolder();
        // A bare name such as "deal.pbn" is joined to the default folder, so it is still offered
        // as the file name.
        initialPath = initialPath.isEmpty() ? folder : QDir(folder).filePath(initialPath);
    }
    const QFileInfo initial(initialPath);
    // A path to a folder only opens that folder. Anything else is split, so "/home/new.pbn" opens
    // "/home" with "new.pbn" filled in, whether or not the file exists.
    if (initial.isDir()) {
        dialog.setDirectory(initialPath);
    } else {
        dialog.setDirectory(initial.absolutePath());
        dialog.selectFile(initial.fileName());
    }
    const bool accepted = RunModalDialog(dialog) == QDialog::Accepted;
    if (!accepted)
        return result;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return result;
    result.m_bOk = true;
    result.m_strPath = chosen.front();
    // m_paths holds exactly one entry unless several files were allowed, and its first entry
    // always equals m_strPath.
    result.m_paths = (request.m_nOptions & CFileDialogRequest::FD_ALLOW_MULTI) ? chosen : QStringList{chosen.front()};
    // indexOf gives -1 when the selected filter is not in the list, for instance when no filters
    // were given; that is reported as 0.
    result.m_nFilterIndex = std::max(0, int(filters.indexOf(dialog.selectedNameFilter())));
    return result;
}

// ---- The main frame ----

bool CAppDocumentHost::FindBoardSelector()
{
    // Without a frame this is false, and the fill, splice and select calls below do nothing.
    return g_pMainFrame && g_pMainFrame->FindBoardSelector();
}

bool CAppDocumentHost::ShowsSourceText()
{
    return g_pMainFrame != nullptr;
}

bool CAppDocumentHost::KeepsLoadedText()
{
    return g_pMainFrame != nullptr;
}

void CAppDocumentHost::FillBoardSelector(const QStringList& labels, int current)
{
    if (g_pMainFrame)
        g_pMainFrame->FillBoardSelector(labels, current);
}

void CAppDocumentHost::SpliceBoardSelector(int index, const QStringList& inserted, const QStringList& following,
                                           int current)
{
    if (g_pMainFrame)
        g_pMainFrame->SpliceBoardSelector(index, inserted, following, current);
}

void CAppDocumentHost::SelectBoardInSelector(int index)
{
    if (g_pMainFrame)
        g_pMainFrame->SelectBoardInSelector(index);
}

void CAppDocumentHost::ShowFrameMessage(const QString& text, int kind)
{
    // The kinds are the frame's message modes (2 the balloon, 3 the status
    // bar, or the balloon while the status bar is hidden).
    if (g_pMainFrame)
        g_pMainFrame->ShowMessage(text, kind);
}

bool CAppDocumentHost::ShowValidationReport(CPBNGame& game, const CValReport& report)
{
    CQuorvelDoc* doc = m_app.GetDocument();
    // Show is reached only with both a document and a frame; otherwise the caller is told false
    // and no report window is touched.
    return doc && g_pMainFrame && ValidationReport::Show(*doc, game, report);
}

bool CAppDocumentHost::HasValidationReport()
{
    return ValidationReport::Exists();
}

void CAppDocumentHost::CloseBoardValidationReport()
{
    ValidationReport::Close();
}

bool CAppDocumentHost::IsValidationReportEmpty()
{
    return ValidationReport::IsEmpty();
}

void CAppDocumentHost::PostValidateNextBoard()
{
    // Queued on the application object, so the next board is validated from the event loop after
    // the current command has returned, and the calls do not nest board by board. The lambda holds
    // this, so the host must still exist when it runs. The document is looked up only then, which
    // is what lets a closed one be noticed.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this] {
            // Cancel, a closed document or a new one in between ends the walk.
            CQuorvelDoc* doc = m_app.GetDocument();
            if (doc && (doc->m_dwDocFlags & DF_VALIDATING_ALL))
                doc->ValidateNextBoard();
        },
        Qt::QueuedConnection);
}

void CAppDocumentHost::ShowFindDialog(const QString& findWhat, int flags, int flagsQV)
{
    if (CQuorvelDoc* doc = m_app.GetDocument(); doc && g_pMainFrame)
        FindWindow::Show(*doc, findWhat, flags, flagsQV);
}

bool CAppDocumentHost::HasFindDialog()
{
    return FindWindow::Exists();
}

bool CAppDocumentHost::CanShowFindDialog()
{
    return g_pMainFrame != nullptr;
}

bool CAppDocumentHost::HasDialog(EDialog dialog)
{
    // A list of the dialogs that can be run; a kind not named here is answered with false even
    // with a frame, so a new dialog has to be added to it.
    return g_pMainFrame != nullptr
        && (dialog == EDialog::BoardEditor || dialog == EDialog::EnterText || dialog == EDialog::CopyPartial
            || dialog == EDialog::AllBoards || dialog == EDialog::PageLayout || dialog == EDialog::PageFooter || dialog == EDialog::HandRecordTitles
            || dialog == EDialog::BoardLayout || dialog == EDialog::BoardImage);
}

int CAppDocumentHost::RunPageLayoutDialog(CQuorvelDoc& doc, const CPageLayoutSettings& layout)
{
    CPageLayoutDialog dialog(doc, layout, g_pMainFrame);
    return RunModalDialog(dialog) == QDialog::Accepted ? IDOK : IDCANCEL;
}

int CAppDocumentHost::RunPageFooterSheet(CQuorvelDoc& doc, CPageFooterSheet& sheet)
{
    CPageFooterPropertySheet dialog(doc, sheet, g_pMainFrame);
    // Returns the sheet's own result, unlike the dialogs around it, whose Accepted is translated
    // to IDOK.
    return dialog.RunSheet();
}

int CAppDocumentHost::RunHandRecordTitlesDialog(CQuorvelDoc& doc, CHandRecordTitles& titles, bool& showStatistics)
{
    CHRTitlesDialog dialog(doc, titles, showStatistics, GetLogoDirectory(), g_pMainFrame);
    // The caller's titles and statistics flag are assigned only after this test, so a cancelled
    // dialog's edits are not copied back.
    if (RunModalDialog(dialog) != QDialog::Accepted)
        return IDCANCEL;
    titles = dialog.m_titles;
    showStatistics = dialog.m_bShowStatistics;
    return IDOK;
}

int CAppDocumentHost::RunBoardLayoutSheet(CQuorvelDoc& doc, CBoardLayoutValues& values)
{
    return g_pMainFrame ? CBoardLayoutSheet::Run(doc, values, g_pMainFrame) : IDCANCEL;
}

int CAppDocumentHost::RunAllBoardsWindow(CQuorvelDoc& doc)
{
    // The global function of the same name does the work; -1 stands for no frame to run over.
    return g_pMainFrame ? ::RunAllBoardsWindow(doc, g_pMainFrame) : -1;
}

int CAppDocumentHost::RunBoardImageDialog(CQuorvelDoc& doc)
{
    CQuorvelView* view = m_app.GetView();
    // The dialog works on the view and not on doc, so the view must be showing this very document;
    // the addresses are compared, not the contents.
    if (!g_pMainFrame || !view || &view->GetDocument() != &doc)
        return IDCANCEL;
    CImageDialog dialog(*view, g_pMainFrame);
    return RunModalDialog(dialog) == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CAppDocumentHost::ShowAllBoardsHint()
{
    if (CQVFrameWnd* frame = CQVFrameWnd::Running())
        frame->ShowHintBalloon();
}

void CAppDocumentHost::SelectFindText()
{
    FindWindow::SelectFindText();
}

namespace {

// The document's name as the source windows' captions show it.
QString DocumentTitle(const QString& path)
{
    return path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(path).fileName();
}

} // namespace

void CAppDocumentHost::SetSourceText(const QString& text, const std::vector<int>& offsets, const QStringList& labels,
                                     const QString& path)
{
    // The path serves only for the caption, and an empty one appears as "Untitled".
    if (CSourceDialog* window = SourceWindows::Window(CSourceDialog::MODE_SOURCE))
        window->SetBoardText(&text, offsets, labels, DocumentTitle(path));
}

void CAppDocumentHost::ClearSourceWindows()
{
    SourceWindows::Clear();
}

void CAppDocumentHost::RefreshSourceWindows()
{
    // A command may mark the document modified more than once: the shown
    // new-PBN window is written once, when the command is over. A hidden one
    // is written when it is shown again.
    if (SourceWindows::State(CSourceDialog::MODE_NEW_PBN) != 2)
        return;
    // The window pointer is used directly, so state 2 must go with an existing window. The
    // document is looked up when the refresh runs, since it may have been closed since the
    // request.
    SourceWindows::Window(CSourceDialog::MODE_NEW_PBN)->PostRefresh([this] {
        if (CQuorvelDoc* doc = m_app.GetDocument())
            doc->RefreshSourceView(false);
    });
}

int CAppDocumentHost::GetNewPbnWindowState()
{
    return SourceWindows::State(CSourceDialog::MODE_NEW_PBN);
}

void CAppDocumentHost::SetNewPbnText(const QString& text, const std::vector<int>& offsets, const QStringList& labels)
{
    CSourceDialog* window = SourceWindows::Window(CSourceDialog::MODE_NEW_PBN);
    CQuorvelDoc* doc = m_app.GetDocument();
    // Without a document the text is still set, under the caption "Untitled".
    if (window)
        window->SetBoardText(&text, offsets, labels, DocumentTitle(doc ? doc->GetPathName() : QString()));
}

std::unique_ptr<CPBNGame> CAppDocumentHost::RunCopyPartialDialog(const CPBNGame& board)
{
    // The caller owns the returned game. Null means no widgets, a cancelled dialog or no part
    // checked, so it must be tested; the source board is const and stays as it was.
    if (!HasWidgets())
        return nullptr;
    CCopyPartialDialog dialog(&board, m_app.GetMainWindow());
    // The parts the dialog ended with are the copy's, however it was ended.
    if (RunModalDialog(dialog) != QDialog::Accepted || dialog.CheckedParts() == 0)
        return nullptr;
    return MakePartialBoard(board, dialog.CheckedParts());
}

// ---- The board editor ----
bool CAppDocumentHost::RunBoardEditor(CQuorvelDoc& doc, CPBNGame* game)
{
    if (!HasWidgets())
        return false;
    // A null game asks for a new board. Only that fact is passed on, not the pointer, so the
    // editor has just the document to find an existing board by.
    return CEditBoardDlg::Run(doc, game == nullptr, m_app.GetMainWindow());
}

void CAppDocumentHost::HideToolWindows()
{
    FindWindow::Hide();
    SourceWindows::HideAll();
}

bool CAppDocumentHost::EnterText(const QString& prompt, QString& text)
{
    // The frame is only the parent here and is not tested, so this may be called with none.
    return CEnterDialog::Run(prompt, text, g_pMainFrame);
}

void CAppDocumentHost::HideBalloon()
{
    if (g_pMainFrame)
        g_pMainFrame->HideBalloon();
}

bool CAppDocumentHost::ShowToolbarBalloon(int commandId, const QString& text, int milliseconds)
{
    return g_pMainFrame && g_pMainFrame->ShowToolbarBalloon(commandId, text, milliseconds);
}

void CAppDocumentHost::ShowUndoRedoTip(int command)
{
    if (g_pMainFrame)
        g_pMainFrame->ShowUndoRedoTip(command);
}

void CAppDocumentHost::UpdateCommandStates()
{
    // Runs the frame's idle update directly instead of waiting for the event loop to become idle.
    if (g_pMainFrame)
        g_pMainFrame->OnIdleUpdate();
}

// ---- Printing: the text viewer of reports and logs ----

void CAppDocumentHost::ShowTextDialog(const QString& title, const QString& text)
{
    if (HasWidgets())
        RunTextDialog(m_app.GetMainWindow(), title, text);
}
