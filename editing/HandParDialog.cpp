/*
 * Runs the modal window that asks for a seat's points and suit lengths and turns them into the
 * text of a newly dealt hand. RunHandParameters builds the dialog, which owns a CHandGenerator
 * over the four hands and takes its limits from there. Typing or stepping a length recomputes the
 * ranges of all the length arrows, while leaving an edit cuts a value above its maximum. On OK the
 * checks run once more before the hand is dealt, and its text is kept for the caller to fetch.
 */
#include "editing/HandParDialog.h"

#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"
#include "widgets/PipGlyph.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

// Object names are the control numbers in decimal, such as "1137" for the points edit.
QString Id(int id)
{
    return QString::number(id);
}

// The suit symbols beside the length edits, in a 10-point font of the pip
// font's face (13 pixels at 96 dpi) and the suit's colour.
class CPipStatic : public QWidget
{
public:
    // The font is kept by reference, so it must stay alive as long as the widget paints; the
    // dialog passes its own copy, not the caller's font.
    CPipStatic(const CPipFont& pip, int suit, QWidget* parent) : QWidget(parent), m_pip(pip), m_nSuit(suit)
    {
        setObjectName(Id(CHandParDialog::IDC_SPADE_SYMBOL + suit));
        setFixedSize(20, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        DrawPipGlyph(painter, m_pip, m_nSuit, rect(), 13);
    }

private:
    const CPipFont& m_pip;
    int m_nSuit;
};

} // namespace

// ---- The edit with its arrows ----

CHandParSpin::CHandParSpin(int editId, int arrowsId, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pEdit = new QLineEdit(this);
    m_pEdit->setObjectName(Id(editId));
    // Two digits: a length or a number of points; nothing else can be typed.
    m_pEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), m_pEdit));
    m_pEdit->setFixedWidth(40);
    layout->addWidget(m_pEdit);

    auto* arrows = new QWidget(this);
    arrows->setObjectName(Id(arrowsId));
    auto* column = new QVBoxLayout(arrows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const int height = m_pEdit->sizeHint().height() / 2;
    // Looping over the addresses of the two members fills them in and tells the up arrow from the
    // down arrow. The buttons take no focus, so a click does not by itself pull it out of an edit.
    for (QToolButton** button : {&m_pUp, &m_pDown}) {
        *button = new QToolButton(arrows);
        (*button)->setArrowType(button == &m_pUp ? Qt::UpArrow : Qt::DownArrow);
        (*button)->setAutoRepeat(true);
        (*button)->setFocusPolicy(Qt::NoFocus);
        (*button)->setFixedSize(16, height);
        column->addWidget(*button);
    }
    layout->addWidget(arrows);
    connect(m_pUp, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_pDown, &QToolButton::clicked, this, [this] { Step(-1); });
}

int CHandParSpin::Value() const
{
    // Only digits can be typed, so -1 never comes from a typed number and is free to mark the
    // empty edit.
    const QString text = m_pEdit->text();
    return text.isEmpty() ? CHandGenerator::kAnyLength : text.toInt();
}

void CHandParSpin::SetValue(int value)
{
    // setText does not emit textEdited, so whoever changes a length this way has to refresh the
    // ranges as well.
    m_pEdit->setText(value == CHandGenerator::kAnyLength ? QString() : QString::number(value));
    // The text is selected where the user works; other edits show none.
    if (m_pEdit->hasFocus())
        m_pEdit->selectAll();
    else
        m_pEdit->deselect();
}

void CHandParSpin::SetRange(int maximum)
{
    // This limits the arrows only; a larger number already in the edit stays until a step or a
    // check cuts it.
    m_nMaximum = std::max(0, maximum);
    const bool enabled = m_nMaximum > 0;
    m_pUp->setEnabled(enabled);
    m_pDown->setEnabled(enabled);
}

