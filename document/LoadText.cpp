#include "document/LoadText.h"

#include "document/PBNReader.h"
#include "document/QuorvelDoc.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"
#include "platform/Reporter.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

bool IsBlankOrTab(char ch)
{
    return ch == ' ' || ch == '\t';
}

// The bytes from pos start with the ASCII word, compared without case.
bool StartsWithNoCase(QByteArrayView bytes, qsizetype pos, const char* word)
{
    const QByteArrayView expected(word);
    if (bytes.size() - pos < expected.size())
        return false;
    return bytes.sliced(pos, expected.size()).compare(expected, Qt::CaseInsensitive) == 0;
}

// The charset a content-type line names; pos is right after its
// "content-type" name, end the end of the line (before its LF).
int CharsetOfContentType(QByteArrayView bytes, qsizetype pos, qsizetype end)
{
    if (pos < end && bytes[pos] == ':')
        ++pos;
    // The parameters follow the first ';'; a NUL ends the line too.
    while (pos < end && bytes[pos] != ';' && bytes[pos] != '\0')
        ++pos;
    if (pos >= end || bytes[pos] != ';')
        return CHARSET_UNLABELLED;
    ++pos;
    while (pos < end && IsBlankOrTab(bytes[pos]))
        ++pos;
    if (!StartsWithNoCase(bytes, pos, "charset="))
        return CHARSET_UNLABELLED;
    pos += 8;
    const bool quoted = pos < end && bytes[pos] == '"';
    if (quoted)
        ++pos;
    qsizetype nameLength = 0;
    if (StartsWithNoCase(bytes, pos, "utf-8"))
        nameLength = 5;
    else if (StartsWithNoCase(bytes, pos, "utf8"))
        nameLength = 4;
    else
        return CP_ACP;
    pos += nameLength;
    // The name must end there; the end of the data ends an unquoted name.
    if (pos >= bytes.size())
        return quoted ? CP_ACP : CP_UTF8;
    const char after = bytes[pos];
    if (quoted)
        return after == '"' ? CP_UTF8 : CP_ACP;
    const bool space = after == ' ' || after == '\t' || after == '\r' || after == '\n' || after == '\v' || after == '\f';
    return space ? CP_UTF8 : CP_ACP;
}

// Leading bytes that an 8-bit reader would take for a UTF-8 byte-order mark.
bool HasUtf8Bom(QByteArrayView bytes)
{
    return bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF
        && static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF;
}

// The length of the well-formed UTF-8 sequence of two to four bytes at p (no
// overlong forms, no surrogates, nothing above U+10FFFF); 0 when there is
// none.
int Utf8SequenceLength(const unsigned char* p, qsizetype available)
{
    const unsigned char b = p[0];
    int more = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        more = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        more = 2;
        if (b == 0xE0)
            low = 0xA0;     // no overlong forms
        else if (b == 0xED)
            high = 0x9F;    // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        more = 3;
        if (b == 0xF0)
            low = 0x90;
        else if (b == 0xF4)
            high = 0x8F;    // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (available <= more || p[1] < low || p[1] > high)
        return 0;
    for (int k = 2; k <= more; ++k)
        if (p[k] < 0x80 || p[k] > 0xBF)
            return 0;
    return more + 1;
}

bool ExtensionIs(const QString& suffix, const char* extension)
{
    return suffix.compare(QLatin1String(extension), Qt::CaseInsensitive) == 0;
}

} // namespace

int SniffContentTypeCharset(QByteArrayView bytes)
{
    qsizetype pos = 0;
    while (pos < bytes.size() && bytes[pos] == '%') {
        qsizetype end = bytes.indexOf('\n', pos);
        const bool lastLine = end < 0;
        if (lastLine)
            end = bytes.size();
        qsizetype at = pos + 1;
        while (at < end && IsBlankOrTab(bytes[at]))
            ++at;
        if (StartsWithNoCase(bytes.first(end), at, "content-type"))
            return CharsetOfContentType(bytes, at + 12, end);
        if (lastLine)
            break;
        pos = end + 1;
    }
    return CHARSET_UNLABELLED;
}

