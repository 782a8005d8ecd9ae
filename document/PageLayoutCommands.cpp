// The page and board layout commands: File > Page Layout, the hand-record
// page layout switch, Format > Board Layout, Format > Page Footer and the
// page width of the in-place window, each as one undo step, and the page
// header text of the view.

#include "document/PageLayoutCommands.h"

#include "document/QuorvelDoc.h"
#include "platform/Exceptions.h"
#include "platform/Reporter.h"

#include <QtCore/QLocale>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The end of a command whose dialog applies its values as the user works:
// a change becomes one undo step when the dialog ended with OK, and is taken
// back when it was cancelled; no change leaves the history alone.
void EndDialogStep(CQuorvelDoc& doc, const CTextStore& snapshot, bool ok, bool changed)
{
    if (!changed)
        return;
    if (ok)
        doc.PushUndo(snapshot);
    else
        doc.RestoreSnapshot(snapshot, false);
}

// A paper size code with its size in tenths of a millimetre.
struct CPaperSize
{
    int code;
    int width;
    int length;
};

// The paper sizes the virtual printer knows; the codes are those the PBN
// PaperSize directive carries.
constexpr CPaperSize kPaperSizes[] = {
    {1, 2159, 2794},    // letter
    {2, 2159, 2794},    // letter small
    {3, 2794, 4318},    // tabloid
    {4, 4318, 2794},    // ledger
    {5, 2159, 3556},    // legal
    {6, 1397, 2159},    // statement
    {7, 1842, 2667},    // executive
    {8, 2970, 4200},    // A3
    {9, 2100, 2970},    // A4
    {10, 2100, 2970},   // A4 small
    {11, 1480, 2100},   // A5
    {12, 2500, 3540},   // B4 (JIS)
    {13, 1820, 2570},   // B5 (JIS)
    {14, 2159, 3302},   // folio
};

void ReportInvalidArgument()
{
    CReporter::Current().MessageBox(CInvalidArgException().GetErrorMessage(), MB_OK | MB_ICONERROR);
}

// Left and right margins that centre width pixels on the page, the page's
// four margins then back in thousandths of an inch.
CInchRect CenteredMargins(const CInchRect& pixels, int width, const CPrinterMetrics& metrics)
{
    CInchRect result = pixels;
    result.left = (metrics.physWidth - width) / 2;
    result.right = metrics.physWidth - result.left - width;
    return PrinterToInchThousandthsRect(result, metrics);
}

} // namespace

int MulDivRound(std::int64_t value, std::int64_t multiplier, std::int64_t divisor)
{
    if (divisor == 0)
        return 0;
    // Values are margins and page sizes; the product fits in 64 bits for any
    // int arguments.
    const std::int64_t product = value * multiplier;
    std::int64_t quotient = product / divisor;
    const std::int64_t remainder = product % divisor;
    if (remainder != 0 && 2 * (remainder < 0 ? -remainder : remainder) >= (divisor < 0 ? -divisor : divisor))
        quotient += ((product < 0) != (divisor < 0)) ? -1 : 1;
    return static_cast<int>(std::clamp<std::int64_t>(quotient, INT_MIN, INT_MAX));
}

CInchRect InchThousandthsToPrinterRect(const CInchRect& rect, const CPrinterMetrics& metrics)
{
    return CInchRect{MulDivRound(rect.left, metrics.dpiX, 1000), MulDivRound(rect.top, metrics.dpiY, 1000),
                     MulDivRound(rect.right, metrics.dpiX, 1000), MulDivRound(rect.bottom, metrics.dpiY, 1000)};
}

CInchRect PrinterToInchThousandthsRect(const CInchRect& rect, const CPrinterMetrics& metrics)
{
    return CInchRect{MulDivRound(rect.left, 1000, metrics.dpiX), MulDivRound(rect.top, 1000, metrics.dpiY),
                     MulDivRound(rect.right, 1000, metrics.dpiX), MulDivRound(rect.bottom, 1000, metrics.dpiY)};
}

CInchRect GetUnprintableMargins(const CPrinterMetrics& metrics)
{
    const CInchRect pixels{
        std::max(metrics.physOffsetX, 0), std::max(metrics.physOffsetY, 0),
        std::max(metrics.physWidth - metrics.printableWidth - metrics.physOffsetX, 0),
        std::max(metrics.physHeight - metrics.printableHeight - metrics.physOffsetY, 0)};
    return PrinterToInchThousandthsRect(pixels, metrics);
}

