// Edit > Options as the user reaches it from the main window: the margin
// outline taken back by Cancel, colours kept, pages never shown writing
// nothing, the solver version stopping the analysis, the folders' browser,
// and the Keyboard page's names, keys and table.

#include "MainWindowFixture.h"

#include "../dialogs/ExpectDialogs.h"

#include "app/Accelerator.h"
#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/OptionsCommand.h"
#include "app/dialogs/OptionsSheet.h"
#include "document/AppServices.h"
#include "engines/DDASession.h"
#include "model/PlayAnalysis.h"
#include "platform/Profile.h"
#include "widgets/ColorButton.h"
#include "widgets/EditBrowseCtrl.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QKeySequenceEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Profile section that holds most of the values these tests prepare and read back.
const QString kSettings = QStringLiteral("Settings");

// Finds a control anywhere below the window by its numeric id, which the dialogs keep as a decimal
// object name, such as "1286". The result is null if no child has both that name and the type T.
template <class T>
T* Control(QWidget& window, int id)
{
    return window.findChild<T*>(QString::number(id));
}

// Stands in for the running analysis and counts the requests to stop. Stop does not call the base
// class, so nothing but the counter changes.
class CCountingAnalysis : public CPlayAnalysis
{
public:
    void Stop() override { ++stops; }
    int stops = 0;
};

class OptionsSheet : public CMainWindowTest
{
protected:
    // Runs the application's own start-up and returns its main window. EXPECT is used because
    // ASSERT can't appear in a function that returns a value. Settings that start-up reads must be
    // written before this call.
    CMainFrame& Start()
    {
        EXPECT_TRUE(app.InitInstance());
        auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWindow());
        EXPECT_NE(frame, nullptr);
        return *frame;
    }
    // Edit > Options, from the menu, worked by the action and ended with the result.
    void Options(CMainFrame& frame, std::function<void(COptionsSheet&)> action, int result)
    {
        // The expectation is registered before the command runs, because the sheet opens, runs the
        // action and closes inside Execute. A failed ASSERT in this helper leaves the helper
        // alone; the calling test goes on.
        CExpectDialogs dialogs;
        dialogs.Expect<COptionsSheet>(std::move(action), result);
        // Brings the action's enabled state up to date before it is checked.
        frame.Commands().UpdateAction(ID_EDIT_OPTIONS);
        ASSERT_TRUE(frame.Commands().Action(ID_EDIT_OPTIONS)->isEnabled());
        ASSERT_TRUE(frame.Commands().Execute(ID_EDIT_OPTIONS, ECommandSource::Menu));
    }
    // The default of -7 marks a missing value, so it can't be mistaken for a stored 0 or 1.
    static int Stored(const QString& section, const QString& name) { return CProfile::GetInt(section, name, -7); }
};

TEST_F(OptionsSheet, CancelTakesTheMarginOutlineBackAndOkKeepsIt)
{
    CMainFrame& frame = Start();
    CProfile::WriteInt(kSettings, QStringLiteral("ShowMargin"), 1);
    // Cancel has to come first. The setting goes from 1 to 0 on the click and back to 1 on Cancel,
    // so the second pass again finds the box checked; then the click makes it 0 and OK leaves it
    // there.
    for (int result : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        Options(
            frame,
            [](COptionsSheet& sheet) {
                EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Options"));
                EXPECT_EQ(sheet.GetPageCount(), 5);
                EXPECT_EQ(sheet.GetActiveIndex(), COptionsSheet::PAGE_GENERAL);
                auto* box = Control<QCheckBox>(sheet, COptionsDialog::IDC_SHOW_MARGIN);
                ASSERT_NE(box, nullptr);
                EXPECT_TRUE(box->isChecked());
                // A real click also emits clicked(), which setChecked() would not.
                QTest::mouseClick(box, Qt::LeftButton);
                // Live: the outline is off while the sheet is open.
                EXPECT_EQ(Stored(kSettings, QStringLiteral("ShowMargin")), 0);
            },
            result);
        EXPECT_EQ(Stored(kSettings, QStringLiteral("ShowMargin")), result == QDialog::Accepted ? 0 : 1);
    }
}

