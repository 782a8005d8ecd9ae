/*
 * Answers the document host's calls from the main view and the system clipboard. A call that names
 * a document reaches the view only when the view shows that very document; otherwise it does
 * nothing, returns false or falls back to the base host. A call that names no document needs only
 * a main view. Clipboard calls share one CClipboardWatch, made on first use by Watch(), which
 * keeps the format list and the board answer between changes; without a GUI application they go to
 * the base host.
 */
#include "view/ViewDocumentHost.h"

#include "document/InsertBoards.h"
#include "view/QuorvelView.h"

#include <QtCore/QMimeData>
#include <QtCore/QObject>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

// The system clipboard's formats and whether it offers boards, worked out
// each time it changes (reading another program's formats waits on that
// program) and answered from there until the next change.
class CClipboardWatch : public QObject
{
public:
    explicit CClipboardWatch(QClipboard& clipboard) : m_clipboard(clipboard)
    {
        // Covers what was on the clipboard before the watch existed, since no change signal will
        // come for that.
        Refresh();
        // Passing this as the context object ends the connection when the watch is destroyed, so
        // the lambda never runs on a dead one.
        connect(&clipboard, &QClipboard::dataChanged, this, [this] { Refresh(); });
    }
    QClipboard& Clipboard() const { return m_clipboard; }
    bool OffersBoards() const { return m_bOffersBoards; }
    bool HasFormat(const QString& format) const { return m_formats.contains(format); }
    void Refresh()
    {
        // The clipboard keeps ownership of this object, so only the derived answers are stored,
        // never the pointer. Null counts as no formats and no boards.
        const QMimeData* data = m_clipboard.mimeData(QClipboard::Clipboard);
        m_formats = data ? data->formats() : QStringList();
        m_bOffersBoards = data && DataOffersBoards(*data);
    }

private:
    QClipboard& m_clipboard;
    QStringList m_formats;
    bool m_bOffersBoards = false;
};

namespace {

// The main view when it shows the document.
CQuorvelView* ViewOf(const CQuorvelDoc& doc)
{
    // Documents are compared by address, so a temporary copy with the same content gets null, as
    // does any document while there is no main view.
    return g_pView && &g_pView->GetDocument() == &doc ? g_pView : nullptr;
}

} // namespace

CViewDocumentHost::CViewDocumentHost() = default;

// Defined here, where CClipboardWatch is complete: the unique_ptr member can't delete a type that
// the header only declares.
CViewDocumentHost::~CViewDocumentHost() = default;

void CViewDocumentHost::OnUpdateAllViews(CQuorvelDoc& doc, unsigned hint)
{
    // Only the document the view shows; a temporary document has no view.
    if (g_pView && &g_pView->GetDocument() == &doc)
        g_pView->OnUpdate(nullptr, hint, 0);
}

void CViewDocumentHost::BuildRankStrings()
{
    if (g_pView)
        g_pView->BuildRankStrings();
}

QString CViewDocumentHost::GetNonBreakingSpaceText()
{
    return g_pView ? g_pView->GetNonBreakingSpaceText() : CDocumentHost::GetNonBreakingSpaceText();
}

QString CViewDocumentHost::GetMinusText()
{
    return g_pView ? g_pView->GetMinusText() : CDocumentHost::GetMinusText();
}

// False without a main view, and the output parameters are then left as the caller set them.
bool CViewDocumentHost::GetLayoutMetrics(CLayoutContext& context, int& fontSizeTenths, int& pixelsPerInch,
                                         double& zoom)
{
    return g_pView && CQuorvelView::GetLayoutMetrics(context, fontSizeTenths, pixelsPerInch, zoom);
}

void CViewDocumentHost::RefreshCommentaryField(CTextLayout& layout)
{
    if (g_pView)
        g_pView->RefreshCommentaryField(layout);
}

QString CViewDocumentHost::GetLayoutPlainText(CQuorvelDoc& doc, CTextLayout& layout, int boardIndex)
{
    // The view can answer only for layouts of its own document. Any other goes to the base host,
    // the one path that uses boardIndex.
    if (g_pView && &g_pView->GetDocument() == &doc)
        return g_pView->GetLayoutPlainText(layout);
    return CDocumentHost::GetLayoutPlainText(doc, layout, boardIndex);
}

QString CViewDocumentHost::GetCommentaryPlainText(CPBNGame& game, int group)
{
    return g_pView ? g_pView->GetCommentaryPlainText(game, group) : CDocumentHost::GetCommentaryPlainText(game, group);
}

CTextLayout* CViewDocumentHost::GetPageHeaderLayout(const CPBNGame* game)
{
    return g_pView ? g_pView->GetPageHeaderLayout(game) : nullptr;
}

bool CViewDocumentHost::RenderThroughView(CQuorvelDoc& doc, const std::function<bool()>& render)
{
    CQuorvelView* view = ViewOf(doc);
    return view && view->RenderForClipboard(render);
}

