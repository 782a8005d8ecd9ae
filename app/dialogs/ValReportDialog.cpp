#include "app/dialogs/ValReportDialog.h"

#include "document/QuorvelDoc.h"
#include "document/ViewHost.h"
#include "widgets/KitServices.h"
#include "widgets/SeverityIcons.h"
#include "widgets/SizeBox.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

namespace {

std::function<void(int)>& CommandPoster()
{
    static std::function<void(int)> post;
    return post;
}

QPushButton* MakeButton(QDialog& dialog, int id, const QString& text, const QRect& rect)
{
    auto* button = new QPushButton(text, &dialog);
    button->setObjectName(QString::number(id));
    button->setGeometry(rect);
    button->setAutoDefault(false);
    return button;
}

} // namespace

CValReportDialog::CValReportDialog(CQuorvelDoc& doc, QWidget* parent) : QDialog(parent), m_doc(doc)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Board Validation Report"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(430, 260);

    auto* hint1 = new QLabel(QStringLiteral("Double-click a message to open the relevant Help topic"), this);
    hint1->setGeometry(10, 8, 410, 16);
    auto* hint2 = new QLabel(QStringLiteral("Use Edit Board to correct problems"), this);
    hint2->setGeometry(10, 26, 410, 16);
    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QString::number(IDC_LIST));
    m_pList->setGeometry(10, 48, 410, 168);
    m_pList->setColumnCount(2);
    m_pList->setHeaderHidden(true);
    m_pList->setRootIsDecorated(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setUniformRowHeights(true);
    m_pList->header()->setStretchLastSection(false);
    m_pList->setColumnWidth(0, 12);
    m_pList->setColumnWidth(1, 40);

    m_pOk = MakeButton(*this, 1, QStringLiteral("OK"), QRect(30, 226, 80, 25));
    m_pOk->setDefault(true);
    m_pExplain = MakeButton(*this, IDC_EXPLAIN, QStringLiteral("&Explain"), QRect(120, 226, 80, 25));
    QPushButton* edit = MakeButton(*this, IDC_EDIT_BOARD, QStringLiteral("E&dit Board..."), QRect(210, 226, 100, 25));
    QPushButton* help = MakeButton(*this, ID_HELP, QStringLiteral("&Help"), QRect(320, 226, 80, 25));

    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pExplain, &QPushButton::clicked, this, &CValReportDialog::OnExplain);
    connect(edit, &QPushButton::clicked, this, &CValReportDialog::OnEditBoard);
    connect(help, &QPushButton::clicked, this, [] { Kit::ShowHelp(0x20000 + IDD); });
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { ExplainItem(item); });
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, &CValReportDialog::UpdateButtons);

    new CSizeBox(*this,
                 {{IDC_LIST, CSizeBox::SB_FILL},
                  {ID_HELP, CSizeBox::SB_CENTRED},
                  {IDC_EDIT_BOARD, CSizeBox::SB_CENTRED},
                  {IDC_EXPLAIN, CSizeBox::SB_CENTRED},
                  {1, CSizeBox::SB_CENTRED}},
                 QStringLiteral("ValidationReport"), true);
    UpdateButtons();
}

void CValReportDialog::SetCommandPoster(std::function<void(int)> post)
{
    CommandPoster() = std::move(post);
}

void CValReportDialog::ShowReport(const CValReport* report)
{
    m_pList->clear();
    if (!report)
        return;
    m_report = *report;
    for (const CValReport::CValItem& item : m_report.m_items) {
        auto* row = new QTreeWidgetItem(m_pList);
        row->setIcon(0, SeverityIcon(item.m_nSeverity));
        // Shown as the check wrote it, never as markup.
        row->setText(1, item.m_strText);
    }
    m_pList->resizeColumnToContents(0);
    m_pList->resizeColumnToContents(1);
    UpdateButtons();
    show();
    raise();
    activateWindow();
}

void CValReportDialog::UpdateButtons()
{
    m_pExplain->setEnabled(!m_pList->selectedItems().isEmpty());
    if (m_doc.m_dwDocFlags & DF_VALIDATING_ALL)
        m_pOk->setEnabled(!(m_doc.m_dwDocFlags & DF_EDITING_BOARD));
    else
        m_pOk->setEnabled(true);
}

void CValReportDialog::ExplainItem(QTreeWidgetItem* item)
{
    const int row = item ? m_pList->indexOfTopLevelItem(item) : -1;
    if (row < 0 || row >= m_report.GetCount())
        return;
    const int code = m_report.GetItem(row).m_nCode;
    if (code != 0)
        Kit::ShowHelp(code);
}

void CValReportDialog::OnExplain()
{
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    if (!selected.isEmpty())
        ExplainItem(selected.first());
}

void CValReportDialog::OnEditBoard()
{
    // An open board editor already works on this board.
    if (m_doc.m_dwDocFlags & DF_EDITING_BOARD)
        return;
    if (CommandPoster())
        CommandPoster()(ID_BOARD_EDIT);
}

void CValReportDialog::accept()
{
    if (m_doc.m_dwDocFlags & DF_VALIDATING_ALL) {
        // Validate All Boards goes on with the next board; the window stays.
        CViewHost::Current().PostValidateNextBoard();
        return;
    }
    Finish();
}

void CValReportDialog::reject()
{
    Finish();
}

void CValReportDialog::Finish()
{
    m_doc.m_dwDocFlags &= ~DF_VALIDATING_ALL;
    QDialog::reject();  // closes, and the window deletes itself
}

// ---- The one window ----------------------------------------------------------------

namespace ValidationReport {
namespace {

QPointer<CValReportDialog>& Current()
{
    static QPointer<CValReportDialog> window;
    return window;
}

QPointer<QWidget>& Parent()
{
    static QPointer<QWidget> parent;
    return parent;
}

} // namespace

bool Show(CQuorvelDoc& doc, CPBNGame& /*game*/, const CValReport& report)
{
    if (!Current())
        Current() = new CValReportDialog(doc, Parent());
    Current()->ShowReport(&report);
    return true;
}

bool Exists()
{
    return !Current().isNull();
}

void Close()
{
    if (CValReportDialog* window = Current()) {
        Current().clear();
        window->hide();
        window->deleteLater();
    }
}

bool IsEmpty()
{
    return Current() && Current()->GetReport().IsEmpty();
}

CValReportDialog* Window()
{
    return Current();
}

void SetParent(QWidget* parent)
{
    Parent() = parent;
}

} // namespace ValidationReport