CPrinterMetrics MakeVirtualPrinterMetrics(int paperSize, int paperWidth, int paperLength, bool landscape, int dpi)
{
    int width = 2159;
    int length = 2794;
    for (const CPaperSize& size : kPaperSizes) {
        if (size.code == paperSize) {
            width = size.width;
            length = size.length;
            break;
        }
    }
    // A width and length given with the paper say more than its code.
    if (paperWidth > 0 && paperLength > 0) {
        width = paperWidth;
        length = paperLength;
    }
    CPrinterMetrics metrics;
    metrics.dpiX = metrics.dpiY = dpi > 0 ? dpi : 600;
    // Tenths of a millimetre: 254 per inch.
    metrics.physWidth = MulDivRound(width, metrics.dpiX, 254);
    metrics.physHeight = MulDivRound(length, metrics.dpiY, 254);
    if (landscape)
        std::swap(metrics.physWidth, metrics.physHeight);
    metrics.printableWidth = metrics.physWidth;
    metrics.printableHeight = metrics.physHeight;
    return metrics;
}

// ---- Applying layouts -----------------------------------------------------------

void CQuorvelDoc::ApplyPageLayout(const CPageLayoutSettings& layout)
{
    bool changed = false;
    const CInchRect margins{layout.m_nLeft, layout.m_nTop, layout.m_nRight, layout.m_nBottom};
    if (!(margins == m_rcMargins)) {
        m_rcMargins = margins;
        SetModifiedFlag();
        changed = true;
    }
    if (SetOptionBits(QVO_GUTTERH, layout.m_bGutterH != 0))
        changed = true;
    if (SetOptionBits(QVO_GUTTERV, layout.m_bGutterV != 0))
        changed = true;
    const int kind = NormalizeLayoutKind(layout.m_nKind);
    if (kind != m_nLayoutKind) {
        m_nLayoutKind = kind;
        SetModifiedFlag();
        InvalidateAllLayouts();
        changed = true;
    }
    if (layout.m_nGutterWidth != m_nGutterWidth || layout.m_nGutterHeight != m_nGutterHeight) {
        m_nGutterWidth = layout.m_nGutterWidth;
        m_nGutterHeight = layout.m_nGutterHeight;
        SetModifiedFlag();
        changed = true;
    }
    if (SetLandscape(layout.m_bLandscape != 0))
        changed = true;
    if (!changed)
        return;
    SetModifiedFlag();
    InvalidateAllLayouts();
    ViewHost().UpdateAllViews(*this, 0);
    // After a change of kind this is the other slot.
    SavePageLayoutState();
}

CBoardLayoutValues CQuorvelDoc::GetBoardLayoutValues() const
{
    CBoardLayoutValues values;
    values.m_bPageHeader = (m_dwOptions & QVO_PAGEHEADER) ? 1 : 0;
    values.m_nEventSpacing = m_nEventSpacing;
    values.m_nShowBoardLabels = m_nShowBoardLabels;
    values.m_nPlacement = (m_dwOptions & QVO_FLOAT) ? 2 : (m_dwOptions & QVO_CENTER) ? 1 : 0;
    values.m_bShowHCP = (m_dwOptions & QVO_SHOWHCP) ? 1 : 0;
    values.m_bJustify = (m_dwOptions & QVO_JUSTIFY) ? 1 : 0;
    values.m_bPreAll = (m_dwOptions & QVO_PREALL) ? 1 : 0;
    values.m_bPBNPlay = (m_dwOptions & QVO_PBNPLAY) ? 1 : 0;
    values.m_nParaIndent = m_nParaIndent;
    values.m_bZarEval = (m_dwOptions & QVO_ZAREVAL) ? 1 : 0;
    return values;
}

void CQuorvelDoc::ApplyBoardLayout(const CBoardLayoutValues& values)
{
    bool changed = false;
    const auto setBit = [&](std::uint32_t bit, int on) {
        if (SetOptionBits(bit, on != 0))
            changed = true;
    };
    setBit(QVO_PAGEHEADER, values.m_bPageHeader);
    setBit(QVO_SHOWHCP, values.m_bShowHCP);
    setBit(QVO_JUSTIFY, values.m_bJustify);
    setBit(QVO_PREALL, values.m_bPreAll);
    setBit(QVO_PBNPLAY, values.m_bPBNPlay);
    setBit(QVO_ZAREVAL, values.m_bZarEval);
    if (values.m_nEventSpacing != m_nEventSpacing) {
        m_nEventSpacing = values.m_nEventSpacing;
        SetModifiedFlag();
        changed = true;
    }
    // Only the values 0 to 2 mean anything; another is taken as 2, as the
    // ShowBoardLabels directive does. An unchanged value is no change.
    const int labels = values.m_nShowBoardLabels >= 0 && values.m_nShowBoardLabels <= 2 ? values.m_nShowBoardLabels : 2;
    if (labels != m_nShowBoardLabels) {
        m_nShowBoardLabels = labels;
        SetModifiedFlag();
        changed = true;
    }
    if (SetCenter(values.m_nPlacement == 1))
        changed = true;
    setBit(QVO_FLOAT, values.m_nPlacement == 2);
    if (values.m_nParaIndent != m_nParaIndent) {
        m_nParaIndent = values.m_nParaIndent;
        SetModifiedFlag();
        changed = true;
    }
    if (!changed)
        return;
    SetModifiedFlag();
    InvalidateAllLayouts();
    ViewHost().UpdateAllViews(*this, 0);
}

