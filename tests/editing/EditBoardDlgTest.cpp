// The board editor on a real document, offscreen: storing, moving between
// boards, new boards and their undo steps, the proposals, the hand undo and
// the alert's choices.

#include "ActivateWindow.h"
#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "document/BoardEditing.h"
#include "document/QuorvelDoc.h"
#include "editing/EditBoardDlg.h"
#include "editing/EditNotes.h"
#include "editing/EnterHandsDialog.h"
#include "editing/HandParDialog.h"
#include "model/PBNGame.h"
#include "model/ValReport.h"
#include "platform/Profile.h"
#include "widgets/Balloon.h"
#include "widgets/BEMessageDialog.h"
#include "widgets/DialogRunner.h"

#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Looks a child up by its id written in decimal, the object name the dialogs give their controls.
// A missing control, or one of a type other than T, records a failure with the id, but an EXPECT
// does not stop the test and null goes back to the caller.
template <class T>
T* Control(QWidget& window, int id)
{
    T* control = window.findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

QPushButton* Button(QWidget& window, int id)
{
    return Control<QPushButton>(window, id);
}

QLineEdit* Edit(QWidget& window, int id)
{
    return Control<QLineEdit>(window, id);
}

// What each alert offered and the choice the test makes in it.
struct CAlerts
{
    // One alert as the hook found it: which of the three buttons were enabled, and the text of its
    // rows.
    struct CSeen
    {
        bool keep = false;
        bool editAgain = false;
        bool discard = false;
        QStringList texts;
        QList<int> codes;
    };
    // The hook returns this as the alert's result. It is read when an alert comes up, so a test
    // can change it between two alerts.
    int choice = CBEMessageDialog::IDCONTINUE;
    std::vector<CSeen> seen;
    // Answers dialogs in place of a user; one that is not an alert is rejected. The lambda holds
    // this object's address, so the object must stay where it was built. As the last member the
    // hook is set after the fields it uses and removed before they go.
    ScopedDialogHook hook{[this](QDialog& dialog) {
        auto* alert = dynamic_cast<CBEMessageDialog*>(&dialog);
        if (!alert)
            return int(QDialog::Rejected);
        CSeen s;
        s.keep = alert->Button(CBEMessageDialog::IDCONTINUE)->isEnabled();
        s.editAgain = alert->Button(CBEMessageDialog::IDEDITAGAIN)->isEnabled();
        s.discard = alert->Button(CBEMessageDialog::IDDISCARD)->isEnabled();
        QTreeWidget& list = alert->List();
        // Column 1 of a row holds the message text.
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            s.texts.append(list.topLevelItem(i)->text(1));
        seen.push_back(s);
        return choice;
    }};
};

// Gives a test its own document with board index 2 current, not modified and with empty undo
// stacks. That is why the tests can compare the undo size with plain numbers and read IsModified()
// directly.
class EditBoardDlgTest : public ::testing::Test
{
protected:
    EditBoardDlgTest()
    {
        // The profile file is removed before and after a test, so settings kept by one run cannot
        // change the next.
        QFile::remove(CProfile::GetFilePath());
        // An EXPECT because gtest's ASSERT macros return from the function and cannot be used in a
        // constructor.
        EXPECT_TRUE(m_doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn"))));
        // Index 2 has boards on both sides, which the Previous and Next tests need. Selecting
        // comes before the two resets below, so whatever it leaves behind is wiped as well.
        m_doc.SetCurrentBoard(2, SCB_SELECT);
        m_doc.SetModifiedFlag(false);
        m_doc.ClearUndoStacks();
    }
    ~EditBoardDlgTest() override { QFile::remove(CProfile::GetFilePath()); }

    // The window is activated because Qt gives keyboard focus only within the active window, and
    // several tests check focus or depend on a control gaining or losing it. The editor works on
    // m_doc, so it must be destroyed before the fixture; a local in the test body is.
    std::unique_ptr<CEditBoardDlg> Open(bool newBoard = false)
    {
        auto dialog = std::make_unique<CEditBoardDlg>(m_doc, newBoard, nullptr);
        Activate(*dialog);
        return dialog;
    }
    QString UndoLabel() const { return m_doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO); }
    // Takes the position in the document, not the board number, and gives the number as text. A
    // position without a board gives an empty string.
    QString BoardText(int index)
    {
        CPBNGame* game = m_doc.GetGame(index);
        return game ? game->GetTagValue(TAG_BOARD) : QString();
    }

    // Declared before the document, so the host exists when the document is built and is still
    // there when it is destroyed.
    CFakeDocumentHost m_host;
    CQuorvelDoc m_doc;
};

} // namespace

