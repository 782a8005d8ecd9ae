// The current board's labels, the board selector, the navigation commands
// and the check for missing hand records.

#include "document/QuorvelDoc.h"

#include "document/TagInheritance.h"
#include "model/ReadArena.h"
#include "model/TextHelpers.h"
#include "platform/Profile.h"
#include "platform/Reporter.h"

#include <QtCore/QHashFunctions>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// A label "B.%d p.%d": the board number, and the page when present.
void ReadPageLabel(QStringView label, int& number, int& page)
{
    qsizetype pos = 2;
    number = 0;
    if (!ReadLeadingNumber(label, pos, number))
        return;
    if (label.mid(pos).startsWith(u" p.")) {
        pos += 3;
        int value = 0;
        if (ReadLeadingNumber(label, pos, value))
            page = value;
    }
}

bool IsAnchorChar(QChar ch)
{
    const char16_t c = ch.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
        || c == u'.' || c == u':' || c == u'_';
}

// Labels are put together in buffers reused from board to board.
QStringView ViewOf(const std::u16string& text)
{
    return QStringView(text.data(), qsizetype(text.size()));
}

void Append(std::u16string& out, QStringView text)
{
    out.append(text.utf16(), std::size_t(text.size()));
}

void AppendNumber(std::u16string& out, int value)
{
    char16_t digits[12];
    char16_t* end = digits + std::size(digits);
    char16_t* first = end;
    long long rest = value;
    const bool negative = rest < 0;
    if (negative)
        rest = -rest;
    do {
        *--first = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (negative)
        *--first = u'-';
    out.append(first, end);
}

// Makes labels unique in the order they are asked for: the first keeps its
// text, each later one gets the suffix with the next free count from 2 on.
// Label k is stored in the text that storeOf(k) gives, and the table finds
// the labels taken there: one flat array of small slots (a label's hash and
// where it is stored), probed in line from the slot the hash picks, so that
// a new label costs one short probe. It is made for a number of labels: a
// third of its slots stay free.
class CUniqueLabels
{
public:
    CUniqueLabels(int labels, bool anchorForm, std::function<CRareText&(int)> storeOf)
        : m_bAnchorForm(anchorForm), m_nSeed(QHashSeed::globalSeed()), m_storeOf(std::move(storeOf))
    {
        m_slots.resize(std::size_t(std::max(labels, 0)) * 3 / 2 + 1);
    }

    // Stores the unique form of label as label k; returns a view of it there,
    // which the table reads from then on: it must stay as it is.
    QStringView Make(QStringView label, int k)
    {
        CRareText& store = m_storeOf(k);
        const std::uint32_t hash = Hash(label);
        // The slot is far in memory: it is asked for before the label is
        // stored as it is, which a taken label then replaces.
        __builtin_prefetch(&m_slots[Home(hash)]);
        store.Hold(label);
        CSlot* slot = &Find(label, hash);
        if (!slot->taker) {
            *slot = CSlot{hash, std::uint32_t(k) + 1};
            return store.View();
        }
        // Taken: the counts go on from the last one this label took.
        const std::uint32_t taker = slot->taker;
        const auto last = m_lastCounts.find(taker);
        int n = last != m_lastCounts.end() ? last->second : 1;
        std::uint32_t candidateHash = 0;
        do {
            n = n < INT_MAX ? n + 1 : n;
            m_candidate.assign(label.utf16(), std::size_t(label.size()));
            m_candidate += m_bAnchorForm ? u":" : u" (";
            AppendNumber(m_candidate, n);
            if (!m_bAnchorForm)
                m_candidate += u')';
            candidateHash = Hash(ViewOf(m_candidate));
            slot = &Find(ViewOf(m_candidate), candidateHash);
        } while (slot->taker && n < INT_MAX);
        m_lastCounts[taker] = n;
        store.Hold(ViewOf(m_candidate));
        if (!slot->taker)
            *slot = CSlot{candidateHash, std::uint32_t(k) + 1};
        return store.View();
    }

private:
    struct CSlot {
        std::uint32_t hash = 0;
        std::uint32_t taker = 0;    // the label stored as label k has k + 1; 0 in a free slot
    };

    std::uint32_t Hash(QStringView text) const
    {
        const std::size_t hash = qHash(text, m_nSeed);
        return std::uint32_t(hash ^ (std::uint64_t(hash) >> 32));
    }

    // The slot where the search for a label of that hash starts.
    std::size_t Home(std::uint32_t hash) const
    {
        return std::size_t((std::uint64_t(hash) * m_slots.size()) >> 32);
    }

    // The slot of the label, or the free slot where it goes.
    CSlot& Find(QStringView text, std::uint32_t hash)
    {
        std::size_t i = Home(hash);
        for (;;) {
            CSlot& slot = m_slots[i];
            if (!slot.taker || (slot.hash == hash && m_storeOf(int(slot.taker - 1)).View() == text))
                return slot;
            if (++i == m_slots.size())
                i = 0;
        }
    }

    bool m_bAnchorForm;
    std::size_t m_nSeed;
    std::function<CRareText&(int)> m_storeOf;
    std::vector<CSlot> m_slots;
    // The count the last copy of a label took, by the label's taker; a
    // label without copies has none.
    std::unordered_map<std::uint32_t, int> m_lastCounts;
    std::u16string m_candidate;     // a label with a suffix, while one is sought
};

} // namespace

