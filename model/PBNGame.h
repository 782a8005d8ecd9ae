#pragma once
// One board: every PBN tag with its value, commentary, section tokens and
// notes, the commentary before the first tag, the display flags, a few cached
// derived values and the text layouts through which the view shows the
// board's texts.

#include "model/ReadArena.h"
#include "model/TextLayout.h"
#include "model/TextSelection.h"

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <functional>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class CBoardItem;
class CCards;
class CDeal;
struct CCardSelection;
class CDDA;
class CPlayState;
class CValReport;

// Tag indices: the 45 known tags in their fixed order, other tags from 45 on,
// and -1 for the board comment where an operation takes commentary.
enum : int {
    TAG_NONE = -2,      // addresses nothing: reads give empty values
    TAG_COMMENT = -1,   // the board comment
    TAG_EVENT = 0,
    TAG_SITE,
    TAG_DATE,
    TAG_BOARD,
    TAG_WEST,
    TAG_NORTH,
    TAG_EAST,
    TAG_SOUTH,
    TAG_DEALER,
    TAG_VULNERABLE,
    TAG_DEAL,
    TAG_SCORING,
    TAG_DECLARER,
    TAG_CONTRACT,
    TAG_RESULT,
    TAG_AUCTION,
    TAG_PLAY,
    TAG_NOTE,
    TAG_QVNOTE,
    TAG_ANNOTATOR,
    TAG_APPLICATION,
    TAG_QVFLAGS,
    TAG_DEALID,
    TAG_DESCRIPTION,
    TAG_DOUBLEDUMMYTRICKS,
    TAG_GENERATOR,
    TAG_HIDDEN,
    TAG_OPTIMUMSCORE,
    TAG_ROOM,
    TAG_SCORE,
    TAG_SECTION,
    TAG_WESTNA,
    TAG_NORTHNA,
    TAG_EASTNA,
    TAG_SOUTHNA,
    TAG_WESTTYPE,
    TAG_NORTHTYPE,
    TAG_EASTTYPE,
    TAG_SOUTHTYPE,
    TAG_BIDSYSTEMEW,
    TAG_BIDSYSTEMNS,
    TAG_PAIREW,
    TAG_PAIRNS,
    TAG_OPTIMUMRESULTTABLE,
    TAG_SCORETABLE,
    TAG_KNOWN_COUNT = 45,   // first index of the other tags
    TAG_FIXED_COUNT = 15,   // Event to Result: every board counts these tags
};

// The names of the known tags, by tag index, as the reader matches them.
extern const char* const g_pbnTagNames[TAG_KNOWN_COUNT];

// Display flags of a board (stored as the hexadecimal QVFlags value).
enum : std::uint32_t {
    QVF_SHOW_PLAY = 0x01,
    QVF_SHOW_RESULTS = 0x02,
    QVF_SHOW_FINAL_COMMENTARY = 0x04,
    QVF_SHOW_DIAGRAM = 0x08,
    QVF_SHOW_AUCTION = 0x10,
    QVF_SHOW_EVENT_COMMENTARY = 0x20,
    QVF_SHOW_DIAGRAM_COMMENTARY = 0x40,
    QVF_SHOW_AUCTION_COMMENTARY = 0x80,
    QVF_MADE_BY_COMMAND = 0x100,
    QVF_MODIFIED = 0x200,
    QVF_PRE_EVENT_COMMENTARY = 0x1000,
    QVF_PRE_DIAGRAM_COMMENTARY = 0x2000,
    QVF_PRE_AUCTION_COMMENTARY = 0x4000,
    QVF_PRE_FINAL_COMMENTARY = 0x8000,
    QVF_DEFAULT = 0x1F,     // a new board: Play, Results, Final Commentary, Diagram, Auction
};

// State bits of a board: caches, never written to files.
enum : std::uint32_t {
    GS_PLAY_PARSED = 0x1,   // the play state matches the Play section
    GS_SINGLE_SUIT = 0x2,   // the single suit has been computed
    GS_DEAL_CHECKED = 0x4,  // the deal's validity has been computed
    GS_DEAL_VALID = 0x8,    // the deal is valid (while GS_DEAL_CHECKED is set)
    // The OptimumScore tag has been found to agree with the par of the
    // double-dummy table (or there is no complete table to work one out
    // from). Any change to the Vulnerable, DoubleDummyTricks, OptimumScore
    // or OptimumResultTable tag drops it.
    GS_PAR_CURRENT = 0x10,
    // The par text kept with the board's layouts is the one of its table,
    // dropped with GS_PAR_CURRENT.
    GS_PAR_TEXT = 0x20,
    GS_ALL = 0x3F,          // every bit above: they fit the board's byte of state bits
};

// Flags of tags and tokens.
enum : std::uint32_t {
    TF_PRESENT = 0x1,       // tag: written even with an empty value
    TF_LINE_COMMENT = 0x2,  // the commentary came from a ';' comment
    TF_OMIT = 0x4,          // tag: a "##" value of an earlier board covers it
};

// The leading decimal number of a text as a note number: 0 when the text does
// not start with a digit; saturates at the largest int instead of wrapping.
// When digitCount is given it receives the number of digits read.
int ParseNoteNumber(QStringView text, qsizetype* digitCount = nullptr);

// True for a Deal value that gives no cards: at most two characters, or only
// dots and blanks after the first two (the seat letter and colon).
bool IsEmptyDealText(QStringView text);

// Flags of CPBNGame::CheckDeal; higher bits go on to hand parsing.
enum : int {
    DEAL_CHECK_PARTIAL = 0x1,       // hands and suits may hold fewer than 13 cards
    DEAL_CHECK_EQUAL_SIZES = 0x2,   // all four hands must hold the same number of cards
};

// True for a card of the Play section: a suit letter (either case) followed by
// "-" or a rank character ("x" and "?" are not ranks here).
bool IsPlayCardText(QStringView text);

// One PBN comment of a commentary as the writers put it out: a ';' comment
// (text to the end of its line) or a '{}' comment.
struct CCommentPiece
{
    bool lineComment = false;
    QString text;
};

// Commentary as the PBN comments that read back as the same text when a
// reader joins them (AppendCommentary, AppendTokenCommentary). A flagged line
// comment is taken without its trailing white space. Text that braces hold
// whole is one comment; text with a '}' that no backslash escapes (or a
// backslash at its very end) goes out a line at a time.
std::vector<CCommentPiece> CommentaryPieces(const QString& text, bool lineComment);

// Whether the characters of part, which holds some, lie in those of whole.
inline bool LiesWithin(QStringView part, QStringView whole)
{
    return !part.isEmpty() && std::less_equal<>()(whole.utf16(), part.utf16())
        && std::less_equal<>()(part.utf16() + part.size(), whole.utf16() + whole.size());
}

// part as a string: where it lies in the characters of owner (which owns
// them), the string shares them, so a long text is not copied; otherwise a
// copy. A shared slice is not followed by a NUL.
QString SharedSlice(const QString& owner, QStringView part);

// A record's commentary as it reads, without making a string of a held text:
// a line comment's trailing white space (its CR among it) is not part of it.
QStringView CommentaryView(QStringView commentary, std::uint32_t flags);

// True when braces hold the text whole: a '}' ends them unless a backslash
// escapes it, and a backslash at the very end would escape the closing one.
bool FitsInBraces(QStringView text);

