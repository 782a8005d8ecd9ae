#include "engines/ScoreTables.h"

#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "model/PBNTable.h"

#include <algorithm>
#include <functional>
#include <climits>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr std::uint32_t kSortBits =
    QVO_STSORTPAIR | QVO_STSORTSECTION | QVO_STSORTMP | QVO_STSORTSCORE | QVO_STSORTSXSCORE;

// The largest magnitude a number read from a cell takes: more digits
// saturate rather than overflow.
constexpr double kNumberLimit = 1e15;
constexpr long long kPairLimit = 1000000000000000LL;

bool IsUpperLetter(QChar ch)
{
    return ch >= u'A' && ch <= u'Z';
}

bool IsDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

// True for the empty mark "-" (compared inline: cells are read by the million).
bool IsDash(QStringView text)
{
    return text.size() == 1 && text.front() == u'-';
}

// A cell's text: "-" is the empty mark. Read without making token objects;
// valid until the list changes.
QStringView CellText(const CPBNTokenList& tokens, std::size_t index)
{
    if (index >= tokens.size())
        return {};
    const QStringView text = tokens.TextAt(index);
    return IsDash(text) ? QStringView() : text;
}

QStringView Cell(std::span<const QStringView> row, int column)
{
    return column >= 0 && std::size_t(column) < row.size() ? row[std::size_t(column)] : QStringView();
}

// A decimal number at the start of a text (blanks around it allowed), with
// an optional sign and fraction, read the same in every locale; false when
// the text does not begin with one. Large values saturate.
bool ReadDecimal(QStringView text, double& value)
{
    text = TrimScoreText(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    double result = 0;
    bool digits = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        result = std::min(kNumberLimit, result * 10 + (text[i].unicode() - u'0'));
        digits = true;
    }
    if (i < text.size() && text[i] == u'.') {
        double scale = 0.1;
        for (++i; i < text.size() && IsDigit(text[i]); ++i) {
            result += (text[i].unicode() - u'0') * scale;
            scale /= 10;
            digits = true;
        }
    }
    if (!digits)
        return false;
    value = negative ? -result : result;
    return true;
}

// A score cell: "Pass" (any case) is 0; a number as above; anything else
// has no value.
bool ReadScore(QStringView text, double& value)
{
    const QStringView trimmed = TrimScoreText(text);
    if (trimmed.size() == 4 && trimmed.compare(QLatin1String("Pass"), Qt::CaseInsensitive) == 0) {
        value = 0;
        return true;
    }
    return ReadDecimal(text, value);
}

// A pair id without its leading upper-case letters (a section prefix).
QStringView PairText(QStringView pair)
{
    pair = TrimScoreText(pair);
    qsizetype i = 0;
    while (i < pair.size() && IsUpperLetter(pair[i]))
        ++i;
    return pair.mid(i);
}

// The number at the start of a pair text; 0 when it has no digits.
long long PairNumber(QStringView pairText)
{
    long long number = 0;
    for (qsizetype i = 0; i < pairText.size() && IsDigit(pairText[i]); ++i)
        number = std::min(kPairLimit, number * 10 + (pairText[i].unicode() - u'0'));
    return number;
}

// A row's key; with borrowPair its pair text is a view of the row's cell,
// valid only while the cell is.
CScoreRowKey MakeRowKey(const CScoreSortContext& context, std::span<const QStringView> row, bool borrowPair);

// The rows of a table at the start: token count over column count, rounded up.
int RowCount(const CPBNGame& game, int columns)
{
    const int tokens = game.GetTokenCount(TAG_SCORETABLE);
    return tokens / columns + (tokens % columns != 0);
}

// The known columns a row's sort key and the analysis read.
constexpr int kKeyColumns[] = {STC_SECTION, STC_PAIRID_NS, STC_SCORE_NS, STC_SCORE_EW, STC_MP_NS};

// The cells of one row that the sort key and the analysis read, empty for
// missing cells and the empty mark; the other cells are left empty.
void ReadKeyCells(const CPBNTokenList& tokens, int row, const CScoreTableColumns& columns,
                  std::vector<QStringView>& cells)
{
    const int n = columns.Count();
    if (cells.size() != std::size_t(n)) {
        cells.clear();
        cells.resize(std::size_t(n));
    }
    for (const int known : kKeyColumns) {
        const int c = columns[known];
        if (c >= 0)
            cells[std::size_t(c)] = CellText(tokens, std::size_t(row) * std::size_t(n) + std::size_t(c));
    }
}

// True when every cell of the table is there and already stored as the
// sort writes it (trimmed, not empty).
bool CellsAreClean(const CPBNTokenList& tokens, std::size_t cells)
{
    if (tokens.size() != cells)
        return false;
    for (std::size_t k = 0; k < cells; ++k) {
        const QStringView text = tokens.TextAt(k);
        if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
            return false;
    }
    return true;
}

// Makes a cell's text trimmed, an empty text written as "-".
void TrimCell(CPBNToken& token)
{
    QString& text = token.m_strText;
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
        text = text.trimmed();
    if (text.isEmpty())
        text = QStringLiteral("-");
}

// A copy of a cell's token (a new one for a missing cell), trimmed. A cell
// that holds only its text is copied as text, so that a list read compact
// stays compact.
void AppendCell(CPBNTokenList& out, const CPBNTokenList& tokens, std::size_t index)
{
    if (index >= tokens.size()) {
        out.AppendText(QStringLiteral("-"));
        return;
    }
    if (tokens.IsPlainAt(index)) {
        const QStringView text = tokens.TextAt(index).trimmed();
        AppendTokenText(out, text.isEmpty() ? QStringView(u"-") : text);
        return;
    }
    CPBNToken& token = out.emplace_back();
    token = *tokens[index];
    TrimCell(token);
}

