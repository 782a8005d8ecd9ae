#include "app/AppPrinterHost.h"

#include "app/Printers.h"
#include "app/QuorvelApp.h"
#include "platform/Profile.h"

#include <QtPrintSupport/QPrinter>

#include <iterator>

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kPrinter = QStringLiteral("Printer");
// The printer's page found at the last start of a window.
const QString kPrinterPage = QStringLiteral("PrinterPage");
const QString kSaved = QStringLiteral("Saved");
const QString kPage = QStringLiteral("Page");

} // namespace

// The printer's pages found at the last start, with what they were found
// under: the saved printer's name, the no-printer switch, the printer
// selected, whether it had a device and the paper it starts new documents
// with.
struct CAppPrinterHost::CRemembered
{
    bool operator==(const CRemembered&) const = default;

    // The pages kept, the one of the last document first.
    static constexpr std::size_t kPages = 4;

    QString saved;
    QString printer;
    bool noPrinter = false;
    bool device = false;
    CPaperInfo stored;
    std::vector<CPage> pages;

    static QString Join(const std::vector<int>& values)
    {
        QStringList text;
        for (int value : values)
            text.append(QString::number(value));
        return text.join(QLatin1Char(','));
    }

    // The numbers of a text; empty unless there are count of them.
    static std::vector<int> Split(const QString& text, int count)
    {
        const QStringList parts = text.split(QLatin1Char(','));
        std::vector<int> values;
        for (const QString& part : parts) {
            bool ok = false;
            values.push_back(part.toInt(&ok));
            if (!ok)
                return {};
        }
        return int(values.size()) == count ? values : std::vector<int>{};
    }

    static bool Read(CRemembered& remembered)
    {
        remembered.saved = CProfile::GetString(kPrinterPage, kSaved);
        remembered.printer = CProfile::GetString(kPrinterPage, kPrinter);
        const std::vector<int> head = Split(CProfile::GetString(kPrinterPage, kPrinter + QStringLiteral("State")), 5);
        if (head.empty())
            return false;
        remembered.noPrinter = head[0] != 0;
        remembered.device = head[1] != 0;
        remembered.stored = CPaperInfo{head[2], head[3], head[4]};
        remembered.pages.clear();
        for (const QString& text : CProfile::GetString(kPrinterPage, kPage).split(QLatin1Char(';'))) {
            const std::vector<int> v = Split(text, 12);
            // A page without a resolution or paper was never measured.
            if (v.empty() || v[6] <= 0 || v[7] <= 0 || v[8] <= 0 || v[9] <= 0)
                return false;
            remembered.pages.push_back(
                CPage{CPaperInfo{v[0], v[1], v[2]}, v[3] != 0, CPrinterMetrics{v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]}});
        }
        return !remembered.pages.empty() && remembered.pages.size() <= kPages;
    }

    void Write() const
    {
        QStringList pageTexts;
        for (const CPage& page : pages) {
            const CPrinterMetrics& m = page.metrics;
            pageTexts.append(Join({page.paper.m_nSize, page.paper.m_nWidth, page.paper.m_nLength, page.landscape ? 1 : 0,
                                   m.physOffsetX, m.physOffsetY, m.dpiX, m.dpiY, m.physWidth, m.physHeight,
                                   m.printableWidth, m.printableHeight}));
        }
        CProfileWriteGroup write;
        CProfile::WriteString(kPrinterPage, kSaved, saved);
        CProfile::WriteString(kPrinterPage, kPrinter, printer);
        CProfile::WriteString(kPrinterPage, kPrinter + QStringLiteral("State"),
                              Join({noPrinter ? 1 : 0, device ? 1 : 0, stored.m_nSize, stored.m_nWidth, stored.m_nLength}));
        CProfile::WriteString(kPrinterPage, kPage, pageTexts.join(QLatin1Char(';')));
    }
};

CAppPrinterHost::CAppPrinterHost(std::unique_ptr<CPrinterSource> source)
    : m_pSource(std::move(source)), m_pScreenHost(&CPrinterHost::Current())
{
}

CAppPrinterHost::~CAppPrinterHost() = default;

CAppPrinterHost* CAppPrinterHost::Current()
{
    return dynamic_cast<CAppPrinterHost*>(&CPrinterHost::Current());
}