TEST_F(EditBoardDlgTest, OpensOnTheCurrentBoardAndMarksTheDocument)
{
    {
        // The inner scope destroys the editor without OK or Cancel, so the checks after it show
        // that closing alone takes back the document's flag and the open editor pointer.
        auto dialog = Open();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Board Edit"));
        EXPECT_EQ(dialog->GetGame(), m_doc.GetGame(2));
        EXPECT_EQ(Edit(*dialog, CEditBoardDlg::IDC_BOARD)->text(), BoardText(2));
        EXPECT_TRUE(m_doc.m_dwDocFlags & DF_EDITING_BOARD);
        EXPECT_EQ(CEditBoardDlg::GetOpenEditor(), dialog.get());
        EXPECT_FALSE(Button(*dialog, CEditBoardDlg::IDC_APPLY)->isEnabled());
        EXPECT_TRUE(Button(*dialog, CEditBoardDlg::IDC_PREVIOUS)->isEnabled());
        EXPECT_TRUE(Button(*dialog, CEditBoardDlg::IDC_NEXT)->isEnabled());
        // A complete deal: nothing to fill.
        EXPECT_FALSE(Button(*dialog, CEditBoardDlg::IDC_RANDOM_AUTOFILL)->isEnabled());
        EXPECT_EQ(Control<QLabel>(*dialog, CEditBoardDlg::IDC_COUNT_NORTH)->text(), QStringLiteral("13"));
        EXPECT_TRUE(Edit(*dialog, CEditBoardDlg::IDC_NORTH)->font().fixedPitch());
    }
    EXPECT_FALSE(m_doc.m_dwDocFlags & DF_EDITING_BOARD);
    EXPECT_EQ(CEditBoardDlg::GetOpenEditor(), nullptr);
}

TEST_F(EditBoardDlgTest, OkStoresOneUndoStepAndUndoGivesTheBoardBack)
{
    // Read before the editor opens, so it is the stored name that undo has to bring back.
    const QString before = m_doc.GetGame(2)->GetTagValue(TAG_NORTH);
    auto dialog = Open();
    Edit(*dialog, CEditBoardDlg::IDC_NAME_NORTH)->setText(QStringLiteral("Zed"));
    EXPECT_TRUE(Button(*dialog, CEditBoardDlg::IDC_APPLY)->isEnabled());
    // The buttons named 1 and 2 are OK and Cancel in these dialogs.
    QTest::mouseClick(Button(*dialog, 1), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_doc.GetGame(2)->GetTagValue(TAG_NORTH), QStringLiteral("Zed"));
    // The change must be one step: with two, the single OnEditUndo() below would not have to bring
    // the old name back.
    ASSERT_EQ(m_doc.m_undo.size(), 1u);
    EXPECT_EQ(UndoLabel(), QStringLiteral("Board Edit"));
    m_doc.OnEditUndo();
    EXPECT_EQ(m_doc.GetGame(2)->GetTagValue(TAG_NORTH), before);
}

