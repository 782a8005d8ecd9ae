/*
 * Fills a validation report through its plain and formatted calls, checks the stored items, then
 * writes it to an in-memory text store and compares the exact bytes.
 */
#include "model/TextStore.h"
#include "model/ValReport.h"

#include <gtest/gtest.h>

TEST(ValReport, TextsLoseTrailingLineEndsAndWriteBackWithOne)
{
    CValReport report;
    // With no item yet, there is nothing to append to and the report must stay empty.
    report.AppendToLast(QStringLiteral("ignored"));
    EXPECT_TRUE(report.IsEmpty());

    report.Add(101, QStringLiteral("North has 12 cards\r\n"), CValReport::SeverityError);
    report.AddFormat(106, "%s does not have exactly four suits", QStringLiteral("East"));
    report.AppendToLastFormat(" (%d)\n", 3);
    ASSERT_EQ(report.GetCount(), 2);
    EXPECT_EQ(report.GetItem(0).m_strText, QStringLiteral("North has 12 cards"));
    EXPECT_EQ(report.GetItem(1).m_nSeverity, CValReport::SeverityProblem);
    EXPECT_EQ(report.GetItem(1).m_strText, QStringLiteral("East does not have exactly four suits (3)"));
    EXPECT_EQ(report.GetMaxSeverity(), CValReport::SeverityError);
    EXPECT_TRUE(report.HasCode(106));

    CTextStore store;
    store.EnsureBuffer();
    store.SetCodePage(65001);
    store.OpenMemory();
    report.WriteTo(store);
    store.Close();
    // 63 is 20 + 43 bytes, both texts with CR LF; one zero byte must follow.
    EXPECT_EQ(store.GetBuffer(),
              QByteArray("North has 12 cards\r\nEast does not have exactly four suits (3)\r\n", 63) + QByteArray(1, '\0'));
}
