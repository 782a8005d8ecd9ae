/*
 * Exercises the text store through its public calls, then the functions that find and compose the
 * change between two texts. A store test typically opens a memory or file target, sets a code
 * page, writes text, calls Close and compares bytes and counters; the bytes are compared after
 * Close because that call adds the terminator in memory and puts the new content in place on disk.
 * Copied handles share one state, so a call through one is visible through the others. The
 * fixture-based file tests work in a temporary folder and also check which files are left there.
 * The change tests rebuild the earlier text from the later one, so a wrong position or length
 * shows up as a wrong text.
 */
#include "model/TextStore.h"

#include "platform/CodePage.h"
#include "TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>

namespace {

// The two sample characters separate the encodings: the spade has no byte in Windows-1252 and
// takes three in UTF-8, while the e-acute is the single byte 0xE9 in 1252 and two bytes in UTF-8.
const QString kSpade = QString(QChar(0x2660));
const QString kEAcute = QString(QChar(0x00E9));

// Takes ints so that values above 127, such as 0xE9, can stand in a braced list next to character
// literals and zeros; the explicit cast narrows them to char. Zeros are kept, which a plain C
// string would not allow.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// The ASSERT macros return from the function they stand in, so this helper must return void, and a
// failure here ends the helper but not the test that called it. The file is flushed and closed
// when the local QFile goes out of scope.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Lowers the file size limit of the process for its lifetime, so that writes
// beyond it fail with EFBIG instead of raising SIGXFSZ. Nothing may be printed
// while it is in force.
class CFileSizeLimit
{
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        // The signal is ignored before the limit is lowered, so there is no moment in which an
        // oversized write could end the process.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        // Lowering the soft limit alone keeps the hard limit where it was, so the destructor can
        // raise the soft limit again without special rights.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit()
    {
        // Undone in the opposite order: the old limit comes back first, and only then the old
        // handler, so the default action of the signal cannot meet the lowered limit.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

TEST(TextStore, SelectionDefaultsAndEquality)
{
    const CTextSelection selection;
    EXPECT_EQ(selection.m_nAnchor, 0);
    EXPECT_EQ(selection.m_nCaret, 0);
    EXPECT_EQ(selection.m_nSection, 0);
    EXPECT_EQ(selection.m_nNote, -1);
    EXPECT_EQ(selection.m_nHeadingSeat, -1);
    EXPECT_EQ(selection.m_nOrigin, 0);
    CTextSelection other = selection;
    EXPECT_EQ(other, selection);
    // The origin takes part in the comparison: a selection that differs in nothing else must count
    // as different.
    other.m_nOrigin = 3;
    EXPECT_NE(other, selection);
}

TEST(TextStore, NewStateHasSnapshotDefaults)
{
    CTextStore store;
    // A fresh handle answers with zero flags even before EnsureBuffer has been called on it.
    EXPECT_EQ(store.GetStoreFlags(), 0);
    store.EnsureBuffer();
    EXPECT_EQ(store.GetCodePage(), CP_UTF16LE);
    EXPECT_EQ(store.GetBoardIndex(), -1);
    EXPECT_EQ(store.GetRedoBoardIndex(), -1);
    CTextSelection before;
    // The selection before the change starts at -1 for anchor and caret, unlike a default
    // selection, so an unset one can be told from a caret at the start of the text. The selection
    // after the change starts as the plain default.
    before.m_nAnchor = before.m_nCaret = -1;
    EXPECT_EQ(store.GetSelectionBefore(), before);
    EXPECT_EQ(store.GetSelectionAfter(), CTextSelection());
    EXPECT_EQ(store.GetLength(), 0);
    EXPECT_EQ(store.GetCurrentLength(), 0);
    // EnsureBuffer gives the store a state but no memory target, hence a null array rather than an
    // empty one.
    EXPECT_TRUE(store.GetBuffer().isNull());
}

TEST(TextStore, Utf16MemoryStoreEndsWithTwoByteTerminator)
{
    CTextStore store;
    store.OpenMemory();
    store.Write(QStringLiteral("ab"));
    // Lengths are in bytes: two characters at two bytes each make 4. Close then adds a two-byte
    // terminator, which raises the length to 6 but leaves the character count at 2.
    EXPECT_EQ(store.GetCurrentLength(), 4);
    store.Close();
    EXPECT_EQ(store.GetLength(), 6);
    EXPECT_EQ(store.GetBuffer(), Bytes({'a', 0, 'b', 0, 0, 0}));
    EXPECT_EQ(store.GetCharCount(), 2);

    // A second Close changes nothing.
    store.Close();
    EXPECT_EQ(store.GetLength(), 6);
    EXPECT_EQ(store.GetBuffer().size(), 6);
}

TEST(TextStore, ConversionByCodePage)
{
    struct Case {
        const char* name;
        int codePage;
        // With this set, the text must also fit the ANSI code page. In UTF-16 that is a test alone
        // and the output stays UTF-16; with the UTF-8 and unsupported pages in the table the bytes
        // written are the ANSI ones.
        bool checkAnsi;
        QString text;
        std::optional<QByteArray> bytes;   // nothing: refused
    };
    // A high surrogate without its partner is not refused in UTF-8 but replaced by U+FFFD, the
    // bytes EF BF BD, and the letter after it must survive.
    const QString loneSurrogate = QString(QChar(0xD800)) + QLatin1Char('a');
    const QString pair = QString::fromUcs4(U"\U0001F0A1");
    const Case cases[] = {
        {"ansi e-acute", CP_ACP, false, kEAcute, Bytes({0xE9})},
        {"ansi euro", CP_ACP, false, QString(QChar(0x20AC)), Bytes({0x80})},
        {"ansi spade", CP_ACP, false, kSpade, std::nullopt},
        {"1252 like ansi", CP_WINDOWS1252, false, QStringLiteral("x") + kEAcute, Bytes({'x', 0xE9})},
        {"1252 spade", CP_WINDOWS1252, false, kSpade, std::nullopt},
        {"utf8 spade", CP_UTF8, false, kSpade, Bytes({0xE2, 0x99, 0xA0})},
        {"utf8 pair", CP_UTF8, false, pair, Bytes({0xF0, 0x9F, 0x82, 0xA1})},
        {"utf8 lone surrogate", CP_UTF8, false, loneSurrogate, Bytes({0xEF, 0xBF, 0xBD, 'a'})},
        {"utf16 spade", CP_UTF16LE, false, kSpade, Bytes({0x60, 0x26})},
        {"unsupported code page", 437, false, QStringLiteral("plain"), std::nullopt},
        {"check on utf16 spade", CP_UTF16LE, true, kSpade, std::nullopt},
        {"check on utf16 plain", CP_UTF16LE, true, QStringLiteral("A") + kEAcute, Bytes({'A', 0, 0xE9, 0})},
        {"check on utf8 writes ansi", CP_UTF8, true, kEAcute, Bytes({0xE9})},
        {"check on unsupported writes ansi", 437, true, kEAcute, Bytes({0xE9})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTextStore store;
        store.OpenMemory();
        store.SetCodePage(c.codePage);
        store.SetCheckAnsi(c.checkAnsi);
        QByteArray expected;
        if (c.bytes) {
            ASSERT_NO_THROW(store.Write(c.text));
            expected = *c.bytes;
            EXPECT_EQ(store.GetCharCount(), c.text.size());
        } else {
            EXPECT_THROW(store.Write(c.text), CTextStoreException);
            // Nothing of the refused text is written, but its characters are
            // counted; the store goes on working.
            EXPECT_EQ(store.GetLength(), 0);
            EXPECT_EQ(store.GetCharCount(), c.text.size());
            // The check is switched off and an accepting code page chosen before the next write. A
            // UTF-16 case stays in UTF-16, since only the check refused its text; the others move
            // to UTF-8.
            store.SetCheckAnsi(false);
            store.SetCodePage(c.codePage == CP_UTF16LE ? int(CP_UTF16LE) : int(CP_UTF8));
            store.Write(QStringLiteral("ok"));
            expected = c.codePage == CP_UTF16LE ? Bytes({'o', 0, 'k', 0}) : QByteArray("ok");
        }
        store.Close();
        // The terminator follows the code page in force at Close: two zero bytes for UTF-16, one
        // otherwise. It is therefore read from the store and not from the table, as the refused
        // cases may have changed it.
        expected += QByteArray(store.GetCodePage() == CP_UTF16LE ? 2 : 1, '\0');
        EXPECT_EQ(store.GetBuffer(), expected);
        EXPECT_EQ(store.GetLength(), expected.size());
    }
}

TEST(TextStore, EmptyTextChangesNothing)
{
    CTextStore store;
    // This first write goes to a handle that has not been opened. The second part repeats it with
    // a target and a code page that refuses text, so the empty case has to be settled before the
    // encoder can object.
    store.Write(QString());
    EXPECT_EQ(store.GetStoreFlags(), 0);
    EXPECT_EQ(store.GetCharCount(), 0);
    store.OpenMemory();
    store.SetCodePage(437);    // would refuse any character
    store.Write(QString());
    EXPECT_EQ(store.GetCharCount(), 0);
    EXPECT_EQ(store.GetLength(), 0);
}

TEST(TextStore, LineCountCountsLineFeedsOnly)
{
    CTextStore store;
    store.OpenMemory();
    store.SetCodePage(CP_UTF8);
    store.Write(QStringLiteral("a\r\nb\rc\n\n"));
    store.Write(QStringLiteral("\r"));
    // The first text has 8 characters, three of them line feeds; a carriage return counts as a
    // character but not as a line, whether alone or before a line feed. The second write adds the
    // ninth character and no line.
    EXPECT_EQ(store.GetLineCount(), 3);
    EXPECT_EQ(store.GetCharCount(), 9);
    // Rewind takes back the line count with the output, but the character count keeps running over
    // everything passed to Write.
    store.Rewind();
    EXPECT_EQ(store.GetLineCount(), 0);
    EXPECT_EQ(store.GetCharCount(), 9);
}

// Long texts go through the encoders in blocks of plain ASCII: a character
// outside ASCII or a line feed at any place in or across a block must come
// out as the one-by-one conversion gives it, and every line feed is counted.
TEST(TextStore, LongTextsEncodeAndCountLinesLikeShortOnes)
{
    QString base;
    for (int i = 0; i < 70; ++i)
        base += QChar(u'a' + i % 26);
    // The positions lie at the ends of the text and around multiples of 16, where a block encoder
    // changes from one block to the next or to the leftover characters.
    for (int at : {0, 1, 15, 16, 17, 31, 32, 47, 69}) {
        for (const QChar special : {QChar(u'\n'), QChar(0xE9), QChar(0x2660)}) {
            QString text = base;
            text[at] = special;
            // The second line feed is placed 33 characters on, wrapping round the 70: from 47 it
            // lands at 10, from 69 at 32. It cannot fall on the special character, since 33 is not
            // a multiple of 70.
            text[(at + 33) % text.size()] = u'\n';
            SCOPED_TRACE(QString::number(at).toStdString() + " " + QString::number(special.unicode()).toStdString());
            const qsizetype lines = text.count(u'\n');
            for (int codePage : {int(CP_UTF8), int(CP_WINDOWS1252)}) {
                CTextStore store;
                store.OpenMemory();
                store.SetCodePage(codePage);
                QByteArray expected;
                if (codePage == CP_UTF8) {
                    expected = text.toUtf8();
                } else if (special == QChar(0x2660)) {
                    // A spade anywhere in the text must be refused in 1252, even when plain blocks
                    // come before it. There are no bytes to compare then, so the loop moves on.
                    EXPECT_THROW(store.Write(text), CTextStoreException);
                    continue;
                } else {
                    expected = text.toLatin1();  // a-z, LF and e-acute are the same in 1252
                }
                store.Write(text);
                // Writing the same text twice shows that lines add up across calls and that the
                // second text starts right behind the first.
                store.Write(text);
                EXPECT_EQ(store.GetLineCount(), 2 * lines);
                store.Close();
                EXPECT_EQ(store.GetBuffer(), expected + expected + QByteArray(1, '\0'));
            }
        }
    }
}

TEST(TextStore, TerminatorIsWrittenOncePerState)
{
    CTextStore store;
    store.OpenMemory();
    store.SetCodePage(CP_UTF8);
    store.Write(QStringLiteral("x"));
    store.WriteTerminator();
    store.WriteTerminator();
    // One text byte and one terminator byte. The flag in the shared state makes the second call,
    // and the Close below, leave the length alone.
    EXPECT_EQ(store.GetLength(), 2);
    EXPECT_TRUE(store.GetStoreFlags() & CTextStore::kTerminatorWritten);
    store.Close();
    // The explicit length of 2 takes in the zero that ends the literal, which stands for the
    // terminator.
    EXPECT_EQ(store.GetBuffer(), QByteArray("x", 2));
}

TEST(TextStore, WriteBytesCountsWithoutTarget)
{
    CTextStore none;
    // With no state there is nowhere to count, so the length stays 0. After EnsureBuffer the same
    // call counts, although no bytes are kept: 3 and then 2 give 5.
    none.WriteBytes("abc", 3);
    EXPECT_EQ(none.GetLength(), 0);

    CTextStore counting;
    counting.EnsureBuffer();
    counting.WriteBytes("abc", 3);
    counting.WriteBytes(QByteArrayView("de"));
    EXPECT_EQ(counting.GetLength(), 5);
    EXPECT_EQ(counting.GetCurrentLength(), 5);
    // A negative length is refused with an exception instead of being taken as a huge unsigned
    // size.
    EXPECT_THROW(counting.WriteBytes("abc", -1), CInvalidArgException);
}

TEST(TextStore, HandlesShareOneState)
{
    CTextStore first;
    first.OpenMemory(16);
    first.SetCodePage(CP_UTF8);
    first.Write(QStringLiteral("shared"));
    {
        CTextStore second(first);
        CTextStore third;
        third = second;
        // Both self-assignments must leave the shared state alive; dropping the old reference
        // before taking the new one could free it if this were the last handle.
        third = third;                                   // self-assignment
        third = static_cast<const CTextStore&>(third);
        // Closing through one handle closes the state for the others too: six letters and the
        // terminator make the 7 that both remaining handles report.
        second.Close();
        EXPECT_EQ(first.GetLength(), 7);
        EXPECT_EQ(third.GetLength(), 7);
        third.SetLabel(QStringLiteral("&Typing"));
    }
    // The copies are gone; the state lives on with the first handle.
    EXPECT_EQ(first.GetBuffer(), QByteArray("shared", 7));
    EXPECT_EQ(first.GetLabel(), QStringLiteral("Typing"));

    // Assigning over a handle lets go of its old state; a moved-from handle
    // has none.
    CTextStore other;
    other.OpenMemory();
    // The state opened just above is released here, and from now on this handle reports the length
    // of the shared one.
    other = first;
    EXPECT_EQ(other.GetLength(), 7);
    CTextStore moved(std::move(other));
    EXPECT_EQ(moved.GetLength(), 7);
    EXPECT_EQ(other.GetLength(), 0);   // NOLINT(bugprone-use-after-move)
}

// Memory stores written one after another may find the room of an earlier
// one that was let go, closed or not: each holds exactly its own bytes, and
// bytes a caller still holds are never written over.
TEST(TextStore, LaterMemoryStoresHoldOnlyTheirOwnBytes)
{
    const auto write = [](CTextStore& store, const QString& text, int reserve) {
        store.SetCodePage(CP_UTF8);
        store.OpenMemory(reserve);
        store.Write(text);
    };
    const QString large(300000, QLatin1Char('a'));
    // The line feed and the short end after the long run make leftovers visible: a result with the
    // wrong length, or with letters of the earlier store behind it, cannot match.
    const QString smaller = QString(200000, QLatin1Char('b')) + QStringLiteral("\r\nend");
    const QString larger(400000, QLatin1Char('c'));
    struct Case {
        const QString* before;  // written by a store let go unread
        bool closed;
        const QString* text;
        int reserve;
    };
    // The pairs cover a following text that is shorter and one that is longer than the earlier,
    // with reserves above and below what is needed; 400000 characters with a reserve of 270000
    // must outgrow the room, and a reserve of 0 must work as well.
    const Case cases[] = {
        {&large, true, &smaller, 330000}, {&large, false, &smaller, 330000}, {&large, true, &larger, 270000},
        {&larger, true, &large, 250000},  {&smaller, true, &large, 0},       {&large, true, &smaller, 220000},
    };
    for (const Case& c : cases) {
        {
            CTextStore earlier;
            write(earlier, *c.before, 330000);
            if (c.closed)
                earlier.Close();
        }
        CTextStore store;
        write(store, *c.text, c.reserve);
        store.Close();
        EXPECT_EQ(store.GetBuffer(), c.text->toUtf8() + QByteArray(1, '\0')) << c.text->size() << " " << c.reserve;
    }

    CTextStore first;
    write(first, large, 330000);
    first.Close();
    // QByteArray shares its data, so this is a second reference to the store's bytes and not a
    // copy. Once the store is let go, it is what must keep the room from being used again.
    const QByteArray held = first.GetBuffer();
    first = CTextStore();
    // Built from pointer and size to force a real copy. A plain assignment would share the data
    // with the held array, and overwriting it would change both sides of the last comparison
    // alike.
    const QByteArray copy(held.constData(), held.size());
    CTextStore second;
    write(second, smaller, 330000);
    second.Close();
    EXPECT_EQ(second.GetBuffer(), smaller.toUtf8() + QByteArray(1, '\0'));
    EXPECT_EQ(held, copy);
}

// Bytes a store gave out and that are handed back when done with become the
// room the next memory store writes into (a recovery copy's text, written
// again and again on the same thread): the next store holds exactly its own
// bytes, none of the longer text before it, and bytes someone else still
// holds are never written over.
TEST(TextStore, BytesHandedBackHoldOnlyTheNextStoresText)
{
    const QString text(300000, QLatin1Char('a'));
    const QString next = QString(250000, QLatin1Char('b')) + QStringLiteral("\r\nend");
    const auto written = [](const QString& content) {
        CTextStore store;
        store.SetCodePage(CP_UTF8);
        store.OpenMemory(330000);
        store.Write(content);
        store.Close();
        return store.GetBuffer();
    };
    for (const bool heldElsewhere : {false, true}) {
        SCOPED_TRACE(heldElsewhere ? "held elsewhere" : "handed back alone");
        QByteArray bytes = written(text);
        // In the second round this is another reference to the same bytes, so moving the array
        // into KeepRoom does not give up the last hold on them.
        const QByteArray holder = heldElsewhere ? bytes : QByteArray();
        CTextStore::KeepRoom(std::move(bytes));
        // The next text is 50000 less the five characters of its ending shorter than the one
        // before, so bytes left from the longer text would show behind the terminator if the
        // length were not set anew.
        EXPECT_EQ(written(next), next.toUtf8() + QByteArray(1, '\0'));
        if (heldElsewhere) {
            EXPECT_EQ(holder, text.toUtf8() + QByteArray(1, '\0'));
        }
    }
}

TEST(TextStore, SetLabelDropsMnemonicMarkers)
{
    // A single ampersand is dropped, also at the very end, while a doubled one is kept as two
    // characters. Of three in a row two remain, so "&&&A" becomes "&&A".
    const struct {
        const char* menu;
        const char* label;
    } cases[] = {
        {"&Undo", "Undo"},
        {"Copy && Paste", "Copy && Paste"},
        {"&Board && Deal", "Board && Deal"},
        {"Ends with &", "Ends with "},
        {"&&&A", "&&A"},
        {"", ""},
    };
    for (const auto& c : cases) {
        CTextStore store;
        store.SetLabel(QString::fromUtf8(c.menu));
        EXPECT_EQ(store.GetLabel(), QString::fromUtf8(c.label)) << c.menu;
    }
}

TEST(TextStore, SnapshotFieldsRoundTrip)
{
    CTextStore store;
    store.SetKind(2);
    store.SetBoardIndex(4);
    store.SetRedoBoardIndex(5);
    store.SetModStamp(17);
    store.SetPurposeFlags(0x9);
    store.AddUserWord(QStringLiteral("Stayman"));
    CTextSelection selection;
    selection.m_nAnchor = 3;
    // The largest signed 32-bit value must come back unchanged; the store does not cut a caret to
    // the length of its text, which is empty here.
    selection.m_nCaret = 2147483647;
    selection.m_nSection = 8;
    store.SetSelection(selection);
    store.SetSelectionBefore(selection);

    // The values are read through a copy made after they were set. What SetSelection stored is
    // read by GetSelectionAfter, while the selection before has a setter of its own.
    const CTextStore copy(store);
    EXPECT_EQ(copy.GetKind(), 2);
    EXPECT_EQ(copy.GetBoardIndex(), 4);
    EXPECT_EQ(copy.GetRedoBoardIndex(), 5);
    EXPECT_EQ(copy.GetModStamp(), 17);
    EXPECT_EQ(copy.GetPurposeFlags(), 0x9);
    EXPECT_EQ(copy.GetUserWords(), QStringList{QStringLiteral("Stayman")});
    EXPECT_EQ(copy.GetSelectionAfter(), selection);
    EXPECT_EQ(copy.GetSelectionBefore(), selection);
}

TEST(TextStore, PrintfFormatsInOnePass)
{
    CTextStore store;
    store.OpenMemory();
    store.SetCodePage(CP_UTF8);
    // The second argument contains "%1" itself. It must come out as written, which replacing the
    // placeholders one after another would not give. The last number is above the signed 32-bit
    // range and must not turn negative.
    store.Printf(QStringLiteral("[%1 \"%2\"] %3 %4\r\n"), "Board", QStringLiteral("%1 kept"), -12, 3000000000U);
    // A char16_t is formatted as a character and not as its number.
    store.Printf(QStringLiteral("%1%2"), QChar(u'\\'), u'S');
    // A percent sign that no digit follows is ordinary text.
    store.Printf(QStringLiteral("100%"));
    store.Close();
    EXPECT_EQ(store.GetBuffer(), QByteArray("[Board \"%1 kept\"] -12 3000000000\r\n\\S100%") + '\0');
}

// Gives each test a folder that is deleted together with the fixture, so names such as
// recovery.pbn can be used in several tests.
class TextStoreFile : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Hidden files are listed too, so a working file left behind under a dotted name would be
    // noticed.
    QStringList Entries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir m_dir;
};

// The writer's retry: an unencodable character in the ANSI code page, then
// the whole text again in UTF-8.
TEST_F(TextStoreFile, RetryInUtf8GivesExactBytes)
{
    const QString head = QStringLiteral("% PBN 2.1\r\n[Event \"Caf") + kEAcute + QStringLiteral("\"]\r\n");
    const QString body = QStringLiteral("{Lead ") + kSpade + QStringLiteral("A}\r\n");
    const QByteArray expected = head.toUtf8() + body.toUtf8();

    // Returns nothing, because FAIL leaves the enclosing function with a plain return. The head
    // fits the ANSI code page and is already written when the body throws, so the retry has to
    // begin with Rewind.
    auto writeDocument = [&](CTextStore& store) {
        store.SetCodePage(CP_ACP);
        try {
            store.Write(head);
            store.Write(body);
            FAIL() << "the spade fits no ANSI byte";
        } catch (const CTextStoreException&) {
            store.Rewind();
            store.SetCodePage(CP_UTF8);
            store.Write(head);
            store.Write(body);
        }
        // The head has two line feeds and the body one. Without the reset in Rewind, the head of
        // the first attempt would be counted again.
        EXPECT_EQ(store.GetLineCount(), 3);
        EXPECT_EQ(store.GetCurrentLength(), expected.size());
    };

    CTextStore memory;
    memory.OpenMemory();
    writeDocument(memory);
    memory.Close();
    EXPECT_EQ(memory.GetBuffer(), expected + QByteArray(1, '\0'));
    EXPECT_EQ(memory.GetLength(), expected.size() + 1);

    const QString path = Path(QStringLiteral("retry.pbn"));
    WriteFile(path, QByteArray(10000, 'o'));    // longer than the new text
    CTextStore file;
    CFileException error;
    ASSERT_TRUE(file.OpenFile(path, &error));
    writeDocument(file);
    file.Close();
    EXPECT_EQ(ReadWholeFile(path), expected);
    // A file gets no terminator, so its length is that of the text alone, one less than in memory.
    EXPECT_EQ(file.GetLength(), expected.size());
    EXPECT_TRUE(file.GetBuffer().isNull());
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("retry.pbn")});
}

TEST_F(TextStoreFile, LargeOutputPassesTheWriteBuffer)
{
    // Pieces smaller and larger than the 4096-byte buffer, in turn.
    QByteArray expected;
    const QString path = Path(QStringLiteral("large.txt"));
    CTextStore store;
    ASSERT_TRUE(store.OpenFile(path, nullptr));
    store.SetCodePage(CP_UTF8);
    for (int i = 0; i < 6; ++i) {
        // The lengths alternate between 700 and 5000: the first piece fits the buffer, the second
        // overflows it with 700 bytes already waiting. A piece lost or written out of order would
        // show, as each has its own letter.
        const QString piece = QString(i % 2 ? 5000 : 700, QChar(u'a' + i));
        store.Write(piece);
        expected += piece.toUtf8();
        // The length includes bytes still waiting in the buffer, so it is right after each write
        // and not just after a flush.
        EXPECT_EQ(store.GetCurrentLength(), expected.size());
    }
    store.Close();
    EXPECT_EQ(ReadWholeFile(path), expected);
}

TEST_F(TextStoreFile, MissingFolderFillsTheRecord)
{
    const QString path = Path(QStringLiteral("missing/out.pbn"));
    CTextStore store;
    CFileException error;
    EXPECT_FALSE(store.OpenFile(path, &error));
    // The failure is reported by the return value, and the record holds a general cause, the
    // system's error number and the path asked for.
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.m_lOsError, ENOENT);
    EXPECT_EQ(error.m_strFileName, path);
    EXPECT_FALSE(QFile::exists(path));
    // The store has a state but no target: writing only counts.
    store.SetCodePage(CP_UTF8);
    store.Write(QStringLiteral("abc"));
    EXPECT_EQ(store.GetLength(), 3);
    EXPECT_NO_THROW(store.Close());
}

