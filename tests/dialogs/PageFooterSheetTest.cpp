// Format > Page Footer: the tabs each combination of flags gives, the field
// buttons at the last focused part, line breaks stored as backslash-n, Apply
// then Cancel, and a text typed before ticking a box kept in the rebuilt
// sheet.

#include "../app/ActivateWindow.h"
#include "ExpectDialogs.h"
#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "app/dialogs/PageFooterSheet.h"
#include "document/QuorvelDoc.h"
#include "widgets/QVEdit.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <gtest/gtest.h>

namespace {

// Drives the footer property sheet from its working data to what the document ends up holding.
// Some tests build a sheet over a local CPageFooterSheet, while those that call OnPageFooter reach
// a real sheet through the fixture's host hook. A sheet that runs modally needs its CExpectDialogs
// step queued first, because the step's lambda does the typing, clicking and checking during the
// run.
QStringList Tabs(CPropertySheet& sheet)
{
    QStringList tabs;
    for (int i = 0; i < sheet.GetTabControl().count(); ++i)
        tabs.append(sheet.GetTabControl().tabText(i));
    return tabs;
}

class PageFooterSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The document's command runs the real sheet.
        m_host.pageFooterSheet = [](CQuorvelDoc& doc, CPageFooterSheet& working) {
            // A fresh sheet is built over the same kind of working copy on each call, so a result
            // that asks for a rebuild leads to a second sheet with its own tabs. The result goes
            // back to OnPageFooter, which acts on it.
            CPageFooterPropertySheet sheet(doc, working);
            return sheet.RunSheet();
        };
    }
    // The page shown of a sheet handed to the hook.
    static CPageFooterPage& Shown(CPageFooterPropertySheet& sheet)
    {
        // Activated before the page is used, because Qt gives keyboard focus only inside the
        // active window.
        Activate(sheet);
        // The cast is unchecked, so it relies on each page of this sheet being a CPageFooterPage.
        // The reference lasts only as long as the sheet.
        return *static_cast<CPageFooterPage*>(sheet.GetActivePage());
    }

    // Declared before the document, so the host and the reporter are built first and destroyed
    // after it.
    CFakeDocumentHost m_host;
    CRecordingReporter m_reporter;
    CQuorvelDoc m_doc;
};

TEST_F(PageFooterSheet, TheFlagsGiveTheTabs)
{
    // Indexed by the flags value: bit 0 splits the footer into odd and even, bit 1 adds a first
    // page. With 2 the first page's tab comes last, but with 3 it moves ahead of Odd and Even.
    const QStringList expected[] = {
        {"Footer"},
        {"Odd Page Footer", "Even Page Footer"},
        {"Footer", "First Page Footer"},
        {"First Page Footer", "Odd Page Footer", "Even Page Footer"},
    };
    for (std::uint32_t flags = 0; flags < 4; ++flags) {
        CPageFooterSheet working;
        working.m_data.m_dwFlags = flags;
        CPageFooterPropertySheet sheet(m_doc, working);
        EXPECT_EQ(Tabs(sheet), expected[flags]) << flags;
    }
}

