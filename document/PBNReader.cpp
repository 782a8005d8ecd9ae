#include "document/PBNReader.h"

#include "document/HeaderDirectives.h"
#include "document/QuorvelDoc.h"
#include "document/ScanText.h"
#include "model/BoardItem.h"
#include "model/DDA.h"
#include "model/FileCharset.h"
#include "model/Lex.h"
#include "model/PBNGame.h"
#include "model/ReadArena.h"
#include "platform/Reporter.h"

#include <QtCore/QString>

#include <algorithm>
#include <array>
#include <climits>
#include <span>
#include <string_view>
#include <vector>

namespace {

// The known tags' names as UTF-16, so that a name read from a file is
// compared as it stands, in whatever alphabet it is written. A name is
// compared only with the known names of its length and first and last
// characters, found through a small hash table.
struct CKnownTagNames
{
    static constexpr std::size_t kSlots = 256;
    static std::size_t Slot(QStringView text)
    {
        const std::size_t last = text.back().unicode();
        return (std::size_t(text.size()) * 31 + text.front().unicode() * 7 + last) % kSlots;
    }
    std::array<QString, TAG_KNOWN_COUNT> names;
    std::array<signed char, kSlots> first;          // the first name of each slot, -1: none
    std::array<signed char, TAG_KNOWN_COUNT> next;  // the next name of the same slot
};

int FindKnownTag(QStringView name)
{
    using CNames = CKnownTagNames;
    static const CNames table = [] {
        CNames result;
        result.first.fill(-1);
        // Chained in descending order, so that each chain lists its names in
        // ascending index order.
        for (int i = TAG_KNOWN_COUNT - 1; i >= 0; --i) {
            const auto k = static_cast<std::size_t>(i);
            result.names[k] = QString::fromLatin1(g_pbnTagNames[i]);
            const std::size_t slot = CNames::Slot(result.names[k]);
            result.next[k] = result.first[slot];
            result.first[slot] = static_cast<signed char>(i);
        }
        return result;
    }();
    if (name.isEmpty())
        return -1;
    for (int i = table.first[CNames::Slot(name)]; i >= 0; i = table.next[static_cast<std::size_t>(i)])
        if (name == table.names[static_cast<std::size_t>(i)])
            return i;
    return -1;
}

bool IsNoteTag(int tag)
{
    return tag == TAG_NOTE || tag == TAG_QVNOTE;
}

// Reads a hexadecimal number as "%lx" does: white space, an optional sign, an
// optional "0x", then at least one digit. A value beyond 32 bits saturates.
bool ParseHexFlags(QStringView text, std::uint32_t& value)
{
    qsizetype i = 0;
    while (i < text.size() && CLex::IsSpace(text[i].unicode()))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    // "0x" counts only before a digit; otherwise the "0" is the number.
    if (i + 2 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')
        && HexDigit(text[i + 2].unicode()) >= 0)
        i += 2;
    std::uint64_t result = 0;
    qsizetype digits = 0;
    for (; i < text.size(); ++i, ++digits) {
        const int digit = HexDigit(text[i].unicode());
        if (digit < 0)
            break;
        result = std::min<std::uint64_t>(result * 16 + static_cast<std::uint64_t>(digit), 0xFFFFFFFFu);
    }
    if (digits == 0)
        return false;
    value = static_cast<std::uint32_t>(result);
    if (negative)
        value = 0u - value;
    return true;
}

// The leading "#" characters of a text removed.
QStringView WithoutHashes(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == u'#')
        ++i;
    return text.sliced(i);
}

// A backslash and "b" (either case) in commentary read from a file is a bullet;
// any other backslash pair stays as it is. A text without such a pair is
// given back as it is; else the result is made in bullets, in one pass.
QStringView UnescapeBullets(QStringView text, QString& bullets)
{
    qsizetype i = text.indexOf(u'\\');
    while (i >= 0 && i + 1 < text.size() && text[i + 1] != u'b' && text[i + 1] != u'B')
        i = text.indexOf(u'\\', i + 2);
    if (i < 0 || i + 1 >= text.size())
        return text;
    QString& result = bullets;
    result.clear();
    result.reserve(text.size());
    qsizetype done = 0;     // characters of text already in the result
    for (; i >= 0 && i + 1 < text.size(); i = text.indexOf(u'\\', i)) {
        const QChar next = text[i + 1];
        if (next == u'b' || next == u'B') {
            result.append(text.sliced(done, i - done));
            result.append(QChar(0x2022));
            done = i + 2;
        }
        // Any other pair is kept whole; its second character is not looked at again.
        i += 2;
    }
    result.append(text.sliced(done));
    return result;
}

// A text of one to four ASCII characters (not NUL), upper-cased when upper,
// as one number: its characters, seven bits each, then its length in three
// bits; 0 for any other text.
constexpr std::uint32_t CommonTokenKey(QStringView text, bool upper = false)
{
    const qsizetype length = text.size();
    if (length == 0 || length > 4)
        return 0;
    std::uint32_t key = 0;
    for (qsizetype i = 0; i < length; ++i) {
        char16_t ch = text[i].unicode();
        if (ch >= 0x80 || ch == 0)
            return 0;
        if (upper && ch >= u'a' && ch <= u'z')
            ch = char16_t(ch - u'a' + u'A');
        key = key << 7 | ch;
    }
    return key << 3 | std::uint32_t(length);
}

// A slot of the table of answers CommonIndexOfKey keeps.
struct CCommonTokenEntry
{
    std::uint32_t key = 0;  // 0: empty (a key holds its non-zero length)
    int index = -1;
};

// A text not in the table yet: looked up and kept, in place of the one
// that had its slot. Kept out of line, as nearly every look-up finds its text.
[[gnu::noinline]] int FillCommonTokenEntry(CCommonTokenEntry& entry, std::uint32_t key)
{
    const int length = int(key & 7);
    char16_t text[4] = {};
    std::uint32_t characters = key >> 3;
    for (int i = length; i-- > 0; characters >>= 7)
        text[i] = char16_t(characters & 0x7F);
    entry.key = key;
    entry.index = CommonTokenIndex(QStringView(text, length));
    return entry.index;
}

// The index of the common text (CommonTokenIndex) whose key is key (not 0).
// The answers are kept in a small table indexed by the key, as a file
// repeats the same few cells and calls again and again.
int CommonIndexOfKey(std::uint32_t key)
{
    static thread_local std::array<CCommonTokenEntry, 1024> cache;
    CCommonTokenEntry& entry = cache[(key * 2654435761u) >> 22];
    if (entry.key != key)
        return FillCommonTokenEntry(entry, key);
    return entry.index;
}

