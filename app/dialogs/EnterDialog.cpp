/*
 * Asks the user for a text, in one dialog on a single line and in the other over several. Both
 * static Run methods keep the same contract: the caller's string is the initial value and is
 * overwritten only on OK, which returns true, while any other ending returns false and leaves it
 * alone. The second dialog can also replace its text with one stored in the profile under the
 * value name it was given; an empty name turns that off.
 */
#include "app/dialogs/EnterDialog.h"

#include "widgets/DialogControls.h"
#include "platform/Profile.h"
#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"
#include "widgets/QVEdit.h"
#include "widgets/SizeBox.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

CEnterDialog::CEnterDialog(const QString& prompt, const QString& value, QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Enter"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(prompt, this);
    label->setObjectName(QString::number(IDC_PROMPT));
    // A prompt with characters such as "<" is shown as written, not read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    m_pValue = new QLineEdit(value, this);
    m_pValue->setObjectName(QString::number(IDC_VALUE));
    m_pValue->setMinimumWidth(260);
    layout->addWidget(m_pValue);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The value is selected whole and has the focus.
    m_pValue->selectAll();
    m_pValue->setFocus();
}

QString CEnterDialog::Value() const
{
    return m_pValue->text();
}

bool CEnterDialog::Run(const QString& prompt, QString& value, QWidget* parent)
{
    CEnterDialog dialog(prompt, value, parent);
    if (RunModalDialog(dialog) != QDialog::Accepted)
        return false;
    value = dialog.Value();
    return true;
}

// ---- Enter Text ----

CEnterTextDialog::CEnterTextDialog(const QString& subtitle, const QString& valueName, const QString& text,
                                   QWidget* parent)
    : QDialog(parent), m_strValueName(valueName)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(subtitle.isEmpty() ? QStringLiteral("Enter Text") : QStringLiteral("Enter Text - ") + subtitle);
    resize(400, 240);
    m_pEdit = new CQVEdit(this);
    m_pEdit->setObjectName(QString::number(IDC_TEXT));
    // In the initial 400 by 240 this leaves a margin of 10 on either side, and 12 between the
    // edit, which ends at 10 + 180 = 190, and the buttons at 202.
    m_pEdit->setGeometry(10, 10, 380, 180);
    m_pEdit->setPlainText(text);
    // Buttons are 86 wide and start 94 apart, at 14, 108, 202 and 296, so the gaps are 8 and the
    // row ends at 382, inside the width of 400.
    const auto button = [this](int id, const QString& label, int x) {
        return MakeDialogButton(*this, id, label, QRect(x, 202, 86, 25));
    };
    QPushButton* ok = button(1, QStringLiteral("OK"), 14);
    QPushButton* recent = button(IDC_RECENT, QStringLiteral("&Recent Text"), 108);
    QPushButton* cancel = button(2, QStringLiteral("Cancel"), 202);
    QPushButton* help = button(ID_HELP, QStringLiteral("&Help"), 296);
    recent->setEnabled(!valueName.isEmpty());
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(recent, &QPushButton::clicked, this, &CEnterTextDialog::OnRecentText);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { Kit::ShowHelp(0x20000 + IDD); });

    new CSizeBox(*this,
                 {{IDC_TEXT, CSizeBox::SB_FILL},
                  {1, CSizeBox::SB_CENTRED},
                  {IDC_RECENT, CSizeBox::SB_CENTRED},
                  {2, CSizeBox::SB_CENTRED},
                  {ID_HELP, CSizeBox::SB_CENTRED}},
                 QStringLiteral("EnterTextDialog"), true);
    // The caret at the end of the text, the edit focused.
    m_pEdit->moveCursor(QTextCursor::End);
    m_pEdit->setFocus();
}

QString CEnterTextDialog::Text() const
{
    return m_pEdit->toPlainText();
}

void CEnterTextDialog::OnRecentText()
{
    // Covers a call that does not come from the button, which is disabled when the name is empty.
    if (m_strValueName.isEmpty())
        return;
    // Replaces the whole text of the edit instead of inserting at the caret. The profile is only
    // read: neither this method nor OK writes the entered text back to it.
    m_pEdit->setPlainText(CProfile::GetString(QStringLiteral("HandRecordTitles"), m_strValueName));
    m_pEdit->moveCursor(QTextCursor::End);
    m_pEdit->setFocus();
}

bool CEnterTextDialog::Run(const QString& subtitle, const QString& valueName, QString& text, QWidget* parent)
{
    CEnterTextDialog dialog(subtitle, valueName, text, parent);
    if (RunModalDialog(dialog) != QDialog::Accepted)
        return false;
    text = dialog.Text();
    return true;
}
