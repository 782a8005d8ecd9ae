/*
 * Copies the document's live page settings into one of two saved records and supplies defaults for
 * the other. The layout kind alone picks the slot: SavePageLayoutState overwrites the slot of the
 * current kind, and SavePageLayouts calls it before filling the other slot if that is still empty.
 * GetSavedPageLayout then reads either record without changing the document.
 */
#include "document/PageLayout.h"

#include "document/PageLayoutCommands.h"
#include "document/QuorvelDoc.h"

#include <algorithm>
#include <memory>

namespace {

// The least hand-record margin.
constexpr int kMinHandRecordMargin = 250;

} // namespace

void CPageLayoutSettings::SetNormalDefaults()
{
    *this = CPageLayoutSettings();
    // The reset above also zeroes the gutter lines and landscape flag, so a reused record keeps
    // nothing from its earlier layout.
    m_nLeft = m_nTop = m_nRight = m_nBottom = 1000;
    m_nKind = LAYOUT_ONE;
    m_nGutterWidth = 500;
    m_nGutterHeight = 500;
}

void CPageLayoutSettings::SetHandRecordDefaults(int gutterWidth, int gutterHeight, int unprintableLeft,
                                                int unprintableTop, int unprintableRight, int unprintableBottom)
{
    *this = CPageLayoutSettings();
    // The larger value wins on each side: an unprintable margin of 180 gives 250, while 300 stays
    // 300.
    m_nLeft = std::max(unprintableLeft, kMinHandRecordMargin);
    m_nTop = std::max(unprintableTop, kMinHandRecordMargin);
    m_nRight = std::max(unprintableRight, kMinHandRecordMargin);
    m_nBottom = std::max(unprintableBottom, kMinHandRecordMargin);
    m_nKind = LAYOUT_HAND_RECORD;
    m_nGutterWidth = gutterWidth;
    m_nGutterHeight = gutterHeight;
    m_bGutterH = 1;
    m_bGutterV = 1;
}

int NormalizeLayoutKind(int kind)
{
    switch (kind) {
    case LAYOUT_ONE:
    case LAYOUT_TWO:
    case LAYOUT_FOUR:
    case 8:
    case 9:
    case 10:
    case 11:
    case LAYOUT_HAND_RECORD:
    case LAYOUT_TWO_UP:
    case LAYOUT_CURTAIN_CARD:
        return kind;
    default:
        return LAYOUT_ONE;
    }
}

int CQuorvelDoc::GetPageLayoutSlot() const
{
    // Kinds other than 18 share one slot, so saving kind 4 after kind 2 replaces the earlier
    // record.
    return m_nLayoutKind == LAYOUT_HAND_RECORD ? LAYOUT_SLOT_HAND_RECORD : LAYOUT_SLOT_NORMAL;
}

CPageLayoutSettings& CQuorvelDoc::SavePageLayoutState()
{
    // Held by reference so that a record made here stays in m_pLayouts; later saves reuse it.
    std::unique_ptr<CPageLayoutSettings>& slot = m_pLayouts[std::size_t(GetPageLayoutSlot())];
    if (!slot)
        slot = std::make_unique<CPageLayoutSettings>();
    CPageLayoutSettings& layout = *slot;
    layout.m_nLeft = m_rcMargins.left;
    layout.m_nTop = m_rcMargins.top;
    layout.m_nRight = m_rcMargins.right;
    layout.m_nBottom = m_rcMargins.bottom;
    layout.m_nKind = m_nLayoutKind;
    layout.m_nGutterWidth = m_nGutterWidth;
    layout.m_nGutterHeight = m_nGutterHeight;
    // Option bits are reduced to 0 or 1, which keeps the memberwise comparison of records
    // independent of bit positions.
    layout.m_bGutterH = (m_dwOptions & QVO_GUTTERH) ? 1 : 0;
    layout.m_bGutterV = (m_dwOptions & QVO_GUTTERV) ? 1 : 0;
    layout.m_bLandscape = (m_dwOptions & QVO_LANDSCAPE) ? 1 : 0;
    return layout;
}

void CQuorvelDoc::SavePageLayouts()
{
    SavePageLayoutState();
    auto& normal = m_pLayouts[LAYOUT_SLOT_NORMAL];
    auto& handRecord = m_pLayouts[LAYOUT_SLOT_HAND_RECORD];
    // Only the inactive slot can still be null here; one already saved is left untouched.
    if (m_nLayoutKind == LAYOUT_HAND_RECORD) {
        if (!normal) {
            normal = std::make_unique<CPageLayoutSettings>();
            normal->SetNormalDefaults();
        }
    } else if (!handRecord) {
        // A hand-record layout starts from the printer's unprintable margins.
        const CInchRect unprintable = GetUnprintableMargins(PrinterHost().GetPrinterMetrics());
        // The gutters are copied from the live layout, not from fixed defaults.
        handRecord = std::make_unique<CPageLayoutSettings>();
        handRecord->SetHandRecordDefaults(m_nGutterWidth, m_nGutterHeight, unprintable.left, unprintable.top,
                                          unprintable.right, unprintable.bottom);
    }
}

const CPageLayoutSettings* CQuorvelDoc::GetSavedPageLayout(int slot) const
{
    if (slot < 0 || slot >= LAYOUT_SLOT_COUNT)
        return nullptr;
    // Null also when the slot has not been filled yet; the document keeps ownership.
    return m_pLayouts[std::size_t(slot)].get();
}
