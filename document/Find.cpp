// Edit > Find: the text matcher and the search over the boards' texts.

#include "document/QuorvelDoc.h"

#include "model/TextHelpers.h"
#include "model/TextLayout.h"
#include "platform/Profile.h"

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber();
}

bool MatchesAt(QStringView pattern, QStringView text, qsizetype i, int flags)
{
    const Qt::CaseSensitivity cs = (flags & FIND_MATCH_CASE) ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return text.mid(i, pattern.size()).compare(pattern, cs) == 0;
}

// The section's show bit in the board's display flags; 0 for sections that
// are always shown.
std::uint32_t SectionShowBit(int section)
{
    switch (section) {
    case SECTION_EVENT_COMMENTARY: return QVF_SHOW_EVENT_COMMENTARY;
    case SECTION_DIAGRAM_COMMENTARY: return QVF_SHOW_DIAGRAM_COMMENTARY;
    case SECTION_AUCTION: return QVF_SHOW_AUCTION;
    case SECTION_AUCTION_COMMENTARY: return QVF_SHOW_AUCTION_COMMENTARY;
    case SECTION_PLAY: return QVF_SHOW_PLAY;
    case SECTION_FINAL_COMMENTARY: return QVF_SHOW_FINAL_COMMENTARY;
    default: return 0;
    }
}

// The board's texts in the order the board shows them, each once, the Event
// first when it has a value. The board's list puts the text being edited (in
// the window the caret always stands in one) first, in the Event's place:
// find visits every text once per round, whichever holds the caret.
void DisplayOrderLayouts(CPBNGame& game, std::vector<CTextLayout*>& layouts)
{
    game.GetTextLayouts(layouts, false);
    CTextLayout* event = &game.EventLayout();
    if (!game.GetTagValue(TAG_EVENT).isEmpty() && std::find(layouts.begin(), layouts.end(), event) == layouts.end())
        layouts.push_back(event);
    // By section; in the Auction section the player names (W, N, E, S, as
    // the columns go) before the notes, the notes in their order.
    auto place = [](const CTextLayout* layout) {
        const bool note = layout->m_nNote >= 0;
        return std::make_tuple(layout->m_nKind, note ? 1 : 0, note ? layout->m_nNote : (layout->m_nSeat + 1) % 4);
    };
    std::stable_sort(layouts.begin(), layouts.end(),
                     [&](const CTextLayout* a, const CTextLayout* b) { return place(a) < place(b); });
}

} // namespace

int FindTextMatch(QStringView pattern, QStringView text, int start, int flags)
{
    const qsizetype length = pattern.size();
    if (length == 0 || length > text.size())
        return -1;
    const qsizetype last = text.size() - length;   // D: the last position a match may start at
    const bool wholeWord = (flags & FIND_WHOLE_WORD) != 0;
    auto accept = [&](qsizetype i) {
        if (!MatchesAt(pattern, text, i, flags))
            return false;
        if (!wholeWord)
            return true;
        if (i > 0 && IsWordChar(text[i - 1]))
            return false;
        return i >= last || !IsWordChar(text[i + length]);
    };
    if (flags & FIND_DOWN) {
        for (qsizetype i = std::max<qsizetype>(start, 0); i <= last; ++i) {
            if (accept(i))
                return static_cast<int>(i);
        }
    } else {
        // A caret beyond the last possible start (the end-of-text caret) starts
        // the search at the last position that can hold a whole match.
        const qsizetype from = std::min<qsizetype>(start, last + 1);
        for (qsizetype i = from - 1; i >= 0; --i) {
            if (accept(i))
                return static_cast<int>(i);
        }
    }
    return -1;
}

