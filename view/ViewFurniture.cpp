// Page furniture pieces that stand on their own: the page-footer fields with
// their %-codes, and the shrinking of a font until a text fits a width (the
// title box's site line and credit line).

#include "view/QuorvelView.h"

#include "document/AppServices.h"
#include "document/FontSpec.h"
#include "document/HandRecordTitles.h"
#include "document/QuorvelDoc.h"
#include "model/TextHelpers.h"
#include "model/Translate.h"
#include "view/DrawText.h"
#include "view/FontFace.h"
#include "view/QVDC.h"

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The largest size a fitted font starts from, in whole points.
constexpr int kMaxFitPoints = 1638;

// A path or file name made safe inside footer markup: backslashes and double
// quotes escaped as in quoted values, and "<" so that it never opens a tag.
QString EscapeFooterText(QStringView text)
{
    QString escaped = EscapeQuoted(text);
    escaped.replace(QLatin1Char('<'), QLatin1String("\\<"));
    return escaped;
}

} // namespace

void CQuorvelView::ExpandFooterField(QString& result, CLayoutContext* layout, int kind, int position)
{
    result.clear();
    const QString text = m_doc.m_pageFooter.GetText(kind, position);
    if (text.isEmpty())
        return;
    CHandRecordTitles titles;
    m_doc.GetTitleSettings(titles, false);
    int pageCount = 1;
    int pageNumber = 1;
    if (layout) {
        pageNumber = std::max(layout->m_nPage, 0) + 1;
        if (layout->m_nPageCount > 0)
            pageCount = layout->m_nPageCount;
        else if (const CPageList* pages = FindPageList(); pages && !pages->m_pages.empty())
            pageCount = static_cast<int>(std::min<std::size_t>(pages->m_pages.size(), INT_MAX));
    }
    const QString path = m_doc.GetPathName();

    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch != u'%') {
            result += ch;
            continue;
        }
        // A "%" at the very end has no code after it: it stays as it is.
        if (i + 1 >= text.size()) {
            result += ch;
            break;
        }
        const QChar code = text[++i];
        switch (code.unicode()) {
        case u'D': {
            std::int64_t when = titles.m_tDate;
            if (when == 0)
                when = CAppServices::Current().GetCurrentDateTime().toSecsSinceEpoch();
            result += CTranslate::GetTranslate().FormatDate(when);
            break;
        }
        case u'N':
            result += QString::number(pageCount);
            break;
        case u'n':
            result += QString::number(pageNumber);
            break;
        case u'P':
            // An unsaved document has no folder: nothing, not even the "/".
            if (!path.isEmpty()) {
                QString folder = QFileInfo(path).path();
                if (!folder.endsWith(u'/'))
                    folder += u'/';
                result += EscapeFooterText(folder);
            }
            break;
        case u'f':
            if (!path.isEmpty())
                result += EscapeFooterText(QFileInfo(path).fileName());
            break;
        case u'e':
            result += titles.m_strEvent;
            break;
        case u'i':
            result += titles.m_strSetId;
            break;
        case u's':
            result += titles.m_strSite;
            break;
        case u't':
            result += m_doc.m_strTitleBoxText;
            break;
        default:
            result += code;
            break;
        }
    }
}

int CQuorvelView::MeasureTextAtSize(CDrawText& dc, const CFontSpec& font, QStringView text, int tenths)
{
    const CQVDC* output = dc.GetOutputDC();
    if (!output || text.isEmpty() || tenths <= 0)
        return 0;
    const double zoom = dc.GetZoom() > 0 ? dc.GetZoom() : 1.0;
    CLogFont lf;
    lf.m_strFace = font.GetFaceName().left(31);
    lf.m_nHeight = static_cast<int>(std::clamp(std::trunc(tenths * zoom), 1.0, static_cast<double>(INT_MAX / 4)));
    lf.m_nWeight = font.GetWeight() > 0 ? font.GetWeight() : 400;
    lf.m_bItalic = font.IsItalic();
    CFontFace face;
    if (!face.Init(lf, output->GetDpiY()))
        return 0;
    long long width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t ch = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        width += face.GetCharWidth(ch);
    }
    return static_cast<int>(std::min<long long>(width, INT_MAX));
}

int CQuorvelView::FitFontToWidth(CDrawText& dc, CFontSpec& font, const QString& text, int width, double scale)
{
    if (!std::isfinite(scale) || scale <= 0)
        scale = 1.0;
    constexpr int floorPoints = FIT_FONT_FLOOR / 10;
    const double wanted = std::round(font.GetSize() * scale / 10.0);
    const int start = static_cast<int>(std::clamp(std::isfinite(wanted) ? wanted : 0.0, double(floorPoints),
                                                  double(kMaxFitPoints)));
    auto fits = [&](int tenths) { return MeasureTextAtSize(dc, font, text, tenths) <= width; };

    // Down a point at a time; the floor ends the search even when the text
    // is still too wide there.
    int points = start;
    while (points > floorPoints && !fits(points * 10))
        --points;
    // Then up a tenth at a time while it fits, below the starting size.
    int tenths = points * 10;
    while (tenths + 1 < start * 10 && fits(tenths + 1))
        ++tenths;
    font.SetOwner(nullptr);
    font.Set(QString(), tenths / 10, 0, font.GetStyle());
    return tenths;
}