// A text that most records leave empty (the commentary of a tag or token, the
// name of a tag other than the known ones, a token's suffix and note
// reference): one pointer, and the text apart only when there is some.
// Reads as a const QString&.
//
// A text can also be held as it was read (Hold): its characters in one block,
// which a file read takes from its arena, or left where they are in a text
// that is kept anyway (a loaded file's, which the block then shares), and a
// QString made of them only when one is first asked for (Text). The
// commentary of a large file is mostly never shown, so it costs neither a
// heap string per piece nor, until then, a second copy; View reads a held
// text in place. Text may be asked for on several threads at once: one of
// them makes the string and all get it.
class CRareText
{
public:
    CRareText() = default;
    explicit CRareText(const QString& text) { *this = text; }
    CRareText(const CRareText& other) { CopyFrom(other); }
    CRareText(CRareText&& other) noexcept : m_bits(std::exchange(other.m_bits, 0)) {}
    ~CRareText() { Release(); }
    CRareText& operator=(const CRareText& other)
    {
        if (&other != this) {
            Release();
            CopyFrom(other);
        }
        return *this;
    }
    CRareText& operator=(CRareText&& other) noexcept
    {
        if (&other != this) {
            Release();
            m_bits = std::exchange(other.m_bits, 0);
        }
        return *this;
    }
    CRareText& operator=(const QString& text);
    CRareText& operator+=(QStringView text);

    // Sets the text to text, held: the characters are shared with within
    // when they lie in it, else copied.
    void Hold(QStringView text, const QString* within = nullptr);
    // Puts inserted in place of characters [at, at + removed): a text held
    // as a string of its own changes in place.
    void Splice(qsizetype at, qsizetype removed, QStringView inserted);

    const QString& Text() const;
    QStringView View() const;
    // part, a view of this text's characters, as a string that shares them
    // where they lie in a string (SharedSlice), else a copy.
    QString Slice(QStringView part) const;
    operator const QString&() const { return Text(); }
    operator QStringView() const { return View(); }
    bool isEmpty() const { return m_bits == 0 || View().isEmpty(); }
    qsizetype size() const { return View().size(); }
    std::string toStdString() const { return View().toString().toStdString(); }
    void clear()
    {
        Release();
        m_bits = 0;
    }

    friend bool operator==(const CRareText& a, const CRareText& b) { return a.View() == b.View(); }
    friend bool operator==(const CRareText& a, const QString& b) { return a.View() == QStringView(b); }
    friend bool operator==(const CRareText& a, QStringView b) { return a.View() == b; }
    friend bool operator==(const CRareText& a, const char16_t* b) { return a.View() == QStringView(b); }

private:
    // A held text: its characters follow the block, or lie in the text the
    // block shares; the string made of them is kept with it once made.
    struct CHeld {
        mutable std::atomic<QString*> m_pString {nullptr};
        qsizetype m_nLength = 0;
        const char16_t* m_pChars = nullptr;
        QString m_within;       // null when the characters follow the block
        char16_t* Following() { return reinterpret_cast<char16_t*>(this + 1); }
        // The bytes of a block whose characters follow it, else of a block alone.
        std::size_t Bytes() const
        {
            return sizeof(CHeld) + (m_within.isNull() ? std::size_t(m_nLength) * sizeof(char16_t) : 0);
        }
    };
    static_assert(sizeof(CHeld) % alignof(char16_t) == 0);
    // The low bit tells a held block from a QString.
    static constexpr std::uintptr_t kHeldBit = 1;
    bool IsHeld() const { return (m_bits & kHeldBit) != 0; }
    QString* String() const { return reinterpret_cast<QString*>(m_bits); }
    CHeld* Held() const { return reinterpret_cast<CHeld*>(m_bits & ~kHeldBit); }
    static CHeld* MakeHeld(QStringView first, QStringView second = {});
    static CHeld* MakeShared(QStringView text, const QString& within);
    void CopyFrom(const CRareText& other);
    // Frees what the text holds; m_bits is left as it was.
    void Release() noexcept;
    static const QString& EmptyText();

    std::uintptr_t m_bits = 0;
};

// One token of a section (a call or card) or one cell of a table.
class CPBNToken
{
public:
    // Equal in text, commentary, flags, note reference and annotation list;
    // the suffix text is not compared.
    bool operator==(const CPBNToken& other) const;

    // Sorts the annotations ascending (in place), then: with flag 2 the symbol
    // of the lowest suffix annotation (1 to 12), else " $n" for each one,
    // flag 1 leaving out the lowest suffix annotation.
    QString FormatNags(unsigned flags);

    QString m_strText;
    CRareText m_strSuffix;      // "!", "?", "!!", "??", "!?" or "?!" as read after the token
    CRareText m_strCommentary;
    std::uint32_t m_dwFlags = 0;
    CRareText m_strNoteRef;     // the n of a "=n=" reference, empty when none
    std::vector<std::int32_t> m_nags;
};
static_assert(sizeof(CPBNToken) <= 80);

// Annotations as CPBNToken::FormatNags gives them, from a list already
// sorted ascending.
QString FormatSortedNags(std::span<const std::int32_t> nags, unsigned flags);

// One note of a section, with the layout that shows it. Notes are read with
// their boards and take their memory where the boards' other records do.
class CNote : public CReadArenaRecord
{
public:
    // The note's text from its number on; continuation lines joined by the
    // two characters backslash and n.
    QString m_strText;
    CTextLayout m_layout;
};

// The short texts most tokens hold (cards, calls, seats, sides, strains,
// trick counts, "-", "+" and "*"), held once for the whole program: the
// index of a text among them (-1 when it is not one of them), and the text
// of an index.
int CommonTokenIndex(QStringView text);
const QString& CommonTokenText(int index);

// The tokens of one section. A list keeps its tokens compact as long as it
// can, in one heap block: a common text by its index (one byte a token while
// every text is a common one, four bytes once any is not) and any other text
// in one character pool of the list, in the same block. What a few tokens
// hold beside their text (suffix, note reference, annotations, commentary,
// flags) sits in a side table of the list, by token index, so that an
// annotated auction or play stays compact too. The first request for a token object (`list[k]`,
// `back()`, iteration, `emplace_back`) turns the list into token objects,
// each with everything it held, stored by value in blocks that never move:
// the first block holds 4 tokens and each further block as many as all
// before it, so a section of n tokens takes about log2(n) allocations and a
// token's address stays valid while tokens are added after it. Removing
// tokens moves the later ones down, as indices do. Elements read as pointers
// (`*list[k]`, `list[k]->m_strText`, and the same in a range-for), as the
// tokens were once held. The ...At accessors read and change a list in
// either form without making token objects.
class CPBNTokenList
{
public:
    CPBNTokenList() = default;
    CPBNTokenList(const CPBNTokenList& other) { *this = other; }
    CPBNTokenList& operator=(const CPBNTokenList& other);
    CPBNTokenList(CPBNTokenList&&) noexcept = default;
    CPBNTokenList& operator=(CPBNTokenList&&) noexcept = default;

    std::size_t size() const { return m_pStore ? m_pStore->m_nSize : 0; }
    bool empty() const { return size() == 0; }
    void clear();
    // Capacity for n tokens in all; later blocks are made as needed.
    void reserve(std::size_t n);

    CPBNToken* operator[](std::size_t k) { return &At(k); }
    const CPBNToken* operator[](std::size_t k) const { return &const_cast<CPBNTokenList*>(this)->At(k); }
    CPBNToken* back() { return size() ? &At(size() - 1) : nullptr; }
    const CPBNToken* back() const { return size() ? (*this)[size() - 1] : nullptr; }