// The index of the common text (cards, calls, table cells) that equals the
// token (CommonTokenIndex), so that storing it needs no string of its own;
// -1 for any other text. Only texts of one to four ASCII characters can be
// common.
int FindCommonTokenIndex(QStringView text)
{
    const std::uint32_t key = CommonTokenKey(text);
    return key != 0 ? CommonIndexOfKey(key) : -1;
}

// A call or card as stored: upper-cased, with the spelled-out passes and
// doubles in their short form. Only plain ASCII words of up to four
// characters are looked up; -1 for anything else.
int FindCommonCallOrCard(QStringView token)
{
    const std::uint32_t key = CommonTokenKey(token, true);
    switch (key) {
    case 0:
        return -1;
    case CommonTokenKey(u"PASS"):
    case CommonTokenKey(u"P"):
        return CommonIndexOfKey(CommonTokenKey(u"Pass"));
    case CommonTokenKey(u"DBL"):
        return CommonIndexOfKey(CommonTokenKey(u"X"));
    case CommonTokenKey(u"RDBL"):
        return CommonIndexOfKey(CommonTokenKey(u"XX"));
    default:
        return CommonIndexOfKey(key);
    }
}

// Walks one text with a PBN lexer and stores what it reads into the document.
class CPBNReader
{
public:
    CPBNReader(CQuorvelDoc& doc, CLex& lex, int mode, CPBNReaderState& state)
        : m_doc(doc), m_lex(lex), m_nMode(mode), m_state(state)
    {
    }

    int Read(int* insertAt, int* boardsFollow)
    {
        m_state.m_nBoardStart = -1;
        return ReadOn(insertAt, boardsFollow);
    }
    // A file's read may stop between boards once this many are read, when
    // nothing in the rest of the text can change how the boards read so far
    // are shown (Paused() then answers true); ReadOn goes on from there.
    void StopAfterBoards(int boards) { m_nStopAfterBoards = boards; }
    bool Paused() const { return m_bPaused; }
    int ReadOn(int* insertAt, int* boardsFollow);
    // Reads a text given a piece at a time: the lexer reads the first piece
    // when this is called, the rest come from pieces (held for as long as
    // the lexer reads them). Every piece ends where the reader stands
    // between boards, so the pieces read as the whole text would.
    int ReadPieces(QString first, CFileTextPieces& pieces)
    {
        m_strPiece = std::move(first);
        m_lex.Reset(m_strPiece, CLex::modePbn);
        m_pPieces = &pieces;
        return Read(nullptr, nullptr);
    }
    // Reads a section; its first token has been read already when firstRead.
    // A token that ends the section stays the lexer's token; with giveBack
    // the lexer is moved back to read it again.
    int ReadSection(int tag, bool firstRead, bool giveBack);
    void ReadAnnotation(int tag, QStringView text);
    // The text the lexer reads, when the document keeps it: the boards'
    // commentary is then held in it rather than copied.
    void HoldCommentaryIn(const QString* kept) { m_pKeptText = kept; }

private:
    // A parse error: shown with parse alerts; counted unless it is only a
    // malformed annotation.
    void Error(bool counted)
    {
        if (counted && m_state.m_nParseErrors < INT_MAX)
            ++m_state.m_nParseErrors;
        m_doc.ReportParseError();
    }

    // The token is the one character ch.
    bool TokenIs(char16_t ch) const { return m_lex.TokenLength() == 1 && m_lex.Token()[0] == ch; }
    bool IsStringToken() const
    {
        return m_lex.Kind() == CLex::kindToken && m_lex.Text()[m_lex.TokenStart()] == u'"';
    }
    bool IsStructural(int kind) const
    {
        return kind == CLex::kindEnd || kind == CLex::kindEmptyLine || kind == CLex::kindComment
            || (kind == CLex::kindSpecial && (TokenIs(u'[') || IsDirectiveMark()));
    }
    bool AtLineStart(qsizetype pos) const { return pos == 0 || m_lex.Text()[pos - 1] == u'\n'; }
    // Only a "%" in the first column starts a directive or escape line.
    bool IsDirectiveMark() const { return TokenIs(u'%') && AtLineStart(m_lex.TokenStart()); }
    // The end of the line that holds pos: its LF, or the end of the text.
    qsizetype LineEndAfter(qsizetype pos) const
    {
        const qsizetype end = m_lex.Text().indexOf(u'\n', pos);
        return end < 0 ? m_lex.Text().size() : end;
    }

    void EnsureGame(int* insertAt, qsizetype start);
    void FinishGame();
    void ReadTag(int* insertAt);
    void SkipRestOfTag(int kind, qsizetype from);
    QString UnclosedTagValue();
    bool ReadDirectiveLine();
    void KeepMisplacedDirective();
    QStringView CommentaryText(bool& lineComment);
    void AttachCommentary();
    void AttachSectionCommentary(int tag);
    void StoreSectionToken(int tag, int kind);
    static constexpr std::size_t kPlainRun = 32;    // the words of a table read at a time
    void StorePlainCallsOrCards(int tag, std::span<const QStringView> words);
    void StorePendingCells(int tag);
    bool SharedValue(int tag, QStringView text, bool mayHold, QString& value);
    static constexpr std::size_t kRecentValues = 4;
    // A recent text; one that a board holds as read lies in the kept text
    // and is made a string of its own when a second board has it.
    struct CRecentText {
        QString text;
        bool asRead = false;
    };
    using CRecentTexts = std::array<CRecentText, kRecentValues>;
    QString SharedText(CRecentTexts& recent, QStringView text)
    {
        QString value;
        SharedText(recent, text, false, value);
        return value;
    }
    bool SharedText(CRecentTexts& recent, QStringView text, bool mayHold, QString& value);
    bool InKeptText(QStringView text) const { return m_pKeptText && LiesWithin(text, *m_pKeptText); }
    // Where a commentary is held rather than copied: the kept text, or,
    // read a piece at a time, the piece itself when the commentary is most
    // of it (a long one has a piece of its own, which is then not copied
    // again; a short one is copied, so that it keeps no piece alive).
    const QString* CommentaryHolder(QStringView text) const
    {
        if (m_pKeptText)
            return m_pKeptText;
        if (!m_strPiece.isEmpty() && text.size() >= m_strPiece.size() / 2 && LiesWithin(text, m_strPiece))
            return &m_strPiece;
        return nullptr;
    }
    CPBNTag* SectionRecord(int tag)
    {
        if (m_pRecordGame != m_state.m_pGame || m_nRecordTag != tag) {
            m_pRecordGame = m_state.m_pGame;
            m_nRecordTag = tag;
            m_pRecord = m_pRecordGame->GetTagRecord(tag);
        }
        return m_pRecord;
    }
    void ApplyEndOfRead(bool readToEnd);
    bool RestMayWait(qsizetype from) const;
    // Moves the lexer to the next piece; false when there is none.
    bool NextPiece()
    {
        if (!m_pPieces)
            return false;
        const qsizetype length = m_lex.Text().size();
        // The next piece goes into the buffer of the piece before the one
        // being read; the piece being read stays whole until the lexer
        // moves on, also when there is no next piece.
        if (!m_pPieces->Next(m_strSparePiece)) {
            m_pPieces = nullptr;
            return false;
        }
        m_nPieceStart += length;
        m_strPiece.swap(m_strSparePiece);
        m_lex.Reset(m_strPiece, CLex::modePbn);
        return true;
    }

