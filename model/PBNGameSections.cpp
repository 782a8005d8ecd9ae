// The board's sections, table cells, notes, annotations and commentary.

#include "model/PBNGame.h"

#include "model/Cards.h"
#include "model/TextHelpers.h"

#include <utility>
#include <QtCore/QHash>
#include <QtCore/QSysInfo>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Suffix symbols of the annotations 1 to 6 (and 7 to 12 for cards).
const char* const kSuffixSymbols[6] = {"!", "?", "!!", "??", "!?", "?!"};

bool IsSuffixNag(std::int32_t nag)
{
    return nag >= 1 && nag <= 12;
}

QString TrimmedRight(const QString& text)
{
    return text.left(CommentaryView(text, TF_LINE_COMMENT).size());
}

// True when the record's commentary, as GetCommentary gives it, is not
// empty; found without making the text.
bool HasCommentaryText(const CPBNTag& record)
{
    const QStringView text = record.m_strCommentary.View();
    if (text.isEmpty() || !(record.m_dwFlags & TF_LINE_COMMENT))
        return !text.isEmpty();
    return std::any_of(text.begin(), text.end(), [](QChar ch) { return !ch.isSpace(); });
}

// A line comment's trailing white space (its CR among it) is not part of it.
QString CommentaryText(const QString& commentary, std::uint32_t flags)
{
    return (flags & TF_LINE_COMMENT) ? TrimmedRight(commentary) : commentary;
}

void AppendLine(QString& text, QStringView more)
{
    if (!text.endsWith(kCrLf))
        text += kCrLf;
    text += more;
}

// The tags of each commentary group in the order they are searched.
constexpr int kEveryTagAfterPlay = TAG_NONE;
const int kEventGroup[] = {TAG_DATE, TAG_COMMENT, TAG_EVENT, TAG_SITE, TAG_BOARD, TAG_WEST,
                           TAG_NORTH, TAG_EAST, TAG_SOUTH, TAG_DEALER, TAG_VULNERABLE};
const int kDiagramGroup[] = {TAG_DEAL, TAG_SCORING};
const int kAuctionGroup[] = {TAG_CONTRACT, TAG_DECLARER, TAG_AUCTION};
const int kFinalGroup[] = {TAG_RESULT, TAG_PLAY, kEveryTagAfterPlay};
const std::span<const int> kGroupTags[4] = {kEventGroup, kDiagramGroup, kAuctionGroup, kFinalGroup};

} // namespace

QStringView CommentaryView(QStringView commentary, std::uint32_t flags)
{
    if (flags & TF_LINE_COMMENT) {
        while (!commentary.isEmpty() && commentary.back().isSpace())
            commentary.chop(1);
    }
    return commentary;
}

bool FitsInBraces(QStringView text)
{
    // Four characters at a time while none of them is a backslash or a
    // closing brace (a unit of x is zero where the character is the one
    // sought); from the first that may be, one at a time.
    qsizetype i = 0;
    if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
        constexpr std::uint64_t kOnes = 0x0001000100010001ull;
        constexpr std::uint64_t kHigh = 0x8000800080008000ull;
        const auto hasUnit = [](std::uint64_t w, std::uint64_t unit) {
            const std::uint64_t x = w ^ (unit * kOnes);
            return ((x - kOnes) & ~x & kHigh) != 0;
        };
        for (; i + 4 <= text.size(); i += 4) {
            std::uint64_t w;
            std::memcpy(&w, text.utf16() + i, sizeof w);
            if (hasUnit(w, u'\\') || hasUnit(w, u'}'))
                break;
        }
    }
    for (; i < text.size(); ++i) {
        if (text[i] == u'\\') {
            if (++i == text.size())
                return false;
        } else if (text[i] == u'}') {
            return false;
        }
    }
    return true;
}

