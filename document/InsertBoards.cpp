// Inserting boards into the document: pasted or dropped PBN text, dropped
// files, and the files of File > Merge.

#include "document/InsertBoards.h"

#include "document/AppServices.h"
#include "document/PBNReader.h"
#include "document/QuorvelDoc.h"
#include "document/TagInheritance.h"

#include "model/TextHelpers.h"
#include "platform/Format.h"
#include "platform/Reporter.h"

#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>

#include <algorithm>
#include <memory>
#include <vector>

QString PbnTextOfData(const QMimeData& data)
{
    const QString format = QString::fromUtf16(kPbnMimeType);
    if (!data.hasFormat(format))
        return QString();
    QByteArray bytes = data.data(format);
    // A zero byte ends the text, as it did in the clipboard block.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    QString text = QString::fromUtf8(bytes);
    // An empty text is still an offer of PBN text, so the files are not looked at.
    return text.isNull() ? QStringLiteral("") : text;
}

QStringList DroppedFilesOfData(const QMimeData& data)
{
    QStringList files;
    if (!data.hasUrls())
        return files;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        // Any local path: a long one is a file all the same.
        if (!path.isEmpty())
            files.append(path);
    }
    return files;
}

QString GetClipboardText(const QMimeData& data, const QString& format)
{
    QString type = format;
    if (type.isEmpty())
        type = data.hasFormat(QStringLiteral("text/x-qvtext")) ? QStringLiteral("text/x-qvtext")
                                                               : QStringLiteral("text/plain");
    if (type == QStringView(kPbnMimeType))
        return PbnTextOfData(data);
    if (!data.hasFormat(type))
        return QString();
    QByteArray bytes = data.data(type);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    const QString text = QString::fromUtf8(bytes);
    if (type == u"text/plain")
        return SuitSymbolsToEscapes(text, false);
    return text;
}

QString FailedFilesReport(const QStringList& failures)
{
    // A long list is cut so that the message fits a screen.
    constexpr qsizetype kShown = 15;
    if (failures.size() == 1)
        return failures.front();
    QString text = FormatString(u"%d files could not be read:", static_cast<int>(failures.size()));
    for (qsizetype i = 0; i < std::min(kShown, failures.size()); ++i)
        text += QLatin1Char('\n') + failures[i];
    if (failures.size() > kShown)
        text += QLatin1Char('\n') + FormatString(u"and %d more.", static_cast<int>(failures.size() - kShown));
    return text;
}

bool DataOffersBoards(const QMimeData& data)
{
    return data.hasFormat(QString::fromUtf16(kPbnMimeType)) || !DroppedFilesOfData(data).isEmpty();
}

int CQuorvelDoc::InsertBoards(int after, const QMimeData* data, const QStringList& files, const QString& label)
{
    CScopedWaitCursor wait(CFrameHost::Current(), true);

    const QString pbnText = data ? PbnTextOfData(*data) : QString();
    QStringList fileList = files;
    if (data && pbnText.isNull())
        fileList = DroppedFilesOfData(*data);

    // Dropped files with Shift held are opened as documents: nothing is inserted.
    if (data && pbnText.isNull() && !fileList.isEmpty() && AppServices().IsShiftKeyDown()) {
        for (const QString& path : fileList)
            AppServices().OpenDocumentFile(path);
        return 0;
    }

    // The step undoes to the document as it is now.
    CTextStore snapshot;
    if (!label.isEmpty())
        MakeSnapshot(snapshot, label, SNAP_DOCUMENT, m_nCurGame);

    // The untouched board of a new document gives way to what is read, once
    // something was: a text without boards leaves the document as it was.
    CPBNGame* untouched = nullptr;
    if (GetGameCount() == 1 && !(m_games.front()->m_dwFlags & QVF_MODIFIED))
        untouched = m_games.front().get();

    after = std::clamp(after, -1, GetGameCount() - 1);
    int position = after + 1;
    int count = 0;
    QStringList used;
    // The boards are read into a temporary document first, where each takes
    // the values it inherits from the boards read with it as its own: a
    // board does not take values from the boards it lands after, nor give
    // a "##" value to the boards that follow it here.
    std::vector<std::unique_ptr<CPBNGame>> boards;
    const auto takeBoards = [&boards](CQuorvelDoc& loaded) {
        loaded.MakeBoardsStandalone();
        // The temporary document lets go of its boards without deleting them.
        loaded.m_pCurGame = nullptr;
        loaded.m_nCurGame = -1;
        std::vector<std::unique_ptr<CPBNGame>> taken;
        loaded.m_games.swap(taken);
        for (std::unique_ptr<CPBNGame>& game : taken)
            boards.push_back(std::move(game));
    };
    if (!pbnText.isNull()) {
        auto loaded = std::make_unique<CQuorvelDoc>();
        if (loaded->ReadPbn(pbnText, nullptr, PBN_READ_SECONDARY) > 0)
            takeBoards(*loaded);
    } else {
        // Every file is read before the document changes: a file that cannot
        // be read gives nothing, the others go in. The files that could not
        // be read are reported together once, however many there were.
        QStringList failures;
        for (const QString& path : fileList) {
            auto loaded = std::make_unique<CQuorvelDoc>();
            QString failure;
            if (!loaded->LoadFile(path, fileList.size() > 1 ? &failure : nullptr)) {
                if (!failure.isEmpty())
                    failures.append(failure);
                continue;
            }
            used.append(path);
            takeBoards(*loaded);
        }
        if (!failures.isEmpty())
            CReporter::Current().MessageBox(FailedFilesReport(failures), MB_ICONERROR);
    }
    count = static_cast<int>(boards.size());
    if (count > 0) {
        if (after >= 0 && pbnText.isNull())
            SetCurrentBoard(after, SCB_SELECT);
        // The current board keeps its place in the list.
        if (m_pCurGame && position <= m_nCurGame)
            m_nCurGame += count;
        // The boards already here keep their values: one that a "##" value
        // before the insertion covered is covered still.
        const CInheritedValues inherited(m_games);
        m_games.insert(m_games.begin() + position, std::make_move_iterator(boards.begin()),
                       std::make_move_iterator(boards.end()));
        inherited.Keep(m_games);
        position += count;
    }
    if (count == 0)
        return 0;

    if (untouched) {
        const int index = IndexOfGame(untouched);
        if (index >= 0) {
            if (m_pCurGame == untouched) {
                m_pCurGame = nullptr;
                m_nCurGame = -1;
            } else if (m_pCurGame && index < m_nCurGame) {
                --m_nCurGame;
            }
            m_games.erase(m_games.begin() + index);
            if (index < position)
                --position;
        }
    }
    const int last = position - 1;

    if (!label.isEmpty()) {
        QString text = FormatString(u"%s %d Board%s", label, count, count == 1 ? "" : "s");
        if (used.size() == 1)
            text += FormatString(u" from %s", QFileInfo(used.front()).fileName());
        else if (used.size() > 1)
            text += FormatString(u" from %d Documents", static_cast<int>(used.size()));
        snapshot.SetLabel(text);
        snapshot.SetBoardIndex(last);
        PushUndo(snapshot);
    }

    SetModifiedFlag();
    RefillBoardCombo();
    SetCurrentBoard(last, SCB_SELECT, 0x40000);
    if (CPBNGame* game = GetGame(last)) {
        if (IsBlankBoard(*game))
            game->m_dwFlags &= ~std::uint32_t(QVF_MODIFIED);
        else
            game->m_dwFlags |= QVF_MODIFIED;
    }
    return count;
}
