/*
 * Keeps one board's tags, play and text layouts in memory, packed so that reading many boards
 * costs few allocations. Tags are records in a chain of blocks, made when something is stored; a
 * tag without a record reads as empty. Short values, commentary and call or card lists each start
 * in a compact form and change to ordinary strings or token objects when a value or a caller needs
 * it. Layouts, the play state and the board item come on demand, and Clear resets or detaches
 * them. Changes to tags and measured sizes are noted in two journals shared by all boards.
 */
#include "model/PBNGame.h"

#include "model/BoardItem.h"
#include "model/MeasuredSizes.h"

#include "model/PBNGameHost.h"
#include "model/PlayState.h"
#include "model/ReadArena.h"

#include <utility>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <new>
#include <iterator>
#include <limits>

// Sized by TAG_KNOWN_COUNT: with too many names this does not compile, but with too few the last
// entries are silently null, so a new known tag needs its name added here.
const char* const g_pbnTagNames[TAG_KNOWN_COUNT] = {
    "Event", "Site", "Date", "Board", "West", "North", "East", "South",
    "Dealer", "Vulnerable", "Deal", "Scoring", "Declarer", "Contract", "Result",
    "Auction", "Play", "Note", "QVNote", "Annotator", "Application", "QVFlags",
    "DealId", "Description", "DoubleDummyTricks", "Generator", "Hidden",
    "OptimumScore", "Room", "Score", "Section", "WestNA", "NorthNA", "EastNA",
    "SouthNA", "WestType", "NorthType", "EastType", "SouthType", "BidSystemEW",
    "BidSystemNS", "PairEW", "PairNS", "OptimumResultTable", "ScoreTable",
};

namespace {

// Section kinds of the four commentary layouts, by group.
const int kCommentaryKinds[4] = {
    SECTION_EVENT_COMMENTARY, SECTION_DIAGRAM_COMMENTARY,
    SECTION_AUCTION_COMMENTARY, SECTION_FINAL_COMMENTARY,
};

// The name tag shown above each auction column, by seat N, E, S, W.
const int kSeatNameTags[4] = {TAG_NORTH, TAG_EAST, TAG_SOUTH, TAG_WEST};

// Copies the two texts and the note number but no other state of the source's layout. The copy's
// layout must be attached to the new board: GetActiveLayout and GetTextLayouts compare a layout's
// board with their own to tell whose text is being edited.
std::unique_ptr<CNote> CopyNote(const CNote& source, CPBNGame* owner)
{
    auto note = std::make_unique<CNote>();
    note->m_strText = source.m_strText;
    note->m_layout.m_strText = source.m_layout.m_strText;
    note->m_layout.Attach(owner, source.m_layout.m_nKind, -1, source.m_layout.m_nNote);
    return note;
}

} // namespace

// Reads the ASCII digits at the start and stops at the first other character: "12a" gives 12 with
// a digit count of 2. No digits give 0, so a caller that must tell that from a written 0 looks at
// the count.
int ParseNoteNumber(QStringView text, qsizetype* digitCount)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    int value = 0;
    qsizetype n = 0;
    while (n < text.size() && text[n] >= u'0' && text[n] <= u'9') {
        const int digit = text[n].unicode() - u'0';
        // The test is made before multiplying, so the sum cannot overflow. At 214748364, a digit 7
        // still fits and gives 2147483647; a digit 8 makes the limit 214748363 and the value
        // sticks at the maximum. Later digits leave it there but are still counted.
        value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
        ++n;
    }
    if (digitCount)
        *digitCount = n;
    return value;
}

const QString& CRareText::EmptyText()
{
    static const QString empty;
    return empty;
}

// Puts the header and a copy of both texts, joined, in one block, so a single Free returns them
// together. The emptiness tests matter because an empty view may have a null pointer, which memcpy
// must not be given even for a length of zero.
CRareText::CHeld* CRareText::MakeHeld(QStringView first, QStringView second)
{
    const qsizetype length = first.size() + second.size();
    // Blocks made during a file read come from its arena.
    void* memory = CReadArena::Allocate(sizeof(CHeld) + std::size_t(length) * sizeof(char16_t));
    auto* held = new (memory) CHeld;
    held->m_nLength = length;
    char16_t* out = held->Following();
    if (!first.isEmpty())
        std::memcpy(out, first.utf16(), std::size_t(first.size()) * sizeof(char16_t));
    if (!second.isEmpty())
        std::memcpy(out + first.size(), second.utf16(), std::size_t(second.size()) * sizeof(char16_t));
    held->m_pChars = out;
    return held;
}

// Copies no characters: m_within is a second reference to the string's shared buffer, and that
// reference keeps the characters m_pChars points to alive. The caller must have checked that the
// text lies in that string and that the string owns its buffer, as Hold does.
CRareText::CHeld* CRareText::MakeShared(QStringView text, const QString& within)
{
    auto* held = new (CReadArena::Allocate(sizeof(CHeld))) CHeld;
    held->m_nLength = text.size();
    held->m_pChars = text.utf16();
    held->m_within = within;
    return held;
}

// Frees what m_bits refers to, either a string or a held block, but leaves m_bits as it was. The
// caller must give it a new value straight away, as the assignment, the append and Hold do;
// otherwise the next use reads freed memory.
void CRareText::Release() noexcept
{
    if (m_bits == 0)
        return;
    if (!IsHeld()) {
        delete String();
        return;
    }
    CHeld* held = Held();
    delete held->m_pString.load(std::memory_order_acquire);
    // The arena wants the size of the block back, and the size is worked out from the header, so
    // it has to be read before the destructor runs.
    const std::size_t bytes = held->Bytes();
    held->~CHeld();
    CReadArena::Free(held, bytes);
}

// Starts by overwriting m_bits without releasing anything, so it is meant for a value that holds
// nothing yet. A held source whose string was already made by Text gives the copy the plain string
// form, sharing that string's buffer.
void CRareText::CopyFrom(const CRareText& other)
{
    m_bits = 0;
    if (other.m_bits == 0)
        return;
    // A string already made is shared; held characters are held again, in
    // the text they lie in or copied.
    const QString* made = other.IsHeld() ? other.Held()->m_pString.load(std::memory_order_acquire) : other.String();
    if (made)
        *this = *made;
    else
        Hold(other.View(), &other.Held()->m_within);
}

// An existing string object is assigned in place, which saves freeing it and making another. An
// empty text is stored as zero bits with no object at all, so zero bits are the form to expect for
// "nothing here". The low tag bit kHeldBit stays clear for a string pointer and tells the two
// pointer kinds apart.
CRareText& CRareText::operator=(const QString& text)
{
    if (!IsHeld() && m_bits != 0 && !text.isEmpty()) {
        *String() = text;
        return *this;
    }
    // text may be the string made of this held text.
    QString kept = text;
    Release();
    m_bits = kept.isEmpty() ? 0 : reinterpret_cast<std::uintptr_t>(new QString(std::move(kept)));
    return *this;
}

// In the held form both parts are copied into the new block before the old one is released, so the
// text may be a view of this very value. Each such append copies everything: adding 3 characters
// to 100 writes 103.
CRareText& CRareText::operator+=(QStringView text)
{
    if (text.isEmpty())
        return *this;
    if (m_bits == 0) {
        *this = text.toString();
    } else if (!IsHeld()) {
        *String() += text;
    } else {
        // A held text stays held: the joined characters make a new block.
        CHeld* joined = MakeHeld(View(), text);
        Release();
        m_bits = reinterpret_cast<std::uintptr_t>(joined) | kHeldBit;
    }
    return *this;
}

// The new block is made before the old one goes, since the text may lie in the characters held
// now. When the text lies within an owning string, the whole of that string stays in memory for as
// long as this value refers to a part of it.
void CRareText::Hold(QStringView text, const QString* within)
{
    // Shared only with a text that owns its characters: copying one that
    // does not would not keep them.
    const bool inside = within && within->data_ptr().isMutable() && LiesWithin(text, *within);
    CHeld* held = text.isEmpty() ? nullptr : inside ? MakeShared(text, *within) : MakeHeld(text);
    Release();
    m_bits = held ? reinterpret_cast<std::uintptr_t>(held) | kHeldBit : 0;
}

// Replaces the removed characters at a position by the inserted ones. A string is edited in place,
// moving whichever side of the change is shorter; an empty or held value is rebuilt as a plain
// string. The range must lie within the text, and the inserted characters must not be a view of
// it, since the text moves before they are copied.
void CRareText::Splice(qsizetype at, qsizetype removed, QStringView inserted)
{
    if (m_bits != 0 && !IsHeld()) {
        QString& text = *String();
        // A change nearer the start moves the characters before it, into
        // the room kept before the text: a key typed near the start of a
        // long text does not move all that follows it.
        QArrayDataPointer<char16_t>& d = text.data_ptr();
        const qsizetype grow = inserted.size() - removed;
        if (!d.needsDetach() && at < d.size - (at + removed)) {
            // The room is an eighth of the text but at least 4096 characters, plus what this
            // change needs. For 100000 characters and one typed key it is 12501, so the copy made
            // here serves about 12500 more one-character keys. Removing the filler from the front
            // of an unshared string moves its start rather than its characters, which leaves the
            // room in place.
            if (grow > 0 && d.freeSpaceAtBegin() < grow) {
                // Room before the text, made once for many keys.
                const qsizetype room = std::max<qsizetype>(4096, d.size / 8) + grow;
                QString roomy;
                roomy.reserve(room + d.size);
                roomy.resize(room);
                roomy.append(text);
                roomy.remove(0, room);
                text = std::move(roomy);
            }
            QArrayDataPointer<char16_t>& r = text.data_ptr();
            // The room is measured again instead of being taken for granted: if the string did not
            // end up with it, the general path below still does the edit.
            if (!r.needsDetach() && (grow <= 0 || r.freeSpaceAtBegin() >= grow)) {
                // The start moves and the tail stays, with its terminating NUL. Inserting "XY" at
                // 1 in "abcdef" has grow 2: "a" moves two places down, the start follows it, and
                // "XY" lands behind it, giving "aXYbcdef". Removing two characters at 1 has grow
                // -2: "a" moves two places up over "c", giving "adef".
                std::memmove(r.ptr - grow, r.ptr, std::size_t(at) * sizeof(char16_t));
                r.ptr -= grow;
                r.size += grow;
                std::memcpy(r.ptr + at, inserted.utf16(), std::size_t(inserted.size()) * sizeof(char16_t));
                if (text.isEmpty())
                    clear();
                return;
            }
        }
        // The characters replaced in place and the rest moved once: a
        // replace of another length would copy the whole text.
        const qsizetype same = std::min(removed, inserted.size());
        if (same > 0)
            text.replace(at, same, inserted.data(), same);
        if (inserted.size() > same)
            text.insert(at + same, inserted.data() + same, inserted.size() - same);
        else if (removed > same)
            text.remove(at + same, removed - same);
        if (text.isEmpty())
            clear();
        return;
    }
    QString text = View().toString();
    text.replace(at, removed, inserted.data(), inserted.size());
    *this = text;
}

