/*
 * Works out which parts a board holds as a bit mask, and builds a copy stripped down to a chosen
 * mask. GetBoardParts tests tag values, token counts and commentary groups. MakePartialBoard takes
 * the opposite way: it copies the whole source first, then clears each part whose bit is absent
 * from keep, so the source itself stays unchanged. Both index kCommentaryParts by commentary
 * group, so its order must match the group numbers 0 to 3.
 */
#include "document/PartialBoard.h"

#include "model/PBNGame.h"

namespace {

bool HasValue(const CPBNGame& board, int tag)
{
    return !board.GetTagValue(tag).isEmpty();
}

// The four commentary groups, in the order of the parts.
constexpr unsigned kCommentaryParts[4] = {PART_EVENT_COMMENTARY, PART_DIAGRAM_COMMENTARY, PART_AUCTION_COMMENTARY,
                                          PART_FINAL_COMMENTARY};

} // namespace

unsigned GetBoardParts(const CPBNGame& board)
{
    unsigned parts = 0;
    if (HasValue(board, TAG_EVENT))
        parts |= PART_EVENT;
    for (int group = 0; group < 4; ++group) {
        if (board.HasGroupCommentary(group))
            parts |= kCommentaryParts[group];
    }
    if (HasValue(board, TAG_BOARD) || HasValue(board, TAG_DEALER) || HasValue(board, TAG_VULNERABLE))
        parts |= PART_LABELS;
    if (HasValue(board, TAG_DEAL))
        parts |= PART_DIAGRAM;
    // The table is judged by its tokens, the trick string by its value; either one alone sets the
    // bit.
    if (HasValue(board, TAG_DOUBLEDUMMYTRICKS) || board.GetTokenCount(TAG_OPTIMUMRESULTTABLE) > 0)
        parts |= PART_MAKEABLE_CONTRACTS;
    if (board.HasTagContent(TAG_AUCTION))
        parts |= PART_AUCTION;
    if (board.HasTagContent(TAG_PLAY))
        parts |= PART_PLAY;
    if (HasValue(board, TAG_RESULT) || HasValue(board, TAG_SCORE) || board.GetTokenCount(TAG_SCORETABLE) > 0)
        parts |= PART_RESULTS;
    return parts;
}

std::unique_ptr<CPBNGame> MakePartialBoard(const CPBNGame& source, unsigned keep)
{
    auto board = std::make_unique<CPBNGame>();
    board->Copy(source, true);
    // With keep at 0x00C, for instance, only the labels and the diagram escape the clearing steps
    // from here on.
    if (!(keep & PART_EVENT))
        board->ClearTags({TAG_EVENT, -1}, false);
    for (int group = 0; group < 4; ++group) {
        if (keep & kCommentaryParts[group])
            continue;
        // The tag that holds the group's commentary in the source, else the
        // board's own comment.
        int tag = source.FindCommentaryTag(group);
        if (tag == TAG_NONE)
            tag = -1;
        // The flag is set by hand, and only when there was text to remove.
        if (!board->GetCommentary(tag).isEmpty()) {
            board->SetCommentary(tag, QString(), false);
            board->m_dwFlags |= QVF_MODIFIED;
        }
    }
    if (!(keep & PART_LABELS))
        board->ClearTags({TAG_BOARD, TAG_DEALER, TAG_VULNERABLE, -1}, false);
    if (!(keep & PART_DIAGRAM)) {
        board->SetDeal(QString());
        // The count is taken after SetDeal, so it covers whatever tokens the tag still has then.
        board->RemoveTokens(TAG_DEAL, 0, board->GetTokenCount(TAG_DEAL));
    }
    if (!(keep & PART_MAKEABLE_CONTRACTS))
        board->ClearTags({TAG_DOUBLEDUMMYTRICKS, TAG_OPTIMUMRESULTTABLE, -1}, false);
    if (!(keep & PART_AUCTION))
        board->ClearAuction();
    if (!(keep & PART_PLAY))
        board->ClearPlay(false);
    if (!(keep & PART_RESULTS))
        board->ClearTags({TAG_RESULT, TAG_SCORE, TAG_SCORETABLE, -1}, false);
    return board;
}
