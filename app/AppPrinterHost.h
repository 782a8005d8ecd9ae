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
#include <vector>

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
    // The start of a window: when the page of the printer found at the last
    // such start is remembered (and the saved printer is still the one it
    // was found for), that page stands in for the printer, and nothing is
    // loaded. Measuring for another paper or orientation, or asking for the
    // device, loads the printer at once. False when nothing stands in (the
    // printer was loaded as LoadPrinterSettings does).
    bool LoadRememberedPrinter();
    // Once the window shows its page: the printer is loaded if a remembered
    // page stood in, and the page of the printer is remembered for the next
    // start. True when the page measured on meanwhile is not the printer's
    // (the printer or its paper changed since): what was laid out on it
    // must be laid out again.
    bool FinishStartUp();
    // Whether a remembered page stands in for the printer now.
    bool IsPrinterDeferred() const { return m_bDeferred; }
    // The selected printer's name; empty under the no-printer switch or
    // without a printer.
    QString GetPrinterName() const;
    // Forgets the metrics and stores the printer's name.
    void SavePrinterSettings();
    // The selected printer's device, made on first use with the paper,
    // orientation and colour asked for; null under the no-printer switch or
    // when there is no printer.
    QPrinter* GetQPrinter();
    bool HasPrinter();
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
    // The saved printer (else the default) and the paper it starts new
    // documents with; a saved printer that has gone is forgotten.
    void LoadSelection();
    // Loads the printer a remembered page stood in for.
    void EndDeferral();
    // The printer's page for a paper and orientation.
    struct CPage
    {
        bool operator==(const CPage&) const = default;
        CPaperInfo paper;
        bool landscape = false;
        CPrinterMetrics metrics;
    };
    // The printer's page for a paper and orientation other than the ones
    // asked for now.
    CPrinterMetrics MeasurePage(const CPaperInfo& paper, bool landscape);
    // Notes a page asked for during start-up, to be remembered.
    void NotePage(std::vector<CPage>& pages, const CPage& page);
    struct CRemembered;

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
    // The paper asked for is the stored paper (not a document's own).
    bool m_bPaperIsStored = true;
    // A remembered page stands in for the printer; what was handed out.
    bool m_bDeferred = false;
    std::vector<CPage> m_standIns;
    std::vector<CPage> m_standInsUsed;
    bool m_bStandInDevice = false;
    // The pages measured on the printer since start-up, to be remembered.
    bool m_bStartUpOver = false;
    std::vector<CPage> m_measured;
};