TEST_F(TextStoreFile, AbandonedStoreLeavesTheOldFile)
{
    const QString path = Path(QStringLiteral("keep.pbn"));
    WriteFile(path, "old content");
    {
        CTextStore store;
        ASSERT_TRUE(store.OpenFile(path, nullptr));
        store.SetCodePage(CP_UTF8);
        // More than the write buffer holds, so output has already left it when both handles go
        // without a Close. The old file must still be whole, and no working file may remain.
        store.Write(QString(9000, QLatin1Char('n')));
        CTextStore copy(store);
    }
    EXPECT_EQ(ReadWholeFile(path), QByteArray("old content"));
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("keep.pbn")});
}

TEST_F(TextStoreFile, WriteErrorIsReportedAndLeavesTheOldFile)
{
    struct Case {
        const char* name;
        int size;             // below the write buffer: the error shows only at Close
    };
    for (const Case& c : {Case{"at close", 1000}, Case{"at write", 9000}}) {
        SCOPED_TRACE(c.name);
        const QString path = Path(QStringLiteral("full.pbn"));
        WriteFile(path, "old content");
        bool writeThrew = false;
        std::optional<CFileException> closeError;
        {
            CTextStore store;
            ASSERT_TRUE(store.OpenFile(path, nullptr));
            store.SetCodePage(CP_UTF8);
            // Declared after the store and thus destroyed before it: the old limit is back when
            // the store cleans up, and also before the checks below can print.
            const CFileSizeLimit limit(100);
            try {
                store.Write(QString(c.size, QLatin1Char('w')));
            } catch (const CFileException&) {
                writeThrew = true;      // the caller goes on and closes
            }
            try {
                // Close must report the failure in both cases. With 1000 bytes it is the first
                // flush that meets the limit; with 9000 the write has failed already, and Close
                // must not put the incomplete file in place.
                store.Close();
            } catch (const CFileException& e) {
                closeError = e;
            }
        }
        EXPECT_EQ(writeThrew, c.size > 4096);
        ASSERT_TRUE(closeError.has_value());
        EXPECT_EQ(closeError->m_cause, CFileException::diskFull);
        EXPECT_EQ(closeError->m_lOsError, EFBIG);
        // The path in the record is the one the caller opened, whatever file the bytes were going
        // to.
        EXPECT_EQ(closeError->m_strFileName, path);
        EXPECT_EQ(ReadWholeFile(path), QByteArray("old content"));
        EXPECT_EQ(Entries(), QStringList{QStringLiteral("full.pbn")});
    }
}

