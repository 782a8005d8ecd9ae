#include "model/DDA.h"
#include "model/PBNGame.h"
#include "model/PBNGameHost.h"
#include "model/PBNTable.h"

#include "OracleBoard.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QRegularExpression>
#include <QtCore/QStringList>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <vector>

namespace {

enum { N, E, S, W };
enum { SP, HE, DI, CL, NT };

struct Entry
{
    int seat;
    int strain;
    int tricks;
};

// A complete table where nobody takes more than six tricks, then the entries given.
CDDA TableWith(const std::vector<Entry>& entries)
{
    CDDA dda;
    for (int seat = 0; seat < 4; ++seat)
        for (int strain = 0; strain < 5; ++strain)
            dda.SetTricks(seat, strain, 6);
    for (const Entry& e : entries)
        dda.SetTricks(e.seat, e.strain, e.tricks);
    return dda;
}

// Writes "_" for the no-break space and "-" for the minus sign, for readable
// expectations.
QString Plain(QString text)
{
    text.replace(QChar(0x00A0), u'_');
    text.replace(QChar(0x2212), u'-');
    return text;
}

// One deal of the solver's oracle: vulnerability, table and par scores.
struct OracleDeal
{
    int line = 0;
    QString vulnerable;     // the Vulnerable tag value
    CDDA table;
    int parNs = 0;          // "NS n" of the PAR line
    int parEw = 0;          // "EW n" of the PAR line
};

std::vector<OracleDeal> LoadOracle()
{
    std::vector<OracleDeal> deals;
    for (const CDdOracleDeal& d : DdOracleDeals()) {
        EXPECT_TRUE(d.hasTable && d.hasPar) << "line " << d.line;
        OracleDeal deal;
        deal.line = d.line;
        deal.vulnerable = d.VulnerableText();
        deal.table = OracleTable(d);
        deal.parNs = d.parNs;
        deal.parEw = d.parEw;
        deals.push_back(deal);
    }
    return deals;
}

// An independent par: the outcome of an auction in which both sides bid with
// full knowledge, each side declaring with its better partner, a failing
// contract doubled. value[r][s] is the result, from side s's view, when side
// s has just bid the contract of rank r (level and strain in bidding order)
// and the opponents may pass or outbid. The side that starts is given: when
// both sides can make the same contract, whoever bids it first wins.
int AuctionPar(const CDDA& table, const bool (&vulnerable)[2], int firstSide)
{
    static constexpr int kStrains[5] = {CL, DI, HE, SP, NT};
    auto contractScore = [&](int side, int rank) {
        const int level = rank / 5 + 1;
        const int strain = kStrains[rank % 5];
        int best = INT_MIN;
        for (int seat = side; seat < 4; seat += 2) {
            const int tricks = table.GetTricks(seat, strain);
            const int over = tricks - 6 - level;
            const bool vul = vulnerable[side];
            int score = 0;
            if (over < 0) {
                // Doubled undertricks.
                const int down = -over;
                if (vul)
                    score = -(200 + (down - 1) * 300);
                else
                    score = -(down == 1 ? 100 : down == 2 ? 300 : 500 + (down - 3) * 300);
            } else {
                const int trick = strain == CL || strain == DI ? 20 : 30;
                const int points = level * trick + (strain == NT ? 10 : 0);
                score = points + (points >= 100 ? (vul ? 500 : 300) : 50) + over * trick;
                if (level == 6)
                    score += vul ? 750 : 500;
                if (level == 7)
                    score += vul ? 1500 : 1000;
            }
            best = std::max(best, score);
        }
        return best;
    };
    int value[35][2];
    for (int rank = 34; rank >= 0; --rank) {
        for (int side = 0; side < 2; ++side) {
            int v = contractScore(side, rank);
            for (int higher = rank + 1; higher < 35; ++higher)
                v = std::min(v, -value[higher][1 - side]);
            value[rank][side] = v;
        }
    }
    // A side opens only with a contract it makes: par knows sacrifices over
    // the opponents' contract, not pre-emptive ones.
    constexpr int kCannotOpen = -100000;
    int open[2] = {kCannotOpen, kCannotOpen};
    for (int rank = 0; rank < 35; ++rank)
        for (int side = 0; side < 2; ++side)
            if (contractScore(side, rank) >= 0)
                open[side] = std::max(open[side], value[rank][side]);
    // The first side opens or passes; then the other side; then the first
    // side once more; four passes end the auction with 0.
    const int a = open[firstSide];
    const int b = open[1 - firstSide];
    return std::max(a, std::min(-b, std::max(a, std::min(-b, 0))));
}

struct ParResult
{
    QString score;
    QString contracts;
    int ns = 0;
    int ew = 0;
};

ParResult Par(const CPBNGame& game, const CDDA& table)
{
    ParResult r;
    game.ComputePar(table, &r.score, &r.contracts);
    EXPECT_TRUE(ReadOptimumScoreText(r.score, r.ns, r.ew)) << r.score.toStdString();
    return r;
}

} // namespace

