// DUP, BRI and DLM import, BRI and DUP export and the Deep Finesse export,
// checked against the files another dealing program wrote
// (../shared/testdata/formats) and against small fixtures.

#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "document/QuorvelDoc.h"
#include "model/Cards.h"
#include "model/PBNGame.h"
#include "platform/Exceptions.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sys/resource.h>
#include <utility>
#include <vector>

namespace {

// A host that answers the export's file prompt and gives the commentary
// texts a view would show, and records what it was asked.
class CExportHost : public CFakeDocumentHost
{
public:
    struct Prompt {
        QString title;
        QString extension;
        QString description;
    };

    CFileDialogResult RunFileDialog(const CFileDialogRequest& request) override
    {
        // The filter starts with the file type's description: "BRI Format Document (*.bri)|...".
        const QString description = request.m_strFilter.section(QStringLiteral(" (*."), 0, 0);
        prompts.push_back({request.m_strTitle, request.m_strDefaultExtension, description});
        CFileDialogResult result;
        result.m_bOk = !exportPath.isEmpty();
        result.m_strPath = exportPath;
        return result;
    }
    QString GetCommentaryPlainText(CPBNGame& game, int group) override
    {
        // The board being written is the document's current board meanwhile.
        if (m_doc && m_doc->m_pCurGame != &game)
            ++wrongCurrentBoard;
        const auto it = commentary.find({game.GetTagValue(TAG_BOARD), group});
        return it == commentary.end() ? QString() : it->second;
    }

    // The document whose current board the commentary requests must name.
    void Watch(CQuorvelDoc& doc) { m_doc = &doc; }

    QString exportPath;
    std::vector<Prompt> prompts;
    std::map<std::pair<QString, int>, QString> commentary;
    int wrongCurrentBoard = 0;

private:
    CQuorvelDoc* m_doc = nullptr;
};

class DupBriTest : public ::testing::Test
{
protected:
    DupBriTest()
    {
        m_doc.m_dwDocFlags &= ~std::uint32_t(DF_PARSE_ALERTS);
        m_host.Watch(m_doc);
    }

    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return path;
    }

    // Loads a file into the test's document; rethrows what LoadText throws.
    void Load(CQuorvelDoc& doc, const QString& path)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        doc.LoadText(file);
    }

    static QString Formats(const char* name) { return TestDataPath(QStringLiteral("formats/") + QLatin1String(name)); }

    // The balloon messages of the exports (mode 4), not those of the
    // current board.
    QStringList ExportMessages() const
    {
        QStringList messages;
        for (qsizetype i = 0; i < m_host.frameMessages.size(); ++i)
            if (m_host.frameMessageKinds[static_cast<std::size_t>(i)] == 4)
                messages.append(m_host.frameMessages[i]);
        return messages;
    }

    CRecordingReporter m_reporter;
    CExportHost m_host;
    QTemporaryDir m_dir;
    CQuorvelDoc m_doc;
};

// What the imported boards must agree on with the PBN file of the same deals.
struct CBoardFacts {
    QString board;
    QString dealer;
    QString vulnerable;
    std::array<std::array<std::uint16_t, 4>, 4> suits{};    // by seat, by suit
    bool complete = false;
};

CBoardFacts FactsOf(const CPBNGame& game)
{
    CBoardFacts facts;
    facts.board = game.GetTagValue(TAG_BOARD);
    facts.dealer = game.GetTagValue(TAG_DEALER);
    facts.vulnerable = game.GetTagValue(TAG_VULNERABLE);
    CCards hands[4];
    facts.complete = game.GetHands(hands);
    for (int seat = 0; seat < 4; ++seat) {
        facts.complete = facts.complete && hands[seat].m_nCards == 13;
        for (int suit = 0; suit < 4; ++suit)
            facts.suits[seat][suit] = hands[seat].m_suits[suit];
    }
    return facts;
}

void ExpectSameBoards(const CQuorvelDoc& actual, const CQuorvelDoc& expected, const char* what)
{
    ASSERT_EQ(actual.GetGameCount(), expected.GetGameCount()) << what;
    for (int i = 0; i < expected.GetGameCount(); ++i) {
        const CBoardFacts a = FactsOf(*actual.GetGame(i));
        const CBoardFacts e = FactsOf(*expected.GetGame(i));
        EXPECT_TRUE(a.complete) << what << " board " << i;
        EXPECT_EQ(a.board, e.board) << what << " board " << i;
        EXPECT_EQ(a.dealer, e.dealer) << what << " board " << i;
        EXPECT_EQ(a.vulnerable, e.vulnerable) << what << " board " << i;
        EXPECT_EQ(a.suits, e.suits) << what << " board " << i;
    }
}

// A text of lines that end in CR LF, each line checked by the caller.
QStringList DisplayLines(const QString& text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.last().isEmpty()) << "display text does not end in CR LF";
    lines.removeLast();
    return lines;
}

} // namespace

