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

} // namespace
