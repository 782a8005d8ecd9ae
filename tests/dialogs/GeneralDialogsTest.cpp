// The Find dialog bound to the document, the Enter dialog of Debug > Page
// Width, the Enter Text dialog, the board editor's alert and the text viewer.

#include "ExpectDialogs.h"
#include "FakeDocumentHost.h"

#include "widgets/BEMessageDialog.h"
#include "app/dialogs/EnterDialog.h"
#include "app/dialogs/FindDialog.h"
#include "app/dialogs/TextDialog.h"
#include "document/QuorvelDoc.h"
#include "platform/Profile.h"
#include "widgets/KitServices.h"
#include "widgets/QVEdit.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSizeGrip>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Drives real dialogs with simulated clicks and keys, then checks what they hand back to their
// caller, the document, the profile or the help service. Some tests build a dialog directly and
// read its widgets; others call a static Run, where a CExpectDialogs registered beforehand takes
// the place of the modal loop and supplies the result. Controls are found by their numeric id
// through Control. The profile is state shared between the tests and the dialogs, so the tests
// that depend on a stored value write it first.
class CFindHost : public CFakeDocumentHost
{
public:
    bool HasFindDialog() override { return FindWindow::Exists(); }
    void SelectFindText() override
    {
        ++selects;
        FindWindow::SelectFindText();
    }
    int selects = 0;
};

// Looks the widget up by object name, which is its id in decimal, so id 1 is found as "1". The
// result is null when no child has both that name and type T, and most callers dereference it
// straight away.
template <class T>
T* Control(QWidget& window, int id)
{
    return window.findChild<T*>(QString::number(id));
}

// The word "spade" stands only in the first board's commentary, in lower case and followed by a
// full stop, so a search that finds it shows how case, whole words and wrapping are handled.
const char kBoards[] = "% PBN 2.1\r\n"
                       "[Board \"1\"]\r\n[Dealer \"N\"]\r\n{The opening lead was a spade.}\r\n\r\n"
                       "[Board \"2\"]\r\n[Dealer \"E\"]\r\n{Nothing here.}\r\n";

