// The results line under the play (result and score), the score table of a
// board with its header lines, shaded rows and frame, the text of its cells
// that the HTML and plain-text writers share, and the double-dummy block
// under the diagram.

#include "view/QuorvelView.h"

#include "document/AppServices.h"
#include "document/FontSpec.h"
#include "document/QuorvelDoc.h"
#include "engines/ScoreTables.h"
#include "model/Cards.h"
#include "model/PBNGame.h"
#include "model/PBNGameHost.h"
#include "model/PBNTable.h"
#include "model/Translate.h"
#include "view/DiagramSupport.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/TextLayoutState.h"
#include "view/ViewTextHelpers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

using namespace ViewText;

static_assert(STC_COUNT == 13, "the column map holds the 13 known columns");

namespace {

// The displayed columns of a score table, left to right.
constexpr CQuorvelView::CScoreTableColumn kColumns[] = {
    {STC_CONTRACT, {"Contract", nullptr}, 9, CQuorvelView::ST_ALIGN_LEFT, CQuorvelView::STCOL_GROUP_START},
    {STC_DECLARER, {"By", nullptr}, 3, CQuorvelView::ST_ALIGN_CENTER, CQuorvelView::STCOL_GROUP_START},
    {STC_LEAD, {"Lead", nullptr}, 5, CQuorvelView::ST_ALIGN_LEFT, CQuorvelView::STCOL_GROUP_START},
    {STC_RESULT, {"Made", nullptr}, 5, CQuorvelView::ST_ALIGN_RIGHT, CQuorvelView::STCOL_GROUP_START},
    {STC_SCORE_NS, {"Scores", "N-S"}, 6, CQuorvelView::ST_ALIGN_RIGHT, CQuorvelView::STCOL_GROUP_START},
    {STC_SCORE_EW, {nullptr, "E-W"}, 6, CQuorvelView::ST_ALIGN_RIGHT, 0},
    {STC_MP_NS, {"Matchpoints", "N-S"}, 7, CQuorvelView::ST_ALIGN_RIGHT, CQuorvelView::STCOL_GROUP_START},
    {STC_MP_EW, {nullptr, "E-W"}, 7, CQuorvelView::ST_ALIGN_RIGHT, 0},
    {STC_PAIRID_NS, {" Pairs", nullptr}, 0, CQuorvelView::ST_ALIGN_LEFT, CQuorvelView::STCOL_GROUP_START},
    {STC_PAIRID_EW, {nullptr, nullptr}, 0, CQuorvelView::ST_ALIGN_NONE, CQuorvelView::STCOL_NEVER_SHOWN},
    {STC_COUNT, {nullptr, nullptr}, 0, CQuorvelView::ST_ALIGN_NONE, 0},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns)) - 1;

int DescriptorOf(int column)
{
    for (int i = 0; i < kColumnCount; ++i) {
        if (kColumns[i].m_nColumn == column)
            return i;
    }
    return -1;
}

bool IsDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

bool IsLetter(QChar ch)
{
    return (ch >= u'A' && ch <= u'Z') || (ch >= u'a' && ch <= u'z');
}

// The leading number of a text: -1 when it does not start with a digit;
// saturates instead of wrapping.
int LeadingNumber(QStringView text)
{
    if (text.isEmpty() || !IsDigit(text[0]))
        return -1;
    return ParseNoteNumber(text);
}

// The contract level of a contract text: its first character as a digit 1-7,
// 0 for anything else (a passed-out row, an empty cell).
int ContractLevel(QStringView contract)
{
    contract = contract.trimmed();
    if (contract.isEmpty() || contract[0] < u'1' || contract[0] > u'7')
        return 0;
    return contract[0].unicode() - u'0';
}

// The cells of a table, read in place: a cell's text is read from the tag's
// token list without making a string, so formatting a cell copies only what
// it keeps. The views are valid while the tokens stay as they are.
class CCellReader
{
public:
    CCellReader(const CPBNTable& table, const CQuorvelView::CScoreColumnMap& map)
        : m_map(map), m_nColumns(std::max(1, static_cast<int>(table.m_columns.size())))
    {
        const CPBNTag* tag = table.m_pGame && table.m_nTag >= 0
            ? std::as_const(*table.m_pGame).GetTagRecord(table.m_nTag)
            : nullptr;
        m_pTokens = tag ? &tag->m_tokens : nullptr;
    }

    // The known column's cell of a row, trimmed; empty when the table lacks
    // the column or the cell, and for "-".
    QStringView Cell(int row, int column) const
    {
        if (!m_pTokens || row < 0 || column < 0 || column >= STC_COUNT)
            return {};
        const int pos = m_map.m_nPos[static_cast<std::size_t>(column)];
        if (pos < 0 || pos >= m_nColumns)
            return {};
        const long long index = static_cast<long long>(row) * m_nColumns + pos;
        if (index > INT_MAX || static_cast<std::size_t>(index) >= m_pTokens->size())
            return {};
        const QStringView text = m_pTokens->TextAt(static_cast<std::size_t>(index));
        if (text.size() == 1 && text[0] == u'-')
            return {};
        // Cells rarely have blanks around them: trimmed only when they do.
        return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace()) ? text.trimmed() : text;
    }

private:
    const CQuorvelView::CScoreColumnMap& m_map;
    const CPBNTokenList* m_pTokens = nullptr;
    int m_nColumns = 1;
};

// The widths of texts drawn without a suit symbol, as the suit-token
// drawing measures them: a text is as wide as its characters' advances
// together, so each character is measured once and a text then costs a sum.
// A text with a surrogate pair is measured whole.
class CAdvanceWidths
{
public:
    explicit CAdvanceWidths(CDrawText& dc) : m_dc(dc) { m_latin1.fill(kUnknown); }

    int operator()(QStringView text)
    {
        long long total = 0;
        for (const QChar ch : text) {
            const char16_t c = ch.unicode();
            if (c >= m_latin1.size()) {
                if (ch.isSurrogate())
                    return m_dc.DrawPlacedText(false, text);
                total += m_dc.DrawPlacedText(false, QStringView(&c, 1));
                continue;
            }
            int& width = m_latin1[c];
            if (width == kUnknown)
                width = m_dc.DrawPlacedText(false, QStringView(&c, 1));
            total += width;
        }
        return static_cast<int>(std::clamp<long long>(total, INT_MIN, INT_MAX));
    }

private:
    static constexpr int kUnknown = INT_MIN;
    CDrawText& m_dc;
    std::array<int, 256> m_latin1;
};

