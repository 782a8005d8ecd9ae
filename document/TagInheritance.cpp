// Tag values a board leaves to earlier boards: "#" repeats the value in
// force, a value beginning with "##" stays in force for the following boards
// that do not give the tag. The boards keep their values as read; these
// functions resolve them, and the repeat pass marks the empty tags that a
// "##" value covers so that the writer can leave them out.

#include "document/TagInheritance.h"

#include "document/QuorvelDoc.h"

#include <bitset>
#include <utility>

namespace {

// Tags whose own value is the only one that counts.
bool IsInheritingTag(int tag)
{
    switch (tag) {
    case TAG_DEALER:
    case TAG_VULNERABLE:
    case TAG_DEAL:
    case TAG_DECLARER:
    case TAG_CONTRACT:
    case TAG_AUCTION:
    case TAG_PLAY:
    case TAG_NOTE:
    case TAG_QVNOTE:
        return false;
    default:
        return true;
    }
}

// The tags the writer may leave out under a "##" value.
constexpr int kRepeatTags[] = {
    TAG_EVENT, TAG_SITE, TAG_DATE, TAG_BOARD, TAG_WEST, TAG_NORTH, TAG_EAST, TAG_SOUTH,
    TAG_SCORING, TAG_RESULT,
};

qsizetype LeadingHashCount(QStringView value)
{
    qsizetype i = 0;
    while (i < value.size() && value[i] == u'#')
        ++i;
    return i;
}

QString WithoutLeadingHashes(const QString& value)
{
    return value.mid(LeadingHashCount(value));
}

bool IsDoubleHash(QStringView value)
{
    // Asked of every board's values: two units compared in place.
    return value.size() >= 2 && value[0] == u'#' && value[1] == u'#';
}

// Whether the board gives the tag: a value, or for the tags after Result
// the mark that the tag is present.
bool HasTagValue(const CPBNGame& game, int tag, QString& value)
{
    value = game.GetTagValue(tag);
    return game.IsTagPresent(tag);
}

// A board's value of the tag as a view of its record, valid while the board
// stays as it is: a short value is read without a string made for it.
QStringView TagValueView(const CPBNGame& game, int tag)
{
    const CPBNTag* record = tag >= 0 ? std::as_const(game).GetTagRecord(tag) : nullptr;
    return record ? record->m_strValue.View() : QStringView();
}

// HasTagValue with the value as such a view.
bool HasTagValue(const CPBNGame& game, int tag, QStringView& value)
{
    value = TagValueView(game, tag);
    return game.IsTagPresent(tag);
}

// The index of a board's other tag of that name, TAG_NONE when it has none.
int FindOtherTag(const CPBNGame& game, const QString& name)
{
    for (int i = TAG_KNOWN_COUNT; i < game.GetTagCount(); ++i) {
        const CPBNTag* tag = std::as_const(game).GetTagRecord(i);
        if (tag && tag->m_strName == name)
            return i;
    }
    return TAG_NONE;
}

// The walk over the boards that resolves one tag, as GetTagValue does it.
struct CWalkState {
    QString result;             // the value in force, with its "#" marks
    bool covering = false;      // a "##" value is in force
    std::size_t source = 0;     // the position of the board that gave it
};

// Takes the board at position into the walk; returns its effective value.
QString WalkBoard(const CPBNGame& game, int tag, std::size_t position, CWalkState& state)
{
    QString value;
    if (HasTagValue(game, tag, value)) {
        state.covering = IsDoubleHash(value);
        if (state.covering)
            state.source = position;
        if (value != QLatin1String("#"))
            state.result = value;
    } else if (!state.covering) {
        state.result.clear();
    }
    return WithoutLeadingHashes(state.result);
}

// The tags whose values move with the boards: the inheriting known tags but
// QVFlags, which the writer makes from each board's own flags.
bool IsKeptTag(int tag)
{
    return IsInheritingTag(tag) && tag != TAG_QVFLAGS;
}

// The known tags that some board leaves to an earlier one or carries on,
// found in one pass over each board's records: a list of many boards is
// walked once, not once for every tag.
std::bitset<TAG_KNOWN_COUNT> InheritedTags(const std::vector<std::unique_ptr<CPBNGame>>& games)
{
    std::bitset<TAG_KNOWN_COUNT> tags;
    for (const auto& game : games) {
        game->ForEachTagRecord([&tags](int tag, const CPBNTag& record) {
            if (tag < 0 || tag >= TAG_KNOWN_COUNT || tags[std::size_t(tag)])
                return;
            const QStringView value = record.m_strValue.View();
            if (value == u"#" || IsDoubleHash(value))
                tags.set(std::size_t(tag));
        });
    }
    return tags;
}

// Sets a board's own value. An empty value before Result is the same as no
// value, and is left unmarked.
void SetOwnValue(CPBNGame& game, int tag, const QString& value)
{
    if (!value.isEmpty() || tag >= TAG_FIXED_COUNT) {
        game.SetTagValue(tag, value, true);
        return;
    }
    game.SetTagValue(tag, value, false);
    if (CPBNTag* record = game.GetTagRecord(tag))
        record->m_dwFlags &= ~std::uint32_t(TF_PRESENT);
}

} // namespace

