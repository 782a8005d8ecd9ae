#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "document/QuorvelDoc.h"
#include "document/TagInheritance.h"
#include "model/TextStore.h"
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

namespace {

// A document whose boards give one tag each as listed; a null entry leaves
// the tag out of that board.
class TagInheritanceTest : public ::testing::Test
{
protected:
    void AddBoards(int tag, std::initializer_list<const char*> values)
    {
        for (const char* value : values) {
            CPBNGame* game = m_doc.NewGame();
            if (value)
                game->SetTagValue(tag, QString::fromUtf8(value), true);
        }
    }
    QStringList Resolved(int tag)
    {
        QStringList result;
        for (int i = 0; i < m_doc.GetGameCount(); ++i)
            result.append(m_doc.GetTagValue(tag, i));
        return result;
    }
    // Every board's value of the tag as a walk from the first board finds it.
    QStringList Walked(int tag);
    bool Omitted(int board, int tag)
    {
        const CPBNTag* record = m_doc.GetGame(board)->GetTagRecord(tag);
        return record && (record->m_dwFlags & TF_OMIT);
    }

    CFakeDocumentHost m_host;
    CQuorvelDoc m_doc;
};

QStringList List(std::initializer_list<const char*> values)
{
    QStringList list;
    for (const char* value : values)
        list.append(QString::fromUtf8(value));
    return list;
}

// One step of a walk from the first board: the value board `game` shows
// for the tag, given what the boards before it left in force.
QString StepOfWalk(const CPBNGame& game, int tag, QString& inForce, bool& covering)
{
    if (game.IsTagPresent(tag)) {
        const QString value = game.GetTagValue(tag);
        covering = value.startsWith(QLatin1String("##"));
        if (value != QLatin1String("#"))
            inForce = value;
    } else if (!covering) {
        inForce.clear();
    }
    qsizetype hashes = 0;
    while (hashes < inForce.size() && inForce[hashes] == u'#')
        ++hashes;
    return inForce.mid(hashes);
}

QStringList TagInheritanceTest::Walked(int tag)
{
    QStringList expected;
    QString result;
    bool covering = false;
    for (int i = 0; i < m_doc.GetGameCount(); ++i)
        expected.append(StepOfWalk(*m_doc.GetGame(i), tag, result, covering));
    return expected;
}

} // namespace

TEST_F(TagInheritanceTest, DoubleHashCarriesUntilABoardGivesTheTag)
{
    AddBoards(TAG_EVENT, {"##Club Pairs", nullptr, "Teams", nullptr});
    EXPECT_EQ(Resolved(TAG_EVENT), List({"Club Pairs", "Club Pairs", "Teams", ""}));

    m_doc.RunRepeatPass(nullptr);
    EXPECT_FALSE(Omitted(0, TAG_EVENT));
    EXPECT_TRUE(Omitted(1, TAG_EVENT));
    EXPECT_FALSE(Omitted(2, TAG_EVENT));
    EXPECT_FALSE(Omitted(3, TAG_EVENT));
}

TEST_F(TagInheritanceTest, SingleHashRepeatsOnceWithoutCarrying)
{
    AddBoards(TAG_SITE, {"Oslo", "#", nullptr});
    EXPECT_EQ(Resolved(TAG_SITE), List({"Oslo", "Oslo", ""}));

    // "#" after a "##" value keeps it in force for that board, but the
    // carrying stops there.
    m_doc.DeleteContents();
    AddBoards(TAG_SITE, {"##Bergen", nullptr, "#", nullptr});
    EXPECT_EQ(Resolved(TAG_SITE), List({"Bergen", "Bergen", "Bergen", ""}));
    m_doc.RunRepeatPass(nullptr);
    EXPECT_TRUE(Omitted(1, TAG_SITE));
    EXPECT_FALSE(Omitted(3, TAG_SITE));
}

TEST_F(TagInheritanceTest, OwnValueTagsNeverInherit)
{
    for (int tag : {TAG_DEALER, TAG_VULNERABLE, TAG_DEAL, TAG_DECLARER, TAG_CONTRACT, TAG_AUCTION, TAG_PLAY,
                    TAG_NOTE, TAG_QVNOTE}) {
        m_doc.DeleteContents();
        AddBoards(tag, {"##X", nullptr, "#"});
        EXPECT_EQ(Resolved(tag), List({"X", "", ""})) << tag;
    }
}

