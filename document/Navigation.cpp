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
// a new label costs one short probe. It is made for a number of labels and
// grows when told of more (Reserve): a third of its slots stay free.
// Between Mark and Rollback it notes what it takes, and Rollback gives it
// back: the table is then as it was at the mark.
class CUniqueLabels
{
public:
    CUniqueLabels(int labels, bool anchorForm, std::function<CRareText&(int)> storeOf)
        : m_bAnchorForm(anchorForm), m_nSeed(QHashSeed::globalSeed()), m_storeOf(std::move(storeOf))
    {
        m_slots.resize(SlotsFor(labels));
    }

    // Room for that many labels in all. Not while marked.
    void Reserve(int labels)
    {
        if (m_slots.size() >= SlotsFor(labels))
            return;
        std::vector<CSlot> old(std::max(SlotsFor(labels), m_slots.size() * 2));
        old.swap(m_slots);
        // The labels taken are distinct: each goes to the first free slot.
        for (const CSlot& slot : old) {
            if (!slot.taker)
                continue;
            std::size_t i = Home(slot.hash);
            while (m_slots[i].taker)
                i = i + 1 == m_slots.size() ? 0 : i + 1;
            m_slots[i] = slot;
        }
    }

    void Mark()
    {
        m_bMarked = true;
        m_takenSlots.clear();
        m_countChanges.clear();
    }

    void Rollback()
    {
        // In the reverse order of the changes: a probe then meets the slots
        // exactly as they were.
        for (auto it = m_takenSlots.rbegin(); it != m_takenSlots.rend(); ++it)
            m_slots[*it] = CSlot{};
        for (auto it = m_countChanges.rbegin(); it != m_countChanges.rend(); ++it) {
            if (it->previous < 0)
                m_lastCounts.erase(it->taker);
            else
                m_lastCounts[it->taker] = it->previous;
        }
        m_bMarked = false;
        m_takenSlots.clear();
        m_countChanges.clear();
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
            Take(*slot, hash, k);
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
        if (m_bMarked)
            m_countChanges.push_back({taker, last != m_lastCounts.end() ? last->second : -1});
        m_lastCounts[taker] = n;
        store.Hold(ViewOf(m_candidate));
        if (!slot->taker)
            Take(*slot, candidateHash, k);
        return store.View();
    }

private:
    struct CSlot {
        std::uint32_t hash = 0;
        std::uint32_t taker = 0;    // the label stored as label k has k + 1; 0 in a free slot
    };
    struct CCountChange {
        std::uint32_t taker;
        int previous;               // -1: the label had no copies
    };

    static std::size_t SlotsFor(int labels) { return std::size_t(std::max(labels, 0)) * 3 / 2 + 1; }

    void Take(CSlot& slot, std::uint32_t hash, int k)
    {
        slot = CSlot{hash, std::uint32_t(k) + 1};
        if (m_bMarked)
            m_takenSlots.push_back(std::size_t(&slot - m_slots.data()));
    }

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
    bool m_bMarked = false;
    std::vector<std::size_t> m_takenSlots;
    std::vector<CCountChange> m_countChanges;
};

} // namespace

// The display labels (and, when asked, the anchor names) of the boards, one
// board after another in the list's order. A board's label depends only on
// the boards before it, so that labelling can stop after a board and go on
// later (Keep makes the state its own meanwhile), and go over the boards
// after a place on trial and come back (Save, Mark, Restore, Rollback).
class CBoardLabelMaker
{
public:
    // displays: where the display labels go while the anchor names are
    // made; without it they are the boards' own labels.
    CBoardLabelMaker(const std::vector<std::unique_ptr<CPBNGame>>& games, int labels, bool byPosition,
                     std::vector<CRareText>* displays, bool anchorNames)
        : m_games(games), m_bByPosition(byPosition),
          m_displayLabels(labels, false, [&games, displays](int k) -> CRareText& {
              return displays ? (*displays)[std::size_t(k)] : games[std::size_t(k)]->m_strLabel;
          })
    {
        if (anchorNames)
            m_anchors.emplace(labels, true, [&games](int k) -> CRareText& { return games[std::size_t(k)]->m_strAnchorName; });
    }

    // What labelling the next board depends on besides the labels taken.
    struct CState {
        CTagValueWalk sections;
        CTagValueWalk boards;
        CTagValueWalk rooms;
        QStringView previousBoard;
        QStringView previousLabel;
    };

    void Board(int i);

    // The state points into the boards' records and labels; Keep copies
    // what it points to, so that those may change before the next board.
    void Keep()
    {
        m_state.sections.Keep(m_kept[0]);
        m_state.boards.Keep(m_kept[1]);
        m_state.rooms.Keep(m_kept[2]);
        m_kept[3] = m_state.previousBoard.toString();
        m_state.previousBoard = m_kept[3];
        m_kept[4] = m_state.previousLabel.toString();
        m_state.previousLabel = m_kept[4];
    }
    const CState& Save() const { return m_state; }
    void Restore(const CState& state) { m_state = state; }
    void Reserve(int labels) { m_displayLabels.Reserve(labels); }
    void Mark() { m_displayLabels.Mark(); }
    void Rollback() { m_displayLabels.Rollback(); }

private:
    const std::vector<std::unique_ptr<CPBNGame>>& m_games;
    bool m_bByPosition;
    CUniqueLabels m_displayLabels;
    std::optional<CUniqueLabels> m_anchors;
    CState m_state;
    QString m_kept[5];
    std::u16string m_label;
    std::u16string m_anchor;
};