void CQuorvelDoc::BuildBoardLabels(bool anchorNames, bool readDebugSetting)
{
    if (readDebugSetting)
        m_nIndexByPosition = CProfile::GetInt(QStringLiteral("Debug"), QStringLiteral("IndexByPosition"), 0);
    const int count = GetGameCount();
    // The labels of a large document take their blocks from the arena, as
    // the records of a read do.
    const CReadArena::CScope arena;
    std::u16string label;
    if (m_nIndexByPosition != 0) {
        for (int i = 0; i < count; ++i) {
            CPBNGame& game = *m_games[static_cast<std::size_t>(i)];
            label.assign(u"# ");
            AppendNumber(label, i + 1);
            (anchorNames ? game.m_strAnchorName : game.m_strLabel).Hold(ViewOf(label));
        }
        if (!anchorNames)
            m_bBoardLabelsStale = false;
        return;
    }

    CTagValueWalk sections;
    CTagValueWalk boards;
    CTagValueWalk rooms;
    // The display labels are worked out in either case: a board without a
    // Board value continues from the previous board's display label, which
    // must not depend on whether labels were built before. For anchor names
    // they are kept here, and the boards' own are left as they are.
    std::vector<CRareText> displays(anchorNames ? std::size_t(count) : 0);
    CUniqueLabels displayLabels(count, false, [this, &displays, anchorNames](int k) -> CRareText& {
        return anchorNames ? displays[std::size_t(k)] : m_games[std::size_t(k)]->m_strLabel;
    });
    std::optional<CUniqueLabels> anchors;
    if (anchorNames)
        anchors.emplace(count, true, [this](int k) -> CRareText& { return m_games[std::size_t(k)]->m_strAnchorName; });
    std::u16string anchor;
    QStringView previousBoard;
    QStringView previousLabel;
    for (int i = 0; i < count; ++i) {
        CPBNGame& game = *m_games[static_cast<std::size_t>(i)];
        // The boards lie apart in memory: the next ones are asked for early.
        if (i + 8 < count)
            __builtin_prefetch(m_games[static_cast<std::size_t>(i + 8)].get());
        // The three records in one pass over the board's tags.
        const CPBNTag* records[3] = {};
        std::as_const(game).ForEachTagRecord([&records](int index, const CPBNTag& record) {
            const int k = index == TAG_SECTION ? 0 : index == TAG_BOARD ? 1 : index == TAG_ROOM ? 2 : -1;
            if (k >= 0 && !records[k])
                records[k] = &record;
        });
        const QStringView section = sections.Next(records[0]);
        const QStringView board = boards.Next(records[1]);
        const QStringView room = rooms.Next(records[2]);

        label.clear();
        if (!board.isEmpty()) {
            Append(label, section);
            Append(label, board);
        } else {
            int number = 1;
            int page = 1;
            if (i > 0) {
                number = LeadingNumber(previousBoard);
                if (number == 0) {
                    if (previousLabel.startsWith(QLatin1String("B.")))
                        ReadPageLabel(previousLabel, number, page);
                    else
                        number = LeadingNumber(previousLabel);
                }
                if (number == 0) {
                    number = 1;
                    page = 1;
                } else if (game.IsPartialDeal() && !(game.m_dwFlags & QVF_MADE_BY_COMMAND)) {
                    // A further page of the previous board.
                    page = page < INT_MAX ? page + 1 : page;
                } else {
                    number = number < INT_MAX ? number + 1 : number;
                    page = 1;
                }
            }
            label.assign(u"B.");
            AppendNumber(label, number);
            if (page > 1) {
                label += u" p.";
                AppendNumber(label, page);
            }
        }
        if (!room.isEmpty()) {
            label += u' ';
            Append(label, room);
            while (!label.empty() && QChar(label.back()).isSpace())
                label.pop_back();
        }

        previousLabel = displayLabels.Make(ViewOf(label), i);
        previousBoard = board;
        if (anchorNames) {
            anchor.assign(u"Board");
            for (char16_t ch : label)
                if (IsAnchorChar(QChar(ch)))
                    anchor += ch;
            anchors->Make(ViewOf(anchor), i);
        }
    }
    if (!anchorNames)
        m_bBoardLabelsStale = false;
}

void CQuorvelDoc::EnsureBoardLabels()
{
    // The Debug setting was read when the boards last changed.
    if (m_bBoardLabelsStale)
        BuildBoardLabels(false, false);
}

void CQuorvelDoc::GetBoardLabel(QString& out, int index) const
{
    // Building the labels changes no board's content: a document is never
    // a const object, only seen through a const reference here.
    const_cast<CQuorvelDoc*>(this)->EnsureBoardLabels();
    if (const CPBNGame* game = GetGame(index))
        out = game->m_strLabel;
}

