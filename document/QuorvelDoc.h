#pragma once
// The document: the boards of one PBN file in order, the document-wide
// options its header carries, the current board and selection, the
// modification counters, and the reading and writing of the file. It reaches
// the views, the frame, the dialogs, the printer and the rest of the program
// only through the host roles of DocumentHost.h.

#include "document/AppServices.h"
#include "document/EngineServices.h"
#include "document/BoardEditing.h"
#include "document/CmdUI.h"
#include "document/DialogHost.h"
#include "document/FontSpec.h"
#include "document/FrameHost.h"
#include "document/GameList.h"
#include "document/HandRecordTitles.h"
#include "document/HtmlOptions.h"
#include "document/LayoutFiles.h"
#include "document/PageFooter.h"
#include "document/PageLayout.h"
#include "document/PageLayoutCommands.h"
#include "document/PipFont.h"
#include "document/PrinterHost.h"
#include "document/RecoveryState.h"
#include "document/ViewHost.h"
#include "model/PBNGame.h"
#include "model/PBNGameHost.h"
#include "platform/FileAccess.h"
#include "model/TextSelection.h"
#include "model/TextStore.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QFile;
class QFileDevice;
class QMimeData;
class CFileTextPieces;
class CBoardInsertRun;
class CLex;
class CQVDataSource;
class CServerItem;
struct CPBNReaderState;

// Document flags (m_dwDocFlags).
enum : std::uint32_t {
    DF_NOT_PBN = 0x1,               // content from LIN, DUP, BRI or DLM: Save goes through Save As
    DF_ITEM_RECTS = 0x2,            // the container has set the in-place item rectangles
    DF_NO_SELECTOR = 0x4,           // the toolbar board selector could not be found
    DF_OPENING = 0x8,               // a file is being opened
    DF_STATS_CURRENT = 0x10,        // the deal statistics are up to date
    DF_LAYOUT_HAD_BOARDS = 0x20,    // the layout file read had boards after its header
    DF_SECONDARY = 0x80,            // a later document made while the main one exists
    DF_NO_TRACKING = 0x100,         // modification tracking suspended
    DF_VALIDATING_ALL = 0x200,      // Validate All Boards is running
    DF_EDITING_BOARD = 0x400,       // a board editing dialog is open
    DF_PARSE_ALERTS = 0x1000,       // PBN parse errors are shown
    DF_ST_ANALYZED = 0x2000,        // the score-table analysis below is up to date
    DF_ST_SECTIONS = 0x4000,        //   the score tables hold several sections
    DF_ST_ACROSS_FIELD = 0x8000,    //   and their matchpoints run across the field
    DF_ST_ANALYSIS = DF_ST_ANALYZED | DF_ST_SECTIONS | DF_ST_ACROSS_FIELD,
    DF_TITLES_COMPAT = 0x10000,     // hand-record titles compatibility
    DF_HIDE_PLAYED = 0x20000,       // hide played cards
};

// Option bits (m_dwOptions), the %QVOptions keywords.
enum : std::uint32_t {
    QVO_CENTER = 0x1,
    QVO_LANDSCAPE = 0x2,
    QVO_PBNPLAY = 0x4,
    QVO_GUTTERH = 0x8,
    QVO_GUTTERV = 0x10,
    QVO_FLOAT = 0x20,
    QVO_PAGEHEADER = 0x40,
    QVO_STFIXEDPITCH = 0x80,
    QVO_STBORDER = 0x100,
    QVO_STSHADE = 0x200,
    QVO_ZAREVAL = 0x800,
    QVO_JUSTIFY = 0x1000,
    QVO_TABLEFONTSIZE = 0x2000,
    QVO_PREALL = 0x4000,
    QVO_SHOWHCP = 0x8000,
    QVO_STSORTPAIR = 0x10000,
    QVO_STSORTSECTION = 0x20000,
    QVO_STSORTMP = 0x40000,
    QVO_STSORTSCORE = 0x80000,
    QVO_STSORTSXSCORE = 0x100000,
    QVO_NOHRSTATS = 0x200000,
};

// Update hints the document sends to the views.
enum : unsigned {
    HINT_SAVED = 0x800,
    HINT_BOARD_CHANGED = 0x2000 | 0x4000 | 0x8000,
    HINT_NAVIGATED = 0x10000,
    HINT_LOADED = 0x20000,
};

// Modes of SetCurrentBoard (low 16 bits; bit 31 leaves hint 0x4000 out).
enum : int {
    SCB_SELECT = 0,         // select, apply the selection, update the views
    SCB_INDEX_ONLY = 1,     // set the index and arm the recovery save only
    SCB_NAVIGATE = 2,       // as 0, with the navigation hint
};

// Find flags: search down, whole word, match case.
enum : int { FIND_DOWN = 0x1, FIND_WHOLE_WORD = 0x2, FIND_MATCH_CASE = 0x4 };

// String ids of the load and save failure texts.
enum : int {
    IDS_UNEXPECTED_FORMAT = 1032,
    IDS_FAILED_TO_OPEN_DOC = 61700,
    IDS_FAILED_TO_SAVE_DOC = 61701,
    IDS_FAILED_INVALID_PATH = 61729,
    IDS_FAILED_DISK_FULL = 61730,
    IDS_FAILED_ACCESS_READ = 61731,
    IDS_FAILED_ACCESS_WRITE = 61732,
    IDS_NO_ERROR_MESSAGE = 61472,
};

// The program's text for a string id above; empty for an unknown id.
QString LoadDocString(int id);

// A rectangle in thousandths of an inch.
struct CInchRect
{
    bool operator==(const CInchRect&) const = default;

    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Per board of the loaded text: where its first line begins, and its label.
// The label is there only for a frame with source windows: every load keeps
// an entry for each board, so an entry without one stays small.
struct CGameData
{
    int m_nOffset = 0;
    CRareText m_strLabel;
};

// A file's read that stopped after its first boards (PBNReader.cpp).
struct CPendingPbnRead;
struct CPendingPbnReadDelete
{
    void operator()(CPendingPbnRead* read) const;
};

class CQuorvelDoc : public CPBNGameHost, public CFontSpecOwner
{
public:
    CQuorvelDoc();
    ~CQuorvelDoc() override;
    CQuorvelDoc(const CQuorvelDoc&) = delete;
    CQuorvelDoc& operator=(const CQuorvelDoc&) = delete;

    // ---- Document core ----------------------------------------------------

    bool IsSecondary() const { return (m_dwDocFlags & DF_SECONDARY) != 0; }
    int GetGameCount() const { return static_cast<int>(m_games.size()); }
    // The board at i, null out of range.
    CPBNGame* GetGame(int i) const;
    // Creates an empty board; inserts it at *insertAt (and increments it) or
    // appends it. Returns it.
    CPBNGame* NewGame(int* insertAt = nullptr);
    // The index of a board in m_games, -1 for null or a board not in the list.
    int IndexOfGame(const CPBNGame* game) override;