bool LooksLikeUtf16(QByteArrayView bytes)
{
    if (bytes.size() >= 2) {
        const unsigned first = static_cast<unsigned char>(bytes[0]) | (static_cast<unsigned char>(bytes[1]) << 8);
        if (first == 0xFEFF || first == 0xFFFE)
            return true;
    }
    if (bytes.size() >= 8) {
        if (bytes[1] == 0 && bytes[3] == 0 && bytes[5] == 0 && bytes[7] == 0)
            return true;
        if (bytes[0] == 0 && bytes[2] == 0 && bytes[4] == 0 && bytes[6] == 0)
            return true;
    }
    return false;
}

bool IsValidUtf8(QByteArrayView bytes, bool& nonAscii)
{
    const CUtf8Census census = CountUtf8(bytes);
    nonAscii = census.sequences > 0 || census.strayBytes > 0;
    return census.strayBytes == 0;
}

CUtf8Census CountUtf8(QByteArrayView bytes)
{
    CUtf8Census census;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // ASCII runs, most of a file, are passed over eight bytes at a time.
        while (n - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p + i, sizeof word);
            if (word & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int length = Utf8SequenceLength(p + i, n - i);
        if (length > 0) {
            ++census.sequences;
            i += length;
        } else {
            ++census.strayBytes;
            ++i;
        }
    }
    return census;
}

bool IsMostlyUtf8(const CUtf8Census& census)
{
    return census.sequences > census.strayBytes;
}

int ChooseFileCodePage(QByteArrayView bytes)
{
    if (HasUtf8Bom(bytes))
        return CP_UTF8;
    const int label = SniffContentTypeCharset(bytes);
    if (label == CP_ACP)
        return CP_ACP;
    const CUtf8Census census = CountUtf8(bytes);
    // A UTF-8 label on bytes that are mostly not UTF-8 would turn them into
    // the wrong letters; read as 8-bit they all survive. Unlabelled bytes are
    // UTF-8 when they hold UTF-8 sequences and few stray bytes.
    if (census.strayBytes == 0)
        return label == CP_UTF8 || census.sequences > 0 ? CP_UTF8 : CP_ACP;
    return IsMostlyUtf8(census) ? CP_UTF8 : CP_ACP;
}

QString DecodeUtf8(QByteArrayView bytes, int* strayBytes)
{
    if (strayBytes)
        *strayBytes = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    // Well-formed runs are converted whole; each stray byte between them is
    // its Windows-1252 character.
    QString text;
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const int length = Utf8SequenceLength(p + i, n - i);
        if (length > 0) {
            i += length;
            continue;
        }
        if (runStart == 0 && text.isEmpty())
            text.reserve(n);
        text += QString::fromUtf8(bytes.sliced(runStart, i - runStart));
        text += QChar(Cp1252ToChar(p[i]));
        if (strayBytes && *strayBytes < INT_MAX)
            ++*strayBytes;
        runStart = ++i;
    }
    if (runStart == 0)
        return QString::fromUtf8(bytes);
    text += QString::fromUtf8(bytes.sliced(runStart));
    return text;
}

QString NormalizeLineEnds(QString text)
{
    const qsizetype n = text.size();
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    qsizetype added = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (in[i] == u'\r') {
            if (i + 1 < n && in[i + 1] == u'\n')
                ++i;
            else
                ++added;
        } else if (in[i] == u'\n') {
            ++added;
        }
    }
    if (added == 0)
        return text;

    QString result(n + added, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    qsizetype o = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ch = in[i];
        if (ch == u'\r') {
            out[o++] = u'\r';
            out[o++] = u'\n';
            if (i + 1 < n && in[i + 1] == u'\n')
                ++i;
        } else if (ch == u'\n') {
            out[o++] = u'\r';
            out[o++] = u'\n';
        } else {
            out[o++] = ch;
        }
    }
    return result;
}

