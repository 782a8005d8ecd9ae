/*
 * A click builds a menu of swatches and turns the returned number into a colour, directly or
 * through the colour dialog. Both ways end in ChooseColor, which drops non-changes, stores through
 * SetColor and then calls the handler. SetColor alone stores and redraws without notifying. The
 * stored colour is kept as opaque RGB, so comparisons need only the rgb value.
 */
#include "widgets/ColorButton.h"

#include "widgets/DialogRunner.h"

#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QMenu>

namespace {

QIcon Swatch(const QColor& color, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(color);
    QPainter painter(&pixmap);
    painter.setPen(QColor(128, 128, 128));
    // A one-pixel outline extends one past the given size, so 16 by 16 needs 15 and 15 to stay
    // inside the pixmap.
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    return QIcon(pixmap);
}

} // namespace

CQVColorButton::CQVColorButton(QWidget* parent) : QPushButton(parent)
{
    // Otherwise Enter in a dialog could press this button and open its menu.
    setAutoDefault(false);
    setIconSize(QSize(48, 14));
    connect(this, &QPushButton::clicked, this, &CQVColorButton::OnClicked);
    UpdateSwatch();
}

// Built once and shared. The order matters, because the position in this list gives the menu's
// choice number.
const std::vector<CQVColorButton::CNamedColor>& CQVColorButton::GetStandardColors()
{
    static const std::vector<CNamedColor> colors = {
        {QColor(0, 0, 0), QStringLiteral("Black")},        {QColor(128, 0, 0), QStringLiteral("Maroon")},
        {QColor(0, 128, 0), QStringLiteral("Green")},      {QColor(128, 128, 0), QStringLiteral("Olive")},
        {QColor(0, 0, 128), QStringLiteral("Navy")},       {QColor(128, 0, 128), QStringLiteral("Purple")},
        {QColor(0, 128, 128), QStringLiteral("Teal")},     {QColor(128, 128, 128), QStringLiteral("Gray")},
        {QColor(192, 192, 192), QStringLiteral("Silver")}, {QColor(255, 0, 0), QStringLiteral("Red")},
        {QColor(0, 255, 0), QStringLiteral("Lime")},       {QColor(255, 255, 0), QStringLiteral("Yellow")},
        {QColor(0, 0, 255), QStringLiteral("Blue")},       {QColor(255, 0, 255), QStringLiteral("Fuchsia")},
        {QColor(0, 255, 255), QStringLiteral("Aqua")},     {QColor(255, 255, 255), QStringLiteral("White")},
    };
    return colors;
}

void CQVColorButton::SetColor(const QColor& color)
{
    // An invalid colour is stored as black.
    m_color = color.isValid() ? color.toRgb() : QColor(Qt::black);
    m_color.setAlpha(255);
    UpdateSwatch();
}

void CQVColorButton::ChooseColor(const QColor& color)
{
    if (!color.isValid())
        return;
    // Alpha is dropped before the comparison, so a translucent version of the present colour
    // counts as no change.
    QColor chosen = color.toRgb();
    chosen.setAlpha(255);
    if (chosen.rgb() == m_color.rgb())
        return;
    // Stored before the handler runs, so GetColor already returns the new colour inside it.
    SetColor(chosen);
    if (m_onChange)
        m_onChange(m_color);
}

void CQVColorButton::OnClicked()
{
    QMenu menu(this);
    const std::vector<CNamedColor>& colors = GetStandardColors();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        QAction* action = menu.addAction(Swatch(colors[i].color, QSize(16, 16)), colors[i].name);
        // Numbers start at 1: Black at index 0 is choice 1 and White is 16.
        action->setData(static_cast<int>(i) + 1);
        action->setCheckable(true);
        // A colour outside the standard list leaves every entry unchecked.
        action->setChecked(colors[i].color.rgb() == m_color.rgb());
    }
    if (m_bOther) {
        menu.addSeparator();
        menu.addAction(QStringLiteral("More..."))->setData(int(CHOICE_MORE));
    }
    const int choice = RunPopupMenu(menu, mapToGlobal(rect().bottomLeft()));
    // Back to an index: choice 10 is index 9, Red. A number that is neither in this range nor
    // CHOICE_MORE changes nothing.
    if (choice >= 1 && choice <= static_cast<int>(colors.size())) {
        ChooseColor(colors[static_cast<std::size_t>(choice - 1)].color);
    } else if (choice == CHOICE_MORE && m_bOther) {
        QColorDialog dialog(m_color, this);
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        if (RunModalDialog(dialog) == QDialog::Accepted)
            ChooseColor(dialog.currentColor());
    }
}

void CQVColorButton::UpdateSwatch()
{
    setIcon(Swatch(m_color, iconSize()));
    setToolTip(m_color.name(QColor::HexRgb));
}