// The par scores equal the solver's on every deal of the oracle, and the
// independent auction above agrees with the solver too.
TEST(PBNGamePar, ScoresEqualTheSolversPar)
{
    const std::vector<OracleDeal> deals = LoadOracle();
    ASSERT_EQ(deals.size(), 100u);
    for (const OracleDeal& deal : deals) {
        ASSERT_TRUE(deal.table.IsComplete()) << "line " << deal.line;
        CPBNGame game;
        game.SetTag(TAG_VULNERABLE, deal.vulnerable);
        const ParResult r = Par(game, deal.table);
        EXPECT_EQ(r.ns, deal.parNs) << "line " << deal.line << ": " << r.score.toStdString();
        EXPECT_EQ(r.ew, deal.parEw) << "line " << deal.line << ": " << r.score.toStdString();

        const bool vulnerable[2] = {game.IsVulnerable(0), game.IsVulnerable(1)};
        EXPECT_EQ(AuctionPar(deal.table, vulnerable, 0), deal.parNs) << "line " << deal.line;
        EXPECT_EQ(AuctionPar(deal.table, vulnerable, 1), deal.parEw) << "line " << deal.line;
    }
}

// Rotating a deal clockwise with its table and vulnerability gives the NS par
// to EW and the EW par to NS.
TEST(PBNGamePar, RotationMovesTheParToTheOtherSide)
{
    for (const OracleDeal& deal : LoadOracle()) {
        CPBNGame game;
        game.SetTag(TAG_VULNERABLE, deal.vulnerable);
        const ParResult before = Par(game, deal.table);

        CDDA rotated = deal.table;
        rotated.Rotate();
        const QString vul = deal.vulnerable == QLatin1String("NS") ? QStringLiteral("EW")
            : deal.vulnerable == QLatin1String("EW")               ? QStringLiteral("NS")
                                                                   : deal.vulnerable;
        game.SetTag(TAG_VULNERABLE, vul);
        const ParResult after = Par(game, rotated);
        EXPECT_EQ(after.ns, before.ew) << "line " << deal.line << ": " << before.score.toStdString() << " -> "
                                       << after.score.toStdString();
        EXPECT_EQ(after.ew, before.ns) << "line " << deal.line << ": " << before.score.toStdString() << " -> "
                                       << after.score.toStdString();
    }
}