    CQuorvelDoc& m_doc;
    CLex& m_lex;
    int m_nMode;
    CPBNReaderState& m_state;
    bool m_bPending = false;    // the lexer's token is still to be handled
    bool m_bStop = false;       // a stream's board has ended: nothing more is read
    int m_nStopAfterBoards = 0; // the boards after which the read may stop, or 0
    bool m_bPaused = false;     // the read stopped between boards and goes on later
    CFileTextPieces* m_pPieces = nullptr;   // the pieces still to read, when read a piece at a time
    QString m_strPiece;         // the piece the lexer reads
    QString m_strSparePiece;    // the piece read before it, whose buffer takes the next one
    QString m_strBullets;       // the last comment read whose "\\b" escapes were made bullets
    const QString* m_pKeptText = nullptr;   // the text read, when the document keeps it
    qsizetype m_nPieceStart = 0;    // where that piece starts in the whole text
    // The values last read for each known tag, the most recent first; the
    // names and values last read of tags the program does not know.
    std::array<CRecentTexts, TAG_KNOWN_COUNT> m_recentValues;
    CRecentTexts m_recentNames;
    CRecentTexts m_recentOtherValues;
    // The Board values read that are plain numbers below kSharedNumbers, by
    // number: boards of a file that holds several sessions repeat them.
    static constexpr std::size_t kSharedNumbers = 1000;
    std::vector<QString> m_boardNumbers;
    // The record that takes the tokens of the section being read: looked up
    // with its first token, as a section of no tokens makes none.
    CPBNGame* m_pRecordGame = nullptr;
    int m_nRecordTag = TAG_NONE;
    CPBNTag* m_pRecord = nullptr;
    // The cells of the table being read that are not stored yet (views into
    // the text the lexer reads), so that a table is stored at once, in room
    // of its size; and their common indices as they are stored.
    std::vector<QStringView> m_pendingCells;
    std::array<QStringView, kPlainRun> m_plainWords;    // calls or cards read at a time
    std::vector<int> m_pendingCommons;
};

int CPBNReader::ReadOn(int* insertAt, int* boardsFollow)
{
    m_bPaused = false;
    bool readToEnd = true;
    for (;;) {
        int kind = m_lex.Kind();
        if (m_bPending)
            m_bPending = false;
        else
            kind = m_lex.GetToken();
        // The end of a piece: the next one, if any, goes on from here.
        if (kind == CLex::kindEnd && NextPiece())
            continue;

        if (m_state.m_bInHeader && kind != CLex::kindEmptyLine && !(kind == CLex::kindSpecial && TokenIs(u'%'))) {
            m_state.m_bInHeader = false;
            if (m_nMode == PBN_READ_LAYOUT) {
                if (boardsFollow)
                    *boardsFollow = kind != CLex::kindEnd;
                readToEnd = false;
                break;
            }
        }

        if (kind == CLex::kindEnd || kind == CLex::kindEmptyLine) {
            if (m_state.m_pGame)
                FinishGame();
            if (kind == CLex::kindEnd || m_nMode == PBN_READ_OLE_STREAM)
                break;
            if (m_nStopAfterBoards > 0 && m_state.m_nBoards >= m_nStopAfterBoards) {
                m_nStopAfterBoards = 0;
                if (!m_pPieces && RestMayWait(m_lex.TokenStart())) {
                    m_bPaused = true;
                    break;
                }
            }
            continue;
        }
        if (kind == CLex::kindComment) {
            EnsureGame(insertAt, m_lex.TokenStart());
            AttachCommentary();
            continue;
        }
        if (kind == CLex::kindSpecial && TokenIs(u'[')) {
            ReadTag(insertAt);
            if (m_bStop)
                break;
            continue;
        }
        if (kind == CLex::kindSpecial && TokenIs(u'%') && !m_state.m_pGame && !IsDirectiveMark()) {
            KeepMisplacedDirective();
            continue;
        }
        if (kind == CLex::kindSpecial && IsDirectiveMark()) {
            if (ReadDirectiveLine()) {
                FinishGame();
                if (m_nMode == PBN_READ_OLE_STREAM)
                    break;
            }
            continue;
        }
        // Anything else is the section of the tag last read; after a note,
        // of the tag the note belongs to.
        const int tag = IsNoteTag(m_state.m_nLastTag) ? m_state.m_nNoteTarget : m_state.m_nLastTag;
        ReadSection(tag, true, false);
        m_bPending = true;
    }
    ApplyEndOfRead(readToEnd);
    return m_state.m_nBoards;
}

void CPBNReader::EnsureGame(int* insertAt, qsizetype start)
{
    if (m_state.m_pGame)
        return;
    m_state.m_pGame = m_doc.NewGame(insertAt);
    m_state.m_bBoardTagSeen = false;
    m_state.m_bCommentarySeen = false;
    m_state.m_nLastTag = -1;
    m_state.m_nNoteTarget = -1;
    // The first board begins at its first token; a later one right after
    // the blank line that ended the board before.
    if (m_state.m_nBoardStart < 0)
        m_state.m_nBoardStart = m_nPieceStart + start;
}

void CPBNReader::FinishGame()
{
    CPBNGame& game = *m_state.m_pGame;
    if (m_state.m_nBoards < INT_MAX)
        ++m_state.m_nBoards;
    m_doc.ParseGameFlags(game, m_nMode, &m_state);
    if (m_nMode == PBN_READ_FILE || m_nMode == PBN_READ_OLE_STREAM)
        game.m_nSourceOffset = static_cast<int>(std::clamp<qsizetype>(m_state.m_nBoardStart, 0, INT_MAX));
    m_state.m_nBoardStart = m_nPieceStart + m_lex.Position();
    m_state.m_pGame = nullptr;
    m_state.m_nLastTag = -1;
    m_state.m_nNoteTarget = -1;
}

