#include "editing/SpellCheck.h"

#include "platform/CodePage.h"
#include "platform/PathFunctions.h"
#include "platform/ZipFile.h"

#include <QtCore/QChar>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Case folding of every UTF-16 unit, made once: prefix search and sorting
// compare folded units by the hundred thousand.
const std::array<char16_t, 0x10000>& FoldTable()
{
    static const auto table = [] {
        auto t = std::make_unique<std::array<char16_t, 0x10000>>();
        for (std::uint32_t c = 0; c < 0x10000; ++c)
            (*t)[c] = QChar::isSurrogate(c) ? static_cast<char16_t>(c) : static_cast<char16_t>(QChar::toLower(c));
        return t;
    }();
    return *table;
}

inline char16_t Fold(char16_t ch)
{
    return FoldTable()[ch];
}

bool HasSpace(QStringView word)
{
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c.isSpace(); });
}

constexpr std::uint32_t kInitialSlots = 1u << 18;   // the shipped dictionary's 104,334 words at 40 %

} // namespace

CSpellCheck::CSpellCheck(const QString& archivePath, bool noUserInterface) : m_bNoUserInterface(noUserInterface)
{
    InitClasses();
    LoadDictionary(archivePath);
    MergeUserWords();
}

CSpellCheck::CSpellCheck(CTextOnly, QByteArrayView text) : m_bUserWords(false)
{
    InitClasses();
    LoadText(text);
    SortWords();
}

CSpellCheck::~CSpellCheck() = default;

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

void CSpellCheck::InitClasses()
{
    for (int c = 32; c < 256; ++c) {
        const QChar ch(c);
        m_classes[c] = ch.isUpper() ? CLASS_UPPER : ch.isLower() ? CLASS_LOWER : ch.isDigit() ? CLASS_DIGIT : 0;
    }
    m_slots.assign(kInitialSlots, 0);
}

void CSpellCheck::LoadDictionary(const QString& archivePath)
{
    const std::optional<QByteArray> bytes = CZipFile::ReadFirstEntry(archivePath);
    if (!bytes) {
        m_strError = QStringLiteral("Word list not found or could not be unzipped: %1").arg(archivePath);
        return;
    }
    LoadText(*bytes);
}

