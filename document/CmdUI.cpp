/*
 * Makes an undo label from menu text: "&Copy...\tCtrl+C" gives "Copy", and text without a tab is
 * kept whole because left(-1) returns everything.
 */
#include "document/CmdUI.h"

QString MenuLabel(const QString& menuText)
{
    QString text = menuText.left(menuText.indexOf(QLatin1Char('\t')));
    text.remove(QStringLiteral("..."));
    QString label;
    label.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&')
                label += text[++i];
            continue;
        }
        label += text[i];
    }
    return label;
}
