// The spelling dictionary on small archives made by the build's archive
// writer, and the user's word list with its watcher, in the test's own home.

#include "data/archive/ZipWriter.h"
#include "editing/SpellCheck.h"
#include "editing/WordList.h"
#include "model/TextLayout.h"
#include "view/SpellQueue.h"
#include "view/TextLayoutState.h"
#include "platform/CodePage.h"
#include "platform/ZipFile.h"
#include "TestSupport.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A dictionary archive of the words (Windows-1252 text, as the build makes it).
class CDictionary
{
public:
    explicit CDictionary(const QByteArray& text)
    {
        m_path = m_dir.filePath(QStringLiteral("Wordlist.zip"));
        EXPECT_TRUE(WriteBytes(m_path, MakeZipArchive(QStringLiteral("Wordlist.txt"), text)));
    }
    const QString& Path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// The user's list in the test's documents folder, gone before each test.
QString UserListPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder).filePath(QStringLiteral("QVWordList.txt"));
}

void RemoveUserList()
{
    QFile::remove(UserListPath());
}

// Runs the event loop until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

const QByteArray kWords = "hello\nhelp\nheld\nhell\nthe\nthen\nParis\n"
                          "apple\nApple\napricot\napple's\nbanana\nApe\ncaf\xE9\n\x8Akoda\n";

// A list in a folder of its own.
class WordListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        list.SetLocation(dir.path());
    }

    CRecordingReporter reporter;
    QTemporaryDir dir;
    CWordList list;
};

// A checker of the small dictionary above, with no user list to begin with.
class SpellCheckTest : public ::testing::Test
{
protected:
    CRecordingReporter reporter;
    const bool listRemoved = (RemoveUserList(), true);
    const CDictionary dictionary{kWords};
    CSpellCheck checker{dictionary.Path()};
};

} // namespace