// Where a text of a width starts in a column at x of a width.
int AlignedX(int x, int columnWidth, int textWidth, int align)
{
    switch (align) {
    case CQuorvelView::ST_ALIGN_RIGHT:
        return x + columnWidth - textWidth;
    case CQuorvelView::ST_ALIGN_CENTER:
        return x + (columnWidth - textWidth) / 2;
    default:
        return x;
    }
}

int Clamp(long long value)
{
    return static_cast<int>(std::clamp<long long>(value, INT_MIN / 4, INT_MAX / 4));
}

// The names cell of a row, piece by piece: the pair number (after the
// Section letter when the tables span several sections) and the names after
// a hyphen of each side, " vs " between them. False, and nothing put, when
// neither side has either.
template <typename Put>
bool PutNames(const CQuorvelView& view, const CCellReader& cells, int row, bool leadingBlank, Put&& put)
{
    const QStringView section = cells.Cell(row, STC_SECTION);
    const bool sectionLetter = view.m_bScoreSections && !section.isEmpty() && IsLetter(section[0]);
    const QStringView numbers[2] = {cells.Cell(row, STC_PAIRID_NS), cells.Cell(row, STC_PAIRID_EW)};
    const QStringView names[2] = {cells.Cell(row, STC_NAMES_NS), cells.Cell(row, STC_NAMES_EW)};
    const bool north = !numbers[0].isEmpty() || !names[0].isEmpty();
    if (!north && numbers[1].isEmpty() && names[1].isEmpty())
        return false;
    if (leadingBlank)
        put(u" ");
    for (int side = 0; side < 2; ++side) {
        if (side == 1 && north)
            put(u" vs ");
        const QStringView number = numbers[side];
        if (!number.isEmpty() && sectionLetter && !IsLetter(number[0]))
            put(section);
        put(number);
        if (!names[side].isEmpty()) {
            put(u"-");
            put(names[side]);
        }
    }
    return true;
}

// The names cell of a row as text.
void FormatNamesFrom(const CQuorvelView& view, QString& text, const CCellReader& cells, int row, bool leadingBlank)
{
    // The text is rebuilt in the room it has.
    text.resize(0);
    if (!PutNames(view, cells, row, leadingBlank, [&text](QStringView piece) { text += piece; }))
        text.clear();
}

// Whether a column shows its cells as they stand: no other cell and no
// formatting changes them, and they have no suit symbol.
bool ShownAsIs(int column)
{
    switch (column) {
    case STC_PAIRID_NS:
    case STC_CONTRACT:
    case STC_DECLARER:
    case STC_LEAD:
    case STC_RESULT:
        return false;
    default:
        return true;
    }
}

// The text of one cell of a displayed column; returns the position of its
// suit letter (-1: none). level is the row's contract level.
int FormatRowCellFrom(CQuorvelView& view, QString& text, int fontSlot, const CCellReader& cells, int row,
                      const CQuorvelView::CScoreTableColumn& column, int level)
{
    // Emptied, keeping its room for the cell's text.
    text.resize(0);
    const QStringView cell = cells.Cell(row, column.m_nColumn);
    if (ShownAsIs(column.m_nColumn)) {
        text += cell;   // into the room the text already has
        return -1;
    }
    int suitPos = -1;
    switch (column.m_nColumn) {
    case STC_PAIRID_NS:
        FormatNamesFrom(view, text, cells, row, false);
        break;
    case STC_CONTRACT:
        view.FormatCall(text, &suitPos, cell, QStringView(), true);
        break;
    case STC_DECLARER:
        if (level > 0 && !cell.isEmpty()) {
            const int seat = cell.size() == 1 ? SeatIndexFromChar(cell[0]) : -1;
            text = seat >= 0 ? SeatName(seat).left(1) : cell.toString();
        }
        break;
    case STC_LEAD: {
        bool noSuit = true;
        text = view.FormatCardText(cell, &noSuit);
        suitPos = text.isEmpty() || noSuit ? -1 : 0;
        if (text.isEmpty())
            text = cell.toString();
        break;
    }
    case STC_RESULT:
        text = view.FormatResultNumber(fontSlot, cell, level);
        break;
    default:
        break;
    }
    return suitPos;
}

// The same, with the level taken from the row itself: it belongs to the row,
// from this row's own Contract cell, never from the row drawn before (a row
// without a contract has no declarer and no result number).
int FormatCellFrom(CQuorvelView& view, QString& text, int fontSlot, const CCellReader& cells, int row,
                   const CQuorvelView::CScoreTableColumn& column, int& level)
{
    level = ContractLevel(cells.Cell(row, STC_CONTRACT));
    return FormatRowCellFrom(view, text, fontSlot, cells, row, column, level);
}

} // namespace

// ---- Columns and cells ----

const CQuorvelView::CScoreTableColumn* CQuorvelView::GetScoreTableColumns()
{
    return kColumns;
}

int CQuorvelView::FindScoreTableColumn(int column, const CScoreColumnMap& map)
{
    const int d = DescriptorOf(column);
    if (d < 0 || (kColumns[d].m_nFlags & STCOL_NEVER_SHOWN))
        return -1;
    // The group runs from its start to the next start.
    int first = d;
    while (first > 0 && !(kColumns[first].m_nFlags & STCOL_GROUP_START))
        --first;
    for (int i = first; i < kColumnCount; ++i) {
        if (i > first && (kColumns[i].m_nFlags & STCOL_GROUP_START))
            break;
        const int known = kColumns[i].m_nColumn;
        if (map.m_nPos[static_cast<std::size_t>(known)] >= 0)
            return known;
    }
    return -1;
}

bool CQuorvelView::HasScoreTable(const CPBNGame* game)
{
    if (!game)
        game = m_doc.m_pCurGame;
    return game && game->GetTokenCount(TAG_SCORETABLE) > 0;
}

int CQuorvelView::GetScoreTableRowCount(const CPBNTable& table)
{
    if (!table.m_pGame || table.m_nTag < 0)
        return 0;
    const int columns = std::max(1, static_cast<int>(table.m_columns.size()));
    const int count = table.m_pGame->GetTokenCount(table.m_nTag);
    return count / columns + (count % columns != 0);
}

