// The filter over files other programs wrote, found and loaded as an indexer
// does (through the class registrations), checked against the program's own
// PBN reader: every value of a name-bearing tag the reader stores appears
// among the chunks, board by board, in the order of the boards; a file and
// a stream of its bytes give the same chunks; and filters on four threads
// give what each gives alone.

#include "NestrelHost.h"
#include "TestSupport.h"

#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <thread>

namespace {

// The list is built anew on each call and drives two tests, which handle each file on its own, so
// the order of its entries does not matter.
QStringList OutsidePbnFiles()
{
    QStringList files;
    for (const char* folder : {"pbn-conformance", "pbn-real"})
        files << TestDataFiles(QString::fromLatin1(folder), {QStringLiteral(".pbn")});
    files << TestDataPath(QStringLiteral("formats/big-deal.pbn"));
    return files;
}

// The tags whose values are searchable text.
bool IsNameTag(const QString& name)
{
    // Made once, on the first call. The comparison below ignores case because a tag outside the
    // reader's table comes with the name its record holds, not with a name from the table.
    static const QStringList names = {
        QStringLiteral("Event"),       QStringLiteral("Site"),         QStringLiteral("West"),
        QStringLiteral("North"),       QStringLiteral("East"),         QStringLiteral("South"),
        QStringLiteral("Note"),        QStringLiteral("Competition"),  QStringLiteral("DealId"),
        QStringLiteral("Description"), QStringLiteral("BidSystemEW"),  QStringLiteral("BidSystemNS"),
        QStringLiteral("PairEW"),      QStringLiteral("PairNS"),       QStringLiteral("WestNA"),
        QStringLiteral("NorthNA"),     QStringLiteral("EastNA"),       QStringLiteral("SouthNA"),
        QStringLiteral("EventSponsor"), QStringLiteral("HomeTeam"),    QStringLiteral("Round"),
        QStringLiteral("Section"),     QStringLiteral("VisitTeam"),    QStringLiteral("Annotator"),
        QStringLiteral("AnnotatorNA"),
    };
    return names.contains(name, Qt::CaseInsensitive);
}

// SetUp registers the filter, looks it up by file extension and loads it again from the path that
// was found, so each test runs on a server reached as an indexer reaches it. Members are destroyed
// in reverse order: m_server goes before m_config and must stay declared after it.
class NestrelOracleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This first instance only writes the registration. It is unloaded before the lookup, so
        // that the load below depends on what was registered. A failed ASSERT in SetUp makes gtest
        // skip the test body, so the tests can use m_server without a check.
        CNestrelLibrary installer;
        ASSERT_TRUE(installer.IsLoaded()) << installer.Error().toStdString();
        ASSERT_EQ(installer.DllRegisterServer(), S_OK);
        installer.Unload();
        const std::optional<CFilterRegistration> found = LookUpFilter(m_config, QStringLiteral(".pbn"));
        ASSERT_TRUE(found);
        // The path comes from the registration rather than from the library's default, so a wrong
        // registered path fails here and not in some later test.
        m_server = std::make_unique<CNestrelLibrary>(found->serverPath);
        ASSERT_TRUE(m_server->IsLoaded()) << m_server->Error().toStdString();
    }

    CTemporaryConfigHome m_config;
    std::unique_ptr<CNestrelLibrary> m_server;
};

// The holdings of a Deal value as the reader stores it: the text after the
// first seat and colon, split at dots and blanks.
QStringList Holdings(const QString& deal)
{
    static const QRegularExpression separators(QStringLiteral("[. ]"));
    // mid(2) drops the seat and colon, and SkipEmptyParts drops voids: "N:AKT..5.2" gives AKT, 5
    // and 2. A void thus leaves no place holder, and the chunk must not have one either.
    QStringList holdings = deal.mid(2).split(separators, Qt::SkipEmptyParts);
    for (QString& holding : holdings)
        holding = holding.trimmed();
    // Trimming can empty a part that held only a tab or line end, which the separators do not
    // cover. A null QString equals an empty one, so this removes such parts.
    holdings.removeAll(QString());
    return holdings;
}

// A deal's chunk: its words are the holdings, each holding with a T
// followed by the same holding with "10".
bool IsDealChunk(const QString& text, const QStringList& holdings)
{
    // Words with "10" are dropped before the comparison: "AKT AK10 5 2" leaves AKT, 5 and 2. What
    // remains must equal the holdings in number and order, so a chunk with extra words is no
    // match.
    QStringList words = text.split(QLatin1Char(' '));
    words.erase(std::remove_if(words.begin(), words.end(), [](const QString& w) { return w.contains(QLatin1String("10")); }),
                words.end());
    return words == holdings;
}

