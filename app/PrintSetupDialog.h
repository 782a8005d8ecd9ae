#pragma once
// File > Print Setup: the printer list and, for the chosen printer, Qt's page
// setup dialog (paper, orientation, margins). The dialog works on a device
// of its own; only OK hands it to the program's printer. Also Debug > No
// Printer.

#include <QtWidgets/QDialog>

#include <memory>

class CAppPrinterHost;
class CQuorvelDoc;
class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;

class CPrintSetupDialog : public QDialog
{
public:
    explicit CPrintSetupDialog(CAppPrinterHost& host, QWidget* parent = nullptr);
    ~CPrintSetupDialog() override;

    QComboBox* PrinterList() const { return m_pPrinters; }
    QPushButton* PageSetupButton() const { return m_pPageSetup; }
    QPushButton* OkButton() const { return m_pOk; }
    // The chosen printer's name and device with the settings made here.
    QString PrinterName() const;
    QPrinter* Printer() const { return m_pPrinter.get(); }
    std::unique_ptr<QPrinter> TakePrinter();

private:
    void OnPrinterChosen(int index);
    void OnPageSetup();
    void ShowPage();

    CAppPrinterHost& m_host;
    QComboBox* m_pPrinters = nullptr;
    QLabel* m_pPage = nullptr;
    QPushButton* m_pPageSetup = nullptr;
    QPushButton* m_pOk = nullptr;
    std::unique_ptr<QPrinter> m_pPrinter;
};

// File > Print Setup. With a document the choice is one undo step ("Print
// Setup"); the document takes the printer's orientation and paper and lays
// out again. Returns whether the user chose OK.
bool RunPrintSetup(CAppPrinterHost& host, CQuorvelDoc* doc, QWidget* parent);
// Debug > No Printer: switches between the printer and the virtual one; the
// document lays out again.
void ToggleNoPrinter(CAppPrinterHost& host, CQuorvelDoc* doc);