void CQuorvelDoc::GetBoardLabels(QStringList& labels)
{
    BuildBoardLabels(false, true);
    labels.clear();
    labels.reserve(GetGameCount());
    // The list's own strings: a board keeps only the characters of its label.
    for (const auto& game : m_games)
        labels.append(game->m_strLabel.View().toString());
}

bool CQuorvelDoc::GetBoardCombo()
{
    if (!IsSecondary() && FrameHost().FindBoardSelector())
        return true;
    m_dwDocFlags |= DF_NO_SELECTOR;
    return false;
}

void CQuorvelDoc::GetDealtBoardNumbers(std::vector<std::uint16_t>& numbers)
{
    numbers.clear();
    for (const auto& game : m_games) {
        if (game->GetTagValue(TAG_DEAL).size() != 69)
            continue;
        const int number = LeadingNumber(game->GetTagValue(TAG_BOARD));
        // Board numbers are 16-bit; anything else cannot be a hand record's.
        if (number >= 0 && number <= 0xFFFF)
            numbers.push_back(static_cast<std::uint16_t>(number));
    }
    std::sort(numbers.begin(), numbers.end());
}

void CQuorvelDoc::CheckHandRecords()
{
    std::vector<std::uint16_t> dealt;
    GetDealtBoardNumbers(dealt);
    std::vector<unsigned> missing;
    unsigned expected = 1;
    for (std::uint16_t number : dealt) {
        for (unsigned m = expected; m < number; ++m)
            missing.push_back(m);
        expected = std::max(expected, static_cast<unsigned>(number) + 1);
    }
    if (missing.empty())
        return;
    QString text = QStringLiteral("Missing hand record for board%1:")
                       .arg(missing.size() > 1 ? QStringLiteral("s") : QString());
    for (std::size_t i = 0; i < missing.size(); ++i) {
        if (i > 0)
            text += QLatin1Char(',');
        text += QLatin1Char(' ') + QString::number(missing[i]);
    }
    if (ViewHost().IsMainViewVisible())
        FrameHost().ShowFrameMessage(text, 2);
    else {
        // Its help is the topic of Sort All Boards By Number.
        constexpr int kMissingHandRecordHelpId = -98057;
        CReporter::Current().HelpMessageBox(text, MB_HELP | MB_ICONWARNING, kMissingHandRecordHelpId);
    }
}

// ---- Navigation ----------------------------------------------------------

void CQuorvelDoc::OnNextBoard(bool ctrlMenuChoice)
{
    if (FrameHost().IsDocumentEmbedded(*this) || m_nCurGame >= GetGameCount() - 1)
        return;
    SetCurrentBoard(ctrlMenuChoice ? GetGameCount() - 1 : m_nCurGame + 1, SCB_NAVIGATE);
}

void CQuorvelDoc::OnPrevBoard(bool ctrlMenuChoice)
{
    if (FrameHost().IsDocumentEmbedded(*this) || m_nCurGame <= 0)
        return;
    SetCurrentBoard(ctrlMenuChoice ? 0 : m_nCurGame - 1, SCB_NAVIGATE);
}

void CQuorvelDoc::OnFirstBoard()
{
    if (FrameHost().IsDocumentEmbedded(*this) || GetGameCount() == 0 || m_nCurGame == 0)
        return;
    SetCurrentBoard(0, SCB_NAVIGATE);
}

void CQuorvelDoc::OnLastBoard()
{
    if (FrameHost().IsDocumentEmbedded(*this) || GetGameCount() == 0 || m_nCurGame == GetGameCount() - 1)
        return;
    SetCurrentBoard(GetGameCount() - 1, SCB_NAVIGATE);
}

void CQuorvelDoc::OnUpdateNextBoard(CCmdUI& cmdUI)
{
    cmdUI.Enable(!FrameHost().IsDocumentEmbedded(*this) && m_nCurGame < GetGameCount() - 1);
}

void CQuorvelDoc::OnUpdatePrevBoard(CCmdUI& cmdUI)
{
    cmdUI.Enable(!FrameHost().IsDocumentEmbedded(*this) && m_nCurGame > 0);
}

void CQuorvelDoc::OnUpdateFirstBoard(CCmdUI& cmdUI)
{
    cmdUI.Enable(!FrameHost().IsDocumentEmbedded(*this) && GetGameCount() > 0 && m_nCurGame != 0);
}

void CQuorvelDoc::OnUpdateLastBoard(CCmdUI& cmdUI)
{
    cmdUI.Enable(!FrameHost().IsDocumentEmbedded(*this) && GetGameCount() > 0 && m_nCurGame != GetGameCount() - 1);
}

void CQuorvelDoc::OnGoToBoard(int id)
{
    // A menu built for more boards than the document now holds goes nowhere.
    if (id < ID_GOTO_BOARD_FIRST || id > ID_GOTO_BOARD_LAST || id - ID_GOTO_BOARD_FIRST >= GetGameCount())
        return;
    SetCurrentBoard(id - ID_GOTO_BOARD_FIRST, SCB_NAVIGATE);
}
