/*
 * Checks words against a word list, suggests replacements and finds words by prefix. An entry of
 * m_words points at text kept elsewhere, and an open-addressed hash table leads from a word to its
 * index there; removal only marks the entry, so indices stay valid. LoadText fills array and table
 * in bulk, AddWord one word at a time, and SortWords brings m_sorted up to date when a prefix
 * search needs it. User words are merged after the dictionary, with a flag for those it already
 * held, so that changes to the list leave the dictionary's own words in place.
 */
#include "editing/SpellCheck.h"

#include "platform/CodePage.h"
#include "platform/PathFunctions.h"
#include "platform/WordOrder.h"
#include "platform/ZipFile.h"

#include <QtCore/QChar>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace {

inline char16_t Fold(char16_t ch)
{
    return FoldWordChar(ch);
}

bool HasSpace(QStringView word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isSpace(); });
}

// FNV-1a over the UTF-16 units, 64 bits folded to 32.
constexpr std::uint64_t kHashStart = 0xCBF29CE484222325ull;
constexpr std::uint64_t kHashPrime = 0x100000001B3ull;
// The high half is mixed in because the table uses both ends of the 32 bits: the low ones choose
// the slot, the high ones serve as the tag in it.
inline std::uint32_t FinishHash(std::uint64_t h)
{
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

QString NotAWordListText(const QString& source)
{
    return QStringLiteral("Word list is not a list of words, one a line: %1").arg(source);
}

constexpr std::uint32_t kInitialSlots = 1u << 18;   // the shipped dictionary's 104,334 words at 40 %
constexpr int kInitialIndexBits = 18;

} // namespace

// The order matters: InitClasses makes the table that every lookup probes, and the dictionary must
// be in before the user words so that the merge can tell which of them it already has. A
// dictionary that fails to load leaves m_strError set, and the user words are merged all the same.
CSpellCheck::CSpellCheck(const QString& archivePath, bool noUserInterface) : m_bNoUserInterface(noUserInterface)
{
    InitClasses();
    LoadDictionary(archivePath);
    MergeUserWords();
}

// Works on the given text alone: with m_bUserWords false, GetWordList returns null and no user
// list is loaded or changed.
CSpellCheck::CSpellCheck(CTextOnly, QByteArrayView text) : m_bUserWords(false)
{
    InitClasses();
    if (!LoadText(text))
        m_strError = NotAWordListText(QStringLiteral("(text)"));
    SortWords();
}

CSpellCheck::~CSpellCheck() = default;

namespace {
// Blocks from this size on are mapped with their pages present.
constexpr std::size_t kMappedBlock = 64 * 1024;
} // namespace

// Throws std::bad_alloc instead of returning null. The size alone decides between heap and
// mapping, so FreeBlock must be given the same byte count. At least one byte is requested from the
// heap, since malloc(0) may return null, which would pass for a failure here.
void* CSpellCheck::AllocateBlock(std::size_t bytes)
{
    if (bytes < kMappedBlock) {
        if (void* data = std::malloc(std::max<std::size_t>(bytes, 1)))
            return data;
        throw std::bad_alloc();
    }
    void* data = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (data == MAP_FAILED)
        throw std::bad_alloc();
    return data;
}

void CSpellCheck::FreeBlock(void* data, std::size_t bytes)
{
    if (!data)
        return;
    if (bytes < kMappedBlock)
        std::free(data);
    else
        ::munmap(data, bytes);
}

CSpellCheck::CPageBlock::CPageBlock(std::size_t bytes) : m_nBytes(bytes)
{
    // Small blocks come from the heap, which does not clear them.
    m_pData = AllocateBlock(bytes);
    // Anonymous mappings start out zeroed, so only heap blocks are cleared. The hash table depends
    // on this: a slot of 0 means empty.
    if (bytes < kMappedBlock)
        std::memset(m_pData, 0, bytes);
}

CSpellCheck::CPageBlock::~CPageBlock()
{
    FreeBlock(m_pData, m_nBytes);
}

// The memory changes owner without moving, so pointers into the block stay valid. The source is
// left with null and 0, and its destructor then frees nothing.
CSpellCheck::CPageBlock::CPageBlock(CPageBlock&& other) noexcept
    : m_pData(std::exchange(other.m_pData, nullptr)), m_nBytes(std::exchange(other.m_nBytes, 0))
{
}

CSpellCheck::CPageBlock& CSpellCheck::CPageBlock::operator=(CPageBlock&& other) noexcept
{
    if (this != &other) {
        // The block held so far is released with its own size before the new one is taken over;
        // the test above keeps a self-assignment from freeing the data it is about to keep.
        FreeBlock(m_pData, m_nBytes);
        m_pData = std::exchange(other.m_pData, nullptr);
        m_nBytes = std::exchange(other.m_nBytes, 0);
    }
    return *this;
}

QString CSpellCheck::DefaultArchivePath()
{
    const QString found = GetProgramDataPath(u"Wordlist.zip");
    if (!found.isEmpty())
        return found;
    // Named in the message when it is missing.
    QString path = GetModuleDirectory();
    PathAppendCS(path, u"Wordlist.zip");
    return path;
}

