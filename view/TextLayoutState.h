#pragma once
// The view's side of a rich-text layout: the character records parsed from
// the commentary markup, their lines, their widths in layout units (printer
// pixels) and in the units of each output device, drawing, editing, and the
// conversions back to markup, plain text, clipboard forms and RTF. The model
// keeps only the markup (CTextLayout); this state hangs on that record.

#include "model/TextLayout.h"
#include "model/TextSelection.h"
#include "view/Geometry.h"
#include "view/TextLayoutStateRecords.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

class CDrawText;
class CViewWindow;

// The checker behind the spelling hooks; without one they do nothing.
class CSpellChecker
{
public:
    virtual ~CSpellChecker();
    virtual bool CheckWord(QStringView word) = 0;
};

// What a layout needs from its owner (the board view and the document):
// whether the text is preformatted, the document's Justify and paragraph
// indent, the suit spacing character of the layout's font slot, the view's
// rank strings and no-trump word, and the spelling services. The defaults
// are the untranslated ones, for layouts laid out without a view.
struct CTextLayoutEnv
{
    bool m_bPreformatted = false;
    bool m_bJustify = false;
    bool m_bCommentarySection = false;  // a section with a commentary index
    // On the screen each glyph stands at its own width, one after the other,
    // as a field drawn as one plain string is (the board's Event): the caret
    // and the selection then sit on the glyphs drawn.
    bool m_bOwnWidths = false;
    int m_nParaIndent = 0;              // thousandths of an inch
    char16_t m_chSpacing = u' ';        // suit spacing character; a blank turns spacing off
    QStringList m_rankStrings = DefaultRankStrings();
    QString m_strNotrump = QStringLiteral("NT");
    CSpellChecker* m_pSpellChecker = nullptr;
    bool m_bSpellingSwitch = false;
    bool m_bFullScreen = false;
    std::uint32_t m_checkLineColor = 0x0000FF;  // red
    // The font of the stored form's rich copy (RTF): the commentary face, or
    // the fixed-pitch face of preformatted text; tenths of a point.
    QString m_strTextFace = QStringLiteral("Times New Roman");
    int m_nTextSize = 100;
    bool m_bTextSymbolFace = false;
    const class CPipFont* m_pPipFont = nullptr;   // null: the first built-in pip font
    // The window that repaints changed characters; none: nothing is repainted.
    CViewWindow* m_pWindow = nullptr;

    static QStringList DefaultRankStrings();
};

// Lays out the whole of the texts the screen laid out only in part (see
// CTextLayoutState::m_nLazyHeight): the view registers itself, so that a
// text reached from outside its drawing is whole and laid out, with the
// pages made again for its full height.
class CPartialLayoutCompleter
{
public:
    virtual ~CPartialLayoutCompleter();
    virtual void CompletePartialLayouts() = 0;
};

class CTextLayoutState final : public CTextLayoutStateBase
{
public:
    // Format bits.
    enum : std::uint16_t { FMT_SYMBOL = 0x01, FMT_ITALIC = 0x02, FMT_BOLD = 0x04, FMT_UNDERLINE = 0x08 };
    // Record flags.
    enum : std::uint16_t {
        CF_BREAK = 0x01,        // hard line break or end marker
        CF_SOFT = 0x02,         // a blank that came from a single newline
        CF_PENDING = 0x04,      // a backslash waiting for its escape letter
        CF_MISSPELLED = 0x08,
        CF_GAP = 0x10,          // extra gap after this character (derived by reflow)
        CF_STRAIN = 0x20,       // strain of a bid
        CF_HOLDING = 0x40,      // suit symbol that introduces a holding
    };
    // GetText flags.
    enum : int { GT_NOWRAP = 1, GT_NOTAGS = 2, GT_NOESCAPEN = 4 };

    // Positions and advances are 32 bits: a long preformatted line at a
    // printer's resolution runs past 16 bits.
    struct CChar
    {
        int m_nLine = 0;
        char16_t m_ch = 0;
        std::uint16_t m_nFormat = 0;
        int m_nOutWidth = 0;
        int m_nLayoutX = 0;
        int m_nLayoutAdvance = 0;
        int m_nPrinterAdvance = 0;
        int m_nLeadIn = 0;
        int m_nOutX = 0;
        int m_nOutAdvance = 0;
        std::uint16_t m_nFlags = 0;
    };
    struct CLineMetrics
    {
        int m_nHeight = 0;
        int m_nNumerator = 1;
        int m_nDenominator = 1;
        int m_nWidthM = 0;
    };
    struct CDrawSize
    {
        int cx = 0;
        int cy = 0;
    };