// The view points into the string or the held characters and lasts until this value is changed or
// destroyed.
QStringView CRareText::View() const
{
    if (m_bits == 0)
        return {};
    if (!IsHeld())
        return *String();
    const CHeld* held = Held();
    return QStringView(held->m_pChars, held->m_nLength);
}

// Returns a string that refers to a part of the owner's buffer instead of copying it. It falls
// back to a copy when the owner does not own its characters or the part lies elsewhere. A shared
// slice keeps the owner's whole buffer alive, and unless it reaches the owner's end it is followed
// in memory by the owner's next character, not by a NUL. Writing to either string detaches it
// first, as the buffer has two references.
QString SharedSlice(const QString& owner, QStringView part)
{
    if (part.utf16() == reinterpret_cast<const char16_t*>(owner.utf16()) && part.size() == owner.size())
        return owner;
    if (!owner.data_ptr().isMutable() || !LiesWithin(part, owner))
        return part.toString();
    QString::DataPointer shared = owner.data_ptr();   // takes a reference
    shared.setBegin(const_cast<char16_t*>(part.utf16()));
    shared.size = part.size();
    return QString(std::move(shared));
}

// The part is expected to be a view of this text. The string that Text makes from held characters
// has a buffer of its own, so once it exists a part viewed in the held characters does not lie
// within it and is copied.
QString CRareText::Slice(QStringView part) const
{
    if (m_bits == 0)
        return part.toString();
    if (!IsHeld())
        return SharedSlice(*String(), part);
    const CHeld* held = Held();
    if (const QString* made = held->m_pString.load(std::memory_order_acquire))
        return SharedSlice(*made, part);
    return held->m_within.isNull() ? part.toString() : SharedSlice(held->m_within, part);
}

// Turns a held text into a string on first use and keeps it for later calls. The held characters
// stay where they are, so views taken earlier remain valid. The reference returned lasts until
// this value is changed. The atomic exchange is needed because several threads may read the same
// board.
const QString& CRareText::Text() const
{
    if (m_bits == 0)
        return EmptyText();
    if (!IsHeld())
        return *String();
    const CHeld* held = Held();
    if (QString* made = held->m_pString.load(std::memory_order_acquire))
        return *made;
    // Made once: a thread that loses the race drops its own.
    auto* made = new QString(reinterpret_cast<const QChar*>(held->m_pChars), held->m_nLength);
    QString* expected = nullptr;
    if (!held->m_pString.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
        delete made;
        // On failure the exchange has put the winner's pointer into expected, so both threads
        // return the same string.
        return *expected;
    }
    return *made;
}

bool CPBNToken::operator==(const CPBNToken& other) const
{
    return m_strText == other.m_strText && m_strCommentary == other.m_strCommentary
        && m_dwFlags == other.m_dwFlags && m_strNoteRef == other.m_strNoteRef
        && m_nags == other.m_nags;
}

namespace {

// The common texts and their keys (up to four ASCII characters packed with
// the length) in an open-addressed table, so that a text is found in a probe
// or two: every cell of a table read or written is looked up.
struct CCommonTexts
{
    // Nine bits make 512 slots for 124 texts, so about three slots in four stay free. The probing
    // loops rely on free slots: reaching one is what ends the search for an unknown text.
    static constexpr int kSlotBits = 9;
    std::vector<QString> texts;
    std::vector<std::pair<std::uint64_t, int>> table;   // key 0: free

    // The multiplication spreads the key's bytes into the top bits of the product, and the shift
    // keeps the top nine as the slot number.
    static std::size_t Slot(std::uint64_t key) { return std::size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits)); }
};

// The key of a text of one to four ASCII characters; 0 for any other text.
std::uint64_t CommonKey(QStringView text)
{
    if (text.isEmpty() || text.size() > 4)
        return 0;
    // Starting from the length keeps the key from being 0, the mark of a free slot, and keeps
    // texts of different lengths apart. "SA" becomes 2, then 0x253, then 0x25341. Four characters
    // need five bytes, well within 64 bits.
    std::uint64_t key = std::uint64_t(text.size());
    for (QChar ch : text) {
        if (ch.unicode() >= 0x80)
            return 0;
        key = key << 8 | ch.unicode();
    }
    return key;
}

// Built once, on first use, which the language makes thread-safe for a local static. The order of
// adding fixes each index: "S2" is 0, "SA" 12, "H2" 13, "1C" 52, "7NT" 86 and "Pass" 87. Token
// lists store these indices, and one above kMaxNarrow makes a list use four bytes per token
// instead of one, so frequent texts belong near the front.
const CCommonTexts& CommonTexts()
{
    static const CCommonTexts common = [] {
        CCommonTexts result;
        const auto add = [&result](const QString& text) { result.texts.push_back(text); };
        for (QChar suit : QStringView(u"SHDC"))
            for (QChar rank : QStringView(u"23456789TJQKA"))
                add(QString(suit) + rank);
        for (QChar level : QStringView(u"1234567"))
            for (QStringView strain : {u"C", u"D", u"H", u"S", u"NT"})
                add(QString(level) + strain.toString());
        for (const char16_t* text : {u"Pass", u"X", u"XX", u"AP", u"-", u"*", u"+"})
            add(QString::fromUtf16(text));
        // The suffixes that annotate calls and cards.
        for (const char16_t* text : {u"!", u"?", u"!!", u"??", u"!?", u"?!"})
            add(QString::fromUtf16(text));
        // The cells of double-dummy and score tables: seats, sides, strains
        // and trick counts.
        for (const char16_t* text : {u"N", u"E", u"S", u"W", u"NS", u"EW", u"C", u"D", u"H", u"NT"})
            add(QString::fromUtf16(text));
        for (int tricks = 0; tricks <= 13; ++tricks)
            add(QString::number(tricks));
        const std::size_t mask = (std::size_t(1) << CCommonTexts::kSlotBits) - 1;
        result.table.assign(mask + 1, {0, -1});
        for (std::size_t i = 0; i < result.texts.size(); ++i) {
            const std::uint64_t key = CommonKey(result.texts[i]);
            std::size_t slot = CCommonTexts::Slot(key);
            // The first of equal texts keeps its index.
            while (result.table[slot].first != 0 && result.table[slot].first != key)
                slot = (slot + 1) & mask;
            if (result.table[slot].first == 0)
                result.table[slot] = {key, int(i)};
        }
        return result;
    }();
    return common;
}

} // namespace

// A text longer than four characters or with a non-ASCII one is turned away without touching the
// table. Otherwise the search steps from slot to slot, wrapping at the end, until it meets the key
// or a free slot.
int CommonTokenIndex(QStringView text)
{
    const std::uint64_t key = CommonKey(text);
    if (key == 0)
        return -1;
    const auto& table = CommonTexts().table;
    const std::size_t mask = table.size() - 1;
    for (std::size_t slot = CCommonTexts::Slot(key);; slot = (slot + 1) & mask) {
        if (table[slot].first == key)
            return table[slot].second;
        if (table[slot].first == 0)
            return -1;
    }
}

// The index must be one that CommonTokenIndex returned; nothing checks it here. The reference is
// to a string in the static table, so copies of it share one buffer.
const QString& CommonTokenText(int index)
{
    return CommonTexts().texts[static_cast<std::size_t>(index)];
}

CPBNTokenList::CExtras::CExtras(const CExtras& other)
{
    *this = other;
}

// The suffix and note reference are copied as entries, and a pooled entry is an offset into the
// pool of the store it came from. The copy therefore reads correctly only next to a copy of that
// pool; AppendFrom rewrites both entries after this assignment for that reason.
CPBNTokenList::CExtras& CPBNTokenList::CExtras::operator=(const CExtras& other)
{
    if (&other == this)
        return *this;
    m_nIndex = other.m_nIndex;
    m_dwFlags = other.m_dwFlags;
    m_suffix = other.m_suffix;
    m_noteRef = other.m_noteRef;
    m_nNags = other.m_nNags;
    m_nags[0] = other.m_nags[0];
    m_nags[1] = other.m_nags[1];
    m_pMore = other.m_pMore ? std::make_unique<CMoreExtras>(*other.m_pMore) : nullptr;
    return *this;
}

// The size returned to the arena is worked out again from the capacities and the width, so these
// three must stay as MakeStore set them for the whole life of the store. They are read before the
// destructor runs.
void CPBNTokenList::CStoreFree::operator()(CStore* store) const
{
    const std::size_t bytes = StoreBytes(store->m_nEntryCapacity, store->m_nPoolCapacity, store->m_bWide);
    store->~CStore();
    CReadArena::Free(store, bytes);
}

// One allocation takes the header, the entries at one or four bytes each and the character pool.
// The capacities are stored at once because the deleter of the pointer being returned depends on
// them.
CPBNTokenList::CStorePtr CPBNTokenList::MakeStore(std::size_t entryCapacity, std::size_t poolCapacity, bool wide)
{
    CStorePtr store(new (CReadArena::Allocate(StoreBytes(entryCapacity, poolCapacity, wide))) CStore);
    store->m_nEntryCapacity = std::uint32_t(entryCapacity);
    store->m_nPoolCapacity = std::uint32_t(poolCapacity);
    store->m_bWide = wide;
    return store;
}

