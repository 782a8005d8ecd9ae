// Inserting the boards of files into the document (File > Merge).

#include "document/InsertBoards.h"

#include "document/QuorvelDoc.h"

#include "platform/Format.h"

#include <QtCore/QFileInfo>

#include <algorithm>
#include <memory>
#include <vector>

int InsertBoards(CQuorvelDoc& doc, int after, const QStringList& files, const QString& label)
{
    CScopedWaitCursor wait(CFrameHost::Current(), true);

    // The step undoes to the document as it is now.
    CTextStore snapshot;
    if (!label.isEmpty())
        doc.MakeSnapshot(snapshot, label, CQuorvelDoc::SNAP_DOCUMENT, doc.m_nCurGame);

    // Every file is read before the document changes: a file that cannot be
    // read is reported by LoadFile and gives nothing, the others go in.
    std::vector<std::unique_ptr<CPBNGame>> boards;
    QStringList used;
    for (const QString& path : files) {
        auto loaded = std::make_unique<CQuorvelDoc>();
        if (!loaded->LoadFile(path))
            continue;
        used.append(path);
        for (std::unique_ptr<CPBNGame>& game : loaded->m_games)
            boards.push_back(std::move(game));
        // The temporary document lets go of its boards without deleting them.
        loaded->m_pCurGame = nullptr;
        loaded->m_nCurGame = -1;
        loaded->m_games.clear();
    }
    if (boards.empty())
        return 0;

    // The untouched board of a new document gives way to what was read, now
    // that something was.
    if (doc.GetGameCount() == 1 && !(doc.m_games.front()->m_dwFlags & QVF_MODIFIED)) {
        doc.m_pCurGame = nullptr;
        doc.m_nCurGame = -1;
        doc.m_games.clear();
        after = -1;
    }
    after = std::clamp(after, -1, doc.GetGameCount() - 1);
    if (after >= 0)
        doc.SetCurrentBoard(after, SCB_SELECT);

    const int count = static_cast<int>(boards.size());
    int position = after + 1;
    // The current board keeps its place in the list.
    if (doc.m_pCurGame && position <= doc.m_nCurGame)
        doc.m_nCurGame += count;
    doc.m_games.insert(doc.m_games.begin() + position, std::make_move_iterator(boards.begin()),
                   std::make_move_iterator(boards.end()));
    position += count;
    const int last = position - 1;

    if (!label.isEmpty()) {
        QString text = FormatString(u"%s %d Board%s", label, count, count == 1 ? "" : "s");
        if (used.size() == 1)
            text += FormatString(u" from %s", QFileInfo(used.front()).fileName());
        else
            text += FormatString(u" from %d Documents", static_cast<int>(used.size()));
        snapshot.SetLabel(text);
        snapshot.SetBoardIndex(last);
        doc.PushUndo(snapshot);
    }

    doc.SetModifiedFlag();
    doc.RefillBoardCombo();
    doc.SetCurrentBoard(last, SCB_SELECT, 0x40000);
    if (CPBNGame* game = doc.GetGame(last)) {
        if (IsBlankBoard(*game))
            game->m_dwFlags &= ~std::uint32_t(QVF_MODIFIED);
        else
            game->m_dwFlags |= QVF_MODIFIED;
    }
    return count;
}