TEST_F(EditBoardDlgTest, CancelStoresNothing)
{
    auto dialog = Open();
    Edit(*dialog, CEditBoardDlg::IDC_NAME_NORTH)->setText(QStringLiteral("Zed"));
    QTest::mouseClick(Button(*dialog, 2), Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // Cancel is checked three ways: the tag is unchanged, there is no undo step and the document
    // is still unmodified.
    EXPECT_NE(m_doc.GetGame(2)->GetTagValue(TAG_NORTH), QStringLiteral("Zed"));
    EXPECT_TRUE(m_doc.m_undo.empty());
    EXPECT_FALSE(m_doc.IsModified());
}

TEST_F(EditBoardDlgTest, NextStoresAndMovesAndCtrlDropsTheEdits)
{
    auto dialog = Open();
    Edit(*dialog, CEditBoardDlg::IDC_NAME_NORTH)->setText(QStringLiteral("Stored"));
    // F6 does the same as the Next button. The path through this test is index 2 to 3 with a
    // store, 3 to 4 without one, then back to 3.
    QTest::keyClick(dialog.get(), Qt::Key_F6);
    EXPECT_EQ(m_doc.m_nCurGame, 3);
    EXPECT_EQ(dialog->GetGame(), m_doc.GetGame(3));
    EXPECT_EQ(m_doc.GetGame(2)->GetTagValue(TAG_NORTH), QStringLiteral("Stored"));
    EXPECT_EQ(m_doc.m_undo.size(), 1u);

    // Ctrl+Next: this board's edits go.
    Edit(*dialog, CEditBoardDlg::IDC_NAME_NORTH)->setText(QStringLiteral("Dropped"));
    QTest::mouseClick(Button(*dialog, CEditBoardDlg::IDC_NEXT), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(m_doc.m_nCurGame, 4);
    EXPECT_NE(m_doc.GetGame(3)->GetTagValue(TAG_NORTH), QStringLiteral("Dropped"));
    // Still the one step from board 2: dropping edits leaves no trace in the undo stack.
    EXPECT_EQ(m_doc.m_undo.size(), 1u);

    // Shift+F6 goes back; moving without a change stores nothing.
    QTest::keyClick(dialog.get(), Qt::Key_F6, Qt::ShiftModifier);
    EXPECT_EQ(m_doc.m_nCurGame, 3);
    EXPECT_EQ(m_doc.m_undo.size(), 1u);
}

TEST_F(EditBoardDlgTest, NewBoardCancelledGoesAndTheCurrentBoardComesBack)
{
    const int count = m_doc.GetGameCount();
    auto dialog = Open(true);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Board New"));
    EXPECT_EQ(m_doc.GetGameCount(), count + 1);
    // The new board is appended and made current. With count boards before, the last index was
    // count - 1, so the new one has index count.
    EXPECT_EQ(m_doc.m_nCurGame, count);
    // Cancel has to take the board out, select index 2 again and leave neither an undo step nor
    // the modified flag, although the board was really in the document meanwhile.
    dialog->reject();
    EXPECT_EQ(m_doc.GetGameCount(), count);
    EXPECT_EQ(m_doc.m_nCurGame, 2);
    EXPECT_TRUE(m_doc.m_undo.empty());
    EXPECT_FALSE(m_doc.IsModified());
}

TEST_F(EditBoardDlgTest, NewBoardKeptByOkIsOneUndoStepEvenUnchanged)
{
    const int count = m_doc.GetGameCount();
    auto dialog = Open(true);
    // Nothing was typed. Adding the board is itself the change, so OK must store it even though no
    // field differs.
    dialog->accept();
    EXPECT_EQ(m_doc.GetGameCount(), count + 1);
    ASSERT_EQ(m_doc.m_undo.size(), 1u);
    EXPECT_EQ(UndoLabel(), QStringLiteral("Board New"));
    EXPECT_TRUE(m_doc.IsModified());
    // Undoing removes the whole board, not just its contents.
    m_doc.OnEditUndo();
    EXPECT_EQ(m_doc.GetGameCount(), count);
}

TEST_F(EditBoardDlgTest, ApplyKeepsOnlyTheBoardItStored)
{
    // Apply stores the first new board; the next new board, never stored,
    // goes with Cancel.
    const int count = m_doc.GetGameCount();
    // The board count runs from count to count + 1 when the editor opens, to count + 2 with the
    // New button, and back to count + 1 when Cancel takes out the second board.
    auto dialog = Open(true);
    Edit(*dialog, CEditBoardDlg::IDC_BOARD)->setText(QStringLiteral("900"));
    QTest::mouseClick(Button(*dialog, CEditBoardDlg::IDC_APPLY), Qt::LeftButton);
    EXPECT_TRUE(dialog->IsCommitted());
    auto* number = Control<QSpinBox>(*dialog, CEditBoardDlg::IDC_NEW_NUMBER);
    // The proposal follows the number just stored: 900 + 1 = 901.
    EXPECT_EQ(number->value(), 901);
    QTest::mouseClick(Button(*dialog, CEditBoardDlg::IDC_NEW), Qt::LeftButton);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Board New (901)"));
    EXPECT_EQ(m_doc.GetGameCount(), count + 2);
    // Committed is a matter of the board now shown. The Apply on board 900 says nothing about 901,
    // and this is what lets Cancel remove 901 alone.
    EXPECT_FALSE(dialog->IsCommitted());
    dialog->reject();
    ASSERT_EQ(m_doc.GetGameCount(), count + 1);
    EXPECT_EQ(BoardText(count), QStringLiteral("900"));
    // The board to come back to is the last one stored, now at index count, and no longer index 2,
    // where the editor was opened.
    EXPECT_EQ(m_doc.m_nCurGame, count);
}

TEST_F(EditBoardDlgTest, MovingOnWithoutStoringAnAddedBoardStaysInTheDocument)
{
    // From the first board, a new board, then Ctrl+Previous: the added board
    // goes and the editor shows the board before the place it stood in.
    m_doc.SetCurrentBoard(0, SCB_SELECT);
    const int count = m_doc.GetGameCount();
    auto dialog = Open(true);
    ASSERT_EQ(m_doc.GetGameCount(), count + 1);
    QTest::mouseClick(Button(*dialog, CEditBoardDlg::IDC_PREVIOUS), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(m_doc.GetGameCount(), count);
    // The added board is gone by now, so the editor must already point to another one. The title
    // changes too, because an existing board is being edited again.
    ASSERT_NE(dialog->GetGame(), nullptr);
    EXPECT_EQ(dialog->GetGame(), m_doc.GetGame(count - 1));
    EXPECT_EQ(m_doc.m_nCurGame, count - 1);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Board Edit"));
    EXPECT_TRUE(m_doc.m_undo.empty());
}

TEST_F(EditBoardDlgTest, EnterNewBoardEditsAnExistingNumberOrAddsOne)
{
    auto dialog = Open();
    auto* number = Control<QSpinBox>(*dialog, CEditBoardDlg::IDC_NEW_NUMBER);
    QPushButton* newButton = Button(*dialog, CEditBoardDlg::IDC_NEW);
    // Zero is no board number: the button is disabled and GetNewBoardNumber() answers -1.
    number->setValue(0);
    EXPECT_FALSE(newButton->isEnabled());
    EXPECT_EQ(dialog->GetNewBoardNumber(), -1);
    // An existing number is edited, no board added.
    const int count = m_doc.GetGameCount();
    // Index 5 is used to find a number that is already dealt, so New has to move to that board
    // instead of adding a second one with the same number.
    number->setValue(BoardText(5).toInt());
    QTest::mouseClick(newButton, Qt::LeftButton);
    EXPECT_EQ(m_doc.GetGameCount(), count);
    EXPECT_EQ(dialog->GetGame(), m_doc.GetGame(5));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Board Edit"));
    // The arrows skip dealt numbers: up from the last board's number.
    const int last = BoardText(count - 1).toInt();
    // One step up from last - 1 would land on last, which is dealt, so the box goes on to last +
    // 1.
    number->setValue(last - 1);
    number->stepBy(1);
    EXPECT_EQ(number->value(), last + 1);
}

TEST_F(EditBoardDlgTest, AutoDealerVulFromTheTypedNumber)
{
    auto dialog = Open();
    QLineEdit* board = Edit(*dialog, CEditBoardDlg::IDC_BOARD);
    QPushButton* autoButton = Button(*dialog, CEditBoardDlg::IDC_AUTO_DEALER_VUL);
    auto* dealer = Control<QComboBox>(*dialog, CEditBoardDlg::IDC_DEALER);
    auto* vulnerable = Control<QComboBox>(*dialog, CEditBoardDlg::IDC_VULNERABLE);
    // The dealer repeats every 4 boards and the vulnerability every 16. For 2147483647, one less
    // is 2147483646, which leaves 2 when divided by 4 (South) and 14 when divided by 16, the same
    // place as board 15 (NS). "Board 2" shows that the number is found behind other text.
    const struct {
        const char* text;
        bool enabled;
        const char* dealer;
        const char* vulnerable;
    } cases[] = {
        {"5", true, "North", "NS"},
        {"16", true, "West", "EW"},
        {"13", true, "North", "Both"},
        {"Board 2", true, "East", "NS"},
        {"", false, nullptr, nullptr},
        {"x", false, nullptr, nullptr},
        {"0", false, nullptr, nullptr},
        {"99999999999", true, "South", "NS"},   // read as the largest int, 2147483647
    };
    for (const auto& c : cases) {
        board->setText(QString::fromLatin1(c.text));
        EXPECT_EQ(autoButton->isEnabled(), c.enabled) << c.text;
        // The disabled cases have null for dealer and vulnerability, so there is nothing to click
        // or compare.
        if (!c.enabled)
            continue;
        QTest::mouseClick(autoButton, Qt::LeftButton);
        EXPECT_EQ(dealer->currentText(), QLatin1StringView(c.dealer)) << c.text;
        EXPECT_EQ(vulnerable->currentText(), QLatin1StringView(c.vulnerable)) << c.text;
    }
    // The proposed new number does not wrap either.
    EXPECT_EQ(dialog->GetBoardNumber(), INT_MAX);
    // One more than INT_MAX does not fit an int; a wrapped proposal would be negative.
    EXPECT_GT(Control<QSpinBox>(*dialog, CEditBoardDlg::IDC_NEW_NUMBER)->value(), 0);
}

TEST_F(EditBoardDlgTest, AutoBoardNumberAndTheNumberInUseBalloon)
{
    auto dialog = Open();
    QLineEdit* board = Edit(*dialog, CEditBoardDlg::IDC_BOARD);
    board->clear();
    QTest::mouseClick(Button(*dialog, CEditBoardDlg::IDC_AUTO_BOARD), Qt::LeftButton);
    QString label;
    // The number is proposed from the board before this one: index 1 comes before index 2, and its
    // label plus one is expected.
    m_doc.GetBoardLabel(label, 1);
    EXPECT_EQ(board->text(), QString::number(label.toInt() + 1));
    EXPECT_TRUE(Button(*dialog, CEditBoardDlg::IDC_APPLY)->isEnabled());

    // Another board's number, then leaving the edit: the balloon, once.
    board->setFocus();
    board->setText(BoardText(7));
    Edit(*dialog, CEditBoardDlg::IDC_NAME_NORTH)->setFocus();
    ASSERT_NE(dialog->GetBalloon(), nullptr);
    EXPECT_EQ(dialog->GetBalloon()->text(), QStringLiteral("Board number already in use"));
    EXPECT_EQ(dialog->GetBalloon()->GetDelay(), 5000);
    // The number is still taken.
    dialog->accept();
    // The balloon only informs. OK stores the duplicate, and boards 2 and 7 then carry the same
    // number.
    EXPECT_EQ(BoardText(2), BoardText(7));
}

TEST_F(EditBoardDlgTest, ClearDealAndItsUndo)
{
    auto dialog = Open();
    QString hands[4];
    // The four hand edits have consecutive ids in the order North, East, South, West, so IDC_NORTH
    // + seat reaches each of them.
    for (int seat = 0; seat < 4; ++seat)
        hands[seat] = Edit(*dialog, CEditBoardDlg::IDC_NORTH + seat)->text();
    QPushButton* undo = Button(*dialog, CEditBoardDlg::IDC_UNDO);
    EXPECT_FALSE(undo->isEnabled());
    QTest::mouseClick(Button(*dialog, CEditBoardDlg::IDC_CLEAR_DEAL), Qt::LeftButton);
    for (int seat = 0; seat < 4; ++seat)
        EXPECT_TRUE(Edit(*dialog, CEditBoardDlg::IDC_NORTH + seat)->text().isEmpty());
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text(), QStringLiteral("&Undo Clear"));
    EXPECT_TRUE(Button(*dialog, CEditBoardDlg::IDC_RANDOM_AUTOFILL)->isEnabled());
    EXPECT_EQ(Control<QLabel>(*dialog, CEditBoardDlg::IDC_COUNT_NORTH)->text(), QStringLiteral("0"));
    // Clearing an empty deal is no step.
    QTest::mouseClick(Button(*dialog, CEditBoardDlg::IDC_CLEAR_DEAL), Qt::LeftButton);
    EXPECT_EQ(dialog->UndoStack().size(), 1u);

    QTest::mouseClick(undo, Qt::LeftButton);
    for (int seat = 0; seat < 4; ++seat)
        EXPECT_EQ(Edit(*dialog, CEditBoardDlg::IDC_NORTH + seat)->text(), hands[seat]);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->text(), QStringLiteral("&Undo"));
}

TEST_F(EditBoardDlgTest, TheLastHandFillsWhenEntered)
{
    auto dialog = Open();
    QLineEdit* west = Edit(*dialog, CEditBoardDlg::IDC_NORTH + 3);
    const QString hand = west->text();
    west->clear();
    // The focus goes to North first so that West really gains it afterwards; setting the focus on
    // a control that already has it sends no event, and the fill happens on entering.
    Edit(*dialog, CEditBoardDlg::IDC_NORTH)->setFocus();
    west->setFocus();
    // The other three hands hold 39 cards, so the 13 left over can only be West's.
    EXPECT_EQ(west->text(), hand);
    // With two hands empty nothing is filled.
    west->clear();
    // With West and South empty, 26 cards are free and nothing tells whose they are.
    Edit(*dialog, CEditBoardDlg::IDC_NORTH + 2)->clear();
    Edit(*dialog, CEditBoardDlg::IDC_NORTH)->setFocus();
    west->setFocus();
    EXPECT_TRUE(west->text().isEmpty());
}

TEST_F(EditBoardDlgTest, AlertButtonsFollowTheWorstSeverityAndTheChanges)
{
    auto dialog = Open();
    CAlerts alerts;
    // The last argument of Add() is the severity: 3 for an error here, 2 for a warning.
    CValReport error;
    error.Add(102, QStringLiteral("bad"), 3);
    CValReport warning;
    warning.Add(106, QStringLiteral("short"), 2);

    // The hook answers Continue even where that button is disabled; what counts in this test is
    // the state of the buttons when the alert came up.
    dialog->ShowEditorAlert(error, false);
    dialog->ShowEditorAlert(warning, false);
    // Asking about changes: none yet, so Continue is offered even for an error.
    dialog->ShowEditorAlert(error, true);
    ASSERT_EQ(alerts.seen.size(), 3u);
    // The columns are Continue, Edit Again and Discard. An error rules out Continue, a warning
    // allows it. Discard stays off in all three rows because the board has no edits to drop.
    const bool expected[3][3] = {{false, true, false}, {true, true, false}, {true, true, false}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(alerts.seen[i].keep, expected[i][0]) << i;
        EXPECT_EQ(alerts.seen[i].editAgain, expected[i][1]) << i;
        EXPECT_EQ(alerts.seen[i].discard, expected[i][2]) << i;
    }
}

TEST_F(EditBoardDlgTest, SavingAHandWithFourDotsAlertsAndEditAgainStays)
{
    auto dialog = Open();
    CAlerts alerts;
    alerts.choice = CBEMessageDialog::IDEDITAGAIN;
    QLineEdit* north = Edit(*dialog, CEditBoardDlg::IDC_NORTH);
    // Four dots separate five holdings, while a hand has four suits and so three dots.
    north->setText(QStringLiteral("A.K.Q.J.T"));
    dialog->accept();
    ASSERT_EQ(alerts.seen.size(), 1u);
    EXPECT_TRUE(alerts.seen[0].discard);
    EXPECT_FALSE(alerts.seen[0].keep);
    EXPECT_TRUE(alerts.seen[0].texts.join(u'|').contains(QStringLiteral("North does not have exactly four suits")))
        << alerts.seen[0].texts.join(u'|').toStdString();
    // The result is still the one the dialog started with: accept() returned without closing it,
    // and the user is back in the hand at fault.
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_TRUE(north->hasFocus());
    EXPECT_TRUE(m_doc.m_undo.empty());

    // Discard Changes: the board's hands come back and nothing is stored.
    alerts.choice = CBEMessageDialog::IDDISCARD;
    const QString stored = m_doc.GetGame(2)->GetTagValue(TAG_DEAL);
    // The bad text is still in the edit, so the same alert comes up again. Discarding counts as a
    // finished OK: the dialog is accepted, yet the stored deal is the old one.
    dialog->accept();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_doc.GetGame(2)->GetTagValue(TAG_DEAL), stored);
    EXPECT_TRUE(m_doc.m_undo.empty());
}