    // Back to no boards and the layout defaults.
    void ResetDocument();
    // The options, margins, gutters, colours and paper a new document starts
    // with, from the profile or built in.
    void LoadLayoutDefaults(bool fromProfile, bool withDefaultLayoutFile);
    // Empties the document: boards, kept lines, loaded text, counters.
    void DeleteContents();
    // A new document: one board without cards, selected.
    bool OnNewDocument();
    // Opens a file into the emptied document; failures are reported and
    // leave the document empty. The file is read once: a caller that opened
    // it already (to report its own way that it cannot be opened) passes it
    // open. A LIN, DUP, BRI or DLM file without a board fails.
    bool OnOpenDocument(const QString& path);
    bool OnOpenDocument(const QString& path, QFile& file);
    // Saves to the path, then schedules a recovery save and tells the views.
    bool OnSaveDocument(const QString& path);
    // Loads a file into this document (pasted files, generator output);
    // reports failures. Returns success.
    // Reads a regular file into this document. A failure is shown to the user,
    // or, when failure is given, put there for the caller to report.
    bool LoadFile(const QString& path, QString* failure = nullptr);
    // The first page is shown before a large file is read whole: while this
    // is on, a PBN file opened whole stops after its first boards, when
    // nothing further on can change how they are shown. The rest waits for
    // FinishPendingRead.
    void ReadFirstBoardsFirst(bool on) { m_nFirstBoards = on ? kFirstBoards : 0; }
    static constexpr int kFirstBoards = 256;
    bool HasPendingRead() const { return m_pPendingRead != nullptr; }
    // Reads the rest of a file whose read stopped after its first boards and
    // brings the board list, the source windows and the views up to the
    // whole document; the document stays as saved. A failure is reported
    // and leaves the document empty: false. True when nothing was pending.
    bool FinishPendingRead();
    // Writes the whole document to the path atomically: on any failure the
    // old file stays as it was, the failure is reported and false returned.
    bool SaveFile(const QString& path);
    void ReportSaveLoadException(const QString& path, const std::exception& e, bool saving,
                                 int defaultId);
    // Runs read as part of opening the file at path. A failure empties the
    // document through clear first (the boards read so far hold the memory
    // a message needs), then is reported as a failed open: false.
    bool ReadForOpen(const QString& path, const std::function<void()>& read, const std::function<void()>& clear);

    // Marks the document changed (counters, recovery save) or saved.
    void SetModifiedFlag(bool modified = true);
    // Puts back the stamp of an undo or redo step: the document is modified
    // exactly when the stamp differs from the one saved last.
    void RestoreModStamp(int stamp);
    bool IsModified() const { return m_bModified; }
    // Whether the file at path is the one this document was read from or
    // last saved to and another program has changed it since: saving over it
    // would lose that program's change.
    bool IsChangedOnDisk(const QString& path) const;
    // The message that says so, for the question or the refusal.
    static QString ChangedOnDiskText(const QString& path);
    QString GetPathName() const { return m_strPathName; }
    void SetPathName(const QString& path) { m_strPathName = path; }

    // Makes a board current (index clamped; -1 none) and tells the host.
    // Returns the previous index.
    int SetCurrentBoard(int index, int mode, unsigned extraHint = 0,
                        const CTextSelection* selection = nullptr);
    // Refills the board selector with the boards' display labels.
    void RefillBoardCombo();
    // The board at index was just inserted: the selector gains its item and
    // the items after it take their new labels. Boards inserted one after
    // another at one place (each at the index after the last) cost only
    // their own labels and those of the boards after them, as long as
    // nothing else changes the boards until EndBoardInsertRun; the first
    // one, or any other, refills the whole selector.
    void RefillBoardComboInserted(int index);
    void EndBoardInsertRun();

    // Selection and board lookup.
    void SetSelection(const CTextSelection& selection);
    CPBNGame* FindOrAddBoard(int number, bool create, QChar sectionLetter, int* created);
    // The wireless-scoring database that a score import reads (batch switch bws).
    void SetWirelessDatabasePath(const QString& path) { m_strWirelessDatabasePath = path; }
    QString m_strWirelessDatabasePath;

    // ---- Score import and score-table commands (the engines) ---------------
    enum : int {
        ID_IMPORT_SCORE_DATA = 33036,
        ID_SCORE_TABLE = 33062,
        ID_VALIDATE_FOLLOWING = 33074,
        ID_REMOVE_RECAP_AND_SCORE_TABLES = 33075,
    };
    // Imports a TS report or a .bws database into the score tables; false
    // when the source cannot be read or nothing was imported.
    bool ImportScoreData(const QString& path) { return EngineServices().ImportScoreData(*this, path); }
    void OnImportScoreData() { EngineServices().OnImportScoreData(*this); }
    void OnScoreTable() { EngineServices().OnScoreTable(*this); }
    void OnRemoveRecapAndScoreTables() { EngineServices().OnRemoveRecapAndScoreTables(*this); }
    void OnValidateFollowingBoards() { EngineServices().OnValidateFollowingBoards(*this); }

    // Tag inheritance.
    QString GetTagValue(int tag, int boardIndex) override;
    void GetTagValuesAllBoards(QStringList& values, int tag);
    int GetVulnerability();
    void RunRepeatPass(const CPBNGame* lastBoard);

    // CPBNGameHost: the rest of the board's view of the program.
    bool IsPreAllOn() override { return (m_dwOptions & QVO_PREALL) != 0; }
    bool IsPBNPlayOn() override { return (m_dwOptions & QVO_PBNPLAY) != 0; }
    bool IsHidePlayedCardsOn() override { return (m_dwDocFlags & DF_HIDE_PLAYED) != 0; }
    bool IsZarEvalOn() override { return (m_dwOptions & QVO_ZAREVAL) != 0; }
    // The par texts' non-breaking space and minus, and the trick columns'
    // metrics, come from the main view through the view host.
    QString GetNonBreakingSpaceText() override;
    QString GetMinusText() override;
    bool GetLayoutMetrics(CLayoutContext& context, int& fontSizeTenths, int& pixelsPerInch, double& zoom) override;
    CTextLayout* GetEditingLayout() override;
    void RefreshCommentaryField(CTextLayout& layout) override;
    // Page headers: answered by the main view through the view host.
    CTextLayout* GetPageHeaderLayout(const CPBNGame* game) override;

    // Layout caches: make the view lay boards out again. A font slot names
    // the texts drawn in that font (0 Event, 1 Diagram and the Auction and
    // Play notes, 3 the commentaries); the board's measured size always goes.
    void ClearCachedLayoutSizes();
    void InvalidateFontLayouts(int fontSlot, CPBNGame& game);
    void InvalidateGameLayout(CPBNGame& game);
    // Every board but the given one (null: every board).
    void InvalidateOtherLayouts(int fontSlot, const CPBNGame* game);
    void InvalidateAllLayouts();

    // A font slot changed through its setters: the document is modified.
    void OnFontChanged(int slot) override;

