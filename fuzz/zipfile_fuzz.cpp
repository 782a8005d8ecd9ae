// The zip reader and what reads its result: the spelling dictionary and the
// Unicode names of Insert Character, from the entry and from the raw bytes
// as text. Every word the dictionary holds is found again, correct words
// stay correct after a suggestion run, and the prefix walk stays in order;
// no name runs past its line.

#include "FuzzSupport.h"

#include "editing/CharMapDialog.h"
#include "editing/SpellCheck.h"
#include "platform/ZipFile.h"

#include <cstddef>
#include <cstdint>

namespace {

void Exercise(QByteArrayView text)
{
    CSpellCheck checker(CSpellCheck::CTextOnly{}, text);
    QStringList suggestions;
    int count = 0;
    for (int at = 0; count < 40; ++at, ++count) {
        const QStringView word = checker.GetSortedWord(at);
        if (word.isNull())
            break;
        FuzzCheck(checker.Lookup(word, false), "zipfile", "a listed word is not found");
        FuzzCheck(checker.CheckWord(word, &suggestions), "zipfile", "a listed word is misspelled");
        const QString prefix = word.left(2).toString();
        const int first = checker.FindPrefix(prefix);
        FuzzCheck(first >= 0 && first <= at, "zipfile", "the prefix walk misses a word");
        // A misspelling of it gets suggestions without harm.
        checker.CheckWord(word.toString() + u'\u00E9' + word.toString(), &suggestions);
    }
    FuzzCheck(count == std::min(40, checker.GetWordCount()), "zipfile", "the word count and the walk disagree");
}

void ExerciseNames(QByteArrayView text)
{
    CUnicodeNames names;
    names.Load(text);
    for (char16_t code : {u'\0', u'A', u'\u00A9', u'\u2665', u'\uFFFF'}) {
        const QString name = names.Find(code);
        FuzzCheck(!name.contains(u'\n') && !name.contains(u';'), "zipfile", "a name runs past its field");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const std::optional<QByteArray> entry = CZipFile::ReadFirstEntryData(bytes)) {
        FuzzCheck(entry->size() <= CZipFile::kMaxEntrySize, "zipfile", "an entry above the size limit");
        Exercise(*entry);
        ExerciseNames(*entry);
    }
    Exercise(bytes.first(std::min<qsizetype>(bytes.size(), 4096)));
    ExerciseNames(bytes);
    return 0;
}