CInheritedValues::CInheritedValues(const std::vector<std::unique_ptr<CPBNGame>>& games)
{
    const std::bitset<TAG_KNOWN_COUNT> inherited = InheritedTags(games);
    for (int tag = 0; tag < TAG_KNOWN_COUNT; ++tag) {
        // A tag that no board inherits keeps its values wherever the boards go.
        if (!IsKeptTag(tag) || !inherited[std::size_t(tag)])
            continue;
        if (m_index.empty()) {
            for (std::size_t i = 0; i < games.size(); ++i)
                m_index.emplace(games[i].get(), i);
        }
        CTagValues values{tag, {}};
        values.boards.reserve(games.size());
        CWalkState state;
        for (std::size_t i = 0; i < games.size(); ++i) {
            QString value = WalkBoard(*games[i], tag, i, state);
            values.boards.push_back({std::move(value), state.covering});
        }
        m_tags.push_back(std::move(values));
    }
}

void CInheritedValues::Keep(const std::vector<std::unique_ptr<CPBNGame>>& games) const
{
    for (const CTagValues& values : m_tags) {
        const int tag = values.tag;
        // The walk state before each position, to walk again from a board
        // whose "##" value had to end.
        std::vector<CWalkState> before(games.size());
        CWalkState state;
        std::size_t i = 0;
        while (i < games.size()) {
            CPBNGame& game = *games[i];
            before[i] = state;
            CWalkState next = state;
            const QString value = WalkBoard(game, tag, i, next);
            const auto found = m_index.find(&game);
            if (found == m_index.end() || value == values.boards[found->second].value) {
                state = std::move(next);
                ++i;
                continue;
            }
            const CBoardValue& kept = values.boards[found->second];
            if (!kept.value.isEmpty()) {
                // The value as the board's own; a board that was under a
                // "##" value carries it on as that value did.
                SetOwnValue(game, tag, kept.covering ? QStringLiteral("##") + kept.value : kept.value);
            } else if (tag >= TAG_FIXED_COUNT) {
                // After Result a present empty tag ends what came before.
                SetOwnValue(game, tag, QString());
            } else if (game.IsTagPresent(tag) && game.GetTagValue(tag) == QLatin1String("#")) {
                // "#" would repeat a value the board did not have: no value.
                SetOwnValue(game, tag, QString());
            } else if (!game.IsTagPresent(tag) && state.covering && state.source < i) {
                // Before Result an empty value is no value: the "##" value
                // that now covers the board must end at the board that gave
                // it, which keeps its value as a plain one.
                const std::size_t source = state.source;
                CPBNGame& giver = *games[source];
                SetOwnValue(giver, tag, WithoutLeadingHashes(giver.GetTagValue(tag)));
                state = before[source];
                i = source;
                continue;
            } else {
                // Nothing else can differ; taking the board as it is ends the walk.
                state = std::move(next);
                ++i;
                continue;
            }
            // The board again, with the value it has now.
            state = before[i];
        }
    }
}