TEST_F(NestrelOracleTest, EveryFileIndexesAndAgreesWithTheReader)
{
    CRecordingReporter reporter;
    // The two counters show at the end that the loops really compared something; without them a
    // reader that stored no tags would let the test pass.
    int allValues = 0;
    int allDeals = 0;
    for (const QString& path : OutsidePbnFiles()) {
        SCOPED_TRACE(path.toStdString());
        const CIndexResult result = IndexFile(*m_server, path);
        EXPECT_EQ(result.load, S_OK);
        EXPECT_EQ(result.end, FILTER_E_END_OF_CHUNKS);
        const std::vector<QString> texts = result.Texts();
        for (const QString& text : texts) {
            // These rules hold for every chunk, whether or not a tag value matches it: there is
            // text, it has no blanks at its ends, and no byte was decoded to the replacement
            // character U+FFFD.
            EXPECT_FALSE(text.isEmpty());
            EXPECT_EQ(text, text.trimmed());
            EXPECT_FALSE(text.contains(QChar(0xFFFD))) << text.toStdString();
        }

        CQuorvelDoc doc;
        // The boards below come from this document, so a file that the reader cannot open ends the
        // whole test.
        ASSERT_TRUE(doc.OnOpenDocument(path));
        // Index of the first chunk the current board may use. Searches start here for all tags of
        // a board, so their order within the board is free, while the next board must lie behind
        // them. Matches at 4, 2 and 5 make the next board start at 6.
        std::size_t cursor = 0;
        for (int board = 0; board < doc.GetGameCount(); ++board) {
            const CPBNGame& game = *doc.GetGame(board);
            std::size_t last = cursor;
            bool any = false;
            // Takes the result of one search. A miss is reported and the test goes on; it moves
            // neither last nor any, so one missing value does not shift the search for the boards
            // after it.
            const auto found = [&](std::vector<QString>::const_iterator at, const QString& what) {
                EXPECT_NE(at, texts.end()) << "board " << board + 1 << ": " << what.toStdString()
                                           << " missing or out of order";
                if (at != texts.end()) {
                    last = std::max(last, std::size_t(at - texts.begin()));
                    any = true;
                }
            };
            for (int tag = 0; tag < game.GetTagCount(); ++tag) {
                const CPBNTag* record = game.GetTagRecord(tag);
                // Tags below TAG_KNOWN_COUNT are named by the table at their own index; the ones
                // above it carry their name in the record.
                const QString name = tag < TAG_KNOWN_COUNT ? QString::fromLatin1(g_pbnTagNames[tag]) : record->m_strName;
                const QString value = record->m_strValue.trimmed();
                // In PBN a leading "#" refers to the value of an earlier game, so such a value is
                // no text that a chunk could hold.
                if (value.isEmpty() || value.startsWith(u'#'))
                    continue;
                if (IsNameTag(name)) {
                    found(std::find(texts.begin() + std::ptrdiff_t(cursor), texts.end(), value),
                          name + QStringLiteral(" \"") + value + QLatin1Char('"'));
                    // The search did not start behind the previous match, so two tags of a board
                    // with the same value can be met by one chunk. This counts values looked for,
                    // not chunks.
                    ++allValues;
                } else if (tag == TAG_DEAL && !IsEmptyDealText(value)) {
                    // A deal's chunk is not the tag's value, so it is found by its holdings and
                    // not by equal text.
                    const QStringList holdings = Holdings(value);
                    found(std::find_if(texts.begin() + std::ptrdiff_t(cursor), texts.end(),
                                       [&](const QString& text) { return IsDealChunk(text, holdings); }),
                          QStringLiteral("Deal ") + value);
                    ++allDeals;
                }
            }
            // Without a match last still equals cursor, and adding one would skip a chunk that may
            // belong to the next board. As last is the index of a real chunk, cursor never passes
            // texts.size() and the searches start within the vector.
            if (any)
                cursor = last + 1;
        }
    }
    EXPECT_GT(allValues, 100);
    EXPECT_GT(allDeals, 50);
}

