#pragma once
// The document: the boards of one PBN file in order, the document-wide
// options its header carries, the current board and selection, the
// modification counters, and the reading and writing of the file. It reaches
// the views, the printer and the rest of the program only through
// CDocumentHost.

#include "document/DocumentHost.h"
#include "model/PBNGame.h"
#include "model/PBNGameHost.h"
#include "model/TextSelection.h"
#include "model/TextStore.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

class QFile;
class CLex;
class CRecoveryState;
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
struct CGameData
{
    int m_nOffset = 0;
    QString m_strLabel;
};

class CQuorvelDoc : public CPBNGameHost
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
    // leave the document empty.
    bool OnOpenDocument(const QString& path);
    // Saves to the path, then schedules a recovery save and tells the views.
    bool OnSaveDocument(const QString& path);
    // Loads a file into this document (pasted files, generator output);
    // reports failures. Returns success.
    bool LoadFile(const QString& path);
    // Writes the whole document to the path atomically: on any failure the
    // old file stays as it was, the failure is reported and false returned.
    bool SaveFile(const QString& path);
    void ReportSaveLoadException(const QString& path, const std::exception& e, bool saving,
                                 int defaultId);

    // Marks the document changed (counters, recovery save) or saved.
    void SetModifiedFlag(bool modified = true);
    // Puts back the stamp of an undo or redo step: the document is modified
    // exactly when the stamp differs from the one saved last.
    void RestoreModStamp(int stamp);
    bool IsModified() const { return m_bModified; }
    QString GetPathName() const { return m_strPathName; }
    void SetPathName(const QString& path) { m_strPathName = path; }

    // Makes a board current (index clamped; -1 none) and tells the host.
    // Returns the previous index.
    int SetCurrentBoard(int index, int mode, unsigned extraHint = 0,
                        const CTextSelection* selection = nullptr);
    // Refills the board selector with the boards' display labels.
    void RefillBoardCombo();

    // Selection and board lookup.
    void SetSelection(const CTextSelection& selection);
    CPBNGame* FindOrAddBoard(int number, bool create, QChar sectionLetter, int* created);

    // Tag inheritance.
    QString GetTagValue(int tag, int boardIndex) override;
    void GetTagValuesAllBoards(QStringList& values, int tag);
    int GetVulnerability();
    void RunRepeatPass(const CPBNGame* lastBoard);

    // CPBNGameHost: the rest of the board's view of the program.
    bool IsPreAllOn() override { return (m_dwOptions & QVO_PREALL) != 0; }
    CTextLayout* GetEditingLayout() override;
    void RefreshCommentaryField(CTextLayout& layout) override;

    // Layout caches: make the view lay boards out again. A font slot names
    // the texts drawn in that font (0 Event, 1 Diagram and the Auction and
    // Play notes, 3 the commentaries); the board's measured size always goes.
    void ClearCachedLayoutSizes();
    void InvalidateFontLayouts(int fontSlot, CPBNGame& game);
    void InvalidateGameLayout(CPBNGame& game);
    // Every board but the given one (null: every board).
    void InvalidateOtherLayouts(int fontSlot, const CPBNGame* game);
    void InvalidateAllLayouts();

    std::vector<std::unique_ptr<CPBNGame>> m_games;
    int m_nCurGame = -1;
    CPBNGame* m_pCurGame = nullptr;
    std::uint32_t m_dwDocFlags = 0;
    std::uint32_t m_dwOptions = QVO_CENTER | QVO_STBORDER | QVO_STSHADE;
    int m_nLayoutKind = 1;
    CInchRect m_rcMargins{1000, 1000, 1000, 1000};
    CInchRect m_rcDefaultMargins{1000, 1000, 1000, 1000};
    int m_nGutterWidth = 500;
    int m_nGutterHeight = 500;
    int m_nBidCardSpacing = 2;
    int m_nShowBoardLabels = 2;
    int m_nShowCardTable = 2;
    int m_nEventSpacing = 0;
    int m_nParaIndent = 0;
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
    int m_nLoadedLength = 0;
    std::vector<CGameData> m_gameData;

    // ---- Reading (LoadText.cpp, PBNReader.cpp) -----------------------------

    // Reads a whole file and decodes it to UTF-16 with CR LF line ends;
    // throws CArchiveException (generic cause, the file's path) on failure.
    static void ReadFileText(QFile& file, QString& text);
    // Recognises the format and runs the matching reader.
    void LoadText(QFile& file);
    // LoadText after the file was read: keeps the text as the loaded text,
    // recognises its format (content, then the path's extension) and reads it.
    void LoadDecodedText(QString text, const QString& path, bool oleStream = false);

    // Reads PBN text into boards: appended, or inserted at *insertAt (which
    // is advanced per board). In mode 6, *boardsFollow tells whether anything
    // follows the header. Returns the number of boards read.
    int ReadPbn(QStringView text, int* insertAt, int mode, int* boardsFollow = nullptr);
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
    // The header lines: version, charset, creator, time, recovery state and
    // (unless omitKeptLines) the kept "%" lines. codePage -1: the store's.
    void WriteHeader(CTextStore& store, bool omitKeptLines, const QString* recoveryState, int codePage);
    // One board; with runRepeatPass the "##" omissions of the boards up to
    // this one are brought up to date first.
    void WriteGame(CTextStore& store, CPBNGame& game, bool runRepeatPass);
    // One tag with its commentary, section and notes.
    void WriteTag(CTextStore& store, CPBNGame& game, int tag);
    // Stores the board's display flags as its QVFlags value (hexadecimal).
    static void WriteQVFlags(CPBNGame& game, int storeFlags);

private:
    // ---- Document core (private) -------------------------------------------
    CDocumentHost& Host() const { return CDocumentHost::Current(); }
    void ReadProfileSettings();
    void ClearGames();
    // The caret at the end of the Final Commentary.
    static CTextSelection EndOfBoardSelection();

    bool m_bModified = false;
    QString m_strPathName;
    int m_nIndexCache = 0;
};

// The main document, null when none exists.
extern CQuorvelDoc* g_pDoc;
