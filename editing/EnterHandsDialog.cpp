/*
 * Runs the modal dialog in which the four hands of a board are entered by card button, by typed
 * holding or by key. Buttons, keys and loading all change the text of a holding's line edit.
 * OnHoldingChanged then checks that text against m_holdings, which has the accepted cards, records
 * the changes in m_history for Backspace and moves the seat on. Only the filling of the last hand
 * writes m_holdings directly. Two counters keep this apart: m_nHoldingGuard silences edits the
 * dialog writes itself, m_nSuppressAdvance holds the seat still during bulk changes. The host gets
 * the hands back on OK and on New.
 */
#include "editing/EnterHandsDialog.h"

#include "editing/KeypadHandler.h"
#include "editing/NewBoardNumber.h"
#include "model/Cards.h"
#include "model/PBNGame.h"
#include "model/TextHelpers.h"
#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"
#include "widgets/LockKeys.h"
#include "widgets/QVStatic.h"
#include "widgets/SizeBox.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

// The card buttons' captions and characters, by button index.
constexpr char kButtonCards[] = "AKQJT98765432x?";
// How long the inverted picture stays after the last alert.
constexpr int kAlertMs = 250;

// Names the control after its numeric id and hands it back with its own type, so that creating and
// naming fit in one expression.
template <class Control>
Control* Named(Control* control, int id)
{
    control->setObjectName(QString::number(id));
    return control;
}

// Ranks 0 to 7 are the two to the nine. The ten (rank 8) does not count here, so a suit has eight
// spot cards and five others, and "x" and "?" use up places among the eight.
bool IsSpotCard(QChar card)
{
    const int rank = RankFromChar(card);
    return rank == CARD_SPOT || rank == CARD_UNKNOWN || (rank >= 0 && rank <= 7);
}

// Jack to ace are ranks 9 to 12 and give 1 to 4 points: a king is 11 - 8 = 3. The ten, the spot
// cards and the negative ranks of "x" and "?" give 0.
int HonourPoints(QChar card)
{
    const int rank = RankFromChar(card);
    return rank >= 9 ? rank - 8 : 0;
}

// The dialog as it looked when the alert came, inverted, laid over it; the
// mouse goes through to the controls below.
class CInvertOverlay : public QWidget
{
public:
    // Starts hidden and never takes the focus, so an alert does not interrupt keyboard entry.
    explicit CInvertOverlay(QWidget& parent) : QWidget(&parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
    void SetImage(QImage image) { m_image = std::move(image); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Drawing into rect() scales the picture to the widget, which matters on screens where the
        // grab has more pixels than the widget has units.
        QPainter painter(this);
        painter.drawImage(rect(), m_image);
    }

private:
    QImage m_image;
};

// The up-down of the new-board number: its arrows ask the dialog for the
// number to go to instead of counting by one.
class CNewBoardSpin : public QSpinBox
{
public:
    CNewBoardSpin(QWidget* parent, std::function<void(int)> onStep) : QSpinBox(parent), m_onStep(std::move(onStep)) {}
    // lineEdit() is protected in QSpinBox; the dialog needs the edit to watch its text and focus.
    QLineEdit* Edit() const { return lineEdit(); }
    // The base class is not called, so the value stays as it is until the dialog sets the number
    // it has chosen.
    void stepBy(int steps) override
    {
        if (m_onStep)
            m_onStep(steps);
    }

protected:
    // Both arrows stay live at the ends of the range too, as the dialog and not the spin box
    // decides where a step leads.
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
    std::function<void(int)> m_onStep;
};

} // namespace

// The host knows the window only while the dialog runs; the pointer is taken back before the
// dialog on the stack is destroyed.
int RunEnterHandsDialog(CEnterHandsHost& host, QWidget* parent)
{
    CEnterHandsDialog dialog(host, parent);
    host.SetEnterHandsWindow(&dialog);
    const int result = RunModalDialog(dialog);
    host.SetEnterHandsWindow(nullptr);
    return result;
}

CEnterHandsDialog::CEnterHandsDialog(CEnterHandsHost& host, QWidget* parent) : QDialog(parent), m_host(host)
{
    setObjectName(QString::number(IDD));
    BuildControls();
    new CSizeBox(*this, {}, QStringLiteral("EnterHandsDialog"), false);
    // Must come before loading, which may already set a number: a spin box starts with a range up
    // to 99 and clips what lies above it.
    m_pNewSpin->setRange(1, kMaxNewBoardNumber);
    // Runs before the keypad handler is made, so nothing on the loading path may use m_pKeypad.
    LoadFromEditor();
    m_pKeypad = new CKeypadHandler(*this, [this](int key, Qt::KeyboardModifiers modifiers) { OnKey(key, modifiers); });
    // The handler is a child widget that gets its keys through the focus; lowered, it lies behind
    // the other controls and does not cover them.
    m_pKeypad->lower();
    m_pKeypad->setFocus();

    m_alertTimer.setSingleShot(true);
    connect(&m_alertTimer, &QTimer::timeout, this, [this] { m_pInvert->hide(); });
    // Idle passes: often enough that a click on a button hands the keys back
    // at once to the eye.
    m_idleTimer.setInterval(100);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { OnIdle(); });
    m_idleTimer.start();
}