void CSpellCheck::LoadText(QByteArrayView bytes)
{
    // The text becomes UTF-16 in one buffer that the words point into.
    std::array<char16_t, 256> decode{};
    for (int b = 0; b < 256; ++b)
        decode[static_cast<std::size_t>(b)] = Cp1252ToChar(static_cast<unsigned char>(b));
    const qsizetype size = bytes.size();
    // Written whole below: not cleared first.
    m_pText.reset(new char16_t[static_cast<std::size_t>(size) + 1]);
    char16_t* text = m_pText.get();
    for (qsizetype i = 0; i < size; ++i)
        text[i] = decode[static_cast<unsigned char>(bytes[i])];
    text[size] = 0;

    // One word a line: the word table is made for that many at once.
    m_words.reserve(m_words.size() + static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);

    qsizetype at = 0;
    if (size > 0 && text[0] == 0xFEFF)
        at = 1;
    while (at < size) {
        qsizetype end = at;
        while (end < size && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QStringView line(text + at, end - at);
        if (!line.isEmpty() && !line.startsWith(u"//")) {
            if (HasSpace(line))
                m_strError = QStringLiteral("Dictionary words may not contain spaces: %1").arg(line);
            else
                AddWordAt(text + at, static_cast<std::uint32_t>(end - at));
        }
        at = end + 1;
    }
}

// ---------------------------------------------------------------- hash set

std::uint32_t CSpellCheck::Hash(QStringView word)
{
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const QChar c : word)
        h = (h ^ c.unicode()) * 0x100000001B3ull;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

int CSpellCheck::FindIndex(QStringView word) const
{
    return FindIndex(word, Hash(word));
}

int CSpellCheck::FindIndex(QStringView word, std::uint32_t hash) const
{
    const std::uint32_t mask = static_cast<std::uint32_t>(m_slots.size()) - 1;
    const auto length = static_cast<std::uint32_t>(word.size());
    for (std::uint32_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t slot = m_slots[i];
        if (slot == 0)
            return -1;
        const CWord& w = m_words[slot - 1];
        if (w.hash == hash && w.length == length && !w.removed
            && std::memcmp(w.text, word.utf16(), length * sizeof(char16_t)) == 0)
            return static_cast<int>(slot - 1);
    }
}

void CSpellCheck::InsertSlot(std::uint32_t index)
{
    const std::uint32_t mask = static_cast<std::uint32_t>(m_slots.size()) - 1;
    std::uint32_t i = m_words[index].hash & mask;
    while (m_slots[i] != 0)
        i = (i + 1) & mask;
    m_slots[i] = index + 1;
    ++m_nUsedSlots;
}

void CSpellCheck::GrowTable()
{
    // Removed words leave the table here; it doubles only when the live
    // words need it.
    std::size_t size = m_slots.size();
    while (static_cast<std::size_t>(m_nLiveWords + 1) * 2 > size)
        size *= 2;
    m_slots.assign(size, 0);
    m_nUsedSlots = 0;
    for (std::uint32_t i = 0; i < m_words.size(); ++i) {
        if (!m_words[i].removed)
            InsertSlot(i);
    }
}

bool CSpellCheck::AddWordAt(const char16_t* text, std::uint32_t length)
{
    const QStringView word(text, length);
    if (length == 0 || length > kMaxWordLength || HasSpace(word))
        return false;
    for (const QChar c : word) {
        if (GetCharClass(c.unicode()) == 0)
            SetCharClass(c.unicode(), CLASS_SEEN);
    }
    const std::uint32_t hash = Hash(word);
    if (FindIndex(word, hash) >= 0)
        return false;
    if ((m_nUsedSlots + 1) * 2 > m_slots.size())
        GrowTable();
    m_words.push_back(CWord{text, length, 0, hash});
    InsertSlot(static_cast<std::uint32_t>(m_words.size() - 1));
    ++m_nLiveWords;
    m_bUnsorted = true;
    return true;
}

bool CSpellCheck::AddWord(QStringView word)
{
    if (word.isEmpty() || word.size() > kMaxWordLength || HasSpace(word) || FindIndex(word) >= 0)
        return false;
    const std::u16string& copy = m_copies.emplace_back(word.utf16(), static_cast<std::size_t>(word.size()));
    return AddWordAt(copy.data(), static_cast<std::uint32_t>(copy.size()));
}

bool CSpellCheck::RemoveWord(QStringView word)
{
    const int index = FindIndex(word);
    if (index < 0)
        return false;
    m_words[static_cast<std::size_t>(index)].removed = 1;
    --m_nLiveWords;
    m_bUnsorted = true;
    return true;
}

bool CSpellCheck::Lookup(QStringView word, bool retry) const
{
    if (FindIndex(word) >= 0)
        return true;
    if (!retry || word.isEmpty() || !(GetCharClass(word[0].unicode()) & CLASS_UPPER))
        return false;
    QString lower = word.toString();
    lower[0] = lower[0].toLower();
    return FindIndex(lower) >= 0;
}

// ---------------------------------------------------------------- checking

bool CSpellCheck::IsCardHolding(QStringView word)
{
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

void CSpellCheck::Suggest(QStringView word, QStringList& out) const
{
    const bool capitalised = (GetCharClass(word[0].unicode()) & CLASS_UPPER) != 0;
    auto offer = [&](const QString& candidate, bool retry) {
        if (!Lookup(candidate, retry) || out.contains(candidate))
            return;
        out.append(candidate);
        if (capitalised && (GetCharClass(candidate[0].unicode()) & CLASS_LOWER)) {
            QString upper = candidate;
            upper[0] = upper[0].toUpper();
            if (!out.contains(upper))
                out.append(upper);
        }
    };

    // 1. Case variants, one after the other on one working copy.
    QString work = word.toString();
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

namespace {

// Case-insensitive order; of two words that differ only in case, the one
// with the higher unit at the first difference (the lower-case one) first.
bool SortsBefore(const char16_t* a, std::uint32_t na, const char16_t* b, std::uint32_t nb)
{
    const std::uint32_t n = std::min(na, nb);
    for (std::uint32_t i = 0; i < n; ++i) {
        const char16_t fa = Fold(a[i]);
        const char16_t fb = Fold(b[i]);
        if (fa != fb)
            return fa < fb;
    }
    if (na != nb)
        return na < nb;
    for (std::uint32_t i = 0; i < n; ++i) {
        if (a[i] != b[i])
            return a[i] > b[i];
    }
    return false;
}

} // namespace

void CSpellCheck::SortWords()
{
    if (!m_bUnsorted)
        return;
    // The first four folded units, packed, order most words at once (a
    // missing unit is 0, so a shorter word comes first); the whole words
    // are compared only where those agree.
    const std::array<char16_t, 0x10000>& fold = FoldTable();
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
    keyed.reserve(static_cast<std::size_t>(m_nLiveWords));
    for (std::uint32_t i = 0; i < m_words.size(); ++i) {
        const CWord& w = m_words[i];
        if (w.removed)
            continue;
        std::uint64_t key = 0;
        for (std::uint32_t k = 0; k < 4; ++k)
            key = key << 16 | (k < w.length ? fold[w.text[k]] : 0u);
        keyed.emplace_back(key, i);
    }
    std::sort(keyed.begin(), keyed.end(), [this](const auto& x, const auto& y) {
        if (x.first != y.first)
            return x.first < y.first;
        const CWord& a = m_words[x.second];
        const CWord& b = m_words[y.second];
        return SortsBefore(a.text, a.length, b.text, b.length);
    });
    m_sorted.resize(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        m_sorted[i] = keyed[i].second;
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
        return w.length < prefix.size();
    });
    if (at == m_sorted.end())
        return -1;
    const int position = static_cast<int>(at - m_sorted.begin());
    return StartsWithFolded(GetSortedWord(position), prefix) ? position : -1;
}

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
    if (ch < 256)
        return m_classes[ch];
    const auto found = m_extIndex.find(ch);
    return found == m_extIndex.end() ? 0 : found->second;
}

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
    if (reloaded)
        *reloaded = ReloadUserWordsIfChanged(*m_pWordList);
    return m_pWordList.get();
}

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
    MergeUserWords();
    return true;
}

bool CSpellCheck::SaveOrRestore(CWordList& list, const CListSnapshot& before)
{
    if (list.Save())
        return true;
    list.m_words = before.words;
    list.m_flags = before.flags;
    return false;
}

bool CSpellCheck::AddUserWord(const QString& word)
{
    CWordList* list = GetWordList();
    if (!list)
        return false;
    const CListSnapshot before{list->m_words, list->m_flags};
    list->AddWord(word);
    // A word the dictionary has already stays there when the list changes.
    const bool inDictionary = FindIndex(word) >= 0;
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
    const bool alsoInDictionary = list->m_flags[static_cast<std::size_t>(index)] != 0;
    list->Remove(word);
    if (!SaveOrRestore(*list, before))
        return false;
    return alsoInDictionary || RemoveWord(word);
}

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
    for (const QString& word : removed)
        AddWord(word);
    return false;
}
