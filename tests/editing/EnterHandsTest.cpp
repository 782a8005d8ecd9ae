// Enter Hands: cards by keypad, card buttons and holding edits, the last hand
// filled, the alert, the new-board box, and what goes back to the editor.

#include "editing/EnterHandsDialog.h"
#include "editing/KeypadHandler.h"
#include "editing/NewBoardNumber.h"
#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"
#include "widgets/LockKeys.h"
#include "widgets/QVStatic.h"

#include "../app/ActivateWindow.h"
#include "TestSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using Dlg = CEnterHandsDialog;

const QString kSuitPrompt = QStringLiteral("<i>Enter suit:\\n1=\\s 2=\\h\\n3=\\d 4=\\c");
const QString kRankPrompt = QStringLiteral("<i>Enter rank:\\n2-9 0 / * - 1");
const QString kComplete = QStringLiteral("<i>Deal complete");

// The board editor as Enter Hands sees it.
struct FakeEditor : CEnterHandsHost
{
    QString board = QStringLiteral("7");
    QString hands[4];
    std::vector<std::uint16_t> dealt;
    std::map<int, QString> written;     // seat -> last text written back
    std::vector<int> newBoards;         // numbers New asked for
    bool commitAgrees = true;
    QWidget* window = nullptr;
    int windowCalls = 0;

    QString GetBoardText() const override { return board; }
    QString GetHandText(int seat) const override { return hands[seat]; }
    void SetHandText(const QString& text, int seat) override
    {
        written[seat] = text;
        hands[seat] = text;
    }
    bool EnterNewBoard(int number) override
    {
        newBoards.push_back(number);
        if (!commitAgrees)
            return false;
        board = QString::number(number);
        for (QString& hand : hands)
            hand.clear();
        return true;
    }
    std::vector<std::uint16_t> GetDealtBoardNumbers() const override { return dealt; }
    void SetEnterHandsWindow(QWidget* dialog) override
    {
        window = dialog;
        ++windowCalls;
    }
};

struct Beeps
{
    int count = 0;
    Kit::CScopedServices services{Kit::CServices{[this] { ++count; }, {}, {}}};
};

// Runs the dialog through the runner; the test works it in place of the
// user and returns how it ended.
int RunDialog(FakeEditor& editor, const std::function<int(Dlg&)>& work)
{
    ScopedDialogHook hook([&](QDialog& dialog) {
        auto* hands = dynamic_cast<Dlg*>(&dialog);
        EXPECT_NE(hands, nullptr);
        if (!hands)
            return int(QDialog::Rejected);
        Activate(dialog);
        const int result = work(*hands);
        dialog.hide();
        return result;
    });
    return RunEnterHandsDialog(editor, nullptr);
}

// A key as the keyboard sends it to whatever has the focus.
void Key(Dlg& dlg, int key, Qt::KeyboardModifiers modifiers = Qt::KeypadModifier)
{
    QWidget* focus = dlg.focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, static_cast<Qt::Key>(key), modifiers);
}

QString Text(Dlg& dlg, int id)
{
    // The markup statics have no meta-object of their own.
    QWidget* control = dlg.findChild<QWidget*>(QString::number(id));
    if (auto* statik = dynamic_cast<CQVStatic*>(control))
        return statik->text();
    auto* label = dynamic_cast<QLabel*>(control);
    return label ? label->text() : QString();
}

QLineEdit& Edit(Dlg& dlg, int seat, int suit)
{
    return *dlg.findChild<QLineEdit*>(QString::number(Dlg::IDC_HOLDING_FIRST + 4 * seat + suit));
}

QPushButton& Button(Dlg& dlg, int id)
{
    return *dlg.findChild<QPushButton*>(QString::number(id));
}

int Ok(Dlg& dlg)
{
    QTest::mouseClick(&Button(dlg, 1), Qt::LeftButton);
    return dlg.result();
}