CEnterHandsDialog::~CEnterHandsDialog() = default;

// ---- Controls ----------------------------------------------------------------------------

QWidget* CEnterHandsDialog::BuildCardRows()
{
    // Fixed places: every card of a rank under the same card of the suit above.
    auto* rows = new QWidget(this);
    for (int suit = 0; suit < 4; ++suit) {
        const int top = 10 + 30 * suit;
        auto* symbol = new CQVStatic(rows);
        symbol->setText(QStringLiteral("\\") + QLatin1Char(kSuitLetters[suit]));
        symbol->SetCentred(true);
        symbol->setGeometry(8, top, 24, 24);
        int left = 32;
        for (int index = 0; index < BUTTONS_PER_SUIT; ++index) {
            if (index == BUTTON_SPOT)
                left += 6;
            // Card ids run suit by suit, so an id gives back both suit and index.
            auto* button = Named(new QPushButton(QString(QLatin1Char(kButtonCards[index])), rows),
                                 IDC_CARD_FIRST + BUTTONS_PER_SUIT * suit + index);
            button->setCheckable(true);
            // Otherwise a button with the focus would take the Enter key from OK.
            button->setAutoDefault(false);
            button->setGeometry(left, top, 24, 24);
            connect(button, &QPushButton::clicked, this, [this, suit, index] { OnCardButton(suit, index); });
            m_pCards[suit][index] = button;
            left += 30;
        }
        rows->setFixedSize(left + 2, top + 24 + 6);
    }
    return rows;
}

void CEnterHandsDialog::BuildControls()
{
    auto* keyboard = new QGroupBox(QStringLiteral("Keyboard Entry"), this);
    // The box starts checked to match a dialog that opens with the focus on the keypad handler.
    m_pKeyboardEntry = Named(new QCheckBox(QStringLiteral("&Enabled"), keyboard), IDC_KEYBOARD_ENTRY);
    m_pKeyboardEntry->setChecked(true);
    m_pLastEntry = Named(new CQVStatic(keyboard), IDC_LAST_ENTRY);
    m_pLastEntry->setMinimumHeight(fontMetrics().height() + 4);
    m_pPrompt = Named(new CQVStatic(keyboard), IDC_PROMPT);
    // Room for the widest prompt and for three lines, so that the fixed-size dialog does not
    // change its size as the prompts change.
    m_pPrompt->setMinimumSize(fontMetrics().horizontalAdvance(QStringLiteral("Need to engage the Num Lock")) + 8,
                              3 * fontMetrics().height() + 6);
    auto* keyboardRows = new QVBoxLayout(keyboard);
    keyboardRows->addWidget(m_pKeyboardEntry);
    keyboardRows->addWidget(m_pLastEntry);
    keyboardRows->addWidget(m_pPrompt);
    keyboardRows->addStretch(1);
    // clicked comes only from the user. SetKeyboardEntry sets the check mark itself and would be
    // called again through toggled.
    connect(m_pKeyboardEntry, &QCheckBox::clicked, this, [this](bool on) { SetKeyboardEntry(on, true); });

    auto* top = new QHBoxLayout;
    top->addWidget(BuildCardRows(), 0, Qt::AlignTop);
    top->addWidget(keyboard, 1);

    auto* hands = new QGridLayout;
    for (int suit = 0; suit < 4; ++suit) {
        auto* symbol = Named(new CQVStatic(this), IDC_SUIT_FIRST + suit);
        symbol->setText(QStringLiteral("\\") + QChar(QLatin1Char(kSuitLetters[suit])).toLower());
        symbol->SetCentred(true);
        symbol->setMinimumHeight(fontMetrics().height() + 4);
        hands->addWidget(symbol, 0, 1 + suit);
    }
    const int holdingWidth = fontMetrics().horizontalAdvance(QStringLiteral("AKQJT98765432")) + 12;
    for (int seat = 0; seat < 4; ++seat) {
        m_pSeats[seat] = Named(new QRadioButton(QString::fromLatin1(kSeatNames[seat]), this), IDC_SEAT_FIRST + seat);
        // toggled also fires for setChecked, so m_nSeat follows both the user's click and
        // SetCurrentSeat. The button going off is ignored, as the one going on names the new seat.
        connect(m_pSeats[seat], &QRadioButton::toggled, this, [this, seat](bool on) {
            if (on)
                m_nSeat = seat;
        });
        hands->addWidget(m_pSeats[seat], 1 + seat, 0);
        for (int suit = 0; suit < 4; ++suit) {
            auto* edit = Named(new QLineEdit(this), IDC_HOLDING_FIRST + 4 * seat + suit);
            edit->setMinimumWidth(holdingWidth);
            edit->installEventFilter(this);
            // textChanged, unlike textEdited, also fires for setText. The card buttons, the keys
            // and loading rely on this to pass the same checks as typing.
            connect(edit, &QLineEdit::textChanged, this, [this, seat, suit] { OnHoldingChanged(seat, suit); });
            m_pHoldings[seat][suit] = edit;
            hands->addWidget(edit, 1 + seat, 1 + suit);
        }
        auto* clear = Named(new QPushButton(QStringLiteral("Clear"), this), IDC_CLEAR_FIRST + seat);
        clear->setAutoDefault(false);
        connect(clear, &QPushButton::clicked, this, [this, seat] { OnClear(seat); });
        hands->addWidget(clear, 1 + seat, 5);
        m_pCounts[seat] = Named(new QLabel(this), IDC_COUNT_FIRST + seat);
        m_pCounts[seat]->setTextFormat(Qt::PlainText);
        m_pCounts[seat]->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("12 cards  37 HCP")) + 4);
        hands->addWidget(m_pCounts[seat], 1 + seat, 6);
    }

    auto* newGroup = Named(new QGroupBox(QStringLiteral("Enter New Board"), this), IDC_NEW_GROUP);
    m_pNewGroup = newGroup;
    m_pNewSpin = Named(new CNewBoardSpin(newGroup, [this](int steps) { OnNewNumberStep(steps); }), IDC_NEW_SPIN);
    // This is the spin box's own edit, not a second control. Its text is watched directly, so that
    // New follows the number while it is being typed.
    m_pNewNumber = Named(static_cast<CNewBoardSpin*>(m_pNewSpin)->Edit(), IDC_NEW_NUMBER);
    m_pNewNumber->installEventFilter(this);
    connect(m_pNewNumber, &QLineEdit::textChanged, this, [this](const QString& text) { OnNewNumberChanged(text); });
    m_pNew = Named(new QPushButton(QStringLiteral("&New"), newGroup), IDC_NEW);
    m_pNew->setAutoDefault(false);
    connect(m_pNew, &QPushButton::clicked, this, [this] { OnNew(); });
    auto* newRow = new QHBoxLayout(newGroup);
    newRow->addWidget(m_pNewSpin);
    newRow->addWidget(m_pNew);

    auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), 1);
    auto* cancel = Named(new QPushButton(QStringLiteral("Cancel"), this), 2);
    auto* help = Named(new QPushButton(QStringLiteral("&Help"), this), ID_HELP);
    ok->setDefault(true);
    for (QPushButton* button : {ok, cancel, help})
        button->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { Kit::ShowHelp(0x20000 + IDD); });
    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {ok, cancel, help})
        buttons->addWidget(button);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(newGroup, 0, Qt::AlignBottom);
    bottom->addStretch(1);
    bottom->addLayout(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(hands);
    layout->addLayout(bottom);
    // The dialog keeps the size its layout asks for; the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Created last so that it lies above the controls made before it; Alert raises it again all
    // the same.
    m_pInvert = new CInvertOverlay(*this);
}

void CEnterHandsDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // A resize can arrive while the controls are still being built, before there is an overlay.
    if (m_pInvert)
        m_pInvert->setGeometry(rect());
}

bool CEnterHandsDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // Typing into a field ends keyboard entry; a holding's seat becomes
        // the current one.
        for (int seat = 0; seat < 4; ++seat)
            for (int suit = 0; suit < 4; ++suit)
                if (watched == m_pHoldings[seat][suit]) {
                    // The focus is already where the user put it, hence false for focusHoldings:
                    // with true it would jump to the seat's first suit. The event itself goes on
                    // to the field.
                    SetCurrentSeat(seat);
                    SetKeyboardEntry(false, false);
                }
        if (watched == m_pNewNumber)
            SetKeyboardEntry(false, false);
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Loading and writing back --------------------------------------------------------------

void CEnterHandsDialog::LoadFromEditor()
{
    // A board text without a positive number gives the plain title.
    m_nBoard = LeadingNumber(m_host.GetBoardText());
    setWindowTitle(m_nBoard > 0 ? QStringLiteral("Enter Hands - Board %1").arg(m_nBoard) : QStringLiteral("Enter Hands"));
    m_bComplete = false;
    SetCurrentSeat(0);

    // The fields load one at a time. Without this the seat would move after each one, and once
    // three full hands were in, an empty fourth would be filled unasked.
    ++m_nSuppressAdvance;
    // All four hands are emptied before the first is read. When a second board is loaded, cards of
    // the old one still held by another seat would otherwise count as placed and be refused.
    for (int seat = 0; seat < 4; ++seat)
        for (int suit = 0; suit < 4; ++suit) {
            m_holdings[seat][suit].clear();
            SetHoldingEdit(seat, suit, QString());
        }
    for (int seat = 0; seat < 4; ++seat) {
        m_strSeatTexts[seat] = m_host.GetHandText(seat);
        const QStringList parts = m_strSeatTexts[seat].split(QLatin1Char('.'));
        // Loaded text passes OnHoldingChanged like typed text: cards already held elsewhere are
        // dropped, and a suit that would bring the hand over 13 cards is refused whole. The cards
        // enter the history, so Backspace can take them back. Suits missing from a short text stay
        // empty.
        for (int suit = 0; suit < 4 && suit < parts.size(); ++suit)
            m_pHoldings[seat][suit]->setText(parts[suit]);
    }
    // What was read, so that a hand the user leaves alone (also one that
    // did not read whole) goes back unchanged.
    for (int seat = 0; seat < 4; ++seat)
        m_strLoaded[seat] = QStringList{m_holdings[seat][0], m_holdings[seat][1], m_holdings[seat][2], m_holdings[seat][3]}
                                .join(QLatin1Char('.'));
    // Needed for empty hands, whose fields did not change and so refreshed nothing.
    RefreshCards();

    // No number yet, so that EnableNewBoard looks for a free one for this board instead of keeping
    // the last one.
    m_nNewBoard = -1;
    m_pNewSpin->clear();
    --m_nSuppressAdvance;
    // Works only once the counter is back at 0. With false, three full hands and an empty one stay
    // as they are, with the empty seat made current.
    AdvanceSeat(false);
    // SetComplete does nothing when the state stays false, so the group is set here in either
    // case.
    EnableNewBoard(m_bComplete);
    RefreshPrompt();
    RefreshLastEntry();
}

