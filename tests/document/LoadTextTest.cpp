#include "FakeDocumentHost.h"
#include "FixedWriterClock.h"
#include "TestSupport.h"

#include "document/LoadText.h"
#include "document/PrefetchedText.h"
#include "document/QuorvelDoc.h"
#include "model/FileCharset.h"
#include "model/PBNGame.h"
#include "model/TextStore.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

// The bytes in a heap block of exactly their size, so that a read past the
// end is caught by AddressSanitizer (a QByteArray keeps a NUL after its data).
class CExactBytes
{
public:
    explicit CExactBytes(QByteArrayView bytes)
        : m_size(bytes.size()), m_data(std::make_unique<char[]>(std::max<qsizetype>(m_size, 1)))
    {
        std::copy(bytes.begin(), bytes.end(), m_data.get());
    }
    QByteArrayView View() const { return QByteArrayView(m_data.get(), m_size); }

private:
    qsizetype m_size;
    std::unique_ptr<char[]> m_data;
};

QString Decode(QByteArrayView bytes)
{
    const CExactBytes exact(bytes);
    return DecodeFileText(exact.View(), QStringLiteral("test.pbn"));
}

// A host that also records what the source window is given.
class CSourceRecordingHost : public CFakeDocumentHost
{
public:
    void SetSourceText(const QString& text, const std::vector<int>& offsets, const QStringList& labels,
                       const QString& path) override
    {
        sourceText = text;
        sourceOffsets = offsets;
        sourceLabels = labels;
        sourcePath = path;
        ++sourceCalls;
    }
    bool ShowsSourceText() override { return showsSource; }
    bool KeepsLoadedText() override { return keepsText; }
    void BuildRankStrings() override { ++rankBuilds; }

    QString sourceText;
    std::vector<int> sourceOffsets;
    QStringList sourceLabels;
    QString sourcePath;
    int sourceCalls = 0;
    bool showsSource = true;
    bool keepsText = true;
    int rankBuilds = 0;
};

const QString kEAcute = QStringLiteral("\u00E9");

} // namespace

// Which code page the bytes are read in: the byte-order mark, then the first
// content-type line among the leading "%" lines, then unlabelled UTF-8.
TEST(LoadTextCharset, CodePageByMarkLabelAndContent)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString expected;
    };
    const QByteArray utf8E("\xC3\xA9");     // é in UTF-8, Ã© in 1252
    const QString mojibake = QStringLiteral("\u00C3\u00A9");
    const Case cases[] = {
        {"BOM beats a 1252 label", "\xEF\xBB\xBF%Content-type: text/x-pbn; charset=ISO-8859-1\r\n" + utf8E,
         "%Content-type: text/x-pbn; charset=ISO-8859-1\r\n" + kEAcute},
        {"writer's UTF-8 line", "%Content-type: text/x-pbn; charset=UTF-8\r\n" + utf8E,
         "%Content-type: text/x-pbn; charset=UTF-8\r\n" + kEAcute},
        {"UTF-8 line with a lone LF", "%Content-type: text/x-pbn; charset=UTF-8\n" + utf8E,
         "%Content-type: text/x-pbn; charset=UTF-8\r\n" + kEAcute},
        {"quoted utf-8", "% content-type:text/x-pbn;\tcharset=\"utf-8\"\r\n" + utf8E,
         "% content-type:text/x-pbn;\tcharset=\"utf-8\"\r\n" + kEAcute},
        {"unquoted utf8 at the end of the data", "%Content-Type: text/x-pbn; charset=utf8",
         "%Content-Type: text/x-pbn; charset=utf8"},
        {"1252 label on valid UTF-8", "%Content-type: text/x-pbn; charset=ISO-8859-1\r\n" + utf8E,
         "%Content-type: text/x-pbn; charset=ISO-8859-1\r\n" + mojibake},
        {"utf-8 name not ended by a blank", "%Content-type: text/x-pbn; charset=utf-8x\r\n" + utf8E,
         "%Content-type: text/x-pbn; charset=utf-8x\r\n" + mojibake},
        {"a later leading % line decides", "% PBN 2.1\r\n%Content-type: text/x-pbn; charset=UTF-8\r\n" + utf8E,
         "% PBN 2.1\r\n%Content-type: text/x-pbn; charset=UTF-8\r\n" + kEAcute},
        {"the first content-type line decides",
         "%Content-type: text/x-pbn; charset=ISO-8859-1\r\n%Content-type: text/x-pbn; charset=UTF-8\r\n" + utf8E,
         "%Content-type: text/x-pbn; charset=ISO-8859-1\r\n%Content-type: text/x-pbn; charset=UTF-8\r\n"
             + mojibake},
        {"no label after the first board", "[Event \"\xE9\"]\r\n%Content-type: text/x-pbn; charset=UTF-8\r\n",
         "[Event \"" + kEAcute + "\"]\r\n%Content-type: text/x-pbn; charset=UTF-8\r\n"},
        {"';' only on the next line leaves it unlabelled", "%Content-type: text/x-pbn\r\n;charset=UTF-8\r\n\xE9",
         "%Content-type: text/x-pbn\r\n;charset=UTF-8\r\n" + kEAcute},
        {"unlabelled valid UTF-8", "[Names \"Magne T\xC3\xB8nnessen\"]",
         QStringLiteral("[Names \"Magne T\u00F8nnessen\"]")},
        {"unlabelled, not UTF-8", "[Site \"Den Haag\xA0- NLD\"]", QStringLiteral("[Site \"Den Haag\u00A0- NLD\"]")},
        {"UTF-8 label on bytes that are not UTF-8", "%Content-type: text/x-pbn; charset=UTF-8\r\n\xE9\x80",
         QStringLiteral("%Content-type: text/x-pbn; charset=UTF-8\r\n\u00E9\u20AC")},
        {"overlong UTF-8 form is 1252", "\xC0\xAF", QStringLiteral("\u00C0\u00AF")},
        // Mostly UTF-8 with a few stray bytes: UTF-8, each stray byte its
        // 1252 character; more stray bytes than sequences: 1252.
        {"unlabelled UTF-8 with a stray byte", "[Event \"Caf\xC3\xA9 \x96 Ren\xC3\xA9" "e\"]",
         QStringLiteral("[Event \"Caf\u00E9 \u2013 Ren\u00E9e\"]")},
        {"stray bytes at both ends", "\xE9\xC3\xB8\xE2\x82\xAC\xF0\x9F\x82\xA1\x81",
         QStringLiteral("\u00E9\u00F8\u20AC\U0001F0A1\u0081")},
        {"UTF-8 label, a cut sequence", "%Content-type: text/x-pbn; charset=UTF-8\r\n\xC3\xA9\xC3\xB8\xE2\x82\xC3\xA5",
         QStringLiteral("%Content-type: text/x-pbn; charset=UTF-8\r\n\u00E9\u00F8\u00E2\u201A\u00E5")},
        {"BOM with a stray byte", "\xEF\xBB\xBF\xC3\xA9\xE9", QStringLiteral("\u00E9\u00E9")},
        {"more stray bytes than sequences", "\xC3\xA9 \xE9 \xE8", QStringLiteral("\u00C3\u00A9 \u00E9 \u00E8")},
        {"UTF-8 surrogate is 1252", "\xED\xA0\x80", QStringLiteral("\u00ED\u00A0\u20AC")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.bytes), c.expected) << c.name;
}

