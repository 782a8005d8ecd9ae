#include "document/RecoveryState.h"

#include "platform/FileAccess.h"

#include "document/QuorvelDoc.h"
#include "document/RecoveryTrash.h"
#include "document/ScanText.h"
#include "document/Selection.h"
#include "model/TextLayout.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>

#include <limits>

namespace {

// The longest line the state is looked for in; longer lines are board text.
constexpr qint64 kMaxLineBytes = 64 * 1024;

void AppendEscapedPath(QString& out, const QString& path)
{
    for (const QChar c : path) {
        switch (c.unicode()) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.unicode() == 0x2028 || c.unicode() == 0x2029
                || c.unicode() == 0x85) {
                // Nothing that a reader could take for the end of the line.
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            } else {
                out += c;
            }
        }
    }
}

// Reads the quoted path from its first character up to the closing quote
// (or the end of the text, as a path without its closing quote is kept).
// A backslash before a character that is no escape stays as it is: state
// lines of older copies wrote paths unescaped.
QString ReadEscapedPath(QStringView text)
{
    QString path;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"')
            break;
        if (c != u'\\' || i + 1 >= text.size()) {
            path += c;
            continue;
        }
        const QChar next = text[i + 1];
        switch (next.unicode()) {
        case u'"':
        case u'\\':
            path += next;
            ++i;
            break;
        case u'n':
            path += QChar(u'\n');
            ++i;
            break;
        case u'r':
            path += QChar(u'\r');
            ++i;
            break;
        case u't':
            path += QChar(u'\t');
            ++i;
            break;
        case u'u': {
            int value = 0;
            bool ok = i + 5 < text.size();
            for (qsizetype k = 2; ok && k < 6; ++k) {
                const int digit = HexDigit(text[i + k]);
                ok = digit >= 0;
                value = value * 16 + digit;
            }
            if (ok) {
                path += QChar(char16_t(value));
                i += 5;
            } else {
                path += c;
            }
            break;
        }
        default:
            path += c;
            break;
        }
    }
    return path;
}

// The numbers of a state line as C's scanf reads "%d" and "0x%x": blanks
// before a number are skipped, a number that does not fit fails.
class CStateScanner
{
public:
    explicit CStateScanner(QStringView text) : m_text(text) {}

    bool Int(int& value)
    {
        SkipBlanks();
        qsizetype i = m_pos;
        bool negative = false;
        if (i < m_text.size() && (m_text[i] == u'-' || m_text[i] == u'+'))
            negative = m_text[i++] == u'-';
        const qsizetype digits = i;
        long long result = 0;
        while (i < m_text.size() && IsDigit(m_text[i])) {
            result = result * 10 + (m_text[i].unicode() - u'0');
            if (result > (long long)std::numeric_limits<int>::max() + 1)
                return false;
            ++i;
        }
        if (i == digits)
            return false;
        result = negative ? -result : result;
        if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
            return false;
        value = int(result);
        m_pos = i;
        return true;
    }

    bool Hex(std::uint32_t& value)
    {
        if (!Literal(u"0x"))
            return false;
        SkipBlanks();
        qsizetype i = m_pos;
        if (i + 1 < m_text.size() && m_text[i] == u'0' && (m_text[i + 1] == u'x' || m_text[i + 1] == u'X'))
            i += 2;
        const qsizetype digits = i;
        unsigned long long result = 0;
        while (i < m_text.size() && HexDigit(m_text[i]) >= 0) {
            result = result * 16 + unsigned(HexDigit(m_text[i]));
            if (result > std::numeric_limits<std::uint32_t>::max())
                return false;
            ++i;
        }
        if (i == digits)
            return false;
        value = std::uint32_t(result);
        m_pos = i;
        return true;
    }

    bool Literal(QStringView literal)
    {
        if (!m_text.mid(m_pos).startsWith(literal))
            return false;
        m_pos += literal.size();
        return true;
    }