TEST_F(PageFooterSheet, FieldButtonsInsertAtTheLastFocusedPart)
{
    CPageFooterSheet working;
    // Two blanks stand between the words, so a caret at 5 has one on each side and inserted codes
    // end up spaced from both words.
    working.m_data.SetText(0, 1, QStringLiteral("Page  of"));
    CPageFooterPropertySheet sheet(m_doc, working);
    CExpectDialogs expect;
    expect.Expect<CPageFooterPropertySheet>(
        [](CPageFooterPropertySheet& shown) {
            CPageFooterPage& page = Shown(shown);
            // Before any part had the focus the buttons do nothing.
            QTest::mouseClick(&page.FieldButton(1082), Qt::LeftButton);
            EXPECT_EQ(page.Edit(0).toPlainText(), QString());
            EXPECT_EQ(page.Edit(1).toPlainText(), QStringLiteral("Page  of"));

            // The centre part's caret after "Page ", then the right part is
            // left for a button: the code goes into the centre, which gets
            // the focus back.
            CQVEdit& centre = page.Edit(1);
            centre.setFocus();
            QTextCursor cursor = centre.textCursor();
            cursor.setPosition(5);
            centre.setTextCursor(cursor);
            QTest::mouseClick(&page.FieldButton(1364), Qt::LeftButton);
            QTest::mouseClick(&page.FieldButton(1082), Qt::LeftButton);
            // Button 1364 adds %n and 1082 adds %P%f, one percent sign for each code letter. The
            // second insert follows the first, so the caret must have moved past %n.
            EXPECT_EQ(centre.toPlainText(), QStringLiteral("Page %n%P%f of"));
            EXPECT_EQ(shown.focusWidget(), &centre);
            EXPECT_EQ(page.FieldButton(1082).toolTip(), QStringLiteral("Insert File Path\tPf"));
            // The inserts are undoable (adjacent ones go as typing does).
            centre.undo();
            EXPECT_EQ(centre.toPlainText(), QStringLiteral("Page  of"));
            // Puts the codes back, since OK must store them for the check after the run.
            centre.redo();
            // The button is found by its object name, the id 1 as text, and clicking it makes
            // RunSheet return IDOK.
            QTest::mouseClick(shown.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        },
        QDialog::Accepted);
    EXPECT_EQ(sheet.RunSheet(), IDOK);
    EXPECT_EQ(working.m_data.GetText(0, 1), QStringLiteral("Page %n%P%f of"));
}

// The field buttons show pictures, each its own, and no text; their tips
// still name the field and its code letters.
TEST_F(PageFooterSheet, FieldButtonsShowTheirOwnPictures)
{
    CPageFooterSheet working;
    CPageFooterPropertySheet sheet(m_doc, working);
    CExpectDialogs expect;
    expect.Expect<CPageFooterPropertySheet>(
        [](CPageFooterPropertySheet& shown) {
            shown.show();
            CPageFooterPage& page = Shown(shown);
            std::vector<QImage> faces;
            for (const CPageFooterPage::CField& field : CPageFooterPage::kFields) {
                SCOPED_TRACE(field.name);
                QPushButton& button = page.FieldButton(field.id);
                EXPECT_EQ(button.text(), QString());
                EXPECT_EQ(button.toolTip(),
                          QString::fromLatin1(field.name) + QLatin1Char('\t') + QString::fromLatin1(field.letters));
                EXPECT_FALSE(button.icon().isNull());
                // The picture's ink in the middle of the face.
                const QImage face = button.grab().toImage();
                int ink = 0;
                // Counts dark pixels in a 16 by 16 square around the centre, which keeps the
                // button's border out of the count. On a face 24 pixels high the rows are 4 to 19.
                for (int y = face.height() / 2 - 8; y < face.height() / 2 + 8; ++y) {
                    for (int x = face.width() / 2 - 8; x < face.width() / 2 + 8; ++x)
                        ink += qGray(face.pixel(x, y)) < 128 ? 1 : 0;
                }
                EXPECT_GE(ink, 12);
                // Each face is compared with those before it, so every pair is checked once; the
                // image comparison goes by pixels.
                for (const QImage& other : faces)
                    EXPECT_NE(face, other) << "the same picture as another button";
                faces.push_back(face);
            }
            QTest::mouseClick(shown.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        },
        QDialog::Accepted);
    EXPECT_EQ(sheet.RunSheet(), IDOK);
}

TEST_F(PageFooterSheet, TwoLinesAreStoredWithOneBackslashN)
{
    // The doubled backslash is C++ escaping: the stored text holds a backslash and an n, two
    // characters, where the edit shows one newline.
    CPageFooterSheet working;
    working.m_data.SetText(0, 0, QStringLiteral("Club\\nNight"));
    CPageFooterPropertySheet sheet(m_doc, working);
    sheet.SetActivePage(0);
    CPageFooterPage& page = Shown(sheet);
    EXPECT_EQ(page.Edit(0).toPlainText(), QStringLiteral("Club\nNight"));
    page.Edit(2).setPlainText(QStringLiteral("one\ntwo"));
    // This sheet is never run, so no OK stores the edits; this call moves them into the working
    // data.
    page.UpdateData(CDataExchange::LEAVING);
    EXPECT_EQ(working.m_data.GetText(0, 2), QStringLiteral("one\\ntwo"));
    // The part nobody edited must come through the round trip unchanged, without a second
    // backslash.
    EXPECT_EQ(working.m_data.GetText(0, 0), QStringLiteral("Club\\nNight"));
}

TEST_F(PageFooterSheet, ApplyThenCancelTakesItBack)
{
    m_doc.m_pageFooter.SetText(0, 0, QStringLiteral("before"));
    CExpectDialogs expect;
    // The step clicks no closing button; the Rejected given with it stands for Cancel.
    expect.Expect<CPageFooterPropertySheet>(
        [this](CPageFooterPropertySheet& shown) {
            Shown(shown).Edit(0).setPlainText(QStringLiteral("after"));
            QTest::mouseClick(&shown.GetApplyButton(), Qt::LeftButton);
            // Applied at once.
            EXPECT_EQ(m_doc.m_pageFooter.GetText(0, 0), QStringLiteral("after"));
        },
        QDialog::Rejected);
    m_doc.OnPageFooter();
    EXPECT_EQ(m_doc.m_pageFooter.GetText(0, 0), QStringLiteral("before"));
    // Apply changed the document for a while, yet after Cancel no undo entry may remain.
    EXPECT_TRUE(m_doc.m_undo.empty());
}

TEST_F(PageFooterSheet, TextTypedBeforeTickingABoxSurvivesTheRebuild)
{
    CExpectDialogs expect;
    // Two steps are queued in order: ticking the box ends the first sheet with the rebuild result,
    // and the second step meets the sheet that replaces it.
    expect.Expect<CPageFooterPropertySheet>(
              [](CPageFooterPropertySheet& shown) {
                  CPageFooterPage& page = Shown(shown);
                  page.Edit(1).setPlainText(QStringLiteral("Club night"));
                  // On the box, as a user clicks it.
                  QCheckBox* box = shown.findChild<QCheckBox*>(QString::number(CPageFooterPage::IDC_FIRST_PAGE));
                  // Aimed near the left edge, where the box is drawn. The default point is the
                  // widget's centre, which can lie past the label of a wide check box, where a
                  // click does not count.
                  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
              },
              PAGE_FOOTER_REBUILD_FIRST)
        .Expect<CPageFooterPropertySheet>(
            [](CPageFooterPropertySheet& shown) {
                EXPECT_EQ(Tabs(shown), (QStringList{"Footer", "First Page Footer"}));
                CPageFooterPage& page = Shown(shown);
                EXPECT_EQ(page.Edit(1).toPlainText(), QStringLiteral("Club night"));
                EXPECT_TRUE(shown.findChild<QCheckBox*>(QString::number(CPageFooterPage::IDC_FIRST_PAGE))->isChecked());
                QTest::mouseClick(shown.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
            },
            QDialog::Accepted);
    // Both sheets run inside this one call, so the checks below see the final state.
    m_doc.OnPageFooter();
    EXPECT_EQ(m_doc.m_pageFooter.m_dwFlags, std::uint32_t(CPageFooterData::PFF_FIRST_PAGE));
    EXPECT_EQ(m_doc.m_pageFooter.GetText(0, 1), QStringLiteral("Club night"));
    // Two sheets were shown, but the user made one change, so there is one entry to undo.
    EXPECT_EQ(m_doc.m_undo.size(), 1u);
}

} // namespace
