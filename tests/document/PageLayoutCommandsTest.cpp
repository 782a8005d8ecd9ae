// Page and board layout commands: the hand-record switch gives back exactly
// what it left, records that change nothing change nothing, the page width
// refuses what it cannot use and never makes a margin negative, and each
// dialog's changes enter the undo history only when it ends with OK.

#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "document/QuorvelDoc.h"
#include "platform/Profile.h"

#include <QtCore/QFile>
#include <gtest/gtest.h>

namespace {

// Each test starts from a new document with a clear modified flag, an empty undo history and no
// recorded hints, so whatever a test finds there comes from the commands it ran itself.
class PageLayoutCommandsTest : public ::testing::Test
{
protected:
    PageLayoutCommandsTest()
    {
        // Both files go before OnNewDocument runs, so settings saved by an earlier test cannot
        // reach the new document.
        QFile::remove(CProfile::GetFilePath());
        QFile::remove(m_host.GetSettingsFilePath());
        m_doc.OnNewDocument();
        m_doc.SetModifiedFlag(false);
        m_doc.ClearUndoStacks();
        m_host.hints.clear();
    }
    ~PageLayoutCommandsTest() override { QFile::remove(CProfile::GetFilePath()); }

    // Builds one board per event text, numbered from 1, and selects the first. Loading counts as
    // setup, so the modified flag and the history are cleared again at the end. An event text must
    // not hold a place marker such as %1, because the second arg() call would fill it with the
    // board number.
    void LoadBoards(const QStringList& events)
    {
        QString text = QStringLiteral("% PBN 2.1\r\n");
        for (int i = 0; i < events.size(); ++i)
            text += QStringLiteral("\r\n[Event \"%1\"]\r\n[Board \"%2\"]\r\n").arg(events[i]).arg(i + 1);
        m_doc.DeleteContents();
        m_doc.LoadDecodedText(text, QStringLiteral("events.pbn"));
        m_doc.SetCurrentBoard(0, SCB_SELECT);
        m_doc.SetModifiedFlag(false);
        m_doc.ClearUndoStacks();
    }
    CPageLayoutSettings Current() { return m_doc.SavePageLayoutState(); }

