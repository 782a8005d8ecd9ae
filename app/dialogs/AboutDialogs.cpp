/*
 * Builds the About box and the splash window in code, both from a version title passed in by the
 * caller and an icon drawn from the program's SVG resource. The About box sends its link to a
 * callback the application may set and its credits button to the help. The splash window keeps
 * pointers to its two labels, so that the progress line can be changed and painted while start-up
 * runs no event loop. The labels that show version and progress, like the link and the credits
 * button, carry their control ids as object names.
 */
#include "app/dialogs/AboutDialogs.h"

#include "widgets/KitServices.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>
#include <QtSvg/QSvgRenderer>

namespace {

// The program's icon as the windows show it, drawn from its SVG.
QLabel* MakeIcon(QWidget* parent)
{
    auto* icon = new QLabel(parent);
    const qreal ratio = parent->devicePixelRatioF();
    // The size is in device pixels: at a ratio of 1.5 the pixmap is 72 by 72. The ratio set after
    // the drawing makes the label lay it out as 48 by 48 again.
    QPixmap pixmap(QSize(48, 48) * ratio);
    // A new pixmap holds undefined pixels. After the fill, an icon that cannot be loaded leaves an
    // empty space of the same size.
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/icons/quorvel.svg"));
    if (renderer.isValid()) {
        QPainter painter(&pixmap);
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(ratio);
    icon->setPixmap(pixmap);
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return icon;
}

} // namespace

// ---- About box ----

CAboutDlg::CAboutDlg(const QString& versionTitle, QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("About Quorvel"));
    auto* outer = new QHBoxLayout(this);
    outer->addWidget(MakeIcon(this), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    auto* version = new QLabel(versionTitle, this);
    version->setObjectName(QString::number(IDC_VERSION));
    version->setTextFormat(Qt::PlainText);
    column->addWidget(version);
    auto* notice = new QLabel(QStringLiteral("Copyright \u00A9 Orvenna. All rights reserved."), this);
    notice->setTextFormat(Qt::PlainText);
    column->addWidget(notice);
    // The target is a bare "#": a label does not open links by itself unless told to, so the click
    // arrives as linkActivated and the handler decides what to open.
    auto* website = new QLabel(QStringLiteral("<a href=\"#\">Visit the Quorvel website</a>"), this);
    website->setObjectName(QString::number(IDC_WEBSITE));
    website->setTextFormat(Qt::RichText);
    website->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    website->setFocusPolicy(Qt::StrongFocus);
    connect(website, &QLabel::linkActivated, this, [this](const QString&) { OnClickWebsite(); });
    column->addWidget(website);
    column->addStretch(1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    QPushButton* credits = buttons->addButton(QStringLiteral("&Software Credits"), QDialogButtonBox::ActionRole);
    credits->setObjectName(QString::number(IDC_SOFTWARE_CREDITS));
    // Push buttons in a dialog are auto-default unless told otherwise; without this, Enter could
    // go to the credits instead of OK.
    credits->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(credits, &QPushButton::clicked, this, &CAboutDlg::OnSoftwareCredits);
    column->addWidget(buttons);
    outer->addLayout(column, 1);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
}

void CAboutDlg::OnClickWebsite()
{
    // Calling an empty std::function throws, so without a callback the click does nothing.
    if (m_openWebsite)
        m_openWebsite();
}

void CAboutDlg::OnSoftwareCredits()
{
    Kit::ShowHelp(kCreditsHelpContext);
}

// ---- Splash window ----

CSplashDialog::CSplashDialog(const QString& versionTitle, const QString& progress, QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Quorvel"));
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(16, 16, 24, 16);
    layout->addWidget(MakeIcon(frame));
    auto* column = new QVBoxLayout;
    m_pVersion = new QLabel(versionTitle, frame);
    m_pVersion->setObjectName(QString::number(IDC_VERSION));
    m_pVersion->setTextFormat(Qt::PlainText);
    QFont bold = m_pVersion->font();
    bold.setBold(true);
    m_pVersion->setFont(bold);
    column->addWidget(m_pVersion);
    m_pProgress = new QLabel(progress, frame);
    m_pProgress->setObjectName(QString::number(IDC_PROGRESS));
    m_pProgress->setTextFormat(Qt::PlainText);
    m_pProgress->setMinimumWidth(260);
    column->addWidget(m_pProgress);
    layout->addLayout(column, 1);
    // The window needs its final size before it is centred, as the rectangle below is taken from
    // it.
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect area = rect();
        area.moveCenter(screen->availableGeometry().center());
        move(area.topLeft());
    }
}

void CSplashDialog::SetProgressText(const QString& text)
{
    m_pProgress->setText(text);
    // setText merely queues a paint, which would wait for the event loop; repaint draws before it
    // returns. A hidden window shows the new text when it appears.
    if (isVisible())
        repaint();
}

QString CSplashDialog::ProgressText() const
{
    return m_pProgress->text();
}

QString CSplashDialog::VersionText() const
{
    return m_pVersion->text();
}
