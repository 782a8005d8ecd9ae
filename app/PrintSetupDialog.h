#pragma once
// File > Print Setup: the printer list with the chosen printer's paper and
// orientation, and for a print queue Qt's page setup dialog (margins and
// the rest; Qt has none for its PDF output). The dialog works on a device of
// its own; only OK hands it to the program's printer. Also Debug > No
// Printer.

#include <QtCore/QList>
#include <QtGui/QPageSize>
#include <QtWidgets/QDialog>

#include <memory>

class CAppPrinterHost;
class CQuorvelDoc;
class QComboBox;
class QPrinter;
class QPushButton;
class QRadioButton;

class CPrintSetupDialog : public QDialog
{
public:
    explicit CPrintSetupDialog(CAppPrinterHost& host, QWidget* parent = nullptr);
    ~CPrintSetupDialog() override;

    QComboBox* PrinterList() const { return m_pPrinters; }
    QComboBox* PaperList() const { return m_pPapers; }
    QRadioButton* PortraitButton() const { return m_pPortrait; }
    QRadioButton* LandscapeButton() const { return m_pLandscape; }
    QPushButton* PageSetupButton() const { return m_pPageSetup; }
    QPushButton* OkButton() const { return m_pOk; }
    // The chosen printer's name and device with the settings made here.
    QString PrinterName() const;
    QPrinter* Printer() const { return m_pPrinter.get(); }
    std::unique_ptr<QPrinter> TakePrinter();

private:
    void OnPrinterChosen(int index);
    void OnPaperChosen(int index);
    void OnOrientationChosen();
    void OnPageSetup();
    // The controls show the device's paper and orientation.
    void ShowPage();

    CAppPrinterHost& m_host;
    QComboBox* m_pPrinters = nullptr;
    QComboBox* m_pPapers = nullptr;
    QRadioButton* m_pPortrait = nullptr;
    QRadioButton* m_pLandscape = nullptr;
    QPushButton* m_pPageSetup = nullptr;
    QPushButton* m_pOk = nullptr;
    std::unique_ptr<QPrinter> m_pPrinter;
    QList<QPageSize> m_papers;              // the chosen printer's papers
    bool m_bShowing = false;                // the controls are being set
};

// File > Print Setup. With a document the choice is one undo step ("Print
// Setup"); the document takes the printer's orientation and paper and lays
// out again. Returns whether the user chose OK.
bool RunPrintSetup(CAppPrinterHost& host, CQuorvelDoc* doc, QWidget* parent);
// Debug > No Printer: switches between the printer and the virtual one; the
// document lays out again.
void ToggleNoPrinter(CAppPrinterHost& host, CQuorvelDoc* doc);
