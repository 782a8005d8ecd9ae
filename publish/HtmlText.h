#pragma once
// The vocabulary every XHTML page and fragment is built from: CSS font
// specifications from the document's font slots, table cells in the house
// style, suit symbols in the four render modes with their colours, bids and
// contracts with suit symbols, and commentary text (backslash suit escapes,
// paragraphs, web addresses, b/i/u tags) converted to XHTML. It reads the
// view and its document through their public interfaces and writes through
// a CTextStore.
//
// Document text is escaped exactly once here: every character taken from
// the document goes through the escaping writers below, while our own markup
// and the view's glyph strings are written as they stand.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <cstdint>
#include <optional>
#include <vector>

class CHtmlOptions;
class CQuorvelDoc;
class CQuorvelView;
class CTextStore;
class CHtmlTextWriter;

// WriteHtmlCell flags.
enum : int {
    HTC_LEFT = 0x1,
    HTC_NOWRAP = 0x2,
    HTC_OPEN = 0x4,         // leave the start tag open for more attributes
    HTC_NOHOUSE = 0x8,      // no house-style border and padding
};

// WriteHtmlText mode flags.
enum : int {
    HTT_PARAGRAPHS = 0x1,
    HTT_LEFT = 0x2,
    HTT_CENTER = 0x4,
    HTT_NOLINEEND = 0x8,
    HTT_POPUP = 0x10,       // text of a popup script string inside an attribute
    HTT_ATTRIBUTE = 0x20,   // text of an attribute value
    HTT_RAWAMP = 0x40,      // the text's "&" already starts entities
    HTT_NOSEPARATOR = 0x80,
    HTT_NOLINKS = 0x100,
    HTT_PRE = 0x200,        // inside a pre element
};

// WriteHtmlSuitText flags.
enum : int {
    HTS_PLAINBLANK = 0x80,  // a plain blank as the separator
    HTS_PRE = 0x200,        // inside a pre element: no img or font elements
};

// The character XML allows in its place: C0 controls other than tab, CR
// and LF become a blank, U+FFFE and U+FFFF become U+FFFD. Surrogates are
// judged by the caller, which sees the pair.
char16_t XmlSafeChar(char16_t ch);
// Appends text to out with "&", "<" and ">" escaped and every character
// XML forbids replaced (a lone surrogate becomes U+FFFD); the controls that
// draw as nothing (IsInvisibleControl) are left out.
void AppendXmlText(QString& out, QStringView text);
QString XmlEscapeText(QStringView text);
// The direction a text needs marked in a page: ' dir="rtl"' when its first
// strong character is right to left, ' dir="ltr"' when it holds
// right-to-left characters after a left-to-right start (so that it keeps
// its own order whatever surrounds it), empty for text without them.
QString HtmlDirAttribute(QStringView text);
// Escaped text (XmlEscapeText) inside a span with its direction when it
// needs one.
QString XmlEscapeTextDirected(QStringView text);
// Text for an attribute value in double quotes: also '"' escaped.
QString XmlEscapeAttribute(QStringView text);
// The style attribute of a preformatted block: left-aligned when styles are
// written, with the CSS font when there is one; empty when neither.
QString PreStyleAttribute(bool styleOK, const QString& font);

// The strings with "<br/>" between them.
void WriteHtmlLines(CTextStore& store, int count, const QStringList& strings);

// A web address at pos of text: not after a letter or digit; one of the
// known prefixes (case-insensitive); running to white space, a backslash-n
// pair, a "<" (raw or escaped by a backslash) or the end, less trailing
// "." and ","; longer than its prefix.
// The anchor start tag, with the href escaped for an attribute, goes to
// anchor and the address's length to length. *open (when given) tells
// whether the address ran to the end of the text, where more may follow.
bool FindHtmlLink(QStringView text, int pos, int& length, QString& anchor, bool* open = nullptr);

class CHtmlText
{
public:
    explicit CHtmlText(CQuorvelView& view);

    CQuorvelView& GetView() const { return m_view; }
    CQuorvelDoc& GetDocument() const;
    const CHtmlOptions& GetOptions() const;

    // Style switches of the options.
    bool StyleOK() const;       // "NoStyle" clear
    bool House() const;         // StyleOK and the marker bit
    bool Divs() const;          // neither "NoDivSpan" nor "NoStyle"
    bool NoStyle() const { return !StyleOK(); }

    // The font slot a slot stands for (1 is 5 under the hand-record layout).
    int MapSlot(int slot) const;

    // "font: ...;" of a slot; empty under "NoFonts" unless forced. Section:
    // a commentary section whose text the board shows preformatted selects
    // the fixed-pitch slot (-1: none).
    QString CssFontSpec(int slot, int section, int baseWeight, bool fixedPitch, bool force) const;
    QString CssFontSpecScaled(bool bold, bool italic, int slot, double scale) const;
    // The hand font's height in screen pixels (widths when styles are off).
    int GetHtmlFontPixels() const;

    void WriteHtmlCell(CTextStore& store, int flags, int span) const;

    // While a page is written the document's fonts, options and translation
    // stay as they are: the font style of the diagram cells and the notrump
    // word are then made once, not once per cell. The scope ends with the
    // page.
    class CPageScope
    {
    public:
        explicit CPageScope(const CHtmlText& text) : m_text(text) { m_text.ResetPageCache(); m_text.m_bPage = true; }
        ~CPageScope() { m_text.m_bPage = false; m_text.ResetPageCache(); }
        CPageScope(const CPageScope&) = delete;
        CPageScope& operator=(const CPageScope&) = delete;

