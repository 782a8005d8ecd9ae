/*
 * Builds an RTF document in two parts: the body grows as text arrives, while the font and colour
 * tables are collected beside it and put in front only by Finish. AddText first has Apply write
 * the format changes against the state last written, then encodes the text one UTF-16 unit at a
 * time. Word and the code that adds characters share m_bNeedSpace, which tells whether the last
 * control word still needs a space to end it.
 */
#include "platform/RtfWriter.h"

#include "platform/CodePage.h"

#include <cstdint>

namespace {

void AppendHex(QByteArray& out, int byte)
{
    static const char kHex[] = "0123456789abcdef";
    out.append("\\'");
    out.append(kHex[(byte >> 4) & 15]);
    out.append(kHex[byte & 15]);
}

// A face name in a font table entry: 7-bit, with the RTF specials escaped.
void AppendPlain(QByteArray& out, QStringView text)
{
    for (QChar qc : text) {
        const char16_t ch = qc.unicode();
        if (ch == u'\\' || ch == u'{' || ch == u'}') {
            out.append('\\');
            out.append(static_cast<char>(ch));
        } else if (ch >= 32 && ch < 127) {
            out.append(static_cast<char>(ch));
        } else {
            const int b = Cp1252FromChar(ch);
            if (b >= 0)
                AppendHex(out, b);
            else
                out.append("\\u" + QByteArray::number(static_cast<std::int16_t>(ch)) + "\\'3f");
        }
    }
}

} // namespace

// The index returned goes into the body as \fN, so entries must keep their order once added.
int CRtfWriter::FontIndex(const QString& face, int charset)
{
    for (std::size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i].face == face && m_fonts[i].charset == charset)
            return static_cast<int>(i);
    }
    m_fonts.push_back({face, charset});
    return static_cast<int>(m_fonts.size()) - 1;
}

// Numbers start at 1 because Finish opens the table with an empty entry, which is colour 0, the
// automatic one.
int CRtfWriter::ColorIndex(std::uint32_t color)
{
    for (std::size_t i = 0; i < m_colors.size(); ++i) {
        if (m_colors[i] == color)
            return static_cast<int>(i) + 1;
    }
    m_colors.push_back(color);
    return static_cast<int>(m_colors.size());
}

void CRtfWriter::Word(const char* word, int value)
{
    m_body.append('\\');
    m_body.append(word);
    if (value != INT32_MIN)
        m_body.append(QByteArray::number(value));
    // Text straight after a word would join it: \b followed by "old" would read as \bold. The
    // space is put off until text comes, since a backslash ends the word as well.
    m_bNeedSpace = true;
}

void CRtfWriter::Apply(const CRun& run)
{
    // m_nFont and m_nSize start at -1, so the first run writes its font, and its size too.
    const int font = FontIndex(run.m_strFace, run.m_nCharset);
    if (font != m_nFont) {
        Word("f", font);
        m_nFont = font;
    }
    m_nCharset = run.m_nCharset;
    if (run.m_nHalfPoints != m_nSize) {
        Word("fs", run.m_nHalfPoints);
        m_nSize = run.m_nHalfPoints;
    }
    if (run.m_bBold != m_bBold) {
        Word(run.m_bBold ? "b" : "b0");
        m_bBold = run.m_bBold;
    }
    if (run.m_bItalic != m_bItalic) {
        Word(run.m_bItalic ? "i" : "i0");
        m_bItalic = run.m_bItalic;
    }
    if (run.m_bUnderline != m_bUnderline) {
        Word(run.m_bUnderline ? "ul" : "ulnone");
        m_bUnderline = run.m_bUnderline;
    }
    const int color = run.m_bColor ? ColorIndex(run.m_color) : 0;
    if (color != m_nColor) {
        Word("cf", color);
        m_nColor = color;
    }
}

void CRtfWriter::AddText(QStringView text, const CRun& run)
{
    Apply(run);
    for (QChar qc : text) {
        const char16_t ch = qc.unicode();
        if (ch == u'\n') {
            AddParagraph();
            continue;
        }
        // Both ranges come down to the low byte: 0xF0B7 and 0xB7 are each written as \'b7.
        if (m_nCharset == CHARSET_SYMBOL && (ch < 0x100 || (ch >= 0xF000 && ch <= 0xF0FF))) {
            // A symbol face is addressed by its bytes.
            const int b = ch & 0xFF;
            if (b >= 32 && b < 127 && b != '\\' && b != '{' && b != '}') {
                if (m_bNeedSpace)
                    m_body.append(' ');
                m_body.append(static_cast<char>(b));
            } else {
                AppendHex(m_body, b);
            }
            m_bNeedSpace = false;
            continue;
        }
        if (ch >= 32 && ch < 127) {
            if (ch == u'\\' || ch == u'{' || ch == u'}') {
                m_body.append('\\');
                m_body.append(static_cast<char>(ch));
            } else {
                if (m_bNeedSpace)
                    m_body.append(' ');
                m_body.append(static_cast<char>(ch));
            }
            m_bNeedSpace = false;
            continue;
        }
        const int b = ch == u'\t' ? -1 : Cp1252FromChar(ch);
        if (ch == u'\t') {
            Word("tab");
        } else if (b >= 0x80) {
            AppendHex(m_body, b);
            m_bNeedSpace = false;
        } else {
            // \uN with a signed 16-bit N, then the one-byte stand-in.
            Word("u", static_cast<std::int16_t>(ch));
            m_body.append("\\'3f");
            m_bNeedSpace = false;
        }
    }
}

void CRtfWriter::AddParagraph()
{
    // The line end closes the control word and is no text to a reader, so no space is owed.
    m_body.append("\\par\r\n");
    m_bNeedSpace = false;
}

QByteArray CRtfWriter::Finish() const
{
    QByteArray out("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl");
    // \deff0 names font 0, so the table needs that entry even when no text was added.
    if (m_fonts.empty())
        out.append("{\\f0\\fnil\\fcharset0 Times New Roman;}");
    for (std::size_t i = 0; i < m_fonts.size(); ++i) {
        out.append("{\\f" + QByteArray::number(static_cast<int>(i)) + "\\fnil\\fcharset" +
                   QByteArray::number(m_fonts[i].charset) + ' ');
        AppendPlain(out, m_fonts[i].face);
        out.append(";}");
    }
    out.append('}');
    if (!m_colors.empty()) {
        out.append("{\\colortbl;");
        for (std::uint32_t c : m_colors) {
            // Red is the low byte: 0x00FF8000 gives \red0\green128\blue255.
            out.append("\\red" + QByteArray::number(c & 0xFF) + "\\green" + QByteArray::number((c >> 8) & 0xFF) +
                       "\\blue" + QByteArray::number((c >> 16) & 0xFF) + ';');
        }
        out.append('}');
    }
    out.append("\r\n");
    out.append(m_body);
    out.append("}");
    return out;
}