// big-deal.bri, .dup and .dlm hold the deals of big-deal.pbn; dealer.bri
// holds eight records.
TEST_F(DupBriTest, ImportsTheOutsideFilesAsTheirPbnTwin)
{
    CQuorvelDoc pbn;
    ASSERT_TRUE(pbn.OnOpenDocument(Formats("big-deal.pbn")));
    ASSERT_EQ(pbn.GetGameCount(), 2);

    for (const char* name : {"big-deal.bri", "big-deal.dup", "big-deal.dlm"}) {
        CQuorvelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(Formats(name))) << name;
        ExpectSameBoards(doc, pbn, name);
        // Not PBN: Save goes through Save As.
        EXPECT_TRUE(doc.m_dwDocFlags & DF_NOT_PBN) << name;
    }
    EXPECT_TRUE(m_reporter.messages.empty());

    // dealer.bri: eight boards numbered from 1 with the usual dealer and
    // vulnerability cycle.
    ASSERT_TRUE(m_doc.OnOpenDocument(Formats("dealer.bri")));
    ASSERT_EQ(m_doc.GetGameCount(), 8);
    const char* const dealers[8] = {"N", "E", "S", "W", "N", "E", "S", "W"};
    const char* const vulnerable[8] = {"None", "NS", "EW", "All", "NS", "EW", "All", "None"};
    for (int i = 0; i < 8; ++i) {
        const CBoardFacts facts = FactsOf(*m_doc.GetGame(i));
        EXPECT_TRUE(facts.complete) << i;
        EXPECT_EQ(facts.board, QString::number(i + 1));
        EXPECT_EQ(facts.dealer, QLatin1String(dealers[i]));
        EXPECT_EQ(facts.vulnerable, QLatin1String(vulnerable[i]));
    }
}

// The DLM headline becomes the first board's inherited Event; only boards
// 1-2 of the 99 are imported, and the check digits after the 26 letters are
// not read. Each board's text starts at its Duplicates line.
TEST_F(DupBriTest, DlmHeadlineRangeAndBoardText)
{
    ASSERT_TRUE(m_doc.OnOpenDocument(Formats("big-deal.dlm")));
    ASSERT_EQ(m_doc.GetGameCount(), 2);
    EXPECT_EQ(m_doc.GetGame(0)->GetTagValue(TAG_EVENT), QStringLiteral("##Generated by Big Deal version 1.2"));
    EXPECT_EQ(m_doc.GetGame(1)->GetTagValue(TAG_EVENT), QString());
    EXPECT_EQ(m_doc.GetTagValue(TAG_EVENT, 1), QStringLiteral("Generated by Big Deal version 1.2"));
    const QString& text = m_doc.m_strLoadedText;
    EXPECT_EQ(m_doc.GetGame(0)->m_nSourceOffset, text.indexOf(QLatin1String("Duplicates 01=0")));
    EXPECT_EQ(m_doc.GetGame(1)->m_nSourceOffset, text.indexOf(QLatin1String("Duplicates 02=0")));
    ASSERT_EQ(m_doc.m_gameData.size(), 2u);
    EXPECT_EQ(m_doc.m_gameData[1].m_nOffset, m_doc.GetGame(1)->m_nSourceOffset);

    // From 5 to 3 means 3 to 5; an empty headline gives no Event. Line
    // beginnings are matched without case, and lines may end in LF alone.
    const QByteArray deal = "aaaaaabffffffkkkkkklpppppp";
    QByteArray dlm = "[Document]\nHEADLINE=  \nfrom BOARD=5\nTo board=3\n";
    for (int n = 1; n <= 7; ++n)
        dlm += "Duplicates " + QByteArray::number(n) + "=0\nboard " + QByteArray::number(n) + "=" + deal + "x!\n";
    CQuorvelDoc range;
    Load(range, WriteFile(QStringLiteral("range.txt"), dlm));
    ASSERT_EQ(range.GetGameCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(range.GetGame(i)->GetTagValue(TAG_BOARD), QString::number(i + 3));
        EXPECT_FALSE(range.GetGame(i)->IsTagPresent(TAG_EVENT));
    }
    // a: both cards to North, b: North and East, f: East, k: South, l:
    // South and West, p: West; the cards go from the spade ace down.
    EXPECT_EQ(range.GetGame(0)->GetTagValue(TAG_DEAL),
              QStringLiteral("S:..AKQJT98765432. ...AKQJT98765432 AKQJT98765432... .AKQJT98765432.."));
}

