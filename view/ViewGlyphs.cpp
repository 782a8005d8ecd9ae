// The view's per-output glyph strings (dash, no-break space, minus, times,
// suit separator for each document font), its card-rank strings, and the
// drawing of texts that hold one suit or notrump token.

#include "view/QuorvelView.h"

#include "document/QuorvelDoc.h"
#include "model/Translate.h"
#include "platform/Exceptions.h"
#include "platform/FontService.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/SuitTokens.h"

#include <algorithm>

namespace {

// The separator choices 0-4: word joiner, hair space, narrow no-break
// space, no-break space, space.
constexpr char16_t kSeparators[5] = {0x2060, 0x200A, 0x202F, 0x00A0, 0x0020};
// SetupGlyphStrings asks each document font's face for this character and for the minus below, one
// at a time, so a font can have the dash and lack the minus.
constexpr char16_t kEmDash = 0x2014;
constexpr char16_t kMinus = 0x2212;

// The mode decides the form: 1 and 3 are the two HTML forms, literal characters and entities,
// while the other modes return the chosen character itself. Choice 2, for example, gives U+202F in
// mode 0, a literal thin space in mode 1 and "&thinsp;" in mode 3.
QString SeparatorText(int choice, int mode)
{
    // An out-of-range choice falls to the nearest end of the table: 7 is read as 4, the plain
    // space.
    char16_t ch = kSeparators[std::clamp(choice, 0, 4)];
    if (mode == 1 || mode == 3) {
        // In both HTML modes the word joiner and the plain space become no separator at all,
        // marked by a zero character.
        if (ch == 0x0020 || ch == 0x2060)
            ch = 0;
        else if (ch == 0x202F)
            ch = 0x2009;
    }
    // Zero must become an empty string here, because a QString built from it would hold one NUL
    // character.
    if (mode != 3)
        return ch ? QString(QChar(ch)) : QString();
    switch (ch) {
    case 0:
        return QString();
    case 0x0020:
    case 0x00A0:
        return QStringLiteral("&nbsp;");
    case 0x2009:
        return QStringLiteral("&thinsp;");
    default:
        // The hair space of choice 1 arrives here and becomes "&#x200a;", four hex digits padded
        // with zeros.
        return QStringLiteral("&#x%1;").arg(static_cast<unsigned>(ch), 4, 16, QLatin1Char('0'));
    }
}

} // namespace