// Gives the characters from 32 to 255 their class by Unicode category; one that is neither letter
// nor digit gets 0 and joins the alphabet only once a word contains it. Also makes the first,
// empty table.
void CSpellCheck::InitClasses()
{
    for (int c = 32; c < 256; ++c) {
        const QChar ch(c);
        m_classes[c] = ch.isUpper() ? CLASS_UPPER : ch.isLower() ? CLASS_LOWER : ch.isDigit() ? CLASS_DIGIT : 0;
    }
    NewTable(kInitialSlots, kInitialIndexBits);
}

// Failures are reported through m_strError only; the object stays usable with whatever words it
// has.
void CSpellCheck::LoadDictionary(const QString& archivePath)
{
    // Read as a regular file only: a FIFO in its place would hold the loader
    // (and the exit that waits for it) for ever.
    const CRegularFile file = ReadRegularFile(archivePath, CZipFile::kMaxArchiveSize);
    if (file.result == CRegularFile::READ_NOT_REGULAR) {
        m_strError = QStringLiteral("Word list is not a regular file: %1").arg(archivePath);
        return;
    }
    // A file that could not be read and an archive that could not be unpacked both end as nullopt
    // and share one message.
    const std::optional<QByteArray> bytes =
        file.result == CRegularFile::READ_OK ? CZipFile::ReadFirstEntryData(file.bytes) : std::nullopt;
    if (!bytes) {
        m_strError = QStringLiteral("Word list not found or could not be unzipped: %1").arg(archivePath);
        return;
    }
    if (!LoadText(*bytes))
        m_strError = NotAWordListText(archivePath);
}

