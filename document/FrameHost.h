#pragma once
// What the document needs from the main frame and its tool windows: the
// toolbar's board selector, status messages and balloons, command states,
// the wait cursor, the source windows, the find dialog and the validation
// report window, and whether the document is embedded. The app installs the
// real frame host; tests install fakes. The base class is the frame host of
// a document without windows (batch runs, tests): it does nothing where
// there is nothing to show.

#include "document/HostRole.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

class CPBNGame;
class CQuorvelDoc;
class CValReport;

class CFrameHost : public THostRole<CFrameHost>
{
public:
    CFrameHost() = default;
    virtual ~CFrameHost();
    CFrameHost(const CFrameHost&) = delete;
    CFrameHost& operator=(const CFrameHost&) = delete;

    // The toolbar's board selector. FindBoardSelector is false when the
    // selector cannot be found (the base host has none).
    virtual bool FindBoardSelector();
    virtual void FillBoardSelector(const QStringList& labels, int current);
    // After boards were inserted at index: their items go there, and the
    // items after them take the labels following (those that differ).
    virtual void SpliceBoardSelector(int index, const QStringList& inserted, const QStringList& following,
                                     int current);
    virtual void SelectBoardInSelector(int index);

    // Source windows: show the loaded text with each board's first-line
    // offset and label, and refresh the visible one after a change.
    // ShowsSourceText is false for a frame without source windows: the
    // loaded text is then not handed over and no label is made for it.
    virtual bool ShowsSourceText();
    virtual void SetSourceText(const QString& text, const std::vector<int>& offsets,
                               const QStringList& labels, const QString& path);
    // KeepsLoadedText is false for a frame that never shows the loaded text
    // (a batch run's): the document then reads a file a piece at a time and
    // keeps only the text's length.
    virtual bool KeepsLoadedText();
    virtual void ClearSourceWindows();
    virtual void RefreshSourceWindows();

    // ---- Current board, navigation, board selector, rotate ----
    // A message in the main frame's status bar or balloon (kind 2 a notice,
    // 3 the current board's contract); nothing without a main frame.
    virtual void ShowFrameMessage(const QString& text, int kind);
    // Whether the document is embedded in a container.
    virtual bool IsDocumentEmbedded(const CQuorvelDoc& doc);
    // Closes the validation report window of the previous current board.
    virtual void CloseBoardValidationReport();
    // Brings toolbar and menu states up to date at once.
    virtual void UpdateCommandStates();
    // A wait cursor while a long refill of the board selector runs.
    virtual void BeginWaitCursor();
    virtual void EndWaitCursor();
    // Whether the main frame is in context-help mode (Shift+F1).
    virtual bool IsContextHelpMode();

    // ---- Undo and redo ----
    // True while the document is active in place in a container (the Edit
    // menu then shows the Undo and Redo accelerators itself). The base host
    // is never embedded.
    virtual bool IsInPlaceActive();
    // The Undo (57643) or Redo (57644) toolbar button pops up its tip, which
    // shows the label of the next step; nothing without a toolbar.
    virtual void ShowUndoRedoTip(int command);

    // ---- Board editing ----
    // Whether the validation report dialog of Validate All Boards is open
    // and shows no message (false when there is none).
    virtual bool IsValidationReportEmpty();

    // ---- Find, validation, board list ----
    // Hides the main frame's balloon.
    virtual void HideBalloon();
    // The modeless find dialog: made when missing (find-only, with the text
    // and the find and program flags), its find-what text selected, shown and
    // focused. HasFindDialog says whether it exists; SelectFindText selects
    // its find-what text again.
    virtual void ShowFindDialog(const QString& findWhat, int flags, int flagsQV);
    virtual bool HasFindDialog();
    // Whether this host can make the find dialog at all; Edit > Find is
    // disabled while it cannot. The base host: no.
    virtual bool CanShowFindDialog();
    virtual void SelectFindText();
    // Shows a report in the validation report window, creating it when
    // needed; false when the window cannot be made.
    virtual bool ShowValidationReport(CPBNGame& game, const CValReport& report);
    // Whether the validation report window exists.
    virtual bool HasValidationReport();
    // The new-PBN source window: 0 none, 1 made but hidden, 2 shown. It
    // takes the regenerated text with each board's offset and label.
    virtual int GetNewPbnWindowState();
    virtual void SetNewPbnText(const QString& text, const std::vector<int>& offsets, const QStringList& labels);
    // Hides the find dialog and the source windows, keeping them.
    virtual void HideToolWindows();
    // A balloon at a button of the main toolbar for the given time; false
    // (nothing shown) when the toolbar is hidden or lacks the button.
    virtual bool ShowToolbarBalloon(int commandId, const QString& text, int milliseconds);
    // The All Boards window, when it is the main window, shows its hint balloon.
    virtual void ShowAllBoardsHint();
};

// The frame's wait cursor for the lifetime of a scope, when on.
class CScopedWaitCursor
{
public:
    CScopedWaitCursor(CFrameHost& host, bool on) : m_host(host), m_bOn(on)
    {
        if (m_bOn)
            m_host.BeginWaitCursor();
    }
    ~CScopedWaitCursor()
    {
        if (m_bOn)
            m_host.EndWaitCursor();
    }
    CScopedWaitCursor(const CScopedWaitCursor&) = delete;
    CScopedWaitCursor& operator=(const CScopedWaitCursor&) = delete;

private:
    CFrameHost& m_host;
    bool m_bOn;
};

using ScopedFrameHost = TScopedHostRole<CFrameHost>;
