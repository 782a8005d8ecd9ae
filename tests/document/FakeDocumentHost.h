/*
 * Stands in for the application around a document: requests are kept as lists or counters, and
 * questions are answered from public fields that a test sets beforehand. A test builds the fake,
 * runs document code, then reads the records. Nothing here resets them, so a test interested in
 * one step clears a list or compares against a count taken before it. Some answers follow from
 * earlier calls, such as whether a find dialog or a validation report is open, and the layout and
 * titles dialogs hand over to functions supplied by the test.
 */
#pragma once
// A document host that records what the document asks of the layers above
// it, and installs itself for every role for its lifetime. It keeps the base
// host's colour table and virtual printer.

#include "document/DocumentHost.h"
#include "document/HandRecordTitles.h"
#include "document/LayoutFiles.h"
#include "document/PageLayout.h"
#include "document/PageLayoutCommands.h"
#include "model/TextSelection.h"
#include "model/ValReport.h"

#include <QtCore/QDateTime>
#include <QtCore/QStringList>
#include <functional>
#include <vector>

// The defaults describe a host that has a board selector, has finished starting up and can open a
// report window, while its main view and toolbar are hidden. A test changes just the fields its
// case depends on.
class CFakeDocumentHost : public CDocumentHost
{
public:
    void OnUpdateAllViews(CQuorvelDoc& doc, unsigned hint) override
    {
        // Both lists grow together, so the entry at one index in hints belongs to the document at
        // the same index in hintDocs.
        hints.push_back(hint);
        hintDocs.push_back(&doc);
    }
    bool FindBoardSelector() override
    {
        ++selectorLookups;
        return hasSelector;
    }
    // Replaces the whole label list, where SpliceBoardSelector edits it in place; selectorLabels
    // therefore holds what a selector would show after any mix of the two.
    void FillBoardSelector(const QStringList& labels, int current) override
    {
        ++selectorFills;
        selectorLabels = labels;
        selectorCurrent = current;
    }
    // Inserts the new labels first and then overwrites the ones behind them. With labels 1, 2 and
    // a call of index 1, inserted "x", following "3", the list becomes 1, x, 2 and then, at
    // position 1 + 1 + 0, 1, x, 3. The following labels replace existing entries, so the list must
    // reach at least index + inserted + following after the insertion.
    void SpliceBoardSelector(int index, const QStringList& inserted, const QStringList& following,
                             int current) override
    {
        ++selectorSplices;
        for (qsizetype k = 0; k < inserted.size(); ++k)
            selectorLabels.insert(index + k, inserted[k]);
        for (qsizetype k = 0; k < following.size(); ++k)
            selectorLabels[index + inserted.size() + k] = following[k];
        selectorCurrent = current;
    }
    void SelectBoardInSelector(int index) override
    {
        // The labels stay as they are; a count that rises here without a fill or splice means that
        // the document merely moved to another board.
        ++selectorSelects;
        selectorCurrent = index;
    }
    void ScheduleRecoverySave() override { ++recoverySchedules; }
    void SaveRecoveryFile(bool forced) override { recoverySaves.push_back(forced); }
    void ClearSourceWindows() override { ++sourceClears; }
    void RefreshSourceWindows() override { ++sourceRefreshes; }

    // ---- Current board, navigation, board selector, rotate ----
    void ShowFrameMessage(const QString& text, int kind) override
    {
        frameMessages.append(text);
        frameMessageKinds.push_back(kind);
    }
    bool IsMainViewVisible() override { return mainViewVisible; }
    bool IsDocumentEmbedded(const CQuorvelDoc& /*doc*/) override { return embedded; }
    void CloseBoardValidationReport() override { ++validationReportCloses; }
    void UpdateCommandStates() override { ++commandStateUpdates; }
    void BeginWaitCursor() override
    {
        // The depth is back at 0 once each begin has had its end, while the count of begins keeps
        // growing. Together they tell a balanced wait cursor from one that was not shown at all.
        ++waitCursorDepth;
        ++waitCursorBegins;
    }
    void EndWaitCursor() override { --waitCursorDepth; }
    bool IsContextHelpMode() override { return contextHelpMode; }

    QStringList frameMessages;
    std::vector<int> frameMessageKinds;
    bool mainViewVisible = false;
    bool embedded = false;
    bool contextHelpMode = false;
    int validationReportCloses = 0;
    int commandStateUpdates = 0;
    int waitCursorDepth = 0;
    int waitCursorBegins = 0;