    // Option bits with side effects. Each returns whether the bit changed;
    // a change marks the document modified and drops every board's layout.
    // Center also updates the views; Landscape turns the printer.
    bool SetCenter(bool on);
    bool SetLandscape(bool on);

    // ---- Page layout and titles (PageLayout.cpp, HandRecordTitles.cpp) -----

    // The saved layout that holds the document's current values: the
    // hand-record slot under the hand-record kind, else the normal slot.
    int GetPageLayoutSlot() const;
    // Copies the document's margins, kind, gutters and the GutterH, GutterV
    // and Landscape bits into the current slot (made when missing).
    CPageLayoutSettings& SavePageLayoutState();
    // SavePageLayoutState, then the other slot is made with its defaults when
    // missing, so that both exist.
    void SavePageLayouts();
    // A saved layout; null when the slot is empty or out of range.
    const CPageLayoutSettings* GetSavedPageLayout(int slot) const;
    // Titles taken from the first board's Site, Event ("... Set id") and
    // Date (the second board's when the first is a score import's recap),
    // for a file that carries no title directives. Nothing is marked modified.
    void TitlesFromFirstBoard();

    CGameList m_games;
    int m_nCurGame = -1;
    CPBNGame* m_pCurGame = nullptr;
    std::uint32_t m_dwDocFlags = 0;
    std::uint32_t m_dwOptions = QVO_CENTER | QVO_STBORDER | QVO_STSHADE;
    int m_nLayoutKind = 1;
    CInchRect m_rcMargins{1000, 1000, 1000, 1000};
    CInchRect m_rcDefaultMargins{1000, 1000, 1000, 1000};
    int m_nGutterWidth = 500;
    int m_nGutterHeight = 500;
    // The separator between a suit symbol or level and what follows: 0 word
    // joiner, 1 hair space, 2 narrow no-break space, 3 no-break space, 4 the
    // text as it is (a space).
    int m_nBidCardSpacing = 2;
    int m_nShowBoardLabels = 2;
    int m_nShowCardTable = 2;
    int m_nEventSpacing = 0;            // points below the Event text
    int m_nParaIndent = 0;              // thousandths of an inch
    std::array<CFontSpec, CFontSpec::SLOT_COUNT> m_fonts;   // the document's font slots
    CPipFont m_pipFont;
    std::unique_ptr<CHtmlOptions> m_pHtmlOptions;           // made by the constructor
    CHandRecordTitles m_titles;
    CPageFooterData m_pageFooter;
    // The saved normal and hand-record page layouts, made on demand.
    std::array<std::unique_ptr<CPageLayoutSettings>, LAYOUT_SLOT_COUNT> m_pLayouts;
    QString m_strRecoveryState;         // the text of the last %RecoveryState line read
    CRecoveryState m_recoveryState;     // the state read from a recovery copy

    // ---- Session recovery (RecoveryState.cpp) ----
    // Where the user is working now, for the recovery copy.
    void GetRecoveryState(CRecoveryState& state) const;
    // After a recovery copy was read: puts back the document's own path (or
    // Untitled), the flags, board, selection and scroll position, and the
    // modified mark, from the copy's state line (defaults without one).
    void ApplyRecoveryState();
    QString m_strTitleLogo;
    QString m_strTitleBoxText;
    QString m_strLastPageText;
    int m_bTitleBoxCenter = 0;
    int m_bLastPageCenter = 0;
    CTextSelection m_selection;
    QStringList m_unknownHeaderLines;   // header % lines kept word for word
    QString m_strLayoutPath;
    QString m_strFindString;
    int m_nFindFlags = 1;
    int m_nFindFlagsQV = 0;
    int m_nModCount = 0;                // changes ever made; never decreases
    int m_nModStamp = 0;                // stamp of the current content
    int m_nSavedModStamp = 0;           // m_nModStamp at the last save
    QString m_strLoadedText;            // the decoded text of the last file loaded
    // The read that stopped after the first boards of m_strLoadedText.
    std::unique_ptr<CPendingPbnRead, CPendingPbnReadDelete> m_pPendingRead;
    int m_nFirstBoards = 0;             // boards a read may stop after, or 0
    int m_nLoadedLength = 0;
    std::vector<CGameData> m_gameData;

    // ---- Undo and redo (Undo.cpp) ------------------------------------------

    // Snapshot kinds: the whole document, the header and one board, the
    // header; and a step that holds the change an edit made to one
    // commentary of one board instead of a snapshot.
    enum : int { SNAP_DOCUMENT = 1, SNAP_BOARD = 2, SNAP_HEADER = 3, SNAP_TEXT = 4 };
    // Command ids of Undo ("&Undo\tCtrl+Z") and Redo ("&Redo\tCtrl+Y").
    enum : int { ID_EDIT_UNDO = 57643, ID_EDIT_REDO = 57644 };

    // Writes the part of the document a command will change into a memory
    // store, with the label, kind, board index, selections and stamp. A kind
    // other than 1 to 3 throws CInvalidArgException.
    void MakeSnapshot(CTextStore& store, const QString& label, int kind, int boardIndex);
    // Starts a text step for an edit of a commentary of the board: the
    // label, board index, selections and stamp, as MakeSnapshot; the change
    // is set once the edit made it (CTextStore::SetTextChange).
    void MakeTextStep(CTextStore& store, const QString& label, int boardIndex);
    // Adds an edit's change (of the text as it is now, textNow) to the
    // newest undo step, a text step of the current board and of the same
    // tag, so that undoing it takes back both; false, with nothing changed,
    // when the newest step is no such step.
    bool MergeTextChange(const CTextChange& change, QStringView textNow);
    // Pushes a snapshot on the undo stack and empties the redo stack; a store
    // MakeSnapshot did not fill throws CInvalidArgException and changes nothing.
    void PushUndo(const CTextStore& store);
    void OnEditUndo();
    void OnEditRedo();
    // Applies a snapshot; all or nothing: on failure the document stays as it
    // was and the exception propagates. A store that does not hold what its
    // kind says (a board step with other than one board for a valid index, a
    // header step with a board, not a closed UTF-16 memory store) throws
    // CArchiveException with cause badIndex.
    void RestoreSnapshot(const CTextStore& store, bool isRedo);
    // The label of the newest undo (ID_EDIT_UNDO) or redo (ID_EDIT_REDO)
    // step; null when that stack is empty or for another command.
    QString GetUndoRedoLabel(int command) const;
    void OnUpdateEditUndoRedo(CCmdUI& cmdUI);
    // Typing in one step: the newest undo step with this label takes the
    // current selection as its selection after.
    void RefreshUndoSelection(const QString& label);
    // Empties both stacks.
    void ClearUndoStacks();