TEST(FindDialog, RequestsCarryTheDialogsChoicesToTheDocument)
{
    CFindHost host;
    CQuorvelDoc doc;
    doc.LoadDecodedText(QString::fromLatin1(kBoards), QStringLiteral("find.pbn"));
    // Index 1 is the second and last board, so a downward search has to wrap to reach the match at
    // index 0.
    doc.SetCurrentBoard(1, SCB_SELECT);

    FindWindow::Show(doc, QStringLiteral("old"), FIND_DOWN | FIND_MATCH_CASE, 0);
    CQVFindDialog* dialog = FindWindow::Window();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The old text comes up selected, so typing replaces it.
    EXPECT_EQ(dialog->FindWhat().selectedText(), QStringLiteral("old"));
    EXPECT_TRUE(Control<QCheckBox>(*dialog, CQVFindDialog::IDC_MATCH_CASE)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(*dialog, CQVFindDialog::IDC_DOWN)->isChecked());
    // isVisibleTo asks whether the box would show with the dialog, so a box hidden on purpose is
    // told apart from one whose parent is hidden.
    EXPECT_TRUE(Control<QCheckBox>(*dialog, CQVFindDialog::IDC_SEARCH_HIDDEN)->isVisibleTo(dialog));

    // Upper case on purpose: with Match Case cleared below, "SPADE" must still find "spade".
    dialog->FindWhat().setText(QStringLiteral("SPADE"));
    Control<QCheckBox>(*dialog, CQVFindDialog::IDC_MATCH_CASE)->setChecked(false);
    Control<QCheckBox>(*dialog, CQVFindDialog::IDC_WHOLE_WORD)->setChecked(true);
    Control<QCheckBox>(*dialog, CQVFindDialog::IDC_SEARCH_HIDDEN)->setChecked(true);
    QTest::mouseClick(Control<QPushButton>(*dialog, 1), Qt::LeftButton);

    // The document took the text and options, searched, and selected the
    // dialog's text again.
    EXPECT_EQ(doc.m_strFindString, QStringLiteral("SPADE"));
    // FIND_DOWN stays from the opening flags, FIND_MATCH_CASE goes with its cleared box and
    // FIND_WHOLE_WORD comes with the ticked one.
    EXPECT_EQ(doc.m_nFindFlags, FIND_DOWN | FIND_WHOLE_WORD);
    // Search Hidden travels in the second flag word, apart from the FIND_ flags.
    EXPECT_EQ(doc.m_nFindFlagsQV, 1);
    EXPECT_EQ(CProfile::GetString(QStringLiteral("FindDialog"), QStringLiteral("FindString")), QStringLiteral("SPADE"));
    EXPECT_EQ(doc.m_nCurGame, 0) << "the match is on the first board, after wrapping";
    // The document reaches the window through the host: its call to SelectFindText is counted here
    // and passed on to FindWindow, once for the one search.
    EXPECT_EQ(host.selects, 1);

    // Cancel: the owner forgets the dialog; a second Show makes a new one.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(FindWindow::Exists());
    // Reopening with the values the document kept shows that they survive the round trip: the
    // Whole Word box must come up ticked.
    FindWindow::Show(doc, doc.m_strFindString, doc.m_nFindFlags, doc.m_nFindFlagsQV);
    ASSERT_TRUE(FindWindow::Exists());
    EXPECT_NE(FindWindow::Window(), dialog);
    EXPECT_TRUE(Control<QCheckBox>(*FindWindow::Window(), CQVFindDialog::IDC_WHOLE_WORD)->isChecked());
    // Deleted while doc is still alive, so the window cannot outlive the document it was shown
    // for.
    delete FindWindow::Window();
}

TEST(FindDialog, AnEmptyTextFindsNothingAndTheOptionCanBeHidden)
{
    // Declared before the dialog because the callback holds a reference to it and the dialog can
    // send a request as it closes.
    std::vector<CQuorvelDoc::CFindRequest> requests;
    CQVFindDialog dialog(QString(), QString(), 0, CQVFindDialog::OPT_HIDE_SEARCH_HIDDEN,
                         [&requests](const CQuorvelDoc::CFindRequest& r) { requests.push_back(r); }, nullptr);
    dialog.show();
    EXPECT_FALSE(Control<QCheckBox>(dialog, CQVFindDialog::IDC_SEARCH_HIDDEN)->isVisibleTo(&dialog));
    // The flags passed are 0, and without FIND_DOWN the direction is Up.
    EXPECT_TRUE(Control<QRadioButton>(dialog, CQVFindDialog::IDC_UP)->isChecked());
    EXPECT_FALSE(Control<QPushButton>(dialog, 1)->isEnabled());
    // With no text the find button is disabled, and Return must not get round that by sending a
    // request.
    QTest::keyClick(&dialog.FindWhat(), Qt::Key_Return);
    EXPECT_TRUE(requests.empty());
    QTest::keyClicks(&dialog.FindWhat(), QStringLiteral("\\S"));
    QTest::keyClick(&dialog.FindWhat(), Qt::Key_Return);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].m_bFindNext);
    // The C++ literal is two characters, a backslash and an S, and they arrive as typed.
    EXPECT_EQ(requests[0].m_strFindWhat, QStringLiteral("\\S"));
    EXPECT_EQ(requests[0].m_nFlags, 0);
    // The option that hid the box comes back in the request, so the receiver sees the same flag
    // word it passed in.
    EXPECT_EQ(requests[0].m_nFlagsQV, CQVFindDialog::OPT_HIDE_SEARCH_HIDDEN);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    // Closing sends one more request, marked as terminating, so the owner can tell a closed dialog
    // from a search.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[1].m_bTerminating);
}