TEST_F(OptionsSheet, ColoursStayAfterCancelAndTheOpeningColourAgainIsNoChange)
{
    CMainFrame& frame = Start();
    // The stored page number decides which page the sheet opens on, so no tab has to be clicked.
    CProfile::WriteInt(kSettings, QStringLiteral("OptionPage"), COptionsSheet::PAGE_COLORS);
    // Read before the sheet opens, to compare with after the first colour is chosen again.
    const std::uint32_t opening = CAppServices::Current().GetColor(1);
    const QColor red(255, 0, 0);
    Options(
        frame,
        [&](COptionsSheet& sheet) {
            ASSERT_EQ(sheet.GetActiveIndex(), COptionsSheet::PAGE_COLORS);
            COptionsColors& page = sheet.Colors();
            CQVColorButton& played = page.Button(1);
            EXPECT_EQ(played.objectName(), QStringLiteral("1286"));
            const QColor was = played.GetColor();
            played.ChooseColor(red);
            EXPECT_TRUE(page.IsModified());
            // Stored colours keep red in the lowest byte, so QColor(255, 0, 0) becomes 0x0000FF.
            // The new colour is in force at once, while the sheet is still open.
            EXPECT_EQ(CAppServices::Current().GetColor(1), 0x0000FFu);
            played.ChooseColor(was);
            // Modified means different from the opening colour, not merely touched: going to red
            // and back leaves the page unmodified.
            EXPECT_FALSE(page.IsModified());
            EXPECT_EQ(CAppServices::Current().GetColor(1), opening);
            // Leaves a changed colour behind, so that Cancel has something it could take back.
            played.ChooseColor(red);
        },
        QDialog::Rejected);
    EXPECT_EQ(CAppServices::Current().GetColor(1), 0x0000FFu);
    EXPECT_EQ(Stored(QStringLiteral("Colors"), QStringLiteral("CardPlayed")), 0x0000FF);
    // The last page is remembered after Cancel too, so the next sheet opens on the colours again.
    EXPECT_EQ(Stored(kSettings, QStringLiteral("OptionPage")), COptionsSheet::PAGE_COLORS);

    // Restore Factory Defaults puts the table's colours back, stored.
    Options(
        frame,
        [](COptionsSheet& sheet) {
            // This sheet is cancelled as well, so the defaults checked below must have been
            // applied by the button itself.
            QTest::mouseClick(Control<QPushButton>(sheet.Colors(), COptionsColors::IDC_RESTORE), Qt::LeftButton);
        },
        QDialog::Rejected);
    EXPECT_EQ(CAppServices::Current().GetColor(1), GetDefaultColor(1));
    EXPECT_EQ(Stored(QStringLiteral("Colors"), QStringLiteral("CardPlayed")), int(GetDefaultColor(1)));
}

TEST_F(OptionsSheet, OnlyThePagesShownWriteOnOk)
{
    CMainFrame& frame = Start();
    // Values left from earlier, or written during start-up, would hide whether OK wrote them.
    // AutoValidate belongs to the page that is shown, the other four to pages that are not.
    for (const char* name : {"DDSDLLVersion", "SplashScreen", "BigDealDirectory", "Accelerator", "AutoValidate"})
        CProfile::DeleteValue(kSettings, QString::fromLatin1(name));
    // A stored page beyond the last shows the first.
    CProfile::WriteInt(kSettings, QStringLiteral("OptionPage"), 9);
    Options(
        frame,
        [](COptionsSheet& sheet) {
            EXPECT_EQ(sheet.GetActiveIndex(), 0);
            // Pages are created when first shown. One that was not created has no controls to
            // read, and OK must leave its settings alone.
            for (int i = 1; i < sheet.GetPageCount(); ++i)
                EXPECT_FALSE(sheet.GetPage(i)->IsCreated()) << i;
        },
        QDialog::Accepted);
    // Deleted above, so a 1 here can only have been written by the General page on OK.
    EXPECT_EQ(Stored(kSettings, QStringLiteral("AutoValidate")), 1);
    // Reading as text with "absent" as the default tells a missing value from a stored one,
    // whether it is a number or a string.
    for (const char* name : {"DDSDLLVersion", "SplashScreen", "BigDealDirectory", "Accelerator"})
        EXPECT_EQ(CProfile::GetString(kSettings, QString::fromLatin1(name), QStringLiteral("absent")),
                  QStringLiteral("absent"))
            << name;
    // The page shown replaces the 9 that was out of range.
    EXPECT_EQ(Stored(kSettings, QStringLiteral("OptionPage")), 0);
}

