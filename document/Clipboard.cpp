// Boards on the clipboard: the data source, the rendering of boards into the
// clipboard's formats, the Board menu's copy and paste commands, and the
// deletion of a list of boards.

#include "document/DataSource.h"
#include "document/InsertBoards.h"
#include "document/QuorvelDoc.h"
#include "document/ServerItem.h"

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Reporter.h"

#include <QtCore/QVariant>

#include <algorithm>
#include <new>
#include <unordered_set>

// ---- Formats and the data source ----

QString ClipFormatMimeType(int format)
{
    // CLIP_TEXT and CLIP_DISPLAY_TEXT share one MIME type, so a data source can hold only one of
    // them at a time; an unknown format gives a null string.
    switch (format) {
    case CLIP_PBN: return QString::fromUtf16(kPbnMimeType);
    case CLIP_HTML: return QString::fromUtf16(kHtmlMimeType);
    case CLIP_TEXT:
    case CLIP_DISPLAY_TEXT: return QString::fromUtf16(kTextMimeType);
    default: return QString();
    }
}

CQVDataSource::CQVDataSource() = default;

CQVDataSource::~CQVDataSource() = default;

// Returns a writable entry from a const method, which works because m_entries is mutable;
// retrieveData needs this to render on demand. The pointer is good only until an entry is added or
// erased.
CQVDataSource::CEntry* CQVDataSource::Find(const QString& format) const
{
    for (CEntry& entry : m_entries) {
        if (entry.format == format)
            return &entry;
    }
    return nullptr;
}

void CQVDataSource::CacheData(const QString& format, const QByteArray& bytes)
{
    if (CEntry* entry = Find(format)) {
        entry->bytes = bytes;
        entry->delayed = false;
        return;
    }
    m_entries.push_back(CEntry{format, bytes, false});
}

void CQVDataSource::DelayRenderData(const QString& format)
{
    // Offering a format again as delayed drops the bytes cached for it but keeps its place in the
    // order.
    if (CEntry* entry = Find(format)) {
        entry->bytes.clear();
        entry->delayed = true;
        return;
    }
    m_entries.push_back(CEntry{format, QByteArray(), true});
}

bool CQVDataSource::IsDelayed(const QString& format) const
{
    const CEntry* entry = Find(format);
    return entry && entry->delayed;
}

bool CQVDataSource::Render(CEntry& entry) const
{
    // The renderer fills a local array, so a failure leaves the entry delayed and a later request
    // tries again. After a success the bytes are kept and the renderer is not asked again.
    QByteArray bytes;
    if (!OnRenderGlobalData(entry.format, bytes))
        return false;
    entry.bytes = std::move(bytes);
    entry.delayed = false;
    return true;
}

void CQVDataSource::RenderAll()
{
    for (CEntry& entry : m_entries) {
        // An entry whose rendering fails stays marked delayed, and the erase below goes by that
        // mark.
        if (entry.delayed)
            Render(entry);
    }
    // A format that could not be made is offered no more.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [](const CEntry& entry) { return entry.delayed; }),
                    m_entries.end());
    m_renderer = nullptr;
}

bool CQVDataSource::OnRenderGlobalData(const QString& format, QByteArray& bytes) const
{
    // An empty std::function tests false here; calling it would throw std::bad_function_call.
    return m_renderer && m_renderer(format, bytes);
}

QStringList CQVDataSource::formats() const
{
    QStringList list;
    list.reserve(static_cast<qsizetype>(m_entries.size()));
    for (const CEntry& entry : m_entries)
        list.append(entry.format);
    return list;
}

bool CQVDataSource::hasFormat(const QString& mimeType) const
{
    return Find(mimeType) != nullptr;
}