namespace {

// The boards of a real file with their OptimumResultTable rows and Vulnerable
// values as written (padded with a blank), read with a few patterns.
struct FileBoard
{
    QString board;
    std::unique_ptr<CPBNGame> game;
};

std::vector<FileBoard> LoadHazlemereBoards()
{
    static const QRegularExpression tagLine(QStringLiteral("^\\[(\\w+) \"([^\"]*)\"\\]$"));
    static const QRegularExpression rowLine(QStringLiteral("^([NESW])\\s+(\\S+)\\s+(\\d+)\\s*$"));
    std::vector<FileBoard> boards;
    const QStringList lines
        = QString::fromLatin1(ReadWholeFile(TestDataPath("pbn-real/Hazlemere_Trophy.pbn"))).split(u'\n');
    bool inTable = false;
    for (const QString& line : lines) {
        const QRegularExpressionMatch tag = tagLine.match(line);
        if (tag.hasMatch()) {
            inTable = false;
            const QString name = tag.captured(1);
            if (name == QLatin1String("Board")) {
                boards.push_back({tag.captured(2), std::make_unique<CPBNGame>()});
            } else if (!boards.empty() && name == QLatin1String("Vulnerable")) {
                boards.back().game->SetTag(TAG_VULNERABLE, tag.captured(2));
            } else if (!boards.empty() && name == QLatin1String("OptimumResultTable")) {
                boards.back().game->SetTag(TAG_OPTIMUMRESULTTABLE, tag.captured(2));
                inTable = true;
            }
            continue;
        }
        const QRegularExpressionMatch row = rowLine.match(line);
        if (inTable && row.hasMatch()) {
            for (int k = 1; k <= 3; ++k)
                boards.back().game->AddToken(TAG_OPTIMUMRESULTTABLE, row.captured(k));
        } else {
            inTable = false;
        }
    }
    return boards;
}

class CGlyphHost : public CPBNGameHost
{
public:
    int IndexOfGame(const CPBNGame*) override { return -1; }
    QString GetTagValue(int, int) override { return QString(); }
    bool IsPreAllOn() override { return false; }
    CTextLayout* GetEditingLayout() override { return nullptr; }
    void RefreshCommentaryField(CTextLayout&) override {}
    QString GetNonBreakingSpaceText() override { return QStringLiteral("&nbsp;"); }
    QString GetMinusText() override { return QStringLiteral("&minus;"); }
};

// North makes exactly 4S; East and West take nine tricks in diamonds.
const std::vector<Entry> kFourSpadesAndDiamonds = {{N, SP, 10}, {E, DI, 9}, {W, DI, 9}};

} // namespace

// Par of every board of a real file, whose Vulnerable values carry a trailing
// blank, against the independent auction at the vulnerability as read.
TEST(PBNGamePar, RealFileWithPaddedVulnerability)
{
    const std::vector<FileBoard> boards = LoadHazlemereBoards();
    ASSERT_EQ(boards.size(), 30u);
    int changedByVulnerability = 0;
    for (const FileBoard& b : boards) {
        CPBNGame& game = *b.game;
        ASSERT_TRUE(game.GetTagValue(TAG_VULNERABLE).endsWith(u' ')) << "board " << b.board.toStdString();
        CDDA table;
        ASSERT_TRUE(game.ReadDoubleDummyTable(table)) << "board " << b.board.toStdString();
        const ParResult r = Par(game, table);
        const bool vulnerable[2] = {game.IsVulnerable(0), game.IsVulnerable(1)};
        EXPECT_EQ(r.ns, AuctionPar(table, vulnerable, 0)) << "board " << b.board.toStdString();
        EXPECT_EQ(r.ew, AuctionPar(table, vulnerable, 1)) << "board " << b.board.toStdString();
        EXPECT_TRUE(game.GetParText().contains(QStringLiteral("Par"))) << "board " << b.board.toStdString();

        // The padded value counts: read as no vulnerability, some pars change.
        if (vulnerable[0] || vulnerable[1]) {
            CPBNGame plain;
            plain.SetTag(TAG_VULNERABLE, QStringLiteral("None"));
            if (Par(plain, table).score != r.score)
                ++changedByVulnerability;
        }
    }
    EXPECT_GT(changedByVulnerability, 0);

    // Board 1, not vulnerable: North makes 3NT and 5D (400 each), EW take six
    // tricks at most; the earlier contract stands and nobody sacrifices.
    CDDA table;
    ASSERT_TRUE(boards[0].game->ReadDoubleDummyTable(table));
    EXPECT_EQ(Par(*boards[0].game, table).score, QStringLiteral("NS 400"));
}

