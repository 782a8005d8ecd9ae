// The settings-sheet pieces of the kit: the data exchange of numeric fields,
// the tabbed sheet with its lazily made pages, the colour button and the
// browse field.

#include "TestSupport.h"

#include "platform/Profile.h"
#include "widgets/ColorButton.h"
#include "widgets/DataExchange.h"
#include "widgets/DialogRunner.h"
#include "widgets/EditBrowseCtrl.h"
#include "widgets/KitServices.h"
#include "widgets/PropertySheet.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The same text goes into the exchange and into the expectations of the cases, so a refusal of the
// indent can be told from the built-in integer messages.
const QString kIndentMessage = QStringLiteral("Invalid paragraph indent value");

// Two fields as a layout page binds them: event spacing, an integer of 0 to
// 999 where empty is 0, and a paragraph indent in inches kept in
// thousandths, refused with its own message.
struct CFields
{
    QLineEdit spacing;
    QLineEdit indent;
    // Both start values are inside their ranges and differ from 0, so a refused text (member kept)
    // is told apart from an empty one read as 0.
    int nSpacing = 7;
    int nIndent = 250;

    // Runs one pass over both fields in the direction the mode gives: WRITE puts the members into
    // the edits, TYPING and LEAVING read the edits back. Returns whether the pass went through
    // without a refusal. Spacing comes first, so when it is refused the indent is not read in that
    // pass.
    bool Exchange(CDataExchange::Mode mode)
    {
        // Each pass needs a new exchange object, because a refusal sticks to the object and makes
        // its later fields fail too.
        CDataExchange dx(mode);
        dx.Integer(spacing, nSpacing, 0, 999, CDataExchange::DX_EMPTY_IS_ZERO);
        dx.Scaled(indent, nIndent, 1000, 0.0, 100.0, CDataExchange::DX_EMPTY_IS_ZERO, kIndentMessage);
        return dx.IsOk();
    }
    // Types the text one character at a time, reading after each as a page
    // does on every change.
    void Type(QLineEdit& edit, const QString& text)
    {
        edit.clear();
        // An empty text never enters this loop, so no reading takes place and the member keeps its
        // old value until the page is left. That is why the empty cases expect 7 and 250 after
        // typing but 0 after leaving.
        for (QChar c : text) {
            edit.setText(edit.text() + c);
            Exchange(CDataExchange::TYPING);
        }
    }
};

// Reduces the recorded messages to their texts, in the order they were reported, so that a whole
// run compares against one list.
std::vector<QString> Texts(const CRecordingReporter& reporter)
{
    std::vector<QString> texts;
    for (const auto& message : reporter.messages)
        texts.push_back(message.text);
    return texts;
}