    QStringView Rest() const { return m_text.mid(m_pos); }

private:
    void SkipBlanks() { ::SkipBlanks(m_text, m_pos); }

    QStringView m_text;
    qsizetype m_pos = 0;
};

} // namespace

CTextSelection NoRecoverySelection()
{
    CTextSelection none;
    none.m_nAnchor = 0;
    none.m_nCaret = 0;
    none.m_nSection = 0;
    none.m_nNote = -1;
    none.m_nHeadingSeat = -1;
    return none;
}

QString CRecoveryState::Format() const
{
    QString text = QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9,")
                       .arg(kVersion)
                       .arg(m_bModified ? 1 : 0)
                       .arg(m_nBoard)
                       .arg(m_selection.m_nSection)
                       .arg(m_selection.m_nAnchor)
                       .arg(m_selection.m_nCaret)
                       .arg(m_selection.m_nHeadingSeat)
                       .arg(m_selection.m_nNote)
                       .arg(m_nScrollX);
    text += QStringLiteral("%1,0x%2,\"")
                .arg(m_nScrollY)
                .arg(QStringLiteral("%1").arg(m_dwDocFlags, 8, 16, QLatin1Char('0')).toUpper());
    AppendEscapedPath(text, m_strPath);
    text += QLatin1Char('"');
    return text;
}

bool CRecoveryState::Parse(QStringView text)
{
    *this = CRecoveryState();
    m_selection = NoRecoverySelection();
    CStateScanner scan(text);
    int version = 0;
    if (!scan.Int(version) || version < 1 || version > 3)
        return false;
    int modified = 0;
    CTextSelection selection = NoRecoverySelection();
    int board = 0, scrollX = 0, scrollY = 0;
    std::uint32_t flags = 0;
    const auto field = [&scan](int& value) { return scan.Literal(u",") && scan.Int(value); };
    if (!field(modified) || !field(board) || !field(selection.m_nSection) || !field(selection.m_nAnchor)
        || !field(selection.m_nCaret) || !field(selection.m_nHeadingSeat))
        return false;
    if (version >= 2 && !field(selection.m_nNote))
        return false;
    if (!field(scrollX) || !field(scrollY))
        return false;
    if (version >= 3 && !(scan.Literal(u",") && scan.Hex(flags)))
        return false;
    // The path alone may be missing.
    if (scan.Literal(u",\""))
        m_strPath = ReadEscapedPath(scan.Rest());
    // A selection outside the board's sections selects nothing.
    if (selection.m_nSection < 0 || selection.m_nSection > SECTION_FINAL_COMMENTARY)
        selection = NoRecoverySelection();
    NormalizeSelection(selection);
    m_selection = selection;
    m_bModified = modified != 0;
    m_nBoard = board;
    m_nScrollX = scrollX;
    m_nScrollY = scrollY;
    m_dwDocFlags = flags;
    m_nPristine = 0;
    m_nModStamp = 0;
    m_bValid = true;
    return true;
}

bool CRecoveryState::operator==(const CRecoveryState& other) const
{
    if (!m_bValid || !other.m_bValid)
        return false;
    if (m_nPristine && other.m_nPristine)
        return true;
    const CTextSelection& a = m_selection;
    const CTextSelection& b = other.m_selection;
    return (m_nPristine != 0) == (other.m_nPristine != 0) && m_nBoard == other.m_nBoard
        && m_bModified == other.m_bModified && m_nModStamp == other.m_nModStamp && m_nScrollX == other.m_nScrollX
        && m_nScrollY == other.m_nScrollY && a.m_nAnchor == b.m_nAnchor && a.m_nCaret == b.m_nCaret
        && a.m_bCaretAtLineEnd == b.m_bCaretAtLineEnd && a.m_nSection == b.m_nSection && a.m_nNote == b.m_nNote
        && a.m_nHeadingSeat == b.m_nHeadingSeat && m_dwDocFlags == other.m_dwDocFlags && m_strPath == other.m_strPath;
}