// The score text, the contract list and the par text of small tables.
TEST(PBNGamePar, ScoreContractsAndParText)
{
    struct Case {
        const char* name;
        const char* vulnerable;
        std::vector<Entry> entries;
        const char* score;
        const char* contracts;  // "_" the no-break space, "-" the minus sign
        const char* parText;
    };
    const Case cases[] = {
        {"plain game", "None", {{N, SP, 10}}, "NS 420", "", "N_4\\s; Par_+420"},
        {"cheap sacrifice", "None", kFourSpadesAndDiamonds, "EW -300", ": EW_5\\D\u00D7-2",
         "N_4\\s; EW_3\\d; Par_+300: EW_5\\D\u00D7-2"},
        {"sacrifice too dear when vulnerable", "E-W ", kFourSpadesAndDiamonds, "NS 420", "",
         "N_4\\s; EW_3\\d; Par_+420"},
        {"vulnerable game, sacrifice still pays", "NS", kFourSpadesAndDiamonds, "EW -300", ": EW_5\\D\u00D7-2",
         "N_4\\s; EW_3\\d; Par_+300: EW_5\\D\u00D7-2"},
        {"both vulnerable", "Both", kFourSpadesAndDiamonds, "EW -500", ": EW_5\\D\u00D7-2",
         "N_4\\s; EW_3\\d; Par_+500: EW_5\\D\u00D7-2"},
        {"all vulnerable, padded", " All ", kFourSpadesAndDiamonds, "EW -500", ": EW_5\\D\u00D7-2",
         "N_4\\s; EW_3\\d; Par_+500: EW_5\\D\u00D7-2"},
        {"passed out", "None", {}, "NS 0 EW 0", ": NSEW_Pass", "Par_0: NSEW_Pass"},
        {"both sides make 1NT, North first", "None", {{N, NT, 7}, {E, NT, 7}}, "NS 90 EW 90", "",
         "N_1N; E_1N; Par_\u00B190"},
        {"both sides make 1NT, East first", "None", {{S, NT, 7}, {E, NT, 7}}, "EW 90 NS 90", "",
         "S_1N; E_1N; Par_\u00B190"},
        {"EW game", "None", {{W, HE, 10}}, "EW 420", "", "W_4\\h; Par_-420"},
        {"grand slam", "Both", {{S, NT, 13}, {N, NT, 13}}, "NS 2220", "", "NS_7N; Par_+2220"},
    };
    for (const Case& c : cases) {
        CPBNGame game;
        game.SetTag(TAG_VULNERABLE, QString::fromUtf8(c.vulnerable));
        const CDDA table = TableWith(c.entries);
        QString score;
        QString contracts = QStringLiteral("before");
        EXPECT_TRUE(game.ComputePar(table, &score, &contracts)) << c.name;
        EXPECT_EQ(score, QString::fromUtf8(c.score)) << c.name;
        EXPECT_EQ(Plain(contracts), QStringLiteral("before") + QString::fromUtf8(c.contracts)) << c.name;
        EXPECT_EQ(Plain(game.GetParText(&table)), QString::fromUtf8(c.parText)) << c.name;
    }
}

// The host's texts for the no-break space and the minus sign go into the par
// text; without a host the characters themselves are used.
TEST(PBNGamePar, ParTextUsesTheViewsGlyphTexts)
{
    CPBNGame game;
    const CDDA table = TableWith(kFourSpadesAndDiamonds);
    const QString screen = game.GetParText(&table);
    EXPECT_TRUE(screen.endsWith(QStringLiteral("Par\u00A0+300: EW\u00A05\\D\u00D7\u22122"))) << screen.toStdString();

    CGlyphHost host;
    ScopedPBNGameHost scope(host);
    EXPECT_TRUE(game.GetParText(&table).endsWith(QStringLiteral("Par&nbsp;+300: EW\u00A05\\D\u00D7&minus;2")));
    game.SetTag(TAG_VULNERABLE, QStringLiteral("E-W"));
    const CDDA ewGame = TableWith({{E, HE, 10}});
    EXPECT_TRUE(game.GetParText(&ewGame).endsWith(QStringLiteral("Par&nbsp;&minus;620")));
}