QString CQuorvelDoc::GetLayoutPlainText(CTextLayout& layout, int boardIndex)
{
    const CPBNGame* game = GetGame(boardIndex);
    if (!game)
        return QString();
    QString text = ViewHost().GetLayoutPlainText(*this, layout, boardIndex);
    if (!text.isNull())
        return text;
    if (layout.m_nKind == SECTION_EVENT) {
        text = GetTagValue(TAG_EVENT, boardIndex);
    } else if (layout.m_nKind == SECTION_AUCTION && layout.m_nSeat >= 0) {
        static constexpr int kPlayerTags[4] = {TAG_NORTH, TAG_EAST, TAG_SOUTH, TAG_WEST};
        if (layout.m_nSeat < 4)
            text = GetTagValue(kPlayerTags[layout.m_nSeat], boardIndex);
    } else {
        CTextSelection where;
        where.m_nSection = layout.m_nKind;
        where.m_nNote = layout.m_nNote;
        where.m_nHeadingSeat = layout.m_nSeat;
        text = game->GetSelectionText(where);
    }
    // Notes keep their line breaks as backslash n, commentary as CR LF; the
    // reader sees one line break either way.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return SuitEscapesToSymbols(text);
}

bool CQuorvelDoc::FindText(bool reverse)
{
    FrameHost().HideBalloon();
    const int count = GetGameCount();
    if (count == 0 || m_nCurGame < 0 || m_nCurGame >= count || m_strFindString.isEmpty())
        return false;
    int flags = m_nFindFlags;
    if (reverse)
        flags ^= FIND_DOWN;
    const bool forward = (flags & FIND_DOWN) != 0;
    const QString pattern = SuitEscapesToSymbols(m_strFindString);
    if (pattern.isEmpty())
        return false;
    auto searched = [](const CTextLayout* layout) {
        const int section = layout->m_nKind;
        return section != SECTION_DIAGRAM && section != SECTION_RESULTS && section >= 0
            && section <= SECTION_FINAL_COMMENTARY;
    };
    auto notFound = [this] {
        FrameHost().ShowFrameMessage(QStringLiteral("Not found: \"%1\"").arg(m_strFindString), 2);
        return false;
    };

    const int startBoard = m_nCurGame;
    const CTextSelection start = m_selection;
    const CTextLayout* startLayout = nullptr;
    int passes = 0;
    int b = startBoard;
    // The start board is visited at most twice and every other board once;
    // the bound holds whatever the layouts look like.
    for (int visit = 0; visit <= count + 1; ++visit) {
        if (visit > 0 && b != m_nCurGame) {
            if (b == startBoard)
                SetCurrentBoard(b, static_cast<int>(0x80000000u) | SCB_SELECT, 0, &start);
            else
                SetCurrentBoard(b, static_cast<int>(0x80000000u) | SCB_SELECT);
        }
        CPBNGame* game = m_games[static_cast<std::size_t>(b)].get();
        std::vector<CTextLayout*> layouts;
        DisplayOrderLayouts(*game, layouts);
        if (!forward)
            std::reverse(layouts.begin(), layouts.end());
        for (CTextLayout* layout : layouts) {
            if (!searched(layout))
                continue;
            if (visit == 0 && !startLayout) {
                if (layout->m_nKind != start.m_nSection || layout->m_nNote != start.m_nNote
                    || layout->m_nSeat != start.m_nHeadingSeat)
                    continue;
                startLayout = layout;
            }
            const bool atStart = b == startBoard && layout == startLayout;
            const std::uint32_t showBit = SectionShowBit(layout->m_nKind);
            // The player names head the auction: a board without calls
            // draws none, so a match there could not be shown.
            const bool undrawn = layout->m_nKind == SECTION_AUCTION && layout->m_nSeat >= 0
                && game->GetTokenCount(TAG_AUCTION) <= 0;
            const bool hidden = undrawn
                || (showBit != 0 && !(game->m_dwFlags & showBit) && !(m_nFindFlagsQV & 0x1));
            if (!hidden) {
                const QString text = GetLayoutPlainText(*layout, b);
                int from = forward ? 0 : static_cast<int>(text.size());
                // The first time through, the start layout is searched from
                // the selection on; coming back after the wrap, whole.
                if (atStart && visit == 0)
                    from = forward ? start.m_nCaret : start.m_nAnchor;
                const int m = FindTextMatch(pattern, text, from, flags);
                if (m >= 0) {
                    CTextSelection next = start;
                    next.m_nAnchor = m;
                    next.m_nCaret = m + static_cast<int>(pattern.size());
                    next.m_nOrigin = m;
                    next.m_nSection = layout->m_nKind;
                    next.m_nNote = layout->m_nNote;
                    next.m_nHeadingSeat = layout->m_nSeat;
                    SetSelection(next);
                    ViewHost().SelectText(next);
                    return true;
                }
            }
            // The start layout ends the search the second time it comes up
            // empty, also when it is hidden and so never searched.
            if (atStart && ++passes > 1)
                return notFound();
        }
        if (visit == 0 && !startLayout) {
            // The selection was in a layout the search skips: the board's last
            // searched layout stands in for it, already searched once.
            for (CTextLayout* layout : layouts) {
                if (searched(layout))
                    startLayout = layout;
            }
            passes = 1;
        }
        b = forward ? (b + 1) % count : (b + count - 1) % count;
    }
    return notFound();
}