TEST_F(TextStoreFile, CopyToFileReplacesEarlierContent)
{
    const QString path = Path(QStringLiteral("recovery.pbn"));
    // Longer than the 16 bytes copied over it. The file is opened for reading and writing, which
    // does not truncate it, so CopyToFile itself has to remove the rest.
    WriteFile(path, QByteArray(500, 'z'));

    CTextStore store;
    store.OpenMemory();
    store.SetCodePage(CP_UTF8);
    store.Write(QStringLiteral("[Board \"1\"]\r\n") + kSpade);
    store.Close();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    store.CopyToFile(file);
    file.close();
    EXPECT_EQ(ReadWholeFile(path), (QStringLiteral("[Board \"1\"]\r\n") + kSpade).toUtf8());

    // UTF-16 text loses its terminator, not the high byte of its last character.
    CTextStore wide;
    wide.OpenMemory();
    wide.Write(QStringLiteral("AB"));
    wide.Close();
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    wide.CopyToFile(file);
    file.close();
    // The closed buffer is A 0 B 0 0 0. Exactly two bytes are taken off; stripping trailing zeros
    // one by one would also remove the high byte of B.
    EXPECT_EQ(ReadWholeFile(path), Bytes({'A', 0, 'B', 0}));
}

TEST_F(TextStoreFile, CopyToFileRefusesAStoreWithoutBytes)
{
    const QString path = Path(QStringLiteral("recovery.pbn"));
    WriteFile(path, "earlier");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));

    CTextStore none;
    EXPECT_THROW(none.CopyToFile(file), CInvalidArgException);
    CTextStore open;
    open.OpenMemory();
    open.Write(QStringLiteral("not closed"));
    EXPECT_THROW(open.CopyToFile(file), CInvalidArgException);
    file.close();
    // The refusal comes before the file is touched, so what it held earlier is still there after
    // both attempts.
    EXPECT_EQ(ReadWholeFile(path), QByteArray("earlier"));
}

