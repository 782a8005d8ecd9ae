/*
 * Supplies the data behind the All Boards list: row texts, sorting, info tips and the Auto
 * Dealer/Vul command. MakeAllBoardsRows copies the texts out of the document once, and the sort
 * functions then work on those rows, following their game pointers just to settle ties by board
 * order. The rows do not own the games, so they must not outlive them. AutoDealerVulFor does the
 * arithmetic on a Board value, and CQuorvelDoc::AutoDealerVul applies it to boards as one undo
 * step.
 */
#include "document/AllBoards.h"

#include "document/DialogHost.h"
#include "document/QuorvelDoc.h"
#include "model/Deal.h"
#include "model/PBNGame.h"
#include "model/TextStore.h"
#include "platform/Format.h"

#include <algorithm>
#include <climits>

namespace {

// Dividing by 16 leaves room for one more decimal digit: a value just below the limit, times 10
// plus 9, still fits a long long.
constexpr long long kSortNumberLimit = LLONG_MAX / 16;

bool IsAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The integer at a position as C's atoi reads it (blanks, a sign, digits),
// saturated; 0 when there is none.
long long LeadingInteger(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Once the limit is reached further digits are skipped, not added. The last step taken may
        // already have passed the limit, which the min below brings back, so all huge numbers
        // compare equal.
        if (value < kSortNumberLimit)
            value = value * 10 + (text[i].unicode() - u'0');
    }
    value = std::min(value, kSortNumberLimit);
    return negative ? -value : value;
}

} // namespace

const std::array<CAllBoardsColumn, AB_COLUMN_COUNT>& AllBoardsColumns()
{
    // The entries must stand in the order of the AB_COL_ values, since those index both this table
    // and a row's texts. The array is built once, so the returned reference stays valid.
    static const std::array<CAllBoardsColumn, AB_COLUMN_COUNT> columns{{
        {"Board", 75, false},
        {"Event", 120, false},
        {"North Hand", 110, false},
        {"East Hand", 110, false},
        {"South Hand", 110, false},
        {"West Hand", 110, false},
        {"Contract", 50, false},
        {"Declarer", 40, false},
        {"Result", 40, true},
        {"Score", 65, true},
        {"Deal ID", 80, false},
        {"Description", 120, false},
    }};
    return columns;
}

std::vector<CAllBoardsRow> MakeAllBoardsRows(CQuorvelDoc& doc)
{
    const int count = doc.GetGameCount();
    QStringList sections;
    // Fetched for the whole document in one call; a board beyond the end of the list keeps an
    // empty section.
    doc.GetTagValuesAllBoards(sections, TAG_SECTION);
    std::vector<CAllBoardsRow> rows(static_cast<size_t>(count));
    CDeal deal;
    for (int i = 0; i < count; ++i) {
        CPBNGame* game = doc.GetGame(i);
        CAllBoardsRow& row = rows[static_cast<size_t>(i)];
        row.index = i;
        row.game = game;
        if (i < sections.size())
            row.section = sections[i];
        auto& texts = row.texts;
        doc.GetBoardLabel(texts[AB_COL_BOARD], i);
        texts[AB_COL_EVENT] = doc.GetTagValue(TAG_EVENT, i);
        const QString dealText = doc.GetTagValue(TAG_DEAL, i);
        if (!dealText.isEmpty()) {
            // One CDeal serves all boards, so it is reset before each parse to keep an earlier
            // board's cards out. A board without a Deal skips this and keeps four empty hand
            // texts.
            deal.Reset();
            deal.Parse(dealText);
            QString hands[4];
            deal.GetHandsText(hands);
            // Seats 0 to 3 run North, East, South, West, as do the four hand columns from
            // AB_COL_NORTH; reordering the enum would put hands under the wrong titles.
            for (int seat = 0; seat < 4; ++seat)
                texts[AB_COL_NORTH + seat] = hands[seat];
        }
        if (game) {
            texts[AB_COL_CONTRACT] = game->GetContractText(false);
            // Stays -1 if the contract yields no declarer; the range check then keeps it from
            // indexing kSeatNames. A board with an empty contract text shows no declarer either.
            int declarer = -1;
            game->ParseContract(nullptr, nullptr, nullptr, &declarer, false);
            if (declarer >= 0 && declarer < 4 && !texts[AB_COL_CONTRACT].isEmpty())
                texts[AB_COL_DECLARER] = QString::fromLatin1(kSeatNames[declarer]);
        }
        texts[AB_COL_RESULT] = doc.GetTagValue(TAG_RESULT, i);
        texts[AB_COL_SCORE] = doc.GetTagValue(TAG_SCORE, i);
        texts[AB_COL_DEAL_ID] = doc.GetTagValue(TAG_DEALID, i);
        texts[AB_COL_DESCRIPTION] = doc.GetTagValue(TAG_DESCRIPTION, i);
    }
    return rows;
}

