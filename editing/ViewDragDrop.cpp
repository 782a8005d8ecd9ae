// The board view as a drag source and a drop target: commentary text dragged
// out of its selection, a card dragged out of a hand, and boards, files,
// text and cards dropped onto the page, with the drop caret that shows where
// dropped text goes.

#include "editing/EditingView.h"

#include "document/DataSource.h"
#include "document/FontSpec.h"
#include "document/InsertBoards.h"
#include "document/QuorvelDoc.h"
#include "document/Selection.h"
#include "model/Cards.h"
#include "model/PBNGame.h"
#include "model/TextStore.h"
#include "view/BVObject.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/TextLayoutState.h"
#include "widgets/CommandIcons.h"
#include "widgets/DialogRunner.h"
#include "widgets/DropMenu.h"

#include <QtCore/QMimeData>
#include <QtCore/QPointer>
#include <QtCore/QtEndian>
#include <QtGui/QColor>
#include <QtGui/QCursor>
#include <QtGui/QDrag>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QPalette>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <memory>

namespace {

const QString kPrivateFormat = QStringLiteral("text/x-qvtext");
const QString kRtfFormat = QStringLiteral("text/rtf");
const QString kHtmlFormat = QStringLiteral("text/html");
const QString kPlainFormat = QStringLiteral("text/plain");

bool OffersPbn(const QMimeData& data)
{
    return data.hasFormat(QString::fromUtf16(kPbnMimeType));
}

bool OffersFiles(const QMimeData& data)
{
    return !DroppedFilesOfData(data).isEmpty();
}

bool OffersText(const QMimeData& data)
{
    return data.hasFormat(kPrivateFormat) || data.hasFormat(kPlainFormat);
}

bool OffersCard(const QMimeData& data)
{
    return data.hasFormat(QLatin1String(kCardMimeType));
}

// The kinds a card may be played over: the play record, the results, the
// final commentary and a played card.
bool IsPlayKind(int kind)
{
    return kind == CBVObject::ID_PLAY || kind == CBVObject::ID_RESULTS || kind == SECTION_FINAL_COMMENTARY
        || kind == CBVObject::ID_PLAY_CARD;
}

// Move unless Ctrl asks for a copy; an effect the source does not allow
// gives way to the other one.
int KeyedEffect(Qt::KeyboardModifiers modifiers, int allowed)
{
    const int wanted = (modifiers & Qt::ControlModifier) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    if (allowed & wanted)
        return wanted;
    const int other = wanted == DROPEFFECT_MOVE ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    return allowed & other;
}

CRect ToRect(const CCardRect& r)
{
    return CRect{r.left, r.top, r.right, r.bottom};
}

// Activates the window that holds the view, as a drag entering it or a
// drop into it does: the user works in it now. Brought to the front when
// asked (a minimized window is shown again first). Moving the keyboard
// focus alone would leave another program's window active over it.
void ActivateWindowOf(QWidget* widget, bool toFront)
{
    QWidget* window = widget ? widget->window() : nullptr;
    if (!window)
        return;
    if (toFront) {
        if (window->isMinimized())
            window->showNormal();
        window->raise();
    }
    window->activateWindow();
}

} // namespace

// ---- Drag sources ----