    std::vector<CTextStore> m_undo;     // newest last
    std::vector<CTextStore> m_redo;     // newest last
    // Characters the undo steps have taken from the document so far (the
    // snapshots written, the text a change step keeps): an edit of a long
    // text takes about as many as of a short one.
    std::uint64_t m_nUndoCharsTaken = 0;

private:
    // What a restore may change besides the boards, kept to put back.
    struct CRestoreState;
    // Undo (isRedo false) or Redo: the newest step of one stack is applied
    // and its opposite pushed on the other; on failure neither changes.
    void ApplyUndoStep(bool isRedo);
    // Applies a text step: its change is taken back (made again by redo);
    // returns the opposite change. All or nothing, as RestoreSnapshot.
    CTextChange RestoreTextChange(const CTextStore& store, bool isRedo);

public:
    // ---- Current board, navigation, board selector (Navigation.cpp) --------

    // Navigation command ids; Go to Board is a range, board (id - first).
    enum : int {
        ID_NEXT_BOARD = 32771,
        ID_PREV_BOARD = 32772,
        ID_FIRST_BOARD = 33193,
        ID_LAST_BOARD = 33194,
        ID_SELECT_BOARD = 1031,
        ID_GOTO_BOARD_FIRST = 36864,
        ID_GOTO_BOARD_LAST = 36992,
    };
    // Rebuilds the display labels (anchorNames false) or the anchor names.
    void BuildBoardLabels(bool anchorNames, bool readDebugSetting);
    // Builds the display labels when the boards changed since they were last
    // built: without a board selector to fill (a batch run, a secondary
    // document) they are made only when something reads them.
    void EnsureBoardLabels();
    // The display label of a board; out stays as it was out of range.
    void GetBoardLabel(QString& out, int index) const;
    // Rebuilds the display labels and copies them, one per board.
    void GetBoardLabels(QStringList& labels);
    // Whether the board selector exists; sets DF_NO_SELECTOR when not.
    bool GetBoardCombo();
    // The Board numbers of the boards with a complete deal, ascending.
    void GetDealtBoardNumbers(std::vector<std::uint16_t>& numbers);
    // Tells the user which board numbers below the highest dealt one have
    // no deal.
    void CheckHandRecords();
    // ctrlMenuChoice: the command came from a menu with Ctrl held.
    void OnNextBoard(bool ctrlMenuChoice = false);
    void OnPrevBoard(bool ctrlMenuChoice = false);
    void OnFirstBoard();
    void OnLastBoard();
    void OnUpdateNextBoard(CCmdUI& cmdUI);
    void OnUpdatePrevBoard(CCmdUI& cmdUI);
    void OnUpdateFirstBoard(CCmdUI& cmdUI);
    void OnUpdateLastBoard(CCmdUI& cmdUI);
    void OnGoToBoard(int id);

    int m_nIndexByPosition = 0;         // Debug / IndexByPosition as last read: labels "# n"
    bool m_bBoardLabelsStale = false;   // the display labels are older than the boards
    struct CInsertRunDeleter {
        void operator()(CBoardInsertRun* run) const;
    };
    // The labels of a run of inserted boards, while one goes on.
    std::unique_ptr<CBoardInsertRun, CInsertRunDeleter> m_pInsertRun;

    // ---- Rotate and exchange hands (RotateCommands.cpp) --------------------

    enum : int {
        ID_BOARD_ROTATE = 32820,
        ID_BOARD_ROTATE_HANDS = 33117,
        ID_EXCHANGE_NE = 33029,
        ID_EXCHANGE_SW = 33034,
    };
    void OnBoardRotate();
    void OnUpdateBoardRotate(CCmdUI& cmdUI);
    void OnBoardRotateHands();
    void OnUpdateBoardRotateHands(CCmdUI& cmdUI);
    void OnExchangeHands(int id);
    void OnUpdateExchangeHands(CCmdUI& cmdUI);
    // Turns the current board one seat clockwise, whole or its hands only,
    // as one undo step.
    void RotateBoard(bool handsOnly);
    // Marks the document modified and the current board's commentary
    // layouts (MarkBoardLayoutChanged) or Diagram layout (MarkCurrentBoard-
    // Changed) and its measured size stale.
    void MarkBoardLayoutChanged();
    void MarkCurrentBoardChanged();

    // ---- Board editing (BoardEditing.cpp) ---------------------------------

    enum : int {
        ID_BOARD_EDIT = 32777,
        ID_BOARD_NEW = 32778,
        ID_BOARD_NEW_BLANK_PAGE = 32828,
    };
    // CommitBoardDialog results.
    enum : int { COMMIT_UNCHANGED = 0, COMMIT_CHANGED = 1, COMMIT_INVALID = 3 };
    // Fills the editor's values from its board.
    void LoadBoardDialog(CBoardEditorValues& editor);
    // Stores the editor's values into its board as one undo step (commit),
    // or only tells whether they differ from the board (the board is not
    // touched). Returns COMMIT_UNCHANGED, COMMIT_CHANGED or COMMIT_INVALID.
    int CommitBoardDialog(CBoardEditorValues& editor, const QString& label, bool commit);
    // Replaces a section with typed table text; true when it changed.
    bool CommitAuction(CPBNGame& game, const QString& text);
    bool CommitPlay(CPBNGame& game, const QString& text);
    // Adds a board at the end (taking it) and returns its index; removes and
    // deletes the board at an index. Both refill the board selector.
    int AppendGame(std::unique_ptr<CPBNGame> game);
    void RemoveGameAt(int index);
    // The board with this number, made when there is none; selects it.
    CPBNGame* SelectOrAddBoard(int number, int* created);
    // Runs the board editor on the board when it is the current board.
    void EditBoard(CPBNGame* game);
    // Appends engine output to the current board's final commentary; true
    // when anything was appended.
    bool AppendCommentary(const QString& text, bool lineBreak);
    void OnBoardEdit();
    void OnBoardNew();
    void OnBoardNewBlankPage();
    void OnUpdateHasCurrentIndex(CCmdUI& cmdUI);
    void OnUpdateNotEmbedded(CCmdUI& cmdUI);

    // ---- Find, validate, play card, board list (Find.cpp, ValidateCommands.cpp,
    //      BoardListCommands.cpp) ---------------------------------------------

    enum : int {
        ID_EDIT_FIND = 57636,
        ID_FIND_NEXT = 32948,
        ID_FIND_PREVIOUS = 32949,
        ID_ALL_COMMENTS = 32944,
        ID_INDEX_BY_POSITION = 32968,
        ID_BOARD_VALIDATE = 155,
        ID_VALIDATE_ALL = 33119,
        ID_DELETE_FOLLOWING = 33120,
        ID_ALERT_PARSE = 33128,
        ID_BOARD_DELETE = 32798,
        ID_SORT_ALL = 33015,
        ID_SINGLE_SUIT_NONE = 33138,    // to 33140: one pip, all pips
        ID_SINGLE_SUIT_ALL = 33140,
        ID_RENUMBER_ALL = 33164,
        ID_CREATE_SLIDES = 33173,
        ID_SLIDE_HIGHLIGHTING = 33174,
        ID_REMOVE_PLAYED = 33175,
        ID_HIDE_PLAYED = 33176,
        ID_GIB_LOGGING = 33177,
        ID_ALL_BOARDS = 33141,
    };