bool ReadRecoveryStateFromFile(const QString& path, CRecoveryState& state)
{
    static const QByteArray prefix = QByteArrayLiteral("%RecoveryState ");
    // The state line is written among the header's first lines, before any
    // board: only the head of the file is read, so that a copy of gigabytes
    // (or a damaged one without the line) is judged at once.
    constexpr qint64 kHeadBytes = 4 * kMaxLineBytes;
    try {
        QFile file;
        OpenRegularFileForReading(file, path);
        bool atLineStart = true;
        bool first = true;
        while (!file.atEnd() && file.pos() < kHeadBytes) {
            QByteArray line = file.readLine(kMaxLineBytes);
            if (line.isEmpty() && file.error() != QFileDevice::NoError)
                break;
            const bool wasLineStart = atLineStart;
            atLineStart = line.endsWith('\n');
            if (first && line.startsWith("\xEF\xBB\xBF"))
                line.remove(0, 3);
            first = false;
            if (!wasLineStart)
                continue;
            // The header is over: the state line never follows a board.
            if (!line.startsWith('%') && !line.trimmed().isEmpty())
                break;
            if (!line.startsWith(prefix))
                continue;
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            if (state.Parse(QString::fromUtf8(line.mid(prefix.size()))))
                return true;
            break;
        }
    } catch (const CFileException&) {
        // Not a regular file, or one that cannot be opened: no copy to offer,
        // and nothing of it is touched.
        state = CRecoveryState();
        return false;
    }
    // No state line, or one that does not parse: not a copy this program can
    // put back. It goes where the user can still look at it.
    state = CRecoveryState();
    MoveRecoveryCopyToTrash(path);
    return false;
}

bool MoveRecoveryCopyToTrash(const QString& path)
{
    // The trash lives in the data folder, which a fresh account may not
    // have yet; without it the move would look for a trash elsewhere.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return QFile::moveToTrash(path);
}

// ---- The document's side ----

void CQuorvelDoc::GetRecoveryState(CRecoveryState& state) const
{
    state = CRecoveryState();
    state.m_strPath = GetPathName();
    state.m_bModified = IsModified();
    state.m_nModStamp = m_nModStamp;
    // A long document is recovered at its start: its current board and the
    // scroll position would make a save for every move through it.
    const bool longDocument = GetGameCount() > 100;
    state.m_nBoard = longDocument ? 0 : m_nCurGame;
    state.m_selection = longDocument ? NoRecoverySelection() : m_selection;
    int x = 0;
    int y = 0;
    if (!longDocument && ViewHost().GetScrollPosition(*this, x, y)) {
        state.m_nScrollX = x;
        state.m_nScrollY = y;
    }
    state.m_nPristine = GetGameCount() == 1 && m_nModStamp == 0 && m_nSavedModStamp == 0 ? 1 : 0;
    state.m_dwDocFlags = m_dwDocFlags & CRecoveryState::kDocFlagsMask;
    state.m_bValid = true;
}

void CQuorvelDoc::ApplyRecoveryState()
{
    // The state line this copy was read with.
    CRecoveryState state;
    if (!state.Parse(m_strRecoveryState)) {
        state = CRecoveryState();
        state.m_bModified = true;
        state.m_selection = EndOfBoardSelection();
        state.m_bValid = true;
    }
    m_strRecoveryState.clear();
    m_dwDocFlags = (m_dwDocFlags & ~CRecoveryState::kDocFlagsMask) | (state.m_dwDocFlags & CRecoveryState::kDocFlagsMask);
    SetPathName(state.m_strPath);
    SetCurrentBoard(state.m_nBoard, SCB_SELECT, 0, &state.m_selection);
    ViewHost().RestoreScrollPosition(*this, state.m_nScrollX, state.m_nScrollY);
    if (state.m_bModified)
        SetModifiedFlag(true);
    m_recoveryState = state;
}