// Every 8-bit byte has a character and the five bytes 1252 leaves undefined
// come through as the C1 controls of the same value.
TEST(LoadTextCharset, Windows1252CoversEveryByte)
{
    QByteArray bytes("[Description \"");
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes.append(static_cast<char>(b));
    bytes.append("\"]");
    const QString text = Decode(bytes);
    ASSERT_EQ(text.size(), bytes.size());
    const qsizetype at = text.indexOf(u'"') + 1;
    EXPECT_EQ(text[at], QChar(0x20AC));
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_EQ(text[at + b - 0x80].unicode(), b);
    EXPECT_EQ(text[at + 0xA0 - 0x80].unicode(), 0xA0);
    EXPECT_EQ(text[at + 0xFF - 0x80].unicode(), 0xFF);
    // And back to the same bytes.
    EXPECT_EQ(EncodeCp1252(text), std::optional<QByteArray>(bytes));
}

TEST(LoadTextCharset, Utf16IsRefused)
{
    const QByteArray refused[] = {
        QByteArray("\xFF\xFE", 2),
        QByteArray("\xFE\xFF%\0P\0", 6),
        QByteArray("%\0 \0P\0B\0", 8),      // zero at 1, 3, 5, 7
        QByteArray("\0%\0 \0P\0B", 8),      // zero at 0, 2, 4, 6
    };
    for (const QByteArray& bytes : refused) {
        try {
            Decode(bytes);
            ADD_FAILURE() << "not refused: " << bytes.toHex().constData();
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::genericException);
            EXPECT_EQ(e.m_strFileName, QStringLiteral("test.pbn"));
        }
    }
    // Fewer than eight bytes are judged by the mark only.
    EXPECT_EQ(Decode(QByteArray("%\0 \0P\0", 6)), QString::fromLatin1("%\0 \0P\0", 6));
}