TEST_F(TagInheritanceTest, PresentEmptyTagAfterResultStopsTheCarry)
{
    AddBoards(TAG_ROOM, {"##Open", nullptr, ""});
    m_doc.NewGame();
    EXPECT_EQ(Resolved(TAG_ROOM), List({"Open", "Open", "", ""}));
    // Before Result only a value counts: an empty Event, present or not,
    // is covered by the "##" before it.
    m_doc.DeleteContents();
    AddBoards(TAG_EVENT, {"##Cup", ""});
    EXPECT_EQ(Resolved(TAG_EVENT), List({"Cup", "Cup"}));
}

TEST_F(TagInheritanceTest, CurrentBoardOutsideTheListHasOnlyItsOwnValue)
{
    AddBoards(TAG_EVENT, {"##Cup"});
    CPBNGame temporary;
    temporary.SetTagValue(TAG_EVENT, QStringLiteral("##Trial"), true);
    m_doc.m_pCurGame = &temporary;
    EXPECT_EQ(m_doc.GetTagValue(TAG_EVENT, -1), QStringLiteral("Trial"));
    EXPECT_EQ(m_doc.GetTagValue(TAG_SITE, -1), QString());
    m_doc.m_pCurGame = nullptr;
    EXPECT_EQ(m_doc.GetTagValue(TAG_EVENT, -1), QString());

    m_doc.SetCurrentBoard(0, SCB_INDEX_ONLY);
    EXPECT_EQ(m_doc.GetTagValue(TAG_EVENT, -1), QStringLiteral("Cup"));
    // A board index outside the list resolves to nothing.
    EXPECT_EQ(m_doc.GetTagValue(TAG_EVENT, 1), QString());
    EXPECT_EQ(m_doc.GetTagValue(TAG_EVENT, -7), QString());
}

TEST_F(TagInheritanceTest, OtherTagsInheritByName)
{
    CPBNGame* first = m_doc.NewGame();
    first->AddOtherTag(QStringLiteral("Coach"), QStringLiteral("Ann"));
    first->AddOtherTag(QStringLiteral("Stage"), QStringLiteral("##Final"));
    CPBNGame* second = m_doc.NewGame();
    const int stage = second->AddOtherTag(QStringLiteral("Stage"), QStringLiteral("#"));
    // The first board's tag at that index is its Coach, not its Stage.
    ASSERT_EQ(stage, TAG_KNOWN_COUNT);
    EXPECT_EQ(m_doc.GetTagValue(stage, 1), QStringLiteral("Final"));
    EXPECT_EQ(m_doc.GetTagValue(TAG_KNOWN_COUNT + 1, 0), QStringLiteral("Final"));
    // A board without other tags has no value for any of them.
    m_doc.NewGame();
    EXPECT_EQ(m_doc.GetTagValue(stage, 2), QString());
}

TEST_F(TagInheritanceTest, AllBoardsInOnePass)
{
    // Present marks count as giving the tag here, also before Result.
    AddBoards(TAG_SECTION, {"##A", nullptr, "B", "", nullptr, "#"});
    QStringList values;
    m_doc.GetTagValuesAllBoards(values, TAG_SECTION);
    EXPECT_EQ(values, List({"A", "A", "B", "", "", ""}));

    m_doc.DeleteContents();
    AddBoards(TAG_BOARD, {"##7", "", nullptr, "#"});
    m_doc.GetTagValuesAllBoards(values, TAG_BOARD);
    EXPECT_EQ(values, List({"7", "", "", ""}));

    m_doc.DeleteContents();
    m_doc.GetTagValuesAllBoards(values, TAG_BOARD);
    EXPECT_TRUE(values.isEmpty());
}

TEST_F(TagInheritanceTest, VulnerabilityOfTheCurrentBoard)
{
    EXPECT_EQ(m_doc.GetVulnerability(), -1);
    const std::pair<const char*, int> cases[] = {
        {"None", 0}, {"NS", 1}, {"ew", 2}, {"All", 3}, {"Both", 3}, {"-", 0}, {"LOVE", 0},
        {" NS ", 1}, {"E-W", 2}, {"#", -1}, {"", -1}, {"Neither", -1},
    };
    CPBNGame* game = m_doc.NewGame();
    m_doc.SetCurrentBoard(0, SCB_INDEX_ONLY);
    for (auto [value, code] : cases) {
        game->SetTagValue(TAG_VULNERABLE, QString::fromUtf8(value), true);
        EXPECT_EQ(m_doc.GetVulnerability(), code) << value;
    }
}