bool CQuorvelView::BindScoreTable(CPBNTable& table, CScoreColumnMap& map)
{
    map.m_nPos.fill(-1);
    map.m_bHasData.fill(false);
    CPBNGame* game = m_doc.m_pCurGame;
    table.m_pGame = game;
    table.m_nTag = TAG_SCORETABLE;
    table.m_columns.clear();
    if (!game || game->GetTokenCount(TAG_SCORETABLE) <= 0)
        return false;
    // A board whose specification is "#" has the columns of the board
    // before it; the stored text stays as it is.
    const int index = m_doc.IndexOfGame(game);
    const QString spec = index >= 0 ? m_doc.GetTagValue(TAG_SCORETABLE, index) : game->GetTagValue(TAG_SCORETABLE);
    if (!m_pScoreSpecTable || spec != m_strScoreSpec) {
        auto parsed = std::make_shared<CPBNTable>();
        parsed->ParseColumns(spec);
        const CScoreTableColumns columns(spec);
        for (int known = 0; known < STC_COUNT; ++known)
            m_nScoreSpecPos[static_cast<std::size_t>(known)] = columns[known];
        m_pScoreSpecTable = std::move(parsed);
        m_strScoreSpec = spec;
    }
    table.m_columns = m_pScoreSpecTable->m_columns;
    map.m_nPos = m_nScoreSpecPos;
    return GetScoreTableRowCount(table) > 0;
}

bool CQuorvelView::LoadScoreTable(CPBNTable& table, CScoreColumnMap& map)
{
    if (!BindScoreTable(table, map))
        return false;
    for (int known = 0; known < STC_COUNT; ++known) {
        const int pos = map.m_nPos[static_cast<std::size_t>(known)];
        map.m_bHasData[static_cast<std::size_t>(known)] = pos >= 0 && table.ColumnHasData(pos);
    }
    return true;
}

void CQuorvelView::FormatScoreTableNames(QString& text, const CPBNTable& table, const CScoreColumnMap& map, int row,
                                         bool leadingBlank)
{
    FormatNamesFrom(*this, text, CCellReader(table, map), row, leadingBlank);
}

QString CQuorvelView::FormatResultNumber(int fontSlot, QStringView tricks, int level)
{
    const int taken = LeadingNumber(tricks.trimmed());
    if (level <= 0 || taken < 0)
        return QString();
    const int over = taken - 6;
    if (over >= level)
        return QString::number(over);
    const int slot = std::clamp(fontSlot, 0, static_cast<int>(m_glyphs.size()) - 1);
    return m_glyphs[static_cast<std::size_t>(slot)].m_strMinus + QString::number(level - over);
}

int CQuorvelView::FormatScoreTableCell(QString& text, int fontSlot, const CPBNTable& table, int row,
                                       const CScoreTableColumn& column, const CScoreColumnMap& map, int& level)
{
    return FormatCellFrom(*this, text, fontSlot, CCellReader(table, map), row, column, level);
}

int CQuorvelView::GetScoreTableRowLevel(const CPBNTable& table, const CScoreColumnMap& map, int row)
{
    return ContractLevel(CCellReader(table, map).Cell(row, STC_CONTRACT));
}

int CQuorvelView::FormatScoreTableRowCell(QString& text, int fontSlot, const CPBNTable& table, int row,
                                          const CScoreTableColumn& column, const CScoreColumnMap& map, int level)
{
    return FormatRowCellFrom(*this, text, fontSlot, CCellReader(table, map), row, column, level);
}

// ---- The results line ----

void CQuorvelView::FormatResultLine(QString& text)
{
    text.clear();
    CPBNGame* game = m_doc.m_pCurGame;
    if (!game)
        return;
    // Play in progress: the tricks won so far and nothing else.
    if (game->m_dwFlags & 0x800) {
        text = game->GetTricksWonText(game->CountPlayCards() > 0 ? 1 : 0);
        return;
    }
    const CTranslate& translate = CTranslate::GetTranslate();
    const QStringView result = game->GetTagView(TAG_RESULT).trimmed();
    const int tricks = LeadingNumber(result);
    if (tricks >= 0 && tricks <= 13) {
        int level = 0;
        game->ParseContract(&level, nullptr, nullptr, nullptr, false);
        level = std::clamp(level, 0, 7);
        if (level > 0 || tricks > 6) {
            if (tricks < level + 6)
                text = Phrase(CTranslate::PHRASE_DOWN) + u' ' + QString::number(level + 6 - tricks);
            else
                text = Phrase(CTranslate::PHRASE_MADE) + u' ' + QString::number(tricks - 6);
        } else if (tricks == 1) {
            text = Phrase(CTranslate::PHRASE_TOOK_ONE);
        } else {
            text = translate.FormatPhrase(CTranslate::PHRASE_TOOK_TRICKS, tricks);
        }
    }

    const QStringView score = game->GetTagView(TAG_SCORE).trimmed();
    if (score.isEmpty())
        return;
    const CGlyphs& glyphs = m_glyphs[CFontSpec::SLOT_DIAGRAM];
    // Room for the separator and every character of the score written as
    // its longest form: the line grows once.
    const qsizetype widest = std::max<qsizetype>(glyphs.m_strMinus.size(), 2);
    text.reserve(text.size() + 2 + glyphs.m_strDash[0].size() + widest * score.size());
    if (!text.isEmpty()) {
        text += u' ';
        text += glyphs.m_strDash[0];
        text += u' ';
    }
    // The first number gets its sign: "+" when it has none, the minus sign
    // for "-"; seat letters become the translated seats' first letters.
    bool seenDigit = false;
    for (qsizetype i = 0; i < score.size(); ++i) {
        const QChar ch = score[i];
        const bool beforeDigit = i + 1 < score.size() && IsDigit(score[i + 1]);
        if (!seenDigit && IsDigit(ch)) {
            seenDigit = true;
            const QChar previous = i > 0 ? score[i - 1] : QChar();
            if (previous != u'-' && previous != u'+')
                text += u'+';
            text += ch;
        } else if (!seenDigit && ch == u'-' && beforeDigit) {
            text += glyphs.m_strMinus;
        } else {
            const int seat = QStringView(u"NESW").indexOf(ch.toUpper());
            if (seat >= 0) {
                const QString name = SeatName(seat);
                text += name.isEmpty() ? ch : name[0];
            } else {
                text += ch;
            }
        }
    }
}

// ---- The score table ----

