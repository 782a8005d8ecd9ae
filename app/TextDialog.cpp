/*
 * Shows a text in a read-only edit and keeps the window's place in the profile section named by
 * its caption. RunTextDialog sets the public members and calls InitDialog, which moves them into
 * the controls; showEvent calls it again for dialogs shown another way, and the second call does
 * nothing. InitDialog restores the rectangle that done stored at the last closing. The Help button
 * and F1 both end in one handler shared by all these dialogs.
 */
#include "app/TextDialog.h"

#include "widgets/DialogRunner.h"
#include "platform/Profile.h"

#include <QtCore/QStringList>
#include <QtGui/QFontDatabase>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtGui/QTextCursor>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

const QString kWindowRect = QStringLiteral("WindowRect");

// A static inside the function is made at first use, so the handler can be set at any time,
// regardless of the order in which files initialize their globals.
std::function<void(int)>& HelpHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

// "left:right:top:bottom", the order the other resizable dialogs store.
QString FormatWindowRect(const QRect& rect)
{
    // Right and bottom are one past the last pixel, unlike QRect::right() and bottom(). A
    // rectangle at 100,50 of 520 by 360 gives "100:620:50:410".
    return QStringLiteral("%1:%2:%3:%4")
        .arg(rect.left())
        .arg(rect.left() + rect.width())
        .arg(rect.top())
        .arg(rect.top() + rect.height());
}

// Takes exactly four whole numbers, blanks around them allowed; on false the caller's rectangle is
// left untouched.
bool ParseWindowRect(const QString& text, QRect& rect)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 4)
        return false;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    // Undoes FormatWindowRect: "100:620:50:410" gives 620 - 100 = 520 wide and 410 - 50 = 360
    // high.
    const int width = values[1] - values[0];
    const int height = values[3] - values[2];
    // Empty, reversed or absurdly large rectangles are refused, so a damaged value leaves the
    // dialog at its default size.
    if (width <= 0 || height <= 0 || width > 20000 || height > 20000)
        return false;
    rect = QRect(values[0], values[2], width, height);
    return true;
}

} // namespace

CTextDialog::CTextDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Dialog"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    m_pEdit = new QPlainTextEdit(this);
    m_pEdit->setReadOnly(true);
    m_pEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Read-only, yet the caret moves and text can be selected and copied.
    m_pEdit->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    layout->addWidget(m_pEdit, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] { OnHelp(); });
    layout->addWidget(buttons);
    resize(520, 360);
}

void CTextDialog::SetHelpHandler(std::function<void(int)> handler)
{
    HelpHandler() = std::move(handler);
}

QString CTextDialog::NormalizeLineEnds(const QString& text)
{
    QString result;
    // Room for one added character in every 16; a text with more lone line ends just makes the
    // string grow.
    result.reserve(text.size() + text.size() / 16);
    bool changed = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            result += c;
            // A complete pair is copied whole and its LF skipped, or the next round would take it
            // for a lone one. "a\rb\r\n" becomes "a\r\nb\r\n".
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                result += text[++i];
            } else {
                result += u'\n';
                changed = true;
            }
        } else if (c == u'\n') {
            result += u'\r';
            result += c;
            changed = true;
        } else {
            result += c;
        }
    }
    return changed ? result : text;
}

void CTextDialog::InitDialog()
{
    // A second run would set the text again and move a window the user may have placed by now.
    if (m_bInitialized)
        return;
    m_bInitialized = true;
    m_strText = NormalizeLineEnds(m_strText);
    if (!m_strCaption.isEmpty())
        setWindowTitle(m_strCaption);
    if (m_bFixedPitch) {
        QFont font = m_strMonospaceFace.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                                                  : QFont(m_strMonospaceFace);
        font.setPointSize(8);
        font.setWeight(QFont::Normal);
        font.setFixedPitch(true);
        font.setStyleHint(QFont::TypeWriter);
        m_pEdit->setFont(font);
    }
    // The edit holds lines; the CR LF pairs are the text's line ends.
    QString shown = m_strText;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_pEdit->setPlainText(shown);
    // The caret at the end of the text, the edit focused.
    m_pEdit->moveCursor(QTextCursor::End);
    m_pEdit->setFocus(Qt::OtherFocusReason);
    // The size and position the dialog of this caption had last.
    QRect saved;
    if (!m_strCaption.isEmpty() && ParseWindowRect(CProfile::GetString(m_strCaption, kWindowRect), saved)) {
        const QScreen* screen = this->screen();
        // A place on a screen that is no longer connected is dropped; overlapping the desktop in
        // part is enough to be used. Without a screen to ask, the rectangle is taken as it is.
        if (!screen || screen->availableVirtualGeometry().intersects(saved))
            setGeometry(saved);
    }
}

QStringList CTextDialog::GetLines() const
{
    return m_pEdit->toPlainText().split(QLatin1Char('\n'));
}

void CTextDialog::showEvent(QShowEvent* event)
{
    InitDialog();
    QDialog::showEvent(event);
}

void CTextDialog::done(int result)
{
    // Stored before QDialog::done, which hides the dialog and would make the isVisible test fail.
    // A dialog that was never shown or has no caption stores nothing.
    if (m_bInitialized && isVisible() && !m_strCaption.isEmpty())
        CProfile::WriteString(m_strCaption, kWindowRect, FormatWindowRect(geometry()));
    QDialog::done(result);
}

void CTextDialog::keyPressEvent(QKeyEvent* event)
{
    // Only F1 without modifiers; other keys, such as Escape, keep what QDialog does with them.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        OnHelp();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CTextDialog::OnHelp()
{
    // The condition tests whether a function is set, so without a handler Help does nothing.
    if (const std::function<void(int)>& handler = HelpHandler())
        handler(m_nHelpContext);
}

int RunTextDialog(QWidget* parent, const QString& caption, const QString& text, bool fixedPitch,
                  const QString& monospaceFace)
{
    CTextDialog dialog(parent);
    dialog.m_strCaption = caption;
    dialog.m_strText = text;
    dialog.m_bFixedPitch = fixedPitch;
    dialog.m_strMonospaceFace = monospaceFace;
    dialog.InitDialog();
    return RunModalDialog(dialog);
}
