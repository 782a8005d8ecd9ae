#pragma once
// Inherited tag values across commands that move or delete boards. A board
// whose value comes from an earlier board ("#", or an empty tag under a
// "##" value) would take another value, or none, once the boards before it
// change. The values are taken before the boards move or go, and written
// back into the boards whose value the new list would change.

#include <QtCore/QString>

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class CPBNGame;
class CPBNTag;

// The value in force of a tag, board after board in the list's order, as
// the board labels and the lists of every board's value take it: a board
// that gives the tag (a value, or the mark that it is present) sets the
// value unless it gives "#"; a "##" value stays in force over the boards
// after it that do not give the tag; the value reads without its leading
// "#" marks. The views returned point into the boards' records and stay
// valid while those records do not change.
class CTagValueWalk
{
public:
    // Takes the next board into the walk, given its record of the tag (null
    // when it has none); returns the board's value.
    QStringView Next(const CPBNTag* record);
    // Copies the value in force into storage and points there, so that the
    // walk outlives a change of the records it has passed.
    void Keep(QString& storage)
    {
        storage = m_value.toString();
        m_value = storage;
    }

private:
    QStringView m_value;        // the value in force, without its "#" marks
    bool m_bDoubleHash = false; // it came from a "##" value
};

// The repeat pass, one board at a time in the list's order: marks (TF_OMIT)
// the empty tags that a "##" value covers and the very "##" value in force
// given again, so that the writer can leave them out, and clears the mark
// elsewhere. A board's marks depend only on the boards before it, so the
// writer takes each board through the pass just before writing it.
class CRepeatPass
{
public:
    void Board(CPBNGame& game);

private:
    static constexpr std::size_t kTags = 10;
    bool m_doubleHash[kTags] = {};
    QString m_covering[kTags];      // the "##" value in force for each tag
};

class CInheritedValues
{
public:
    // Takes the effective value of every inheriting tag of every board.
    explicit CInheritedValues(const std::vector<std::unique_ptr<CPBNGame>>& games);

    // Gives each board of the list as it is now the values it had when they
    // were taken, changing only the boards that need it: a board that would
    // lose a value gets it as its own (with "##" when it was under a "##"
    // value, so that the writer's repeat pass can leave it out again); a
    // board that would take a value it did not have ends the "##" value
    // before it. Boards that were not in the list are left alone.
    void Keep(const std::vector<std::unique_ptr<CPBNGame>>& games) const;

private:
    struct CBoardValue {
        QString value;      // the effective value, without its leading "#"
        bool covering;      // a "##" value was in force after this board
    };
    struct CTagValues {
        int tag;
        std::vector<CBoardValue> boards;    // by the board's former index
    };

    std::unordered_map<const CPBNGame*, std::size_t> m_index;   // former index of each board
    std::vector<CTagValues> m_tags;     // only the tags where some board inherits
};

// A board's values that differ from what it inherits: (tag, value in force).
using CStandaloneValues = std::vector<std::pair<int, QString>>;

// Makes a board stand alone with the values in force at its place: each
// becomes its own value (an empty one before Result unmarked), no value is
// left out for an earlier "##" value, and the display flags stay as they were.
void SetStandaloneValues(CPBNGame& game, const CStandaloneValues& values);