void CPBNReader::ReadTag(int* insertAt)
{
    const qsizetype start = m_lex.TokenStart();
    const int previousTag = m_state.m_nLastTag;

    // The name: a word. Anything else is an error; a token that has a
    // meaning of its own is handled as such.
    qsizetype from = m_lex.Position();
    int kind = m_lex.GetPlainWord() ? CLex::kindToken : m_lex.GetToken();
    if (kind != CLex::kindToken || IsStringToken()) {
        Error(true);
        SkipRestOfTag(kind, from);
        return;
    }
    // Only the name of a tag the program does not know is kept as text.
    const int index = FindKnownTag(m_lex.Token());
    const QString name = index < 0 || IsNoteTag(index) ? SharedText(m_recentNames, m_lex.Token()) : QString();
    if (!IsNoteTag(previousTag))
        m_state.m_nNoteTarget = previousTag;

    from = m_lex.Position();
    kind = m_lex.GetToken();
    if (!IsStringToken()) {
        Error(true);
        SkipRestOfTag(kind, from);
        return;
    }
    // A value left open ends with its line, which ends the tag too.
    const bool open = m_lex.IsTokenUnclosed();
    const QStringView token = m_lex.Token();
    QString value;
    bool held = false;      // the value is the token, held where it lies
    if (open) {
        value = UnclosedTagValue();
    } else if (index >= 0) {
        held = !SharedValue(index, token, !IsNoteTag(index), value);
    } else {
        value = SharedText(m_recentOtherValues, m_lex.Token());
    }

    // A second Board tag means that the blank line between two boards is
    // missing: the board read so far ends, and this tag begins the next.
    if (index == TAG_BOARD && m_state.m_pGame && m_state.m_bBoardTagSeen) {
        Error(true);
        FinishGame();
        if (m_nMode == PBN_READ_OLE_STREAM) {
            m_bStop = true;
            return;
        }
        m_state.m_nBoardStart = m_nPieceStart + start;
    }

    EnsureGame(insertAt, start);
    CPBNGame& game = *m_state.m_pGame;
    if (index == TAG_BOARD)
        m_state.m_bBoardTagSeen = true;
    if (index < 0) {
        m_state.m_nLastTag = game.AddOtherTag(name, value);
    } else if (IsNoteTag(index)) {
        if (m_state.m_nNoteTarget >= 0) {
            game.AddNoteLine(m_state.m_nNoteTarget, value);
            m_state.m_nLastTag = index;
        } else {
            // A note before any tag has nothing to belong to: it is kept as
            // a tag of its own so that it is written back.
            m_state.m_nLastTag = game.AddOtherTag(name, value);
        }
    } else {
        m_state.m_nLastTag = index;
        if (index < TAG_FIXED_COUNT && !held && value == u"?") {
            // An unknown value of the standard tags is no value.
        } else if (game.IsTagFlagged(index)) {
            // The first value stays; the duplicate is reported.
            Error(true);
        } else if (held) {
            game.HoldTagValue(index, token, m_pKeptText);
        } else {
            game.SetTagValue(index, value, true);
        }
    }
    if (open)
        return;

    from = m_lex.Position();
    kind = m_lex.GetToken();
    if (kind != CLex::kindSpecial || !TokenIs(u']')) {
        Error(true);
        SkipRestOfTag(kind, from);
    }
}

// The value of a known tag as stored. Boards of a file repeat most values of
// the one before (event, site, date, scoring) or cycle through a few (dealer,
// vulnerability): a value equal to one of the last few read for its tag
// shares its characters, and a short common text (a board number up to 13,
// a seat) the program's own copy. A board number is shared with every board
// of the read that has it.
bool CPBNReader::SharedValue(int tag, QStringView text, bool mayHold, QString& value)
{
    if (tag == TAG_BOARD && !text.isEmpty() && text.size() <= 3 && (text[0] != u'0' || text.size() == 1)) {
        std::size_t number = 0;
        for (const QChar ch : text) {
            if (ch < u'0' || ch > u'9')
                return SharedText(m_recentValues[TAG_BOARD], text, mayHold, value);
            number = number * 10 + std::size_t(ch.unicode() - u'0');
        }
        static_assert(kSharedNumbers == 1000);
        if (m_boardNumbers.empty())
            m_boardNumbers.resize(kSharedNumbers);
        QString& shared = m_boardNumbers[number];
        if (shared.isNull()) {
            const int common = FindCommonTokenIndex(text);
            shared = common >= 0 ? CommonTokenText(common) : text.toString();
        }
        value = shared;
        return true;
    }
    return SharedText(m_recentValues[static_cast<std::size_t>(tag)], text, mayHold, value);
}

// The text as stored: one of the recent texts when it equals it (which then
// comes first), else a new one that joins them; a common text is the
// program's own copy. With mayHold, a new long text that lies in the kept
// text makes no string: false tells the caller to hold it where it lies
// (CTagValue::Hold), and the recent texts see it there until a second board
// has it.
bool CPBNReader::SharedText(CRecentTexts& recent, QStringView text, bool mayHold, QString& value)
{
    for (std::size_t k = 0; k < kRecentValues; ++k) {
        if (recent[k].text.size() == text.size() && recent[k].text == text) {
            // Kept first, so that a value that repeats is found at once.
            std::rotate(recent.begin(), recent.begin() + std::ptrdiff_t(k), recent.begin() + std::ptrdiff_t(k) + 1);
            if (recent[0].asRead) {
                recent[0].text = QString(recent[0].text.constData(), recent[0].text.size());
                recent[0].asRead = false;
            }
            value = recent[0].text;
            return true;
        }
    }
    const int common = FindCommonTokenIndex(text);
    std::move_backward(recent.begin(), recent.end() - 1, recent.end());
    if (common < 0 && mayHold && text.size() > CTagValue::kShortLength && InKeptText(text)) {
        recent[0].text = QString::fromRawData(text.data(), text.size());
        recent[0].asRead = true;
        value = QString();
        return false;
    }
    value = common >= 0 ? CommonTokenText(common) : text.toString();
    recent[0].text = value;
    recent[0].asRead = false;
    return true;
}