void CQuorvelDoc::SetPageWidth(int width)
{
    CTextStore snapshot;
    MakeSnapshot(snapshot, QStringLiteral("Resizing"), SNAP_BOARD, m_nCurGame);
    PushUndo(snapshot);
    if (m_nLayoutKind != LAYOUT_ONE) {
        m_nLayoutKind = LAYOUT_ONE;
        SetModifiedFlag();
    }

    const CPrinterMetrics metrics = PrinterHost().GetPrinterMetrics();
    const CInchRect pixels = InchThousandthsToPrinterRect(m_rcMargins, metrics);
    // The container may ask for more than the page holds, or for nothing:
    // the margins never go below 0.
    const int widthPixels = std::clamp(MulDivRound(width, metrics.dpiX, 1000), 0, std::max(metrics.physWidth, 0));
    SetMargins(CenteredMargins(pixels, widthPixels, metrics));
    SetModifiedFlag();
    InvalidateAllLayouts();
    ViewHost().UpdateAllViews(*this, 0);
}

QString CQuorvelDoc::GetPageHeaderEvent(int index, int* board)
{
    if (board)
        *board = -1;
    if (!(m_dwOptions & QVO_PAGEHEADER))
        return QString();
    QString result;
    const int last = std::min(index, GetGameCount() - 1);
    for (int i = 0; i <= last; ++i) {
        const QString own = m_games[std::size_t(i)]->GetTagValue(TAG_EVENT);
        if (own.isEmpty() || own == QLatin1String("#"))
            continue;
        // "##" values carry their inheritance mark; the text is what follows it.
        result = GetTagValue(TAG_EVENT, i);
        if (board)
            *board = i;
    }
    return result.trimmed();
}

void CQuorvelDoc::ApplyPageFooter(CPageFooterSheet& sheet)
{
    bool changed = false;
    if (sheet.m_data.m_dwFlags != m_pageFooter.m_dwFlags) {
        m_pageFooter.m_dwFlags = sheet.m_data.m_dwFlags;
        changed = true;
    }
    for (std::size_t i = 0; i < m_pageFooter.m_strTexts.size(); ++i) {
        if (sheet.m_data.m_strTexts[i] != m_pageFooter.m_strTexts[i]) {
            m_pageFooter.m_strTexts[i] = sheet.m_data.m_strTexts[i];
            changed = true;
        }
    }
    if (!changed)
        return;
    sheet.m_bChanged = true;
    SetModifiedFlag();
    ViewHost().UpdateAllViews(*this, 2048);
}

// ---- Commands -----------------------------------------------------------------------

void CQuorvelDoc::OnPageLayout()
{
    CTextStore snapshot;
    MakeSnapshot(snapshot, QStringLiteral("Page Layout"), SNAP_DOCUMENT, m_nCurGame);
    const CPageLayoutSettings layout = SavePageLayoutState();
    const int changes = m_nModCount;
    const int result = DialogHost().RunPageLayoutDialog(*this, layout);
    EndDialogStep(*this, snapshot, result == IDOK, m_nModCount != changes);
}

void CQuorvelDoc::OnHandRecordPageLayout()
{
    const bool handRecord = m_nLayoutKind == LAYOUT_HAND_RECORD;
    CTextStore snapshot;
    MakeSnapshot(snapshot, QStringLiteral("%1 Hand Record Page Layout").arg(handRecord ? QLatin1String("Unset") : QLatin1String("Set")),
                 SNAP_DOCUMENT, m_nCurGame);
    PushUndo(snapshot);
    // The layout being left keeps the document's values; both slots exist,
    // a hand-record layout made now starting from the printer's unprintable
    // margins.
    SavePageLayouts();
    const CPageLayoutSettings target = *m_pLayouts[handRecord ? LAYOUT_SLOT_NORMAL : LAYOUT_SLOT_HAND_RECORD];
    ApplyPageLayout(target);
}

void CQuorvelDoc::OnUpdateHandRecordPageLayout(CCmdUI& cmdUI)
{
    cmdUI.Enable(true);
    cmdUI.SetCheck(m_nLayoutKind == LAYOUT_HAND_RECORD ? 1 : 0);
}