    private:
        const CHtmlText& m_text;
    };
    void WriteHtmlBoxTable(CTextStore& store, bool withCell) const;

    // The colour a suit is written in ("red", "#rrggbb"), empty for none.
    QString GetHtmlSuitColor(int suit) const;
    // The XHTML of one character of a suit text: a suit letter becomes its
    // symbol; flags HTS_PRE keeps img and font elements out.
    QString GetHtmlSuitGlyph(QChar ch, int slot, bool newlineBreak, int flags = 0) const;
    // A bid, contract or holding with its suit symbol at position (-1: the
    // notrump word searched).
    void WriteHtmlSuitText(CTextStore& store, QStringView text, int position, int slot, int flags) const;
    // The same XHTML appended to out.
    void AppendHtmlSuitText(QString& out, QStringView text, int position, int slot, int flags) const;
    // Commentary text as XHTML (HTT_ modes); style and className may be empty.
    void WriteHtmlText(CTextStore& store, QStringView text, int slot, int mode, const QString& style = QString(),
                       const QString& className = QString()) const;

    // A text the view formatted (a result line, a contract, a score cell):
    // its document characters escaped once, the view's HTML glyph strings
    // ("&mdash;", "&minus;", "&times;", separators) kept as they stand.
    QString EscapeWithGlyphs(QStringView text) const;

    int GetHtmlVisibleLength(QStringView text) const;
    // Blanks up to width: in front for alignment 2 (right), else at the end.
    QString PadHtmlText(const QString& text, int width, int alignment) const;

private:
    friend class CHtmlTextWriter;
    bool AnySuitUtf8() const;
    // A card rank or one of the view's glyph strings starts the text.
    bool RankOrGlyphFollows(QStringView text) const;
    QString SeparatorOf(int slot) const;
    // Appends text[i], or the view glyph string that starts there; returns
    // the index of the last character used.
    qsizetype AppendViewChar(QString& out, QStringView text, qsizetype i) const;
    const QString& NbspOf(int slot) const;
    // The translated notrump word (empty for the built-in "NT").
    const QString& NotrumpWord() const;
    void ResetPageCache() const
    {
        m_cellFont.reset();
        m_notrump.reset();
    }

    CQuorvelView& m_view;
    mutable int m_nScreenPixels = 0;    // cached font pixels
    mutable bool m_bPage = false;       // inside a CPageScope
    mutable std::optional<QString> m_cellFont;  // the diagram cells' font, within a page
    mutable std::optional<QString> m_notrump;   // the notrump word, within a page
};

// Commentary text as XHTML, written as it arrives: the text comes in pieces
// (cut anywhere) and goes to the store a stretch at a time, the same bytes
// WriteHtmlText writes for the whole. Only the characters a rule still has
// to look at wait between pieces: a little look-back, a few dozen ahead, and
// a web address or a run of blanks until it ends.
class CHtmlTextWriter
{
public:
    // Starts the markup (the div or paragraph that opens it) with the
    // HTT_ modes; style and className may be empty.
    CHtmlTextWriter(const CHtmlText& html, CTextStore& store, int slot, int mode, const QString& style = QString(),
                    const QString& className = QString());
    CHtmlTextWriter(const CHtmlTextWriter&) = delete;
    CHtmlTextWriter& operator=(const CHtmlTextWriter&) = delete;

    // The next piece of the text.
    void Write(QStringView piece);
    // The whole text at once, when no piece came before.
    void WriteWhole(QStringView text);
    // Marks the direction of the whole text on its paragraphs or block (a
    // span around it without them); called before anything is written.
    void SetDirection(QStringView text);
    // The rest of the text and the closing markup.
    void Finish();

private:
    // Converts text from `from` on; unless final, stops where a rule would
    // look past the text's end, and returns where it stopped.
    qsizetype Convert(QStringView text, qsizetype from, bool final);
    bool RankOrGlyphFollows(QStringView text) const;
    const QString& SuitGlyph(QChar letter);
    void CloseAll();
    void ReopenAll();

    const CHtmlText& m_html;
    CTextStore& m_store;
    const int m_slot;
    const int m_mode;
    bool m_attribute = false;
    bool m_pre = false;
    bool m_paragraphs = false;
    bool m_links = false;
    bool m_useDiv = false;
    bool m_dirSpan = false;     // the text is inside a span that marks its direction
    QString m_separator;
    QString m_notrump;
    QChar m_notrumpFirst;
    QString m_paraAttributes;   // repeated at each paragraph without a div
    QString m_out;              // markup not yet in the store
    qsizetype m_nWritten = 0;   // characters of markup already in the store
    qsizetype m_nLastBreak = 0; // counted from the start of the markup
    std::vector<QChar> m_open;  // the b, i and u tags open now, innermost last
    qsizetype m_nLinkEnd = -1;  // end of the open link in the text, -1 none
    QString m_pending;          // text that waits for the next piece
    qsizetype m_nFrom = 0;      // where conversion goes on in m_pending
    enum class CWait { Nothing, Address, Blanks };
    CWait m_wait = CWait::Nothing;  // what the pending text waits for the end of
    std::optional<QString> m_suitGlyphs[4];
    std::vector<char16_t> m_glyphFirsts;   // first characters of rank and glyph strings
};
