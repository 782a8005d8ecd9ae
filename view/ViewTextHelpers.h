#pragma once
// Small helpers the auction, play and section renderers share: where the
// current line of a block lies, whether an output draws in colour, the
// translated words, and the guards that give borrowed drawing state back
// however a renderer ends.

#include "model/PBNGame.h"
#include "model/Translate.h"
#include "view/DrawText.h"
#include "view/LayoutContext.h"

#include <QtCore/QString>

#include <algorithm>
#include <climits>
#include <cmath>

namespace ViewText {

// The process's phrase, with the built-in text standing in for an empty one.
inline QString Phrase(int i)
{
    QString phrase = CTranslate::GetTranslate().GetPhrase(i);
    return phrase.isEmpty() ? CTranslate::BuiltInPhrase(i) : phrase;
}

// The translated name of seat 0-3 (N, E, S, W); empty for any other seat.
inline QString SeatName(int seat)
{
    return seat >= 0 && seat <= 3 ? Phrase(CTranslate::PHRASE_NORTH + seat) : QString();
}

// The commentary of group 0-3 as GetGroupCommentary gives it, as a view of
// the stored text (valid while the board stays as it is): a long commentary
// is read without being copied.
inline QStringView GroupCommentaryView(const CPBNGame& game, int group)
{
    const CPBNTag* tag = game.GetTagRecord(game.FindCommentaryTag(group));
    return tag ? CommentaryView(tag->m_strCommentary.View(), tag->m_dwFlags) : QStringView();
}

// The board section's object of the current slot, null when the board's
// root has not made it.
inline CBVObject* SectionObject(CLayoutContext& layout, int section)
{
    CQuorvelViewTypes::CBoardData* data = layout.GetSlotData(layout.m_nCurrentSlot);
    if (!data || section >= data->m_root.GetChildCount())
        return nullptr;
    return &data->m_root.GetChild(section);
}

// The hit object of a call (play false) or a played card laid out at
// (x, y): what the cell routine of the auction and the play record makes.
inline void AddCellObject(CBVObject& parent, bool play, int token, int x, int y, CSize size)
{
    CBVObject& child = parent.AddChild();
    child.m_pszType = play ? "PlayCard" : "Call";
    child.m_nId = play ? CBVObject::ID_PLAY_CARD : CBVObject::ID_CALL;
    child.m_nItemIndex = token;
    child.MoveTo(x, y);
    child.SetSize(size.cx, size.cy);
    child.m_dwFlags |= CBVObject::BVF_HITTEST;
}

// The top of the drawing context's current line in a block that started at
// y on line startLine.
inline int LineTop(CDrawText& dc, int y, int startLine)
{
    const long long top = static_cast<long long>(y) + dc.GetLineY(dc.m_nLine) - dc.GetLineY(startLine);
    return static_cast<int>(std::clamp<long long>(top, INT_MIN / 2, INT_MAX / 2));
}

// A text layout's extra left offset for a block at device x: its distance
// from the layout's left edge in printer units (on the screen without the
// zoom).
inline int ExtraLeftOffset(CLayoutContext& layout, CDrawText& dc, int x)
{
    long long offset = static_cast<long long>(x) - layout.m_ptDeviceTopLeft.x;
    if (dc.m_nRenderKind == CDrawText::RENDER_SCREEN) {
        const double zoom = dc.GetZoom() > 0 ? dc.GetZoom() : 1.0;
        offset = std::llround(static_cast<double>(offset) / zoom);
    }
    offset = std::clamp<long long>(offset, 0, INT_MAX / 4);
    return dc.GetOutputDC() ? dc.OutputToReferenceX(static_cast<int>(offset)) : static_cast<int>(offset);
}

// The output state pushed for a block and popped however the block ends,
// with the baseline mode it found put back.
class CScopedOutput
{
public:
    CScopedOutput(CDrawText& dc, bool draw, bool baseline) : m_dc(dc)
    {
        m_dc.PushOutput(draw);
        m_bBaseline = m_dc.SetBaselineMode(baseline);
    }
    ~CScopedOutput()
    {
        m_dc.SetBaselineMode(m_bBaseline);
        m_dc.PopOutput();
    }
    CScopedOutput(const CScopedOutput&) = delete;
    CScopedOutput& operator=(const CScopedOutput&) = delete;

private:
    CDrawText& m_dc;
    bool m_bBaseline = false;
};

// Gives a drawing context's base font back when a block ends.
class CScopedFont
{
public:
    explicit CScopedFont(CDrawText& dc) : m_dc(dc), m_pSaved(dc.GetFontSpec()) {}
    ~CScopedFont()
    {
        if (m_dc.GetFontSpec() != m_pSaved)
            m_dc.SetFontSpec(m_pSaved);
    }
    CScopedFont(const CScopedFont&) = delete;
    CScopedFont& operator=(const CScopedFont&) = delete;

private:
    CDrawText& m_dc;
    CFontSpec* m_pSaved;
};

// Gives a value back when a block ends.
template <typename T>
class CScopedValue
{
public:
    CScopedValue(T& value, T temporary) : m_value(value), m_saved(value) { m_value = temporary; }
    ~CScopedValue() { m_value = m_saved; }
    CScopedValue(const CScopedValue&) = delete;
    CScopedValue& operator=(const CScopedValue&) = delete;

private:
    T& m_value;
    T m_saved;
};

// CPBNGame::IsPartialDeal of the board, from the layout's record when it
// holds the answer for this board as it is.
inline bool IsPartialDeal(CLayoutContext& layout, const CPBNGame& game)
{
    CLayoutContext::CPartialDeal& known = layout.m_partialDeal;
    const std::uint64_t epoch = CPBNGame::TagEpoch();
    if (known.m_pGame != &game || known.m_nEpoch != epoch || known.m_dwFlags != game.m_dwFlags) {
        known.m_bPartial = game.IsPartialDeal();
        known.m_pGame = &game;
        known.m_nEpoch = epoch;
        known.m_dwFlags = game.m_dwFlags;
    }
    return known.m_bPartial;
}

} // namespace ViewText