// The board's own table: DoubleDummyTricks first, else OptimumResultTable;
// OptimumScore is compared by its values and replaced only when it differs
// and a par can be computed.
TEST(PBNGamePar, UpdateOptimumScore)
{
    // North takes ten tricks in spades, everyone else six everywhere.
    const QString fourSpades = QStringLiteral("6a666666666666666666");
    {
        CPBNGame game;
        game.SetTag(TAG_DOUBLEDUMMYTRICKS, fourSpades);
        game.m_dwFlags &= ~QVF_MODIFIED;
        QString out;
        EXPECT_TRUE(game.UpdateOptimumScore(false, &out));
        EXPECT_EQ(out, QStringLiteral("NS 420"));
        EXPECT_FALSE(game.IsTagPresent(TAG_OPTIMUMSCORE));
        EXPECT_FALSE(game.m_dwFlags & QVF_MODIFIED);

        EXPECT_TRUE(game.UpdateOptimumScore(true, nullptr));
        EXPECT_EQ(game.GetTagValue(TAG_OPTIMUMSCORE), QStringLiteral("NS 420"));
        EXPECT_TRUE(game.IsTagPresent(TAG_OPTIMUMSCORE));
        EXPECT_TRUE(game.m_dwFlags & QVF_MODIFIED);
        EXPECT_FALSE(game.UpdateOptimumScore(true, &out));
    }

    struct Case {
        const char* stored;
        bool differs;
    };
    const Case cases[] = {
        {"NS 420", false},
        {"EW -420", false},
        {"NS 420 EW -420", false},
        {"EW -420 NS 420", false},
        {" NS 420 ", false},
        {"NS +420", false},
        {"NS 420 EW 420", true},
        {"EW 420", true},
        {"ns 420", true},
        {"420", true},
        {"", true},
    };
    for (const Case& c : cases) {
        CPBNGame game;
        game.SetTag(TAG_DOUBLEDUMMYTRICKS, fourSpades);
        game.SetTag(TAG_OPTIMUMSCORE, QString::fromUtf8(c.stored));
        EXPECT_EQ(game.UpdateOptimumScore(true, nullptr), c.differs) << c.stored;
        // An equal value keeps the form it was written in.
        EXPECT_EQ(game.GetTagValue(TAG_OPTIMUMSCORE), c.differs ? QStringLiteral("NS 420") : QString::fromUtf8(c.stored))
            << c.stored;
    }

    // Without a DoubleDummyTricks value the OptimumResultTable gives the
    // table; with one, the value wins. A padded value still reads.
    CPBNGame game;
    game.SetTag(TAG_OPTIMUMRESULTTABLE, CDDA::kOptimumResultColumns);
    TableWith({{E, HE, 10}}).WriteOptimumResultTable(game);
    QString out;
    game.UpdateOptimumScore(false, &out);
    EXPECT_EQ(out, QStringLiteral("EW 420"));
    game.SetTag(TAG_DOUBLEDUMMYTRICKS, QStringLiteral(" ") + fourSpades + QStringLiteral(" "));
    game.UpdateOptimumScore(false, &out);
    EXPECT_EQ(out, QStringLiteral("NS 420"));
}

// A board with an OptimumScore but no complete table keeps its tag: there is
// no par to replace it or to call it wrong.
TEST(PBNGamePar, IncompleteTableKeepsTheOptimumScore)
{
    const char* const tricks[] = {"", "6a66666666666666666", "6a66666666666666666x", "6a666666666666666666e"};
    for (const char* value : tricks) {
        CPBNGame game;
        game.SetTag(TAG_DOUBLEDUMMYTRICKS, QString::fromLatin1(value));
        game.SetTag(TAG_OPTIMUMSCORE, QStringLiteral("NS 620"));
        game.m_dwFlags &= ~QVF_MODIFIED;
        QString out = QStringLiteral("stale");
        EXPECT_FALSE(game.UpdateOptimumScore(true, &out)) << value;
        EXPECT_TRUE(out.isEmpty()) << value;
        EXPECT_EQ(game.GetTagValue(TAG_OPTIMUMSCORE), QStringLiteral("NS 620")) << value;
        EXPECT_TRUE(game.IsTagPresent(TAG_OPTIMUMSCORE)) << value;
        EXPECT_FALSE(game.m_dwFlags & QVF_MODIFIED) << value;
        EXPECT_TRUE(game.GetParText().isEmpty()) << value;

        CDDA table;
        EXPECT_FALSE(game.ReadDoubleDummyTable(table)) << value;
        QString score = QStringLiteral("stale");
        EXPECT_FALSE(game.ComputePar(table, &score, nullptr)) << value;
        EXPECT_TRUE(score.isEmpty()) << value;
    }

    // One unknown entry in an otherwise full table is enough.
    CPBNGame game;
    CDDA table = TableWith({{N, SP, 10}});
    table.SetTricks(W, NT, 14);
    EXPECT_TRUE(game.GetParText(&table).isEmpty());
}