// Compares with the text as accepted on loading, not with the host's own text, so normalising
// alone does not count as a change.
void CEnterHandsDialog::WriteHandsBack()
{
    for (int seat = 0; seat < 4; ++seat) {
        const QString text = QStringList{m_holdings[seat][0], m_holdings[seat][1], m_holdings[seat][2], m_holdings[seat][3]}
                                 .join(QLatin1Char('.'));
        if (text != m_strLoaded[seat])
            m_host.SetHandText(text, seat);
    }
}

// Cancel does not come here and drops the changes since the last loading; hands already written by
// New stay written.
void CEnterHandsDialog::accept()
{
    WriteHandsBack();
    QDialog::accept();
}

void CEnterHandsDialog::OnNew()
{
    if (m_nNewBoard < 1)
        return;
    // The hands belong to the board now open, so they must go back before the host moves to the
    // new one.
    WriteHandsBack();
    if (!m_host.EnterNewBoard(m_nNewBoard)) {
        // The base class is called directly: the dialog's own accept would write the hands a
        // second time, after the host was asked to change boards.
        QDialog::accept();
        return;
    }
    LoadFromEditor();
    m_pKeypad->setFocus();
}

// ---- Cards -----------------------------------------------------------------------------------

void CEnterHandsDialog::SetHoldingEdit(int seat, int suit, const QString& text)
{
    // setText fires textChanged, which OnHoldingChanged ignores while the guard is above 0. It is
    // a counter because OnHoldingChanged holds it too when it calls this.
    ++m_nHoldingGuard;
    m_pHoldings[seat][suit]->setText(text);
    m_pHoldings[seat][suit]->end(false);
    --m_nHoldingGuard;
}

// Looks through all four seats, the current one included; it answers for "x" and "?" as well as
// for named cards.
bool CEnterHandsDialog::IsPlaced(int suit, QChar card) const
{
    for (int seat = 0; seat < 4; ++seat)
        if (m_holdings[seat][suit].contains(card))
            return true;
    return false;
}

// With "x" in North and 9 and 5 in East, three of the eight places are taken and five are left.
int CEnterHandsDialog::FreeSpotSlots(int suit) const
{
    int taken = 0;
    for (int seat = 0; seat < 4; ++seat)
        taken += static_cast<int>(std::count_if(m_holdings[seat][suit].cbegin(), m_holdings[seat][suit].cend(), IsSpotCard));
    return 8 - taken;
}

int CEnterHandsDialog::CardCount(int seat) const
{
    int count = 0;
    for (int suit = 0; suit < 4; ++suit)
        count += static_cast<int>(m_holdings[seat][suit].size());
    return count;
}

// Settles a changed field. The cards it had before stay, new ones are kept if they are free, and
// the rest is dropped with an alert. Text that does not normalise, or a hand of more than 13
// cards, puts the old holding back.
void CEnterHandsDialog::OnHoldingChanged(int seat, int suit)
{
    if (m_nHoldingGuard > 0)
        return;
    ++m_nHoldingGuard;
    const QString old = m_holdings[seat][suit];
    QString text = m_pHoldings[seat][suit]->text();
    bool accepted = false;
    // NormalizeHolding works on the text in place; the comparison below uses its result, not the
    // characters as typed.
    if (NormalizeHolding(text) != 0) {
        // The characters the holding had stay; the others must be free. A
        // suit has eight spot cards: "x", "?" and 2-9 share them.
        QString unmatched = old;
        std::vector<bool> fromOld(text.size(), false);
        int spotsLeft = 8;
        for (int other = 0; other < 4; ++other)
            if (other != seat)
                spotsLeft -= static_cast<int>(std::count_if(m_holdings[other][suit].cbegin(), m_holdings[other][suit].cend(), IsSpotCard));
        // Old cards are matched one for one and take their spot places before any new card is
        // looked at, so a new card typed in front cannot push out an old one. With six spot cards
        // elsewhere and "x" grown to "xxx", 8 - 6 = 2 places remain: the old "x" takes one, the
        // second "x" the other, and the third is dropped.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype at = unmatched.indexOf(text[i]);
            if (at >= 0) {
                fromOld[i] = true;
                unmatched.remove(at, 1);
                if (IsSpotCard(text[i]))
                    --spotsLeft;
            }
        }
        QString kept;
        QString added;
        bool dropped = false;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar card = text[i];
            bool free = fromOld[i];
            if (!free) {
                const bool spot = IsSpotCard(card);
                const bool named = RankFromChar(card) >= 0;
                // A named card must not be in any hand yet, this one included; "x" and "?" may
                // repeat as long as there are spot places.
                free = (!named || !IsPlaced(suit, card)) && (!spot || spotsLeft > 0);
                if (free && spot)
                    --spotsLeft;
                if (free)
                    added += card;
            }
            if (free)
                kept += card;
            else
                dropped = true;
        }
        // The limit is for the whole hand, so the other three suits are added.
        int count = static_cast<int>(kept.size());
        for (int other = 0; other < 4; ++other)
            if (other != suit)
                count += static_cast<int>(m_holdings[seat][other].size());
        // A surplus refuses the whole change, not just the last cards: two cards pasted into a
        // hand of 12 make 14, and neither is taken.
        if (count <= 13) {
            if (dropped)
                Alert();
            // What is left in unmatched are the cards the change removed.
            for (QChar card : std::as_const(unmatched))
                Release(seat, suit, card);
            m_holdings[seat][suit] = kept;
            for (QChar card : std::as_const(added))
                Place(seat, suit, card);
            SetHoldingEdit(seat, suit, kept);
            // Comes after m_holdings is updated, because it counts the cards there. It may move
            // the seat or fill the last hand.
            AdvanceSeat(true);
            RefreshCards();
            accepted = true;
        }
    }
    if (!accepted) {
        Alert();
        SetHoldingEdit(seat, suit, old);
    }
    --m_nHoldingGuard;
}

