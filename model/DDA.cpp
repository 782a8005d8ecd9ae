/*
 * Holds the tricks each declarer can take in each strain and converts that table to and from a
 * 20-digit text and the board's optimum result table, and into a readable list of makeable
 * contracts. ParseTricks and ReadOptimumResultTable clear the table before filling it and may
 * leave cells unknown; the output methods give nothing until IsComplete holds. The contract list
 * is built on demand and kept in m_strMakeable, so code that changes a cell must also empty that
 * text.
 */
#include "model/DDA.h"

#include "model/Cards.h"
#include "model/PBNGame.h"
#include "model/PBNTable.h"
#include "model/Score.h"
#include "model/Translate.h"

#include <algorithm>
#include <vector>

namespace {

// 0-13 for a trick digit of the DoubleDummyTricks value, else -1.
int TricksFromDigit(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'd')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'D')
        return c - u'A' + 10;
    return -1;
}

// 0-13 for a Result cell that is wholly a decimal number in that range, else -1.
int TricksFromCell(const QString& cell)
{
    if (cell.isEmpty())
        return -1;
    int value = 0;
    for (QChar ch : cell) {
        if (ch < u'0' || ch > u'9')
            return -1;
        value = value * 10 + (ch.unicode() - u'0');
        // Checking after each digit also stops a long run of digits before it can overflow. "14"
        // fails, while leading zeros pass: "007" is 7.
        if (value > 13)
            return -1;
    }
    return value;
}

// The non-vulnerable score of a contract bid to the level the tricks make.
int MakingScore(int strain, int tricks)
{
    // Needs at least 7 tricks, which the caller ensures.
    const int level = tricks - 6;
    int score = level * (strain < 2 || strain == 4 ? 30 : 20) + (strain == 4 ? 10 : 0);
    // The trick points alone decide between the game and part-score bonus. Nine tricks in no trump
    // make 3 * 30 + 10 = 100, so 400 in all; eight in hearts make 60 + 50 = 110.
    score += score >= 100 ? 300 : 50;
    if (tricks == 12)
        score += 500;
    else if (tricks == 13)
        score += 1000;
    return score;
}

// Positions of seats and strains in the written orders, for sorting.
constexpr int kDeclarerRank[4] = {0, 2, 1, 3};     // N, E, S, W -> N S E W
// The index is the strain and the value its place in the order, so no trump at index 4 comes first
// with 0.
constexpr int kStrainRank[5] = {1, 2, 3, 4, 0};    // S, H, D, C, NT -> NT S H D C

// The first character of a seat's name as the user reads it.
QString SeatLetter(int seat)
{
    // Relies on the four seat phrases being numbered in a row in seat order.
    const QString name = CTranslate::GetTranslate().GetPhrase(CTranslate::PHRASE_NORTH + seat);
    if (name.isEmpty())
        return QString(QChar(kSeatLetters[seat]));
    // Keep a surrogate pair whole.
    const qsizetype n = name.size() > 1 && name[0].isHighSurrogate() && name[1].isLowSurrogate() ? 2 : 1;
    return name.left(n);
}

} // namespace

// WriteOptimumResultTable fills columns 0, 1 and 2 by number, so the order here must match it, and
// the names are those ReadOptimumResultTable searches for.
const QString CDDA::kOptimumResultColumns = QStringLiteral("Declarer;Denomination\\2R;Result\\2R");

CDDA::CDDA()
{
    Clear();
}

CDDA::CDDA(const CDDA& other)
    : m_strMakeable(other.m_strMakeable)
{
    // The 4 by 5 array is copied as one run of 20 cells. The contract text may come along because
    // it was derived from the same cells.
    std::copy(&other.m_tricks[0][0], &other.m_tricks[0][0] + 20, &m_tricks[0][0]);
}

CDDA& CDDA::operator=(const CDDA& other)
{
    if (this != &other) {
        std::copy(&other.m_tricks[0][0], &other.m_tricks[0][0] + 20, &m_tricks[0][0]);
        m_strMakeable = other.m_strMakeable;
    }
    return *this;
}

void CDDA::Clear()
{
    std::fill(&m_tricks[0][0], &m_tricks[0][0] + 20, UNKNOWN);
    m_strMakeable.clear();
}

bool CDDA::IsComplete() const
{
    // Rests on UNKNOWN being greater than 13.
    return std::all_of(&m_tricks[0][0], &m_tricks[0][0] + 20, [](std::uint8_t t) { return t <= 13; });
}

int CDDA::GetTricks(int seat, int strain) const
{
    if (seat < 0 || seat > 3 || strain < 0 || strain > 4)
        return UNKNOWN;
    return m_tricks[seat][strain];
}

void CDDA::SetTricks(int seat, int strain, int tricks)
{
    if (seat < 0 || seat > 3 || strain < 0 || strain > 4)
        return;
    // A count outside 0 to 13 makes the cell unknown again, so passing -1 erases a single result.
    m_tricks[seat][strain] = tricks >= 0 && tricks <= 13 ? static_cast<std::uint8_t>(tricks) : UNKNOWN;
    m_strMakeable.clear();
}

bool CDDA::ParseTricks(const QString& text)
{
    // A text of the wrong length therefore leaves an empty table, not the former one.
    Clear();
    if (text.size() != 20)
        return false;
    bool ok = true;
    qsizetype k = 0;
    for (int seat : kWrittenDeclarers) {
        for (int strain : kWrittenStrains) {
            const int tricks = TricksFromDigit(text[k++]);
            // A bad digit leaves its own cell unknown and the reading goes on, so the table may be
            // partly filled when the result is false.
            if (tricks < 0)
                ok = false;
            else
                m_tricks[seat][strain] = static_cast<std::uint8_t>(tricks);
        }
    }
    return ok;
}