// The headline is stored as every tag value is: a double quote or a
// backslash in it cannot end the saved Event early.
TEST_F(DupBriTest, DlmHeadlineSurvivesASave)
{
    const QByteArray deal = "aaaaaabffffffkkkkkklpppppp";
    const struct {
        const char* headline;
        const char* stored;     // the first board's Event
    } cases[] = {
        {R"(Club "Monday" \ Pairs)", R"(##Club \"Monday\" \ Pairs)"},
        {R"(Pairs \)", R"(##Pairs \\)"},
        {R"("")", R"(##\"\")"},
    };
    for (const auto& c : cases) {
        const QByteArray dlm = QByteArray("[Document]\r\nHeadline=") + c.headline + "\r\nBoard 1=" + deal
                               + "\r\nBoard 2=" + deal + "\r\n";
        CQuorvelDoc doc;
        doc.m_dwDocFlags &= ~std::uint32_t(DF_PARSE_ALERTS);
        ASSERT_TRUE(doc.OnOpenDocument(WriteFile(QStringLiteral("head.dlm"), dlm))) << c.headline;
        ASSERT_EQ(doc.GetGameCount(), 2) << c.headline;
        EXPECT_EQ(doc.GetGame(0)->GetTagValue(TAG_EVENT), QString::fromUtf8(c.stored)) << c.headline;
        const QString shown = doc.GetTagValue(TAG_EVENT, 1);

        const QString saved = m_dir.filePath(QStringLiteral("head.pbn"));
        ASSERT_TRUE(doc.OnSaveDocument(saved)) << c.headline;
        CQuorvelDoc back;
        back.m_dwDocFlags &= ~std::uint32_t(DF_PARSE_ALERTS);
        ASSERT_TRUE(back.OnOpenDocument(saved)) << c.headline;
        ASSERT_EQ(back.GetGameCount(), 2) << c.headline;
        EXPECT_EQ(back.GetGame(0)->GetTagValue(TAG_EVENT), QString::fromUtf8(c.stored)) << c.headline;
        EXPECT_EQ(back.GetTagValue(TAG_EVENT, 1), shown) << c.headline;
        EXPECT_EQ(back.GetGame(1)->GetTagValue(TAG_BOARD), QStringLiteral("2")) << c.headline;
    }
}

// Board lines that the from/to range leaves out are skipped whatever their
// number, and so is a board 0: no board of a set has that number.
TEST_F(DupBriTest, DlmSkipsBoardsOutsideTheRange)
{
    const QByteArray deal = "aaaaaabffffffkkkkkklpppppp";
    const QByteArray head = "[Document]\r\nHeadline=Club\r\n";
    const struct {
        const char* name;
        QByteArray bytes;
        const char* boards;     // the Board tags read, blank-separated
    } cases[] = {
        {"board0.dlm", head + "Board 0=" + deal + "\r\nBoard 1=" + deal + "\r\n", "1"},
        {"from0.dlm", head + "From board=0\r\nBoard 0=" + deal + "\r\nBoard 2=" + deal + "\r\n", "2"},
        {"negative.dlm", head + "Board -3=" + deal + "\r\nBoard 3=" + deal + "\r\n", "3"},
        {"beyond.dlm", head + "Board 2147483648=" + deal + "\r\nBoard 99=" + deal + "\r\nBoard 100=" + deal + "\r\n",
         "99"},
        {"range.dlm", head + "From board=2\r\nTo board=3\r\nBoard 1=" + deal + "\r\nBoard 2=" + deal + "\r\nBoard 4=x\r\n",
         "2"},
    };
    for (const auto& c : cases) {
        CQuorvelDoc doc;
        doc.m_dwDocFlags &= ~std::uint32_t(DF_PARSE_ALERTS);
        m_reporter.messages.clear();
        ASSERT_TRUE(doc.OnOpenDocument(WriteFile(QLatin1String(c.name), c.bytes))) << c.name;
        EXPECT_TRUE(m_reporter.messages.empty()) << c.name;
        QStringList boards;
        for (int i = 0; i < doc.GetGameCount(); ++i)
            boards.append(doc.GetGame(i)->GetTagValue(TAG_BOARD));
        EXPECT_EQ(boards.join(QLatin1Char(' ')), QLatin1String(c.boards)) << c.name;
        // The headline goes to the first board imported.
        ASSERT_GE(doc.GetGameCount(), 1) << c.name;
        EXPECT_EQ(doc.GetGame(0)->GetTagValue(TAG_EVENT), QStringLiteral("##Club")) << c.name;
    }
}

// The BRI and DUP display text: one line per record (78 characters of BRI,
// the whole DUP record with NUL as "." and the suit bytes as symbols), each
// board at the start of its line.
TEST_F(DupBriTest, DisplayTextHasOneLinePerRecord)
{
    Load(m_doc, Formats("big-deal.bri"));
    const QByteArray bri = ReadWholeFile(Formats("big-deal.bri"));
    QStringList lines = DisplayLines(m_doc.m_strLoadedText);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QString::fromLatin1(bri.left(78)));
    EXPECT_EQ(lines[1], QString::fromLatin1(bri.mid(128, 78)));
    EXPECT_EQ(m_doc.GetGame(1)->m_nSourceOffset, 80);
    EXPECT_EQ(m_doc.m_nLoadedLength, m_doc.m_strLoadedText.size());

    CQuorvelDoc dup;
    Load(dup, Formats("big-deal.dup"));
    lines = DisplayLines(dup.m_strLoadedText);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), 156);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("01040615")));
    EXPECT_EQ(lines[0].mid(78, 17), QStringLiteral("\u2660AJ9\u2665K9542\u2666Q\u2663AK93"));
    EXPECT_EQ(lines[0].mid(146), QStringLiteral("YN1  0 02 "));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("\u2663J9..........")));
    EXPECT_EQ(dup.GetGame(1)->m_nSourceOffset, 158);
}

