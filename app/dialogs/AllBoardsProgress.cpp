/*
 * Shows the progress of a run over all boards and passes Cancel back to the controller that drives
 * it. The controller calls the setters through the CAllBoardsWindow interface, while Show disables
 * the owner window and the destructor enables it again, so the lifetime of the dialog bounds the
 * time the owner is blocked. SetParent must have named a living owner before Create, which
 * otherwise returns null.
 */
#include "app/dialogs/AllBoardsProgress.h"

#include "widgets/QVStatic.h"
#include "widgets/SizeBox.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// The QPointer turns null when the window it names is destroyed, so Create then returns null
// instead of using a dead owner.
QPointer<QWidget>& Parent()
{
    static QPointer<QWidget> parent;
    return parent;
}

} // namespace

// The owner is not made the Qt parent: the dialog belongs to the unique_ptr that Create returns,
// and m_pOwner merely watches the owner, which may go first.
CAllBoardsProgressDialog::CAllBoardsProgressDialog(CAllBoardsDialog& controller, QWidget* owner)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint), m_controller(controller), m_pOwner(owner)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Double Dummy All Boards"));
    setModal(false);
    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(QString::number(IDC_PROGRESS));
    m_pProgress->setTextVisible(false);
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QString::number(IDC_STATUS));
    m_pStatus->setTextFormat(Qt::PlainText);
    m_pDetail = new CQVStatic(this);
    m_pDetail->setObjectName(QString::number(IDC_DETAIL));
    m_pDetail->setMinimumHeight(2 * fontMetrics().height());
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pCancel->setObjectName(QString::number(IDC_CANCEL));
    connect(m_pCancel, &QPushButton::clicked, this, [this] { m_controller.OnCancel(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_pCancel);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pStatus);
    layout->addWidget(m_pProgress);
    layout->addWidget(m_pDetail);
    layout->addLayout(buttons);
    resize(360, sizeHint().height());
    // Only its place is remembered.
    new CSizeBox(*this, {}, QStringLiteral("AllBoardsDialog"), false);
}

CAllBoardsProgressDialog::~CAllBoardsProgressDialog()
{
    // An owner that was already disabled when Show ran is left as it was.
    if (m_bOwnerDisabled && m_pOwner) {
        m_pOwner->setEnabled(true);
        m_pOwner->activateWindow();
    }
}

void CAllBoardsProgressDialog::Show()
{
    // The flag records that this dialog did the disabling. A second Show finds the owner disabled
    // and leaves the flag set.
    if (m_pOwner && m_pOwner->isEnabled()) {
        m_pOwner->setEnabled(false);
        m_bOwnerDisabled = true;
    }
    // The owner's children stay disabled with it; the dialog is a window of its own.
    show();
    raise();
}

void CAllBoardsProgressDialog::SetRange(int low, int high)
{
    m_pProgress->setRange(low, high);
}

void CAllBoardsProgressDialog::SetPos(int position)
{
    m_pProgress->setValue(position);
}

void CAllBoardsProgressDialog::SetStatusText(const QString& text)
{
    m_pStatus->setText(text);
}

void CAllBoardsProgressDialog::SetDetailText(const QString& text)
{
    m_pDetail->setText(text);
}

void CAllBoardsProgressDialog::EnableCancel(bool enabled)
{
    m_pCancel->setEnabled(enabled);
}

// QDialog::reject is not called, as it would hide the window. While Cancel is disabled, Escape has
// no effect.
void CAllBoardsProgressDialog::reject()
{
    // Escape and the close box are Cancel: the dialog stays until the run ends.
    if (m_pCancel->isEnabled())
        m_controller.OnCancel();
}

namespace AllBoardsProgress {

void SetParent(QWidget* parent)
{
    Parent() = parent;
}

std::unique_ptr<CAllBoardsWindow> Create(CAllBoardsDialog& controller)
{
    if (!Parent())
        return nullptr;
    return std::make_unique<CAllBoardsProgressDialog>(controller, Parent());
}

} // namespace AllBoardsProgress