TEST(EnterDialog, OkGivesTheValueAndCancelKeepsIt)
{
    {
        // Scoped to this block: its destructor fails the test here if the dialog was never shown.
        CExpectDialogs dialogs;
        dialogs.Expect<CEnterDialog>(
            [](CEnterDialog& d) {
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Enter"));
                EXPECT_EQ(Control<QLabel>(d, CEnterDialog::IDC_PROMPT)->text(), QStringLiteral("Page <b>Width</b>"));
                // Plain text format keeps the tags in the prompt literal; QLabel's automatic
                // detection would turn "<b>" into bold type.
                EXPECT_EQ(Control<QLabel>(d, CEnterDialog::IDC_PROMPT)->textFormat(), Qt::PlainText);
                EXPECT_EQ(d.Edit().selectedText(), QStringLiteral("7.5"));
                d.Edit().setText(QStringLiteral("6.25"));
            },
            QDialog::Accepted);
        QString value = QStringLiteral("7.5");
        EXPECT_TRUE(CEnterDialog::Run(QStringLiteral("Page <b>Width</b>"), value, nullptr));
        EXPECT_EQ(value, QStringLiteral("6.25"));
    }
    {
        CExpectDialogs dialogs;
        // The text is changed before the dialog is rejected, so an unchanged value afterwards
        // proves that Run writes it back only on acceptance.
        dialogs.Expect<CEnterDialog>([](CEnterDialog& d) { d.Edit().setText(QStringLiteral("9")); }, QDialog::Rejected);
        QString value = QStringLiteral("7.5");
        EXPECT_FALSE(CEnterDialog::Run(QStringLiteral("Page Width"), value, nullptr));
        EXPECT_EQ(value, QStringLiteral("7.5"));
    }
}

// The beeps and help topics the windows ask for.
struct RecordedServices
{
    int beeps = 0;
    std::vector<int> help;
    // Declared last, so the counters exist before the callbacks can run and are destroyed after
    // them. The callbacks capture this, so an object of this type must stay where it was built.
    Kit::CScopedServices services{
        Kit::CServices{[this] { ++beeps; }, [this](int context) { help.push_back(context); }, {}}};
};