void CBoardLabelMaker::Board(int i)
{
    CPBNGame& game = *m_games[static_cast<std::size_t>(i)];
    if (m_bByPosition) {
        m_label.assign(u"# ");
        AppendNumber(m_label, i + 1);
        (m_anchors ? game.m_strAnchorName : game.m_strLabel).Hold(ViewOf(m_label));
        return;
    }
    // The boards lie apart in memory: the next ones are asked for early.
    if (std::size_t(i) + 8 < m_games.size())
        __builtin_prefetch(m_games[static_cast<std::size_t>(i + 8)].get());
    // The three records in one pass over the board's tags.
    const CPBNTag* records[3] = {};
    std::as_const(game).ForEachTagRecord([&records](int index, const CPBNTag& record) {
        const int k = index == TAG_SECTION ? 0 : index == TAG_BOARD ? 1 : index == TAG_ROOM ? 2 : -1;
        if (k >= 0 && !records[k])
            records[k] = &record;
    });
    const QStringView section = m_state.sections.Next(records[0]);
    const QStringView board = m_state.boards.Next(records[1]);
    const QStringView room = m_state.rooms.Next(records[2]);

    std::u16string& label = m_label;
    label.clear();
    if (!board.isEmpty()) {
        Append(label, section);
        Append(label, board);
    } else {
        int number = 1;
        int page = 1;
        if (i > 0) {
            number = LeadingNumber(m_state.previousBoard);
            if (number == 0) {
                if (m_state.previousLabel.startsWith(QLatin1String("B.")))
                    ReadPageLabel(m_state.previousLabel, number, page);
                else
                    number = LeadingNumber(m_state.previousLabel);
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

    m_state.previousLabel = m_displayLabels.Make(ViewOf(label), i);
    m_state.previousBoard = board;
    if (m_anchors) {
        m_anchor.assign(u"Board");
        for (char16_t ch : label)
            if (IsAnchorChar(QChar(ch)))
                m_anchor += ch;
        m_anchors->Make(ViewOf(m_anchor), i);
    }
}

// The labels of a run of boards inserted one by one at one place: those
// before the place and the new ones are kept made, the boards after it are
// labelled again after each new board.
class CBoardInsertRun
{
public:
    CBoardInsertRun(const std::vector<std::unique_ptr<CPBNGame>>& games, bool byPosition, int next)
        : m_maker(games, int(games.size()), byPosition, nullptr, false), m_nNext(next)
    {
        for (int i = 0; i < next; ++i)
            m_maker.Board(i);
        m_maker.Keep();
    }

    CBoardLabelMaker m_maker;
    int m_nNext;        // the index of the next board the run takes
};

void CQuorvelDoc::BuildBoardLabels(bool anchorNames, bool readDebugSetting)
{
    if (readDebugSetting)
        m_nIndexByPosition = CProfile::GetInt(QStringLiteral("Debug"), QStringLiteral("IndexByPosition"), 0);
    const int count = GetGameCount();
    // The labels of a large document take their blocks from the arena, as
    // the records of a read do.
    const CReadArena::CScope arena;
    // The display labels are worked out in either case: a board without a
    // Board value continues from the previous board's display label, which
    // must not depend on whether labels were built before. For anchor names
    // they are kept here, and the boards' own are left as they are.
    std::vector<CRareText> displays(anchorNames && m_nIndexByPosition == 0 ? std::size_t(count) : 0);
    CBoardLabelMaker maker(m_games, count, m_nIndexByPosition != 0, anchorNames ? &displays : nullptr, anchorNames);
    for (int i = 0; i < count; ++i)
        maker.Board(i);
    if (!anchorNames)
        m_bBoardLabelsStale = false;
}

void CQuorvelDoc::RefillBoardComboInserted(int index)
{
    const bool selector = !IsSecondary() && FrameHost().FindBoardSelector();
    if (!selector || !m_pInsertRun || index != m_pInsertRun->m_nNext || index >= GetGameCount()) {
        // The first board of a run, or one the run cannot follow: all the
        // labels are made, and the run starts after this board.
        m_pInsertRun.reset();
        RefillBoardCombo();
        if (selector && index >= 0 && index < GetGameCount())
            m_pInsertRun.reset(new CBoardInsertRun(m_games, m_nIndexByPosition != 0, index + 1));
        return;
    }
    CBoardLabelMaker& maker = m_pInsertRun->m_maker;
    const int count = GetGameCount();
    maker.Reserve(count);
    maker.Board(index);
    maker.Keep();
    const QStringList inserted{m_games[std::size_t(index)]->m_strLabel.View().toString()};
    // The boards after the new one are labelled as they now follow it;
    // the run then forgets them again.
    QStringList following;
    following.reserve(count - index - 1);
    const CBoardLabelMaker::CState state = maker.Save();
    maker.Mark();
    for (int i = index + 1; i < count; ++i) {
        maker.Board(i);
        following.append(m_games[std::size_t(i)]->m_strLabel.View().toString());
    }
    maker.Rollback();
    maker.Restore(state);
    m_pInsertRun->m_nNext = index + 1;
    m_bBoardLabelsStale = false;
    FrameHost().SpliceBoardSelector(index, inserted, following, m_nCurGame);
    m_dwDocFlags &= ~DF_NO_SELECTOR;
}

void CQuorvelDoc::CInsertRunDeleter::operator()(CBoardInsertRun* run) const
{
    delete run;
}

void CQuorvelDoc::EndBoardInsertRun()
{
    m_pInsertRun.reset();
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