QVariant CQVDataSource::retrieveData(const QString& mimeType, QMetaType type) const
{
    CEntry* entry = Find(mimeType);
    if (!entry || (entry->delayed && !Render(*entry)))
        return QVariant();
    // Text is decoded only for a caller that asks for a QString; others get the raw bytes. The
    // decoding relies on the renderers writing UTF-8, as RenderFormatData does.
    if (type.id() == QMetaType::QString && mimeType.startsWith(u"text/"))
        return QString::fromUtf8(entry->bytes);
    return entry->bytes;
}

// ---- The base host's clipboard: this process's own ----

void CAppServices::SetClipboardData(std::unique_ptr<QMimeData> data)
{
    // Replaces the previous data, so a pointer obtained earlier from GetClipboardData must not be
    // used after this call.
    m_pClipboard = std::move(data);
}

const QMimeData* CAppServices::GetClipboardData()
{
    return m_pClipboard.get();
}

bool CAppServices::ClipboardOffersBoards()
{
    return m_pClipboard && DataOffersBoards(*m_pClipboard);
}

bool CAppServices::ClipboardHasFormat(const QString& format)
{
    return m_pClipboard && m_pClipboard->hasFormat(format);
}

// ---- Rendering ----

namespace {

// Reports a rendering failure as the program reports any other.
void ReportRenderException(const std::exception& e)
{
    // A CUserException ends the operation without a message; the caller still sees the failure
    // through its false result.
    if (dynamic_cast<const CUserException*>(&e))
        return;
    QString text = ExceptionText(e);
    if (text.isEmpty())
        text = LoadDocString(IDS_NO_ERROR_MESSAGE);
    CReporter::Current().MessageBox(text, MB_OK | MB_ICONERROR);
}

// Gives the document back its current board however a rendering ends.
class CKeepCurrentBoard
{
public:
    // Saves pointer and index together, and the destructor writes both back unchecked, so the
    // saved board must not be deleted or moved while this object lives.
    explicit CKeepCurrentBoard(CQuorvelDoc& doc) : m_doc(doc), m_pGame(doc.m_pCurGame), m_nIndex(doc.m_nCurGame) {}
    ~CKeepCurrentBoard()
    {
        m_doc.m_pCurGame = m_pGame;
        m_doc.m_nCurGame = m_nIndex;
    }
    CKeepCurrentBoard(const CKeepCurrentBoard&) = delete;
    CKeepCurrentBoard& operator=(const CKeepCurrentBoard&) = delete;

    // Makes a board current for the writers, which read the current board.
    void Select(CPBNGame* game)
    {
        m_doc.m_pCurGame = game;
        m_doc.m_nCurGame = m_doc.IndexOfGame(game);
    }

private:
    CQuorvelDoc& m_doc;
    CPBNGame* m_pGame;
    int m_nIndex;
};

// The HTML writer's own flags: content only, the store left open.
constexpr int kHtmlContentOnly = 0x2 | 0x4;

} // namespace

bool CQuorvelDoc::RenderFormatData(CTextStore& store, int format, const std::vector<CPBNGame*>& boards, int flags)
{
    // Stands outside the try block so that each return, including the one after a caught
    // exception, restores the current board.
    CKeepCurrentBoard current(*this);
    try {
        store.SetCodePage(65001);
        CViewHost& view = ViewHost();
        // Tested before the format, so RFF_PLAIN_TEXT wins even over CLIP_PBN or CLIP_HTML.
        if ((flags & RFF_PLAIN_TEXT) || format == CLIP_DISPLAY_TEXT) {
            for (std::size_t i = 0; i < boards.size(); ++i) {
                if (i > 0)
                    store.Write(u"\r\n");
                // WriteBoardText is handed the document and no board, so the board must be made
                // current first.
                current.Select(boards[i]);
                if (!view.WriteBoardText(*this, store))
                    return false;
            }
            return true;
        }
        switch (format) {
        case CLIP_PBN:
            // Each board stands alone: what it inherits from the boards
            // before it is written out as its own, so that the text means
            // the same wherever it is pasted.
            WriteHeader(store, false, nullptr, -1);
            for (std::size_t i = 0; i < boards.size(); ++i) {
                if (i > 0)
                    store.Write(u"\r\n");
                // The copy lives for one pass of the loop and the document's own board is left as
                // it is. The entry is dereferenced, so the list must hold no nulls; RenderFormat
                // strips them beforehand.
                const std::unique_ptr<CPBNGame> copy = MakeStandaloneCopy(*boards[i]);
                WriteGame(store, *copy, false);
            }
            return true;
        case CLIP_TEXT:
            // The options comment comes first, and if it fails the document is not written. The
            // flags are merged bitwise: OnCopyAsHtmlCode passes 0x1 | 0x8 = 0x9, and with 0x6
            // added the writer receives 0xF.
            return view.WriteHtmlOptionsComment(*this, store)
                && view.WriteHtmlDocument(*this, store, boards, flags | kHtmlContentOnly);
        case CLIP_HTML: {
            QByteArray html;
            if (!view.WriteHtmlFragment(*this, boards, flags | kHtmlContentOnly, html))
                return false;
            store.WriteBytes(html);
            return true;
        }
        default:
            return false;
        }
    } catch (const std::exception& e) {
        ReportRenderException(e);
        return false;
    }
}

