// The PBN writer: the header, then each board with its tags in a fixed order,
// their commentary, sections, tables and notes. A document goes out in
// Windows-1252 when every character fits, else whole again in UTF-8.

#include "document/PBNWriter.h"

#include "document/QuorvelDoc.h"
#include "document/TagInheritance.h"
#include "model/BoardItem.h"
#include "model/PBNTable.h"
#include "model/ReadArena.h"
#include "platform/CodePage.h"

#include <utility>
#include <QtCore/QLocale>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr std::u16string_view kCrLf(u"\r\n");

// A board's text is put together in a plain UTF-16 buffer, which appends
// small pieces at a fraction of the cost of a QString, and handed to the
// store as one string.
using CBuffer = std::u16string;

void Append(CBuffer& out, QStringView text)
{
    out.append(text.utf16(), std::size_t(text.size()));
}

// The characters of boards the document writer hands to the store at once.
constexpr std::size_t kDocumentChunk = 1 << 15;

// The most room a board's buffer keeps between boards, in characters.
constexpr std::size_t kKeptBufferSize = 1 << 16;

// A commentary this long (in characters) goes to the output from where the
// board keeps it, not through the board's buffer: copying megabytes into
// the buffer costs more than writing them (fresh memory, copied twice).
constexpr qsizetype kLongCommentary = qsizetype(1) << 15;

// Takes the board's buffer and then a long text after it to the output,
// leaving the buffer empty. Null where the buffer is the whole output.
using CPassLong = std::function<void(QStringView)>;

// Writes a long text in pieces of at most kDocumentChunk characters, never
// parting a surrogate pair: each piece is encoded on its own, and a pair cut
// in two would turn into two replacement characters.
template <class Write>
void WriteInPieces(QStringView text, Write write)
{
    while (!text.isEmpty()) {
        qsizetype n = std::min<qsizetype>(text.size(), qsizetype(kDocumentChunk));
        if (n < text.size() && text[n - 1].isHighSurrogate())
            --n;
        write(text.first(n));
        text = text.sliced(n);
    }
}

// The smallest buffer reserved for a document (1862 characters loaded + 10 %).
constexpr int kMinReserve = 2048;
constexpr int kReserveThreshold = 1862;

// Whether the text is the value in lower-case hexadecimal, as
// QString::number(value, 16) writes it.
bool IsHexText(QStringView text, std::uint32_t value)
{
    char16_t digits[8];
    qsizetype n = 0;
    do {
        const unsigned digit = value & 0xFu;
        digits[n++] = char16_t(digit < 10 ? u'0' + digit : u'a' + (digit - 10));
        value >>= 4;
    } while (value != 0);
    if (text.size() != n)
        return false;
    for (qsizetype i = 0; i < n; ++i)
        if (text[i] != QChar(digits[n - 1 - i]))
            return false;
    return true;
}

// The known tags' names as QStrings, built once.
const QString& KnownTagName(int i)
{
    static const auto names = [] {
        std::array<QString, TAG_KNOWN_COUNT> list;
        for (int k = 0; k < TAG_KNOWN_COUNT; ++k)
            list[std::size_t(k)] = QString::fromLatin1(g_pbnTagNames[k]);
        return list;
    }();
    return names[std::size_t(i)];
}

// The records of the board being written by tag index, taken in one pass
// over the board's records: a board is written with well over a hundred
// look-ups of its tags. Reads as the read-only GetTagRecord does: a tag
// without a record gives an empty record, an index beyond the tags null.
class CBoardRecords
{
public:
    void Take(const CPBNGame& game)
    {
        m_records.assign(std::size_t(game.GetTagCount()), &kEmpty);
        m_comment = &kEmpty;
        game.ForEachTagRecord([this](int i, const CPBNTag& tag) {
            if (i == TAG_COMMENT) {
                if (m_comment == &kEmpty)
                    m_comment = &tag;
            } else if (i >= 0 && std::size_t(i) < m_records.size() && m_records[std::size_t(i)] == &kEmpty) {
                m_records[std::size_t(i)] = &tag;
            }
        });
    }
    const CPBNTag* operator()(int i) const
    {
        if (i == TAG_COMMENT)
            return m_comment;
        return i >= 0 && std::size_t(i) < m_records.size() ? m_records[std::size_t(i)] : nullptr;
    }
    int Count() const { return int(m_records.size()); }

private:
    static const CPBNTag kEmpty;
    std::vector<const CPBNTag*> m_records;
    const CPBNTag* m_comment = &kEmpty;
};

