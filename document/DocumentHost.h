#pragma once
// What the document needs from the layers above it: the views, the board
// selector, the program's colour table, the printer, the version title, the
// settings file, the recovery save and the source windows. The app installs
// the real host; tests install fakes. The base class is the host of a
// document that runs alone (batch runs, tests): it keeps the colours and a
// virtual printer record so that what a file says is never lost, and does
// nothing where there is nothing to show.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class CPBNGame;
class CQuorvelDoc;
class CTextLayout;
class CValReport;
struct CTextSelection;
// Layout files, page layout commands, hand-record titles.
class CHandRecordTitles;
class QDateTime;
struct CBoardLayoutValues;
struct CFileDialogRequest;
struct CFileDialogResult;
struct CPageFooterSheet;
struct CPageLayoutSettings;
struct CPrinterDC;
struct CPrinterMetrics;

// The paper of the printer: size code (1 letter, 9 A4, ...), width and length
// in tenths of a millimetre (0 when the size code says it all).
struct CPaperInfo
{
    bool operator==(const CPaperInfo&) const = default;

    int m_nSize = 1;
    int m_nWidth = 0;
    int m_nLength = 0;
};

// Pixels per inch of a device, horizontally and vertically.
struct CDpi
{
    bool operator==(const CDpi&) const = default;

    int x = 96;
    int y = 96;
};

// Colour table entries; colours are RGB values with red in the low byte.
enum : int {
    COLOR_MARGIN = 0,
    COLOR_SPADE = 6,
    COLOR_HEART = 7,
    COLOR_DIAMOND = 8,
    COLOR_CLUB = 9,
    COLOR_CARD_TABLE_FILL = 10,
    COLOR_CARD_TABLE_TEXT = 11,
    COLOR_CARD_TABLE_BORDER = 12,
    COLOR_SCORE_SHADE_BACK = 13,
    COLOR_SCORE_SHADE_TEXT = 14,
    COLOR_NAVBAR_BACK = 15,
    COLOR_COUNT = 16,
};

// The defaults of the colour table and the names the profile stores them under.
std::uint32_t GetDefaultColor(int index);
QString GetColorName(int index);

class CDocumentHost
{
public:
    CDocumentHost();
    virtual ~CDocumentHost();
    CDocumentHost(const CDocumentHost&) = delete;
    CDocumentHost& operator=(const CDocumentHost&) = delete;

    // Views: update every view of the document with a hint (0 means
    // everything may have changed).
    virtual void UpdateAllViews(CQuorvelDoc& doc, unsigned hint);
    // The main view rebuilds its card-rank texts from the translations.
    virtual void BuildRankStrings();
    // The layout the main view is editing in place, null when none.
    virtual CTextLayout* GetEditingLayout();
    // Lays one commentary layout out again for the current printer.
    virtual void RefreshCommentaryField(CTextLayout& layout);

    // The toolbar's board selector. FindBoardSelector is false when the
    // selector cannot be found (the base host has none).
    virtual bool FindBoardSelector();
    virtual void FillBoardSelector(const QStringList& labels, int current);
    virtual void SelectBoardInSelector(int index);

    // The program's colour table (16 entries). Reloading takes the profile's
    // colours when fromProfile, else the defaults.
    virtual std::uint32_t GetColor(int index);
    virtual void SetColor(int index, std::uint32_t rgb);
    virtual void LoadColorSettings(bool fromProfile);

    // The printer's paper and orientation. Without a real printer the host
    // keeps a virtual record, so a document's paper survives batch runs.
    // SetPaperInfo changes only the non-zero fields and says whether anything
    // changed; RestoreStoredPaper goes back to the paper of the printer saved
    // at start-up (letter without one).
    virtual CPaperInfo GetPaperInfo();
    virtual bool SetPaperInfo(const CPaperInfo& paper);
    virtual void RestoreStoredPaper();
    virtual bool IsLandscape();
    virtual bool SetLandscape(bool landscape);

    // "Quorvel Version %s" with the program's version.
    virtual QString GetVersionTitle();
    // The default layout file QVSettings.pbn in the user's settings folder.
    virtual QString GetSettingsFilePath();

    // The recovery save: arm its timer (after a change or a caret move) and
    // save now (forced: even when nothing changed since the last one).
    virtual void ScheduleRecoverySave();
    virtual void SaveRecoveryFile(bool forced);

    // Source windows: show the loaded text with each board's first-line
    // offset and label, and refresh the visible one after a change.
    virtual void SetSourceText(const QString& text, const std::vector<int>& offsets,
                               const QStringList& labels, const QString& path);
    virtual void ClearSourceWindows();
    virtual void RefreshSourceWindows();

    // ---- Current board, navigation, board selector, rotate ----
    // A message in the main frame's status bar or balloon (kind 2 a notice,
    // 3 the current board's contract); nothing without a main frame.
    virtual void ShowFrameMessage(const QString& text, int kind);
    // Whether the main view is shown (false when running without windows).
    virtual bool IsMainViewVisible();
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
    // Adds (add) or removes the words of an undo step to or from the
    // spelling checker's user list; nothing without a spelling checker.
    virtual void ApplyUserWords(const QStringList& words, bool add);