TEST_F(EditBoardDlgTest, AutoContractAndScore)
{
    auto dialog = Open();
    auto* auction = Control<QPlainTextEdit>(*dialog, CEditBoardDlg::IDC_AUCTION);
    QLineEdit* contract = Edit(*dialog, CEditBoardDlg::IDC_CONTRACT);
    auto* declarer = Control<QComboBox>(*dialog, CEditBoardDlg::IDC_DECLARER);
    auto* result = Control<QComboBox>(*dialog, CEditBoardDlg::IDC_RESULT);
    QLineEdit* score = Edit(*dialog, CEditBoardDlg::IDC_SCORE);
    QPushButton* autoContract = Button(*dialog, CEditBoardDlg::IDC_AUTO_CONTRACT);
    QPushButton* autoScore = Button(*dialog, CEditBoardDlg::IDC_AUTO_SCORE);

    Control<QPlainTextEdit>(*dialog, CEditBoardDlg::IDC_PLAY)->clear();
    Control<QComboBox>(*dialog, CEditBoardDlg::IDC_DEALER)->setCurrentIndex(1);     // East deals
    Control<QComboBox>(*dialog, CEditBoardDlg::IDC_VULNERABLE)->setCurrentIndex(0);
    // The first call belongs to the dealer. East opens and three passes end the auction, so the
    // contract is 1S by East.
    auction->setPlainText(QStringLiteral("1S Pass Pass Pass"));
    EXPECT_TRUE(autoContract->isEnabled());
    QTest::mouseClick(autoContract, Qt::LeftButton);
    EXPECT_EQ(contract->text(), QStringLiteral("1S"));
    EXPECT_EQ(declarer->currentText(), QStringLiteral("East"));
    // The button is enabled only while its proposal differs from the fields, so it goes off once
    // they agree. The score button below does the same.
    EXPECT_FALSE(autoContract->isEnabled());

    // Five tricks: two down, EW -100, which NS 100 says as well.
    result->setCurrentIndex(6);
    score->setText(QStringLiteral("NS 100"));
    EXPECT_FALSE(autoScore->isEnabled());
    // The same amount with the wrong sign: the comparison goes by side and value, not by the
    // number alone.
    score->setText(QStringLiteral("EW 100"));
    EXPECT_TRUE(autoScore->isEnabled());
    QTest::mouseClick(autoScore, Qt::LeftButton);
    EXPECT_EQ(score->text(), QStringLiteral("EW -100"));
    EXPECT_FALSE(autoScore->isEnabled());

    // [Empty] leaves the lists without a choice.
    declarer->setCurrentIndex(0);
    EXPECT_EQ(declarer->currentIndex(), -1);
    result->setCurrentIndex(0);
    EXPECT_EQ(result->currentIndex(), -1);
}