// Records are cut from the text as the file has it: a lone LF or CR inside
// a record is a character of that record, not a line end to widen, and
// shows as "." in the display line.
TEST_F(DupBriTest, LineEndBytesInsideRecordsMoveNothing)
{
    QByteArray bri = ReadWholeFile(Formats("big-deal.bri"));
    bri[100] = '\n';
    bri[128 + 90] = '\r';
    Load(m_doc, WriteFile(QStringLiteral("breaks.bri"), bri));
    CQuorvelDoc pbn;
    ASSERT_TRUE(pbn.OnOpenDocument(Formats("big-deal.pbn")));
    ExpectSameBoards(m_doc, pbn, "bri with line-end bytes");
    const QStringList lines = DisplayLines(m_doc.m_strLoadedText);
    EXPECT_EQ(lines.size(), 2);

    // In a DUP record the line-end bytes reach the display line too.
    QByteArray dup = ReadWholeFile(Formats("big-deal.dup"));
    dup[146] = '\r';
    dup[100] = '\n';
    CQuorvelDoc dupDoc;
    Load(dupDoc, WriteFile(QStringLiteral("breaks.dup"), dup));
    ExpectSameBoards(dupDoc, pbn, "dup with line-end bytes");
    const QStringList dupLines = DisplayLines(dupDoc.m_strLoadedText);
    ASSERT_EQ(dupLines.size(), 2);
    EXPECT_EQ(dupLines[0][100], u'.');
    EXPECT_EQ(dupLines[0][146], u'.');
}

// The DUP header numbers the boards: up from the value at 148 ("N" at 147),
// or down from the value at 153 ("Y" at 147). Dealer and vulnerability
// follow the number.
TEST_F(DupBriTest, DupHeaderNumbersTheBoards)
{
    const QByteArray original = ReadWholeFile(Formats("big-deal.dup"));
    struct Case {
        const char* header;     // offsets 146 to 155 of the first record
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {"YN  5     ", "5", "6"},
        {"  15      ", "15", "16"},
        {"NY     12 ", "12", "11"},
        {"\r\n0  0 0  ", "1", "2"},       // 0 is taken as 1
        {"YY     2  ", "2", "1"},
        {"YY7    0  ", "7", "8"},         // no count-down start: count up
    };
    for (const Case& c : cases) {
        QByteArray dup = original;
        dup.replace(146, 10, c.header);
        CQuorvelDoc doc;
        Load(doc, WriteFile(QStringLiteral("numbers.dup"), dup));
        ASSERT_EQ(doc.GetGameCount(), 2) << c.header;
        EXPECT_EQ(doc.GetGame(0)->GetTagValue(TAG_BOARD), QLatin1String(c.first)) << c.header;
        EXPECT_EQ(doc.GetGame(1)->GetTagValue(TAG_BOARD), QLatin1String(c.second)) << c.header;
    }

    struct Cycle {
        const char* header;
        const char* dealer;
        const char* vulnerable;
    };
    for (const Cycle& c : {Cycle{"YN5       ", "N", "NS"}, Cycle{"YN16      ", "W", "EW"}}) {
        QByteArray dup = original;
        dup.replace(146, 10, c.header);
        CQuorvelDoc doc;
        Load(doc, WriteFile(QStringLiteral("cycle.dup"), dup));
        ASSERT_GE(doc.GetGameCount(), 1);
        EXPECT_EQ(doc.GetGame(0)->GetTagValue(TAG_DEALER), QLatin1String(c.dealer));
        EXPECT_EQ(doc.GetGame(0)->GetTagValue(TAG_VULNERABLE), QLatin1String(c.vulnerable));
    }

    // 300 characters of BRI: two records, the last 44 ignored.
    QByteArray bri = ReadWholeFile(Formats("big-deal.bri"));
    bri += QByteArray(44, '7');
    CQuorvelDoc tail;
    Load(tail, WriteFile(QStringLiteral("tail.bri"), bri));
    EXPECT_EQ(tail.GetGameCount(), 2);
}