// Returns false only for a text with too many empty lines, before any word is taken. Unsuitable
// single lines are skipped and the rest is loaded, so true may come with m_strError set by a line
// containing white space.
bool CSpellCheck::LoadText(QByteArrayView bytes)
{
    // One pass over the bytes: each line is checked for white space and its
    // end found, then decoded into the current text block, hashed as it goes;
    // a byte whose character has no class yet is noted, and classed when its
    // line is taken as a word. The words are kept a batch at a time: a batch
    // joins the table with its repeated words dropped and its text closed up,
    // so that memory follows the words kept, not the bytes read.
    enum : std::uint8_t { KIND_LINE_END = 1, KIND_SPACE = 2 };
    std::array<char16_t, 256> decode{};
    std::array<std::uint8_t, 256> kind{};
    std::array<bool, 256> classed{};
    for (int b = 0; b < 256; ++b) {
        const char16_t ch = Cp1252ToChar(static_cast<unsigned char>(b));
        decode[static_cast<std::size_t>(b)] = ch;
        kind[static_cast<std::size_t>(b)] = ch == u'\r' || ch == u'\n' ? KIND_LINE_END : QChar(ch).isSpace() ? KIND_SPACE : 0;
        classed[static_cast<std::size_t>(b)] = GetCharClass(ch) != 0;
    }
    const qsizetype size = bytes.size();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());

    // A word list has a word on most lines: a text with more empty lines
    // (a CR LF pair ends one line) than lines of text is refused.
    std::size_t textLines = 0;
    std::size_t textBytes = 0;
    {
        std::size_t emptyLines = 0;
        qsizetype lineStart = 0;
        // The loop runs one step past the end so that a last line without a line end counts too.
        // In "a\r\n\r\nb" the first "\n" belongs to its "\r" and is not counted, the second "\r"
        // is an empty line, and b is found at the end: two lines of text against one empty line,
        // which is accepted.
        for (qsizetype at = 0; at <= size; ++at) {
            if (at < size && kind[in[at]] != KIND_LINE_END)
                continue;
            if (at > lineStart) {
                ++textLines;
                textBytes += static_cast<std::size_t>(at - lineStart);
            } else if (at < size && !(in[at] == '\n' && at > 0 && in[at - 1] == '\r')) {
                ++emptyLines;
            }
            lineStart = at + 1;
        }
        if (emptyLines > textLines)
            return false;
    }

    // The word array and the table are made for the lines of text at once,
    // up to a bound: beyond it they grow with the words kept.
    constexpr std::size_t kReservedWords = std::size_t(1) << 19;
    const std::size_t firstWord = m_words.size();
    const std::size_t expected = std::min(textLines, kReservedWords);
    m_words.reserve(firstWord + expected);
    if (!TableHasRoom(expected))
        GrowTable(expected);

    // Text blocks: the first for all the text when it is small, the others
    // of a fixed size (or one long word).
    constexpr std::size_t kBlockChars = std::size_t(1) << 20;
    char16_t* block = nullptr;
    std::size_t blockUsed = 0;
    std::size_t blockSize = 0;
    // Sizes are in characters, and a byte of Windows-1252 makes one character, so textBytes is
    // enough for the whole text. A text of 300,000 bytes gets one block of 300,000 characters; a
    // larger one than 1,048,576 gets several blocks.
    auto newBlock = [&](std::size_t atLeast) {
        blockSize = std::max(atLeast, std::min(textBytes, kBlockChars));
        block = static_cast<char16_t*>(m_textBlocks.emplace_back(blockSize * sizeof(char16_t)).Data());
        blockUsed = 0;
    };

    // The words arrive in prefix-search order when the archive was made so;
    // then no sort is needed.
    bool inOrder = m_words.empty();
    constexpr std::size_t kBatch = 4096;
    std::vector<CWord> batch;
    batch.reserve(std::min(textLines, kBatch));
    std::size_t batchStart = 0;     // in the current block
    // Moves the batch into the word array and the table. Room for the whole batch is made first,
    // so the table cannot be replaced inside the loop and mask stays right. Since each word is
    // inserted before the next is looked up, repeats within the batch are dropped as well.
    auto keepBatch = [&] {
        if (!TableHasRoom(batch.size()))
            GrowTable(batch.size());
        // The slots the words go to lie far apart: each is fetched some
        // words ahead of its use.
        constexpr std::size_t kAhead = 16;
        const std::uint32_t mask = m_nSlots - 1;
        char16_t* to = block + batchStart;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            if (i + kAhead < batch.size())
                __builtin_prefetch(&m_pSlots[batch[i + kAhead].hash & mask]);
            CWord w = batch[i];
            if (FindIndex(QStringView(w.text, w.length), w.hash) >= 0)
                continue;
            // Dropped words leave gaps, and later words slide down over them. The target is never
            // beyond the source, but the two may overlap, hence memmove. With "cat", "cat", "dog"
            // the third word moves from offset 6 to offset 3.
            if (w.text != to)
                std::memmove(to, w.text, w.length * sizeof(char16_t));
            w.text = to;
            to += w.length;
            // One pair out of order settles it for the whole load; SortWords then does the
            // ordering.
            if (inOrder && m_words.size() > firstWord) {
                const CWord& last = m_words.back();
                inOrder = WordSortsBefore(last.text, last.length, w.text, w.length);
            }
            m_words.push_back(w);
            InsertSlot(static_cast<std::uint32_t>(m_words.size() - 1));
            ++m_nLiveWords;
            m_bUnsorted = true;
        }
        blockUsed = static_cast<std::size_t>(to - block);
        batchStart = blockUsed;
        batch.clear();
    };

    // Holds the number of the line on which a byte was last noted, so a byte goes into unclassed
    // once a line without the array being cleared each time. Lines count from 1, so the initial 0
    // matches none.
    std::array<std::uint32_t, 256> notedOnLine{};
    std::vector<unsigned char> unclassed;
    std::uint32_t line = 0;
    qsizetype at = 0;
    while (at < size) {
        ++line;
        const qsizetype begin = at;
        bool space = false;
        unclassed.clear();
        for (; at < size; ++at) {
            const unsigned char b = in[at];
            if (kind[b]) {
                if (kind[b] == KIND_LINE_END)
                    break;
                space = true;
            }
            if (!classed[b] && notedOnLine[b] != line) {
                notedOnLine[b] = line;
                unclassed.push_back(b);
            }
        }
        const qsizetype end = at;
        if (at < size)
            ++at;
        // (Windows-1252 has no byte-order mark: no byte decodes to U+FEFF.)
        const auto length = static_cast<std::uint32_t>(end - begin);
        // The "\n" of a CR LF pair arrives here as a line of length 0. Lines starting with "//"
        // are passed over before the test for white space, so they may contain spaces.
        if (length == 0 || (length >= 2 && in[begin] == '/' && in[begin + 1] == '/'))
            continue;
        // The word is decoded only for the message. Loading goes on, and a later line of this kind
        // replaces the message.
        if (space) {
            QString word(static_cast<qsizetype>(length), Qt::Uninitialized);
            for (std::uint32_t i = 0; i < length; ++i)
                word[i] = QChar(decode[in[begin + i]]);
            m_strError = QStringLiteral("Dictionary words may not contain spaces: %1").arg(word);
            continue;
        }
        if (length > kMaxWordLength)
            continue;
        // Done only now that the line is accepted: characters of skipped lines must not enter the
        // alphabet from which Suggest builds its candidates. A class that is already set is kept.
        for (const unsigned char b : unclassed) {
            if (!classed[b]) {
                classed[b] = true;
                if (GetCharClass(decode[b]) == 0)
                    SetCharClass(decode[b], CLASS_SEEN);
            }
        }
        // Keeping the batch may close enough gaps to make the word fit after all, hence the second
        // test. A batch must not span two blocks, because keepBatch closes up text within the
        // current one; it is therefore emptied before a new block begins.
        if (!block || blockUsed + length > blockSize) {
            if (!batch.empty())
                keepBatch();
            if (!block || blockUsed + length > blockSize) {
                newBlock(length);
                batchStart = 0;
            }
        }
        char16_t* text = block + blockUsed;
        // Must give the same value as Hash() for the same characters, or later lookups would miss
        // the words loaded here.
        std::uint64_t h = kHashStart;
        for (std::uint32_t i = 0; i < length; ++i) {
            const char16_t ch = decode[in[begin + i]];
            text[i] = ch;
            h = (h ^ ch) * kHashPrime;
        }
        blockUsed += length;
        batch.push_back(CWord{text, length, 0, FinishHash(h)});
        if (batch.size() == kBatch)
            keepBatch();
    }
    if (!batch.empty())
        keepBatch();
    // The array is in order already, so m_sorted is simply 0, 1, 2 and so on, and SortWords has
    // nothing to do until the words change.
    if (inOrder) {
        m_sorted.resize(m_words.size());
        for (std::uint32_t i = 0; i < m_sorted.size(); ++i)
            m_sorted[i] = i;
        m_nSortedWords = m_words.size();
        m_bRemovedSinceSort = false;
        m_bUnsorted = false;
    }
    return true;
}