TEST(EnterHands, KeypadPlacesCardsAndBackspaceTakesThemBack)
{
    Beeps beeps;
    FakeEditor editor;
    RunDialog(editor, [&](Dlg& dlg) {
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Enter Hands - Board 7"));
        EXPECT_EQ(dlg.focusWidget(), &dlg.Keypad());
        EXPECT_EQ(editor.window, &dlg);
        EXPECT_EQ(Text(dlg, Dlg::IDC_PROMPT), kSuitPrompt);
        EXPECT_EQ(Text(dlg, Dlg::IDC_LAST_ENTRY), QString());

        // 1, A: the ace of spades to North.
        Key(dlg, Qt::Key_1);
        EXPECT_EQ(dlg.PendingSuit(), 0);
        EXPECT_EQ(Text(dlg, Dlg::IDC_LAST_ENTRY), QStringLiteral("\\S"));
        EXPECT_EQ(Text(dlg, Dlg::IDC_PROMPT), kRankPrompt);
        Key(dlg, Qt::Key_A, Qt::NoModifier);
        EXPECT_EQ(dlg.Holding(0, 0), QStringLiteral("A"));
        EXPECT_EQ(Text(dlg, Dlg::IDC_LAST_ENTRY), QStringLiteral("\\S A"));
        EXPECT_EQ(Edit(dlg, 0, 0).text(), QStringLiteral("A"));
        EXPECT_TRUE(Button(dlg, Dlg::IDC_CARD_FIRST + 0).isChecked());
        EXPECT_EQ(Text(dlg, Dlg::IDC_COUNT_FIRST), QStringLiteral("1 card  4 HCP"));
        EXPECT_EQ(beeps.count, 0);

        // Again: the ace is placed; the alert, and the suit is no longer pending.
        Key(dlg, Qt::Key_1);
        Key(dlg, Qt::Key_1);
        EXPECT_EQ(beeps.count, 1);
        EXPECT_EQ(dlg.PendingSuit(), -1);
        EXPECT_EQ(dlg.Holding(0, 0), QStringLiteral("A"));
        EXPECT_EQ(Text(dlg, Dlg::IDC_PROMPT), kSuitPrompt);

        // Backspace from another seat: the ace goes and North is current.
        Key(dlg, Qt::Key_Right, Qt::KeypadModifier);
        EXPECT_EQ(dlg.CurrentSeat(), 1);
        Key(dlg, Qt::Key_Backspace, Qt::NoModifier);
        EXPECT_EQ(dlg.Holding(0, 0), QString());
        EXPECT_EQ(dlg.CurrentSeat(), 0);
        EXPECT_FALSE(Button(dlg, Dlg::IDC_CARD_FIRST + 0).isChecked());
        EXPECT_EQ(Text(dlg, Dlg::IDC_LAST_ENTRY), QString());
        EXPECT_EQ(Text(dlg, Dlg::IDC_COUNT_FIRST), QString());
        // Nothing left to take back.
        Key(dlg, Qt::Key_Backspace, Qt::NoModifier);
        EXPECT_EQ(beeps.count, 2);
        // Backspace with a suit pending only drops the suit.
        Key(dlg, Qt::Key_3);
        Key(dlg, Qt::Key_Backspace, Qt::NoModifier);
        EXPECT_EQ(dlg.PendingSuit(), -1);
        EXPECT_EQ(beeps.count, 2);
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(editor.window, nullptr);
    EXPECT_EQ(editor.windowCalls, 2);
    EXPECT_TRUE(editor.written.empty());
}

TEST(EnterHands, EveryRankKeyAndTheThirteenthCardMovesOn)
{
    Beeps beeps;
    FakeEditor editor;
    RunDialog(editor, [&](Dlg& dlg) {
        struct Press
        {
            int key;
            Qt::KeyboardModifiers modifiers;
        };
        const Qt::KeyboardModifiers pad = Qt::KeypadModifier;
        const Qt::KeyboardModifiers main = Qt::NoModifier;
        // Spades by the keypad's rank keys, hearts by letters and the main
        // row, in the order a user reads them off.
        const Press ranks[] = {
            {Qt::Key_1, pad},     {Qt::Key_Minus, pad}, {Qt::Key_Asterisk, pad}, {Qt::Key_Slash, pad}, {Qt::Key_0, pad},
            {Qt::Key_9, pad},     {Qt::Key_2, pad},     {Qt::Key_A, main},       {Qt::Key_K, main},    {Qt::Key_Q, main},
            {Qt::Key_J, main},    {Qt::Key_T, main},    {Qt::Key_Slash, main},
        };
        for (int i = 0; i < 13; ++i) {
            Key(dlg, i < 7 ? Qt::Key_1 : Qt::Key_2, i % 2 ? pad : main);
            Key(dlg, ranks[i].key, ranks[i].modifiers);
            if (i < 12) {
                EXPECT_EQ(dlg.CurrentSeat(), 0) << i;
            }
        }
        EXPECT_EQ(beeps.count, 1); // the main row's "/" is the jack, placed already
        EXPECT_EQ(dlg.Holding(0, 0), QStringLiteral("AKQJT92"));
        EXPECT_EQ(dlg.Holding(0, 1), QStringLiteral("AKQJT"));
        Key(dlg, Qt::Key_2, main);
        Key(dlg, Qt::Key_9, main);
        // North is full: East is next.
        EXPECT_EQ(dlg.CurrentSeat(), 1);
        EXPECT_EQ(Text(dlg, Dlg::IDC_COUNT_FIRST), QStringLiteral("20 HCP"));
        // A main-row "*" (a shifted 8) and a letter that names nothing are refused.
        Key(dlg, Qt::Key_3, main);
        Key(dlg, Qt::Key_Asterisk, main);
        Key(dlg, Qt::Key_Z, main);
        EXPECT_EQ(beeps.count, 3);
        // Modifier keys alone are not keys of their own.
        Key(dlg, Qt::Key_Shift, Qt::ShiftModifier);
        EXPECT_EQ(beeps.count, 3);
        return int(QDialog::Rejected);
    });
}

TEST(EnterHands, TheFourthHandFillsItself)
{
    struct Case
    {
        QString north, east, south;  // south one card short of 13: the club two
        QString west;                // filled
    };
    const Case cases[] = {
        {QStringLiteral("AKQJ.AKQ.AKQ.AKQ"), QStringLiteral("T987.JT9.JT9.JT9"), QStringLiteral("654.876.876.876"),
         QStringLiteral("32.5432.5432.543")},
        // Spot cards left unnamed elsewhere leave the last hand's unnamed too.
        {QStringLiteral("AKQx.AKQ.AKQ.AKQ"), QStringLiteral("JT9x.JT9.JT9.JT9"), QStringLiteral("xxx.876.876.876"),
         QStringLiteral("xx.5432.5432.543")},
        // An unknown card anywhere makes them unknown.
        {QStringLiteral("AKQ?.AKQ.AKQ.AKQ"), QStringLiteral("JT98.JT9.JT9.JT9"), QStringLiteral("765.876.876.876"),
         QStringLiteral("??.5432.5432.543")},
    };
    for (const Case& c : cases) {
        Beeps beeps;
        FakeEditor editor;
        editor.hands[0] = c.north;
        editor.hands[1] = c.east;
        editor.hands[2] = c.south;
        RunDialog(editor, [&](Dlg& dlg) {
            // Loading does not fill: South is the hand to finish.
            EXPECT_EQ(dlg.CurrentSeat(), 2) << c.west.toStdString();
            EXPECT_FALSE(dlg.IsComplete());
            EXPECT_FALSE(dlg.findChild<QWidget*>(QString::number(Dlg::IDC_NEW_GROUP))->isEnabled());
            Key(dlg, Qt::Key_4);
            Key(dlg, Qt::Key_2);
            const QString west = QStringList{dlg.Holding(3, 0), dlg.Holding(3, 1), dlg.Holding(3, 2), dlg.Holding(3, 3)}.join(u'.');
            EXPECT_EQ(west, c.west);
            EXPECT_EQ(Edit(dlg, 3, 0).text(), dlg.Holding(3, 0));
            EXPECT_TRUE(dlg.IsComplete());
            EXPECT_EQ(Text(dlg, Dlg::IDC_PROMPT), kComplete);
            EXPECT_EQ(Text(dlg, Dlg::IDC_COUNT_FIRST + 3), QStringLiteral("0 HCP"));
            // Every spade is out: the placeholder buttons show those used.
            EXPECT_EQ(Button(dlg, Dlg::IDC_CARD_FIRST + Dlg::BUTTON_SPOT).isChecked(), c.west.contains(u'x'));
            EXPECT_EQ(Button(dlg, Dlg::IDC_CARD_FIRST + Dlg::BUTTON_UNKNOWN).isChecked(), c.west.contains(u'?'));
            // Complete: digits and ranks are refused, seat keys still work.
            Key(dlg, Qt::Key_1);
            EXPECT_EQ(dlg.PendingSuit(), -1);
            Key(dlg, Qt::Key_Left);
            EXPECT_EQ(dlg.CurrentSeat(), 3);
            EXPECT_EQ(beeps.count, 1);
            return Ok(dlg);
        });
        // South and West changed; North and East go back as they were.
        EXPECT_EQ(editor.written.size(), 2u) << c.west.toStdString();
        EXPECT_EQ(editor.written[3], c.west);
        EXPECT_EQ(editor.written[2], c.south + QStringLiteral("2"));
    }
}

TEST(EnterHands, HoldingEditsAreOrderedAndCheckedAsTyped)
{
    Beeps beeps;
    FakeEditor editor;
    editor.hands[1] = QStringLiteral("K..."); // East holds the spade king
    RunDialog(editor, [&](Dlg& dlg) {
        QLineEdit& south = Edit(dlg, 2, 0);
        south.setFocus();
        // Typing in a holding ends keyboard entry and makes its seat current.
        EXPECT_FALSE(dlg.IsKeyboardEntry());
        EXPECT_FALSE(dlg.findChild<QCheckBox*>(QString::number(Dlg::IDC_KEYBOARD_ENTRY))->isChecked());
        EXPECT_EQ(dlg.CurrentSeat(), 2);
        EXPECT_EQ(Text(dlg, Dlg::IDC_PROMPT), QString());
        QTest::keyClicks(&south, QStringLiteral("qa2"));
        EXPECT_EQ(south.text(), QStringLiteral("AQ2"));
        EXPECT_EQ(dlg.Holding(2, 0), QStringLiteral("AQ2"));
        EXPECT_EQ(south.cursorPosition(), 3);
        EXPECT_EQ(beeps.count, 0);
        // East's king is dropped with the alert; the rest stays.
        QTest::keyClicks(&south, QStringLiteral("kj"));
        EXPECT_EQ(south.text(), QStringLiteral("AQJ2"));
        EXPECT_EQ(beeps.count, 1);
        // Not a holding: refused whole, the old one back.
        QTest::keyClicks(&south, QStringLiteral("z"));
        QTest::keyClicks(&south, QStringLiteral("q"));
        EXPECT_EQ(south.text(), QStringLiteral("AQJ2"));
        EXPECT_EQ(beeps.count, 3);
        // Eight spot cards a suit: "x", "?" and 2-9 share them.
        QLineEdit& west = Edit(dlg, 3, 0);
        west.setText(QStringLiteral("xxxxxxxx"));
        EXPECT_EQ(west.text(), QStringLiteral("xxxxxxx")); // South's two took one
        EXPECT_EQ(beeps.count, 4);
        EXPECT_FALSE(Button(dlg, Dlg::IDC_CARD_FIRST + Dlg::BUTTON_UNKNOWN).isEnabled());
        EXPECT_TRUE(Button(dlg, Dlg::IDC_CARD_FIRST + Dlg::BUTTON_SPOT).isChecked());
        Edit(dlg, 0, 0).setText(QStringLiteral("T9"));
        EXPECT_EQ(dlg.Holding(0, 0), QStringLiteral("T"));
        EXPECT_EQ(beeps.count, 5);
        // A fourteenth card is refused whole.
        Edit(dlg, 3, 1).setText(QStringLiteral("AKQJT9"));
        EXPECT_EQ(Edit(dlg, 3, 1).text(), QStringLiteral("AKQJT9"));
        Edit(dlg, 3, 2).setText(QStringLiteral("AK"));
        EXPECT_EQ(Edit(dlg, 3, 2).text(), QString());
        EXPECT_EQ(beeps.count, 6);
        return int(QDialog::Rejected);
    });
}

TEST(EnterHands, OnlyTheHandsChangedGoBack)
{
    Beeps beeps;
    FakeEditor editor;
    // North's text has a fifth part and East's spade ace is North's: they
    // do not read whole; West's is not as the dialog writes hands. None of
    // them is touched unless edited.
    editor.hands[0] = QStringLiteral("AKQ.JT9.8.7.6");
    editor.hands[1] = QStringLiteral("A.K..");
    editor.hands[3] = QStringLiteral("2.3.4");
    const int result = RunDialog(editor, [&](Dlg& dlg) {
        EXPECT_EQ(dlg.Holding(0, 3), QStringLiteral("7"));
        EXPECT_EQ(dlg.Holding(1, 0), QString());
        EXPECT_EQ(dlg.Holding(1, 1), QStringLiteral("K"));
        EXPECT_EQ(beeps.count, 1);
        Key(dlg, Qt::Key_Down);
        Key(dlg, Qt::Key_2);
        Key(dlg, Qt::Key_1);
        return Ok(dlg);
    });
    EXPECT_EQ(result, int(QDialog::Accepted));
    ASSERT_EQ(editor.written.size(), 1u);
    EXPECT_EQ(editor.written[2], QStringLiteral(".A.."));
    EXPECT_EQ(editor.hands[0], QStringLiteral("AKQ.JT9.8.7.6"));
    EXPECT_EQ(editor.hands[1], QStringLiteral("A.K.."));
    EXPECT_EQ(editor.hands[3], QStringLiteral("2.3.4"));

    // Cancel writes nothing.
    editor.written.clear();
    RunDialog(editor, [&](Dlg& dlg) {
        Key(dlg, Qt::Key_Up);
        Key(dlg, Qt::Key_4);
        Key(dlg, Qt::Key_1);
        QTest::mouseClick(&Button(dlg, 2), Qt::LeftButton);
        return dlg.result();
    });
    EXPECT_TRUE(editor.written.empty());
}

TEST(EnterHands, CardButtonsPlaceIntoTheCurrentSeatAndTakeBack)
{
    Beeps beeps;
    FakeEditor editor;
    RunDialog(editor, [&](Dlg& dlg) {
        auto card = [&](int suit, int index) -> QPushButton& {
            return Button(dlg, Dlg::IDC_CARD_FIRST + Dlg::BUTTONS_PER_SUIT * suit + index);
        };
        QTest::mouseClick(dlg.findChild<QRadioButton*>(QString::number(Dlg::IDC_SEAT_FIRST + 1)), Qt::LeftButton);
        EXPECT_EQ(dlg.CurrentSeat(), 1);
        QTest::mouseClick(&card(1, 1), Qt::LeftButton);            // heart king
        QTest::mouseClick(&card(1, Dlg::BUTTON_SPOT), Qt::LeftButton);
        EXPECT_EQ(dlg.Holding(1, 1), QStringLiteral("Kx"));
        EXPECT_TRUE(card(1, 1).isChecked());
        EXPECT_FALSE(card(1, Dlg::BUTTON_SPOT).isChecked()); // seven spot cards left
        // A placed card's button takes it back from whichever hand holds it.
        QTest::mouseClick(dlg.findChild<QRadioButton*>(QString::number(Dlg::IDC_SEAT_FIRST + 3)), Qt::LeftButton);
        QTest::mouseClick(&card(1, 1), Qt::LeftButton);
        EXPECT_EQ(dlg.Holding(1, 1), QStringLiteral("x"));
        EXPECT_FALSE(card(1, 1).isChecked());
        // Clear empties a hand and makes it current.
        QTest::mouseClick(&Button(dlg, Dlg::IDC_CLEAR_FIRST + 1), Qt::LeftButton);
        EXPECT_EQ(dlg.Holding(1, 1), QString());
        EXPECT_EQ(dlg.CurrentSeat(), 1);
        EXPECT_TRUE(dlg.History().empty());
        EXPECT_EQ(beeps.count, 0);
        return int(QDialog::Rejected);
    });
}

TEST(EnterHands, TheKeypadKeepsTabEscapeAndTheFocus)
{
    Beeps beeps;
    FakeEditor editor;
    bool closed = false;
    RunDialog(editor, [&](Dlg& dlg) {
        // Escape is a key like any other: the alert, not Cancel.
        Key(dlg, Qt::Key_Escape, Qt::NoModifier);
        EXPECT_EQ(beeps.count, 1);
        EXPECT_TRUE(dlg.isVisible());
        // Enter of the keypad does not press OK either.
        Key(dlg, Qt::Key_Enter);
        EXPECT_EQ(beeps.count, 2);
        EXPECT_TRUE(dlg.isVisible());
        // A click on a button leaves the focus there only for a moment.
        QTest::mouseClick(dlg.findChild<QRadioButton*>(QString::number(Dlg::IDC_SEAT_FIRST + 2)), Qt::LeftButton);
        dlg.findChild<QRadioButton*>(QString::number(Dlg::IDC_SEAT_FIRST + 2))->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.focusWidget() == &dlg.Keypad(); }, 1000));
        // Tab leaves keyboard entry for the current seat's spade edit.
        Key(dlg, Qt::Key_Tab, Qt::NoModifier);
        EXPECT_FALSE(dlg.IsKeyboardEntry());
        EXPECT_EQ(dlg.focusWidget(), &Edit(dlg, 2, 0));
        QTest::qWait(250);
        EXPECT_EQ(dlg.focusWidget(), &Edit(dlg, 2, 0));
        // The check box takes it up again.
        auto* enabled = dlg.findChild<QCheckBox*>(QString::number(Dlg::IDC_KEYBOARD_ENTRY));
        QTest::mouseClick(enabled, Qt::LeftButton, {}, QPoint(6, enabled->height() / 2));
        EXPECT_TRUE(dlg.IsKeyboardEntry());
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.focusWidget() == &dlg.Keypad(); }, 1000));
        EXPECT_EQ(Text(dlg, Dlg::IDC_PROMPT), kSuitPrompt);
        {
            // With Num Lock off the prompt says so; the Num Lock key reads it again.
            const Kit::CScopedLockKeyState numLock(Kit::LockKey::Num, false);
            Key(dlg, Qt::Key_NumLock, Qt::NoModifier);
            EXPECT_EQ(Text(dlg, Dlg::IDC_PROMPT), QStringLiteral("<i>Need to engage the <b>Num Lock"));
        }
        Key(dlg, Qt::Key_NumLock, Qt::NoModifier);
        EXPECT_EQ(Text(dlg, Dlg::IDC_PROMPT), kSuitPrompt);
        EXPECT_EQ(beeps.count, 2);
        closed = !dlg.isVisible();
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(closed);
}