TEST(PBNGamePar, ReadOptimumScoreText)
{
    struct Case {
        const char* text;
        bool ok;
        int ns;
        int ew;
    };
    const Case cases[] = {
        {"NS 420", true, 420, -420},
        {"EW 420", true, -420, 420},
        {"NS -300", true, -300, 300},
        {"EW +50", true, -50, 50},
        {"NS 0 EW 0", true, 0, 0},
        {"NS 90 EW 90", true, 90, 90},
        {"EW 110 NS -100", true, -100, 110},
        {"  NS 420\t", true, 420, -420},
        {"NS 99999999999", true, INT_MAX, -INT_MAX},
        {"NS -99999999999", true, -INT_MAX, INT_MAX},
        {"NS 420 NS 100", false, 0, 0},
        {"NS 420  EW -420", false, 0, 0},
        {"NS 420 EW", false, 0, 0},
        {"NS 420 EW -420 NS 1", false, 0, 0},
        {"NS 420x", false, 0, 0},
        {"NS  420", false, 0, 0},
        {"ns 420", false, 0, 0},
        {"NS", false, 0, 0},
        {"NS -", false, 0, 0},
        {"NS +", false, 0, 0},
        {"N-S 420", false, 0, 0},
        {"420", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        int ns = 12345;
        int ew = 54321;
        EXPECT_EQ(ReadOptimumScoreText(QString::fromLatin1(c.text), ns, ew), c.ok) << c.text;
        EXPECT_EQ(ns, c.ok ? c.ns : 12345) << c.text;
        EXPECT_EQ(ew, c.ok ? c.ew : 54321) << c.text;
    }
}

TEST(PBNGamePar, SwapOptimumScoreSides)
{
    struct Case {
        const char* text;
        const char* swapped;
    };
    const Case cases[] = {
        {"NS 420", "EW 420"},
        {"NS 420 EW -420", "EW 420 NS -420"},
        {"ew -300 ns 300", "ns -300 ew 300"},
        {"Ns 90 eW 90", "Ew 90 nS 90"},
        {"NSX 1 ANS 2 EW", "NSX 1 ANS 2 NS"},
        {"", ""},
        {"N", "N"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SwapOptimumScoreSides(QString::fromLatin1(c.text)), QString::fromLatin1(c.swapped)) << c.text;

    // Swapping the text and rotating the deal give the same values.
    CPBNGame game;
    game.SetTag(TAG_VULNERABLE, QStringLiteral("NS"));
    CDDA table = TableWith(kFourSpadesAndDiamonds);
    QString before;
    game.ComputePar(table, &before, nullptr);
    table.Rotate();
    game.SetTag(TAG_VULNERABLE, QStringLiteral("EW"));
    game.SetTag(TAG_OPTIMUMSCORE, SwapOptimumScoreSides(before));
    EXPECT_FALSE(game.ComputePar(table, nullptr, nullptr));
}

// The optimum score and the par text a board keeps follow every change of
// what they are worked out from: the vulnerability, the table (either tag,
// by value, by cell or by record) and the OptimumScore tag itself. The board
// starts from an OptimumResultTable where North makes 4S, nobody vulnerable,
// with its optimum score and par text already worked out once.
TEST(PBNGamePar, KeptParFollowsEveryChange)
{
    const QString heartsByEast = QStringLiteral("666666666666a6666666");
    // The Result cell of North's spade row.
    const auto northSpades = [](CPBNGame& game) {
        CPBNTable table;
        table.Attach(&game, TAG_OPTIMUMRESULTTABLE);
        for (int row = 0; row < 20; ++row)
            if (table.GetCell(row, 0) == u"N" && table.GetCell(row, 1) == u"S")
                return row * 3 + 2;
        return -1;
    };
    struct Case {
        const char* name;
        std::function<void(CPBNGame&)> change;
        const char* optimum;    // the OptimumScore after the next update
        bool parText;           // a par text can be made
    };
    const Case cases[] = {
        {"vulnerability", [](CPBNGame& g) { g.SetTag(TAG_VULNERABLE, QStringLiteral("NS")); }, "NS 620", true},
        {"vulnerability by record",
         [](CPBNGame& g) { g.GetTagRecord(TAG_VULNERABLE)->m_strValue = QStringLiteral("Both"); }, "NS 620", true},
        {"DoubleDummyTricks", [&](CPBNGame& g) { g.SetTag(TAG_DOUBLEDUMMYTRICKS, heartsByEast); }, "EW 420", true},
        {"table cell",
         [&](CPBNGame& g) {
             CPBNTable table;
             table.Attach(&g, TAG_OPTIMUMRESULTTABLE);
             table.SetCell(northSpades(g) / 3, 2, QStringLiteral("11"));
         },
         "NS 450", true},
        {"table token", [&](CPBNGame& g) { g.GetToken(TAG_OPTIMUMRESULTTABLE, northSpades(g), false)->m_strText = QStringLiteral("12"); },
         "NS 980", true},
        {"table rows removed", [](CPBNGame& g) { g.RemoveTokens(TAG_OPTIMUMRESULTTABLE, 0, 6); }, "NS 420", false},
        {"table cleared", [](CPBNGame& g) { g.ClearTags({TAG_OPTIMUMRESULTTABLE}, true); }, "NS 420", false},
        {"OptimumScore", [](CPBNGame& g) { g.SetTag(TAG_OPTIMUMSCORE, QStringLiteral("EW 100")); }, "NS 420", true},
        {"OptimumScore by record",
         [](CPBNGame& g) { g.GetTagRecord(TAG_OPTIMUMSCORE)->m_strValue = QStringLiteral("EW 100"); }, "NS 420", true},
        {"new double-dummy table",
         [&](CPBNGame& g) {
             CDDA table;
             table.ParseTricks(heartsByEast);
             g.SetDoubleDummy(&table);
         },
         "EW 420", true},
        {"rotated", [](CPBNGame& g) { g.Rotate(false); }, "EW 420", true},
        {"cleared", [](CPBNGame& g) { g.Clear(); }, "", false},
        {"copied",
         [](CPBNGame& g) {
             CPBNGame other;
             other.Copy(g, false);
             other.SetTag(TAG_VULNERABLE, QStringLiteral("All"));
             g.Copy(other, false);
         },
         "NS 620", true},
    };
    for (const Case& c : cases) {
        CPBNGame game;
        game.SetTag(TAG_VULNERABLE, QStringLiteral("None"));
        TableWith({{N, SP, 10}}).WriteOptimumResultTable(game);
        game.EventLayout();     // a board the view shows keeps its par text
        ASSERT_TRUE(game.UpdateOptimumScore(true)) << c.name;
        ASSERT_EQ(game.GetTagValue(TAG_OPTIMUMSCORE), QStringLiteral("NS 420")) << c.name;
        const QString parBefore = game.GetParText();
        ASSERT_TRUE(parBefore.endsWith(QStringLiteral("Par\u00A0+420"))) << c.name;
        EXPECT_FALSE(game.UpdateOptimumScore(true)) << c.name;

        c.change(game);
        game.UpdateOptimumScore(true);
        EXPECT_EQ(game.GetTagValue(TAG_OPTIMUMSCORE), QString::fromLatin1(c.optimum)) << c.name;
        // The par text against one made from the table as it is now.
        CDDA table;
        const bool complete = game.ReadDoubleDummyTable(table);
        EXPECT_EQ(complete, c.parText) << c.name;
        EXPECT_EQ(game.GetParText(), complete ? game.GetParText(&table) : QString()) << c.name;
        QString computed;
        EXPECT_FALSE(game.UpdateOptimumScore(true, &computed)) << c.name;
    }
}

// The kept par text follows the host's glyph texts.
TEST(PBNGamePar, KeptParTextFollowsTheGlyphTexts)
{
    CPBNGame game;
    game.SetTag(TAG_DOUBLEDUMMYTRICKS, TableWith(kFourSpadesAndDiamonds).FormatTricks());
    game.EventLayout();
    const QString screen = QStringLiteral("Par\u00A0+300: EW\u00A05\\D\u00D7\u22122");
    EXPECT_TRUE(game.GetParText().endsWith(screen));
    {
        CGlyphHost host;
        ScopedPBNGameHost scope(host);
        EXPECT_TRUE(game.GetParText().endsWith(QStringLiteral("Par&nbsp;+300: EW\u00A05\\D\u00D7&minus;2")));
    }
    EXPECT_TRUE(game.GetParText().endsWith(screen));
}
