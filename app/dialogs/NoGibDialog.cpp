/*
 * Builds and shows the modal "GIB Not Found" message. InstallNoGibWindow registers a runner with
 * CNoGibDialog; when GIB reports a missing folder through it, the runner builds a CNoGibWindow
 * from the dialog's two texts, beeps and waits until the window is closed.
 */
#include "app/dialogs/NoGibDialog.h"

#include "platform/Reporter.h"
#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"

#include <QtCore/QPointer>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

// Both texts are copied into labels here, so the window keeps no reference to the dialog
// afterwards.
CNoGibWindow::CNoGibWindow(const CNoGibDialog& dialog, QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("GIB Not Found"));
    m_pIcon = new QLabel(this);
    m_pIcon->setObjectName(QString::number(IDC_ICON));
    m_pIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    // The folder comes from the settings: shown as it stands.
    m_pMessage = new QLabel(dialog.m_strMessage, this);
    m_pMessage->setObjectName(QString::number(IDC_MESSAGE));
    m_pMessage->setTextFormat(Qt::PlainText);
    m_pMessage->setWordWrap(true);
    QString explanation = dialog.m_strExplanation;
    // Each Windows line end becomes a single newline, so no carriage return reaches the label.
    explanation.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_pExplanation = new QLabel(explanation, this);
    m_pExplanation->setObjectName(QString::number(IDC_EXPLANATION));
    m_pExplanation->setTextFormat(Qt::PlainText);
    m_pExplanation->setWordWrap(true);
    m_pExplanation->setMinimumWidth(340);

    auto* texts = new QVBoxLayout;
    texts->addWidget(m_pMessage);
    texts->addWidget(m_pExplanation);
    auto* top = new QHBoxLayout;
    top->addWidget(m_pIcon, 0, Qt::AlignTop);
    top->addLayout(texts, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    auto* help = new QPushButton(QStringLiteral("&Help"), this);
    help->setObjectName(QString::number(IDC_HELP));
    // Without auto-default, Enter still means OK while Help has the focus.
    help->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Help leaves the window open. The topic is 0x20000 plus the dialog id: 0x20000 + 167 =
    // 0x200A7.
    connect(help, &QPushButton::clicked, this, [] { Kit::ShowHelp(0x20000 + IDD); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(help);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
}

void InstallNoGibWindow(QWidget* parent)
{
    if (!parent) {
        CNoGibDialog::SetRunner({});
        return;
    }
    // The QPointer turns null if the parent is destroyed first; the window then opens without an
    // owner.
    CNoGibDialog::SetRunner([owner = QPointer<QWidget>(parent)](CNoGibDialog& dialog) {
        CNoGibWindow window(dialog, owner);
        // The error sound, once, as the window opens.
        Kit::Beep();
        RunModalDialog(window);
        // The caller gets IDOK however the window was closed.
        return int(IDOK);
    });
}