// A null layout asks for the HTML strings, any other layout for those of its output. The mode is
// settled first, then the fonts are probed if something changed, and last the six slots are
// filled. ReplaceSuitTokens and MatchGlyphString read the per-font copies kept here.
void CQuorvelView::SetupGlyphStrings(CLayoutContext* layout)
{
    int mode = 0;
    CDrawText* drawText = layout ? layout->m_pDrawText.get() : nullptr;
    // A PDF is the printed page: it carries the printer's dash and minus,
    // so that the pages paginated on the printer measure the very characters
    // the PDF draws. Only an OLE picture writes the plain forms.
    bool printedForm = true;
    if (layout) {
        const CQVDC* output = drawText ? drawText->GetOutputDC() : nullptr;
        const bool ole = drawText && drawText->m_nRenderKind == CDrawText::RENDER_OLE;
        // The conditional applies to the whole "or", so PDF and OLE both get mode 2. A PDF still
        // keeps printedForm, so its minus comes from the font probe and not from the mode.
        mode = (output && output->GetPdf()) || ole ? 2 : 0;
        printedForm = !ole;
    } else {
        // HTML starts with entities; a single suit set to UTF-8 is enough to switch the whole set
        // to literal characters.
        mode = 3;
        if (const CHtmlOptions* html = m_doc.m_pHtmlOptions.get()) {
            for (int render : html->m_nSuitRender) {
                if (render == HTML_SUIT_UTF8)
                    mode = 1;
            }
        }
    }
    m_nGlyphMode = mode;
    const bool handRecord = m_doc.m_nLayoutKind == 18;
    // The glyphs are shared literals: every page layout sets them again.
    const QString emDash = QStringLiteral("\u2014");
    const QString separator = SeparatorText(m_doc.m_nBidCardSpacing, mode);
    // Each document font in turn is the base font while its face is asked
    // whether it has the dash; the drawing context's own comes back after.
    const CQVDC* probeDC = drawText ? drawText->GetOutputDC() : nullptr;
    bool probe = probeDC != nullptr;
    if (probe) {
        // The answers stand while every font and the output are as they were.
        CDashProbe& known = m_dashProbe;
        bool same = known.valid && known.dpiX == probeDC->GetDpiX() && known.dpiY == probeDC->GetDpiY()
            && known.zoom == drawText->GetZoom() && known.noAntialias == drawText->IsNonAntialiased();
        // The comparison and the storing of the new key share this loop. It runs through all six
        // slots even after a mismatch, so that the key is complete for the next call.
        for (int i = 0; i < 6; ++i) {
            // On a hand-record page the diagram slot is probed with the hand-record font, and the
            // cache key has to use the same substitution as the probe below.
            const int font = i == CFontSpec::SLOT_DIAGRAM && handRecord ? CFontSpec::SLOT_HANDRECORD : i;
            const CFontSpec& spec = m_doc.m_fonts[static_cast<std::size_t>(font)];
            const std::array<int, 3> values{spec.GetSize(), spec.GetWeight(), spec.GetStyle()};
            const std::size_t k = static_cast<std::size_t>(i);
            if (same && (known.fonts[k] != values || known.faces[k] != spec.GetFaceName()))
                same = false;
            known.fonts[k] = values;
            known.faces[k] = spec.GetFaceName();
        }
        known.dpiX = probeDC->GetDpiX();
        known.dpiY = probeDC->GetDpiY();
        known.zoom = drawText->GetZoom();
        known.noAntialias = drawText->IsNonAntialiased();
        // The key is already the new one while the answers are still the old ones. Should a font
        // call throw before the end, the cache stays invalid and the next call probes again.
        known.valid = false;
        probe = !same;
    }
    CFontSpec* previous = nullptr;
    for (int i = 0; i < 6; ++i) {
        const int font = i == CFontSpec::SLOT_DIAGRAM && handRecord ? CFontSpec::SLOT_HANDRECORD : i;
        if (probe) {
            CFontSpec* before = drawText->SetFontSpec(&m_doc.m_fonts[static_cast<std::size_t>(font)]);
            // Only the first exchange returns the context's own font; later ones return the
            // document font set in the round before.
            if (i == 0)
                previous = before;
            const CDrawText::CFontEntry* entry = drawText->CreateFont(0, CDrawText::DEV_OUTPUT);
            // With no font entry the two tests go opposite ways: the dash falls back to two
            // hyphens, while the minus stays the real minus sign.
            m_strFontDash[static_cast<std::size_t>(i)] = entry && entry->m_pFace->Covers(kEmDash)
                ? emDash
                : QStringLiteral("--");
            // A face without the minus sign shows a hyphen rather than a
            // character of another face.
            m_strFontMinus[static_cast<std::size_t>(i)] = !entry || entry->m_pFace->Covers(kMinus)
                ? QString(QChar(kMinus))
                : QStringLiteral("-");
        }
        CGlyphs& glyphs = m_glyphs[static_cast<std::size_t>(i)];
        // printedForm is still true for HTML, so the layout has to be tested as well.
        const bool printed = layout && printedForm;
        const QString dash = printed ? m_strFontDash[static_cast<std::size_t>(i)]
            : mode == 3              ? QStringLiteral("&mdash;")
                                     : emDash;
        glyphs.m_strDash[0] = glyphs.m_strDash[1] = dash;
        glyphs.m_strNbsp = mode == 3 ? QStringLiteral("&nbsp;") : QStringLiteral("\u00A0");
        // Mode 2 is reached here by OLE alone, since a PDF has already taken the printed branch.
        glyphs.m_strMinus = printed ? m_strFontMinus[static_cast<std::size_t>(i)]
            : mode == 2             ? QStringLiteral("-")
            : mode == 3             ? QStringLiteral("&minus;")
                                    : QStringLiteral("\u2212");
        glyphs.m_strTimes = mode == 3 ? QStringLiteral("&times;") : QStringLiteral("\u00D7");
        glyphs.m_strSeparator = separator;
        m_strFontSeparator[static_cast<std::size_t>(i)] = separator;
    }
    // Without a probe no font was set, and previous would still be null.
    if (probe)
        drawText->SetFontSpec(previous);
    // This also runs when the key matched, because the flag was cleared above in either case.
    if (probeDC)
        m_dashProbe.valid = true;
}