TEST_F(OptionsSheet, ASolverVersionClickStopsTheAnalysisAndOnlyOkStoresIt)
{
    CMainFrame& frame = Start();
    CCountingAnalysis analysis;
    // Declared after the counter, so it is destroyed first and the counter outlives its
    // installation.
    ScopedPlayAnalysis installed(analysis);
    CProfile::WriteInt(kSettings, QStringLiteral("DDSDLLVersion"), 2);
    CProfile::WriteInt(kSettings, QStringLiteral("OptionPage"), COptionsSheet::PAGE_ADVANCED);
    // Cancel leaves version 2 stored, which the second pass needs to find that button checked; OK
    // then stores 1.
    for (int result : {int(QDialog::Rejected), int(QDialog::Accepted)}) {
        const int before = analysis.stops;
        Options(
            frame,
            [&](COptionsSheet& sheet) {
                // The buttons' ids follow one another: IDC_SOLVER_AUTO plus 2 is version 2, and
                // plus 1 is version 1.
                auto* version2 = Control<QRadioButton>(sheet.Advanced(), COptionsPage2::IDC_SOLVER_AUTO + 2);
                ASSERT_NE(version2, nullptr);
                EXPECT_TRUE(version2->isChecked());
                QTest::mouseClick(Control<QRadioButton>(sheet.Advanced(), COptionsPage2::IDC_SOLVER_AUTO + 1),
                                  Qt::LeftButton);
                // The analysis stops on the click, without waiting for the sheet to close.
                EXPECT_EQ(analysis.stops, before + 1);
            },
            result);
        // Closing the sheet, by Cancel or by OK, must not stop it a second time.
        EXPECT_EQ(analysis.stops, before + 1);
        EXPECT_EQ(GetSolverVersion(), result == QDialog::Accepted ? 1 : 2);
    }
}

