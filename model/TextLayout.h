#pragma once
// The record behind one rich-text field of a board (the Event value, a
// commentary group, the Diagram text, an auction name heading, a note). The
// board owns its layouts and only re-attaches them; the board view lays them
// out and keeps its own per-layout state hung on the record.

#include <QtCore/QString>

#include <memory>

class CPBNGame;

// The nine board sections in display order (the section kinds of layouts and
// selections), and the kind given to notes of tags other than Auction and Play.
enum : int {
    SECTION_EVENT = 0,
    SECTION_EVENT_COMMENTARY = 1,
    SECTION_DIAGRAM = 2,
    SECTION_DIAGRAM_COMMENTARY = 3,
    SECTION_AUCTION = 4,
    SECTION_AUCTION_COMMENTARY = 5,
    SECTION_PLAY = 6,
    SECTION_RESULTS = 7,
    SECTION_FINAL_COMMENTARY = 8,
    SECTION_COUNT = 9,
    SECTION_OTHER_NOTES = 21,
};

// What the view keeps for one layout: characters, lines, measurements and
// caret state. The view derives its state (CTextLayoutState) from this class.
class CTextLayoutStateBase
{
public:
    virtual ~CTextLayoutStateBase();

    // Drops the measurements and caret state; called when the layout is
    // attached again.
    virtual void Reset() = 0;
};

class CTextLayout
{
public:
    CTextLayout();
    ~CTextLayout();
    CTextLayout(const CTextLayout&) = delete;
    CTextLayout& operator=(const CTextLayout&) = delete;

    // Binds the layout to its place in a board (section kind, seat of an
    // auction name or -1, note index or -1), resets the view's measurements
    // and caret state, sets the inclusion mark and marks the text for layout.
    void Attach(CPBNGame* game, int kind, int seat, int note);

    CPBNGame* m_pGame = nullptr;    // the owning board
    int m_nKind = SECTION_EVENT;    // section kind, 0 to 8 or SECTION_OTHER_NOTES
    int m_nSeat = -1;               // seat of an auction name layout, else -1
    int m_nNote = -1;               // index of a note layout in its tag, else -1
    bool m_bIncluded = false;       // inclusion mark, set by Attach
    int m_nLaidOut = 0;             // set by the view once laid out; 0 forces a new layout
    QString m_strText;              // the text in commentary markup
    std::unique_ptr<CTextLayoutStateBase> m_pState;  // the view's state, null until it makes one
};
