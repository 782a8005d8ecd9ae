#pragma once
// The Enter dialog: a prompt and one value, as Debug > Page Width asks for
// a width. OK gives the value typed.

#include <QtWidgets/QDialog>

class QLabel;
class QLineEdit;

class CEnterDialog : public QDialog
{
public:
    enum : int { IDD = 197, IDC_PROMPT = 1222, IDC_VALUE = 1223 };

    CEnterDialog(const QString& prompt, const QString& value, QWidget* parent);
    QString Value() const;
    QLineEdit& Edit() const { return *m_pValue; }

    // Runs the dialog through the modal runner; true on OK, with the value.
    static bool Run(const QString& prompt, QString& value, QWidget* parent);

private:
    QLineEdit* m_pValue = nullptr;
};