// Each case types one field in a fresh pair of fields and then leaves the page. While typing, only
// the integer's range message may appear; any other bad text is passed over in silence and the
// member keeps the last value that could be read. On leaving, the same text is refused with
// exactly one warning, and the member still keeps that value.
TEST(DataExchange, TypedTextsAreLenientWhileTypingAndStrictOnLeaving)
{
    struct Case
    {
        const char* name;
        bool indentField;
        QString text;
        std::vector<QString> whileTyping;   // messages as it is typed
        int valueTyped;                     // the member after typing
        bool leaves;                        // whether the page may be left
        int valueLeft;
        QString leaveMessage;               // the message when it may not
    };
    const QString range = QStringLiteral("Please enter an integer between 0 and 999.");
    const QString integer = QStringLiteral("Please enter an integer.");
    // "1000" stores 1, 10 and 100 on the way and is refused at the last digit, which leaves 100.
    // "1e9" stores 1000 from its "1"; "1e" and "1e9" are then refused silently. ".0009" is 0.9
    // thousandths and gives 0, so fractions are cut off, not rounded up. Yet 1.005 * 1000 is
    // slightly under 1005 in binary and must still give 1005, so a bare truncation of the product
    // would fail. Integers allow blanks on both sides, the indent only in front.
    const Case cases[] = {
        {"range at the fourth digit", false, QStringLiteral("1000"), {range}, 100, false, 100, range},
        {"empty is zero", false, QString(), {}, 7, true, 0, {}},
        {"blanks trimmed", false, QStringLiteral(" 12 "), {}, 12, true, 12, {}},
        {"not an integer", false, QStringLiteral("1x"), {}, 1, false, 1, integer},
        {"a sign alone", false, QStringLiteral("-"), {}, 7, false, 7, integer},
        {"partial indent is silent", true, QStringLiteral("0.5x"), {}, 500, false, 500, kIndentMessage},
        {"below a thousandth", true, QStringLiteral(".0009"), {}, 0, true, 0, {}},
        {"leading blank", true, QStringLiteral(" 0.5"), {}, 500, true, 500, {}},
        {"trailing blank", true, QStringLiteral("0.5 "), {}, 500, false, 500, kIndentMessage},
        {"nan", true, QStringLiteral("nan"), {}, 250, false, 250, kIndentMessage},
        {"negative", true, QStringLiteral("-1"), {}, 250, false, 250, kIndentMessage},
        {"far too wide", true, QStringLiteral("1e9"), {}, 1000, false, 1000, kIndentMessage},
        {"decimal binary rounding", true, QStringLiteral("1.005"), {}, 1005, true, 1005, {}},
        {"empty indent", true, QString(), {}, 250, true, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingReporter reporter;
        CFields fields;
        // Gives the field that is not typed into the text of its own valid value, so only the
        // field under test can be refused.
        fields.Exchange(CDataExchange::WRITE);
        QLineEdit& edit = c.indentField ? fields.indent : fields.spacing;
        fields.Type(edit, c.text);
        EXPECT_EQ(Texts(reporter), c.whileTyping);
        EXPECT_EQ(c.indentField ? fields.nIndent : fields.nSpacing, c.valueTyped);

        // Drops the messages from typing, so that the count below covers the leaving pass alone.
        reporter.messages.clear();
        EXPECT_EQ(fields.Exchange(CDataExchange::LEAVING), c.leaves);
        EXPECT_EQ(c.indentField ? fields.nIndent : fields.nSpacing, c.valueLeft);
        if (!c.leaves) {
            // An assertion and not an expectation, since the next lines index the first message.
            ASSERT_EQ(reporter.messages.size(), 1u);
            EXPECT_EQ(reporter.messages[0].text, c.leaveMessage);
            // The type carries button and icon bits together; the mask leaves just the icon for
            // the comparison.
            EXPECT_EQ(reporter.messages[0].type & MB_ICONMASK, unsigned(MB_ICONWARNING));
        } else {
            EXPECT_TRUE(reporter.messages.empty());
        }
    }
}

// Values are shown with a point and with no more decimals than they need: 1250 thousandths is
// "1.25", 1000 is "1" and 5 is "0.005". The same rule holds for reading, where "1,5" is refused.
TEST(DataExchange, WritesShowValuesWithoutTrailingZerosWhateverTheLocale)
{
    CScopedCommaLocale comma;
    // Qt's German locale formats with a decimal comma, so a write that went through the default
    // locale would show "1,25" and fail.
    QLocale::setDefault(QLocale(QLocale::German));
    CFields fields;
    for (const auto& [thousandths, shown] : {std::pair{1250, "1.25"}, {1000, "1"}, {0, "0"}, {250, "0.25"}, {5, "0.005"}}) {
        fields.nIndent = thousandths;
        fields.Exchange(CDataExchange::WRITE);
        EXPECT_EQ(fields.indent.text(), QString::fromLatin1(shown));
    }
    // Qt's default locale is shared by the whole process and has to be put back for the tests that
    // follow. The scoped locale above stays in force until the end of this test.
    QLocale::setDefault(QLocale::c());
    // Read back under the same locale: a point, never a comma.
    fields.indent.setText(QStringLiteral("1,5"));
    CRecordingReporter reporter;
    // This reading refuses the field and so reports a message, which is why the recorder has to
    // exist before it.
    EXPECT_FALSE(fields.Exchange(CDataExchange::LEAVING));
    fields.indent.setText(QStringLiteral("1.5"));
    EXPECT_TRUE(fields.Exchange(CDataExchange::LEAVING));
    EXPECT_EQ(fields.nIndent, 1500);
}

// Calls the exchange field by field, without the struct's own pass, to see the result of each
// call. After the first refusal the later call returns false without reading its field, even
// though that field holds a valid number.
TEST(DataExchange, AReadingStopsAtTheFirstRefusedFieldWithTheFocusBackOnIt)
{
    CRecordingReporter reporter;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    CFields fields;
    layout->addWidget(&fields.spacing);
    layout->addWidget(&fields.indent);
    window.show();
    fields.spacing.setText(QStringLiteral("abc"));
    fields.indent.setText(QStringLiteral("2"));
    // Starts the focus on the other field, so that finding it on the refused one shows that the
    // exchange moved it.
    fields.indent.setFocus();

    CDataExchange dx(CDataExchange::LEAVING);
    EXPECT_FALSE(dx.Integer(fields.spacing, fields.nSpacing, 0, 999));
    EXPECT_FALSE(dx.Scaled(fields.indent, fields.nIndent, 1000, 0, 100));
    // The indent's text "2" would have given 2000; the old 250 shows that it was not read.
    EXPECT_EQ(fields.nIndent, 250);
    EXPECT_EQ(dx.GetRefusedField(), &fields.spacing);
    EXPECT_EQ(Texts(reporter), std::vector<QString>{QStringLiteral("Please enter an integer.")});
    // Asks the window for its focus child instead of asking the field whether it has the focus,
    // since the latter also needs the window to be the active one.
    EXPECT_EQ(window.focusWidget(), &fields.spacing);
    // The refused text is selected as a whole, so the next key typed replaces it.
    EXPECT_EQ(fields.spacing.selectedText(), QStringLiteral("abc"));

    // A number field without its own message uses the number message.
    double value = 1;
    // A second exchange is needed, because the first one already holds a refusal and would not
    // read another field.
    CDataExchange plain(CDataExchange::LEAVING);
    fields.indent.setText(QStringLiteral("101"));
    // 101 is a readable number just above the limit of 100, yet the message is the general one: a
    // number field does not name its range as an integer field does.
    EXPECT_FALSE(plain.Number(fields.indent, value, 0, 100, 2));
    EXPECT_EQ(reporter.messages.back().text, QStringLiteral("Please enter a number."));
    // The window owns the fields' layout slots; let the struct outlive it.
    layout->removeWidget(&fields.spacing);
    layout->removeWidget(&fields.indent);
    fields.spacing.setParent(nullptr);
    fields.indent.setParent(nullptr);
}

// ---- Sheet ----

struct CPageLog
{
    // All pages of one sheet append here, so the list shows the order of calls across pages as
    // well as within one.
    std::vector<QString> calls;
};

// A page with a single integer field of 0 to 10 that logs when it is initialised and how it ends.
// The sheet tests read from the log which pages were made and which were told of OK or Cancel.
class CTestPage : public CPropertyPage
{
public:
    CTestPage(const QString& caption, CPageLog& log) : CPropertyPage(caption), m_log(log) {}
    // Null until the page is first shown; a test may touch it only for a page that has been made.
    QLineEdit* edit = nullptr;
    // Inside the range of 0 to 10, so a page nobody has edited can always be left.
    int value = 5;

protected:
    void OnInitDialog() override
    {
        m_log.calls.push_back(GetCaption() + QStringLiteral(" init"));
        edit = new QLineEdit(this);
        new QVBoxLayout(this);
        layout()->addWidget(edit);
        // Comes last because the exchange dereferences the edit, which therefore has to exist by
        // now.
        UpdateData(CDataExchange::WRITE);
    }
    void DoDataExchange(CDataExchange& dx) override { dx.Integer(*edit, value, 0, 10); }
    void OnOK() override { m_log.calls.push_back(GetCaption() + QStringLiteral(" ok")); }
    void OnCancel() override { m_log.calls.push_back(GetCaption() + QStringLiteral(" cancel")); }

private:
    // Only a reference, so the log has to live as long as the page may still call it.
    CPageLog& m_log;
};

struct CTestSheet
{
    // Declared before the sheet, and so destroyed after it; the pages keep a reference to it.
    CPageLog log;
    CPropertySheet sheet{QStringLiteral("Options")};
    CTestPage* pages[3];
    CTestSheet()
    {
        const char* captions[] = {"One", "Two", "Three"};
        for (int i = 0; i < 3; ++i) {
            pages[i] = new CTestPage(QString::fromLatin1(captions[i]), log);
            sheet.AddPage(pages[i]);
        }
        // Names the profile entry from which the sheet takes its first page and to which it writes
        // the last active one. It has to be set before Run.
        sheet.SetPageIndexSetting(QStringLiteral("SheetTest"), QStringLiteral("OptionPage"));
    }
};

// Only the page that is shown is initialised, and only that page hears of OK or Cancel. A stored
// index outside the three pages, such as 7 or -2, opens the first page. The index is written back
// after either result, so Cancel remembers the tab too.
TEST(PropertySheet, PagesAreMadeWhenFirstShownAndOnlyTheyEnd)
{
    struct Case
    {
        int stored;
        int shownFirst;
    };
    for (const Case& c : {Case{1, 1}, Case{7, 0}, Case{-2, 0}}) {
        CProfile::WriteInt(QStringLiteral("SheetTest"), QStringLiteral("OptionPage"), c.stored);
        // The profile is written outside this loop, so the Rejected run starts from the index the
        // Accepted run saved: for a stored 7 that is already 0.
        for (int result : {int(QDialog::Accepted), int(QDialog::Rejected)}) {
            CTestSheet t;
            // No page has the index -1, so the check below also fails if the hook is not called.
            int shown = -1;
            // The hook stands in for the user: it is called with the dialog, and what it returns
            // is taken as the dialog's answer.
            ScopedDialogHook hook([&](QDialog& dialog) {
                shown = t.sheet.GetActiveIndex();
                EXPECT_EQ(&dialog, &t.sheet);
                return result;
            });
            EXPECT_EQ(t.sheet.Run(), result);
            EXPECT_EQ(shown, c.shownFirst);
            const QString caption = t.pages[c.shownFirst]->GetCaption();
            EXPECT_EQ(t.log.calls, (std::vector<QString>{caption + QStringLiteral(" init"),
                                                         caption + (result == QDialog::Accepted
                                                                        ? QStringLiteral(" ok")
                                                                        : QStringLiteral(" cancel"))}));
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(t.pages[i]->IsCreated(), i == c.shownFirst);
            // The default -9 is neither a page index nor a stored value of the cases, so a missing
            // entry cannot pass for a saved one.
            EXPECT_EQ(CProfile::GetInt(QStringLiteral("SheetTest"), QStringLiteral("OptionPage"), -9), c.shownFirst);
        }
    }
}

TEST(PropertySheet, ARefusedFieldKeepsTheTabAndRefusesOk)
{
    CRecordingReporter reporter;
    // Fixes the first page, since the entry is shared with the other sheet tests and keeps what
    // they last saved.
    CProfile::WriteInt(QStringLiteral("SheetTest"), QStringLiteral("OptionPage"), 0);
    CTestSheet t;
    ScopedDialogHook hook([&](QDialog&) {
        t.sheet.show();
        t.pages[0]->edit->setText(QStringLiteral("11"));
        // Changing the tab first reads the page being left. 11 is above 10, so the sheet reports
        // it, goes back to tab 0 and does not make page three.
        t.sheet.GetTabControl().setCurrentIndex(2);
        EXPECT_EQ(t.sheet.GetTabControl().currentIndex(), 0);
        EXPECT_EQ(t.sheet.GetActiveIndex(), 0);
        EXPECT_FALSE(t.pages[2]->IsCreated());
        EXPECT_EQ(t.sheet.focusWidget(), t.pages[0]->edit);

        // OK is refused too, and the sheet stays open.
        QTest::mouseClick(&t.sheet.GetOkButton(), Qt::LeftButton);
        EXPECT_TRUE(t.sheet.isVisible());
        // One message came from the tab change and one from the OK click.
        EXPECT_EQ(reporter.messages.size(), 2u);

        // With a valid value the same two steps now go through: the tab changes, which makes page
        // three, and OK closes the sheet.
        t.pages[0]->edit->setText(QStringLiteral("9"));
        t.sheet.GetTabControl().setCurrentIndex(2);
        EXPECT_TRUE(t.pages[2]->IsCreated());
        QTest::mouseClick(&t.sheet.GetOkButton(), Qt::LeftButton);
        EXPECT_FALSE(t.sheet.isVisible());
        return t.sheet.result();
    });
    EXPECT_EQ(t.sheet.Run(), int(QDialog::Accepted));
    EXPECT_EQ(Texts(reporter), (std::vector<QString>(2, QStringLiteral("Please enter an integer between 0 and 10."))));
    EXPECT_EQ(t.pages[0]->value, 9);
    // Page two was never shown and is absent from the log. OK reaches the pages that were made in
    // the order they were added.
    EXPECT_EQ(t.log.calls, (std::vector<QString>{QStringLiteral("One init"), QStringLiteral("Three init"),
                                                 QStringLiteral("One ok"), QStringLiteral("Three ok")}));
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("SheetTest"), QStringLiteral("OptionPage"), -9), 2);
}