    explicit CTextLayoutState(CTextLayout& owner);
    ~CTextLayoutState() override;

    // The state of a layout, made on first use. A text the screen laid out
    // only in part is made whole first (outside a CHoldPartial scope):
    // whoever reads its records gets all of them.
    static CTextLayoutState& Of(CTextLayout& layout);

    // While one of these lives, Of() hands a text laid out in part over as
    // it stands: the view's own layout and painting of the first page.
    class CHoldPartial
    {
    public:
        CHoldPartial() { ++s_nHoldPartial; }
        ~CHoldPartial() { --s_nHoldPartial; }
        CHoldPartial(const CHoldPartial&) = delete;
        CHoldPartial& operator=(const CHoldPartial&) = delete;
    };
    // The layout's state if it has one, as it stands (never completed).
    static CTextLayoutState* Find(CTextLayout& layout);
    static void SetCompleter(CPartialLayoutCompleter* completer) { s_pCompleter = completer; }
    static CPartialLayoutCompleter* Completer() { return s_pCompleter; }
    // Whether the records hold only the text's first paragraphs.
    bool IsPartial() const { return m_bPartial; }
    // Parses the rest of a text laid out in part; its lines are laid out
    // again by the next layout (the layout is marked as not laid out).
    void FinishPartialParse();

    void Reset() override;

    // ---- Layout ----
    void SetText(CDrawText* dc, QStringView markup, int centringWidth, bool hardNewlines, int indentWidth,
                 int indentHeight);
    void InsertText(QStringView markup, CTextSelection& sel, CDrawText* dc, bool hardNewlines);
    void Clear();
    void Reflow(CDrawText& dc);
    int MeasureChars(CDrawText& dc);
    void JustifyLines(CDrawText& dc, std::size_t from = 0, std::size_t to = SIZE_MAX);
    void ComputeLineMetrics(CDrawText& dc);
    bool IsLayoutValid(CDrawText& dc) const;
    // Draws the text with its top-left at (x, y) and returns its extent.
    // With a clip (in the device's coordinates, as x and y), only the lines
    // that meet it are drawn; the extent is the whole text's all the same.
    CDrawSize Draw(CDrawText& dc, int x, int y, bool suitColors, int firstChar = 0, const CRect* clip = nullptr);
    int GetMinLineOffset(CDrawText& dc) const;
    int GetLineIndent(CDrawText* dc, int line, bool outputUnits) const;

    // ---- Geometry (screen units) ----
    void CharFromPoint(int px, int py, int& index, bool& pastEnd) const;
    struct CCharRect
    {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    CCharRect GetCharRect(int index) const;
    char16_t GetCharAt(int index) const;
    int GetSelectionWidth(const CTextSelection& sel) const;

    // ---- Caret and editing ----
    void MoveCaretLines(CTextSelection& sel, int n) const;
    void MoveCaretLineStart(CTextSelection& sel) const;
    void MoveCaretLineEnd(CTextSelection& sel) const;
    int NextWordBoundary(int position) const;
    int PrevWordBoundary(int position) const;
    bool DeleteSelection(CTextSelection& sel, CDrawText* dc);
    bool ToggleFormat(int bit, CTextSelection& sel, CDrawText* dc);
    int GetFormatAt(int position) const;
    void UpdateSelectionFormat(CTextSelection& sel) const;
    // A selection from an undo snapshot or a recovery file, made to fit.
    void ClampSelection(CTextSelection& sel) const;

    // ---- Change detection ----
    // Where the records only gained characters at the end since the screen
    // drew them: the index of the first new one; otherwise -1.
    int FindFirstChange() const;
    // Repaints, in the window, what changed since the screen last drew the
    // text: from the first changed character to the end of its line, the
    // lines after it as far as the change reaches (to the text's foot when
    // lines moved). origin is the text's top-left in window coordinates.
    // Returns how many rectangles were repainted.
    int InvalidateChanges(CPoint origin);