const CPBNTag CBoardRecords::kEmpty;

QString TagName(const CBoardRecords& records, int i)
{
    if (i < TAG_KNOWN_COUNT)
        return KnownTagName(i);
    const CPBNTag* tag = records(i);
    return tag ? tag->m_strName : QString();
}

// Tag names sort as the bytes of their Windows-1252 form, so capitals come
// before lower case; a character outside 1252 sorts after every byte.
int SortKey(QChar ch)
{
    const int byte = Cp1252FromChar(ch.unicode());
    return byte >= 0 ? byte : 0x100 + ch.unicode();
}

bool NameLess(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const int ka = SortKey(a[i]);
        const int kb = SortKey(b[i]);
        if (ka != kb)
            return ka < kb;
    }
    return a.size() < b.size();
}

bool HasSectionContent(const CPBNTag& tag)
{
    return !tag.m_tokens.empty() || !tag.m_notes.empty() || !tag.m_strCommentary.isEmpty();
}

// Whether a tag after Result is written: a value, the present mark, or
// anything attached to it (a tag that holds cells, notes or commentary is
// written even when a command left it unmarked, so nothing is lost).
bool IsWritten(const CBoardRecords& records, int i)
{
    const CPBNTag* tag = records(i);
    if (!tag)
        return false;
    return !tag->m_strValue.isEmpty() || (tag->m_dwFlags & TF_PRESENT) || HasSectionContent(*tag);
}

// Hands the buffer's text to the store and empties the buffer.
void PassToStore(CTextStore& store, CBuffer& out)
{
    store.Write(QStringView(out.data(), qsizetype(out.size())));
    out.clear();
}

// A long text for a store that takes the text as it comes (one board or
// one tag: no change of charset midway).
CPassLong PassLongToStore(CTextStore& store, CBuffer& out)
{
    return [&store, &out](QStringView text) {
        PassToStore(store, out);
        WriteInPieces(text, [&store](QStringView piece) { store.Write(piece); });
    };
}

// A commentary as comments, as AppendCommentaryComments writes it. A long
// one that goes out as one comment is handed to passLong (when there is
// one) between its opening and its closing characters.
void AppendCommentary(CBuffer& out, QStringView text, bool lineComment, const CPassLong* passLong)
{
    if (passLong && text.size() >= kLongCommentary) {
        if (!lineComment && FitsInBraces(text)) {
            out += u'{';
            (*passLong)(text);
            out += u'}';
            out += kCrLf;
            return;
        }
        if (lineComment && !text.contains(u'\n') && !text.contains(u'\r')) {
            out += u';';
            (*passLong)(CommentaryView(text, TF_LINE_COMMENT));
            out += kCrLf;
            return;
        }
    }
    AppendCommentaryComments(out, text, lineComment, false);
}