TEST_F(SpellCheckTest, CheckWord)
{
    EXPECT_TRUE(checker.GetErrorMessage().isEmpty()) << checker.GetErrorMessage().toStdString();
    struct Case {
        const char16_t* word;
        bool correct;
    };
    const Case cases[] = {
        {u"x", true},                   // shorter than two characters
        {u"20260", true},               // a number
        {u"AKQJT98765432", true},       // all thirteen ranks
        {u"AKQJ1098765432", true},      // ten written "10"
        {u"AKQJT98765432x", false},     // fourteen cards
        {u"AQTx", true},
        {u"KJxx", true},
        {u"QK", false},                 // rising
        {u"AxK", false},                // a rank after a small card
        {u"akq", false},                // ranks are capitals
        {u"hello", true},
        {u"Hello", true},               // a capital at a sentence start
        {u"HELLO", false},
        {u"Paris", true},
        {u"paris", false},              // words compare exactly
        {u"caf\u00E9", true},           // read as Windows-1252
        {u"\u0160koda", true},
        {u"helo", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checker.CheckWord(QStringView(c.word)), c.correct) << QString::fromUtf16(c.word).toStdString();
    EXPECT_TRUE(reporter.messages.empty());
}

TEST_F(SpellCheckTest, SuggestionsInOrder)
{
    QStringList suggestions;
    // Insertions, then replacements in alphabet order.
    ASSERT_FALSE(checker.CheckWord(u"helo", &suggestions));
    EXPECT_EQ(suggestions, (QStringList{"hello", "held", "hell", "help"}));
    // A capitalised misspelling: each lower-case suggestion is followed by
    // its capitalised form.
    ASSERT_FALSE(checker.CheckWord(u"Xthe", &suggestions));
    EXPECT_EQ(suggestions, (QStringList{"the", "The"}));
    // Transposed, found with the capital retried in lower case.
    ASSERT_FALSE(checker.CheckWord(u"Teh", &suggestions));
    EXPECT_EQ(suggestions, (QStringList{"The"}));
    // Two words.
    ASSERT_FALSE(checker.CheckWord(u"hellohelp", &suggestions));
    EXPECT_EQ(suggestions, (QStringList{"hello help"}));
    // Case variants come first.
    ASSERT_FALSE(checker.CheckWord(u"HELLO", &suggestions));
    ASSERT_FALSE(suggestions.isEmpty());
    EXPECT_EQ(suggestions.first(), QStringLiteral("hello"));
}

// Candidates cost the square of the length times the alphabet: beyond 64
// characters none are made, so a long run of letters answers at once.
TEST(SpellCheck, NoSuggestionsBeyond64Characters)
{
    CRecordingReporter reporter;
    RemoveUserList();
    const QByteArray long63(63, 'a');
    const CDictionary dictionary(long63 + "\n" + QByteArray(64, 'b') + "\n");
    CSpellCheck checker(dictionary.Path());
    QStringList suggestions;
    ASSERT_FALSE(checker.CheckWord(QString(64, u'a'), &suggestions));
    EXPECT_EQ(suggestions, QStringList{QString::fromLatin1(long63)});
    ASSERT_FALSE(checker.CheckWord(QString(65, u'b'), &suggestions));
    EXPECT_TRUE(suggestions.isEmpty());

    QElapsedTimer timer;
    timer.start();
    ASSERT_FALSE(checker.CheckWord(QString(10000, u'q'), &suggestions));
    EXPECT_TRUE(suggestions.isEmpty());
    EXPECT_LT(timer.elapsed(), 1000);
}

TEST(SpellCheck, DictionaryLines)
{
    CRecordingReporter reporter;
    RemoveUserList();
    const CDictionary dictionary("first\r\n\r\n// a comment\r\ntwo words\r\nfirst\rlast");
    CSpellCheck checker(dictionary.Path());
    // The duplicate is ignored.
    EXPECT_EQ(checker.GetWordCount(), 2);
    EXPECT_TRUE(checker.CheckWord(u"last"));
    EXPECT_FALSE(checker.CheckWord(u"comment"));
    EXPECT_EQ(checker.GetErrorMessage(), QStringLiteral("Dictionary words may not contain spaces: two words"));

    // A missing archive leaves the dictionary empty.
    CSpellCheck missing(dictionary.Path() + QStringLiteral(".gone"));
    EXPECT_EQ(missing.GetErrorMessage(),
              QStringLiteral("Word list not found or could not be unzipped: %1").arg(dictionary.Path() + QStringLiteral(".gone")));
    EXPECT_EQ(missing.GetWordCount(), 0);
    EXPECT_FALSE(missing.CheckWord(u"hello"));
    EXPECT_TRUE(missing.CheckWord(u"42"));
}

// ---- Loading: a hostile archive ----

namespace {

// The resident memory of the process, in bytes.
std::int64_t ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

} // namespace

// A small archive inflating to the largest entry taken (64 MiB): the memory
// the dictionary keeps follows the words it keeps, not the bytes inflated,
// and a text of empty lines is refused as not being a word list. (The
// inflated bytes themselves may stay resident a while after they are freed.)
TEST(SpellCheck, AnArchiveOfFewWordsKeepsLittleMemory)
{
    CRecordingReporter reporter;
    RemoveUserList();
    struct Case {
        const char* line;
        bool refused;
        int words;
    };
    const Case cases[] = {
        {"\n", true, 0},
        {"\r\n\r\n\n", true, 0},
        {"ab\n", false, 1},
        {"ab\nba\n\n", false, 2},
    };
    constexpr qsizetype kEntry = 64 * 1024 * 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(QByteArray(c.line).toPercentEncoding().toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Wordlist.zip"));
        {
            const QByteArray line(c.line);
            QByteArray text(kEntry, '\n');
            for (qsizetype at = 0; at + line.size() <= kEntry; at += line.size())
                std::memcpy(text.data() + at, line.constData(), static_cast<std::size_t>(line.size()));
            const QByteArray archive = MakeZipArchive(QStringLiteral("Wordlist.txt"), text);
            ASSERT_LT(archive.size(), 1024 * 1024);
            ASSERT_TRUE(WriteBytes(path, archive));
        }
        const std::int64_t before = ResidentBytes();
        CSpellCheck checker(path, true);
        const std::int64_t grown = ResidentBytes() - before;
        EXPECT_LT(grown, 160ll * 1024 * 1024);
        EXPECT_EQ(checker.GetWordCount(), c.words);
        EXPECT_EQ(checker.GetErrorMessage(),
                  c.refused ? QStringLiteral("Word list is not a list of words, one a line: ") + path : QString());
        EXPECT_EQ(checker.CheckWord(u"ab"), !c.refused);
    }
}

// ---- Loading: the build's word order, repeated lines, growth ----

namespace {

// Every word of the dictionary in prefix-search order.
QStringList SortedWords(CSpellCheck& checker)
{
    QStringList words;
    for (int at = 0;; ++at) {
        const QStringView word = checker.GetSortedWord(at);
        if (word.isNull())
            return words;
        words.append(word.toString());
    }
}

// The lines of a word list in the opposite order, with two lines repeated.
QByteArray ReversedWithRepeats(const QByteArray& text)
{
    QList<QByteArray> lines = text.split('\n');
    lines.removeAll(QByteArray());
    std::reverse(lines.begin(), lines.end());
    return lines.join('\n') + "\nhello\na\n";
}

// In the order the build writes: lower-case forms first, "'" before letters,
// a character above z (S caron) last.
const QByteArray kInOrder = "a\nA\nA's\nAA\napple\nApple\napple's\napricot\ncaf\xE9\nCaf\xE9\nhello\nzebra\n\x8Akoda\n";

} // namespace

// A dictionary in the build's order is taken as it comes; any other order,
// with repeated lines, walks the same after a sort; words added and removed
// later take their places in both.
TEST(SpellCheck, WordOrderIsTheSameWhateverTheArchivesOrder)
{
    CSpellCheck inOrder(CSpellCheck::CTextOnly{}, kInOrder);
    CSpellCheck reversed(CSpellCheck::CTextOnly{}, ReversedWithRepeats(kInOrder));
    const QStringList expected{"a", "A", "A's", "AA", "apple", "Apple", "apple's", "apricot",
                               QStringLiteral("caf\u00E9"), QStringLiteral("Caf\u00E9"), "hello", "zebra", QStringLiteral("\u0160koda")};
    for (CSpellCheck* checker : {&inOrder, &reversed}) {
        EXPECT_EQ(checker->GetWordCount(), 13);
        EXPECT_EQ(SortedWords(*checker), expected);
        EXPECT_TRUE(checker->CheckWord(u"hello"));
        ASSERT_TRUE(checker->AddWord(u"Apricot"));
        ASSERT_TRUE(checker->AddWord(u"b"));
        ASSERT_TRUE(checker->RemoveWord(u"AA"));
        ASSERT_TRUE(checker->AddWord(u"aa"));
        EXPECT_FALSE(checker->AddWord(u"apple"));
    }
    const QStringList changed{"a", "A", "A's", "aa", "apple", "Apple", "apple's", "apricot", "Apricot", "b",
                              QStringLiteral("caf\u00E9"), QStringLiteral("Caf\u00E9"), "hello", "zebra", QStringLiteral("\u0160koda")};
    EXPECT_EQ(SortedWords(inOrder), changed);
    EXPECT_EQ(SortedWords(reversed), changed);
    EXPECT_EQ(inOrder.FindPrefix(u"APR"), 7);
    EXPECT_EQ(reversed.FindPrefix(u"APR"), 7);
}

// Case, apostrophes, Windows-1252 letters and the user's own words (UTF-8,
// beyond 1252) answer alike from a dictionary in the build's order and from
// one in another order.
TEST(SpellCheck, EdgeCasesInEitherOrder)
{
    CRecordingReporter reporter;
    struct Case {
        const char16_t* word;
        bool correct;
    };
    const Case cases[] = {
        {u"apple's", true},
        {u"Apple's", true},             // the capital retried in lower case
        {u"APPLE'S", false},
        {u"apples'", false},
        {u"'apple", false},
        {u"A's", true},
        {u"a's", false},                // a capital in the list is not lowered
        {u"caf\u00E9", true},
        {u"CAF\u00C9", false},
        {u"\u0160koda", true},
        {u"\u0161koda", false},
        {u"zebra", true},
        {u"Zebra", true},
        {u"zebras", false},
        {u"Z\u00FCrich", true},         // the user's words
        {u"z\u00FCrich", false},
        {u"\u0142\u00F3d\u017A", true}, // outside 1252: the user list is UTF-8
        {u"Na\u00EFve", true},
        {u"NA\u00CFVE", false},
    };
    for (const QByteArray& text : {kInOrder, ReversedWithRepeats(kInOrder)}) {
        RemoveUserList();
        const QString folder = QFileInfo(UserListPath()).path();
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(WriteBytes(UserListPath(), QStringLiteral("Z\u00FCrich\nna\u00EFve\napple\n\u0142\u00F3d\u017A\n").toUtf8()));
        const CDictionary dictionary(text);
        CSpellCheck checker(dictionary.Path());
        SCOPED_TRACE(text.startsWith("a\n") ? "in order" : "reversed");
        for (const Case& c : cases)
            EXPECT_EQ(checker.CheckWord(QStringView(c.word)), c.correct) << QString::fromUtf16(c.word).toStdString();
        EXPECT_EQ(checker.GetWordCount(), 16);
        // The user's words take their places in the walk.
        const QStringList walk = SortedWords(checker);
        EXPECT_EQ(walk.indexOf(QStringLiteral("\u0142\u00F3d\u017A")), 14);
        EXPECT_EQ(walk.indexOf(QStringLiteral("na\u00EFve")), 11);
        EXPECT_EQ(walk.indexOf(QStringLiteral("Z\u00FCrich")), 13);
    }
    RemoveUserList();
    EXPECT_TRUE(reporter.messages.empty());
}

// Far more words than the shipped dictionary: the table and the room for
// word numbers in it grow, every word is still found and removed ones are
// not.
TEST(SpellCheck, TableGrowsForManyWords)
{
    CSpellCheck checker(CSpellCheck::CTextOnly{}, "seed\n");
    constexpr int kCount = 300000;
    for (int i = 0; i < kCount; ++i)
        ASSERT_TRUE(checker.AddWord(u'w' + QString::number(i, 36))) << i;
    for (int i = 0; i < kCount; i += 3)
        ASSERT_TRUE(checker.RemoveWord(u'w' + QString::number(i, 36))) << i;
    ASSERT_TRUE(checker.AddWord(u"w0"));
    EXPECT_EQ(checker.GetWordCount(), 1 + kCount - kCount / 3 + 1);
    int wrong = 0;
    for (int i = 1; i < kCount; ++i)
        wrong += checker.Lookup(u'w' + QString::number(i, 36), false) != (i % 3 != 0);
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(checker.Lookup(u"w0", false));
    EXPECT_TRUE(checker.Lookup(u"seed", false));
    EXPECT_EQ(SortedWords(checker).size(), checker.GetWordCount());
}

// The shipped dictionary answers for the words of a real text exactly as its
// word list says: a word is correct when the list holds it (or holds it with
// a capital first letter lowered), or it is a number, a card holding or a
// single character. Its walk is the archive's order.
TEST(SpellCheck, ShippedDictionaryAnswersForARealText)
{
    CRecordingReporter reporter;
    RemoveUserList();
    const std::optional<QByteArray> entry = CZipFile::ReadFirstEntry(QStringLiteral(QV_WORDLIST_ARCHIVE));
    ASSERT_TRUE(entry);
    const QStringList lines = DecodeCp1252(*entry).split(u'\n', Qt::SkipEmptyParts);
    const QSet<QString> list(lines.begin(), lines.end());
    CSpellCheck checker(QStringLiteral(QV_WORDLIST_ARCHIVE));
    EXPECT_TRUE(checker.GetErrorMessage().isEmpty());
    EXPECT_EQ(checker.GetWordCount(), list.size());
    EXPECT_EQ(SortedWords(checker), lines);

    QFile file(TestDataPath(QStringLiteral("standard/pbn_v21.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression wordPattern(QStringLiteral("[\\w']+"));
    QStringList differ;
    int words = 0, misspelled = 0;
    for (auto it = wordPattern.globalMatch(text); it.hasNext();) {
        const QString word = it.next().captured();
        const QChar first = word[0];
        QString lowered = word;
        lowered[0] = first.toLower();
        const bool expected = word.size() < 2
            || std::all_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); })
            || CSpellCheck::IsCardHolding(word) || list.contains(word)
            || (first.unicode() < 256 && first.isUpper() && list.contains(lowered));
        const bool answer = checker.CheckWord(word);
        if (answer != expected && differ.size() < 20)
            differ.append(word);
        ++words;
        misspelled += !answer;
    }
    EXPECT_TRUE(differ.isEmpty()) << differ.join(u' ').toStdString();
    EXPECT_GT(words, 10000);
    EXPECT_GT(misspelled, 100);
    EXPECT_LT(misspelled, words / 5);
    EXPECT_TRUE(reporter.messages.empty());
}

TEST_F(SpellCheckTest, PrefixWalkAndClasses)
{
    auto walk = [&](QStringView prefix) {
        QStringList words;
        int at = checker.FindPrefix(prefix);
        if (at < 0)
            return words;
        for (QStringView word = checker.GetSortedWord(at); !word.isNull() && CSpellCheck::StartsWithFolded(word, prefix);
             word = checker.GetSortedWord(++at))
            words.append(word.toString());
        return words;
    };
    EXPECT_EQ(walk(u"ap"), (QStringList{"Ape", "apple", "Apple", "apple's", "apricot"}));
    EXPECT_EQ(walk(u"APPL"), (QStringList{"apple", "Apple", "apple's"}));
    EXPECT_TRUE(walk(u"zz").isEmpty());
    EXPECT_TRUE(walk(u"applesauce").isEmpty());
    // A word added later takes its place at the next search.
    ASSERT_TRUE(checker.AddWord(u"apt"));
    EXPECT_EQ(walk(u"apr").size(), 1);
    EXPECT_EQ(walk(u"ap").last(), QStringLiteral("apt"));
    ASSERT_TRUE(checker.RemoveWord(u"apple"));
    EXPECT_EQ(walk(u"appl"), (QStringList{"Apple", "apple's"}));

    // Classes: letters and digits by Unicode, other characters of words
    // seen in the dictionary; the alphabet lists 1-255, then the rest.
    EXPECT_EQ(checker.GetCharClass(u'A'), CSpellCheck::CLASS_UPPER);
    EXPECT_EQ(checker.GetCharClass(u'\u00E9'), CSpellCheck::CLASS_LOWER);
    EXPECT_EQ(checker.GetCharClass(u'7'), CSpellCheck::CLASS_DIGIT);
    EXPECT_EQ(checker.GetCharClass(u'\''), CSpellCheck::CLASS_SEEN);
    EXPECT_EQ(checker.GetCharClass(u'\u0160'), CSpellCheck::CLASS_SEEN);
    EXPECT_EQ(checker.GetCharClass(u' '), 0);
    EXPECT_EQ(checker.NextAlphabetChar(0), u'\'');
    EXPECT_EQ(checker.NextAlphabetChar(u'\u00FF'), u'\u0160');
    EXPECT_EQ(checker.NextAlphabetChar(u'\u0160'), 0);
}

TEST_F(WordListTest, ReadsWhatEditorsWrite)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList words;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"byte-order mark alone", "\xEF\xBB\xBF", {}},
        {"UTF-8 with its mark", "\xEF\xBB\xBF// header\r\ncaf\xC3\xA9\r\n", {"caf\u00E9"}},
        // Valid UTF-8 without a label is UTF-8: read as 1252 and saved, the
        // word would come back as "cafÃ©".
        {"unlabelled UTF-8", "na\xC3\xAFve\n", {"na\u00EFve"}},
        {"Windows-1252", "caf\xE9\r\n  spaced \t\r\n// comment\n\n\x8A" "a\n", {"caf\u00E9", "spaced", "\u0160a"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteBytes(list.GetPath(), c.bytes));
        EXPECT_TRUE(list.Load()) << c.what;
        EXPECT_EQ(list.m_words, c.words) << c.what;
    }
    EXPECT_TRUE(reporter.messages.empty());

    // A labelled file that is not UTF-8 is refused, not read as mojibake.
    ASSERT_TRUE(WriteBytes(list.GetPath(), "\xEF\xBB\xBF" "caf\xE9\n"));
    EXPECT_FALSE(list.Load());
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].text, list.GetPath() + QStringLiteral(": User word list file encoding error"));

    // Missing: an empty list, no message.
    ASSERT_TRUE(QFile::remove(list.GetPath()));
    EXPECT_TRUE(list.Load());
    EXPECT_TRUE(list.m_words.isEmpty());
    EXPECT_EQ(reporter.messages.size(), 1u);
}

