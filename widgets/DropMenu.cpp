/*
 * Translates between effect bits and Qt's drop actions, and asks with a popup menu what a
 * right-button drop should do. Each menu item carries its effect as data, which RunPopupMenu hands
 * back, so a choice needs no translation. Cancel carries 0, the value a dismissed menu gives too.
 */
#include "widgets/DropMenu.h"

#include "widgets/DialogRunner.h"

#include <QtCore/QMimeData>
#include <QtWidgets/QMenu>

// Expects a single action; a combination matches no case and gives DROPEFFECT_NONE.
int EffectOfAction(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction:
        return DROPEFFECT_COPY;
    case Qt::MoveAction:
        return DROPEFFECT_MOVE;
    case Qt::LinkAction:
        return DROPEFFECT_LINK;
    default:
        return DROPEFFECT_NONE;
    }
}

// Reduces a set of bits to one action: 3 (copy and move) gives MoveAction. Use ActionsOfEffects to
// keep them all.
Qt::DropAction ActionOfEffect(int effect)
{
    // Move before copy before link, as the drag cursors pick them.
    if (effect & DROPEFFECT_MOVE)
        return Qt::MoveAction;
    if (effect & DROPEFFECT_COPY)
        return Qt::CopyAction;
    if (effect & DROPEFFECT_LINK)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

Qt::DropActions ActionsOfEffects(int effects)
{
    Qt::DropActions actions;
    if (effects & DROPEFFECT_COPY)
        actions |= Qt::CopyAction;
    if (effects & DROPEFFECT_MOVE)
        actions |= Qt::MoveAction;
    if (effects & DROPEFFECT_LINK)
        actions |= Qt::LinkAction;
    return actions;
}

int EffectsOfActions(Qt::DropActions actions)
{
    int effects = DROPEFFECT_NONE;
    if (actions & Qt::CopyAction)
        effects |= DROPEFFECT_COPY;
    if (actions & Qt::MoveAction)
        effects |= DROPEFFECT_MOVE;
    if (actions & Qt::LinkAction)
        effects |= DROPEFFECT_LINK;
    return effects;
}

int TrackDropMenu(Qt::MouseButtons buttons, const QMimeData* data, int defaultEffect, int allowedEffects,
                  const QPoint& globalPosition)
{
    if (!(buttons & Qt::RightButton))
        return -1;
    // Missing data counts as something other than a card.
    const bool card = data && data->hasFormat(QLatin1String(kCardMimeType));
    QMenu menu;
    // The object name is the effect's number whatever the text says, so a hook finds item "2" as
    // "Move here" or as "Swap Cards". A default effect of 0, or of several bits, marks no item.
    const auto add = [&](const QString& text, int effect) {
        QAction* action = menu.addAction(text);
        action->setData(effect);
        action->setObjectName(QString::number(effect));
        action->setEnabled((allowedEffects & effect) != 0);
        if (effect == defaultEffect)
            menu.setDefaultAction(action);
    };
    add(card ? QStringLiteral("Swap Cards") : QStringLiteral("Move here"), DROPEFFECT_MOVE);
    add(card ? QStringLiteral("Play Card") : QStringLiteral("Copy here"), DROPEFFECT_COPY);
    add(QStringLiteral("Link here"), DROPEFFECT_LINK);
    menu.addSeparator();
    QAction* cancel = menu.addAction(QStringLiteral("Cancel"));
    cancel->setData(DROPEFFECT_NONE);
    cancel->setObjectName(QStringLiteral("0"));
    // A hook may answer with an effect whose item is disabled. The mask turns that into 0: with
    // only copy (1) allowed, 2 & 1 is 0, not 2.
    const int chosen = RunPopupMenu(menu, globalPosition);
    // Only an allowed effect can come back.
    return (chosen & allowedEffects) == chosen ? chosen : DROPEFFECT_NONE;
}