// Malformed files fail with the archive exception's cause, are reported as
// "Unexpected file format." with the file's name, and leave no board.
TEST_F(DupBriTest, MalformedFilesAreRefusedWhole)
{
    const QByteArray bri = ReadWholeFile(Formats("big-deal.bri"));
    const QByteArray dup = ReadWholeFile(Formats("big-deal.dup"));
    auto patched = [](QByteArray bytes, qsizetype at, const QByteArray& with) {
        bytes.replace(at, with.size(), with);
        return bytes;
    };
    const QByteArray deal = "aaaaaabffffffkkkkkklpppppp";
    const QByteArray head = "[Document]\r\nHeadline=Club\r\n";
    struct Case {
        const char* name;
        QByteArray bytes;
        int cause;
    };
    const Case cases[] = {
        {"empty.bri", QByteArray(), CArchiveException::endOfFile},
        {"short.bri", bri.left(127), CArchiveException::endOfFile},
        {"short.dup", dup.left(155), CArchiveException::endOfFile},
        {"card53.bri", patched(bri, 0, "53"), CArchiveException::badIndex},
        {"card00.bri", patched(bri, 26, "00"), CArchiveException::badIndex},
        {"blankcard.bri", patched(bri, 52, "  "), CArchiveException::badIndex},
        // The second record deals its first card twice: the first record's
        // board is not kept either.
        {"repeat.bri", patched(bri, 130, bri.mid(128, 2)), CArchiveException::badIndex},
        {"flag.dup", patched(dup, 146, "X"), CArchiveException::badIndex},
        {"direction.dup", patched(dup, 147, "y"), CArchiveException::badIndex},
        {"countdown.dup", patched(dup, 146, "YY     1  "), CArchiveException::badIndex},
        {"noequals.dlm", head + "Board 1 " + deal + "\r\n", CArchiveException::badIndex},
        {"dupnoequals.dlm", head + "Duplicates 1:0\r\nBoard 1=" + deal + "\r\n", CArchiveException::badIndex},
        {"huge.dlm", head + "To board=9999999999\r\nBoard 2147483648=" + deal + "\r\n", CArchiveException::badIndex},
        {"shortline.dlm", head + "Board 1=" + deal + "\r\nBoard 2=" + deal.left(25), CArchiveException::badIndex},
        {"letterq.dlm", head + "Board 1=" + deal.left(25) + "q", CArchiveException::badIndex},
        {"unbalanced.dlm", head + "Board 1=" + QByteArray(26, 'a'), CArchiveException::badIndex},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const QString path = WriteFile(name, c.bytes);
        CQuorvelDoc doc;
        try {
            Load(doc, path);
            ADD_FAILURE() << c.name << " was read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.name;
        }
        EXPECT_EQ(doc.GetGameCount(), 0) << c.name;

        m_reporter.messages.clear();
        EXPECT_FALSE(doc.OnOpenDocument(path)) << c.name;
        ASSERT_EQ(m_reporter.messages.size(), 1u) << c.name;
        EXPECT_EQ(m_reporter.messages[0].text, name + QStringLiteral("\nUnexpected file format.")) << c.name;
        EXPECT_EQ(doc.GetGameCount(), 0) << c.name;
    }

    // A paste of a malformed file adds nothing to the boards already there.
    ASSERT_TRUE(m_doc.OnOpenDocument(Formats("big-deal.pbn")));
    m_reporter.messages.clear();
    EXPECT_FALSE(m_doc.LoadFile(WriteFile(QStringLiteral("again.bri"), patched(bri, 130, bri.mid(128, 2)))));
    EXPECT_EQ(m_doc.GetGameCount(), 2);
    EXPECT_EQ(m_reporter.messages.size(), 1u);
}

// big-deal.pbn written as BRI is big-deal.bri byte for byte; as DUP it is
// big-deal.dup in the bytes both programs fill alike (0-145 of each record),
// with this program's trailer. Reading the exports back gives the deals.
TEST_F(DupBriTest, ExportsMatchTheOutsideFilesAndReadBack)
{
    ASSERT_TRUE(m_doc.OnOpenDocument(Formats("big-deal.pbn")));

    m_host.exportPath = m_dir.filePath(QStringLiteral("out.bri"));
    m_doc.ExportDupBri(true);
    EXPECT_EQ(ReadWholeFile(m_host.exportPath), ReadWholeFile(Formats("big-deal.bri")));
    ASSERT_EQ(m_host.prompts.size(), 1u);
    EXPECT_EQ(m_host.prompts[0].title, QStringLiteral("Export As BRI Format"));
    EXPECT_EQ(m_host.prompts[0].extension, QStringLiteral("bri"));
    EXPECT_EQ(m_host.prompts[0].description, QStringLiteral("BRI Format Document"));
    ASSERT_EQ(ExportMessages(), QStringList{QStringLiteral("2 boards written (0 skipped)")});

    m_host.exportPath = m_dir.filePath(QStringLiteral("out.dup"));
    m_doc.ExportDupBri(false);
    ASSERT_EQ(m_host.prompts.size(), 2u);
    EXPECT_EQ(m_host.prompts[1].title, QStringLiteral("Export As Dos Duplimate"));
    EXPECT_EQ(m_host.prompts[1].extension, QStringLiteral("dup"));
    EXPECT_EQ(m_host.prompts[1].description, QStringLiteral("DOS Duplimate Document"));
    const QByteArray written = ReadWholeFile(m_host.exportPath);
    const QByteArray outside = ReadWholeFile(Formats("big-deal.dup"));
    ASSERT_EQ(written.size(), 312);
    for (int record = 0; record < 2; ++record) {
        EXPECT_EQ(written.mid(record * 156, 146), outside.mid(record * 156, 146)) << record;
        EXPECT_EQ(written.mid(record * 156 + 146, 10), QByteArray("YN1  1 2  ")) << record;
    }
    EXPECT_TRUE(m_reporter.messages.empty());

    for (const char* name : {"out.bri", "out.dup"}) {
        CQuorvelDoc back;
        ASSERT_TRUE(back.OnOpenDocument(m_dir.filePath(QLatin1String(name)))) << name;
        ExpectSameBoards(back, m_doc, name);
    }
}

