// Tag values a board leaves to earlier boards: "#" repeats the value in
// force, a value beginning with "##" stays in force for the following boards
// that do not give the tag. The boards keep their values as read; these
// functions resolve them, and the repeat pass marks the empty tags that a
// "##" value covers so that the writer can leave them out.

#include "document/QuorvelDoc.h"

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

QString WithoutLeadingHashes(const QString& value)
{
    qsizetype i = 0;
    while (i < value.size() && value[i] == u'#')
        ++i;
    return value.mid(i);
}

bool IsDoubleHash(const QString& value)
{
    return value.startsWith(QLatin1String("##"));
}

// Whether the board gives the tag: a value, or for the tags after Result
// the mark that the tag is present.
bool HasTagValue(const CPBNGame& game, int tag, QString& value)
{
    value = game.GetTagValue(tag);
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

} // namespace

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
        const CPBNTag* record = std::as_const(*m_games[boardIndex]).GetTagRecord(tag);
        if (!record)
            return QString();
        otherName = record->m_strName;
    }

    const int first = IsInheritingTag(tag) ? 0 : boardIndex;
    QString result;
    bool doubleHash = false;
    QString value;
    for (int i = first; i <= boardIndex; ++i) {
        const CPBNGame& game = *m_games[i];
        const int index = tag >= TAG_KNOWN_COUNT && i != boardIndex ? FindOtherTag(game, otherName) : tag;
        if (HasTagValue(game, index, value)) {
            doubleHash = IsDoubleHash(value);
            if (value != QLatin1String("#"))
                result = value;
        } else if (!doubleHash) {
            result.clear();
        }
    }
    return WithoutLeadingHashes(result);
}

// The board labels ask for known tags; an other tag is taken by its index.
void CQuorvelDoc::GetTagValuesAllBoards(QStringList& values, int tag)
{
    values.clear();
    values.reserve(GetGameCount());
    QString result;
    bool doubleHash = false;
    for (const auto& game : m_games) {
        const QString value = game->GetTagValue(tag);
        if (game->IsTagFlagged(tag) || !value.isEmpty()) {
            doubleHash = IsDoubleHash(value);
            if (value != QLatin1String("#"))
                result = doubleHash ? value.mid(2) : value;
        } else if (!doubleHash) {
            result.clear();
        }
        values.append(WithoutLeadingHashes(result));
    }
}

int CQuorvelDoc::GetVulnerability()
{
    if (!m_pCurGame)
        return -1;
    // Files pad the value with blanks and write "N-S" and "E-W" as well.
    const QString value = m_pCurGame->GetTagValue(TAG_VULNERABLE).trimmed();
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

void CQuorvelDoc::RunRepeatPass(const CPBNGame* lastBoard)
{
    bool doubleHash[std::size(kRepeatTags)] = {};
    for (const auto& game : m_games) {
        for (std::size_t k = 0; k < std::size(kRepeatTags); ++k) {
            // A tag without a record is empty and carries no mark: it is
            // given a record only to be marked.
            const CPBNTag* existing = std::as_const(*game).GetTagRecord(kRepeatTags[k]);
            if (!existing
                || (existing->m_strValue.isEmpty() && !doubleHash[k] && !(existing->m_dwFlags & TF_OMIT)))
                continue;
            CPBNTag* tag = game->GetTagRecord(kRepeatTags[k]);
            if (!tag->m_strValue.isEmpty()) {
                tag->m_dwFlags &= ~TF_OMIT;
                doubleHash[k] = IsDoubleHash(tag->m_strValue);
            } else if (doubleHash[k]) {
                tag->m_dwFlags |= TF_OMIT;
            } else {
                tag->m_dwFlags &= ~TF_OMIT;
            }
        }
        if (game.get() == lastBoard)
            break;
    }
}