TEST(EnterHands, TheAlertInvertsTheWindowForAQuarterSecondWithoutBlocking)
{
    Beeps beeps;
    FakeEditor editor;
    RunDialog(editor, [&](Dlg& dlg) {
        QTest::qWait(50);
        const QImage before = dlg.grab().toImage();
        QElapsedTimer clock;
        clock.start();
        Key(dlg, Qt::Key_Z, Qt::NoModifier);
        // Back from the key while the window is still inverted: nothing waited.
        EXPECT_EQ(beeps.count, 1);
        EXPECT_TRUE(dlg.IsAlertShowing());
        QImage inverted = before;
        inverted.invertPixels();
        EXPECT_EQ(dlg.grab().toImage(), inverted);
        // Keys go on being handled meanwhile.
        Key(dlg, Qt::Key_1);
        EXPECT_EQ(dlg.PendingSuit(), 0);
        EXPECT_TRUE(dlg.IsAlertShowing());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.IsAlertShowing(); }, 1000));
        EXPECT_GE(clock.elapsed(), 200);
        Key(dlg, Qt::Key_Backspace, Qt::NoModifier);
        QTest::qWait(20);
        EXPECT_EQ(dlg.grab().toImage(), before);
        return int(QDialog::Rejected);
    });
}

TEST(EnterHands, NewBoardNumbersAndNew)
{
    const QString full[4] = {QStringLiteral("AKQJ.AKQ.AKQ.AKQ"), QStringLiteral("T987.JT9.JT9.JT9"),
                             QStringLiteral("654.876.876.8765"), QStringLiteral("32.5432.5432.432")};
    Beeps beeps;
    FakeEditor editor;
    editor.dealt = {3, 7, 8, 9, 12};
    for (int seat = 0; seat < 3; ++seat)
        editor.hands[seat] = full[seat];
    RunDialog(editor, [&](Dlg& dlg) {
        QLineEdit& number = *dlg.findChild<QLineEdit*>(QString::number(Dlg::IDC_NEW_NUMBER));
        QPushButton& newButton = Button(dlg, Dlg::IDC_NEW);
        EXPECT_FALSE(newButton.isEnabled());
        EXPECT_EQ(number.text(), QString());
        // The last hand by its holdings: complete, and the first free
        // number above the board is proposed.
        for (int suit = 0; suit < 4; ++suit)
            Edit(dlg, 3, suit).setText(full[3].split(u'.')[suit]);
        EXPECT_TRUE(dlg.IsComplete());
        EXPECT_EQ(number.text(), QStringLiteral("10"));
        EXPECT_TRUE(newButton.isEnabled());
        number.setText(QStringLiteral("0"));
        EXPECT_FALSE(newButton.isEnabled());
        number.setText(QStringLiteral("11"));
        EXPECT_TRUE(newButton.isEnabled());
        // The arrows skip dealt numbers and the board's own.
        auto* spin = dlg.findChild<QAbstractSpinBox*>(QString::number(Dlg::IDC_NEW_SPIN));
        spin->stepBy(1);
        EXPECT_EQ(number.text(), QStringLiteral("13"));
        number.setText(QStringLiteral("10"));
        spin->stepBy(-1);
        EXPECT_EQ(number.text(), QStringLiteral("6"));
        // New: the hands go back, the editor moves on, the dialog reloads.
        QTest::mouseClick(&newButton, Qt::LeftButton);
        EXPECT_EQ(editor.newBoards, std::vector<int>{6});
        EXPECT_EQ(editor.written[3], full[3]);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Enter Hands - Board 6"));
        EXPECT_EQ(dlg.Holding(0, 0), QString());
        EXPECT_FALSE(dlg.IsComplete());
        EXPECT_FALSE(newButton.isEnabled());
        EXPECT_EQ(dlg.focusWidget(), &dlg.Keypad());
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(beeps.count, 0);
        return int(QDialog::Rejected);
    });

    // When the editor refuses to move on, the dialog ends as with OK.
    editor.commitAgrees = false;
    editor.board = QStringLiteral("2");
    for (int seat = 0; seat < 4; ++seat)
        editor.hands[seat] = full[seat];
    const int result = RunDialog(editor, [&](Dlg& dlg) {
        EXPECT_TRUE(dlg.IsComplete());
        EXPECT_EQ(dlg.findChild<QLineEdit*>(QString::number(Dlg::IDC_NEW_NUMBER))->text(), QStringLiteral("4"));
        QTest::mouseClick(&Button(dlg, Dlg::IDC_NEW), Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
        return dlg.result();
    });
    EXPECT_EQ(result, int(QDialog::Accepted));
    EXPECT_EQ(editor.newBoards.back(), 4);
}

TEST(NewBoardNumber, ProposalsSkipDealtBoardsAndTheOwnNumber)
{
    struct Case
    {
        int own, stored, target, expected;
    };
    const std::vector<std::uint16_t> dealt = {3, 4, 5, 8, 10};
    const Case cases[] = {
        {1, 2, 3, 6},       // up past a run of dealt boards
        {6, 2, 3, 7},       // ... and past the own number where the run ends
        {1, 6, 5, 2},       // down past a run
        {2, 6, 5, 1},
        {9, 7, 8, 11},      // up past the own number amid dealt boards
        {1, 999999, 999999, 999999},
        {1, 998, 999999, 999999},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SuggestNewBoardNumber(dealt, c.own, c.stored, c.target), c.expected) << c.own << " " << c.target;
    // Nothing free down to 0: the stored number stays.
    EXPECT_EQ(SuggestNewBoardNumber({1, 2, 3}, 9, 4, 3), 4);
    EXPECT_EQ(FirstFreeBoardNumber(dealt, 2), 6);
    EXPECT_EQ(FirstFreeBoardNumber(dealt, 10), 11);
    EXPECT_EQ(FirstFreeBoardNumber(dealt, 0), 1);
    EXPECT_EQ(FirstFreeBoardNumber(dealt, 2147483647), 999999);
}

} // namespace