// The result refers to the view's own table, so the next SetupGlyphStrings changes the strings
// behind it.
const CQuorvelView::CGlyphs& CQuorvelView::GetGlyphs(int font) const
{
    if (font < 0 || font >= static_cast<int>(m_glyphs.size()))
        ThrowInvalidArgException();
    return m_glyphs[static_cast<std::size_t>(font)];
}

const QString& CQuorvelView::GetRankString(int i) const
{
    if (i < 0 || i >= RANK_STRING_COUNT)
        ThrowInvalidArgException();
    return m_strRanks[static_cast<std::size_t>(i)];
}

QString CQuorvelView::GetNonBreakingSpaceText() const
{
    return m_glyphs[0].m_strNbsp;
}

// The minus can differ from font to font; this is the answer for slot 0.
QString CQuorvelView::GetMinusText() const
{
    return m_glyphs[0].m_strMinus;
}

// Index 0 to 7 holds "2" to "9", 8 holds "10", 9 to 12 the translated honours, 13 "x" and 14 "?".
void CQuorvelView::BuildRankStrings()
{
    for (int rank = 0; rank < 8; ++rank)
        m_strRanks[static_cast<std::size_t>(rank)] = QString(QChar(u'2' + rank));
    m_strRanks[8] = QStringLiteral("10");
    const CTranslate& translate = CTranslate::GetTranslate();
    for (int i = 0; i < 4; ++i) {
        QString phrase = translate.GetPhrase(CTranslate::PHRASE_JACK + i);
        // An empty translation would leave a rank that MatchGlyphString skips, so the built-in
        // phrase takes its place.
        if (phrase.isEmpty())
            phrase = CTranslate::BuiltInPhrase(CTranslate::PHRASE_JACK + i);
        m_strRanks[static_cast<std::size_t>(9 + i)] = phrase;
    }
    m_strRanks[13] = QStringLiteral("x");
    m_strRanks[14] = QStringLiteral("?");
}

bool CQuorvelView::MatchGlyphString(QStringView text) const
{
    for (const QString& rank : m_strRanks) {
        // Every text starts with the empty string, so an empty rank would match anything. "10"
        // matches, but a lone "1" does not.
        if (!rank.isEmpty() && text.startsWith(rank))
            return true;
    }
    return !m_strFontDash[0].isEmpty() && text.startsWith(m_strFontDash[0]);
}

// Draws one suit symbol and returns its extent. A null object turns it into a pure measurement,
// which is how ReplaceSuitTokens gets the symbol's width before placing it.
CSize CQuorvelView::PushDrawState(CBVObject* object, CDrawText& dc, int suit)
{
    // Without an object nothing is drawn; output already suppressed stays so.
    dc.PushOutput(object != nullptr);
    const bool baseline = dc.SetBaselineMode(true);
    CSize extent;
    try {
        extent = dc.DrawSuitSymbol(suit, true);
    } catch (...) {
        // The baseline mode and the output level are put back on the failing path too, or the
        // caller would go on with output suppressed.
        dc.SetBaselineMode(baseline);
        dc.PopOutput();
        throw;
    }
    dc.SetBaselineMode(baseline);
    dc.PopOutput();
    return extent;
}

