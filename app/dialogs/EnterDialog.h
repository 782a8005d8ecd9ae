#pragma once
// The two entry dialogs. Enter: a prompt and one value, as Debug > Page
// Width asks for a width. Enter Text: a resizable multi-line text, as the
// hand-record titles ask for their title-box and last-page texts, with the
// text last used ready behind Recent Text. OK gives the text typed.

#include <QtWidgets/QDialog>

class CQVEdit;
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

class CEnterTextDialog : public QDialog
{
public:
    enum : int { IDD = 233, IDC_TEXT = 1290, IDC_RECENT = 1356, ID_HELP = 57670 };

    // The subtitle follows the caption ("Enter Text - Title Box"); the value
    // name is the remembered text's in the section HandRecordTitles (empty:
    // none is offered).
    CEnterTextDialog(const QString& subtitle, const QString& valueName, const QString& text, QWidget* parent);
    QString Text() const;
    CQVEdit& Edit() const { return *m_pEdit; }

    // Recent Text: the remembered text, the caret at its end.
    void OnRecentText();

    // Runs the dialog through the modal runner; true on OK, with the text.
    static bool Run(const QString& subtitle, const QString& valueName, QString& text, QWidget* parent);

private:
    QString m_strValueName;
    CQVEdit* m_pEdit = nullptr;
};