    // What the find dialog hands over with its message.
    struct CFindRequest
    {
        bool m_bTerminating = false;    // the dialog is closing
        bool m_bFindNext = false;       // the user asked for the next match
        QString m_strFindWhat;
        int m_nFlags = FIND_DOWN;
        int m_nFlagsQV = 0;
    };
    // One Find Next (reverse false) or Find Previous; true when a match was selected.
    bool FindText(bool reverse);
    void OnEditFind();
    void OnFindReplace(const CFindRequest& request);
    void OnUpdateEditFind(CCmdUI& cmdUI);
    void OnUpdateFindNext(CCmdUI& cmdUI);
    // The current board's commentary by tag, as the All Comments listing shows it.
    QString GetAllCommentsText() const;
    void OnAllComments();
    void OnIndexByPosition();
    void OnUpdateIndexByPosition(CCmdUI& cmdUI);
    // The text of a board's layout as the user reads it (suit symbols, line
    // breaks, inherited values resolved); the board is at boardIndex. With a
    // view, its positions are the layout's record indices.
    QString GetLayoutPlainText(CTextLayout& layout, int boardIndex);

    // Validation modes.
    enum : int { VAL_AUTO = 0x1, VAL_PARTIAL_DEAL = 0x2, VAL_STATUS_ONLY = 0x4 };
    // Checks a board and shows the outcome; nonzero when it passed.
    int ValidateBoard(CPBNGame* game, int mode);
    // One step of Validate All Boards.
    int ValidateNextBoard();
    void OnBoardValidate();
    void OnValidateAllBoards();
    void OnDeleteFollowing();
    void OnAlertParseProblems();
    void OnUpdateHasCurrentBoard(CCmdUI& cmdUI);
    void OnUpdateHasBoards(CCmdUI& cmdUI);
    void OnUpdateDeleteFollowing(CCmdUI& cmdUI);
    void OnUpdateAlertParseProblems(CCmdUI& cmdUI);
    // Plays a picked card into the current board; true when it was played.
    bool PlayCard(const CCardSelection& selection);
    int m_nValidateNext = 0;

    // Deletes the current board; a label makes it an undo step.
    void DeleteBoard(const QString& label);
    void OnBoardDelete();
    void OnUpdateBoardDelete(CCmdUI& cmdUI);
    // Exchanges two picked cards between their hands.
    void SwapCards(const CCardSelection& a, const CCardSelection& b);
    // Clears the tags (indexes) of the boards; true when any board changed.
    bool ClearBoardItems(const std::vector<CPBNGame*>& boards, std::vector<int> tags);
    // Sorts the boards by number; newIndex gets the current board's new place.
    bool SortBoards(int& newIndex);
    void OnSortAllBoards();
    void OnUpdateSortAllBoards(CCmdUI& cmdUI);
    // Removes the only board when it has no deal and no commentary.
    void RemoveBlankSoleBoard();
    // Tools > All Boards: the All Boards window, run until it is closed.
    void OnAllBoards();
    // Sets each board's Dealer and Vulnerable from its number where they
    // differ, as one undo step "Auto Dealer/Vul"; true when any changed.
    bool AutoDealerVul(const std::vector<CPBNGame*>& boards);
    void OnRenumberAll();
    void OnRemovePlayedCards();
    void OnUpdateRemovePlayedCards(CCmdUI& cmdUI);
    void OnCreateSlides();
    void OnUpdateCreateSlides(CCmdUI& cmdUI);
    // Single-suit diagram items (ID_SINGLE_SUIT_NONE + 0, 1, 2); fromMenu
    // names the undo step after the menu item.
    void OnSingleSuitDiagram(int id, bool fromMenu);
    void OnUpdateSingleSuitDiagram(CCmdUI& cmdUI);
    void OnSlideHighlighting();
    void OnUpdateSlideHighlighting(CCmdUI& cmdUI);
    void OnHidePlayedCards();
    void OnUpdateHidePlayedCards(CCmdUI& cmdUI);
    void OnGibLogging();
    void OnUpdateGibLogging(CCmdUI& cmdUI);
    // The text of the PBN as it would now be written (the new-PBN window's),
    // with each board's offset in characters and label in gameData.
    QString GetNewPbnText(std::vector<CGameData>& gameData);
    // Rebuilds the new-PBN window's text (forced: also while it is hidden).
    void RefreshSourceView(bool force);
    std::vector<CGameData> m_newGameData;
    // Hides the find dialog and both source windows (they are kept, and the
    // next command that needs one shows it again).
    void HideToolWindows();

    // Setters of document values; each returns whether anything changed.
    bool SetLayoutFont(int slot, const CFontSpec& font);
    bool SetOptionBits(std::uint32_t bits, bool on);
    bool SetMargins(const CInchRect& margins);
    // The category of a boards-per-page kind: 2 -> 1, 4 -> 2, 18 -> 3,
    // 20 -> 4, 60 -> 5, 8 to 11 -> 6 with columns kind - 8; else 0.
    static void GetLayoutKind(int kind, int& category, int& columns);

    // ---- Inserting boards (InsertBoards.cpp) --------------------------------

    // Inserts boards after a board (-1: first): the PBN text of a data
    // object, or the boards of its dropped files, or of the files given, in
    // order, as one undo step when a label is given. Dropped files with Shift
    // held are opened as documents instead. A file that cannot be read is
    // reported and the others still go in; the untouched board of a new
    // document is replaced once boards were read. Returns the count inserted.
    int InsertBoards(int after, const QMimeData* data, const QStringList& files, const QString& label);

    // ---- Clipboard and board items (Clipboard.cpp, ServerItem.cpp) ---------