TEST_F(TagInheritanceTest, RepeatPassCoversOnlyItsTagsAndStopsAtTheLastBoard)
{
    for (int i = 0; i < 4; ++i)
        m_doc.NewGame();
    for (int tag : {TAG_EVENT, TAG_DEALER, TAG_DEAL, TAG_CONTRACT, TAG_SCORING, TAG_RESULT, TAG_ROOM})
        m_doc.GetGame(0)->SetTagValue(tag, QStringLiteral("##v"), true);

    m_doc.RunRepeatPass(m_doc.GetGame(1));
    for (int tag : {TAG_EVENT, TAG_SCORING, TAG_RESULT})
        EXPECT_TRUE(Omitted(1, tag)) << tag;
    for (int tag : {TAG_DEALER, TAG_DEAL, TAG_CONTRACT, TAG_ROOM})
        EXPECT_FALSE(Omitted(1, tag)) << tag;
    EXPECT_FALSE(Omitted(2, TAG_EVENT));

    // A later pass follows the values as they are now.
    m_doc.GetGame(0)->SetTagValue(TAG_EVENT, QStringLiteral("Plain"), true);
    m_doc.RunRepeatPass(nullptr);
    for (int board = 0; board < 4; ++board)
        EXPECT_FALSE(Omitted(board, TAG_EVENT)) << board;
    EXPECT_TRUE(Omitted(3, TAG_RESULT));
}

TEST_F(TagInheritanceTest, MainDocumentResolvesValuesForCopiedBoards)
{
    ASSERT_EQ(CPBNGameHost::Current(), &m_doc);
    AddBoards(TAG_EVENT, {"##Cup", nullptr});
    CPBNGame copy;
    copy.Copy(*m_doc.GetGame(1), true);
    EXPECT_EQ(copy.GetTagValue(TAG_EVENT), QStringLiteral("Cup"));
}

// A value given again as the very "##" value in force is left out on save:
// the board reads back under that value, which then goes on as before.
TEST_F(TagInheritanceTest, RepeatPassLeavesOutTheValueInForceGivenAgain)
{
    AddBoards(TAG_EVENT, {"##Cup", "##Cup", nullptr, "##Cup", "Teams", "##Cup", "##Final", "##Cup"});
    m_doc.RunRepeatPass(nullptr);
    const bool omitted[] = {false, true, true, true, false, false, false, false};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Omitted(i, TAG_EVENT), omitted[i]) << i;
}

// Boards moved into every order and deleted at every place keep the values
// they had, a tag before Result (where an empty value is no value) as well
// as one after it (where a present empty value ends the carry), also once
// saved and read back.
TEST_F(TagInheritanceTest, KeptValuesSurviveAnyOrderAndASave)
{
    // null: the board does not give the tag.
    const char* const choices[] = {nullptr, nullptr, "#", "##X", "##Y", "Z", "##", ""};
    const int tags[] = {TAG_EVENT, TAG_ROOM};
    std::mt19937 random(14);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(choices)) - 1);

    for (int round = 0; round < 300; ++round) {
        m_doc.DeleteContents();
        const int count = 2 + round % 6;
        for (int i = 0; i < count; ++i) {
            CPBNGame* game = m_doc.NewGame();
            game->SetTagValue(TAG_BOARD, QString::number(i + 1), true);
            for (int tag : tags)
                if (const char* value = choices[pick(random)])
                    game->SetTagValue(tag, QString::fromUtf8(value), true);
        }
        std::map<const CPBNGame*, QStringList> before;
        for (int i = 0; i < count; ++i)
            for (int tag : tags)
                before[m_doc.GetGame(i)].append(m_doc.GetTagValue(tag, i));

        const CInheritedValues inherited(m_doc.m_games);
        if (round % 3 == 2) {
            m_doc.m_games.erase(m_doc.m_games.begin() + round % count);
        } else {
            m_doc.m_games.Change([&](auto& games) { std::shuffle(games.begin(), games.end(), random); });
        }
        inherited.Keep(m_doc.m_games);

        std::map<QString, QStringList> kept;
        for (int i = 0; i < m_doc.GetGameCount(); ++i) {
            QStringList values;
            for (int tag : tags)
                values.append(m_doc.GetTagValue(tag, i));
            ASSERT_EQ(values, before[m_doc.GetGame(i)]) << "round " << round << " board " << i;
            kept[m_doc.GetGame(i)->GetTagValue(TAG_BOARD)] = values;
        }

        CTextStore store;
        m_doc.WriteDocumentSafe(store);
        QByteArray bytes = store.GetBuffer();
        while (bytes.endsWith('\0'))
            bytes.chop(1);
        const QString saved = store.GetCodePage() == CP_UTF8 ? QString::fromUtf8(bytes) : DecodeCp1252(bytes);
        CQuorvelDoc again;
        ASSERT_EQ(again.ReadPbn(saved, nullptr, 0), m_doc.GetGameCount()) << "round " << round;
        for (int i = 0; i < again.GetGameCount(); ++i) {
            QStringList values;
            for (int tag : tags)
                values.append(again.GetTagValue(tag, i));
            EXPECT_EQ(values, kept[again.GetGame(i)->GetTagValue(TAG_BOARD)]) << "round " << round << " board " << i
                                                                               << "\n" << saved.toStdString();
        }
    }
}