QString DecodeFileText(QByteArrayView bytes, const QString& path, bool normalizeLineEnds, int* strayBytes)
{
    if (strayBytes)
        *strayBytes = 0;
    // The loaded length is an int: longer files are refused, not cut.
    if (bytes.size() > INT_MAX || LooksLikeUtf16(bytes))
        ThrowArchiveException(CArchiveException::genericException, path);
    if (bytes.isEmpty())
        return QString();

    QString text;
    if (ChooseFileCodePage(bytes) == CP_UTF8) {
        text = DecodeUtf8(HasUtf8Bom(bytes) ? bytes.sliced(3) : bytes, strayBytes);
    } else {
        // 1252 is Latin-1 but for 0x80-0x9F: the fast conversion, then those.
        text = QString::fromLatin1(bytes);
        char16_t* out = reinterpret_cast<char16_t*>(text.data());
        for (qsizetype i = 0; i < text.size(); ++i)
            if ((out[i] & 0xFFE0) == 0x80)
                out[i] = Cp1252ToChar(static_cast<unsigned char>(out[i]));
    }
    if (normalizeLineEnds)
        text = NormalizeLineEnds(std::move(text));
    if (text.size() > INT_MAX)
        ThrowArchiveException(CArchiveException::genericException, path);
    return text;
}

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

void CQuorvelDoc::ReadFileText(QFile& file, const QString& path, QString& text, bool normalizeLineEnds,
                               int* strayBytes)
{
    if (!file.isOpen() && !OpenFileForReading(file, path)) {
        const int err = errno;
        throw err != 0 ? CFileException::FromErrno(err, path)
                       : CFileException(CFileException::genericException, 0, path);
    }
    // A file with a position is read from its start, whatever was read of it.
    if (!file.isSequential() && file.pos() != 0 && !file.seek(0))
        throw CFileException(CFileException::badSeek, 0, path);
    const QByteArray bytes = ReadWholeFile(file, path, kMaxFileSize);
    text = DecodeFileText(bytes, path, normalizeLineEnds, strayBytes);
}

void CQuorvelDoc::ReadFileText(QFile& file, QString& text, bool normalizeLineEnds, int* strayBytes)
{
    ReadFileText(file, file.fileName(), text, normalizeLineEnds, strayBytes);
}

void CQuorvelDoc::LoadText(QFile& file)
{
    LoadText(file, file.fileName());
}

void CQuorvelDoc::LoadText(QFile& file, const QString& path)
{
    QString text;
    int strayBytes = 0;
    ReadFileText(file, path, text, false, &strayBytes);
    // Bytes that are not UTF-8 in a UTF-8 text were read as 8-bit characters.
    if (strayBytes > 0)
        ReportParseError();
    // DUP and BRI records are cut from the text as the file has it: a lone
    // CR or LF inside a record is data. Every other format gets CR LF.
    const QStringView content = text.startsWith(QChar(0xFEFF)) ? QStringView(text).sliced(1) : QStringView(text);
    const EFileFormat format = RecognizeFileFormat(content, path);
    if (format != EFileFormat::dup && format != EFileFormat::bri) {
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
        ReadPbn(m_strLoadedText, nullptr, mode);
    }
    // DUP, BRI and DLM: the document is not PBN, so Save goes through Save As.
    if (format == EFileFormat::dup || format == EFileFormat::bri) {
        m_dwDocFlags |= DF_NOT_PBN;
        ReadDupBri(format == EFileFormat::bri);
    } else if (format == EFileFormat::dlm) {
        m_dwDocFlags |= DF_NOT_PBN;
        ReadDlm();
    }
    if (IsSecondary())
        return;

    ViewHost().BuildRankStrings();
    // The PBN reader fills the board selector itself.
    if (format != EFileFormat::pbn)
        RefillBoardCombo();
    if (!m_games.empty())
        SetCurrentBoard(0, SCB_SELECT, HINT_LOADED);

    m_gameData.resize(m_games.size());
    std::vector<int> offsets;
    QStringList labels;
    offsets.reserve(m_games.size());
    labels.reserve(static_cast<qsizetype>(m_games.size()));
    for (std::size_t i = 0; i < m_games.size(); ++i) {
        m_gameData[i].m_nOffset = m_games[i]->m_nSourceOffset;
        m_gameData[i].m_strLabel = m_games[i]->m_strLabel;
        offsets.push_back(m_gameData[i].m_nOffset);
        labels.append(m_gameData[i].m_strLabel);
    }
    FrameHost().SetSourceText(m_strLoadedText, offsets, labels, path);
}