    enum : int {
        ID_BOARD_CUT = 32824,
        ID_BOARD_COPY = 32825,
        ID_BOARD_PASTE = 32826,
        ID_COPY_ALL_AS_HTML_CODE = 33040,
        ID_COPY_AS_HTML_CODE = 33077,
        ID_COPY_AS_PLAIN_TEXT = 33171,
    };
    // A data source of the boards, owned by the caller. One board: its
    // item's formats, rendered when asked; several: text/PBN and text/html,
    // rendered now (a format that fails is left out). includeLink is kept
    // for the callers: links to another program do not exist here.
    std::unique_ptr<CQVDataSource> CreateDataSource(const std::vector<CPBNGame*>& boards, bool includeLink);
    // Renders a format (CLIP_) of the boards into data with the main view:
    // the list given, else with RFF_CURRENT_BOARD the current board, else
    // for text/html the boards with visible content, else every board. False
    // without a main view, without a board to render, or when rendering
    // failed (reported). The view and the current board are given back
    // however it ends.
    bool RenderFormat(QByteArray& data, int format, const std::vector<CPBNGame*>* boards, int flags);
    // One rendering pass into the store (opened by the caller); failures are
    // reported and give false. The current board is given back.
    bool RenderFormatData(CTextStore& store, int format, const std::vector<CPBNGame*>& boards, int flags);
    // Deletes the boards of the list that the document holds (null and
    // repeated entries skipped) as one undo step when a label is given and a
    // board went. Returns the number deleted.
    int DeleteBoards(const std::vector<CPBNGame*>& boards, const QString& label);
    // A copy of a board that stands alone: every value it inherits from the
    // boards before it written out, and no value that covers later boards.
    std::unique_ptr<CPBNGame> MakeStandaloneCopy(const CPBNGame& game);
    // Makes every board of the document stand alone in the same way.
    void MakeBoardsStandalone();
    // The values of the board at index that differ from its own: what
    // SetStandaloneValues (TagInheritance.h) gives it.
    std::vector<std::pair<int, QString>> GetStandaloneValues(int index);
    // Puts a data source of the boards, rendered in full, on the clipboard;
    // false (and the clipboard as it was) when nothing could be rendered.
    bool CopyBoardsToClipboard(const std::vector<CPBNGame*>& boards);
    // Puts one rendering (the HTML code, or plain text with RFF_PLAIN_TEXT)
    // of the boards (RenderFormat's list) on the clipboard as text alone.
    bool CopyBoardsAsText(const std::vector<CPBNGame*>* boards, int flags);
    // Board > Copy As HTML Code, Copy As Plain Text; Tools > Copy All
    // Boards As HTML Code; Board > Paste. None but Paste is an undo step.
    void OnCopyAsHtmlCode();
    void OnCopyAllAsHtmlCode();
    void OnCopyAsPlainText();
    void OnBoardPaste();
    void OnUpdateBoardPaste(CCmdUI& cmdUI);

    // The board's item, made when missing and asked to; null for a board
    // the document does not hold.
    CServerItem* GetServerItem(CPBNGame& game, bool create);
    // Tells every item of the document's boards that the content changed.
    void UpdateAllItems();
    // File Save: enabled for a document that is modified or came from a
    // file that is not PBN (never embedded on this system). File New and
    // Open: always. The board selector: while it holds more than one board.
    void OnUpdateFileSave(CCmdUI& cmdUI);
    void OnUpdateFileNewOpen(CCmdUI& cmdUI);
    void OnUpdateBoardSelector(CCmdUI& cmdUI);

    // ---- Reading (LoadText.cpp, PBNReader.cpp) -----------------------------

    // The most a document or layout file may hold. Real hand-record files
    // are a few megabytes; the bound keeps a device or an endless pipe from
    // filling memory before the reader sees a byte.
    static constexpr qint64 kMaxFileSize = qint64(1) << 30;
    // Reads a whole file once (opening it by path when it is not open) and
    // decodes it to UTF-16 with CR LF line ends (or, without
    // normalizeLineEnds, the line ends as they are). A file that cannot be
    // opened or read throws CFileException, one over kMaxFileSize
    // CFileTooLargeException, each naming path; a text too long to hold
    // throws CArchiveException. strayBytes, when given, counts the bytes of
    // a UTF-8 text that were read as 8-bit characters.
    static void ReadFileText(QFile& file, const QString& path, QString& text, bool normalizeLineEnds = true,
                             int* strayBytes = nullptr);
    // The same, named by the file's own name.
    static void ReadFileText(QFile& file, QString& text, bool normalizeLineEnds = true, int* strayBytes = nullptr);
    // Recognises the format and runs the matching reader; path names the
    // file (its extension counts where the content does not decide).
    void LoadText(QFile& file, const QString& path);
    void LoadText(QFile& file);
    // LoadText after the file was read: keeps the text as the loaded text,
    // recognises its format (content, then the path's extension) and reads it.
    void LoadDecodedText(QString text, const QString& path, bool oleStream = false);
    // The bytes of a file read a piece at a time into a document whose frame
    // keeps no loaded text (a batch run): PBN files go to the reader piece by
    // piece, other formats are decoded whole and the text is let go after
    // reading. The loaded length is the text's all the same.
    void LoadTextPieces(QByteArrayView bytes, const QString& path);
    // The bytes of a piece of text: about 1 MB, so that pieces stay small
    // beside the boards read from them.
    static constexpr qsizetype kLoadPieceBytes = qsizetype(1) << 20;
    qsizetype m_nLoadPieceBytes = kLoadPieceBytes;
    // The steps of a load after the reader: the board selector, the current
    // board, the board offsets and labels, and the source windows' text.
    void FinishLoad(bool pbn, const QString& path);
    // The boards' offsets in the loaded text, and the source windows' text.
    void IndexLoadedBoards(const QString& path);

    // Reads PBN text into boards: appended, or inserted at *insertAt (which
    // is advanced per board). In mode 6, *boardsFollow tells whether anything
    // follows the header. Returns the number of boards read.
    // kept: the text read, when the document keeps it (the loaded text):
    // the boards' commentary is then held in it rather than copied.
    int ReadPbn(QStringView text, int* insertAt, int mode, int* boardsFollow = nullptr, const QString* kept = nullptr);
    // Reads a file's PBN text a piece at a time (mode 0, boards appended):
    // first is the first piece, the rest come from pieces. The boards'
    // offsets count from the start of the whole text, which is never held.
    // Returns the number of boards read.
    int ReadPbnPieces(QString first, CFileTextPieces& pieces);
    // Goes on with the pending read to the end of its text.
    void ReadRestOfPbn();
    // Reads the tokens of the section of a tag up to a blank line, the next
    // "[" or the end; returns the lexer's last token kind.
    int ReadSectionTokens(int tag, CPBNGame* game, CLex& lex, int mode);
    // Parses typed auction or play text into a board's section.
    void ParsePbnFragment(int tag, CPBNGame* game, QStringView text);
    // Attaches a suffix annotation ("!", "?!", ...) to the section's last token.
    void ReadAnnotation(int tag, CPBNGame* game, QStringView text);
    // The per-board finishing step (mode 4: a board made by a command).
    void ParseGameFlags(CPBNGame& game, int mode, CPBNReaderState* state = nullptr);
    // Shows "PBN Parse Error" when parse alerts are on.
    void ReportParseError();

    // ---- Writing (PBNWriter.cpp) -------------------------------------------

    // recoveryState below is the text of a "%RecoveryState" header line
    // (the recovery state's text form), null for none.
    //
    // The whole document: in Windows-1252 first (UTF-8 for a recovery copy),
    // written again whole as UTF-8 when a character does not fit. A second
    // failure, and file and memory errors, propagate.
    void WriteDocumentSafe(CTextStore& store, const QString* recoveryState = nullptr);
    // The header and every board in the store's code page; closes the store.
    void WriteDocument(CTextStore& store, const QString* recoveryState = nullptr);
    // The header (HeaderDirectives.cpp): version, charset, creator, time,
    // recovery state, the program's directives, the translations and (unless
    // omitKeptLines) the kept "%" lines. codePage -1: the store's.
    void WriteHeader(CTextStore& store, bool omitKeptLines, const QString* recoveryState, int codePage);
    // One board; with runRepeatPass the "##" omissions of the boards up to
    // this one are brought up to date first.
    void WriteGame(CTextStore& store, CPBNGame& game, bool runRepeatPass);
    // One tag with its commentary, section and notes.
    void WriteTag(CTextStore& store, CPBNGame& game, int tag);
    // Stores the board's display flags as its QVFlags value (hexadecimal).
    static void WriteQVFlags(CPBNGame& game, int storeFlags);