QString CQuorvelDoc::GetTagValue(int tag, int boardIndex)
{
    if (boardIndex == -1) {
        boardIndex = IndexOfGame(m_pCurGame);
        // A board outside the list (a temporary board) has only its own value.
        if (boardIndex < 0)
            return m_pCurGame ? WithoutLeadingHashes(m_pCurGame->GetTagValue(tag)) : QString();
    }
    if (boardIndex < 0 || boardIndex >= GetGameCount())
        return QString();

    // Other tags sit at different indices on different boards: an earlier
    // board's value is found by the tag's name.
    QString otherName;
    if (tag >= TAG_KNOWN_COUNT) {
        const CPBNTag* record = std::as_const(*m_games[std::size_t(boardIndex)]).GetTagRecord(tag);
        if (!record)
            return QString();
        otherName = record->m_strName;
    }

    // A known tag that inherits keeps what the walk found at the board last
    // resolved: while nothing changed in any board's tags and the list is
    // the same, the walk ends there.
    const bool inheriting = IsInheritingTag(tag);
    CInheritedMemo* const memo = tag >= 0 && tag < TAG_KNOWN_COUNT && inheriting
        ? &m_inheritedMemo[std::size_t(tag)] : nullptr;
    if (memo && m_nMemoEpoch != CPBNGame::TagEpoch())
        FollowTagChanges();
    // Boards added or removed before the memo's board move it from its
    // place; boards after it change nothing it holds.
    const bool kept = memo && memo->index >= 0 && memo->index <= boardIndex && memo->list == m_games.data()
        && m_games[std::size_t(memo->index)].get() == memo->game;
    if (kept && memo->index == boardIndex)
        return memo->value;

    // Walking back from the board: its own value is in force unless it is
    // "#", which repeats the value in force on the board before it. A board
    // without a value has the value before it only while that comes from a
    // "##" value, else none. The walk stops at the first value that decides.
    const int stop = kept ? memo->index + 1 : inheriting ? 0 : boardIndex;
    bool afterEmpty = false;    // a board without a value lies between
    bool seenValue = false;     // the last board with a value decides the carrying
    bool covering = false;
    bool decided = false;
    QStringView value;
    QString result;
    for (int i = boardIndex; i >= stop; --i) {
        const CPBNGame& game = *m_games[std::size_t(i)];
        const int index = tag >= TAG_KNOWN_COUNT && i != boardIndex ? FindOtherTag(game, otherName) : tag;
        if (!HasTagValue(game, index, value)) {
            afterEmpty = true;
            continue;
        }
        if (!seenValue) {
            seenValue = true;
            covering = IsDoubleHash(value);
        }
        if (afterEmpty && !IsDoubleHash(value)) {
            decided = true;
            break;
        }
        if (value != u"#") {
            result = WithoutLeadingHashes(game.GetTagValue(index));
            decided = true;
            break;
        }
    }
    if (!memo)
        return result;
    if (!decided && kept) {
        // Only "#" and boards without a value back to the board last
        // resolved: its value, across boards without one only while a "##"
        // value is in force there.
        if (!afterEmpty || memo->covering)
            result = memo->value;
        if (!seenValue)
            covering = memo->covering;
    }
    memo->list = m_games.data();
    memo->index = boardIndex;
    memo->game = m_games[std::size_t(boardIndex)].get();
    memo->value = result;
    memo->covering = covering;
    return result;
}

void CQuorvelDoc::FollowTagChanges()
{
    const std::uint64_t now = CPBNGame::TagEpoch();
    // More changes than are remembered, or a change still being noted:
    // every memo goes.
    bool all = m_nMemoEpoch == 0 || now - m_nMemoEpoch > CPBNGame::kTagJournal;
    const CPBNGame* lastGame = nullptr;
    int lastPosition = -1;
    for (std::uint64_t epoch = m_nMemoEpoch + 1; !all && epoch <= now; ++epoch) {
        CPBNGame::CTagChange change;
        if (!CPBNGame::TagChangeAt(epoch, change)) {
            all = true;
            break;
        }
        const bool every = change.tag == CPBNGame::kAllTags;
        if (!every && (change.tag < 0 || change.tag >= TAG_KNOWN_COUNT
                       || m_inheritedMemo[std::size_t(change.tag)].index < 0))
            continue;
        if (change.game != lastGame) {
            lastGame = change.game;
            lastPosition = IndexOfGame(change.game);
        }
        if (lastPosition < 0) {
            // A board outside the list gives no value to the boards in it,
            // but one freed may have left the list from before a memo's
            // board, with another put in its place.
            all = every;
            continue;
        }
        const auto drop = [&](CInheritedMemo& memo) {
            if (memo.index >= lastPosition)
                memo.index = -1;
        };
        if (every) {
            for (CInheritedMemo& memo : m_inheritedMemo)
                drop(memo);
        } else {
            drop(m_inheritedMemo[std::size_t(change.tag)]);
        }
    }
    if (all) {
        for (CInheritedMemo& memo : m_inheritedMemo)
            memo.index = -1;
    }
    m_nMemoEpoch = now;
}

QStringView CTagValueWalk::Next(const CPBNTag* record)
{
    const QStringView value = record ? record->m_strValue.View() : QStringView();
    if ((record && (record->m_dwFlags & TF_PRESENT)) || !value.isEmpty()) {
        m_bDoubleHash = IsDoubleHash(value);
        if (value != u"#")
            m_value = value.sliced(LeadingHashCount(value));
    } else if (!m_bDoubleHash) {
        m_value = QStringView();
    }
    return m_value;
}

// The board labels ask for known tags; an other tag is taken by its index.
void CQuorvelDoc::GetTagValuesAllBoards(QStringList& values, int tag)
{
    values.clear();
    values.reserve(GetGameCount());
    CTagValueWalk walk;
    // A value in force over several boards is one string shared by them.
    QStringView last;
    QString lastValue;
    for (const auto& game : m_games) {
        const QStringView value = walk.Next(tag >= 0 ? std::as_const(*game).GetTagRecord(tag) : nullptr);
        if (value.utf16() != last.utf16() || value.size() != last.size()) {
            last = value;
            lastValue = value.toString();
        }
        values.append(lastValue);
    }
}