bool CEditingView::DragText(const CHitInfo& hit)
{
    const CTextSelection& selection = GetDocument().m_selection;
    if (!CanEditSection() || selection.m_nAnchor == selection.m_nCaret)
        return false;
    auto source = std::make_unique<CQVDataSource>();
    for (const QString& format : {kPrivateFormat, kRtfFormat, kHtmlFormat, kPlainFormat})
        source->DelayRenderData(format);
    // The formats are rendered when a target asks for them, from the
    // selection as it stands while the drag lasts; once it is over nothing
    // more is handed out (the text may be gone by then).
    auto live = std::make_shared<bool>(true);
    source->SetRenderer([this, live](const QString& format, QByteArray& bytes) {
        return *live && RenderSelection(format, bytes);
    });

    m_nDragState = hit.m_nKind;
    m_nDragSlot = hit.m_nSlot;
    m_viewFlags &= ~std::uint32_t(VF_DROPPED_HERE);

    // The drag belongs to Qt once it ran: another program may ask for the
    // data after the drop, until it says it is done, and Qt lets the drag
    // go then.
    auto* drag = new QDrag(this);
    QPointer<CQVDataSource> data = source.get();
    drag->setMimeData(source.release());
    const Qt::DropAction action = RunDrag(*drag, Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    const int effect = EffectOfAction(action);
    const bool droppedHere = (m_viewFlags & VF_DROPPED_HERE) != 0;
    // Another program may ask for the data after its drop: it gets the text
    // as it was dragged, whatever happens to the selection from now on.
    if (data && effect != DROPEFFECT_NONE && !droppedHere)
        data->RenderAll();
    *live = false;

    // Moved into another program: the text leaves its commentary, as one
    // undo step. A move within this view already did it all.
    m_nDragState = HIT_NOTHING;
    m_nDragSlot = -1;
    if (effect == DROPEFFECT_MOVE && !droppedHere) {
        const CTextSelection now = GetDocument().m_selection;
        if (now.m_nAnchor != now.m_nCaret) {
            ApplyTextEdit(EDIT_DELETE, QString(), QStringLiteral("Move text"), 0);
            m_nLastTypingPos = -1;
        }
    }
    return effect != DROPEFFECT_NONE;
}

bool CEditingView::DragCard(int x, int y)
{
    CQuorvelDoc& doc = GetDocument();
    CCardSelection card;
    if (!doc.m_pCurGame || !CardHitTest(&card, x, y))
        return false;
    UpdateCardLegality(card, &doc);
    HideHoverPopup();
    m_draggedCard = card;
    m_bDragCardValid = true;
    m_dropCard.Clear();
    m_bDropCardValid = false;
    InvalidateCardRect(m_draggedCard);

    QByteArray code(4, '\0');
    qToLittleEndian<qint32>(card.m_nCard, code.data());
    auto source = std::make_unique<CQVDataSource>();
    source->CacheData(QLatin1String(kCardMimeType), code);
    auto* drag = new QDrag(this);     // Qt's once it ran, as for text
    m_pCardDragData = source.get();
    drag->setMimeData(source.release());
    LoadDragCursors(*drag);
    const Qt::DropAction action = RunDrag(*drag, Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    m_pCardDragData = nullptr;

    if (m_bDragCardValid)
        InvalidateCardRect(m_draggedCard);
    if (m_bDropCardValid)
        InvalidateCardRect(m_dropCard);
    m_bDragCardValid = false;
    m_bDropCardValid = false;
    m_draggedCard.Clear();
    m_dropCard.Clear();
    return EffectOfAction(action) != DROPEFFECT_NONE;
}

QSize CEditingView::DrawDraggedCard(QPainter* painter, const QColor& background)
{
    if (!m_bDragCardValid)
        return {};
    const QString text = CardCodeToString(m_draggedCard.m_nCard);
    if (text.isEmpty())
        return {};
    // The card as the play record writes one: suit symbol and rank in the
    // diagram's font (the hand record's on its layout), at the origin. The
    // picture is in screen pixels: the context measures on the screen too
    // (a page context measures in printer units), and draws through the
    // painter when there is one.
    CQuorvelDoc& doc = GetDocument();
    CDrawText dc;
    dc.m_nRenderKind = CDrawText::RENDER_SCREEN;
    if (painter)
        dc.SetOutputDC(CQVDC::ForPainter(*painter, m_nScreenDpiX, m_nScreenDpiY).release(), true);
    else
        dc.SetOutputDC(CQVDC::ForMeasuring(m_nScreenDpiX, m_nScreenDpiY).release(), true);
    dc.SetReferenceDC(CQVDC::ForMeasuring(m_nScreenDpiX, m_nScreenDpiY));
    dc.SetPipFont(&doc.m_pipFont);
    dc.SetZoom(m_nZoom / 100.0);
    dc.SetFontSpec(&doc.m_fonts[static_cast<std::size_t>(GetTextBlockFontSlot(CFontSpec::SLOT_DIAGRAM, SECTION_DIAGRAM))]);
    // The card's line starts at the picture's top-left corner.
    dc.SetBaselineMode(true);
    dc.UpdateMetrics();
    dc.MoveTo(0, 0);
    CSize size;
    LayoutCardText(size, false, dc, text, -1);
    const QSize result(std::max(size.cx, 1), std::max(size.cy, 1));
    if (painter) {
        painter->fillRect(QRect(QPoint(0, 0), result), background);
        dc.MoveTo(0, 0);
        LayoutCardText(size, true, dc, text, -1);
    }
    dc.ReleaseDCs();
    return result;
}

void CEditingView::LoadDragCursors(QDrag& drag)
{
    // The desktop's drag cursors alone, without the card, when the
    // program's own cursors are switched off.
    if (!UseCustomDragCursors())
        return;
    const QSize size = DrawDraggedCard(nullptr, QColor());
    if (size.isEmpty())
        return;
    QPixmap picture(size + QSize(2, 2));
    picture.fill(Qt::black);
    {
        QPainter painter(&picture);
        painter.translate(1, 1);
        DrawDraggedCard(&painter, QGuiApplication::palette().color(QPalette::Base));
    }
    drag.setPixmap(picture);
    drag.setHotSpot(QPoint(picture.width() / 2, picture.height() / 2));
}

// ---- Drop target ----

int CEditingView::GetDropEffects(const QMimeData* data, int defaultEffect) const
{
    if (!data)
        return DROPEFFECT_NONE;
    if (OffersText(*data))
        return DROPEFFECT_COPY | DROPEFFECT_MOVE;
    if (OffersFiles(*data))
        return DROPEFFECT_COPY;
    if (OffersCard(*data))
        return defaultEffect;
    return DROPEFFECT_NONE;
}

int CEditingView::OnDragEnter(const QMimeData* data, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                              const QPoint& point, int allowedEffects)
{
    ActivateWindowOf(m_pWidget, false);
    GetWindow().SetFocus();
    m_enterButtons = buttons;
    return OnDragOver(data, modifiers, point, allowedEffects);
}

bool CEditingView::TextDropTarget(const QPoint& point, int& kind, int& slot, int& index)
{
    CHitInfo hit;
    kind = HitTest(hit, point.x(), point.y());
    slot = hit.m_nSlot;
    // Only where the text could be typed in.
    if (!IsCommentaryKind(kind) || slot < 0 || !CanEditText(kind, GetSlotGame(slot)))
        return false;
    const CPoint scroll = GetWindow().GetScrollPosition();
    bool pastEnd = false;
    return CharAtPagePoint(kind, slot, point + QPoint(scroll.x, scroll.y), index, pastEnd);
}

int CEditingView::OnDragOver(const QMimeData* data, Qt::KeyboardModifiers modifiers, const QPoint& point,
                             int allowedEffects)
{
    m_bDragOver = true;
    m_ptDragOver = point;
    AutoScrollAtEdge(point.x(), point.y());
    int effect = DROPEFFECT_NONE;
    if (!data) {
        DrawDropCaret(false);
    } else if (OffersPbn(*data) || OffersFiles(*data)) {
        CHitInfo hit;
        HitTest(hit, point.x(), point.y());
        DrawDropCaret(false);
        if (hit.m_nSlot >= 0 && GetScreenLayout().GetSlotBoard(hit.m_nSlot) >= 0)
            effect = OffersPbn(*data) ? KeyedEffect(modifiers, allowedEffects) : allowedEffects & DROPEFFECT_COPY;
    } else if (OffersText(*data)) {
        int kind = 0;
        int slot = -1;
        int index = 0;
        bool refused = !TextDropTarget(point, kind, slot, index);
        if (!refused && m_nDragState != HIT_NOTHING && kind == m_nDragState && slot == m_nDragSlot) {
            // Text dropped back inside the range being dragged goes nowhere.
            const CTextSelection& selection = GetDocument().m_selection;
            refused = index >= std::min(selection.m_nAnchor, selection.m_nCaret)
                && index < std::max(selection.m_nAnchor, selection.m_nCaret);
        }
        CTextLayout* layout = refused ? nullptr : GetCommentary(kind, slot);
        CPoint origin;
        if (!layout || !GetTextOrigin(*layout, origin)) {
            DrawDropCaret(false);
        } else {
            const CTextLayoutState::CCharRect r = CTextLayoutState::Of(*layout).GetCharRect(index);
            // A caret at the left edge stays clear of the text's border.
            const int left = r.left == 0 ? 1 : r.left;
            const CRect caret{origin.x + left, origin.y + r.top, origin.x + left + 1, origin.y + r.bottom};
            if (!(caret == m_rcDropCaret) || !(m_viewFlags & VF_DROP_CARET)) {
                DrawDropCaret(false);
                m_rcDropCaret = caret;
                DrawDropCaret(true);
            }
            effect = KeyedEffect(modifiers, allowedEffects);
        }
    } else if (OffersCard(*data) && data == m_pCardDragData && m_bDragCardValid) {
        CHitInfo hit;
        const int kind = HitTest(hit, point.x(), point.y());
        const CPoint scroll = GetWindow().GetScrollPosition();
        const QPoint page = point + QPoint(scroll.x, scroll.y);
        CCardSelection target;
        bool found = hit.m_nSlot == m_nCurrentSlot && CardHitTest(&target, page.x(), page.y());
        if (found && target.m_nSeat == m_draggedCard.m_nSeat)
            found = false;
        if (found && IsNextToPlayShown(nullptr))
            found = false;
        SetDropTargetCard(found ? &target : nullptr);
        DrawDropCaret(false);
        if (found)
            effect = allowedEffects & DROPEFFECT_MOVE;
        else if (m_draggedCard.m_nPlayable == 1 && IsPlayKind(kind))
            effect = allowedEffects & DROPEFFECT_COPY;
    } else {
        DrawDropCaret(false);
    }
    m_nLastDragEffect = effect;
    return effect;
}

void CEditingView::OnDragLeave()
{
    DrawDropCaret(false);
    SetDropTargetCard(nullptr);
    m_bDragOver = false;
    m_enterButtons = {};
}

bool CEditingView::OnDragScrollTimer()
{
    if (!m_bDragOver)
        return false;
    if (!AutoScrollAtEdge(m_ptDragOver.x(), m_ptDragOver.y())) {
        GetWindow().KillTimer(IDT_AUTOSCROLL);
        m_viewFlags &= ~std::uint32_t(VF_AUTOSCROLL_TIMER);
    }
    return true;
}

int CEditingView::OnDropEx(const QMimeData* data, int defaultEffect, int allowedEffects, const QPoint& point)
{
    const int byData = data && OffersPbn(*data) ? DROPEFFECT_COPY | DROPEFFECT_MOVE : GetDropEffects(data, defaultEffect);
    m_viewFlags |= VF_POPUP_MENU;
    // The drop happens where the pointer is.
    const QPoint global = QCursor::pos();
    const int effect = TrackDropMenu(m_enterButtons, data, defaultEffect, allowedEffects & byData, global);
    m_viewFlags &= ~std::uint32_t(VF_POPUP_MENU);
    if (effect < 0)
        return -1;
    return DoDrop(data, effect, point);
}

bool CEditingView::OnDrop(const QMimeData* data, int effect, const QPoint& point)
{
    return DoDrop(data, effect, point) != DROPEFFECT_NONE;
}

int CEditingView::DoDrop(const QMimeData* data, int effect, const QPoint& point)
{
    m_bDragOver = false;
    m_enterButtons = {};
    if (effect != -1) {
        DrawDropCaret(false);
        m_rcDropCaret = CRect{};
    }
    if (!data || (effect != DROPEFFECT_COPY && effect != DROPEFFECT_MOVE)) {
        SetDropTargetCard(nullptr);
        return effect == DROPEFFECT_COPY || effect == DROPEFFECT_MOVE ? DROPEFFECT_NONE : effect;
    }
    CQuorvelDoc& doc = GetDocument();
    CHitInfo hit;
    const int kind = HitTest(hit, point.x(), point.y());
    const int board = hit.m_nSlot >= 0 ? GetScreenLayout().GetSlotBoard(hit.m_nSlot) : -1;

    if (OffersPbn(*data) || OffersFiles(*data)) {
        if (board < 0)
            return DROPEFFECT_NONE;
        const int inserted = doc.InsertBoards(board - 1, data, QStringList(),
                                              effect == DROPEFFECT_MOVE ? QStringLiteral("Move") : QStringLiteral("Copy"));
        // Nothing arrived: a moving source must keep its boards.
        if (inserted <= 0)
            return DROPEFFECT_NONE;
        m_viewFlags |= VF_DROPPED_HERE;
        return effect;
    }
    if (OffersText(*data))
        return DropText(data, effect, point);
    if (OffersCard(*data) && data == m_pCardDragData && m_bDragCardValid) {
        int done = DROPEFFECT_NONE;
        if (m_bDropCardValid) {
            doc.SwapCards(m_draggedCard, m_dropCard);
            done = effect;
        } else if (IsPlayKind(kind) && PlayDraggedCard()) {
            done = effect;
        }
        SetDropTargetCard(nullptr);
        if (done != DROPEFFECT_NONE)
            m_viewFlags |= VF_DROPPED_HERE;
        return done;
    }
    return DROPEFFECT_NONE;
}

int CEditingView::DropText(const QMimeData* data, int effect, const QPoint& point)
{
    CQuorvelDoc& doc = GetDocument();
    int kind = 0;
    int slot = -1;
    int index = 0;
    if (!TextDropTarget(point, kind, slot, index))
        return DROPEFFECT_NONE;
    const QString text = GetClipboardText(*data);
    if (text.isEmpty())
        return DROPEFFECT_NONE;
    const int targetBoard = GetScreenLayout().GetSlotBoard(slot);
    CTextLayout* target = GetCommentary(kind, slot);
    if (!target || targetBoard < 0)
        return DROPEFFECT_NONE;

    // A move within this view takes the dragged range out of its own text.
    // The range is checked again here: the selection is clamped to its
    // text, and a drop inside it is refused.
    CTextSelection dragged = doc.m_selection;
    CTextLayout* source = nullptr;
    bool moveHere = effect == DROPEFFECT_MOVE && IsCommentaryKind(m_nDragState) && m_nDragState == dragged.m_nSection;
    if (moveHere) {
        source = GetCommentary(m_nDragState, m_nDragSlot);
        if (source) {
            EnsureLaidOut(*source);
            CTextLayoutState::Of(*source).ClampSelection(dragged);
        }
        moveHere = source && dragged.m_nAnchor != dragged.m_nCaret;
    }
    const int lo = std::min(dragged.m_nAnchor, dragged.m_nCaret);
    const int hi = std::max(dragged.m_nAnchor, dragged.m_nCaret);
    if (moveHere && source == target) {
        if (index >= lo && index < hi)
            return DROPEFFECT_NONE;
        if (index >= hi)
            index -= hi - lo;
    }

    CTextStore snapshot;
    doc.MakeSnapshot(snapshot, effect == DROPEFFECT_MOVE ? QStringLiteral("Move text") : QStringLiteral("Copy text"),
                     CQuorvelDoc::SNAP_DOCUMENT, doc.m_nCurGame);
    UnhighlightSelection();
    if (moveHere) {
        SetTextSelection(dragged, false);
        EditCommentaryText(*source, QString(), EDIT_DELETE);
    }
    // The target board becomes current with a caret at the drop point.
    EnsureLaidOut(*target);
    CTextSelection caret;
    caret.m_nSection = kind;
    caret.m_nAnchor = caret.m_nCaret = caret.m_nOrigin = index;
    CTextLayoutState::Of(*target).ClampSelection(caret);
    caret.m_nOrigin = caret.m_nAnchor = caret.m_nCaret;
    if (targetBoard != doc.m_nCurGame)
        doc.SetCurrentBoard(targetBoard, SCB_SELECT, 0, &caret);
    SetTextSelection(caret, false);
    const bool inserted = EditCommentaryText(*target, text, EDIT_PASTE);
    // The next keystroke starts a step of its own.
    m_nLastTypingPos = -1;
    if (!inserted && !moveHere)
        return DROPEFFECT_NONE;
    snapshot.SetRedoBoardIndex(targetBoard);
    snapshot.SetSelection(doc.m_selection);
    doc.PushUndo(snapshot);
    ActivateWindowOf(m_pWidget, true);
    GetWindow().SetFocus();
    m_viewFlags |= VF_DROPPED_HERE;
    return effect;
}

bool CEditingView::PlayDraggedCard()
{
    if (!m_bDragCardValid)
        return false;
    CQuorvelDoc& doc = GetDocument();
    if (UpdateCardLegality(m_draggedCard, &doc) != 1)
        return false;
    return doc.PlayCard(m_draggedCard);
}

// ---- What a drag shows ----

void CEditingView::DrawDropCaret(bool show)
{
    if (m_rcDropCaret.Height() <= 0)
        return;
    if (((m_viewFlags & VF_DROP_CARET) != 0) == show)
        return;
    m_viewFlags ^= VF_DROP_CARET;
    const CPoint scroll = GetWindow().GetScrollPosition();
    GetWindow().InvalidateRect(CRect{m_rcDropCaret.left - scroll.x, m_rcDropCaret.top - scroll.y,
                                     m_rcDropCaret.left - scroll.x + 1, m_rcDropCaret.bottom - scroll.y});
}

void CEditingView::InvalidateCardRect(const CCardSelection& card)
{
    const CPoint scroll = GetWindow().GetScrollPosition();
    const CRect r = ToRect(card.m_rcCard);
    GetWindow().InvalidateRect(CRect{r.left - scroll.x, r.top - scroll.y, r.right - scroll.x, r.bottom - scroll.y});
}

void CEditingView::SetDropTargetCard(const CCardSelection* card)
{
    const bool valid = card != nullptr;
    if (valid == m_bDropCardValid && (!valid || card->m_rcCard == m_dropCard.m_rcCard))
        return;
    if (m_bDropCardValid)
        InvalidateCardRect(m_dropCard);
    m_bDropCardValid = valid;
    if (valid) {
        m_dropCard = *card;
        InvalidateCardRect(m_dropCard);
    } else {
        m_dropCard.Clear();
    }
}

void CEditingView::PaintDragFeedback(QPainter& painter)
{
    const CPoint scroll = GetWindow().GetScrollPosition();
    const QPoint offset(-scroll.x, -scroll.y);
    painter.save();
    // Inverting twice gives the page back: what is shown inverted is
    // painted once per paint, over a page just painted.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    const auto invert = [&](const CRect& r) {
        if (r.Width() > 0 && r.Height() > 0)
            painter.fillRect(QRect(r.left, r.top, r.Width(), r.Height()).translated(offset), Qt::black);
    };
    if (m_bDragCardValid)
        invert(ToRect(m_draggedCard.m_rcCard));
    if (m_bDropCardValid)
        invert(ToRect(m_dropCard.m_rcCard));
    if ((m_viewFlags & VF_DROP_CARET) && m_rcDropCaret.Height() > 0)
        invert(CRect{m_rcDropCaret.left, m_rcDropCaret.top, m_rcDropCaret.left + 1, m_rcDropCaret.bottom});
    painter.restore();
}
