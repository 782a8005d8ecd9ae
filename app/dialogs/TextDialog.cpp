/*
 * Runs a read-only text viewer as a modal dialog and supplies the fixed-pitch font for text
 * windows. RunTextDialog fills the dialog's public members, and InitDialog then moves them into
 * the controls once, so they must be set before it runs. The text is kept with CR LF line ends in
 * the member, but is given to the edit with plain LF, which is also how GetLines splits it.
 */
#include "app/dialogs/TextDialog.h"

#include "widgets/DialogControls.h"
#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"
#include "widgets/SizeBox.h"

#include <QtCore/QStringList>
#include <QtGui/QFontDatabase>
#include <QtGui/QKeyEvent>
#include <QtGui/QTextCursor>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace {

constexpr int kWidth = 520;
constexpr int kHeight = 360;


} // namespace

QFont DialogMonospaceFont()
{
    // The first family installed wins. The fallback below has its size and weight overwritten,
    // because the desktop's font brings its own.
    for (const char* face : {"Courier New", "Courier"}) {
        if (QFontDatabase::hasFamily(QString::fromLatin1(face))) {
            QFont font(QString::fromLatin1(face), 8);
            font.setStyleHint(QFont::TypeWriter);
            font.setFixedPitch(true);
            return font;
        }
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(8);
    font.setWeight(QFont::Normal);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

CTextDialog::CTextDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Dialog"));
    resize(kWidth, kHeight);
    m_pEdit = new QPlainTextEdit(this);
    m_pEdit->setObjectName(QString::number(IDC_TEXT));
    m_pEdit->setReadOnly(true);
    m_pEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Read-only, yet the caret moves and text can be selected and copied.
    m_pEdit->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    m_pEdit->setGeometry(10, 10, kWidth - 20, kHeight - 55);
    // The two 80-wide buttons lie evenly about the middle: OK spans 170 to 250 and Help 270 to
    // 350, around 260.
    QPushButton* ok = MakeDialogButton(*this, 1, QStringLiteral("OK"), QRect(kWidth / 2 - 90, kHeight - 35, 80, 25));
    ok->setDefault(true);
    QPushButton* help = MakeDialogButton(*this, ID_HELP, QStringLiteral("&Help"), QRect(kWidth / 2 + 10, kHeight - 35, 80, 25));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(help, &QPushButton::clicked, this, [this] { OnHelp(); });
}

// Turns "a\nb\r\nc\rd" into three CR LF pairs between the letters. An LF followed by a CR is two
// lone characters and so becomes two line ends.
QString CTextDialog::NormalizeLineEnds(const QString& text)
{
    QString result;
    result.reserve(text.size() + text.size() / 16);
    bool changed = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            result += c;
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                // The LF of a pair is consumed together with its CR; left for the next round, it
                // would count as a lone one and get a second CR.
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
    // With nothing changed the original string is returned, which shares its data, and the built
    // copy is dropped.
    return changed ? result : text;
}

void CTextDialog::InitDialog()
{
    // RunTextDialog calls this and showEvent calls it again. Without the flag a second size box
    // would be attached and the caret reset at each show.
    if (m_bInitialized)
        return;
    m_bInitialized = true;
    m_strText = NormalizeLineEnds(m_strText);
    if (!m_strCaption.isEmpty())
        setWindowTitle(m_strCaption);
    // Resizable, remembered under the caption.
    new CSizeBox(*this, {{IDC_TEXT, CSizeBox::SB_FILL}, {1, CSizeBox::SB_CENTRED}, {ID_HELP, CSizeBox::SB_CENTRED}},
                 m_strCaption, true);
    if (m_bFixedPitch)
        m_pEdit->setFont(DialogMonospaceFont());
    // The edit holds lines; the CR LF pairs are the text's line ends.
    QString shown = m_strText;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_pEdit->setPlainText(shown);
    // The caret at the end of the text, the edit focused.
    m_pEdit->moveCursor(QTextCursor::End);
    m_pEdit->setFocus(Qt::OtherFocusReason);
}

// An empty text gives one empty line, and a text ending in a line end gives an empty last entry:
// "a\nb\n" has three.
QStringList CTextDialog::GetLines() const
{
    return m_pEdit->toPlainText().split(QLatin1Char('\n'));
}

// The controls are filled before the base class handles the event, so a dialog shown without
// RunTextDialog has its text too.
void CTextDialog::showEvent(QShowEvent* event)
{
    InitDialog();
    QDialog::showEvent(event);
}

void CTextDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        OnHelp();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CTextDialog::OnHelp()
{
    Kit::ShowHelp(m_nHelpContext);
}

int RunTextDialog(QWidget* parent, const QString& caption, const QString& text, bool fixedPitch)
{
    // Reports laid out in columns (the deal statistics, GIB's log) line up
    // only in a fixed-pitch font, whoever shows them.
    static const QStringList kColumnReports = {QStringLiteral("Deal Set Statistics"), QStringLiteral("GIB Log")};
    CTextDialog dialog(parent);
    dialog.m_strCaption = caption;
    dialog.m_strText = text;
    // A listed caption forces the fixed pitch even if the caller passed false. The comparison is
    // exact, including case.
    dialog.m_bFixedPitch = fixedPitch || kColumnReports.contains(caption);
    // The members must all be set by now, since the call made later by showEvent returns at once
    // and would ignore changes.
    dialog.InitDialog();
    return RunModalDialog(dialog);
}