// The text of one tag: its line, commentary, section or table, and notes.
void AppendTag(CBuffer& out, CPBNGame& game, const CBoardRecords& records, int i, int purpose,
               const CPassLong* passLong)
{
    if (i < 0)
        return;
    const CPBNTag* tag = records(i);
    if (i > TAG_RESULT && !IsWritten(records, i))
        return;

    // A value goes out as the record holds it; one worked out here is held
    // in changed.
    QStringView value = tag ? tag->m_strValue.View() : QStringView();
    QString changed;
    if (i == TAG_VULNERABLE) {
        changed = NormalizeVulnerable(value.toString());
        value = changed;
    } else if (i == TAG_OPTIMUMSCORE && !(purpose & (STORE_PURPOSE_UNDO | STORE_PURPOSE_RECOVERY))) {
        // The par score computed from the board's double-dummy table replaces
        // a differing value (stored too, except for the source view). Without
        // a complete table nothing can be computed and the stored value stays.
        // A stored value the board already knows to agree costs nothing.
        if (purpose & STORE_PURPOSE_SOURCE) {
            QString computed;
            changed = game.UpdateOptimumScore(false, &computed) ? computed : game.GetTagValue(TAG_OPTIMUMSCORE);
        } else {
            game.UpdateOptimumScore(true);
            changed = game.GetTagValue(TAG_OPTIMUMSCORE);
        }
        value = changed;
        tag = std::as_const(game).GetTagRecord(i);
        if (value.isEmpty() && (!tag || !HasSectionContent(*tag)))
            return;
    }

    out += u'[';
    if (i < TAG_KNOWN_COUNT)
        Append(out, KnownTagName(i));
    else if (tag)
        Append(out, tag->m_strName);
    out += u" \"";
    Append(out, value);
    out += u"\"]";
    out += kCrLf;
    if (!tag)
        return;

    if (!tag->m_strCommentary.isEmpty()) {
        const QStringView commentary = CommentaryView(tag->m_strCommentary.View(), tag->m_dwFlags);
        if (!commentary.isEmpty())
            AppendCommentary(out, commentary, (tag->m_dwFlags & TF_LINE_COMMENT) != 0, passLong);
    }

    if (!tag->m_tokens.empty()) {
        CPBNTable table;
        table.Attach(&game, i);
        table.FormatInto(out, 0);
    }

    for (const auto& note : tag->m_notes) {
        // "n:" with n not 0 opens a numbered note; any other text is a QVNote.
        qsizetype digits = 0;
        const int number = ParseNoteNumber(note->m_strText, &digits);
        const bool numbered = digits > 0 && number != 0 && digits < note->m_strText.size()
            && note->m_strText[digits] == u':';
        out += numbered ? std::u16string_view(u"[Note \"") : std::u16string_view(u"[QVNote \"");
        Append(out, note->m_strText);
        out += u"\"]";
        out += kCrLf;
    }
}

// The text of a board: the commentary before its first tag, then its tags
// in the written order.
void AppendGameText(CBuffer& out, CPBNGame& game, int purpose, const CPassLong* passLong)
{
    thread_local CBoardRecords boardRecords;
    CBoardRecords& records = boardRecords;
    records.Take(game);

    if (!records(TAG_COMMENT)->m_strCommentary.isEmpty()) {
        const QStringView comment = CommentaryView(records(TAG_COMMENT)->m_strCommentary.View(),
                                                   records(TAG_COMMENT)->m_dwFlags);
        if (!comment.isEmpty())
            AppendCommentary(out, comment, (records(TAG_COMMENT)->m_dwFlags & TF_LINE_COMMENT) != 0, passLong);
    }

    // Notes that stood before any tag of their board have no tag to belong
    // to; the reader keeps them as other tags, and they go back where they
    // read the same.
    const auto isLooseNote = [&records](int i) {
        if (i < TAG_KNOWN_COUNT)
            return false;
        const QString& name = records(i)->m_strName;
        return name == KnownTagName(TAG_NOTE) || name == KnownTagName(TAG_QVNOTE);
    };
    for (int i = TAG_KNOWN_COUNT; i < records.Count(); ++i)
        if (isLooseNote(i))
            AppendTag(out, game, records, i, purpose, passLong);

    // Event to Result, each even when empty, unless a "##" value covers it.
    for (int i = 0; i < TAG_FIXED_COUNT; ++i) {
        const CPBNTag* tag = records(i);
        if (!tag || !(tag->m_dwFlags & TF_OMIT))
            AppendTag(out, game, records, i, purpose, passLong);
    }

    // The tags after Play: plain ones sorted by name, then Auction and Play,
    // then the ones with cells (tables) sorted by name. The sort is stable:
    // other tags may repeat a name and keep their order.
    struct CEntry {
        QString name;
        int index;
    };
    std::vector<CEntry> plain;
    std::vector<CEntry> tables;
    for (int i = TAG_NOTE; i < records.Count(); ++i) {
        const CPBNTag* tag = records(i);
        if (!tag || isLooseNote(i))
            continue;
        if (!tag->m_tokens.empty())
            tables.push_back({TagName(records, i), i});
        else if (IsWritten(records, i))
            plain.push_back({TagName(records, i), i});
    }
    const auto byName = [](const CEntry& a, const CEntry& b) { return NameLess(a.name, b.name); };
    std::stable_sort(plain.begin(), plain.end(), byName);
    std::stable_sort(tables.begin(), tables.end(), byName);

    for (const CEntry& entry : plain)
        AppendTag(out, game, records, entry.index, purpose, passLong);
    AppendTag(out, game, records, TAG_AUCTION, purpose, passLong);
    AppendTag(out, game, records, TAG_PLAY, purpose, passLong);
    for (const CEntry& entry : tables)
        AppendTag(out, game, records, entry.index, purpose, passLong);

}