    // Appends an empty token and returns it.
    CPBNToken& emplace_back();
    // Appends a token that holds only the text (kept compact when it can be).
    void AppendText(const QString& text);
    // The same for a text whose CommonTokenIndex the caller has found:
    // common is that index, or -1 when the text is not a common one. A
    // common text is stored by its index and the view is not read.
    void AppendText(QStringView text, int common);
    // Appends tokens that hold only the texts, as AppendText of each in turn
    // would, making room for them once.
    // commons, when given, holds each text's CommonTokenIndex (-1 for a text
    // that is not common), so that the texts are not looked up again.
    void AppendTexts(std::span<const QStringView> texts, std::span<const int> commons = {});
    // Removes the tokens [first, last); the later ones move down.
    void erase(std::size_t first, std::size_t last);
    // Appends copies of other's tokens at the given indices (each below
    // other.size()), in their order, making room once. Between two compact
    // lists the entries and texts are copied as they are: no token object
    // and no string is made.
    void AppendFrom(const CPBNTokenList& other, std::span<const std::size_t> indices);

    // The text of token k (k < size()); the view is valid until the list
    // changes. TextStringAt gives it as a string, shared for a common text.
    QStringView TextAt(std::size_t k) const;
    QString TextStringAt(std::size_t k) const;
    // True when token k holds its text and nothing else (no suffix,
    // commentary, flags, note reference or annotation).
    bool IsPlainAt(std::size_t k) const;

    // The parts of token k (k < size()) beside its text, as the token object
    // holds them; the views are valid until the list changes.
    QStringView SuffixAt(std::size_t k) const;
    QStringView NoteRefAt(std::size_t k) const;
    const QString& CommentaryAt(std::size_t k) const;
    // The commentary without making a string of a held text.
    QStringView CommentaryViewAt(std::size_t k) const { return CommentaryRecordAt(k).View(); }
    std::uint32_t FlagsAt(std::size_t k) const;
    std::span<const std::int32_t> NagsAt(std::size_t k) const;
    // The token as a separate object, made from the list in either form.
    CPBNToken TokenAt(std::size_t k) const;

    // Change the parts of token k (k < size()) in either form. A compact
    // list stays compact unless a text does not fit its pool.
    void SetSuffixAt(std::size_t k, QStringView suffix);
    void SetNoteRefAt(std::size_t k, QStringView ref);
    // The commentary is held (CRareText::Hold), shared with within when it
    // lies in it.
    void SetCommentaryAt(std::size_t k, QStringView text, std::uint32_t flags, const QString* within = nullptr);
    void AddNagAt(std::size_t k, std::int32_t nag);
    // Sorts the token's annotations ascending, in place.
    void SortNagsAt(std::size_t k);
    // True while no token object has been made for the list.
    bool IsCompact() const { return !m_pStore || !m_pStore->m_bObjects; }

    template <typename List, typename Pointer>
    class Iterator
    {
    public:
        using value_type = Pointer;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        Iterator(List* list, std::size_t k) : m_list(list), m_k(k) {}
        Pointer operator*() const { return (*m_list)[m_k]; }
        Iterator& operator++() { ++m_k; return *this; }
        Iterator operator++(int) { Iterator old = *this; ++m_k; return old; }
        bool operator==(const Iterator& other) const { return m_k == other.m_k; }
        bool operator!=(const Iterator& other) const { return m_k != other.m_k; }

    private:
        List* m_list = nullptr;
        std::size_t m_k = 0;
    };
    using iterator = Iterator<CPBNTokenList, CPBNToken*>;
    using const_iterator = Iterator<const CPBNTokenList, const CPBNToken*>;
    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, size()); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    static constexpr std::size_t kFirstBlock = 4;
    // A compact entry below kPooled is a common text's index; one with the
    // bit set holds the length (10 bits) and pool offset (21 bits) of a text.
    static constexpr std::uint32_t kPooled = 0x80000000u;
    static constexpr std::size_t kMaxPooledLength = 0x3FF;
    static constexpr std::size_t kMaxPoolSize = 0x1FFFFF;
    // The block that holds token k and the token's place in it.
    static std::size_t BlockOf(std::size_t k, std::size_t& offset);
    static std::size_t BlockSize(std::size_t block) { return block == 0 ? kFirstBlock : kFirstBlock << (block - 1); }
    const CRareText& CommentaryRecordAt(std::size_t k) const;
    CPBNToken& At(std::size_t k)
    {
        std::size_t offset = 0;
        const std::size_t block = BlockOf(k, offset);
        return Objects().m_pSide->m_blocks[block][offset];
    }
    void AddBlock();

    // The entry of no text, in the extras of a compact token: a pooled
    // entry this long cannot start this far into the pool.
    static constexpr std::uint32_t kNoText = 0xFFFFFFFFu;
    // What a compact token holds beside its text, for the few tokens that
    // hold anything. Suffix and note reference are text entries as the
    // tokens' own (kNoText: none); up to two annotations are held here,
    // more (and the commentary) apart.
    struct CMoreExtras : CReadArenaRecord {
        CRareText m_strCommentary;
        std::vector<std::int32_t> m_nags;   // every annotation, when more than two
    };
    struct CExtras {
        CExtras() = default;
        CExtras(const CExtras& other);
        CExtras& operator=(const CExtras& other);
        CExtras(CExtras&&) noexcept = default;
        CExtras& operator=(CExtras&&) noexcept = default;
        std::span<const std::int32_t> Nags() const
        {
            if (m_nNags > 2)
                return m_pMore->m_nags;
            return {m_nags, m_nNags};
        }
        bool IsEmpty() const
        {
            return m_dwFlags == 0 && m_suffix == kNoText && m_noteRef == kNoText && m_nNags == 0
                && (!m_pMore || m_pMore->m_strCommentary.isEmpty());
        }
        std::uint32_t m_nIndex = 0;         // the token's index
        std::uint32_t m_dwFlags = 0;
        std::uint32_t m_suffix = kNoText;
        std::uint32_t m_noteRef = kNoText;
        std::uint32_t m_nNags = 0;
        std::int32_t m_nags[2] = {};
        std::unique_ptr<CMoreExtras> m_pMore;
    };
    static_assert(sizeof(CExtras) <= 40);

    // What few lists have beside their entries: the extras of compact
    // tokens, by ascending token index, or the blocks of token objects.
    struct CSide : CReadArenaRecord {
        std::vector<CExtras, CReadArenaAllocator<CExtras>> m_extras;
        std::vector<std::unique_ptr<CPBNToken[]>> m_blocks;
    };

    // Made with the first token, as one heap block: this header, then room
    // for m_nEntryCapacity entries (one byte each, or four once m_bWide is
    // set), then room for m_nPoolCapacity characters of the pool. A list of
    // token objects has a header alone, its tokens in the side blocks.
    struct CStore {
        std::uint32_t m_nSize = 0;          // the tokens, compact or objects
        std::uint32_t m_nEntryCapacity = 0;
        std::uint32_t m_nPoolSize = 0;      // characters of the pool in use
        std::uint32_t m_nPoolCapacity = 0;
        bool m_bWide = false;               // four-byte entries
        bool m_bObjects = false;            // the tokens are objects in blocks
        std::unique_ptr<CSide> m_pSide;     // made when first needed

        static std::size_t PoolOffset(std::size_t entryCapacity, bool wide)
        {
            return (entryCapacity * (wide ? 4 : 1) + 3) & ~std::size_t(3);
        }
        unsigned char* Entries() { return reinterpret_cast<unsigned char*>(this + 1); }
        const unsigned char* Entries() const { return reinterpret_cast<const unsigned char*>(this + 1); }
        std::uint32_t Entry(std::size_t k) const
        {
            return m_bWide ? reinterpret_cast<const std::uint32_t*>(Entries())[k] : Entries()[k];
        }
        void SetEntry(std::size_t k, std::uint32_t entry)
        {
            if (m_bWide)
                reinterpret_cast<std::uint32_t*>(Entries())[k] = entry;
            else
                Entries()[k] = static_cast<unsigned char>(entry);
        }
        char16_t* Pool() { return reinterpret_cast<char16_t*>(Entries() + PoolOffset(m_nEntryCapacity, m_bWide)); }
        const char16_t* Pool() const
        {
            return reinterpret_cast<const char16_t*>(Entries() + PoolOffset(m_nEntryCapacity, m_bWide));
        }
        CSide& Side()
        {
            if (!m_pSide)
                m_pSide = std::make_unique<CSide>();
            return *m_pSide;
        }
    };
    static_assert(sizeof(CStore) == 32 && alignof(CStore) >= alignof(std::uint32_t));
    // The largest common index a one-byte entry holds.
    static constexpr std::uint32_t kMaxNarrow = 0xFF;
    struct CStoreFree {
        void operator()(CStore* store) const;
    };
    using CStorePtr = std::unique_ptr<CStore, CStoreFree>;
    static CStorePtr MakeStore(std::size_t entryCapacity, std::size_t poolCapacity, bool wide);
    static std::size_t StoreBytes(std::size_t entryCapacity, std::size_t poolCapacity, bool wide)
    {
        return sizeof(CStore) + CStore::PoolOffset(entryCapacity, wide) + poolCapacity * sizeof(char16_t);
    }
    // The compact store with room for more entries (four-byte ones when wide
    // or already so) and more pool characters, made, or moved to a larger
    // block (at least twice the room it had) when it has not the room. A
    // store made for the first time gets at least the minimum room given.
    CStore& Room(std::size_t moreEntries, std::size_t moreChars, bool wide, std::size_t minEntries = 0,
                 std::size_t minChars = 0);
    // The store with its tokens as objects, made from the compact entries
    // the first time.
    CStore& Objects();
    // The text of a compact entry.
    static QStringView EntryText(const CStore& store, std::uint32_t entry);
    // The entry of a text, stored in the pool when it is not common;
    // kNoText for an empty text, false when the text does not fit. The list
    // is compact and has a store.
    bool StoreText(QStringView text, std::uint32_t& entry);
    // The extras of compact token k, null when it has none.
    const CExtras* FindExtras(std::size_t k) const;
    // The extras of compact token k, made when it has none.
    CExtras& ExtrasFor(std::size_t k);
    static void ApplyExtras(const CStore& store, const CExtras& extras, CPBNToken& token);
    CStorePtr m_pStore;
};

