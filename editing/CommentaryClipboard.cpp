// Cut, Copy and Paste of commentary text: the selected range rendered in
// each text format (private markup, RTF, HTML, plain Unicode), boards pasted
// through the document; and the spelling of a board or a page checked again.

#include "editing/EditingView.h"

#include "document/AppServices.h"
#include "document/CmdUI.h"
#include "document/DataSource.h"
#include "document/FontSpec.h"
#include "document/InsertBoards.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "model/TextHelpers.h"
#include "publish/HtmlFragment.h"
#include "publish/HtmlText.h"
#include "view/TextLayoutState.h"

#include <QtCore/QMimeData>

#include <algorithm>

namespace {

// Copy stores the selection under these MIME names. Paste text is enabled by the private or the
// plain one; RTF or HTML alone does not enable it.
const QString kPrivateFormat = QStringLiteral("text/x-qvtext");
const QString kRtfFormat = QStringLiteral("text/rtf");
const QString kHtmlFormat = QStringLiteral("text/html");
const QString kPlainFormat = QStringLiteral("text/plain");

} // namespace

// Equal anchor and caret are a bare caret with nothing selected, so the command stays disabled
// then.
void CEditingView::OnUpdateEditCopy(CCmdUI& cmdUI)
{
    const CTextSelection& selection = GetDocument().m_selection;
    cmdUI.Enable(CanEditSection() && GetDocument().m_pCurGame && selection.m_nAnchor != selection.m_nCaret);
}

bool CEditingView::RenderSelection(const QString& format, QByteArray& bytes)
{
    if (!CanEditSection())
        return false;
    const CTextSelection& selection = GetDocument().m_selection;
    CTextLayout* layout = EditedLayout();
    if (!layout || selection.m_nAnchor == selection.m_nCaret)
        return false;
    const CTextLayoutState& state = CTextLayoutState::Of(*layout);
    // Anchor and caret can stand in either order, so min and max sort them, and the clamp keeps
    // both inside the array. With 10 entries last is 9, and anchor 12 with caret 4 gives lo 4 and
    // hi 9. An empty array makes last -1; max(last, 0) keeps the upper bound from falling below
    // the lower one, which std::clamp does not allow.
    const int last = static_cast<int>(state.m_chars.size()) - 1;
    const int lo = std::clamp(std::min(selection.m_nAnchor, selection.m_nCaret), 0, std::max(last, 0));
    const int hi = std::clamp(std::max(selection.m_nAnchor, selection.m_nCaret), 0, std::max(last, 0));
    if (lo >= hi)
        return false;
    return RenderTextData(state, lo, hi, format, bytes);
}

// Only HTML is built here, from data read as UTF-8, and an empty page is a failure. Data for
// another format is passed on unchanged and succeeds even when empty.
bool CEditingView::RenderSelectionData(const QByteArray& data, const QString& format, QByteArray& bytes)
{
    if (format == kHtmlFormat) {
        CHtmlFragment fragment;
        fragment.WriteHeader(*this);
        CHtmlText(*this).WriteHtmlText(fragment, QString::fromUtf8(data), CFontSpec::SLOT_COMMENTARY,
                                       HTT_PARAGRAPHS | HTT_LEFT);
        // The start and end offsets count bytes of this same array. A start of 100 and an end of
        // 350 cut out 250 bytes and drop the clipboard header before them.
        const QByteArray page = fragment.GetData();
        // The page itself, as Linux programs read text/html.
        bytes = page.mid(fragment.GetStartHTML(), fragment.GetEndHTML() - fragment.GetStartHTML());
        return !bytes.isEmpty();
    }
    bytes = data;
    return true;
}

// Each format is rendered on its own, and one that fails is left out. The clipboard is replaced
// only when at least one format was made, so a failed copy keeps its former contents. OnEditCut
// deletes only on true.
bool CEditingView::OnEditCopy()
{
    if (!CanEditSection())
        return false;
    auto source = std::make_unique<CQVDataSource>();
    bool any = false;
    for (const QString& format : {kPrivateFormat, kRtfFormat, kHtmlFormat, kPlainFormat}) {
        QByteArray bytes;
        if (RenderSelection(format, bytes)) {
            source->CacheData(format, bytes);
            any = true;
        }
    }
    if (!any)
        return false;
    CAppServices::Current().SetClipboardData(std::move(source));
    return true;
}

void CEditingView::OnEditCut(const QString& label)
{
    // What did not reach the clipboard is not deleted.
    if (OnEditCopy())
        OnEditDelete(label);
}

void CEditingView::OnUpdateEditPaste(CCmdUI& cmdUI)
{
    // From the formats the clipboard offered when it last changed: the
    // command's state is asked after every input, and another program's
    // clipboard would be asked over the X server each time.
    CAppServices& services = CAppServices::Current();
    bool enable = false;
    if (CanEditSection())
        enable = services.ClipboardHasFormat(kPrivateFormat) || services.ClipboardHasFormat(kPlainFormat);
    // Boards are pasted into the document, not the text, so this is asked even when no commentary
    // can be edited.
    if (!enable)
        enable = services.ClipboardOffersBoards();
    cmdUI.Enable(enable);
}

void CEditingView::OnEditPaste()
{
    CQuorvelDoc& doc = GetDocument();
    const QMimeData* data = CAppServices::Current().GetClipboardData();
    if (!data)
        return;
    // Boards win when the data offers both boards and text; the text is then not looked at.
    if (DataOffersBoards(*data)) {
        doc.InsertBoards(doc.m_nCurGame, data, QStringList(), QStringLiteral("Board Paste"));
        return;
    }
    const QString text = GetClipboardText(*data);
    if (!text.isEmpty())
        ApplyTextEdit(EDIT_PASTE, text, QStringLiteral("Edit Paste"), 0);
}

// ---- Spelling ----

void CEditingView::RecheckGameSpelling(CPBNGame* game)
{
    CQuorvelDoc& doc = GetDocument();
    // Null stands for the current board.
    if (!game)
        game = doc.m_pCurGame;
    if (!game)
        return;
    std::vector<CTextLayout*> layouts;
    game->GetTextLayouts(layouts, true);
    for (CTextLayout* layout : layouts) {
        if (!layout || layout->m_strText.isEmpty())
            continue;
        CTextLayoutState& state = CTextLayoutState::Of(*layout);
        state.SpellCheckAll();
        // The answer about the height is dropped here, and repainting is left to the caller.
        bool heightChanged = false;
        RelayoutTextBlock(*layout, heightChanged);
    }
}

void CEditingView::RecheckPageSpelling()
{
    CQuorvelDoc& doc = GetDocument();
    CLayoutContext& screen = GetScreenLayout();
    for (int slot = 0; slot < screen.GetSlotCount(); ++slot) {
        const int board = screen.GetSlotBoard(slot);
        // A slot without a board passes null, which RecheckGameSpelling takes as the current
        // board.
        RecheckGameSpelling(board >= 0 ? doc.GetGame(board) : nullptr);
    }
    // Status and repaint come once, after the last slot, as the recheck of a board does neither.
    UpdateSpellingStatus();
    GetWindow().Invalidate();
}
