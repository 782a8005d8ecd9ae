/*
 * Runs a dialog in which a printer, its paper and its orientation are chosen on a device the
 * dialog owns, and commits the result to the host only on OK. Choosing a printer makes a new
 * configured device, and ShowPage copies that device's page into the controls; the paper and
 * orientation handlers write the other way, from control to device. m_bShowing is set while
 * ShowPage fills the controls, so those handlers ignore the signals this causes. RunPrintSetup
 * wraps the dialog in an undo step and a new layout of the document, while ToggleNoPrinter flips a
 * global flag and lays out again.
 */
#include "app/PrintSetupDialog.h"

#include "app/AppPrinterHost.h"
#include "app/Help.h"
#include "widgets/DialogRunner.h"
#include "app/Printers.h"
#include "app/QuorvelApp.h"
#include "document/QuorvelDoc.h"
#include "model/TextStore.h"

#include <QtPrintSupport/QPageSetupDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

CPrintSetupDialog::CPrintSetupDialog(CAppPrinterHost& host, QWidget* parent) : QDialog(parent), m_host(host)
{
    setWindowTitle(QStringLiteral("Print Setup"));
    // F1: the entry of File > Print Setup.
    SetHelpContext(*this, CommandHelpContext(57606));
    m_pPrinters = new QComboBox(this);
    m_pPrinters->addItems(host.Source().GetPrinterNames());
    m_pPapers = new QComboBox(this);
    m_pPortrait = new QRadioButton(QStringLiteral("P&ortrait"), this);
    m_pLandscape = new QRadioButton(QStringLiteral("L&andscape"), this);
    m_pPageSetup = new QPushButton(QStringLiteral("&Page Setup..."), this);

    auto* orientation = new QHBoxLayout;
    orientation->addWidget(m_pPortrait);
    orientation->addWidget(m_pLandscape);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Name:"), m_pPrinters);
    form->addRow(QStringLiteral("Si&ze:"), m_pPapers);
    form->addRow(QStringLiteral("Orientation:"), orientation);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = buttons->button(QDialogButtonBox::Ok);
    buttons->addButton(m_pPageSetup, QDialogButtonBox::ActionRole);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // The selected printer first, with the settings it prints with now.
    const int current = m_pPrinters->findText(host.GetPrinterName());
    // A printer missing from the list gives -1; the box then keeps the first entry, which it
    // selected when the names were added.
    if (current >= 0)
        m_pPrinters->setCurrentIndex(current);
    // Called directly because no signal is connected yet, and because selecting an index that is
    // already current would send none.
    OnPrinterChosen(m_pPrinters->currentIndex());

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pPageSetup, &QPushButton::clicked, this, [this] { OnPageSetup(); });
    connect(m_pPrinters, &QComboBox::currentIndexChanged, this, [this](int index) { OnPrinterChosen(index); });
    connect(m_pPapers, &QComboBox::currentIndexChanged, this, [this](int index) { OnPaperChosen(index); });
    // The two radio buttons share a parent and so exclude each other: each change of orientation
    // toggles this one, and one connection is enough.
    connect(m_pLandscape, &QRadioButton::toggled, this, [this] { OnOrientationChosen(); });
}

CPrintSetupDialog::~CPrintSetupDialog() = default;

QString CPrintSetupDialog::PrinterName() const
{
    return m_pPrinters->currentText();
}

std::unique_ptr<QPrinter> CPrintSetupDialog::TakePrinter()
{
    // Leaves the dialog without a device: Printer() returns null afterwards, and the paper and
    // orientation handlers do nothing.
    return std::move(m_pPrinter);
}

void CPrintSetupDialog::OnPrinterChosen(int index)
{
    // The index is -1 for an empty list; device and papers are then cleared and ShowPage disables
    // the controls.
    const QString name = index >= 0 ? m_pPrinters->itemText(index) : QString();
    m_pPrinter = index >= 0 ? m_host.MakeConfiguredPrinter(name) : nullptr;
    m_papers = m_pPrinter ? m_host.Source().GetPapers(name) : QList<QPageSize>();
    ShowPage();
}

void CPrintSetupDialog::OnPaperChosen(int index)
{
    // While ShowPage refills the list, the first paper added becomes current; without the flag
    // that would write the first paper to the device.
    if (m_bShowing || !m_pPrinter || index < 0 || index >= m_papers.size())
        return;
    m_pPrinter->setPageSize(m_papers[index]);
}

