// The Find dialog bound to the document, and the Enter dialog of Debug >
// Page Width.

#include "ExpectDialogs.h"
#include "FakeDocumentHost.h"

#include "app/dialogs/EnterDialog.h"
#include "app/dialogs/FindDialog.h"
#include "document/QuorvelDoc.h"
#include "platform/Profile.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <gtest/gtest.h>

namespace {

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

template <class T>
T* Control(QWidget& window, int id)
{
    return window.findChild<T*>(QString::number(id));
}

const char kBoards[] = "% PBN 2.1\r\n"
                       "[Board \"1\"]\r\n[Dealer \"N\"]\r\n{The opening lead was a spade.}\r\n\r\n"
                       "[Board \"2\"]\r\n[Dealer \"E\"]\r\n{Nothing here.}\r\n";

TEST(FindDialog, RequestsCarryTheDialogsChoicesToTheDocument)
{
    CFindHost host;
    CQuorvelDoc doc;
    doc.LoadDecodedText(QString::fromLatin1(kBoards), QStringLiteral("find.pbn"));
    doc.SetCurrentBoard(1, SCB_SELECT);

    FindWindow::Show(doc, QStringLiteral("old"), FIND_DOWN | FIND_MATCH_CASE, 0);
    CQVFindDialog* dialog = FindWindow::Window();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->FindWhat().selectedText(), QStringLiteral("old"));
    EXPECT_TRUE(Control<QCheckBox>(*dialog, CQVFindDialog::IDC_MATCH_CASE)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(*dialog, CQVFindDialog::IDC_DOWN)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(*dialog, CQVFindDialog::IDC_SEARCH_HIDDEN)->isVisibleTo(dialog));

    dialog->FindWhat().setText(QStringLiteral("SPADE"));
    Control<QCheckBox>(*dialog, CQVFindDialog::IDC_MATCH_CASE)->setChecked(false);
    Control<QCheckBox>(*dialog, CQVFindDialog::IDC_WHOLE_WORD)->setChecked(true);
    Control<QCheckBox>(*dialog, CQVFindDialog::IDC_SEARCH_HIDDEN)->setChecked(true);
    QTest::mouseClick(Control<QPushButton>(*dialog, 1), Qt::LeftButton);

    // The document took the text and options, searched, and selected the
    // dialog's text again.
    EXPECT_EQ(doc.m_strFindString, QStringLiteral("SPADE"));
    EXPECT_EQ(doc.m_nFindFlags, FIND_DOWN | FIND_WHOLE_WORD);
    EXPECT_EQ(doc.m_nFindFlagsQV, 1);
    EXPECT_EQ(CProfile::GetString(QStringLiteral("FindDialog"), QStringLiteral("FindString")), QStringLiteral("SPADE"));
    EXPECT_EQ(doc.m_nCurGame, 0) << "the match is on the first board, after wrapping";
    EXPECT_EQ(host.selects, 1);

    // Cancel: the owner forgets the dialog; a second Show makes a new one.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(FindWindow::Exists());
    FindWindow::Show(doc, doc.m_strFindString, doc.m_nFindFlags, doc.m_nFindFlagsQV);
    ASSERT_TRUE(FindWindow::Exists());
    EXPECT_NE(FindWindow::Window(), dialog);
    EXPECT_TRUE(Control<QCheckBox>(*FindWindow::Window(), CQVFindDialog::IDC_WHOLE_WORD)->isChecked());
    delete FindWindow::Window();
}

TEST(FindDialog, AnEmptyTextFindsNothingAndTheOptionCanBeHidden)
{
    std::vector<CQuorvelDoc::CFindRequest> requests;
    CQVFindDialog dialog(QString(), QString(), 0, CQVFindDialog::OPT_HIDE_SEARCH_HIDDEN,
                         [&requests](const CQuorvelDoc::CFindRequest& r) { requests.push_back(r); }, nullptr);
    dialog.show();
    EXPECT_FALSE(Control<QCheckBox>(dialog, CQVFindDialog::IDC_SEARCH_HIDDEN)->isVisibleTo(&dialog));
    EXPECT_TRUE(Control<QRadioButton>(dialog, CQVFindDialog::IDC_UP)->isChecked());
    EXPECT_FALSE(Control<QPushButton>(dialog, 1)->isEnabled());
    QTest::keyClick(&dialog.FindWhat(), Qt::Key_Return);
    EXPECT_TRUE(requests.empty());
    QTest::keyClicks(&dialog.FindWhat(), QStringLiteral("\\S"));
    QTest::keyClick(&dialog.FindWhat(), Qt::Key_Return);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].m_bFindNext);
    EXPECT_EQ(requests[0].m_strFindWhat, QStringLiteral("\\S"));
    EXPECT_EQ(requests[0].m_nFlags, 0);
    EXPECT_EQ(requests[0].m_nFlagsQV, CQVFindDialog::OPT_HIDE_SEARCH_HIDDEN);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[1].m_bTerminating);
}

TEST(EnterDialog, OkGivesTheValueAndCancelKeepsIt)
{
    {
        CExpectDialogs dialogs;
        dialogs.Expect<CEnterDialog>(
            [](CEnterDialog& d) {
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Enter"));
                EXPECT_EQ(Control<QLabel>(d, CEnterDialog::IDC_PROMPT)->text(), QStringLiteral("Page <b>Width</b>"));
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
        dialogs.Expect<CEnterDialog>([](CEnterDialog& d) { d.Edit().setText(QStringLiteral("9")); }, QDialog::Rejected);
        QString value = QStringLiteral("7.5");
        EXPECT_FALSE(CEnterDialog::Run(QStringLiteral("Page Width"), value, nullptr));
        EXPECT_EQ(value, QStringLiteral("7.5"));
    }
}

} // namespace