    // ---- Conversions ----
    QString GetText(int first, int end, int flags) const;
    // What GetText(0, -1, flags) gives once the markup is set without a
    // device (SetText(nullptr, markup, 0, hardNewlines, ...) on this state's
    // options), made a stretch of records at a time: a long text costs time
    // and memory in proportion to its length, never a record per character
    // held at once. The state itself does not change.
    QString ConvertMarkup(QStringView markup, bool hardNewlines, int flags) const;
    // The same text handed to sink in order, in pieces of at most 32k
    // characters that never end between the halves of a surrogate pair.
    void ConvertMarkup(QStringView markup, bool hardNewlines, int flags,
                       const std::function<void(QStringView)>& sink) const;
    // The stored markup (GetText(0, -1, 0)) kept up to date an edit at a
    // time. BeginMarkupEdit before an edit of the records with the selection
    // the edit is given; SpliceMarkup after it, with the stored text, gives
    // what to put in place of what: only the markup from the last point
    // before the edit where the writer could stop, to the first after it
    // where the old and the new markup go on alike. False when it cannot
    // tell (the stored text is not the one last noted, another change came
    // between): the caller writes the whole text. MarkupStored notes the
    // text stored after either.
    struct CMarkupState
    {
        std::vector<int> m_open;    // the tags open, in the order opened
        long long m_nColumn = 0;
        long long m_nLimit = 79;
        bool m_bPending = false;
        qsizetype m_nOffset = 0;    // where the writer stands in the markup
    };
    struct CMarkupSplice
    {
        qsizetype at = 0;
        qsizetype removed = 0;
        QString inserted;
    };
    void BeginMarkupEdit(const CTextSelection& sel);
    bool SpliceMarkup(QStringView stored, CMarkupSplice& splice);
    // The whole text's markup (GetText(0, -1, 0)) for the write-back, with a
    // point to go on from noted near the edit begun.
    QString GetStoredMarkup();
    void MarkupStored(QStringView stored);
    // Characters of markup the write-back has made (the whole text's or a
    // splice's, with the walk to it): a key in a long text makes about as
    // many as in a short one.
    std::uint64_t m_nMarkupWritten = 0;

    QString GetPlainText() const;
    // Appends the form of a MIME type (UTF-8, no NUL); false for a type
    // that has no form here.
    bool GetClipboardData(QByteArray& data, const QString& mimeType, int first, int end) const;
    void GetRtfData(QByteArray& data, int first, int end) const;
    void Append(const CTextLayoutState& other);
    void TrimTrailingBreaks();
    void AppendBlankLine();

    // ---- Spelling hooks ----
    bool GetNextWord(CTextSelection& sel, QString& word);
    bool MarkMisspelled(const CTextSelection& sel, bool on);
    bool SpellCheckNextWord(CTextSelection& sel);
    void SpellCheckAll();
    // Checks again the words that records first..end reach into: an edit's
    // words, not the whole text. The count of misspelled words follows the
    // marks in the range; an edit that split or joined a marked word may
    // leave it off by one word, and a count that would reach nothing is made
    // again from every mark, so that it is never nothing while a word is
    // marked. A check of the whole text makes it exact again.
    void SpellCheckRange(int first, int end);
    // Texts of at least this many records are checked a word at a time in
    // idle time when laid out whole, and only an edit's words after an edit.
    static constexpr std::size_t kIdleSpellingRecords = 20000;

    static bool IsSuitCode(char16_t ch) { return ch >= 0xA7 && ch <= 0xAA; }
    static int SuitOfCode(char16_t ch) { return 0xAA - ch; }    // 0 spades .. 3 clubs

    CTextLayout& m_layout;
    CTextLayoutEnv m_env;

    CGapRecords<CChar> m_chars;
    std::vector<int> m_lineOffsets;
    // What the screen last showed of the text: how many records, the line
    // offsets and the height. The records themselves are not copied: what
    // changed since is kept as a span (m_screenChange).
    std::size_t m_nDrawnRecords = 0;
    std::vector<int> m_drawnLineOffsets;
    std::array<CLineMetrics, 4> m_metrics{};
    int m_nCaretHeight = 0;
    CPoint m_ptOrigin;          // where InvalidateChanges last placed the text
    QString m_strPrinterName;
    QString m_strFontFace;      // the base font spec at the last layout
    int m_nFontSize = 0;
    int m_nFontWeight = 0;
    int m_nFontStyle = 0;
    int m_nLayoutWidth = 0;
    double m_dZoom = -1.0;
    double m_dScreenScale = 1.0;   // screen units per layout unit at the last screen measurement
    bool m_bLaidOut = false;
    int m_nScreenHeight = 0;
    int m_nDrawnHeight = 0;
    int m_nDrawnRight = 0;          // the extent's width the screen last drew
    bool m_bVisibleLinesOnly = false;
    int m_nLastLine = -1;
    int m_nTextIndex = 0;