void CQuorvelView::LayoutScoreTable(CSize& size, CLayoutContext& layout, int x, int y, CScoreTableWidths* keptWidths)
{
    size = CSize{};
    CDrawText* dcp = layout.m_pDrawText.get();
    if (!m_doc.m_pCurGame || !dcp || !dcp->GetOutputDC())
        return;
    CPBNTable table;
    CScoreColumnMap map;
    if (!BindScoreTable(table, map))
        return;
    const int rows = GetScoreTableRowCount(table);
    bool several = false;
    m_doc.AnalyzeScoreTables(several);
    m_bScoreSections = several;

    CDrawText& dc = *dcp;
    CQVDC& out = *dc.GetOutputDC();
    const bool fixedPitch = (m_doc.m_dwOptions & QVO_STFIXEDPITCH) != 0;
    const int fontSlot = fixedPitch ? CFontSpec::SLOT_FIXEDPITCH : CFontSpec::SLOT_COMMENTARY;
    const CScopedFont font(dc);
    dc.SetFontSpec(&m_doc.m_fonts[static_cast<std::size_t>(fontSlot)]);
    const int headerStyle = fixedPitch ? 0 : CDrawText::STYLE_BOLD;
    const bool drawing = !dc.m_bSuppressOutput;
    const bool screen = dc.m_nRenderKind == CDrawText::RENDER_SCREEN;
    const double zoom = screen && dc.GetZoom() > 0 ? dc.GetZoom() : 1.0;

    // The shown columns.
    std::vector<int> shown;
    for (int i = 0; i < kColumnCount; ++i) {
        if (kColumns[i].m_nFlags & STCOL_NEVER_SHOWN)
            continue;
        if (FindScoreTableColumn(kColumns[i].m_nColumn, map) >= 0)
            shown.push_back(i);
    }
    if (shown.empty())
        return;

    // The table is sized, wrapped and cut in layout units, measured on the
    // reference device at 100 %, so that the screen at any zoom shows the
    // bands and cells the paper prints; only drawing uses the output device.
    CQVDC* reference = dc.GetReferenceDC();
    const int referenceDpi = reference ? reference->GetDpiX() : out.GetDpiX();
    const bool converted = reference && (referenceDpi != out.GetDpiX() || zoom != 1.0);
    std::unique_ptr<CDrawText> referenceText;
    CDrawText* fit = &dc;
    if (converted) {
        referenceText = std::make_unique<CDrawText>();
        referenceText->SetOutputDC(reference, false);
        referenceText->SetPipFont(&dc.GetPipFont());
        referenceText->SetFontSpec(dc.GetFontSpec());
        referenceText->m_nRenderKind = CDrawText::RENDER_PRINTER;
        fit = referenceText.get();
    }
    // Layout units to the output device (with the zoom on the screen).
    auto toOutput = [&](long long value) {
        if (!converted)
            return Clamp(value);
        long long w = dc.ReferenceToOutputX(Clamp(value));
        if (screen)
            w = std::llround(static_cast<double>(w) * zoom);
        return Clamp(w);
    };
    int level = 0;
    QString text;
    // The text of a cell as drawn: the names cell starts with a blank, as
    // its header does, so that it never runs into the score before it.
    const CCellReader cells(table, map);
    auto cellText = [&](int row, const CScoreTableColumn& column) {
        if (column.m_nColumn == STC_PAIRID_NS) {
            FormatNamesFrom(*this, text, cells, row, true);
            return -1;
        }
        return FormatCellFrom(*this, text, fontSlot, cells, row, column, level);
    };
    // The width of the text on the reference device.
    CAdvanceWidths plainWidth(*fit);
    auto fitWidth = [&](int token) {
        return token < 0 ? plainWidth(text) : ReplaceSuitTokens(*fit, nullptr, CPoint{x, y}, text, token, false).cx;
    };
    // The header lines' texts, and their widths on the reference device as
    // they are asked for.
    std::vector<std::array<QString, 2>> headers(shown.size());
    std::vector<std::array<int, 2>> headerFitWidths(shown.size(), {INT_MIN, INT_MIN});
    for (std::size_t c = 0; c < shown.size(); ++c) {
        for (int line = 0; line < 2; ++line) {
            const char* h = kColumns[shown[c]].m_pszHeader[line];
            const QString s = h ? QString::fromLatin1(h) : QString();
            headers[c][static_cast<std::size_t>(line)] = fixedPitch ? s.toUpper() : s;
        }
    }
    auto header = [&](std::size_t c, int line) -> const QString& {
        return headers[c][static_cast<std::size_t>(line)];
    };
    auto headerFitWidth = [&](std::size_t c, int line) {
        int& width = headerFitWidths[c][static_cast<std::size_t>(line)];
        if (width == INT_MIN)
            width = fit->GetTextExtent(header(c, line), -1, headerStyle).cx;
        return width;
    };
    // A first-line header spanning its column and the next (Scores, Matchpoints).
    auto spans = [&](std::size_t c) {
        return c + 1 < shown.size() && !header(c, 0).isEmpty() && header(c + 1, 0).isEmpty()
            && !(kColumns[shown[c + 1]].m_nFlags & STCOL_GROUP_START);
    };

    // The widest text of a column: its headers (a spanning one left out)
    // and its cells.
    std::vector<int> levels;
    auto widestText = [&](std::size_t c) {
        const CScoreTableColumn& column = kColumns[shown[c]];
        int widest = headerFitWidth(c, 1);
        if (!spans(c))
            widest = std::max(widest, headerFitWidth(c, 0));
        if (ShownAsIs(column.m_nColumn)) {
            for (int row = 0; row < rows; ++row)
                widest = std::max(widest, plainWidth(cells.Cell(row, column.m_nColumn)));
            return widest;
        }
        // Each row's contract level, which the cells of its row are read against.
        if (levels.size() != static_cast<std::size_t>(rows)) {
            levels.resize(static_cast<std::size_t>(rows));
            for (int row = 0; row < rows; ++row)
                levels[static_cast<std::size_t>(row)] = ContractLevel(cells.Cell(row, STC_CONTRACT));
        }
        // A cell's text comes from its own cell and the row's contract level
        // alone: cells alike are formatted and measured once. A column holds
        // few different ones; past that many, a cell not among the first is
        // measured anew.
        struct CAlike
        {
            QStringView m_cell;
            int m_nLevel;
            int m_nWidth;
        };
        constexpr std::size_t kAlikeKept = 32;
        std::vector<CAlike> alike;
        for (int row = 0; row < rows; ++row) {
            const QStringView cell = cells.Cell(row, column.m_nColumn);
            const int rowLevel = levels[static_cast<std::size_t>(row)];
            auto found = std::find_if(alike.begin(), alike.end(),
                                      [&](const CAlike& a) { return a.m_nLevel == rowLevel && a.m_cell == cell; });
            if (found != alike.end()) {
                widest = std::max(widest, found->m_nWidth);
                continue;
            }
            const int token = FormatRowCellFrom(*this, text, fontSlot, cells, row, column, rowLevel);
            const int width = text.isEmpty() ? -1 : fitWidth(token);
            if (alike.size() < kAlikeKept)
                alike.push_back(CAlike{cell, rowLevel, width});
            widest = std::max(widest, width);
        }
        return widest;
    };
    // The blanks a column keeps beside its text, so that no two columns'
    // texts meet: they lie where the text does not, left of a right-aligned
    // text, right of a left-aligned one, and on both sides of a centred one.
    // A left-aligned column before a right-aligned one needs none of its
    // own; a right-aligned one before a left-aligned one (the E-W score
    // before the pairs) keeps one on its right too.
    const int gap = std::max(1, fit->GetTextExtent(u" ", -1, 0).cx);
    auto beforeAlign = [&](std::size_t c, int align) {
        return c + 1 < shown.size() && kColumns[shown[c + 1]].m_nAlign == align;
    };
    auto blanksBeside = [&](std::size_t c) {
        switch (kColumns[shown[c]].m_nAlign) {
        case ST_ALIGN_CENTER: return 2;
        case ST_ALIGN_RIGHT: return beforeAlign(c, ST_ALIGN_LEFT) ? 2 : 1;
        default: return beforeAlign(c, ST_ALIGN_RIGHT) ? 0 : 1;
        }
    };

    // The widths the columns ask for, unless the caller has them from the
    // layout before.
    CScoreTableWidths ownWidths;
    CScoreTableWidths& kept = keptWidths ? *keptWidths : ownWidths;
    if (kept.m_pGame != m_doc.m_pCurGame || kept.m_pDrawText != &dc || kept.m_nRows != rows
        || kept.m_nFontSlot != fontSlot || kept.m_natural.size() != shown.size()) {
        // Characters of "x" in the header style plus one screen pixel.
        const int unit = fit->GetCharWidth(u'x', headerStyle, CDrawText::DEV_OUTPUT);
        const int pixel = std::max(1, MulDiv(1, referenceDpi, std::max(m_nScreenDpiX, 1)));
        std::vector<int> natural(shown.size(), 0);
        for (std::size_t c = 0; c < shown.size(); ++c) {
            const CScoreTableColumn& column = kColumns[shown[c]];
            if (column.m_nColumn == STC_PAIRID_NS) {
                // As wide as its widest cell, and never narrower than its
                // header. A names cell has no suit symbol: it is as wide as
                // its pieces.
                int widest = headerFitWidth(c, 0);
                for (int row = 0; row < rows; ++row) {
                    long long width = 0;
                    PutNames(*this, cells, row, true, [&](QStringView piece) { width += plainWidth(piece); });
                    widest = static_cast<int>(std::clamp<long long>(width, widest, INT_MAX));
                }
                natural[c] = widest;
            } else {
                natural[c] = Clamp(static_cast<long long>(column.m_nWidth) * unit + pixel);
                // A centred text keeps a blank on either side even where it
                // fills its characters (the bold "By" before "Lead"); a
                // right-aligned one ends a blank before a left-aligned
                // column.
                if (column.m_nAlign == ST_ALIGN_CENTER)
                    natural[c] = std::max(natural[c], Clamp(static_cast<long long>(widestText(c)) + blanksBeside(c) * gap));
                else if (column.m_nAlign == ST_ALIGN_RIGHT && beforeAlign(c, ST_ALIGN_LEFT))
                    natural[c] = Clamp(static_cast<long long>(natural[c]) + gap);
            }
        }
        kept = CScoreTableWidths{m_doc.m_pCurGame, &dc, rows, fontSlot, std::move(natural), {}};
    }
    std::vector<int> widths = kept.m_natural;

    // The frame reaches a little past the table on both sides; on the right
    // it stays inside the board's column too.
    const bool border = (m_doc.m_dwOptions & QVO_STBORDER) != 0;
    const int frameSide = MulDiv(4, out.GetDpiX(), std::max(m_nScreenDpiX, 1));
    const int frameBelow = MulDiv(1, out.GetDpiX(), std::max(m_nScreenDpiX, 1));
    const int columnRight = layout.m_ptDeviceBottomRight.x;
    const long long roomOutput = std::max(0LL, static_cast<long long>(columnRight) - x);
    const long long roomLayout = converted
        ? static_cast<long long>(std::floor(dc.OutputToReferenceX(Clamp(roomOutput)) / zoom))
        : roomOutput;
    const int room = Clamp(std::max(0LL, roomLayout - (border ? MulDiv(4, referenceDpi, std::max(m_nScreenDpiX, 1)) : 0)));
    auto isGroupStart = [&](std::size_t c) {
        return c == 0 || (kColumns[shown[c]].m_nFlags & STCOL_GROUP_START) != 0;
    };

    // A table wider than the room right of x (its board's column) first
    // gives up the spare width of its fixed columns, each in proportion to
    // what it can spare: a column keeps its widest text and a blank before
    // the next. When even that is too wide, the column groups wrap into
    // bands drawn one below the other, each with its own header lines and
    // every row; a band that still does not fit cuts its texts at its
    // columns' ends.
    struct CBand
    {
        std::size_t m_nFirst = 0;
        std::size_t m_nEnd = 0;
        bool m_bCut = false;
    };
    std::vector<CBand> bands{CBand{0, shown.size(), false}};
    const long long natural = std::accumulate(widths.begin(), widths.end(), 0LL);
    if (natural > room && kept.m_least.size() != shown.size()) {
        // The least widths, kept for the next layout; the names column's
        // entry is its header's width, its least depending on the room.
        std::vector<int> least(widths);
        for (std::size_t c = 0; c < shown.size(); ++c) {
            const CScoreTableColumn& column = kColumns[shown[c]];
            if (column.m_nColumn == STC_PAIRID_NS) {
                least[c] = headerFitWidth(c, 0);
                continue;
            }
            least[c] = std::min(widths[c], Clamp(static_cast<long long>(widestText(c)) + blanksBeside(c) * gap));
        }
        // A spanning header keeps room over its two columns (never the names).
        for (std::size_t c = 0; c + 1 < shown.size(); ++c) {
            if (!spans(c))
                continue;
            const long long need = static_cast<long long>(headerFitWidth(c, 0)) + gap;
            const long long missing = need - least[c] - least[c + 1];
            if (missing > 0)
                least[c] = Clamp(std::min<long long>(widths[c], least[c] + missing));
        }
        kept.m_least = std::move(least);
    }
    if (natural > room) {
        std::vector<int> least = kept.m_least;
        // The names may be cut: they need their header, or half the room,
        // to share a band with other columns.
        for (std::size_t c = 0; c < shown.size(); ++c) {
            if (kColumns[shown[c]].m_nColumn == STC_PAIRID_NS)
                least[c] = std::min(widths[c], std::max(least[c], room / 2));
        }
        // Whole groups go into a band while their least widths fit.
        const long long leastTotal = std::accumulate(least.begin(), least.end(), 0LL);
        if (leastTotal > room) {
            bands.clear();
            long long used = 0;
            for (std::size_t c = 0; c < shown.size();) {
                std::size_t end = c + 1;
                while (end < shown.size() && !isGroupStart(end))
                    ++end;
                long long need = 0;
                for (std::size_t i = c; i < end; ++i)
                    need += least[i];
                if (bands.empty() || used + need > room) {
                    bands.push_back(CBand{c, end, false});
                    used = need;
                } else {
                    bands.back().m_nEnd = end;
                    used += need;
                }
                c = end;
            }
        }
        for (CBand& band : bands) {
            long long bandWidth = 0;
            long long spare = 0;
            for (std::size_t c = band.m_nFirst; c < band.m_nEnd; ++c) {
                bandWidth += widths[c];
                spare += widths[c] - least[c];
            }
            const long long excess = std::min(bandWidth - room, spare);
            long long given = 0;
            for (std::size_t c = band.m_nFirst; c < band.m_nEnd && spare > 0 && excess > 0; ++c) {
                const long long own = widths[c] - least[c];
                // Rounded up, and never more than is left to give.
                const long long cut = std::min({own, (own * excess + spare - 1) / spare, excess - given});
                widths[c] = Clamp(widths[c] - cut);
                given += cut;
                bandWidth -= cut;
            }
            if (bandWidth <= room)
                continue;
            // Still too wide (a group alone wider than the room): the names
            // give up what they must first, then every column in proportion.
            band.m_bCut = true;
            const std::size_t last = band.m_nEnd - 1;
            if (kColumns[shown[last]].m_nColumn == STC_PAIRID_NS) {
                const long long cut = std::min<long long>(widths[last], bandWidth - room);
                widths[last] = Clamp(widths[last] - cut);
                bandWidth -= cut;
            }
            if (bandWidth > room) {
                for (std::size_t c = band.m_nFirst; c < band.m_nEnd; ++c)
                    widths[c] = Clamp(static_cast<long long>(widths[c]) * room / bandWidth);
            }
        }
    }
    // The columns on the output device: each edge converted from its
    // offset in the band, so that rounding does not add up.
    const std::vector<int> fitWidths = widths;
    std::vector<int> lefts(shown.size(), x);
    for (const CBand& band : bands) {
        long long offset = 0;
        for (std::size_t c = band.m_nFirst; c < band.m_nEnd; ++c) {
            lefts[c] = Clamp(static_cast<long long>(x) + toOutput(offset));
            offset += fitWidths[c];
            widths[c] = Clamp(static_cast<long long>(x) + toOutput(offset) - lefts[c]);
        }
    }
    auto bandRight = [&](const CBand& band) {
        return Clamp(static_cast<long long>(lefts[band.m_nEnd - 1]) + widths[band.m_nEnd - 1]);
    };

    // The longest beginning of a text that fits a width: a text is cut at
    // a whole character, never in the middle of a glyph or a surrogate pair.
    auto cutToWidth = [](QString& s, int limit, const auto& measure) {
        int w = measure(s);
        if (w <= limit)
            return w;
        qsizetype fits = 0;
        qsizetype over = s.size();
        while (over - fits > 1) {
            const qsizetype mid = fits + (over - fits) / 2;
            if (measure(QStringView(s).left(mid)) <= limit)
                fits = mid;
            else
                over = mid;
        }
        if (fits > 0 && s[fits - 1].isHighSurrogate())
            --fits;
        s.truncate(fits);
        return fits > 0 ? measure(s) : 0;
    };
    auto measureHeader = [&](QStringView s) { return dc.GetTextExtent(s, -1, headerStyle).cx; };
    // The width a column's texts are aligned in: a right-aligned column
    // before a left-aligned one ends its texts a blank before its end.
    const int blankOutput = std::max(1, dc.GetTextExtent(u" ", -1, 0).cx);
    auto alignWidth = [&](std::size_t c) {
        const bool inset = kColumns[shown[c]].m_nAlign == ST_ALIGN_RIGHT && beforeAlign(c, ST_ALIGN_LEFT);
        return inset ? std::max(0, widths[c] - blankOutput) : widths[c];
    };

    const int startLine = dc.m_nLine;
    const CScopedOutput output(dc, true, false);
    const std::uint32_t textColor = out.GetTextColor();
    const bool shade = (m_doc.m_dwOptions & QVO_STSHADE) != 0;
    const std::uint32_t shadeBack = CAppServices::Current().GetColor(COLOR_SCORE_SHADE_BACK);
    const std::uint32_t shadeText = CAppServices::Current().GetColor(COLOR_SCORE_SHADE_TEXT);
    CBVObject drawn;     // the suit-token drawing draws only for an object
    CAdvanceWidths outputWidth(dc);
    int right = x;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        const CBand& band = bands[b];
        const int bandEnd = bandRight(band);
        right = std::max(right, bandEnd);
        // A blank line between two bands of a wrapped table.
        if (b > 0)
            dc.AdvanceLines(1);
        if (!drawing) {
            // Measuring needs the band's lines only: two header lines and
            // the rows.
            dc.AdvanceLines(Clamp(2LL + rows));
            continue;
        }
        const int bandTop = LineTop(dc, y, startLine);

        // Two header lines.
        for (int line = 0; line < 2; ++line) {
            const int top = LineTop(dc, y, startLine);
            for (std::size_t c = band.m_nFirst; c < band.m_nEnd; ++c) {
                QString h = header(c, line);
                if (h.isEmpty())
                    continue;
                const bool spanned = line == 0 && spans(c) && c + 1 < band.m_nEnd;
                const int boxRight = spanned ? lefts[c + 1] + widths[c + 1] : lefts[c] + widths[c];
                // A text over a column pair may reach back over its own
                // column's left part; nothing goes past the band's ends.
                const int boxLeft = spanned ? x : lefts[c];
                if (band.m_bCut) {
                    const int fitBox = spanned ? fitWidths[c] + fitWidths[c + 1] : fitWidths[c];
                    cutToWidth(h, fitBox, [&](QStringView t) { return fit->GetTextExtent(t, -1, headerStyle).cx; });
                }
                const int w = band.m_bCut ? cutToWidth(h, boxRight - lefts[c], measureHeader) : measureHeader(h);
                if (h.isEmpty())
                    continue;
                int hx = AlignedX(lefts[c], alignWidth(c), w, kColumns[shown[c]].m_nAlign);
                // A first-line text over a column pair (Scores, Matchpoints) is
                // centred from its own second-line text to the next column's end.
                if (spanned) {
                    const QString second = header(c, 1);
                    const int secondWidth = measureHeader(second);
                    const int spanLeft = AlignedX(lefts[c], alignWidth(c), secondWidth, kColumns[shown[c]].m_nAlign);
                    const int spanRight = boxRight;
                    hx = w <= spanRight - spanLeft ? spanLeft + (spanRight - spanLeft - w) / 2 : spanRight - w;
                }
                hx = std::clamp(hx, std::min(boxLeft, boxRight), std::max(boxLeft, boxRight - w));
                dc.TextOut(hx, top, h, -1, headerStyle);
            }
            dc.AdvanceLines(1);
        }

        // The rows, every other one shaded from the first.
        for (int row = 0; row < rows; ++row) {
            const int top = LineTop(dc, y, startLine);
            const int bottom = Clamp(static_cast<long long>(y) + dc.GetLineY(dc.m_nLine + 1) - dc.GetLineY(startLine));
            const bool shaded = shade && row % 2 == 0;
            if (shaded)
                out.FillSolidRect(CRect{x, top, bandEnd, bottom}, shadeBack);
            out.SetTextColor(shaded ? shadeText : textColor);
            for (std::size_t c = band.m_nFirst; c < band.m_nEnd; ++c) {
                const CScoreTableColumn& column = kColumns[shown[c]];
                const int token = cellText(row, column);
                if (text.isEmpty())
                    continue;
                auto measureCell = [&](QStringView s) {
                    return token < 0 ? outputWidth(s)
                                     : ReplaceSuitTokens(dc, nullptr, CPoint{lefts[c], top}, s.toString(), token, false).cx;
                };
                // A cut band's texts end at their column's end; otherwise a
                // text measured a little wider on this device than in layout
                // units may run on to the column's edge, never past it.
                if (band.m_bCut) {
                    cutToWidth(text, fitWidths[c], [&](QStringView t) {
                        return token < 0
                            ? plainWidth(t)
                            : ReplaceSuitTokens(*fit, nullptr, CPoint{lefts[c], top}, t.toString(), token, false).cx;
                    });
                }
                const int limit = band.m_bCut
                    ? widths[c]
                    : std::max(bandEnd, columnRight - (border ? frameSide : 0)) - lefts[c];
                const int w = cutToWidth(text, limit, measureCell);
                if (text.isEmpty())
                    continue;
                const int cx = std::max(band.m_bCut ? lefts[c] : x, AlignedX(lefts[c], alignWidth(c), w, column.m_nAlign));
                ReplaceSuitTokens(dc, &drawn, CPoint{cx, top}, text, token, false);
            }
            dc.AdvanceLines(1);
        }
        out.SetTextColor(textColor);
        const int bandBottom = LineTop(dc, y, startLine);

        // The frame, a little wider than the band and a pixel lower.
        if (border) {
            const bool scaledPen = screen || dc.m_nRenderKind == CDrawText::RENDER_PICTURE;
            CPen pen;
            pen.m_color = 0;
            pen.m_nWidth = scaledPen ? std::max(1, static_cast<int>(std::floor(out.GetDpiY() / 96.0 * zoom + 0.5))) : 1;
            const CPen previousPen = out.SelectPen(pen);
            const CBrush previousBrush = out.SelectBrush(CBrush{});
            // At a small zoom the frame's side may be wider than what the
            // paper keeps for it: it stops at the column's edge.
            const int frameRight = std::max(bandEnd, std::min(bandEnd + frameSide, columnRight));
            out.Rectangle(CRect{x - frameSide, bandTop, frameRight, bandBottom + frameBelow});
            out.SelectBrush(previousBrush);
            out.SelectPen(previousPen);
        }
    }
    const int bottom = LineTop(dc, y, startLine);
    size = CSize{right - x, bottom - y};
}

