#pragma once
// A small RTF writer for the rich text the program copies to other programs:
// runs of text with a face, a character set, a size, bold, italic, underline
// and a colour. The output is 7-bit: characters of Windows-1252's upper half
// (and the bytes of a symbol-charset face) as \'hh, anything else as \uN
// with "?" for readers without Unicode. Format changes are written as
// toggles (\b ... \b0), not groups; the font and colour tables hold only
// what the runs use.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringView>

#include <cstdint>
#include <vector>

class CRtfWriter
{
public:
    enum : int { CHARSET_ANSI = 0, CHARSET_SYMBOL = 2 };

    struct CRun
    {
        QString m_strFace;
        int m_nCharset = CHARSET_ANSI;
        int m_nHalfPoints = 20;         // \fs
        bool m_bBold = false;
        bool m_bItalic = false;
        bool m_bUnderline = false;
        bool m_bColor = false;          // false: the automatic colour
        std::uint32_t m_color = 0;      // RGB with red in the low byte
    };

    // Text of one run; LF in the text ends a paragraph.
    void AddText(QStringView text, const CRun& run);
    void AddParagraph();
    // The whole document.
    QByteArray Finish() const;

private:
    int FontIndex(const QString& face, int charset);
    int ColorIndex(std::uint32_t color);
    void Apply(const CRun& run);
    void Word(const char* word, int value = INT32_MIN);

    struct CFont
    {
        QString face;
        int charset;
    };
    std::vector<CFont> m_fonts;
    std::vector<std::uint32_t> m_colors;
    QByteArray m_body;
    bool m_bStarted = false;
    int m_nFont = -1;
    int m_nSize = -1;
    bool m_bBold = false;
    bool m_bItalic = false;
    bool m_bUnderline = false;
    int m_nColor = 0;
    int m_nCharset = CHARSET_ANSI;
    bool m_bNeedSpace = false;
};