// ---------------------------------------------------------------- hash set

std::uint32_t CSpellCheck::Hash(QStringView word)
{
    std::uint64_t h = kHashStart;
    for (const QChar c : word)
        h = (h ^ c.unicode()) * kHashPrime;
    return FinishHash(h);
}

int CSpellCheck::FindIndex(QStringView word) const
{
    return FindIndex(word, Hash(word));
}

// Returns the index in m_words, or -1. A slot holds index + 1 in its low bits and the upper bits
// of the hash as a tag above them. With 18 index bits, word 5 is stored as (hash & 0xFFFC0000) |
// 6. A differing tag rules a slot out without touching m_words. The probe ends at an empty slot,
// which exists because the table is kept at most half full.
int CSpellCheck::FindIndex(QStringView word, std::uint32_t hash) const
{
    const std::uint32_t* table = m_pSlots;
    const std::uint32_t mask = m_nSlots - 1;
    const std::uint32_t indexMask = (std::uint32_t(1) << m_nIndexBits) - 1;
    const std::uint32_t tag = hash & ~indexMask;
    const auto length = static_cast<std::uint32_t>(word.size());
    for (std::uint32_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t slot = table[i];
        if (slot == 0)
            return -1;
        if ((slot & ~indexMask) != tag)
            continue;
        const std::uint32_t index = (slot & indexMask) - 1;
        const CWord& w = m_words[index];
        // A tag holds only part of the hash, so the full hash, the length and the text decide.
        // Removed words are stepped over rather than ending the search, since words inserted later
        // may lie behind them.
        if (w.hash == hash && w.length == length && !w.removed
            && std::memcmp(w.text, word.utf16(), length * sizeof(char16_t)) == 0)
            return static_cast<int>(index);
    }
}

// Takes the first empty slot from the hash's own position on, wrapping at the end. It tests
// neither for room nor for a duplicate; callers do both beforehand. The + 1 keeps the entry of
// word 0 from looking empty.
void CSpellCheck::InsertSlot(std::uint32_t index)
{
    const std::uint32_t mask = m_nSlots - 1;
    const std::uint32_t indexMask = (std::uint32_t(1) << m_nIndexBits) - 1;
    const std::uint32_t hash = m_words[index].hash;
    std::uint32_t i = hash & mask;
    while (m_pSlots[i] != 0)
        i = (i + 1) & mask;
    m_pSlots[i] = (hash & ~indexMask) | (index + 1);
    ++m_nUsedSlots;
}

// Leaves the table empty; a caller that has words must insert them again, as GrowTable does. The
// size must be a power of two, because size - 1 serves as the probe mask. The new block is
// allocated before the old one goes, so a failed allocation leaves the old table in use.
void CSpellCheck::NewTable(std::uint32_t size, int indexBits)
{
    m_slotBlock = CPageBlock(std::size_t(size) * sizeof(std::uint32_t));
    m_pSlots = static_cast<std::uint32_t*>(m_slotBlock.Data());
    m_nSlots = size;
    m_nIndexBits = indexBits;
    m_nUsedSlots = 0;
}

// Removed words still count, as they keep their slot and their index. The first table has 262,144
// slots and so takes 131,072 words.
bool CSpellCheck::TableHasRoom(std::size_t moreWords) const
{
    // At most half full; every index + 1 fits its bits.
    return (m_nUsedSlots + moreWords) * 2 <= m_nSlots && m_words.size() + moreWords < (std::size_t(1) << m_nIndexBits);
}

// Rebuilds the table from m_words, whose indices do not change. With 131,072 live words, none
// removed, and one more to come, 131,074 * 2 exceeds 262,144, so the slots double to 524,288;
// 131,073 * 2 no longer lies below 2^18, so the index gets 19 bits.
void CSpellCheck::GrowTable(std::size_t moreWords)
{
    // Removed words leave the table here; it doubles only when the live
    // words need it. The indices get room for as many words again.
    std::size_t size = std::max<std::size_t>(m_nSlots, kInitialSlots);
    while ((static_cast<std::size_t>(m_nLiveWords) + moreWords + 1) * 2 > size)
        size *= 2;
    int indexBits = std::max(m_nIndexBits, kInitialIndexBits);
    while ((m_words.size() + moreWords) * 2 >= (std::size_t(1) << indexBits))
        ++indexBits;
    // Slots are 32 bits wide and share them between index and tag; at this bound two bits are
    // still left for the tag.
    if (size > (std::size_t(1) << 30) || indexBits > 30)
        throw std::bad_alloc();
    NewTable(static_cast<std::uint32_t>(size), indexBits);
    for (std::uint32_t i = 0; i < m_words.size(); ++i) {
        if (!m_words[i].removed)
            InsertSlot(i);
    }
}