// The boards as the document writer writes them, a line between boards,
// each board's tag-inheritance marks brought up to date as it comes (a
// board at a time: each board is looked at once while it is at hand).
// begin(i) runs where board i's text begins, end() after it.
template <class Begin, class End>
void AppendBoards(CBuffer& out, const std::vector<std::unique_ptr<CPBNGame>>& games, int purpose,
                  const CPassLong& passLong, Begin begin, End end)
{
    CRepeatPass repeatPass;
    // A board that was never written gets its QVFlags record here: for a
    // large document those records come from the read arena, not one by
    // one from the heap.
    const CReadArena::CScope arena;
    for (std::size_t i = 0; i < games.size(); ++i) {
        if (i > 0)
            out += kCrLf;
        begin(i);
        CPBNGame& game = *games[i];
        repeatPass.Board(game);
        CQuorvelDoc::WriteQVFlags(game, purpose);
        AppendGameText(out, game, purpose, &passLong);
        end();
    }
}

} // namespace

QDateTime CWriterClock::CurrentTime()
{
    const CWriterClock* clock = s_installed.load(std::memory_order_acquire);
    return clock ? clock->Now() : QDateTime::currentDateTime();
}

QString FormatCreatedTime(const QDateTime& time)
{
    const QLocale c = QLocale::c();
    QString text = c.toString(time, QStringLiteral("ddd MMM "));
    // %e pads the day with a blank.
    const int day = time.date().day();
    if (day < 10)
        text += u' ';
    text += QString::number(day);
    text += c.toString(time, QStringLiteral(" HH:mm:ss yyyy"));

    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    text += offset < 0 ? QLatin1StringView(" -") : QLatin1StringView(" +");
    text += QStringLiteral("%1%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
    return text;
}

QString CharsetName(int codePage)
{
    switch (codePage) {
    case CP_UTF8:
        return QStringLiteral("UTF-8");
    case CP_UTF16LE:
        return QStringLiteral("UTF-16");
    default:
        return QStringLiteral("ISO-8859-1");
    }
}

QString NormalizeVulnerable(const QString& value)
{
    static const struct {
        QLatin1StringView name;
        QLatin1StringView written;
    } kNames[] = {
        {QLatin1StringView("none"), QLatin1StringView("None")},
        {QLatin1StringView("ns"), QLatin1StringView("NS")},
        {QLatin1StringView("ew"), QLatin1StringView("EW")},
        {QLatin1StringView("all"), QLatin1StringView("All")},
        {QLatin1StringView("both"), QLatin1StringView("All")},
        {QLatin1StringView("-"), QLatin1StringView("None")},
        {QLatin1StringView("love"), QLatin1StringView("None")},
    };
    for (const auto& entry : kNames) {
        if (value.compare(entry.name, Qt::CaseInsensitive) == 0)
            return value == entry.written ? value : QString(entry.written);
    }
    return value;
}

void CQuorvelDoc::WriteDocumentSafe(CTextStore& store, const QString* recoveryState)
{
    store.EnsureBuffer();
    const bool recovery = recoveryState || (store.GetPurposeFlags() & STORE_PURPOSE_RECOVERY);
    store.SetCodePage(recovery ? CP_UTF8 : CP_ACP);
    try {
        WriteDocument(store, recoveryState);
        return;
    } catch (const CTextStoreException&) {
        if (store.GetCodePage() == CP_UTF8)
            throw;
    }
    // A character does not fit Windows-1252: the whole document again in UTF-8.
    store.Rewind();
    store.SetCodePage(CP_UTF8);
    WriteDocument(store, recoveryState);
}

void CQuorvelDoc::WriteDocument(CTextStore& store, const QString* recoveryState)
{
    // One reservation, from the size of the text last loaded plus 10 %, in
    // the store's bytes: two a character in UTF-16 (an undo snapshot), so
    // that a snapshot of a large document is not copied as its buffer grows.
    const qint64 loaded = m_nLoadedLength;
    const qint64 characters = loaded > kReserveThreshold ? loaded + loaded / 10 : kMinReserve;
    const qint64 reserve = store.GetCodePage() == CP_UTF16LE ? 2 * characters : characters;
    store.OpenMemory(int(std::min<qint64>(reserve, INT_MAX / 2)));

    WriteHeader(store, false, recoveryState, -1);
    const int bodyStart = store.GetCurrentLength();

    // A character that does not fit Windows-1252: in memory, the boards
    // written so far are turned into UTF-8 where they lie, after the header
    // made again for UTF-8, and the writing goes on from the boards that did
    // not fit. Any other target is written again whole (WriteDocumentSafe).
    const auto continueInUtf8 = [&]() {
        CTextStore head;
        head.SetPurposeFlags(store.GetPurposeFlags());
        head.SetCodePage(CP_UTF8);
        head.OpenMemory();
        WriteHeader(head, false, recoveryState, -1);
        head.Close();
        return store.ContinueInUtf8(bodyStart, head);
    };
    // The boards go to the store some at a time, put together in one buffer:
    // a file target then passes them on in large writes.
    const int purpose = store.GetPurposeFlags();
    const auto write = [&](QStringView text) {
        try {
            store.Write(text);
        } catch (const CTextStoreException&) {
            if (!continueInUtf8())
                throw;
            store.Write(text);
        }
    };
    CBuffer out;
    out.reserve(kDocumentChunk + 4096);
    const auto pass = [&]() {
        write(QStringView(out.data(), qsizetype(out.size())));
        out.clear();
    };
    const CPassLong passLong = [&](QStringView text) {
        pass();
        WriteInPieces(text, write);
    };
    AppendBoards(out, m_games, purpose, passLong, [](std::size_t) {}, [&] {
        if (out.size() >= kDocumentChunk)
            pass();
    });
    pass();
    store.Close();
}

namespace {

// The new-PBN text of a large document is written anew after every change,
// and fresh memory of its size costs more than the writing (each page is
// faulted in and cleared). So the text goes into one of two strings kept for
// it, whichever no one else holds now: the window holds the other. A string
// someone still holds is never written over. Only the thread of the windows
// writes the new-PBN text.
QString& NewPbnTarget()
{
    static QString texts[2];
    for (QString& text : texts) {
        if (text.isNull() || text.isDetached())
            return text;
    }
    texts[0] = QString();
    return texts[0];
}

} // namespace

QString CQuorvelDoc::GetNewPbnText(std::vector<CGameData>& gameData)
{
    EnsureBoardLabels();
    const CScopedWaitCursor wait(FrameHost(), GetGameCount() > 100);
    constexpr int purpose = STORE_PURPOSE_SOURCE;

    // The header names the code page the document would be written in:
    // Windows-1252 when every character fits it, else UTF-8.
    const auto header = [this](int codePage) {
        CTextStore head;
        head.SetPurposeFlags(purpose);
        head.SetCodePage(CP_UTF16LE);
        head.OpenMemory();
        WriteHeader(head, false, nullptr, codePage);
        head.Close();
        const QByteArray bytes = head.GetBuffer();
        QString text(bytes.size() / 2, Qt::Uninitialized);
        std::memcpy(text.data(), bytes.constData(), std::size_t(text.size()) * 2);
        while (text.endsWith(QChar(0)))
            text.chop(1);
        return text;
    };

    QString& text = NewPbnTarget();
    text.resize(0);     // keeps the room
    const qint64 loaded = m_strLoadedText.size();
    text.reserve(std::max<qsizetype>(text.capacity(), loaded > kReserveThreshold ? loaded + loaded / 10 : kMinReserve));
    const QString ansiHeader = header(CP_ACP);
    text += ansiHeader;
    gameData.clear();
    gameData.reserve(m_games.size());
    // The boards go to the text some at a time, put together in one buffer.
    CBuffer out;
    out.reserve(kDocumentChunk + 4096);
    const auto pass = [&] {
        text.append(reinterpret_cast<const QChar*>(out.data()), qsizetype(out.size()));
        out.clear();
    };
    const CPassLong passLong = [&](QStringView commentary) {
        pass();
        text.append(commentary);
    };
    AppendBoards(out, m_games, purpose, passLong, [&](std::size_t i) {
        CGameData data;
        data.m_nOffset = int(std::min<qint64>(text.size() + qint64(out.size()), INT_MAX));
        data.m_strLabel = m_games[i]->m_strLabel;
        gameData.push_back(std::move(data));
    }, [&] {
        if (out.size() >= kDocumentChunk)
            pass();
    });
    pass();
    if (!FitsCp1252(text)) {
        // The boards stay as written; only the header's charset differs.
        const QString utf8Header = header(CP_UTF8);
        text.replace(0, ansiHeader.size(), utf8Header);
        const qsizetype shift = utf8Header.size() - ansiHeader.size();
        for (CGameData& data : gameData)
            data.m_nOffset = int(std::clamp<qint64>(data.m_nOffset + shift, 0, INT_MAX));
    }
    // A text that shrank a great deal does not keep its old room.
    if (text.capacity() > 2 * text.size() + (qsizetype(1) << 20))
        text.squeeze();
    return text;
}

namespace {

// Text in the bytes a recovery store writes for it, without the store's
// terminator.
QByteArray RecoveryBytes(QStringView text, const std::function<void(CTextStore&)>& write = {})
{
    CTextStore store;
    store.SetPurposeFlags(STORE_PURPOSE_RECOVERY);
    store.SetCodePage(CP_UTF8);
    store.OpenMemory();
    if (write)
        write(store);
    else
        store.Write(text);
    store.Close();
    QByteArray bytes = store.GetBuffer();
    bytes.chop(1);
    return bytes;
}

} // namespace

void CRecoveryTexts::UpdateMarks(CQuorvelDoc& doc)
{
    // The marks the writer brings up to date as it goes, first for every
    // board: a board whose marks change is then named in the journal.
    {
        CRepeatPass repeatPass;
        const CReadArena::CScope arena;
        for (const auto& game : doc.m_games.Games()) {
            repeatPass.Board(*game);
            CQuorvelDoc::WriteQVFlags(*game, STORE_PURPOSE_RECOVERY);
        }
    }
    Follow();
}

QByteArray CRecoveryTexts::Format(CPBNGame& game)
{
    CBuffer out;
    const CPassLong passLong = [&out](QStringView text) { Append(out, text); };
    AppendGameText(out, game, STORE_PURPOSE_RECOVERY, &passLong);
    ++m_nFormatted;
    return RecoveryBytes(QStringView(out.data(), qsizetype(out.size())));
}

QByteArrayList CRecoveryTexts::Write(CQuorvelDoc& doc, const QString& recoveryState)
{
    const auto& games = doc.m_games.Games();
    UpdateMarks(doc);

    QByteArrayList pieces;
    pieces.reserve(qsizetype(2 * games.size() + 2));
    pieces.append(RecoveryBytes({}, [&](CTextStore& store) { doc.WriteHeader(store, false, &recoveryState, -1); }));
    const QByteArray lineBreak("\r\n");
    std::unordered_map<const CPBNGame*, QByteArray> texts;
    texts.reserve(games.size());
    m_nFormatted = 0;
    for (std::size_t i = 0; i < games.size(); ++i) {
        CPBNGame& game = *games[i];
        if (i > 0)
            pieces.append(lineBreak);
        const auto found = m_changed.contains(&game) ? m_texts.end() : m_texts.find(&game);
        QByteArray text = found != m_texts.end() ? found->second : Format(game);
        pieces.append(text);
        texts.emplace(&game, std::move(text));
    }
    // A memory store's bytes end with its terminator.
    pieces.append(QByteArray(1, '\0'));
    m_texts.swap(texts);
    // The formatting may take records of the boards it formats: those
    // changes are in the texts.
    m_changed.clear();
    m_nEpoch = CPBNGame::TagEpoch();
    return pieces;
}

bool CRecoveryTexts::Prepare(CQuorvelDoc& doc, int count)
{
    UpdateMarks(doc);
    if (m_nEpoch == 0) {
        // Texts made from here on are followed from here on.
        m_texts.clear();
        m_changed.clear();
        m_nEpoch = CPBNGame::TagEpoch();
    }
    m_nFormatted = 0;
    bool complete = true;
    for (const auto& game : doc.m_games.Games()) {
        const bool changed = m_changed.contains(game.get());
        if (!changed && m_texts.contains(game.get()))
            continue;
        if (count-- <= 0) {
            complete = false;
            break;
        }
        m_texts.insert_or_assign(game.get(), Format(*game));
        if (changed)
            m_changed.erase(game.get());
    }
    // As in Write: what the formatting itself took is in the texts.
    m_nEpoch = CPBNGame::TagEpoch();
    return complete;
}

void CRecoveryTexts::Follow()
{
    if (m_nEpoch == 0)
        return;
    const std::uint64_t now = CPBNGame::TagEpoch();
    bool complete = now - m_nEpoch <= CPBNGame::kTagJournal;
    for (std::uint64_t epoch = m_nEpoch + 1; complete && epoch <= now; ++epoch) {
        CPBNGame::CTagChange change;
        complete = CPBNGame::TagChangeAt(epoch, change);
        if (complete)
            m_changed.insert(change.game);
    }
    m_nEpoch = now;
    if (!complete) {
        // Forgotten changes: no text can be trusted.
        m_texts.clear();
        m_changed.clear();
        m_nEpoch = 0;
    }
}

void CQuorvelDoc::WriteGame(CTextStore& store, CPBNGame& game, bool runRepeatPass)
{
    if (runRepeatPass)
        RunRepeatPass(&game);
    const int purpose = store.GetPurposeFlags();
    WriteQVFlags(game, purpose);

    // One buffer for every board, kept with its room: a board's text is put
    // together in it and handed to the store from there.
    thread_local CBuffer buffer;
    CBuffer& out = buffer;
    out.clear();
    out.reserve(4096);
    const CPassLong passLong = PassLongToStore(store, out);
    AppendGameText(out, game, purpose, &passLong);
    PassToStore(store, out);
    // The room of an unusually large board is not kept.
    if (out.capacity() > kKeptBufferSize)
        CBuffer().swap(out);
}

void CQuorvelDoc::WriteTag(CTextStore& store, CPBNGame& game, int tag)
{
    CBuffer out;
    CBoardRecords records;
    records.Take(game);
    const CPassLong passLong = PassLongToStore(store, out);
    AppendTag(out, game, records, tag, store.GetPurposeFlags(), &passLong);
    PassToStore(store, out);
}

void CQuorvelDoc::WriteQVFlags(CPBNGame& game, int storeFlags)
{
    std::uint32_t flags = game.m_dwFlags;
    // The made-by-command and modified bits describe this session only; an
    // undo snapshot and a recovery copy keep them.
    if (!(storeFlags & (STORE_PURPOSE_UNDO | STORE_PURPOSE_RECOVERY)))
        flags &= ~std::uint32_t(QVF_MADE_BY_COMMAND | QVF_MODIFIED);
    // An undo step names the board's item, so that undoing gives the board
    // its item back (the reader takes it from the spare list).
    const CBoardItem* item = (storeFlags & STORE_PURPOSE_UNDO) ? game.GetServerItem() : nullptr;
    // A board written before holds the value already.
    const CPBNTag* tag = std::as_const(game).GetTagRecord(TAG_QVFLAGS);
    if (!item && tag && (tag->m_dwFlags & TF_PRESENT) && IsHexText(tag->m_strValue, flags))
        return;
    const std::uint32_t modified = game.m_dwFlags & QVF_MODIFIED;
    QString value = QString::number(flags, 16);
    if (item)
        value += QStringLiteral("; ServerItem=") + QString::number(item->GetId(), 16);
    game.SetTagValue(TAG_QVFLAGS, value, true);
    game.m_dwFlags = (game.m_dwFlags & ~std::uint32_t(QVF_MODIFIED)) | modified;
}