void CHandParSpin::Step(int delta)
{
    if (m_nMaximum <= 0)
        return;
    // An empty edit steps as 0, so up gives 1 and down writes 0. A typed 9 with a maximum of 5
    // becomes 5 on either arrow.
    const int value = std::clamp(std::max(Value(), 0) + delta, 0, m_nMaximum);
    // The focus has to move first, because SetValue selects the text only in an edit that has it.
    m_pEdit->setFocus();
    SetValue(value);
    // The points edit leaves this unset, since its maximum does not depend on the lengths.
    if (m_onStep)
        m_onStep();
}

// ---- The dialog ----

CHandParDialog::CHandParDialog(const CCards (&hands)[4], int seat, const CPipFont& pipFont, QWidget* parent)
    : QDialog(parent), m_generator(hands, seat), m_pipFont(pipFont)
{
    setObjectName(Id(IDD));
    setWindowTitle(QStringLiteral("Hand Parameters"));

    auto* layout = new QVBoxLayout(this);
    auto* pointsRow = new QHBoxLayout;
    auto* pointsLabel = new QLabel(QStringLiteral("High card &points:"), this);
    m_pPoints = new CHandParSpin(IDC_POINTS, IDC_POINTS_ARROWS, this);
    pointsLabel->setBuddy(m_pPoints->Edit());
    pointsRow->addWidget(pointsLabel);
    pointsRow->addWidget(m_pPoints);
    pointsRow->addStretch();
    layout->addLayout(pointsRow);

    auto* group = new QGroupBox(QStringLiteral("Distribution"), this);
    auto* grid = new QGridLayout(group);
    for (int suit = 0; suit < 4; ++suit) {
        grid->addWidget(new CPipStatic(m_pipFont, suit, group), suit, 0);
        m_pLengths[suit] = new CHandParSpin(IDC_SPADES + suit, IDC_SPADES_ARROWS + suit, group);
        grid->addWidget(m_pLengths[suit], suit, 1);
    }
    grid->setColumnStretch(2, 1);
    layout->addWidget(group);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setObjectName(Id(1));
    ok->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(Id(2));
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    help->setObjectName(Id(IDC_HELP));
    // Otherwise Enter would press Help while it has the focus; this way it still goes to OK.
    help->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { Kit::ShowHelp(0x20000 + IDD); });
    layout->addWidget(buttons);

    // The seat's points and, when it holds cards, its lengths.
    const CCards& own = hands[std::clamp(seat, 0, 3)];
    m_pPoints->SetValue(own.m_nHCP);
    m_pPoints->SetRange(m_generator.MaxPoints());
    // A seat without cards starts with empty lengths rather than four zeros, which leaves every
    // suit open to the deal.
    for (int suit = 0; suit < 4; ++suit)
        m_pLengths[suit]->SetValue(own.m_nCards > 0 ? own.SuitLength(suit) : CHandGenerator::kAnyLength);
    // Must follow the four SetValue calls, as each range is worked out from the other three
    // lengths in the edits.
    UpdateRanges();

    m_pPoints->Edit()->installEventFilter(this);
    for (int suit = 0; suit < 4; ++suit) {
        m_pLengths[suit]->Edit()->installEventFilter(this);
        // Both connections are needed: a step changes the text without textEdited, and typing does
        // not call m_onStep.
        m_pLengths[suit]->m_onStep = [this] { UpdateRanges(); };
        connect(m_pLengths[suit]->Edit(), &QLineEdit::textEdited, this, [this] { UpdateRanges(); });
    }
    m_pPoints->Edit()->setFocus();
    // The window is not shown yet, so the edit did not count as focused when SetValue ran and its
    // text is selected here.
    m_pPoints->Edit()->selectAll();
}

// Empty edits stay -1 in the array but count as 0 in the sum: 5, empty, 3, empty gives 5, -1, 3,
// -1 and a total of 8.
int CHandParDialog::LengthValues(int (&lengths)[4]) const
{
    int total = 0;
    for (int suit = 0; suit < 4; ++suit) {
        lengths[suit] = m_pLengths[suit]->Value();
        total += std::max(lengths[suit], 0);
    }
    return total;
}