TEST(BEMessageDialog, TheMaskOffersTheChoicesAndExplainOpensTheMessagesTopic)
{
    CValReport report;
    // The first argument is the message's code, which Explain later passes on as the help topic;
    // the next message has code 0 and so no topic.
    report.Add(0x5001, QStringLiteral("Board <b>7</b>: North has 14 cards"), CValReport::SeverityError);
    report.Add(0, QStringLiteral("No help for this one"), CValReport::SeverityInfo);
    struct Case
    {
        unsigned mask;
        bool keep, editAgain, discard;
    };
    // The rows cover one choice, two, all three and none. A choice whose bit is missing keeps its
    // button, but disabled.
    const Case cases[] = {
        {CBEMessageDialog::MASK_CONTINUE, true, false, false},
        {CBEMessageDialog::MASK_EDIT_AGAIN | CBEMessageDialog::MASK_DISCARD, false, true, true},
        {0xE, true, true, true},
        {0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // A new recorder for each case starts the count at zero. The single beep comes from
        // constructing the dialog, which is not shown here.
        RecordedServices recorded;
        CBEMessageDialog dialog(report, c.mask, nullptr);
        EXPECT_EQ(recorded.beeps, 1);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Board Edit Alert"));
        EXPECT_EQ(dialog.Button(CBEMessageDialog::IDCONTINUE)->isEnabled(), c.keep);
        EXPECT_EQ(dialog.Button(CBEMessageDialog::IDEDITAGAIN)->isEnabled(), c.editAgain);
        EXPECT_EQ(dialog.Button(CBEMessageDialog::IDDISCARD)->isEnabled(), c.discard);
    }

    RecordedServices recorded;
    CBEMessageDialog dialog(report, 0xE, nullptr);
    dialog.show();
    QTreeWidget& list = dialog.List();
    ASSERT_EQ(list.topLevelItemCount(), 2);
    // Column 1 holds the message, with its tags left as literal text; column 0 carries the
    // severity icon.
    EXPECT_EQ(list.topLevelItem(0)->text(1), QStringLiteral("Board <b>7</b>: North has 14 cards"));
    EXPECT_FALSE(list.topLevelItem(0)->icon(0).isNull());
    QPushButton* explain = dialog.Button(CBEMessageDialog::IDC_EXPLAIN);
    // Explain needs a current row, and none is current when the dialog opens.
    EXPECT_FALSE(explain->isEnabled());
    list.setCurrentItem(list.topLevelItem(0));
    ASSERT_TRUE(explain->isEnabled());
    QTest::mouseClick(explain, Qt::LeftButton);
    // A message without a code has no topic.
    list.setCurrentItem(list.topLevelItem(1));
    QTest::mouseClick(explain, Qt::LeftButton);
    QTest::keyClick(&dialog, Qt::Key_F1);
    // Two topics for three actions: 0x5001 from Explain on the first message, nothing for the
    // message with code 0, then the dialog's own topic from F1, which is 0x20000 plus its IDD.
    EXPECT_EQ(recorded.help, (std::vector<int>{0x5001, 0x20000 + CBEMessageDialog::IDD}));
    // The choice is the dialog's result.
    QTest::mouseClick(dialog.Button(CBEMessageDialog::IDEDITAGAIN), Qt::LeftButton);
    // The id of the clicked button serves as the dialog's result code, which is what Run hands on.
    EXPECT_EQ(dialog.result(), CBEMessageDialog::IDEDITAGAIN);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(BEMessageDialog, RunGivesTheChoiceOrNone)
{
    CValReport report;
    report.Add(1, QStringLiteral("x"), CValReport::SeverityProblem);
    for (const int result : {int(CBEMessageDialog::IDDISCARD), int(QDialog::Rejected)}) {
        CExpectDialogs dialogs;
        // The empty action leaves only the class check and the given result, so this tests how Run
        // maps results: the discard id comes back unchanged and a rejected dialog gives 0.
        dialogs.Expect<CBEMessageDialog>({}, result);
        EXPECT_EQ(CBEMessageDialog::Run(report, 0xE, nullptr), result == QDialog::Rejected ? 0 : result);
    }
}

TEST(EnterTextDialog, RecentTextOkAndCancel)
{
    // The section and key that the Recent button reads; the key "TitleBox" is passed to Run below.
    CProfile::WriteString(QStringLiteral("HandRecordTitles"), QStringLiteral("TitleBox"), QStringLiteral("Club night"));
    {
        CExpectDialogs dialogs;
        dialogs.Expect<CEnterTextDialog>(
            [](CEnterTextDialog& d) {
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Enter Text - Title Box"));
                // "first" has 5 characters, so position 5 is just after the last one.
                EXPECT_EQ(d.Edit().textCursor().position(), 5) << "the caret at the end";
                ASSERT_TRUE(Control<QPushButton>(d, CEnterTextDialog::IDC_RECENT)->isEnabled());
                QTest::mouseClick(Control<QPushButton>(d, CEnterTextDialog::IDC_RECENT), Qt::LeftButton);
                EXPECT_EQ(d.Text(), QStringLiteral("Club night"));
                // Recent replaces the whole text and puts the caret after its 10 characters, so
                // the keys typed next are appended and give "Club night 2".
                EXPECT_EQ(d.Edit().textCursor().position(), 10);
                QTest::keyClicks(&d.Edit(), QStringLiteral(" 2"));
            },
            QDialog::Accepted);
        QString text = QStringLiteral("first");
        EXPECT_TRUE(CEnterTextDialog::Run(QStringLiteral("Title Box"), QStringLiteral("TitleBox"), text, nullptr));
        EXPECT_EQ(text, QStringLiteral("Club night 2"));
    }
    {
        CExpectDialogs dialogs;
        dialogs.Expect<CEnterTextDialog>(
            [](CEnterTextDialog& d) {
                // An empty name leaves the title without its " - " suffix.
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Enter Text"));
                // A value never stored gives an empty text.
                d.OnRecentText();
                EXPECT_EQ(d.Text(), QString());
            },
            QDialog::Rejected);
        QString text = QStringLiteral("kept");
        EXPECT_FALSE(CEnterTextDialog::Run(QString(), QStringLiteral("NeverStored"), text, nullptr));
        // The dialog's own text was emptied before the rejection, yet the caller's string is
        // untouched.
        EXPECT_EQ(text, QStringLiteral("kept"));
    }
}

// The resizable dialogs keep their size and place under their own section,
// and their text fills the window as it grows.
TEST(ResizableDialogs, TextWindowsRememberTheirRectangleAndTheirTextFills)
{
    struct Case
    {
        const char* name;
        QString section;
        // Makes a new dialog on each call, because the stored rectangle is applied while the
        // dialog is being made, before it is shown.
        std::function<std::unique_ptr<QDialog>()> make;
        int textId;
    };
    const Case cases[] = {
        {"text viewer", QStringLiteral("Deal Statistics"),
         [] {
             // The caption and text are set before InitDialog, and the caption is also the profile
             // section checked for this case.
             auto dialog = std::make_unique<CTextDialog>();
             dialog->m_strCaption = QStringLiteral("Deal Statistics");
             dialog->m_strText = QStringLiteral("a\nb");
             dialog->InitDialog();
             return std::unique_ptr<QDialog>(std::move(dialog));
         },
         CTextDialog::IDC_TEXT},
        {"enter text", QStringLiteral("EnterTextDialog"),
         [] { return std::make_unique<CEnterTextDialog>(QString(), QString(), QString(), nullptr); },
         CEnterTextDialog::IDC_TEXT},
        {"board edit alert", QStringLiteral("BoardEditAlertDialog"),
         [] { return std::make_unique<CBEMessageDialog>(CValReport(), 0x2, nullptr); }, CBEMessageDialog::IDC_LIST},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A malformed stored rectangle is ignored.
        CProfile::WriteString(c.section, QStringLiteral("WindowRect"), QStringLiteral("10:20:x:40"));
        std::unique_ptr<QDialog> first = c.make();
        const QSize initial = first->size();
        ASSERT_NE(first->findChild<QSizeGrip*>(), nullptr);
        // Looked up as a plain QWidget, since the control that fills the window is a text box in
        // some cases and a list in another.
        QWidget* text = first->findChild<QWidget*>(QString::number(c.textId));
        ASSERT_NE(text, nullptr);
        const QSize textBefore = text->size();
        first->show();
        first->setGeometry(QRect(QPoint(60, 70), initial + QSize(40, 30)));
        // The layout may resize the child only once events are processed, hence the wait of up to
        // two seconds. The child must grow by exactly what the window gained.
        EXPECT_TRUE(QTest::qWaitFor([&] { return text->size() == textBefore + QSize(40, 30); }, 2000))
            << text->width() << "x" << text->height();
        first->hide();
        // Hiding is enough to store the rectangle, in the order left, right, top, bottom. A dialog
        // of 400 by 300 grown by 40 by 30 at (60, 70) gives "60:500:70:400"; right and bottom are
        // position plus size, one more than QRect::right() and bottom() return.
        EXPECT_EQ(CProfile::GetString(c.section, QStringLiteral("WindowRect")),
                  QStringLiteral("60:%1:70:%2").arg(60 + initial.width() + 40).arg(70 + initial.height() + 30));

        std::unique_ptr<QDialog> second = c.make();
        EXPECT_EQ(second->geometry(), QRect(QPoint(60, 70), initial + QSize(40, 30)));
    }
}

} // namespace