long long AllBoardsSortNumber(int column, const QString& text)
{
    if (column != AB_COL_SCORE)
        return LeadingInteger(text);
    // Skips a side such as "NS" or "EW" to reach the number: "NS 420" gives 420, "EW 50" gives -50
    // and "EW -50" gives 50, so all scores are ordered from North-South's side.
    qsizetype letters = 0;
    while (letters < text.size() && IsAsciiLetter(text[letters]))
        ++letters;
    const long long value = LeadingInteger(QStringView(text).mid(letters));
    const bool eastWest = text.size() >= 2 && text.left(2).compare(QLatin1String("ew"), Qt::CaseInsensitive) == 0;
    return eastWest ? -value : value;
}

// Compares by number first, then by text, then by board order. The Board column goes straight to
// board order, and an out-of-range column compares the document index alone.
int CompareAllBoardsRows(const CAllBoardsRow& a, const CAllBoardsRow& b, int column, bool descending)
{
    int result = 0;
    if (column < 0 || column >= AB_COLUMN_COUNT) {
        result = a.index < b.index ? -1 : (a.index > b.index ? 1 : 0);
    } else if (column != AB_COL_BOARD) {
        const QString& textA = a.texts[static_cast<size_t>(column)];
        const QString& textB = b.texts[static_cast<size_t>(column)];
        const long long numberA = AllBoardsSortNumber(column, textA);
        const long long numberB = AllBoardsSortNumber(column, textB);
        // Contracts "4H" and "4S" both give 4, so their texts decide. Scores skip the text step:
        // "NS 50" and "50" count as equal and go on to board order.
        if (numberA != numberB)
            result = numberA < numberB ? -1 : 1;
        else if (column != AB_COL_SCORE)
            result = QStringView(textA).compare(QStringView(textB), Qt::CaseSensitive);
        // A string comparison promises just a sign, so it is reduced to -1, 0 or 1 before it may
        // be negated.
        result = result < 0 ? -1 : (result > 0 ? 1 : 0);
    }
    if (result == 0 && column >= 0 && a.game && b.game)
        result = CompareBoardOrder(*a.game, a.section, *b.game, b.section);
    // The reversal covers the tie-breaks too, so equal values come out in reverse board order when
    // descending.
    return descending ? -result : result;
}

void SortAllBoardsRows(std::vector<CAllBoardsRow>& rows, int column, bool descending)
{
    // Document order takes no account of descending here. Indices are distinct in rows from
    // MakeAllBoardsRows, so a stable sort is not needed.
    if (column < 0 || column >= AB_COLUMN_COUNT) {
        std::sort(rows.begin(), rows.end(), [](const CAllBoardsRow& a, const CAllBoardsRow& b) { return a.index < b.index; });
        return;
    }
    if (column == AB_COL_BOARD) {
        std::stable_sort(rows.begin(), rows.end(), [descending](const CAllBoardsRow& a, const CAllBoardsRow& b) {
            return CompareAllBoardsRows(a, b, AB_COL_BOARD, descending) < 0;
        });
        return;
    }
    // Each row's number once, not at every comparison.
    std::vector<std::pair<long long, CAllBoardsRow*>> keyed;
    keyed.reserve(rows.size());
    // The pointers refer into rows, which must not grow, shrink or be reordered until the sorted
    // copy is complete.
    for (CAllBoardsRow& row : rows)
        keyed.emplace_back(AllBoardsSortNumber(column, row.texts[static_cast<size_t>(column)]), &row);
    std::stable_sort(keyed.begin(), keyed.end(), [column, descending](const auto& a, const auto& b) {
        int result = 0;
        if (a.first != b.first) {
            result = a.first < b.first ? -1 : 1;
            return (descending ? -result : result) < 0;
        }
        // Equal numbers go through the full comparison, which finds them equal again and moves on
        // to text and board order. This lambda must agree with CompareAllBoardsRows on sign and
        // direction.
        return CompareAllBoardsRows(*a.second, *b.second, column, descending) < 0;
    });
    std::vector<CAllBoardsRow> sorted;
    sorted.reserve(rows.size());
    // Each row is moved out through its pointer exactly once; rows then holds emptied texts until
    // it is replaced below.
    for (auto& [number, row] : keyed)
        sorted.push_back(std::move(*row));
    rows = std::move(sorted);
}