    // ---- Undo and redo ----
    bool IsInPlaceActive() override { return inPlaceActive; }
    void ShowUndoRedoTip(int command) override { undoRedoTips.push_back(command); }
    void ApplyUserWords(const QStringList& words, bool add) override
    {
        // Duplicates are kept, and a removal takes out just the first equal word: adding "a" twice
        // and removing it once leaves one "a". Removing a word that is absent changes nothing.
        for (const QString& word : words) {
            if (add)
                userWords.append(word);
            else
                userWords.removeOne(word);
        }
    }

    bool inPlaceActive = false;
    std::vector<int> undoRedoTips;
    QStringList userWords;

    // ---- Find, validation, board list ----
    void HideBalloon() override { ++balloonHides; }
    void SelectText(const CTextSelection& selection) override { selectedTexts.push_back(selection); }
    void ShowTextDialog(const QString& title, const QString& text) override
    {
        textDialogTitles.append(title);
        textDialogTexts.append(text);
    }
    void ShowFindDialog(const QString& findWhat, int /*flags*/, int /*flagsQV*/) override
    {
        // Stays true until a test resets it, because no method here closes the dialog;
        // HasFindDialog then answers true to the document.
        findDialogOpen = true;
        findDialogText = findWhat;
    }
    bool HasFindDialog() override { return findDialogOpen; }
    void SelectFindText() override { ++findTextSelections; }
    bool ShowValidationReport(CPBNGame& /*game*/, const CValReport& report) override
    {
        // Recorded before the answer is given, so HasValidationReport reports true even when
        // reportWindowCanOpen made this call return false.
        shownReportSizes.push_back(report.GetCount());
        return reportWindowCanOpen;
    }
    bool HasValidationReport() override { return !shownReportSizes.empty(); }
    void WarningBeep() override { ++warningBeeps; }
    int GetNewPbnWindowState() override { return newPbnWindowState; }
    void SetNewPbnText(const QString& text, const std::vector<int>& offsets, const QStringList& labels) override
    {
        newPbnText = text;
        newPbnOffsets = offsets;
        newPbnLabels = labels;
        ++newPbnRefreshes;
    }
    bool ShowToolbarBalloon(int commandId, const QString& text, int /*milliseconds*/) override
    {
        // A refused balloon leaves no record, so toolbarBalloons holds the accepted ones alone. An
        // entry is the command number, a space and the text: command 12 with "Hi" gives "12 Hi".
        if (!toolbarVisible)
            return false;
        toolbarBalloons.append(QString::number(commandId) + QLatin1Char(' ') + text);
        return true;
    }
    void ShowAllBoardsHint() override { ++allBoardsHints; }

    int balloonHides = 0;
    std::vector<CTextSelection> selectedTexts;
    QStringList textDialogTitles;
    QStringList textDialogTexts;
    bool findDialogOpen = false;
    QString findDialogText;
    int findTextSelections = 0;
    std::vector<int> shownReportSizes;      // message count of each report shown
    bool reportWindowCanOpen = true;
    int warningBeeps = 0;
    int newPbnWindowState = 0;
    QString newPbnText;
    std::vector<int> newPbnOffsets;
    QStringList newPbnLabels;
    int newPbnRefreshes = 0;
    bool toolbarVisible = false;
    QStringList toolbarBalloons;
    int allBoardsHints = 0;

    // ---- Board editing ----
    // The editor records the board it ran on (null: new-board mode) and
    // ends as editorResult says; tests that need it to act subclass this.
    bool RunBoardEditor(CQuorvelDoc& /*doc*/, CPBNGame* game) override
    {
        editorRuns.push_back(game);
        return editorResult;
    }
    bool IsValidationReportEmpty() override { return validationReportEmpty; }
    void PostValidateNextBoard() override { ++validateNextPosts; }

    // The pointers belong to the document. Once it has deleted a board, an entry may still be
    // compared but not dereferenced.
    std::vector<CPBNGame*> editorRuns;
    bool editorResult = true;
    bool validationReportEmpty = false;
    int validateNextPosts = 0;

    bool hasSelector = true;
    std::vector<unsigned> hints;
    std::vector<CQuorvelDoc*> hintDocs;
    int selectorLookups = 0;
    int selectorFills = 0;
    int selectorSplices = 0;
    int selectorSelects = 0;
    QStringList selectorLabels;
    // Neither a list index nor -1, so a test can tell a selector that was not touched from one set
    // to either of these.
    int selectorCurrent = -2;
    int recoverySchedules = 0;
    // One entry for each save request, holding its forced flag, so both the number and the kind of
    // saves can be checked.
    std::vector<bool> recoverySaves;
    int sourceClears = 0;
    int sourceRefreshes = 0;