namespace {

// Runs the call and tells whether it returned by itself: a call still
// blocked on the FIFO after a few seconds is let go by a writer opening it.
bool ReturnsWithoutAWriter(const QString& fifo, const std::function<void()>& call)
{
    std::atomic<bool> returned{false};
    std::atomic<bool> rescued{false};
    std::thread rescue([&] {
        QDeadlineTimer deadline(4000);
        while (!returned && !deadline.hasExpired())
            QThread::msleep(10);
        while (!returned) {
            rescued = true;
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            QThread::msleep(10);
        }
    });
    call();
    returned = true;
    rescue.join();
    return !rescued;
}

} // namespace

// Only a regular file is read as the list, or as the dictionary's archive: a
// FIFO in its place would block the loader (and the exit waiting for it) or
// the user-interface thread for ever, a device would be read without end.
// Each is refused with a message, at once.
TEST_F(WordListTest, OnlyARegularFileIsRead)
{
    const QByteArray path = QFile::encodeName(list.GetPath());
    const QString notRegular = list.GetPath() + QStringLiteral(": User word list file is not a regular file");
    struct Case {
        const char* what;
        std::function<bool()> make;
        QString message;
    };
    const Case cases[] = {
        {"FIFO", [&] { return ::mkfifo(path.constData(), 0600) == 0; }, notRegular},
        {"device", [&] { return ::symlink("/dev/zero", path.constData()) == 0; }, notRegular},
        {"folder", [&] { return QDir().mkdir(list.GetPath()); }, notRegular},
        {"too long", [&] {
             QFile file(list.GetPath());
             return file.open(QIODevice::WriteOnly) && file.resize(CWordList::kMaxFileSize + 1);
         }, list.GetPath() + QStringLiteral(": User word list file too long")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reporter.messages.clear();
        QFile::remove(list.GetPath());
        QDir().rmdir(list.GetPath());
        ASSERT_TRUE(c.make());
        bool loaded = true;
        EXPECT_TRUE(ReturnsWithoutAWriter(list.GetPath(), [&] { loaded = list.Load(); }));
        EXPECT_FALSE(loaded);
        EXPECT_TRUE(list.m_words.isEmpty());
        ASSERT_EQ(reporter.messages.size(), 1u);
        EXPECT_EQ(reporter.messages[0].text, c.message);
    }
    QFile::remove(list.GetPath());
    QDir().rmdir(list.GetPath());

    // The dictionary's archive and the user's list as FIFOs: the checker is
    // built at once, from neither.
    reporter.messages.clear();
    const QString archive = dir.filePath(QStringLiteral("Wordlist.zip"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(archive).constData(), 0600), 0);
    RemoveUserList();
    QDir().mkpath(QFileInfo(UserListPath()).path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(UserListPath()).constData(), 0600), 0);
    std::unique_ptr<CSpellCheck> checker;
    EXPECT_TRUE(ReturnsWithoutAWriter(UserListPath(), [&] {
        EXPECT_TRUE(ReturnsWithoutAWriter(archive, [&] { checker = std::make_unique<CSpellCheck>(archive, true); }));
    }));
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->GetErrorMessage(), QStringLiteral("Word list is not a regular file: ") + archive);
    ASSERT_FALSE(reporter.messages.empty());
    EXPECT_EQ(reporter.messages.back().text, UserListPath() + QStringLiteral(": User word list file is not a regular file"));
    checker.reset();
    RemoveUserList();
}