// Makes sure that the given numbers of entries and characters fit on top of those in use. It
// leaves the counts alone: the caller writes the data and then raises them. The store may be
// replaced, so pointers and views into the old one are dead afterwards. The two minimums apply
// when something is made or grows: with a minimum of 8, the first token gets room for 8 and the
// ninth for 16.
CPBNTokenList::CStore& CPBNTokenList::Room(std::size_t moreEntries, std::size_t moreChars, bool wide,
                                           std::size_t minEntries, std::size_t minChars)
{
    CStore* old = m_pStore.get();
    if (!old) {
        CStorePtr made = MakeStore(std::max(moreEntries, minEntries), moreChars > 0 ? std::max(moreChars, minChars) : 0,
                                   wide);
        m_pStore = std::move(made);
        return *m_pStore;
    }
    const std::size_t size = old->m_nSize;
    const std::size_t poolSize = old->m_nPoolSize;
    // A wide store stays wide, so the conversion below goes in one direction, from one byte to
    // four.
    wide = wide || old->m_bWide;
    std::size_t entryCapacity = old->m_nEntryCapacity;
    std::size_t poolCapacity = old->m_nPoolCapacity;
    if (size + moreEntries <= entryCapacity && poolSize + moreChars <= poolCapacity && wide == old->m_bWide)
        return *old;
    // Room grows at least twofold, so that appending in steps stays linear.
    if (size + moreEntries > entryCapacity)
        entryCapacity = std::max({size + moreEntries, 2 * entryCapacity, minEntries});
    if (poolSize + moreChars > poolCapacity)
        poolCapacity = std::max({poolSize + moreChars, 2 * poolCapacity, minChars});
    CStorePtr store = MakeStore(entryCapacity, poolCapacity, wide);
    store->m_nSize = std::uint32_t(size);
    store->m_nPoolSize = std::uint32_t(poolSize);
    store->m_pSide = std::move(old->m_pSide);
    // Entries of equal width are copied as bytes. When the width changes each one is read at the
    // old width and written at the new one. Pool offsets stay the same in both cases, because the
    // pool is copied whole.
    if (wide == old->m_bWide) {
        std::memcpy(store->Entries(), old->Entries(), size * (wide ? 4 : 1));
    } else {
        for (std::size_t k = 0; k < size; ++k)
            store->SetEntry(k, old->Entry(k));
    }
    if (poolSize > 0)
        std::memcpy(store->Pool(), old->Pool(), poolSize * sizeof(char16_t));
    m_pStore = std::move(store);
    return *m_pStore;
}

// The two forms are kept: a compact list gives a compact copy and a list of objects a list of
// objects. In the compact case the pool is copied from its start, including characters no entry
// uses any more, so the offsets in entries and extras need no change.
CPBNTokenList& CPBNTokenList::operator=(const CPBNTokenList& other)
{
    if (&other == this)
        return *this;
    clear();
    if (other.IsCompact()) {
        if (other.m_pStore) {
            // The copy gets the room its tokens take, no more.
            const CStore& from = *other.m_pStore;
            m_pStore = MakeStore(from.m_nSize, from.m_nPoolSize, from.m_bWide);
            m_pStore->m_nSize = from.m_nSize;
            m_pStore->m_nPoolSize = from.m_nPoolSize;
            std::memcpy(m_pStore->Entries(), from.Entries(), std::size_t(from.m_nSize) * (from.m_bWide ? 4 : 1));
            if (from.m_nPoolSize > 0)
                std::memcpy(m_pStore->Pool(), from.Pool(), std::size_t(from.m_nPoolSize) * sizeof(char16_t));
            if (from.m_pSide && !from.m_pSide->m_extras.empty())
                m_pStore->Side().m_extras = from.m_pSide->m_extras;
        }
        return *this;
    }
    Objects();
    reserve(other.size());
    for (const CPBNToken* token : other)
        emplace_back() = *token;
    return *this;
}

// Drops the store whatever its form, so the list is compact again and pointers to its token
// objects are no longer valid.
void CPBNTokenList::clear()
{
    m_pStore.reset();
}

// Finds the block and the place in it for token k. With F for kFirstBlock, block 0 holds tokens 0
// to F-1, block 1 the next F, block 2 the next 2F, and so on. Token 3F+1 divides to 3, whose bit
// width is 2; block 2 starts at 2F, so the offset is F+1. Adding a block moves no token, so
// pointers to tokens survive growth.
std::size_t CPBNTokenList::BlockOf(std::size_t k, std::size_t& offset)
{
    if (k < kFirstBlock) {
        offset = k;
        return 0;
    }
    // Block b (from 1) starts at kFirstBlock << (b - 1).
    const std::size_t block = static_cast<std::size_t>(std::bit_width(k / kFirstBlock));
    offset = k - (kFirstBlock << (block - 1));
    return block;
}

// An entry is the mark for no text, the index of a common text, or a pooled text: the kPooled bit,
// the length from bit 21 up and the offset below it. Five characters at offset 100 are kPooled
// plus 5 << 21 plus 100. A view into the pool is good until the store is replaced or freed.
QStringView CPBNTokenList::EntryText(const CStore& store, std::uint32_t entry)
{
    if (entry == kNoText)
        return {};
    if (!(entry & kPooled))
        return CommonTokenText(int(entry));
    const std::size_t length = (entry >> 21) & kMaxPooledLength;
    const std::size_t offset = entry & kMaxPoolSize;
    return QStringView(store.Pool() + offset, qsizetype(length));
}

namespace {

// The text of an entry as a string: a common text shared, any other copied.
QString EntryString(QStringView text, std::uint32_t entry, std::uint32_t pooledBit)
{
    // The emptiness test keeps the mark for no text from being looked up as a common index.
    if (!text.isEmpty() && !(entry & pooledBit))
        return CommonTokenText(int(entry));
    return text.toString();
}

} // namespace

// Turns a suffix or note reference into an entry, adding its characters to the pool when it is not
// a common text. The store must exist already. False means the text does not fit an entry or the
// pool; nothing has changed then, and the callers go over to token objects. The text must not be a
// view into this pool, which Room may replace before the copy.
bool CPBNTokenList::StoreText(QStringView text, std::uint32_t& entry)
{
    if (text.isEmpty()) {
        entry = kNoText;
        return true;
    }
    const int common = CommonTokenIndex(text);
    if (common >= 0) {
        entry = std::uint32_t(common);
        return true;
    }
    const std::size_t length = std::size_t(text.size());
    const std::size_t offset = m_pStore->m_nPoolSize;
    if (length > kMaxPooledLength || offset + length > kMaxPoolSize)
        return false;
    CStore& store = Room(0, length, false, 0, 16);
    std::memcpy(store.Pool() + offset, text.utf16(), length * sizeof(char16_t));
    // Text is only ever added to the pool. When a suffix is set again, the characters of the old
    // one stay behind unused until the store goes.
    store.m_nPoolSize += std::uint32_t(length);
    entry = kPooled | std::uint32_t(length) << 21 | std::uint32_t(offset);
    return true;
}

// Extras are sorted by token index, which the binary search needs. Null means that the token
// carries nothing beside its text. Asking for a token after the last one with extras is answered
// without a search. The pointer is good until a record is added or removed.
const CPBNTokenList::CExtras* CPBNTokenList::FindExtras(std::size_t k) const
{
    if (!m_pStore || !m_pStore->m_pSide)
        return nullptr;
    const auto& extras = m_pStore->m_pSide->m_extras;
    if (extras.empty() || extras.back().m_nIndex < k)
        return nullptr;
    const auto it = std::lower_bound(extras.begin(), extras.end(), k,
                                     [](const CExtras& e, std::size_t index) { return e.m_nIndex < index; });
    return it != extras.end() && it->m_nIndex == k ? &*it : nullptr;
}

// Finds the record of token k or makes an empty one in its sorted place. A token after all others
// with extras is simply appended, while with records for 3 and 9 a request for 5 inserts between
// them. Either way the vector may move, so a reference from an earlier call must not be used after
// this one.
CPBNTokenList::CExtras& CPBNTokenList::ExtrasFor(std::size_t k)
{
    auto& extras = m_pStore->Side().m_extras;
    if (extras.empty() || extras.back().m_nIndex < k) {
        // Most sections have a token or two that carry anything.
        if (extras.capacity() == 0)
            extras.reserve(2);
        extras.emplace_back().m_nIndex = std::uint32_t(k);
        return extras.back();
    }
    const auto it = std::lower_bound(extras.begin(), extras.end(), k,
                                     [](const CExtras& e, std::size_t index) { return e.m_nIndex < index; });
    if (it != extras.end() && it->m_nIndex == k)
        return *it;
    CExtras made;
    made.m_nIndex = std::uint32_t(k);
    return *extras.insert(it, std::move(made));
}

// Sets everything but the token's text, clearing the commentary when the record has none, so the
// result does not depend on what the token held before.
void CPBNTokenList::ApplyExtras(const CStore& store, const CExtras& extras, CPBNToken& token)
{
    token.m_dwFlags = extras.m_dwFlags;
    token.m_strSuffix = EntryString(EntryText(store, extras.m_suffix), extras.m_suffix, kPooled);
    token.m_strNoteRef = EntryString(EntryText(store, extras.m_noteRef), extras.m_noteRef, kPooled);
    const auto nags = extras.Nags();
    token.m_nags.assign(nags.begin(), nags.end());
    if (extras.m_pMore)
        token.m_strCommentary = extras.m_pMore->m_strCommentary;
    else
        token.m_strCommentary.clear();
}

CPBNTokenList::CStore& CPBNTokenList::Objects()
{
    if (m_pStore && m_pStore->m_bObjects)
        return *m_pStore;
    // The compact tokens become objects, once, each with its extras; from
    // here on the list keeps its objects, so that pointers to them stay
    // valid. The objects' store is a header alone: the compact block goes.
    CStorePtr compact = std::move(m_pStore);
    // The object flag and the side part must be in place before reserve and emplace_back are
    // called: both look at the flag to choose the form, and the blocks live in the side part. The
    // compact store stays alive in the local pointer, as the texts are still read from it.
    m_pStore = MakeStore(0, 0, false);
    m_pStore->m_bObjects = true;
    m_pStore->Side();
    if (!compact)
        return *m_pStore;
    const std::size_t count = compact->m_nSize;
    reserve(count);
    const CExtras* extras = nullptr;
    const CExtras* extrasEnd = nullptr;
    if (compact->m_pSide) {
        extras = compact->m_pSide->m_extras.data();
        extrasEnd = extras + compact->m_pSide->m_extras.size();
    }
    for (std::size_t k = 0; k < count; ++k) {
        const std::uint32_t entry = compact->Entry(k);
        CPBNToken& token = emplace_back();
        if (entry & kPooled)
            token.m_strText = EntryText(*compact, entry).toString();
        else
            token.m_strText = CommonTokenText(int(entry));
        // Records and tokens are both in index order, so one pointer moving along the records
        // replaces a search for each token.
        if (extras != extrasEnd && extras->m_nIndex == k)
            ApplyExtras(*compact, *extras++, token);
    }
    return *m_pStore;
}

