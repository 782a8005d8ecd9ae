// The filter through its interfaces, as the test host sees it: which text a
// PBN file gives, in which chunks, how GetText hands it out, and how the
// filter meets streams and files that misbehave and callers that pass nulls.

#include "MemoryStream.h"
#include "NestrelHost.h"
#include "TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// PBN lines joined with CR LF, as files have them.
QByteArray Pbn(std::initializer_list<const char*> lines)
{
    // Each line, the last one included, ends in CR LF, so Pbn({"%", "x"}) gives 6 bytes. Cases
    // where the text must stop without a line end, or use other line ends, spell out their bytes
    // instead. A zero byte inside a line would cut that line short, because the lines come in as C
    // strings.
    QByteArray bytes;
    // Wrapping the line in a QByteArray makes + join bytes; two plain character pointers cannot be
    // added.
    for (const char* line : lines)
        bytes += QByteArray(line) + "\r\n";
    return bytes;
}

// Builds the expected side of a comparison: one string per chunk, in order, so that a missing,
// extra or swapped chunk shows as a difference.
std::vector<QString> Texts(std::initializer_list<const char16_t*> texts)
{
    std::vector<QString> result;
    for (const char16_t* text : texts)
        result.push_back(QString::fromUtf16(text));
    return result;
}

// Loading goes through the same interfaces a host would query, by stream or by path. The loaders
// hand back the HRESULT without judging it, since a good part of the tests expect a load to fail.
class FilterTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test calls into a library
    // that did not load.
    void SetUp() override { ASSERT_TRUE(m_library.IsLoaded()) << m_library.Error().toStdString(); }

    // Gives a filter that has neither been loaded nor initialised. The check is EXPECT and not
    // ASSERT because a fatal assertion returns without a value and would not compile in a function
    // that returns one.
    CComPtr<IFilter> NewFilter()
    {
        CComPtr<IFilter> filter = m_library.CreateFilter();
        EXPECT_TRUE(filter);
        return filter;
    }

    // A refused query is reported like a failed load. The IPersistStream reference ends with this
    // function, so after it the caller's pointer is again the one reference the test holds on the
    // filter; the reference counts and descriptor checks further down depend on that.
    static HRESULT LoadStream(IFilter* filter, IStream* stream)
    {
        CComPtr<IPersistStream> persist;
        const HRESULT hr = filter->QueryInterface(IID_IPersistStream, persist.PutVoid());
        return FAILED(hr) ? hr : persist->Load(stream);
    }

    // Loads bytes through a memory stream the filter holds on its own.
    static HRESULT LoadBytes(IFilter* filter, const char* bytes, std::size_t size)
    {
        // The size is passed along because the bytes need not end in a zero. Create leaves one
        // reference with the caller, which the Release below gives back; from then on the stream
        // lives only as long as the filter keeps it.
        CMemoryStream* stream = CMemoryStream::Create(bytes, size);
        const HRESULT hr = LoadStream(filter, stream);
        stream->Release();
        return hr;
    }

    // The UTF-16 pointer belongs to the path and is good only during the call. The mode defaults
    // to plain reading; one test passes a writing mode to show that it makes no difference.
    static HRESULT LoadFile(IFilter* filter, const QString& path, DWORD mode = STGM_READ)
    {
        CComPtr<IPersistFile> persist;
        const HRESULT hr = filter->QueryInterface(IID_IPersistFile, persist.PutVoid());
        return FAILED(hr) ? hr : persist->Load(reinterpret_cast<const char16_t*>(path.utf16()), mode);
    }

    // The filters are locals of the test bodies, so they are released before this member is
    // destroyed. A filter kept in a member declared above this one would outlive the library
    // object.
    CNestrelLibrary m_library;
};

// ---- What a file gives ----

struct CTextCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores, as GoogleTest demands.
    const char* name;
    QByteArray bytes;
    // The expected chunks in file order; an empty list means that the file loads but gives no text
    // at all.
    std::vector<QString> texts;
};

// GoogleTest finds this by argument lookup when it prints a parameter. Without it the raw bytes of
// the struct, pointers included, would be printed and would differ from run to run.
void PrintTo(const CTextCase& c, std::ostream* os)
{
    *os << c.name;
}

class FilterTextTest : public FilterTest, public ::testing::WithParamInterface<CTextCase>
{
};

// A file without any text is still a good load: Load answers S_OK and the run ends in
// FILTER_E_END_OF_CHUNKS, the same as after the last chunk of a full file.
TEST_P(FilterTextTest, GivesTheseChunks)
{
    const CTextCase& c = GetParam();
    // IndexBytes does the whole run and keeps the load result, the end result and the chunks
    // apart, so a wrong text can be told from a failed load.
    const CIndexResult result = IndexBytes(m_library, c.bytes);
    EXPECT_EQ(result.load, S_OK);
    EXPECT_EQ(result.end, FILTER_E_END_OF_CHUNKS);
    // Charsets show here as wrong characters. The bytes C3 A9 are one é as UTF-8 but two
    // characters under a latin1 label. The stray byte F8 in otherwise good UTF-8 still becomes ø.
    // In the unlabelled case 80 gives the euro sign and 81, which has no character in 1252, gives
    // U+0081.
    EXPECT_EQ(result.Texts(), c.texts);
}