QString AllBoardsInfoTip(CQuorvelDoc& doc, int index)
{
    CPBNGame* game = doc.GetGame(index);
    if (!game)
        return QString();
    QString tip;
    const QString dealId = doc.GetTagValue(TAG_DEALID, index);
    if (!dealId.isEmpty())
        tip += FormatString("Deal ID: %s", dealId) + QStringLiteral("\r\n");
    const QString description = doc.GetTagValue(TAG_DESCRIPTION, index);
    if (!description.isEmpty()) {
        // Forty characters, never half of a surrogate pair.
        qsizetype cut = std::min<qsizetype>(description.size(), 40);
        // A high surrogate as the fortieth unit has its other half beyond the cut, so the cut
        // drops to 39.
        if (cut < description.size() && cut > 0 && description[cut - 1].isHighSurrogate())
            --cut;
        tip += FormatString("Description: %s", description.left(cut));
        // Tests the full length, not the cut, so a description of exactly 40 units gets no
        // ellipsis.
        if (description.size() > 40)
            tip += QChar(0x2026);
        tip += QStringLiteral("\r\n");
    }
    const QString contract = game->GetContractText(false);
    if (!contract.isEmpty()) {
        tip += FormatString("Contract: %s", contract);
        int declarer = -1;
        game->ParseContract(nullptr, nullptr, nullptr, &declarer, false);
        if (declarer >= 0 && declarer < 4)
            tip += FormatString(" by %s", QString::fromLatin1(kSeatNames[declarer]));
        tip += QStringLiteral("\r\n");
    }
    return tip;
}

// Both outputs are written just when the result is true. Text before the first digit is skipped, a
// minus sign included. Board 7 gives m = 6: dealer 2 (South) and vulnerability (2 + 1) mod 4 = 3
// (All). Board 16 gives m = 15: dealer 3 (West) and (3 + 3) mod 4 = 2 (EW).
bool AutoDealerVulFor(const QString& boardValue, int& dealer, int& vulnerability)
{
    qsizetype i = 0;
    while (i < boardValue.size() && !(boardValue[i] >= u'0' && boardValue[i] <= u'9'))
        ++i;
    // A number too big for an int stands for the biggest: it saturates.
    long long number = 0;
    bool digits = false;
    for (; i < boardValue.size() && boardValue[i] >= u'0' && boardValue[i] <= u'9'; ++i) {
        digits = true;
        // Clamping at every digit keeps the next multiplication by ten within a long long, however
        // long the digit run is.
        number = std::min<long long>(number * 10 + (boardValue[i].unicode() - u'0'), INT_MAX);
    }
    if (!digits || number < 1)
        return false;
    const long long m = number - 1;
    dealer = static_cast<int>(m % 4);
    // (m + m div 4) mod 4 without the sum.
    vulnerability = static_cast<int>((m % 4 + (m / 4) % 4) % 4);
    return true;
}

bool CQuorvelDoc::AutoDealerVul(const std::vector<CPBNGame*>& boards)
{
    static const char* const kVulnerabilities[4] = {"None", "NS", "EW", "All"};
    CTextStore snapshot;
    // Taken before the first change, because undo has to restore the old tags; it is pushed later,
    // once a change is known.
    MakeSnapshot(snapshot, QStringLiteral("Auto Dealer/Vul"), SNAP_DOCUMENT, m_nCurGame);
    bool changed = false;
    for (CPBNGame* game : boards) {
        const int index = IndexOfGame(game);
        // Skips a board that is not in this document, as well as, below, one whose Board value has
        // no usable number.
        if (index < 0)
            continue;
        int dealer = 0;
        int vulnerability = 0;
        if (!AutoDealerVulFor(GetTagValue(TAG_BOARD, index), dealer, vulnerability))
            continue;
        const QString dealerText(QLatin1Char(kSeatLetters[dealer]));
        const QString vulnerabilityText = QString::fromLatin1(kVulnerabilities[vulnerability]);
        // Writing just what differs leaves the modified flag of a correct board alone, and a
        // second run on the same boards makes no undo step.
        if (game->GetTagValue(TAG_DEALER) != dealerText) {
            game->SetTagValue(TAG_DEALER, dealerText, true);
            game->m_dwFlags |= QVF_MODIFIED;
            changed = true;
        }
        if (game->GetTagValue(TAG_VULNERABLE) != vulnerabilityText) {
            game->SetTagValue(TAG_VULNERABLE, vulnerabilityText, true);
            game->m_dwFlags |= QVF_MODIFIED;
            changed = true;
        }
    }
    // The unused snapshot is dropped here, so the undo list and the document's modified state stay
    // as they were.
    if (!changed)
        return false;
    PushUndo(snapshot);
    SetModifiedFlag();
    ViewHost().UpdateAllViews(*this, 2);
    return true;
}

void CQuorvelDoc::OnAllBoards()
{
    DialogHost().RunAllBoardsWindow(*this);
}
