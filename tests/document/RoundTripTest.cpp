// Every outside PBN file, copied to a temporary folder, is opened, saved,
// opened again and saved again. The second save must give the bytes of the
// first; the boards read back from the first save must equal those read back
// from the second; and, apart from the writer's deliberate normalisations
// listed below, nothing may change from the first read.

#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "document/PBNWriter.h"
#include "document/QuorvelDoc.h"
#include "model/DDA.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

class CFixedClock : public CWriterClock
{
public:
    QDateTime Now() const override { return QDateTime(QDate(2025, 3, 1), QTime(12, 0, 0), Qt::OffsetFromUTC, 0); }

private:
    ScopedWriterClock m_scope{*this};
};

// The document as comparable lines: kept header lines, then per board its
// display flags, board comment and every tag that holds anything, with the
// tag's commentary, tokens (text, suffix, commentary, flags, note reference,
// annotations) and notes.
struct CModelDump
{
    QStringList lines;
    QStringList parMismatches;  // boards whose OptimumScore is not their table's par
};

// The writer's deliberate normalisations, applied to a dump of the first
// read so that it can be compared with what the first save reads back as:
// - QVFlags: every board is written with its display flags as a QVFlags
//   value (the board's flags are compared instead of the tag);
// - the display bits 0x100 and 0x200 describe this session and are not saved;
// - Event to Result are always written, empty or not, so their present mark
//   and an empty value say nothing (a "?" value, which reading leaves empty,
//   comes back as an empty value; so does a Declarer that reading emptied for
//   want of a Contract);
// - OptimumScore: with a complete double-dummy table the computed par score
//   is written (the value is then checked against the table, not the file);
//   an empty OptimumScore with no table to compute from is left out;
// - Vulnerable: "both", "love", "-" and the other names are written in their
//   standard form;
// - tags after Play are written sorted by name (stable), so other tags are
//   compared in name order;
// - a ';' comment holding a line break is written in braces;
// - a call's or card's suffix ("!", "?!", ...) is written as its annotation
//   number ("$1"), which reads back as the same annotation without the suffix
//   text (tokens are compared as the board record compares them), and a
//   token's annotations are written in ascending order;
// - the omission mark of "##" inheritance is the repeat pass's own state.
struct CDumpOptions
{
    bool normalise = false;
};

QString TokenLine(const CPBNToken& token, bool normalise)
{
    std::vector<std::int32_t> sorted = token.m_nags;
    if (normalise)
        std::sort(sorted.begin(), sorted.end());
    QStringList nags;
    for (std::int32_t nag : sorted)
        nags << QString::number(nag);
    return QStringLiteral("  token '%1' comment '%2' flags %3 note '%4' nags %5")
        .arg(token.m_strText, token.m_strCommentary.Text())
        .arg(token.m_dwFlags & TF_LINE_COMMENT)
        .arg(token.m_strNoteRef.Text(), nags.join(u','));
}

bool HasAnything(const CPBNTag& tag)
{
    return !tag.m_strValue.isEmpty() || (tag.m_dwFlags & TF_PRESENT) || !tag.m_strCommentary.isEmpty()
        || !tag.m_tokens.empty() || !tag.m_notes.empty();
}

