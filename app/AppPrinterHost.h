#pragma once
// The program's printer: the printer selected from a printer source (the
// saved one, else the default), its QPrinter made on first use, and the
// paper, orientation and colour the document asks for. Layout measures on
// the printer's page; without a printer (none there, or Debug > No Printer)
// on the virtual 600 dpi printer of the base host.
//
// The paper is kept as the document asked for it: a printer that lacks that
// paper goes on printing on its own (and layout follows the printer), while
// the document keeps and writes back its paper. Only a paper the user
// chooses for the printer (Print Setup) becomes the document's.

#include "document/PageLayoutCommands.h"
#include "document/PrinterHost.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

class CPrinterSource;
class QPrinter;

class CAppPrinterHost : public CPrinterHost
{
public:
    // Prints on the printers of the source; the screen's resolution comes
    // from the printer host installed before this one.
    explicit CAppPrinterHost(std::unique_ptr<CPrinterSource> source);
    ~CAppPrinterHost() override;

    // The installed printer host when it is the program's; null otherwise
    // (batch runs and tests measure on the virtual printer).
    static CAppPrinterHost* Current();

    CPrinterSource& Source() { return *m_pSource; }
    // Where "Loading printer driver..." is shown (the status bar).
    void SetStatusHandler(std::function<void(const QString&)> handler) { m_onStatus = std::move(handler); }

    // Start-up: the saved printer (profile Settings / Printer) when it is
    // still there, else the default; a saved printer that is gone is
    // forgotten. Its paper is the paper a new document starts with.
    void LoadPrinterSettings();
    // The selected printer's name; empty under the no-printer switch or
    // without a printer.
    QString GetPrinterName() const;
    // Forgets the metrics and stores the printer's name.
    void SavePrinterSettings();
    // The selected printer's device, made on first use with the paper,
    // orientation and colour asked for; null under the no-printer switch or
    // when there is no printer.
    QPrinter* GetQPrinter();
    bool HasPrinter() { return GetQPrinter() != nullptr; }
    // Gives the printer the paper (when it has it), the orientation and the
    // colour asked for.
    void ApplyPrinterDevmode();
    void SetPrinterColor(bool color);
    bool IsPrinterColor() const { return m_bColor; }
    // A new device for a printer of the source with the settings asked for
    // now (Print Setup works on one); null for a printer that is not there.
    std::unique_ptr<QPrinter> MakeConfiguredPrinter(const QString& name);
    // The user chose this printer with these settings: it becomes the
    // selection, its paper, orientation and colour the ones asked for.
    void SelectPrinter(const QString& name, std::unique_ptr<QPrinter> printer);
    // View > Refresh: the device is made again, a printer that has gone is
    // replaced by the default, and the printer's name is stored.
    void RefreshPrinter();
    // The paper of the printer loaded at start-up (letter without a saved
    // printer).
    CPaperInfo GetStoredPaper() const { return m_storedPaper; }

    // ---- The printer host of the document ----
    CPaperInfo GetPaperInfo() override;
    bool SetPaperInfo(const CPaperInfo& paper) override;
    void RestoreStoredPaper() override;
    bool IsLandscape() override;
    bool SetLandscape(bool landscape) override;
    CPrinterMetrics GetPrinterMetrics() override;
    CPrinterDC GetPrinterDC() override;
    CDpi GetScreenDPI() override;

private:
    // The paper asked for, replaced as a whole.
    void SetPaperRecord(const CPaperInfo& paper);
    // Gives a device of the named printer the settings asked for.
    void ApplySettings(QPrinter& printer, const QString& name);
    void ShowStatus(const QString& text);

    std::unique_ptr<CPrinterSource> m_pSource;
    // The printer host this one replaced: it knows the screen.
    CPrinterHost* m_pScreenHost = nullptr;
    std::function<void(const QString&)> m_onStatus;
    QString m_strPrinter;                   // the selection; empty: none
    std::unique_ptr<QPrinter> m_pPrinter;
    bool m_bPrinterTried = false;           // making the device was tried
    CPrinterMetrics m_metrics;
    bool m_bMetricsValid = false;
    CPaperInfo m_storedPaper;
    bool m_bColor = true;
};