    // ---- Layout files, page layout commands, hand-record titles ----
    // The dialogs answer through the functions tests set; without one a
    // dialog is cancelled. now: the clock (invalid: the system's).
    bool IsStartupFinished() override { return startupFinished; }
    bool IsShiftKeyDown() override { return shiftDown; }
    bool OpenDocumentFile(const QString& path) override
    {
        openedDocuments.append(path);
        return true;
    }
    // A valid now freezes the clock, which makes text containing a date or time predictable in a
    // test.
    QDateTime GetCurrentDateTime() override { return now.isValid() ? now : CAppServices::GetCurrentDateTime(); }
    CPrinterMetrics GetPrinterMetrics() override
    {
        // Filling printerMetrics has no effect until usePrinterMetrics is set as well.
        return usePrinterMetrics ? printerMetrics : CPrinterHost::GetPrinterMetrics();
    }
    CFileDialogResult RunFileDialog(const CFileDialogRequest& request) override
    {
        // The request is stored as a copy and can be examined after the caller's own is gone. The
        // same answer is returned on each run until the test changes it.
        fileDialogs.push_back(request);
        return fileDialogAnswer;
    }
    bool EnterText(const QString& prompt, QString& text) override
    {
        // Prompt and initial text are recorded even for a cancelled dialog. The caller's text is
        // overwritten on acceptance alone, so after a cancel it still holds what it had.
        enterPrompts.append(prompt);
        enterInitialTexts.append(text);
        if (!enterAccepts)
            return false;
        text = enterAnswer;
        return true;
    }
    int RunPageLayoutDialog(CQuorvelDoc& doc, const CPageLayoutSettings& layout) override
    {
        // Counted before the test's function runs, so that function can read which run it is in:
        // the first sees 1. An empty std::function tests as false, which selects the cancelled
        // result.
        ++pageLayoutDialogRuns;
        return pageLayoutDialog ? pageLayoutDialog(doc, layout) : 2;
    }
    int RunBoardLayoutSheet(CQuorvelDoc& doc, CBoardLayoutValues& values) override
    {
        ++boardLayoutSheetRuns;
        return boardLayoutSheet ? boardLayoutSheet(doc, values) : 2;
    }
    int RunPageFooterSheet(CQuorvelDoc& doc, CPageFooterSheet& sheet) override
    {
        // Read before the call, since the test's function receives the sheet by reference and may
        // change it.
        pageFooterSheetReopened.push_back(sheet.m_bReopened);
        return pageFooterSheet ? pageFooterSheet(doc, sheet) : 2;
    }
    int RunHandRecordTitlesDialog(CQuorvelDoc& doc, CHandRecordTitles& titles, bool& showStatistics) override
    {
        ++titlesDialogRuns;
        // Titles and the statistics switch are passed by reference, so the test's function can
        // edit them as a user would before it returns a result.
        return titlesDialog ? titlesDialog(doc, titles, showStatistics) : 2;
    }

    bool startupFinished = true;
    bool shiftDown = false;
    QStringList openedDocuments;
    QDateTime now;
    bool usePrinterMetrics = false;
    CPrinterMetrics printerMetrics;
    std::vector<CFileDialogRequest> fileDialogs;
    CFileDialogResult fileDialogAnswer;
    QStringList enterPrompts;
    QStringList enterInitialTexts;
    bool enterAccepts = false;
    QString enterAnswer;
    int pageLayoutDialogRuns = 0;
    int boardLayoutSheetRuns = 0;
    std::vector<bool> pageFooterSheetReopened;
    int titlesDialogRuns = 0;
    std::function<int(CQuorvelDoc&, const CPageLayoutSettings&)> pageLayoutDialog;
    std::function<int(CQuorvelDoc&, CBoardLayoutValues&)> boardLayoutSheet;
    std::function<int(CQuorvelDoc&, CPageFooterSheet&)> pageFooterSheet;
    std::function<int(CQuorvelDoc&, CHandRecordTitles&, bool&)> titlesDialog;

private:
    // Declared last, so it is built after the records and destroyed before them: while it exists,
    // calls arriving through it find their fields alive. A new field belongs above it.
    ScopedDocumentHost m_scope{*this};
};
