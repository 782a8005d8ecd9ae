/*
 * The alert lists a report's messages and ends with the number of the button pressed. Each
 * button's id does triple duty: as its object name, as its bit in the mask and as the dialog
 * result. The constructor wires everything, fills the list and plays a sound; Run wraps that in a
 * modal call and reduces other results to 0. Help is reached by F1 or the Help button for the
 * dialog, and by Explain or a double click for a message.
 */
#include "widgets/BEMessageDialog.h"

#include "widgets/DialogControls.h"
#include "widgets/ReportList.h"
#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"
#include "widgets/SizeBox.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QPushButton>

CBEMessageDialog::CBEMessageDialog(const CValReport& messages, unsigned mask, QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Board Edit Alert"));
    resize(440, 250);

    m_pList = new CReportList(IDC_LIST, this);
    m_pList->setGeometry(10, 10, 420, 160);
    m_pExplain = MakeDialogButton(*this, IDC_EXPLAIN, QStringLiteral("E&xplain"), QRect(350, 178, 80, 25));
    QPushButton* editAgain = MakeDialogButton(*this, IDEDITAGAIN, QStringLiteral("&Edit Again"), QRect(20, 214, 90, 25));
    QPushButton* keep = MakeDialogButton(*this, IDCONTINUE, QStringLiteral("&Continue"), QRect(118, 214, 90, 25));
    QPushButton* discard = MakeDialogButton(*this, IDDISCARD, QStringLiteral("&Discard Changes"), QRect(216, 214, 110, 25));
    QPushButton* help = MakeDialogButton(*this, ID_HELP, QStringLiteral("&Help"), QRect(334, 214, 90, 25));

    for (QPushButton* choice : {keep, editAgain, discard}) {
        // The id is read back from the object name. A mask of 10 (bits 1 and 3) enables Continue
        // and Discard and leaves Edit Again visible but disabled.
        const int id = choice->objectName().toInt();
        choice->setEnabled((mask & (1u << id)) != 0);
        connect(choice, &QPushButton::clicked, this, [this, id] { done(id); });
    }
    connect(m_pExplain, &QPushButton::clicked, this, [this] {
        // A code of 0 opens no help.
        if (const int code = m_pList->SelectedCode())
            Kit::ShowHelp(code);
    });
    connect(help, &QPushButton::clicked, this, [] { Kit::ShowHelp(0x20000 + IDD); });
    connect(m_pList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (const int code = m_pList->CodeOf(item))
            Kit::ShowHelp(code);
    });
    connect(m_pList, &QTreeWidget::itemSelectionChanged, this, &CBEMessageDialog::UpdateButtons);

    new CSizeBox(*this,
                 {{IDC_LIST, CSizeBox::SB_FILL},
                  {IDC_EXPLAIN, CSizeBox::SB_MOVE_X | CSizeBox::SB_MOVE_Y},
                  {IDEDITAGAIN, CSizeBox::SB_CENTRED},
                  {IDCONTINUE, CSizeBox::SB_CENTRED},
                  {IDDISCARD, CSizeBox::SB_CENTRED},
                  {ID_HELP, CSizeBox::SB_CENTRED}},
                 QStringLiteral("BoardEditAlertDialog"), true);
    m_pList->Fill(&messages);
    // Called directly so that Explain starts in the right state even if filling the list signals
    // no selection change.
    UpdateButtons();
    // The sound of the worst message as the alert comes up.
    const int worst = messages.GetMaxSeverity();
    // A worst severity that is neither information nor error gets the warning sound.
    Kit::PlaySound(worst == CValReport::SeverityInfo    ? Kit::ESound::Information
                   : worst == CValReport::SeverityError ? Kit::ESound::Error
                                                        : Kit::ESound::Warning);
}

QTreeWidget& CBEMessageDialog::List() const
{
    return *m_pList;
}

// Null when no child button has this id as its object name.
QPushButton* CBEMessageDialog::Button(int id) const
{
    return findChild<QPushButton*>(QString::number(id));
}

void CBEMessageDialog::UpdateButtons()
{
    m_pExplain->setEnabled(m_pList->HasSelection());
}

void CBEMessageDialog::keyPressEvent(QKeyEvent* event)
{
    // Only a plain F1 is taken here; other keys go on to QDialog, which handles Escape and Enter.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        Kit::ShowHelp(0x20000 + IDD);
        return;
    }
    QDialog::keyPressEvent(event);
}

int CBEMessageDialog::Run(const CValReport& messages, unsigned mask, QWidget* parent)
{
    CBEMessageDialog dialog(messages, mask, parent);
    const int result = RunModalDialog(dialog);
    // QDialog's own results overlap the choices: Rejected is 0, so Escape reports no choice, while
    // Accepted is 1, the same value as IDCONTINUE.
    return result == IDCONTINUE || result == IDEDITAGAIN || result == IDDISCARD ? result : 0;
}
