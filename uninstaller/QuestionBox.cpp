/*
 * Builds the uninstaller's two modal windows from text that the uninstall code composes. The
 * question box makes its widgets once, in the constructor; each button's click stores its answer
 * and closes the window, and Ask runs the window and hands that stored answer back. Both windows
 * stay on top of others and pass their text through ForScreen first.
 */
#include "uninstaller/QuestionBox.h"

#include "uninstaller/Uninstaller.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>

namespace {

const QString kTitle = QStringLiteral("Uninstall - Quorvel");

} // namespace

// Replaces pairs only, so "a\r\n\r\nb" becomes "a\n\nb" and a lone CR stays.
QString ForScreen(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

CRunningCopiesBox::CRunningCopiesBox(const QString& text) : m_pWindow(std::make_unique<QDialog>())
{
    // A window of its own rather than a message box: a message box places
    // its buttons by role in the desktop's order, and this question's
    // buttons keep theirs everywhere.
    QDialog* window = m_pWindow.get();
    window->setWindowTitle(kTitle);
    window->setWindowFlag(Qt::WindowStaysOnTopHint);

    auto* icon = new QLabel(window);
    const int size = window->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, window);
    icon->setPixmap(window->style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, window).pixmap(size));
    icon->setAlignment(Qt::AlignTop);
    auto* label = new QLabel(ForScreen(text), window);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* message = new QHBoxLayout;
    message->addWidget(icon);
    message->addWidget(label, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The array's order is the order on screen. Each entry points at the member to fill, so Button
    // can find the widget later.
    const struct {
        QPushButton** button;
        QString text;
        int answer;
    } row[] = {
        {&m_pCancel, QStringLiteral("Cancel"), UNINSTALL_CANCEL},
        {&m_pTryAgain, QStringLiteral("&Try Again"), UNINSTALL_TRY_AGAIN},
        {&m_pContinue, QStringLiteral("C&ontinue"), UNINSTALL_CONTINUE},
    };
    for (const auto& r : row) {
        *r.button = new QPushButton(r.text, window);
        buttons->addWidget(*r.button);
        // The answer is captured by value because the array is gone by the time of a click.
        // accept() does not emit rejected, so the handler below leaves this answer alone.
        QObject::connect(*r.button, &QPushButton::clicked, window, [this, window, answer = r.answer] {
            m_nAnswer = answer;
            window->accept();
        });
    }
    m_pTryAgain->setDefault(true);
    // A dialog's push button becomes the default while it has focus, so Cancel, first in tab
    // order, could otherwise take Return.
    m_pTryAgain->setFocus();
    auto* layout = new QVBoxLayout(window);
    layout->addLayout(message);
    layout->addSpacing(window->style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing));
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Escape and the window's close button reject the window: Cancel.
    QObject::connect(window, &QDialog::rejected, window, [this] { m_nAnswer = UNINSTALL_CANCEL; });
}

CRunningCopiesBox::~CRunningCopiesBox() = default;

QPushButton* CRunningCopiesBox::Button(int answer) const
{
    switch (answer) {
    case UNINSTALL_CANCEL:
        return m_pCancel;
    case UNINSTALL_TRY_AGAIN:
        return m_pTryAgain;
    case UNINSTALL_CONTINUE:
        return m_pContinue;
    }
    // Any other value has no button, so callers must expect null.
    return nullptr;
}

int CRunningCopiesBox::Answer() const
{
    return m_nAnswer;
}

int CRunningCopiesBox::Ask()
{
    m_pWindow->exec();
    return Answer();
}

void ShowCompletion(const QString& text)
{
    // Trimming drops the line end that closes the message, which would show as an empty last line.
    QMessageBox box(QMessageBox::Information, kTitle, ForScreen(text).trimmed());
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
}
