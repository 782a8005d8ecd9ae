#include "document/LoadText.h"

#include "document/LinReader.h"
#include "document/PBNReader.h"
#include "document/PrefetchedText.h"
#include "document/QuorvelDoc.h"
#include "model/FileCharset.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"
#include "platform/Reporter.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

namespace {

bool ExtensionIs(const QString& suffix, const char* extension)
{
    return suffix.compare(QLatin1String(extension), Qt::CaseInsensitive) == 0;
}

} // namespace

EFileFormat RecognizeFileFormat(QStringView text, const QString& path)
{
    if (text.startsWith(u'%')) {
        qsizetype i = 1;
        while (i < text.size() && text[i] == u' ')
            ++i;
        const QStringView rest = text.sliced(i);
        if (rest.startsWith(u"PBN"))
            return EFileFormat::pbn;
        if (rest.startsWith(u"LIN"))
            return EFileFormat::lin;
    } else if (text.startsWith(u"[document]", Qt::CaseInsensitive)) {
        return EFileFormat::dlm;
    }

    const QString suffix = QFileInfo(path).suffix();
    if (ExtensionIs(suffix, "pbn"))
        return EFileFormat::pbn;
    if (ExtensionIs(suffix, "lin"))
        return EFileFormat::lin;
    if (ExtensionIs(suffix, "dup"))
        return EFileFormat::dup;
    if (ExtensionIs(suffix, "dlm"))
        return EFileFormat::dlm;
    if (ExtensionIs(suffix, "bri"))
        return EFileFormat::bri;
    return EFileFormat::unknown;
}

namespace {

// Opens a file by path when it is not open. Only a regular file is opened
// here: a pipe or a device named in a window, a drop or a paste could make
// the window wait for ever or read without end. (A batch run that names a
// pipe opens it itself and hands it over open.)
void OpenIfClosed(QFile& file, const QString& path)
{
    if (!file.isOpen())
        OpenRegularFileForReading(file, path);
}

// A file's bytes, opening it by path when it is not open; a file with a
// position is read from its start, whatever was read of it.
QByteArray ReadFileBytes(QFile& file, const QString& path, qint64 maxSize)
{
    OpenIfClosed(file, path);
    if (!file.isSequential() && file.pos() != 0 && !file.seek(0))
        throw CFileException(CFileException::badSeek, 0, path);
    return ReadWholeFile(file, path, maxSize);
}

// Reads a file's text a piece at a time from pieces, whose bytes are bytes
// (which owner, when given, holds: a reader of the whole text gets it after
// the bytes have gone) or, when there are none, come from file, which a
// reader of the whole text then reads whole.
void LoadPieces(CQuorvelDoc& doc, CFileTextPieces& pieces, QByteArrayView bytes, QByteArray* owner, QFile* file,
                const QString& path)
{
    // Bytes that are not UTF-8 in a UTF-8 text were read as 8-bit characters.
    if (pieces.StrayBytes() > 0)
        doc.ReportParseError();
    const EFileFormat format = RecognizeFileFormat(pieces.Start(), path);
    if (format == EFileFormat::lin && !doc.IsSecondary()) {
        // LIN is read a piece at a time as well, cut at line starts: the
        // reader keeps what it has not read of a piece for the next.
        pieces.CutAtLineStarts();
        doc.m_strLoadedText = QString();
        doc.m_nLoadedLength = 0;
        // The document is not PBN, so Save goes through Save As.
        doc.m_dwDocFlags |= DF_NOT_PBN;
        QString first;
        pieces.Next(first);
        ReadLinPieces(doc, std::move(first), pieces);
        doc.m_nLoadedLength = static_cast<int>(std::min<qsizetype>(pieces.Length(), INT_MAX));
        if (owner)
            *owner = QByteArray();
        doc.FinishLoad(false, path);
        return;
    }
    if (format != EFileFormat::pbn || doc.IsSecondary()) {
        // Only the PBN reader of a file reads a piece at a time: the other
        // readers get the whole text, which goes once they are done.
        QString text;
        if (file)
            text = DecodeFileText(ReadFileBytes(*file, path, CQuorvelDoc::kMaxFileSize), path);
        else
            text = DecodeFileText(bytes, path);
        if (owner)
            *owner = QByteArray();
        doc.LoadDecodedText(std::move(text), path, false);
        doc.m_strLoadedText = QString();
        return;
    }
    doc.m_strLoadedText = QString();
    doc.m_nLoadedLength = 0;
    QString first;
    pieces.Next(first);
    doc.ReadPbnPieces(std::move(first), pieces);
    doc.m_nLoadedLength = static_cast<int>(std::min<qsizetype>(pieces.Length(), INT_MAX));
    if (owner)
        *owner = QByteArray();
    doc.FinishLoad(true, path);
}

} // namespace