void CQuorvelDoc::OnEditFind()
{
    CCmdUI state(ID_EDIT_FIND);
    OnUpdateEditFind(state);
    if (state.m_bEnabled)
        FrameHost().ShowFindDialog(m_strFindString, m_nFindFlags, m_nFindFlagsQV);
}

void CQuorvelDoc::OnFindReplace(const CFindRequest& request)
{
    // A closing dialog is forgotten by its owner; nothing to search then.
    if (!FrameHost().HasFindDialog() || request.m_bTerminating || !request.m_bFindNext)
        return;
    m_strFindString = request.m_strFindWhat;
    CProfile::WriteString(QStringLiteral("FindDialog"), QStringLiteral("FindString"), m_strFindString);
    m_nFindFlags = request.m_nFlags & 0x7;
    CProfile::WriteInt(QStringLiteral("FindDialog"), QStringLiteral("FindFlags"), m_nFindFlags);
    m_nFindFlagsQV = request.m_nFlagsQV;
    CProfile::WriteInt(QStringLiteral("FindDialog"), QStringLiteral("FindFlagsQV"), m_nFindFlagsQV);
    // Find Next is only for a document that can show a match.
    CCmdUI state(ID_FIND_NEXT);
    OnUpdateFindNext(state);
    if (state.m_bEnabled)
        FindText(false);
    FrameHost().SelectFindText();
}

void CQuorvelDoc::OnUpdateEditFind(CCmdUI& cmdUI)
{
    cmdUI.Enable(g_pDoc == this && m_nCurGame >= 0 && m_nLayoutKind != LAYOUT_HAND_RECORD);
}

void CQuorvelDoc::OnUpdateFindNext(CCmdUI& cmdUI)
{
    OnUpdateEditFind(cmdUI);
    if (m_strFindString.isEmpty())
        cmdUI.Enable(false);
}

QString CQuorvelDoc::GetAllCommentsText() const
{
    QString text;
    if (!m_pCurGame)
        return text;
    for (int i = TAG_COMMENT; i < TAG_KNOWN_COUNT; ++i) {
        const QString commentary = m_pCurGame->GetCommentary(i);
        if (commentary.isEmpty())
            continue;
        const QString name = i < 0 ? QString() : QString::fromLatin1(g_pbnTagNames[i]);
        text += QStringLiteral("---------- Comment %1: %2 ------------------------------\r\n")
                    .arg(QString::number(i), name);
        text += commentary;
        text += QStringLiteral("\r\n");
    }
    return text;
}

void CQuorvelDoc::OnAllComments()
{
    CCmdUI state(ID_ALL_COMMENTS);
    OnUpdateHasCurrentBoard(state);
    if (state.m_bEnabled)
        DialogHost().ShowTextDialog(QStringLiteral("All Comments"), GetAllCommentsText());
}

void CQuorvelDoc::OnIndexByPosition()
{
    const int on = CProfile::GetInt(QStringLiteral("Debug"), QStringLiteral("IndexByPosition"), 0);
    CProfile::WriteInt(QStringLiteral("Debug"), QStringLiteral("IndexByPosition"), on ? 0 : 1);
    RefillBoardCombo();
}

void CQuorvelDoc::OnUpdateIndexByPosition(CCmdUI& cmdUI)
{
    cmdUI.Enable();
    cmdUI.SetCheck(CProfile::GetInt(QStringLiteral("Debug"), QStringLiteral("IndexByPosition"), 0) != 0 ? 1 : 0);
}