// Reading joins comments: the first sets the text (flagged when a ';'
// comment), each later one is added after the text so far (cut of trailing
// white space while it is a flagged line comment) and a line break, unless
// that text already ends with one; an empty comment adds nothing. So, line by
// line: a line braces cannot hold goes out as a ';' comment; the first line,
// when it has trailing white space that a ';' comment would lose, goes in
// braces if they can hold it and is cut otherwise; a run of empty lines goes
// in braces as one more line than it has, since the line break that ends a
// comment's text stands for the separator of the next. A single empty line
// after the last ';' comment cannot be written and is left out.
std::vector<CCommentPiece> CommentaryPieces(const QString& text, bool lineComment)
{
    const QString visible = lineComment ? TrimmedRight(text) : text;
    const bool multiLine = visible.contains(u'\r') || visible.contains(u'\n');
    if (lineComment && !multiLine)
        return {{true, visible}};
    if (FitsInBraces(visible))
        return {{false, visible}};

    QStringList lines;
    for (qsizetype start = 0;;) {
        qsizetype end = start;
        while (end < visible.size() && visible[end] != u'\r' && visible[end] != u'\n')
            ++end;
        lines.append(visible.mid(start, end - start));
        if (end >= visible.size())
            break;
        start = end + (visible[end] == u'\r' && end + 1 < visible.size() && visible[end + 1] == u'\n' ? 2 : 1);
    }

    std::vector<CCommentPiece> pieces;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line.isEmpty()) {
            qsizetype end = i;
            while (end < lines.size() && lines[end].isEmpty())
                ++end;
            const qsizetype count = end - i;
            const bool last = end == lines.size();
            if (!(last && count == 1)) {
                QString breaks;
                for (qsizetype k = 0; k < (last ? count - 1 : count); ++k)
                    breaks += QLatin1String("\r\n");
                pieces.push_back({false, breaks});
            }
            i = end - 1;
        } else if (i == 0 && TrimmedRight(line).size() != line.size()) {
            if (FitsInBraces(line))
                pieces.push_back({false, line});
            else
                pieces.push_back({true, TrimmedRight(line)});
        } else {
            pieces.push_back({true, line});
        }
    }
    return pieces;
}

bool IsPlayCardText(QStringView text)
{
    if (text.size() < 2 || SuitIndexFromChar(text[0].unicode()) < 0)
        return false;
    return text[1] == u'-' || RankFromChar(text[1].unicode()) >= 0;
}

QString CPBNToken::FormatNags(unsigned flags)
{
    std::sort(m_nags.begin(), m_nags.end());
    return FormatSortedNags(m_nags, flags);
}

QString FormatSortedNags(std::span<const std::int32_t> nags, unsigned flags)
{
    const auto suffix = std::find_if(nags.begin(), nags.end(), IsSuffixNag);
    if (flags & 2) {
        if (suffix == nags.end())
            return QString();
        return QString::fromLatin1(kSuffixSymbols[(*suffix - 1) % 6]);
    }
    QString text;
    for (auto it = nags.begin(); it != nags.end(); ++it) {
        if ((flags & 1) && it == suffix)
            continue;
        text += QStringLiteral(" $") + QString::number(*it);
    }
    return text;
}

CPBNToken* CPBNGame::LastToken(int i)
{
    CPBNTag* tag = i >= 0 ? ExistingTag(i) : nullptr;
    return tag && !tag->m_tokens.empty() ? tag->m_tokens.back() : nullptr;
}

// Whoever changes the Play section without re-parsing it says so.
void CPBNGame::MarkPlayChanged(int i)
{
    if (i == TAG_PLAY)
        m_dwState &= ~GS_PLAY_PARSED;
}

int CPBNGame::AddToken(int i, const QString& text)
{
    CPBNTag* tag = i >= 0 ? GetTagRecord(i) : nullptr;
    if (!tag)
        return -1;
    // A common text is kept by its index, any other in the list's own pool.
    tag->m_tokens.AppendText(text);
    MarkPlayChanged(i);
    return static_cast<int>(tag->m_tokens.size()) - 1;
}