TEST(LoadTextCharset, LineEndsBecomeCrLf)
{
    struct Case {
        QByteArray bytes;
        QString expected;
    };
    const Case cases[] = {
        {"", ""},
        {"a\nb\n", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"a\r\nb", "a\r\nb"},
        {"a\n\rb\r\r\n\n", "a\r\n\r\nb\r\n\r\n\r\n"},
        {"\r", "\r\n"},
        {"no line end", "no line end"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(c.bytes), c.expected) << c.bytes.toHex().constData();
}

// Decoding with CR LF line ends made on the way gives what decoding the
// file as it is and then normalising its line ends gives, in either code
// page, with marks, stray bytes and multi-byte characters at line ends.
TEST(LoadTextCharset, OnePassDecodingEqualsDecodeThenNormalise)
{
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray cases[] = {
        "plain\nascii\r\nlines\rend",
        "\n\n\r\r\r\n",
        "caf\xC3\xA9\nna\xC3\xAFve\r\n\xE2\x99\xA0\r",          // UTF-8
        bom + "marked\nline\r",
        bom + bom + "two marks\n",
        "stray \xE9 byte \xC3\xA9\r\nand more\n",               // mostly UTF-8
        "caf\xE9\n\x80\x81\x8D\x9F\r\n\xFF",                    // Windows-1252
        "% PBN 2.1\n% Charset: ISO-8859-1\n\xC3\xA9\n",           // labelled 8-bit
        "\xF0\x9F\x82\xA1\n\xF0\x9F\x82\xA1",                   // beyond U+FFFF
        QByteArray(3000, 'x') + "\r" + QByteArray(5000, '\n'),
        "1234567\r\n89abcdef\r" "0123456\n",                     // CR LF across eight bytes
        "% Content-Type: text/plain; charset=UTF-8\nall ascii\n",
        QByteArray("nul\0bytes\0\0\0\0\0\0\0\0\n", 18),
        "cut short \xE2\x82",                                     // a sequence cut at the end
        "surrogate \xED\xA0\x80 overlong \xC0\xAF\n",
    };
    std::vector<QByteArray> all(std::begin(cases), std::end(cases));
    // Sequences and line ends at every place in and across eight-byte words.
    for (int k = 0; k < 10; ++k)
        all.push_back(QByteArray(k, 'a') + "\xC3\xA9\r\n\xE2\x82\xAC" + QByteArray(k, 'b') + "\r\xF0\x9F\x82\xA1\n"
                      + QByteArray(16 - k, 'c'));
    // A line end or a sequence at every place of a sixteen-byte block, after
    // and before long plain runs.
    for (const char* mark : {"\r", "\n", "\r\n", "\xC3\xA9", "\xF0\x9F\x82\xA1", "\xE9"})
        for (int k = 0; k < 34; ++k)
            all.push_back(QByteArray(k, 'a') + mark + QByteArray(40 - k, 'b') + mark + QByteArray(k % 17, 'c'));
    for (const QByteArray& bytes : all) {
        const CExactBytes exact(bytes);
        int strayOnePass = -1;
        int strayTwoPass = -1;
        const QString onePass = DecodeFileText(exact.View(), QStringLiteral("test.pbn"), true, &strayOnePass);
        const QString twoPass =
            NormalizeLineEnds(DecodeFileText(exact.View(), QStringLiteral("test.pbn"), false, &strayTwoPass));
        EXPECT_EQ(onePass, twoPass) << bytes.left(40).toHex().constData();
        EXPECT_EQ(onePass.size(), twoPass.size());
        EXPECT_EQ(strayOnePass, strayTwoPass);
    }
}

// A text decoded a piece at a time joins up to the whole text, with the
// same stray bytes, whatever the piece size; the pieces are cut only before
// a "[" that starts the line after a blank line, outside "{}" comments.
TEST(LoadTextCharset, PiecesJoinUpToTheWholeText)
{
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray cases[] = {
        "[A \"1\"]\n\n[B \"2\"]\r\n\r\n[C \"3\"]\n",
        bom + "% PBN\n\n[A \"Ren\xC3\xA9\"]\n\n[B \"\xE2\x82\xAC\"]\n",
        bom + bom + bom + "[A]\n\n[B]",
        "% Content-Type: text/x-pbn; charset=ISO-8859-1\n\n[A \"\xC3\xA9\"]\n\n[B \"\xE9\"]\n",
        "[A \"Caf\xC3\xA9 \x96\"]\n\n[B \"\xC3\xB8\"]\n\n[C \"\xE9\"]",      // mostly UTF-8
        "[A \"\xE9\"]\r\r[B]\n\n\n[C \"\x80\"]\r\n\n[D]",                     // Windows-1252
        "[A]\n{x\n\n[B]\n}\n\n[C]\n{y\\}\n\n[D]}\n\n[E]\n{open\n\n[F]\n",
    };
    for (const QByteArray& bytes : cases) {
        const CExactBytes exact(bytes);
        int strays = 0;
        QString whole = DecodeFileText(exact.View(), QStringLiteral("test.pbn"), true, &strays);
        if (whole.startsWith(QChar(0xFEFF)))
            whole.remove(0, 1);
        for (const qsizetype pieceBytes : {qsizetype(1), qsizetype(9), qsizetype(1) << 20}) {
            CFileTextPieces pieces(exact.View(), QStringLiteral("test.pbn"), pieceBytes);
            EXPECT_EQ(pieces.StrayBytes(), strays) << bytes.toHex().constData();
            EXPECT_TRUE(whole.startsWith(pieces.Start())) << bytes.toHex().constData();
            EXPECT_TRUE(pieces.Start().contains(u'\n') || pieces.Start() == whole);
            QString joined;
            QString piece;
            while (pieces.Next(piece)) {
                EXPECT_TRUE(joined.isEmpty() || piece.startsWith(u'[')) << piece.toStdString();
                joined += piece;
            }
            EXPECT_EQ(joined, whole) << bytes.toHex().constData() << " in pieces of " << pieceBytes;
            EXPECT_EQ(pieces.Length(), whole.size());

            // Appended to a text that keeps only what follows its last line
            // feed, as a reader of lines keeps what it has not read, cut at
            // boards and at line starts: what was dropped and what is held
            // join up to the whole text too.
            for (const bool lineCuts : {false, true}) {
                CFileTextPieces appended(exact.View(), QStringLiteral("test.pbn"), pieceBytes);
                if (lineCuts)
                    appended.CutAtLineStarts();
                QString dropped;
                QString held;
                while (!appended.AtEnd()) {
                    const qsizetype keep = held.lastIndexOf(u'\n') + 1;
                    dropped += QStringView(held).first(keep);
                    held.remove(0, keep);
                    const qsizetype before = held.size();
                    EXPECT_TRUE(appended.NextAppended(held));
                    EXPECT_EQ(QStringView(held).first(before), QStringView(whole).sliced(dropped.size(), before));
                }
                EXPECT_FALSE(appended.NextAppended(held));
                EXPECT_EQ(dropped + held, whole)
                    << bytes.toHex().constData() << " appended in pieces of " << pieceBytes << " " << lineCuts;
                EXPECT_EQ(appended.Length(), whole.size());
            }
        }
    }

    // Where the smallest pieces end: after an empty line or one of blanks,
    // never inside a comment (an escaped brace does not close it, an open
    // one runs to the end) and never after a line that holds anything else.
    const CExactBytes text("[A]\n{x\n\n[B]\n}\n\n[C]\n{y\\}\n\n[D]}\n\n[E]\n\t \r\n[F]\n-\n[G]\n{open\n\n[H]\n");
    CFileTextPieces pieces(text.View(), QStringLiteral("test.pbn"), 1);
    QStringList starts;
    for (QString piece; pieces.Next(piece);)
        starts.append(piece.left(3));
    EXPECT_EQ(starts, (QStringList{QStringLiteral("[A]"), QStringLiteral("[C]"), QStringLiteral("[E]"),
                                   QStringLiteral("[F]")}));
}

namespace {

// Writes bytes over the file at path, which keeps its inode: a file held
// open sees them.
void Overwrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// What a source of pieces hands out, read to its end.
struct CPiecesRead
{
    QString start;
    int strays = 0;
    QStringList pieces;
    qsizetype length = 0;

    CPiecesRead(CFileTextPieces& source, bool lineCuts)
        : start(source.Start()), strays(source.StrayBytes())
    {
        if (lineCuts)
            source.CutAtLineStarts();
        for (QString piece; source.Next(piece);)
            pieces.append(piece);
        length = source.Length();
    }
};

} // namespace

// Pieces read from a file, first counted a chunk at a time and then read
// into a window that grows only for a piece that needs it, are those of
// the whole bytes in a buffer, whatever the chunk and piece sizes.
TEST(LoadTextCharset, PiecesFromAFileAreThoseOfItsBytes)
{
    const QByteArray bom("\xEF\xBB\xBF");
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool lineCuts;
    };
    const Case cases[] = {
        {"CR LF", "[A \"1\"]\r\n\r\n[B \"2\"]\r\n\r\n[C \"3\"]\r\n", false},
        {"LF", "% PBN 2.1\n[A \"1\"]\n\n[B \"2\"]\n\n[C]\n", false},
        {"lone CR", "[A \"1\"]\r\r[B \"2\"]\r\r[C]\r", false},
        // Two, three and four byte sequences across every chunk boundary;
        // one stray byte, so that a sequence miscounted where a chunk ends
        // would turn the census to 8-bit.
        {"UTF-8 across chunks", "[A \"Ren\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x82\xA1\"]\n\n[B \"\x96\"]\n\n[C \"\xC3\xB8\"]\xC3",
         false},
        {"long comment",
         "[A]\n{" + QByteArray(300, 'c') + "\n\n[X]\n}\n\n[B]\n{y\\}" + QByteArray(40, 'd') + "}\n\n[C]\n{open\n\n[D]\n",
         false},
        {"byte-order mark", bom + "% PBN\n\n[A \"\xC3\xA9\"]\n\n[B]\n", false},
        {"two byte-order marks", bom + bom + "[A]\n\n[B \"\x96\"]", false},
        {"Windows-1252", "[A \"\xE9\"]\r\n\r\n[B \"\x80\"]\r\n\r\n[C \"\xC3\xA9\"]", false},
        {"label in a long header",
         "% PBN 2.1\n%" + QByteArray(100, 'h') + "\n%  Content-Type: text/x-pbn;" + QByteArray(30, ' ')
             + "charset=ISO-8859-1\n\n[A \"\xC3\xA9\"]\n\n[B]\n",
         false},
        {"long first line", "[A \"" + QByteArray(4094, 'x') + "\xC3\xA9\"]\n\n[B]\n", false},
        {"LIN", "% LIN 1\nqx|o1|mn|Club\n night:\nAnn|pn|Ren\xC3\xA9,b,\nc,d|md|3SAKQJ\r\nHAKQ,,,|at|"
                    + QByteArray(90, 'a') + "||\n|pc|C|",
         true},
        {"no line end", "[A]", false},
        {"empty", "", false},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pieces.pbn"));
    for (const Case& c : cases) {
        Overwrite(path, c.bytes);
        const CExactBytes exact(c.bytes);
        for (const qsizetype pieceBytes : {qsizetype(1), qsizetype(9), qsizetype(1) << 20}) {
            CFileTextPieces buffer(exact.View(), path, pieceBytes);
            const CPiecesRead expected(buffer, c.lineCuts);
            for (const qsizetype chunkBytes : {qsizetype(8), qsizetype(13), CFileTextPieces::kChunkBytes}) {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                CFileTextPieces source(file, path, pieceBytes, CQuorvelDoc::kMaxFileSize, chunkBytes);
                const CPiecesRead read(source, c.lineCuts);
                const auto where = testing::Message() << c.name << ", pieces of " << pieceBytes << ", chunks of "
                                                      << chunkBytes;
                EXPECT_EQ(read.start, expected.start) << where;
                EXPECT_EQ(read.strays, expected.strays) << where;
                EXPECT_EQ(read.pieces, expected.pieces) << where;
                EXPECT_EQ(read.length, expected.length) << where;
            }
        }
    }
}

// A file written to between the pass that chooses its decoding and the one
// that reads its pieces fails to read rather than give a text made of two
// files; one that only grew is read as the first pass saw it. One past the
// size limit is refused before its pieces are read.
TEST(LoadTextCharset, FileChangedWhileReadIsRefused)
{
    const QByteArray before = "[Board \"1\"]\n\n[Board \"2\"]\n\n[Board \"3\"]\n\n[Board \"4\"]\n";
    struct Case
    {
        const char* name;
        QByteArray after;
        bool refused;
    };
    const Case cases[] = {
        {"a byte changed at the start", QByteArray(before).replace(8, 1, "9"), true},
        {"a byte changed at the end", QByteArray(before).replace(before.size() - 4, 1, "7"), true},
        {"shorter", before.first(before.size() - 1), true},
        {"emptied", QByteArray(), true},
        {"grown", before + "\n[Board \"5\"]\n", false},
        {"the same", before, false},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("changing.pbn"));
    const CExactBytes exact(before);
    CFileTextPieces buffer(exact.View(), path, 9);
    const CPiecesRead expected(buffer, false);
    for (const Case& c : cases) {
        Overwrite(path, before);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        CFileTextPieces source(file, path, 9, CQuorvelDoc::kMaxFileSize, 8);
        Overwrite(path, c.after);
        if (c.refused) {
            EXPECT_THROW(CPiecesRead(source, false), CFileChangedException) << c.name;
        } else {
            EXPECT_EQ(CPiecesRead(source, false).pieces, expected.pieces) << c.name;
        }
    }

    // The PBN reader lets the failure through, with what it had read.
    {
        Overwrite(path, before);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        CFileTextPieces source(file, path, 9, CQuorvelDoc::kMaxFileSize, 8);
        Overwrite(path, cases[1].after);
        CRecordingReporter reporter;
        CFakeDocumentHost host;
        CQuorvelDoc doc;
        QString first;
        source.Next(first);
        EXPECT_THROW(doc.ReadPbnPieces(std::move(first), source), CFileChangedException);
    }

    for (const qint64 limit : {before.size() - 1, qint64(before.size())}) {
        Overwrite(path, before);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        if (limit < before.size())
            EXPECT_THROW(CFileTextPieces(file, path, 9, limit, 8), CFileTooLargeException);
        else
            EXPECT_NO_THROW(CFileTextPieces(file, path, 9, limit, 8));
    }
}

// The whole text decoded from a file a piece at a time straight into one
// buffer is the text and stray count of the file's bytes decoded whole (less
// a U+FEFF at its start, which a reader drops), and the same refusal, with
// line ends, sequences and marks falling on every chunk and piece boundary.
// The buffer is made for the text's length.
TEST(LoadTextCharset, WholeTextFromAFileIsThatOfItsBytes)
{
    const QByteArray bom("\xEF\xBB\xBF");
    struct CInput
    {
        QString name;
        QByteArray bytes;
        bool small;     // read with the smallest chunks and pieces as well
    };
    std::vector<CInput> inputs;
    for (const char* folder : {"pbn-real", "pbn-conformance", "formats", "lin", "standard", "dd-oracle"}) {
        const QDir dir(TestDataPath(QString::fromLatin1(folder)));
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
            inputs.push_back({name, ReadWholeFile(dir.filePath(name)), false});
    }
    ASSERT_GE(inputs.size(), std::size_t(20));
    // Crafted bytes: a "%" line of 0 to 12 blanks after the marks moves
    // what follows across the boundaries of the smallest chunks and pieces.
    const std::pair<QByteArray, QByteArray> made[] = {
        {"", "[A \"1\"]\r\n\r\n[B \"2\"]\r\n"},
        {"", "[A \"1\"]\r\r[B \"2\"]\r[C]\r"},
        {"", "[A \"1\"]\n\n[B \"2\"]\n[C]\n"},
        {"", "[A \"Ren\xC3\xA9\"]\r\n\xE2\x82\xAC\r\n\xF0\x9F\x82\xA1\n\xC3\xB8\r\n\r\n[B \"\xC3\xA9\"]"},
        {bom, "% PBN\n\n[A \"\xC3\xA9\"]\n\xEF\xBB\xBF\n\n[B]\r\n"},
        {bom + bom, "[A]\n\n[B \"\xE2\x82\xAC\"]\r"},
        {bom + bom + bom, "[A]\r\n"},
        {bom, "%Content-Type: text/x-pbn; charset=ISO-8859-1\n[A \"\xC3\xA9\"]\n\xEF\xBB\xBF\n"},
        {bom, "[A \"\xC3\xA9 \x96\"]\n\xEF\xBB\xBF\r\n\x96\xEF\xBB\xBF\r"},
        {"", "% PBN 2.1\n%Content-Type: text/x-pbn; charset=ISO-8859-1\r\n[A \"Caf\xE9\"]\r\n\x80\r\n[B \"\xC3\xA9\"]\n"},
        {"", "[A \"Caf\xC3\xA9 \x96\"]\r\n\n[B \"\xC3\xB8\"]\r\r[C \"\xE9\"]\xC3"},
        {"", "[A \"1\"]\r\n[B \"2\"]\r\n[C \"3\"]"},
    };
    for (const auto& [marks, rest] : made) {
        for (int blanks = 0; blanks <= 12; ++blanks)
            inputs.push_back({QStringLiteral("made %1").arg(inputs.size()),
                              marks + "%" + QByteArray(blanks, ' ') + "\n" + rest, true});
    }
    inputs.push_back({QStringLiteral("empty"), QByteArray(), true});
    inputs.push_back({QStringLiteral("UTF-16"), QByteArray("%\0 \0P\0B\0\n\0", 10), true});
    inputs.push_back({QStringLiteral("marks only"), bom + bom, true});

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("whole.pbn"));
    for (const auto& [name, bytes, small] : inputs) {
        Overwrite(path, bytes);
        std::optional<QString> expected;
        int expectedStrays = 0;
        try {
            expected = DecodeFileText(bytes, path, true, &expectedStrays);
            if (expected->startsWith(QChar(0xFEFF)))
                expected->remove(0, 1);
        } catch (const CArchiveException&) {
        }
        using CSizes = std::pair<qsizetype, qsizetype>;     // piece and chunk bytes
        const CSizes usual(CQuorvelDoc::kLoadPieceBytes, CFileTextPieces::kChunkBytes);
        const std::vector<CSizes> sizes = small ? std::vector<CSizes>{{1, 8}, {1, 13}, {9, 8}, {9, 13}, usual}
                                                : std::vector<CSizes>{{4000, 4096}, usual};
        for (const auto& [pieceBytes, chunkBytes] : sizes) {
            const auto where = testing::Message() << name.toStdString() << ", pieces of " << pieceBytes
                                                  << ", chunks of " << chunkBytes;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            try {
                CFileTextPieces pieces(file, path, pieceBytes, CQuorvelDoc::kMaxFileSize, chunkBytes);
                const QString text = pieces.Text();
                ASSERT_TRUE(expected.has_value()) << where;
                EXPECT_EQ(text, *expected) << where;
                EXPECT_EQ(pieces.StrayBytes(), expectedStrays) << where;
                EXPECT_EQ(pieces.Length(), text.size()) << where;
                // Made for its length, counting a U+FEFF dropped at its start, with
                // the room after it that the decoders ask for: 16 units and the
                // least bytes of a piece (or the file's, when fewer).
                const qsizetype room = CapacityFromStart(text) - text.size();
                EXPECT_LE(room, 1 + std::min(pieceBytes, bytes.size()) + 16) << where;
                if (pieceBytes < 10 && !text.isEmpty()) {
                    EXPECT_GE(room, pieceBytes + 16) << where;
                }
            } catch (const CArchiveException&) {
                EXPECT_FALSE(expected.has_value()) << where;
            }
        }
    }
}