// The notes of a tag: a list of owned notes that costs one pointer while it
// is empty, as nearly every tag's is. A note keeps its address while notes
// are added after it.
class CNoteList
{
public:
    using Entry = std::unique_ptr<CNote>;

    std::size_t size() const { return m_pNotes ? m_pNotes->m_list.size() : 0; }
    bool empty() const { return size() == 0; }
    void clear() { m_pNotes.reset(); }
    void reserve(std::size_t n)
    {
        if (n > 0)
            Notes().reserve(n);
    }
    void push_back(Entry note) { Notes().push_back(std::move(note)); }
    Entry& back() { return m_pNotes->m_list.back(); }
    const Entry& back() const { return m_pNotes->m_list.back(); }
    Entry& operator[](std::size_t k) { return m_pNotes->m_list[k]; }
    const Entry& operator[](std::size_t k) const { return m_pNotes->m_list[k]; }
    Entry* begin() { return m_pNotes ? m_pNotes->m_list.data() : nullptr; }
    Entry* end() { return m_pNotes ? m_pNotes->m_list.data() + m_pNotes->m_list.size() : nullptr; }
    const Entry* begin() const { return m_pNotes ? m_pNotes->m_list.data() : nullptr; }
    const Entry* end() const { return m_pNotes ? m_pNotes->m_list.data() + m_pNotes->m_list.size() : nullptr; }

private:
    using List = std::vector<Entry, CReadArenaAllocator<Entry>>;
    struct CNotes : CReadArenaRecord {
        List m_list;
    };
    List& Notes()
    {
        if (!m_pNotes)
            m_pNotes = std::make_unique<CNotes>();
        return m_pNotes->m_list;
    }
    std::unique_ptr<CNotes> m_pNotes;
};

// The value of a tag. Most values are short (board numbers, seats, dates,
// vulnerabilities, contracts, results): a value of up to kShortLength UTF-16
// units is held in place, with no allocation; a longer one is a QString held
// in the same room, or a held text (CRareText::Hold) when a reader keeps it
// as it was read. Reads as a view (valid until the value changes) or as a
// QString, which a short value makes when asked for and a held one makes
// once.
class CTagValue
{
public:
    static constexpr qsizetype kShortLength = 11;

    CTagValue() noexcept { SetShort(nullptr, 0); }
    CTagValue(const CTagValue& other) : CTagValue() { *this = other; }
    CTagValue(CTagValue&& other) noexcept : CTagValue() { *this = std::move(other); }
    ~CTagValue() { Release(); }
    CTagValue& operator=(const CTagValue& other);
    CTagValue& operator=(CTagValue&& other) noexcept;
    CTagValue& operator=(QStringView text);
    // A long text is shared with the string given.
    CTagValue& operator=(const QString& text);
    // Sets the value to text; a long one is held as CRareText::Hold holds
    // it: shared with within when it lies in it, else copied.
    void Hold(QStringView text, const QString* within);

    bool isEmpty() const { return size() == 0; }
    qsizetype size() const { return View().size(); }
    void clear() { *this = QStringView(); }
    // True while the value is held in place.
    bool IsShort() const { return m_bytes[kMarkByte] == kShortMark; }
    // True while the value is a held text.
    bool IsHeld() const { return m_bytes[kMarkByte] == kHeldMark; }

    QStringView View() const
    {
        if (IsShort())
            return QStringView(Short().m_chars, Short().m_nLength);
        if (IsHeld())
            return Held().View();
        return QStringView(Long());
    }
    QString toString() const { return IsShort() ? View().toString() : IsHeld() ? Held().Text() : Long(); }
    operator QString() const { return toString(); }
    operator QStringView() const { return View(); }
    QString trimmed() const { return View().trimmed().toString(); }
    bool startsWith(QStringView text) const { return View().startsWith(text); }

    friend bool operator==(const CTagValue& a, const CTagValue& b) { return a.View() == b.View(); }
    friend bool operator==(const CTagValue& a, const QString& b) { return a.View() == QStringView(b); }
    friend bool operator==(const CTagValue& a, QStringView b) { return a.View() == b; }
    friend bool operator==(const CTagValue& a, const char16_t* b) { return a.View() == QStringView(b); }

private:
    // A short value: its units, its length and the mark. The mark sits in
    // the last byte, where a QString keeps the top byte of its length, which
    // is 0 for every length a string can have.
    struct CShort {
        char16_t m_chars[kShortLength];
        std::uint8_t m_nLength;
        std::uint8_t m_nMark;
    };
    static constexpr std::size_t kMarkByte = sizeof(QString) - 1;
    static constexpr std::uint8_t kShortMark = 0x80;
    static constexpr std::uint8_t kHeldMark = 0x81;
    static_assert(std::endian::native == std::endian::little);
    static_assert(std::is_standard_layout_v<QString> && sizeof(QString) == sizeof(QString::DataPointer));
    static_assert(offsetof(QString::DataPointer, size) + sizeof(qsizetype) == sizeof(QString));
    static_assert(sizeof(CShort) == sizeof(QString) && offsetof(CShort, m_nMark) == kMarkByte);
    static_assert(sizeof(CRareText) <= kMarkByte);

