// Speed of the spelling dictionary against the hunspell library and a plain
// hash set, in the same run, over the same word list.
//   load: the dictionary archive inflated, decoded, hashed and sorted, with
//     the (empty) user list, against hunspell loading the same words as a
//     .dic with an empty .aff (target: at most 2x).
//   check: CheckWord over the words of the PBN standard's text, against
//     hunspell's spell (target: at least 3x as fast) and against
//     std::unordered_set<std::u16string> (target: at least 0.6x as fast).
//   suggest: corrections of misspelled words, against hunspell's suggest
//     (target: at most a tenth of its time).
// Times are the thread's processor time (medians of the runs).
// Usage: spelling_bench [runs]   (HOME should be a scratch folder: the user
// list is looked for in its documents folder)

#include "BenchGenerator.h"

#include "editing/SpellCheck.h"
#include "platform/CodePage.h"
#include "platform/ZipFile.h"

#include <hunspell/hunspell.hxx>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// The calling thread's processor time: the machine may be busy with other
// work, which wall time would count against whichever side it hit.
double CpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

template <class F>
double MedianMs(int runs, F&& f)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = CpuMs();
        f();
        times.push_back(CpuMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

std::string ToLatin1(const QString& word)
{
    const std::optional<QByteArray> bytes = EncodeCp1252(word);
    return bytes ? bytes->toStdString() : word.toLatin1().toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QString archive = QStringLiteral(QV_WORDLIST_ARCHIVE);
    // The text of the outside test data: under QV_TESTDATA when that is set,
    // as the tests find it.
    const QString textPath = BenchTestDataPath(QStringLiteral("standard/pbn_v21.txt"));

    // The words of the dictionary, for hunspell and the hash set.
    const std::optional<QByteArray> entry = CZipFile::ReadFirstEntry(archive);
    if (!entry) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(archive));
        return 1;
    }
    const QStringList dictionaryWords = DecodeCp1252(*entry).split(u'\n', Qt::SkipEmptyParts);
    QTemporaryDir dir;
    const QString dic = dir.filePath(QStringLiteral("words.dic"));
    const QString aff = dir.filePath(QStringLiteral("words.aff"));
    {
        QFile out(dic);
        out.open(QIODevice::WriteOnly);
        out.write(QByteArray::number(dictionaryWords.size()) + "\n" + *entry);
        QFile empty(aff);
        empty.open(QIODevice::WriteOnly);
    }

    // The text's words.
    QFile textFile(textPath);
    if (!textFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(textPath));
        return 1;
    }
    const QString text = QString::fromUtf8(textFile.readAll());
    QStringList words;
    static const QRegularExpression wordPattern(QStringLiteral("[\\w']+"));
    for (auto it = wordPattern.globalMatch(text); it.hasNext();)
        words.append(it.next().captured());
    std::vector<std::string> words8;
    std::vector<std::u16string> words16;
    for (const QString& w : words) {
        words8.push_back(ToLatin1(w));
        words16.emplace_back(reinterpret_cast<const char16_t*>(w.utf16()), static_cast<std::size_t>(w.size()));
    }

    // ---- load ----
    // The two loads take turns, so that a change in the machine's load
    // between them weighs on both alike.
    std::unique_ptr<CSpellCheck> checker;
    std::unique_ptr<Hunspell> hunspell;
    std::vector<double> loads, hunLoads;
    for (int i = 0; i < runs; ++i) {
        checker.reset();
        double start = CpuMs();
        checker = std::make_unique<CSpellCheck>(archive, true);
        loads.push_back(CpuMs() - start);
        hunspell.reset();
        start = CpuMs();
        hunspell = std::make_unique<Hunspell>(aff.toLocal8Bit().constData(), dic.toLocal8Bit().constData());
        hunLoads.push_back(CpuMs() - start);
    }
    std::sort(loads.begin(), loads.end());
    const double ourLoad = loads[loads.size() / 2];
    std::sort(hunLoads.begin(), hunLoads.end());
    const double hunLoad = hunLoads[hunLoads.size() / 2];
    // Its parts: the archive inflated; the text decoded, hashed and sorted.
    const double inflateMs = MedianMs(runs, [&] { CZipFile::ReadFirstEntry(archive); });
    const double buildMs = MedianMs(runs, [&] { CSpellCheck textOnly(CSpellCheck::CTextOnly{}, *entry); });
    const double listMs = MedianMs(runs, [&] {
        CWordList list;
        list.SetFolder(true);
        list.Load();
    });
    std::unordered_set<std::u16string> set;
    const double setLoad = MedianMs(runs, [&] {
        set.clear();
        std::unordered_set<std::u16string> fresh;
        for (const QString& w : dictionaryWords)
            fresh.emplace(reinterpret_cast<const char16_t*>(w.utf16()), static_cast<std::size_t>(w.size()));
        set = std::move(fresh);
    });
    if (!checker->GetErrorMessage().isEmpty())
        std::fprintf(stderr, "load: %s\n", qPrintable(checker->GetErrorMessage()));

    // ---- check ----
    const int repeat = std::max(1, 2000000 / std::max<int>(1, static_cast<int>(words.size())));
    const double checks = static_cast<double>(repeat) * static_cast<double>(words.size());
    int ourWrong = 0, hunWrong = 0, setWrong = 0;
    const double ourCheck = MedianMs(runs, [&] {
        ourWrong = 0;
        for (int r = 0; r < repeat; ++r)
            for (const QString& w : words)
                ourWrong += !checker->CheckWord(QStringView(w));
    });
    const double hunCheck = MedianMs(runs, [&] {
        hunWrong = 0;
        for (int r = 0; r < repeat; ++r)
            for (const std::string& w : words8)
                hunWrong += !hunspell->spell(w);
    });
    const double setCheck = MedianMs(runs, [&] {
        setWrong = 0;
        for (int r = 0; r < repeat; ++r)
            for (const std::u16string& w : words16)
                setWrong += set.find(w) == set.end();
    });

    // ---- suggest ----
    const QStringList misspelled = {
        QStringLiteral("acommodate"), QStringLiteral("definately"), QStringLiteral("recieve"),
        QStringLiteral("seperate"), QStringLiteral("occurence"), QStringLiteral("declarr"),
        QStringLiteral("opponnent"), QStringLiteral("contarct"), QStringLiteral("Tournamnet"),
        QStringLiteral("vulnerabel"),
    };
    QStringList suggestions;
    std::size_t ourCount = 0, hunCount = 0;
    const double ourSuggest = MedianMs(runs, [&] {
        ourCount = 0;
        for (const QString& w : misspelled) {
            checker->CheckWord(w, &suggestions);
            ourCount += static_cast<std::size_t>(suggestions.size());
        }
    }) / static_cast<double>(misspelled.size());
    const double hunSuggest = MedianMs(std::min(runs, 3), [&] {
        hunCount = 0;
        for (const QString& w : misspelled)
            hunCount += hunspell->suggest(ToLatin1(w)).size();
    }) / static_cast<double>(misspelled.size());

    std::printf("dictionary: %d words; text: %lld words, %d checks per run\n", checker->GetWordCount(),
                static_cast<long long>(words.size()), static_cast<int>(checks));
    std::printf("load      ours %8.1f ms  hunspell %8.1f ms  set %8.1f ms   ours/hunspell %.2f (target <= 2)\n",
                ourLoad, hunLoad, setLoad, ourLoad / hunLoad);
    std::printf("          ours: inflate %.1f ms, decode, hash and sort %.1f ms, the user list and its watcher %.1f ms\n",
                inflateMs, buildMs, listMs);
    std::printf("check     ours %8.1f M/s hunspell %8.1f M/s set %8.1f M/s  ours/hunspell %.2f (>= 3), ours/set %.2f (>= 0.6)\n",
                checks / ourCheck / 1e3, checks / hunCheck / 1e3, checks / setCheck / 1e3, hunCheck / ourCheck,
                setCheck / ourCheck);
    std::printf("          misspelled per run: ours %d, hunspell %d, set %d\n", ourWrong, hunWrong, setWrong);
    std::printf("suggest   ours %8.2f ms  hunspell %8.2f ms per word (%zu vs %zu suggestions)  ours/hunspell %.3f (<= 0.1)\n",
                ourSuggest, hunSuggest, ourCount, hunCount, ourSuggest / hunSuggest);
    return 0;
}