// Stores the pointer, not the text: the characters must stay where they are for as long as the
// word is kept. Any character without a class is marked as seen, which brings it into the alphabet
// for suggestions.
bool CSpellCheck::AddWordAt(const char16_t* text, std::uint32_t length)
{
    const QStringView word(text, length);
    if (length == 0 || length > kMaxWordLength || HasSpace(word))
        return false;
    for (const QChar c : word) {
        if (GetCharClass(c.unicode()) == 0)
            SetCharClass(c.unicode(), CLASS_SEEN);
    }
    return AddHashed(text, length, Hash(word));
}

// The hash must be that of the text, as FinishHash leaves it. Room is made before the push, so
// that GrowTable does not insert the new word a first time and InsertSlot a second.
bool CSpellCheck::AddHashed(const char16_t* text, std::uint32_t length, std::uint32_t hash)
{
    if (FindIndex(QStringView(text, length), hash) >= 0)
        return false;
    if (!TableHasRoom(1))
        GrowTable(1);
    m_words.push_back(CWord{text, length, 0, hash});
    InsertSlot(static_cast<std::uint32_t>(m_words.size() - 1));
    ++m_nLiveWords;
    m_bUnsorted = true;
    return true;
}

// Tests the word before copying it, so that a refused word leaves no copy behind. The copy in
// m_copies is what the new entry points to, so it must neither move nor go away while the word is
// in use.
bool CSpellCheck::AddWord(QStringView word)
{
    if (word.isEmpty() || word.size() > kMaxWordLength || HasSpace(word) || FindIndex(word) >= 0)
        return false;
    const std::u16string& copy = m_copies.emplace_back(word.utf16(), static_cast<std::size_t>(word.size()));
    return AddWordAt(copy.data(), static_cast<std::uint32_t>(copy.size()));
}

// Only marks the entry: its slot stays so that probes can pass over it, and its position in
// m_sorted goes with the next SortWords. Adding the same word again makes a new entry.
bool CSpellCheck::RemoveWord(QStringView word)
{
    const int index = FindIndex(word);
    if (index < 0)
        return false;
    m_words[static_cast<std::size_t>(index)].removed = 1;
    --m_nLiveWords;
    m_bRemovedSinceSort = true;
    m_bUnsorted = true;
    return true;
}

// With retry, a word that starts with a capital is looked up a second time with that first letter
// lowered: "Table" is found through "table", while "TABLE" is tried only as itself and as "tABLE".
bool CSpellCheck::Lookup(QStringView word, bool retry) const
{
    if (FindIndex(word) >= 0)
        return true;
    if (!retry || word.isEmpty() || !(GetCharClass(word[0].unicode()) & CLASS_UPPER))
        return false;
    // The lowered copy on the stack for the words of ordinary text.
    std::array<char16_t, 64> buffer;
    QString longWord;
    char16_t* lower = buffer.data();
    if (word.size() > static_cast<qsizetype>(buffer.size())) {
        longWord = word.toString();
        lower = reinterpret_cast<char16_t*>(longWord.data());
    } else {
        std::copy(word.utf16(), word.utf16() + word.size(), lower);
    }
    lower[0] = QChar(lower[0]).toLower().unicode();
    return FindIndex(QStringView(lower, word.size())) >= 0;
}

// ---------------------------------------------------------------- checking

bool CSpellCheck::IsCardHolding(QStringView word)
{
    // Ranks must fall strictly from left to right and each x must come after them. "KJ10x" passes
    // with positions 1, 3 and 4 and one small card; "KK" fails because the position does not rise,
    // "KxQ" because a rank follows an x. Both "10" and "T" stand for the ten, and a holding has 1
    // to 13 cards.
    static constexpr char16_t kRanks[] = u"AKQJT98765432";
    int last = -1;      // index in kRanks of the last rank
    int cards = 0;
    bool smallCards = false;
    for (qsizetype i = 0; i < word.size(); ++i) {
        char16_t ch = word[i].unicode();
        if (ch == u'x') {
            smallCards = true;
        } else {
            if (smallCards)
                return false;
            if (ch == u'1' && i + 1 < word.size() && word[i + 1] == u'0') {
                ch = u'T';
                ++i;
            }
            const char16_t* rank = std::char_traits<char16_t>::find(kRanks, 13, ch);
            if (!rank || rank - kRanks <= last)
                return false;
            last = static_cast<int>(rank - kRanks);
        }
        if (++cards > 13)
            return false;
    }
    return cards > 0;
}

// Returns true for a word that needs no correction: a single character, a number, a card holding
// or a known word. The suggestions are touched only when false is returned, so a caller should not
// read them after true.
bool CSpellCheck::CheckWord(QStringView word, QStringList* suggestions)
{
    if (word.size() < 2)
        return true;
    if (std::all_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); }))
        return true;
    if (IsCardHolding(word) || Lookup(word, true))
        return true;
    if (suggestions) {
        suggestions->clear();
        if (word.size() <= kMaxSuggestLength)
            Suggest(word, *suggestions);
    }
    return false;
}

std::vector<char16_t> CSpellCheck::Alphabet() const
{
    std::vector<char16_t> alphabet;
    for (char16_t ch = NextAlphabetChar(0); ch != 0; ch = NextAlphabetChar(ch))
        alphabet.push_back(ch);
    return alphabet;
}