namespace {

// A writer that patches a placeholder at Close, as the clipboard fragment
// writer does with its offsets.
class CPatchingStore : public CTextStore
{
public:
    void Close() override
    {
        // The guard keeps a repeated Close from appending and patching a second time; the call to
        // the base class is harmless to repeat.
        if (!m_closed) {
            m_closed = true;
            m_memory = IsMemoryTarget();
            Write(QStringLiteral("end"));
            // Offset 4 is just behind "len=". The placeholder part has 9 bytes and "end" adds 3,
            // so "0012" is written over "0000"; the equal width keeps the bytes behind it in
            // place. This has to come before the base Close, which adds the terminator or finishes
            // the file.
            OverwriteBytes(4, QByteArray::number(GetLength()).rightJustified(4, '0'));
        }
        CTextStore::Close();
    }

    bool m_closed = false;
    bool m_memory = false;
};

} // namespace

TEST_F(TextStoreFile, OverridingCloseCanPatchTheOutput)
{
    const QString path = Path(QStringLiteral("patched.txt"));
    for (bool toFile : {false, true}) {
        CPatchingStore patching;
        if (toFile)
            ASSERT_TRUE(patching.OpenFile(path, nullptr));
        else
            patching.OpenMemory();
        patching.SetCodePage(CP_UTF8);
        patching.Write(QStringLiteral("len=0000;"));
        // Called through a reference to the base class, so the patch happens only if Close is
        // dispatched virtually.
        CTextStore& store = patching;
        store.Close();
        EXPECT_EQ(patching.m_memory, !toFile);
        const QByteArray expected("len=0012;end");
        EXPECT_EQ(toFile ? ReadWholeFile(path) : patching.GetBuffer(), toFile ? expected : expected + '\0');
    }
}