// The value of a string that its line's end closed, reported as an error: a
// "]" that ends the line (blanks may follow it) closes the tag, as the quote
// was plainly forgotten; a lone backslash at the end escapes nothing and is
// dropped, so that the value can be written back between quotes.
QString CPBNReader::UnclosedTagValue()
{
    Error(true);
    QString value = m_lex.TokenString();
    qsizetype end = value.size();
    while (end > 0 && CLex::IsSpace(value[end - 1].unicode()))
        --end;
    if (end > 0 && value[end - 1] == u']')
        value.truncate(end - 1);
    qsizetype backslashes = 0;
    while (backslashes < value.size() && value[value.size() - 1 - backslashes] == u'\\')
        ++backslashes;
    if (backslashes % 2 != 0)
        value.chop(1);
    return value;
}

// After an error inside a tag: what stands before its "]" on the line where
// the tag went wrong is dropped. A new tag, a "%" line, commentary, a blank
// line, the end, and anything on a later line are read as such, so that a
// broken tag never takes the lines after it along. from is where the token
// that broke the tag was looked for; the text is scanned once.
void CPBNReader::SkipRestOfTag(int kind, qsizetype from)
{
    const QStringView text = m_lex.Text();
    while (!(kind == CLex::kindSpecial && TokenIs(u']'))) {
        const qsizetype start = std::min(m_lex.TokenStart(), text.size());
        bool laterLine = false;
        for (; from < start && !laterLine; ++from)
            laterLine = text[from] == u'\n';
        if (IsStructural(kind) || laterLine) {
            m_bPending = true;
            return;
        }
        from = m_lex.Position();
        kind = m_lex.GetToken();
    }
}

// Returns true when a blank line right after the directive line ends the
// board being read (the lexer would take it for the end of the "%" line).
bool CPBNReader::ReadDirectiveLine()
{
    const QStringView text = m_lex.Text();
    const qsizetype start = m_lex.TokenStart();
    qsizetype end = start;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;

    if (m_nMode != PBN_READ_INSERT && m_nMode != PBN_READ_SECONDARY) {
        qsizetype i = start + 1;
        while (i < end && (text[i] == u' ' || text[i] == u'\t'))
            ++i;
        const qsizetype nameStart = i;
        while (i < end && CLex::IsWordChar(text[i].unicode(), false))
            ++i;
        const QStringView name = text.sliced(nameStart, i - nameStart);
        // The program's directives are applied; a line of another program
        // is kept word for word and written back in the header.
        if (!ReadHeaderDirective(m_doc, name, text.sliced(i, end - i), m_nMode, m_state)
            && (m_nMode == PBN_READ_FILE || m_nMode == PBN_READ_OLE_STREAM))
            m_doc.m_unknownHeaderLines.append(text.sliced(start, end - start).toString());
    }
    if (m_lex.SkipLine() == CLex::kindEnd || !m_state.m_pGame)
        return false;
    // Without this a "%" line between a board and the next would join them.
    qsizetype i = m_lex.Position();
    while (i < text.size() && text[i] != u'\n' && CLex::IsSpace(text[i].unicode()))
        ++i;
    if (i >= text.size() || text[i] != u'\n')
        return false;
    m_lex.SetPosition(i + 1);
    return true;
}

// A "%" that does not stand in the first column outside any board: neither a
// directive nor an escape line, so nothing in it is applied. The line is
// reported and kept word for word, indent and all, with the other lines the
// program does not know, so that it is written back as it was read.
void CPBNReader::KeepMisplacedDirective()
{
    Error(true);
    const QStringView text = m_lex.Text();
    qsizetype start = m_lex.TokenStart();
    while (start > 0 && text[start - 1] != u'\n')
        --start;
    const qsizetype end = LineEndAfter(start);
    qsizetype last = end;
    if (last > start && text[last - 1] == u'\r')
        --last;
    if (m_nMode == PBN_READ_FILE || m_nMode == PBN_READ_OLE_STREAM)
        m_doc.m_unknownHeaderLines.append(text.sliced(start, last - start).toString());
    m_lex.SkipLine();
}

// The text of the commentary token: a ';' comment without its line end, a
// '{' comment without its braces. A '{' that is never closed is an error,
// and its text is kept all the same.
QStringView CPBNReader::CommentaryText(bool& lineComment)
{
    const qsizetype start = m_lex.TokenStart();
    lineComment = m_lex.Text()[start] == u';';
    // Cut as a view into the text: the string is made once, at the end.
    QStringView text = m_lex.Token();
    if (lineComment) {
        if (text.endsWith(u'\r'))
            text.chop(1);
    } else {
        // A closed comment spans its text and both braces.
        const bool closed = m_lex.Position() - start == text.size() + 2;
        if (!closed) {
            Error(true);
            while (text.endsWith(u'\r') || text.endsWith(u'\n'))
                text.chop(1);
        }
    }
    // The view lasts until the next comment is read.
    if (m_nMode == PBN_READ_FILE || m_nMode == PBN_READ_OLE_STREAM)
        return UnescapeBullets(text, m_strBullets);
    return text;
}

void CPBNReader::AttachCommentary()
{
    bool lineComment = false;
    const QStringView text = CommentaryText(lineComment);
    m_state.m_bCommentarySeen = true;
    int tag = m_state.m_nLastTag;
    // A note has no commentary of its own: what follows it stays with the
    // tag the note belongs to, where it is written back.
    if (IsNoteTag(tag))
        tag = m_state.m_nNoteTarget;
    m_state.m_pGame->AppendCommentary(tag, text, lineComment, CommentaryHolder(text));
}

void CPBNReader::AttachSectionCommentary(int tag)
{
    bool lineComment = false;
    const QStringView text = CommentaryText(lineComment);
    CPBNGame* game = m_state.m_pGame;
    if (!game)
        return;
    m_state.m_bCommentarySeen = true;
    if (tag >= 0 && game->GetTokenCount(tag) > 0) {
        game->AppendTokenCommentary(tag, text, lineComment, CommentaryHolder(text));
        return;
    }
    // No token to hold it: an error, and the text goes to the tag itself
    // rather than being lost.
    Error(true);
    game->AppendCommentary(tag >= 0 ? tag : TAG_COMMENT, text, lineComment, CommentaryHolder(text));
}