void CPBNGame::AppendToken(CPBNTag& record, QStringView text, int common)
{
    record.m_tokens.AppendText(text, common);
    MarkPlayChanged(record.m_nTagIndex);
}

void CPBNGame::AppendTokens(CPBNTag& record, std::span<const QStringView> texts, std::span<const int> commons)
{
    record.m_tokens.AppendTexts(texts, commons);
    MarkPlayChanged(record.m_nTagIndex);
}

int CPBNGame::GetLastTokenIndex(int i) const
{
    return GetTokenCount(i) - 1;
}

int CPBNGame::GetTokenCount(int i) const
{
    const CPBNTag* tag = i >= 0 ? std::as_const(*this).GetTagRecord(i) : nullptr;
    return tag ? static_cast<int>(tag->m_tokens.size()) : 0;
}

CPBNToken* CPBNGame::GetToken(int i, int j, bool grow)
{
    CPBNTag* tag = i < 0 ? nullptr : grow ? GetTagRecord(i) : ExistingTag(i);
    if (!tag || j < 0)
        return nullptr;
    auto& tokens = tag->m_tokens;
    const auto index = static_cast<std::size_t>(j);
    if (index < tokens.size())
        return tokens[index];
    if (!grow)
        return nullptr;
    tokens.reserve(index + 1);
    while (tokens.size() < index)
        tokens.emplace_back().m_strText = QStringLiteral("-");
    CPBNToken& token = tokens.emplace_back();
    MarkPlayChanged(i);
    return &token;
}

const CPBNToken* CPBNGame::GetToken(int i, int j) const
{
    const CPBNTag* tag = i >= 0 ? FindTag(i) : nullptr;
    if (!tag || j < 0 || static_cast<std::size_t>(j) >= tag->m_tokens.size())
        return nullptr;
    return tag->m_tokens[static_cast<std::size_t>(j)];
}

void CPBNGame::RemoveTokens(int i, int j, int n)
{
    CPBNTag* tag = i >= 0 ? GetTagRecord(i) : nullptr;
    if (!tag || j < 0 || n <= 0 || static_cast<std::size_t>(j) >= tag->m_tokens.size())
        return;
    const std::size_t first = static_cast<std::size_t>(j);
    const std::size_t last = std::min(tag->m_tokens.size(), first + static_cast<std::size_t>(n));
    tag->m_tokens.erase(first, last);
    MarkPlayChanged(i);
}

bool CPBNGame::RemovePlusTokens(int i)
{
    CPBNTag* tag = i >= 0 ? ExistingTag(i) : nullptr;
    if (!tag)
        return false;
    bool removed = false;
    for (std::size_t k = tag->m_tokens.size(); k-- > 0;) {
        if (tag->m_tokens.TextAt(k) == u"+") {
            tag->m_tokens.erase(k, k + 1);
            removed = true;
        }
    }
    if (removed)
        MarkPlayChanged(i);
    return removed;
}

void CPBNGame::GetPlayTrick(int j, std::array<CPBNToken, 4>& cards) const
{
    // The cards are copied out of the section in whichever form it holds them.
    const CPBNTag* play = FindTag(TAG_PLAY);
    const std::size_t count = play ? play->m_tokens.size() : 0;
    for (int k = 0; k < 4; ++k) {
        const bool held = j >= 0 && j <= std::numeric_limits<int>::max() - k && std::size_t(j + k) < count;
        if (held)
            cards[static_cast<std::size_t>(k)] = play->m_tokens.TokenAt(std::size_t(j + k));
        else
            cards[static_cast<std::size_t>(k)].m_strText = QStringLiteral("-");
    }
}