QString CDDA::FormatTricks() const
{
    // Each cell is used as an index into the digits below, and an unknown one would read past
    // their end.
    if (!IsComplete())
        return QString();
    static constexpr char kDigits[] = "0123456789abcd";
    QString text;
    text.reserve(20);
    for (int seat : kWrittenDeclarers)
        for (int strain : kWrittenStrains)
            text += QChar(kDigits[m_tricks[seat][strain]]);
    return text;
}

bool CDDA::ReadOptimumResultTable(const CPBNGame& game)
{
    Clear();
    // The table view only reads here; it takes a writable board because it
    // also serves the writers.
    CPBNTable table;
    table.Attach(const_cast<CPBNGame*>(&game), TAG_OPTIMUMRESULTTABLE);
    const int declarerColumn = table.FindColumn(QStringLiteral("Declarer"));
    const int strainColumn = table.FindColumn(QStringLiteral("Denomination"));
    const int resultColumn = table.FindColumn(QStringLiteral("Result"));
    if (declarerColumn < 0 || strainColumn < 0 || resultColumn < 0)
        return false;
    // Each row names its own declarer and strain, so rows may come in any order and a later one
    // overrides an earlier one for the same cell. Unreadable rows are skipped and the result is
    // still true; IsComplete tells whether all 20 cells were found.
    for (int row = 0; row < 20; ++row) {
        const QString declarer = table.GetCell(row, declarerColumn);
        const int seat = declarer.isEmpty() ? -1 : SeatIndexFromChar(declarer[0]);
        const QString denomination = table.GetCell(row, strainColumn);
        const int strain = denomination.isEmpty() ? -1 : DenominationFromChar(denomination[0]);
        const int tricks = TricksFromCell(table.GetCell(row, resultColumn));
        if (seat >= 0 && strain >= 0 && tricks >= 0)
            m_tricks[seat][strain] = static_cast<std::uint8_t>(tricks);
    }
    return true;
}

void CDDA::WriteOptimumResultTable(CPBNGame& game) const
{
    // An incomplete table leaves the board's present one as it is.
    if (!IsComplete())
        return;
    // The old cells go first, since a longer former table would otherwise keep rows beyond the new
    // 20.
    game.RemoveTokens(TAG_OPTIMUMRESULTTABLE, 0, game.GetTokenCount(TAG_OPTIMUMRESULTTABLE));
    game.SetTagValue(TAG_OPTIMUMRESULTTABLE, kOptimumResultColumns, true);
    CPBNTable table;
    table.Attach(&game, TAG_OPTIMUMRESULTTABLE);
    int row = 0;
    for (int seat : kWrittenDeclarers) {
        for (int strain : kWrittenStrains) {
            table.SetCell(row, 0, QString(QChar(kSeatLetters[seat])));
            table.SetCell(row, 1, strain == 4 ? QStringLiteral("NT") : QString(QChar(kStrainLetters[strain])));
            table.SetCell(row, 2, QString::number(m_tricks[seat][strain]));
            ++row;
        }
    }
}

QString CDDA::GetMakeableContracts() const
{
    // Empty means not built yet. A table in which nothing makes also yields an empty text and is
    // simply worked out again at each call.
    if (!m_strMakeable.isEmpty())
        return m_strMakeable;
    if (!IsComplete())
        return QString();

    struct Item {
        int strain;
        int seat;
        int tricks;
        int score;
    };
    std::vector<Item> items;
    for (int seat = 0; seat < 4; ++seat)
        for (int strain = 0; strain < 5; ++strain)
            if (m_tricks[seat][strain] >= 7)
                items.push_back({strain, seat, m_tricks[seat][strain], MakingScore(strain, m_tricks[seat][strain])});
    // Best score first, then strain, then declarer in the order N S E W. That last order puts
    // partners next to each other, which the joining step below depends on. No two items share
    // both strain and seat, so the order is fully determined.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.strain != b.strain)
            return kStrainRank[a.strain] < kStrainRank[b.strain];
        return kDeclarerRank[a.seat] < kDeclarerRank[b.seat];
    });

    static const char16_t* const kStrainTexts[5] = {u"\\s", u"\\h", u"\\d", u"\\c", u"N"};
    QString text;
    for (std::size_t k = 0; k < items.size(); ++k) {
        const Item& item = items[k];
        QString letters = SeatLetter(item.seat);
        // Equal scores and strain mean equal tricks, so the partner holds the
        // same contract.
        if (k + 1 < items.size() && items[k + 1].score == item.score && items[k + 1].strain == item.strain
            && items[k + 1].seat == (item.seat + 2) % 4) {
            letters += SeatLetter(items[k + 1].seat);
            // The partner's item has been used up. With ten tricks in spades for North, South and
            // East, the first two share one entry and East gets its own.
            ++k;
        }
        if (!text.isEmpty())
            text += QStringLiteral("; ");
        // The no-break space keeps the declarers and their contract on one line.
        text += letters + QChar(0x00A0) + QString::number(item.tricks - 6)
            + QString::fromUtf16(kStrainTexts[item.strain]);
    }
    m_strMakeable = text;
    return text;
}

void CDDA::Rotate()
{
    // Each row moves to the next seat, North's to East and West's to North. The spare array is
    // needed because copying in place would overwrite rows not yet moved.
    std::uint8_t rotated[4][5];
    for (int seat = 0; seat < 4; ++seat)
        std::copy(m_tricks[seat], m_tricks[seat] + 5, rotated[(seat + 1) % 4]);
    std::copy(&rotated[0][0], &rotated[0][0] + 20, &m_tricks[0][0]);
    m_strMakeable.clear();
}
