#pragma once
// The data object of every copy and drag of the document: the bytes of each
// format it offers, in order. A format may be rendered only when another
// program asks for it (delayed rendering), which is for drags alone: what
// goes on the clipboard is rendered in full first (RenderAll), because the
// system clipboard may ask for every format after the document has gone.

#include <QtCore/QByteArray>
#include <QtCore/QMimeData>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <vector>

// The formats boards travel in (kPbnMimeType, InsertBoards.h, is the PBN text).
inline constexpr char16_t kHtmlMimeType[] = u"text/html";
inline constexpr char16_t kTextMimeType[] = u"text/plain";
inline constexpr char16_t kPngMimeType[] = u"image/png";
inline constexpr char16_t kUriListMimeType[] = u"text/uri-list";

// What CQuorvelDoc::RenderFormat renders.
enum : int {
    CLIP_PBN = 1,           // text/PBN: the header and the boards, UTF-8
    CLIP_HTML = 2,          // text/html: the page of the HTML fragment
    CLIP_TEXT = 3,          // text/plain: the HTML code (plain text with RFF_PLAIN_TEXT)
    CLIP_DISPLAY_TEXT = 4,  // text/plain of an item: the boards as plain text
};

// Rendering flags. RFF_SINGLE_BOARD and the HTML writer's own two bits are
// passed on to it.
enum : int {
    RFF_SINGLE_BOARD = 0x1,     // no popups (Copy As HTML Code)
    RFF_CURRENT_BOARD = 0x8,    // without a board list: the current board only
    RFF_PLAIN_TEXT = 0x10,      // plain text whatever the format
};

// The MIME type a rendered format is offered under.
QString ClipFormatMimeType(int format);

class CQVDataSource : public QMimeData
{
public:
    // Renders a delayed format into bytes; false when it cannot.
    using Renderer = std::function<bool(const QString& format, QByteArray& bytes)>;

    CQVDataSource();
    ~CQVDataSource() override;
    CQVDataSource(const CQVDataSource&) = delete;
    CQVDataSource& operator=(const CQVDataSource&) = delete;

    // Offers the bytes under the format (after the formats offered so far;
    // a format offered before keeps its place).
    void CacheData(const QString& format, const QByteArray& bytes);
    // Offers a format whose bytes the renderer makes when asked.
    void DelayRenderData(const QString& format);
    void SetRenderer(Renderer renderer) { m_renderer = std::move(renderer); }
    // Renders every delayed format now and lets go of the renderer: the
    // source then holds bytes only. A format that fails is no longer offered.
    void RenderAll();
    // Whether a format is still to be rendered.
    bool IsDelayed(const QString& format) const;

    QStringList formats() const override;
    bool hasFormat(const QString& mimeType) const override;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;
    // Renders a delayed format (the renderer); false when it gives nothing.
    virtual bool OnRenderGlobalData(const QString& format, QByteArray& bytes) const;

private:
    struct CEntry
    {
        QString format;
        QByteArray bytes;
        bool delayed = false;
    };
    CEntry* Find(const QString& format) const;
    bool Render(CEntry& entry) const;

    mutable std::vector<CEntry> m_entries;
    Renderer m_renderer;
};