    // ---- Board editing ----
    // Runs the board editor modally, parented to the main window: on the
    // board (the current one), or in its new-board mode when game is null.
    // True when it ended with OK. The base host has no editor: false.
    virtual bool RunBoardEditor(CQuorvelDoc& doc, CPBNGame* game);
    // Whether the validation report dialog of Validate All Boards is open
    // and shows no message (false when there is none).
    virtual bool IsValidationReportEmpty();
    // Posts to the view the message to go on with the next board of
    // Validate All Boards.
    virtual void PostValidateNextBoard();

    // ---- Find, validation, board list ----
    // Hides the main frame's balloon.
    virtual void HideBalloon();
    // The main view shows the selection in the current board and scrolls to it.
    virtual void SelectText(const CTextSelection& selection);
    // Shows a text modally in the text viewer.
    virtual void ShowTextDialog(const QString& title, const QString& text);
    // The modeless find dialog: made when missing (find-only, with the text
    // and the find and program flags), its find-what text selected, shown and
    // focused. HasFindDialog says whether it exists; SelectFindText selects
    // its find-what text again.
    virtual void ShowFindDialog(const QString& findWhat, int flags, int flagsQV);
    virtual bool HasFindDialog();
    virtual void SelectFindText();
    // Shows a report in the validation report window, creating it when
    // needed; false when the window cannot be made.
    virtual bool ShowValidationReport(CPBNGame& game, const CValReport& report);
    // Whether the validation report window exists.
    virtual bool HasValidationReport();
    // The warning sound.
    virtual void WarningBeep();
    // The new-PBN source window: 0 none, 1 made but hidden, 2 shown. It
    // takes the regenerated text with each board's offset and label.
    virtual int GetNewPbnWindowState();
    virtual void SetNewPbnText(const QString& text, const std::vector<int>& offsets, const QStringList& labels);
    // A balloon at a button of the main toolbar for the given time; false
    // (nothing shown) when the toolbar is hidden or lacks the button.
    virtual bool ShowToolbarBalloon(int commandId, const QString& text, int milliseconds);
    // The All Boards window, when it is the main window, shows its hint balloon.
    virtual void ShowAllBoardsHint();

    // ---- DUP, BRI, DLM import and export ----
    // The plain text of one of the board's four commentary fields (0 Event,
    // 1 Diagram, 2 Auction, 3 Final commentary) as the view shows it, after
    // the view has laid the field out again. The base host has no view: the
    // field's stored text, suit escapes kept, line breaks as CR LF.
    virtual QString GetCommentaryPlainText(CPBNGame& game, int group);

    // ---- Layout files, page layout commands, hand-record titles ----
    // (Base implementations in LayoutFiles.cpp and PageLayoutCommands.cpp.)
    // Whether start-up is over, so that settings the user chooses are
    // remembered in the profile; values given by command-line switches during
    // start-up are not. The base host (batch runs, tests) never finishes an
    // interactive start-up: false.
    virtual bool IsStartupFinished();
    // Whether Shift is held down now. The base host has no keyboard: false.
    virtual bool IsShiftKeyDown();
    // The local date and time now (set identifiers, today's title date).
    virtual QDateTime GetCurrentDateTime();
    // The page metrics of the printer, in printer pixels. The base host
    // answers for a virtual 600 dpi printer with the paper and orientation
    // it keeps, printable to the edge.
    virtual CPrinterMetrics GetPrinterMetrics();
    // The printer to measure (and, with a real one, draw) on: the base host
    // offers its virtual printer, which measures at GetPrinterMetrics, so
    // batch runs lay out exactly as the desktop does.
    virtual CPrinterDC GetPrinterDC();
    // The screen's logical pixels per inch; the base host has no screen and
    // answers 96 (as the offscreen platform does).
    virtual CDpi GetScreenDPI();
    // Conversions between printer pixels, screen pixels and thousandths of
    // an inch, rounded to the nearest; each changes its argument in place.
    CDpi GetPrinterDPI();
    void PrinterToScreenX(int& value);
    void ScreenToPrinterX(int& value);
    void ScreenToPrinterY(int& value);
    void InchThousandthsToPrinterPt(int& x, int& y);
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

    // The installed host; the built-in base host when none is installed.
    static CDocumentHost& Current();
    // Installs a host (not owned); null goes back to the built-in one.
    static void SetCurrent(CDocumentHost* host);

private:
    std::array<std::uint32_t, COLOR_COUNT> m_colors;
    CPaperInfo m_paper;
    bool m_bLandscape = false;
};

// The host's wait cursor for the lifetime of a scope, when on.
class CScopedWaitCursor
{
public:
    CScopedWaitCursor(CDocumentHost& host, bool on) : m_host(host), m_bOn(on)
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
    CDocumentHost& m_host;
    bool m_bOn;
};

// Installs a host for the lifetime of this object.
class ScopedDocumentHost
{
public:
    explicit ScopedDocumentHost(CDocumentHost& host);
    ~ScopedDocumentHost();
    ScopedDocumentHost(const ScopedDocumentHost&) = delete;
    ScopedDocumentHost& operator=(const ScopedDocumentHost&) = delete;

private:
    CDocumentHost* m_previous;
};