// The word must not be empty, which CheckWord ensures. Suggestions stand in the order in which the
// steps below find them, each listed once.
void CSpellCheck::Suggest(QStringView word, QStringList& out) const
{
    const bool capitalised = (GetCharClass(word[0].unicode()) & CLASS_UPPER) != 0;
    auto offer = [&](const QString& candidate, bool retry) {
        if (!Lookup(candidate, retry) || out.contains(candidate))
            return;
        out.append(candidate);
        // A word that began with a capital gets the capitalised form as well, directly after the
        // lower-case one: for "Teh", "the" is followed by "The".
        if (capitalised && (GetCharClass(candidate[0].unicode()) & CLASS_LOWER)) {
            QString upper = candidate;
            upper[0] = upper[0].toUpper();
            if (!out.contains(upper))
                out.append(upper);
        }
    };

    // 1. Case variants, one after the other on one working copy.
    QString work = word.toString();
    // For "tEH" the copy becomes "teh", then "Teh", then "TEH". Each variant builds on the one
    // before, so the steps cannot be reordered. The lookups do without retry, since the lowered
    // form has its own turn.
    bool changed = false;
    for (QChar& c : work) {
        if (GetCharClass(c.unicode()) & CLASS_UPPER) {
            c = c.toLower();
            changed = true;
        }
    }
    if (changed)
        offer(work, false);
    if (GetCharClass(work[0].unicode()) & CLASS_LOWER) {
        work[0] = work[0].toUpper();
        offer(work, false);
    }
    changed = false;
    for (QChar& c : work) {
        if (GetCharClass(c.unicode()) & CLASS_LOWER) {
            c = c.toUpper();
            changed = true;
        }
    }
    if (changed)
        offer(work, false);

    // Insertions and replacements multiply with the alphabet. Five letters and an alphabet of 60
    // that contains them give 360 insertions, 4 transpositions, 5 deletions and 295 replacements,
    // 664 lookups in all; this is why CheckWord limits the length.
    const std::vector<char16_t> alphabet = Alphabet();
    const qsizetype n = word.size();
    QString candidate;
    // 2. Insertions.
    for (qsizetype at = 0; at <= n; ++at) {
        for (const char16_t ch : alphabet) {
            candidate = word.left(at).toString();
            candidate += QChar(ch);
            candidate += word.mid(at);
            offer(candidate, true);
        }
    }
    // 3. Transpositions.
    for (qsizetype at = 0; at + 1 < n; ++at) {
        candidate = word.toString();
        std::swap(candidate[at], candidate[at + 1]);
        offer(candidate, true);
    }
    // 4. Deletions.
    for (qsizetype at = 0; at < n; ++at) {
        candidate = word.toString();
        candidate.remove(at, 1);
        offer(candidate, true);
    }
    // 5. Replacements.
    for (qsizetype at = 0; at < n; ++at) {
        for (const char16_t ch : alphabet) {
            if (ch == word[at].unicode())
                continue;
            candidate = word.toString();
            candidate[at] = QChar(ch);
            offer(candidate, true);
        }
    }
    // 6. Two words.
    if (n >= 3) {
        // Both halves must be known words, and a half may be a single letter if the list has it.
        // The pair itself is not looked up, because no word in the table contains a space.
        for (qsizetype at = 1; at < n; ++at) {
            const QStringView left = word.left(at);
            const QStringView right = word.mid(at);
            if (!Lookup(left, true) || !Lookup(right, true))
                continue;
            candidate = left.toString() + u' ' + right.toString();
            if (!out.contains(candidate))
                out.append(candidate);
        }
    }
}

// ---------------------------------------------------------------- prefix search

void CSpellCheck::SortWords()
{
    // Only the words added since the last call are sorted, then merged into the part already in
    // order. Callers may therefore call it before every access; without changes it returns at
    // once.
    if (!m_bUnsorted)
        return;
    if (m_bRemovedSinceSort) {
        std::erase_if(m_sorted, [this](std::uint32_t index) { return m_words[index].removed != 0; });
        m_bRemovedSinceSort = false;
    }
    // The words added since the last sort. The first four folded units,
    // packed, order most of them at once (a missing unit is 0, so a shorter
    // word comes first); the whole words are compared only where those
    // agree.
    const char16_t* fold = WordFoldTable();
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
    for (std::size_t i = m_nSortedWords; i < m_words.size(); ++i) {
        const CWord& w = m_words[i];
        if (w.removed)
            continue;
        std::uint64_t key = 0;
        // Each unit takes 16 bits, the first one the highest. A two-letter word fills the upper 32
        // bits and leaves the lower 32 at 0.
        for (std::uint32_t k = 0; k < 4; ++k)
            key = key << 16 | (k < w.length ? fold[w.text[k]] : 0u);
        keyed.emplace_back(key, static_cast<std::uint32_t>(i));
    }
    std::sort(keyed.begin(), keyed.end(), [this](const auto& x, const auto& y) {
        if (x.first != y.first)
            return x.first < y.first;
        const CWord& a = m_words[x.second];
        const CWord& b = m_words[y.second];
        return WordSortsBefore(a.text, a.length, b.text, b.length);
    });
    const std::size_t before = m_sorted.size();
    for (const auto& entry : keyed)
        m_sorted.push_back(entry.second);
    // Both halves must be ordered by the same comparison as here, which is also why the in-order
    // test in LoadText uses WordSortsBefore.
    std::inplace_merge(m_sorted.begin(), m_sorted.begin() + static_cast<std::ptrdiff_t>(before), m_sorted.end(),
                       [this](std::uint32_t x, std::uint32_t y) {
                           const CWord& a = m_words[x];
                           const CWord& b = m_words[y];
                           return WordSortsBefore(a.text, a.length, b.text, b.length);
                       });
    // Counts entries of m_words, removed ones included, since it marks where the next call starts
    // reading; it may be larger than m_sorted.size().
    m_nSortedWords = m_words.size();
    m_bUnsorted = false;
}