// Every run of three boards over the kinds of value a board can give: the
// value in force on each board is the one a walk from the first board
// arrives at ("#" repeats the value before it; a board without a value keeps
// only a "##" value in force).
TEST_F(TagInheritanceTest, ValueInForceMatchesAWalkFromTheFirstBoard)
{
    const char* const kinds[] = {nullptr, "", "#", "##A", "B", "###C", "##"};
    constexpr int kKinds = 7;
    constexpr int kBoards = 3;
    for (int tag : {TAG_EVENT, TAG_ROOM}) {
        int combination[kBoards] = {};
        for (int n = 0; n < kKinds * kKinds * kKinds; ++n) {
            for (int b = 0, rest = n; b < kBoards; ++b, rest /= kKinds)
                combination[b] = rest % kKinds;
            m_doc.DeleteContents();
            QStringList expected;
            QString result;
            bool covering = false;
            for (int b = 0; b < kBoards; ++b) {
                const char* kind = kinds[combination[b]];
                CPBNGame* game = m_doc.NewGame();
                if (kind)
                    game->SetTagValue(tag, QString::fromUtf8(kind), true);
                expected.append(StepOfWalk(*game, tag, result, covering));
            }
            ASSERT_EQ(Resolved(tag), expected) << "tag " << tag << " combination " << n;
        }
    }
}

// A value asked for once and then changed, on the board itself or on one
// before it, or by boards coming and going before it: the board asked again
// (first, then all in order) gives what a walk from the first board gives.
TEST_F(TagInheritanceTest, ValueInForceFollowsChangesAfterItWasAsked)
{
    const struct {
        const char* what;
        std::function<void(CQuorvelDoc&, int)> change;
    } changes[] = {
        {"first board's value", [](CQuorvelDoc& doc, int tag) { doc.GetGame(0)->SetTagValue(tag, QStringLiteral("C"), true); }},
        {"a repeat becomes a value", [](CQuorvelDoc& doc, int tag) { doc.GetGame(2)->SetTagValue(tag, QStringLiteral("D"), true); }},
        {"a value through the record",
         [](CQuorvelDoc& doc, int tag) { doc.GetGame(1)->GetTagRecord(tag)->m_strValue = QStringLiteral("E"); }},
        {"a carry ends", [](CQuorvelDoc& doc, int tag) { doc.GetGame(4)->SetTagValue(tag, QStringLiteral("F"), true); }},
        {"the carrying board cleared", [](CQuorvelDoc& doc, int) { doc.GetGame(4)->Clear(); }},
        {"the last board's own value", [](CQuorvelDoc& doc, int tag) { doc.GetGame(7)->SetTagValue(tag, QStringLiteral("G"), true); }},
        {"a board inserted", [](CQuorvelDoc& doc, int) { int at = 1; doc.NewGame(&at); }},
        {"a board deleted", [](CQuorvelDoc& doc, int) { doc.m_games.erase(doc.m_games.begin() + 4); }},
        {"a value copied over a board",
         [](CQuorvelDoc& doc, int) { doc.GetGame(3)->Copy(*doc.GetGame(0), false); }},
        // Freed only once the empty board stands in its place.
        {"the carrying board replaced by an empty one",
         [](CQuorvelDoc& doc, int) {
             std::unique_ptr<CPBNGame> removed = doc.m_games.Take(4);
             int at = 4;
             doc.NewGame(&at);
         }},
    };
    for (int tag : {TAG_EVENT, TAG_ROOM}) {
        for (const auto& c : changes) {
            m_doc.DeleteContents();
            AddBoards(tag, {"A", "#", "#", nullptr, "##B", nullptr, "#", "#"});
            ASSERT_EQ(Resolved(tag), Walked(tag)) << c.what;
            c.change(m_doc, tag);
            const int last = m_doc.GetGameCount() - 1;
            EXPECT_EQ(m_doc.GetTagValue(tag, last), Walked(tag)[last]) << c.what << ", tag " << tag;
            EXPECT_EQ(Resolved(tag), Walked(tag)) << c.what << ", tag " << tag;
        }
    }
}