void CPBNGame::SetPlayTrick(int j, const std::array<CPBNToken, 4>& cards)
{
    if (!GetTagRecord(TAG_PLAY) || j < 0 || j > std::numeric_limits<int>::max() - 3)
        return;
    for (int k = 0; k < 4; ++k)
        *GetToken(TAG_PLAY, j + k, true) = cards[static_cast<std::size_t>(k)];
    MarkPlayChanged(TAG_PLAY);
}

int CPBNGame::GetTokenWithNote(int j, int i, QString& text, int& noteNumber) const
{
    const CPBNTag* tag = i >= 0 ? FindTag(i) : nullptr;
    if (!tag || j < 0 || static_cast<std::size_t>(j) >= tag->m_tokens.size())
        return -1;
    const std::size_t k = static_cast<std::size_t>(j);
    text = tag->m_tokens.TextStringAt(k);
    noteNumber = ParseNoteNumber(tag->m_tokens.NoteRefAt(k));
    return i;
}

// The record of section i when it holds token j, for a change of that token.
static CPBNTag* RecordWithToken(CPBNTag* tag, int j)
{
    return tag && j >= 0 && static_cast<std::size_t>(j) < tag->m_tokens.size() ? tag : nullptr;
}

bool CPBNGame::SetTokenNoteRef(int i, int j, const QString& ref)
{
    CPBNTag* tag = RecordWithToken(i >= 0 ? ExistingTag(i) : nullptr, j);
    if (!tag || ref.isEmpty() || !tag->m_tokens.NoteRefAt(std::size_t(j)).isEmpty())
        return false;
    tag->m_tokens.SetNoteRefAt(std::size_t(j), ref);
    MarkPlayChanged(i);
    return true;
}

bool CPBNGame::SetLastTokenNoteRef(int i, const QString& ref)
{
    return SetTokenNoteRef(i, GetLastTokenIndex(i), ref);
}

bool CPBNGame::SetLastTokenSuffix(int i, QStringView suffix, int nag)
{
    CPBNTag* tag = i >= 0 ? RecordWithToken(ExistingTag(i), GetLastTokenIndex(i)) : nullptr;
    if (!tag)
        return false;
    const std::size_t k = tag->m_tokens.size() - 1;
    if (!tag->m_tokens.SuffixAt(k).isEmpty())
        return false;
    tag->m_tokens.SetSuffixAt(k, suffix);
    tag->m_tokens.AddNagAt(k, nag);
    return true;
}

bool CPBNGame::AddTokenNag(int i, int j, int nag)
{
    if ((i != TAG_AUCTION && i != TAG_PLAY) || nag < 0)
        return false;
    // Calls take the suffix annotations 1 to 6, cards 7 to 12.
    if (i == TAG_AUCTION && nag >= 7 && nag <= 12)
        return false;
    if (i == TAG_PLAY && nag >= 1 && nag <= 6)
        return false;
    CPBNTag* tag = RecordWithToken(ExistingTag(i), j);
    if (!tag)
        return false;
    tag->m_tokens.AddNagAt(std::size_t(j), nag);
    return true;
}

QString CPBNGame::GetTokenCommentary(int i, int j) const
{
    const CPBNTag* tag = i >= 0 ? FindTag(i) : nullptr;
    if (!tag || j < 0 || static_cast<std::size_t>(j) >= tag->m_tokens.size())
        return QString();
    return tag->m_tokens.CommentaryAt(std::size_t(j));
}

bool CPBNGame::AppendTokenCommentary(int i, QStringView text, bool lineComment, const QString* within)
{
    if (text.isEmpty())
        return true;
    CPBNTag* tag = i >= 0 ? ExistingTag(i) : nullptr;
    if (!tag || tag->m_tokens.empty())
        return false;
    auto& tokens = tag->m_tokens;
    const std::size_t k = tokens.size() - 1;
    const QStringView commentary = tokens.CommentaryViewAt(k);
    const std::uint32_t flags = tokens.FlagsAt(k);
    if (commentary.isEmpty()) {
        tokens.SetCommentaryAt(k, text, lineComment ? (flags | TF_LINE_COMMENT) : (flags & ~TF_LINE_COMMENT), within);
    } else {
        QString joined = CommentaryView(commentary, flags).toString();
        AppendLine(joined, text);
        tokens.SetCommentaryAt(k, joined, flags & ~TF_LINE_COMMENT);
    }
    m_dwFlags |= QVF_MODIFIED;
    return true;
}