// Token k of a and of b are equal as CPBNToken compares them; tokens that
// hold only their text compare by it, without making token objects.
bool SameToken(const CPBNTokenList& a, const CPBNTokenList& b, std::size_t k)
{
    const bool plainA = a.IsPlainAt(k);
    const bool plainB = b.IsPlainAt(k);
    if (plainA && plainB)
        return a.TextAt(k) == b.TextAt(k);
    CPBNToken textOnly;
    const CPBNToken& x = plainA ? (textOnly.m_strText = a.TextStringAt(k), textOnly) : *a[k];
    const CPBNToken& y = plainB ? (textOnly.m_strText = b.TextStringAt(k), textOnly) : *b[k];
    return x == y;
}

// True when cell k is text alone, trimmed and not empty: it goes over as
// it stands.
bool IsTrimmedPlainCell(const CPBNTokenList& tokens, std::size_t k)
{
    if (!tokens.IsPlainAt(k))
        return false;
    const QStringView text = tokens.TextAt(k);
    return !text.isEmpty() && !text.front().isSpace() && !text.back().isSpace();
}

// AppendCell's twin for a list that will drop the cell. A cell
// that is text alone goes over as text, so that neither list is turned into
// token objects (the split moves millions of cells).
void MoveCell(CPBNTokenList& out, CPBNTokenList& tokens, std::size_t index)
{
    if (index >= tokens.size()) {
        out.AppendText(QStringLiteral("-"));
        return;
    }
    if (tokens.IsPlainAt(index)) {
        const QStringView text = tokens.TextAt(index);
        if (text.isEmpty())
            out.AppendText(QStringLiteral("-"));
        else if (text.front().isSpace() || text.back().isSpace())
            out.AppendText(text.trimmed().isEmpty() ? QStringLiteral("-") : text.trimmed().toString());
        else
            out.AppendText(tokens.TextStringAt(index));
        return;
    }
    CPBNToken& token = out.emplace_back();
    token = std::move(*tokens[index]);
    TrimCell(token);
}

} // namespace

QString ScoreTableColumnSpec()
{
    return QString::fromUtf16(kScoreTableColumnSpec);
}

int ScoreTableColumnIndex(QStringView name)
{
    static const char* const kNames[STC_COUNT] = {
        "Section", "PairId_NS", "PairId_EW", "Contract", "Declarer", "Lead", "Result",
        "Score_NS", "Score_EW", "MP_NS", "MP_EW", "Names_NS", "Names_EW",
    };
    // PBN 2.1 marks the sort order of a column with a leading "+" or "-".
    if (!name.isEmpty() && (name.front() == u'+' || name.front() == u'-'))
        name = name.mid(1);
    for (int i = 0; i < STC_COUNT; ++i)
        if (name == QLatin1String(kNames[i]))
            return i;
    return STC_COUNT;
}

CScoreTableColumns::CScoreTableColumns(const QString& spec)
{
    m_pos.fill(-1);
    CPBNTable table;
    table.ParseColumns(spec);
    m_nCount = std::max(1, int(table.m_columns.size()));
    for (std::size_t c = 0; c < table.m_columns.size(); ++c) {
        const QString& name = table.m_columns[c].m_strName;
        m_names.append(name);
        const int known = ScoreTableColumnIndex(name);
        // The first column of a name counts, as a lookup by name finds it.
        if (known < STC_COUNT && m_pos[std::size_t(known)] < 0)
            m_pos[std::size_t(known)] = int(c);
    }
}

char16_t ScoreRowSectionLetter(QStringView sectionCell, QStringView pairNsCell)
{
    if (!sectionCell.isEmpty() && IsUpperLetter(sectionCell.front()))
        return sectionCell.front().unicode();
    if (!pairNsCell.isEmpty() && IsUpperLetter(pairNsCell.front()))
        return pairNsCell.front().unicode();
    return 0;
}

// ---- Row order --------------------------------------------------------------

// ---- Editing many cells ---------------------------------------------------

void CScoreTableCells::Load(CPBNGame& game)
{
    m_bInPlace = false;
    m_bChanged = false;
    m_text.clear();
    m_nDash = std::u16string::npos;
    m_cells.clear();
    // The columns are read again only when the specification differs from
    // the last table's.
    const QString spec = game.GetTagValue(TAG_SCORETABLE);
    if (m_table.m_pGame && spec == m_strSpec) {
        m_table.m_pGame = &game;
    } else {
        m_table.Attach(&game, TAG_SCORETABLE);
        m_strSpec = spec;
    }
    m_nColumns = std::max(1, static_cast<int>(m_table.m_columns.size()));
    const CPBNTag* tag = std::as_const(game).GetTagRecord(TAG_SCORETABLE);
    if (!tag)
        return;
    const CPBNTokenList& tokens = tag->m_tokens;
    for (std::size_t k = 0; k < tokens.size() && !m_bInPlace; ++k)
        m_bInPlace = !tokens.IsPlainAt(k);
    if (m_bInPlace)
        return;
    m_cells.reserve(tokens.size());
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const QStringView text = tokens.TextAt(k);
        m_cells.push_back({m_text.size(), std::size_t(text.size())});
        m_text.append(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
    }
}

QStringView CScoreTableCells::Text(CSpan span) const
{
    return QStringView(m_text.data() + span.offset, qsizetype(span.length));
}

int CScoreTableCells::RowCount() const
{
    const std::size_t count = m_bInPlace ? std::size_t(m_table.m_pGame->GetTokenCount(TAG_SCORETABLE)) : m_cells.size();
    return static_cast<int>((count + std::size_t(m_nColumns) - 1) / std::size_t(m_nColumns));
}