CModelDump Dump(CQuorvelDoc& doc, const CDumpOptions& options)
{
    CModelDump dump;
    for (const QString& line : doc.m_unknownHeaderLines)
        dump.lines << QStringLiteral("kept '%1'").arg(line);
    for (int b = 0; b < doc.GetGameCount(); ++b) {
        CPBNGame& game = *doc.GetGame(b);
        std::uint32_t flags = game.m_dwFlags;
        if (options.normalise)
            flags &= ~std::uint32_t(QVF_MADE_BY_COMMAND | QVF_MODIFIED);
        dump.lines << QStringLiteral("board %1 flags %2").arg(b).arg(flags, 0, 16);
        const QString comment = game.GetCommentary(TAG_COMMENT);
        if (!comment.isEmpty())
            dump.lines << QStringLiteral("  comment %1 '%2'")
                              .arg(game.GetTagRecord(TAG_COMMENT)->m_dwFlags & TF_LINE_COMMENT)
                              .arg(comment);

        CDDA table;
        const bool completeTable = game.ReadDoubleDummyTable(table);
        struct CTagLines {
            int index;
            QString name;
            QStringList lines;
        };
        std::vector<CTagLines> tags;
        for (int i = 0; i < game.GetTagCount(); ++i) {
            const CPBNTag& tag = *game.GetTagRecord(i);
            if (!HasAnything(tag))
                continue;
            // Event to Result are written even when empty, and an empty one
            // says nothing, present or not.
            if (options.normalise && i <= TAG_RESULT && tag.m_strValue.isEmpty() && tag.m_strCommentary.isEmpty()
                && tag.m_tokens.empty() && tag.m_notes.empty())
                continue;
            const QString name = i < TAG_KNOWN_COUNT ? QString::fromLatin1(g_pbnTagNames[i]) : tag.m_strName;
            if (options.normalise && i == TAG_QVFLAGS)
                continue;
            QString value = tag.m_strValue;
            std::uint32_t tagFlags = tag.m_dwFlags & (TF_PRESENT | TF_LINE_COMMENT);
            const QString commentary = game.GetCommentary(i);
            if (options.normalise) {
                if (i <= TAG_RESULT)
                    tagFlags &= ~std::uint32_t(TF_PRESENT);
                if (i == TAG_VULNERABLE)
                    value = NormalizeVulnerable(value);
                if (i == TAG_OPTIMUMSCORE && completeTable)
                    value = QStringLiteral("<par>");
                if (i == TAG_OPTIMUMSCORE && value.isEmpty() && commentary.isEmpty() && tag.m_tokens.empty())
                    continue;
                if ((tagFlags & TF_LINE_COMMENT) && (commentary.contains(u'\r') || commentary.contains(u'\n')))
                    tagFlags &= ~std::uint32_t(TF_LINE_COMMENT);
            } else if (i == TAG_OPTIMUMSCORE && completeTable) {
                // The par score written must be the table's.
                QString par;
                game.ComputePar(table, &par, nullptr);
                int ns = 0, ew = 0, parNs = 0, parEw = 0;
                if (ReadOptimumScoreText(value, ns, ew) && ReadOptimumScoreText(par, parNs, parEw) && ns == parNs
                    && ew == parEw)
                    value = QStringLiteral("<par>");
                else
                    dump.parMismatches << QStringLiteral("board %1: '%2' against '%3'").arg(b).arg(value, par);
            }
            CTagLines entry{i, name, {}};
            entry.lines << QStringLiteral(" tag %1 '%2' flags %3 comment '%4'").arg(name, value).arg(tagFlags).arg(commentary);
            for (const auto& token : tag.m_tokens)
                entry.lines << TokenLine(*token, options.normalise);
            for (const auto& note : tag.m_notes)
                entry.lines << QStringLiteral("  note '%1'").arg(note->m_strText);
            tags.push_back(std::move(entry));
        }
        // Other tags in name order (the writer sorts them; the sort is stable).
        const auto firstOther = std::find_if(tags.begin(), tags.end(),
                                             [](const CTagLines& t) { return t.index >= TAG_KNOWN_COUNT; });
        std::stable_sort(firstOther, tags.end(), [](const CTagLines& x, const CTagLines& y) { return x.name < y.name; });
        for (const CTagLines& t : tags)
            dump.lines << t.lines;
    }
    return dump;
}

// The first difference of two dumps, with the lines around it; empty when equal.
QString FirstDifference(const CModelDump& expected, const CModelDump& actual)
{
    const qsizetype n = std::min(expected.lines.size(), actual.lines.size());
    qsizetype i = 0;
    while (i < n && expected.lines[i] == actual.lines[i])
        ++i;
    if (i == n && expected.lines.size() == actual.lines.size())
        return QString();
    QString text = QStringLiteral("first difference at line %1\n").arg(i);
    for (qsizetype k = std::max<qsizetype>(0, i - 3); k < i; ++k)
        text += QStringLiteral("    %1\n").arg(expected.lines[k]);
    text += QStringLiteral("  - %1\n").arg(i < expected.lines.size() ? expected.lines[i] : QStringLiteral("<end>"));
    text += QStringLiteral("  + %1\n").arg(i < actual.lines.size() ? actual.lines[i] : QStringLiteral("<end>"));
    return text;
}

// Opens a file in a document of its own (the only one alive, so that it is
// the main document and reads as a file is opened), dumps it and saves it.
struct COpenResult
{
    bool opened = false;
    bool saved = false;
    CModelDump raw;
    CModelDump normalised;
    int boards = 0;
    int withBoardTag = 0;   // boards that hold a Board tag
    int withDeal = 0;       // boards that hold a Deal tag
};

// What a file holds by a plain line scan, independent of the reader: its
// Board and Deal tag lines (tags at the start of a line, as every outside
// file writes them).
struct CTagLineCounts
{
    int boards = 0;
    int deals = 0;
};

CTagLineCounts CountTagLines(const QByteArray& bytes)
{
    CTagLineCounts counts;
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.startsWith("[Board "))
            ++counts.boards;
        else if (line.startsWith("[Deal "))
            ++counts.deals;
    }
    return counts;
}

COpenResult OpenAndSave(const QString& path, const QString& savePath)
{
    COpenResult result;
    CQuorvelDoc doc;
    result.opened = doc.OnOpenDocument(path);
    if (!result.opened)
        return result;
    result.raw = Dump(doc, {false});
    result.normalised = Dump(doc, {true});
    result.boards = doc.GetGameCount();
    for (int b = 0; b < doc.GetGameCount(); ++b) {
        const CPBNGame& game = *doc.GetGame(b);
        const auto holds = [&game](int tag) { return game.IsTagFlagged(tag) || !game.GetTagValue(tag).isEmpty(); };
        result.withBoardTag += holds(TAG_BOARD) ? 1 : 0;
        result.withDeal += holds(TAG_DEAL) ? 1 : 0;
    }
    result.saved = doc.SaveFile(savePath);
    return result;
}

