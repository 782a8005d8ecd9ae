// Fuzz target of the commentary markup: the input (as UTF-8 and as Latin-1)
// is parsed into a rich-text layout, laid out in a narrow measuring context,
// written back in the stored form and parsed again, which must give the same
// records and the same stored form; the other text forms and the RTF copy
// must hold one character per record and stay 7-bit.

#include "FuzzSupport.h"

#include "document/FontSpec.h"
#include "view/DrawText.h"
#include "view/TextLayoutState.h"

#include <QtCore/QString>
#include <cstdint>

namespace {

void Check(bool ok, const char* what)
{
    FuzzCheck(ok, "richtext_fuzz", what);
}

QString Signature(const CTextLayoutState& s)
{
    QString out;
    for (const auto& c : s.m_chars) {
        const bool bare = c.m_ch == 10 || (c.m_nFlags & (CTextLayoutState::CF_BREAK | CTextLayoutState::CF_PENDING));
        out += QChar(c.m_ch ? c.m_ch : u'#');
        out += QChar(u'0' + (bare ? 0 : c.m_nFormat & 0x0F));
        out += QChar(u'0' + (c.m_nFlags & (CTextLayoutState::CF_BREAK | CTextLayoutState::CF_PENDING)));
    }
    return out;
}

struct CContext
{
    CContext()
    {
        font.Set(QStringLiteral("Times New Roman"), 10, 400, 0);
        dt.SetOutputDC(CQVDC::ForMeasuring(600, 600).release(), true);
        dt.SetFontSpec(&font);
        dt.m_nRenderKind = CDrawText::RENDER_PRINTER;
        dt.m_nAvailableWidth = 700;
    }
    CFontSpec font;
    CDrawText dt;
};

void Run(QStringView markup, bool measure)
{
    static CContext context;
    CTextLayout a;
    CTextLayoutState& sa = CTextLayoutState::Of(a);
    sa.m_nMaxLines = markup.size() % 3 == 0 ? 4 : 0;
    CTextSelection sel;
    sa.InsertText(markup, sel, measure ? &context.dt : nullptr, false);
    Check(!sa.m_chars.empty() && sa.m_chars.back().m_ch == 0, "no end marker");
    for (std::size_t i = 1; i < sa.m_chars.size(); ++i)
        Check(sa.m_chars[i].m_nLine >= sa.m_chars[i - 1].m_nLine, "line index went back");
    if (measure) {
        sa.MeasureChars(context.dt);
        return;     // a truncated text no longer reads back as its input
    }
    const QString stored = sa.GetText(0, -1, 0);
    QString again = stored;
    if (again.startsWith(QStringLiteral("\r\n")))
        again.remove(0, 2);
    CTextLayout b;
    CTextLayoutState& sb = CTextLayoutState::Of(b);
    CTextSelection selB;
    sb.InsertText(again, selB, nullptr, false);
    Check(Signature(sa) == Signature(sb), "stored form reads back as other records");
    Check(sb.GetText(0, -1, 0) == stored, "stored form is not a fixed point");
    Check(sa.GetPlainText().size() == static_cast<qsizetype>(sa.m_chars.size()), "plain text length");
    QByteArray rtf;
    sa.GetClipboardData(rtf, QStringLiteral("text/rtf"), 0, -1);
    for (char ch : rtf)
        Check(static_cast<unsigned char>(ch) < 0x80, "RTF not 7-bit");
    QByteArray plain;
    sa.GetClipboardData(plain, QStringLiteral("text/plain"), 0, -1);
    sa.GetClipboardData(plain, QStringLiteral("text/x-qvtext"), 0, -1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 200000)
        return 0;
    const QString utf8 = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString latin1 = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString* text : {&utf8, &latin1}) {
        const CExactText exact(*text);
        Run(exact.View(), false);
        Run(exact.View(), true);
    }
    return 0;
}

// fontconfig loses a buffer while it parses its configuration (the first
// FcInit of a process); its frames cannot be matched but by the library.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