bool CQuorvelDoc::RenderFormat(QByteArray& data, int format, const std::vector<CPBNGame*>* boards, int flags)
{
    std::vector<CPBNGame*> chosen;
    // A given list wins over the flags, and an empty list means no boards, not all of them. Only a
    // null pointer lets the flags and the format choose.
    if (boards) {
        chosen = *boards;
    } else if (flags & RFF_CURRENT_BOARD) {
        if (!m_pCurGame)
            return false;
        chosen.push_back(m_pCurGame);
    } else if (format == CLIP_HTML && !(flags & RFF_PLAIN_TEXT)) {
        ViewHost().CollectVisibleGames(*this, chosen);
    } else {
        chosen.reserve(m_games.size());
        for (const auto& game : m_games)
            chosen.push_back(game.get());
    }
    // Null entries stand for nothing.
    chosen.erase(std::remove(chosen.begin(), chosen.end(), nullptr), chosen.end());

    // One pass into growing memory: the bytes are those a measuring pass
    // would have sized.
    return ViewHost().RenderThroughView(*this, [&] {
        CTextStore store;
        try {
            store.OpenMemory();
        } catch (const std::exception& e) {
            ReportRenderException(e);
            return false;
        }
        // RenderFormatData has already reported its own exceptions, so a second message here would
        // repeat them.
        if (!RenderFormatData(store, format, chosen, flags))
            return false;
        try {
            // The length is read before the store is closed and then cuts the buffer to what was
            // written. The caller's data is assigned only here, so a failed rendering leaves it
            // unchanged.
            const int length = store.GetLength();
            store.Close();
            data = store.GetBuffer().left(length);
        } catch (const std::exception& e) {
            ReportRenderException(e);
            return false;
        }
        return true;
    });
}

std::unique_ptr<CQVDataSource> CQuorvelDoc::CreateDataSource(const std::vector<CPBNGame*>& boards, bool /*includeLink*/)
{
    auto source = std::make_unique<CQVDataSource>();
    // A single board is offered through its server item when there is one; otherwise the boards
    // are rendered here at once.
    if (boards.size() == 1 && boards.front()) {
        if (CServerItem* item = GetServerItem(*boards.front(), true)) {
            item->FillDataSource(*source);
            return source;
        }
    }
    // PBN is offered before HTML, and formats() keeps that order. A format that fails is skipped
    // and the other is still offered.
    for (int format : {CLIP_PBN, CLIP_HTML}) {
        QByteArray bytes;
        if (RenderFormat(bytes, format, &boards, 0))
            source->CacheData(ClipFormatMimeType(format), bytes);
    }
    return source;
}