    // Options (set by the owner after Attach, before SetText).
    int m_nCentringWidth = 0;
    bool m_bSpelling = true;
    bool m_bSpellingComplete = true;
    bool m_bFixedCells = false;
    int m_nExtraLeftOffset = 0;
    int m_nIndentWidth = 0;
    int m_nIndentHeight = 0;
    QString m_strBreakChars = QStringLiteral(" -");
    int m_nMaxLines = 0;
    // On the screen, a long text parsed afresh is parsed and laid out only
    // a stretch at a time until its lines reach this height (layout units);
    // the rest waits until something needs it. 0: all at once.
    int m_nLazyHeight = 0;

    // The double-dummy block's text and the inputs it was made from (the
    // table, vulnerability and glyph texts), kept so that laying the block out
    // again does not work out the par once more while they are unchanged.
    QString m_strParKey;
    QString m_strParText;

    int m_nMisspelled = 0;

    // How many records the layout passes (laying out, measuring, the
    // extent's walk, finding what to repaint) have visited: a key in a long
    // text visits about as many as in a short one.
    std::uint64_t m_nRecordsVisited = 0;

private:
    // Record edits so far (a write-back knows then that exactly its own
    // edit came between).
    std::uint64_t m_nRecordEdits = 0;
    // The records an edit may change, as they were before it.
    struct CMarkupEdit
    {
        bool m_bValid = false;
        int m_nFirst = 0;
        std::vector<CChar> m_old;
        std::size_t m_nRecords = 0;
        std::uint64_t m_nEdits = 0;
    };
    CMarkupEdit m_markupEdit;
    // A point of the stored markup the writer can go on from: the record
    // and the writer's state there, for the text noted.
    struct CMarkupAnchor
    {
        bool m_bValid = false;
        int m_nRecord = 0;
        CMarkupState m_state;
        const char16_t* m_pText = nullptr;
        qsizetype m_nSize = 0;
        std::uint64_t m_nEdits = 0;
    };
    CMarkupAnchor m_markupAnchor;
    // GetText; with note, the last point up to record noteBefore (among the
    // few records before it) where the writer could go on from is noted in
    // it.
    QString WriteText(int first, int end, int flags, int noteBefore, CMarkupAnchor* note) const;

    static thread_local int s_nHoldPartial;
    static CPartialLayoutCompleter* s_pCompleter;
    // Where parsing markup stands between two stretches of it.
    struct CParseState
    {
        std::uint16_t format = 0;
        bool escape = false;        // a backslash waits for its letter
        int since = 0;              // characters since the last line end
        bool symbolFont = true;
        bool hardNewlines = false;
    };
    // Parses markup[from, to) onto the end of records, the list's end being
    // the caret; a tag or line end that starts before `to` is read whole.
    // Looks back at most three records, so a caller may drop all but the
    // last four between stretches. Returns where the next stretch starts.
    template <typename Records>
    qsizetype ParseMarkup(Records& records, QStringView markup, qsizetype from, qsizetype to,
                          CParseState& state) const;
    // Ends the parse: a backslash still waiting, a trailing soft blank.
    template <typename Records>
    void FinishMarkup(Records& records, CParseState& state) const;
    // Whether a symbol font can be made on the device: suit letters parse to
    // suit codes only then.
    static bool SymbolFontOn(CDrawText* dc);
    // InsertText's parse of markup at the selection, without measuring.
    // Returns the first record that is not the character it was.
    int InsertParsed(QStringView markup, CTextSelection& sel, bool symbolFont, bool hardNewlines);
    // The parser gives a suit symbol or a notrump's first letter its flag
    // (the strain of a bid, a suit that opens a holding) from the characters
    // around it, which an edit nearby changes. This gives the records from
    // first to last (clamped) the flags a parse of the text as it now stands
    // gives them. Returns the first record whose flags changed, or last + 1.
    int RefreshContextFlags(int first, int last);
    // Whether a suit followed by these letters and digits opens a holding:
    // they start with a rank.
    bool OpensHolding(QStringView following) const;