bool CPBNGame::SetCallExplanation(int j, const QString& text)
{
    CPBNToken* token = GetToken(TAG_AUCTION, j, false);
    if (!token || !token->m_strCommentary.isEmpty())
        return false;
    token->m_strCommentary = SuitSymbolsToEscapes(text, true);
    return true;
}

bool CPBNGame::IsScoreTableEqual(std::span<const CPBNToken> tokens) const
{
    const CPBNTag* tag = std::as_const(*this).GetTagRecord(TAG_SCORETABLE);
    const std::size_t count = tag ? tag->m_tokens.size() : 0;
    if (count != tokens.size())
        return false;
    for (std::size_t k = 0; k < count; ++k)
        if (!(tag->m_tokens.TokenAt(k) == tokens[k]))
            return false;
    return true;
}

int CPBNGame::CountPlayCards(int limit) const
{
    const CPBNTag* play = std::as_const(*this).GetTagRecord(TAG_PLAY);
    if (!play)
        return 0;
    int count = 0;
    const CPBNTokenList& tokens = play->m_tokens;
    for (std::size_t k = 0; k < tokens.size() && count < limit; ++k) {
        const QStringView text = tokens.TextAt(k);
        if (text == u"+" || IsPlayCardText(text))
            ++count;
    }
    return count;
}

bool CPBNGame::AuctionEndsInPasses()
{
    CPBNTag* auction = ExistingTag(TAG_AUCTION);
    if (!auction)
        return false;
    // Only the run of passes that ends the auction can close it: four passes,
    // or three after some other call.
    const auto& tokens = auction->m_tokens;
    std::size_t start = tokens.size();
    while (start > 0 && tokens.TextAt(start - 1) == u"Pass")
        --start;
    const std::size_t run = tokens.size() - start;
    if (run < 3 || (run == 3 && start == 0))
        return false;
    return CollapseClosingPasses(*auction, start);
}

// Replaces the passes from start to the end by one "AP" that keeps what they
// carried: commentary joined line by line, annotations, and the one note
// reference or suffix. Passes that carry two of those stay as they are.
bool CPBNGame::CollapseClosingPasses(CPBNTag& auction, std::size_t start)
{
    auto& tokens = auction.m_tokens;
    // Passes that carry nothing but their text become a plain "AP", kept as
    // compact as the passes were.
    bool plain = true;
    for (std::size_t k = start; k < tokens.size() && plain; ++k)
        plain = tokens.IsPlainAt(k);
    if (plain) {
        tokens.erase(start, tokens.size());
        tokens.AppendText(QStringLiteral("AP"));
        return true;
    }
    const CPBNToken* marked = nullptr;
    for (std::size_t k = start; k < tokens.size(); ++k) {
        const CPBNToken& pass = *tokens[k];
        const bool hasMark = !pass.m_strNoteRef.isEmpty() || !pass.m_strSuffix.isEmpty()
            || std::any_of(pass.m_nags.begin(), pass.m_nags.end(), IsSuffixNag);
        if (hasMark) {
            if (marked)
                return false;
            marked = &pass;
        }
    }

    auto ap = std::make_unique<CPBNToken>();   // built apart: the passes it replaces are read meanwhile
    ap->m_strText = QStringLiteral("AP");
    if (marked) {
        ap->m_strNoteRef = marked->m_strNoteRef;
        ap->m_strSuffix = marked->m_strSuffix;
    }
    int commented = 0;
    for (std::size_t k = start; k < tokens.size(); ++k) {
        const CPBNToken& pass = *tokens[k];
        for (std::int32_t nag : pass.m_nags)
            if (std::find(ap->m_nags.begin(), ap->m_nags.end(), nag) == ap->m_nags.end())
                ap->m_nags.push_back(nag);
        if (pass.m_strCommentary.isEmpty())
            continue;
        if (++commented == 1) {
            ap->m_strCommentary = pass.m_strCommentary;
            ap->m_dwFlags = pass.m_dwFlags & TF_LINE_COMMENT;
        } else {
            QString joined = CommentaryText(ap->m_strCommentary, ap->m_dwFlags);
            AppendLine(joined, CommentaryText(pass.m_strCommentary, pass.m_dwFlags));
            ap->m_strCommentary = joined;
            ap->m_dwFlags &= ~TF_LINE_COMMENT;
        }
    }
    tokens.erase(start, tokens.size());
    tokens.emplace_back() = std::move(*ap);
    return true;
}