bool CQuorvelDoc::CopyBoardsToClipboard(const std::vector<CPBNGame*>& boards)
{
    std::unique_ptr<CQVDataSource> source = CreateDataSource(boards, true);
    // The clipboard holds bytes only: it may be asked for them after the
    // document has gone.
    source->RenderAll();
    // Returning before SetClipboardData leaves the clipboard's earlier contents in place.
    if (source->formats().isEmpty())
        return false;
    AppServices().SetClipboardData(std::move(source));
    return true;
}

bool CQuorvelDoc::CopyBoardsAsText(const std::vector<CPBNGame*>* boards, int flags)
{
    QByteArray bytes;
    if (!RenderFormat(bytes, CLIP_TEXT, boards, flags))
        return false;
    auto source = std::make_unique<CQVDataSource>();
    source->CacheData(QString::fromUtf16(kTextMimeType), bytes);
    AppServices().SetClipboardData(std::move(source));
    return true;
}

void CQuorvelDoc::OnCopyAsHtmlCode()
{
    CopyBoardsAsText(nullptr, RFF_SINGLE_BOARD | RFF_CURRENT_BOARD);
}

void CQuorvelDoc::OnCopyAllAsHtmlCode()
{
    // With no list and no flags, CLIP_TEXT reaches the last branch of RenderFormat and takes every
    // board in m_games, not the selection of CollectVisibleGames.
    CopyBoardsAsText(nullptr, 0);
}

void CQuorvelDoc::OnCopyAsPlainText()
{
    // RFF_PLAIN_TEXT turns the CLIP_TEXT rendering away from the HTML writer and to
    // WriteBoardText.
    CopyBoardsAsText(nullptr, RFF_CURRENT_BOARD | RFF_PLAIN_TEXT);
}

void CQuorvelDoc::OnBoardPaste()
{
    const QMimeData* data = AppServices().GetClipboardData();
    if (data)
        InsertBoards(m_nCurGame, data, QStringList(), QStringLiteral("Board Paste"));
}

void CQuorvelDoc::OnUpdateBoardPaste(CCmdUI& cmdUI)
{
    cmdUI.Enable(AppServices().ClipboardOffersBoards());
}

// ---- Deleting boards ----

int CQuorvelDoc::DeleteBoards(const std::vector<CPBNGame*>& boards, const QString& label)
{
    // Only boards the document holds, each once.
    std::vector<CPBNGame*> owned;
    std::unordered_set<const CPBNGame*> seen;
    for (CPBNGame* game : boards) {
        // The list {A, A, null, B} becomes {A, B}: insert reports the second A as already seen,
        // and a board with a negative index is not in the document.
        if (game && seen.insert(game).second && IndexOfGame(game) >= 0)
            owned.push_back(game);
    }
    if (owned.empty())
        return 0;
    const int count = static_cast<int>(owned.size());
    // One snapshot is taken before the first deletion, so a single undo entry covers the whole
    // list. With the label "Cut" and three boards it reads "Cut 3 boards". An empty label pushes
    // no undo here.
    if (!label.isEmpty()) {
        CTextStore snapshot;
        MakeSnapshot(snapshot, FormatString(u"%s %d board%s", label, count, count == 1 ? "" : "s"), SNAP_DOCUMENT,
                     m_nCurGame);
        PushUndo(snapshot);
    }
    // This board may be among those deleted, so afterwards the pointer is only looked up, never
    // dereferenced.
    CPBNGame* const remembered = m_pCurGame;
    for (CPBNGame* game : owned) {
        // DeleteBoard takes no board, so each one is made current first. Its index is looked up
        // afresh because deletions shift the rest: once board 2 is gone, board 5 is at 4.
        SetCurrentBoard(IndexOfGame(game), SCB_INDEX_ONLY);
        DeleteBoard(QString());
    }
    // If the remembered board was deleted, the current board stays where the last DeleteBoard left
    // it.
    if (remembered && IndexOfGame(remembered) >= 0)
        SetCurrentBoard(IndexOfGame(remembered), SCB_SELECT);
    return count;
}