    const CShort& Short() const { return *std::launder(reinterpret_cast<const CShort*>(m_bytes)); }
    const QString& Long() const { return *std::launder(reinterpret_cast<const QString*>(m_bytes)); }
    const CRareText& Held() const { return *std::launder(reinterpret_cast<const CRareText*>(m_bytes)); }
    CRareText& Held() { return *std::launder(reinterpret_cast<CRareText*>(m_bytes)); }
    void SetHeld(CRareText&& text) noexcept
    {
        new (m_bytes) CRareText(std::move(text));
        m_bytes[kMarkByte] = kHeldMark;
    }
    void SetShort(const QChar* chars, qsizetype length) noexcept
    {
        CShort* value = new (m_bytes) CShort;
        std::copy_n(reinterpret_cast<const char16_t*>(chars), length, value->m_chars);
        value->m_nLength = static_cast<std::uint8_t>(length);
        value->m_nMark = kShortMark;
    }
    // Ends a long value; the room is then to be filled.
    void Release() noexcept
    {
        if (IsHeld())
            Held().~CRareText();
        else if (!IsShort())
            std::launder(reinterpret_cast<QString*>(m_bytes))->~QString();
    }

    alignas(QString) unsigned char m_bytes[sizeof(QString)];
};

// One tag of a board. A board keeps its records by value in blocks of its
// own (CPBNGame), so a record is made without an allocation of its own and
// stays at its address until the board is cleared.
class CPBNTag
{
public:
    CRareText m_strName;        // only for other tags (index 45 and up)
    CTagValue m_strValue;
    CRareText m_strCommentary;
    std::uint32_t m_dwFlags = 0;

private:
    // Beside the flags, where the record has room for it.
    friend class CPBNGame;
    int m_nTagIndex = TAG_NONE;     // the index of the tag the record belongs to

public:
    CPBNTokenList m_tokens;
    CNoteList m_notes;
};

static_assert(sizeof(CPBNTag) <= 64);

// A board that a file read makes comes from the read arena (CReadArena).
class CPBNGame : public CReadArenaRecord
{
public:
    CPBNGame();
    ~CPBNGame();
    CPBNGame(const CPBNGame&) = delete;
    CPBNGame& operator=(const CPBNGame&) = delete;

    // Resets the board to empty: 15 empty tags, display flags 0x1F, no
    // commentary, no cached values; the layouts re-attached.
    void Clear();
    // Makes this board a copy of another. With resolveInherited the known
    // tags take the values the document resolves for the source's position.
    void Copy(const CPBNGame& source, bool resolveInherited);

    // Tag records: index -1 is the board comment; null beyond the tags. A
    // tag that holds nothing has no record of its own: the read-only form
    // gives a shared empty record for it, the writable form makes its record.
    int GetTagCount() const
    {
        return std::max(m_pTags ? m_pTags->m_nTagCount : 0, static_cast<int>(TAG_FIXED_COUNT));
    }
    CPBNTag* GetTagRecord(int i);
    const CPBNTag* GetTagRecord(int i) const;
    // Calls visit(index, record) for each record the board holds (the board
    // comment's as index -1), in the order they were made: a reader of many
    // tags finds them all in one pass.
    template <typename Visit>
    void ForEachTagRecord(Visit&& visit) const
    {
        for (CTagBlock* block = m_pTags; block; block = block->m_pNext) {
            const CPBNTag* tags = block->Tags();
            for (std::uint32_t k = 0; k < block->m_nUsed; ++k)
                visit(tags[k].m_nTagIndex, tags[k]);
        }
    }

    // A count that changes whenever any board's tags may change: a record
    // handed out for writing, made, or freed with its board. What is worked
    // out from the tags of many boards can be kept while it stays the same.
    static std::uint64_t TagEpoch() { return s_tagEpoch.load(std::memory_order_relaxed); }

    // The change that moved the count to a value: which board and which tag
    // (kAllTags when the board's records were freed, kNoTag when it had none
    // to free). The last kTagJournal changes are remembered, so that what
    // was worked out from some boards can be kept across changes to others.
    struct CTagChange {
        const CPBNGame* game = nullptr;
        int tag = 0;
    };
    static constexpr int kAllTags = INT_MIN;
    static constexpr int kNoTag = INT_MIN + 1;
    static constexpr std::uint64_t kTagJournal = 256;
    // False when that change is no longer remembered (or still being noted
    // by another thread): the caller then takes every board as changed.
    static bool TagChangeAt(std::uint64_t epoch, CTagChange& change);

    // Tag access: an index beyond the tags reads as an empty, absent tag.
    QString GetTagValue(int i) const;
    // The same value as it is stored, without a copy: valid until the tag
    // is changed or the board cleared.
    QStringView GetTagView(int i) const
    {
        const CPBNTag* tag = i >= 0 ? FindTag(i) : nullptr;
        return tag ? tag->m_strValue.View() : QStringView();
    }
    // The Contract and the Declarer as they are meant: the value (kept as
    // read) without the blanks some files put around it.
    QString GetContractValue() const { return GetTagValue(TAG_CONTRACT).trimmed(); }
    QString GetDeclarerValue() const { return GetTagValue(TAG_DECLARER).trimmed(); }
    bool IsTagFlagged(int i) const;
    bool IsTagPresent(int i) const;
    bool IsTagValueHash(int i) const;
    void SetTagValue(int i, const QString& text, bool markPresent);
    // The same for a value as a reader read it, marked present: a long value
    // is held (CTagValue::Hold), in within when it lies there.
    void HoldTagValue(int i, QStringView text, const QString* within);
    void SetTagChar(int i, QChar ch);
    void SetTag(int i, const QString& text);
    int AddOtherTag(const QString& name, const QString& value);
    bool HasTagContent(int i) const;
    // Lists end at the first negative entry; onlyFirst looks at the first only.
    bool AnyTagPresent(std::span<const int> list, bool onlyFirst) const;
    bool AnyTagPresent(std::initializer_list<int> list, bool onlyFirst) const
    {
        return AnyTagPresent(std::span<const int>(list.begin(), list.size()), onlyFirst);
    }
    void ClearTags(std::span<const int> list, bool onlyFirst);
    void ClearTags(std::initializer_list<int> list, bool onlyFirst)
    {
        ClearTags(std::span<const int>(list.begin(), list.size()), onlyFirst);
    }

    // Tokens of sections and tables.
    int AddToken(int i, const QString& text);
    // Appends a token as AddToken does, to the record of a tag that the
    // caller got from GetTagRecord and keeps while it reads the tag's tokens
    // (a record never moves); common is the text's CommonTokenIndex, or -1
    // when it is not a common text.
    void AppendToken(CPBNTag& record, QStringView text, int common);
    // AppendToken of each text in turn, commons holding their indices.
    void AppendTokens(CPBNTag& record, std::span<const QStringView> texts, std::span<const int> commons);
    int GetLastTokenIndex(int i) const;
    int GetTokenCount(int i) const;
    CPBNToken* GetToken(int i, int j, bool grow);
    const CPBNToken* GetToken(int i, int j) const;
    void RemoveTokens(int i, int j, int n);
    bool RemovePlusTokens(int i);
    void GetPlayTrick(int j, std::array<CPBNToken, 4>& cards) const;
    void SetPlayTrick(int j, const std::array<CPBNToken, 4>& cards);
    int GetTokenWithNote(int j, int i, QString& text, int& noteNumber) const;
    bool SetTokenNoteRef(int i, int j, const QString& ref);
    bool SetLastTokenNoteRef(int i, const QString& ref);
    // Gives the last token of the Auction or Play its suffix ("!", "?", ...)
    // and the annotation that stands for it; false when there is no token
    // or it already has a suffix.
    bool SetLastTokenSuffix(int i, QStringView suffix, int nag);
    bool AddTokenNag(int i, int j, int nag);
    QString GetTokenCommentary(int i, int j) const;
    // A reader passes the text it reads as within: commentary that lies in
    // it is held there (CRareText::Hold) rather than copied.
    bool AppendTokenCommentary(int i, QStringView text, bool lineComment, const QString* within = nullptr);
    bool SetCallExplanation(int j, const QString& text);
    bool IsScoreTableEqual(std::span<const CPBNToken> tokens) const;
    // The cards of the play ("+" counts as one), counted no further than
    // limit: a caller asking whether there are two stops at two.
    int CountPlayCards(int limit = INT_MAX) const;