// A file written to between the pass that measures it and the one that
// decodes it into the whole text is refused, as for its pieces.
TEST(LoadTextCharset, WholeTextOfAChangedFileIsRefused)
{
    const QByteArray before = "[Board \"1\"]\n\n[Board \"2\"]\n\n[Board \"3\"]\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("changing.pbn"));
    for (const QByteArray& after : {QByteArray(before).replace(8, 1, "9"), before.first(before.size() - 1)}) {
        Overwrite(path, before);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        CFileTextPieces pieces(file, path, 9, CQuorvelDoc::kMaxFileSize, 8);
        Overwrite(path, after);
        EXPECT_THROW(pieces.Text(), CFileChangedException) << after.constData();
    }
}

// A frame that keeps no loaded text (a batch run's) has each file read a
// piece at a time. The boards, their offsets in the text, the parse alerts,
// the kept header lines and the saved document are those of a read of the
// whole text, with pieces as small as they can be.
TEST(LoadTextPieces, ReadsAsTheWholeText)
{
    QStringList paths;
    for (const char* folder : {"pbn-real", "pbn-conformance"}) {
        const QDir dir(TestDataPath(QString::fromLatin1(folder)));
        for (const QString& name : dir.entryList({QStringLiteral("*.pbn")}, QDir::Files, QDir::Name))
            paths.append(dir.filePath(name));
    }
    ASSERT_GE(paths.size(), 12);
    paths.append(TestDataPath(QStringLiteral("formats/big-deal.pbn")));
    paths.append(TestDataPath(QStringLiteral("lin/club-boards.lin")));

    // Files made for the places where pieces are cut.
    QTemporaryDir dir;
    const std::pair<const char*, QByteArray> made[] = {
        {"comments.pbn", "% PBN 2.1\n%Content-Type: text/x-pbn; charset=UTF-8\n\n[Event \"\xC3\xA9\"]\n[Board \"1\"]\n"
                         "{note\n\n[Board \"x\"]\n}\n\n[Board \"2\"]\n{a \\} b\n\n[Board \"y\"]}\n\n"
                         "[Board \"3\"]\n;line\n\n[Board \"4\"]\n[Auction \"N\"]\n1S Pass\n\n[Board \"5\"]\n"},
        {"directives.pbn", "%BoardsPerPage 4\n\n[Board \"1\"]\n%Unknown line\n\n[Board \"2\"]\n  % stray\n\n"
                           "[Board \"3\"]\n[Board \"4\"]\n\n\n\n[Board \"5\"]\n[Deal \"N:AKQJ.T98.765.432 - - -\"]\n"},
        {"broken.pbn", "[Board \"1\"\n\n[Board \"2\"]\n[West \"open\n\n[Board \"3\"]\n[Play \"W\"]\nSA ?\n\n"
                       "[Board \"4\"]\n[OptimumResultTable \"Declarer;Denomination\\2R;Result\\2R\"]\nN S 9\n\n[Board"},
        {"latin.pbn", "[Event \"Caf\xE9\"]\r\n[Board \"1\"]\r\n\r\n[Event \"Caf\xE9\"]\r\n[Board \"2\"]\r\n"},
        {"stray.pbn", "[West \"Ren\xC3\xA9\"]\n\n[North \"Jos\xE9\"]\n\n[East \"\xC3\x98ystein\"]\n"},
        // LIN values running across lines, doubled bars at line ends, boards
        // sharing lines behind leading blanks, a header and no closing bar.
        {"lines.lin", "% LIN 1\n%more\r\nqx|o1|mn|Club\n night:\nAnn|pn|Ren\xC3\xA9,b,\nc,d|md|3SAKQJ\nHAKQ,,,|"
                      "at|long\ncommentary||\n||with bars|\n   qx|c1|sv|b|mb|1S|an|shows\n\n5|mb|p|\r\n"
                      "  md|2SAKQJT98765432,,,|pc|SA|\rpc|s2|mc|1|qx|o2|ah|Board\n 7|at|[Date]20240131|mb|p"},
        {"bars.lin", "qx|o1|nt|x||\n||\n|pn|a,b,c,d,e,f,g,h,i||\nj|md|1SA,,,|\n\nmb|2N!|an||\n|pc|C|"},
        // Boards whose commentary is most of their piece: held in the piece,
        // which the next piece must not be written over.
        {"long-comments.pbn", "[Board \"1\"]\n{" + QByteArray(300, 'a') + "\n\xC3\xA9}\n\n[Board \"2\"]\n{"
                                  + QByteArray(200, 'b') + "}\n{more}\n\n[Board \"3\"]\n[Auction \"N\"]\n1S {"
                                  + QByteArray(250, 'c') + "}\n\n[Board \"4\"]\n;" + QByteArray(100, 'd') + "\n"},
        // Names and commentary of two- and three-byte characters, a value
        // over several lines and boards that share a line.
        {"accents.lin", "pn|Ren\xC3\xA9,Bj\xC3\xB8rn,\xE2\x82\xAC,Z|md|3SAKH2,,,|nt|Caf\xC3\xA9\n\xE2\x82\xAC\n5|"
                        "pc|SA|pc|H2|\nqx|o2|md|1S2|nt|\xC3\xA9\xC3\xA9|qx|o3|\n  md|2HA|pg||\n"},
    };
    for (const auto& [name, bytes] : made) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        paths.append(path);
    }

    const CFixedWriterClock clock;
    struct CRead
    {
        int games = 0;
        std::vector<int> offsets;
        int loadedLength = 0;
        std::size_t alerts = 0;
        QStringList headerLines;
        QByteArray saved;
        bool textKept = false;
    };
    const auto read = [](const QString& path, bool keepsText) {
        CRecordingReporter reporter;
        CSourceRecordingHost host;
        host.keepsText = keepsText;
        host.showsSource = false;
        CQuorvelDoc doc;
        doc.m_dwDocFlags |= DF_PARSE_ALERTS;
        doc.m_nLoadPieceBytes = 1;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        doc.LoadText(file);
        CRead result;
        result.games = doc.GetGameCount();
        for (int i = 0; i < doc.GetGameCount(); ++i)
            result.offsets.push_back(doc.GetGame(i)->m_nSourceOffset);
        result.loadedLength = doc.m_nLoadedLength;
        result.alerts = reporter.messages.size();
        result.headerLines = doc.m_unknownHeaderLines;
        CTextStore store;
        doc.WriteDocumentSafe(store);
        result.saved = store.GetBuffer();
        result.textKept = !doc.m_strLoadedText.isEmpty();
        return result;
    };
    for (const QString& path : paths) {
        const CRead whole = read(path, true);
        const CRead pieces = read(path, false);
        EXPECT_GT(whole.games, 0) << path.toStdString();
        EXPECT_EQ(pieces.games, whole.games) << path.toStdString();
        EXPECT_EQ(pieces.offsets, whole.offsets) << path.toStdString();
        EXPECT_EQ(pieces.loadedLength, whole.loadedLength) << path.toStdString();
        EXPECT_EQ(pieces.alerts, whole.alerts) << path.toStdString();
        EXPECT_EQ(pieces.headerLines, whole.headerLines) << path.toStdString();
        EXPECT_EQ(pieces.saved, whole.saved) << path.toStdString();
        EXPECT_TRUE(whole.textKept);
        EXPECT_FALSE(pieces.textKept) << path.toStdString();
    }
}