void CQuorvelDoc::OnBoardLayout()
{
    CTextStore snapshot;
    MakeSnapshot(snapshot, QStringLiteral("Board Layout"), SNAP_DOCUMENT, m_nCurGame);
    CBoardLayoutValues values = GetBoardLayoutValues();
    // The sheet's HTML pages edit the document's options in place.
    const CHtmlOptions savedHtml = *m_pHtmlOptions;
    const int changes = m_nModCount;
    const int result = DialogHost().RunBoardLayoutSheet(*this, values);
    if (result == IDOK) {
        if (!(*m_pHtmlOptions == savedHtml))
            SetModifiedFlag();
    } else {
        *m_pHtmlOptions = savedHtml;
    }
    EndDialogStep(*this, snapshot, result == IDOK, IsModified() && m_nModCount != changes);
}

void CQuorvelDoc::OnPageFooter()
{
    CTextStore snapshot;
    MakeSnapshot(snapshot, QStringLiteral("Page Footer"), SNAP_HEADER, m_nCurGame);
    CPageFooterSheet sheet;
    sheet.m_data = m_pageFooter;
    int result = IDCANCEL;
    for (;;) {
        result = DialogHost().RunPageFooterSheet(*this, sheet);
        if (result != PAGE_FOOTER_REBUILD_FIRST && result != PAGE_FOOTER_REBUILD_ODD_EVEN)
            break;
        // The sheet is built again over the same working copy.
        sheet.m_bReopened = true;
    }
    if (result == IDOK)
        ApplyPageFooter(sheet);
    EndDialogStep(*this, snapshot, result == IDOK, sheet.m_bChanged);
}

void CQuorvelDoc::OnPageWidth()
{
    const CPrinterMetrics metrics = PrinterHost().GetPrinterMetrics();
    if (metrics.dpiX <= 0 || metrics.physWidth <= 0) {
        ReportInvalidArgument();
        return;
    }
    const CInchRect pixels = InchThousandthsToPrinterRect(m_rcMargins, metrics);
    const double current = double(metrics.physWidth - pixels.left - pixels.right) / metrics.dpiX;
    QString text = QString::number(current, 'g', 6);
    if (!DialogHost().EnterText(QStringLiteral("Page Width"), text))
        return;

    // The whole entry must be a number; infinite, NaN and anything wider
    // than the page are refused before it becomes pixels.
    bool ok = false;
    const double inches = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(inches) || inches <= 0 || inches > double(metrics.physWidth) / metrics.dpiX) {
        ReportInvalidArgument();
        return;
    }
    const int width = std::min(static_cast<int>(inches * metrics.dpiX), metrics.physWidth);
    if (width <= 0) {
        ReportInvalidArgument();
        return;
    }
    if (SetMargins(CenteredMargins(pixels, width, metrics))) {
        InvalidateAllLayouts();
        ViewHost().UpdateAllViews(*this, 0);
    }
}

// ---- The base host ----------------------------------------------------------------

CPrinterMetrics CPrinterHost::GetPrinterMetrics()
{
    const CPaperInfo paper = GetPaperInfo();
    return MakeVirtualPrinterMetrics(paper.m_nSize, paper.m_nWidth, paper.m_nLength, IsLandscape());
}

CPrinterDC CPrinterHost::GetPrinterDC()
{
    CPrinterDC printer;
    printer.m_metrics = GetPrinterMetrics();
    return printer;
}

CDpi CPrinterHost::GetScreenDPI()
{
    return CDpi{};
}

CDpi CPrinterHost::GetPrinterDPI()
{
    const CPrinterMetrics metrics = GetPrinterMetrics();
    return CDpi{metrics.dpiX, metrics.dpiY};
}

void CPrinterHost::PrinterToScreenX(int& value)
{
    value = MulDivRound(value, GetScreenDPI().x, GetPrinterDPI().x);
}

void CPrinterHost::ScreenToPrinterX(int& value)
{
    value = MulDivRound(value, GetPrinterDPI().x, GetScreenDPI().x);
}

void CPrinterHost::ScreenToPrinterY(int& value)
{
    value = MulDivRound(value, GetPrinterDPI().y, GetScreenDPI().y);
}

void CPrinterHost::InchThousandthsToPrinterPt(int& x, int& y)
{
    const CDpi dpi = GetPrinterDPI();
    x = MulDivRound(x, dpi.x, 1000);
    y = MulDivRound(y, dpi.y, 1000);
}

int CDialogHost::RunPageLayoutDialog(CQuorvelDoc& /*doc*/, const CPageLayoutSettings& /*layout*/)
{
    return IDCANCEL;
}

int CDialogHost::RunBoardLayoutSheet(CQuorvelDoc& /*doc*/, CBoardLayoutValues& /*values*/)
{
    return IDCANCEL;
}

int CDialogHost::RunPageFooterSheet(CQuorvelDoc& /*doc*/, CPageFooterSheet& /*sheet*/)
{
    return IDCANCEL;
}