void CPBNTokenList::AddBlock()
{
    auto& blocks = Objects().m_pSide->m_blocks;
    if (blocks.empty())
        blocks.reserve(8);
    blocks.push_back(std::make_unique<CPBNToken[]>(BlockSize(blocks.size())));
}

// In compact form a list that already has a store may get more than was asked for, as Room at
// least doubles what it grows. In object form whole blocks are added until their sizes sum to n.
// It never makes a list smaller.
void CPBNTokenList::reserve(std::size_t n)
{
    if (IsCompact()) {
        if (n > size())
            Room(n - size(), 0, false);
        return;
    }
    std::size_t capacity = 0;
    const std::size_t made = m_pStore->m_pSide->m_blocks.size();
    for (std::size_t b = 0; b < made; ++b)
        capacity += BlockSize(b);
    while (capacity < n) {
        capacity += BlockSize(m_pStore->m_pSide->m_blocks.size());
        AddBlock();
    }
}

// Calling this commits the list to token objects, converting compact tokens first. The new slot is
// in its default state: it comes from a fresh block or was emptied by erase. The reference stays
// good while other tokens are appended.
CPBNToken& CPBNTokenList::emplace_back()
{
    CStore& store = Objects();
    std::size_t offset = 0;
    const std::size_t block = BlockOf(store.m_nSize, offset);
    if (block >= store.m_pSide->m_blocks.size())
        AddBlock();
    ++store.m_nSize;
    return store.m_pSide->m_blocks[block][offset];
}

// Takes a whole string so that, in object form, the token can share its buffer; the overload for a
// view has to copy the characters.
void CPBNTokenList::AppendText(const QString& text)
{
    const int common = CommonTokenIndex(text);
    if (!IsCompact() || (common < 0 && std::size_t(text.size()) > kMaxPooledLength)) {
        // A token object shares the string.
        emplace_back().m_strText = common >= 0 ? CommonTokenText(common) : text;
        return;
    }
    AppendText(QStringView(text), common);
}

// common must be the result of CommonTokenIndex for this text. When it is not negative the text
// itself is not looked at.
void CPBNTokenList::AppendText(QStringView text, int common)
{
    if (!IsCompact()) {
        emplace_back().m_strText = common >= 0 ? CommonTokenText(common) : text.toString();
        return;
    }
    if (common >= 0) {
        CStore* store = m_pStore.get();
        // Most tokens go where the store has room for them; a section grows
        // in steps that the first few tokens do not repeat.
        if (!store || store->m_nSize == store->m_nEntryCapacity
            || (!store->m_bWide && std::uint32_t(common) > kMaxNarrow))
            store = &Room(1, 0, std::uint32_t(common) > kMaxNarrow, 8);
        store->SetEntry(store->m_nSize++, std::uint32_t(common));
        return;
    }
    const std::size_t length = std::size_t(text.size());
    const std::size_t offset = m_pStore ? m_pStore->m_nPoolSize : 0;
    if (length > kMaxPooledLength || offset + length > kMaxPoolSize) {
        // Too long for an entry: the list keeps its tokens as objects.
        emplace_back().m_strText = text.toString();
        return;
    }
    CStore* store = m_pStore.get();
    // A pooled entry needs 32 bits, so the first text that is not common widens the whole list.
    if (!store || !store->m_bWide || store->m_nSize == store->m_nEntryCapacity
        || offset + length > store->m_nPoolCapacity)
        store = &Room(1, length, true, 8, 16);
    // An empty text still makes a token, as a pooled entry of length 0. The copy is left out
    // because the view's pointer may be null.
    if (length > 0)
        std::memcpy(store->Pool() + offset, text.utf16(), length * sizeof(char16_t));
    store->m_nPoolSize += std::uint32_t(length);
    store->SetEntry(store->m_nSize++, kPooled | std::uint32_t(length) << 21 | std::uint32_t(offset));
}

// Appends many texts with one growth of the store. commons is either empty or holds the common
// index of each text in the same order. A first pass adds up the room and the width, a second one
// writes the entries.
void CPBNTokenList::AppendTexts(std::span<const QStringView> texts, std::span<const int> commons)
{
    if (texts.empty())
        return;
    // A list of token objects, or a text too long for an entry: the texts
    // go in one by one, each token with a string of its own.
    auto oneByOne = [&] {
        reserve(size() + texts.size());
        for (const QStringView text : texts)
            AppendText(text.toString());
    };
    if (!IsCompact())
        return oneByOne();
    // Each text is looked up once, when the caller has not.
    std::array<int, 64> found;
    std::vector<int> foundMore;
    // Up to 64 indices are kept on the stack, which spares an allocation for lists of ordinary
    // length; longer ones use the vector.
    if (commons.empty()) {
        int* into = found.data();
        if (texts.size() > found.size()) {
            foundMore.resize(texts.size());
            into = foundMore.data();
        }
        for (std::size_t k = 0; k < texts.size(); ++k)
            into[k] = CommonTokenIndex(texts[k]);
        commons = std::span<const int>(into, texts.size());
    }
    const auto commonAt = [&](std::size_t k) { return commons[k]; };
    // How much room the texts take, so that the store grows once; a new
    // list gets the exact room.
    const std::size_t poolSize = m_pStore ? m_pStore->m_nPoolSize : 0;
    std::size_t chars = 0;
    bool wide = false;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const int common = commonAt(k);
        if (common >= 0) {
            wide = wide || std::uint32_t(common) > kMaxNarrow;
            continue;
        }
        const std::size_t length = std::size_t(texts[k].size());
        // Nothing has been stored yet at this point, so the fallback starts from an unchanged list
        // and appends no text twice.
        if (length > kMaxPooledLength || poolSize + chars + length > kMaxPoolSize)
            return oneByOne();
        chars += length;
        wide = true;
    }
    // After this call the store does not move, so the pool pointer and the offset can be kept in
    // locals and the counts written once at the end.
    CStore& store = Room(texts.size(), chars, wide);
    std::size_t at = store.m_nSize;
    char16_t* pool = store.Pool();
    std::uint32_t offset = store.m_nPoolSize;
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const int common = commonAt(k);
        if (common >= 0) {
            store.SetEntry(at++, std::uint32_t(common));
            continue;
        }
        const std::size_t length = std::size_t(texts[k].size());
        if (length > 0)
            std::memcpy(pool + offset, texts[k].utf16(), length * sizeof(char16_t));
        store.SetEntry(at++, kPooled | std::uint32_t(length) << 21 | offset);
        offset += std::uint32_t(length);
    }
    store.m_nPoolSize = offset;
    store.m_nSize = std::uint32_t(at);
}

// Removes the tokens from first up to but not including last, cutting last to the size; an empty
// range does nothing. Erasing 2 to 4 of six compact tokens moves entries 4 and 5 to 2 and 3, and
// an extras record for 5 becomes one for 3. Pooled characters of removed tokens stay in the pool.
void CPBNTokenList::erase(std::size_t first, std::size_t last)
{
    const std::size_t count = size();
    last = std::min(last, count);
    if (first >= last)
        return;
    if (IsCompact()) {
        CStore& store = *m_pStore;
        const std::size_t width = store.m_bWide ? 4 : 1;
        std::memmove(store.Entries() + first * width, store.Entries() + last * width, (count - last) * width);
        store.m_nSize = std::uint32_t(count - (last - first));
        // The extras of the removed tokens go, the later ones move down.
        if (store.m_pSide) {
            auto& extras = store.m_pSide->m_extras;
            // The records of removed tokens must go before the others are renumbered: a record for
            // 4 that had already become 2 would fall in the removed range and be lost.
            std::erase_if(extras, [first, last](const CExtras& e) { return e.m_nIndex >= first && e.m_nIndex < last; });
            for (CExtras& e : extras)
                if (e.m_nIndex >= last)
                    e.m_nIndex -= std::uint32_t(last - first);
        }
        if (store.m_nSize == 0)
            m_pStore.reset();
        return;
    }
    // In object form the contents move between slots. A pointer to a token after the gap still
    // points to a slot of the list, but that slot now holds another token or an empty one.
    std::size_t to = first;
    for (std::size_t from = last; from < count; ++from, ++to)
        At(to) = std::move(At(from));
    // The slots left behind are emptied; blocks are kept for later tokens.
    for (std::size_t k = to; k < count; ++k)
        At(k) = CPBNToken();
    m_pStore->m_nSize = std::uint32_t(to);
    // A list that becomes empty gives up its blocks and is compact again.
    if (to == 0)
        m_pStore.reset();
}