// A memory store written in Windows-1252 goes on in UTF-8: the text before
// the position gives way to a head of any length, the text after it is
// converted where it lies, and what follows is written in UTF-8; the bytes
// and lines are those of writing it all in UTF-8.
TEST(TextStore, ContinueInUtf8ConvertsWhereTheTextLies)
{
    QString every;
    for (int b = 1; b < 256; ++b)
        every += QChar(Cp1252ToChar(static_cast<unsigned char>(b)));
    // Text that grows: 12 e-acutes, a line feed and 5 euro signs are 18 bytes in 1252 but 24 + 1 +
    // 15 = 40 in UTF-8.
    const QString accents = QString(12, QChar(0x00E9)) + QStringLiteral("\n") + QString(5, QChar(0x20AC));
    const QString ascii = QStringLiteral("line one\nline two\n\nand a longer third line\n");
    const struct {
        const char* name;
        QString before;     // written in 1252 before the position
        QString text;       // written in 1252 after it
        QString head;       // replaces what was before it
    } cases[] = {
        {"head shorter, accents first", QStringLiteral("charset=ISO-8859-1\n"), accents + ascii, QStringLiteral("charset=UTF-8\n")},
        {"head shorter, ascii only", QStringLiteral("0123456789"), ascii, QStringLiteral("01")},
        {"head shorter, euro at the turn", QStringLiteral("abcde"), QStringLiteral("a\u00e9\u20ac\u20acbcdefghijk"), QStringLiteral("ab")},
        {"head longer", QStringLiteral("ab"), accents + every + ascii, QStringLiteral("a longer head \u2660\n")},
        {"head the same length", QStringLiteral("abc"), every, QStringLiteral("xyz")},
        {"nothing after the position", QStringLiteral("abcdef"), QString(), QStringLiteral("\u0416")},
        {"nothing before it", QString(), ascii + accents, QStringLiteral("head\n")},
    };
    const QString tail = QStringLiteral("tail \u2660\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTextStore store;
        store.OpenMemory();
        store.SetCodePage(CP_ACP);
        store.Write(c.before);
        // The position is a byte offset. In 1252 it equals the number of characters written so
        // far.
        const int position = store.GetCurrentLength();
        store.Write(c.text);
        CTextStore head;
        head.SetCodePage(CP_UTF8);
        head.OpenMemory();
        head.Write(c.head);
        // The head is closed and so has a terminator of its own, which must not end up in the
        // middle of the joined text.
        head.Close();
        ASSERT_TRUE(store.ContinueInUtf8(position, head));
        EXPECT_EQ(store.GetCodePage(), int(CP_UTF8));
        store.Write(tail);
        store.Close();

        CTextStore direct;
        direct.OpenMemory();
        direct.SetCodePage(CP_UTF8);
        direct.Write(c.head + c.text + tail);
        direct.Close();
        EXPECT_EQ(store.GetBuffer(), direct.GetBuffer());
        EXPECT_EQ(store.GetLength(), direct.GetLength());
        EXPECT_EQ(store.GetLineCount(), direct.GetLineCount());
        // Characters are counted as they are passed through, and the conversion counts the head
        // and the text again. In the ascii-only case the direct store counts 2 + 43 + 7 = 52, the
        // converted one 10 + 43 more, which is 105.
        EXPECT_EQ(store.GetCharCount(), direct.GetCharCount() + c.before.size() + c.text.size());
    }

    // Only a memory target in Windows-1252 turns; the others stay as they are.
    CTextStore head;
    head.SetCodePage(CP_UTF8);
    head.OpenMemory();
    head.Write(QStringLiteral("h"));
    head.Close();
    for (int codePage : {int(CP_UTF8), int(CP_UTF16LE)}) {
        CTextStore other;
        other.OpenMemory();
        other.SetCodePage(codePage);
        other.Write(QStringLiteral("abc"));
        EXPECT_FALSE(other.ContinueInUtf8(0, head));
        EXPECT_EQ(other.GetCodePage(), codePage);
    }
    CTextStore outside;
    outside.OpenMemory();
    outside.SetCodePage(CP_ACP);
    outside.Write(QStringLiteral("abc"));
    // Three bytes are written, so 4 lies past the end. A position equal to the length is accepted,
    // as the case with nothing after it shows.
    EXPECT_FALSE(outside.ContinueInUtf8(4, head));
    QTemporaryDir dir;
    CTextStore file;
    ASSERT_TRUE(file.OpenFile(dir.filePath(QStringLiteral("f.txt")), nullptr));
    file.SetCodePage(CP_ACP);
    file.Write(QStringLiteral("abc"));
    EXPECT_FALSE(file.ContinueInUtf8(0, head));
}