int CPBNReader::ReadSection(int tag, bool firstRead, bool giveBack)
{
    const bool callsOrCards = tag == TAG_AUCTION || tag == TAG_PLAY;
    const bool relaxedBefore = m_lex.RelaxedWords();
    if (!callsOrCards) {
        // Tables and other sections take free tokens: any run of printable
        // characters. A first token read under the strict rule is read again.
        m_lex.SetRelaxedWords(true);
        if (firstRead && !IsStringToken()) {
            m_lex.SetPosition(m_lex.TokenStart());
            m_lex.GetToken();
        }
    }
    if (!m_state.m_pGame || tag < 0)
        Error(true);    // tokens with no tag to hold them are dropped
    m_pRecordGame = nullptr;

    int kind = m_lex.Kind();
    // The cells of a table are held back and stored together when something
    // else comes (commentary, the section's end), each as StoreSectionToken
    // would store it.
    m_pendingCells.clear();
    for (bool first = firstRead;; first = false) {
        if (!first) {
            // Plain words, most tokens of a section, take a short way, a
            // run at a time: the cells of a table are held back, calls and
            // cards stored at once (a suffix or a note after one is read
            // next, and goes to it).
            if (!callsOrCards) {
                const std::size_t held = m_pendingCells.size();
                m_pendingCells.resize(held + kPlainRun);
                const qsizetype count = m_lex.GetPlainWords(m_pendingCells.data() + held, qsizetype(kPlainRun));
                m_pendingCells.resize(held + std::size_t(count));
                if (count > 0) {
                    kind = CLex::kindToken;
                    continue;
                }
            } else if (const qsizetype count = m_lex.GetPlainWords(m_plainWords.data(), qsizetype(kPlainRun));
                       count > 0) {
                kind = CLex::kindToken;
                StorePlainCallsOrCards(tag, std::span<const QStringView>(m_plainWords.data(), std::size_t(count)));
                continue;
            }
            kind = m_lex.GetToken();
        }
        if (kind == CLex::kindEnd || kind == CLex::kindEmptyLine)
            break;
        if (kind == CLex::kindComment) {
            StorePendingCells(tag);
            AttachSectionCommentary(tag);
            continue;
        }
        // A new tag, or a "%" line, ends the section.
        if (kind == CLex::kindSpecial && (m_lex.Token().startsWith(u'[') || IsDirectiveMark())) {
            if (giveBack)
                m_lex.SetPosition(m_lex.TokenStart());
            break;
        }
        // A quote with no partner on its line is a stray character: it is
        // reported and skipped, and what follows it is read as tokens.
        if (IsStringToken() && m_lex.IsTokenUnclosed()) {
            Error(true);
            m_lex.SetPosition(m_lex.TokenStart() + 1);
            continue;
        }
        if (!callsOrCards)
            m_pendingCells.push_back(m_lex.Token());
        else
            StoreSectionToken(tag, kind);
    }
    StorePendingCells(tag);
    m_lex.SetRelaxedWords(relaxedBefore);
    return kind;
}

// Word tokens of an auction or a play, each as StoreSectionToken stores it:
// a call or card by its common index, any other word upper-cased. (A plain
// word is ASCII letters, digits, "_" and "-": none starts with "=", and the
// spelled-out calls are common.)
void CPBNReader::StorePlainCallsOrCards(int tag, std::span<const QStringView> words)
{
    CPBNGame* game = m_state.m_pGame;
    if (!game || tag < 0)
        return;
    for (const QStringView word : words) {
        const int common = FindCommonCallOrCard(word);
        if (common < 0)
            game->AddToken(tag, word.toString().toUpper());
        else if (CPBNTag* record = SectionRecord(tag))
            game->AppendToken(*record, word, common);
    }
}

// The cells held back of a section that is not an auction or a play, as
// StoreSectionToken stores each: a common cell by its index, any other as
// it stands in the text.
void CPBNReader::StorePendingCells(int tag)
{
    if (m_pendingCells.empty())
        return;
    CPBNGame* game = m_state.m_pGame;
    CPBNTag* record = game && tag >= 0 ? SectionRecord(tag) : nullptr;
    if (record) {
        m_pendingCommons.resize(m_pendingCells.size());
        for (std::size_t k = 0; k < m_pendingCells.size(); ++k)
            m_pendingCommons[k] = FindCommonTokenIndex(m_pendingCells[k]);
        game->AppendTokens(*record, m_pendingCells, m_pendingCommons);
    }
    m_pendingCells.clear();
}

void CPBNReader::StoreSectionToken(int tag, int kind)
{
    CPBNGame* game = m_state.m_pGame;
    if (!game || tag < 0)
        return;
    const bool callsOrCards = tag == TAG_AUCTION || tag == TAG_PLAY;
    // Most tokens are a card, a call or a common cell: those are stored
    // without a string of their own, and any other cell of a table as it
    // stands in the text.
    if (kind != CLex::kindSpecial || !callsOrCards) {
        const QStringView token = m_lex.Token();
        const int common = kind == CLex::kindSpecial ? CommonTokenIndex(token)
            : callsOrCards                           ? FindCommonCallOrCard(token)
                                                     : FindCommonTokenIndex(token);
        if (common >= 0 || !callsOrCards) {
            if (CPBNTag* record = SectionRecord(tag))
                game->AppendToken(*record, token, common);
            return;
        }
    }
    QString text = m_lex.TokenString();

    // The lexer's copy is not shared, so it is upper-cased in place.
    if (!text.startsWith(u'='))
        text = std::move(text).toUpper();
    if (tag == TAG_AUCTION) {
        if (text == u"PASS" || text == u"P")
            text = QStringLiteral("Pass");
        else if (text == u"DBL")
            text = QStringLiteral("X");
        else if (text == u"RDBL")
            text = QStringLiteral("XX");
    }
    if (kind != CLex::kindSpecial || text.size() == 0) {
        game->AddToken(tag, text);
        return;
    }

    switch (text[0].unicode()) {
    case u'$':
        if (text.size() > 1) {
            // The lexer gives '$' and its digits only; a huge number saturates.
            long long nag = 0;
            for (qsizetype i = 1; i < text.size(); ++i)
                nag = std::min<long long>(nag * 10 + (text[i].unicode() - u'0'), INT_MAX);
            if (!game->AddTokenNag(tag, game->GetLastTokenIndex(tag), static_cast<int>(nag)))
                Error(false);
            return;
        }
        break;
    case u'=':
        if (text.size() > 1) {
            if (!game->SetLastTokenNoteRef(tag, text.sliced(1)))
                Error(false);
            return;
        }
        break;
    case u'?': {
        // A lone "?" that ends the section stands for the cards not given.
        const qsizetype start = m_lex.TokenStart();
        const bool spaceBefore = start == 0 || CLex::IsSpace(m_lex.Text()[start - 1].unicode());
        if (spaceBefore && m_lex.IsAtSectionEnd()) {
            game->AddToken(tag, QStringLiteral("+"));
            if (text.size() > 1)
                ReadAnnotation(tag, QStringView(text).sliced(1));
        } else {
            ReadAnnotation(tag, text);
        }
        return;
    }
    case u'!':
        ReadAnnotation(tag, text);
        return;
    default:
        break;
    }
    game->AddToken(tag, text);
}