    // What the records were parsed from, while they are exactly that parse
    // (measurements aside): the same text laid out again in another font,
    // width or offset is measured anew from them without parsing its markup
    // once more. The markup is the layout's own text, shared, never a copy.
    // Any other change of the records (editing, spelling marks, a line limit
    // cutting the text short) forgets it.
    struct CParsedFrom
    {
        bool m_bValid = false;
        bool m_bHardNewlines = false;
        bool m_bFixedCells = false;
        bool m_bSymbolFont = false;
        QString m_strMarkup;
        QStringList m_rankStrings;
        QString m_strNotrump;
    };
    CParsedFrom m_parsedFrom;
    // A text parsed only in part: the markup parsed from (the layout's own
    // text, shared), where the rest starts and the parse's state there.
    bool m_bPartial = false;
    QString m_strPartialMarkup;
    qsizetype m_nPartialAt = 0;
    CParseState m_partialParse;
    // SetText's parse of a long text for the screen, a stretch at a time
    // until the lines reach m_nLazyHeight; false when it does not apply.
    bool SetTextPartly(CDrawText& dc, QStringView markup, bool symbolFont, bool hardNewlines);
    void ForgetParse()
    {
        m_parsedFrom = CParsedFrom{};
        ForgetReflow();
    }
    bool IsParseOf(QStringView markup, bool hardNewlines, bool symbolFont) const;
    void RememberParse(QStringView markup, bool hardNewlines, bool symbolFont);

    // The extent of the last full measuring pass for the printer, with what
    // it was measured from. Paginating again measures every block once more
    // with nothing changed: while the records stay as they are and these
    // inputs match, the extent is answered without walking the records. Any
    // change of the records forgets it.
    struct CPrinterExtent
    {
        bool m_bValid = false;
        int m_nAvailableWidth = 0;
        int m_nExtraLeftOffset = 0;
        int m_nIndentWidth = 0;
        int m_nIndentHeight = 0;
        bool m_bPreformatted = false;
        bool m_bJustify = false;
        CLineMetrics m_metrics;
        int m_nLastLine = 0;
        std::size_t m_nRecords = 0;
        CDrawSize m_size;
    };
    CPrinterExtent m_printerExtent;
    // Any change of the records forgets what was measured of them.
    void ForgetPrinterExtent()
    {
        m_printerExtent.m_bValid = false;
        ForgetMeasures();
        m_screenChange.m_bAll = true;
    }

    // What changed since the screen last drew the text: records from
    // m_nFirst on (in today's numbering) may stand elsewhere or be other
    // characters, except the last m_nTail, which are as they were drawn,
    // on the same lines at the same places. The first change lies on line
    // m_nFirstLine (the lower of where it was and where it is now), from
    // m_nFirst's place when m_bFromRecord, else from the line's start.
    // m_bAll: anything may have changed.
    struct CScreenChange
    {
        bool m_bAll = true;
        bool m_bAny = false;
        bool m_bFromRecord = true;
        std::size_t m_nFirst = 0;
        int m_nFirstLine = 0;
        std::size_t m_nTail = 0;
    };
    CScreenChange m_screenChange;
    // Notes a change of records [first, end of the text), end - tail of
    // them, starting on `line`.
    void NoteScreenChange(std::size_t first, int line, bool fromRecord, std::size_t tail);
    // Whether the screen drew the text (and m_screenChange tells what
    // changed since).
    bool m_bDrawnKnown = false;
    bool PrinterExtentMatches(const CDrawText& dc) const;
    void RememberPrinterExtent(const CDrawText& dc, CDrawSize size);

    // What the last printer reflow was made from, kept when it wrapped no
    // line: laid out again at another extra left offset, the same records
    // only move sideways as long as no character comes to reach the width
    // (the least room left before it is kept). Forgotten with the parse and
    // by any measuring of the records on another device.
    struct CReflowMemo
    {
        bool m_bValid = false;
        long long m_nRoom = 0;
        int m_nExtraLeftOffset = 0;
        int m_nWidth = 0;
        int m_nParaOffset = 0;
        int m_nLineHeight = 0;
        int m_nIndentWidth = 0;
        int m_nIndentHeight = 0;
        int m_nMaxLines = 0;
        int m_nTextIndex = 0;
        int m_nCentringWidth = 0;
        bool m_bPreformatted = false;
        bool m_bFixedCells = false;
        char16_t m_chSpacing = 0;
        QString m_strFace;
        int m_nSize = 0;
        int m_nWeight = 0;
        int m_nStyle = 0;
        int m_nOutputDpi = 0;
        int m_nReferenceDpi = 0;
        double m_dZoom = 0;
        bool m_bNonAntialiased = false;
        bool m_bSymbolBase = false;
        QString m_strPipFace;
        QString m_strPipGlyphs;
    };
    CReflowMemo m_reflowMemo;
    void ForgetReflow() { m_reflowMemo.m_bValid = false; }

