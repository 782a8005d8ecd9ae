// Keys in a long commentary: each edit's undo step holds what the edit
// changed, not the board, so the work a key costs does not grow with the
// text; and whatever a run of keys did at the start, in the middle or at
// the end of the text, the stored text, the layout and the saved file are
// those of the same text laid out afresh, after the keys, after Undo and
// after Redo.

#include "EditingFixture.h"

#include "model/TextStore.h"

#include <QtGui/QScreen>
#include <QtGui/QWindow>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <tuple>
#include <vector>

namespace {

constexpr int kFinal = SECTION_FINAL_COMMENTARY;

// The fixture's document with a Final commentary of about `bytes`
// characters, in paragraphs of a few lines.
QByteArray LongCommentaryPbn(int bytes)
{
    QByteArray text;
    int paragraph = 0;
    while (text.size() < bytes) {
        text += "Paragraph " + QByteArray::number(++paragraph)
            + " of the play: declarer <b>wins the lead</b> and draws trumps, then plays on the \\c "
              "clubs\r\nand the <i>defence has no answer</i> to the squeeze (a 50\\\\50 guess) at the "
              "end of a long line that the layout wraps twice over, as it is far wider than the "
              "page.\r\n\r\n";
    }
    QByteArray pbn = EditingFixturePbn();
    const QByteArray final = "{Final words that run on";
    const qsizetype at = pbn.indexOf(final);
    const qsizetype end = pbn.indexOf("}\r\n", at);
    // The text opens with a line end, which the layout leaves out.
    pbn.replace(at, end - at + 1, "{\r\n" + text + "}");
    return pbn;
}

// The document as a save writes it, but for the time it was written.
std::string Written(CQuorvelDoc& doc)
{
    CTextStore store;
    store.SetPurposeFlags(0x1);
    doc.WriteDocument(store);
    const QByteArray bytes = store.GetBuffer();
    QString text(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    const qsizetype created = text.indexOf(QStringLiteral("%Created:"));
    if (created >= 0)
        text.remove(created, text.indexOf(u'\n', created) - created);
    return text.toStdString();
}

// What a layout holds of each character: the character, its format, its
// line and where it stands.
using CRecord = std::tuple<char16_t, std::uint16_t, int, int>;

class LongTextEditing : public EditingFixture
{
protected:
    QByteArray Content() const override { return LongCommentaryPbn(m_nBytes); }

    std::vector<CRecord> Records()
    {
        const CTextLayoutState& state = State(kFinal);
        std::vector<CRecord> records;
        records.reserve(state.m_chars.size());
        for (std::size_t i = 0; i < state.m_chars.size(); ++i) {
            const CTextLayoutState::CChar& c = state.m_chars[i];
            records.emplace_back(c.m_ch, c.m_nFormat, c.m_nLine, c.m_nLayoutX);
        }
        return records;
    }
    // The records of the stored text laid out from the start.
    std::vector<CRecord> FreshRecords()
    {
        doc.InvalidateAllLayouts();
        view.OnUpdate(nullptr, 0, 0);
        Settle();
        return Records();
    }
    int Length() { return static_cast<int>(State(kFinal).m_chars.size()) - 1; }

    // Where a case types: the start, the middle, the end, or a place of a
    // kind found from the middle on.
    enum EWhere {
        kStart, kMiddle, kEnd, kParagraphStart, kParagraphEnd, kInBold, kAfterBold, kInItalic, kWrappedLineEnd,
        kAfterSuit, kBeforeSuit, kAfterBackslash
    };
    int At(EWhere where)
    {
        const CTextLayoutState& state = State(kFinal);
        const int n = Length();
        const auto find = [&](auto&& is) {
            for (int i = n / 2; i < n; ++i) {
                if (is(i))
                    return i;
            }
            ADD_FAILURE() << "no such place";
            return n / 2;
        };
        const auto ch = [&](int i) { return state.m_chars[static_cast<std::size_t>(i)]; };
        using S = CTextLayoutState;
        switch (where) {
        case kStart: return 0;
        case kMiddle: return n / 2;
        case kEnd: return n;
        case kParagraphStart: return find([&](int i) { return i > 0 && ch(i - 1).m_ch == 10 && ch(i).m_ch != 10; });
        case kParagraphEnd: return find([&](int i) { return ch(i).m_ch == 10 && i > 0 && ch(i - 1).m_ch != 10; });
        case kInBold: return find([&](int i) { return i > 0 && (ch(i - 1).m_nFormat & S::FMT_BOLD) && (ch(i).m_nFormat & S::FMT_BOLD); });
        case kAfterBold: return find([&](int i) { return i > 0 && (ch(i - 1).m_nFormat & S::FMT_BOLD) && !(ch(i).m_nFormat & S::FMT_BOLD); });
        case kInItalic: return find([&](int i) { return i > 0 && (ch(i - 1).m_nFormat & S::FMT_ITALIC) && (ch(i).m_nFormat & S::FMT_ITALIC); });
        case kWrappedLineEnd:
            return find([&](int i) { return ch(i).m_nLine != ch(i + 1).m_nLine && ch(i).m_ch != 10 && ch(i + 1).m_ch != 10; });
        case kAfterSuit: return find([&](int i) { return i > 0 && (ch(i - 1).m_nFormat & S::FMT_SYMBOL); });
        case kBeforeSuit: return find([&](int i) { return (ch(i).m_nFormat & S::FMT_SYMBOL) != 0; });
        case kAfterBackslash: return find([&](int i) { return i > 0 && ch(i - 1).m_ch == u'\\'; });
        }
        return 0;
    }
    // The board's commentary as stored.
    QString StoredText() { return Game().GetCommentary(Game().FindCommentaryTag(3)); }

    int m_nBytes = 6000;
};

TEST_F(LongTextEditing, KeysUndoAndRedoLeaveTheTextTheLayoutAndTheFileAsAFreshOne)
{
    struct Case
    {
        const char* name;
        EWhere where;
        std::vector<Qt::Key> keys;
        bool quick;             // one typing step, else a step for each key
    };
    const std::vector<Case> cases = {
        {"type at the start", kStart, {Qt::Key_X}, false},
        {"type in the middle", kMiddle, {Qt::Key_X}, false},
        {"type at the end", kEnd, {Qt::Key_X}, false},
        {"delete at the start", kStart, {Qt::Key_Delete}, false},
        {"delete in the middle", kMiddle, {Qt::Key_Delete, Qt::Key_Delete}, false},
        {"delete at the end", kEnd, {Qt::Key_Delete}, false},
        {"Enter at the start", kStart, {Qt::Key_Return}, false},
        {"Enter in the middle", kMiddle, {Qt::Key_Return, Qt::Key_X}, false},
        {"Enter at the end", kEnd, {Qt::Key_Return}, false},
        {"Backspace at the start", kStart, {Qt::Key_Backspace}, false},
        {"Backspace in the middle", kMiddle, {Qt::Key_Backspace, Qt::Key_Backspace}, false},
        {"Backspace at the end", kEnd, {Qt::Key_Backspace}, false},
        {"a quick run in the middle", kMiddle,
         {Qt::Key_A, Qt::Key_B, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_C}, true},
        {"a quick run of Backspace at the end", kEnd,
         {Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_D}, true},
        {"a quick run at the start", kStart, {Qt::Key_A, Qt::Key_B, Qt::Key_Backspace, Qt::Key_E}, true},
        {"type at a paragraph's start", kParagraphStart, {Qt::Key_X}, false},
        {"Backspace joins a paragraph to the one before", kParagraphStart, {Qt::Key_Backspace, Qt::Key_Backspace}, false},
        {"delete joins a paragraph to the next", kParagraphEnd, {Qt::Key_Delete, Qt::Key_X}, false},
        {"Enter at a paragraph's end", kParagraphEnd, {Qt::Key_Return, Qt::Key_Return}, false},
        {"type in bold", kInBold, {Qt::Key_X, Qt::Key_Space}, false},
        {"Backspace out of bold", kAfterBold, {Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_X}, false},
        {"Enter in italic", kInItalic, {Qt::Key_Return, Qt::Key_Y}, false},
        {"type at a wrapped line's end", kWrappedLineEnd, {Qt::Key_X, Qt::Key_Space, Qt::Key_W}, false},
        {"Backspace at a wrapped line's end", kWrappedLineEnd, {Qt::Key_Backspace, Qt::Key_Backspace}, false},
        {"a long word at a wrapped line's end", kWrappedLineEnd,
         {Qt::Key_L, Qt::Key_O, Qt::Key_N, Qt::Key_G, Qt::Key_E, Qt::Key_R, Qt::Key_W, Qt::Key_O, Qt::Key_R,
          Qt::Key_D, Qt::Key_S}, true},
        {"type after a suit symbol", kAfterSuit, {Qt::Key_X, Qt::Key_Backspace, Qt::Key_Backspace}, false},
        {"a backslash and a suit letter typed", kMiddle, {Qt::Key_Backslash, Qt::Key_S, Qt::Key_Space}, false},
        // A suit opens a holding by what follows it, and is a bid's strain by
        // what precedes it.
        {"a letter typed after a typed suit", kMiddle, {Qt::Key_Backslash, Qt::Key_S, Qt::Key_X, Qt::Key_Y}, false},
        {"a holding's letter typed and taken back", kMiddle,
         {Qt::Key_Backslash, Qt::Key_H, Qt::Key_K, Qt::Key_Backspace}, false},
        {"a level typed before a suit", kBeforeSuit, {Qt::Key_3}, false},
        {"a level and notrump typed", kMiddle, {Qt::Key_Space, Qt::Key_2, Qt::Key_N, Qt::Key_T, Qt::Key_Space}, false},
        {"type after an escaped backslash", kAfterBackslash, {Qt::Key_Backslash, Qt::Key_Backspace, Qt::Key_Z}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        now += 100;
        Place(kFinal, 0);
        Settle();
        const QString storedBefore = Stored(kFinal);
        const std::string writtenBefore = Written(doc);
        const std::vector<CRecord> recordsBefore = FreshRecords();
        const int steps = UndoCount();
        // A key far from the case's place first: a text read or laid out
        // afresh is written whole once; the case's keys are then written
        // back as the changes they are.
        const bool startFar = c.where == kStart;
        Place(kFinal, startFar ? Length() : 0);
        now += 10;
        QTest::keyClick(&widget, Qt::Key_Q);
        const int at = At(c.where);
        const bool atEnd = at == Length();
        Place(kFinal, at);
        for (const Qt::Key key : c.keys) {
            if (!c.quick)
                now += 10;
            QTest::keyClick(&widget, key);
            // The board holds what the records read as a whole.
            EXPECT_EQ(StoredText(), State(kFinal).GetText(0, -1, 0));
        }
        Settle();
        const int made = UndoCount() - steps;
        ASSERT_EQ(made, 1 + (c.quick ? 1 : static_cast<int>(c.keys.size()) - (at == 0 && c.keys[0] == Qt::Key_Backspace)
                                             - (atEnd && c.keys[0] == Qt::Key_Delete)));
        const QString storedAfter = Stored(kFinal);
        const std::string writtenAfter = Written(doc);
        const std::vector<CRecord> recordsAfter = Records();
        EXPECT_EQ(recordsAfter, FreshRecords());

        for (int i = 0; i < made; ++i)
            doc.OnEditUndo();
        Settle();
        EXPECT_EQ(Stored(kFinal), storedBefore);
        EXPECT_EQ(Written(doc), writtenBefore);
        EXPECT_EQ(Records(), recordsBefore);

        for (int i = 0; i < made; ++i)
            doc.OnEditRedo();
        Settle();
        EXPECT_EQ(Stored(kFinal), storedAfter);
        EXPECT_EQ(Written(doc), writtenAfter);
        EXPECT_EQ(Records(), recordsAfter);

        // Back to the text the next case starts from.
        for (int i = 0; i < made; ++i)
            doc.OnEditUndo();
        Settle();
        ASSERT_EQ(Stored(kFinal), storedBefore);
    }
}

// The work of one key, as the counters tell it, in a commentary of 5 kB
// and in one of 500 kB.
struct CKeyWork
{
    std::uint64_t undoChars = 0;        // characters the undo step took
    std::uint64_t recordsMoved = 0;     // layout records moved to make room
    std::uint64_t recordsVisited = 0;   // records the layout passes and the paint walked
    std::uint64_t markupWritten = 0;    // characters of markup the write-back made
};

// The fixture opened and closed by a test, on a text of the given length,
// so that one test can compare texts of several lengths.
class SizedLongText : public LongTextEditing
{
public:
    explicit SizedLongText(int bytes) { m_nBytes = bytes; }
    void TestBody() override {}
    void Open() { SetUp(); }
    void Close() { TearDown(); }
};

class KeyWorkFixture : public SizedLongText
{
public:
    using SizedLongText::SizedLongText;

    // The most work any of a few keys of each kind cost, typed in the
    // middle of the text, each its own step.
    CKeyWork WorstKey()
    {
        // The first edit of a text read from a file stores all of it again,
        // in the editor's own form, and a text laid out afresh (opened,
        // undone) has its room for new records at its end: the first key
        // after either is not what is measured.
        CKeyWork worst;
        for (const Qt::Key key : {Qt::Key_X, Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete}) {
            Place(kFinal, Length() / 2);
            now += 10;
            QTest::keyClick(&widget, Qt::Key_Y);
            for (int i = 0; i < 3; ++i) {
                Place(kFinal, Length() / 2);
                now += 10;
                Settle();
                CTextLayoutState& state = State(kFinal);
                const std::uint64_t undo = doc.m_nUndoCharsTaken;
                const std::uint64_t moved = state.m_chars.m_nMoved;
                const std::uint64_t visited = state.m_nRecordsVisited;
                const std::uint64_t written = state.m_nMarkupWritten;
                // The key and the paint it brings.
                QTest::keyClick(&widget, key);
                Settle();
                worst.undoChars = std::max(worst.undoChars, doc.m_nUndoCharsTaken - undo);
                worst.recordsMoved = std::max(worst.recordsMoved, state.m_chars.m_nMoved - moved);
                worst.recordsVisited = std::max(worst.recordsVisited, state.m_nRecordsVisited - visited);
                worst.markupWritten = std::max(worst.markupWritten, state.m_nMarkupWritten - written);
            }
            // Undo and Redo of the step keep the change alone, too.
            const std::uint64_t undo = doc.m_nUndoCharsTaken;
            doc.OnEditUndo();
            doc.OnEditRedo();
            worst.undoChars = std::max(worst.undoChars, doc.m_nUndoCharsTaken - undo);
        }
        return worst;
    }
};

TEST(LongTextKeyWork, AKeyInALongCommentaryCostsTheWorkOfAKeyInAShortOne)
{
    CKeyWork work[2];
    const int sizes[2] = {5'000, 500'000};
    for (int i = 0; i < 2; ++i) {
        KeyWorkFixture fixture(sizes[i]);
        fixture.Open();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        work[i] = fixture.WorstKey();
        fixture.Close();
    }
    // A step keeps what a key changed of its paragraph's stored form, far
    // less than the text, whatever the text's length.
    EXPECT_LT(work[0].undoChars, 1000u);
    EXPECT_LE(work[1].undoChars, 2 * work[0].undoChars + 16);
    // The records after the caret stay where they are.
    EXPECT_LT(work[0].recordsMoved, 1000u);
    EXPECT_LE(work[1].recordsMoved, 2 * work[0].recordsMoved + 16);
    // Laying the text out, measuring it and painting it walk the lines the
    // key changed and those in sight, not the rest.
    EXPECT_LE(work[1].recordsVisited, 2 * work[0].recordsVisited + 1000);
    // The write-back makes the markup of the lines the key changed.
    EXPECT_GT(work[0].markupWritten, 0u);
    EXPECT_LE(work[1].markupWritten, 2 * work[0].markupWritten + 1000);
}

// What the window shows, as the last flush of each repaint left it.
class ScreenFixture : public SizedLongText
{
public:
    using SizedLongText::SizedLongText;

    QImage OnScreen()
    {
        QApplication::processEvents();
        QWindow* window = widget.window()->windowHandle();
        const QPoint at = widget.viewport()->mapTo(widget.window(), QPoint(0, 0));
        return window->screen()->grabWindow(widget.window()->winId(), at.x(), at.y(), widget.viewport()->width(),
                                            widget.viewport()->height()).toImage();
    }

    // Types text into the first paragraph's first line, a key at a time;
    // whether the window then shows what a whole repaint shows.
    void TypeAndCompare(const QString& text)
    {
        Place(kFinal, 12);
        Settle();
        for (const QChar ch : text) {
            now += 1;
            QTest::keyClicks(&widget, QString(ch));
            QApplication::processEvents();
        }
        const QImage shown = OnScreen();
        widget.viewport()->repaint();
        const QImage whole = OnScreen();
        EXPECT_EQ(shown, whole);
        EXPECT_TRUE(StoredText().contains(text));
    }
};

TEST(LongTextScreen, TheWindowShowsEveryKeyTyped)
{
    for (const int bytes : {6'000, 600'000}) {
        SCOPED_TRACE(bytes);
        ScreenFixture fixture(bytes);
        fixture.Open();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        fixture.TypeAndCompare(QStringLiteral("Quorvel types here"));
        fixture.Close();
    }
}

} // namespace