    // ---- DUP, BRI, DLM import and export (DupBri.cpp, ExportDupBri.cpp) ----

    // File > Export As commands.
    enum : int {
        ID_EXPORT_BRI = 33197,
        ID_EXPORT_DUP = 33134,
        ID_EXPORT_DEEP_FINESSE = 33136,
    };
    // Reads the loaded text as BRI (bri) or DUP fixed-length records, one
    // board per record, and replaces the loaded text with one display line
    // per record. Reads the DLM board lines of the loaded text. Both append
    // their boards only when the whole text reads; otherwise they throw
    // CArchiveException (endOfFile: a record text shorter than one record;
    // badIndex: any other malformed input) and add nothing.
    void ReadDupBri(bool bri);
    void ReadDlm();
    // Writes every board with a complete, known deal as a BRI or DUP file,
    // or as a Deep Finesse deal file; the others are counted as skipped.
    void ExportDupBri(bool bri);
    void OnExportDeepFinesse();

    // ---- LIN import (LinReader.cpp) ----------------------------------------

    // Reads LIN text (key|value|key|value|...) into boards, inserted from the
    // front of the board list in file order: tags, the Auction and Play
    // sections with their annotations and notes, players and commentary.
    // Never fails: values it cannot use are skipped.
    void ReadLin(QStringView text);


    // ---- Layout files, page layout commands, hand-record titles
    //      (LayoutFiles.cpp, PageLayoutCommands.cpp, HandRecordTitlesCommands.cpp)

    enum : int {
        ID_LOAD_LAYOUT = 33055,
        ID_LOAD_DEFAULT_LAYOUT = 33056,
        ID_LOAD_FACTORY_LAYOUT = 33057,
        ID_SAVE_LAYOUT = 33058,
        ID_SAVE_LAYOUT_AS = 33054,
        ID_SAVE_LAYOUT_AS_DEFAULT = 33053,
        ID_RECENT_LAYOUT_FIRST = 33080,     // to 33094: the 15 recent layout files
        ID_RECENT_LAYOUT_LAST = 33094,
        ID_PAGE_LAYOUT = 32969,
        ID_HAND_RECORD_PAGE_LAYOUT = 33113,
        ID_BOARD_LAYOUT = 32977,
        ID_PAGE_FOOTER = 33118,
        ID_PAGE_WIDTH = 32991,
        ID_HAND_RECORD_TITLES = 33073,
    };

    // Reads an open file as a layout file: its header directives are applied
    // and its boards ignored. Sets DF_LAYOUT_HAD_BOARDS when boards follow
    // the header, or when the file could not be read. False on failure, with
    // the message (at most 512 characters) in *error.
    bool ReadLayoutFile(QFile& file, QString* error);
    // Empties an open file and writes the layout into it: the header in
    // UTF-8, without the kept unknown lines.
    void WriteLayoutFile(QFileDevice& file);
    // Format > Layout > Load: resets the layout to the profile defaults and
    // reads the file (an empty path asks for one). One undo step. True when
    // the file was read; false when cancelled, not opened or not read.
    bool LoadLayoutFile(const QString& path);
    // Writes the layout to the file (an empty path asks for one). True when
    // written; the flag DF_LAYOUT_HAD_BOARDS belongs to the file at
    // m_strLayoutPath and is cleared only when that file was written.
    bool SaveLayoutFile(const QString& path);
    // The default margins become the current margins; the document is
    // modified and the views are updated.
    void SetDefaultMargins();
    // Reads the default layout file QVSettings.pbn when it exists; the flag
    // DF_LAYOUT_HAD_BOARDS is left as it was. With report, open and read
    // failures other than a missing file are shown.
    void ReadDefaultLayoutFile(bool report);
    // The save-file dialog of the exports: proposes the document's name with
    // the extension in the folder last used for the format (or the
    // document's folder, see InitDocFolder and Shift). True with the chosen
    // path; false with path emptied.
    bool PromptForFile(QString& path, const QString& title, const QString& extension, const QString& description);
    void OnLoadLayout();
    void OnLoadDefaultLayout();
    void OnLoadFactoryDefaultLayout();
    // F10: warns before overwriting a layout file that holds boards.
    void OnSaveLayout();
    void OnSaveLayoutAs();
    void SaveLayoutAsDefault();
    void OnRecentLayout(int id);
    void OnUpdateRecentLayout(CCmdUI& cmdUI);
    // The recent layout list, made and read from the profile on first use.
    CRecentFileList& GetRecentLayouts();

    std::unique_ptr<CRecentFileList> m_pRecentLayouts;

    // Makes the record the document's page layout; marks modified, updates
    // the views and saves the page-layout state only when anything changed.
    void ApplyPageLayout(const CPageLayoutSettings& layout);
    // The Board Layout sheet's values from the document, and back.
    CBoardLayoutValues GetBoardLayoutValues() const;
    void ApplyBoardLayout(const CBoardLayoutValues& values);
    // The in-place window's width between the margins, thousandths of an
    // inch: one board per page, margins centred (never below 0). One undo step.
    void SetPageWidth(int width);
    // The page header of a page whose first board is index: the last Event
    // of the boards up to it that is neither empty nor "#" (trimmed), with
    // *board its board; empty and -1 unless the PageHeader option is on.
    QString GetPageHeaderEvent(int index, int* board = nullptr);
    // Takes the footers of the sheet's working copy; sets its changed flag.
    void ApplyPageFooter(CPageFooterSheet& sheet);
    void OnPageLayout();
    void OnHandRecordPageLayout();
    void OnUpdateHandRecordPageLayout(CCmdUI& cmdUI);
    void OnBoardLayout();
    void OnPageFooter();
    void OnPageWidth();

    // The titles: the document's, or (none, fromProfile) the ones last used.
    // Returns the index of the title board, -1 without compatibility mode.
    int GetTitleSettings(CHandRecordTitles& out, bool fromProfile);
    // Makes the titles the document's; newSetId draws a set id when the
    // document has none or the prefix changed.
    void SetTitleSettings(CHandRecordTitles titles, bool newSetId, bool updateViews);
    // Draws the next set number (shared by every running instance) and
    // stores a new set id in titles.
    void NextSetId(CHandRecordTitles& titles);
    // The title board of compatibility mode: 0, 1 after a recap board, -1.
    int GetTitleBoardIndex() const;
    // Empties the Site, Event and Date tags of a board, present flags too.
    void ClearTitleTags(int index);
    // PAGE_TEXT_TITLE_BOX or PAGE_TEXT_LAST_PAGE; line breaks as backslash n.
    void SetPageText(int which, const QString& text);
    void SetLogoPath(const QString& name);
    void OnHandRecordTitles();