void CPBNGame::ClearAuction()
{
    ClearTags({TAG_AUCTION, TAG_CONTRACT, TAG_DECLARER}, false);
    DeriveContract();
    ReparsePlay();
}

void CPBNGame::ClearPlay(bool alsoResult)
{
    m_dwState &= ~GS_PLAY_PARSED;
    ClearTags({TAG_PLAY}, false);
    if (alsoResult)
        ClearTags({TAG_SCORE, TAG_RESULT}, false);
    ReparsePlay();
}

void CPBNGame::AddNoteLine(int i, const QString& line)
{
    CPBNTag* tag = i >= 0 ? GetTagRecord(i) : nullptr;
    if (!tag)
        return;
    bool opens = tag->m_notes.empty();
    if (!opens) {
        qsizetype digits = 0;
        const int number = ParseNoteNumber(line, &digits);
        opens = digits > 0 && number != 0 && digits < line.size() && line[digits] == u':';
    }
    if (opens) {
        const int kind = i == TAG_AUCTION ? SECTION_AUCTION : i == TAG_PLAY ? SECTION_PLAY : SECTION_OTHER_NOTES;
        auto note = std::make_unique<CNote>();
        note->m_strText = line;
        note->m_layout.Attach(this, kind, -1, static_cast<int>(tag->m_notes.size()));
        tag->m_notes.push_back(std::move(note));
    } else {
        CNote& last = *tag->m_notes.back();
        last.m_strText += QStringLiteral("\\n") + line;
        last.m_layout.m_nLaidOut = 0;
    }
}

CNote* CPBNGame::GetNote(int i, int j)
{
    CPBNTag* tag = i >= 0 ? ExistingTag(i) : nullptr;
    if (!tag || j < 0 || static_cast<std::size_t>(j) >= tag->m_notes.size())
        return nullptr;
    return tag->m_notes[static_cast<std::size_t>(j)].get();
}

const CNote* CPBNGame::GetNote(int i, int j) const
{
    const CPBNTag* tag = i >= 0 ? FindTag(i) : nullptr;
    if (!tag || j < 0 || static_cast<std::size_t>(j) >= tag->m_notes.size())
        return nullptr;
    return tag->m_notes[static_cast<std::size_t>(j)].get();
}

QString CPBNGame::GetCommentary(int i) const
{
    const CPBNTag* tag = std::as_const(*this).GetTagRecord(i);
    return tag ? CommentaryText(tag->m_strCommentary, tag->m_dwFlags) : QString();
}

void CPBNGame::SetCommentary(int i, const QString& text, bool lineComment)
{
    // Emptying the commentary of a tag without a record changes nothing.
    CPBNTag* tag = text.isEmpty() ? ExistingTag(i) : GetTagRecord(i);
    if (!tag || tag->m_strCommentary == text)
        return;
    tag->m_strCommentary = text;
    tag->m_dwFlags = lineComment ? (tag->m_dwFlags | TF_LINE_COMMENT) : (tag->m_dwFlags & ~TF_LINE_COMMENT);
    m_dwFlags |= QVF_MODIFIED;
}

