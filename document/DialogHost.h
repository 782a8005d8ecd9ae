#pragma once
// The modal dialogs the document runs: the board editor, the text viewer,
// the file dialog, the Enter dialog and the layout dialogs. The app installs
// the real dialog host; tests install fakes. The base class is the dialog
// host of a document without a user interface (batch runs, tests): every
// dialog ends as cancelled and applies nothing.

#include "document/HostRole.h"

#include <QtCore/QString>

#include <memory>

class CHandRecordTitles;
class CPBNGame;
class CQuorvelDoc;
struct CBoardLayoutValues;
struct CFileDialogRequest;
struct CFileDialogResult;
struct CPageFooterSheet;
struct CPageLayoutSettings;

class CDialogHost : public THostRole<CDialogHost>
{
public:
    CDialogHost() = default;
    virtual ~CDialogHost();
    CDialogHost(const CDialogHost&) = delete;
    CDialogHost& operator=(const CDialogHost&) = delete;

    // ---- Board editing ----
    // Runs the board editor modally, parented to the main window: on the
    // board (the current one), or in its new-board mode when game is null.
    // True when it ended with OK. The base host has no editor: false.
    virtual bool RunBoardEditor(CQuorvelDoc& doc, CPBNGame* game);

    // Board > Copy Partial: asks which parts of the board to keep and gives
    // the board of those parts; null when cancelled. The base host: null.
    virtual std::unique_ptr<CPBNGame> RunCopyPartialDialog(const CPBNGame& board);

    // ---- Find, validation, board list ----
    // Shows a text modally in the text viewer.
    virtual void ShowTextDialog(const QString& title, const QString& text);

    // ---- Layout files, page layout commands, hand-record titles ----
    // (Base implementations in LayoutFiles.cpp, PageLayoutCommands.cpp and
    // HandRecordTitlesCommands.cpp.)
    // A file-open or file-save dialog. The base host has none: cancelled.
    virtual CFileDialogResult RunFileDialog(const CFileDialogRequest& request);
    // The Enter dialog: a prompt and an edit holding text; true on OK, with
    // the text typed. The base host: false.
    virtual bool EnterText(const QString& prompt, QString& text);
    // The modal layout dialogs. Each applies its values to the document
    // itself while it is open (ApplyPageLayout, ApplyBoardLayout,
    // ApplyPageFooter, the page texts and the logo) and returns how it
    // ended: IDOK, IDCANCEL, or for the footer sheet 1368 or 1369 when it
    // asks to be built again over the same working copy. The base host has
    // no dialogs: IDCANCEL, nothing applied.
    virtual int RunPageLayoutDialog(CQuorvelDoc& doc, const CPageLayoutSettings& layout);
    virtual int RunBoardLayoutSheet(CQuorvelDoc& doc, CBoardLayoutValues& values);
    virtual int RunPageFooterSheet(CQuorvelDoc& doc, CPageFooterSheet& sheet);
    virtual int RunHandRecordTitlesDialog(CQuorvelDoc& doc, CHandRecordTitles& titles, bool& showStatistics);

    // ---- The All Boards tool window ----
    // Runs the All Boards window over the document, application-modal, until
    // it is closed; its result (-1 it could not be made, 1 Close, 2
    // cancelled). The base host has no window: -1.
    virtual int RunAllBoardsWindow(CQuorvelDoc& doc);

    // ---- Board > Image ----
    // The board image dialog over the current board, modally; IDOK or
    // IDCANCEL. The base host has no dialog: IDCANCEL.
    virtual int RunBoardImageDialog(CQuorvelDoc& doc);

    // ---- Which of these dialogs have a window ----
    // A command that opens a dialog is disabled while the host has no window
    // for it, rather than offered and doing nothing. The base host has none.
    enum class EDialog { BoardEditor, PageLayout, BoardLayout, PageFooter, HandRecordTitles, EnterText, CopyPartial, AllBoards, BoardImage };
    virtual bool HasDialog(EDialog dialog);
};

using ScopedDialogHost = TScopedHostRole<CDialogHost>;