// Records a card as the newest entry and ends a pending suit. It does not touch m_holdings; the
// callers do that.
void CEnterHandsDialog::Place(int seat, int suit, QChar card)
{
    m_history.push_back(CEntry{static_cast<std::uint8_t>(seat), static_cast<std::uint8_t>(suit),
                               static_cast<std::int8_t>(RankFromChar(card))});
    m_nPendingSuit = -1;
    RefreshLastEntry();
    RefreshPrompt();
}

// Removes the first matching entry. A card without an entry changes nothing in the history.
void CEnterHandsDialog::Release(int seat, int suit, QChar card)
{
    const int rank = RankFromChar(card);
    const auto entry = std::find_if(m_history.begin(), m_history.end(), [&](const CEntry& e) {
        return e.seat == seat && e.suit == suit && e.rank == rank;
    });
    if (entry != m_history.end())
        m_history.erase(entry);
    RefreshLastEntry();
}

void CEnterHandsDialog::RefreshCards()
{
    for (int suit = 0; suit < 4; ++suit) {
        for (int index = 0; index < BUTTON_SPOT; ++index)
            m_pCards[suit][index]->setChecked(IsPlaced(suit, QLatin1Char(kButtonCards[index])));
        // The "x" and "?" buttons add cards while a spot place is free and so stay unchecked. With
        // none free, a button whose character is in use is checked and a click takes one back; the
        // other is disabled. Eight "x" in a suit thus leave "x" checked and "?" grey.
        const bool slotLeft = FreeSpotSlots(suit) > 0;
        for (int index : {int(BUTTON_SPOT), int(BUTTON_UNKNOWN)}) {
            const bool used = IsPlaced(suit, QLatin1Char(kButtonCards[index]));
            m_pCards[suit][index]->setChecked(!slotLeft && used);
            m_pCards[suit][index]->setEnabled(slotLeft || used);
        }
    }
    for (int seat = 0; seat < 4; ++seat) {
        int cards = 0;
        int points = 0;
        for (int suit = 0; suit < 4; ++suit) {
            cards += static_cast<int>(m_holdings[seat][suit].size());
            for (QChar card : m_holdings[seat][suit])
                points += HonourPoints(card);
        }
        QString text;
        // An empty hand shows nothing, a hand of 13 only its points.
        if (cards > 0) {
            if (cards < 13)
                text = QStringLiteral("%1 card%2  ").arg(cards).arg(cards > 1 ? QStringLiteral("s") : QString());
            text += QStringLiteral("%1 HCP").arg(points);
        }
        m_pCounts[seat]->setText(text);
    }
}

void CEnterHandsDialog::OnCardButton(int suit, int index)
{
    const QChar card = QLatin1Char(kButtonCards[index]);
    // For "x" and "?" the button stands for the last free spot card.
    const bool placed = index < BUTTON_SPOT ? IsPlaced(suit, card) : FreeSpotSlots(suit) == 0;
    if (placed)
        RemoveCard(suit, card);
    else
        PlaceIntoCurrentSeat(suit, card);
    // The click has already toggled the checkable button. This sets it from the hands again, also
    // when the card was refused.
    RefreshCards();
}

bool CEnterHandsDialog::PlaceIntoCurrentSeat(int suit, QChar card)
{
    const bool named = RankFromChar(card) >= 0;
    if ((named && IsPlaced(suit, card)) || (IsSpotCard(card) && FreeSpotSlots(suit) == 0)) {
        Alert();
        return false;
    }
    const QString before = m_holdings[m_nSeat][suit];
    // OnHoldingChanged runs inside setText: it may still refuse the card for a full hand, and it
    // may move the current seat.
    m_pHoldings[m_nSeat][suit]->setText(before + card);
    RefreshPrompt();
    return m_holdings[m_nSeat][suit] != before;
}