// Draws the text in up to three pieces, before, symbol and rest, and returns the total size. A
// null object gives the same size without drawing. A negative token starts a search for the
// notrump word.
CSize CQuorvelView::ReplaceSuitTokens(CDrawText& dc, CBVObject* object, CPoint position, const QString& text,
                                      int token, bool separators)
{
    // A token found by search is the notrump word: it stays text, even when
    // its translation begins with a suit letter.
    const bool searched = token < 0;
    if (searched)
        token = FindNotrumpToken(text, -1);
    const CFontSpec* spec = dc.GetFontSpec();
    // A font without a slot from 0 to 5 uses the separator of slot 0.
    const int slot = spec && spec->m_nSlot >= 0 && spec->m_nSlot < 6 ? spec->m_nSlot : 0;
    const QString& separator = m_strFontSeparator[static_cast<std::size_t>(slot)];

    dc.PushOutput(object != nullptr);
    const bool baseline = dc.SetBaselineMode(true);
    int width = 0;
    auto place = [&] { dc.MoveTo(position.x + width, position.y); };
    auto drawText = [&](QStringView part) {
        if (part.isEmpty())
            return;
        place();
        // The width grows even when output is suppressed, so measuring and drawing advance alike.
        width += dc.DrawPlacedText(!dc.m_bSuppressOutput, part);
    };
    try {
        if (token < 0 || token >= text.size()) {
            // No token: the text as it stands.
            drawText(text);
        } else {
            QString before = text.left(token);
            // One blank directly before the token gives way to the separator: in "1 H" with token
            // 2, "1 " becomes "1" plus the separator.
            if (separators && before.endsWith(u' '))
                before = before.chopped(1) + separator;
            drawText(before);
            qsizetype rest = token;
            // The index in "SHDC" is the suit number, in either letter case. Any other letter
            // gives -1, and rest then still points at the token, so it is drawn as text.
            const int suit = searched ? -1 : static_cast<int>(QStringView(u"SHDC").indexOf(text[token].toUpper()));
            if (suit >= 0) {
                const CDrawText::CFontEntry* entry = dc.GetOutputDC() ? dc.CreateFont(0, CDrawText::DEV_OUTPUT)
                                                                      : nullptr;
                const bool fixedPitch = entry && entry->m_pFace->GetFile() && entry->m_pFace->GetFile()->IsFixedPitch();
                if (fixedPitch) {
                    // The symbol is centred in the cell of one character.
                    const int cell = dc.GetTextExtent(u"X", -1, 0).cx;
                    dc.PushOutput(false);
                    const int symbol = PushDrawState(nullptr, dc, suit).cx;
                    dc.PopOutput();
                    // A cell of 10 and a symbol of 6 shift the symbol by 2, and the width then
                    // advances by the full 10 to keep the columns aligned.
                    dc.MoveTo(position.x + width + (cell - symbol) / 2, position.y);
                    PushDrawState(object, dc, suit);
                    width += cell;
                } else {
                    place();
                    width += PushDrawState(object, dc, suit).cx;
                }
                rest = token + 1;
                // A suit at the very start may be followed by a rank. In "S 9" the blank is
                // skipped and the separator stands between symbol and 9. Choice 4 is the plain
                // space, so the text's own blank is left as it is.
                if (separators && token == 0 && m_doc.m_nBidCardSpacing != 4) {
                    if (rest < text.size() && text[rest] == u' ')
                        ++rest;
                    if (MatchGlyphString(QStringView(text).sliced(rest)))
                        drawText(separator);
                }
            }
            drawText(QStringView(text).sliced(rest));
        }
    } catch (...) {
        dc.SetBaselineMode(baseline);
        dc.PopOutput();
        throw;
    }
    dc.SetBaselineMode(baseline);
    dc.PopOutput();
    int height = 0;
    int numerator = 0;
    int denominator = 0;
    // Without an output or a font there are no line metrics to ask for, and the height stays 0.
    if (dc.GetOutputDC() && dc.GetFontSpec())
        dc.GetLineMetrics(height, numerator, denominator);
    return CSize{width, height};
}