TEST(LoadTextFormat, ByContentThenExtension)
{
    struct Case {
        const char* text;
        const char* path;
        EFileFormat expected;
    };
    const Case cases[] = {
        {"% PBN 2.1\r\n", "/x/a.txt", EFileFormat::pbn},
        {"%  PBN", "/x/a", EFileFormat::pbn},
        {"%PBN", "a.lin", EFileFormat::pbn},
        {"%\tPBN", "/x/a", EFileFormat::unknown},
        {"%\tPBN", "/x/a.PBN", EFileFormat::pbn},
        {"% pbn", "/x/a.dup", EFileFormat::dup},
        {"% LIN", "/x/a.pbn", EFileFormat::lin},
        {"[DOCUMENT]\r\n", "/x/a.pbn", EFileFormat::dlm},
        {"[Event \"x\"]", "/x/a.Bri", EFileFormat::bri},
        {"[Event \"x\"]", "/x/a.dlm", EFileFormat::dlm},
        {"[Event \"x\"]", "/x/a.lin", EFileFormat::lin},
        {"[Event \"x\"]", "/x.pbn/a", EFileFormat::unknown},
        {"[Event \"x\"]", "/x/a.pbn.bak", EFileFormat::unknown},
        {"", "/x/a.pbn", EFileFormat::pbn},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RecognizeFileFormat(QString::fromLatin1(c.text), QString::fromLatin1(c.path)), c.expected)
            << c.text << " " << c.path;
}