void CHandParDialog::UpdateRanges()
{
    int lengths[4];
    LengthValues(lengths);
    // With 5 spades and the rest empty, spades may reach 13 and each other suit 8, or less where
    // the other hands' cards of the suit set a lower limit.
    for (int suit = 0; suit < 4; ++suit)
        m_pLengths[suit]->SetRange(m_generator.SuitMaximum(suit, lengths));
}

void CHandParDialog::CheckPoints()
{
    const int maximum = m_generator.MaxPoints();
    // An empty edit reads as -1 and passes, since the maximum is never below 0.
    if (m_pPoints->Value() > maximum) {
        Kit::Beep();
        m_pPoints->SetValue(maximum);
    }
}

void CHandParDialog::CheckLength(int suit)
{
    int lengths[4];
    LengthValues(lengths);
    const int maximum = m_generator.SuitMaximum(suit, lengths);
    if (lengths[suit] > maximum) {
        Kit::Beep();
        m_pLengths[suit]->SetValue(maximum);
    }
    // A cut length gives the other suits more room, and SetValue does not announce the change.
    UpdateRanges();
}

void CHandParDialog::accept()
{
    // The edit that has the focus was not left: its check comes first, then
    // every other one runs again, so that the lengths never ask for more
    // than 13 cards.
    const QWidget* focus = focusWidget();
    // The order decides which suit gives way: with 8 spades, 8 hearts and the focus on hearts,
    // hearts drop to 5 and spades keep 8; in plain suit order the spades would be cut.
    for (int suit = 0; suit < 4; ++suit)
        if (focus == m_pLengths[suit]->Edit())
            CheckLength(suit);
    CheckPoints();
    for (int suit = 0; suit < 4; ++suit)
        CheckLength(suit);
    int lengths[4];
    LengthValues(lengths);
    const int points = std::max(m_pPoints->Value(), 0);
    // Dealt before the base class ends the modal loop, because RunHandParameters reads the text as
    // soon as the loop returns.
    m_strHand = m_generator.Generate(points, lengths).Format();
    QDialog::accept();
}

bool CHandParDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Qt also sends FocusOut when the whole window loses activation, so the checks run then too.
    // The event is not consumed, as the edit needs it itself.
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_pPoints->Edit())
            CheckPoints();
        for (int suit = 0; suit < 4; ++suit)
            if (watched == m_pLengths[suit]->Edit())
                CheckLength(suit);
    } else if (event->type() == QEvent::KeyPress) {
        // The arrow keys in an edit work its arrows.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            const int delta = key == Qt::Key_Up ? 1 : -1;
            if (watched == m_pPoints->Edit()) {
                m_pPoints->Step(delta);
                // Consumed, so that the edit does not handle the key a second time.
                return true;
            }
            for (int suit = 0; suit < 4; ++suit)
                if (watched == m_pLengths[suit]->Edit()) {
                    m_pLengths[suit]->Step(delta);
                    return true;
                }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CHandParDialog::keyPressEvent(QKeyEvent* event)
{
    // F1 on a control shows its popup.
    if (event->key() == Qt::Key_F1) {
        if (QWidget* focus = focusWidget())
            Kit::ShowHelpPopup(*focus, QStringLiteral("handparams.txt"));
        return;
    }
    QDialog::keyPressEvent(event);
}

bool RunHandParameters(const CCards (&hands)[4], int seat, const CPipFont& pipFont, QWidget* parent,
                       QString& handText)
{
    if (seat < 0 || seat > 3)
        return false;
    CHandParDialog dialog(hands, seat, pipFont, parent);
    if (RunModalDialog(dialog) != QDialog::Accepted)
        return false;
    // The dialog is a local object, so its text is copied out before it is destroyed.
    handText = dialog.HandText();
    return true;
}