void CEnterHandsDialog::RemoveCard(int suit, QChar card)
{
    // The search starts at the current seat and goes round. For "x" and "?", which several hands
    // may hold, the current hand thus gives up its own first.
    for (int step = 0; step < 4; ++step) {
        const int seat = (m_nSeat + step) % 4;
        const qsizetype at = m_holdings[seat][suit].indexOf(card);
        if (at < 0)
            continue;
        QString text = m_holdings[seat][suit];
        text.remove(at, 1);
        m_pHoldings[seat][suit]->setText(text);
        SetComplete(false);
        RefreshPrompt();
        return;
    }
}

// ---- Seats -----------------------------------------------------------------------------------

void CEnterHandsDialog::SetCurrentSeat(int seat)
{
    m_nSeat = seat;
    m_pSeats[seat]->setChecked(true);
}

// Acts only on a change of state; callers that need the New group set in any case call
// EnableNewBoard themselves.
void CEnterHandsDialog::SetComplete(bool complete)
{
    if (m_bComplete == complete)
        return;
    m_bComplete = complete;
    RefreshPrompt();
    EnableNewBoard(complete);
}

// Looks for the next hand with room, starting with the current seat, which therefore stays until
// it has 13 cards. With only North full, East is next. With three hands full and the fourth empty,
// the fourth is filled when fill is set.
void CEnterHandsDialog::AdvanceSeat(bool fill)
{
    if (m_nSuppressAdvance > 0)
        return;
    int firstEmpty = -1;
    int firstOpen = -1;
    int empties = 0;
    int partials = 0;
    for (int step = 0; step < 4; ++step) {
        const int seat = (m_nSeat + step) % 4;
        const int count = CardCount(seat);
        if (count >= 13)
            continue;
        if (count == 0) {
            ++empties;
            if (firstEmpty < 0)
                firstEmpty = seat;
        } else {
            ++partials;
        }
        if (firstOpen < 0)
            firstOpen = seat;
    }
    if (firstOpen < 0) {
        SetComplete(true);
        return;
    }
    SetComplete(false);
    // Only a wholly empty hand is filled, and only when the other three are full; otherwise the
    // cards left over would not all be its own.
    if (fill && empties == 1 && partials == 0)
        FillLastHand(firstEmpty);
    else
        SetCurrentSeat(firstOpen);
}

void CEnterHandsDialog::FillLastHand(int seat)
{
    // The last hand takes every card the other three do not name; where
    // they hold spot cards unnamed, its own spot cards cannot be named either.
    bool unknownUsed = false;
    // Per suit, how many cards the other hands hold as "x" or "?".
    int placeholders[4] = {};
    for (int other = 0; other < 4; ++other) {
        if (other == seat)
            continue;
        for (int suit = 0; suit < 4; ++suit)
            for (QChar card : std::as_const(m_holdings[other][suit])) {
                // One "?" in any suit makes "?" the sign for the new hand's unnamed cards in every
                // suit that has placeholders.
                if (card == u'?')
                    unknownUsed = true;
                if (RankFromChar(card) < 0)
                    ++placeholders[suit];
            }
    }
    ++m_nSuppressAdvance;
    for (int suit = 0; suit < 4; ++suit) {
        QString holding;
        // What remains of the suit's 13 cards. If the others hold AKQ, Jxx and T9, that is 13 - 2
        // - 6 = 5. Over the four suits it comes to 13, as the other hands are full.
        int wanted = 13 - placeholders[suit];
        for (int other = 0; other < 4; ++other)
            if (other != seat)
                wanted -= static_cast<int>(std::count_if(m_holdings[other][suit].cbegin(), m_holdings[other][suit].cend(),
                                                         [](QChar card) { return RankFromChar(card) >= 0; }));
        // Runs down from the ace so that missing honours and the ten come first, under their own
        // names. In the example the ranks from 8 to 2 are open but two of them belong to the
        // others, so the loop stops after five and gives "xxxxx".
        for (int rank = 12; rank >= 0 && holding.size() < wanted; --rank) {
            const QChar card = QLatin1Char(kRankLetters[rank]);
            if (IsPlaced(suit, card))
                continue;
            holding += rank <= 7 && placeholders[suit] > 0 ? QLatin1Char(unknownUsed ? '?' : 'x') : card;
        }
        NormalizeHolding(holding);
        // Set directly, past OnHoldingChanged, which would call AdvanceSeat again. Place still
        // records the cards, so Backspace can take them back singly.
        m_holdings[seat][suit] = holding;
        for (QChar card : std::as_const(holding))
            Place(seat, suit, card);
        SetHoldingEdit(seat, suit, holding);
    }
    --m_nSuppressAdvance;
    RefreshCards();
    SetComplete(true);
}

void CEnterHandsDialog::OnClear(int seat)
{
    // Without this, clearing the last suit of one hand while the other three are full would fill
    // it again at once.
    ++m_nSuppressAdvance;
    for (int suit = 0; suit < 4; ++suit)
        m_pHoldings[seat][suit]->clear();
    --m_nSuppressAdvance;
    SetComplete(false);
    RefreshPrompt();
    // SetComplete changes nothing when the deal was already incomplete, so the group is disabled
    // here as well.
    EnableNewBoard(false);
    SetCurrentSeat(seat);
    RefreshCards();
}