class LoadTextTest : public ::testing::Test
{
protected:
    LoadTextTest() { m_doc.m_dwDocFlags &= ~std::uint32_t(DF_PARSE_ALERTS); }

    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    // Opens and loads a file; rethrows what LoadText throws.
    void Load(const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        m_doc.LoadText(file);
    }

    CRecordingReporter m_reporter;
    CSourceRecordingHost m_host;
    QTemporaryDir m_dir;
    CQuorvelDoc m_doc;
};

TEST_F(LoadTextTest, LoadsPbnAndHandsTheTextToTheSourceWindow)
{
    const QString path = WriteFile(QStringLiteral("two.txt"),
                                   "\xEF\xBB\xBF% PBN 2.1\n[Board \"1\"]\n\n[Board \"2\"]\n[West \"Ren\xC3\xA9\"]");
    Load(path);
    ASSERT_EQ(m_doc.GetGameCount(), 2);
    // The byte-order mark is left out and the line ends are CR LF.
    const QString expected = QStringLiteral("% PBN 2.1\r\n[Board \"1\"]\r\n\r\n[Board \"2\"]\r\n[West \"Ren\u00E9\"]");
    EXPECT_EQ(m_doc.m_strLoadedText, expected);
    EXPECT_EQ(m_doc.m_nLoadedLength, expected.size());
    EXPECT_EQ(m_doc.GetGame(1)->GetTagValue(TAG_WEST), QStringLiteral("Ren\u00E9"));
    EXPECT_EQ(m_doc.m_nCurGame, 0);
    EXPECT_EQ(m_host.rankBuilds, 1);
    ASSERT_EQ(m_doc.m_gameData.size(), 2u);
    EXPECT_EQ(m_doc.m_gameData[0].m_nOffset, expected.indexOf(u'['));
    EXPECT_EQ(m_doc.m_gameData[1].m_nOffset, expected.indexOf(u"\r\n\r\n") + 4);
    EXPECT_EQ(m_host.sourceText, expected);
    EXPECT_EQ(m_host.sourceOffsets, (std::vector<int>{m_doc.m_gameData[0].m_nOffset, m_doc.m_gameData[1].m_nOffset}));
    EXPECT_EQ(m_host.sourcePath, path);
    EXPECT_TRUE(m_reporter.messages.empty());
}

// A frame without source windows (a batch run) is given no text, and no
// label is made while loading; the board offsets are kept all the same and
// the labels come when something reads them.
TEST_F(LoadTextTest, FrameWithoutSourceWindowsGetsNoTextAndLabelsOnDemand)
{
    m_host.showsSource = false;
    m_host.hasSelector = false;
    const QString path = WriteFile(QStringLiteral("two.pbn"), "% PBN 2.1\n[Board \"3\"]\n\n[Board \"9\"]\n");
    Load(path);
    ASSERT_EQ(m_doc.GetGameCount(), 2);
    EXPECT_EQ(m_host.sourceCalls, 0);
    ASSERT_EQ(m_doc.m_gameData.size(), 2u);
    EXPECT_EQ(m_doc.m_gameData[1].m_nOffset, m_doc.m_strLoadedText.indexOf(u"\r\n\r\n") + 4);
    EXPECT_TRUE(m_doc.GetGame(1)->m_strLabel.isEmpty());
    QString label;
    m_doc.GetBoardLabel(label, 1);
    EXPECT_EQ(label, QStringLiteral("9"));

    m_doc.DeleteContents();
    m_host.showsSource = true;
    Load(path);
    EXPECT_EQ(m_host.sourceCalls, 1);
    EXPECT_EQ(m_host.sourceLabels, (QStringList{QStringLiteral("3"), QStringLiteral("9")}));
}

// A stray byte in a UTF-8 file is reported with the parse alerts, and the
// file's names read as UTF-8, so that a save writes each letter once.
TEST_F(LoadTextTest, StrayByteInUtf8IsReportedAndTheRestIsUtf8)
{
    m_doc.m_dwDocFlags |= DF_PARSE_ALERTS;
    Load(WriteFile(QStringLiteral("stray.pbn"),
                   "[Board \"1\"]\n[West \"Ren\xC3\xA9" "e\"]\n[North \"Jos\xE9\"]\n[East \"\xC3\x98ystein\"]\n"));
    ASSERT_EQ(m_doc.GetGameCount(), 1);
    EXPECT_EQ(m_doc.GetGame(0)->GetTagValue(TAG_WEST), QStringLiteral("Ren\u00E9e"));
    EXPECT_EQ(m_doc.GetGame(0)->GetTagValue(TAG_NORTH), QStringLiteral("Jos\u00E9"));
    EXPECT_EQ(m_doc.GetGame(0)->GetTagValue(TAG_EAST), QStringLiteral("\u00D8ystein"));
    ASSERT_EQ(m_reporter.messages.size(), 1u);
    EXPECT_EQ(m_reporter.messages[0].text, QStringLiteral("PBN Parse Error"));

    // Clean UTF-8 and clean 1252 say nothing.
    m_reporter.messages.clear();
    Load(WriteFile(QStringLiteral("utf8.pbn"), "[West \"Ren\xC3\xA9" "e\"]\n"));
    Load(WriteFile(QStringLiteral("1252.pbn"), "[North \"Jos\xE9\"]\n"));
    EXPECT_TRUE(m_reporter.messages.empty());
}