// Appends the tokens of another list in the order of the indices, which must be valid there. Stays
// compact when both lists are and the texts fit the pool; otherwise it goes token by token, using
// objects where needed.
void CPBNTokenList::AppendFrom(const CPBNTokenList& other, std::span<const std::size_t> indices)
{
    if (indices.empty())
        return;
    // Appending may replace the store being read, so a list added to itself is read from a copy.
    if (&other == this) {
        const CPBNTokenList copy(other);
        AppendFrom(copy, indices);
        return;
    }
    const auto pooledLength = [](std::uint32_t entry) -> std::size_t {
        return entry != kNoText && (entry & kPooled) ? (entry >> 21) & kMaxPooledLength : 0;
    };
    std::size_t chars = 0;
    bool wide = false;
    // Most lists have no token with extras: then none is looked for.
    const bool withExtras = other.m_pStore && other.m_pStore->m_pSide && !other.m_pStore->m_pSide->m_extras.empty();
    if (other.IsCompact()) {
        for (const std::size_t k : indices) {
            const std::uint32_t entry = other.m_pStore->Entry(k);
            chars += pooledLength(entry);
            // Pooled entries lie above kMaxNarrow too, so this one test covers both reasons for
            // four-byte entries.
            wide = wide || entry > kMaxNarrow;
            if (const CExtras* extras = withExtras ? other.FindExtras(k) : nullptr)
                chars += pooledLength(extras->m_suffix) + pooledLength(extras->m_noteRef);
        }
    }
    const std::size_t poolSize = m_pStore ? m_pStore->m_nPoolSize : 0;
    if (!other.IsCompact() || !IsCompact() || poolSize + chars > kMaxPoolSize) {
        reserve(size() + indices.size());
        for (const std::size_t k : indices) {
            if (!other.IsCompact())
                emplace_back() = *other[k];
            else if (other.FindExtras(k))
                emplace_back() = other.TokenAt(k);
            else
                AppendText(other.TextStringAt(k));
        }
        return;
    }
    // All the room is made here, suffixes and note references included, so copyEntry can add to
    // the pool without growing it.
    Room(indices.size(), chars, wide);
    const CStore& from = *other.m_pStore;
    // A pooled text is copied into this list's pool, which has the room.
    const auto copyEntry = [this, &from](std::uint32_t entry) {
        if (entry == kNoText || !(entry & kPooled))
            return entry;
        CStore& store = *m_pStore;
        const std::size_t length = (entry >> 21) & kMaxPooledLength;
        const std::size_t offset = entry & kMaxPoolSize;
        const std::uint32_t at = store.m_nPoolSize;
        if (length > 0)
            std::memcpy(store.Pool() + at, from.Pool() + offset, length * sizeof(char16_t));
        store.m_nPoolSize += std::uint32_t(length);
        return kPooled | std::uint32_t(length) << 21 | at;
    };
    for (const std::size_t k : indices) {
        if (const CExtras* extras = withExtras ? other.FindExtras(k) : nullptr) {
            // The store's size is the index the coming token will have, as it is raised only after
            // the entry is written. The assignment below overwrites the index with the source's,
            // so it is saved and put back.
            CExtras& copy = ExtrasFor(m_pStore->m_nSize);
            const std::uint32_t index = copy.m_nIndex;
            copy = *extras;
            copy.m_nIndex = index;
            copy.m_suffix = copyEntry(extras->m_suffix);
            copy.m_noteRef = copyEntry(extras->m_noteRef);
        }
        const std::uint32_t entry = copyEntry(from.Entry(k));
        CStore& store = *m_pStore;
        store.SetEntry(store.m_nSize++, entry);
    }
}

// The view is good until the list changes, since in compact form it may point into the pool.
QStringView CPBNTokenList::TextAt(std::size_t k) const
{
    if (!IsCompact())
        return (*this)[k]->m_strText;
    return EntryText(*m_pStore, m_pStore->Entry(k));
}

QString CPBNTokenList::TextStringAt(std::size_t k) const
{
    if (!IsCompact())
        return (*this)[k]->m_strText;
    const std::uint32_t entry = m_pStore->Entry(k);
    if (!(entry & kPooled))
        return CommonTokenText(int(entry));
    return EntryText(*m_pStore, entry).toString();
}

// A compact token can have an extras record with nothing in it, for example after its suffix was
// set to an empty text. Such a token counts as plain, so the record's existence alone does not
// decide.
bool CPBNTokenList::IsPlainAt(std::size_t k) const
{
    if (IsCompact()) {
        const CExtras* extras = FindExtras(k);
        return !extras || extras->IsEmpty();
    }
    const CPBNToken& token = *(*this)[k];
    return token.m_strSuffix.isEmpty() && token.m_strCommentary.isEmpty() && token.m_dwFlags == 0
        && token.m_strNoteRef.isEmpty() && token.m_nags.empty();
}

QStringView CPBNTokenList::SuffixAt(std::size_t k) const
{
    if (!IsCompact())
        return (*this)[k]->m_strSuffix;
    const CExtras* extras = FindExtras(k);
    return extras ? EntryText(*m_pStore, extras->m_suffix) : QStringView();
}

QStringView CPBNTokenList::NoteRefAt(std::size_t k) const
{
    if (!IsCompact())
        return (*this)[k]->m_strNoteRef;
    const CExtras* extras = FindExtras(k);
    return extras ? EntryText(*m_pStore, extras->m_noteRef) : QStringView();
}

const QString& CPBNTokenList::CommentaryAt(std::size_t k) const
{
    return CommentaryRecordAt(k).Text();
}

// Returns the commentary without making a string of it, which CommentaryAt does. Tokens without
// commentary share one empty record. The reference is good until the list changes.
const CRareText& CPBNTokenList::CommentaryRecordAt(std::size_t k) const
{
    if (!IsCompact())
        return (*this)[k]->m_strCommentary;
    static const CRareText none;
    const CExtras* extras = FindExtras(k);
    return extras && extras->m_pMore ? extras->m_pMore->m_strCommentary : none;
}

std::uint32_t CPBNTokenList::FlagsAt(std::size_t k) const
{
    if (!IsCompact())
        return (*this)[k]->m_dwFlags;
    const CExtras* extras = FindExtras(k);
    return extras ? extras->m_dwFlags : 0;
}

std::span<const std::int32_t> CPBNTokenList::NagsAt(std::size_t k) const
{
    if (!IsCompact())
        return (*this)[k]->m_nags;
    const CExtras* extras = FindExtras(k);
    return extras ? extras->Nags() : std::span<const std::int32_t>();
}

CPBNToken CPBNTokenList::TokenAt(std::size_t k) const
{
    if (!IsCompact())
        return *(*this)[k];
    CPBNToken token;
    token.m_strText = TextStringAt(k);
    if (const CExtras* extras = FindExtras(k))
        ApplyExtras(*m_pStore, *extras, token);
    return token;
}

// When the suffix cannot be stored as an entry, At gives the token as an object and the suffix is
// set there. The list has then left its compact form, which is also how SetNoteRefAt deals with a
// long reference.
void CPBNTokenList::SetSuffixAt(std::size_t k, QStringView suffix)
{
    std::uint32_t entry = kNoText;
    if (IsCompact() && StoreText(suffix, entry)) {
        ExtrasFor(k).m_suffix = entry;
        return;
    }
    At(k).m_strSuffix = suffix.toString();
}

void CPBNTokenList::SetNoteRefAt(std::size_t k, QStringView ref)
{
    std::uint32_t entry = kNoText;
    if (IsCompact() && StoreText(ref, entry)) {
        ExtrasFor(k).m_noteRef = entry;
        return;
    }
    CPBNToken& token = At(k);
    // A common text is shared rather than copied, as the compact form keeps it.
    const int common = CommonTokenIndex(ref);
    token.m_strNoteRef = common >= 0 ? CommonTokenText(common) : ref.toString();
}

// Replaces both the commentary and the flags. In compact form the larger part of the record is
// made only for a text that is not empty, but once there it is always updated, so an empty text
// clears an earlier commentary.
void CPBNTokenList::SetCommentaryAt(std::size_t k, QStringView text, std::uint32_t flags, const QString* within)
{
    if (!IsCompact()) {
        CPBNToken& token = At(k);
        token.m_strCommentary.Hold(text, within);
        token.m_dwFlags = flags;
        return;
    }
    CExtras& extras = ExtrasFor(k);
    extras.m_dwFlags = flags;
    if (!text.isEmpty() && !extras.m_pMore)
        extras.m_pMore = std::make_unique<CMoreExtras>();
    if (extras.m_pMore)
        extras.m_pMore->m_strCommentary.Hold(text, within);
}

// The first two numbers are kept in the record itself. The third moves them to a vector: with 1
// and 2 stored, adding 3 fills the vector with 1, 2 and then 3, and from there on the vector alone
// grows. The count tells which place holds the numbers.
void CPBNTokenList::AddNagAt(std::size_t k, std::int32_t nag)
{
    if (!IsCompact()) {
        At(k).m_nags.push_back(nag);
        return;
    }
    CExtras& extras = ExtrasFor(k);
    if (extras.m_nNags < 2) {
        extras.m_nags[extras.m_nNags++] = nag;
        return;
    }
    if (!extras.m_pMore)
        extras.m_pMore = std::make_unique<CMoreExtras>();
    auto& more = extras.m_pMore->m_nags;
    if (extras.m_nNags == 2)
        more.assign(extras.m_nags, extras.m_nags + 2);
    more.push_back(nag);
    ++extras.m_nNags;
}

void CPBNTokenList::SortNagsAt(std::size_t k)
{
    if (!IsCompact()) {
        auto& nags = At(k).m_nags;
        std::sort(nags.begin(), nags.end());
        return;
    }
    const CExtras* found = FindExtras(k);
    if (!found)
        return;
    // The record belongs to this list, which is not const here; FindExtras merely returns it as
    // const. Using it instead of ExtrasFor avoids making a record for a token with nothing to
    // sort.
    CExtras& extras = const_cast<CExtras&>(*found);
    if (extras.m_nNags > 2)
        std::sort(extras.m_pMore->m_nags.begin(), extras.m_pMore->m_nags.end());
    else
        std::sort(extras.m_nags, extras.m_nags + extras.m_nNags);
}

// A value has one of three forms sharing the same bytes: up to kShortLength characters in place, a
// held text, or a string object. The short form contains no pointer, so its bytes can be copied as
// they are. A held copy is made before the old value is released, so a failed allocation leaves
// this value as it was.
CTagValue& CTagValue::operator=(const CTagValue& other)
{
    if (&other == this)
        return *this;
    if (other.IsShort()) {
        Release();
        std::memcpy(m_bytes, other.m_bytes, sizeof(m_bytes));
        return *this;
    }
    if (other.IsHeld()) {
        CRareText copy(other.Held());
        Release();
        SetHeld(std::move(copy));
        return *this;
    }
    return *this = other.Long();
}

CTagValue& CTagValue::operator=(CTagValue&& other) noexcept
{
    if (&other == this)
        return *this;
    Release();
    if (other.IsShort()) {
        std::memcpy(m_bytes, other.m_bytes, sizeof(m_bytes));
    } else if (other.IsHeld()) {
        SetHeld(std::move(other.Held()));
        other.Release();
    } else {
        // After Release the bytes contain no object, so the string has to be constructed there and
        // not assigned. The other value's string is then destroyed by its own Release and replaced
        // by the empty short form.
        new (m_bytes) QString(std::move(*std::launder(reinterpret_cast<QString*>(other.m_bytes))));
        other.Release();
    }
    // What was moved from is empty, in either form.
    other.SetShort(nullptr, 0);
    return *this;
}

CTagValue& CTagValue::operator=(QStringView text)
{
    if (text.size() <= kShortLength) {
        // The text may be a view of this value: it is copied before the
        // room is reused.
        char16_t units[kShortLength];
        std::copy_n(text.utf16(), text.size(), units);
        Release();
        SetShort(reinterpret_cast<const QChar*>(units), text.size());
        return *this;
    }
    QString copy = text.toString();
    Release();
    new (m_bytes) QString(std::move(copy));
    return *this;
}

