#pragma once
// The push buttons of the program's dialogs: named by their control id
// ("1" OK, "2" Cancel, "57670" Help), placed as the dialog's template places
// them, and never the default merely for having the focus.

#include "model/TextHelpers.h"

#include <QtCore/QRect>
#include <QtWidgets/QDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTreeView>

inline QPushButton* MakeDialogButton(QDialog& dialog, int id, const QString& text, const QRect& rect)
{
    auto* button = new QPushButton(text, &dialog);
    button->setObjectName(QString::number(id));
    button->setGeometry(rect);
    button->setAutoDefault(false);
    return button;
}

// The first button (OK, or Generate; the default), Cancel and Help, centred
// in one row below a dialog laid out by Qt layouts.
struct CDialogButtonRow
{
    QPushButton* first;
    QPushButton* cancel;
    QPushButton* help;
    QHBoxLayout* row;
};

inline CDialogButtonRow MakeDialogButtonRow(QDialog& dialog, const QString& firstText, int helpId)
{
    CDialogButtonRow buttons{MakeDialogButton(dialog, 1, firstText, {}), MakeDialogButton(dialog, 2, QStringLiteral("Cancel"), {}),
                             MakeDialogButton(dialog, helpId, QStringLiteral("&Help"), {}), new QHBoxLayout};
    buttons.first->setDefault(true);
    buttons.row->addStretch(1);
    for (QPushButton* button : {buttons.first, buttons.cancel, buttons.help})
        buttons.row->addWidget(button);
    buttons.row->addStretch(1);
    return buttons;
}

// The width at which a list shows all its columns side by side, with room
// for its frame and a vertical scroll bar.
inline int ListWidthForColumns(const QTreeView& list)
{
    return list.header()->length() + 2 * list.frameWidth() + list.verticalScrollBar()->sizeHint().width();
}

// A text edit that holds one line of commentary (the titles' Event), as
// high as a line edit.
inline void MakeSingleLine(QPlainTextEdit& edit, int height)
{
    edit.setLineWrapMode(QPlainTextEdit::NoWrap);
    edit.setTabChangesFocus(true);
    edit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit.setFixedHeight(height);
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