void CQuorvelDoc::ReadFileText(QFile& file, const QString& path, QString& text, bool normalizeLineEnds,
                               int* strayBytes)
{
    const QByteArray bytes = ReadFileBytes(file, path, kMaxFileSize);
    text = DecodeFileText(bytes, path, normalizeLineEnds, strayBytes);
}

void CQuorvelDoc::ReadFileText(QFile& file, QString& text, bool normalizeLineEnds, int* strayBytes)
{
    ReadFileText(file, file.fileName(), text, normalizeLineEnds, strayBytes);
}

bool MayHoldRecords(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    return ExtensionIs(suffix, "dup") || ExtensionIs(suffix, "bri");
}

QString DecodeKeptFileText(QFile& file, const QString& path, qsizetype pieceBytes, int& strayBytes, qint64* size,
                           quint64* digest)
{
    // A kept text of a regular file is decoded straight into the one buffer
    // it is held in, so that the file's bytes are never held whole beside
    // it. Small pieces, read a small chunk at a time, keep the bytes read
    // and their text in the processor's cache until decoded, and the buffer
    // they are read into costs few page faults.
    constexpr qsizetype kChunkBytes = qsizetype(256) << 10;
    CFileTextPieces pieces(file, path, pieceBytes, CQuorvelDoc::kMaxFileSize, kChunkBytes);
    QString text = pieces.Text();
    strayBytes = pieces.StrayBytes();
    if (size)
        *size = pieces.FileSize();
    if (digest)
        *digest = pieces.FileDigest();
    return text;
}

qsizetype KeptTextPieceBytes(qsizetype loadPieceBytes)
{
    constexpr qsizetype kPieceBytes = qsizetype(128) << 10;
    return std::min(loadPieceBytes, kPieceBytes);
}

void CQuorvelDoc::LoadText(QFile& file)
{
    LoadText(file, file.fileName());
}

void CQuorvelDoc::LoadText(QFile& file, const QString& path)
{
    QString text;
    int strayBytes = 0;
    // DUP and BRI records are cut from the text as the file has it: a lone
    // CR or LF inside a record is data. Every other format gets CR LF. Only
    // a file named as one of those two can be one: any other gets its line
    // ends made while it is decoded.
    const bool mayBeRecords = MayHoldRecords(path);
    if (!mayBeRecords) {
        // A file is read a piece at a time by the reader when the text is
        // not kept: a regular file from the file itself, the bytes of a pipe
        // going as soon as the text has been read from them.
        OpenIfClosed(file, path);
        if (!FrameHost().KeepsLoadedText()) {
            if (!file.isSequential()) {
                CFileTextPieces pieces(file, path, m_nLoadPieceBytes, kMaxFileSize);
                LoadPieces(*this, pieces, {}, nullptr, &file, path);
            } else {
                QByteArray bytes = ReadFileBytes(file, path, kMaxFileSize);
                CFileTextPieces pieces(bytes, path, m_nLoadPieceBytes);
                LoadPieces(*this, pieces, bytes, &bytes, nullptr, path);
            }
            return;
        }
    }
    if (!mayBeRecords && !file.isSequential()) {
        // A start that names the file has decoded it meanwhile.
        const qsizetype pieceBytes = KeptTextPieceBytes(m_nLoadPieceBytes);
        if (!CPrefetchedText::Take(file, path, pieceBytes, text, strayBytes))
            text = DecodeKeptFileText(file, path, pieceBytes, strayBytes);
    } else {
        ReadFileText(file, path, text, !mayBeRecords, &strayBytes);
    }
    // Bytes that are not UTF-8 in a UTF-8 text were read as 8-bit characters.
    if (strayBytes > 0)
        ReportParseError();
    const QStringView content = text.startsWith(QChar(0xFEFF)) ? QStringView(text).sliced(1) : QStringView(text);
    const EFileFormat format = mayBeRecords ? RecognizeFileFormat(content, path) : EFileFormat::unknown;
    if (mayBeRecords && format != EFileFormat::dup && format != EFileFormat::bri) {
        text = NormalizeLineEnds(std::move(text));
        if (text.size() > INT_MAX)
            ThrowArchiveException(CArchiveException::genericException, path);
    }
    LoadDecodedText(std::move(text), path, false);
}