// A text that fits goes to the short form even when a string object exists, so the assignments
// here keep longer texts alone in the other two forms. An existing string object is reused;
// otherwise the text is copied before Release, as it may belong to the held value being dropped.
CTagValue& CTagValue::operator=(const QString& text)
{
    if (text.size() <= kShortLength)
        return *this = QStringView(text);
    if (!IsShort() && !IsHeld()) {
        *std::launder(reinterpret_cast<QString*>(m_bytes)) = text;
        return *this;
    }
    QString copy = text;
    Release();
    new (m_bytes) QString(std::move(copy));
    return *this;
}

void CTagValue::Hold(QStringView text, const QString* within)
{
    if (text.size() <= kShortLength) {
        *this = text;
        return;
    }
    // Made before the room is reused: the text may be a view of this value.
    CRareText held;
    held.Hold(text, within);
    Release();
    SetHeld(std::move(held));
}

// Clear does the set-up as well as the clean-up, so a new board and a cleared one start from the
// same state. It looks at the item, tags, layouts and play state, which must already read as
// absent here.
CPBNGame::CPBNGame()
{
    Clear();
}

// The item outlives the board: it must be detached first, or it would keep a pointer to a board
// that is gone.
CPBNGame::~CPBNGame()
{
    DetachServerItem();
    FreeTags();
}

// ---- Board items ----

namespace {

// Items whose board has gone, waiting to be taken back or freed. Items are
// made and used on the user-interface thread only; a board without an item
// (every board another thread reads) never touches the list.
std::vector<CBoardItem*>& SpareItems()
{
    static std::vector<CBoardItem*> items;
    return items;
}

// Counts from 1, so 0 is not given to an item. The counter is a plain integer, which is enough
// while items are made on one thread.
std::uint32_t NextItemId()
{
    static std::uint32_t next = 0;
    return ++next;
}

} // namespace

CBoardItem::CBoardItem(const void* owner) : m_nId(NextItemId()), m_pOwner(owner) {}

CBoardItem::~CBoardItem()
{
    // An item deleted while bound leaves its board without one; a spare one
    // leaves the list.
    if (m_pGame && m_pGame->GetServerItem() == this)
        m_pGame->m_pLayouts->m_pServerItem = nullptr;
    std::vector<CBoardItem*>& spares = SpareItems();
    spares.erase(std::remove(spares.begin(), spares.end(), this), spares.end());
}

// A board and an item are bound one to one, and nothing happens when either is already bound. The
// position counts from 0 while the name counts from 1: position 0 gives "Board1". A negative
// position leaves the name as it is.
void CPBNGame::AttachServerItem(CBoardItem& item, int position)
{
    if (GetServerItem() || item.m_pGame)
        return;
    Layouts().m_pServerItem = &item;
    item.m_pGame = this;
    if (position >= 0)
        item.m_strName = QStringLiteral("Board%1").arg(position + 1);
}

// Binds a spare item to this board again. The pointer is only compared until it is found among the
// spares, so one to an item freed since can be passed. False means that it was not found or that
// this board has an item already.
bool CPBNGame::ReclaimServerItem(CBoardItem* item)
{
    std::vector<CBoardItem*>& spares = SpareItems();
    const auto found = std::find(spares.begin(), spares.end(), item);
    if (!item || found == spares.end() || GetServerItem())
        return false;
    spares.erase(found);
    Layouts().m_pServerItem = item;
    item->m_pGame = this;
    return true;
}

// Hands the item over to the spares, from where ReclaimServerItem can bind it again or
// FreeSpareServerItems deletes it. Does nothing for a board without one.
void CPBNGame::DetachServerItem()
{
    CBoardItem* item = GetServerItem();
    if (!item)
        return;
    m_pLayouts->m_pServerItem = nullptr;
    item->m_pGame = nullptr;
    SpareItems().push_back(item);
}

CBoardItem* CPBNGame::FindSpareServerItem(std::uint32_t id, const void* owner)
{
    for (CBoardItem* item : SpareItems()) {
        if (item->m_nId == id && item->m_pOwner == owner)
            return item;
    }
    return nullptr;
}

// Takes the items out of the list first and deletes them afterwards, because an item's destructor
// edits the same list and would invalidate the iterator. A null owner stands for all owners.
void CPBNGame::FreeSpareServerItems(const void* owner)
{
    std::vector<CBoardItem*>& spares = SpareItems();
    std::vector<CBoardItem*> freed;
    for (auto it = spares.begin(); it != spares.end();) {
        if (!owner || (*it)->m_pOwner == owner) {
            freed.push_back(*it);
            it = spares.erase(it);
        } else {
            ++it;
        }
    }
    for (CBoardItem* item : freed)
        delete item;
}

int CPBNGame::GetSpareServerItemCount(const void* owner)
{
    const std::vector<CBoardItem*>& spares = SpareItems();
    return static_cast<int>(std::count_if(spares.begin(), spares.end(),
                                          [owner](const CBoardItem* item) { return !owner || item->m_pOwner == owner; }));
}

