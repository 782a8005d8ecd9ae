/*
 * Writes a set of bridge boards as one XHTML page, from the doctype to the closing tags, and
 * supplies the commands that save such a page or show it in a browser. WriteHtmlDocument drives
 * the rest: head, navigation bar, site boilerplate, the boards through one CHtmlBoard, then
 * statistics and footer, into a single CTextStore in the order the markup nests. The board writer
 * works on the document's current board, so the page moves that pointer from board to board and a
 * guard puts it back. Exceptions raised while the page is written become a false result there.
 */
#include "publish/HtmlDocument.h"

#include "publish/HtmlFragment.h"
#include "publish/PlainText.h"

#include "document/AppServices.h"
#include "document/HandRecordTitles.h"
#include "document/HtmlOptions.h"
#include "document/QuorvelDoc.h"
#include "model/Cards.h"
#include "model/PBNGame.h"
#include "model/TextLayout.h"
#include "model/TextStore.h"
#include "model/Translate.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"
#include "platform/Reporter.h"
#include "view/QuorvelView.h"
#include "view/TextLayoutState.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringDecoder>
#include <QtCore/QUrl>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The most a boilerplate file may hold: its length is kept in 32 bits.
constexpr qint64 kBoilerplateLimit = std::numeric_limits<std::int32_t>::max();

// Restores the document's current board when the page is done, and lays the
// screen out again.
class CCurrentBoardGuard
{
public:
    // Keeps both the index and the pointer, because the document holds the current board in two
    // separate fields and Select changes both.
    explicit CCurrentBoardGuard(CQuorvelView& view)
        : m_view(view), m_doc(view.GetDocument()), m_nIndex(m_doc.m_nCurGame), m_pGame(m_doc.m_pCurGame)
    {
    }
    // Runs on each way out of the page, after a failure too. The board goes back first, so that
    // RecalcLayout works with the restored one. Nothing may escape from here, since an exception
    // leaving a destructor ends the program.
    ~CCurrentBoardGuard()
    {
        m_doc.m_nCurGame = m_nIndex;
        m_doc.m_pCurGame = m_pGame;
        try {
            m_view.RecalcLayout();
        } catch (...) {
            // The page's own result stands; the next paint lays out again.
        }
    }
    // A copy would put the board back a second time, possibly after something else has become
    // current.
    CCurrentBoardGuard(const CCurrentBoardGuard&) = delete;
    CCurrentBoardGuard& operator=(const CCurrentBoardGuard&) = delete;

    // Makes a board current for the writers that read it from the document. Pointer and index must
    // move together; null gives index -1, which WriteHtmlPage also uses for "no board".
    void Select(CPBNGame* game)
    {
        m_doc.m_pCurGame = game;
        m_doc.m_nCurGame = game ? m_doc.IndexOfGame(game) : -1;
    }

private:
    CQuorvelView& m_view;
    // Must stay declared before m_nIndex and m_pGame: members are initialised in declaration
    // order, and those two are read through m_doc.
    CQuorvelDoc& m_doc;
    int m_nIndex;
    CPBNGame* m_pGame;
};

// Colours are kept with red in the low byte; pages write them #rrggbb.
QString HtmlColor(std::uint32_t color)
{
    // Red moves from the low byte to the top, blue goes down, green stays, and a fourth byte is
    // masked away. 0x00C08040 holds red 0x40, green 0x80 and blue 0xC0 and gives "#4080c0". The
    // zero fill to six digits matters for colours without red: 0x00FF0000 gives "#0000ff".
    const std::uint32_t rgb = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
    return QStringLiteral("#%1").arg(rgb, 6, 16, QLatin1Char('0'));
}

// A text for a JavaScript string in single quotes inside an attribute.
QString ScriptAttribute(QStringView text)
{
    // Script escapes go in first and XML escapes last, because the browser undoes them in the
    // opposite order: it decodes the attribute, then runs the result as script. The text it's
    // becomes it\'s before XmlEscapeAttribute sees it.
    QString script;
    for (QChar ch : text) {
        if (ch == u'\\' || ch == u'\'')
            script += u'\\';
        script += ch;
    }
    return XmlEscapeAttribute(script);
}