// ---- The double-dummy block ----

namespace {

// The board's par text, made again only when what it is made from changes: a
// table given as DoubleDummyTricks, the vulnerability and the host's glyph
// texts. A table read from OptimumResultTable is not kept.
QString ParTextOf(const CPBNGame& game, CTextLayoutState& state)
{
    const QStringView tricks = game.GetTagView(TAG_DOUBLEDUMMYTRICKS);
    if (tricks.trimmed().isEmpty()) {
        state.m_strParKey.clear();
        state.m_strParText.clear();
        return game.GetParText();
    }
    CPBNGameHost* host = CPBNGameHost::Current();
    const QString minus = host ? host->GetMinusText() : QString(QChar(0x2212));
    const QString space = host ? host->GetNonBreakingSpaceText() : QString(QChar(0x00A0));
    // The key is the four texts, each ended by a NUL but the last: compared
    // in place, and made only when the par text is made again.
    const QStringView parts[4] = {tricks, game.GetTagView(TAG_VULNERABLE), minus, space};
    QStringView kept(state.m_strParKey);
    bool same = true;
    for (int k = 0; k < 4 && same; ++k) {
        same = kept.startsWith(parts[k]);
        kept = kept.sliced(same ? parts[k].size() : 0);
        if (same && k < 3) {
            same = kept.startsWith(QChar(0));
            kept = kept.sliced(same ? 1 : 0);
        }
    }
    if (!same || !kept.isEmpty()) {
        QString key;
        for (int k = 0; k < 4; ++k) {
            if (k > 0)
                key += QChar(0);
            key += parts[k];
        }
        state.m_strParText = game.GetParText();
        state.m_strParKey = std::move(key);
    }
    return state.m_strParText;
}

// The font a hand-record cell's double-dummy lines are set in, on the cell's
// fixed line pitch (less than the font's own height): the hands' font (the
// drawing context's base font made as small as the suit lines are drawn),
// smaller again, down to the smallest size, where the block's own characters
// need it, so that the ink of its lines keeps a clear pixel row from one
// another and from the last suit line above. False when the base font serves
// as it is.
bool FitCellFont(CDrawText& dc, QStringView markup, const QString& suitChars, CFontSpec& font)
{
    CFontSpec* base = dc.GetFontSpec();
    if (!base || dc.m_nFixedLineHeight <= 0 || (!dc.GetReferenceDC() && !dc.GetOutputDC()))
        return false;
    const int device = dc.GetReferenceDC() ? CDrawText::DEV_REFERENCE : CDrawText::DEV_OUTPUT;
    const diagram::CLineScale scale(dc);
    const int pitch = device == CDrawText::DEV_REFERENCE ? scale.m_nHeight : scale.ToOutput(scale.m_nHeight);
    auto ascent = [&]() {
        dc.UpdateMetrics();
        return (device == CDrawText::DEV_REFERENCE ? dc.GetReferenceMetrics() : dc.GetOutputMetrics()).tmAscent;
    };
    const int handPoints = diagram::FittedLinePoints(dc, suitChars);
    CFontSpec hands = handPoints > 0 ? diagram::SmallerFont(*base, handPoints) : *base;
    hands.SetOwner(nullptr);
    const diagram::CFontSpecScope handsScope(dc, &hands);
    // How far below its line's top the ink of a suit line reaches.
    const int suitInkBottom = ascent() + dc.GetTextInk(suitChars, true, device).second;
    // The block's characters: its text without the suit codes, whose
    // symbols the ink takes in.
    QString chars;
    for (qsizetype i = 0; i < markup.size(); ++i) {
        if (markup[i] == u'\\')
            ++i;
        else
            chars += markup[i];
    }
    const int points = diagram::FittedPoints(dc, [&]() {
        const auto [above, below] = dc.GetTextInk(chars, true, device);
        return above + below < pitch && pitch + ascent() - above > suitInkBottom;
    });
    if (points > 0)
        font = diagram::SmallerFont(hands, points);
    else if (handPoints > 0)
        font = hands;
    else
        return false;
    return true;
}

}  // namespace

