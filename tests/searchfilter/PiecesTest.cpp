// The filter reads its text a piece at a time, cut between boards: wherever
// the cuts fall (every piece size from one byte up), and however a file's
// reads split its bytes, a stream and a file give the chunks of the whole
// text. The filter objects are made here directly, with small pieces.

#include "MemoryStream.h"
#include "NestrelHost.h"

#include "searchfilter/Nestrel.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A filter of the given piece and chunk sizes, loaded from the bytes as a
// stream or as the file at path, and read to the end.
CIndexResult Index(const QByteArray& bytes, const QString& path, qsizetype pieceBytes, qsizetype chunkBytes)
{
    CIndexResult result;
    auto* nestrel = new CNestrel(pieceBytes, chunkBytes);
    CComPtr<IFilter> filter;
    nestrel->QueryInterface(IID_IFilter, filter.PutVoid());
    nestrel->Release();
    if (path.isEmpty()) {
        CComPtr<IPersistStream> persist;
        filter->QueryInterface(IID_IPersistStream, persist.PutVoid());
        CMemoryStream* stream = CMemoryStream::Create(bytes.constData(), std::size_t(bytes.size()));
        result.load = persist->Load(stream);
        stream->Release();
    } else {
        CComPtr<IPersistFile> persist;
        filter->QueryInterface(IID_IPersistFile, persist.PutVoid());
        result.load = persist->Load(reinterpret_cast<const char16_t*>(path.utf16()), STGM_READ);
    }
    result.end = ReadChunks(filter.Get(), result.chunks);
    return result;
}

std::vector<QString> Texts(std::initializer_list<const char16_t*> texts)
{
    std::vector<QString> result;
    for (const char16_t* text : texts)
        result.push_back(QString::fromUtf16(text));
    return result;
}

struct CPiecesCase
{
    const char* name;
    QByteArray bytes;
    std::vector<QString> texts;
};

// Boards whose ends fall next to multi-byte characters, escapes, markup,
// comments that hold blank lines and lines that start with "[", directive
// lines, blank lines of blanks and tabs, and every kind of line end.
const CPiecesCase kCases[] = {
    {"Utf8CharactersAtTheBoardEnds",
     "[Event \"\xC3\x86r\xC3\xB8\"]\r\n[North \"\xE2\x82\xAC\xF0\x9D\x84\x9E\"]\r\n\r\n"
     "[Board \"1\"]\r\n{\xE2\x82\xAC\xF0\x9D\x84\x9E}\r\n\r\n[Site \"\xC3\xA9\"]\r\n",
     Texts({u"\u00C6r\u00F8", u"\u20AC\U0001D11E", u"\u20AC\U0001D11E", u"\u00E9"})},
    {"EscapesAndMarkupAroundBlankLines",
     "[Board \"1\"]\r\n{\\s\r\n\r\n[Event \"not a tag\"]\r\n<b>\\}x}\r\n\r\n[Board \"2\"]\r\n{\\h}\r\n\r\n"
     "[Board \"3\"]\r\n{<i>\\n}\r\n\r\n[Board \"4\"]\r\n{x\\\r\n\r\n[Site \"S\"]\r\n",
     Texts({u"S  [Event \"not a tag\"] }x", u"H", u"x  [Site \"S\"]"})},
    {"DirectivesCommentsAndBlankLinesOfBlanks",
     "% PBN 2.1\r\n%{ open\r\n\r\n[Board \"1\"]\r\n; line { brace\r\n \t\r\n[Event \"B\"]\r\n\r\n[Board \"2\"]\r\n"
     "{c} ; d\r\n\t\r\n\r\n[Site \"C\"]\r\n",
     Texts({u"line { brace", u"B", u"c", u"d", u"C"})},
    {"LoneLineEnds", "[Event \"A\"]\r\r[Event \"B\"]\n\n[Site \"C\"]\r\n\n[Site \"D\"]\n\r[Site \"E\"]",
     Texts({u"A", u"B", u"C", u"D", u"E"})},
    {"UnclosedCommentRunsToTheEnd", "[Event \"A\"]\r\n\r\n[Board \"1\"]\r\n{x\r\n\r\n[Event \"B\"]\r\n\r\n[Site \"C\"]\r\n",
     Texts({u"A", u"x  [Event \"B\"]  [Site \"C\"]"})},
    {"Windows1252", "[Event \"Caf\xE9\"]\r\n\r\n[Site \"\x80\x81\"]\r\n\r\n[North \"\xFF\"]\r\n",
     Texts({u"Caf\u00E9", u"\u20AC\u0081", u"\u00FF"})},
    {"LabelledLatin1",
     "%Content-Type: text/x-pbn; charset=latin1\r\n\r\n[Event \"\xC3\xA9\"]\r\n\r\n[Site \"\xE9\"]\r\n",
     Texts({u"\u00C3\u00A9", u"\u00E9"})},
    {"Utf8WithStrayBytes",
     "[Event \"Caf\xC3\xA9\"]\r\n\r\n[Site \"M\xF8ller\"]\r\n\r\n[North \"Gr\xC3\xB8n\"]\r\n",
     Texts({u"Caf\u00E9", u"M\u00F8ller", u"Gr\u00F8n"})},
    {"ByteOrderMarks", "\xEF\xBB\xBF\xEF\xBB\xBF[Event \"\xC3\xA9\"]\r\n\r\n[Site \"B\"]\r\n",
     Texts({u"\u00E9", u"B"})},
    {"ByteOrderMarkAndStrayByte", "\xEF\xBB\xBF[Event \"\xC3\xA9\"]\r\n\r\n[Site \"\xF8\xC3\xB8\"]\r\n",
     Texts({u"\u00E9", u"\u00F8\u00F8"})},
};

