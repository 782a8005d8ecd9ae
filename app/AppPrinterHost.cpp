#include "app/AppPrinterHost.h"

#include "app/Printers.h"
#include "app/QuorvelApp.h"
#include "platform/Profile.h"

#include <QtPrintSupport/QPrinter>

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kPrinter = QStringLiteral("Printer");

} // namespace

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
    ShowStatus(QStringLiteral("Loading printer driver..."));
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
    SetPaperRecord(m_storedPaper);
    if (m_pPrinter)
        ApplySettings(*m_pPrinter, m_strPrinter);
    // The printer is loaded: the status line goes back to its idle text.
    ShowStatus(QString());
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
    SavePrinterSettings();
}

void CAppPrinterHost::RefreshPrinter()
{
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

CPaperInfo CAppPrinterHost::GetPaperInfo()
{
    return CPrinterHost::GetPaperInfo();
}

bool CAppPrinterHost::SetPaperInfo(const CPaperInfo& paper)
{
    if (!CPrinterHost::SetPaperInfo(paper))
        return false;
    m_bMetricsValid = false;
    ApplyPrinterDevmode();
    return true;
}

void CAppPrinterHost::RestoreStoredPaper()
{
    SetPaperRecord(m_storedPaper);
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
    if (!m_bMetricsValid) {
        // Making the device may itself invalidate the metrics: ask first.
        const QPrinter* printer = GetQPrinter();
        UpdatePrinterMetrics(m_metrics, printer, CPrinterHost::GetPaperInfo(), CPrinterHost::IsLandscape());
        m_bMetricsValid = true;
    }
    return m_metrics;
}

CPrinterDC CAppPrinterHost::GetPrinterDC()
{
    CPrinterDC printer;
    printer.m_metrics = GetPrinterMetrics();
    printer.m_pDevice = GetQPrinter();
    return printer;
}

CDpi CAppPrinterHost::GetScreenDPI()
{
    return m_pScreenHost && m_pScreenHost != this ? m_pScreenHost->GetScreenDPI() : CPrinterHost::GetScreenDPI();
}
