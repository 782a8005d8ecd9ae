/*
 * Builds the update window in code and turns what the user does into flags and a dialog result. OK
 * and Update Now both end with Accepted, so only the request flag tells them apart, while Cancel
 * ends with Rejected. The caller sets the two callbacks, and either may be left empty.
 */
#include "app/dialogs/UpdateCheckDialog.h"

#include "platform/Profile.h"
#include "widgets/KitServices.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

CUpdateCheckDialog::CUpdateCheckDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Check For Updates"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto* column = new QVBoxLayout;
    m_pProgress = new QProgressBar(this);
    m_pProgress->setObjectName(QString::number(IDC_PROGRESS));
    m_pProgress->setTextVisible(false);
    // A range from 0 to 0 makes Qt show a busy bar, as there is no known amount of work.
    m_pProgress->setRange(0, 0);
    column->addWidget(m_pProgress);
    m_pMessage = new QLabel(this);
    m_pMessage->setObjectName(QString::number(IDC_MESSAGE));
    m_pMessage->setTextFormat(Qt::PlainText);
    m_pMessage->setWordWrap(true);
    m_pMessage->setMinimumSize(380, 90);
    m_pMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(m_pMessage, 1);
    top->addLayout(column, 1);
    layout->addLayout(top, 1);
    m_pAutoCheck = new QCheckBox(QStringLiteral("&Automatically check website for program updates"), this);
    m_pAutoCheck->setObjectName(QString::number(IDC_AUTO_CHECK));
    layout->addWidget(m_pAutoCheck);
    // The "#" target only makes the label emit linkActivated; the label opens nothing itself, and
    // the handler below passes the click to m_onWhatsNew.
    auto* link = new QLabel(QStringLiteral("<a href=\"#\">Visit the Quorvel website to see what has changed</a>"), this);
    link->setObjectName(QString::number(IDC_WHATS_NEW));
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    link->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(link);
    auto* buttons = new QDialogButtonBox(this);
    m_pUpdateNow = buttons->addButton(QStringLiteral("&Update Now"), QDialogButtonBox::AcceptRole);
    m_pUpdateNow->setObjectName(QString::number(IDC_UPDATE_NOW));
    m_pUpdateNow->setEnabled(false);
    m_pCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_pCancel->setObjectName(QStringLiteral("2"));
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(QString::number(IDC_HELP));
    for (QPushButton* button : {m_pUpdateNow, m_pCancel, help})
        button->setAutoDefault(false);
    layout->addWidget(buttons);
    // The clicks are connected directly, not through the button box's accepted signal, which would
    // not tell Update Now from OK.
    connect(m_pUpdateNow, &QPushButton::clicked, this, &CUpdateCheckDialog::OnUpdateNow);
    connect(m_pCancel, &QPushButton::clicked, this, &CUpdateCheckDialog::OnCancel);
    connect(help, &QPushButton::clicked, this, [] { Kit::ShowHelp(0x20000 + IDD); });
    // clicked comes from the user only, not from setChecked(), so SetAutoCheck() can load the
    // switch without writing the setting back.
    connect(m_pAutoCheck, &QCheckBox::clicked, this, &CUpdateCheckDialog::OnAutoUpdateCheck);
    connect(link, &QLabel::linkActivated, this, [this](const QString&) {
        if (m_onWhatsNew)
            m_onWhatsNew();
    });
    m_pCancel->setFocus();
}

void CUpdateCheckDialog::SetMessage(const QString& text)
{
    // replace() changes the string in place, hence the copy. "a\r\nb" is shown as "a\nb", and
    // Message() returns that form.
    QString shown = text;
    m_pMessage->setText(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

QString CUpdateCheckDialog::Message() const
{
    return m_pMessage->text();
}

void CUpdateCheckDialog::ShowProgress(bool show)
{
    m_pProgress->setVisible(show);
}

void CUpdateCheckDialog::SetAutoCheck(bool on)
{
    m_pAutoCheck->setChecked(on);
}

void CUpdateCheckDialog::OnCancel()
{
    // The flag is cleared before the callback, so the callback already sees the check as stopped,
    // and a second Cancel does not call it again. Escape and the title bar's close button also
    // arrive here, through reject().
    const bool wasRunning = m_bRunning;
    m_bRunning = false;
    if (wasRunning && m_onCancel)
        m_onCancel();
    m_pCancel->setEnabled(false);
    // done() is called directly because reject() is overridden to call OnCancel() and would
    // recurse.
    QDialog::done(QDialog::Rejected);
}

void CUpdateCheckDialog::OnOK()
{
    m_bRunning = false;
    QDialog::done(QDialog::Accepted);
}

void CUpdateCheckDialog::OnUpdateNow()
{
    // Set before done(), whose signals may lead a listener to read it.
    m_bUpdateRequested = true;
    m_bRunning = false;
    QDialog::done(QDialog::Accepted);
}

void CUpdateCheckDialog::OnAutoUpdateCheck()
{
    CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("AutoUpdateCheck"), m_pAutoCheck->isChecked() ? 1 : 0);
}
