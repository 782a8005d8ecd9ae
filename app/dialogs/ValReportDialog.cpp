/*
 * Keeps a single report window in a static slot and drives it through the functions at the end.
 * Show() makes the window when there is none and hands it the report, which fills the list, may
 * widen the window and brings it to the front. The document's flags decide when OK is enabled and
 * whether it closes the window or asks for the next board. The window holds the document by
 * reference, so the document must outlive it.
 */
#include "app/dialogs/ValReportDialog.h"

#include "app/dialogs/ToolWindowSlot.h"
#include "document/QuorvelDoc.h"
#include "document/ViewHost.h"
#include "editing/EditBoardDlg.h"
#include "widgets/DialogControls.h"
#include "widgets/KitServices.h"
#include "widgets/ReportList.h"
#include "widgets/SizeBox.h"

#include <QtGui/QScreen>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <algorithm>

namespace {

// Made on the first call and shared by all report windows; it stays empty until SetCommandPoster()
// is called.
std::function<void(int)>& CommandPoster()
{
    static std::function<void(int)> post;
    return post;
}


} // namespace

CValReportDialog::CValReportDialog(CQuorvelDoc& doc, QWidget* parent) : QDialog(parent), m_doc(doc)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Board Validation Report"));
    // Closing deletes the window, and the slot's QPointer then turns null by itself, so the next
    // Show() makes a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    // The two hints each on a line of their own, as wide and high as their
    // text; the list below them, and the buttons below the list.
    constexpr int kMargin = 10;
    constexpr int kButtonRowWidth = 410;   // the four buttons with their gaps
    auto* hint1 = new QLabel(QStringLiteral("Double-click a message to open the relevant Help topic"), this);
    auto* hint2 = new QLabel(QStringLiteral("Use Edit Board to correct problems"), this);
    const int width = std::max({kButtonRowWidth, hint1->sizeHint().width(), hint2->sizeHint().width()});
    hint1->setGeometry(kMargin, 8, width, hint1->sizeHint().height());
    hint2->setGeometry(kMargin, hint1->geometry().bottom() + 3, width, hint2->sizeHint().height());
    m_pList = new CReportList(IDC_LIST, this);
    m_pList->setGeometry(kMargin, hint2->geometry().bottom() + 7, width, 168);
    const int buttonTop = m_pList->geometry().bottom() + 11;
    // Centres the button row under the list: with a hint 500 wide, left is 10 + (500 - 410) / 2 =
    // 55.
    const int left = kMargin + (width - kButtonRowWidth) / 2;
    resize(width + 2 * kMargin, buttonTop + 34);

    // The buttons cover offsets 20 to 390 of the 410 wide row, with 10 between them and 20 free at
    // each end. Changing a width here means changing kButtonRowWidth too.
    m_pOk = MakeDialogButton(*this, 1, QStringLiteral("OK"), QRect(left + 20, buttonTop, 80, 25));
    m_pOk->setDefault(true);
    m_pExplain = MakeDialogButton(*this, IDC_EXPLAIN, QStringLiteral("&Explain"), QRect(left + 110, buttonTop, 80, 25));
    QPushButton* edit = MakeDialogButton(*this, IDC_EDIT_BOARD, QStringLiteral("E&dit Board..."), QRect(left + 200, buttonTop, 100, 25));
    QPushButton* help = MakeDialogButton(*this, ID_HELP, QStringLiteral("&Help"), QRect(left + 310, buttonTop, 80, 25));

    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pExplain, &QPushButton::clicked, this, &CValReportDialog::OnExplain);
    connect(edit, &QPushButton::clicked, this, &CValReportDialog::OnEditBoard);
    connect(help, &QPushButton::clicked, this, [] { Kit::ShowHelp(0x20000 + IDD); });
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { ExplainItem(item); });
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, &CValReportDialog::UpdateButtons);

    m_pSizeBox = new CSizeBox(*this,
                 {{IDC_LIST, CSizeBox::SB_FILL},
                  {ID_HELP, CSizeBox::SB_CENTRED},
                  {IDC_EDIT_BOARD, CSizeBox::SB_CENTRED},
                  {IDC_EXPLAIN, CSizeBox::SB_CENTRED},
                  {1, CSizeBox::SB_CENTRED}},
                 QStringLiteral("ValidationReport"), true);
    UpdateButtons();
}