void CPBNReader::ReadAnnotation(int tag, QStringView text)
{
    qsizetype length = 0;
    while (length < text.size() && length < 2 && (text[length] == u'!' || text[length] == u'?'))
        ++length;
    if (length < text.size())
        Error(false);   // more than a suffix: the suffix is still used

    static constexpr std::array<std::u16string_view, 6> kSuffixes = {u"!", u"?", u"!!", u"??", u"!?", u"?!"};
    const QStringView suffix = text.first(length);
    int position = 0;
    for (std::size_t i = 0; i < kSuffixes.size(); ++i)
        if (suffix == QStringView(kSuffixes[i]))
            position = static_cast<int>(i) + 1;
    if (position == 0) {
        Error(false);
        return;
    }

    CPBNGame* game = m_state.m_pGame;
    if (!game || !game->SetLastTokenSuffix(tag, suffix, tag == TAG_PLAY ? position + 6 : position))
        Error(false);
}

bool CPBNReader::RestMayWait(qsizetype from) const
{
    // A page footer that counts the pages counts them all.
    for (int kind = 0; kind < CPageFooterData::KIND_COUNT; ++kind) {
        for (int position = 0; position < CPageFooterData::POSITION_COUNT; ++position) {
            if (m_doc.m_pageFooter.GetText(kind, position).contains(QLatin1StringView("%N")))
                return false;
        }
    }
    // A "%" line further on (a directive, or one kept as it stands) may
    // change the document's options or the defaults the end of the read
    // sets: the boards read so far are shown only as the whole text shows
    // them. Any "%" first on its line after blanks counts, also inside a
    // commentary.
    const QStringView text = m_lex.Text();
    for (qsizetype at = text.indexOf(u'%', from); at >= 0; at = text.indexOf(u'%', at + 1)) {
        qsizetype before = at;
        while (before > 0 && (text[before - 1] == u' ' || text[before - 1] == u'\t'))
            --before;
        if (before == 0 || text[before - 1] == u'\n' || text[before - 1] == u'\r')
            return false;
    }
    return true;
}

void CPBNReader::ApplyEndOfRead(bool readToEnd)
{
    const std::uint32_t seen = m_state.m_dwSeen;
    if (readToEnd) {
        if ((seen & SEEN_CENTER) && !(seen & SEEN_FLOAT))
            m_doc.m_dwOptions &= ~QVO_FLOAT;
        if (m_nMode == PBN_READ_FILE || m_nMode == PBN_READ_OLE_STREAM) {
            if (!(seen & SEEN_JUSTIFY_TEXT))
                m_doc.m_dwOptions &= ~QVO_JUSTIFY;
            if (!(seen & SEEN_SHOW_HCP))
                m_doc.m_dwOptions &= ~QVO_SHOWHCP;
            if ((seen & SEEN_CENTER) && !(seen & SEEN_ALL_PREFORMATTED))
                m_doc.m_dwOptions |= QVO_PREALL;
            if (!(seen & SEEN_SHOW_VALUES)) {
                m_doc.m_nShowBoardLabels = 2;
                m_doc.m_nShowCardTable = 2;
            }
            if (!(seen & SEEN_TITLE))
                m_doc.TitlesFromFirstBoard();
        }
    }
    if (seen & SEEN_TITLE_BOX_TEXT)
        m_doc.m_strTitleBoxText = m_state.m_strTitleBoxText;
    if (seen & SEEN_LAST_PAGE_TEXT)
        m_doc.m_strLastPageText = m_state.m_strLastPageText;
    // The saved page layout follows what the directives set.
    if (m_nMode != PBN_READ_INSERT && m_nMode != PBN_READ_SECONDARY)
        m_doc.SavePageLayouts();
    if (m_nMode != PBN_READ_LAYOUT && m_nMode != PBN_READ_SECONDARY)
        m_doc.RefillBoardCombo();
}

} // namespace

// A file's read stopped after its first boards: the reader as it stood, to
// go on from there.
struct CPendingPbnRead
{
    CPendingPbnRead(CQuorvelDoc& doc, QStringView text, const QString* kept)
        : lex(CLex::modePbn, text), reader(doc, lex, PBN_READ_FILE, state)
    {
        reader.HoldCommentaryIn(kept);
    }

    CLex lex;
    CPBNReaderState state;
    CPBNReader reader;
};

void CPendingPbnReadDelete::operator()(CPendingPbnRead* read) const
{
    delete read;
}

int CQuorvelDoc::ReadPbn(QStringView text, int* insertAt, int mode, int* boardsFollow, const QString* kept)
{
    if (boardsFollow)
        *boardsFollow = 1;
    if (m_nFirstBoards > 0 && mode == PBN_READ_FILE && !insertAt && kept) {
        // The first boards now; the rest when FinishPendingRead is called.
        std::unique_ptr<CPendingPbnRead, CPendingPbnReadDelete> pending(new CPendingPbnRead(*this, text, kept));
        pending->reader.StopAfterBoards(m_nFirstBoards);
        const CReadArena::CScope arena(text.size());
        const int boards = pending->reader.Read(insertAt, boardsFollow);
        if (pending->reader.Paused())
            m_pPendingRead = std::move(pending);
        return boards;
    }
    CLex lex(CLex::modePbn, text);
    CPBNReaderState state;
    CPBNReader reader(*this, lex, mode, state);
    reader.HoldCommentaryIn(kept);
    const CReadArena::CScope arena(text.size());
    return reader.Read(insertAt, boardsFollow);
}

void CQuorvelDoc::ReadRestOfPbn()
{
    const std::unique_ptr<CPendingPbnRead, CPendingPbnReadDelete> pending = std::move(m_pPendingRead);
    const CReadArena::CScope arena(pending->lex.Text().size() - pending->lex.Position());
    pending->reader.ReadOn(nullptr, nullptr);
}

int CQuorvelDoc::ReadPbnPieces(QString first, CFileTextPieces& pieces)
{
    CLex lex(CLex::modePbn);
    CPBNReaderState state;
    CPBNReader reader(*this, lex, PBN_READ_FILE, state);
    const CReadArena::CScope arena;
    return reader.ReadPieces(std::move(first), pieces);
}

int CQuorvelDoc::ReadSectionTokens(int tag, CPBNGame* game, CLex& lex, int mode)
{
    CPBNReaderState state;
    state.m_pGame = game;
    CPBNReader reader(*this, lex, mode, state);
    return reader.ReadSection(tag, false, true);
}

