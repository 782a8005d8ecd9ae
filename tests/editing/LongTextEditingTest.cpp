// Keys in a long commentary: each edit's undo step holds what the edit
// changed, not the board, so the work a key costs does not grow with the
// text; and whatever a run of keys did at the start, in the middle or at
// the end of the text, the stored text, the layout and the saved file are
// those of the same text laid out afresh, after the keys, after Undo and
// after Redo.

#include "EditingFixture.h"

#include "model/TextStore.h"

#include <QtTest/QTest>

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
            + " of the play: declarer wins the lead and draws trumps, then plays on the clubs\r\n"
              "and the defence has no answer to the squeeze at the end.\r\n\r\n";
    }
    QByteArray pbn = EditingFixturePbn();
    const QByteArray final = "{Final words that run on";
    const qsizetype at = pbn.indexOf(final);
    const qsizetype end = pbn.indexOf("}\r\n", at);
    pbn.replace(at, end - at + 1, "{" + text + "}");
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

    int m_nBytes = 6000;
};

TEST_F(LongTextEditing, KeysUndoAndRedoLeaveTheTextTheLayoutAndTheFileAsAFreshOne)
{
    struct Case
    {
        const char* name;
        int where;              // 0 the start, 1 the middle, 2 the end
        std::vector<Qt::Key> keys;
        bool quick;             // one typing step, else a step for each key
    };
    const std::vector<Case> cases = {
        {"type at the start", 0, {Qt::Key_X}, false},
        {"type in the middle", 1, {Qt::Key_X}, false},
        {"type at the end", 2, {Qt::Key_X}, false},
        {"delete at the start", 0, {Qt::Key_Delete}, false},
        {"delete in the middle", 1, {Qt::Key_Delete, Qt::Key_Delete}, false},
        {"delete at the end", 2, {Qt::Key_Delete}, false},
        {"Enter at the start", 0, {Qt::Key_Return}, false},
        {"Enter in the middle", 1, {Qt::Key_Return, Qt::Key_X}, false},
        {"Enter at the end", 2, {Qt::Key_Return}, false},
        {"Backspace at the start", 0, {Qt::Key_Backspace}, false},
        {"Backspace in the middle", 1, {Qt::Key_Backspace, Qt::Key_Backspace}, false},
        {"Backspace at the end", 2, {Qt::Key_Backspace}, false},
        {"a quick run in the middle", 1,
         {Qt::Key_A, Qt::Key_B, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_C}, true},
        {"a quick run of Backspace at the end", 2,
         {Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_D}, true},
        {"a quick run at the start", 0, {Qt::Key_A, Qt::Key_B, Qt::Key_Backspace, Qt::Key_E}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        now += 100;
        Place(kFinal, 0);
        Settle();
        const QString storedBefore = Stored(kFinal);
        const std::string writtenBefore = Written(doc);
        const std::vector<CRecord> recordsBefore = FreshRecords();
        const int at = c.where == 0 ? 0 : c.where == 1 ? Length() / 2 : Length();
        Place(kFinal, at);
        const int steps = UndoCount();
        for (const Qt::Key key : c.keys) {
            if (!c.quick)
                now += 10;
            QTest::keyClick(&widget, key);
        }
        Settle();
        const int made = UndoCount() - steps;
        ASSERT_EQ(made, c.quick ? 1 : static_cast<int>(c.keys.size()) - (c.where == 0 && c.keys[0] == Qt::Key_Backspace)
                                             - (c.where == 2 && c.keys[0] == Qt::Key_Delete));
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
};

class KeyWorkFixture : public LongTextEditing
{
public:
    explicit KeyWorkFixture(int bytes) { m_nBytes = bytes; }
    void TestBody() override {}
    void Open() { SetUp(); }
    void Close() { TearDown(); }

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
                const std::uint64_t undo = doc.m_nUndoCharsTaken;
                const std::uint64_t moved = State(kFinal).m_chars.m_nMoved;
                QTest::keyClick(&widget, key);
                worst.undoChars = std::max(worst.undoChars, doc.m_nUndoCharsTaken - undo);
                worst.recordsMoved = std::max(worst.recordsMoved, State(kFinal).m_chars.m_nMoved - moved);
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
}

} // namespace