// The values in force are kept from one question to the next while boards
// come and go and values change: after every change of a long seeded run
// (boards appended, inserted, removed, edited, cleared, copied over, added
// and freed outside the list), runs of boards asked in order from anywhere,
// and the last board asked alone, give what a walk from the first board
// gives.
TEST_F(TagInheritanceTest, KeptValuesInForceMatchAFreshWalkThroughChanges)
{
    const char* const kinds[] = {nullptr, "", "#", "#", "##A", "B", "###C", "##", "D"};
    const auto setKind = [&](CPBNGame& game, int tag, std::mt19937& random) {
        const char* kind = kinds[random() % std::size(kinds)];
        if (kind) {
            game.SetTagValue(tag, QString::fromUtf8(kind), true);
        } else if (game.IsTagPresent(tag)) {
            game.SetTagValue(tag, QString(), false);
            game.GetTagRecord(tag)->m_dwFlags &= ~std::uint32_t(TF_PRESENT);
        }
    };
    const int tags[] = {TAG_EVENT, TAG_SITE, TAG_ROOM};
    std::mt19937 random(20261214);
    for (int b = 0; b < 40; ++b) {
        CPBNGame* game = m_doc.NewGame();
        for (int tag : tags)
            setKind(*game, tag, random);
    }
    std::unique_ptr<CPBNGame> outside;
    for (int step = 0; step < 1500; ++step) {
        const int n = m_doc.GetGameCount();
        const int at = n > 0 ? int(random() % unsigned(n)) : 0;
        const int tag = tags[random() % std::size(tags)];
        std::string what;
        switch (random() % 10) {
        case 0:
        case 1: {
            what = "appended";
            CPBNGame* game = m_doc.NewGame();
            for (int t : tags)
                setKind(*game, t, random);
            break;
        }
        case 2: {
            what = "inserted";
            int where = at;
            CPBNGame* game = m_doc.NewGame(&where);
            if (random() % 2)
                setKind(*game, tag, random);
            break;
        }
        case 3:
            what = "removed";
            if (n > 1)
                m_doc.RemoveGameAt(at);
            break;
        case 4:
        case 5:
            what = "edited";
            if (n > 0)
                setKind(*m_doc.GetGame(at), tag, random);
            break;
        case 6:
            what = "edited through the record";
            if (n > 0) {
                if (CPBNTag* record = m_doc.GetGame(at)->GetTagRecord(tag))
                    record->m_strValue = QStringLiteral("##E");
            }
            break;
        case 7:
            what = "cleared or copied over";
            if (n > 1 && random() % 2)
                m_doc.GetGame(at)->Clear();
            else if (n > 1)
                m_doc.GetGame(at)->Copy(*m_doc.GetGame(int(random() % unsigned(n))), false);
            break;
        case 8:
            what = "a board outside the list";
            if (outside) {
                outside.reset();
            } else {
                outside = std::make_unique<CPBNGame>();
                setKind(*outside, tag, random);
            }
            break;
        default: {
            // The board is freed once an empty one has taken its place, so
            // that the new board cannot reuse its memory.
            what = "replaced by an empty board";
            if (n > 1) {
                std::unique_ptr<CPBNGame> removed = m_doc.m_games.Take(std::size_t(at));
                int where = at;
                m_doc.NewGame(&where);
                removed.reset();
            }
            break;
        }
        }
        const int count = m_doc.GetGameCount();
        if (count == 0)
            continue;
        for (int t : tags) {
            const QStringList expected = Walked(t);
            ASSERT_EQ(m_doc.GetTagValue(t, count - 1), expected[count - 1])
                << "step " << step << " (" << what << "), last board, tag " << t;
            const int from = int(random() % unsigned(count));
            const int to = std::min(count, from + 1 + int(random() % 30));
            for (int i = from; i < to; ++i)
                ASSERT_EQ(m_doc.GetTagValue(t, i), expected[i])
                    << "step " << step << " (" << what << "), board " << i << " of " << count << ", tag " << t;
        }
    }
}