bool CViewDocumentHost::WriteBoardText(CQuorvelDoc& doc, CTextStore& store)
{
    CQuorvelView* view = ViewOf(doc);
    return view && view->WriteBoardText(store);
}

bool CViewDocumentHost::WriteHtmlOptionsComment(CQuorvelDoc& doc, CTextStore& store)
{
    CQuorvelView* view = ViewOf(doc);
    return view && view->WriteHtmlOptionsComment(store);
}

bool CViewDocumentHost::WriteHtmlDocument(CQuorvelDoc& doc, CTextStore& store, const std::vector<CPBNGame*>& boards,
                                          int flags)
{
    CQuorvelView* view = ViewOf(doc);
    return view && view->WriteHtmlDocument(store, boards, flags);
}

bool CViewDocumentHost::WriteHtmlFragment(CQuorvelDoc& doc, const std::vector<CPBNGame*>& boards, int flags,
                                          QByteArray& html)
{
    CQuorvelView* view = ViewOf(doc);
    return view && view->WriteHtmlFragment(boards, flags, html);
}

bool CViewDocumentHost::CollectVisibleGames(CQuorvelDoc& doc, std::vector<CPBNGame*>& boards)
{
    CQuorvelView* view = ViewOf(doc);
    return view && view->CollectVisibleGames(boards);
}

bool CViewDocumentHost::GetServerItemExtent(CQuorvelDoc& doc, CPBNGame& game, int& cx, int& cy)
{
    CQuorvelView* view = ViewOf(doc);
    if (!view)
        return false;
    const CSize pixels = view->GetServerItemExtent(game);
    // Pixels become hundredths of a millimetre, 2540 to the inch: 192 pixels at 96 dpi give 5080,
    // which is two inches.
    cx = MulDiv(pixels.cx, 2540, view->m_nScreenDpiX);
    cy = MulDiv(pixels.cy, 2540, view->m_nScreenDpiY);
    return true;
}

bool CViewDocumentHost::DrawServerItem(CQuorvelDoc& doc, CPBNGame& game, int dpi, QByteArray& png, int& cx, int& cy)
{
    CQuorvelView* view = ViewOf(doc);
    if (!view)
        return false;
    CSize himetric;
    view->RenderServerItemPicture(game, dpi, png, himetric);
    cx = himetric.cx;
    cy = himetric.cy;
    return true;
}

CClipboardWatch* CViewDocumentHost::Watch()
{
    if (!m_pWatch) {
        // The cast gives null both without an application and for a console one, so the clipboard
        // is asked for only under a GUI application. A failure isn't remembered; the next call
        // tries again.
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (!app || !QGuiApplication::clipboard())
            return nullptr;
        m_pWatch = std::make_unique<CClipboardWatch>(*QGuiApplication::clipboard());
    }
    return m_pWatch.get();
}

void CViewDocumentHost::SetClipboardData(std::unique_ptr<QMimeData> data)
{
    CClipboardWatch* watch = Watch();
    if (!watch) {
        CDocumentHost::SetClipboardData(std::move(data));
        return;
    }
    // The clipboard takes the data; changed() tells the watch.
    watch->Clipboard().setMimeData(data.release(), QClipboard::Clipboard);
    // Refreshed directly as well, so that a query right after this call sees the new formats even
    // if the signal arrives later.
    watch->Refresh();
}

// The result stays the clipboard's and must not be deleted. Unlike the two queries below, this
// asks the clipboard itself and not the stored answers.
const QMimeData* CViewDocumentHost::GetClipboardData()
{
    CClipboardWatch* watch = Watch();
    return watch ? watch->Clipboard().mimeData(QClipboard::Clipboard) : CDocumentHost::GetClipboardData();
}

bool CViewDocumentHost::ClipboardOffersBoards()
{
    CClipboardWatch* watch = Watch();
    return watch ? watch->OffersBoards() : CDocumentHost::ClipboardOffersBoards();
}

bool CViewDocumentHost::ClipboardHasFormat(const QString& format)
{
    CClipboardWatch* watch = Watch();
    return watch ? watch->HasFormat(format) : CDocumentHost::ClipboardHasFormat(format);
}

// Without a view on this document the position is set to 0, 0 and the result is false, which tells
// it from a real position at the origin.
bool CViewDocumentHost::GetScrollPosition(const CQuorvelDoc& doc, int& x, int& y)
{
    CQuorvelView* view = ViewOf(doc);
    const CPoint position = view ? view->GetWindow().GetScrollPosition() : CPoint{};
    x = position.x;
    y = position.y;
    return view != nullptr;
}

void CViewDocumentHost::RestoreScrollPosition(CQuorvelDoc& doc, int x, int y)
{
    if (CQuorvelView* view = ViewOf(doc)) {
        view->GetWindow().ScrollToPosition(CPoint{x, y});
        view->NoteScrollPosition();
    }
}