void CAppPrinterHost::ShowStatus(const QString& text)
{
    if (m_onStatus)
        m_onStatus(text);
}

void CAppPrinterHost::LoadPrinterSettings()
{
    m_bStartUpOver = false;
    m_measured.clear();
    ShowStatus(QStringLiteral("Loading printer driver..."));
    m_bDeferred = false;
    LoadSelection();
    SetPaperRecord(m_storedPaper);
    m_bPaperIsStored = true;
    if (m_pPrinter)
        ApplySettings(*m_pPrinter, m_strPrinter);
    // The printer is loaded: the status line goes back to its idle text.
    ShowStatus(QString());
}

void CAppPrinterHost::LoadSelection()
{
    m_pPrinter.reset();
    m_bPrinterTried = false;
    m_bMetricsValid = false;
    m_strPrinter.clear();
    m_storedPaper = CPaperInfo();
    const QString saved = CProfile::GetString(kSettings, kPrinter);
    if (!saved.isEmpty()) {
        if (std::unique_ptr<QPrinter> printer = m_pSource->MakePrinter(saved)) {
            m_strPrinter = saved;
            m_storedPaper = PaperInfoFromPageSize(printer->pageLayout().pageSize());
            if (m_storedPaper.m_nSize == 0)
                m_storedPaper = CPaperInfo();
            m_pPrinter = std::move(printer);
            m_bPrinterTried = true;
        } else {
            // The printer is gone: the default serves from now on.
            CProfile::DeleteValue(kSettings, kPrinter);
        }
    }
    if (m_strPrinter.isEmpty() && !g_bNoPrinter)
        m_strPrinter = m_pSource->GetDefaultPrinterName();
}

bool CAppPrinterHost::LoadRememberedPrinter()
{
    m_bStartUpOver = false;
    m_measured.clear();
    CRemembered remembered;
    if (!CRemembered::Read(remembered) || remembered.saved != CProfile::GetString(kSettings, kPrinter)
        || remembered.noPrinter != g_bNoPrinter) {
        LoadPrinterSettings();
        return false;
    }
    m_pPrinter.reset();
    m_bPrinterTried = false;
    m_bMetricsValid = false;
    m_strPrinter = remembered.printer;
    m_storedPaper = remembered.stored;
    SetPaperRecord(m_storedPaper);
    m_bPaperIsStored = true;
    m_bDeferred = true;
    m_standIns = remembered.pages;
    m_standInsUsed.clear();
    m_bStandInDevice = remembered.device;
    return true;
}

void CAppPrinterHost::EndDeferral()
{
    if (!m_bDeferred)
        return;
    m_bDeferred = false;
    const CPaperInfo storedBefore = m_storedPaper;
    ShowStatus(QStringLiteral("Loading printer driver..."));
    LoadSelection();
    // A document that took the stored paper takes the printer's now, as it
    // would have had the printer been loaded before it.
    if (m_bPaperIsStored && !(m_storedPaper == storedBefore))
        SetPaperRecord(m_storedPaper);
    if (m_pPrinter)
        ApplySettings(*m_pPrinter, m_strPrinter);
    ShowStatus(QString());
}

bool CAppPrinterHost::FinishStartUp()
{
    EndDeferral();
    m_bStartUpOver = true;
    // Every page that stood in is measured on the printer: one that differs
    // was laid out on wrongly.
    bool layOutAgain = false;
    for (const CPage& used : m_standInsUsed) {
        const CPage page{used.paper, used.landscape, MeasurePage(used.paper, used.landscape)};
        layOutAgain = layOutAgain || !(page == used);
        NotePage(m_measured, page);
    }
    m_standInsUsed.clear();
    m_standIns.clear();
    CRemembered remembered;
    remembered.saved = CProfile::GetString(kSettings, kPrinter);
    remembered.printer = m_strPrinter;
    remembered.noPrinter = g_bNoPrinter;
    remembered.device = GetQPrinter() != nullptr;
    remembered.stored = m_storedPaper;
    // The page of now first, then the others asked for during start-up.
    const CPaperInfo paper = CPrinterHost::GetPaperInfo();
    const bool landscape = CPrinterHost::IsLandscape();
    remembered.pages.push_back(CPage{paper, landscape, GetPrinterMetrics()});
    for (const CPage& page : m_measured)
        if (remembered.pages.size() < CRemembered::kPages && !(page.paper == paper && page.landscape == landscape))
            NotePage(remembered.pages, page);
    m_measured.clear();
    CRemembered before;
    if (!CRemembered::Read(before) || !(before == remembered))
        remembered.Write();
    return layOutAgain;
}