// In DealHoldingsWithTens the "N:" goes, a holding with a ten is given twice (AKT2 also as AK102,
// T also as 10), empty suits give nothing and the hand "-" stays. A comment counts only while the
// tag before it gave no text: {lost} follows an event name, {kept} a board number. When adding
// bytes, mind that a hex escape takes in all hex digits after it, so a byte followed by a letter
// from a to f needs the literal split in two.
const CTextCase kTextCases[] = {
    {"EventValue", Pbn({"[Event \"Club Pairs\"]", "[Board \"1\"]"}), Texts({u"Club Pairs"})},
    {"DealHoldingsWithTens", Pbn({"[Deal \"N:AKT2.Q.J.9 J3.T..AK .AK.Q. -\"]"}),
     Texts({u"AKT2 AK102 Q J 9 J3 T 10 AK AK Q -"})},
    {"TagsOfOtherKindsGiveNothing",
     Pbn({"[Board \"1\"]", "[Dealer \"N\"]", "[Contract \"4S\"]", "[Result \"10\"]", "[Date \"2024.01.01\"]",
          "[MyOwnTag \"mine\"]"}),
     {}},
    {"TagNamesWithoutCase", Pbn({"[event \"lower\"]", "[SITE \"upper\"]"}), Texts({u"lower", u"upper"})},
    {"ValuesTrimmedEmptyOnesSkipped", Pbn({"[Site \"  Oslo  \"]", "[North \"\"]", "[South \"   \"]"}),
     Texts({u"Oslo"})},
    {"EveryNameTag",
     Pbn({"[West \"w\"]", "[North \"n\"]", "[East \"e\"]", "[South \"s\"]", "[Competition \"c\"]",
          "[DealId \"d\"]", "[Description \"de\"]", "[BidSystemEW \"b1\"]", "[BidSystemNS \"b2\"]",
          "[PairEW \"p1\"]", "[PairNS \"p2\"]", "[WestNA \"wn\"]", "[NorthNA \"nn\"]", "[EastNA \"en\"]",
          "[SouthNA \"sn\"]", "[EventSponsor \"es\"]", "[HomeTeam \"ht\"]", "[Round \"r\"]", "[Section \"se\"]",
          "[VisitTeam \"vt\"]", "[Annotator \"a\"]", "[AnnotatorNA \"an\"]", "[Note \"1:Strong club\"]"}),
     Texts({u"w", u"n", u"e", u"s", u"c", u"d", u"de", u"b1", u"b2", u"p1", u"p2", u"wn", u"nn", u"en", u"sn",
            u"es", u"ht", u"r", u"se", u"vt", u"a", u"an", u"1:Strong club"})},
    {"SpadeEscapeBoldAndLineBreak", Pbn({"[Board \"1\"]", "{\\sAKQ <b>bold</b>\\n}"}), Texts({u"S AKQ bold"})},
    {"OtherMarkupAndEscapes", Pbn({"[Board \"1\"]", "{\\C4 <I>and</I> <p> a<b \\x\tz\\Hx\\D 9}"}),
     Texts({u"C 4 and <p> a<b x z H x D 9"})},
    {"EscapeBeforeLineEnd", Pbn({"[Board \"1\"]", "{lead the \\h", "then}"}), Texts({u"lead the H then"})},
    {"LineCommentAndLeadingLineEnd", Pbn({"[Board \"1\"]", "; a remark", "{", "Text}"}),
     Texts({u"a remark", u"Text"})},
    {"CommentAfterAnEmittedValueIsNotGiven",
     Pbn({"[Event \"E\"]", "{lost}", "[Board \"1\"]", "{kept}", "[Site \"\"]", "{also kept}", "[Deal \"N:A...\"]",
          "{lost too}"}),
     Texts({u"E", u"kept", u"also kept", u"A"})},
    {"CommentsInsideTheAuction",
     Pbn({"[Auction \"N\"]", "{before the calls}", "1S {after a call} Pass", "{between calls}", "Pass Pass",
          "[Play \"E\"]", "SA {after a card}", "[Site \"S\"]"}),
     Texts({u"before the calls", u"S"})},
    {"DirectiveLinesSkipped", Pbn({"% PBN 2.1", "% Event {x} \"y\"", "%", "[Event \"E\"]"}), Texts({u"E"})},
    {"BoardsOneAfterAnother", Pbn({"[Event \"A\"]", "[Board \"1\"]", "", "[Event \"B\"]", "[Board \"2\"]"}),
     Texts({u"A", u"B"})},
    {"TagWithoutValue", Pbn({"[Event]", "{c}", "[Site \"S\"]"}), Texts({u"c", u"S"})},
    {"OnlyBlankComments", Pbn({"[Board \"1\"]", "{   }", "{<b></b>}", ";"}), {}},
    // Charsets: a byte-order mark or the content-type line decides; without
    // either, UTF-8 that holds non-ASCII is UTF-8 and anything else 1252.
    {"LabelUtf8", "%Content-Type: text/x-pbn; charset=UTF-8\r\n[Event \"Caf\xC3\xA9\"]\r\n", Texts({u"Caf\u00E9"})},
    {"LabelQuotedUtf8", "% content-type: text/x-pbn; charset=\"utf8\"\r\n[Event \"Caf\xC3\xA9\"]\r\n",
     Texts({u"Caf\u00E9"})},
    {"LabelLatin1", "%Content-Type: text/x-pbn; charset=latin1\r\n[Event \"Caf\xC3\xA9\"]\r\n",
     Texts({u"Caf\u00C3\u00A9"})},
    {"LabelAfterATagIsIgnored",
     "[Site \"X\"]\r\n%Content-Type: text/x-pbn; charset=latin1\r\n[Event \"Caf\xC3\xA9\"]\r\n",
     Texts({u"X", u"Caf\u00E9"})},
    {"MostlyUtf8WithAStrayByte", "[Event \"Caf\xC3\xA9 M\xF8ller Gr\xC3\xB8n\"]\r\n",
     Texts({u"Caf\u00E9 M\u00F8ller Gr\u00F8n"})},
    {"Unlabelled1252", "[Event \"Caf\xE9 \x80 \x81\"]\r\n", Texts({u"Caf\u00E9 \u20AC \u0081"})},
    {"ByteOrderMark", "\xEF\xBB\xBF[Event \"Caf\xC3\xA9\"]\n", Texts({u"Caf\u00E9"})},
    {"LoneLineEnds", "[Event \"A\"]\r[Board \"1\"]\r{x}\r\r[Event \"B\"]\n\n[Site \"C\"]\n", Texts({u"A", u"x", u"B", u"C"})},
    {"Empty", QByteArray(), {}},
};