// Case-insensitive match of an ASCII word at pos.
bool MatchAt(const QByteArray& data, qsizetype pos, const char* word)
{
    // The word must be passed in lower case, as only the data side is folded. Data that ends
    // before the word does is no match.
    for (qsizetype i = 0; word[i]; ++i) {
        if (pos + i >= data.size())
            return false;
        char c = data[pos + i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

// Tells whether a tag name stops at pos, so that "head" does not match the start of "header". The
// end of the data counts as a stop, so a tag cut off at the end of the file is still found.
bool IsTagEnd(const QByteArray& data, qsizetype pos)
{
    if (pos >= data.size())
        return true;
    const char c = data[pos];
    return c == '>' || c == '/' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The first tag "<name" from pos on (name followed by ">", "/" or white
// space), skipping comments; -1 when there is none.
qsizetype FindTag(const QByteArray& data, qsizetype pos, const char* name)
{
    while (pos < data.size()) {
        const qsizetype lt = data.indexOf('<', pos);
        if (lt < 0)
            return -1;
        // Text inside a comment may look like a tag, so the search resumes behind the comment. One
        // that is never closed swallows the rest of the data, and the answer is -1.
        if (data.mid(lt, 4) == "<!--") {
            const qsizetype end = data.indexOf("-->", lt + 4);
            if (end < 0)
                return -1;
            pos = end + 3;
            continue;
        }
        // A closing tag is asked for with its slash: "/head" finds the end of the head, "head"
        // only its start.
        if (MatchAt(data, lt + 1, name) && IsTagEnd(data, lt + 1 + qsizetype(std::strlen(name))))
            return lt;
        pos = lt + 1;
    }
    return -1;
}

// Removes every tag whose name is one of names (outside comments): the
// document-level tags a part nested in our page must not repeat.
QByteArray DropTags(const QByteArray& data, std::initializer_list<const char*> names)
{
    // pos marks the first byte neither copied nor dropped yet, and each turn of the loop moves it
    // forward. Only the tags themselves go; the text between an opening and a closing tag stays.
    QByteArray out;
    out.reserve(data.size());
    qsizetype pos = 0;
    while (pos < data.size()) {
        const qsizetype lt = data.indexOf('<', pos);
        if (lt < 0)
            break;
        if (data.mid(lt, 4) == "<!--") {
            const qsizetype end = data.indexOf("-->", lt + 4);
            const qsizetype stop = end < 0 ? data.size() : end + 3;
            // Comments are copied whole, so tags inside them survive. An unclosed one runs to the
            // end of the data.
            out += data.mid(pos, stop - pos);
            pos = stop;
            continue;
        }
        bool drop = false;
        for (const char* name : names) {
            if (MatchAt(data, lt + 1, name) && IsTagEnd(data, lt + 1 + qsizetype(std::strlen(name)))) {
                drop = true;
                break;
            }
        }
        if (!drop) {
            // A tag that stays is copied just up to its opening bracket; the rest of it follows
            // with the next stretch.
            out += data.mid(pos, lt + 1 - pos);
            pos = lt + 1;
            continue;
        }
        out += data.mid(pos, lt - pos);
        const qsizetype gt = data.indexOf('>', lt);
        // A dropped tag without a closing bracket takes the rest of the data with it.
        pos = gt < 0 ? data.size() : gt + 1;
    }
    if (pos < data.size())
        out += data.mid(pos);
    return out;
}

// Gives back valid UTF-8, since the page declares that charset and the boilerplate parts are
// written as raw bytes. Input that decodes without error is returned unchanged; otherwise the
// whole of it is read as code page 1252. The byte 0xE9 followed by an ASCII letter, for instance,
// is an error in UTF-8 and becomes 0xC3 0xA9.
QByteArray AsUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder does its work only when the result is turned into a QString, so this variable is
    // needed although its text is not used: hasError has nothing to report before that. The
    // Stateless flag makes a sequence cut off at the end count as an error.
    const QString text = decoder.decode(bytes);
    if (!decoder.hasError())
        return bytes;
    return DecodeCp1252(bytes).toUtf8();
}

} // namespace

QString GetHtmlHomePage()
{
    return QString::fromLatin1(kWebsiteRoot);
}

// The address names no page. The checker looks at the page the link was followed from, so the same
// link fits whichever page it is written to.
QString GetHtmlValidatorCheckAddress()
{
    return QStringLiteral("https://validator.w3.org/check?uri=referer");
}

QString GetHtmlValidatorIconAddress()
{
    return QStringLiteral("https://www.w3.org/Icons/valid-xhtml10");
}

// Cuts a complete HTML file into a part for our head and a part for our body, split at the
// end-of-head tag. Without that tag m_head stays empty and the whole file goes to m_body, which
// WriteHtmlHead relies on to tell the two cases apart. A file whose head holds a title "A" and
// whose body holds "Hi" gives m_head the title element plus the end-of-head tag, and m_body just
// "Hi".
CHtmlBoilerplate SplitHtmlBoilerplate(const QByteArray& raw)
{
    CHtmlBoilerplate parts;
    const QByteArray data = AsUtf8(raw);
    const qsizetype headEnd = FindTag(data, 0, "/head");
    qsizetype bodyStart = 0;
    if (headEnd >= 0) {
        const qsizetype gt = data.indexOf('>', headEnd);
        const qsizetype headStop = gt < 0 ? data.size() : gt + 1;
        // The end-of-head tag is not in this list and so stays in m_head, where it closes the
        // page's own head. Adding "/head" here would leave the head open, because WriteHtmlHead
        // writes a closing tag only when m_head is empty.
        parts.m_head = DropTags(data.left(headStop), {"?xml", "!doctype", "html", "head"});
        parts.m_bHasTitle = FindTag(parts.m_head, 0, "title") >= 0;
        bodyStart = headStop;
        // Whatever stands between the end of the head and the body tag is skipped, and the body
        // tag's attributes are lost with the tag. Without a body tag the body starts right behind
        // the head.
        const qsizetype body = FindTag(data, headStop, "body");
        if (body >= 0) {
            const qsizetype bodyGt = data.indexOf('>', body);
            bodyStart = bodyGt < 0 ? data.size() : bodyGt + 1;
            // Passes over one line break after the body tag, be it CR LF, LF or CR. The marker
            // comment written before this part already ends its own line.
            if (bodyStart < data.size() && data[bodyStart] == '\r')
                ++bodyStart;
            if (bodyStart < data.size() && data[bodyStart] == '\n')
                ++bodyStart;
        }
    }
    parts.m_body = DropTags(data.mid(bodyStart), {"?xml", "!doctype", "html", "/html", "body", "/body"});
    return parts;
}

// Turns a stored title with backslash codes into plain text for the title element, which can hold
// no markup. Leading "#" characters go, the suit letters after a backslash become suit symbols in
// either case, and other codes vanish. "#Spring\nCup \S" becomes "Spring Cup" followed by a space
// and a spade. The result is not XML-escaped; that is left to the caller.
QString ResolveHtmlTitle(QStringView title)
{
    qsizetype start = 0;
    while (start < title.size() && title[start] == u'#')
        ++start;
    QString out;
    for (qsizetype i = start; i < title.size(); ++i) {
        const QChar ch = title[i];
        if (ch != u'\\') {
            out += ch;
            continue;
        }
        // Steps onto the code letter, which the loop then passes. A lone backslash at the end is
        // dropped.
        if (++i >= title.size())
            break;
        switch (title[i].toUpper().unicode()) {
        case u'N':
            // A line break becomes one space, but not at the start and not behind a space that is
            // already there.
            if (!out.isEmpty() && !out.endsWith(u' '))
                out += u' ';
            break;
        case u'S': out += QChar(0x2660); break;
        case u'H': out += QChar(0x2665); break;
        case u'D': out += QChar(0x2666); break;
        case u'C': out += QChar(0x2663); break;
        default: break;
        }
    }
    return out;
}

CHtmlDocument::CHtmlDocument(CQuorvelView& view) : m_view(view), m_board(view) {}

CQuorvelDoc& CHtmlDocument::Doc() const
{
    return m_view.GetDocument();
}

// The font can come back empty. WriteHtmlTitle and WriteHtmlFooter test for that before they write
// a style, and the text must still pass XmlEscapeAttribute on its way into an attribute.
QString CHtmlDocument::CssFont(int slot) const
{
    return m_board.GetText().CssFontSpec(slot, -1, 400, false, false);
}

// Converts inches to pixels at 96 to the inch, rounded up so that the bar is never smaller than
// asked: 0.5 gives 48, and 0.51 gives 48.96 and so 49.
int CHtmlDocument::GetNavBarPixels(double inches)
{
    const double product = inches * 96.0;
    const double whole = std::floor(product);
    // The range tests come before the cast, because casting a double that does not fit an int is
    // undefined. Zero, negative, infinite and not-a-number input all give 0; large finite values
    // stop at 100000.
    if (!std::isfinite(product) || product <= 0)
        return 0;
    if (product > 100000)
        return 100000;
    return static_cast<int>(whole) + (product > whole ? 1 : 0);
}

// Asks only for a board, visible or not. A document whose boards show nothing still passes, and
// its page then holds no board.
bool CHtmlDocument::IsHtmlOutputEnabled(const CQuorvelDoc& doc)
{
    return doc.GetGameCount() > 0;
}

// Refills the vector in document order and skips boards that would leave nothing on the page. The
// pointers still belong to the document, so the list is good only while its boards stay in place.
void CHtmlDocument::CollectVisibleGames(std::vector<CPBNGame*>& boards) const
{
    boards.clear();
    CQuorvelDoc& doc = Doc();
    for (int i = 0; i < doc.GetGameCount(); ++i) {
        CPBNGame* game = doc.GetGame(i);
        if (game && CQuorvelView::GameHasVisibleContent(doc, *game))
            boards.push_back(game);
    }
}

// Tries the current board's event (for a current-only page), then the document's title settings,
// then the file name. It reads the current board, so it has to run before the board loop starts to
// move it.
QString CHtmlDocument::PageTitle(int flags)
{
    CQuorvelDoc& doc = Doc();
    QString title;
    if ((flags & HWF_CURRENT_ONLY) && doc.m_pCurGame)
        title = doc.m_pCurGame->GetTagValue(TAG_EVENT);
    if (title.isEmpty()) {
        CHandRecordTitles titles;
        doc.GetTitleSettings(titles, false);
        title = titles.m_strEvent;
    }
    // The settings are consulted only when the raw event is empty. An event of just "#" is not
    // empty but resolves to nothing, and so falls through to the file name.
    title = ResolveHtmlTitle(title);
    if (title.isEmpty()) {
        const QString path = doc.GetPathName();
        // Only the last extension is cut off: "club.may.pbn" gives "club.may".
        title = path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(path).completeBaseName();
    }
    return title;
}

// Writes everything up to and including the opening body tag, plus the generator comment. The body
// part of the boilerplate is not written but handed back through bodyBoilerplate, because the
// navigation bar and the top anchor have to come before it.
void CHtmlDocument::WriteHtmlHead(CTextStore& store, QFile* boilerplate, int flags, QByteArray* bodyBoilerplate)
{
    const QString title = XmlEscapeText(PageTitle(flags));
    const QString home = XmlEscapeAttribute(GetHtmlHomePage());
    store.Write(QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\"\r\n"
                               "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
                               "<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\" xml:lang=\"en\">\r\n"
                               "<head>\r\n"
                               "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\r\n"
                               "<meta http-equiv=\"Content-Style-Type\" content=\"text/css\" />\r\n"));
    store.Write(QStringLiteral("<meta name=\"Generator\" content=\"%1 - %2\" />\r\n")
                    .arg(XmlEscapeAttribute(CAppServices::Current().GetVersionTitle()), home));

    if (!boilerplate) {
        if (!title.isEmpty())
            store.Write(QStringLiteral("<title>%1</title>\r\n").arg(title));
        store.Write(QStringLiteral("</head>\r\n<body>\r\n"));
    } else {
        const CHtmlBoilerplate parts = SplitHtmlBoilerplate(
            ReadWholeFile(*boilerplate, Doc().m_pHtmlOptions->m_strBoilerplate, kBoilerplateLimit));
        // XHTML allows one title in a head, so a title in the boilerplate takes the place of the
        // page's own.
        if (!title.isEmpty() && !parts.m_bHasTitle)
            store.Write(QStringLiteral("<title>%1</title>\r\n").arg(title));
        if (!parts.m_head.isEmpty()) {
            store.Write(QStringLiteral("<!-- Start of site boilerplate <head> code -->\r\n"));
            // These bytes end the head themselves: they contain the end-of-head tag that
            // SplitHtmlBoilerplate kept. They bypass Write because they are UTF-8 already.
            store.WriteBytes(parts.m_head);
            store.Write(QStringLiteral("\r\n<!-- End of site boilerplate <head> code -->\r\n"));
        } else {
            // Without an end-of-head tag of its own, the file is all body:
            // our head closes here.
            store.Write(QStringLiteral("</head>\r\n"));
        }
        if (bodyBoilerplate)
            *bodyBoilerplate = parts.m_body;
        store.Write(QStringLiteral("<body>\r\n"));
    }
    WriteHtmlOptionsComment(store);
}

void CHtmlDocument::WriteHtmlOptionsComment(CTextStore& store)
{
    CQuorvelDoc& doc = Doc();
    // XML forbids two hyphens in a row inside a comment, so "--" in the version title is written
    // as "- -".
    store.Write(QStringLiteral("<!-- Generator: %1 - %2 -->\r\n")
                    .arg(CAppServices::Current().GetVersionTitle().replace(QStringLiteral("--"), QStringLiteral("- -")),
                         GetHtmlHomePage()));
    QString options;
    const std::uint32_t html = doc.m_pHtmlOptions->m_nFlags;
    const std::pair<std::uint32_t, const char*> htmlWords[] = {
        {HTO_NODIVSPAN, "NoDivSpan "}, {HTO_NOSTYLE, "NoStyle "}, {HTO_NOFONTS, "NoFont "}, {HTO_NODHTML, "NoDHTML "}};
    for (const auto& [bit, word] : htmlWords) {
        // The words carry a trailing space and a second one is added, so the list is parted by two
        // spaces and the last word never touches the end of the comment.
        if (html & bit)
            options += QLatin1String(word) + u' ';
    }
    // The score-table words are listed only if some board has a score table. The whole document is
    // searched, not just the boards on the page, and the loop stops at the first hit.
    bool scoreTables = false;
    for (int i = 0; i < doc.GetGameCount() && !scoreTables; ++i)
        scoreTables = !doc.GetGame(i)->GetTagValue(TAG_SCORETABLE).isEmpty();
    if (scoreTables) {
        const std::pair<std::uint32_t, const char*> docWords[] = {{QVO_STFIXEDPITCH, "ScoreTableFixedPitch "},
                                                                  {QVO_STBORDER, "ScoreTableBorder "},
                                                                  {QVO_STSHADE, "ScoreTableShade "},
                                                                  {QVO_STSORTPAIR, "PairSort "}};
        for (const auto& [bit, word] : docWords) {
            if (doc.m_dwOptions & bit)
                options += QLatin1String(word) + u' ';
        }
    }
    if (!options.isEmpty())
        store.Write(QStringLiteral("<!-- Options: %1-->\r\n").arg(options));
}

// Writes a bar that stays in place while the boards scroll, with one clickable cell per board. A
// horizontal bar also opens the "qvcontent" element that holds the rest of the page, and
// WriteHtmlDocument has to close it; a vertical bar opens nothing that outlives this call.
void CHtmlDocument::WriteNavigationBar(CTextStore& store, const std::vector<CPBNGame*>& boards, bool vertical)
{
    CQuorvelDoc& doc = Doc();
    const CHtmlOptions& options = *doc.m_pHtmlOptions;
    const CHtmlText& text = m_board.GetText();
    const int height = GetNavBarPixels(options.m_dNavBarHeight);
    const QString color = HtmlColor(CAppServices::Current().GetColor(COLOR_NAVBAR_BACK));
    if (vertical) {
        store.Write(QStringLiteral("<div id=\"qvnavbar\" style=\"position: fixed; top: 0; right: 0; "
                                   "background-color: %1; border: 2px solid black\">\r\n<center>\r\n")
                        .arg(color));
    } else {
        store.Write(QStringLiteral("<div id=\"qvnavbar\" style=\"position: fixed; left: 0; top: 0; right: 0; "
                                   "height: %1px; background-color: %2; overflow: auto; border: 2px solid black\">"
                                   "\r\n<center>\r\n")
                        .arg(height)
                        .arg(color));
    }
    if (options.m_nFlags & HTO_NAVBAREVENT) {
        CHandRecordTitles titles;
        doc.GetTitleSettings(titles, false);
        if (!titles.m_strEvent.isEmpty())
            text.WriteHtmlText(store, titles.m_strEvent, 5, HTT_PARAGRAPHS, CssFont(5) + QStringLiteral(" font-weight: bold;"));
    }

    const bool stats = (options.m_nFlags & HTO_SHOWSTATS) != 0;
    store.Write(QStringLiteral("<table cellspacing=\"2\" cellpadding=\"0\" border=\"0\">\r\n"));
    struct CCell
    {
        QString anchor;
        QString label;
    };
    std::vector<CCell> cells;
    if (vertical)
        cells.push_back({QString(), QStringLiteral("Top")});
    // The cell's target comes from the same AnchorName that names the board's anchor. Labels are
    // read from the board, and WriteHtmlDocument calls BuildBoardLabels before it gets here.
    for (CPBNGame* game : boards)
        cells.push_back({CHtmlBoard::AnchorName(*game), game->m_strLabel});
    if (stats)
        cells.push_back({QStringLiteral("qvstats"), QStringLiteral("Stats")});
    // A vertical bar has two cells to a row. A horizontal one keeps up to 13 cells in one row and
    // splits more into two, the first taking the odd one: 13 cells stay together, 15 become 8 and
    // 7.
    std::size_t limit = 2;
    if (vertical) {
        store.Write(QStringLiteral("<col width=\"50%\"/><col width=\"50%\"/>\r\n"));
    } else {
        const std::size_t n = cells.size();
        limit = n > 13 ? (n + 1) / 2 : std::max<std::size_t>(n, 1);
    }
    store.Write(QStringLiteral("<tr>\r\n"));
    // A row holds at least one cell: an empty bar gets one empty cell.
    if (cells.empty())
        store.Write(QStringLiteral("<td></td>\r\n"));
    std::size_t inRow = 0;
    for (const CCell& cell : cells) {
        // A new row is begun only when another cell is waiting, so a count that fills the last row
        // exactly leaves no empty row behind it.
        if (inRow == limit) {
            store.Write(QStringLiteral("</tr><tr>\r\n"));
            inRow = 0;
        }
        // Both texts go in through one arg call. With two calls in a row, a "%2" inside the anchor
        // would be taken for the place of the label.
        store.Write(QStringLiteral("<td style=\"font: bold 10pt Arial, sans-serif; width: 2em; height: 2em; "
                                   "text-align: center; cursor: pointer; border: 2px outset #aaaaaa; "
                                   "background-color: #aaaaaa; \" onclick=\"window.location.hash='%1'\">%2</td>\r\n")
                        .arg(ScriptAttribute(cell.anchor), XmlEscapeText(cell.label)));
        ++inRow;
    }
    store.Write(QStringLiteral("</tr></table></center>\r\n"));
    if ((options.m_nFlags & HTO_NAVBARTEXT) && !doc.m_strTitleBoxText.isEmpty()) {
        text.WriteHtmlText(store, doc.m_strTitleBoxText, 0,
                           HTT_PARAGRAPHS | (doc.m_bTitleBoxCenter ? HTT_CENTER : HTT_LEFT), CssFont(0));
    }
    store.Write(QStringLiteral("</div>\r\n"));
    if (!vertical) {
        // The content starts below the bar: its height plus 4 pixels for the 2-pixel border above
        // and below. A bar of 48 pixels puts it at 52.
        store.Write(QStringLiteral("<div id=\"qvcontent\" style=\"position: absolute; top: %1px; bottom: 0; "
                                   "width: 99%; height: auto; overflow: auto\">\r\n")
                        .arg(height + 4));
    }
}

// Writes the page and returns whether that succeeded; on false, part of it may already be in the
// store. A null boards means the document's visible boards, while a given list is written as it
// stands, in its order. HWF_CURRENT_ONLY does not shorten the list, so a caller wanting one board
// passes a list of one.
bool CHtmlDocument::WriteHtmlDocument(CTextStore& store, QFile* boilerplate, const std::vector<CPBNGame*>* boards,
                                      int flags)
{
    CQuorvelDoc& doc = Doc();
    // Stands outside the try block so that the board is put back whether the page succeeds or
    // fails.
    CCurrentBoardGuard current(m_view);
    const CHtmlText::CPageScope page(m_board.GetText());
    try {
        const CHtmlOptions& options = *doc.m_pHtmlOptions;
        const int kind = doc.m_nLayoutKind;
        const bool handRecord = kind == 18;
        const bool curtain = kind == 60;
        // The grid with its title cell belongs to hand records (kind 18), which in turn get no
        // navigation bar. A current-only page has neither.
        const bool grid = handRecord && !(flags & HWF_CURRENT_ONLY);
        const bool navBar = (options.m_nFlags & HTO_NAVBAR) && !handRecord && !(flags & HWF_CURRENT_ONLY);
        const bool vertical = navBar && (options.m_nFlags & HTO_NAVBARVERT);
        const bool stats = (options.m_nFlags & HTO_SHOWSTATS) != 0;

        doc.BuildBoardLabels(false, true);
        doc.BuildBoardLabels(true, false);
        // Has to live as long as the page, since boards may point to it from here on.
        std::vector<CPBNGame*> collected;
        if (!boards) {
            CollectVisibleGames(collected);
            boards = &collected;
        }
        m_view.SetupGlyphStrings(nullptr);
        // The board writer lives as long as this object and may have served an earlier page.
        // Without the reset, the first board would be treated as a later one and get a rule above
        // it.
        m_board.ResetBoardsWritten();

        QByteArray body;
        if (!(flags & HWF_BODY_ONLY))
            WriteHtmlHead(store, boilerplate, flags, &body);
        if (navBar)
            WriteNavigationBar(store, *boards, vertical);
        if (!(flags & HWF_BODY_ONLY))
            store.Write(QStringLiteral("<a name=\"QVTop\"></a>\r\n"));
        if (!body.isEmpty()) {
            store.Write(QStringLiteral("<!-- Start of site boilerplate <body> code -->\r\n"));
            store.WriteBytes(body);
            store.Write(QStringLiteral("<!-- End of site boilerplate <body> code -->\r\n"));
        }

        static const char* const kRules[] = {"none", "rows", "cols", "all"};
        // Builds an index into kRules from two bits: 1 for the lines asked for with false, 2 for
        // those asked for with true. Only the first gives "rows", only the second "cols", both
        // give 3 and so "all".
        const int rules = (m_view.ShowGutterLine(nullptr, false) ? 1 : 0) + (m_view.ShowGutterLine(nullptr, true) ? 2 : 0);
        int cell = 0;
        if (grid) {
            // The title spans two columns and each board takes one, up to four. One board gives 3
            // columns of 33%, two or more give 4 columns of 25%, and none leaves the 2 columns of
            // the title.
            const int columns = std::min(static_cast<int>(boards->size()) + 2, 4);
            store.Write(QStringLiteral("<table class=\"qvhd\" border=\"1\" rules=\"%1\"").arg(QLatin1String(kRules[rules])));
            if (!(options.m_nFlags & HTO_NOSTYLE))
                store.Write(QStringLiteral(" style=\"border-collapse: collapse\""));
            store.Write(QStringLiteral(">"));
            for (int i = 0; i < columns; ++i)
                store.Write(QStringLiteral("<col width=\"%1%\" />").arg(100 / columns));
            store.Write(QStringLiteral("\r\n<tr><td colspan=\"2\">"));
            WriteHtmlTitle(store);
            store.Write(QStringLiteral("</td>\r\n"));
            // The title has used two cells of the first row. With six boards, two join the title
            // and the other four fill the second row.
            cell = 2;
        }
        // A curtain-card table needs a row: without boards it is left out.
        const bool curtainTable = curtain && !boards->empty();
        if (curtainTable) {
            // Converts the gutter width to pixels at 96 to 2000 units: a width of 250 gives a
            // padding of 12.
            const int padding = static_cast<int>(std::lround(doc.m_nGutterWidth * 96.0 / 2000.0));
            store.Write(QStringLiteral("<table class=\"qvcc\" rules=\"%1\" cellpadding=\"%2\">\r\n")
                            .arg(QLatin1String(kRules[rules]))
                            .arg(padding));
        }
        for (std::size_t i = 0; i < boards->size(); ++i) {
            // WriteHtmlBoard takes no board argument; it writes whichever board the document has
            // as current.
            current.Select((*boards)[i]);
            if (handRecord)
                store.Write(QStringLiteral("<td valign=\"top\">\r\n"));
            m_board.WriteHtmlBoard(store, flags);
            if (handRecord) {
                store.Write(QStringLiteral("</td>"));
                // The row is ended only if another board follows; otherwise the table's end closes
                // it and no empty row appears.
                if (++cell > 3 && i + 1 < boards->size()) {
                    store.Write(QStringLiteral("</tr><tr>"));
                    cell = 0;
                }
            }
        }
        if (curtainTable)
            store.Write(QStringLiteral("</table>\r\n"));
        if (grid) {
            store.Write(QStringLiteral("</tr></table>\r\n"));
            if (!doc.m_strLastPageText.isEmpty()) {
                m_board.GetText().WriteHtmlText(store, doc.m_strLastPageText, 3,
                                                HTT_PARAGRAPHS | (doc.m_bLastPageCenter ? HTT_CENTER : HTT_LEFT),
                                                CssFont(3));
            }
            // In the grid the statistics appear unless QVO_NOHRSTATS is set, whatever
            // HTO_SHOWSTATS says. Other pages need HTO_SHOWSTATS, and their rule is written only
            // if there is a board above it to part from.
            if (!(doc.m_dwOptions & QVO_NOHRSTATS))
                WriteHtmlStatistics(store);
        } else if (stats) {
            if (m_board.GetBoardsWritten() > 0 && !(options.m_nFlags & HTO_NOHR))
                store.Write(QStringLiteral("<hr/>\r\n"));
            WriteHtmlStatistics(store);
        }
        // Must come before the content element is closed below: the popup element written by the
        // footer is placed relative to that element, and the script reckons with this.
        WriteHtmlFooter(store, flags);
        if (navBar) {
            // Blank paragraphs give the page room below the last boards, so that a link to one of
            // them can bring it up to the top of the window.
            for (int i = 0; i < (stats ? 24 : 18); ++i)
                store.Write(QStringLiteral("<p>&nbsp;</p>\r\n"));
            if (!vertical)
                store.Write(QStringLiteral("</div>\r\n"));
        }
        if (!(flags & HWF_BODY_ONLY))
            store.Write(QStringLiteral("</body>\r\n</html>\r\n"));
        // A page written with HWF_BODY_ONLY leaves its store open as well, so the caller goes on
        // with it and closes it. Closing inside the try block lets an exception from it count as a
        // failed page.
        if (!(flags & (HWF_BODY_ONLY | HWF_LEAVE_OPEN)))
            store.Close();
        return true;
    } catch (const CUserException&) {
        // Stays silent: this exception stands for something the user has abandoned or been told
        // about already.
        return false;
    } catch (const std::exception& e) {
        QString text = ExceptionText(e);
        if (text.isEmpty())
            text = QStringLiteral("No error message is available.");
        CReporter::Current().MessageBox(text, MB_ICONERROR);
        return false;
    }
}

// Fills the first cell of a hand record: logo, site, event, date, title box, set and credit. The
// tests for divs, centre and font are made once and used again at the closing tags, so opening and
// closing tags stay paired. Text in the title box takes the place of the blank lines that
// otherwise spread the heading.
void CHtmlDocument::WriteHtmlTitle(CTextStore& store)
{
    CQuorvelDoc& doc = Doc();
    const CHtmlText& text = m_board.GetText();
    const bool divs = text.Divs();
    CHandRecordTitles titles;
    doc.GetTitleSettings(titles, false);
    const QString& box = doc.m_strTitleBoxText;

    const QString font = CssFont(1);
    if (!font.isEmpty())
        store.Write(QStringLiteral("<div style=\"%1\">\r\n").arg(XmlEscapeAttribute(font)));
    // The logo is embedded as base64 data, so the page needs no second file. It is written only if
    // the view has a logo and its file can be opened now; otherwise the title goes on without it.
    if (!m_view.m_logo.isNull() && !m_view.m_strLogoPath.isEmpty()) {
        QFile logo(m_view.m_strLogoPath);
        if (OpenFileForReading(logo, m_view.m_strLogoPath)) {
            const QByteArray bytes = ReadWholeFile(logo, m_view.m_strLogoPath, 64 * 1024 * 1024);
            const QFileInfo info(m_view.m_strLogoPath);
            // The image type comes from the file's extension. Three extensions differ from their
            // registered type names and are mapped; others, such as png or gif, are used as they
            // are.
            QString subtype = info.suffix().toLower();
            if (subtype == u"jpg")
                subtype = QStringLiteral("jpeg");
            else if (subtype == u"tif")
                subtype = QStringLiteral("tiff");
            else if (subtype == u"ico")
                subtype = QStringLiteral("vnd.microsoft.icon");
            store.Write(QStringLiteral("<img width=\"80\" height=\"80\" "));
            if (!text.NoStyle())
                store.Write(QStringLiteral("style=\"float: left\" "));
            store.Write(QStringLiteral("src=\"data:image/%1;base64,").arg(XmlEscapeAttribute(subtype)));
            store.WriteBytes(bytes.toBase64());
            store.Write(QStringLiteral("\" alt=\"%1\"/>\r\n").arg(XmlEscapeAttribute(info.completeBaseName())));
        }
    }
    const bool centre = !titles.m_strSite.isEmpty() || !titles.m_strEvent.isEmpty() || titles.m_tDate != 0;
    if (centre)
        store.Write(QStringLiteral("<center>"));
    if (divs)
        store.Write(QStringLiteral("<div style=\"vertical-align: top; font-size: 160%\">"));
    store.Write(XmlEscapeText(titles.m_strSite));
    if (box.isEmpty())
        store.Write(QStringLiteral("<br/><br/><br/>"));
    if (divs)
        store.Write(QStringLiteral("</div>"));
    store.Write(QStringLiteral("\r\n"));
    if (divs) {
        store.Write(box.isEmpty() ? QStringLiteral("<div style=\"vertical-align: middle; font-weight: bold\">")
                                  : QStringLiteral("<div style=\"font-weight: bold\">"));
    }
    text.WriteHtmlText(store, titles.m_strEvent, 1, 0);
    // With a title box, event and date share a line and need a dash between them. An event that
    // ends in the two characters \n has already broken the line, so the dash is left out.
    if (!box.isEmpty() && titles.m_tDate != 0 && !titles.m_strEvent.endsWith(QLatin1String("\\n")))
        store.Write(QStringLiteral(" - "));
    if (box.isEmpty())
        store.Write(QStringLiteral("<br/>"));
    if (titles.m_tDate != 0)
        store.Write(XmlEscapeText(CTranslate::GetTranslate().FormatDate(titles.m_tDate)));
    if (box.isEmpty())
        store.Write(QStringLiteral("<br/><br/><br/>"));
    store.Write(QStringLiteral("<br clear=\"all\"/>"));
    if (divs)
        store.Write(QStringLiteral("</div>"));
    store.Write(QStringLiteral("\r\n"));
    if (centre)
        store.Write(QStringLiteral("</center>"));
    if (!box.isEmpty())
        text.WriteHtmlText(store, box, 0, HTT_PARAGRAPHS | (doc.m_bTitleBoxCenter ? HTT_CENTER : HTT_LEFT), CssFont(0));
    if (!titles.m_strSetId.isEmpty())
        store.Write(QStringLiteral("Set %1").arg(XmlEscapeText(titles.m_strSetId)));
    if (divs)
        store.Write(QStringLiteral("<div style=\"vertical-align: bottom; font-size: 80%\">"));
    const QString home = XmlEscapeAttribute(GetHtmlHomePage());
    store.Write(QStringLiteral("Prepared Using <a href=\"%1\" title=\"%1\">Quorvel</a>\r\n").arg(home));
    if (divs)
        store.Write(QStringLiteral("</div>"));
    if (!font.isEmpty())
        store.Write(QStringLiteral("</div>"));
    store.Write(QStringLiteral("\r\n"));
}

// Writes the table that the bar's "Stats" cell jumps to by way of the "qvstats" anchor.
// GetDealStatistics is given no list of boards, so the figures do not follow a list passed to
// WriteHtmlDocument.
void CHtmlDocument::WriteHtmlStatistics(CTextStore& store)
{
    CQuorvelDoc& doc = Doc();
    const bool noStyle = (doc.m_pHtmlOptions->m_nFlags & HTO_NOSTYLE) != 0;
    const bool centre = doc.m_nLayoutKind != 18 && (doc.m_dwOptions & QVO_CENTER);
    std::array<double, 20> stats{};
    doc.GetDealStatistics(stats);
    if (centre)
        store.Write(QStringLiteral("<center>"));
    store.Write(QStringLiteral("<a name=\"qvstats\"></a><p>&nbsp;</p><table class=\"qvhd\" border=\"0\""));
    if (!noStyle)
        store.Write(QStringLiteral(" style=\"%1\"").arg(XmlEscapeAttribute(CssFont(5))));
    store.Write(QStringLiteral(">\r\n<tr><th></th>"));
    const QString attributes = noStyle ? QStringLiteral(" align=\"right\"")
                                       : QStringLiteral(" align=\"right\" style=\"padding: 0px 8px;\"");
    // Columns run North, South, West, East, but the numbers are the seat indexes North 0, East 1,
    // South 2, West 3. Headings and figures both use these, and the headings need the four seat
    // phrases to follow PHRASE_NORTH in that index order.
    static const int kSeats[4] = {0, 2, 3, 1};      // North, South, West, East
    const CTranslate& translate = CTranslate::GetTranslate();
    for (int seat : kSeats) {
        store.Write(QStringLiteral("<th%1>%2</th>")
                        .arg(attributes, XmlEscapeText(translate.GetPhrase(CTranslate::PHRASE_NORTH + seat))));
    }
    store.Write(QStringLiteral("</tr>\r\n"));
    // Written without escaping, as the last label already holds its "greater than" sign as an
    // entity.
    static const char* const kRows[5] = {"Mean HCP", "Balanced Hands", "Voids", "Singletons", "Long Suits (&gt;6)"};
    for (int row = 0; row < 5; ++row) {
        store.Write(QStringLiteral("<tr><td%1>%2</td>").arg(attributes, QLatin1String(kRows[row])));
        for (int seat : kSeats) {
            // The array holds five rows of four seats: Voids for West is row 2, seat 3, and so
            // element 11. The mean is shown with two decimals, the counts with none.
            const double value = stats[static_cast<std::size_t>(row * 4 + seat)];
            store.Write(QStringLiteral("<td%1>%2</td>").arg(attributes, QString::number(value, 'f', row == 0 ? 2 : 0)));
        }
        store.Write(QStringLiteral("</tr>\r\n"));
    }
    store.Write(QStringLiteral("</table>"));
    if (centre)
        store.Write(QStringLiteral("</center>"));
    store.Write(QStringLiteral("\r\n"));
}

// Writes the three footer fields, the popup resources and the credit links, each left out when the
// options or the layout kind do not call for it.
void CHtmlDocument::WriteHtmlFooter(CTextStore& store, int flags)
{
    CQuorvelDoc& doc = Doc();
    const std::uint32_t options = doc.m_pHtmlOptions->m_nFlags;
    const bool handRecord = doc.m_nLayoutKind == 18;
    const CHtmlText& text = m_board.GetText();

    if (!handRecord) {
        // The fields are expanded before any markup is written, so an empty footer leaves neither
        // rule nor table. If one field has text, all three cells are written, which keeps left,
        // centre and right in their places.
        std::array<QString, 3> fields;
        bool any = false;
        for (int position = 0; position < 3; ++position) {
            m_view.ExpandFooterField(fields[std::size_t(position)], nullptr, CPageFooterData::KIND_ALL, position);
            any = any || !fields[std::size_t(position)].isEmpty();
        }
        if (any) {
            const QString font = CssFont(3);
            store.Write(QStringLiteral("<hr/><table border=\"0\" width=\"100%\""));
            if (!font.isEmpty())
                store.Write(QStringLiteral(" style=\"%1\"").arg(XmlEscapeAttribute(font)));
            store.Write(QStringLiteral("><tr valign=\"top\">\r\n"));
            static const char* const kAlign[3] = {"left", "center", "right"};
            for (int position = 0; position < 3; ++position) {
                // Laid out as rich text and read back in its stored form, so
                // that the markup reaching the page is balanced and normalised.
                QString markup = fields[std::size_t(position)];
                if (!markup.isEmpty()) {
                    CTextLayout layout;
                    m_view.LayoutTextBlock(nullptr, 0, layout, 3, markup, -1);
                    markup = CTextLayoutState::Of(layout).GetText(0, -1, 0);
                }
                store.Write(QStringLiteral("<td align=\"%1\" width=\"33%\">").arg(QLatin1String(kAlign[position])));
                text.WriteHtmlText(store, markup, 3, HTT_PARAGRAPHS | HTT_LEFT);
                store.Write(QStringLiteral("</td>\r\n"));
            }
            store.Write(QStringLiteral("</tr></table>\r\n"));
        }
    }

    // The script can follow the boards that refer to it, because their handlers call it only when
    // the reader acts on the page. A single-board page has no handlers and needs neither part.
    if (!(flags & HWF_SINGLE_BOARD) && !(options & HTO_NODHTML)) {
        WriteHtmlResources(store, 1);
        WriteHtmlResources(store, 2);
    }

    const bool badge = (options & HTO_LINKVALIDATOR) != 0;
    // Hand records are left out here because WriteHtmlTitle carries their credit.
    const bool credit = (options & HTO_LINKQUORVEL) && !handRecord;
    if (!badge && !credit)
        return;
    const bool noStyle = (options & HTO_NOSTYLE) != 0;
    store.Write(noStyle ? QStringLiteral("<p><font size=\"-1\" color=\"blue\">\r\n")
                        : QStringLiteral("<p style=\"font-size: smaller; color: blue;\">\r\n"));
    if (badge) {
        store.Write(QStringLiteral("<a href=\"%1\"><img\r\nsrc=\"%2\"\r\n"
                                   "alt=\"Valid XHTML 1.0 Transitional\" height=\"31\" width=\"88\" /></a>\r\n")
                        .arg(XmlEscapeAttribute(GetHtmlValidatorCheckAddress()),
                             XmlEscapeAttribute(GetHtmlValidatorIconAddress())));
    }
    if (credit) {
        if (badge)
            store.Write(QStringLiteral("<br/>\r\n"));
        const QString home = XmlEscapeAttribute(GetHtmlHomePage());
        store.Write(QStringLiteral("Prepared Using <a href=\"%1\" title=\"%1\">Quorvel</a>\r\n").arg(home));
    }
    if (noStyle)
        store.Write(QStringLiteral("</font>"));
    store.Write(QStringLiteral("</p>\r\n"));
}

// Writes the popup script (1) or the popup element (2). The script escapes "&" before "<", as the
// other order would escape its own entities again, and turns "|" into a line break. Position 0
// puts the popup to the right of the object, 1 above, 2 to the left but not past the edge, others
// below. The top of "qvcontent" is subtracted because the popup is placed relative to that element
// when a horizontal bar is present.
void CHtmlDocument::WriteHtmlResources(CTextStore& store, int resource)
{
    if (Doc().m_pHtmlOptions->m_nFlags & HTO_NODHTML)
        return;
    // The script sits in a commented CDATA section, so that it reads the
    // same as XML and as HTML; it holds no "]]>" and no "</".
    static const char kScript[] =
        "<script type=\"text/javascript\">\r\n"
        "//<![CDATA[\r\n"
        "function QuorvelGetXY(obj)\r\n"
        "{\r\n"
        "  var x = 0;\r\n"
        "  var y = 0;\r\n"
        "  var content = document.getElementById(\"qvcontent\");\r\n"
        "  if (content)\r\n"
        "    y = -content.offsetTop;\r\n"
        "  while (obj) {\r\n"
        "    x += obj.offsetLeft;\r\n"
        "    y += obj.offsetTop;\r\n"
        "    obj = obj.offsetParent;\r\n"
        "  }\r\n"
        "  return { x: x, y: y };\r\n"
        "}\r\n"
        "function QuorvelShowPopup(obj, text, pos)\r\n"
        "{\r\n"
        "  var popup = document.getElementById(\"QuorvelPopup\");\r\n"
        "  if (!popup)\r\n"
        "    return;\r\n"
        "  text = text.replace(/&/g, \"&amp;\").replace(/\\x3c/g, \"&lt;\").replace(/\\|/g, \"\\x3cbr/>\");\r\n"
        "  popup.innerHTML = text;\r\n"
        "  var at = QuorvelGetXY(obj);\r\n"
        "  var x = at.x;\r\n"
        "  var y = at.y;\r\n"
        "  if (pos == 0) {\r\n"
        "    x += obj.offsetWidth + 8;\r\n"
        "  } else if (pos == 1) {\r\n"
        "    x += 8;\r\n"
        "    y -= popup.offsetHeight;\r\n"
        "  } else if (pos == 2) {\r\n"
        "    x -= popup.offsetWidth;\r\n"
        "    if (x < 0)\r\n"
        "      x = 0;\r\n"
        "  } else {\r\n"
        "    x += 8;\r\n"
        "    y += obj.offsetHeight;\r\n"
        "  }\r\n"
        "  popup.style.left = x + \"px\";\r\n"
        "  popup.style.top = y + \"px\";\r\n"
        "  popup.style.visibility = \"visible\";\r\n"
        "}\r\n"
        "function QuorvelHidePopup()\r\n"
        "{\r\n"
        "  var popup = document.getElementById(\"QuorvelPopup\");\r\n"
        "  if (popup)\r\n"
        "    popup.style.visibility = \"hidden\";\r\n"
        "}\r\n"
        "//]]>\r\n"
        "</script>\r\n";
    // Hidden by visibility and not by display, so the element keeps its size: the script reads
    // offsetHeight and offsetWidth before it shows the popup.
    static const char kElement[] =
        "<div id=\"QuorvelPopup\" style=\"position: absolute; left: 0px; top: 0px; visibility: hidden; "
        "color: black; background-color: #ffffe1; border: 1px solid black; text-align: left; "
        "padding: 0px 4px; font: small 'Arial', sans-serif\"></div>\r\n";
    if (resource != 1 && resource != 2)
        return;
    const QByteArrayView bytes = resource == 1 ? QByteArrayView(kScript) : QByteArrayView(kElement);
    // 65001 is the code page number of UTF-8, for which the bytes can go out as they are. Other
    // stores get the text as a QString.
    if (store.GetCodePage() == 65001)
        store.WriteBytes(bytes);
    else
        store.Write(QString::fromUtf8(bytes));
}

// Has three outcomes: true with the file open, false to go on without boilerplate (none is set, or
// the user accepted the warning), and a CUserException when the user cancels. Callers have to be
// ready for the exception.
bool CHtmlDocument::OpenHtmlBoilerplate(QFile& file)
{
    const QString path = Doc().m_pHtmlOptions->m_strBoilerplate;
    if (path.isEmpty())
        return false;
    if (OpenFileForReading(file, path))
        return true;
    // Read at once, because later calls may overwrite errno.
    const int err = errno;
    const int answer = CReporter::Current().MessageBox(
        QStringLiteral("Unable to open HTML boilerplate file:\r\n%1").arg(GetSystemErrorText(err)),
        MB_OKCANCEL | MB_ICONWARNING);
    if (answer == IDCANCEL)
        throw CUserException();
    return false;
}

// Returns false after a message if the file cannot be opened. The store is set to UTF-8 before the
// first write, to match the charset the head declares. Closing is left to WriteHtmlDocument, which
// does so because the flags are 0.
bool CHtmlDocument::SaveHtmlFile(const QString& path, QFile* boilerplate)
{
    CTextStore store;
    CFileException error;
    if (!store.OpenFile(path, &error)) {
        QString text = error.GetErrorMessage();
        if (text.isEmpty())
            text = QStringLiteral("No error message is available.");
        CReporter::Current().MessageBox(text, MB_ICONERROR);
        return false;
    }
    store.SetCodePage(65001);
    return WriteHtmlPage(store, boilerplate);
}

bool CHtmlDocument::WriteHtmlPage(CTextStore& store, QFile* boilerplate)
{
    CQuorvelDoc& doc = Doc();
    // The first board is current while the page is written; the page's own
    // guard puts the previous one back.
    const int previousIndex = doc.m_nCurGame;
    CPBNGame* const previous = doc.m_pCurGame;
    doc.m_pCurGame = doc.GetGame(0);
    doc.m_nCurGame = doc.m_pCurGame ? 0 : -1;
    const bool result = WriteHtmlDocument(store, boilerplate, nullptr, 0);
    // The guard inside WriteHtmlDocument restores what it found, which is the first board set
    // above. The board that was current before this call comes back only here.
    doc.m_nCurGame = previousIndex;
    doc.m_pCurGame = previous;
    return result;
}

// The boilerplate is opened before the file name is asked for, so a user who cancels at the
// warning is not asked for a name. The QFile outlives the save, which reads from it.
void CHtmlDocument::OnFileSaveAsHtml()
{
    QFile boilerplate;
    try {
        const bool withBoilerplate = OpenHtmlBoilerplate(boilerplate);
        QString path;
        if (!Doc().PromptForFile(path, QStringLiteral("Save As HTML"), QStringLiteral("htm"),
                                 QStringLiteral("HTML Document")))
            return;
        SaveHtmlFile(path, withBoilerplate ? &boilerplate : nullptr);
    } catch (const CUserException&) {
        // Abandoned by the user.
    }
}

void CHtmlDocument::OnFileDisplayInBrowser(const std::function<void(const QString&)>& openUrl)
{
    QFile boilerplate;
    try {
        const bool withBoilerplate = OpenHtmlBoilerplate(boilerplate);
        QString path;
        {
            // The inner block destroys this QFile, and so closes the temporary file, before
            // SaveHtmlFile opens the same path for writing.
            QFile temp;
            Doc().CreateTempHtmlFile(temp, path);
        }
        if (!SaveHtmlFile(path, withBoilerplate ? &boilerplate : nullptr))
            return;
        // Built from the local path with full encoding, so a space becomes %20. Without a callback
        // the page is still written but not shown.
        const QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
        if (openUrl)
            openUrl(url.left(520));
    } catch (const CUserException&) {
        // Abandoned by the user, or told already.
    }
}

// Gives the view its HTML commands as callbacks. Each of those that need a CHtmlDocument makes a
// new one for the call, so no board count or other writer state passes from one command to the
// next.
CQuorvelView::CHtmlCommands MakeHtmlCommands(std::function<void(const QString&)> openUrl)
{
    CQuorvelView::CHtmlCommands commands;
    commands.saveAsHtml = [](CQuorvelView& view) { CHtmlDocument(view).OnFileSaveAsHtml(); };
    // Captures openUrl by value, since the callback is used after this function has returned.
    commands.displayInBrowser = [openUrl](CQuorvelView& view) { CHtmlDocument(view).OnFileDisplayInBrowser(openUrl); };
    commands.saveHtmlFile = [](CQuorvelView& view, const QString& path, QFile* boilerplate) {
        return CHtmlDocument(view).SaveHtmlFile(path, boilerplate);
    };
    commands.openHtmlBoilerplate = [](CQuorvelView& view, QFile& file) {
        return CHtmlDocument(view).OpenHtmlBoilerplate(file);
    };
    commands.writeBoardText = [](CQuorvelView& view, CTextStore& store) { CPlainTextWriter(view).WriteBoardText(store); };
    commands.writeHtmlOptionsComment = [](CQuorvelView& view, CTextStore& store) {
        CHtmlDocument(view).WriteHtmlOptionsComment(store);
    };
    commands.writeHtmlDocument = [](CQuorvelView& view, CTextStore& store, const std::vector<CPBNGame*>& boards,
                                    int flags) { return CHtmlDocument(view).WriteHtmlDocument(store, nullptr, &boards, flags); };
    commands.writeHtmlFragment = [](CQuorvelView& view, const std::vector<CPBNGame*>& boards, int flags,
                                    QByteArray& html) {
        CHtmlFragment fragment;
        // The header goes in before the page. After it, only the stretch between GetStartHTML and
        // GetEndHTML is handed back, and html is left untouched when the page fails.
        fragment.WriteHeader(view);
        if (!CHtmlDocument(view).WriteHtmlDocument(fragment, nullptr, &boards, flags))
            return false;
        const QByteArray data = fragment.GetData();
        html = data.mid(fragment.GetStartHTML(), fragment.GetEndHTML() - fragment.GetStartHTML());
        return true;
    };
    commands.collectVisibleGames = [](CQuorvelView& view, std::vector<CPBNGame*>& boards) {
        CHtmlDocument(view).CollectVisibleGames(boards);
    };
    return commands;
}