const CValReport& CValReportDialog::GetReport() const
{
    return m_pList->GetReport();
}

QTreeWidget& CValReportDialog::List() const
{
    return *m_pList;
}

void CValReportDialog::SetCommandPoster(std::function<void(int)> post)
{
    CommandPoster() = std::move(post);
}

void CValReportDialog::ShowReport(const CValReport* report)
{
    // Null only empties the list: a hidden window stays hidden and a visible one is not raised.
    if (!report) {
        m_pList->Fill(nullptr);
        return;
    }
    m_pList->Fill(report);
    // Called even if the selection did not change, because the document's flags may have, and no
    // signal of the list tells of that.
    UpdateButtons();
    // Opened at its default size, the window grows to show the messages
    // whole, as far as the screen allows.
    if (!isVisible() && !m_pSizeBox->HasRestoredRect()) {
        // On a screen 1920 wide, available is 1728. A window 430 wide with a list of 410 whose
        // columns need 700 grows by min(290, 1298) = 290, to 720. Without a screen there is no
        // room to grow, and a negative result never shrinks the window.
        const int available = screen() ? screen()->availableGeometry().width() * 9 / 10 : width();
        const int grow = std::min(ListWidthForColumns(*m_pList) - m_pList->width(), available - width());
        if (grow > 0)
            resize(width() + grow, height());
    }
    show();
    raise();
    activateWindow();
}

void CValReportDialog::UpdateButtons()
{
    m_pExplain->setEnabled(m_pList->HasSelection());
    // During Validate All Boards OK moves on to the next board, so it is disabled while a board is
    // being edited. Otherwise it just closes the window.
    if (m_doc.m_dwDocFlags & DF_VALIDATING_ALL)
        m_pOk->setEnabled(!(m_doc.m_dwDocFlags & DF_EDITING_BOARD));
    else
        m_pOk->setEnabled(true);
}

void CValReportDialog::ExplainItem(QTreeWidgetItem* item)
{
    // Code 0 means there is no topic to open.
    if (const int code = m_pList->CodeOf(item))
        Kit::ShowHelp(code);
}

void CValReportDialog::OnExplain()
{
    if (const int code = m_pList->SelectedCode())
        Kit::ShowHelp(code);
}

void CValReportDialog::OnEditBoard()
{
    // An open board editor already works on this board: it comes to the front.
    if (CEditBoardDlg* editor = CEditBoardDlg::GetOpenEditor()) {
        editor->raise();
        editor->activateWindow();
        return;
    }
    // The flag can be set though no editor window was found; no second edit is started then.
    if (m_doc.m_dwDocFlags & DF_EDITING_BOARD)
        return;
    // Without a poster the button does nothing.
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

// Escape and the title bar's close button come here, so unlike OK they end Validate All Boards.
void CValReportDialog::reject()
{
    Finish();
}

void CValReportDialog::Finish()
{
    m_doc.m_dwDocFlags &= ~DF_VALIDATING_ALL;
    // The base class is named because the virtual reject() would call Finish() again. OK ends here
    // too, so the dialog's result is Rejected either way.
    QDialog::reject();  // closes, and the window deletes itself
}

// ---- The one window ----------------------------------------------------------------

namespace ValidationReport {
namespace {

TToolWindowSlot<CValReportDialog>& Slot()
{
    // The slot does not own the window; it only watches it.
    static TToolWindowSlot<CValReportDialog> slot;
    return slot;
}

} // namespace

bool Show(CQuorvelDoc& doc, CPBNGame& /*game*/, const CValReport& report)
{
    // Ensure() calls the lambda before it returns, or not at all, so capturing doc by reference
    // cannot outlast this call.
    Slot().Ensure([&doc](QWidget* parent) { return new CValReportDialog(doc, parent); }).ShowReport(&report);
    return true;
}

bool Exists()
{
    return Slot().Exists();
}

void Close()
{
    // This bypasses Finish(), so DF_VALIDATING_ALL stays as it was. Exists() is false at once,
    // though the window is deleted later, from the event loop.
    Slot().Close();
}

bool IsEmpty()
{
    // False also when there is no window; Exists() has to come first, as Get() would be null.
    return Slot().Exists() && Slot().Get()->GetReport().IsEmpty();
}

CValReportDialog* Window()
{
    return Slot().Get();
}

void SetParent(QWidget* parent)
{
    Slot().SetParent(parent);
}

} // namespace ValidationReport