    // Auction end and clearing sections.
    bool AuctionEndsInPasses();
    void ClearAuction();
    void ClearPlay(bool alsoResult);

    // Notes.
    void AddNoteLine(int i, const QString& line);
    CNote* GetNote(int i, int j);
    const CNote* GetNote(int i, int j) const;

    // Commentary of tags (-1: the board comment) and of the four groups.
    QString GetCommentary(int i) const;
    void SetCommentary(int i, const QString& text, bool lineComment);
    // Puts inserted in place of characters [at, at + removed) of the
    // commentary of tag i, which has some, in place; the tag's comment
    // becomes a brace comment, as SetCommentary makes it.
    void SpliceCommentary(int i, qsizetype at, qsizetype removed, QStringView inserted);
    void AppendCommentary(int i, QStringView text, bool lineComment, const QString* within = nullptr);
    int FindCommentaryTag(int group) const;
    QString GetGroupCommentary(int group) const;
    // Whether GetGroupCommentary would give any text; found without making it.
    bool HasGroupCommentary(int group) const;

    // Text layouts and texts for the view.
    CTextLayout* GetCommentaryLayout(int group);
    CTextLayout* GetActiveLayout();
    int GetTextLayouts(std::vector<CTextLayout*>& layouts, bool onlyMarked);
    QString GetSelectionText(const CTextSelection& selection) const;
    bool IsCommentaryForced(int row) const;
    // The play state's "Won NS=n EW=n"; a non-zero flag forces it.
    QString GetTricksWonText(int flag) const;

    // The play state, kept current through ReparsePlay. It is made on first
    // use: a board that is read and written but never shown, checked or
    // edited has none. One made while GS_PLAY_PARSED is set is parsed then,
    // from the board as it is.
    CPlayState* GetPlayState() { return EnsurePlayState(); }
    const CPlayState* GetPlayState() const { return const_cast<CPBNGame*>(this)->EnsurePlayState(); }
    // Re-reads the play state from the Deal, Contract, Declarer and Play tags
    // and marks it parsed (GS_PLAY_PARSED).
    void ReparsePlay();

    // The Deal's hands (PBNGameDeal.cpp). The hand texts and cards are by
    // seat N, E, S, W; false when the Deal does not split into four hands
    // (the hands read so far are still given).
    bool GetHandsText(QString (&hands)[4]) const;
    bool GetHands(CCards (&cards)[4]) const;
    // The seat whose hand holds the card in the Deal, -1 when none; the text
    // form takes a two-character card such as "SA".
    int FindCardHolder(int suit, int rank) const;
    int FindCardHolderByText(QStringView cardText) const;
    // The cards, "x" and "?" of a Deal that starts with an upper-case seat
    // letter and a colon; 0 for any other Deal.
    int CountDealCards() const;
    bool IsDealEmpty() const;
    // True for a board that shows only part of a deal on purpose.
    bool IsPartialDeal() const;
    // Whether the side (0 NS, 1 EW) is vulnerable by the Vulnerable tag.
    bool IsVulnerable(int side) const;

    // Deal checks (PBNGameChecks.cpp). CheckDeal checks four hand texts (by
    // seat, as split from the Deal) with the DEAL_CHECK_ flags; with a
    // report it adds messages 102-108, without one it stops at the first
    // problem. Returns 0 for an empty Deal or no problem, else a problem
    // number: 1, 2, 3 or 6 a hand error kind, 4 a card count, 5 unequal
    // hands, a duplicate card or a bad distribution.
    int CheckDeal(const QString (&hands)[4], int flags, CValReport* report) const;
    // Splits the Deal into hand texts for the checks; when it does not
    // split, adds message 101 (severity 3), empties the hands and is false.
    bool SplitDealForCheck(QString (&hands)[4], CValReport* report) const;

    // Board checks (PBNGameChecks.cpp). Each check adds its messages to the
    // report when one is given and says whether it found nothing.
    // What CheckDeclarer returns for an empty Declarer: no declarer is named.
    static constexpr int DECLARER_ABSENT = -2;
    // Runs every check of the board in a fixed order; true when the board
    // passed them all. A failed board gets its contract and tricks won as
    // information lines last.
    bool Validate(CValReport& report, bool allowPartialDeal);
    // Parses a contract text, allowing a strain without a level only for a
    // Deal that holds some but not all cards; 0 or the parse code 301/302.
    int CheckContract(CValReport* report, const QString& text) const;
    // The seat of a one-letter Declarer (either case); DECLARER_ABSENT for
    // an empty text; -1 and message 401 for anything else.
    int CheckDeclarer(CValReport* report, const QString& text) const;
    // Checks one score of the Score tag (tag TAG_SCORE) or of a ScoreTable
    // cell (TAG_SCORETABLE, row from 0 and column name) for side 0 NS or 1 EW;
    // an unknown declarer or tricks is -1. False after message 822/823
    // (522/523 for the table).
    bool CheckScore(CValReport* report, int tag, int row, const QString& column, const QString& scoreText,
                    int side, const QString& sidePrefix, const QString& contract, int declarer, int tricks) const;
    // 0 when the score is acceptable, 822 when no contract can give it, 823
    // when the contract (known with its declarer) cannot give it.
    int CheckScoreValue(int score, int side, const QString& contract, int declarer, int tricks) const;
    // Every row of the ScoreTable (messages 521-524).
    bool CheckScoreTable(CValReport* report);
    // The note references of the Auction or Play tokens (messages 601-603).
    bool CheckNotes(CValReport* report, int section) const;
    // The notes of the Auction or Play section (messages 701-704).
    bool CheckNoteText(CValReport* report, int section) const;
    // Checks one note entry (escaped, line breaks as backslash n), advancing
    // the line and note counters; with checkReferences the number must be
    // referenced in the section and the messages name the section.
    bool CheckNoteLines(const QString& entry, CValReport* report, int section, int& lineCounter, int& noteCounter,
                        bool checkReferences) const;
    bool IsNoteDefined(int number, int section) const;
    bool IsNoteReferenced(int number, int section) const;
    // Re-parses the play into a scratch report; true when it found nothing.
    bool IsPlayValid();
    // The notes of a tag as one text: each note unescaped, its lines and
    // the note ended by CR LF.
    QString GetSectionText(int tag) const;
    // Cuts notes text into note entries: a line that starts with a number
    // other than 0 and a colon starts an entry, other lines join the entry
    // before (each starts its own until a numbered one is seen). Entries are
    // cut of trailing blanks and escaped (line breaks as backslash n).
    static void SplitNoteEntries(std::vector<QString>& entries, const QString& text);