void CAppPrinterHost::NotePage(std::vector<CPage>& pages, const CPage& page)
{
    for (CPage& kept : pages) {
        if (kept.paper == page.paper && kept.landscape == page.landscape) {
            kept = page;
            return;
        }
    }
    pages.push_back(page);
}

CPrinterMetrics CAppPrinterHost::MeasurePage(const CPaperInfo& paper, bool landscape)
{
    const CPaperInfo paperNow = CPrinterHost::GetPaperInfo();
    const bool landscapeNow = CPrinterHost::IsLandscape();
    if (paper == paperNow && landscape == landscapeNow)
        return GetPrinterMetrics();
    CPrinterHost::RestoreStoredPaper();
    CPrinterHost::SetPaperInfo(paper);
    CPrinterHost::SetLandscape(landscape);
    ApplyPrinterDevmode();
    m_bMetricsValid = false;
    const CPrinterMetrics metrics = GetPrinterMetrics();
    CPrinterHost::RestoreStoredPaper();
    CPrinterHost::SetPaperInfo(paperNow);
    CPrinterHost::SetLandscape(landscapeNow);
    ApplyPrinterDevmode();
    m_bMetricsValid = false;
    return metrics;
}

QString CAppPrinterHost::GetPrinterName() const
{
    return g_bNoPrinter ? QString() : m_strPrinter;
}

void CAppPrinterHost::SavePrinterSettings()
{
    // The device keeps the settings asked for: it stays, the metrics are
    // read from it again.
    m_bMetricsValid = false;
    CProfile::WriteString(kSettings, kPrinter, GetPrinterName());
}

QPrinter* CAppPrinterHost::GetQPrinter()
{
    // Whoever asks for the device gets the printer itself.
    EndDeferral();
    if (g_bNoPrinter)
        return nullptr;
    if (!m_bPrinterTried) {
        m_bPrinterTried = true;
        if (m_strPrinter.isEmpty())
            m_strPrinter = m_pSource->GetDefaultPrinterName();
        if (m_strPrinter.isEmpty())
            return nullptr;
        ShowStatus(QStringLiteral("Loading printer driver..."));
        m_pPrinter = m_pSource->MakePrinter(m_strPrinter);
        if (m_pPrinter)
            ApplySettings(*m_pPrinter, m_strPrinter);
        m_bMetricsValid = false;
        ShowStatus(QString());
    }
    return m_pPrinter.get();
}