QStringList OutsideFiles()
{
    QStringList files;
    for (const char* folder : {"pbn-conformance", "pbn-real"})
        for (const QString& name : TestDataFiles(QString::fromLatin1(folder), {QStringLiteral(".pbn")}))
            files << name;
    files << TestDataPath(QStringLiteral("formats/big-deal.pbn"));
    return files;
}

class RoundTripTest : public ::testing::TestWithParam<QString>
{
protected:
    CRecordingReporter m_reporter;
    CFakeDocumentHost m_host;
    CFixedClock m_clock;
};

std::string FileLabel(const ::testing::TestParamInfo<QString>& info)
{
    std::string name = QFileInfo(info.param).completeBaseName().toStdString();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

} // namespace

TEST_P(RoundTripTest, SaveOpenSaveGivesTheSameBytesAndBoards)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString original = dir.filePath(QFileInfo(GetParam()).fileName());
    ASSERT_TRUE(QFile::copy(GetParam(), original));
    const QString first = dir.filePath(QStringLiteral("first.pbn"));
    const QString second = dir.filePath(QStringLiteral("second.pbn"));
    const QString third = dir.filePath(QStringLiteral("third.pbn"));

    const COpenResult read1 = OpenAndSave(original, first);
    ASSERT_TRUE(read1.opened);
    ASSERT_TRUE(read1.saved);
    ASSERT_FALSE(read1.raw.lines.isEmpty());
    // Every Board and Deal line of the file is a board of its own, or the
    // Deal of one, already on the first read.
    const CTagLineCounts lines = CountTagLines(ReadWholeFile(original));
    EXPECT_EQ(read1.withBoardTag, lines.boards);
    EXPECT_EQ(read1.withDeal, lines.deals);
    EXPECT_GE(read1.boards, std::max(lines.boards, lines.deals));
    const COpenResult read2 = OpenAndSave(first, second);
    ASSERT_TRUE(read2.opened);
    ASSERT_TRUE(read2.saved);
    const COpenResult read3 = OpenAndSave(second, third);
    ASSERT_TRUE(read3.opened);
    EXPECT_EQ(read2.boards, read1.boards);
    EXPECT_EQ(CountTagLines(ReadWholeFile(first)).boards, read1.boards);

    EXPECT_EQ(ReadWholeFile(first), ReadWholeFile(second));
    const QString again = FirstDifference(read2.raw, read3.raw);
    EXPECT_TRUE(again.isEmpty()) << again.toStdString();
    const QString changed = FirstDifference(read1.normalised, read2.normalised);
    EXPECT_TRUE(changed.isEmpty()) << changed.toStdString();
    // What the save wrote as the optimum score is the par of the board's table.
    EXPECT_TRUE(read2.raw.parMismatches.isEmpty()) << read2.raw.parMismatches.join(u'\n').toStdString();
    EXPECT_TRUE(m_reporter.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(OutsideFiles, RoundTripTest, ::testing::ValuesIn(OutsideFiles()), FileLabel);

// What the first save writes of characters beyond ASCII: 8-bit files stay
// 8-bit with every byte as it was, unlabelled UTF-8 names come out in
// Windows-1252 when they fit.
TEST(RoundTripCharsetTest, FirstSaveKeepsEveryCharacter)
{
    CRecordingReporter reporter;
    CFakeDocumentHost host;
    CFixedClock clock;
    const struct {
        const char* file;
        QByteArray expected;
    } cases[] = {
        {"pbn-conformance/errors_10.pbn", QByteArray("\x80 \x81 \x82")},
        {"pbn-conformance/errors_10.pbn", QByteArray("\x8c \x8d \x8e \x8f \x90 \x91")},
        {"pbn-conformance/errors_10.pbn", QByteArray("\x9c \x9d \x9e")},
        {"pbn-conformance/correct_21.pbn", QByteArray("\xa0")},
        {"pbn-real/ruter71.pbn", QByteArray("\"Magne T\xf8nnessen - Dagfinn Iversen\"")},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("saved.pbn"));
        ASSERT_TRUE(OpenAndSave(TestDataPath(QString::fromLatin1(c.file)), saved).saved) << c.file;
        const QByteArray bytes = ReadWholeFile(saved);
        EXPECT_TRUE(bytes.contains("%Content-type: text/x-pbn; charset=ISO-8859-1\r\n")) << c.file;
        EXPECT_TRUE(bytes.contains(c.expected)) << c.file;
    }
    EXPECT_TRUE(reporter.messages.empty());
}