    // Par contracts and optimum score (PBNGamePar.cpp).
    // The board's double-dummy table: from DoubleDummyTricks when it has a
    // value, else from OptimumResultTable; true when the table is complete.
    bool ReadDoubleDummyTable(CDDA& table) const;
    // The par result of a table at the board's vulnerability: the score text
    // ("NS 420", "EW -300", "NS 90 EW 90") and, when asked, the par contract
    // list appended to contractsText. An incomplete table gives an empty text
    // and false; otherwise true when the text's NS and EW values differ from
    // the OptimumScore tag's (a tag that does not read differs).
    bool ComputePar(const CDDA& table, QString* scoreText, QString* contractsText) const;
    // Computes the par of the board's own table; with store, a differing
    // OptimumScore tag takes the computed text. When the table is incomplete
    // the tag is left as it is, out (optional) receives an empty text and the
    // result is false. Returns whether the tag differed. Once the tag is
    // known to agree (GS_PAR_CURRENT), a call without out computes nothing
    // until one of the tags the par depends on changes.
    bool UpdateOptimumScore(bool store, QString* out = nullptr);
    // The makeable contracts and the par text shown for a table (null: the
    // board's own); empty when the table is incomplete. The text of the
    // board's own table is kept while the board has its layouts.
    QString GetParText(const CDDA* table = nullptr) const;

    // Board operations (PBNGameOps.cpp, PBNGameDeal.cpp): the Deal's holdings
    // and cards, hidden seats, changes of the deal, rotation, the contract,
    // declarer, result and score, double-dummy data and hand evaluation.
    // One holding of the Deal as shown: its cards in the order written, "T"
    // as "10", blank-separated unless noBlanks; with the document's
    // HidePlayedCards option the cards already played are left out.
    QString GetHandText(int seat, int suit, bool noBlanks) const;
    // All sixteen holdings at once, by seat and suit, each as GetHandText
    // gives it; the Deal is read once.
    void GetHandTexts(QString (&texts)[4][4], bool noBlanks) const;
    // The card code of the n-th character (from 0) of a holding of the Deal;
    // -2 for "x", -3 for "?", -1 when there is none.
    int GetDealCard(int seat, int suit, int n) const;
    // Whether the card (0-51) has left the seat's hand at the play position.
    bool IsCardGoneAt(int seat, int card) const;
    // While a card is to be played next: the suit led to the trick in
    // progress when the seat still holds cards of it, else -1.
    int GetFollowSuit(int seat) const;
    // A Deal of four complete hands without placeholders (cached, GS_DEAL_*).
    bool IsDealValid();
    // Computes m_nSingleSuit: the one suit the Deal holds, -1 when none or several.
    void UpdateSingleSuit();
    bool IsSeatHidden(int seat) const;
    void AddHiddenSeat(int seat);
    // Bit s set for each seat s whose letter is not in the Hidden tag.
    int GetVisibleSeats() const;
    // The seat of the Dealer tag's first letter, -1 when none.
    int GetDealerSeat() const;
    // Stores a Deal text; true when the hands changed, which also drops the
    // double-dummy data and the optimum score made for the old hands.
    bool SetDeal(const QString& text);
    // Stores a deal and its first seat as the Dealer; true when either changed.
    bool SetDealFromCDeal(const CDeal& deal);
    // Inserts the selected card (or placeholder) into the seat's holding in
    // rank order; false when nothing was inserted.
    bool InsertDealCard(const CCardSelection& selection, int seat);
    // Deletes the selected card (or a placeholder of the selection's seat
    // and suit) from the Deal; false when it was not there.
    bool RemoveDealCard(const CCardSelection& selection);
    // Swaps the hands (and hidden marks) of two seats; true when anything
    // changed. A Deal that does not read is left whole.
    bool ExchangeHands(int a, int b);
    // Turns the board one seat clockwise; with handsOnly the hands move and
    // the dealer, vulnerability and players stay.
    void Rotate(bool handsOnly);
    // Derives contract and declarer from the auction; returns the declarer.
    int DeriveContract();
    // Stores contract and declarer (a seat letter, or empty for none) as
    // derived from the auction, for a reader that parsed it already;
    // returns the declarer.
    int SetDerivedContract(const QString& contract, QStringView declarer);
    // The contract of the Contract and Declarer tags, the derived values
    // standing in for a missing one. Every output is optional.
    void ParseContract(int* level, int* strain, int* doubling, int* declarer, bool emptyIsNoTrump);
    // The contract in normal form ("4SX", "3NT", "Pass").
    QString GetContractText(bool emptyIsNoTrump);
    // The derived contract and " by " its declarer, from the cached values.
    QString GetContractByText() const;
    // The declarer, else seat when there is a contract, else -1.
    int GetDeclarerOr(int seat);
    QString GetDeclarerText();
    // Fills an empty Result from the play and an empty Score from the
    // contract and Result, for boards read from a file format without them.
    void DeriveResultAndScore(int tricksPlaced);
    // The hand evaluation lines of a seat's 13-card hand joined by separator.
    QString GetHandEvaluationText(int seat, const QString& separator) const;
    // Stores a complete double-dummy table and updates the optimum score; a
    // null or incomplete table removes the stored one, and the optimum score
    // made from it. False only when the table equals the stored one and the
    // optimum score stayed as it was.
    bool SetDoubleDummy(const CDDA* table);

    // Plain members, in the order the rest of the program knows them, packed
    // so that a board that only holds a few tags stays small: the label is
    // made only when something shows it, and the cached values that hold a
    // seat, suit or strain take a byte each.
    CRareText m_strLabel;           // display label; emptied by Clear, not copied
    CRareText m_strAnchorName;      // anchor name in XHTML output; neither cleared nor copied
    std::uint32_t m_dwFlags = QVF_DEFAULT;  // display flags
    int m_nPrintWarnStamp = 0;      // view state at which the view last warned about this board

    // The view's measured size of the whole board, one slot per measuring mode.
    struct CMeasuredSize {
        int m_bValid = 0;
        int m_cx = 0;
        int m_cy = 0;
    };
    CMeasuredSize m_measured[2];

    std::uint8_t m_dwState = 0;     // GS_ state bits
    std::int8_t m_nSingleSuit = -1;         // the one suit the Deal holds (while GS_SINGLE_SUIT)
    std::int8_t m_nContractStrain = -1;     // strain of the contract last parsed, -1 unknown
    std::int8_t m_nDerivedDeclarer = -1;    // declarer derived from the auction, -1 none

    // The text layouts of the board's fixed texts. They are made, attached,
    // when first asked for: a board that is read and written but never shown
    // has none. Once made they stay (Clear re-attaches them), so a pointer to
    // one stays valid for the board's life.
    CTextLayout& EventLayout() { return Layouts().m_event; }
    std::span<CTextLayout, 4> CommentaryLayouts() { return Layouts().m_commentary; }   // the four groups
    CTextLayout& DiagramLayout() { return Layouts().m_diagram; }
    std::span<CTextLayout, 4> AuctionNameLayouts() { return Layouts().m_auctionNames; } // seats N, E, S, W
    bool HasLayouts() const { return m_pLayouts != nullptr; }

    int m_nSourceOffset = 0;        // where the board begins in the loaded file text
    CRareText m_strDerivedContract; // contract derived from the auction, empty when not derived
    std::unique_ptr<CPlayState> m_pPlayState;   // made on first use (GetPlayState), reset by Clear