TEST_F(EditBoardDlgTest, NoteReferencesAreStoredApartFromTheirCall)
{
    auto dialog = Open();
    // The first call carries note reference 1 between equal signs. The comment {a=b} has an equal
    // sign as well, which must not upset reading the calls around it.
    Control<QPlainTextEdit>(*dialog, CEditBoardDlg::IDC_AUCTION)
        ->setPlainText(QStringLiteral("1S=1= Pass Pass {a=b}Pass"));
    CAlerts alerts;     // the board's check may report the note
    dialog->accept();
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    CPBNGame& game = *m_doc.GetGame(2);
    // An ASSERT, since the lines below use token 0 without checking for null.
    ASSERT_GE(game.GetTokenCount(TAG_AUCTION), 1);
    EXPECT_EQ(game.GetToken(TAG_AUCTION, 0)->m_strText, QStringLiteral("1S"));
    EXPECT_EQ(QString(game.GetToken(TAG_AUCTION, 0)->m_strNoteRef), QStringLiteral("1"));
}

TEST_F(EditBoardDlgTest, RunEndsAnEditorClosedOtherwiseAsCancel)
{
    // The hook ends the dialog without its buttons: an added board goes.
    const int count = m_doc.GetGameCount();
    int runs = 0;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        if (dynamic_cast<CEditBoardDlg*>(&dialog))
            ++runs;
        // The hook returns a result without calling accept() or reject() on the editor, so
        // removing the added board and selecting index 2 again is left to Run() itself.
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(CEditBoardDlg::Run(m_doc, true, nullptr));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(m_doc.GetGameCount(), count);
    EXPECT_EQ(m_doc.m_nCurGame, 2);
    EXPECT_FALSE(m_doc.m_dwDocFlags & DF_EDITING_BOARD);
}