TEST_F(WordListTest, SaveAndChangeStamp)
{
    ASSERT_TRUE(list.Load());
    EXPECT_FALSE(list.HasFileChanged());
    list.AddWord(QStringLiteral("caf\u00E9"));
    list.AddWord(QStringLiteral("Quorvel"));
    ASSERT_TRUE(list.Save());
    EXPECT_EQ(ReadBytes(list.GetPath()),
              QByteArray("\xEF\xBB\xBF// Quorvel spelling checker supplemental word list\r\ncaf\xC3\xA9\r\nQuorvel\r\n"));
    EXPECT_FALSE(list.HasFileChanged());
    EXPECT_EQ(list.Find(u"Quorvel"), 1);
    EXPECT_EQ(list.Find(u"quorvel"), -1);

    // Rewritten at once with as many bytes: the same second, the same size,
    // a change all the same.
    QByteArray bytes = ReadBytes(list.GetPath());
    bytes.replace("Quorvel", "Quarvel");
    ASSERT_TRUE(WriteBytes(list.GetPath(), bytes));
    EXPECT_TRUE(list.HasFileChanged());
    ASSERT_TRUE(list.Load());
    EXPECT_FALSE(list.HasFileChanged());
    // Deleted: changed, since it existed.
    ASSERT_TRUE(QFile::remove(list.GetPath()));
    EXPECT_TRUE(list.HasFileChanged());
    EXPECT_TRUE(reporter.messages.empty());
}