void CPBNGame::SpliceCommentary(int i, qsizetype at, qsizetype removed, QStringView inserted)
{
    CPBNTag* tag = ExistingTag(i);
    if (!tag || at < 0 || removed < 0 || at + removed > tag->m_strCommentary.size() || (removed == 0 && inserted.isEmpty()))
        return;
    tag->m_strCommentary.Splice(at, removed, inserted);
    tag->m_dwFlags &= ~TF_LINE_COMMENT;
    m_dwFlags |= QVF_MODIFIED;
}

void CPBNGame::AppendCommentary(int i, QStringView text, bool lineComment, const QString* within)
{
    if (text.isEmpty())
        return;
    const CPBNTag* found = std::as_const(*this).GetTagRecord(i);
    if (!found || !HasCommentaryText(*found)) {
        // As SetCommentary, but the text is held (CRareText::Hold), as a
        // file read's commentary is.
        CPBNTag* tag = GetTagRecord(i);
        if (!tag || tag->m_strCommentary == text)
            return;
        tag->m_strCommentary.Hold(text, within);
        tag->m_dwFlags = lineComment ? (tag->m_dwFlags | TF_LINE_COMMENT) : (tag->m_dwFlags & ~TF_LINE_COMMENT);
        m_dwFlags |= QVF_MODIFIED;
        return;
    }
    // The text joins the stored commentary in place, on a new line, so that
    // a long run of comments is read in time that grows with its length
    // alone. A line comment's trailing white space goes first, as
    // GetCommentary leaves it out.
    CPBNTag* tag = GetTagRecord(i);
    if (tag->m_dwFlags & TF_LINE_COMMENT) {
        const QStringView stored = tag->m_strCommentary.View();
        const QStringView kept = CommentaryView(stored, TF_LINE_COMMENT);
        if (kept.size() < stored.size())
            tag->m_strCommentary.Hold(kept);
        tag->m_dwFlags &= ~TF_LINE_COMMENT;
    }
    if (!tag->m_strCommentary.View().endsWith(kCrLf))
        tag->m_strCommentary += kCrLf;
    tag->m_strCommentary += text;
    m_dwFlags |= QVF_MODIFIED;
}

int CPBNGame::FindCommentaryTag(int group) const
{
    if (group < 0 || group >= 4)
        return TAG_NONE;
    const std::span<const int> tags = kGroupTags[group];
    for (int tag : tags) {
        if (tag == kEveryTagAfterPlay) {
            // The first tag after the play that has commentary, found with
            // one look at each record rather than a search for each index.
            const int count = GetTagCount();
            int first = count;
            for (const CTagBlock* block = m_pTags; block; block = block->m_pNext) {
                if (block->m_nHighest <= TAG_PLAY || block->m_nLowest >= first)
                    continue;
                const CPBNTag* records = const_cast<CTagBlock*>(block)->Tags();
                for (std::uint32_t k = 0; k < block->m_nUsed; ++k) {
                    const CPBNTag& record = records[k];
                    if (record.m_nTagIndex > TAG_PLAY && record.m_nTagIndex < first
                        && HasCommentaryText(record))
                        first = record.m_nTagIndex;
                }
            }
            if (first < count)
                return first;
        } else if (const CPBNTag* record = FindTag(tag); record && HasCommentaryText(*record)) {
            return tag;
        }
    }
    return tags.front();
}

QString CPBNGame::GetGroupCommentary(int group) const
{
    return GetCommentary(FindCommentaryTag(group));
}

bool CPBNGame::HasGroupCommentary(int group) const
{
    const CPBNTag* record = std::as_const(*this).GetTagRecord(FindCommentaryTag(group));
    return record && HasCommentaryText(*record);
}