TEST_F(LoadTextTest, EmptyPbnFileIsAnEmptyDocument)
{
    Load(WriteFile(QStringLiteral("empty.pbn"), QByteArray()));
    EXPECT_EQ(m_doc.GetGameCount(), 0);
    EXPECT_TRUE(m_doc.m_strLoadedText.isEmpty());
    EXPECT_EQ(m_doc.m_nCurGame, -1);
}

TEST_F(LoadTextTest, ForeignAndUnknownFormatsAreRefusedWithAMessage)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    const Case cases[] = {
        {"notes.txt", "[Event \"x\"]", QStringLiteral("This type of file is not supported")},
        {"noextension", "%\tPBN", QStringLiteral("This type of file is not supported")},
    };
    for (const Case& c : cases) {
        m_reporter.messages.clear();
        EXPECT_THROW(Load(WriteFile(QString::fromLatin1(c.name), c.bytes)), CUserException) << c.name;
        ASSERT_EQ(m_reporter.messages.size(), 1u) << c.name;
        EXPECT_EQ(m_reporter.messages[0].text, c.message);
        EXPECT_EQ(m_doc.GetGameCount(), 0) << c.name;
    }
}

TEST_F(LoadTextTest, Utf16FileFailsToOpen)
{
    const QString path = WriteFile(QStringLiteral("wide.pbn"), QByteArray("\xFF\xFE[\0E\0", 6));
    try {
        Load(path);
        FAIL() << "UTF-16 was read";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::genericException);
        EXPECT_EQ(e.m_strFileName, path);
    }
}