TEST_F(SpellCheckTest, UserWords)
{
    ASSERT_NE(checker.GetWordList(), nullptr);
    EXPECT_FALSE(QFile::exists(UserListPath()));

    // The first word made the file, with its mark and header.
    ASSERT_TRUE(checker.AddUserWord(QStringLiteral("Quorvel")));
    EXPECT_TRUE(checker.CheckWord(u"Quorvel"));
    EXPECT_EQ(ReadBytes(UserListPath()),
              QByteArray("\xEF\xBB\xBF// Quorvel spelling checker supplemental word list\r\nQuorvel\r\n"));
    // A dictionary word in the user's list stays when the list changes.
    ASSERT_TRUE(checker.AddUserWord(QStringLiteral("hello")));
    ASSERT_TRUE(checker.RemoveUserWord(QStringLiteral("hello")));
    EXPECT_TRUE(checker.CheckWord(u"hello"));
    ASSERT_TRUE(checker.RemoveUserWord(QStringLiteral("Quorvel")));
    EXPECT_FALSE(checker.CheckWord(u"Quorvel"));

    // An undo step's words, both ways.
    ASSERT_TRUE(checker.AddUserWords({QStringLiteral("bidbox"), QStringLiteral("hello")}));
    EXPECT_TRUE(checker.CheckWord(u"bidbox"));
    ASSERT_TRUE(checker.RemoveUserWords({QStringLiteral("bidbox"), QStringLiteral("hello"), QStringLiteral("then")}));
    EXPECT_FALSE(checker.CheckWord(u"bidbox"));
    EXPECT_TRUE(checker.CheckWord(u"hello"));
    EXPECT_TRUE(checker.CheckWord(u"then"));    // never the list's: stays

    // A save that fails (the folder became a file) leaves the list and the
    // dictionary as they were.
    ASSERT_TRUE(checker.AddUserWord(QStringLiteral("kept")));
    const QString folder = QFileInfo(UserListPath()).path();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(WriteBytes(folder, "not a folder"));
    EXPECT_FALSE(checker.AddUserWord(QStringLiteral("lost")));
    EXPECT_FALSE(checker.CheckWord(u"lost"));
    EXPECT_EQ(checker.GetWordList()->m_words, QStringList{QStringLiteral("kept")});
    EXPECT_FALSE(checker.RemoveUserWord(QStringLiteral("kept")));
    EXPECT_TRUE(checker.CheckWord(u"kept"));
    EXPECT_EQ(checker.GetWordList()->m_words, QStringList{QStringLiteral("kept")});
    EXPECT_EQ(reporter.messages.size(), 2u);
    ASSERT_TRUE(QFile::remove(folder));
}