TEST_F(OptionsSheet, TheBigDealBrowserRefusesAFolderWithoutTheProgram)
{
    CMainFrame& frame = Start();
    QTemporaryDir root;
    const QString empty = root.filePath(QStringLiteral("empty"));
    const QString bigdeal = root.filePath(QStringLiteral("bigdeal"));
    ASSERT_TRUE(QDir().mkpath(empty));
    ASSERT_TRUE(QDir().mkpath(bigdeal + QStringLiteral("/Binaries")));
    // An empty file with the right name, one level down in Binaries, is enough for the folder to
    // be accepted.
    QFile program(bigdeal + QStringLiteral("/Binaries/bigdealx"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    CProfile::WriteString(kSettings, QStringLiteral("BigDealDirectory"), QStringLiteral("/old/place"));
    CProfile::WriteInt(kSettings, QStringLiteral("OptionPage"), COptionsSheet::PAGE_FOLDERS);

    // Options() expects a single dialog, but here the folder dialog opens on top of the sheet, so
    // both are registered by hand in the order they open.
    CExpectDialogs dialogs;
    bool refused = false;
    dialogs.Expect<COptionsSheet>(
        [&](COptionsSheet& sheet) {
            CQVEditBrowseCtrl& field = sheet.Folders().Field(COptionsPrograms::IDC_BIGDEAL);
            EXPECT_EQ(field.GetText(), QStringLiteral("/old/place"));
            // Returns after the folder dialog has closed, so both refused and the field's new text
            // can be checked straight away.
            field.OnBrowseClicked();
            EXPECT_TRUE(refused);
            EXPECT_EQ(QDir(field.GetText()), QDir(bigdeal));
        },
        QDialog::Accepted);
    dialogs.Expect<CFolderDialog>(
        [&](CFolderDialog& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("BigDeal Folder"));
            d.setDirectory(empty);
            d.accept();
            // After a refused accept() the dialog is still open and its result is not Accepted.
            // The same dialog is then given the good folder.
            refused = d.result() != QDialog::Accepted;
            d.setDirectory(bigdeal);
            d.accept();
        },
        QDialog::Accepted);
    frame.Commands().UpdateAction(ID_EDIT_OPTIONS);
    ASSERT_TRUE(frame.Commands().Execute(ID_EDIT_OPTIONS, ECommandSource::Menu));
    // Browsing fills in the field, and OK on the sheet stores it. Comparing as QDir ignores
    // differences in spelling, such as a trailing slash.
    EXPECT_EQ(QDir(CProfile::GetString(kSettings, QStringLiteral("BigDealDirectory"))), QDir(bigdeal));
}

// ---- Keyboard ----

QListWidgetItem* FindCommand(QListWidget& list, const QString& name)
{
    const QList<QListWidgetItem*> items = list.findItems(name, Qt::MatchExactly);
    // Null when the name is missing and also when it occurs more than once, so a test can't pick
    // the wrong one of two equal names.
    return items.size() == 1 ? items.front() : nullptr;
}

// A click on a row of a list, where the user sees it.
void ClickRow(QListWidget& list, QListWidgetItem* item)
{
    ASSERT_NE(item, nullptr);
    // visualItemRect gives viewport coordinates, so a row scrolled out of sight would put the
    // click outside the visible area.
    list.scrollToItem(item);
    // Item views take their mouse events on the viewport, not on the list widget itself.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
}

TEST(KeyboardCommands, AreNamedByTheirMenuPathWithoutSeparatorsOrRanges)
{
    // A name is the menu path run together without blanks or ampersands: File, then Save As...,
    // gives "FileSaveAs...". No source of status texts is passed here, so descriptions come from
    // the menu labels.
    const std::vector<CKeyboardCommand> commands = BuildKeyboardCommands(nullptr);
    const auto find = [&](const QString& name) {
        return std::find_if(commands.begin(), commands.end(), [&](const CKeyboardCommand& c) { return c.name == name; });
    };
    ASSERT_NE(find(QStringLiteral("FileSaveAs...")), commands.end());
    EXPECT_EQ(find(QStringLiteral("FileSaveAs..."))->id, ID_FILE_SAVE_AS);
    ASSERT_NE(find(QStringLiteral("EditOptions...")), commands.end());
    EXPECT_EQ(find(QStringLiteral("EditOptions..."))->id, ID_EDIT_OPTIONS);
    // Without a status text, the command's menu label describes it.
    EXPECT_EQ(find(QStringLiteral("FileSave"))->description, QStringLiteral("File Save"));
    for (const CKeyboardCommand& c : commands) {
        EXPECT_FALSE(c.name.isEmpty());
        EXPECT_FALSE(c.name.contains(QLatin1Char('&')) || c.name.contains(QLatin1Char(' ')) ||
                     c.name.contains(QLatin1Char('\t')))
            << c.name.toStdString();
        // Recent files and board numbers are ranges of ids, not single commands that could be
        // given a key of their own.
        EXPECT_FALSE(c.id >= ID_FILE_MRU_FIRST && c.id <= ID_FILE_MRU_LAST) << c.id;
        EXPECT_FALSE(c.id >= ID_GO_TO_BOARD_FIRST && c.id <= ID_GO_TO_BOARD_LAST) << c.id;
        // The two help commands are left out of the list, yet their keys count as taken; the next
        // test sees them as [Help] and [Context Help].
        EXPECT_NE(c.id, ID_HELP);
        EXPECT_NE(c.id, ID_CONTEXT_HELP);
    }
}

TEST_F(OptionsSheet, KeyboardShowsHelpKeysUnassignableAndCancelWritesNothing)
{
    CMainFrame& frame = Start();
    CProfile::DeleteValue(kSettings, QStringLiteral("Accelerator"));
    CProfile::WriteInt(kSettings, QStringLiteral("OptionPage"), COptionsSheet::PAGE_KEYBOARD);
    // A copy taken before the sheet opens, to compare with after Cancel.
    const CAccelTable before = frame.Commands().InstalledAccelerators();
    Options(
        frame,
        [](COptionsSheet& sheet) {
            // Visibility, focus and the geometry compared below need a sheet that is on screen and
            // laid out.
            sheet.show();
            COptionsKeyboard& page = sheet.Keyboard();
            auto* list = Control<QListWidget>(page, COptionsKeyboard::IDC_COMMANDS);
            auto* shortcut = Control<QKeySequenceEdit>(page, COptionsKeyboard::IDC_NEW_SHORTCUT);
            auto* assigned = Control<QLabel>(page, COptionsKeyboard::IDC_ASSIGNED);
            auto* assign = Control<QPushButton>(page, COptionsKeyboard::IDC_ASSIGN);
            auto* keys = Control<QListWidget>(page, COptionsKeyboard::IDC_CURRENT_KEYS);
            ASSERT_TRUE(list && shortcut && assigned && assign && keys);
            // Plain text keeps a label from reading a command's name or description as markup.
            EXPECT_EQ(assigned->textFormat(), Qt::PlainText);
            EXPECT_EQ(Control<QLabel>(page, COptionsKeyboard::IDC_DESCRIPTION)->textFormat(), Qt::PlainText);
            // Until a command is selected there is nothing to assign a key to.
            EXPECT_FALSE(shortcut->isEnabled());

            QListWidgetItem* save = FindCommand(*list, QStringLiteral("FileSave"));
            ASSERT_NE(save, nullptr);
            ClickRow(*list, save);
            EXPECT_TRUE(shortcut->isEnabled());
            EXPECT_FALSE(Control<QLabel>(page, COptionsKeyboard::IDC_DESCRIPTION)->text().isEmpty());
            // File > Save starts with one key, so the key assigned at the end becomes the second
            // row.
            ASSERT_EQ(keys->count(), 1);
            EXPECT_EQ(keys->item(0)->text(), QStringLiteral("Ctrl+S"));
            // The shortcut box and Assign stay where they are as "Assigned To:" comes and goes.
            const QRect boxAt = shortcut->geometry();
            const QRect assignAt = assign->geometry();

            struct Case
            {
                QKeySequence keys;
                QString shown;
                bool assignable;
            };
            // A key that already belongs to a command can't be assigned, whether it is a help key
            // or Ctrl+O. The free key must stay last: the click on Assign after the loop uses
            // whatever the box still holds.
            const Case cases[] = {
                {QKeySequence(Qt::Key_F1), QStringLiteral("[Help]"), false},
                {QKeySequence(Qt::SHIFT | Qt::Key_F1), QStringLiteral("[Context Help]"), false},
                {QKeySequence(Qt::CTRL | Qt::Key_O), QStringLiteral("FileOpen..."), false},
                {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_F11), QStringLiteral("[Unassigned]"), true},
            };
            for (const Case& c : cases) {
                // The box collects several key presses into one sequence, so without clearing it
                // the next key could be added to the previous one.
                shortcut->clear();
                shortcut->setFocus();
                // Splits the single combination into its key and its modifiers, the form keyClick
                // wants.
                QTest::keyClick(shortcut, Qt::Key(c.keys[0].key()), c.keys[0].keyboardModifiers());
                EXPECT_EQ(shortcut->keySequence(), c.keys);
                EXPECT_EQ(assigned->text(), c.shown);
                EXPECT_TRUE(Control<QLabel>(page, COptionsKeyboard::IDC_ASSIGNED_LABEL)->isVisible());
                EXPECT_EQ(assign->isEnabled(), c.assignable);
                EXPECT_EQ(shortcut->geometry(), boxAt);
                EXPECT_EQ(assign->geometry(), assignAt);
            }
            QTest::mouseClick(assign, Qt::LeftButton);
            // The change is so far held by the page. Cancel below has to drop it, both from the
            // profile and from the installed table.
            EXPECT_TRUE(page.IsChanged());
            ASSERT_EQ(keys->count(), 2);
            // Modifiers are named in a fixed order, Ctrl, Alt, Shift, not in the order the test
            // combined them.
            EXPECT_EQ(keys->item(1)->text(), QStringLiteral("Ctrl+Alt+Shift+F11"));
        },
        QDialog::Rejected);
    EXPECT_EQ(CProfile::GetString(kSettings, QStringLiteral("Accelerator"), QStringLiteral("absent")),
              QStringLiteral("absent"));
    EXPECT_EQ(frame.Commands().InstalledAccelerators(), before);
}

