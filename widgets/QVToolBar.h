#pragma once
// The toolbar of the main frame, the All Boards window and the source
// window. The tips of its Undo and Redo buttons name the step they would take
// ("Undo Typing"); after Undo or Redo was clicked on it, the tip shows again
// with the next step's name.

#include <QtCore/QString>
#include <QtWidgets/QToolBar>

#include <functional>

class QToolButton;

class CQVToolBar : public QToolBar
{
public:
    enum : int { ID_EDIT_UNDO = 57643, ID_EDIT_REDO = 57644 };
    // The name of the step Undo or Redo would take; empty when there is none.
    using LabelSource = std::function<QString(int command)>;

    explicit CQVToolBar(const QString& title, QWidget* parent = nullptr);

    void SetLabelSource(LabelSource source) { m_labelSource = std::move(source); }
    // The tip of a command's button: "Undo <step>" or "Redo <step>" when
    // there is a step, else the action's own tip.
    QString TipForCommand(int command) const;
    // After Undo or Redo ran: when the command came from a button release on
    // a toolbar and the cursor still lies on that command's button, the tip
    // pops up again with the new label. True when it did.
    bool PopupTipForCommand(int command);

    // The toolbar whose button is being released, only while it is.
    static CQVToolBar* ReleasingToolBar();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* ActionForCommand(int command) const;

    LabelSource m_labelSource;
    QPoint m_releasePosition;   // the last release on a button, global
};