    // ---- The board's item (BoardItem.h) ----
    // The item that stands for the board, null when none was asked for.
    CBoardItem* GetServerItem() const { return m_pLayouts ? m_pLayouts->m_pServerItem : nullptr; }
    // Binds a new item (not bound to any board) to this board both ways and
    // names it "Board%d" with position + 1 (no name for a position < 0).
    // A board that has an item keeps it and the new one is not bound.
    void AttachServerItem(CBoardItem& item, int position);
    // Takes an item of the spare list back: bound to this board both ways
    // and out of the list. False when the item is not a spare or this board
    // has an item already.
    bool ReclaimServerItem(CBoardItem* item);
    // Unbinds the board's item and puts it in the spare list.
    void DetachServerItem();
    // The spare item with this id that belongs to the owner, null when none.
    static CBoardItem* FindSpareServerItem(std::uint32_t id, const void* owner);
    // Deletes the owner's spare items (every spare item for a null owner).
    static void FreeSpareServerItems(const void* owner);
    static int GetSpareServerItemCount(const void* owner);

private:
    friend class CBoardItem;
    struct CFixedLayouts {
        CTextLayout m_event;
        CTextLayout m_commentary[4];
        CTextLayout m_diagram;
        CTextLayout m_auctionNames[4];
        // The par text of the board's own table (GetParText) while
        // GS_PAR_TEXT is set, and the glyph texts it was made with: a board
        // the view shows keeps it, so that laying the board out again does
        // not work the par out again.
        QString m_strParText;
        QString m_strParGlyphs;
        // The board's item: a board that stands for itself towards other
        // programs is one that is shown, so it lives beside the layouts
        // rather than in every board.
        CBoardItem* m_pServerItem = nullptr;
    };
    CFixedLayouts& Layouts()
    {
        if (!m_pLayouts)
            MakeLayouts();
        return *m_pLayouts;
    }
    void MakeLayouts();
    std::unique_ptr<CFixedLayouts> m_pLayouts;
    // The par text of a complete table, empty for an incomplete one.
    QString MakeParText(const CDDA& table) const;
    // The holding at [begin, end) of the Deal text given, as GetHandText
    // shows it.
    QString HoldingText(const QString& deal, qsizetype begin, qsizetype end, int seat, int suit, bool noBlanks,
                        bool hidePlayed) const;
    CPlayState* EnsurePlayState();
    CPBNTag* TagForWrite(int i);
    // Stores a value in tag i by assign(record's value) when it differs.
    template <typename Assign>
    void StoreTagValue(int i, QStringView text, bool markPresent, Assign&& assign);
    // The record of tag i when it has one (-1: the board comment), else null,
    // for a caller that may change it: the values worked out from the tag
    // are dropped.
    CPBNTag* ExistingTag(int i)
    {
        DropDerivedFrom(i);
        TagsChanging(i);
        return FindTag(i);
    }
    // Moves the count on and notes the change of tag i of this board.
    void TagsChanging(int i) const;
    static inline std::atomic<std::uint64_t> s_tagEpoch{1};
    // The tags the par and the optimum score are worked out from.
    static constexpr std::uint64_t kParInputs = (std::uint64_t(1) << TAG_VULNERABLE)
        | (std::uint64_t(1) << TAG_DOUBLEDUMMYTRICKS) | (std::uint64_t(1) << TAG_OPTIMUMSCORE)
        | (std::uint64_t(1) << TAG_OPTIMUMRESULTTABLE);
    void DropDerivedFrom(int i)
    {
        if (i >= 0 && i < TAG_KNOWN_COUNT && ((kParInputs >> i) & 1))
            m_dwState &= ~std::uint32_t(GS_PAR_CURRENT | GS_PAR_TEXT);
        // The single suit and the deal's check are read from the Deal.
        if (i == TAG_DEAL)
            m_dwState &= ~std::uint32_t(GS_SINGLE_SUIT | GS_DEAL_CHECKED);
    }
    // The record of tag i when it has one, for reading.
    CPBNTag* FindTag(int i) const
    {
        if (i < TAG_COMMENT || (i >= 0 && i >= GetTagCount()))
            return nullptr;
        // Most tags a layout asks for and does not find are known tags: the
        // first block's mask answers for them without a search.
        if (!m_pTags || (i >= 0 && i < kHeldBits && !((m_pTags->m_nHeld >> i) & 1)))
            return nullptr;
        for (CTagBlock* block = m_pTags; block; block = block->m_pNext) {
            if (i < block->m_nLowest || i > block->m_nHighest)
                continue;
            CPBNTag* tags = block->Tags();
            for (std::uint32_t k = 0; k < block->m_nUsed; ++k) {
                if (tags[k].m_nTagIndex == i)
                    return &tags[k];
            }
        }
        return nullptr;
    }
    // Makes a record for tag i (which has none) in the board's blocks.
    CPBNTag* AddTagRecord(int i);
    void FreeTags();
    void AttachLayouts();
    CPBNToken* LastToken(int i);
    void MarkPlayChanged(int i);
    bool CollapseClosingPasses(CPBNTag& auction, std::size_t start);

    // The records of the tags that hold something, and of the board comment
    // (only its commentary and flags are used) once something is stored in
    // it, by value in blocks in the order they were made: a board keeps only
    // the handful it uses, whatever their indices. Blocks are chained and
    // never move, so a record stays at its address until the board is
    // cleared. The first block holds as many records as the board last given
    // one had (1 at first), the next 3 or a quarter as many as all before it, from
    // 4 up to 1024: boards read one after another make one allocation each.
    struct CTagBlock {
        CTagBlock* m_pNext = nullptr;
        std::uint16_t m_nUsed = 0;
        std::uint16_t m_nCapacity = 0;
        int m_nTagCount = 0;        // first block: one past the highest tag index stored or emptied
        int m_nLowest = INT_MAX;    // the lowest and highest tag index in the block, so that a
        int m_nHighest = INT_MIN;   // search passes over blocks that cannot hold a tag
        // First block: bit i set when any block holds a record of tag i
        // (for i below kHeldBits). Records are only ever added.
        std::uint64_t m_nHeld = 0;
        CPBNTag* Tags() { return reinterpret_cast<CPBNTag*>(this + 1); }
    };
    static constexpr int kHeldBits = 64;
    static_assert(TAG_KNOWN_COUNT <= kHeldBits);
    static_assert(sizeof(CTagBlock) == 32 && sizeof(CTagBlock) % alignof(CPBNTag) == 0);
    static CTagBlock* MakeTagBlock(std::uint16_t capacity);
    void SetTagCount(int count);
    CTagBlock* m_pTags = nullptr;
};

// Boards are many: one that holds only a Board tag is an object of this size
// and one block with its tag record.
static_assert(sizeof(CPBNGame) <= 88);
static_assert(GS_ALL <= 0xFF);

// Optimum score texts (PBNGamePar.cpp).
// Reads an OptimumScore text: one or two entries "NS n" / "EW n" (upper
// case, one blank inside and between, the second naming the other side),
// blanks around the whole allowed. One entry gives the other side its
// negation. Values saturate at +-2147483647. False (ns and ew untouched) for
// anything else.
bool ReadOptimumScoreText(QStringView text, int& ns, int& ew);
// The text with the side names NS and EW swapped, both at once and in either
// case (each letter keeps its case); only whole words are swapped.
QString SwapOptimumScoreSides(QStringView text);

// Board operations (PBNGameDeal.cpp).
// Validates and rewrites one suit holding: ranks from A down in upper case,
// then "x"s, then "?"s. 0 when it is not a holding (more than 13 characters,
// another character, a rank twice), 1 when already so written, 2 when
// rewritten.
int NormalizeHolding(QString& text);
