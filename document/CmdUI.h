#pragma once
// The state an update handler gives a command: enabled, checked and, for a
// menu item, its text. The app copies it onto the QAction; tests read it.

#include <QtCore/QString>

class CCmdUI
{
public:
    CCmdUI() = default;
    explicit CCmdUI(int id, bool isMenuItem = false, const QString& text = QString())
        : m_nID(id), m_bIsMenuItem(isMenuItem), m_strText(text)
    {
    }

    void Enable(bool enabled = true) { m_bEnabled = enabled; }
    void SetCheck(int check = 1) { m_nCheck = check; }
    void SetText(const QString& text) { m_strText = text; }

    int m_nID = 0;
    bool m_bIsMenuItem = false;
    QString m_strText;          // the item's text (menu items only)
    bool m_bEnabled = false;
    int m_nCheck = 0;
};

// An undo label from a menu item's text: the text before the accelerator,
// without "..." and with the mnemonic marks taken out ("&&" stays one "&").
QString MenuLabel(const QString& menuText);