TEST_F(EditBoardDlgTest, AutofillStoresTheDealAsOneStepTheHandUndoTakesBack)
{
    auto dialog = Open();
    QTest::mouseClick(Button(*dialog, CEditBoardDlg::IDC_CLEAR_DEAL), Qt::LeftButton);
    // Typed in small letters, with an x and two empty suits, so this text differs from what
    // autofill writes back. The undo check at the end depends on that difference.
    Edit(*dialog, CEditBoardDlg::IDC_NORTH)->setText(QStringLiteral("akq.x.."));
    QTest::mouseClick(Button(*dialog, CEditBoardDlg::IDC_BALANCED_AUTOFILL), Qt::LeftButton);

    QString hands[4];
    for (int seat = 0; seat < 4; ++seat)
        hands[seat] = Edit(*dialog, CEditBoardDlg::IDC_NORTH + seat)->text();
    EXPECT_TRUE(hands[0].startsWith(QStringLiteral("AKQ"))) << hands[0].toStdString();
    CPBNGame& game = *m_doc.GetGame(2);
    CValReport report;
    // A result of 0 with an empty report means the four hands form a deal without errors.
    EXPECT_EQ(game.CheckDeal(hands, 0, &report), 0);
    EXPECT_TRUE(report.IsEmpty());
    QString stored[4];
    // Autofill writes to the document at once, without Apply or OK, so the stored hands must
    // already match the ones on screen.
    ASSERT_TRUE(game.GetHandsText(stored));
    for (int seat = 0; seat < 4; ++seat)
        EXPECT_EQ(stored[seat], hands[seat]);
    ASSERT_EQ(m_doc.m_undo.size(), 1u);
    EXPECT_EQ(UndoLabel(), QStringLiteral("Autofill"));
    EXPECT_FALSE(Button(*dialog, CEditBoardDlg::IDC_RANDOM_AUTOFILL)->isEnabled());
    EXPECT_EQ(Button(*dialog, CEditBoardDlg::IDC_UNDO)->text(), QStringLiteral("&Undo Autofill"));

    // The hand undo goes back to the hands as typed before the autofill.
    QTest::mouseClick(Button(*dialog, CEditBoardDlg::IDC_UNDO), Qt::LeftButton);
    // The editor's own stack held Clear with Autofill on top. Taking Autofill off restores the
    // typed text letter for letter and leaves Clear as the next step.
    EXPECT_EQ(Edit(*dialog, CEditBoardDlg::IDC_NORTH)->text(), QStringLiteral("akq.x.."));
    EXPECT_EQ(Button(*dialog, CEditBoardDlg::IDC_UNDO)->text(), QStringLiteral("&Undo Clear"));
}

