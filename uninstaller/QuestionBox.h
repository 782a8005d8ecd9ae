#pragma once
// The windows of qvuninstall on a display: the question asked while copies
// of the program run, and the completion message.

#include "uninstaller/Uninstaller.h"

#include <QtCore/QString>

#include <memory>

class QDialog;
class QPushButton;

// The question about running copies: the text, a question icon, and the
// buttons Cancel, Try Again and Continue from left to right, Try Again the
// default. Closing the window answers Cancel.
class CRunningCopiesBox
{
public:
    explicit CRunningCopiesBox(const QString& text);
    ~CRunningCopiesBox();
    CRunningCopiesBox(const CRunningCopiesBox&) = delete;
    CRunningCopiesBox& operator=(const CRunningCopiesBox&) = delete;

    QDialog* Window() const { return m_pWindow.get(); }
    // The button of an answer (UNINSTALL_CANCEL, _TRY_AGAIN, _CONTINUE).
    QPushButton* Button(int answer) const;
    // The answer once the window closed.
    int Answer() const;
    // Shows the window and waits for the answer.
    int Ask();

private:
    std::unique_ptr<QDialog> m_pWindow;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pTryAgain = nullptr;
    QPushButton* m_pContinue = nullptr;
    int m_nAnswer = UNINSTALL_CANCEL;
};

// The completion message.
void ShowCompletion(const QString& text);

// The text as a window shows it: CR LF line ends become LF.
QString ForScreen(QString text);