// ---- Keys ----------------------------------------------------------------------------------

void CEnterHandsDialog::OnKey(int key, Qt::KeyboardModifiers modifiers)
{
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        // Held for another key, not a key of their own.
        return;
    // The first Backspace only drops a suit waiting for its rank; with none waiting, a card is
    // taken back.
    case Qt::Key_Backspace:
        if (m_nPendingSuit >= 0) {
            m_nPendingSuit = -1;
            RefreshLastEntry();
            RefreshPrompt();
        } else {
            OnBackspace();
        }
        return;
    case Qt::Key_Tab:
    // Leaves keyboard entry and goes to the first holding of the current seat.
    case Qt::Key_Backtab:
        SetKeyboardEntry(false, true);
        return;
    // The prompt may be asking for this very key.
    case Qt::Key_NumLock:
        RefreshPrompt();
        return;
    default:
        break;
    }
    // The arrows (of the keypad too) and the seat letters.
    static const int kSeatKeys[4][2] = {
        {Qt::Key_Up, Qt::Key_N}, {Qt::Key_Right, Qt::Key_E}, {Qt::Key_Down, Qt::Key_S}, {Qt::Key_Left, Qt::Key_W}};
    int seat = -1;
    // Checked before the ranks. With Num Lock off, keypad digits arrive as arrows and would choose
    // seats, which is why the prompt asks for Num Lock.
    for (int s = 0; s < 4; ++s)
        if (key == kSeatKeys[s][0] || key == kSeatKeys[s][1])
            seat = s;
    if (seat >= 0) {
        SetCurrentSeat(seat);
        // A suit chosen for the former seat is not carried over.
        if (m_nPendingSuit >= 0) {
            m_nPendingSuit = -1;
            RefreshLastEntry();
            RefreshPrompt();
        }
        return;
    }
    // The rank a key names (0-12 for two to ace), -1 for none.
    int rank = -1;
    // A ten is 0 and an ace is 1; 7 gives rank 5. The keypad signs / * - stand for jack, queen and
    // king, but * counts only from the keypad.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        rank = key == Qt::Key_0 ? 8 : key == Qt::Key_1 ? 12 : key - Qt::Key_2;
    else if (key == Qt::Key_T)
        rank = 8;
    else if (key == Qt::Key_J || key == Qt::Key_Slash)
        rank = 9;
    else if (key == Qt::Key_Q || (key == Qt::Key_Asterisk && keypad))
        rank = 10;
    else if (key == Qt::Key_K || key == Qt::Key_Minus)
        rank = 11;
    else if (key == Qt::Key_A)
        rank = 12;
    // A full deal takes no more cards; Backspace and the seat keys were handled above and still
    // work.
    if (m_bComplete || rank < 0) {
        Alert();
        return;
    }
    // Must come before the choice of suit, as 1 to 4 are ranks too: 2 then 0 is the ten of hearts,
    // 1 then 1 the ace of spades.
    if (m_nPendingSuit >= 0) {
        OnRank(rank);
        return;
    }
    // A digit 1-4 with no suit pending chooses the suit.
    if (key >= Qt::Key_1 && key <= Qt::Key_4) {
        m_nPendingSuit = key - Qt::Key_1;
        RefreshLastEntry();
        RefreshPrompt();
        return;
    }
    // A rank with no suit before it, such as 7 or K.
    Alert();
}

void CEnterHandsDialog::OnRank(int rank)
{
    // Copied first, because placing the card resets m_nPendingSuit.
    const int suit = m_nPendingSuit;
    const QChar card = QLatin1Char(kRankLetters[rank]);
    if (IsPlaced(suit, card))
        Alert();
    else
        PlaceIntoCurrentSeat(suit, card);
    // The suit is dropped after a refused card too, so the next digit chooses a suit again.
    m_nPendingSuit = -1;
    RefreshLastEntry();
    RefreshPrompt();
}

void CEnterHandsDialog::OnBackspace()
{
    if (m_history.empty()) {
        Alert();
        return;
    }
    const CEntry entry = m_history.back();
    // The history keeps ranks; the placeholders have negative ones and are turned back into their
    // characters.
    const QChar card = entry.rank >= 0 ? QLatin1Char(kRankLetters[entry.rank])
                                       : QLatin1Char(entry.rank == CARD_SPOT ? 'x' : '?');
    QString text = m_holdings[entry.seat][entry.suit];
    const qsizetype at = text.indexOf(card);
    if (at < 0) {
        Alert();
        return;
    }
    text.remove(at, 1);
    // OnHoldingChanged sees the missing card and removes its history entry through Release.
    m_pHoldings[entry.seat][entry.suit]->setText(text);
    // Comes after setText, during which AdvanceSeat may have chosen another seat; the next card
    // goes where this one was taken.
    SetCurrentSeat(entry.seat);
}

// ---- Keyboard entry ------------------------------------------------------------------------