void CQuorvelView::LayoutDdaTable(CSize& size, bool draw, CLayoutContext& layout, int x, int y)
{
    size = CSize{};
    CPBNGame* game = m_doc.m_pCurGame;
    CDrawText* dcp = layout.m_pDrawText.get();
    if (!game || !dcp || !dcp->GetOutputDC() || !dcp->GetFontSpec())
        return;
    CDrawText& dc = *dcp;
    const bool handRecord = m_doc.m_nLayoutKind == 18;
    const CScopedOutput output(dc, draw, false);
    const CScopedFont font(dc);
    int available = dc.m_nAvailableWidth;
    if ((m_doc.m_dwOptions & QVO_FLOAT) && !handRecord) {
        // Floating sections beside it: no wider than 18 em of the base font.
        const int em18 = dc.ScaleByFontSize(1800, CDrawText::DEV_REFERENCE) / 100;
        if (em18 > 0)
            available = std::min(available, em18);
    }
    const CScopedValue<int> width(dc.m_nAvailableWidth, available);
    const int slot = handRecord ? CFontSpec::SLOT_HANDRECORD : CFontSpec::SLOT_DIAGRAM;
    dc.SetFontSpec(&m_doc.m_fonts[static_cast<std::size_t>(slot)]);

    CTextLayout& text = game->DiagramLayout();
    CTextLayoutState& state = CTextLayoutState::Of(text);
    // The par line is the program's own text: never spell-checked.
    state.m_bSpelling = false;
    const QString markup = ParTextOf(*game, state);
    if (markup.isEmpty()) {
        // Nothing to show: the old layout goes.
        state.Clear();
        text.m_strText.clear();
        text.m_nLaidOut = 0;
        return;
    }
    CFontSpec cellFont;
    bool fitted = false;
    if (handRecord) {
        const QString suitChars = diagram::SuitLineChars(m_glyphs[CFontSpec::SLOT_DIAGRAM].m_strDash[0], m_strRanks);
        fitted = FitCellFont(dc, markup, suitChars, cellFont);
    }
    if (fitted)
        dc.SetFontSpec(&cellFont);
    // Lines break at blanks only; the hand record keeps three lines at most.
    const int maxLines = handRecord ? 3 : 0;
    const QString breaks = QStringLiteral(" ");
    const bool pdf = dc.GetOutputDC()->GetPdf() != nullptr;
    if (state.m_nMaxLines != maxLines || state.m_strBreakChars != breaks || pdf)
        text.m_nLaidOut = 0;
    state.m_nMaxLines = maxLines;
    state.m_strBreakChars = breaks;
    LayoutTextBlock(&layout, x, text, CFontSpec::SLOT_DIAGRAM, markup, SECTION_DIAGRAM, 0, 0, 0,
                    fitted ? &cellFont : nullptr);

    const int line = CurrentLineHeight(dc);
    const int lines = state.m_nLastLine + 1;
    const int top = handRecord && lines >= 2 ? y : Clamp(static_cast<long long>(y) + line);
    const CTextLayoutState::CDrawSize drawn = state.Draw(dc, x, top, UsesSuitColors(dc));
    // A block ends a line below its text; in a hand-record cell it is the
    // last thing, and its third line is the cell's last: nothing follows.
    const int bottom = Clamp(static_cast<long long>(top) + drawn.cy + (handRecord ? 0 : line));
    size = CSize{drawn.cx, bottom - y};

    CBoardData* data = layout.GetSlotData(layout.m_nCurrentSlot);
    if (data && SECTION_DIAGRAM < data->m_root.GetChildCount()) {
        CBVObject& diagram = data->m_root.GetChild(SECTION_DIAGRAM);
        // The block is the Diagram's seventh child; the ones before it stay.
        while (diagram.GetChildCount() < 7)
            diagram.AddChild();
        CBVObject& block = diagram.GetChild(6);
        block.m_pszType = "DDA";
        block.m_nId = CBVObject::ID_DDA;
        block.MoveTo(x, y);
        block.SetSize(size.cx, size.cy);
        NoteObjectExtent(layout, block);
    }
}