TEST_F(OptionsSheet, RestoreThenOkStoresTheBuiltInTable)
{
    CMainFrame& frame = Start();
    CProfile::WriteInt(kSettings, QStringLiteral("OptionPage"), COptionsSheet::PAGE_KEYBOARD);
    // Nothing changed: OK writes nothing.
    CProfile::DeleteValue(kSettings, QStringLiteral("Accelerator"));
    // An empty action: the sheet opens on the Keyboard page and is closed with OK untouched.
    Options(frame, {}, QDialog::Accepted);
    EXPECT_FALSE(LoadCustomAccelerators());

    Options(
        frame,
        [](COptionsSheet& sheet) {
            QTest::mouseClick(Control<QPushButton>(sheet.Keyboard(), COptionsKeyboard::IDC_RESTORE), Qt::LeftButton);
        },
        QDialog::Accepted);
    // Restoring counts as a change even when the built-in keys were in use, so OK stores the whole
    // table instead of leaving the value absent.
    const std::optional<CAccelTable> stored = LoadCustomAccelerators();
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, BuiltInAccelerators());
    EXPECT_EQ(frame.Commands().InstalledAccelerators(), BuiltInAccelerators());
}

TEST_F(OptionsSheet, RemoveDeletesTheSelectedCommandsKeyNotAnotherWithTheSameText)
{
    // Ctrl+K bound twice: to File > Save first, then to Edit > Options.
    const CAccel ctrlK{FVIRTKEY | FCONTROL, 'K', ID_FILE_SAVE};
    // Same key and flags as ctrlK, so the command id alone tells the two entries apart.
    const CAccel ctrlKOptions{FVIRTKEY | FCONTROL, 'K', ID_EDIT_OPTIONS};
    const CAccel ctrlQ{FVIRTKEY | FCONTROL, 'Q', ID_APP_EXIT};
    // Saved before Start, so that the application starts with this table.
    ASSERT_TRUE(SaveCustomAccelerators({ctrlK, ctrlKOptions, ctrlQ}));
    CProfile::WriteInt(kSettings, QStringLiteral("OptionPage"), COptionsSheet::PAGE_KEYBOARD);
    CMainFrame& frame = Start();
    Options(
        frame,
        [](COptionsSheet& sheet) {
            sheet.show();
            COptionsKeyboard& page = sheet.Keyboard();
            auto* list = Control<QListWidget>(page, COptionsKeyboard::IDC_COMMANDS);
            auto* keys = Control<QListWidget>(page, COptionsKeyboard::IDC_CURRENT_KEYS);
            auto* remove = Control<QPushButton>(page, COptionsKeyboard::IDC_REMOVE);
            ClickRow(*list, FindCommand(*list, QStringLiteral("EditOptions...")));
            ASSERT_EQ(keys->count(), 1);
            // Selecting a command lists its keys but selects none of them, and Remove needs a
            // selected key.
            EXPECT_FALSE(remove->isEnabled());
            ClickRow(*keys, keys->item(0));
            EXPECT_TRUE(remove->isEnabled());
            QTest::mouseClick(remove, Qt::LeftButton);
            EXPECT_EQ(keys->count(), 0);
        },
        QDialog::Accepted);
    // A search for Ctrl+K by its text would meet the File > Save entry first and delete that. Here
    // it survives, and the Edit > Options entry is gone from both the stored table and the
    // installed one.
    EXPECT_EQ(LoadCustomAccelerators(), (CAccelTable{ctrlK, ctrlQ}));
    EXPECT_EQ(frame.Commands().InstalledAccelerators(), (CAccelTable{ctrlK, ctrlQ}));
}

} // namespace
