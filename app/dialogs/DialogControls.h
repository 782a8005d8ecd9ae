#pragma once
// The push buttons of the program's dialogs: named by their control id
// ("1" OK, "2" Cancel, "57670" Help), placed as the dialog's template places
// them, and never the default merely for having the focus.

#include "model/TextHelpers.h"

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

// A text stored on one line (line breaks as backslash and "n") as an edit
// shows it, over several lines; and back.
inline QString StoredToLines(QString text)
{
    EscapeToCrLf(text);
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

inline QString LinesToStored(QString text)
{
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    CrLfToEscape(text);
    return text;
}