int CQuorvelDoc::GetVulnerability()
{
    if (!m_pCurGame)
        return -1;
    // Files pad the value with blanks and write "N-S" and "E-W" as well.
    const QStringView value = m_pCurGame->GetTagView(TAG_VULNERABLE).trimmed();
    static const struct {
        const char* name;
        int code;
    } names[] = {
        {"none", 0}, {"ns", 1}, {"ew", 2}, {"all", 3}, {"both", 3}, {"-", 0}, {"love", 0},
        {"n-s", 1}, {"e-w", 2},
    };
    for (const auto& entry : names) {
        if (value.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.code;
    }
    return -1;
}

void CRepeatPass::Board(CPBNGame& game)
{
    static_assert(std::size(kRepeatTags) == kTags);
    for (std::size_t k = 0; k < kTags; ++k) {
        const int index = kRepeatTags[k];
        // A tag without a record is empty and carries no mark: it is
        // given a record only to be marked.
        const CPBNTag* tag = std::as_const(game).GetTagRecord(index);
        if (!tag || (tag->m_strValue.isEmpty() && !m_doubleHash[k] && !(tag->m_dwFlags & TF_OMIT)))
            continue;
        bool omit = false;
        if (m_doubleHash[k] && tag->m_strValue == m_covering[k]) {
            // The very "##" value in force again: left out, the board
            // reads back under that value, which then goes on as before.
            omit = true;
        } else if (!tag->m_strValue.isEmpty()) {
            m_doubleHash[k] = IsDoubleHash(tag->m_strValue);
            if (m_doubleHash[k])
                m_covering[k] = tag->m_strValue;
        } else {
            omit = m_doubleHash[k];
        }
        // The record is taken for writing only when its mark changes: a
        // board the pass leaves as it was counts as unchanged (CPBNGame::
        // TagEpoch), so that what was worked out from it can be kept.
        if (((tag->m_dwFlags & TF_OMIT) != 0) != omit) {
            CPBNTag* record = game.GetTagRecord(index);
            record->m_dwFlags = omit ? (record->m_dwFlags | TF_OMIT) : (record->m_dwFlags & ~std::uint32_t(TF_OMIT));
        }
    }
}

void CQuorvelDoc::RunRepeatPass(const CPBNGame* lastBoard)
{
    CRepeatPass pass;
    for (const auto& game : m_games) {
        pass.Board(*game);
        if (game.get() == lastBoard)
            break;
    }
}

void SetStandaloneValues(CPBNGame& game, const CStandaloneValues& values)
{
    const std::uint32_t flags = game.m_dwFlags;
    for (const auto& [tag, value] : values)
        SetOwnValue(game, tag, value);
    std::vector<int> omitted;
    game.ForEachTagRecord([&](int tag, const CPBNTag& record) {
        if (record.m_dwFlags & TF_OMIT)
            omitted.push_back(tag);
    });
    for (int tag : omitted)
        game.GetTagRecord(tag)->m_dwFlags &= ~std::uint32_t(TF_OMIT);
    game.m_dwFlags = flags;
}

CStandaloneValues CQuorvelDoc::GetStandaloneValues(int index)
{
    CStandaloneValues values;
    const CPBNGame* game = GetGame(index);
    if (!game)
        return values;
    const auto take = [&](int tag) {
        // A value of the board's own without "#" marks is the value in force
        // on it: nothing to look up (most tags of most boards).
        const QStringView view = TagValueView(*game, tag);
        if (!view.isEmpty() && view.front() != u'#')
            return;
        const QString own = view.toString();
        QString value = GetTagValue(tag, index);
        if (value != own)
            values.emplace_back(tag, std::move(value));
    };
    for (int tag = 0; tag < TAG_KNOWN_COUNT; ++tag)
        take(tag);
    // Other tags are the board's own, found by name on the boards before it.
    for (int tag = TAG_KNOWN_COUNT; tag < game->GetTagCount(); ++tag)
        take(tag);
    return values;
}

void CQuorvelDoc::MakeBoardsStandalone()
{
    // Every board's values are taken before any board changes: a board that
    // gives up its "##" value no longer covers the boards after it.
    std::vector<CStandaloneValues> values;
    values.reserve(m_games.size());
    for (int i = 0; i < GetGameCount(); ++i)
        values.push_back(GetStandaloneValues(i));
    for (std::size_t i = 0; i < m_games.size(); ++i)
        SetStandaloneValues(*m_games[i], values[i]);
}

std::unique_ptr<CPBNGame> CQuorvelDoc::MakeStandaloneCopy(const CPBNGame& game)
{
    auto copy = std::make_unique<CPBNGame>();
    copy->Copy(game, false);
    const int index = IndexOfGame(&game);
    if (index >= 0)
        SetStandaloneValues(*copy, GetStandaloneValues(index));
    return copy;
}