    CRecordingReporter m_reporter;
    CFakeDocumentHost m_host;
    // Declared last, so the reporter and the host are built before the document and outlive it.
    CQuorvelDoc m_doc;
};

TEST_F(PageLayoutCommandsTest, HandRecordToggledTwiceGivesBackTheLayout)
{
    // The four margins all differ, so a swapped pair would show. The gutter flags differ as well:
    // the hand-record layout turns both on, so switching back has to clear the vertical one again.
    CPageLayoutSettings odd;
    odd.m_nLeft = 700;
    odd.m_nTop = 800;
    odd.m_nRight = 900;
    odd.m_nBottom = 600;
    odd.m_nKind = 10;
    odd.m_nGutterWidth = 120;
    odd.m_nGutterHeight = 340;
    odd.m_bGutterH = 1;
    odd.m_bGutterV = 0;
    odd.m_bLandscape = 1;
    m_doc.ApplyPageLayout(odd);
    // Guards the rest of the test: if applying altered any value, the later comparison with odd
    // would prove nothing about the switch.
    ASSERT_EQ(Current(), odd);
    m_doc.ClearUndoStacks();

    m_doc.OnHandRecordPageLayout();
    EXPECT_EQ(m_doc.m_nLayoutKind, LAYOUT_HAND_RECORD);
    EXPECT_TRUE(m_doc.m_dwOptions & QVO_GUTTERH);
    EXPECT_TRUE(m_doc.m_dwOptions & QVO_GUTTERV);
    EXPECT_FALSE(m_doc.m_dwOptions & QVO_LANDSCAPE);
    EXPECT_FALSE(m_host.IsLandscape());
    CCmdUI item(CQuorvelDoc::ID_HAND_RECORD_PAGE_LAYOUT, true);
    m_doc.OnUpdateHandRecordPageLayout(item);
    EXPECT_EQ(item.m_nCheck, 1);

    // The same command now takes the way back and restores the earlier layout, including the
    // host's paper orientation.
    m_doc.OnHandRecordPageLayout();
    EXPECT_EQ(Current(), odd);
    EXPECT_TRUE(m_host.IsLandscape());
    ASSERT_EQ(m_doc.m_undo.size(), 2u);
    EXPECT_EQ(m_doc.m_undo[0].GetLabel(), QStringLiteral("Set Hand Record Page Layout"));
    EXPECT_EQ(m_doc.m_undo[1].GetLabel(), QStringLiteral("Unset Hand Record Page Layout"));
    item = CCmdUI(CQuorvelDoc::ID_HAND_RECORD_PAGE_LAYOUT, true);
    m_doc.OnUpdateHandRecordPageLayout(item);
    EXPECT_EQ(item.m_nCheck, 0);

    // Undoing both steps gives the same layout back too.
    m_doc.OnEditUndo();
    // The first undo takes back the "Unset" step, so the hand-record layout returns; the second
    // takes back "Set" and reaches the starting layout.
    EXPECT_EQ(m_doc.m_nLayoutKind, LAYOUT_HAND_RECORD);
    m_doc.OnEditUndo();
    EXPECT_EQ(Current(), odd);
}

TEST_F(PageLayoutCommandsTest, ApplyingTheSameLayoutChangesNothing)
{
    const CPageLayoutSettings same = Current();
    m_doc.ApplyPageLayout(same);
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_TRUE(m_host.hints.empty());

    // Each of these kinds is replaced by 1 when applied, unlike kind 10 in the test above, which
    // is kept.
    for (int kind : {7, 12, -3, 61}) {
        CPageLayoutSettings layout = same;
        layout.m_nKind = kind;
        // Starting from 4 shows that the 1 is written by the call and was not simply left over.
        m_doc.m_nLayoutKind = 4;
        m_doc.ApplyPageLayout(layout);
        EXPECT_EQ(m_doc.m_nLayoutKind, 1) << kind;
    }
}

TEST_F(PageLayoutCommandsTest, PageWidthTakesOnlyAWidthThatFitsThePage)
{
    // Letter at 600 dpi: 8.5 inches, 1-inch margins.
    struct Case {
        const char* entry;
        bool accepted;
        CInchRect margins;
    };
    const CInchRect start{1000, 1000, 1000, 1000};
    // An accepted width is centred by splitting the rest of the page between left and right: 7
    // inches leaves 8500 - 7000 = 1500, so 750 each. Top and bottom stay as they were. Spaces
    // around the number are allowed, trailing letters are not, and 8.51 is refused because the
    // page is 8.5 wide.
    const Case cases[] = {
        {"abc", false, start},
        {"6.5x", false, start},
        {"0", false, start},
        {"-2", false, start},
        {"inf", false, start},
        {"nan", false, start},
        {"1e300", false, start},
        {"8.51", false, start},
        {"6.5", true, start},
        {"8.5", true, {0, 1000, 0, 1000}},
        {" 4.5 ", true, {2000, 1000, 2000, 1000}},
        {"7", true, {750, 1000, 750, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        m_doc.m_rcMargins = start;
        m_doc.SetModifiedFlag(false);
        m_reporter.messages.clear();
        m_host.enterAccepts = true;
        m_host.enterAnswer = QLatin1String(c.entry);
        m_doc.OnPageWidth();
        EXPECT_EQ(m_host.enterPrompts.last(), QStringLiteral("Page Width"));
        // The prompt offers the present width, worked out from the margins: 8500 - 1000 - 1000 =
        // 6500, shown as 6.5.
        EXPECT_EQ(m_host.enterInitialTexts.last(), QStringLiteral("6.5"));
        EXPECT_EQ(m_doc.m_rcMargins, c.margins);
        EXPECT_EQ(m_reporter.messages.size(), c.accepted ? 0u : 1u);
        // The flag follows the margins, not the acceptance: "6.5" is accepted but leaves the
        // document unmodified.
        EXPECT_EQ(m_doc.IsModified(), !(c.margins == start));
    }
    EXPECT_TRUE(m_doc.m_undo.empty());
}

TEST_F(PageLayoutCommandsTest, SetPageWidthKeepsMarginsAtLeastZero)
{
    // Set once, before the loop, so the first case shows the kind going from 4 to 1 even though a
    // width of 6500 leaves the margins alone.
    m_doc.m_nLayoutKind = 4;
    struct Case {
        int width;
        CInchRect margins;
    };
    // Widths beyond the page give zero side margins, and a negative width counts as zero, leaving
    // 8500 / 2 = 4250 on each side. The uneven last pair fits whole pixels at 600 dpi: 3001 is
    // about 1801 of 5100 pixels, and the other 3299 split into 1649 and 1650, which are 2748 and
    // 2750 thousandths.
    const Case cases[] = {
        {6500, {1000, 1000, 1000, 1000}},
        {8500, {0, 1000, 0, 1000}},
        {20000, {0, 1000, 0, 1000}},
        {INT_MAX, {0, 1000, 0, 1000}},
        {-500, {4250, 1000, 4250, 1000}},
        {3001, {2748, 1000, 2750, 1000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        m_doc.m_rcMargins = CInchRect{1000, 1000, 1000, 1000};
        m_doc.SetPageWidth(c.width);
        EXPECT_EQ(m_doc.m_rcMargins, c.margins);
        EXPECT_EQ(m_doc.m_nLayoutKind, 1);
        EXPECT_EQ(m_doc.m_undo.back().GetLabel(), QStringLiteral("Resizing"));
    }
}

TEST_F(PageLayoutCommandsTest, PageHeaderEvent)
{
    LoadBoards({QStringLiteral("Monday"), QStringLiteral("#"), QStringLiteral(""), QStringLiteral(" Tuesday ")});
    // Starts at a value that is no board index here, so the -1 must have been written by the call.
    int board = 7;
    EXPECT_EQ(m_doc.GetPageHeaderEvent(3, &board), QString());
    EXPECT_EQ(board, -1);
    m_doc.m_dwOptions |= QVO_PAGEHEADER;
    // A board whose event is "#" or empty takes the event of the nearest earlier board that has
    // one, and the index returned is that board's. An index past the end, such as 99, is answered
    // from the last board, with the spaces around its text removed.
    EXPECT_EQ(m_doc.GetPageHeaderEvent(1, &board), QStringLiteral("Monday"));
    EXPECT_EQ(board, 0);
    EXPECT_EQ(m_doc.GetPageHeaderEvent(2, &board), QStringLiteral("Monday"));
    EXPECT_EQ(m_doc.GetPageHeaderEvent(99, &board), QStringLiteral("Tuesday"));
    EXPECT_EQ(board, 3);
}

TEST_F(PageLayoutCommandsTest, PageLayoutDialogChangesAreOneUndoStepOnOk)
{
    // Cancel without changes: nothing.
    m_doc.OnPageLayout();
    EXPECT_EQ(m_host.pageLayoutDialogRuns, 1);
    EXPECT_TRUE(m_doc.m_undo.empty());

    // The dialog applies, then is cancelled: the document is restored.
    m_host.pageLayoutDialog = [](CQuorvelDoc& doc, const CPageLayoutSettings& layout) {
        CPageLayoutSettings changed = layout;
        changed.m_nLeft = 250;
        changed.m_nKind = 2;
        // This changes the document while the dialog is still open, so Cancel has to restore the
        // margins, the kind and the modified flag, and leave no undo step.
        doc.ApplyPageLayout(changed);
        return int(IDCANCEL);
    };
    m_doc.OnPageLayout();
    EXPECT_EQ(m_doc.m_rcMargins.left, 1000);
    EXPECT_EQ(m_doc.m_nLayoutKind, 1);
    EXPECT_TRUE(m_doc.m_undo.empty());
    EXPECT_FALSE(m_doc.IsModified());

    m_host.pageLayoutDialog = [](CQuorvelDoc& doc, const CPageLayoutSettings& layout) {
        CPageLayoutSettings changed = layout;
        changed.m_nLeft = 250;
        doc.ApplyPageLayout(changed);
        return int(IDOK);
    };
    m_doc.OnPageLayout();
    EXPECT_EQ(m_doc.m_rcMargins.left, 250);
    ASSERT_EQ(m_doc.m_undo.size(), 1u);
    EXPECT_EQ(m_doc.m_undo[0].GetLabel(), QStringLiteral("Page Layout"));
}

TEST_F(PageLayoutCommandsTest, BoardLayoutSheet)
{
    // With both flags set, the sheet is handed placement 2, the floating one. Applying that same
    // placement then clears QVO_CENTER, so one flag remains.
    m_doc.m_dwOptions |= QVO_FLOAT | QVO_CENTER;
    CBoardLayoutValues seen;
    m_host.boardLayoutSheet = [&seen](CQuorvelDoc& doc, CBoardLayoutValues& values) {
        // Copied before the edits below, so it holds what the document passed in.
        seen = values;
        values.m_nPlacement = 2;
        values.m_bShowHCP = 1;
        values.m_nShowBoardLabels = 0;
        doc.ApplyBoardLayout(values);
        return int(IDOK);
    };
    m_doc.OnBoardLayout();
    EXPECT_EQ(seen.m_nPlacement, 2);
    EXPECT_FALSE(m_doc.m_dwOptions & QVO_CENTER);
    EXPECT_TRUE(m_doc.m_dwOptions & QVO_FLOAT);
    EXPECT_TRUE(m_doc.m_dwOptions & QVO_SHOWHCP);
    EXPECT_EQ(m_doc.m_nShowBoardLabels, 0);
    ASSERT_EQ(m_doc.m_undo.size(), 1u);
    EXPECT_EQ(m_doc.m_undo[0].GetLabel(), QStringLiteral("Board Layout"));

    // Applying the values the document has is no change.
    m_doc.SetModifiedFlag(false);
    m_host.hints.clear();
    m_doc.ApplyBoardLayout(m_doc.GetBoardLayoutValues());
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_TRUE(m_host.hints.empty());

    // Cancel: the values and the HTML options edited in place come back.
    const CHtmlOptions html = *m_doc.m_pHtmlOptions;
    m_host.boardLayoutSheet = [](CQuorvelDoc& doc, CBoardLayoutValues& values) {
        // This bypasses ApplyBoardLayout, so Cancel must restore the HTML options as well as the
        // layout values. Flipping the bit makes a difference whatever its value was.
        doc.m_pHtmlOptions->m_nFlags ^= 0x1;
        values.m_nEventSpacing = 12;
        doc.ApplyBoardLayout(values);
        return int(IDCANCEL);
    };
    m_doc.OnBoardLayout();
    EXPECT_EQ(m_doc.m_nEventSpacing, 0);
    EXPECT_TRUE(*m_doc.m_pHtmlOptions == html);
    EXPECT_EQ(m_doc.m_undo.size(), 1u);
}

TEST_F(PageLayoutCommandsTest, PageFooterSheet)
{
    // The sheet asks to be rebuilt twice, then applies and ends with OK.
    int runs = 0;
    // Each rebuild code makes OnPageFooter open the sheet again with the data it already holds:
    // the flag set in run 1 is still there when run 3 ends with OK. The lambda never applies
    // anything itself, so the change reaches the document through OnPageFooter.
    m_host.pageFooterSheet = [&runs](CQuorvelDoc&, CPageFooterSheet& sheet) {
        ++runs;
        if (runs == 1) {
            sheet.m_data.m_dwFlags = CPageFooterData::PFF_FIRST_PAGE;
            return int(PAGE_FOOTER_REBUILD_FIRST);
        }
        if (runs == 2)
            return int(PAGE_FOOTER_REBUILD_ODD_EVEN);
        sheet.m_data.SetText(2, 1, QStringLiteral("First page"));
        return int(IDOK);
    };
    m_doc.OnPageFooter();
    EXPECT_EQ(m_host.pageFooterSheetReopened, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(m_doc.m_pageFooter.m_dwFlags, std::uint32_t(CPageFooterData::PFF_FIRST_PAGE));
    EXPECT_EQ(m_doc.m_pageFooter.GetText(2, 1), QStringLiteral("First page"));
    ASSERT_EQ(m_doc.m_undo.size(), 1u);
    EXPECT_EQ(m_doc.m_undo[0].GetLabel(), QStringLiteral("Page Footer"));
    EXPECT_EQ(m_host.hints.back(), 2048u);

    // Applied from inside the sheet, then cancelled: taken back.
    m_host.pageFooterSheet = [](CQuorvelDoc& doc, CPageFooterSheet& sheet) {
        sheet.m_data.SetText(0, 0, QStringLiteral("Left"));
        doc.ApplyPageFooter(sheet);
        return int(IDCANCEL);
    };
    m_doc.OnPageFooter();
    EXPECT_EQ(m_doc.m_pageFooter.GetText(0, 0), QString());
    // Cancel goes back to the state at opening, so the text from the earlier OK stays.
    EXPECT_EQ(m_doc.m_pageFooter.GetText(2, 1), QStringLiteral("First page"));
    EXPECT_EQ(m_doc.m_undo.size(), 1u);

    // OK without a change: no step.
    m_host.pageFooterSheet = [](CQuorvelDoc&, CPageFooterSheet&) { return int(IDOK); };
    m_doc.OnPageFooter();
    EXPECT_EQ(m_doc.m_undo.size(), 1u);
}

TEST_F(PageLayoutCommandsTest, VirtualPrinterMetrics)
{
    const CPrinterMetrics a4 = MakeVirtualPrinterMetrics(9, 0, 0, false);
    // A4 is 210 by 297 mm; at 600 dpi that is 4960.6 by 7015.7 pixels, rounded to the nearest.
    EXPECT_EQ(a4.physWidth, 4961);
    EXPECT_EQ(a4.physHeight, 7016);
    const CPrinterMetrics turned = MakeVirtualPrinterMetrics(9, 0, 0, true);
    EXPECT_EQ(turned.physWidth, 7016);
    // These values survive the trip through pixels: 333 becomes 199.8, rounded to 200, and returns
    // as 333.3, rounded to 333. Not every value can, since 1000 thousandths share 600 pixels.
    const CInchRect back = PrinterToInchThousandthsRect(InchThousandthsToPrinterRect({1000, 250, 333, 0}, a4), a4);
    EXPECT_EQ(back, (CInchRect{1000, 250, 333, 0}));
    // Halves round away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. A result too large
    // for int stops at INT_MAX instead of wrapping.
    EXPECT_EQ(MulDivRound(5, 1, 2), 3);
    EXPECT_EQ(MulDivRound(-5, 1, 2), -3);
    EXPECT_EQ(MulDivRound(INT_MAX, 600, 1), INT_MAX);
}

} // namespace