// Plain text is encoded several characters at once: a line feed or an
// 8-bit character at any place of a run gives the same bytes and lines as
// anywhere else.
TEST(TextStore, EveryPlaceInARunEncodesAlike)
{
    for (int codePage : {int(CP_ACP), int(CP_UTF8)}) {
        for (int at = 0; at < 20; ++at) {
            for (char16_t special : {u'\n', u'\u00e9', u'\u0141'}) {
                // This letter has no byte in 1252, so there would be no expected result; in UTF-8
                // it takes two.
                if (codePage == CP_ACP && special == u'\u0141')
                    continue;
                QString text(20, QLatin1Char('a'));
                text[at] = QChar(special);
                QByteArray expected = codePage == CP_UTF8 ? text.toUtf8() : *EncodeCp1252(text);
                CTextStore store;
                store.OpenMemory();
                store.SetCodePage(codePage);
                store.Write(text);
                store.Close();
                expected += '\0';
                EXPECT_EQ(store.GetBuffer(), expected) << codePage << " at " << at;
                EXPECT_EQ(store.GetLineCount(), special == u'\n' ? 1 : 0) << codePage << " at " << at;
            }
        }
    }
}

namespace {

// The text a change was made from, given the text after it.
QString Before(const CTextChange& change, const QString& after)
{
    QString text = after;
    // The inserted characters of the later text give way to the removed ones: for "abcXdef" with
    // position 3, one inserted and nothing removed, this gives "abcdef".
    text.replace(change.at, change.inserted, change.removed);
    return text;
}

// The text after an edit that replaced `length` characters at `at`.
QString Edited(const QString& text, qsizetype at, qsizetype length, const QString& with)
{
    QString edited = text;
    edited.replace(at, length, with);
    return edited;
}

} // namespace