void CPrintSetupDialog::OnOrientationChosen()
{
    if (m_bShowing || !m_pPrinter)
        return;
    m_pPrinter->setPageOrientation(m_pLandscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait);
}

void CPrintSetupDialog::OnPageSetup()
{
    if (!m_pPrinter || m_pPrinter->outputFormat() != QPrinter::NativeFormat)
        return;
    QPageSetupDialog setup(m_pPrinter.get(), this);
    // Page setup edits the dialog's own device, so the controls are read again from it whatever
    // the result.
    RunModalDialog(setup);
    ShowPage();
}

void CPrintSetupDialog::ShowPage()
{
    m_bShowing = true;
    const bool usable = m_pPrinter != nullptr;
    m_pOk->setEnabled(usable);
    m_pPapers->setEnabled(usable);
    m_pPortrait->setEnabled(usable);
    m_pLandscape->setEnabled(usable);
    // Qt's page setup serves print queues only.
    m_pPageSetup->setEnabled(usable && m_pPrinter->outputFormat() == QPrinter::NativeFormat);
    m_pPapers->clear();
    if (usable) {
        // The layout is read before the list is refilled, so it describes the device as it was on
        // entry.
        const QPageLayout page = m_pPrinter->pageLayout();
        // The device's paper is offered even when the list lacks it.
        int chosen = -1;
        for (int i = 0; i < m_papers.size() && chosen < 0; ++i) {
            if (m_papers[i].isEquivalentTo(page.pageSize()))
                chosen = i;
        }
        // Appended to m_papers as well as shown, since OnPaperChosen uses the list position as an
        // index into it. With 11 papers and no match, the device's paper becomes entry 11.
        if (chosen < 0 && page.pageSize().isValid()) {
            m_papers.append(page.pageSize());
            chosen = int(m_papers.size()) - 1;
        }
        for (const QPageSize& paper : m_papers)
            m_pPapers->addItem(paper.name());
        // With no valid paper on the device this is -1, which clears the selection instead of
        // claiming the first paper.
        m_pPapers->setCurrentIndex(chosen);
        (page.orientation() == QPageLayout::Landscape ? m_pLandscape : m_pPortrait)->setChecked(true);
    }
    m_bShowing = false;
}

bool RunPrintSetup(CAppPrinterHost& host, CQuorvelDoc* doc, QWidget* parent)
{
    // Taken before the dialog runs, so that undo returns to the state before the choice. It is
    // dropped on Cancel.
    CTextStore snapshot;
    if (doc)
        doc->MakeSnapshot(snapshot, QStringLiteral("Print Setup"), CQuorvelDoc::SNAP_HEADER, doc->m_nCurGame);
    CPrintSetupDialog dialog(host, parent);
    // OK without a device counts as Cancel, so the host is not handed a null printer from here.
    if (RunModalDialog(dialog) != QDialog::Accepted || !dialog.Printer())
        return false;
    // The name comes from the list and not from the device, so it doesn't matter which argument is
    // evaluated first.
    host.SelectPrinter(dialog.PrinterName(), dialog.TakePrinter());
    if (doc) {
        // Pushed only now, so a cancelled dialog leaves no undo step.
        doc->PushUndo(snapshot);
        // Read after SelectPrinter, so that the document gets the orientation of the new printer.
        doc->SetLandscape(host.IsLandscape());
        doc->InvalidateAllLayouts();
        doc->SetModifiedFlag();
        CViewHost::Current().UpdateAllViews(*doc, 0);
    }
    return true;
}

void ToggleNoPrinter(CAppPrinterHost& host, CQuorvelDoc* doc)
{
    // Flipped first, so that the host calls and the new layout below run with the new state.
    g_bNoPrinter = !g_bNoPrinter;
    // Back on the printer, it takes what was asked for meanwhile.
    host.ApplyPrinterDevmode();
    host.SavePrinterSettings();
    // Unlike Print Setup, this pushes no undo step and doesn't set the document's modified flag.
    if (doc) {
        doc->InvalidateAllLayouts();
        CViewHost::Current().UpdateAllViews(*doc, 0);
    }
}
