#pragma once
// The push buttons of the program's dialogs: named by their control id
// ("1" OK, "2" Cancel, "57670" Help), placed as the dialog's template places
// them, and never the default merely for having the focus.

#include <QtCore/QRect>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPushButton>

inline QPushButton* MakeDialogButton(QDialog& dialog, int id, const QString& text, const QRect& rect)
{
    auto* button = new QPushButton(text, &dialog);
    button->setObjectName(QString::number(id));
    button->setGeometry(rect);
    button->setAutoDefault(false);
    return button;
}
