#pragma once
// The spelling dictionary: the words of Wordlist.zip (shipped beside the
// program) in a hash set, extended by the user's own word list, with a table
// of character classes that says what a word character is. It tells whether
// a word is correct, proposes corrections and lists the words that begin
// with a prefix (Complete Word). The application builds the one instance on
// its loader thread and keeps it until exit; afterwards every call comes from
// the user-interface thread.

#include "editing/WordList.h"
#include "view/TextLayoutState.h"

#include <QtCore/QByteArrayView>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CSpellCheck final : public CSpellChecker
{
public:
    // Character classes; a character with a non-zero class is a word character.
    enum : std::uint16_t { CLASS_UPPER = 1, CLASS_DIGIT = 2, CLASS_LOWER = 4, CLASS_SEEN = 8 };
    // Corrections are proposed for words up to this length: the candidates
    // cost the square of the length times the alphabet, and a long run of
    // letters would hold the user-interface thread for many seconds.
    static constexpr int kMaxSuggestLength = 64;
    // Longer words are not added.
    static constexpr int kMaxWordLength = 4095;

    // Builds the structures and loads the dictionary from the archive, then
    // the user's word list (in the documents folder, whose absence is logged
    // unless noUserInterface).
    explicit CSpellCheck(const QString& archivePath = DefaultArchivePath(), bool noUserInterface = false);
    // A dictionary of the given text alone (Windows-1252 bytes, one word a
    // line), without the user's list: for the fuzz target and tests.
    struct CTextOnly {};
    CSpellCheck(CTextOnly, QByteArrayView text);
    ~CSpellCheck() override;
    CSpellCheck(const CSpellCheck&) = delete;
    CSpellCheck& operator=(const CSpellCheck&) = delete;

    // Wordlist.zip where the program's data lies (beside the program in the
    // build tree, share/quorvel installed).
    static QString DefaultArchivePath();

    // Empty when loading went well; else what went wrong, for the user.
    const QString& GetErrorMessage() const { return m_strError; }
    int GetWordCount() const { return m_nLiveWords; }

    // ---- Words ----
    // Adds a copy; false for a word with white space, one too long or one
    // already there.
    bool AddWord(QStringView word);
    bool AddWordCopy(QStringView word) { return AddWord(word); }
    // False when the word was not there.
    bool RemoveWord(QStringView word);
    // Exact look-up; with retry a word starting with a capital is looked up
    // once more with that letter in lower case.
    bool Lookup(QStringView word, bool retry) const;
    // Correct: shorter than 2 characters, all digits, a card holding, or
    // found (with retry). When wrong and suggestions are asked for, the list
    // is filled first (nothing for words above kMaxSuggestLength).
    bool CheckWord(QStringView word, QStringList* suggestions);
    bool CheckWord(QStringView word) override { return CheckWord(word, nullptr); }
    // Whether the word is a card holding: ranks "AKQJT98765432" (T also
    // "10") in strictly falling order, then any number of small cards "x",
    // at most 13 cards.
    static bool IsCardHolding(QStringView word);

    // ---- Prefix search (Complete Word) ----
    // The position of the first word, in case-insensitive order (a
    // lower-case form before its capitalised one), that begins with the
    // prefix in either case; -1 when none does.
    int FindPrefix(QStringView prefix);
    // The word at a position of that order; a null view past the end.
    QStringView GetSortedWord(int position);
    // Whether the word begins with the prefix, case-insensitively.
    static bool StartsWithFolded(QStringView word, QStringView prefix);

    // ---- Character classes ----
    int GetCharClass(char16_t ch) const;
    void SetCharClass(char16_t ch, int charClass);
    // The characters with a class: 1-255 in code order, then the others in
    // the order they were first given one; 0 after the last.
    char16_t NextAlphabetChar(char16_t ch) const;

    // ---- The user's word list ----
    // The list, made and loaded on first use; null when it cannot be loaded
    // (a later call tries again). With reloaded given, the list is read again
    // when its file changed, and reloaded says whether it was.
    CWordList* GetWordList(bool* reloaded = nullptr);
    // The list's words join the dictionary; those it had already are marked
    // as such in the list, so that reloading the list keeps them.
    void MergeUserWords();
    // Reads the list again when its file changed since it was last read or
    // written: its own words leave the dictionary, the new ones join it.
    bool ReloadUserWordsIfChanged(CWordList& list);
    // Add or remove one word, in the list's file and in the dictionary; a
    // failed save leaves the list and the dictionary as they were (false).
    bool AddUserWord(const QString& word);
    bool RemoveUserWord(const QString& word);
    // The same for the words of an undo step, saving once.
    bool AddUserWords(const QStringList& words);
    bool RemoveUserWords(const QStringList& words);
    // Either of the two: an undo step's words added (redo) or removed (undo).
    bool ApplyUserWords(const QStringList& words, bool add) { return add ? AddUserWords(words) : RemoveUserWords(words); }
    // Called on the user-interface thread when the list's file was changed
    // from outside (the owner reloads and checks the page again).
    void SetUserWordsChangedHandler(std::function<void()> handler) { m_onUserWordsChanged = std::move(handler); }

private:
    // 16 bytes: the table of the shipped dictionary's words is touched
    // whole at every start.
    struct CWord
    {
        const char16_t* text = nullptr;
        std::uint32_t length : 31 = 0;
        std::uint32_t removed : 1 = 0;
        std::uint32_t hash = 0;
    };
    static std::uint32_t Hash(QStringView word);
    void InitClasses();
    void LoadDictionary(const QString& archivePath);
    // False, with nothing loaded, for a text that is not a word list.
    bool LoadText(QByteArrayView bytes);
    bool AddWordAt(const char16_t* text, std::uint32_t length);
    // Adds a word known to be valid, its characters classed, unless it is
    // there already.
    bool AddHashed(const char16_t* text, std::uint32_t length, std::uint32_t hash);
    int FindIndex(QStringView word) const;
    int FindIndex(QStringView word, std::uint32_t hash) const;
    void InsertSlot(std::uint32_t index);
    // An empty table of the given size (a power of two) for words with
    // indices below 2^indexBits.
    void NewTable(std::uint32_t size, int indexBits);
    // Whether the table can take that many more words, live and in all.
    bool TableHasRoom(std::size_t moreWords) const;
    // A table for that many more words, the live words in it.
    void GrowTable(std::size_t moreWords);
    // Brings the prefix-search order up to date: the words added since the
    // last sort are sorted alone and merged in, removed ones dropped.
    void SortWords();
    void Suggest(QStringView word, QStringList& out) const;
    std::vector<char16_t> Alphabet() const;
    // The list's state before a change that may fail to save.
    struct CListSnapshot
    {
        QStringList words;
        std::vector<std::uint8_t> flags;
    };
    bool SaveOrRestore(CWordList& list, const CListSnapshot& before);

    std::uint8_t m_classes[256] = {};
    std::vector<std::pair<char16_t, std::uint16_t>> m_extClasses;  // above 255, in order of entry
    std::unordered_map<char16_t, std::uint16_t> m_extIndex;

    // Memory for the dictionary's big arrays, which are filled at once: a
    // large block is mapped with all its pages present (one request costs
    // much less than a fault per page), a small one comes from the heap.
    static void* AllocateBlock(std::size_t bytes);
    static void FreeBlock(void* data, std::size_t bytes);
    // Such blocks for the word arrays.
    template <class T>
    struct CBlockAllocator
    {
        using value_type = T;
        CBlockAllocator() = default;
        template <class U>
        CBlockAllocator(const CBlockAllocator<U>&) noexcept {}
        T* allocate(std::size_t n) { return static_cast<T*>(AllocateBlock(n * sizeof(T))); }
        void deallocate(T* p, std::size_t n) noexcept { FreeBlock(p, n * sizeof(T)); }
        template <class U>
        bool operator==(const CBlockAllocator<U>&) const noexcept { return true; }
    };
    // Such a block, zeroed, for the text and the table.
    class CPageBlock
    {
    public:
        CPageBlock() = default;
        explicit CPageBlock(std::size_t bytes);
        ~CPageBlock();
        CPageBlock(CPageBlock&& other) noexcept;
        CPageBlock& operator=(CPageBlock&& other) noexcept;
        void* Data() const { return m_pData; }

    private:
        void* m_pData = nullptr;
        std::size_t m_nBytes = 0;
    };
    std::vector<CPageBlock> m_textBlocks;       // the dictionary's text; its words point into it
    CPageBlock m_slotBlock;
    std::deque<std::u16string> m_copies;        // words added later
    std::vector<CWord, CBlockAllocator<CWord>> m_words;   // in order of addition
    // Open addressing, linear probing: a slot holds the word's index + 1 in
    // its low m_nIndexBits bits and the top bits of its hash above them, 0
    // when empty. A probe compares those bits first and reads the word only
    // when they agree.
    std::uint32_t* m_pSlots = nullptr;          // in m_slotBlock
    std::uint32_t m_nSlots = 0;                 // a power of two
    int m_nIndexBits = 0;
    std::uint32_t m_nUsedSlots = 0;             // live and removed entries in the table
    int m_nLiveWords = 0;
    std::vector<std::uint32_t, CBlockAllocator<std::uint32_t>> m_sorted;   // word indices in prefix-search order
    std::size_t m_nSortedWords = 0;             // m_words[0, this) are in m_sorted (or were removed)
    bool m_bRemovedSinceSort = false;           // m_sorted may hold removed words
    bool m_bUnsorted = true;

    std::unique_ptr<CWordList> m_pWordList;
    bool m_bNoUserInterface = false;
    bool m_bUserWords = true;
    std::function<void()> m_onUserWordsChanged;
    QString m_strError;
};