bool CSpellCheck::StartsWithFolded(QStringView word, QStringView prefix)
{
    if (word.size() < prefix.size())
        return false;
    for (qsizetype i = 0; i < prefix.size(); ++i) {
        if (Fold(word[i].unicode()) != Fold(prefix[i].unicode()))
            return false;
    }
    return true;
}

// Returns the position in sorted order of the first word that begins with the prefix, case and the
// like folded, or -1. An empty prefix gives 0 if there are words at all.
int CSpellCheck::FindPrefix(QStringView prefix)
{
    SortWords();
    // The first word not below the prefix in folded order; the words that
    // begin with it follow one another from there.
    const auto at = std::partition_point(m_sorted.begin(), m_sorted.end(), [&](std::uint32_t index) {
        const CWord& w = m_words[index];
        const std::uint32_t n = std::min<std::uint32_t>(w.length, static_cast<std::uint32_t>(prefix.size()));
        for (std::uint32_t i = 0; i < n; ++i) {
            const char16_t fw = Fold(w.text[i]);
            const char16_t fp = Fold(prefix[i].unicode());
            if (fw != fp)
                return fw < fp;
        }
        // Equal as far as both go: a shorter word lies below the prefix, while the prefix itself
        // and longer words do not. Among "cap", "car" and "cart", the prefix "car" stops at "car".
        return w.length < prefix.size();
    });
    if (at == m_sorted.end())
        return -1;
    const int position = static_cast<int>(at - m_sorted.begin());
    return StartsWithFolded(GetSortedWord(position), prefix) ? position : -1;
}

// Gives an empty view for a position out of range, so a caller can step on from FindPrefix until
// the words end. Positions shift when words are added or removed in between; the view points into
// the stored text and is no copy.
QStringView CSpellCheck::GetSortedWord(int position)
{
    SortWords();
    if (position < 0 || static_cast<std::size_t>(position) >= m_sorted.size())
        return {};
    const CWord& w = m_words[m_sorted[static_cast<std::size_t>(position)]];
    return QStringView(w.text, w.length);
}

// ---------------------------------------------------------------- classes

int CSpellCheck::GetCharClass(char16_t ch) const
{
    // A character from 256 on that has not been entered has class 0, the same as an unused one
    // below.
    if (ch < 256)
        return m_classes[ch];
    const auto found = m_extIndex.find(ch);
    return found == m_extIndex.end() ? 0 : found->second;
}

// Characters from 256 on are kept twice and must agree: the map answers GetCharClass, the list
// gives NextAlphabetChar a fixed order.
void CSpellCheck::SetCharClass(char16_t ch, int charClass)
{
    if (ch < 256) {
        m_classes[ch] = static_cast<std::uint8_t>(charClass);
        return;
    }
    const auto found = m_extIndex.find(ch);
    if (found != m_extIndex.end()) {
        found->second = static_cast<std::uint16_t>(charClass);
        for (auto& entry : m_extClasses) {
            if (entry.first == ch)
                entry.second = static_cast<std::uint16_t>(charClass);
        }
        return;
    }
    m_extIndex.emplace(ch, static_cast<std::uint16_t>(charClass));
    m_extClasses.emplace_back(ch, static_cast<std::uint16_t>(charClass));
}

// Walks the characters with a class: first those below 256 by code, then the others in the order
// in which they were entered. Start with 0; a result of 0 is the end. A character from 256 on that
// is not in the list ends the walk too.
char16_t CSpellCheck::NextAlphabetChar(char16_t ch) const
{
    std::size_t ext = 0;
    if (ch < 256) {
        for (unsigned c = ch + 1u; c < 256; ++c) {
            if (m_classes[c])
                return static_cast<char16_t>(c);
        }
    } else {
        while (ext < m_extClasses.size() && m_extClasses[ext].first != ch)
            ++ext;
        ++ext;
    }
    for (; ext < m_extClasses.size(); ++ext) {
        if (m_extClasses[ext].second)
            return m_extClasses[ext].first;
    }
    return 0;
}

// ---------------------------------------------------------------- user words