TEST_F(NestrelOracleTest, FileAndStreamAgree)
{
    for (const QString& path : OutsidePbnFiles()) {
        SCOPED_TRACE(path.toStdString());
        const CIndexResult file = IndexFile(*m_server, path);
        const CIndexResult stream = IndexBytes(*m_server, ReadWholeFile(path));
        EXPECT_EQ(file.load, S_OK);
        EXPECT_EQ(stream.load, S_OK);
        // Fatal, since the loop uses one index for both lists.
        ASSERT_EQ(file.chunks.size(), stream.chunks.size());
        for (std::size_t i = 0; i < file.chunks.size(); ++i) {
            EXPECT_EQ(file.chunks[i].text, stream.chunks[i].text);
            // Every byte of the two structures is compared, padding included, so both must be
            // filled from the same starting bytes as well as with the same values.
            EXPECT_EQ(std::memcmp(&file.chunks[i].stat, &stream.chunks[i].stat, sizeof(STAT_CHUNK)), 0) << i;
        }
        // Small buffers give the same text in more pieces.
        const CIndexResult pieces = IndexBytes(*m_server, ReadWholeFile(path), 3);
        EXPECT_EQ(pieces.Texts(), file.Texts());
    }
}

// ruter71.pbn is UTF-8 without a mark or a label: its Norwegian letters come
// through, never as replacement characters.
TEST_F(NestrelOracleTest, UnlabelledUtf8Names)
{
    const QString path = TestDataPath(QStringLiteral("pbn-real/ruter71.pbn"));
    const CIndexResult result = IndexFile(*m_server, path);
    ASSERT_EQ(result.load, S_OK);
    const std::vector<QString> texts = result.Texts();
    // With no texts the loop below would pass without checking anything.
    ASSERT_FALSE(texts.empty());
    for (const QString& text : texts)
        EXPECT_FALSE(text.contains(QChar(0xFFFD))) << text.toStdString();
    // The whole chunk must equal this text; a longer chunk that only contains it does not count.
    EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("1156 Rekrutteringsklubben Ruter 7, Norge")),
              texts.end());

    // The same names in a file's commentary and tags.
    const QByteArray board = "[Event \"Kretsmesterskap\"]\r\n[North \"Magne T\xC3\xB8nnessen\"]\r\n[Board \"1\"]\r\n"
                       "{\xC3\x98yvind Lindberg - Arvid Thorbj\xC3\xB8rnsen}\r\n";
    // The Board tag gives no chunk, and the comment follows the tags as one chunk without its
    // braces. Exact equality also rules out extra chunks.
    const CIndexResult own = IndexBytes(*m_server, board);
    EXPECT_EQ(own.Texts(), (std::vector<QString>{QStringLiteral("Kretsmesterskap"),
                                                 QString::fromUtf8("Magne T\xC3\xB8nnessen"),
                                                 QString::fromUtf8("\xC3\x98yvind Lindberg - Arvid Thorbj\xC3\xB8rnsen")}));
}

TEST_F(NestrelOracleTest, FourThreadsGiveWhatEachGivesAlone)
{
    const QStringList files = {
        TestDataPath(QStringLiteral("formats/big-deal.pbn")),
        TestDataPath(QStringLiteral("pbn-real/ruter71.pbn")),
        TestDataPath(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn")),
        TestDataPath(QStringLiteral("pbn-conformance/correct_21.pbn")),
    };
    // Filled one file at a time before a thread starts, in the order of files, so that alone[i]
    // belongs to runs[i].
    std::vector<std::vector<QString>> alone;
    for (const QString& path : files)
        alone.push_back(IndexFile(*m_server, path).Texts());

    std::vector<std::future<std::vector<QString>>> runs;
    // Each round starts four threads that index their file three times, 24 runs in all.
    // std::launch::async matters: the default policy may put a task off until get(), which would
    // run the files one after another.
    for (int round = 0; round < 2; ++round) {
        runs.clear();
        for (const QString& path : files)
            runs.push_back(std::async(std::launch::async, [&, path] {
                std::vector<QString> texts;
                for (int i = 0; i < 3; ++i)
                    texts = IndexFile(*m_server, path).Texts();
                // Only the last of the three results goes back for comparison.
                return texts;
            }));
        for (std::size_t i = 0; i < runs.size(); ++i)
            EXPECT_EQ(runs[i].get(), alone[i]) << files[int(i)].toStdString();
    }
    // By now get() has waited for all threads. S_OK means that the server counts no live object or
    // lock, so a filter that a thread failed to release shows here.
    EXPECT_EQ(m_server->DllCanUnloadNow(), S_OK);
}

} // namespace