int CScoreTableCells::CellIndex(int row, int column) const
{
    if (row < 0 || column < 0 || column >= m_nColumns)
        return -1;
    const long long index = static_cast<long long>(row) * m_nColumns + column;
    return index > INT_MAX ? -1 : static_cast<int>(index);
}

QStringView CScoreTableCells::GetCell(int row, int column) const
{
    const int index = CellIndex(row, column);
    if (index < 0)
        return {};
    QStringView text;
    if (m_bInPlace) {
        const CPBNTag* tag = std::as_const(*m_table.m_pGame).GetTagRecord(TAG_SCORETABLE);
        if (!tag || std::size_t(index) >= tag->m_tokens.size())
            return {};
        text = tag->m_tokens.TextAt(std::size_t(index));
    } else {
        if (std::size_t(index) >= m_cells.size())
            return {};
        text = Text(m_cells[std::size_t(index)]);
    }
    return IsDash(text) ? QStringView() : text;
}

void CScoreTableCells::SetCell(int row, int column, QStringView text)
{
    if (m_bInPlace) {
        m_table.SetCell(row, column, text.toString());
        return;
    }
    const int index = CellIndex(row, column);
    if (index < 0)
        return;
    text = TrimScoreText(text);
    if (text.isEmpty())
        text = u"-";
    // A cell's own text read back must not move under the append below.
    std::u16string copy;
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.utf16());
    if (!text.isEmpty() && chars >= m_text.data() && chars < m_text.data() + m_text.size()) {
        copy.assign(chars, std::size_t(text.size()));
        text = QStringView(copy.data(), qsizetype(copy.size()));
    }
    // The fill of the cells before a new one and a cell written "-" share
    // one "-" in the buffer.
    const bool isDash = IsDash(text);
    if (std::size_t(index) >= m_cells.size() || isDash) {
        if (m_nDash == std::u16string::npos) {
            m_nDash = m_text.size();
            m_text += u'-';
        }
        const std::size_t dash = m_nDash;
        if (std::size_t(index) >= m_cells.size())
            m_cells.resize(std::size_t(index) + 1, CSpan{dash, 1});
        if (isDash) {
            m_cells[std::size_t(index)] = {dash, 1};
            m_bChanged = true;
            return;
        }
    }
    m_cells[std::size_t(index)] = {m_text.size(), std::size_t(text.size())};
    m_text.append(reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size()));
    m_bChanged = true;
}

void CScoreTableCells::AppendRow(std::span<const QStringView> cells)
{
    const int row = RowCount();
    const std::size_t n = std::size_t(m_nColumns);
    const std::size_t start = std::size_t(row) * n;
    if (m_bInPlace || cells.size() != n || start + n > std::size_t(INT_MAX)) {
        for (std::size_t c = 0; c < cells.size(); ++c)
            SetCell(row, int(c), cells[c]);
        return;
    }
    if (m_nDash == std::u16string::npos) {
        m_nDash = m_text.size();
        m_text += u'-';
    }
    // The cells missing from a partial last row, then the row.
    m_cells.resize(start, CSpan{m_nDash, 1});
    for (QStringView text : cells) {
        text = TrimScoreText(text);
        if (text.isEmpty() || IsDash(text)) {
            m_cells.push_back({m_nDash, 1});
            continue;
        }
        // A cell's own text read back must not move under the append.
        const char16_t* chars = reinterpret_cast<const char16_t*>(text.utf16());
        if (chars >= m_text.data() && chars < m_text.data() + m_text.size()) {
            const std::u16string copy(chars, std::size_t(text.size()));
            m_cells.push_back({m_text.size(), copy.size()});
            m_text += copy;
            continue;
        }
        m_cells.push_back({m_text.size(), std::size_t(text.size())});
        m_text.append(chars, std::size_t(text.size()));
    }
    m_bChanged = true;
}

void CScoreTableCells::Commit()
{
    if (m_bInPlace || !m_bChanged)
        return;
    m_cellViews.clear();
    m_cellViews.reserve(m_cells.size());
    for (const CSpan& cell : m_cells)
        m_cellViews.push_back(Text(cell));
    CPBNTokenList tokens;
    tokens.AppendTexts(m_cellViews);
    m_table.m_pGame->GetTagRecord(TAG_SCORETABLE)->m_tokens = std::move(tokens);
    m_bChanged = false;
}

void CScoreTableCells::Reserve(std::size_t cells, std::size_t characters)
{
    if (m_bInPlace)
        return;
    m_cells.reserve(m_cells.size() + cells);
    m_text.reserve(m_text.size() + characters);
}

