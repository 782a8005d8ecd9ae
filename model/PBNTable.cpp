#include "model/PBNTable.h"

#include "model/Lex.h"
#include "model/PBNGame.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <limits>
#include <utility>

namespace {

// The table is built in a plain UTF-16 buffer: a cell is a few characters,
// and appending to it this way costs a fraction of a QString append.
using CBuffer = std::u16string;

constexpr std::u16string_view kCrLf = u"\r\n";

// A commentary this long (in characters) gets its room in the buffer at once.
constexpr qsizetype kLongText = qsizetype(1) << 16;

void Append(CBuffer& out, QStringView text)
{
    out.append(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
}

// A cell of a table written bare reads back as itself when it is one relaxed
// word: '!' to '~' except []{};"%.
bool IsBareCell(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar ch) {
        return ch.unicode() < 0x80 && CLex::IsWordChar(ch.unicode(), true);
    });
}

// A token of the auction or the play is read under the strict rule: a word is
// letters, digits, '_' and '-'; most other characters stand alone, and some
// start a note reference, an annotation or an escape. Written bare, a token
// reads back as itself when it is a strict word, one character other than an
// annotation's, or an escape ("^" and one character, such as "^R"). Anything
// else (a string read from the file, such as "W:AKT" or "=1=") would come back
// as other tokens, or as a note reference, so it goes in quotes.
bool IsBareSectionToken(QStringView text)
{
    if (std::all_of(text.begin(), text.end(), [](QChar ch) {
            return ch.unicode() < 0x80 && CLex::IsWordChar(ch.unicode(), false);
        }))
        return true;
    if (text.size() == 1)
        return IsBareCell(text) && text[0] != u'!' && text[0] != u'?';
    return text.size() == 2 && text[0] == u'^' && text[1] > u' ' && text[1] < u'\x7f';
}

// Appends a cell as written: bare when it reads back as itself (bare says
// whether it does); anything else in double quotes. The text keeps its
// escapes as read; only a double quote that is not escaped, and a lone
// backslash at the end, get a backslash so that the reader finds the closing
// quote. Returns the characters appended.
qsizetype AppendQuotedCell(CBuffer& out, QStringView text, bool (*bare)(QStringView))
{
    const std::size_t start = out.size();
    if (text.isEmpty()) {
        out += u'-';
        return 1;
    }
    if (bare(text)) {
        Append(out, text);
        return text.size();
    }
    out += u'"';
    bool escaped = false;
    for (QChar ch : text) {
        if (escaped) {
            escaped = false;
        } else if (ch == u'\\') {
            escaped = true;
        } else if (ch == u'"') {
            out += u'\\';
        }
        out += ch.unicode();
    }
    if (escaped)
        out += u'\\';
    out += u'"';
    return qsizetype(out.size() - start);
}

} // namespace

void AppendCommentaryComments(std::u16string& out, QStringView text, bool lineComment, bool spaceBefore)
{
    // Text that braces can hold, and a line comment of one line, is one
    // comment (what CommentaryPieces gives for it), written without making
    // the pieces.
    if (!lineComment && FitsInBraces(text)) {
        // Room for a long text at once, and for the rest of its board: the
        // buffer does not grow through every size below it, copying and
        // touching new memory each time.
        if (text.size() > kLongText)
            out.reserve(out.size() + std::size_t(text.size()) + std::size_t(text.size()) / 8 + kLongText);
        if (spaceBefore)
            out += u' ';
        out += u'{';
        Append(out, text);
        out += u'}';
        out += kCrLf;
        return;
    }
    if (lineComment && !text.contains(u'\n') && !text.contains(u'\r')) {
        if (spaceBefore)
            out += u' ';
        out += u';';
        Append(out, CommentaryView(text, TF_LINE_COMMENT));
        out += kCrLf;
        return;
    }
    for (const CCommentPiece& piece : CommentaryPieces(text.toString(), lineComment)) {
        if (spaceBefore)
            out += u' ';
        spaceBefore = false;
        out += piece.lineComment ? u';' : u'{';
        Append(out, piece.text);
        if (!piece.lineComment)
            out += u'}';
        out += kCrLf;
    }
}