// The outside files in the 8-bit code page, in UTF-8 without a label, and
// with bytes that 1252 leaves undefined.
TEST_F(LoadTextTest, OutsideFilesDecode)
{
    Load(TestDataPath(QStringLiteral("pbn-real/ruter71.pbn")));
    EXPECT_TRUE(m_doc.m_strLoadedText.contains(QStringLiteral("Magne T\u00F8nnessen - Dagfinn Iversen")));
    EXPECT_FALSE(m_doc.m_strLoadedText.contains(QChar(0xFFFD)));

    CQuorvelDoc conformance;
    QFile file(TestDataPath(QStringLiteral("pbn-conformance/correct_21.pbn")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    conformance.LoadText(file);
    EXPECT_TRUE(conformance.m_strLoadedText.contains(QStringLiteral("Hotel Des Indes\u00A0- The Hague")));

    QString text;
    QFile errors(TestDataPath(QStringLiteral("pbn-conformance/errors_10.pbn")));
    ASSERT_TRUE(errors.open(QIODevice::ReadOnly));
    CQuorvelDoc::ReadFileText(errors, text);
    for (char16_t ch : {u'\u0081', u'\u008D', u'\u008F', u'\u0090', u'\u009D', u'\u20AC'})
        EXPECT_TRUE(text.contains(QChar(ch))) << int(ch);
}

// A file's text decoded ahead of its open is handed over only to an open of
// the same path, with the same pieces, whose file holds the bytes decoded;
// any other open decodes the file itself.
TEST_F(LoadTextTest, PrefetchedTextGoesOnlyToTheFileDecoded)
{
    const QByteArray bytes = "% PBN 2.1\n[Board \"1\"]\n[West \"Ren\xC3\xA9\"]\n";
    struct Case {
        const char* name;
        QByteArray opened;        // the file's bytes when it is opened; empty: those decoded
        bool rename;              // the bytes come by a rename onto the path
        bool otherPath;           // another file is opened
        qsizetype pieceBytes;     // the open's pieces; 0: the decode's
        bool taken;
    };
    const Case cases[] = {
        {"unchanged", {}, false, false, 0, true},
        {"same bytes renamed onto the path", bytes, true, false, 0, true},
        {"rewritten in place, same size", "% PBN 2.1\n[Board \"2\"]\n[West \"Ren\xC3\xA9\"]\n", false, false, 0, false},
        {"appended to", bytes + "\n[Board \"3\"]\n", false, false, 0, false},
        {"replaced by a rename", "% PBN 2.1\n[Board \"7\"]\n", true, false, 0, false},
        {"another file", {}, false, true, 0, false},
        {"other pieces", {}, false, false, 64, false},
    };
    const qsizetype pieceBytes = KeptTextPieceBytes(m_doc.m_nLoadPieceBytes);
    for (const Case& c : cases) {
        const QString path = WriteFile(QStringLiteral("ahead.pbn"), bytes);
        CPrefetchedText::Start(path, pieceBytes);
        CPrefetchedText::Wait();
        const QByteArray opened = c.opened.isEmpty() ? bytes : c.opened;
        if (c.rename) {
            const QString other = WriteFile(QStringLiteral("other.pbn"), opened);
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(QFile::rename(other, path));
        } else if (opened != bytes) {
            WriteFile(QStringLiteral("ahead.pbn"), opened);
        }
        const QString openedPath = c.otherPath ? WriteFile(QStringLiteral("else.pbn"), bytes) : path;
        QFile file(openedPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.name;
        QString text;
        int stray = -1;
        EXPECT_EQ(CPrefetchedText::Take(file, openedPath, c.pieceBytes ? c.pieceBytes : pieceBytes, text, stray),
                  c.taken)
            << c.name;
        if (c.taken) {
            EXPECT_EQ(text, DecodeFileText(opened, path)) << c.name;
            EXPECT_EQ(stray, 0) << c.name;
            EXPECT_FALSE(CPrefetchedText::Pending()) << c.name;
        }
        // The file is where the open expects it: at its start.
        EXPECT_EQ(file.pos(), 0) << c.name;
        CPrefetchedText::Drop();
    }
}

// The open of a file decoded ahead takes the text, stray bytes and all, and
// reads the document as an open that decodes it; a file that fails to decode
// fails the open as it would have.
TEST_F(LoadTextTest, OpenTakesThePrefetchedTextOrFailsAsItWould)
{
    m_doc.m_dwDocFlags |= DF_PARSE_ALERTS;
    const QString path = WriteFile(QStringLiteral("stray.pbn"),
                                   "[Board \"1\"]\n[West \"Ren\xC3\xA9" "e\"]\n[North \"Jos\xE9\"]\n[East \"\xC3\x98ystein\"]\n");
    const int taken = CPrefetchedText::Taken();
    CPrefetchedText::Start(path, KeptTextPieceBytes(m_doc.m_nLoadPieceBytes));
    Load(path);
    EXPECT_EQ(CPrefetchedText::Taken(), taken + 1);
    EXPECT_FALSE(CPrefetchedText::Pending());
    ASSERT_EQ(m_doc.GetGameCount(), 1);
    EXPECT_EQ(m_doc.GetGame(0)->GetTagValue(TAG_WEST), QStringLiteral("Ren\u00E9e"));
    EXPECT_EQ(m_doc.GetGame(0)->GetTagValue(TAG_NORTH), QStringLiteral("Jos\u00E9"));
    ASSERT_EQ(m_reporter.messages.size(), 1u);
    EXPECT_EQ(m_reporter.messages[0].text, QStringLiteral("PBN Parse Error"));

    const QString wide = WriteFile(QStringLiteral("wide.pbn"), QByteArray("\xFF\xFE[\0E\0", 6));
    CPrefetchedText::Start(wide, KeptTextPieceBytes(m_doc.m_nLoadPieceBytes));
    CQuorvelDoc other;
    EXPECT_THROW(
        {
            QFile file(wide);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            other.LoadText(file);
        },
        CArchiveException);
    EXPECT_EQ(CPrefetchedText::Taken(), taken + 1);
    CPrefetchedText::Drop();
}

// ---- The first boards first ----

namespace {

// A PBN file of numbered boards, with inherited values and commentary; the
// header gets the lines given, and board `at` is followed by `insert`.
QByteArray BoardsFile(int boards, const QByteArray& header = {}, int at = -1, const QByteArray& insert = {})
{
    QByteArray text = "% PBN 2.1\n%Content-Type: text/x-pbn; charset=UTF-8\n" + header + "\n";
    for (int board = 1; board <= boards; ++board) {
        text += "[Event \"" + QByteArray(board == 1 ? "Club night" : "#") + "\"]\n";
        text += "[Board \"" + QByteArray::number(board) + "\"]\n";
        text += "[Dealer \"N\"]\n[Deal \"N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765\"]\n";
        text += "[Auction \"N\"]\n1S Pass 2S Pass\nPass Pass\n";
        text += "{Board " + QByteArray::number(board) + ": 50% of the field made " + QByteArray::number(board % 13)
            + " tricks.}\n";
        if (board == at)
            text += insert;
        text += "\n";
    }
    return text;
}

} // namespace

// A file read first boards first, then to its end, is the document a whole
// read makes: boards, offsets, board selector, source window, options,
// saved text and the saved state. The read stops only where nothing
// further on can change how the first boards are shown: a "%" line later
// in the text, or a footer counting the pages, make it read whole at once.
TEST_F(LoadTextTest, FirstBoardsFirstThenTheRestIsTheWholeRead)
{
    const CFixedWriterClock clock;
    const int first = CQuorvelDoc::kFirstBoards;
    struct CCase
    {
        const char* name;
        QByteArray text;
        bool stops;
    };
    const CCase cases[] = {
        // Blank lines where the read stops belong to the next board.
        {"plain", BoardsFile(first + 300, {}, first, "\n\n"), true},
        {"percent inside a line", BoardsFile(first + 300, "%JustifyText 1\n", first + 40, "{Only 5% of pairs.}\n"),
         true},
        {"directive further on", BoardsFile(first + 300, {}, first + 40, "%ShowHCP 1\n"), false},
        {"percent line in a commentary", BoardsFile(first + 300, {}, first + 40, "{A note\n  % of the tricks}\n"),
         false},
        {"footer counting the pages", BoardsFile(first + 300, "%PageFooter:0,1 \"Page %n of %N\"\n"), false},
        {"footer numbering the page", BoardsFile(first + 300, "%PageFooter:0,1 \"Page %n\"\n"), true},
        {"no more than the first boards", BoardsFile(first - 1), false},
    };
    struct CRead
    {
        std::vector<int> offsets;
        std::vector<int> dataOffsets;
        QStringList selector;
        std::vector<int> sourceOffsets;
        std::uint32_t options = 0;
        QByteArray saved;
        bool modified = false;
    };
    const auto result = [](CQuorvelDoc& doc, CSourceRecordingHost& host) {
        CRead read;
        for (int i = 0; i < doc.GetGameCount(); ++i)
            read.offsets.push_back(doc.GetGame(i)->m_nSourceOffset);
        for (const auto& data : doc.m_gameData)
            read.dataOffsets.push_back(data.m_nOffset);
        read.selector = host.selectorLabels;
        read.sourceOffsets = host.sourceOffsets;
        read.options = doc.m_dwOptions;
        CTextStore store;
        doc.WriteDocumentSafe(store);
        read.saved = store.GetBuffer();
        read.modified = doc.IsModified();
        return read;
    };
    for (const CCase& c : cases) {
        const QString path = WriteFile(QStringLiteral("boards.pbn"), c.text);
        CQuorvelDoc& doc = m_doc;
        ASSERT_TRUE(doc.OnOpenDocument(path)) << c.name;
        EXPECT_FALSE(doc.HasPendingRead()) << c.name;
        const CRead whole = result(doc, m_host);
        doc.ReadFirstBoardsFirst(true);
        ASSERT_TRUE(doc.OnOpenDocument(path)) << c.name;
        doc.ReadFirstBoardsFirst(false);
        EXPECT_EQ(doc.HasPendingRead(), c.stops) << c.name;
        if (c.stops) {
            EXPECT_EQ(doc.GetGameCount(), first) << c.name;
            EXPECT_EQ(m_host.selectorLabels.size(), first) << c.name;
        }
        const std::size_t hints = m_host.hints.size();
        EXPECT_TRUE(doc.FinishPendingRead()) << c.name;
        EXPECT_FALSE(doc.HasPendingRead()) << c.name;
        // The views hear of the boards read after the first ones.
        EXPECT_EQ(m_host.hints.size() > hints, c.stops) << c.name;
        const CRead then = result(doc, m_host);
        EXPECT_EQ(then.offsets.size(), whole.offsets.size()) << c.name;
        EXPECT_EQ(then.offsets, whole.offsets) << c.name;
        EXPECT_EQ(then.dataOffsets, whole.dataOffsets) << c.name;
        EXPECT_EQ(then.selector, whole.selector) << c.name;
        EXPECT_EQ(then.sourceOffsets, whole.sourceOffsets) << c.name;
        EXPECT_EQ(then.options, whole.options) << c.name;
        EXPECT_EQ(then.saved, whole.saved) << c.name;
        EXPECT_FALSE(then.modified) << c.name;
        EXPECT_TRUE(m_reporter.messages.empty()) << c.name;
    }
}

// While the rest waits, a save writes the whole document, and emptying the
// document or opening another drops the read that waits.
TEST_F(LoadTextTest, AReadThatWaitsIsFinishedBySaveAndDroppedByAnotherOpen)
{
    const CFixedWriterClock clock;
    const int boards = CQuorvelDoc::kFirstBoards + 50;
    const QString path = WriteFile(QStringLiteral("boards.pbn"), BoardsFile(boards));
    const QString copy = m_dir.filePath(QStringLiteral("copy.pbn"));
    CQuorvelDoc& doc = m_doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_TRUE(doc.SaveFile(copy));
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    doc.ReadFirstBoardsFirst(true);
    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_TRUE(doc.HasPendingRead());
    ASSERT_TRUE(doc.SaveFile(copy));
    EXPECT_FALSE(doc.HasPendingRead());
    EXPECT_EQ(doc.GetGameCount(), boards);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), whole);

    ASSERT_TRUE(doc.OnOpenDocument(path));
    ASSERT_TRUE(doc.HasPendingRead());
    const QString small = WriteFile(QStringLiteral("small.pbn"), BoardsFile(3));
    ASSERT_TRUE(doc.OnOpenDocument(small));
    EXPECT_FALSE(doc.HasPendingRead());
    EXPECT_EQ(doc.GetGameCount(), 3);
    EXPECT_TRUE(doc.FinishPendingRead());
    EXPECT_EQ(doc.GetGameCount(), 3);
    doc.ReadFirstBoardsFirst(false);
}
