/*
 * Builds a window with one row for each recovery copy whose state can be read, and turns the way
 * it closes into a result code and an index into the caller's file list. Run is the entry point:
 * the constructor reads the copies and fills the list, Run gives up early if no row came of it,
 * and otherwise the window runs modally until a handler calls done. Each row carries its file
 * index, which OnRecover copies to m_nChosen for Run to hand back. Starting a new session works on
 * the whole file list instead of the rows.
 */
#include "app/dialogs/RecoveryDialog.h"

#include "document/RecoveryState.h"
#include "document/RecoveryTrash.h"
#include "platform/LocaleTime.h"
#include "widgets/DialogControls.h"
#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"
#include "widgets/SizeBox.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

// The size box and SaveColumns must use the same section, or the saved column widths would not be
// found when the window next opens.
const QString kSection = QStringLiteral("RecoveryDialog");

QPushButton* MakeButton(QWidget& parent, int id, const QString& text)
{
    auto* button = new QPushButton(text, &parent);
    button->setObjectName(QString::number(id));
    // In a dialog a push button takes Enter when it has the focus unless this is off. With it off,
    // Enter goes to Recover, the one default button, even from Start New Session.
    button->setAutoDefault(false);
    return button;
}

} // namespace

CRecoveryDialog::CRecoveryDialog(const QStringList& files, QWidget* parent) : QDialog(parent), m_files(files)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Quorvel - Recover Previous Session"));
    setWindowIcon(QApplication::windowIcon());

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setObjectName(QString::number(IDC_ICON));
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto* text = new QLabel(QStringLiteral("One or more Quorvel sessions closed unexpectedly.\n\nYou may recover a "
                                           "previous session (by selecting it below), or you may start a new session."),
                            this);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    top->addWidget(text, 1);
    layout->addLayout(top);

    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QString::number(IDC_LIST));
    m_pList->setColumnCount(3);
    m_pList->setHeaderLabels({QStringLiteral("File"), QStringLiteral("In Folder"), QStringLiteral("Date/Time")});
    m_pList->setRootIsDecorated(false);
    m_pList->setSortingEnabled(false);
    // With neither sorting nor clickable headings, the rows keep the order of the file list.
    m_pList->header()->setSectionsClickable(false);
    m_pList->header()->setStretchLastSection(false);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setUniformRowHeights(true);
    layout->addWidget(m_pList, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_pRecover = MakeButton(*this, RESULT_RECOVER, QStringLiteral("&Recover Previous Session"));
    m_pRecover->setDefault(true);
    QPushButton* startNew = MakeButton(*this, IDC_START_NEW, QStringLiteral("&Start New Session"));
    QPushButton* help = MakeButton(*this, ID_HELP, QStringLiteral("&Help"));
    buttons->addWidget(m_pRecover);
    buttons->addWidget(startNew);
    buttons->addWidget(help);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(m_pRecover, &QPushButton::clicked, this, &CRecoveryDialog::OnRecover);
    connect(startNew, &QPushButton::clicked, this, &CRecoveryDialog::OnStartNewSession);
    connect(help, &QPushButton::clicked, this, [] { Kit::ShowHelp(0x20000 + IDD); });
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, &CRecoveryDialog::UpdateButtons);
    // OnRecover closes the window even when nothing is selected, so a double click is passed on
    // only when there is a selected row.
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!m_pList->selectedItems().isEmpty())
            OnRecover();
    });

    for (qsizetype i = 0; i < m_files.size(); ++i) {
        const QString& path = m_files[i];
        CRecoveryState state;
        if (!ReadRecoveryStateFromFile(path, state))
            continue;
        auto* row = new QTreeWidgetItem(m_pList);
        // Skipped files make row numbers and file indexes differ, so the row keeps its own index.
        // With three files and the second unreadable, the second row holds 2, not 1.
        row->setData(0, Qt::UserRole, int(i));
        // An empty path means the state names no document, so the folder cell stays blank too.
        if (state.m_strPath.isEmpty()) {
            row->setText(0, QStringLiteral("Untitled"));
        } else {
            const QFileInfo document(state.m_strPath);
            row->setText(0, document.fileName());
            row->setText(1, document.path());
        }
        // The time is that of the recovery copy itself, not of the document it came from.
        row->setText(2, FormatLocaleDateTime(QFileInfo(path).lastModified().toSecsSinceEpoch()));
        // Label tips: a cell cut short by its column shows whole on hover.
        for (int column = 0; column < 3; ++column)
            row->setToolTip(column, row->text(column));
    }
    // Each column as wide as its heading and its rows need, and the list wide
    // enough for them all, as far as the screen allows.
    for (int column = 0; column < m_pList->columnCount(); ++column)
        m_pList->resizeColumnToContents(column);
    // At most nine tenths of the screen's free width: on 1000 pixels the list asks for no more
    // than 900. Without a screen the limit equals the columns' own width and has no effect.
    const int available = screen() ? screen()->availableGeometry().width() * 9 / 10 : ListWidthForColumns(*m_pList);
    m_pList->setMinimumSize(std::min(ListWidthForColumns(*m_pList), available), 120);
    // The window's size and the list's columns as the user left them.
    new CSizeBox(*this, {}, kSection, true);

    if (QTreeWidgetItem* first = m_pList->topLevelItem(0))
        m_pList->setCurrentItem(first);
    // Needed for an empty list, where no selection change ever arrives to disable Recover.
    UpdateButtons();
}

int CRecoveryDialog::RowCount() const
{
    return m_pList->topLevelItemCount();
}

void CRecoveryDialog::UpdateButtons()
{
    m_pRecover->setEnabled(!m_pList->selectedItems().isEmpty());
}

void CRecoveryDialog::SaveColumns()
{
    CSizeBox::SaveListColumns(kSection, *m_pList);
}

void CRecoveryDialog::OnRecover()
{
    const QList<QTreeWidgetItem*> selected = m_pList->selectedItems();
    if (!selected.isEmpty())
        m_nChosen = selected.first()->data(0, Qt::UserRole).toInt();
    SaveColumns();
    done(RESULT_RECOVER);
}

void CRecoveryDialog::OnStartNewSession()
{
    // Listed or not, every copy goes; one the trash refuses stays and is
    // offered again next time.
    for (const QString& path : m_files) {
        // A listed file may have gone since the list was made; only those still there are moved.
        if (QFileInfo::exists(path))
            MoveRecoveryCopyToTrash(path);
    }
    SaveColumns();
    done(RESULT_START_NEW);
}

void CRecoveryDialog::reject()
{
    // Ends with 2 instead of the base class's 0, so that cancelling has a code of its own among
    // the results.
    done(RESULT_CANCEL);
}

int CRecoveryDialog::Run(const QStringList& files, QWidget* parent, int& chosen)
{
    chosen = -1;
    CRecoveryDialog dialog(files, parent);
    // The dialog is dropped unshown here, and chosen keeps the -1 set above.
    if (dialog.RowCount() == 0)
        return RESULT_START_NEW;
    dialog.raise();
    dialog.activateWindow();
    const int result = RunModalDialog(dialog);
    // Still -1 unless OnRecover ran with a row selected, so the caller should look at the result
    // first.
    chosen = dialog.Chosen();
    // The window's own ending (Rejected) is the cancel of the close box.
    return result == QDialog::Rejected ? int(RESULT_CANCEL) : result;
}