    // What every record's line and layout position were last worked out
    // for, by a reflow of the whole text or of the paragraphs an edit
    // changed (inputs, extra left offset and render kind): an edit then lays
    // out again only its paragraphs. Any other change of the records'
    // layout forgets it.
    CReflowMemo m_laidOut;
    int m_nLaidOutKind = -1;
    void ForgetLaidOut() { m_laidOut.m_bValid = false; }
    // Reflow after an edit of records [changedFirst, changedLast] (as they
    // are now); -1 lays out the whole text. Records before changedFirst
    // are the characters they were.
    void ReflowChanged(CDrawText& dc, int changedFirst, int changedLast);
    // What an edit did without a device to lay the text out: everything
    // measured of it goes.
    void ForgetEdit()
    {
        ForgetPrinterExtent();
        ForgetLaidOut();
    }

    // What the last measuring pass (MeasureChars) for each render kind was
    // made for: measured again for the same device with the records
    // unchanged, the pass would write what they hold, so a paint of a long
    // text does not walk all of it. A printer's pass writes only the
    // printer's advances, so the screen's measure stays beside it (and the
    // printer's beside the screen's unless lines are justified). Forgotten
    // with the printer extent, by any change of the records but an edit's.
    struct CMeasureMemo
    {
        bool m_bValid = false;
        int m_nKind = 0;
        CReflowMemo m_inputs;
        int m_nExtraLeftOffset = 0;
        bool m_bJustify = false;
        CLineMetrics m_metrics;
        std::size_t m_nRecords = 0;
        int m_nLastLine = 0;
        std::size_t m_nLineOffsets = 0;
        // Lines [m_nDirtyFrom, m_nDirtyTo) changed since the pass (an edit
        // laid them out again): they alone are measured again.
        bool m_bDirty = false;
        int m_nDirtyFrom = 0;
        int m_nDirtyTo = 0;
        // Each line's right edge less x as drawn from this measure, where a
        // drawing pass found it (kRightUnknown where none did yet): the
        // text's extent is their greatest.
        CLineEdges m_rights;
    };
    static constexpr long long kRightUnknown = CLineEdges::kUnknown;
    std::array<CMeasureMemo, 4> m_measureMemos;
    void ForgetMeasures()
    {
        for (CMeasureMemo& memo : m_measureMemos)
            memo.m_bValid = false;
    }
    // Measures records [from, to), whole lines, for the device; false when
    // their lines do not run in order.
    bool MeasureLines(CDrawText& dc, std::size_t from, std::size_t to);
    // Notes that an edit replaced lines [first, oldEnd) with [first,
    // newEnd): the measures keep the other lines.
    void NoteRelaidLines(int first, int oldEnd, int newEnd);
    CMeasureMemo MeasureInputs(CDrawText& dc) const;
    static bool SameMeasureInputs(const CMeasureMemo& a, const CMeasureMemo& b);
    // The memo's inputs as they stand now, for the printer context dc.
    CReflowMemo ReflowInputs(CDrawText& dc, int paraOffset) const;
    static bool SameReflowInputs(const CReflowMemo& a, const CReflowMemo& b);
    // Moves the records of the last reflow to the current extra left offset
    // when that gives what reflowing them would; false when it may not.
    bool ShiftReflow(CDrawText& dc);

    void InsertRecord(int at, char16_t ch, std::uint16_t format, std::uint16_t flags);
    void MarkBidFlags(QStringView markup, qsizetype next, int at, bool suit);
    bool ApplyMaxLines(CDrawText& dc, int a, int W);
    int LayoutWidthOf(CDrawText& dc, const CChar& c, int device);
    char16_t DrawnChar(CDrawText& dc, const CChar& c, int& style) const;
    void RememberValidity(CDrawText& dc);
    long long LineTop(int kind, int line) const;
    int LineFirst(int line) const;
    int LineOf(int index) const;
    bool IsWordChar(int i) const;
    int ScreenOffset(int line) const;
};