// Only four hands of 13 distinct known cards are exported: a deal with
// placeholders, 14 and 12 cards, a card twice, or no deal is skipped.
// Without any exportable board no file is asked for.
TEST_F(DupBriTest, OnlyCompleteKnownDealsAreExported)
{
    const char* const deals[] = {
        "E:K.QJ76.K98763.75 QT6543.AT.JT.T62 872.83.A542.QJ84 AJ9.K9542.Q.AK93",
        "N:AJ9.K9542.Q.AK9x K.QJ76.K98763.75 QT6543.AT.JT.T62 872.83.A542.QJ84",
        "N:AJ9.K9542.Q.AK93 K.QJ76.K98763.75 QT6543.AT.JT.T62 872.83.A542.QJ8?",
        "N:AJ97.K9542.Q.AK93 K.QJ6.K98763.75 QT6543.AT.JT.T62 872.83.A542.QJ84",
        "N:AJ9.K9542.Q.AK93 AJ9.K9542.Q.AK93 QT6543.AT.JT.T62 872.83.A542.QJ84",
        "N:AJ9.K9542.Q.AK93 K.QJ76.K98763.75 QT6543.AT.JT.T62",
        "",
    };
    QByteArray pbn = "% PBN 2.1\r\n";
    int number = 0;
    for (const char* deal : deals) {
        pbn += "[Board \"" + QByteArray::number(++number) + "\"]\r\n";
        if (*deal)
            pbn += QByteArray("[Deal \"") + deal + "\"]\r\n";
        pbn += "\r\n";
    }
    ASSERT_TRUE(m_doc.OnOpenDocument(WriteFile(QStringLiteral("mixed.pbn"), pbn)));
    ASSERT_EQ(m_doc.GetGameCount(), 7);

    m_host.exportPath = m_dir.filePath(QStringLiteral("one.bri"));
    m_doc.ExportDupBri(true);
    EXPECT_EQ(ReadWholeFile(m_host.exportPath), ReadWholeFile(Formats("big-deal.bri")).left(128));
    EXPECT_EQ(ExportMessages(), QStringList{QStringLiteral("1 board written (6 skipped)")});

    // Nothing exportable: no prompt, no file, the count at once.
    m_doc.RemoveGameAt(0);
    m_host.prompts.clear();
    m_host.exportPath = m_dir.filePath(QStringLiteral("none.dup"));
    m_doc.ExportDupBri(false);
    m_doc.OnExportDeepFinesse();
    EXPECT_TRUE(m_host.prompts.empty());
    EXPECT_FALSE(QFile::exists(m_host.exportPath));
    EXPECT_EQ(ExportMessages(), (QStringList{QStringLiteral("1 board written (6 skipped)"),
                                             QStringLiteral("0 boards written (6 skipped)"),
                                             QStringLiteral("0 boards written (6 skipped)")}));
    EXPECT_TRUE(m_reporter.messages.empty());
}

// The DUP trailer carries the board count in three bytes: 1000 boards and
// more write its first three digits.
TEST_F(DupBriTest, DupCountTakesThreeBytes)
{
    QByteArray pbn = "% PBN 2.1\r\n";
    for (int n = 1; n <= 1000; ++n)
        pbn += "[Board \"" + QByteArray::number(n)
            + "\"]\r\n[Deal \"N:AJ9.K9542.Q.AK93 K.QJ76.K98763.75 QT6543.AT.JT.T62 872.83.A542.QJ84\"]\r\n\r\n";
    ASSERT_TRUE(m_doc.OnOpenDocument(WriteFile(QStringLiteral("many.pbn"), pbn)));
    m_host.exportPath = m_dir.filePath(QStringLiteral("many.dup"));
    m_doc.ExportDupBri(false);
    const QByteArray written = ReadWholeFile(m_host.exportPath);
    ASSERT_EQ(written.size(), 156 * 1000);
    EXPECT_EQ(written.mid(146, 10), QByteArray("YN1  1 100"));
    EXPECT_EQ(written.mid(156 * 999 + 146, 10), QByteArray("YN1  1 100"));
}