TEST(TextChange, TheChangeBetweenTwoTextsLeavesOutWhatTheyShare)
{
    struct Case
    {
        const char* before;
        const char* after;
        qsizetype at;
        const char* removed;
        qsizetype inserted;
    };
    // The shared start is taken first and the shared end is limited to what is left of both texts.
    // For "abab" to "ab" the start takes two characters, which uses up the later text; the end may
    // not claim the same "ab" again, so two are removed and none inserted. Equal texts give an
    // empty change at their end.
    const Case cases[] = {
        {"abcdef", "abcXdef", 3, "", 1},     // typed in the middle
        {"abcdef", "Xabcdef", 0, "", 1},     // at the start
        {"abcdef", "abcdefX", 6, "", 1},     // at the end
        {"abcdef", "abdef", 2, "c", 0},      // one deleted
        {"aaaa", "aaa", 3, "a", 0},          // in a run: the shared end is taken as long as it goes
        {"abab", "ab", 2, "ab", 0},
        {"abc", "abc", 3, "", 0},            // nothing
        {"", "xyz", 0, "", 3},
        {"xyz", "", 0, "xyz", 0},
        {"line one\r\nline two", "line one\r\n\r\nline two", 10, "", 2},
    };
    for (const Case& c : cases) {
        const QString before = QString::fromUtf8(c.before);
        const QString after = QString::fromUtf8(c.after);
        const CTextChange change = TextChangeBetween(before, after);
        EXPECT_EQ(change.at, c.at) << c.before << " -> " << c.after;
        EXPECT_EQ(change.removed, QString::fromUtf8(c.removed)) << c.before << " -> " << c.after;
        EXPECT_EQ(change.inserted, c.inserted) << c.before << " -> " << c.after;
        EXPECT_EQ(Before(change, after), before) << c.before << " -> " << c.after;
    }
    // Past the blocks the texts are compared in: a change near either end
    // of a long text.
    const QString longText = QString(5000, u'a') + QStringLiteral("middle") + QString(5000, u'b');
    for (const qsizetype at : {qsizetype(0), qsizetype(2047), qsizetype(2048), qsizetype(4099), qsizetype(5003),
                               longText.size() - 2049, longText.size() - 1, longText.size()}) {
        const QString after = Edited(longText, at, at < longText.size() ? 1 : 0, QStringLiteral("Z"));
        const CTextChange change = TextChangeBetween(longText, after);
        EXPECT_EQ(Before(change, after), longText) << at;
        // The bounds matter because rebuilding alone would also succeed with a change that
        // replaced the whole text.
        EXPECT_LE(change.removed.size(), 1) << at;
        EXPECT_LE(change.inserted, 1) << at;
    }
}