void CQuorvelDoc::LoadDecodedText(QString text, const QString& path, bool oleStream)
{
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    m_strLoadedText = std::move(text);
    m_nLoadedLength = static_cast<int>(std::min<qsizetype>(m_strLoadedText.size(), INT_MAX));

    const EFileFormat format = RecognizeFileFormat(m_strLoadedText, path);
    const char* foreign = nullptr;
    switch (format) {
    case EFileFormat::pbn:
        break;
    case EFileFormat::lin:
        // LIN: the document is not PBN, so Save goes through Save As.
        m_dwDocFlags |= DF_NOT_PBN;
        ReadLin(m_strLoadedText);
        break;
    case EFileFormat::dup:
    case EFileFormat::bri:
    case EFileFormat::dlm:
        break;
    case EFileFormat::unknown:
        CReporter::Current().MessageBox(QStringLiteral("This type of file is not supported"), MB_OK | MB_ICONERROR);
        ThrowUserException();
    }
    if (foreign) {
        CReporter::Current().MessageBox(
            QStringLiteral("%1 files cannot be opened by this version of the program.").arg(QLatin1String(foreign)),
            MB_OK | MB_ICONERROR);
        ThrowUserException();
    }

    if (format == EFileFormat::pbn) {
        const int mode = IsSecondary() ? PBN_READ_SECONDARY : oleStream ? PBN_READ_OLE_STREAM : PBN_READ_FILE;
        // The document keeps the text it read a file from.
        ReadPbn(m_strLoadedText, nullptr, mode, nullptr, mode == PBN_READ_SECONDARY ? nullptr : &m_strLoadedText);
    }
    // DUP, BRI and DLM: the document is not PBN, so Save goes through Save As.
    if (format == EFileFormat::dup || format == EFileFormat::bri) {
        m_dwDocFlags |= DF_NOT_PBN;
        ReadDupBri(format == EFileFormat::bri);
    } else if (format == EFileFormat::dlm) {
        m_dwDocFlags |= DF_NOT_PBN;
        ReadDlm();
    }
    FinishLoad(format == EFileFormat::pbn, path);
}

void CQuorvelDoc::LoadTextPieces(QByteArrayView bytes, const QString& path)
{
    CFileTextPieces pieces(bytes, path, m_nLoadPieceBytes);
    LoadPieces(*this, pieces, bytes, nullptr, nullptr, path);
}

void CQuorvelDoc::FinishLoad(bool pbn, const QString& path)
{
    if (IsSecondary())
        return;

    ViewHost().BuildRankStrings();
    // The PBN reader fills the board selector itself.
    if (!pbn)
        RefillBoardCombo();
    if (!m_games.empty())
        SetCurrentBoard(0, SCB_SELECT, HINT_LOADED);
    IndexLoadedBoards(path);
}

void CQuorvelDoc::IndexLoadedBoards(const QString& path)
{
    // The labels go with the text only to a frame that has source windows.
    const bool source = FrameHost().ShowsSourceText();
    if (source)
        EnsureBoardLabels();
    m_gameData.resize(m_games.size());
    for (std::size_t i = 0; i < m_games.size(); ++i)
        m_gameData[i].m_nOffset = m_games[i]->m_nSourceOffset;
    if (!source)
        return;
    std::vector<int> offsets;
    QStringList labels;
    offsets.reserve(m_games.size());
    labels.reserve(static_cast<qsizetype>(m_games.size()));
    for (std::size_t i = 0; i < m_games.size(); ++i) {
        // One string of the label's characters for the entry and the list.
        const QString label = m_games[i]->m_strLabel.View().toString();
        m_gameData[i].m_strLabel = label;
        offsets.push_back(m_gameData[i].m_nOffset);
        labels.append(label);
    }
    FrameHost().SetSourceText(m_strLoadedText, offsets, labels, path);
}

bool CQuorvelDoc::FinishPendingRead()
{
    if (!m_pPendingRead)
        return true;
    // Reading the rest is part of the open: the document stays as saved.
    const bool saved = !m_bModified && m_nModStamp == m_nSavedModStamp;
    const QString path = m_strPathName;
    m_dwDocFlags |= DF_OPENING;
    const bool read = ReadForOpen(
        path,
        [&] {
            ReadRestOfPbn();
            IndexLoadedBoards(path);
        },
        [this] {
            m_dwDocFlags &= ~DF_OPENING;
            // Nothing of the file is left to save over it.
            DeleteContents();
            m_strPathName.clear();
            ViewHost().UpdateAllViews(*this, 0);
        });
    if (!read)
        return false;
    m_dwDocFlags &= ~DF_OPENING;
    if (saved) {
        m_nSavedModStamp = m_nModStamp;
        m_bModified = false;
    }
    // The pages take the boards read now; the board shown stays.
    ViewHost().UpdateAllViews(*this, 0);
    return true;
}
