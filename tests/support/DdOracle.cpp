/*
 * Reads the oracle's text file line by line into one record per deal. A PBN line starts a record,
 * and the lines after it fill in the latest one according to their first word. Malformed lines are
 * reported as gtest failures while reading goes on. The list is built on the first request and
 * then shared read-only, so those failures appear in the test that asks first.
 */
#include "DdOracle.h"

#include "TestSupport.h"

#include <QtCore/QRegularExpression>
#include <gtest/gtest.h>

QString CDdOracleDeal::VulnerableText() const
{
    // The order is that of the file's numbers, so 2 gives "NS". The mask keeps the index within
    // the four names.
    static const char* const kNames[4] = {"None", "Both", "NS", "EW"};
    return QString::fromLatin1(kNames[vul & 3]);
}

namespace {

std::vector<CDdOracleDeal> ReadOracle()
{
    // Digits outside these ranges do not match, so the numbers need no later check. The patterns
    // are tied to the line's start only; text after the last quote is ignored.
    static const QRegularExpression pbnLine(QStringLiteral("^PBN ([0-3]) ([0-3]) ([0-4]) ([0-3]) \"([^\"]+)\""));
    static const QRegularExpression parLine(QStringLiteral("^PAR \"NS (-?\\d+)\" \"EW (-?\\d+)\""));
    static const QRegularExpression playLine(QStringLiteral("^PLAY (\\d+) \"([^\"]*)\""));
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));

    std::vector<CDdOracleDeal> deals;
    const QString text = QString::fromLatin1(ReadWholeFile(TestDataPath(QStringLiteral("dd-oracle/list100.txt"))));
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (const auto m = pbnLine.match(line); m.hasMatch()) {
            CDdOracleDeal deal;
            deal.line = i + 1;
            deal.dealer = m.captured(1).toInt();
            deal.vul = m.captured(2).toInt();
            deal.trump = m.captured(3).toInt();
            deal.leader = m.captured(4).toInt();
            deal.deal = m.captured(5);
            deals.push_back(deal);
            continue;
        }
        // Nothing before the first PBN line has a deal to belong to.
        if (deals.empty())
            continue;
        // The reference holds only until the next push_back, which happens in the branch above on
        // a later line.
        CDdOracleDeal& deal = deals.back();
        if (line.startsWith(QLatin1String("TABLE "))) {
            // 20 counts by strain S, H, D, C, NT, each for N, E, S, W.
            const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
            EXPECT_EQ(words.size(), 21) << "line " << i + 1;
            // Word 0 is the keyword, so count k is word k + 1. For k = 6, word 7 goes to
            // tricks[2][1], South in hearts.
            for (int k = 0; k < 20 && k + 1 < words.size(); ++k)
                deal.tricks[k % 4][k / 4] = words[k + 1].toInt();
            deal.hasTable = words.size() == 21;
        } else if (const auto p = parLine.match(line); p.hasMatch()) {
            deal.hasPar = true;
            deal.parNs = p.captured(1).toInt();
            deal.parEw = p.captured(2).toInt();
        } else if (line.startsWith(QLatin1String("PAR2 "))) {
            for (auto it = quoted.globalMatch(line); it.hasNext();)
                deal.par2 << it.next().captured(1);
        } else if (line.startsWith(QLatin1String("FUT "))) {
            // The count, then count suits, ranks, masks and scores.
            const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
            const int n = words.size() > 1 ? words[1].toInt() : -1;
            EXPECT_TRUE(n >= 1 && n <= 13 && words.size() == 2 + 4 * n) << "line " << i + 1;
            // The arrays hold 13 entries, so a larger count must not reach the loop. The values
            // lie in four runs of n: with n = 3, suits are words 2-4, ranks 5-7, masks 8-10 and
            // scores 11-13.
            if (n >= 1 && n <= 13 && words.size() == 2 + 4 * n) {
                deal.hasFut = true;
                deal.futCards = n;
                for (int k = 0; k < n; ++k) {
                    deal.futSuit[k] = words[2 + k].toInt();
                    deal.futRank[k] = words[2 + n + k].toInt();
                    deal.futEquals[k] = words[2 + 2 * n + k].toInt();
                    deal.futScore[k] = words[2 + 3 * n + k].toInt();
                }
            }
        } else if (line.startsWith(QLatin1String("TRACE "))) {
            const QStringList words = line.split(u' ', Qt::SkipEmptyParts);
            const int n = words.size() > 1 ? words[1].toInt() : -1;
            EXPECT_EQ(words.size(), n + 2) << "line " << i + 1;
            for (int k = 2; k < words.size(); ++k)
                deal.trace.push_back(words[k].toInt());
        } else if (const auto q = playLine.match(line); q.hasMatch()) {
            const QString cards = q.captured(2);
            // Two characters make one card: "SAH2" gives SA and H2.
            for (qsizetype k = 0; k + 1 < cards.size(); k += 2)
                deal.play << cards.mid(k, 2);
            EXPECT_EQ(deal.play.size(), q.captured(1).toInt()) << "line " << i + 1;
        }
    }
    EXPECT_EQ(deals.size(), 100u);
    return deals;
}

} // namespace

const std::vector<CDdOracleDeal>& DdOracleDeals()
{
    // The language runs this initialiser once, even when several threads call.
    static const std::vector<CDdOracleDeal> deals = ReadOracle();
    return deals;
}
