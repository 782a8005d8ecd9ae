// A board's item: its PBN text, picture, extent and formats, and the
// document's side of the items (making them, telling them of changes, the
// update handlers that depend on the server state).

#include "document/ServerItem.h"

#include "document/DataSource.h"
#include "document/InsertBoards.h"
#include "document/QuorvelDoc.h"

#include "model/PBNGame.h"
#include "model/TextStore.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Every item alive, of any document. Items are made and freed on the
// user-interface thread only. Few boards ever get an item (a copy or a drag
// of the board makes one), so that a document's update finds its items here
// without walking its boards.
std::unordered_set<const CServerItem*>& LiveItems()
{
    static std::unordered_set<const CServerItem*> items;
    return items;
}

} // namespace

CServerItem::CServerItem(CQuorvelDoc& doc) : CBoardItem(&doc), m_doc(doc)
{
    LiveItems().insert(this);
}

CServerItem::~CServerItem()
{
    LiveItems().erase(this);
}

QByteArray CServerItem::Serialize()
{
    CPBNGame* game = GetGame();
    if (!game)
        return QByteArray();
    CTextStore store;
    store.SetCodePage(65001);
    store.OpenMemory();
    m_doc.WriteHeader(store, false, nullptr, -1);
    // The board stands alone: its inherited values are its own.
    const std::unique_ptr<CPBNGame> copy = m_doc.MakeStandaloneCopy(*game);
    m_doc.WriteGame(store, *copy, false);
    const int length = store.GetLength();
    store.Close();
    return store.GetBuffer().left(length);
}

bool CServerItem::OnDraw(QByteArray* png, CItemSize& size)
{
    size = CItemSize{};
    CPBNGame* game = GetGame();
    if (game) {
        QByteArray picture;
        if (CViewHost::Current().DrawServerItem(m_doc, *game, kPictureDpi, picture, size.cx, size.cy) && png)
            *png = std::move(picture);
    } else {
        // An item without a board draws an empty picture of 3 by 2.5 inches.
        size.cx = std::max(size.cx, 7620);
        size.cy = std::max(size.cy, 6350);
    }
    size.cx = std::max(size.cx, 850);
    size.cy = std::max(size.cy, 850);
    return true;
}

bool CServerItem::OnGetExtent(int aspect, CItemSize& size)
{
    if (aspect != ASPECT_CONTENT)
        return false;
    size = CItemSize{};
    if (CPBNGame* game = GetGame())
        CViewHost::Current().GetServerItemExtent(m_doc, *game, size.cx, size.cy);
    return true;
}

bool CServerItem::OnRenderFileData(const QString& format, QByteArray& data)
{
    CPBNGame* game = GetGame();
    if (!game)
        return false;
    if (format == QStringView(kPngMimeType)) {
        CItemSize size;
        QByteArray png;
        OnDraw(&png, size);
        if (png.isEmpty())
            return false;
        data = std::move(png);
        return true;
    }
    int clip = 0;
    if (format == QStringView(kPbnMimeType))
        clip = CLIP_PBN;
    else if (format == QStringView(kHtmlMimeType))
        clip = CLIP_HTML;
    else if (format == QStringView(kTextMimeType))
        clip = CLIP_DISPLAY_TEXT;
    else
        return false;
    const std::vector<CPBNGame*> boards{game};
    return m_doc.RenderFormat(data, clip, &boards, RFF_SINGLE_BOARD | RFF_CURRENT_BOARD);
}

void CServerItem::FillDataSource(CQVDataSource& source)
{
    for (const char16_t* format : {kPbnMimeType, kHtmlMimeType, kTextMimeType, kPngMimeType})
        source.DelayRenderData(QString::fromUtf16(format));
    // Rendered when asked during a drag; the clipboard gets everything
    // rendered at once (CQVDataSource::RenderAll), which lets go of this.
    source.SetRenderer([this](const QString& format, QByteArray& bytes) { return OnRenderFileData(format, bytes); });
}

// ---- The document's items ----

CServerItem* CQuorvelDoc::GetServerItem(CPBNGame& game, bool create)
{
    const int index = IndexOfGame(&game);
    if (index < 0)
        return nullptr;
    if (CBoardItem* item = game.GetServerItem())
        return static_cast<CServerItem*>(item);
    if (!create)
        return nullptr;
    auto* item = new CServerItem(*this);
    game.AttachServerItem(*item, index);
    return item;
}

void CQuorvelDoc::UpdateAllItems()
{
    // Only the items bound to a board are told; with none of this document's
    // bound to any board, there is nothing to tell. The document's address
    // is only compared: an item may outlive the document that made it.
    const auto bound = [this](const CServerItem* item) { return &item->GetDocument() == this && item->GetGame(); };
    const std::unordered_set<const CServerItem*>& items = LiveItems();
    if (std::none_of(items.begin(), items.end(), bound))
        return;
    for (const auto& game : m_games) {
        if (CBoardItem* item = game->GetServerItem())
            static_cast<CServerItem*>(item)->OnUpdate();
    }
}

void CQuorvelDoc::OnUpdateFileSave(CCmdUI& cmdUI)
{
    // Never embedded nor active in place on this system.
    cmdUI.Enable(IsModified() || (m_dwDocFlags & DF_NOT_PBN));
}

void CQuorvelDoc::OnUpdateFileNewOpen(CCmdUI& cmdUI)
{
    cmdUI.Enable(true);
}

void CQuorvelDoc::OnUpdateBoardSelector(CCmdUI& cmdUI)
{
    cmdUI.Enable(GetGameCount() > 1 && !(m_dwDocFlags & DF_NO_SELECTOR));
}
