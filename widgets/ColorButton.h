#pragma once
// The colour button of the settings pages (the Options sheet's Colors page,
// the Board Layout sheet's card table, pips, score table and nav bar, the
// titles dialog): a push button showing a swatch of its colour. A click
// opens a menu of the standard colours and "More...", which opens the colour
// dialog (editable, starting at the current colour) through the modal
// runner. Choosing a colour that differs from the button's calls the change
// handler; choosing the colour it already has is no change and calls
// nothing. SetColor (the page putting values in) never calls it.
//
// The menu's choices are numbered for the runner's hook: 1 to 16 the
// standard colours in GetStandardColors order, CHOICE_MORE "More...".

#include <QtGui/QColor>
#include <QtWidgets/QPushButton>

#include <functional>
#include <vector>

class CQVColorButton : public QPushButton
{
public:
    enum : int { CHOICE_MORE = 100 };

    explicit CQVColorButton(QWidget* parent = nullptr);

    QColor GetColor() const { return m_color; }
    // Shows a colour without telling anyone.
    void SetColor(const QColor& color);
    // Chooses a colour as the user does: the change handler runs when it differs.
    void ChooseColor(const QColor& color);
    // Whether the menu offers "More..." (on by default).
    void EnableOtherButton(bool enable) { m_bOther = enable; }

    // The standard colours with their names, in menu order.
    struct CNamedColor
    {
        QColor color;
        QString name;
    };
    static const std::vector<CNamedColor>& GetStandardColors();

    // The click: the menu, then the colour dialog for "More...".
    void OnClicked();

    // Called with the new colour after each change the user makes.
    void SetChangeHandler(std::function<void(const QColor&)> handler) { m_onChange = std::move(handler); }

private:
    void UpdateSwatch();

    QColor m_color = Qt::black;
    bool m_bOther = true;
    std::function<void(const QColor&)> m_onChange;
};