// A cancelled prompt ends the export silently; a file that cannot be opened
// or written is reported, keeps what it held, and no "written" message
// follows.
TEST_F(DupBriTest, FailedExportKeepsTheOldFile)
{
    ASSERT_TRUE(m_doc.OnOpenDocument(Formats("big-deal.pbn")));

    m_host.exportPath.clear();
    m_doc.ExportDupBri(true);
    EXPECT_EQ(m_host.prompts.size(), 1u);
    EXPECT_TRUE(ExportMessages().isEmpty());
    EXPECT_TRUE(m_reporter.messages.empty());

    m_host.exportPath = m_dir.filePath(QStringLiteral("missing/out.bri"));
    m_doc.ExportDupBri(true);
    ASSERT_EQ(m_reporter.messages.size(), 1u);
    EXPECT_EQ(m_reporter.messages[0].type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_FALSE(m_reporter.messages[0].text.isEmpty());
    EXPECT_TRUE(ExportMessages().isEmpty());

    // A file size limit below the export's size makes the write fail part
    // way, as a full disk would.
    const QByteArray old = "the old file\r\n";
    m_host.exportPath = WriteFile(QStringLiteral("keep.dup"), old);
    m_reporter.messages.clear();
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 200;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    m_doc.ExportDupBri(false);
    m_doc.OnExportDeepFinesse();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(ReadWholeFile(m_host.exportPath), old);
    ASSERT_EQ(m_reporter.messages.size(), 2u);
    for (const auto& message : m_reporter.messages)
        EXPECT_EQ(message.type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_TRUE(ExportMessages().isEmpty());
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.dup")});
}

namespace {

// Boards for the Deep Finesse export: the board's own contract and play, a
// passed-out board with a full table (best contract 3NT, not 5NT), a
// contract by East without a Play tag or table, a board without contract or
// table, a Board tag that gives no number and a doubled contract, a slam
// found by the search, a table where nobody makes seven tricks, and two
// boards that are skipped.
const char kDeepFinesseBoards[] =
    "% PBN 2.1\r\n"
    "[Board \"1\"]\r\n"
    "[Deal \"N:AJ9.K9542.Q.AK93 K.QJ76.K98763.75 QT6543.AT.JT.T62 872.83.A542.QJ84\"]\r\n"
    "[Declarer \"S\"]\r\n"
    "[Contract \"3NT\"]\r\n"
    "[Play \"W\"]\r\n"
    "CQ C3 C5 C2\r\n"
    "CJ CA C7 C6\r\n"
    "S2 SA SK S3\r\n"
    "- S9 - -\r\n"
    "[DoubleDummyTricks \"99999999994444444444\"]\r\n"
    "\r\n"
    "[Board \"2\"]\r\n"
    "[Dealer \"E\"]\r\n"
    "[Deal \"N:AKQ984.KQT7..Q83 7.J63.AJT82.A754 532.854.Q43.KT62 JT6.A92.K9765.J9\"]\r\n"
    "[Auction \"E\"]\r\n"
    "Pass Pass Pass Pass\r\n"
    "[DoubleDummyTricks \"b6666b66666666666666\"]\r\n"
    "\r\n"
    "[Board \"3\"]\r\n"
    "[Deal \"N:AJ9.K9542.Q.AK93 K.QJ76.K98763.75 QT6543.AT.JT.T62 872.83.A542.QJ84\"]\r\n"
    "[Declarer \"E\"]\r\n"
    "[Contract \"4H\"]\r\n"
    "\r\n"
    "[Board \"4\"]\r\n"
    "[Deal \"N:AJ9.K9542.Q.AK93 K.QJ76.K98763.75 QT6543.AT.JT.T62 872.83.A542.QJ84\"]\r\n"
    "\r\n"
    "[Board \"x\"]\r\n"
    "[Deal \"N:AJ9.K9542.Q.AK93 K.QJ76.K98763.75 QT6543.AT.JT.T62 872.83.A542.QJ84\"]\r\n"
    "[Declarer \"N\"]\r\n"
    "[Contract \"2SX\"]\r\n"
    "[Play \"E\"]\r\n"
    "\r\n"
    "[Board \"6\"]\r\n"
    "[Deal \"N:AJ9.K9542.Q.AK93 K.QJ76.K98763.75 QT6543.AT.JT.T62 872.83.A542.QJ84\"]\r\n"
    "[Auction \"N\"]\r\n"
    "Pass Pass Pass Pass\r\n"
    "[DoubleDummyTricks \"966666a6666666666c66\"]\r\n"
    "\r\n"
    "[Board \"7\"]\r\n"
    "[Deal \"N:AJ9.K9542.Q.AK93 K.QJ76.K98763.75 QT6543.AT.JT.T62 872.83.A542.QJ84\"]\r\n"
    "[Auction \"N\"]\r\n"
    "Pass Pass Pass Pass\r\n"
    "[DoubleDummyTricks \"66666666666666666666\"]\r\n"
    "\r\n"
    "[Board \"8\"]\r\n"
    "[Deal \"N:AJ9.K9542.Q.AK9x K.QJ76.K98763.75 QT6543.AT.JT.T62 872.83.A542.QJ84\"]\r\n"
    "\r\n"
    "[Board \"9\"]\r\n"
    "[Deal \"N:AJ97.K9542.Q.AK93 K.QJ6.K98763.75 QT6543.AT.JT.T62 872.83.A542.QJ84\"]\r\n";

// One deal as the Deep Finesse file holds it, with the hands of board 1
// unless others are given.
QByteArray DeepFinesseDeal(const char* deal, const char* contract, const char* onLead, const char* lead,
                           const char* result, const QByteArray& commentary = QByteArray(),
                           const char* north = "AJ9 K9542 Q AK93", const char* east = "K QJ76 K98763 75",
                           const char* south = "QT6543 AT JT T62", const char* west = "872 83 A542 QJ84")
{
    auto pad = [](QByteArray text, int width) { return text + QByteArray(width - text.size(), ' '); };
    QByteArray text = "\r\n\r\n";
    text += pad(QByteArray("Deal: ") + deal, 38) + north + "\r\n";
    text += pad(QByteArray("Contract: ") + contract, 21) + west + QByteArray(18, ' ') + east + "\r\n";
    text += pad(QByteArray("OnLead: ") + onLead, 38) + south + "\r\n";
    text += QByteArray("Lead:") + lead + "\r\n";
    text += QByteArray("Result: ") + result + "\r\n";
    if (!commentary.isEmpty())
        text += "Commentary:\r\n" + commentary + "\r\n";
    text += "\r\n\r\n";
    return text;
}

} // namespace

TEST_F(DupBriTest, DeepFinesseFileForTheFixture)
{
    ASSERT_TRUE(m_doc.OnOpenDocument(WriteFile(QStringLiteral("df.pbn"), kDeepFinesseBoards)));
    ASSERT_EQ(m_doc.GetGameCount(), 9);
    // Commentary as the view shows it: suit escapes lose their backslash,
    // the pieces join with CR LF, text goes out as UTF-8.
    m_host.commentary[{QStringLiteral("1"), 0}] = QStringLiteral("Lead the \\S2");
    m_host.commentary[{QStringLiteral("1"), 3}] = QStringLiteral("Caf\u00E9 \\Hplay\nline two");
    CPBNGame* const current = m_doc.m_pCurGame;
    m_host.exportPath = m_dir.filePath(QStringLiteral("deals.txt"));
    m_doc.OnExportDeepFinesse();

    ASSERT_EQ(m_host.prompts.size(), 1u);
    EXPECT_EQ(m_host.prompts[0].title, QStringLiteral("Export As Deep Finesse Deals"));
    EXPECT_EQ(m_host.prompts[0].extension, QStringLiteral("txt"));
    EXPECT_EQ(m_host.prompts[0].description, QStringLiteral("Text Document"));

    QByteArray expected;
    expected += DeepFinesseDeal("1", "3NT-South", "West", " CQ C3 C5 C2  CJ CA C7 C6  SA SK S3 S2  S9", "makes",
                                "Lead the S2\r\nCaf\xC3\xA9 Hplay\r\nline two");
    expected += DeepFinesseDeal("2", "3NT-South", "West", "", "makes", QByteArray(), "AKQ984 KQT7 - Q83",
                                "7 J63 AJT82 A754", "532 854 Q43 KT62", "JT6 A92 K9765 J9");
    expected += DeepFinesseDeal("3", "4H-East", "South", "", "?");
    expected += DeepFinesseDeal("4", "1NT-South", "West", "", "?");
    expected += DeepFinesseDeal("5", "2SX-North", "East", "", "?");
    expected += DeepFinesseDeal("6", "6H-West", "North", "", "makes");
    expected += DeepFinesseDeal("7", "1NT-South", "West", "", "down");
    EXPECT_EQ(ReadWholeFile(m_host.exportPath), expected);

    EXPECT_EQ(ExportMessages(), QStringList{QStringLiteral("7 boards written (2 skipped)")});
    EXPECT_EQ(m_host.wrongCurrentBoard, 0);
    EXPECT_EQ(m_doc.m_pCurGame, current);
    EXPECT_TRUE(m_reporter.messages.empty());
}

// Without a view the base host gives a commentary field's stored text with
// CR LF line ends and the suit escapes as stored.
TEST_F(DupBriTest, BaseHostCommentaryText)
{
    CDocumentHost base;
    CPBNGame game;
    game.SetCommentary(TAG_DEAL, QStringLiteral("Play \\S4\nthen more"), false);
    EXPECT_EQ(base.GetCommentaryPlainText(game, 1), QStringLiteral("Play \\S4\r\nthen more"));
    EXPECT_EQ(base.GetCommentaryPlainText(game, 3), QString());
}