bool CScoreTableCells::SortRows(std::uint32_t options, std::vector<int>& order, bool& settled)
{
    order.clear();
    settled = false;
    // The standard specification's columns, worked out once.
    static const QString standardSpec = ScoreTableColumnSpec();
    static const CScoreTableColumns standardColumns(standardSpec);
    if (m_bInPlace || m_table.m_pGame->GetTagValue(TAG_SCORETABLE) != standardSpec)
        return false;
    const CScoreSortContext context{standardColumns, options & kSortBits, false};
    const CScoreTableColumns& columns = context.columns;
    const std::size_t n = std::size_t(m_nColumns);
    if (columns.Count() != m_nColumns || m_cells.size() % n != 0)
        return false;
    const int rows = static_cast<int>(m_cells.size() / n);
    std::vector<CScoreRowKey>& keys = m_keys;
    keys.clear();
    std::vector<QStringView>& cells = m_keyCells;
    cells.assign(n, QStringView());
    for (int r = 0; r < rows; ++r) {
        for (const int known : kKeyColumns) {
            const int c = columns[known];
            if (c >= 0)
                cells[std::size_t(c)] = GetCell(r, c);
        }
        keys.push_back(MakeRowKey(context, cells, true));
    }
    // Rows of one section key order the same whether or not the sections
    // are kept apart; cells stored as the sort writes them need no
    // rewriting.
    settled = std::all_of(keys.begin(), keys.end(), [&](const CScoreRowKey& key) {
        return key.section == keys.front().section;
    });
    for (std::size_t k = 0; settled && k < m_cells.size(); ++k) {
        const QStringView text = Text(m_cells[k]);
        settled = !text.isEmpty() && !text.front().isSpace() && !text.back().isSpace();
    }
    order.resize(std::size_t(rows));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        return ScoreTableRowCompare(context, keys[std::size_t(x)], keys[std::size_t(y)]) < 0;
    });
    if (std::is_sorted(order.begin(), order.end()))
        return false;
    std::vector<CSpan>& sorted = m_sorted;
    sorted.resize(m_cells.size());
    bool changed = false;
    for (int r = 0; r < rows; ++r) {
        const std::size_t from = std::size_t(order[std::size_t(r)]) * n;
        const std::size_t to = std::size_t(r) * n;
        std::copy_n(m_cells.begin() + std::ptrdiff_t(from), n, sorted.begin() + std::ptrdiff_t(to));
        for (std::size_t c = 0; !changed && from != to && c < n; ++c)
            changed = Text(m_cells[from + c]) != Text(m_cells[to + c]);
    }
    m_cells.swap(sorted);
    m_bChanged = true;
    return changed;
}

void CScoreTableCells::UnsortRows(const std::vector<int>& order)
{
    const std::size_t n = std::size_t(m_nColumns);
    if (m_bInPlace || order.size() * n != m_cells.size())
        return;
    std::vector<CSpan>& original = m_sorted;
    original.resize(m_cells.size());
    for (std::size_t r = 0; r < order.size(); ++r)
        std::copy_n(m_cells.begin() + std::ptrdiff_t(r * n), n,
                    original.begin() + std::ptrdiff_t(std::size_t(order[r]) * n));
    m_cells.swap(original);
    m_bChanged = true;
}

void AppendTokenText(CPBNTokenList& tokens, QStringView text)
{
    // A compact list copies the text into its own store, so the string
    // handed over may borrow the characters. A token object would keep the
    // borrowed string: it gets a copy of its own.
    const QString borrowed = QString::fromRawData(reinterpret_cast<const QChar*>(text.data()), text.size());
    tokens.AppendText(borrowed);
    if (!tokens.IsCompact()) {
        CPBNToken* last = tokens.back();
        if (last->m_strText.constData() == borrowed.constData())
            last->m_strText = text.toString();
    }
}

CScoreRowKey ScoreTableRowKey(const CScoreSortContext& context, std::span<const QString> row)
{
    std::vector<QStringView> views(row.begin(), row.end());
    return ScoreTableRowKey(context, views);
}

CScoreRowKey ScoreTableRowKey(const CScoreSortContext& context, std::span<const QStringView> row)
{
    return MakeRowKey(context, row, false);
}

namespace {

CScoreRowKey MakeRowKey(const CScoreSortContext& context, std::span<const QStringView> row, bool borrowPair)
{
    const CScoreTableColumns& columns = context.columns;
    CScoreRowKey key;
    const QStringView pair = Cell(row, columns[STC_PAIRID_NS]);
    // The section key: the Section cell, or without that column a PairId_NS
    // that starts with a section letter.
    if (columns[STC_SECTION] >= 0) {
        const QStringView section = Cell(row, columns[STC_SECTION]);
        key.section = section.isEmpty() ? 0 : section.front().unicode();
    } else if (!pair.isEmpty() && IsUpperLetter(pair.front())) {
        key.section = pair.front().unicode();
    }
    const QStringView pairText = PairText(pair);
    key.pairText = borrowPair ? QString::fromRawData(reinterpret_cast<const QChar*>(pairText.data()), pairText.size())
                              : pairText.toString();
    key.pairNumber = PairNumber(pairText);

    // One value per row. By matchpoints: the rows with an MP_NS first, by
    // it; the rows without one after them, by their NS score. By score: the
    // NS score, which is Score_NS, or without it minus Score_EW.
    double score = 0;
    const QStringView scoreNS = Cell(row, columns[STC_SCORE_NS]);
    if (!scoreNS.isEmpty()) {
        ReadScore(scoreNS, score);
    } else if (ReadScore(Cell(row, columns[STC_SCORE_EW]), score)) {
        score = -score;
    }
    key.value = score;
    key.group = 0;
    if (!(context.options & (QVO_STSORTSCORE | QVO_STSORTSXSCORE))) {
        double mp = 0;
        if (ReadDecimal(Cell(row, columns[STC_MP_NS]), mp))
            key.value = mp;
        else
            key.group = 1;
    }
    return key;
}

} // namespace

int ScoreTableRowCompare(const CScoreSortContext& context, const CScoreRowKey& a, const CScoreRowKey& b)
{
    const std::uint32_t options = context.options;
    const bool sectionsApart = !(options & QVO_STSORTSCORE)
        && (!context.acrossField || (options & (QVO_STSORTSECTION | QVO_STSORTSXSCORE)));
    if (sectionsApart && a.section != b.section)
        return a.section < b.section ? -1 : 1;
    if (!(options & QVO_STSORTPAIR)) {
        if (a.group != b.group)
            return a.group < b.group ? -1 : 1;
        if (a.value != b.value)
            return a.value > b.value ? -1 : 1;
    }
    if (a.section != b.section)
        return a.section < b.section ? -1 : 1;
    if (a.pairNumber != b.pairNumber)
        return a.pairNumber < b.pairNumber ? -1 : 1;
    return QStringView(a.pairText).compare(QStringView(b.pairText), Qt::CaseSensitive);
}

