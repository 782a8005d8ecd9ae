#pragma once
// "GIB Not Found": the folder that was searched and what to do about it,
// with the error icon and one beep; modal.

#include "engines/GibBidPlay.h"

#include <QtWidgets/QDialog>

class QLabel;

class CNoGibWindow : public QDialog
{
public:
    enum : int { IDD = 167, IDC_MESSAGE = 1056, IDC_EXPLANATION = 1108, IDC_ICON = 32513, IDC_HELP = 9 };

    CNoGibWindow(const CNoGibDialog& dialog, QWidget* parent);

    QLabel* Icon() const { return m_pIcon; }
    QLabel* Message() const { return m_pMessage; }
    QLabel* Explanation() const { return m_pExplanation; }

private:
    QLabel* m_pIcon = nullptr;
    QLabel* m_pMessage = nullptr;
    QLabel* m_pExplanation = nullptr;
};

// GIB commands show the window over the parent from now on; null removes it
// (the message then goes to the reporter).
void InstallNoGibWindow(QWidget* parent);