bool CPBNTable::Attach(CPBNGame* game, int tag)
{
    m_pGame = game;
    m_nTag = tag;
    m_columns.clear();
    if (!game)
        return false;
    if (tag == TAG_AUCTION || tag == TAG_PLAY)
        m_columns.resize(4);
    else
        ParseColumns(game->GetTagValue(tag));
    return game->GetTokenCount(tag) > 0;
}

bool CPBNTable::ParseColumns(const QString& spec)
{
    enum { Between, Name, Width, AfterRight } state = Between;
    constexpr int kMax = std::numeric_limits<int>::max();
    // A name is taken whole once its end is seen.
    qsizetype nameStart = 0;
    const auto endName = [&](qsizetype end) { m_columns.back().m_strName = spec.mid(nameStart, end - nameStart); };
    for (qsizetype pos = 0; pos < spec.size(); ++pos) {
        const QChar ch = spec[pos];
        switch (state) {
        case Between:
            if (ch.isSpace())
                break;
            m_columns.emplace_back();
            state = Name;
            nameStart = pos;
            [[fallthrough]];
        case Name:
            if (ch == u'\\') {
                endName(pos);
                state = Width;
            } else if (ch == u';') {
                endName(pos);
                state = Between;
            }
            break;
        case Width:
            if (ch >= u'0' && ch <= u'9') {
                // A huge width saturates; Format caps the padding it uses.
                int& width = m_columns.back().m_nWidth;
                const int digit = ch.unicode() - u'0';
                width = width > (kMax - digit) / 10 ? kMax : width * 10 + digit;
            } else if (ch == u'R' || ch == u'r') {
                m_columns.back().m_bRight = true;
                state = AfterRight;
            } else if (ch == u';') {
                state = Between;
            }
            break;
        case AfterRight:
            state = Between;
            break;
        }
    }
    if (state == Name)
        endName(spec.size());
    return true;
}

int CPBNTable::FindColumn(const QString& name) const
{
    for (std::size_t c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].m_strName == name)
            return static_cast<int>(c);
    return -1;
}

// A table without columns is one column wide.
int CPBNTable::ColumnCount() const
{
    return std::max(1, static_cast<int>(m_columns.size()));
}

// The token number of a cell; -1 for a cell outside the table's columns or
// beyond the largest token number.
int CPBNTable::TokenIndex(int row, int column) const
{
    const int n = ColumnCount();
    if (row < 0 || column < 0 || column >= n)
        return -1;
    const long long index = static_cast<long long>(row) * n + column;
    return index > std::numeric_limits<int>::max() ? -1 : static_cast<int>(index);
}

QString CPBNTable::GetCell(int row, int column) const
{
    const int index = TokenIndex(row, column);
    const CPBNTag* tag = m_pGame && m_nTag >= 0 && index >= 0 ? std::as_const(*m_pGame).GetTagRecord(m_nTag) : nullptr;
    // Read without making token objects: a table is read far more often
    // than edited.
    if (!tag || static_cast<std::size_t>(index) >= tag->m_tokens.size() || tag->m_tokens.TextAt(std::size_t(index)) == u"-")
        return QString();
    return tag->m_tokens.TextStringAt(std::size_t(index));
}

QString CPBNTable::SetCell(int row, int column, const QString& text)
{
    const int index = TokenIndex(row, column);
    CPBNToken* token = m_pGame && m_nTag >= 0 && index >= 0 ? m_pGame->GetToken(m_nTag, index, true) : nullptr;
    if (!token)
        return QString();
    token->m_strText = text.trimmed();
    if (token->m_strText.isEmpty())
        token->m_strText = QStringLiteral("-");
    return token->m_strText;
}