TEST_F(EditBoardDlgTest, HandChecksTakeTheUserToTheFirstHandWithAProblem)
{
    auto dialog = Open();
    CAlerts alerts;
    alerts.choice = CBEMessageDialog::IDEDITAGAIN;
    // The same card in East and West: the alert names them, East gets the focus.
    QLineEdit* east = Edit(*dialog, CEditBoardDlg::IDC_NORTH + 1);
    QLineEdit* west = Edit(*dialog, CEditBoardDlg::IDC_NORTH + 3);
    const QString eastHand = east->text();
    const QString westHand = west->text();
    QString card = eastHand.left(1);
    ASSERT_FALSE(card.isEmpty());
    // Puts East's first card in place of everything West holds before the first dot. With East
    // KJ4.… and West A93.Q2.…, West becomes K.Q2.… and the king is in two hands.
    west->setText(card + westHand.mid(westHand.indexOf(u'.')));
    // Autofill refuses the deal the same way.
    QTest::mouseClick(Button(*dialog, CEditBoardDlg::IDC_RANDOM_AUTOFILL), Qt::LeftButton);
    ASSERT_EQ(alerts.seen.size(), 1u);
    EXPECT_TRUE(alerts.seen[0].texts.join(u'|').contains(QStringLiteral("is in East and West")))
        << alerts.seen[0].texts.join(u'|').toStdString();
    EXPECT_TRUE(east->hasFocus());
    // The whole hand is selected, so typing replaces it.
    EXPECT_EQ(east->selectedText(), eastHand);
    EXPECT_TRUE(m_doc.m_undo.empty());
    // A refused autofill leaves neither a document step nor a hand step.
    EXPECT_TRUE(dialog->UndoStack().empty());

    dialog->accept();
    // OK runs the same check on the unchanged hands, so a second alert comes up and the editor
    // stays open.
    ASSERT_EQ(alerts.seen.size(), 2u);
    EXPECT_TRUE(east->hasFocus());
    EXPECT_EQ(dialog->result(), 0);
}