namespace {

// The columns of one specification after another, read again only when the
// specification changes: the boards of a document mostly share one.
class CColumnsCache
{
public:
    const CScoreTableColumns& Get(const QString& spec)
    {
        if (!m_columns || spec != m_spec) {
            m_columns.emplace(spec);
            m_spec = spec;
        }
        return *m_columns;
    }

private:
    QString m_spec;
    std::optional<CScoreTableColumns> m_columns;
};

bool SortRows(CPBNGame& game, const CScoreTableColumns& tableColumns, std::uint32_t options, bool acrossField)
{
    const CPBNTag* existing = std::as_const(game).GetTagRecord(TAG_SCORETABLE);
    if (!existing || existing->m_tokens.empty())
        return false;
    const CScoreSortContext context{tableColumns, options & kSortBits, acrossField};
    const CScoreTableColumns& columns = context.columns;
    if (columns[STC_SCORE_NS] < 0 || columns[STC_SCORE_EW] < 0 || columns[STC_MP_NS] < 0 || columns[STC_PAIRID_NS] < 0)
        return false;

    const CPBNTokenList& tokens = existing->m_tokens;
    const int n = columns.Count();
    const int rows = RowCount(game, n);
    std::vector<CScoreRowKey> keys;
    keys.reserve(std::size_t(rows));
    std::vector<QStringView> cells;
    for (int r = 0; r < rows; ++r) {
        ReadKeyCells(tokens, r, columns, cells);
        keys.push_back(ScoreTableRowKey(context, cells));
    }
    std::vector<int> order(static_cast<std::size_t>(rows));
    std::iota(order.begin(), order.end(), 0);
    // Stable: rows that tie keep their order, so sorting twice is sorting once.
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        return ScoreTableRowCompare(context, keys[std::size_t(x)], keys[std::size_t(y)]) < 0;
    });
    // Rows already in order whose cells need no trimming: nothing to write.
    if (std::is_sorted(order.begin(), order.end()) && CellsAreClean(tokens, std::size_t(rows) * std::size_t(n)))
        return false;

    CPBNTokenList sorted;
    for (int r : order) {
        for (int c = 0; c < n; ++c) {
            AppendCell(sorted, tokens, std::size_t(r) * std::size_t(n) + std::size_t(c));
            // Room for every cell once the list holds one (an empty list
            // would make room as token objects).
            if (sorted.size() == 1)
                sorted.reserve(std::size_t(rows) * std::size_t(n));
        }
    }
    bool changed = sorted.size() != tokens.size();
    for (std::size_t k = 0; !changed && k < sorted.size(); ++k)
        changed = !SameToken(sorted, tokens, k);
    if (!changed)
        return false;
    game.GetTagRecord(TAG_SCORETABLE)->m_tokens = std::move(sorted);
    game.m_dwFlags |= QVF_MODIFIED;
    return true;
}

} // namespace

bool SortScoreTableRows(CPBNGame& game, const QString& spec, std::uint32_t options, bool acrossField)
{
    const CPBNTag* existing = std::as_const(game).GetTagRecord(TAG_SCORETABLE);
    if (!existing || existing->m_tokens.empty())
        return false;
    return SortRows(game, CScoreTableColumns(spec), options, acrossField);
}

// ---- The document's score tables ------------------------------------------

bool ComputeScoreTableAnalysis(CQuorvelDoc& doc, bool& severalSections)
{
    severalSections = false;
    QStringList specs;
    doc.GetTagValuesAllBoards(specs, TAG_SCORETABLE);
    bool haveReference = false;
    char16_t reference = 0;
    std::vector<QStringView> cells;
    CColumnsCache cache;
    for (int i = 0; i < doc.GetGameCount(); ++i) {
        const CPBNGame& game = *doc.GetGame(i);
        const CPBNTag* tag = game.GetTagRecord(TAG_SCORETABLE);
        if (!tag || tag->m_tokens.empty())
            continue;
        const CScoreTableColumns& columns = cache.Get(specs.value(i));
        const int n = columns.Count();
        const int rows = RowCount(game, n);
        double largestPair = 0;
        double largestMP = 0;
        bool haveMP = false;
        for (int r = 0; r < rows; ++r) {
            ReadKeyCells(tag->m_tokens, r, columns, cells);
            const QStringView pair = Cell(cells, columns[STC_PAIRID_NS]);
            const char16_t letter = ScoreRowSectionLetter(Cell(cells, columns[STC_SECTION]), pair);
            if (!haveReference) {
                reference = letter;
                haveReference = true;
            } else if (letter != reference) {
                severalSections = true;
            }
            largestPair = std::max(largestPair, double(PairNumber(PairText(pair))));
            double mp = 0;
            if (ReadDecimal(Cell(cells, columns[STC_MP_NS]), mp)) {
                largestMP = haveMP ? std::max(largestMP, mp) : mp;
                haveMP = true;
            }
        }
        // Matchpoints above every pair number of a section can only come
        // from comparing across the whole field.
        if (severalSections && haveMP && largestMP > largestPair)
            return true;
    }
    return false;
}

void SortScoreTable(CQuorvelDoc& doc, CPBNGame& game, bool acrossField)
{
    const int index = doc.IndexOfGame(&game);
    const QString spec = index >= 0 ? doc.GetTagValue(TAG_SCORETABLE, index) : game.GetTagValue(TAG_SCORETABLE);
    SortScoreTableRows(game, spec, doc.m_dwOptions, acrossField);
}