class FilterPiecesTest : public ::testing::TestWithParam<CPiecesCase>
{
};

TEST_P(FilterPiecesTest, EveryCutGivesTheChunksOfTheWholeText)
{
    const CPiecesCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("boards.pbn"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(c.bytes), c.bytes.size());
    }
    for (qsizetype pieceBytes = 1; pieceBytes <= c.bytes.size() + 1; ++pieceBytes) {
        SCOPED_TRACE(pieceBytes);
        const CIndexResult stream = Index(c.bytes, QString(), pieceBytes, CNestrel::kChunkBytes);
        EXPECT_EQ(stream.load, S_OK);
        EXPECT_EQ(stream.end, FILTER_E_END_OF_CHUNKS);
        EXPECT_EQ(stream.Texts(), c.texts);
        for (const qsizetype chunkBytes : {qsizetype(8), qsizetype(13), CNestrel::kChunkBytes}) {
            SCOPED_TRACE(chunkBytes);
            const CIndexResult file = Index(c.bytes, path, pieceBytes, chunkBytes);
            EXPECT_EQ(file.load, S_OK);
            EXPECT_EQ(file.end, FILTER_E_END_OF_CHUNKS);
            EXPECT_EQ(file.Texts(), c.texts);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FilterPiecesTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CPiecesCase>& param) { return std::string(param.param.name); });

// Init starts the pieces again. A file whose bytes change while its pieces
// are read ends in a failure, so that the indexer drops what it was given
// rather than keep a text made of two files; the next Init reads what the
// file holds then.
TEST(FilterPieces, InitStartsAgainAndAFileChangedMidwayFails)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("boards.pbn"));
    const QByteArray before = "[Event \"A\"]\r\n\r\n[Event \"B\"]\r\n\r\n[Event \"C\"]\r\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(before), before.size());
    }
    auto* nestrel = new CNestrel(1, 8);
    CComPtr<IFilter> filter;
    nestrel->QueryInterface(IID_IFilter, filter.PutVoid());
    nestrel->Release();
    CComPtr<IPersistFile> persist;
    filter->QueryInterface(IID_IPersistFile, persist.PutVoid());
    ASSERT_EQ(persist->Load(reinterpret_cast<const char16_t*>(path.utf16()), STGM_READ), S_OK);
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<CHostChunk> chunks;
        EXPECT_EQ(ReadChunks(filter.Get(), chunks), FILTER_E_END_OF_CHUNKS);
        EXPECT_EQ(ChunkTexts(chunks), Texts({u"A", u"B", u"C"}));
    }

    ULONG flags = 0;
    ASSERT_EQ(filter->Init(0, 0, nullptr, &flags), S_OK);
    STAT_CHUNK stat{};
    ASSERT_EQ(filter->GetChunk(&stat), S_OK);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(before.indexOf('B')));
        ASSERT_EQ(file.write("X"), 1);
    }
    HRESULT hr;
    while ((hr = filter->GetChunk(&stat)) == S_OK) {
    }
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(filter->GetChunk(&stat), FILTER_E_END_OF_CHUNKS);

    std::vector<CHostChunk> after;
    EXPECT_EQ(ReadChunks(filter.Get(), after), FILTER_E_END_OF_CHUNKS);
    EXPECT_EQ(ChunkTexts(after), Texts({u"A", u"X", u"C"}));
}

} // namespace