TEST(TextChange, TwoChangesInARowUndoneAsOneGiveBackTheFirstText)
{
    // The second change: `length` characters at `at` of the text after the
    // first replaced by `with`.
    struct Edit
    {
        qsizetype at;
        qsizetype length;
        const char* with;
    };
    struct Case
    {
        const char* name;
        Edit first;
        // Its position counts in the text after the first edit. In the case around the first, 7
        // characters from 6 cover two old ones, the three typed and two more old ones; in the
        // starting text that is the six characters "ick br", replaced by one.
        Edit then;
    };
    const Case cases[] = {
        {"typed on after", {5, 0, "x"}, {6, 0, "y"}},
        {"typed before", {5, 0, "x"}, {5, 0, "y"}},
        {"backspace over the typed", {5, 0, "xy"}, {6, 1, ""}},
        {"backspace over it and before", {5, 0, "x"}, {3, 3, ""}},
        {"backspace, backspace", {5, 1, ""}, {4, 1, ""}},
        {"delete, delete", {5, 1, ""}, {5, 1, ""}},
        {"far after", {2, 1, "Q"}, {15, 2, "RS"}},
        {"far before", {15, 2, "RS"}, {1, 1, ""}},
        {"over the first and around it", {8, 2, "abc"}, {6, 7, "Z"}},
        {"at the start", {0, 0, "x"}, {0, 1, ""}},
        {"at the end", {20, 0, "x"}, {21, 0, "\r\n"}},
        {"the first changed nothing", {4, 0, ""}, {7, 1, "w"}},
        {"the second changed nothing", {4, 1, "w"}, {9, 0, ""}},
    };
    const QString start = QStringLiteral("The quick brown fox.");
    for (const Case& c : cases) {
        const QString middle = Edited(start, c.first.at, c.first.length, QString::fromUtf8(c.first.with));
        const QString end = Edited(middle, c.then.at, c.then.length, QString::fromUtf8(c.then.with));
        // The change is computed from the texts and not copied from the table, so its position may
        // differ from the edit's. An edit that changed nothing at 4 becomes an empty change at 20,
        // the end of the text.
        CTextChange first = TextChangeBetween(start, middle);
        // Only the first change gets tags, so the checks below show that the composite takes them
        // from the first and not from the second.
        first.tag = 7;
        first.tagFlags = 2;
        first.boardFlags = 9;
        const CTextChange then = TextChangeBetween(middle, end);
        const CTextChange both = ComposeTextChanges(first, then, end);
        EXPECT_EQ(Before(both, end), start) << c.name;
        // The range must lie inside the final text, or the slice taken from it below would be out
        // of bounds.
        EXPECT_LE(both.at + both.inserted, end.size()) << c.name;
        EXPECT_EQ(both.tag, 7) << c.name;
        EXPECT_EQ(both.tagFlags, 2u) << c.name;
        EXPECT_EQ(both.boardFlags, 9u) << c.name;
        // Undone and done again, the composite's opposite gives the end.
        CTextChange opposite;
        // The position holds for both texts, as they agree up to it. What the composite had
        // inserted becomes the removed text, and the length of what it had removed becomes the
        // inserted count: removed "qu" with 0 inserted turns into nothing removed with 2 inserted.
        opposite.at = both.at;
        opposite.removed = end.sliced(both.at, both.inserted);
        opposite.inserted = both.removed.size();
        EXPECT_EQ(Before(opposite, start), end) << c.name;
    }
}
