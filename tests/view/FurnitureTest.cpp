// Page furniture: the footer fields' %-codes on a fixed clock, and fitting a
// font to a width down to its floor size.

#include "TestSupport.h"

#include "document/AppServices.h"
#include "document/FontSpec.h"
#include "document/QuorvelDoc.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/QuorvelView.h"
#include "view/ViewDocumentHost.h"

#include <QtCore/QDateTime>
#include <QtCore/QTimeZone>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Application services with a fixed clock.
class CFixedClock : public CAppServices
{
public:
    QDateTime GetCurrentDateTime() override { return QDateTime(QDate(2026, 3, 1), QTime(12, 0)); }
};

class FurnitureTest : public ::testing::Test
{
protected:
    // Footer part (kind 0, position 1) expanded on a page of a count.
    QString Expand(const QString& footer, int pageIndex = 1, int pageCount = 5, bool withLayout = true)
    {
        doc.m_pageFooter.SetText(0, 1, footer);
        CLayoutContext layout;
        layout.m_nPage = pageIndex;
        layout.m_nPageCount = pageCount;
        QString result;
        view.ExpandFooterField(result, withLayout ? &layout : nullptr, 0, 1);
        return result;
    }

    CViewDocumentHost host;
    ScopedDocumentHost scope{host};
    CFixedClock clock;
    ScopedAppServices scopedClock{clock};
    CQuorvelDoc doc;
    CQuorvelView view{doc};
};

} // namespace

TEST_F(FurnitureTest, FooterCodes)
{
    doc.m_titles.m_strEvent = QStringLiteral("Spring Pairs");
    doc.m_titles.m_strSite = QStringLiteral("Oxford");
    doc.m_titles.m_strSetId = QStringLiteral("QV0042");
    doc.m_strTitleBoxText = QStringLiteral("Heat 2");
    struct Case {
        const char* footer;
        const char* expanded;
    };
    const Case cases[] = {
        {"Page %n of %N", "Page 2 of 5"},
        {"100%% sure", "100% sure"},
        {"50%", "50%"},
        {"%", "%"},
        {"%%%", "%%"},
        {"%e at %s, set %i: %t", "Spring Pairs at Oxford, set QV0042: Heat 2"},
        {"%x%-%", "x-%"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Expand(QString::fromLatin1(c.footer)), QString::fromLatin1(c.expanded)) << c.footer;
    // Without a layout it is page 1 of 1.
    EXPECT_EQ(Expand(QStringLiteral("%n/%N"), 3, 9, false), QStringLiteral("1/1"));
}

TEST_F(FurnitureTest, FooterDateFromTheTitlesOrTheClock)
{
    // No title date: the host's clock.
    EXPECT_EQ(Expand(QStringLiteral("%D")), QStringLiteral("Sunday, March 1, 2026"));
    // A title date wins.
    doc.m_titles.m_tDate = QDateTime(QDate(2025, 12, 24), QTime(0, 0)).toSecsSinceEpoch();
    EXPECT_EQ(Expand(QStringLiteral("[%D]")), QStringLiteral("[Wednesday, December 24, 2025]"));
}

TEST_F(FurnitureTest, FooterPathsAreEscapedMarkup)
{
    // Unsaved: an empty folder and file name, no "/" added.
    EXPECT_EQ(Expand(QStringLiteral("<%P><%f>")), QStringLiteral("<><>"));
    doc.SetPathName(QStringLiteral("/data/a<b/Hand \"record\".pbn"));
    EXPECT_EQ(Expand(QStringLiteral("%P")), QStringLiteral("/data/a\\<b/"));
    EXPECT_EQ(Expand(QStringLiteral("%f")), QStringLiteral("Hand \\\"record\\\".pbn"));
    doc.SetPathName(QStringLiteral("/deal.pbn"));
    EXPECT_EQ(Expand(QStringLiteral("%P%f")), QStringLiteral("/deal.pbn"));
}

TEST_F(FurnitureTest, FitFontToWidthStopsAtTheFloor)
{
    CDrawText dc;
    dc.SetOutputDC(CQVDC::ForMeasuring(600, 600).release(), true);
    dc.SetReferenceDC(CQVDC::ForMeasuring(600, 600));
    CFontSpec font = doc.m_fonts[CFontSpec::SLOT_HANDRECORD];
    ASSERT_GT(font.GetSize(), 0);
    const QString text = QStringLiteral("Printed using Quorvel (https://www.example.org)");
    const int full = CQuorvelView::MeasureTextAtSize(dc, font, text, font.GetSize());
    ASSERT_GT(full, 0);

    // Room to spare: the starting size, scaled.
    CFontSpec roomy = font;
    EXPECT_EQ(CQuorvelView::FitFontToWidth(dc, roomy, text, full * 4, 0.8), static_cast<int>(std::lround(font.GetSize() * 0.8 / 10.0)) * 10);

    // Half the width: the largest tenth that fits, the font at the whole
    // points at or below it.
    for (const double scale : {1.0, 1.6}) {
        CFontSpec fitted = font;
        const int tenths = CQuorvelView::FitFontToWidth(dc, fitted, text, full / 2, scale);
        EXPECT_LE(CQuorvelView::MeasureTextAtSize(dc, font, text, tenths), full / 2);
        EXPECT_GT(CQuorvelView::MeasureTextAtSize(dc, font, text, tenths + 1), full / 2);
        EXPECT_LT(tenths, font.GetSize());
        EXPECT_EQ(fitted.GetSize(), tenths / 10 * 10);
    }

    // Nothing fits: the floor, never zero or less; bad scales count as 1.
    for (const int width : {0, -5, 1}) {
        CFontSpec tiny = font;
        EXPECT_EQ(CQuorvelView::FitFontToWidth(dc, tiny, text, width, 1.0), CQuorvelView::FIT_FONT_FLOOR);
        EXPECT_EQ(tiny.GetSize(), CQuorvelView::FIT_FONT_FLOOR);
    }
    for (const double scale : {0.0, -2.0, std::nan("")}) {
        CFontSpec odd = font;
        EXPECT_EQ(CQuorvelView::FitFontToWidth(dc, odd, text, full * 4, scale), font.GetSize() / 10 * 10);
    }
    // An empty text fits at once.
    CFontSpec empty = font;
    EXPECT_EQ(CQuorvelView::FitFontToWidth(dc, empty, QString(), 0, 1.0), font.GetSize() / 10 * 10);
}