void SortAllScoreTables(CQuorvelDoc& doc, const std::function<bool(const CPBNGame&)>& inOrder)
{
    // The analysis is read only when a table is to be sorted.
    std::optional<bool> acrossField;
    auto analysis = [&] {
        if (!acrossField) {
            bool severalSections = false;
            acrossField = (doc.m_dwOptions & QVO_STSORTMP) || doc.AnalyzeScoreTables(severalSections);
        }
        return *acrossField;
    };
    if (!inOrder)
        analysis();
    QStringList specs;
    doc.GetTagValuesAllBoards(specs, TAG_SCORETABLE);
    CColumnsCache columns;
    for (int i = 0; i < doc.GetGameCount(); ++i) {
        CPBNGame& game = *doc.GetGame(i);
        if (game.GetTokenCount(TAG_SCORETABLE) > 0 && !(inOrder && inOrder(game)))
            SortRows(game, columns.Get(specs.value(i)), doc.m_dwOptions, analysis());
    }
}

namespace {

// Tag `tag` of a board, read in place: a board whose document knows fewer
// tags than `tag` reads it as an empty record.
const CPBNTag& TagOf(const CPBNGame& game, int tag)
{
    static const CPBNTag empty;
    const CPBNTag* record = game.GetTagRecord(tag);
    return record ? *record : empty;
}

// The boards by Board number and Section letter, in list order, as
// FindOrAddBoard looks for them; kept up to date while the split changes
// Section values and adds boards, so that no row searches the board list.
// The boards of one key are chained by index, ascending (nearly every chain
// holds one board); the first of each chain is found in a table of plain
// numbers, so that a document of any size costs a few allocations in all.
class CBoardIndex
{
public:
    explicit CBoardIndex(CQuorvelDoc& doc) : m_doc(doc)
    {
        const int count = doc.GetGameCount();
        // Room for the boards a split of three sections adds.
        const std::size_t room = 3 * std::size_t(count) + 16;
        m_boards.reserve(room);
        m_byNumber.Reserve(room);
        m_bySection.Reserve(room);
        for (int i = 0; i < count; ++i)
            Add(i);
    }

    // The first board with the number and (when given) the Section letter;
    // made at the end of the list when there is none.
    int FindOrAdd(int number, char16_t letter)
    {
        const int found = letter ? m_bySection.Find(SectionKey(number, letter)) : m_byNumber.Find(NumberKey(number));
        if (found >= 0)
            return found;
        m_doc.AddNumberedBoard(number, letter ? QChar(letter) : QChar());
        const int index = m_doc.GetGameCount() - 1;
        Add(index);
        return index;
    }

    // The Board value of a board indexed as a number above 0 (digits,
    // blanks around them allowed); 0 for any other value.
    int SplitNumber(int index) const
    {
        const CBoard& board = m_boards[std::size_t(index)];
        return board.numbered && board.number > 0 ? board.number : 0;
    }

    // A board's Section value becomes the letter (A to Z).
    void SetSection(int index, char16_t letter)
    {
        CBoard& board = m_boards[std::size_t(index)];
        if (board.numbered && board.letter)
            Unlink(m_bySection, SectionKey(board.number, board.letter), index, &CBoard::nextInSection);
        m_doc.GetGame(index)->SetTagValue(TAG_SECTION, QString(QChar(letter)), true);
        board.letter = letter;
        if (board.numbered)
            Link(m_bySection, SectionKey(board.number, letter), index, &CBoard::nextInSection);
    }

private:
    // The first board of each key, by open addressing on 64-bit keys.
    class CHeads
    {
    public:
        void Reserve(std::size_t keys)
        {
            std::size_t capacity = 16;
            while (capacity < 2 * keys)
                capacity *= 2;
            if (capacity > m_slots.size())
                Rehash(capacity);
        }
        // The first board of the key, -1 when none.
        int Find(std::uint64_t key) const { return m_slots[Slot(key)].head; }
        // The first and last boards of the key, made -1 when the key is new.
        struct CChain {
            int head = -1;
            int tail = -1;
        };
        CChain& Chain(std::uint64_t key)
        {
            std::size_t slot = Slot(key);
            if (m_slots[slot].key == kEmpty) {
                if (2 * (m_nUsed + 1) > m_slots.size()) {
                    Rehash(2 * m_slots.size());
                    slot = Slot(key);
                }
                m_slots[slot].key = key;
                ++m_nUsed;
            }
            return m_slots[slot];
        }

    private:
        // No key is this: a number key fits in 32 bits, a section key's low
        // 16 bits are a letter.
        static constexpr std::uint64_t kEmpty = ~std::uint64_t(0);
        struct CSlot : CChain {
            std::uint64_t key = kEmpty;
        };
        // The key's slot, or the empty slot where it would go.
        std::size_t Slot(std::uint64_t key) const
        {
            const std::size_t mask = m_slots.size() - 1;
            std::size_t slot = std::size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
            while (m_slots[slot].key != key && m_slots[slot].key != kEmpty)
                slot = (slot + 1) & mask;
            return slot;
        }
        void Rehash(std::size_t capacity)
        {
            std::vector<CSlot> old(capacity);
            old.swap(m_slots);
            for (const CSlot& entry : old)
                if (entry.key != kEmpty)
                    m_slots[Slot(entry.key)] = entry;
        }

        std::vector<CSlot> m_slots;
        std::size_t m_nUsed = 0;
    };

    struct CBoard {
        int number = 0;
        bool numbered = false;
        char16_t letter = 0;        // the Section when it is one letter A to Z, else 0
        int nextWithNumber = -1;    // the next board of the chains, -1 at the end
        int nextInSection = -1;
    };

    static std::uint64_t NumberKey(int number) { return std::uint32_t(number); }
    static std::uint64_t SectionKey(int number, char16_t letter)
    {
        return std::uint64_t(std::uint32_t(number)) << 16 | letter;
    }

