#include "app/PrintSetupDialog.h"

#include "app/AppPrinterHost.h"
#include "app/DialogRunner.h"
#include "app/Printers.h"
#include "app/QuorvelApp.h"
#include "document/QuorvelDoc.h"
#include "model/TextStore.h"

#include <QtPrintSupport/QPageSetupDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

CPrintSetupDialog::CPrintSetupDialog(CAppPrinterHost& host, QWidget* parent) : QDialog(parent), m_host(host)
{
    setWindowTitle(QStringLiteral("Print Setup"));
    m_pPrinters = new QComboBox(this);
    m_pPrinters->addItems(host.Source().GetPrinterNames());
    m_pPage = new QLabel(this);
    m_pPageSetup = new QPushButton(QStringLiteral("&Page Setup..."), this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Name:"), m_pPrinters);
    form->addRow(QStringLiteral("Paper:"), m_pPage);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = buttons->button(QDialogButtonBox::Ok);
    buttons->addButton(m_pPageSetup, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pPageSetup, &QPushButton::clicked, this, [this] { OnPageSetup(); });

    // The selected printer first, with the settings it prints with now.
    const int current = m_pPrinters->findText(host.GetPrinterName());
    if (current >= 0)
        m_pPrinters->setCurrentIndex(current);
    OnPrinterChosen(m_pPrinters->currentIndex());
    connect(m_pPrinters, &QComboBox::currentIndexChanged, this, [this](int index) { OnPrinterChosen(index); });
}

CPrintSetupDialog::~CPrintSetupDialog() = default;

QString CPrintSetupDialog::PrinterName() const
{
    return m_pPrinters->currentText();
}

std::unique_ptr<QPrinter> CPrintSetupDialog::TakePrinter()
{
    return std::move(m_pPrinter);
}

void CPrintSetupDialog::OnPrinterChosen(int index)
{
    m_pPrinter = index >= 0 ? m_host.MakeConfiguredPrinter(m_pPrinters->itemText(index)) : nullptr;
    ShowPage();
}

void CPrintSetupDialog::OnPageSetup()
{
    if (!m_pPrinter)
        return;
    QPageSetupDialog setup(m_pPrinter.get(), this);
    RunModalDialog(setup);
    ShowPage();
}

void CPrintSetupDialog::ShowPage()
{
    const bool usable = m_pPrinter != nullptr;
    m_pPageSetup->setEnabled(usable);
    m_pOk->setEnabled(usable);
    if (!usable) {
        m_pPage->setText(QStringLiteral("(no printer)"));
        return;
    }
    const QPageLayout page = m_pPrinter->pageLayout();
    m_pPage->setText(page.pageSize().name() + QStringLiteral(", ")
                     + (page.orientation() == QPageLayout::Landscape ? QStringLiteral("Landscape")
                                                                      : QStringLiteral("Portrait")));
}

bool RunPrintSetup(CAppPrinterHost& host, CQuorvelDoc* doc, QWidget* parent)
{
    CTextStore snapshot;
    if (doc)
        doc->MakeSnapshot(snapshot, QStringLiteral("Print Setup"), CQuorvelDoc::SNAP_HEADER, doc->m_nCurGame);
    CPrintSetupDialog dialog(host, parent);
    if (RunModalDialog(dialog) != QDialog::Accepted || !dialog.Printer())
        return false;
    host.SelectPrinter(dialog.PrinterName(), dialog.TakePrinter());
    if (doc) {
        doc->PushUndo(snapshot);
        doc->SetLandscape(host.IsLandscape());
        doc->InvalidateAllLayouts();
        doc->SetModifiedFlag();
        CViewHost::Current().UpdateAllViews(*doc, 0);
    }
    return true;
}

void ToggleNoPrinter(CAppPrinterHost& host, CQuorvelDoc* doc)
{
    g_bNoPrinter = !g_bNoPrinter;
    // Back on the printer, it takes what was asked for meanwhile.
    host.ApplyPrinterDevmode();
    host.SavePrinterSettings();
    if (doc) {
        doc->InvalidateAllLayouts();
        CViewHost::Current().UpdateAllViews(*doc, 0);
    }
}