// The list's file changed by another program is seen within two seconds and
// merged; the program's own save is not taken for a change.
TEST_F(SpellCheckTest, WatcherSeesOutsideWritesOnly)
{
    int reloads = 0;
    int notices = 0;
    checker.SetUserWordsChangedHandler([&] {
        ++notices;
        bool reloaded = false;
        checker.GetWordList(&reloaded);
        reloads += reloaded ? 1 : 0;
    });
    ASSERT_NE(checker.GetWordList(), nullptr);

    ASSERT_TRUE(checker.AddUserWord(QStringLiteral("Quorvel")));
    EXPECT_TRUE(WaitFor([&] { return notices > 0; }, 2000));
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(reloads, 0);

    // Another editor saves it in the same second, unlabelled UTF-8.
    QByteArray bytes = ReadBytes(UserListPath());
    bytes.replace("Quorvel", "Qu\xC3\xB6rvel");
    QFile::remove(UserListPath() + QStringLiteral(".tmp"));
    ASSERT_TRUE(WriteBytes(UserListPath() + QStringLiteral(".tmp"), bytes.mid(3)));
    ASSERT_EQ(::rename(QFile::encodeName(UserListPath() + QStringLiteral(".tmp")).constData(),
                       QFile::encodeName(UserListPath()).constData()), 0);
    EXPECT_TRUE(WaitFor([&] { return reloads == 1; }, 2000));
    EXPECT_TRUE(checker.CheckWord(u"Qu\u00F6rvel"));
    EXPECT_FALSE(checker.CheckWord(u"Quorvel"));

    // Written in place.
    ASSERT_TRUE(WriteBytes(UserListPath(), "bidbox\n"));
    EXPECT_TRUE(WaitFor([&] { return reloads == 2; }, 2000));
    EXPECT_TRUE(checker.CheckWord(u"bidbox"));
    EXPECT_TRUE(reporter.messages.empty());
}