CWordList* CSpellCheck::GetWordList(bool* reloaded)
{
    if (reloaded)
        *reloaded = false;
    if (!m_bUserWords)
        return nullptr;
    // The list is loaded on first use. If that fails nothing is kept, and the next call tries
    // again.
    if (!m_pWordList) {
        auto list = std::make_unique<CWordList>();
        list->SetChangeHandler([this] {
            if (m_onUserWordsChanged)
                m_onUserWordsChanged();
        });
        list->SetFolder(m_bNoUserInterface);
        if (!list->Load())
            return nullptr;
        m_pWordList = std::move(list);
        return m_pWordList.get();
    }
    // A reload that fails drops the list, so the pointer is read again afterwards and may be null
    // by then.
    if (reloaded)
        *reloaded = ReloadUserWordsIfChanged(*m_pWordList);
    return m_pWordList.get();
}

// A flag of 1 means that the dictionary has the word without this entry, so the word must stay
// when the entry goes. The walk runs from the end: of a word listed twice, the later entry adds it
// and the earlier one finds it there and gets the flag.
void CSpellCheck::MergeUserWords()
{
    if (CWordList* list = GetWordList()) {
        for (qsizetype i = list->m_words.size() - 1; i >= 0; --i) {
            if (FindIndex(list->m_words[i]) >= 0)
                list->m_flags[static_cast<std::size_t>(i)] = 1;
            else
                AddWord(list->m_words[i]);
        }
    }
    SortWords();
}

bool CSpellCheck::ReloadUserWordsIfChanged(CWordList& list)
{
    if (!list.HasFileChanged())
        return false;
    // The old words have to leave before Load replaces the list, as their flags are the only
    // record of which ones came from it.
    for (qsizetype i = 0; i < list.m_words.size(); ++i) {
        if (list.m_flags[static_cast<std::size_t>(i)] == 0)
            RemoveWord(list.m_words[i]);
    }
    if (!list.Load()) {
        // The list is dropped; the dictionary works alone until it loads.
        if (&list == m_pWordList.get())
            m_pWordList.reset();
        return true;
    }
    // This comes back here through GetWordList, which asks again whether the file has changed; the
    // answer must be no after a successful Load for the calls to end.
    MergeUserWords();
    return true;
}

// Puts the words and flags back together when saving fails, so that the list in memory matches
// what it was before the change. The dictionary is the caller's to undo.
bool CSpellCheck::SaveOrRestore(CWordList& list, const CListSnapshot& before)
{
    if (list.Save())
        return true;
    list.m_words = before.words;
    list.m_flags = before.flags;
    return false;
}

// The dictionary is changed only after the list is saved, so a failed save needs no undoing there.
bool CSpellCheck::AddUserWord(const QString& word)
{
    CWordList* list = GetWordList();
    if (!list)
        return false;
    const CListSnapshot before{list->m_words, list->m_flags};
    list->AddWord(word);
    // A word the dictionary has already stays there when the list changes.
    const bool inDictionary = FindIndex(word) >= 0;
    // The flag belongs to the entry just appended, so list->AddWord must have put the word last.
    list->m_flags.back() = inDictionary ? 1 : 0;
    if (!SaveOrRestore(*list, before))
        return false;
    if (!inDictionary)
        AddWord(word);
    return true;
}

bool CSpellCheck::RemoveUserWord(const QString& word)
{
    CWordList* list = GetWordList();
    if (!list)
        return false;
    const int index = list->Find(word);
    if (index < 0)
        return false;
    const CListSnapshot before{list->m_words, list->m_flags};
    // Read before Remove, after which the index no longer fits the list.
    const bool alsoInDictionary = list->m_flags[static_cast<std::size_t>(index)] != 0;
    list->Remove(word);
    if (!SaveOrRestore(*list, before))
        return false;
    return alsoInDictionary || RemoveWord(word);
}

// Saves once for all the words. They enter the dictionary during the loop so that a word repeated
// in the call is found the second time and its entry gets flag 1; added records which ones to take
// out again if the save fails.
bool CSpellCheck::AddUserWords(const QStringList& words)
{
    CWordList* list = GetWordList();
    if (!list)
        return false;
    const CListSnapshot before{list->m_words, list->m_flags};
    QStringList added;
    for (const QString& word : words) {
        list->AddWord(word);
        if (FindIndex(word) >= 0) {
            list->m_flags.back() = 1;
        } else {
            list->m_flags.back() = 0;
            if (AddWord(word))
                added.append(word);
        }
    }
    if (SaveOrRestore(*list, before))
        return true;
    for (const QString& word : added)
        RemoveWord(word);
    return false;
}

// Words that are not in the list are passed over and do not make the call fail. The dictionary is
// changed before the save, so removed keeps what must come back.
bool CSpellCheck::RemoveUserWords(const QStringList& words)
{
    CWordList* list = GetWordList();
    if (!list)
        return false;
    const CListSnapshot before{list->m_words, list->m_flags};
    QStringList removed;
    for (const QString& word : words) {
        // Only the list's own words leave the dictionary.
        const int index = list->Find(word);
        if (index < 0)
            continue;
        const bool alsoInDictionary = list->m_flags[static_cast<std::size_t>(index)] != 0;
        list->Remove(word);
        if (!alsoInDictionary && RemoveWord(word))
            removed.append(word);
    }
    if (SaveOrRestore(*list, before))
        return true;
    // The words return as new entries at the end of m_words, and the next SortWords puts them in
    // their place again.
    for (const QString& word : removed)
        AddWord(word);
    return false;
}