// Each row is named after its name field instead of its index, as in
// Fixtures/FilterTextTest.GivesTheseChunks/Empty, so a test filter keeps working when rows are
// moved.
INSTANTIATE_TEST_SUITE_P(Fixtures, FilterTextTest, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<CTextCase>& param) { return std::string(param.param.name); });

// A comment that ends the text where an escape or markup has begun: the
// filter stops at the comment's end.
TEST_F(FilterTest, CommentEndsInsideMarkupOrEscape)
{
    // What has only begun is kept as plain text: a lone backslash, "<", "</" and "</b" come out as
    // they stand. A finished suit escape is still translated, so "x \s" gives "x S", without the
    // space that would otherwise follow the letter. The two rows with ";" check the same for line
    // comments. No row ends in a line end or a closing brace, because either would end the comment
    // before the text does.
    const struct {
        const char* bytes;
        const char16_t* text;
    } cases[] = {
        {"[Board \"1\"]\r\n{abc\\", u"abc\\"},
        {"[Board \"1\"]\r\n{x <", u"x <"},
        {"[Board \"1\"]\r\n{x </", u"x </"},
        {"[Board \"1\"]\r\n{x </b", u"x </b"},
        {"[Board \"1\"]\r\n{x \\s", u"x S"},
        {"[Board \"1\"]\r\n;x \\", u"x \\"},
        {"[Board \"1\"]\r\n;y <b", u"y <b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // The text ends right after its last character, so a look ahead from a backslash or "<"
        // would already be past the end.
        const CIndexResult result = IndexBytes(m_library, QByteArray(c.bytes));
        EXPECT_EQ(result.end, FILTER_E_END_OF_CHUNKS);
        EXPECT_EQ(result.Texts(), std::vector<QString>{QString::fromUtf16(c.text)});
    }
}

TEST_F(FilterTest, Utf16IsRefused)
{
    // The four samples are little and big endian, first without and then with a byte-order mark.
    // They hold zero bytes, so each needs its length given; as plain C strings they would stop at
    // the first zero, and the second would be empty.
    for (const QByteArray& bytes : {QByteArray("A\0B\0C\0D\0", 8), QByteArray("\0A\0B\0C\0D", 8),
                                    QByteArray("\xFF\xFE[\0E\0", 6), QByteArray("\xFE\xFF\0[\0E", 6)}) {
        const CIndexResult result = IndexBytes(m_library, bytes);
        // The refusal comes from Load itself, and the filter is then left with an empty text
        // instead of half-decoded characters.
        EXPECT_EQ(result.load, E_FAIL);
        EXPECT_EQ(result.end, FILTER_E_END_OF_CHUNKS);
        EXPECT_TRUE(result.chunks.empty());
    }
}

// The bytes this process has read so far (rchar of /proc/self/io).
qint64 BytesReadByUs()
{
    // The rchar counter grows with what read calls return, whether or not the disk was touched, so
    // it also counts the zeros of a sparse file. Reading this file adds a little to it as well,
    // which is why the caller compares against a generous margin. A result of -1 means that the
    // counter could not be had.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// A file of zero bytes just under the size limit reads as UTF-16: it is
// refused after its first bytes, not after a gigabyte.
TEST_F(FilterTest, Utf16IsRefusedBeforeTheRestIsRead)
{
    QTemporaryDir dir;
    // The size is 1,073,741,823 bytes, one below the size that the stream tests see refused with
    // E_OUTOFMEMORY. The refusal expected here is E_FAIL, so it comes from the content and not
    // from the size.
    const QString path = dir.filePath(QStringLiteral("zeros.pbn"));
    {
        // The inner block closes the file before the filter opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Sparse: no disk space, no writing.
        ASSERT_TRUE(file.resize((qint64(1) << 30) - 1));
    }
    CComPtr<IFilter> filter = NewFilter();
    const qint64 before = BytesReadByUs();
    // Without this a missing counter would give -1 both times, and the difference of 0 would pass.
    ASSERT_GE(before, 0);
    EXPECT_EQ(LoadFile(filter.Get(), path), E_FAIL);
    // At most 1 MiB may be read in between. That leaves room for a first block and for the
    // counter's own file, but not for a thousandth part of the zeros.
    EXPECT_LT(BytesReadByUs() - before, qint64(1) << 20);
}

// ---- Chunks and text ----

TEST_F(FilterTest, ChunksDescribeSearchContents)
{
    // Three chunks come from four lines, as the board number gives no text, and the comment after
    // it is therefore given.
    const CIndexResult result = IndexBytes(m_library, Pbn({"[Event \"E\"]", "[Site \"S\"]", "[Board \"1\"]", "{c}"}));
    ASSERT_EQ(result.chunks.size(), 3u);
    for (std::size_t i = 0; i < result.chunks.size(); ++i) {
        const STAT_CHUNK& stat = result.chunks[i].stat;
        // Chunk ids count from 1, and each chunk names itself as its source. The values in this
        // loop are the same for tags and comments, so a host cannot tell the two apart.
        EXPECT_EQ(stat.idChunk, i + 1);
        EXPECT_EQ(stat.idChunkSource, i + 1);
        EXPECT_EQ(stat.breakType, CHUNK_EOW);
        EXPECT_EQ(stat.flags, CHUNK_TEXT);
        EXPECT_EQ(stat.locale, 0x0400u);
        EXPECT_TRUE(stat.attribute.guidPropSet == FMTID_SearchContents);
        EXPECT_EQ(stat.attribute.psProperty.ulKind, PRSPEC_PROPID);
        EXPECT_EQ(stat.attribute.psProperty.propid, 19u);
        EXPECT_EQ(stat.cwcStartSource, 0u);
        EXPECT_EQ(stat.cwcLenSource, 0u);
    }
}

// The size passed in counts the closing zero, the size handed back does not. The 12 characters
// therefore come as 5, 5 and 2 from a buffer of 6, as 11 and 1 from a buffer of 12, and in one
// piece from 13. The last piece answers FILTER_S_LAST_TEXT, and only the call after it
// FILTER_E_NO_MORE_TEXT.
TEST_F(FilterTest, GetTextHandsOutPiecesOfTheBufferSize)
{
    // A buffer of 1 has room for the closing zero alone. It gives no characters and ends the text
    // at once, so a host that loops until the text ends does not loop forever.
    const struct {
        ULONG buffer;
        std::vector<ULONG> counts;
        std::vector<HRESULT> results;
    } cases[] = {
        {1, {0}, {FILTER_E_NO_MORE_TEXT}},
        {6, {5, 5, 2, 0}, {S_OK, S_OK, FILTER_S_LAST_TEXT, FILTER_E_NO_MORE_TEXT}},
        {12, {11, 1, 0}, {S_OK, FILTER_S_LAST_TEXT, FILTER_E_NO_MORE_TEXT}},
        {13, {12, 0}, {FILTER_S_LAST_TEXT, FILTER_E_NO_MORE_TEXT}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buffer);
        CComPtr<IFilter> filter = NewFilter();
        // The tag is exactly 22 bytes long, and no line end follows it.
        ASSERT_EQ(LoadBytes(filter.Get(), "[Event \"Twelve chars\"]", 22), S_OK);
        ULONG flags = 0;
        ASSERT_EQ(filter->Init(0, 0, nullptr, &flags), S_OK);
        EXPECT_EQ(flags, ULONG(IFILTER_FLAGS_OLE_PROPERTIES));
        STAT_CHUNK stat{};
        ASSERT_EQ(filter->GetChunk(&stat), S_OK);
        QString text;
        // One character more than the filter is told about; the '#' in it must survive each call.
        std::vector<WCHAR> buffer(c.buffer + 1, u'#');
        for (std::size_t i = 0; i < c.counts.size(); ++i) {
            // Set again for each call, because GetText replaces it with the number of characters
            // written.
            ULONG size = c.buffer;
            EXPECT_EQ(filter->GetText(&size, buffer.data()), c.results[i]) << i;
            EXPECT_EQ(size, c.counts[i]) << i;
            // The closing zero stands right after the piece, also when the piece is empty. The
            // minimum keeps the index inside the buffer if a wrong size comes back.
            EXPECT_EQ(buffer[std::min(size, c.buffer - 1)], 0) << i;
            EXPECT_EQ(buffer[c.buffer], u'#') << "wrote past the buffer";
            // The pieces joined must give the whole value, so a character lost or repeated at a
            // seam is noticed.
            text += QString::fromUtf16(buffer.data(), size);
        }
        if (c.buffer > 1) {
            EXPECT_EQ(text, QStringLiteral("Twelve chars"));
        }
        // After the last chunk the text is gone too: GetText then answers as at the end of a text,
        // not with an argument error.
        EXPECT_EQ(filter->GetChunk(&stat), FILTER_E_END_OF_CHUNKS);
        ULONG size = c.buffer;
        EXPECT_EQ(filter->GetText(&size, buffer.data()), FILTER_E_NO_MORE_TEXT);
    }
}

TEST_F(FilterTest, ValuesAreNeverGivenForTextChunks)
{
    CComPtr<IFilter> filter = NewFilter();
    ASSERT_EQ(LoadBytes(filter.Get(), "[Event \"E\"]", 11), S_OK);
    ULONG flags = 0;
    ASSERT_EQ(filter->Init(0, 0, nullptr, &flags), S_OK);
    STAT_CHUNK stat{};
    ASSERT_EQ(filter->GetChunk(&stat), S_OK);
    // Starts as a pointer that is not null, so the check below proves that the refusal itself
    // cleared it.
    PROPVARIANT* value = reinterpret_cast<PROPVARIANT*>(1);
    EXPECT_EQ(filter->GetValue(&value), FILTER_E_NO_VALUES);
    EXPECT_EQ(value, nullptr);
    // The text is still there after the refused value.
    WCHAR buffer[8];
    ULONG size = 8;
    EXPECT_EQ(filter->GetText(&size, buffer), FILTER_S_LAST_TEXT);
    EXPECT_EQ(QString::fromUtf16(buffer, size), QStringLiteral("E"));
}

TEST_F(FilterTest, InitTwiceStartsAgain)
{
    CComPtr<IFilter> filter = NewFilter();
    // The comment follows a board number and is therefore given; the second board shows that the
    // whole file is walked again and not just its first board.
    const QByteArray bytes = Pbn({"[Event \"A\"]", "[Site \"B\"]", "[Board \"1\"]", "{C}", "", "[Event \"D\"]"});
    ASSERT_EQ(LoadBytes(filter.Get(), bytes.constData(), std::size_t(bytes.size())), S_OK);

    std::vector<CHostChunk> first;
    // ReadChunks calls Init itself, so this is already the first of three starts from a single
    // load.
    ASSERT_EQ(ReadChunks(filter.Get(), first), FILTER_E_END_OF_CHUNKS);
    ASSERT_EQ(ChunkTexts(first), Texts({u"A", u"B", u"C", u"D"}));

    // Init in the middle of a run.
    ULONG flags = 0;
    ASSERT_EQ(filter->Init(0, 0, nullptr, &flags), S_OK);
    STAT_CHUNK stat{};
    ASSERT_EQ(filter->GetChunk(&stat), S_OK);
    // Two of the four chunks are taken and the rest left, so the next Init has to drop a position
    // in the middle.
    ASSERT_EQ(filter->GetChunk(&stat), S_OK);
    EXPECT_EQ(stat.idChunk, 2u);

    std::vector<CHostChunk> second;
    ASSERT_EQ(ReadChunks(filter.Get(), second), FILTER_E_END_OF_CHUNKS);
    EXPECT_EQ(ChunkTexts(second), ChunkTexts(first));
    // The numbering starts again along with the text. An id of 3 here would mean that only the
    // reading position had been reset.
    EXPECT_EQ(second.front().stat.idChunk, 1u);
}

// Boards with only scores and results give no text: however many there are,
// GetChunk goes on to the next chunk or to the end, never S_FALSE.
TEST_F(FilterTest, LongRunsOfScoreOnlyBoards)
{
    // The 300 boards of 8 tags make 2400 tags in a row without a chunk.
    QByteArray scores;
    // The temporary that holds the board number lives until the whole statement ends, so its
    // pointer stays good during the Pbn call.
    for (int board = 1; board <= 300; ++board)
        scores += Pbn({QByteArray("[Board \"" + QByteArray::number(board) + "\"]").constData(), "[Dealer \"N\"]",
                       "[Vulnerable \"None\"]", "[Contract \"3NT\"]", "[Declarer \"S\"]", "[Result \"9\"]",
                       "[Score \"NS 400\"]", "[ScoreIMP \"NS 1\"]", ""});
    CIndexResult result = IndexBytes(m_library, scores);
    EXPECT_EQ(result.end, FILTER_E_END_OF_CHUNKS);
    EXPECT_TRUE(result.chunks.empty());

    // The one name after the silent boards must still be found by a single GetChunk, since a host
    // may stop at an answer it does not expect.
    result = IndexBytes(m_library, scores + Pbn({"[Event \"Last\"]"}));
    EXPECT_EQ(result.end, FILTER_E_END_OF_CHUNKS);
    EXPECT_EQ(result.Texts(), Texts({u"Last"}));
}

// ---- Streams ----

TEST_F(FilterTest, StreamsThatLieAboutTheirSize)
{
    // The two lines are 17 and 15 bytes, 32 together; the sizes claimed below are to be read
    // against that.
    const QByteArray bytes = Pbn({"[Event \"Short\"]", "[Site \"Long\"]"});
    // The claimed size is only a hint, and reading goes on until the stream has no more. With a
    // claim of 4 and pieces of 7 the text takes four full reads and one of 4 bytes, all of them
    // past the claim or across it. A piece size of 0 leaves the reads uncut.
    const struct {
        const char* name;
        ULARGE_INTEGER claimed;
        ULONG piece;
    } cases[] = {
        {"claims more", 100'000, 0},
        {"claims less", 5, 0},
        {"claims nothing", 0, 0},
        {"claims just under the limit", (ULARGE_INTEGER(1) << 30) - 1, 0},
        {"reads in pieces", ULARGE_INTEGER(bytes.size()), 3},
        {"claims less, reads in pieces", 4, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CComPtr<IFilter> filter = NewFilter();
        CMemoryStream* stream = CMemoryStream::Create(bytes.constData(), std::size_t(bytes.size()));
        // The stream has to be set up before the load, which is when the filter asks for its size
        // and reads it.
        stream->claimedSize = c.claimed;
        stream->pieceSize = c.piece;
        EXPECT_EQ(LoadStream(filter.Get(), stream), S_OK);
        stream->Release();
        std::vector<CHostChunk> chunks;
        EXPECT_EQ(ReadChunks(filter.Get(), chunks), FILTER_E_END_OF_CHUNKS);
        // Both values must come out, the second from the end of the text, so cutting at a claimed
        // size of 5 would lose them.
        EXPECT_EQ(ChunkTexts(chunks), Texts({u"Short", u"Long"}));
    }
}

TEST_F(FilterTest, StreamsThatFail)
{
    const QByteArray bytes = Pbn({"[Event \"Short\"]", "[Site \"Long\"]"});
    // The stream's own error reaches the host unchanged, as with E_ACCESSDENIED, STG_E_SEEKERROR
    // and E_ABORT. Claims of 1 GiB and more are refused before any memory is taken for them. The 4
    // GiB row matters by itself: cut to 32 bits, that size would be 0 and would look like an empty
    // stream. A read that reports more bytes than were asked for counts as a failed read, because
    // believing it would take in memory that was not filled.
    const struct {
        const char* name;
        HRESULT expected;
        // The lambdas capture nothing and so convert to plain function pointers; a row that
        // captured a variable would not compile.
        void (*spoil)(CMemoryStream&);
    } cases[] = {
        {"size of 1 GiB", E_OUTOFMEMORY, [](CMemoryStream& s) { s.claimedSize = ULARGE_INTEGER(1) << 30; }},
        {"size of 4 GiB", E_OUTOFMEMORY, [](CMemoryStream& s) { s.claimedSize = ULARGE_INTEGER(1) << 32; }},
        {"Stat fails", E_ACCESSDENIED, [](CMemoryStream& s) { s.statError = E_ACCESSDENIED; }},
        {"Seek fails", STG_E_SEEKERROR, [](CMemoryStream& s) { s.seekError = STG_E_SEEKERROR; }},
        {"first read fails", STG_E_READFAULT, [](CMemoryStream& s) { s.failReadAt = 0; }},
        {"a later read fails", E_ABORT,
         [](CMemoryStream& s) {
             s.pieceSize = 4;
             s.failReadAt = 20;
             s.readError = E_ABORT;
         }},
        {"read claims more than asked", STG_E_READFAULT, [](CMemoryStream& s) { s.overstateRead = true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CComPtr<IFilter> filter = NewFilter();
        // A good load first: a failing one must not leave its text behind.
        CMemoryStream* good = CMemoryStream::Create(bytes.constData(), std::size_t(bytes.size()));
        ASSERT_EQ(LoadStream(filter.Get(), good), S_OK);
        good->Release();

        CMemoryStream* stream = CMemoryStream::Create(bytes.constData(), std::size_t(bytes.size()));
        c.spoil(*stream);
        EXPECT_EQ(LoadStream(filter.Get(), stream), c.expected);
        stream->Release();
        std::vector<CHostChunk> chunks;
        EXPECT_EQ(ReadChunks(filter.Get(), chunks), FILTER_E_END_OF_CHUNKS);
        // Neither the text of the good load nor the part read before the failure may show up, so
        // the run is empty and not an error.
        EXPECT_TRUE(chunks.empty());
    }
}

// The filter holds one reference on the stream it was last loaded from, and gives it back on the
// next load or when it is destroyed. Both streams are kept here by their Create reference, so
// their counters can be read after the filter has let go.
TEST_F(FilterTest, HeldStreamIsReleased)
{
    CMemoryStream* first = CMemoryStream::Create("[Event \"1\"]", 11);
    CMemoryStream* second = CMemoryStream::Create("[Event \"2\"]", 11);
    {
        CComPtr<IFilter> filter = NewFilter();
        ASSERT_EQ(LoadStream(filter.Get(), first), S_OK);
        // One reference is the test's and one the filter's.
        EXPECT_EQ(first->References(), 2u);
        ASSERT_EQ(LoadStream(filter.Get(), second), S_OK);
        EXPECT_EQ(first->References(), 1u);
        EXPECT_EQ(second->References(), 2u);
        // The same stream again.
        ASSERT_EQ(LoadStream(filter.Get(), second), S_OK);
        // Loading the stream already held must not add a third reference, nor drop the held one
        // before the new one is taken. The stream is also read from its start again, as the text
        // below shows.
        EXPECT_EQ(second->References(), 2u);
        std::vector<CHostChunk> chunks;
        EXPECT_EQ(ReadChunks(filter.Get(), chunks), FILTER_E_END_OF_CHUNKS);
        EXPECT_EQ(ChunkTexts(chunks), Texts({u"2"}));
    }
    EXPECT_EQ(second->References(), 1u);
    first->Release();
    second->Release();
}

// ---- Files ----

// Runs a call on a thread of its own and fails (ending the test program)
// when it has not returned within the time: a load must never hang.
template <typename F>
void WithinSeconds(int seconds, F&& call)
{
    // These three are shared with the watchdog by reference, so the thread must be joined before
    // they go out of scope.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        // The condition is checked under the lock before waiting. A call that returns before the
        // watchdog has even started is therefore not missed.
        if (!done.wait_for(lock, std::chrono::seconds(seconds), [&] { return finished; })) {
            std::fprintf(stderr, "the call did not return within %d seconds\n", seconds);
            // A thread stuck in a system call cannot be stopped from here, so the process ends.
            // _Exit runs no destructors or exit handlers, which might wait for that same call.
            std::_Exit(1);
        }
    });
    // The call runs on the test's own thread, where its assertions belong to the running test.
    call();
    {
        std::lock_guard lock(mutex);
        finished = true;
    }
    done.notify_one();
    watchdog.join();
}

TEST_F(FilterTest, OnlyRegularFilesAreRead)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("board.pbn"));
    // Opening a pipe for reading normally waits until somebody writes to it, and nobody does here;
    // this is the case the time limit exists for.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.pbn"));
    ASSERT_TRUE(QDir().mkpath(folder));

    // The device would give zeros without end, so it has to be turned away by its kind and not by
    // its size. A missing folder on the way, or an empty path, counts as a file not found, whereas
    // a null path pointer is an argument error.
    const struct {
        QString path;
        HRESULT expected;
    } cases[] = {
        {fifo, E_ACCESSDENIED},
        {folder, E_ACCESSDENIED},
        {QStringLiteral("/dev/zero"), E_ACCESSDENIED},
        {dir.filePath(QStringLiteral("missing.pbn")), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {dir.filePath(QStringLiteral("missing/board.pbn")), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
        {QString(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        CComPtr<IFilter> filter = NewFilter();
        // The 10 seconds cover the load alone; reading the chunks afterwards touches only what was
        // loaded.
        WithinSeconds(10, [&] { EXPECT_EQ(LoadFile(filter.Get(), c.path), c.expected); });
        std::vector<CHostChunk> chunks;
        EXPECT_EQ(ReadChunks(filter.Get(), chunks), FILTER_E_END_OF_CHUNKS);
        EXPECT_TRUE(chunks.empty());
    }
}

// The access mode of the descriptors this process holds open on a file.
std::vector<int> OpenModesOf(const QString& path)
{
    // Walks this process's descriptors in /proc and keeps those whose link leads to the file. The
    // result has one entry per descriptor, so it shows how many are open as well as how.
    std::vector<int> modes;
    // The links in /proc hold resolved paths, so a temporary folder reached through a symbolic
    // link would match nothing without this.
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget() != target)
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
        // The descriptor used for listing the folder is closed by now, so an entry without its
        // information is passed over.
        if (!info.open(QIODevice::ReadOnly))
            continue;
        // The flags are written in octal. "0100002" masked with O_ACCMODE gives 2, which is
        // O_RDWR; "0100000" gives 0, which is O_RDONLY.
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("flags:"))
                modes.push_back(int(line.mid(6).trimmed().toUInt(nullptr, 8)) & O_ACCMODE);
    }
    return modes;
}

TEST_F(FilterTest, FileIsOpenedReadOnlyWhateverTheMode)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("board.pbn"));
    const QByteArray bytes = Pbn({"[Event \"Read only\"]"});
    {
        // The block flushes and closes this writing descriptor, which would otherwise be counted
        // below.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    CComPtr<IFilter> filter = NewFilter();
    // A mode that was obeyed would open the file for writing and, through STGM_CREATE, empty it.
    ASSERT_EQ(LoadFile(filter.Get(), path, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE), S_OK);
    // Exactly one descriptor, opened for reading: the filter keeps the file open after Load.
    EXPECT_EQ(OpenModesOf(path), std::vector<int>{O_RDONLY});
    std::vector<CHostChunk> chunks;
    EXPECT_EQ(ReadChunks(filter.Get(), chunks), FILTER_E_END_OF_CHUNKS);
    EXPECT_EQ(ChunkTexts(chunks), Texts({u"Read only"}));
    // The bytes are compared too, since a file could be changed and still give the same text.
    EXPECT_EQ(ReadWholeFile(path), bytes);
    filter.Reset();
    // The last reference to the filter is gone, and the file is closed with it, so the user can
    // move or replace it.
    EXPECT_TRUE(OpenModesOf(path).empty());
}

// ---- Calls out of order and null pointers ----

TEST_F(FilterTest, CallsBeforeLoadOrInitAnswerAsAtTheEnd)
{
    // A host that gets the order wrong sees an empty text, not an error code it may not know.
    CComPtr<IFilter> filter = NewFilter();
    STAT_CHUNK stat{};
    WCHAR buffer[8];
    ULONG size = 8;
    PROPVARIANT* value = nullptr;
    EXPECT_EQ(filter->GetChunk(&stat), FILTER_E_END_OF_CHUNKS);
    EXPECT_EQ(filter->GetText(&size, buffer), FILTER_E_NO_MORE_TEXT);
    EXPECT_EQ(filter->GetValue(&value), FILTER_E_NO_VALUES);

    // Init without a load: an empty text.
    ULONG flags = 0;
    EXPECT_EQ(filter->Init(0, 0, nullptr, &flags), S_OK);
    EXPECT_EQ(filter->GetChunk(&stat), FILTER_E_END_OF_CHUNKS);

    // A load without Init.
    ASSERT_EQ(LoadBytes(filter.Get(), "[Event \"E\"]", 11), S_OK);
    // The Init above came before this load and does not carry over. Each load needs an Init of its
    // own after it.
    EXPECT_EQ(filter->GetChunk(&stat), FILTER_E_END_OF_CHUNKS);
    EXPECT_EQ(filter->Init(0, 0, nullptr, &flags), S_OK);
    EXPECT_EQ(filter->GetChunk(&stat), S_OK);
}

TEST_F(FilterTest, NullPointersAreRefused)
{
    CComPtr<IFilter> filter = NewFilter();
    ASSERT_EQ(LoadBytes(filter.Get(), "[Event \"E\"]", 11), S_OK);
    ULONG flags = 0;
    ASSERT_EQ(filter->Init(0, 0, nullptr, &flags), S_OK);
    STAT_CHUNK stat{};
    // The chunk is fetched first, so that the refused calls below have a position and a text they
    // could damage.
    ASSERT_EQ(filter->GetChunk(&stat), S_OK);

    CComPtr<IPersistFile> file;
    CComPtr<IPersistStream> persistStream;
    ASSERT_EQ(filter->QueryInterface(IID_IPersistFile, file.PutVoid()), S_OK);
    ASSERT_EQ(filter->QueryInterface(IID_IPersistStream, persistStream.PutVoid()), S_OK);
    WCHAR buffer[8];
    ULONG size = 8;
    // A buffer of no characters cannot even take the closing zero, so it is refused, unlike a
    // buffer of 1, which is answered.
    ULONG zero = 0;
    FULLPROPSPEC attribute{};

    EXPECT_EQ(filter->GetChunk(nullptr), E_INVALIDARG);
    EXPECT_EQ(filter->GetText(nullptr, buffer), E_INVALIDARG);
    EXPECT_EQ(filter->GetText(&size, nullptr), E_INVALIDARG);
    EXPECT_EQ(filter->GetText(&zero, buffer), E_INVALIDARG);
    EXPECT_EQ(filter->GetValue(nullptr), E_INVALIDARG);
    EXPECT_EQ(filter->Init(0, 0, nullptr, nullptr), E_INVALIDARG);
    // One attribute is announced, but the pointer to the attributes is null.
    EXPECT_EQ(filter->Init(0, 1, nullptr, &flags), E_INVALIDARG);
    EXPECT_EQ(filter->QueryInterface(IID_IFilter, nullptr), E_POINTER);
    EXPECT_EQ(file->GetClassID(nullptr), E_POINTER);
    EXPECT_EQ(file->Load(nullptr, STGM_READ), E_INVALIDARG);
    EXPECT_EQ(persistStream->Load(nullptr), E_INVALIDARG);

    // The refused calls changed nothing: the chunk's text is still there.
    size = 8;
    // A single character fits with its closing zero, so the first piece is also the last.
    EXPECT_EQ(filter->GetText(&size, buffer), FILTER_S_LAST_TEXT);
    EXPECT_EQ(QString::fromUtf16(buffer, size), QStringLiteral("E"));
    // Init with attributes is fine: the filter gives what it has.
    EXPECT_EQ(filter->Init(IFILTER_INIT_APPLY_INDEX_ATTRIBUTES, 1, &attribute, &flags), S_OK);
}

TEST_F(FilterTest, UnimplementedMembers)
{
    CComPtr<IFilter> filter = NewFilter();
    CComPtr<IPersistFile> file;
    CComPtr<IPersistStream> persistStream;
    ASSERT_EQ(filter->QueryInterface(IID_IPersistFile, file.PutVoid()), S_OK);
    ASSERT_EQ(filter->QueryInterface(IID_IPersistStream, persistStream.PutVoid()), S_OK);
    // These start as pointers that are not null, so that a cleared one can be told from one left
    // alone.
    void* region = reinterpret_cast<void*>(1);
    LPOLESTR name = reinterpret_cast<LPOLESTR>(1);
    ULARGE_INTEGER sizeMax = 0;
    CLSID clsid{};

    EXPECT_EQ(filter->BindRegion(FILTERREGION{}, IID_IUnknown, &region), E_NOTIMPL);
    EXPECT_EQ(region, nullptr);
    EXPECT_EQ(file->Save(u"x.pbn", 1), E_NOTIMPL);
    EXPECT_EQ(file->SaveCompleted(u"x.pbn"), E_NOTIMPL);
    EXPECT_EQ(file->GetCurFile(&name), E_NOTIMPL);
    EXPECT_EQ(persistStream->Save(nullptr, 1), E_NOTIMPL);
    EXPECT_EQ(persistStream->GetSizeMax(&sizeMax), E_NOTIMPL);
    // S_FALSE means unchanged since the last save; a filter that cannot save has nothing else to
    // report.
    EXPECT_EQ(file->IsDirty(), S_FALSE);
    EXPECT_EQ(persistStream->IsDirty(), S_FALSE);
    EXPECT_EQ(file->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(clsid == CLSID_NestrelFilter);
    // Cleared in between, so the second answer cannot pass on what the first one wrote.
    clsid = {};
    EXPECT_EQ(persistStream->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(clsid == CLSID_NestrelFilter);
}

} // namespace