// Stopping the watcher ends its wait at once, however long it has waited.
TEST(WordList, DestroyedWhileWatching)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 20; ++i) {
        CWordList list;
        list.SetLocation(dir.path());
        ASSERT_TRUE(list.Load());
    }
    EXPECT_LT(timer.elapsed(), 2000);
}

// The background check's queue: a layout stands in it once and leaves it when
// it is attached again or destroyed, the head too, and the next layout then
// starts from its first word.
TEST(SpellQueue, LayoutsLeaveWhenAttachedOrDestroyed)
{
    CSpellQueue queue;
    CSpellQueue* const before = CSpellQueue::SetCurrent(&queue);
    {
        CTextLayout first;
        CTextLayout second;
        auto third = std::make_unique<CTextLayout>();
        for (CTextLayout* layout : {&first, &second, third.get()})
            CTextLayoutState::Of(*layout);
        queue.Add(first);
        queue.Add(second);
        queue.Add(first);
        queue.Add(*third);
        EXPECT_TRUE(queue.Contains(first));
        third.reset();
        EXPECT_FALSE(queue.IsEmpty());
        // No view: nothing is checked and the queue waits.
        EXPECT_FALSE(queue.CheckNextWord(nullptr));
        first.Attach(nullptr, SECTION_EVENT, -1, -1);
        EXPECT_FALSE(queue.Contains(first));
        EXPECT_TRUE(queue.Contains(second));
    }
    EXPECT_TRUE(queue.IsEmpty());
    CTextLayout kept;
    CTextLayoutState::Of(kept);
    queue.Add(kept);
    queue.Clear();
    EXPECT_TRUE(queue.IsEmpty());
    CSpellQueue::SetCurrent(before);
}

// A message of the loader or the watcher thread waits for the user-interface
// thread (a dialog shown from another thread would crash).
TEST_F(WordListTest, MessagesFromOtherThreadsAreShownOnTheUiThread)
{
    ASSERT_TRUE(WriteBytes(list.GetPath(), "\xEF\xBB\xBF\xFF\n"));
    bool loaded = true;
    std::thread loader([&] { loaded = list.Load(); });
    loader.join();
    EXPECT_FALSE(loaded);
    EXPECT_TRUE(reporter.messages.empty());
    QCoreApplication::processEvents();
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_TRUE(reporter.messages[0].text.endsWith(QStringLiteral("User word list file encoding error")));
}