    // Puts the board into the key's chain, in index order: boards are mostly
    // added after all the others, at the chain's end.
    void Link(CHeads& heads, std::uint64_t key, int index, int CBoard::*next)
    {
        CHeads::CChain& chain = heads.Chain(key);
        int& after = m_boards[std::size_t(index)].*next;
        if (chain.head < 0 || index > chain.tail) {
            after = -1;
            (chain.head < 0 ? chain.head : m_boards[std::size_t(chain.tail)].*next) = index;
            chain.tail = index;
            return;
        }
        if (index < chain.head) {
            after = chain.head;
            chain.head = index;
            return;
        }
        int at = chain.head;
        while (m_boards[std::size_t(at)].*next < index)
            at = m_boards[std::size_t(at)].*next;
        after = m_boards[std::size_t(at)].*next;
        m_boards[std::size_t(at)].*next = index;
    }

    void Unlink(CHeads& heads, std::uint64_t key, int index, int CBoard::*next)
    {
        CHeads::CChain& chain = heads.Chain(key);
        int before = -1;
        for (int at = chain.head; at >= 0 && at != index; at = m_boards[std::size_t(at)].*next)
            before = at;
        const int after = m_boards[std::size_t(index)].*next;
        (before < 0 ? chain.head : m_boards[std::size_t(before)].*next) = after;
        if (chain.tail == index)
            chain.tail = before;
        m_boards[std::size_t(index)].*next = -1;
    }

    // Indexes board index, the next after those indexed.
    void Add(int index)
    {
        const CPBNGame& game = *m_doc.GetGame(index);
        CBoard& board = m_boards.emplace_back();
        // The values read in place: a value held as read is not made a string.
        const QStringView number = TagOf(game, TAG_BOARD).m_strValue.View();
        board.numbered = ReadBoardNumber(QString::fromRawData(reinterpret_cast<const QChar*>(number.data()), number.size()),
                                         board.number);
        if (!board.numbered)
            return;
        const QStringView section = TagOf(game, TAG_SECTION).m_strValue.View();
        if (section.size() == 1 && IsUpperLetter(section.front()))
            board.letter = section.front().unicode();
        Link(m_byNumber, NumberKey(board.number), index, &CBoard::nextWithNumber);
        if (board.letter)
            Link(m_bySection, SectionKey(board.number, board.letter), index, &CBoard::nextInSection);
    }

    CQuorvelDoc& m_doc;
    std::vector<CBoard> m_boards;
    CHeads m_byNumber;
    CHeads m_bySection;
};

// A Deal that holds no cards: at most the seat and colon, or nothing but
// dots and blanks after them.
bool IsDealEmpty(QStringView deal)
{
    if (deal.size() <= 2)
        return true;
    for (qsizetype i = 2; i < deal.size(); ++i)
        if (deal[i] != u'.' && deal[i] != u' ')
            return false;
    return true;
}

// Sets a board's Deal or double-dummy tag to another board's value, as
// SetTagValue of its text does, the value copied as it is held: no string
// is made of a value held as read.
void CopyTagValue(CPBNGame& to, int tag, const CTagValue& value, bool markPresent)
{
    CPBNTag* record = value.isEmpty() ? nullptr : to.GetTagRecord(tag);
    if (!record) {
        to.SetTagValue(tag, value.toString(), markPresent);
        return;
    }
    if (record->m_strValue != value) {
        record->m_strValue = value;
        to.m_dwFlags |= QVF_MODIFIED;
    }
    if (markPresent)
        record->m_dwFlags |= TF_PRESENT;
}

} // namespace