TEST_F(EditBoardDlgTest, HandParametersDealsTheSeatFromTheFreeCards)
{
    auto dialog = Open();
    // Clearing first leaves all 52 cards free for the seat.
    QTest::mouseClick(Button(*dialog, CEditBoardDlg::IDC_CLEAR_DEAL), Qt::LeftButton);
    int shown = 0;
    const ScopedDialogHook hook([&](QDialog& window) {
        auto* parameters = dynamic_cast<CHandParDialog*>(&window);
        if (!parameters)
            return int(QDialog::Rejected);
        ++shown;
        // The hook stands in for the dialog's own loop, so it has to show the window, press OK and
        // hand back the result the click has set.
        parameters->show();
        QTest::mouseClick(parameters->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        return parameters->result();
    });
    // The ids are indexed by seat as the hand edits are: 2 is South, whose edit is read back
    // below.
    QTest::mouseClick(Button(*dialog, CEditBoardDlg::kHandParameterIds[2]), Qt::LeftButton);
    EXPECT_EQ(shown, 1);
    const QString south = Edit(*dialog, CEditBoardDlg::IDC_NORTH + 2)->text();
    CCards hand;
    EXPECT_TRUE(hand.Parse(south)) << south.toStdString();
    EXPECT_EQ(hand.m_nCards, 13);
}

TEST_F(EditBoardDlgTest, EnterHandsWorksOnTheEditorsHandsAndHoldsItsAlerts)
{
    auto dialog = Open();
    QLineEdit* north = Edit(*dialog, CEditBoardDlg::IDC_NORTH);
    const QString hand = north->text();
    QTest::mouseClick(Button(*dialog, CEditBoardDlg::IDC_CLEAR_DEAL), Qt::LeftButton);
    QWidget* alertParent = nullptr;
    int shown = 0;
    const ScopedDialogHook hook([&](QDialog& window) {
        // This hook is entered a second time while it is still running, when the alert is raised
        // from inside Enter Hands. The alert is therefore recognised first and its parent noted
        // for the outer call to check.
        if (dynamic_cast<CBEMessageDialog*>(&window)) {
            alertParent = window.parentWidget();
            return int(CBEMessageDialog::IDEDITAGAIN);
        }
        auto* enter = dynamic_cast<CEnterHandsDialog*>(&window);
        if (!enter)
            return int(QDialog::Rejected);
        ++shown;
        enter->show();
        // North's holdings typed into the suits' boxes.
        const QStringList suits = hand.split(u'.');
        // Splitting the hand at its dots gives one holding for each suit box; value() gives an
        // empty string where a part is absent.
        for (int suit = 0; suit < 4; ++suit) {
            auto* holding = enter->findChild<QLineEdit*>(QString::number(CEnterHandsDialog::IDC_HOLDING_FIRST + suit));
            holding->setText(suits.value(suit));
        }
        // An alert of the editor while Enter Hands runs goes over it.
        CValReport report;
        report.Add(102, QStringLiteral("bad"), 3);
        dialog->ShowEditorAlert(report, false);
        // The alert must belong to the window now in front, not to the editor beneath it.
        EXPECT_EQ(alertParent, enter);
        QTest::mouseClick(enter->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        return enter->result();
    });
    QTest::mouseClick(Button(*dialog, CEditBoardDlg::IDC_ENTER_HANDS), Qt::LeftButton);
    EXPECT_EQ(shown, 1);
    // The deal was cleared before, so North's text can only have come back through the boxes of
    // Enter Hands.
    EXPECT_EQ(north->text(), hand);
    // Afterwards the alerts go over the editor again.
    CValReport report;
    report.Add(102, QStringLiteral("bad"), 3);
    dialog->ShowEditorAlert(report, false);
    // The parent set for the time of Enter Hands must not outlast it, as that window is closed by
    // now.
    EXPECT_EQ(alertParent, dialog.get());
}