bool CPBNTable::ColumnHasData(int column) const
{
    if (column < 0 || !m_pGame)
        return false;
    const int n = ColumnCount();
    const int count = m_pGame->GetTokenCount(m_nTag);
    const int rows = count / n + (count % n != 0);
    const CPBNTag* tag = m_nTag >= 0 ? std::as_const(*m_pGame).GetTagRecord(m_nTag) : nullptr;
    if (!tag)
        return false;
    // The cells are read in place, as GetCell reads them, without making
    // their strings.
    for (int row = 0; row < rows; ++row) {
        const int index = TokenIndex(row, column);
        if (index < 0 || static_cast<std::size_t>(index) >= tag->m_tokens.size())
            continue;
        const QStringView text = tag->m_tokens.TextAt(std::size_t(index));
        if (!text.isEmpty() && text != u"-")
            return true;
    }
    return false;
}

QString CPBNTable::Format(unsigned flags) const
{
    if (!m_pGame || m_nTag < 0 || m_nTag >= m_pGame->GetTagCount())
        return QString();
    CBuffer out;
    FormatInto(out, flags);
    return QString(reinterpret_cast<const QChar*>(out.data()), qsizetype(out.size()));
}

void CPBNTable::FormatInto(CBuffer& out, unsigned flags) const
{
    const bool section = m_nTag == TAG_AUCTION || m_nTag == TAG_PLAY;
    // A table is only read here; the sections' annotations are sorted in
    // place as they are written, so those take the writable record.
    CPBNTag* const sectionTag = section && m_pGame ? m_pGame->GetTagRecord(m_nTag) : nullptr;
    const CPBNTag* tag = !m_pGame || m_nTag < 0 ? nullptr
        : section                               ? sectionTag
                                                : std::as_const(*m_pGame).GetTagRecord(m_nTag);
    if (!tag)
        return;
    const int n = ColumnCount();
    const CPBNTokenList& tokens = tag->m_tokens;
    out.reserve(out.size() + tokens.size() * 6 + 16);
    int onLine = 0;     // cells written on the current line
    // The tokens are read in place, in whichever form the list holds them:
    // writing makes no token objects.
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const int column = static_cast<int>(k % static_cast<std::size_t>(n));
        if (onLine != 0)
            out += u' ';
        // Most tokens carry nothing beside their text.
        const bool plain = tokens.IsPlainAt(k);
        const std::size_t cellStart = out.size();
        const qsizetype cellSize = AppendQuotedCell(out, tokens.TextAt(k), section ? IsBareSectionToken : IsBareCell);
        if (section && !plain) {
            std::span<const std::int32_t> nags = tokens.NagsAt(k);
            if (!nags.empty()) {
                sectionTag->m_tokens.SortNagsAt(k);
                nags = tokens.NagsAt(k);
            }
            if ((flags & FORMAT_SUFFIX_SYMBOLS) && !nags.empty())
                Append(out, FormatSortedNags(nags, 2));
            const QStringView noteRef = tokens.NoteRefAt(k);
            if (!noteRef.isEmpty()) {
                out += u" =";
                Append(out, noteRef);
                out += u'=';
            }
            if (!nags.empty())
                Append(out, FormatSortedNags(nags, flags & FORMAT_SUFFIX_SYMBOLS));
        } else if (!section && !m_columns.empty()) {
            const CCol& col = m_columns[static_cast<std::size_t>(column)];
            const qsizetype width = std::min(col.m_nWidth, MAX_PADDED_WIDTH);
            if (cellSize < width) {
                const std::size_t pad = std::size_t(width - cellSize);
                if (col.m_bRight)
                    out.insert(cellStart, pad, u' ');
                else
                    out.append(pad, u' ');
            }
        }
        ++onLine;
        if (!plain) {
            const QStringView commentary = tokens.CommentaryViewAt(k);
            if (!commentary.isEmpty()) {
                AppendCommentaryComments(out, commentary, (tokens.FlagsAt(k) & TF_LINE_COMMENT) != 0, true);
                onLine = 0;
            }
        }
        // Sections start a new line after every four tokens written on a
        // line; tables after the last column of each row.
        const bool rowEnd = section ? onLine == n : column == n - 1;
        if (onLine != 0 && rowEnd) {
            out += kCrLf;
            onLine = 0;
        }
    }
    if (onLine != 0)
        out += kCrLf;
}