// The hook's answer is not taken at its word: Run still reads the active page, and a refusal turns
// Accepted into Rejected, so the page hears Cancel and not OK.
TEST(PropertySheet, AHookAnsweringOkOverARefusedFieldEndsAsCancel)
{
    CRecordingReporter reporter;
    CTestSheet t;
    ScopedDialogHook hook([&](QDialog&) {
        // No index is stored by this test, so it asks for the active page instead of assuming one;
        // only that page is sure to have its edit.
        t.pages[t.sheet.GetActiveIndex()]->edit->setText(QStringLiteral("x"));
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(t.sheet.Run(), int(QDialog::Rejected));
    ASSERT_EQ(t.log.calls.size(), 2u);
    EXPECT_TRUE(t.log.calls[1].endsWith(QStringLiteral(" cancel")));
    EXPECT_EQ(Texts(reporter), std::vector<QString>{QStringLiteral("Please enter an integer.")});
}

// ---- Colour button ----

TEST(ColorButton, ChoicesFromTheMenuAndTheDialogChangeOnlyWhenTheColourDiffers)
{
    CQVColorButton button;
    std::vector<QColor> changes;
    // Installed before the first SetColor, so the empty list shows that a colour set from code
    // does not call the handler.
    button.SetChangeHandler([&](const QColor& color) { changes.push_back(color); });
    button.SetColor(QColor(255, 0, 0));
    EXPECT_TRUE(changes.empty());

    // The menu's choice k is standard colour k - 1; red again is no change.
    int choice = 0;
    QStringList entries;
    ScopedDialogHook hook(
        [&](QDialog& dialog) {
            auto* colors = dynamic_cast<QColorDialog*>(&dialog);
            // An expectation and not an assertion: an assertion returns nothing, which a lambda
            // with a result does not allow. The explicit return guards the lines below.
            EXPECT_NE(colors, nullptr);
            if (!colors)
                return int(QDialog::Rejected);
            EXPECT_EQ(colors->currentColor(), button.GetColor());
            colors->setCurrentColor(QColor(207, 226, 243));
            return int(QDialog::Accepted);
        },
        [&](QWidget& window) {
            auto* menu = dynamic_cast<QMenu*>(&window);
            EXPECT_NE(menu, nullptr);
            entries.clear();
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    entries << action->text();
            return choice;
        });
    // Choices are counted from 1, leaving 0 for no choice, so red as choice 10 sits at index 9.
    // The assertion checks this before the steps rely on it.
    const auto& standard = CQVColorButton::GetStandardColors();
    const int red = 10;
    ASSERT_EQ(standard[red - 1].color, QColor(255, 0, 0));
    choice = red;
    button.OnClicked();
    EXPECT_TRUE(changes.empty());
    // Sixteen colours and the entry for the dialog; separators were left out of the count.
    EXPECT_EQ(entries.size(), 17);
    EXPECT_EQ(entries.back(), QStringLiteral("More..."));

    choice = 3;
    QTest::mouseClick(&button, Qt::LeftButton);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes.back(), QColor(0, 128, 0));

    // The hook now runs twice, first for the menu and then for the colour dialog, which has to
    // open on the button's current colour.
    choice = CQVColorButton::CHOICE_MORE;
    button.OnClicked();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(button.GetColor(), QColor(207, 226, 243));

    // Nothing chosen: nothing changes.
    choice = 0;
    button.OnClicked();
    EXPECT_EQ(changes.size(), 2u);
}

// ---- Browse field ----

TEST(EditBrowseCtrl, TheFolderDialogRefusesAFolderWithoutTheProgram)
{
    QTemporaryDir root;
    const QString without = root.filePath(QStringLiteral("empty"));
    const QString with = root.filePath(QStringLiteral("bigdeal"));
    ASSERT_TRUE(QDir().mkpath(without));
    ASSERT_TRUE(QDir().mkpath(with + QStringLiteral("/Binaries")));
    // An empty file will do, since the check asks for the file at that path and not for its
    // contents.
    QFile program(with + QStringLiteral("/Binaries/bigdealx"));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();

    CQVEditBrowseCtrl field;
    field.SetProgramFile(QStringLiteral("Binaries/bigdealx"));
    field.SetBrowseTitle(QStringLiteral("BigDeal Folder"));
    field.SetText(without);
    int changes = 0;
    field.SetChangeHandler([&] { ++changes; });

    int beeps = 0;
    Kit::CScopedServices services(Kit::CServices{[&] { ++beeps; }, {}, {}});
    std::vector<QString> tried;
    ScopedDialogHook hook([&](QDialog& dialog) {
        auto* folders = dynamic_cast<CFolderDialog*>(&dialog);
        EXPECT_NE(folders, nullptr);
        if (!folders)
            return int(QDialog::Rejected);
        EXPECT_EQ(folders->windowTitle(), QStringLiteral("BigDeal Folder"));
        // Tries the folders in turn within one opened dialog. A refused accept leaves the result
        // at Rejected, so the loop goes on to the next; when all are refused, that result is
        // returned as a cancel.
        for (const QString& folder : tried) {
            folders->setDirectory(folder);
            folders->accept();
            if (folders->result() == QDialog::Accepted)
                break;
        }
        return folders->result();
    });

    tried = {without};
    QTest::mouseClick(&field.BrowseButton(), Qt::LeftButton);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(field.GetText(), without);

    tried = {without, with};
    // Clears the flag, so that finding it set afterwards shows that the browse itself marked the
    // field as edited.
    field.Edit().setModified(false);
    field.OnBrowseClicked();
    // The count runs on from the first browse: one more beep for the refused folder, none for the
    // accepted one.
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(changes, 1);
    // Compares as folders and not as text, so a different spelling of the same path still matches.
    EXPECT_EQ(QDir(field.GetText()), QDir(with));
    EXPECT_TRUE(field.Edit().isModified());
    EXPECT_EQ(field.Edit().cursorPosition(), field.GetText().size());

    // With no program file named, a folder only has to exist.
    EXPECT_TRUE(CQVEditBrowseCtrl::IsAcceptableFolder(without, QString()));
    EXPECT_FALSE(CQVEditBrowseCtrl::IsAcceptableFolder(root.filePath(QStringLiteral("missing")), QString()));
}

// A field that browses for something else overrides the choice.
class CScriptedBrowse : public CQVEditBrowseCtrl
{
public:
    QString answer;
    QString taken;

protected:
    // Answers without opening a dialog, so this test needs no hook. An empty answer stands for a
    // cancelled browse: no value is returned and the field keeps its text.
    std::optional<QString> OnBrowse() override
    {
        if (answer.isEmpty())
            return std::nullopt;
        return answer;
    }
    void OnChosen(const QString& path) override
    {
        taken = path;
        // The base class puts the path into the field; without this call the choice would be noted
        // but the field would still show the old text.
        CQVEditBrowseCtrl::OnChosen(path);
    }
};

TEST(EditBrowseCtrl, SubclassesScriptTheBrowseAndTheChoice)
{
    CScriptedBrowse field;
    field.SetText(QStringLiteral("old"));
    field.OnBrowseClicked();
    EXPECT_EQ(field.GetText(), QStringLiteral("old"));
    field.answer = QStringLiteral("/tmp/logo.png");
    field.OnBrowseClicked();
    EXPECT_EQ(field.taken, QStringLiteral("/tmp/logo.png"));
    EXPECT_EQ(field.GetText(), QStringLiteral("/tmp/logo.png"));
}

} // namespace
