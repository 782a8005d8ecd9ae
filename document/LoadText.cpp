#include "document/LoadText.h"

#include "document/PBNReader.h"
#include "document/QuorvelDoc.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/Reporter.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <algorithm>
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
    nonAscii = false;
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
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        nonAscii = true;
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
            return false;
        }
        if (n - i <= more)
            return false;
        if (p[i + 1] < low || p[i + 1] > high)
            return false;
        for (int k = 2; k <= more; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return false;
        i += more + 1;
    }
    return true;
}

int ChooseFileCodePage(QByteArrayView bytes)
{
    if (HasUtf8Bom(bytes))
        return CP_UTF8;
    bool nonAscii = false;
    switch (SniffContentTypeCharset(bytes)) {
    case CP_UTF8:
        // A UTF-8 label on bytes that are not UTF-8 would turn them into
        // replacement characters; read as 8-bit they all survive.
        return IsValidUtf8(bytes, nonAscii) ? CP_UTF8 : CP_ACP;
    case CP_ACP:
        return CP_ACP;
    default:
        return IsValidUtf8(bytes, nonAscii) && nonAscii ? CP_UTF8 : CP_ACP;
    }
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

QString DecodeFileText(QByteArrayView bytes, const QString& path, bool normalizeLineEnds)
{
    // The loaded length is an int: longer files are refused, not cut.
    if (bytes.size() > INT_MAX || LooksLikeUtf16(bytes))
        ThrowArchiveException(CArchiveException::genericException, path);
    if (bytes.isEmpty())
        return QString();

    QString text;
    if (ChooseFileCodePage(bytes) == CP_UTF8) {
        text = QString::fromUtf8(HasUtf8Bom(bytes) ? bytes.sliced(3) : bytes);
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

void CQuorvelDoc::ReadFileText(QFile& file, QString& text, bool normalizeLineEnds)
{
    const QString path = file.fileName();
    if (!file.isOpen() && !file.open(QIODevice::ReadOnly))
        ThrowArchiveException(CArchiveException::genericException, path);

    QByteArray bytes;
    if (file.isSequential()) {
        // A pipe has no length: read to its end, within the same limit.
        char chunk[65536];
        for (;;) {
            const qint64 got = file.read(chunk, sizeof(chunk));
            if (got < 0)
                ThrowArchiveException(CArchiveException::genericException, path);
            if (got == 0)
                break;
            if (bytes.size() + got > INT_MAX)
                ThrowArchiveException(CArchiveException::genericException, path);
            bytes.append(chunk, got);
        }
    } else {
        const qint64 size = file.size();
        if (size < 0 || size > INT_MAX || !file.seek(0))
            ThrowArchiveException(CArchiveException::genericException, path);
        bytes.resize(static_cast<qsizetype>(size));
        qint64 done = 0;
        while (done < size) {
            const qint64 got = file.read(bytes.data() + done, size - done);
            if (got <= 0)
                ThrowArchiveException(CArchiveException::genericException, path);
            done += got;
        }
    }
    text = DecodeFileText(bytes, path, normalizeLineEnds);
}

void CQuorvelDoc::LoadText(QFile& file)
{
    QString text;
    ReadFileText(file, text, false);
    // DUP and BRI records are cut from the text as the file has it: a lone
    // CR or LF inside a record is data. Every other format gets CR LF.
    const QStringView content = text.startsWith(QChar(0xFEFF)) ? QStringView(text).sliced(1) : QStringView(text);
    const EFileFormat format = RecognizeFileFormat(content, file.fileName());
    if (format != EFileFormat::dup && format != EFileFormat::bri) {
        text = NormalizeLineEnds(std::move(text));
        if (text.size() > INT_MAX)
            ThrowArchiveException(CArchiveException::genericException, file.fileName());
    }
    LoadDecodedText(std::move(text), file.fileName(), false);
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

    Host().BuildRankStrings();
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
    Host().SetSourceText(m_strLoadedText, offsets, labels, path);
}