    // ---- Temporary files of the engines (EngineFiles.cpp) ------------------

    // A new empty file, readable and writable by the user alone, made in the
    // folder (the temporary folder when empty) with a name that starts with
    // the three-letter prefix. Its path, or empty with *error (an errno
    // value) set when it could not be made. A terminating signal removes it
    // until DeleteTempFile does.
    static QString GetTempFilePath(const QString& prefix, const QString& folder = QString(), int* error = nullptr);
    // Deletes a file GetTempFilePath made (or any file a signal's clean-up
    // knows) and forgets it; an empty path does nothing.
    static void DeleteTempFile(const QString& path);
    // The document's engine input file ("QVM"), made on first use and
    // deleted with the document; empty when it cannot be made.
    QString GetEngineTempFile(int* error = nullptr);
    // Deletes that file when one was made.
    void RemoveEngineTempFile();
    QString m_strEngineTempFile;
    // ---- Temporary page files (Display in Web Browser) ----
    // Creates a new file in the temporary folder named after the document's
    // title with ".htm" (or "-1" ... "-999" before it), exclusively, open
    // for reading and writing in file, its path in path. When every name is
    // taken it says so and throws CUserException.
    void CreateTempHtmlFile(QFile& file, QString& path);
    // ---- Deal statistics and score tables (EngineCommands.cpp); the
    //      engines do the work, reached through the engine services -------

    enum : int {
        ID_SPLIT_SCORE_SECTIONS = 33076,
        ID_VIEW_STATS = 33178,
    };
    // The 20 deal statistics (mean high-card points, balanced hands, voids,
    // singletons, long suits; each for N, E, S, W), worked out once and kept
    // while DF_STATS_CURRENT is set.
    void GetDealStatistics(std::array<double, 20>& stats);
    // Debug > View Stats: the report of the boards' statistics in the text
    // dialog; nothing without boards.
    void OnViewStats();
    // The score-table analysis, kept in the DF_ST_ bits until the document
    // changes: whether the tables span several sections (out) and, the
    // result, whether their matchpoints run across the field.
    bool AnalyzeScoreTables(bool& severalSections);
    // Orders one board's score table, or every board's (across the field
    // when STSortMP is set, else as the analysis finds).
    void SortScoreTable(CPBNGame& game, bool acrossField);
    void SortAllScoreTables();
    // Gives the rows of other sections boards of their own; true when the
    // document changed, with the current board's new index.
    bool SplitScoreTableSections(int& newIndex);
    // Tools > Split Score Table Sections (and the batch switch split): the
    // split as one undo step.
    void OnSplitScoreSections();
    // Appends a new board numbered number (Dealer and Vulnerable from the
    // 16-board cycle) with the Section letter when one is given; returns it.
    CPBNGame* AddNumberedBoard(int number, QChar sectionLetter);

    std::array<double, 20> m_dealStats{};   // valid while DF_STATS_CURRENT is set

    // ---- Double dummy (DoubleDummyCommands.cpp; the engines do the work) ----

    enum : int {
        ID_BOARD_DOUBLE_DUMMY = 32987,
        ID_DOUBLE_DUMMY_ALL_BOARDS = 33039,
    };
    // Board > Double Dummy: enabled for a current board with a valid deal.
    void OnBoardDoubleDummy();
    void OnUpdateBoardDoubleDummy(CCmdUI& cmdUI);
    // Tools > Double Dummy All Boards; Shift recalculates every board.
    void OnDoubleDummyAllBoards();
    void OnUpdateDoubleDummyAllBoards(CCmdUI& cmdUI);
    // Solves the boards in order (with allBoards also those with a complete
    // table) as one undo step; 1 when every board that needed a table got
    // one, 0 when cancelled or a table could not be made.
    int DoubleDummyAllBoards(bool allBoards);

private:
    // ---- Document core (private) -------------------------------------------
    // The roles of the document's host (DocumentHost.h).
    CViewHost& ViewHost() const { return CViewHost::Current(); }
    CFrameHost& FrameHost() const { return CFrameHost::Current(); }
    CDialogHost& DialogHost() const { return CDialogHost::Current(); }
    CPrinterHost& PrinterHost() const { return CPrinterHost::Current(); }
    CAppServices& AppServices() const { return CAppServices::Current(); }
    CEngineServices& EngineServices() const { return CEngineServices::Current(); }
    void ReadProfileSettings();
    void ClearGames();
    // The caret at the end of the Final Commentary.
    static CTextSelection EndOfBoardSelection();

    bool m_bModified = false;
    QString m_strPathName;
    // The file this document was last read from or saved to (absolute), and
    // its stamp just after; an empty path when there is none.
    QString m_strStampPath;
    CFileStamp m_diskStamp;
    void KeepDiskStamp(const QString& path);
    int m_nIndexCache = 0;

    // The value in force at the board last resolved, per known tag, while
    // neither that tag of the boards up to it nor their order have changed
    // (GetTagValue): resolving the boards in order walks back only to it,
    // so a run of boards that each repeat the value with "#" costs one step
    // a board, and boards added after it leave it standing.
    struct CInheritedMemo {
        const void* list = nullptr;     // the list's storage then
        int index = -1;                 // the board, and the board at that index
        const CPBNGame* game = nullptr;
        QString value;                  // the value in force there, without its "#" marks
        bool covering = false;          // a "##" value is in force after it
    };
    std::array<CInheritedMemo, TAG_KNOWN_COUNT> m_inheritedMemo;
    // The tag changes up to this count (CPBNGame::TagEpoch) are taken into
    // the memos: each dropped the memos at and after the board it changed.
    std::uint64_t m_nMemoEpoch = 0;
    void FollowTagChanges();
};

// The main document, null when none exists.
extern CQuorvelDoc* g_pDoc;

// ---- Find and board order ----------------------------------------------------

// The index of the pattern in the text searching from start, -1 when none.
int FindTextMatch(QStringView pattern, QStringView text, int start, int flags);
// The Sort All Boards order of two boards: negative, 0 or positive. The
// first form takes each board's own Section; the second the Section in force
// for each board (GetTagValuesAllBoards), as a sort of the list does.
int CompareBoardOrder(const CPBNGame& a, const CPBNGame& b);
int CompareBoardOrder(const CPBNGame& a, QString sectionA, const CPBNGame& b, QString sectionB);
// A Board value read as a base-10 number with blanks around it; a value
// without digits reads as 0. False for anything else after the number or a
// number beyond the int range.
bool ReadBoardNumber(const QString& text, int& number);
// True for a board without a deal and with nothing but identifying tags.
bool IsBlankBoard(const CPBNGame& game);
// The GIB engine's logging switch, one for the whole program (the engine
// reads it from its own threads).
bool IsGibLogging();
void SetGibLogging(bool on);