void CEnterHandsDialog::SetKeyboardEntry(bool on, bool focusHoldings)
{
    // Set before the focus moves, so that OnIdle does not pull it back. Focusing a holding calls
    // this again through eventFilter, with focusHoldings false, and ends there.
    m_bKeyboardEntry = on;
    m_pKeyboardEntry->setChecked(on);
    RefreshPrompt();
    if (on)
        m_pKeypad->setFocus();
    else if (focusHoldings)
        m_pHoldings[m_nSeat][0]->setFocus();
}

void CEnterHandsDialog::RefreshPrompt()
{
    // The first case that applies wins. A lock state that cannot be read counts as on, so the user
    // is not asked for a key in vain.
    QString text;
    if (!m_bKeyboardEntry)
        text.clear();
    else if (m_bComplete)
        text = QStringLiteral("<i>Deal complete");
    else if (!Kit::LockKeyState(Kit::LockKey::Num).value_or(true))
        text = QStringLiteral("<i>Need to engage the <b>Num Lock");
    else if (m_nPendingSuit < 0)
        text = QStringLiteral("<i>Enter suit:\\n1=\\s 2=\\h\\n3=\\d 4=\\c");
    else
        text = QStringLiteral("<i>Enter rank:\\n2-9 0 / * - 1");
    m_pPrompt->setText(text);
}

// A waiting suit is shown alone, otherwise the newest card in the history. After a Backspace this
// is the entry now at the end.
void CEnterHandsDialog::RefreshLastEntry()
{
    static const char* const kRankNames[13] = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A"};
    QString text;
    if (m_nPendingSuit >= 0) {
        text = QStringLiteral("\\") + QLatin1Char(kSuitLetters[m_nPendingSuit]);
    } else if (!m_history.empty()) {
        const CEntry& entry = m_history.back();
        if (entry.rank < 0)
            text = entry.rank == CARD_SPOT ? QStringLiteral("x") : QStringLiteral("?");
        else
            text = QStringLiteral("\\%1 %2").arg(QChar(QLatin1Char(kSuitLetters[entry.suit])), QLatin1String(kRankNames[entry.rank]));
    }
    m_pLastEntry->setText(text);
}

void CEnterHandsDialog::OnIdle()
{
    // Waits while the left button is down, so a click can finish on its button before the focus
    // goes back, and leaves the focus alone while another window is active.
    if (m_bKeyboardEntry && isActiveWindow() && !(QGuiApplication::mouseButtons() & Qt::LeftButton) &&
        focusWidget() != m_pKeypad)
        m_pKeypad->setFocus();
}

// ---- The alert -----------------------------------------------------------------------------

bool CEnterHandsDialog::IsAlertShowing() const
{
    return m_pInvert->isVisible();
}

void CEnterHandsDialog::Alert()
{
    Kit::Beep();
    // The inversion ends by a timer: keys and clicks go on meanwhile.
    if (isVisible() && !m_pInvert->isVisible()) {
        QImage image = grab().toImage();
        image.invertPixels();
        static_cast<CInvertOverlay*>(m_pInvert)->SetImage(std::move(image));
        m_pInvert->setGeometry(rect());
        m_pInvert->raise();
        m_pInvert->show();
    }
    // Starts over with each alert, so quick repeats keep the picture up until the last one has run
    // out.
    if (m_pInvert->isVisible())
        m_alertTimer.start(kAlertMs);
}

// ---- New board -----------------------------------------------------------------------------

void CEnterHandsDialog::EnableNewBoard(bool enable)
{
    m_pNewGroup->setEnabled(enable);
    // A number already there, typed or stepped to, is kept; only a missing one is looked up.
    if (enable && m_nNewBoard < 1)
        SetNewNumber(FirstFreeBoardNumber(m_host.GetDealtBoardNumbers(), m_nBoard));
    m_pNew->setEnabled(enable && m_nNewBoard >= 1);
}

void CEnterHandsDialog::SetNewNumber(int number)
{
    // Writing the text can run OnNewNumberChanged, which reads m_nNewBoard from it again. A number
    // from 1 to kMaxNewBoardNumber comes through unchanged.
    m_nNewBoard = number;
    m_pNewSpin->setValue(number);
    m_pNewNumber->setText(QString::number(number));
}

void CEnterHandsDialog::OnNewNumberChanged(const QString& text)
{
    const int number = LeadingNumber(text);
    // -1 stands for no usable number and keeps New disabled; larger numbers are held at the
    // maximum.
    m_nNewBoard = number < 1 ? -1 : std::min(number, kMaxNewBoardNumber);
    m_pNew->setEnabled(m_nNewBoard >= 1 && m_pNewGroup->isEnabled());
}

void CEnterHandsDialog::OnNewNumberStep(int steps)
{
    // Without a number in the field the step counts from the loaded board, or from 0 when that has
    // none: on board 7, one step up aims at 8.
    const int from = m_nNewBoard >= 1 ? m_nNewBoard : std::max(m_nBoard, 0);
    // Added as long long so that a large step cannot overflow before it is clamped.
    const int target = static_cast<int>(std::clamp<long long>(static_cast<long long>(from) + steps, 1, kMaxNewBoardNumber));
    // The target is only a wish; the number set is the one suggested in view of the boards already
    // dealt.
    SetNewNumber(SuggestNewBoardNumber(m_host.GetDealtBoardNumbers(), m_nBoard, m_nNewBoard, target));
}
