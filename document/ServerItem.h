#pragma once
// The item that stands for one board towards other programs: its PBN text,
// its picture and extent, and the formats a copy or drag of the board
// carries (text/PBN, text/html, text/plain and image/png). The board's
// document makes it on demand (CQuorvelDoc::GetServerItem); the board refers
// to it and the document frees it (BoardItem.h). Embedding and linking into
// another program's document do not exist on this system: the item's data
// and picture are what travel.

#include "model/BoardItem.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

class CQuorvelDoc;
class CQVDataSource;

// An item's size in hundredths of a millimetre.
struct CItemSize
{
    bool operator==(const CItemSize&) const = default;
    int cx = 0;
    int cy = 0;
};

class CServerItem : public CBoardItem
{
public:
    // The aspect OnGetExtent answers: the item's content.
    enum : int { ASPECT_CONTENT = 1 };
    // The resolution of the item's picture.
    static constexpr int kPictureDpi = 192;

    explicit CServerItem(CQuorvelDoc& doc);
    ~CServerItem() override;

    CQuorvelDoc& GetDocument() const { return m_doc; }

    // The item's PBN text, UTF-8: the document header and the board with its
    // inherited values resolved. Empty for an item without a board.
    QByteArray Serialize();
    // The item's picture (PNG, when png is given and there is a board and a
    // view) and the size drawn. Without a board the size is at least
    // 7620 x 6350, and each side at least 850. Always true.
    bool OnDraw(QByteArray* png, CItemSize& size);
    // The extent of the content aspect: the board measured alone (kept in
    // the board until its layout changes), a quarter inch wider; 0 x 0
    // without a board. False for any other aspect.
    bool OnGetExtent(int aspect, CItemSize& size);
    // Renders one of the item's formats for its board. False when it cannot.
    bool OnRenderFileData(const QString& format, QByteArray& data);
    // Offers the item's formats in the source, rendered when asked.
    void FillDataSource(CQVDataSource& source);
    // The document's content changed: with no container to tell on this
    // system, the item counts the updates it was given.
    void OnUpdate() { ++m_nUpdates; }
    int GetUpdateCount() const { return m_nUpdates; }

private:
    CQuorvelDoc& m_doc;
    int m_nUpdates = 0;
};
