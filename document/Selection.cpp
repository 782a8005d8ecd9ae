/*
 * Keeps caret and card selections consistent, and finds or makes a document's boards by number.
 * The selection functions change only the record they are given; the card check reads the current
 * board's play state. A board lookup reads each board's own Board text as a number and, when
 * nothing matches and the caller allows it, appends a new board to the document's list, which owns
 * it.
 */
#include "document/Selection.h"

#include "document/QuorvelDoc.h"
#include "model/PlayState.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int kSectionAuction = 4;
constexpr int kSectionPlay = 6;

} // namespace

// The Board value read as a base-10 number with blanks around it. A value
// with no digits at all reads as 0; false for anything else after the
// number, or a number beyond the int range.
bool ReadBoardNumber(const QString& text, int& number)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < size && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const qsizetype digitsStart = i;
    long long value = 0;
    while (i < size && text[i] >= u'0' && text[i] <= u'9') {
        value = value * 10 + (text[i].unicode() - u'0');
        // One past INT_MAX is let through so that "-2147483648" can still be read; the range check
        // after the sign refuses 2147483648 itself. Stopping here also keeps value from
        // overflowing on long digit strings.
        if (value > static_cast<long long>(INT_MAX) + 1)
            return false;
        ++i;
    }
    if (i == digitsStart) {
        // No number at all: the whole text is what follows.
        number = 0;
        // Going back to the start makes a lone sign fail: "" and "  " give 0 and true, but "+"
        // stops at the sign and gives false, with number already set to 0.
        i = 0;
    } else {
        if (negative)
            value = -value;
        if (value > INT_MAX || value < INT_MIN)
            return false;
        number = static_cast<int>(value);
    }
    while (i < size && text[i].isSpace())
        ++i;
    return i == size;
}

void SetSelectionCaret(CTextSelection& selection, int pos)
{
    selection = CTextSelection();
    selection.m_nAnchor = pos;
    selection.m_nCaret = pos;
    selection.m_nOrigin = pos < 0 ? 0 : pos;
}

int GetSelectionEnd(const CTextSelection& selection)
{
    return std::max(selection.m_nAnchor, selection.m_nCaret);
}

// When an auction selection has both a note and a heading seat, the note wins, because the heading
// is cleared before it is tested.
void NormalizeSelection(CTextSelection& selection)
{
    if (selection.m_nSection == kSectionAuction) {
        if (selection.m_nNote >= 0)
            selection.m_nHeadingSeat = -1;
        if (selection.m_nHeadingSeat >= 0)
            selection.m_nNote = -1;
    } else if (selection.m_nSection == kSectionPlay) {
        selection.m_nHeadingSeat = -1;
    } else {
        selection.m_nNote = -1;
        selection.m_nHeadingSeat = -1;
    }
    if (selection.m_nAnchor != selection.m_nCaret) {
        const int low = std::min(selection.m_nAnchor, selection.m_nCaret);
        const int high = std::max(selection.m_nAnchor, selection.m_nCaret);
        // With anchor 8 and caret 3, an origin of 5 stays, while 10 becomes 8.
        if (selection.m_nOrigin < low || selection.m_nOrigin > high)
            selection.m_nOrigin = selection.m_nAnchor;
    } else {
        selection.m_nOrigin = selection.m_nAnchor < 0 ? 0 : selection.m_nAnchor;
    }
}

int UpdateCardLegality(CCardSelection& card, const CQuorvelDoc* doc)
{
    const CPBNGame* game = doc ? doc->m_pCurGame : nullptr;
    const CPlayState* play = game ? game->GetPlayState() : nullptr;
    card.m_nPlayable = play && play->IsCardPlayable(card) ? 1 : 0;
    return card.m_nPlayable;
}

CPBNGame* CQuorvelDoc::FindOrAddBoard(int number, bool create, QChar sectionLetter, int* created)
{
    if (created)
        *created = 0;
    const bool withSection = !sectionLetter.isNull();
    for (const auto& game : m_games) {
        int value = 0;
        // The board's own text is read, so a "#" is not resolved and never matches, while an empty
        // Board value matches number 0.
        if (!ReadBoardNumber(game->GetTagValue(TAG_BOARD), value) || value != number)
            continue;
        // Without a section letter the first board with the number is taken, whatever its section.
        if (!withSection || game->GetTagValue(TAG_SECTION) == QString(sectionLetter))
            return game.get();
    }
    if (!create)
        return nullptr;
    if (created)
        *created = 1;
    return AddNumberedBoard(number, sectionLetter);
}

CPBNGame* CQuorvelDoc::AddNumberedBoard(int number, QChar sectionLetter)
{
    const bool withSection = !sectionLetter.isNull();
    auto game = std::make_unique<CPBNGame>();
    ParseGameFlags(*game, 4);
    if (number > 0) {
        // The standard cycle of 16 boards; 64-bit so that the largest
        // numbers cannot overflow.
        static const char* const vulnerable[4] = {"None", "NS", "EW", "All"};
        // Board 5 gives n = 4: dealer "NESW"[0], North, and vulnerable[(4 + 1) % 4], NS.
        const long long n = static_cast<long long>(number) - 1;
        game->SetTagValue(TAG_BOARD, QString::number(number), true);
        game->SetTagValue(TAG_DEALER, QString(QLatin1Char("NESW"[n % 4])), true);
        game->SetTagValue(TAG_VULNERABLE, QString::fromLatin1(vulnerable[(n + n / 4) % 4]), true);
    }
    if (withSection)
        game->SetTagValue(TAG_SECTION, QString(sectionLetter), true);
    m_games.push_back(std::move(game));
    // The list holds pointers, so the returned board stays in place when the list grows.
    return m_games.back().get();
}