bool SplitScoreTableSections(CQuorvelDoc& doc, int& newIndex)
{
    newIndex = doc.m_nCurGame;
    const int boardCount = doc.GetGameCount();
    // The effective specification of every board, kept for the boards the
    // split adds and for the ones it gives a specification.
    QStringList specs;
    doc.GetTagValuesAllBoards(specs, TAG_SCORETABLE);
    // Only the rows present at the start move: rows a board receives are
    // never visited again.
    CColumnsCache columnsCache;
    std::vector<int> startRows(static_cast<std::size_t>(boardCount), 0);
    for (int i = 0; i < boardCount; ++i)
        startRows[std::size_t(i)] = RowCount(*doc.GetGame(i), columnsCache.Get(specs.value(i)).Count());

    CBoardIndex boards(doc);
    bool changed = false;
    bool moved = false;
    // The rows of one board that go to each other board, in the order the
    // targets were first found.
    struct CRowMove
    {
        int target;
        std::vector<int> rows;
    };
    std::vector<CRowMove> moves;
    std::vector<std::size_t> cellIndices;
    // Each row's Section letter, and the rows that leave the board.
    std::vector<char16_t> letters;
    std::vector<bool> gone;
    // The board the rows of a letter go to from board i, made ready to take
    // them; -1 when they stay.
    struct CLetterTarget
    {
        char16_t letter;
        int target;
    };
    std::vector<CLetterTarget> targets;
    // The board's specification and columns (the cache's, which stay while
    // the board is split).
    QString spec;
    const CScoreTableColumns* pColumns = nullptr;
    const auto targetOfRows = [&](int i, int number, char16_t letter) {
        const int target = boards.FindOrAdd(number, letter);
        // A row whose board is its own stays where it is.
        if (target == i)
            return -1;
        if (target >= specs.size())
            specs.append(QString());
        CPBNGame& to = *doc.GetGame(target);
        if (specs[target].isEmpty()) {
            to.SetTagValue(TAG_SCORETABLE, spec, true);
            specs[target] = spec;
        }
        // Cells under other columns would mean something else there.
        if (specs[target] != spec && CScoreTableColumns(specs[target]).Names() != pColumns->Names())
            return -1;
        if (IsDealEmpty(TagOf(to, TAG_DEAL).m_strValue.View())) {
            const CPBNGame& game = *doc.GetGame(i);
            const CTagValue& deal = TagOf(game, TAG_DEAL).m_strValue;
            if (target < boardCount) {
                to.SetDeal(deal.toString());
            } else if (!deal.isEmpty()) {
                // A board the split has just made holds no hands yet, nor
                // anything worked out from hands that a new Deal would
                // drop: the text is all it takes.
                CopyTagValue(to, TAG_DEAL, deal, false);
            }
            for (int tag : {TAG_DOUBLEDUMMYTRICKS, TAG_OPTIMUMRESULTTABLE}) {
                const CPBNTag& source = TagOf(game, tag);
                CopyTagValue(to, tag, source.m_strValue, game.IsTagPresent(tag));
                if (CPBNTag* copy = to.GetTagRecord(tag))
                    copy->m_tokens = source.m_tokens;
            }
        }
        return target;
    };
    for (int i = 0; i < boardCount; ++i) {
        const int rows = startRows[std::size_t(i)];
        CPBNGame& game = *doc.GetGame(i);
        // A board without a number has no board of another section to go to.
        const int number = rows > 0 ? boards.SplitNumber(i) : 0;
        if (number == 0)
            continue;
        spec = specs.value(i);
        pColumns = &columnsCache.Get(spec);
        const CScoreTableColumns& columns = *pColumns;
        const int n = columns.Count();

        letters.assign(std::size_t(rows), 0);
        {
            const CPBNTokenList& tokens = std::as_const(game).GetTagRecord(TAG_SCORETABLE)->m_tokens;
            const auto cell = [&](int r, int column) {
                return column >= 0 && column < n ? CellText(tokens, std::size_t(r) * std::size_t(n) + std::size_t(column))
                                                 : QStringView();
            };
            for (int r = 0; r < rows; ++r)
                letters[std::size_t(r)] = ScoreRowSectionLetter(cell(r, columns[STC_SECTION]), cell(r, columns[STC_PAIRID_NS]));
        }
        const char16_t first = letters.front();
        if (!first)
            continue;
        if (std::as_const(game).GetTagRecord(TAG_SECTION)->m_strValue.View() != QStringView(&first, 1)) {
            boards.SetSection(i, first);
            changed = true;
        }

        gone.assign(std::size_t(rows), false);
        bool boardChanged = false;
        moves.clear();
        targets.clear();
        for (int r = 1; r < rows; ++r) {
            const char16_t letter = letters[std::size_t(r)];
            if (letter == first)
                continue;
            // The rows of one letter all go the same way: the board is found
            // (or made) and made ready for them by the first of them.
            auto known = std::find_if(targets.begin(), targets.end(),
                                      [letter](const CLetterTarget& t) { return t.letter == letter; });
            if (known == targets.end())
                known = targets.insert(targets.end(), CLetterTarget{letter, targetOfRows(i, number, letter)});
            const int target = known->target;
            if (target < 0)
                continue;
            // The row's cells move (the row leaves this board below).
            auto group = std::find_if(moves.begin(), moves.end(), [&](const CRowMove& m) { return m.target == target; });
            if (group == moves.end())
                group = moves.insert(moves.end(), CRowMove{target, {}});
            group->rows.push_back(r);
            gone[std::size_t(r)] = true;
            boardChanged = true;
        }
        CPBNTokenList& from = game.GetTagRecord(TAG_SCORETABLE)->m_tokens;
        for (const CRowMove& move : moves) {
            CPBNGame& to = *doc.GetGame(move.target);
            CPBNTokenList& into = to.GetTagRecord(TAG_SCORETABLE)->m_tokens;
            // The rows start a row of their own there.
            while (into.size() % std::size_t(n) != 0)
                into.AppendText(QStringLiteral("-"));
            cellIndices.clear();
            bool asTheyAre = true;
            for (int r : move.rows) {
                for (int c = 0; c < n; ++c) {
                    const std::size_t k = std::size_t(r) * std::size_t(n) + std::size_t(c);
                    asTheyAre = asTheyAre && k < from.size() && IsTrimmedPlainCell(from, k);
                    cellIndices.push_back(k);
                }
            }
            if (asTheyAre) {
                into.AppendFrom(from, cellIndices);
            } else {
                for (const std::size_t k : cellIndices)
                    MoveCell(into, from, k);
            }
            to.m_dwFlags |= QVF_MODIFIED;
            doc.InvalidateGameLayout(to);
        }
        if (!boardChanged)
            continue;
        // The rows that left go, each run of them in one step from the last
        // one back; the list keeps its form (a compact list stays compact).
        CPBNTokenList& tokens = game.GetTagRecord(TAG_SCORETABLE)->m_tokens;
        for (int r = rows; r > 0;) {
            if (!gone[std::size_t(r - 1)]) {
                --r;
                continue;
            }
            const int last = r;
            while (r > 0 && gone[std::size_t(r - 1)])
                --r;
            tokens.erase(std::size_t(r) * std::size_t(n), std::size_t(last) * std::size_t(n));
        }
        game.m_dwFlags |= QVF_MODIFIED;
        doc.InvalidateGameLayout(game);
        moved = true;
        changed = true;
    }
    if (!changed)
        return false;
    doc.m_dwDocFlags &= ~std::uint32_t(DF_ST_ANALYSIS);
    // The board selector is filled again once: by the sort when it moved
    // boards, else here.
    newIndex = doc.m_nCurGame;
    if (!moved || !doc.SortBoards(newIndex))
        doc.RefillBoardCombo();
    return true;
}