namespace {

// The last N changes of one kind, each slot holding what changed, where,
// and the count the change moved the counter to (0 while it is written).
template <std::uint64_t N>
class CChangeJournal {
public:
    // Each change takes the next count and the slot count % N, so with 1024 slots count 1025
    // overwrites count 1. The slot is marked 0 before its contents change, and the release fence
    // makes a reader that sees new contents also see that the mark has moved. The count is stored
    // last, with release order, so finding it means that the contents are complete.
    std::uint64_t Note(std::atomic<std::uint64_t>& counter, const void* where, int what)
    {
        const std::uint64_t epoch = counter.fetch_add(1, std::memory_order_relaxed) + 1;
        CSlot& slot = m_slots[epoch % N];
        slot.epoch.store(0, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        slot.where.store(where, std::memory_order_relaxed);
        slot.what.store(what, std::memory_order_relaxed);
        slot.epoch.store(epoch, std::memory_order_release);
        return epoch;
    }

    // Reads the mark, the contents and the mark again, and accepts the contents only if both marks
    // equal the count asked for. A count overwritten since, or one still being written, gives
    // false. The values passed in may have been changed in that case, so they mean nothing then.
    bool At(std::uint64_t epoch, const void*& where, int& what) const
    {
        const CSlot& slot = m_slots[epoch % N];
        if (slot.epoch.load(std::memory_order_acquire) != epoch)
            return false;
        where = slot.where.load(std::memory_order_relaxed);
        what = slot.what.load(std::memory_order_relaxed);
        // A writer that took the slot meanwhile changed its epoch first.
        std::atomic_thread_fence(std::memory_order_acquire);
        return slot.epoch.load(std::memory_order_relaxed) == epoch;
    }

private:
    struct CSlot {
        std::atomic<std::uint64_t> epoch{0};
        std::atomic<const void*> where{nullptr};
        std::atomic<int> what{0};
    };
    CSlot m_slots[N];
};

CChangeJournal<CPBNGame::kTagJournal> s_tagJournal;
// Starts at 1, so the first drop is count 2 and 0 stays free as the mark of a slot being written.
std::atomic<std::uint64_t> s_measureEpoch{1};
CChangeJournal<kMeasureJournal> s_measureJournal;

} // namespace

// In this file it is called before the tags are touched. i is a tag's index, kAllTags when a board
// loses its tags, or kNoTag when it had none to lose.
void CPBNGame::TagsChanging(int i) const
{
    s_tagJournal.Note(s_tagEpoch, this, i);
}

// Leaves change untouched when it returns false. The board may no longer exist, as its destructor
// is itself noted here, so the pointer must not be followed without knowing more.
bool CPBNGame::TagChangeAt(std::uint64_t epoch, CTagChange& change)
{
    const void* where = nullptr;
    int what = 0;
    if (!s_tagJournal.At(epoch, where, what))
        return false;
    change.game = static_cast<const CPBNGame*>(where);
    change.tag = what;
    return true;
}

void DropMeasuredSizes(CPBNGame& game)
{
    for (auto& measured : game.m_measured)
        measured.m_bValid = 0;
    s_measureJournal.Note(s_measureEpoch, &game, 0);
}

std::uint64_t MeasureEpoch()
{
    return s_measureEpoch.load(std::memory_order_relaxed);
}

bool MeasureChangeAt(std::uint64_t epoch, const CPBNGame*& game)
{
    const void* where = nullptr;
    int what = 0;
    if (!s_measureJournal.At(epoch, where, what))
        return false;
    game = static_cast<const CPBNGame*>(where);
    return true;
}

// Frees the whole chain, and with it the notes and their layouts, so no pointer to a tag record
// outlives this call. The chain is unhooked first. Only the first m_nUsed places of a block hold
// records; the rest is raw memory and must not be destroyed.
void CPBNGame::FreeTags()
{
    TagsChanging(m_pTags ? kAllTags : kNoTag);
    CTagBlock* block = m_pTags;
    m_pTags = nullptr;
    while (block) {
        CTagBlock* next = block->m_pNext;
        std::destroy_n(block->Tags(), block->m_nUsed);
        // Must be the same sum as in MakeTagBlock, as the arena is told the size of what it gets
        // back.
        const std::size_t bytes = sizeof(CTagBlock) + block->m_nCapacity * sizeof(CPBNTag);
        block->~CTagBlock();
        CReadArena::Free(block, bytes);
        block = next;
    }
}

// Raises the number of tags the board counts and never lowers it. The count may exceed the number
// of records: a counted tag without one reads as empty.
void CPBNGame::SetTagCount(int count)
{
    if (!m_pTags) {
        if (count <= 0)
            return;
        // The first block also holds the count of a board whose tags were
        // emptied before any was stored.
        m_pTags = MakeTagBlock(1);
    }
    m_pTags->m_nTagCount = std::max(m_pTags->m_nTagCount, count);
}

namespace {

// The records in use of the board that last made one, on this thread. Boards
// are read one after another and most are much like the one before: a
// board's first block is made with room for as many records.
thread_local int t_nRecentRecords = 1;

} // namespace

CPBNGame::CTagBlock* CPBNGame::MakeTagBlock(std::uint16_t capacity)
{
    auto* block = new (CReadArena::Allocate(sizeof(CTagBlock) + capacity * sizeof(CPBNTag))) CTagBlock;
    block->m_nCapacity = capacity;
    return block;
}

// Appends a record for tag i without looking for an existing one, so the caller must know there is
// none. Records do not move when a block is added, so pointers to them stay good until FreeTags.
CPBNTag* CPBNGame::AddTagRecord(int i)
{
    TagsChanging(i);
    if (!m_pTags) {
        // If the last board on this thread had 25 records, this one starts with room for 25. The
        // limits give at least one place and keep one unusually large board from making the next
        // one's block larger than 64.
        const auto capacity = std::uint16_t(std::clamp(t_nRecentRecords, 1, 64));
        m_pTags = MakeTagBlock(capacity);
    }
    SetTagCount(i + 1);
    CTagBlock* last = m_pTags;
    int total = last->m_nCapacity;
    int used = last->m_nUsed;
    while (last->m_pNext) {
        last = last->m_pNext;
        total += last->m_nCapacity;
        used += last->m_nUsed;
    }
    t_nRecentRecords = used + 1;
    if (last->m_nUsed == last->m_nCapacity) {
        // Growing by a quarter keeps the room left unused small: a tag
        // added on saving (QVFlags) to a board of 20 to 30 records, whose
        // first block is full, costs a block of 5 to 7, and to a board of
        // a few records (a random board's five) a block of 2.
        const auto capacity = std::uint16_t(total == 1 ? 3 : std::clamp(total / 4, 2, 1024));
        CTagBlock* block = MakeTagBlock(capacity);
        last->m_pNext = block;
        last = block;
    }
    CPBNTag* tag = new (last->Tags() + last->m_nUsed) CPBNTag;
    ++last->m_nUsed;
    tag->m_nTagIndex = i;
    // The bit mask in the first block and the lowest and highest index in the last one describe
    // which tags have records. They have to be updated with every record made, or they would deny
    // one that exists.
    if (i >= 0 && i < kHeldBits)
        m_pTags->m_nHeld |= std::uint64_t(1) << i;
    last->m_nLowest = std::min(last->m_nLowest, i);
    last->m_nHighest = std::max(last->m_nHighest, i);
    return tag;
}

// Replaces the whole set, which also holds the pointer to the bound item, so it is meant for a
// board that has no layouts yet.
void CPBNGame::MakeLayouts()
{
    m_pLayouts = std::make_unique<CFixedLayouts>();
    AttachLayouts();
}

// Called for new layouts and again by Clear, and does nothing for a board that has none. The
// arguments after the board are the section kind, the seat and the note, with -1 where one does
// not apply.
void CPBNGame::AttachLayouts()
{
    if (!m_pLayouts)
        return;
    CTextLayout* commentary = m_pLayouts->m_commentary;
    CTextLayout* names = m_pLayouts->m_auctionNames;
    CTextLayout& diagram = m_pLayouts->m_diagram;
    m_pLayouts->m_event.Attach(this, SECTION_EVENT, -1, -1);
    for (int g = 0; g < 4; ++g)
        commentary[g].Attach(this, kCommentaryKinds[g], -1, -1);
    diagram.Attach(this, SECTION_DIAGRAM, -1, -1);
    for (int seat = 0; seat < 4; ++seat)
        names[seat].Attach(this, SECTION_AUCTION, seat, -1);
    // Attaching marks them included; these two kinds are included only on demand.
    diagram.m_bIncluded = false;
    for (int seat = 0; seat < 4; ++seat)
        names[seat].m_bIncluded = false;
}

// Returns the board to its initial state but keeps the layouts and play state objects for reuse.
// Pointers to tag records and note layouts are dead afterwards, and a bound item is left among the
// spares. The play state is reset last, when the tags are already gone.
void CPBNGame::Clear()
{
    DetachServerItem();
    m_nContractStrain = -1;
    m_dwState = 0;
    // A board read anew has nothing measured: only a cleared board that was
    // measured is noted.
    if (m_measured[0].m_bValid || m_measured[1].m_bValid)
        DropMeasuredSizes(*this);
    // The fixed tags are counted (GetTagCount) without records of their own;
    // a record is made when something is stored in its tag.
    FreeTags();
    m_dwFlags = QVF_DEFAULT;
    m_nPrintWarnStamp = 0;
    m_nDerivedDeclarer = -1;
    m_strDerivedContract.clear();
    m_strLabel.clear();
    AttachLayouts();
    if (m_pPlayState)
        m_pPlayState->Reset(this);
}

CPlayState* CPBNGame::EnsurePlayState()
{
    if (!m_pPlayState) {
        m_pPlayState = std::make_unique<CPlayState>(this);
        // GS_PLAY_PARSED promises a state that matches the Play section.
        if (m_dwState & GS_PLAY_PARSED)
            m_pPlayState->ParsePlay();
    }
    return m_pPlayState.get();
}

// Makes this board a copy of the source's tags, notes and flags. The board item, the text layouts'
// own state and the measured sizes are not copied. With resolveInherited, known tags take the
// value the document gives them, which may differ from what the source itself stores.
void CPBNGame::Copy(const CPBNGame& source, bool resolveInherited)
{
    // Copying a board onto itself would clear what it copies.
    if (&source == this)
        return;
    Clear();
    for (const CTagBlock* block = source.m_pTags; block; block = block->m_pNext) {
        const CPBNTag* tags = const_cast<CTagBlock*>(block)->Tags();
        for (std::uint32_t k = 0; k < block->m_nUsed; ++k) {
            const CPBNTag* from = &tags[k];
            // Can add without a search: this board has just been cleared and the source has one
            // record per tag.
            CPBNTag* tag = AddTagRecord(from->m_nTagIndex);
            if (from->m_nTagIndex == TAG_COMMENT) {
                // Only its commentary and flags are used.
                tag->m_strCommentary = from->m_strCommentary;
                tag->m_dwFlags = from->m_dwFlags;
                continue;
            }
            tag->m_strName = from->m_strName;
            tag->m_strValue = from->m_strValue;
            tag->m_strCommentary = from->m_strCommentary;
            tag->m_dwFlags = from->m_dwFlags;
            tag->m_tokens = from->m_tokens;
            tag->m_notes.reserve(from->m_notes.size());
            for (const auto& note : from->m_notes)
                tag->m_notes.push_back(CopyNote(*note, this));
        }
    }
    // The source may count tags that have no records, which the loop above does not see.
    if (source.m_pTags)
        SetTagCount(source.m_pTags->m_nTagCount);

    if (resolveInherited) {
        // Only the known tags: other tags sit at different indices on
        // different boards, so the document cannot resolve them by index.
        // A source outside the document keeps its own values.
        CPBNGameHost* host = CPBNGameHost::Current();
        const int index = host ? host->IndexOfGame(&source) : -1;
        if (index >= 0) {
            for (int i = 0; i < TAG_KNOWN_COUNT; ++i) {
                const QString value = host->GetTagValue(i, index);
                // Written straight into the record, which skips the modified flag of SetTagValue;
                // the board's flags are taken from the source below.
                if (value != GetTagValue(i))
                    TagForWrite(i)->m_strValue = value;
            }
        }
    }

    m_dwFlags = source.m_dwFlags;
    m_nContractStrain = source.m_nContractStrain;
    // Inherited values may have replaced the source's own: the par is
    // worked out again for the copy when it is needed.
    m_dwState = source.m_dwState & ~std::uint32_t(GS_PAR_CURRENT | GS_PAR_TEXT);
    m_nSingleSuit = source.m_nSingleSuit;
    // The play state itself is not copied but worked out again, so this has to come after the tags
    // are in place.
    ReparsePlay();
}

// Makes a record for a counted tag that has none, so even a mere look at a tag through this
// overload can use memory and note a change. Code that only reads should use the const overload.
// Null means an index outside the counted tags.
CPBNTag* CPBNGame::GetTagRecord(int i)
{
    if (i == TAG_COMMENT) {
        CPBNTag* comment = ExistingTag(TAG_COMMENT);
        return comment ? comment : AddTagRecord(TAG_COMMENT);
    }
    if (i < 0 || i >= GetTagCount())
        return nullptr;
    return TagForWrite(i);
}

// Null is returned for an index outside the count, while a counted tag without a record gives the
// shared empty one. The commentary tag is let through whatever the count is.
const CPBNTag* CPBNGame::GetTagRecord(int i) const
{
    if (i != TAG_COMMENT && (i < 0 || i >= GetTagCount()))
        return nullptr;
    // Every tag without a record reads as this one, which nothing writes.
    static const CPBNTag empty;
    const CPBNTag* tag = FindTag(i);
    return tag ? tag : &empty;
}

// The record of tag i, counting tags up to it and making its record; null
// for a negative index. The tags below it stay without records.
CPBNTag* CPBNGame::TagForWrite(int i)
{
    if (i < 0)
        return nullptr;
    if (CPBNTag* tag = ExistingTag(i))
        return tag;
    return AddTagRecord(i);
}

QString CPBNGame::GetTagValue(int i) const
{
    const CPBNTag* tag = i >= 0 ? std::as_const(*this).GetTagRecord(i) : nullptr;
    return tag ? tag->m_strValue.toString() : QString();
}


bool CPBNGame::IsTagFlagged(int i) const
{
    const CPBNTag* tag = i >= 0 ? std::as_const(*this).GetTagRecord(i) : nullptr;
    return tag && (tag->m_dwFlags & TF_PRESENT);
}

// A non-empty value makes a tag present. From TAG_FIXED_COUNT on, the flag alone is enough; a
// fixed tag that is flagged but empty is not present here, although IsTagFlagged says yes.
bool CPBNGame::IsTagPresent(int i) const
{
    const CPBNTag* tag = i >= 0 ? std::as_const(*this).GetTagRecord(i) : nullptr;
    if (!tag)
        return false;
    return !tag->m_strValue.isEmpty() || (i >= TAG_FIXED_COUNT && (tag->m_dwFlags & TF_PRESENT));
}

bool CPBNGame::IsTagValueHash(int i) const
{
    return GetTagValue(i) == QLatin1String("#");
}

// The common path of SetTagValue and HoldTagValue, which differ in how the value is stored and
// pass that in as assign. The board is marked modified only when the text really differs: storing
// "4S" over "4S" can set the present flag and nothing else. A negative index is ignored.
template <typename Assign>
void CPBNGame::StoreTagValue(int i, QStringView text, bool markPresent, Assign&& assign)
{
    if (i < 0)
        return;
    // Emptying a tag that has no record counts the tag and makes no record.
    if (text.isEmpty() && !markPresent) {
        SetTagCount(i + 1);
        if (!ExistingTag(i))
            return;
    }
    CPBNTag* tag = TagForWrite(i);
    if (tag->m_strValue != text) {
        assign(tag->m_strValue);
        m_dwFlags |= QVF_MODIFIED;
        // The cached strain belongs to the contract it was parsed from.
        if (i == TAG_CONTRACT)
            m_nContractStrain = -1;
    }
    if (markPresent)
        tag->m_dwFlags |= TF_PRESENT;
}

void CPBNGame::SetTagValue(int i, const QString& text, bool markPresent)
{
    StoreTagValue(i, text, markPresent, [&text](CTagValue& value) { value = text; });
}

void CPBNGame::HoldTagValue(int i, QStringView text, const QString* within)
{
    StoreTagValue(i, text, true, [text, within](CTagValue& value) { value.Hold(text, within); });
}

void CPBNGame::SetTagChar(int i, QChar ch)
{
    // Seat letters and the like are held once for every board.
    const int common = CommonTokenIndex(QStringView(&ch, 1));
    SetTagValue(i, common >= 0 ? CommonTokenText(common) : QString(ch), true);
}

// With an empty text the record is made and flagged, and then the flag is taken off again unless
// the tag still has commentary or tokens.
void CPBNGame::SetTag(int i, const QString& text)
{
    SetTagValue(i, text, true);
    CPBNTag* tag = i >= 0 ? ExistingTag(i) : nullptr;
    if (tag && text.isEmpty() && tag->m_strCommentary.isEmpty() && tag->m_tokens.empty())
        tag->m_dwFlags &= ~TF_PRESENT;
}

// The index is never below TAG_KNOWN_COUNT, so known tags keep their fixed places even on a board
// that counts only a few. The next tag gets one more. Names are not compared: adding the same name
// twice makes two tags.
int CPBNGame::AddOtherTag(const QString& name, const QString& value)
{
    // A new index beyond every tag: its record is made here, without a search.
    const int index = std::max(GetTagCount(), static_cast<int>(TAG_KNOWN_COUNT));
    CPBNTag* tag = AddTagRecord(index);
    if (!value.isEmpty()) {
        tag->m_strValue = value;
        m_dwFlags |= QVF_MODIFIED;
    }
    tag->m_dwFlags |= TF_PRESENT;
    tag->m_strName = name;
    return index;
}

// Goes further than IsTagPresent: tokens or notes count as content even when the value is empty,
// as for an Auction that has calls but no dealer.
bool CPBNGame::HasTagContent(int i) const
{
    const CPBNTag* tag = i >= 0 ? std::as_const(*this).GetTagRecord(i) : nullptr;
    if (!tag)
        return false;
    return (i >= TAG_FIXED_COUNT && (tag->m_dwFlags & TF_PRESENT)) || !tag->m_strValue.isEmpty()
        || !tag->m_tokens.empty() || !tag->m_notes.empty();
}

// The list ends at its last element or at the first negative number, whichever comes first. With
// onlyFirst just the first tag is looked at.
bool CPBNGame::AnyTagPresent(std::span<const int> list, bool onlyFirst) const
{
    for (int i : list) {
        if (i < 0)
            break;
        if (HasTagContent(i))
            return true;
        if (onlyFirst)
            break;
    }
    return false;
}

// Empties value, tokens and notes and takes off the present flag, but leaves the tags' commentary.
// The list is read as in AnyTagPresent. Deal goes through its own setter, and Contract also drops
// the cached strain even when it had no value.
void CPBNGame::ClearTags(std::span<const int> list, bool onlyFirst)
{
    for (int i : list) {
        if (i < 0)
            break;
        if (i == TAG_DEAL) {
            SetDeal(QString());
        } else if (i == TAG_CONTRACT) {
            CPBNTag* tag = ExistingTag(TAG_CONTRACT);
            if (tag && !tag->m_strValue.isEmpty()) {
                tag->m_strValue.clear();
                m_dwFlags |= QVF_MODIFIED;
            }
            // Storing an empty value raises the tag count up to that tag, so tags beyond the count
            // are left out here.
            m_nContractStrain = -1;
        } else if (i < GetTagCount()) {
            SetTagValue(i, QString(), false);
        }
        if (CPBNTag* tag = i >= 0 ? ExistingTag(i) : nullptr) {
            tag->m_tokens.clear();
            tag->m_notes.clear();
            tag->m_dwFlags &= ~TF_PRESENT;
        }
        // The play state still describes the removed cards, so the flag that vouches for it has to
        // go.
        if (i == TAG_PLAY)
            m_dwState &= ~GS_PLAY_PARSED;
        if (onlyFirst)
            break;
    }
}

void CPBNGame::ReparsePlay()
{
    EnsurePlayState()->ParsePlay();
    m_dwState |= GS_PLAY_PARSED;
}

CTextLayout* CPBNGame::GetCommentaryLayout(int group)
{
    if (group < 0 || group >= 4)
        return nullptr;
    return &CommentaryLayouts()[group];
}

// Without an edit in progress the answer is the Event, in the page header if it is shown there.
// While a text of another board is being edited this one has no active layout, and the result is
// null.
CTextLayout* CPBNGame::GetActiveLayout()
{
    CPBNGameHost* host = CPBNGameHost::Current();
    CTextLayout* editing = host ? host->GetEditingLayout() : nullptr;
    if (!editing) {
        // Shown in the page header, the Event is edited there.
        if (CTextLayout* header = host ? host->GetPageHeaderLayout(this) : nullptr)
            return header;
        return &EventLayout();
    }
    return editing->m_pGame == this ? editing : nullptr;
}

// Lists the board's layouts with the one being edited first, then the event commentary, diagram,
// diagram commentary, names, auction notes, auction commentary, play notes and final commentary.
// The pointers are good until notes are removed or the board is cleared. Returns the number
// listed.
int CPBNGame::GetTextLayouts(std::vector<CTextLayout*>& layouts, bool onlyMarked)
{
    layouts.clear();
    CPBNGameHost* host = CPBNGameHost::Current();
    CTextLayout* editing = host ? host->GetEditingLayout() : nullptr;
    // The layout being edited on this board comes first, once.
    CTextLayout* first = nullptr;
    if (!editing) {
        if (!GetTagValue(TAG_EVENT).isEmpty())
            first = &EventLayout();
    } else if (editing->m_pGame == this) {
        first = editing;
    }
    bool firstSeen = false;
    auto add = [&](CTextLayout* layout) {
        // The first layout comes round again at its ordinary place in the list and is skipped
        // there. It is marked as seen before the test for included layouts, so it is dropped
        // altogether if it fails that test.
        if (layout == first) {
            if (firstSeen)
                return;
            firstSeen = true;
        }
        if (onlyMarked && !layout->m_bIncluded)
            return;
        if (host)
            host->RefreshCommentaryField(*layout);
        layouts.push_back(layout);
    };
    if (first)
        add(first);
    const std::span<CTextLayout, 4> commentary = CommentaryLayouts();
    const std::span<CTextLayout, 4> names = AuctionNameLayouts();
    add(&commentary[0]);
    add(&DiagramLayout());
    add(&commentary[1]);
    // Seats are numbered from North, so this order lists West, North, East, South.
    for (int seat : {3, 0, 1, 2})
        add(&names[seat]);
    // Uses the existing record so that listing the layouts does not make one for a board without
    // an auction.
    if (CPBNTag* auction = ExistingTag(TAG_AUCTION))
        for (auto& note : auction->m_notes)
            add(&note->m_layout);
    add(&commentary[2]);
    if (CPBNTag* play = ExistingTag(TAG_PLAY))
        for (auto& note : play->m_notes)
            add(&note->m_layout);
    add(&commentary[3]);
    return static_cast<int>(layouts.size());
}

// An Auction selection with a heading seat means a player's name: seat 2 gives the South tag, and
// a seat above 3 gives nothing. With a negative seat it falls through and means a note, as a Play
// selection does.
QString CPBNGame::GetSelectionText(const CTextSelection& selection) const
{
    switch (selection.m_nSection) {
    case SECTION_EVENT:
        return GetTagValue(TAG_EVENT);
    case SECTION_EVENT_COMMENTARY:
        return GetGroupCommentary(0);
    case SECTION_DIAGRAM_COMMENTARY:
        return GetGroupCommentary(1);
    case SECTION_AUCTION_COMMENTARY:
        return GetGroupCommentary(2);
    case SECTION_FINAL_COMMENTARY:
        return GetGroupCommentary(3);
    case SECTION_AUCTION:
        if (selection.m_nHeadingSeat >= 0)
            return selection.m_nHeadingSeat < 4 ? GetTagValue(kSeatNameTags[selection.m_nHeadingSeat]) : QString();
        [[fallthrough]];
    case SECTION_PLAY: {
        const int tag = selection.m_nSection == SECTION_AUCTION ? TAG_AUCTION : TAG_PLAY;
        // A selection restored from an undo snapshot may name a note that is gone.
        const CNote* note = GetNote(tag, selection.m_nNote);
        return note ? note->m_strText : QString();
    }
    default:
        return QString();
    }
}

// The board's own flag for the section is asked first, then the program-wide setting of the host,
// if there is one. Sections other than the four commentaries are never forced.
bool CPBNGame::IsCommentaryForced(int row) const
{
    std::uint32_t bit = 0;
    switch (row) {
    case SECTION_EVENT_COMMENTARY: bit = QVF_PRE_EVENT_COMMENTARY; break;
    case SECTION_DIAGRAM_COMMENTARY: bit = QVF_PRE_DIAGRAM_COMMENTARY; break;
    case SECTION_AUCTION_COMMENTARY: bit = QVF_PRE_AUCTION_COMMENTARY; break;
    case SECTION_FINAL_COMMENTARY: bit = QVF_PRE_FINAL_COMMENTARY; break;
    default: return false;
    }
    if (m_dwFlags & bit)
        return true;
    CPBNGameHost* host = CPBNGameHost::Current();
    return host && host->IsPreAllOn();
}

QString CPBNGame::GetTricksWonText(int flag) const
{
    return GetPlayState()->GetTricksWonText(flag != 0);
}