void CAppPrinterHost::ApplySettings(QPrinter& printer, const QString& name)
{
    // A paper the printer does not have leaves it on the paper it has; the
    // document keeps asking for its own.
    const QPageSize size = PageSizeFromPaperInfo(CPrinterHost::GetPaperInfo());
    if (size.isValid() && m_pSource->HasPaper(name, size))
        printer.setPageSize(size);
    printer.setPageOrientation(CPrinterHost::IsLandscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setColorMode(m_bColor ? QPrinter::Color : QPrinter::GrayScale);
}

void CAppPrinterHost::ApplyPrinterDevmode()
{
    if (g_bNoPrinter || !m_pPrinter)
        return;
    ApplySettings(*m_pPrinter, m_strPrinter);
    m_bMetricsValid = false;
}

void CAppPrinterHost::SetPrinterColor(bool color)
{
    if (m_bColor == color)
        return;
    m_bColor = color;
    ApplyPrinterDevmode();
}

std::unique_ptr<QPrinter> CAppPrinterHost::MakeConfiguredPrinter(const QString& name)
{
    std::unique_ptr<QPrinter> printer = m_pSource->MakePrinter(name);
    if (printer)
        ApplySettings(*printer, name);
    return printer;
}

void CAppPrinterHost::SelectPrinter(const QString& name, std::unique_ptr<QPrinter> printer)
{
    if (!printer)
        return;
    m_strPrinter = name;
    const QPageLayout page = printer->pageLayout();
    const CPaperInfo paper = PaperInfoFromPageSize(page.pageSize());
    if (paper.m_nSize != 0)
        SetPaperRecord(paper);
    CPrinterHost::SetLandscape(page.orientation() == QPageLayout::Landscape);
    m_bColor = printer->colorMode() == QPrinter::Color;
    m_pPrinter = std::move(printer);
    m_bPrinterTried = true;
    m_bDeferred = false;
    m_bPaperIsStored = false;
    SavePrinterSettings();
}

void CAppPrinterHost::RefreshPrinter()
{
    EndDeferral();
    m_pPrinter.reset();
    m_bPrinterTried = false;
    m_bMetricsValid = false;
    // A printer that has gone since it was chosen: the default takes its
    // place.
    if (!m_strPrinter.isEmpty() && !m_pSource->GetPrinterNames().contains(m_strPrinter))
        m_strPrinter = m_pSource->GetDefaultPrinterName();
    SavePrinterSettings();
}

void CAppPrinterHost::SetPaperRecord(const CPaperInfo& paper)
{
    CPrinterHost::RestoreStoredPaper();
    CPrinterHost::SetPaperInfo(paper);
    m_bMetricsValid = false;
}

// ---- The printer host of the document ----------------------------------------------

bool CAppPrinterHost::HasPrinter()
{
    // While a remembered page stands in, whether the printer had a device.
    return m_bDeferred ? m_bStandInDevice : GetQPrinter() != nullptr;
}

CPaperInfo CAppPrinterHost::GetPaperInfo()
{
    return CPrinterHost::GetPaperInfo();
}

bool CAppPrinterHost::SetPaperInfo(const CPaperInfo& paper)
{
    if (paper.m_nSize != 0 || paper.m_nWidth != 0 || paper.m_nLength != 0)
        m_bPaperIsStored = false;
    if (!CPrinterHost::SetPaperInfo(paper))
        return false;
    m_bMetricsValid = false;
    ApplyPrinterDevmode();
    return true;
}

void CAppPrinterHost::RestoreStoredPaper()
{
    SetPaperRecord(m_storedPaper);
    m_bPaperIsStored = true;
    ApplyPrinterDevmode();
}

bool CAppPrinterHost::IsLandscape()
{
    return CPrinterHost::IsLandscape();
}

bool CAppPrinterHost::SetLandscape(bool landscape)
{
    const bool changed = CPrinterHost::IsLandscape() != landscape;
    CPrinterHost::SetLandscape(landscape);
    if (changed) {
        m_bMetricsValid = false;
        ApplyPrinterDevmode();
    }
    // Without a printer the orientation is always taken.
    return changed || !m_pPrinter || g_bNoPrinter;
}

CPrinterMetrics CAppPrinterHost::GetPrinterMetrics()
{
    const CPaperInfo paper = CPrinterHost::GetPaperInfo();
    const bool landscape = CPrinterHost::IsLandscape();
    if (m_bDeferred) {
        // A remembered page serves the paper and orientation it was found
        // for; any other needs the printer.
        for (const CPage& page : m_standIns) {
            if (page.paper == paper && page.landscape == landscape) {
                NotePage(m_standInsUsed, page);
                return page.metrics;
            }
        }
        EndDeferral();
    }
    if (!m_bMetricsValid) {
        // Making the device may itself invalidate the metrics: ask first.
        const QPrinter* printer = GetQPrinter();
        UpdatePrinterMetrics(m_metrics, printer, CPrinterHost::GetPaperInfo(), CPrinterHost::IsLandscape());
        m_bMetricsValid = true;
        if (!m_bStartUpOver)
            NotePage(m_measured, CPage{paper, landscape, m_metrics});
    }
    return m_metrics;
}

CPrinterDC CAppPrinterHost::GetPrinterDC()
{
    CPrinterDC printer;
    printer.m_metrics = GetPrinterMetrics();
    // While a remembered page stands in, there is no device yet: measuring
    // needs none.
    printer.m_pDevice = m_bDeferred ? nullptr : GetQPrinter();
    return printer;
}

CDpi CAppPrinterHost::GetScreenDPI()
{
    return m_pScreenHost && m_pScreenHost != this ? m_pScreenHost->GetScreenDPI() : CPrinterHost::GetScreenDPI();
}
