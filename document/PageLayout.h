#pragma once
// A complete page layout held apart from the document: margins, how many
// boards a page holds, the gutters between boards with their lines, and the
// orientation. The document keeps two, the normal layout and the hand-record
// layout, so that switching between them restores each as it was.

#include <cstdint>

// Boards-per-page kinds (CQuorvelDoc::m_nLayoutKind).
enum : int {
    LAYOUT_ONE = 1,
    LAYOUT_TWO = 2,
    LAYOUT_FOUR = 4,
    LAYOUT_FIT_FIRST = 8,       // as many as fit in 1 column; 9 to 11: 2 to 4 columns
    LAYOUT_FIT_LAST = 11,
    LAYOUT_HAND_RECORD = 18,
    LAYOUT_TWO_UP = 20,
    LAYOUT_CURTAIN_CARD = 60,
};

// The saved layouts (CQuorvelDoc::m_pLayouts).
enum : int {
    LAYOUT_SLOT_NORMAL = 0,
    LAYOUT_SLOT_HAND_RECORD = 1,
    LAYOUT_SLOT_COUNT = 2,
};

// 1, 2, 4, 8 to 11, 18, 20 and 60 stay; any other kind becomes 1.
int NormalizeLayoutKind(int kind);

// Lengths in thousandths of an inch; the three flags are 0 or 1. A record
// made by its constructor holds zero everywhere.
struct CPageLayoutSettings
{
    bool operator==(const CPageLayoutSettings&) const = default;

    // The normal layout a document starts with: one board per page, margins
    // of an inch, gutters of half an inch, no gutter lines, portrait.
    void SetNormalDefaults();
    // The hand-record layout: kind 18, the given gutters, each margin the
    // printer's unprintable margin on that side but at least a quarter inch,
    // lines in both gutters, portrait.
    void SetHandRecordDefaults(int gutterWidth, int gutterHeight, int unprintableLeft = 0,
                               int unprintableTop = 0, int unprintableRight = 0, int unprintableBottom = 0);

    std::int32_t m_nLeft = 0;
    std::int32_t m_nTop = 0;
    std::int32_t m_nRight = 0;
    std::int32_t m_nBottom = 0;
    std::int32_t m_nKind = 0;
    std::int32_t m_nGutterWidth = 0;    // between columns of boards
    std::int32_t m_nGutterHeight = 0;   // between rows of boards
    std::int32_t m_bGutterH = 0;        // lines in the horizontal gutters
    std::int32_t m_bGutterV = 0;        // lines in the vertical gutters
    std::int32_t m_bLandscape = 0;
};