void CQuorvelDoc::ParsePbnFragment(int tag, CPBNGame* game, QStringView text)
{
    CLex lex(CLex::modePbn, text);
    ReadSectionTokens(tag, game, lex, PBN_READ_FRAGMENT);
}

void CQuorvelDoc::ReadAnnotation(int tag, CPBNGame* game, QStringView text)
{
    CLex lex(CLex::modePbn, QStringView());
    CPBNReaderState state;
    state.m_pGame = game;
    CPBNReader reader(*this, lex, PBN_READ_FRAGMENT, state);
    reader.ReadAnnotation(tag, text);
}

void CQuorvelDoc::ReportParseError()
{
    if (m_dwDocFlags & DF_PARSE_ALERTS)
        CReporter::Current().MessageBox(QStringLiteral("PBN Parse Error"), MB_OK | MB_ICONWARNING);
}

void CQuorvelDoc::ParseGameFlags(CPBNGame& game, int mode, CPBNReaderState* state)
{
    static const QString kLegacyPrefix = QStringLiteral("Quorvel; Views=");
    bool gaveFlags = false;

    // 1. The QVFlags tag, or the flags a "##" value of an earlier board
    // passes on.
    if (game.IsTagPresent(TAG_QVFLAGS) || (state && state->m_bFlagsInherited)) {
        const QString value = game.GetTagValue(TAG_QVFLAGS);
        if (value != u"#" && value.startsWith(u"##") && state)
            state->m_bFlagsInherited = true;
        const bool fromPrevious = value == u"#" || (state && state->m_bFlagsInherited);
        std::uint32_t flags = fromPrevious && state ? state->m_dwPrevFlags : game.m_dwFlags;
        ParseHexFlags(WithoutHashes(value), flags);
        if (value.startsWith(u'#')) {
            // Kept without its marks, as the board's own value.
            CPBNTag* tag = game.GetTagRecord(TAG_QVFLAGS);
            tag->m_strValue = WithoutHashes(value).toString();
            tag->m_dwFlags &= ~TF_PRESENT;
        }
        game.m_dwFlags = flags;
        if (state)
            state->m_dwPrevFlags = flags;
        gaveFlags = true;
        // An undo snapshot names the item the board had: the board takes it
        // back from the spare list, only this document's. The name is not
        // part of the board's flags.
        static const QString kItemMark = QStringLiteral("; ServerItem=");
        const qsizetype mark = value.indexOf(kItemMark);
        if (mark >= 0) {
            if (mode == PBN_READ_SNAPSHOT) {
                bool ok = false;
                const std::uint32_t id = QStringView(value).sliced(mark + kItemMark.size()).trimmed().toUInt(&ok, 16);
                if (ok)
                    game.ReclaimServerItem(CPBNGame::FindSpareServerItem(id, this));
            }
            CPBNTag* tag = game.GetTagRecord(TAG_QVFLAGS);
            tag->m_strValue = tag->m_strValue.View().left(mark).toString();
        }
    } else if (game.GetTagValue(TAG_APPLICATION).startsWith(kLegacyPrefix)) {
        // 2. The older form inside the Application tag.
        CPBNTag* tag = game.GetTagRecord(TAG_APPLICATION);
        const QStringView rest = QStringView(tag->m_strValue).sliced(kLegacyPrefix.size());
        std::uint32_t flags = game.m_dwFlags;
        if (rest.size() == 3 && std::all_of(rest.begin(), rest.end(), [](QChar ch) { return ch == u'0' || ch == u'1'; })) {
            flags &= ~std::uint32_t(QVF_SHOW_PLAY | QVF_SHOW_RESULTS | QVF_SHOW_FINAL_COMMENTARY);
            for (int k = 0; k < 3; ++k)
                if (rest[k] != u'0')
                    flags |= 1u << k;
            gaveFlags = true;
        } else {
            gaveFlags = ParseHexFlags(rest, flags);
        }
        tag->m_strValue.clear();
        tag->m_dwFlags &= ~TF_PRESENT;
        game.m_dwFlags = flags;
    }

    // 3. Without stored flags, each commentary section that has text shows.
    // A board the reader attached no commentary to has none to look for.
    if (!gaveFlags && (!state || state->m_bCommentarySeen)) {
        static constexpr std::uint32_t kGroupBits[4] = {QVF_SHOW_EVENT_COMMENTARY, QVF_SHOW_DIAGRAM_COMMENTARY,
                                                        QVF_SHOW_AUCTION_COMMENTARY, QVF_SHOW_FINAL_COMMENTARY};
        for (int group = 0; group < 4; ++group)
            if (game.HasGroupCommentary(group))
                game.m_dwFlags |= kGroupBits[group];
    }

    // 5. A Declarer without a Contract is dropped; a board read from a file
    // counts as changed, a board made by a command as made by it.
    if (mode == PBN_READ_FILE || mode == PBN_READ_OLE_STREAM) {
        if (game.GetTagValue(TAG_CONTRACT).isEmpty() && !game.GetTagValue(TAG_DECLARER).isEmpty())
            game.SetTagValue(TAG_DECLARER, QString(), false);
        game.m_dwFlags |= QVF_MODIFIED;
    } else if (mode == PBN_READ_COMMAND) {
        game.m_dwFlags &= ~std::uint32_t(QVF_MODIFIED);
        game.m_dwFlags |= QVF_MADE_BY_COMMAND;
    }

    // 6. The optimum result table follows from the double-dummy tricks. The
    // value is looked at where it is held: a string of it is made only when
    // the table is to be made.
    const CPBNTag* tricks = std::as_const(game).GetTagRecord(TAG_DOUBLEDUMMYTRICKS);
    if (tricks && !tricks->m_strValue.isEmpty() && !game.HasTagContent(TAG_OPTIMUMRESULTTABLE)) {
        CDDA table;
        if (table.ParseTricks(game.GetTagValue(TAG_DOUBLEDUMMYTRICKS)))
            table.WriteOptimumResultTable(game);
    }

    // 7. The legacy PipNoHide directive.
    if (state && state->m_nPipNoHide != 0) {
        game.m_dwFlags &= ~std::uint32_t(0x10000);
        game.m_dwFlags |= 0x20000;
    }

    // 8. The play state follows the Play section. A board that has no play
    // state yet gets it parsed when it is first asked for.
    if (!(game.m_dwState & GS_PLAY_PARSED)) {
        if (game.m_pPlayState)
            game.ReparsePlay();
        else
            game.m_dwState |= GS_PLAY_PARSED;
    }
}
