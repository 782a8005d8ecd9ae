#include "app/GibWindow.h"

#include "app/Help.h"
#include "app/MainFrame.h"
#include "app/QuorvelApp.h"
#include "app/UpdateCheck.h"

#include <QtGui/QCloseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

// The dialog itself: Esc, the Stop button and the window's close button
// only ask the run to stop; the run closes the window when it has ended.
class CGibRunDialog : public QDialog
{
public:
    CGibRunDialog(CGibDialog& dialog, QWidget* owner) : QDialog(owner), m_dialog(dialog) {}

    void reject() override { m_dialog.OnStop(); }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        m_dialog.OnStop();
        event->ignore();
    }

private:
    CGibDialog& m_dialog;
};

} // namespace

CGibWindow::CGibWindow(CGibDialog& dialog, CMainFrame& frame) : m_dialog(dialog), m_pFrame(&frame)
{
    auto* window = new CGibRunDialog(dialog, &frame);
    m_pWindow = window;
    window->setObjectName(QStringLiteral("GibDialog"));
    window->setWindowTitle(QStringLiteral("GIB"));
    SetHelpContext(*window, DialogHelpContext(IDD));
    // The main window takes no input while the run goes on; the run pumps
    // events itself, so the window shows without a modal loop of its own.
    window->setWindowModality(Qt::WindowModal);

    auto* layout = new QVBoxLayout(window);
    m_pStatus = new QLabel(window);
    m_pStatus->setObjectName(QStringLiteral("GibStatus"));
    // GIB's own lines (its version among them) are shown as they stand.
    m_pStatus->setTextFormat(Qt::PlainText);
    m_pStatus->setMinimumWidth(280);
    layout->addWidget(m_pStatus);
    // An engine older than 6.2 shows the link to its update.
    const QString address = GetWebsiteAddress(IDS_GIB_UPDATE_URL);
    m_pUpdate = new QLabel(QStringLiteral("GIB update recommended: <a href=\"%1\">%1</a>").arg(address.toHtmlEscaped()),
                           window);
    m_pUpdate->setObjectName(QStringLiteral("GibUpdateLink"));
    m_pUpdate->setTextFormat(Qt::RichText);
    m_pUpdate->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QObject::connect(m_pUpdate, &QLabel::linkActivated, window, [address] { theApp.OpenUrl(address); });
    m_pUpdate->hide();
    layout->addWidget(m_pUpdate);
    m_pProgress = new QProgressBar(window);
    m_pProgress->setObjectName(QStringLiteral("GibProgress"));
    m_pProgress->setRange(0, 104);
    m_pProgress->setValue(0);
    m_pProgress->setTextVisible(false);
    layout->addWidget(m_pProgress);
    m_pLowPriority = new QCheckBox(QStringLiteral("Run GIB below normal CPU priority"), window);
    m_pLowPriority->setObjectName(QStringLiteral("GibLowPriority"));
    layout->addWidget(m_pLowPriority);
    QObject::connect(m_pLowPriority, &QCheckBox::toggled, window, [&dialog](bool checked) { dialog.OnLowPriority(checked); });
    auto* buttons = new QDialogButtonBox(window);
    QPushButton* stop = buttons->addButton(QStringLiteral("Stop"), QDialogButtonBox::RejectRole);
    stop->setObjectName(QStringLiteral("GibStop"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, [&dialog] { dialog.OnStop(); });
    layout->addWidget(buttons);

    frame.BeginHold([&dialog] { dialog.OnStop(); });
    // At the owner's top-left corner, never above or left of its screen's
    // work area.
    QPoint corner = frame.frameGeometry().topLeft();
    if (const QScreen* screen = frame.screen()) {
        const QRect area = screen->availableGeometry();
        corner = QPoint(std::max(corner.x(), area.left()), std::max(corner.y(), area.top()));
    }
    window->move(corner);
    window->show();
    stop->setFocus();
}

CGibWindow::~CGibWindow()
{
    Close();
}

void CGibWindow::SetStatus(const QString& text)
{
    if (m_pWindow)
        m_pStatus->setText(text);
}

void CGibWindow::ShowUpdateLink()
{
    if (m_pWindow)
        m_pUpdate->show();
}

void CGibWindow::SetProgress(int position)
{
    if (m_pWindow)
        m_pProgress->setValue(std::clamp(position, 0, 104));
}

void CGibWindow::SetLowPriorityChecked(bool checked)
{
    if (!m_pWindow)
        return;
    const QSignalBlocker blocker(m_pLowPriority);
    m_pLowPriority->setChecked(checked);
}

void CGibWindow::Close()
{
    if (m_bClosed)
        return;
    m_bClosed = true;
    delete m_pWindow.data();
    // The owner takes input again and gets the focus back.
    if (m_pFrame)
        m_pFrame->EndHold();
}

void InstallGibWindow(CMainFrame* frame)
{
    if (!frame) {
        CGibDialog::SetWindowFactory({});
        return;
    }
    CGibDialog::SetWindowFactory([owner = QPointer<CMainFrame>(frame)](CGibDialog& dialog, const QString&)
                                     -> std::unique_ptr<CGibDialogWindow> {
        if (!owner)
            return nullptr;
        return std::make_unique<CGibWindow>(dialog, *owner);
    });
}
