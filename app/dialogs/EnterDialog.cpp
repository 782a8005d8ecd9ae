#include "app/dialogs/EnterDialog.h"

#include "widgets/DialogRunner.h"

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
