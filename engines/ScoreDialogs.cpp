/*
 * Holds the logic behind the wireless database prompt, the score table editor and its row dialog,
 * while a CScoreDialogHost does the showing and reports the answer. The editor's Init copies the
 * current game's score table tokens into rows of strings, and editing, sorting and the one-key
 * entry of OnKey work on that copy. The row dialog keeps a further copy of one row, which reaches
 * the table through SetCell when its OnOK runs. The game's rows are rewritten by the editor's
 * OnOK, so Init must have succeeded before rows are used.
 */
#include "engines/ScoreDialogs.h"

#include "document/LayoutFiles.h"
#include "document/QuorvelDoc.h"
#include "engines/ScoreTables.h"
#include "model/PBNTable.h"
#include "platform/Profile.h"
#include "platform/Reporter.h"

#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>

namespace {

// Indexed by column kind: position k here, m_known[k] and the K_ constants below must agree, so a
// name inserted in the middle shifts all three.
const char* const kKnownNames[SCORE_COLUMN_KNOWN_COUNT] = {
    "Section", "PairId_NS", "PairId_EW", "Contract", "Declarer", "Lead", "Result",
    "Score_NS", "Score_EW", "MP_NS", "MP_EW", "Names_NS", "Names_EW"};

// K_SCORE_NS to K_MP_EW is used as a range, 7 to 10, covering both score and both matchpoint
// columns; CompareRows sorts that range as numbers.
enum : int {
    K_SECTION = 0, K_PAIR_NS = 1, K_PAIR_EW = 2, K_CONTRACT = 3, K_DECLARER = 4, K_LEAD = 5,
    K_SCORE_NS = 7, K_MP_EW = 10,
};

constexpr int kKeyBackspace = 0x01000003;   // Qt::Key_Backspace

bool IsUpper(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

// A whole number after optional blanks and sign, saturating; 0 for none.
long long LeadingNumber(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long long v = 0;
    // The limit of 128 keeps out digits of other scripts, which isDigit accepts but the
    // subtraction of '0' would misread. Capping at INT_MAX on each step keeps v * 10 within 64
    // bits however long the text is. "12x" gives 12.
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i)
        v = std::min(v * 10 + (text[i].unicode() - u'0'), static_cast<long long>(INT_MAX));
    return negative ? -v : v;
}

// A decimal number with a fraction, read the same in every locale; 0 for
// text that is none.
double DecimalValue(QStringView text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);     // QStringView::toDouble is the C locale's
    return ok && std::isfinite(v) ? v : 0.0;
}

int Sign(double d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

// Orders pair ids by leading capital, then by number, so "A3" comes before "A12" and "A12" before
// "B1". Where one side has no letter the first characters decide, which puts "7" before "A1". An
// empty id precedes a lettered one, and against a plain number it counts as 0.
int ComparePairs(QStringView a, QStringView b)
{
    const bool aLetter = !a.isEmpty() && IsUpper(a[0]);
    const bool bLetter = !b.isEmpty() && IsUpper(b[0]);
    if ((aLetter || bLetter) && !a.isEmpty() && !b.isEmpty() && a[0] != b[0])
        return a[0].unicode() < b[0].unicode() ? -1 : 1;
    if ((aLetter || bLetter) && (a.isEmpty() != b.isEmpty()))
        return a.isEmpty() ? -1 : 1;
    const long long na = LeadingNumber(aLetter ? a.sliced(1) : a);
    const long long nb = LeadingNumber(bLetter ? b.sliced(1) : b);
    return na < nb ? -1 : (na > nb ? 1 : 0);
}

} // namespace

// ---- The dialog host -------------------------------------------------------------

CScoreDialogHost::~CScoreDialogHost() = default;

// The base host answers each dialog with IDCANCEL, so a host that overrides nothing leaves the
// data unchanged.
int CScoreDialogHost::RunWirelessDialog(CWirelessDialog&)
{
    return IDCANCEL;
}

bool CScoreDialogHost::HasScoreTableDialog()
{
    return false;
}

int CScoreDialogHost::RunScoreTableDialog(CScoreTableDialog&)
{
    return IDCANCEL;
}

int CScoreDialogHost::RunScoreTableRowDialog(CScoreTableRowDialog&)
{
    return IDCANCEL;
}

void CScoreDialogHost::Beep()
{
}

// ---- The wireless database prompt ----------------------------------------------

CWirelessDialog::EIcon CWirelessDialog::GetIconKind() const
{
    // 0x80070002 is the HRESULT for "file not found"; that case gets the milder warning icon, and
    // GetBeepType follows the same choice.
    return m_hrError == 0x80070002u ? ICON_EXCLAMATION : ICON_ERROR;
}

unsigned CWirelessDialog::GetBeepType() const
{
    return GetIconKind() == ICON_EXCLAMATION ? MB_ICONWARNING : MB_ICONERROR;
}

void CWirelessDialog::OnDoNotShowClicked(bool checked)
{
    m_bDoNotShow = checked;
    // Stored inverted, as "alert" rather than "do not show", and written at the click itself, so
    // the choice stands however the prompt is then closed.
    CProfile::WriteInt(QStringLiteral("ScoreTable"), QStringLiteral("AlertNoWireless"), checked ? 0 : 1);
}

// Fills the request from the path in the edit field. False means the text holds a wildcard or
// another character barred from file names, and the request is then left untouched. A path with no
// file name, such as one ending in a slash, is dropped and browsing starts without an initial
// path.
bool CWirelessDialog::MakeBrowseRequest(const QString& editText, CFileDialogRequest& request) const
{
    QString initial = editText;
    if (!initial.isEmpty()) {
        if (QFileInfo(initial).completeBaseName().trimmed().isEmpty())
            initial.clear();
        else if (initial.contains(QRegularExpression(QStringLiteral("[*?<>|]"))))
            return false;
    }
    request.m_bOpen = true;
    request.m_strTitle = QStringLiteral("Open Wireless Scoring System Database");
    request.m_strDefaultExtension = QStringLiteral("bws");
    request.m_strFilter = QStringLiteral("Wireless Databases (*.bws)|*.bws|All Files (*.*)|*.*||");
    request.m_strInitialPath = initial;
    request.m_nOptions = CFileDialogRequest::FD_HIDE_READ_ONLY | CFileDialogRequest::FD_PATH_MUST_EXIST
                         | CFileDialogRequest::FD_FILE_MUST_EXIST | CFileDialogRequest::FD_RESIZABLE
                         | CFileDialogRequest::FD_NOT_RECENT;
    return true;
}

// True only when the path really changed; an empty choice or the same path again leaves m_strPath
// alone.
bool CWirelessDialog::ApplyBrowseResult(const QString& chosen)
{
    if (chosen.isEmpty() || chosen == m_strPath)
        return false;
    m_strPath = chosen;
    return true;
}

// ---- The score table editor ------------------------------------------------------

CScoreTableDialog::CScoreTableDialog(CQuorvelDoc& doc) : m_doc(doc)
{
    // -1 marks a known column as absent. GetCell returns an empty string for it, so callers can
    // read a missing column without a check.
    std::fill(std::begin(m_known), std::end(m_known), -1);
}

// Loads the current game's table and returns false when there is no game. The editor works on
// m_rows from here on; the game's tokens stay as they are until WriteBack.
bool CScoreTableDialog::Init()
{
    m_pGame = m_doc.m_pCurGame;
    if (!m_pGame)
        return false;
    // Snapshot of the tokens as loaded. WriteBack compares against it to decide whether the table
    // really changed.
    m_original.clear();
    const int tokens = m_pGame->GetTokenCount(TAG_SCORETABLE);
    for (int i = 0; i < tokens; ++i)
        m_original.push_back(*m_pGame->GetToken(TAG_SCORETABLE, i));
    if (m_pGame->GetTagValue(TAG_SCORETABLE).isEmpty())
        m_pGame->SetTagValue(TAG_SCORETABLE, ScoreTableColumnSpec(), true);

    CPBNTable table;
    table.Attach(m_pGame, TAG_SCORETABLE);
    // A "#" value repeats an earlier board's columns: the rows are edited
    // under the table in force, and the board keeps its "#".
    if (m_pGame->IsTagValueHash(TAG_SCORETABLE)) {
        table.m_columns.clear();
        table.ParseColumns(m_doc.GetTagValue(TAG_SCORETABLE, m_doc.IndexOfGame(m_pGame)));
    }
    m_columnNames.clear();
    m_right.clear();
    for (const CPBNTable::CCol& col : table.m_columns) {
        m_columnNames.append(col.m_strName);
        m_right.push_back(col.m_bRight);
    }
    for (int k = 0; k < SCORE_COLUMN_KNOWN_COUNT; ++k)
        m_known[k] = table.FindColumn(QString::fromLatin1(kKnownNames[k]));

    const int columns = std::max(GetColumnCount(), 1);
    // Rounds up so that a last row with too few tokens still appears: 10 tokens in 4 columns give
    // 3 rows. The minimum of one column above avoids a division by zero.
    const int rows = (tokens + columns - 1) / columns;
    m_rows.assign(static_cast<std::size_t>(rows), QStringList());
    for (int r = 0; r < rows; ++r) {
        QStringList& row = m_rows[static_cast<std::size_t>(r)];
        for (int c = 0; c < GetColumnCount(); ++c)
            row.append(table.GetCell(r, c));
    }
    ComputeInterleaved();
    m_bModified = false;
    return true;
}

// Sections are interleaved when a section letter comes back after another one: A1, B1, A2 is
// interleaved, A1, A2, B1 is not. Rows whose NS pair has no leading capital are skipped and do not
// end a run. Init works this out from the loaded order, before a header click can rearrange the
// rows.
void CScoreTableDialog::ComputeInterleaved()
{
    m_bInterleaved = false;
    const int column = m_known[K_PAIR_NS];
    if (column < 0)
        return;
    QString seen;
    QChar last;
    for (const QStringList& row : m_rows) {
        const QString cell = row.value(column);
        if (cell.isEmpty() || !IsUpper(cell[0]))
            continue;
        const QChar letter = cell[0];
        if (letter != last && seen.contains(letter)) {
            m_bInterleaved = true;
            return;
        }
        if (!seen.contains(letter))
            seen += letter;
        last = letter;
    }
}

bool CScoreTableDialog::IsColumnRight(int column) const
{
    return column >= 0 && column < static_cast<int>(m_right.size()) && m_right[static_cast<std::size_t>(column)];
}

QString CScoreTableDialog::GetCell(int row, int column) const
{
    if (row < 0 || row >= GetRowCount())
        return QString();
    return m_rows[static_cast<std::size_t>(row)].value(column);
}

// Writes one cell, first padding a short row to the full column count. Positions outside the table
// are ignored, and writing the text already there does not mark the table modified; OnKey relies
// on this when it rewrites unchanged fields.
void CScoreTableDialog::SetCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= GetRowCount() || column < 0 || column >= GetColumnCount())
        return;
    QStringList& cells = m_rows[static_cast<std::size_t>(row)];
    while (cells.size() < GetColumnCount())
        cells.append(QString());
    if (cells[column] == text)
        return;
    cells[column] = text;
    m_bModified = true;
}

// The test on column is needed because absent known columns are stored as -1, which a column of -1
// would otherwise match. A column with no known name gives SCORE_COLUMN_KNOWN_COUNT.
int CScoreTableDialog::GetColumnKind(int column) const
{
    for (int k = 0; k < SCORE_COLUMN_KNOWN_COUNT; ++k) {
        if (m_known[k] == column && column >= 0)
            return k;
    }
    return SCORE_COLUMN_KNOWN_COUNT;
}

int CScoreTableDialog::OnAddRow()
{
    QStringList row;
    for (int c = 0; c < GetColumnCount(); ++c)
        row.append(QString());
    m_rows.push_back(row);
    // The blank row is added first because the row dialog addresses its row by index; any answer
    // but IDOK takes it out again.
    const int index = GetRowCount() - 1;
    const int answer = OnEditRow(index);
    if (answer != IDOK)
        m_rows.erase(m_rows.begin() + index);
    return answer;
}

int CScoreTableDialog::OnEditRow(int row)
{
    if (row < 0 || row >= GetRowCount())
        return IDCANCEL;
    CScoreTableRowDialog dialog(*this, row);
    const int answer = CScoreDialogHost::Current().RunScoreTableRowDialog(dialog);
    // The edits are moved into the table here, after the host has returned IDOK, so a host need
    // only report the answer.
    if (answer == IDOK)
        dialog.OnOK();
    return answer;
}

void CScoreTableDialog::OnDeleteRow(int row)
{
    if (row >= 0 && row < GetRowCount())
        m_rows.erase(m_rows.begin() + row);
}

// Pairs compare by letter and number, scores and matchpoints by value, and other kinds, including
// -1 for an unknown column, as case-sensitive text. Text that is not a number, such as "-", sorts
// as 0 among scores.
int CScoreTableDialog::CompareRows(int kind, int column, const QStringList& a, const QStringList& b) const
{
    const QString x = a.value(column);
    const QString y = b.value(column);
    if (kind == K_PAIR_NS || kind == K_PAIR_EW)
        return ComparePairs(x, y);
    if (kind >= K_SCORE_NS && kind <= K_MP_EW)
        return Sign(DecimalValue(x) - DecimalValue(y));
    const int c = QStringView(x).compare(QStringView(y), Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// A click on a new column sorts ascending, and another click on the same column reverses the
// direction. Ties are settled by the NS pair, in the same direction.
void CScoreTableDialog::OnHeaderClick(int column)
{
    if (column < 0 || column >= GetColumnCount())
        return;
    if (column == m_nSortColumn) {
        m_bDescending = !m_bDescending;
    } else {
        m_nSortColumn = column;
        m_bDescending = false;
        const int kind = GetColumnKind(column);
        m_nSortKind = kind < SCORE_COLUMN_KNOWN_COUNT ? kind : -1;
    }
    const int pairColumn = m_known[K_PAIR_NS];
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const QStringList& a, const QStringList& b) {
        int c = CompareRows(m_nSortKind, m_nSortColumn, a, b);
        if (c == 0 && pairColumn >= 0)
            c = CompareRows(K_PAIR_NS, pairColumn, a, b);
        // Descending tests c > 0 instead of negating the ascending result, since rows that compare
        // equal must yield false both ways for the sort to be valid. With the stable sort they
        // also keep their order.
        return m_bDescending ? c > 0 : c < 0;
    });
}

// Puts the rows back into the game as one flat token list, with cell (r, c) at r * columns + c; in
// a table of 5 columns, row 2, column 3 is token 13. Surplus tokens at the end go first, so
// deleted rows leave nothing behind.
void CScoreTableDialog::WriteBack()
{
    const int columns = std::max(GetColumnCount(), 1);
    const int wanted = GetRowCount() * columns;
    const int tokens = m_pGame->GetTokenCount(TAG_SCORETABLE);
    if (tokens > wanted)
        m_pGame->RemoveTokens(TAG_SCORETABLE, wanted, tokens - wanted);
    for (int r = 0; r < GetRowCount(); ++r) {
        for (int c = 0; c < columns; ++c) {
            QString text = GetCell(r, c).trimmed();
            // An empty cell still needs a token, or the cells after it would move one column to
            // the left.
            if (text.isEmpty())
                text = QStringLiteral("-");
            CPBNToken* token = m_pGame->GetToken(TAG_SCORETABLE, r * columns + c, true);
            if (token)
                token->m_strText = text;
        }
    }
    // The stored table in the document's order, this table's interleaved
    // sections standing for matchpoints across the field.
    m_doc.SortScoreTable(*m_pGame, m_bInterleaved);
    // Judged against the snapshot from Init and not by the edits made, so changes that were undone
    // again leave the table unmodified.
    m_bModified = !m_pGame->IsScoreTableEqual(m_original);
}

void CScoreTableDialog::OnOK()
{
    if (!m_pGame)
        return;
    WriteBack();
    // A Deal value that holds no cards is emptied. This has to follow WriteBack, which assigns
    // m_bModified afresh and would overwrite the flag set here.
    const QString deal = m_pGame->GetTagValue(TAG_DEAL);
    if (!deal.isEmpty() && m_pGame->CountDealCards() == 0) {
        m_pGame->SetTagValue(TAG_DEAL, QString(), m_pGame->IsTagPresent(TAG_DEAL));
        m_bModified = true;
    }
}

// True lets the dialog close. Unsaved changes ask first, with No as the default button, and only
// that answer keeps the editor open.
bool CScoreTableDialog::OnCancel()
{
    if (!m_bModified)
        return true;
    const int answer = CReporter::Current().MessageBox(
        QStringLiteral("Are you sure you want to discard your Score Table changes?"),
        MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION);
    return answer != IDNO;
}

// How far one-key entry has come in a row: 0 nothing, 1 level, 2 level and strain, 3 doubled, 4
// declarer, 5 lead suit, 6 lead suit and rank. The latest field filled decides, so a row with a
// lead is at 5 or 6 even if its declarer is empty.
int CScoreTableDialog::GetStage(int row) const
{
    const QString contract = GetCell(row, m_known[K_CONTRACT]);
    const QString declarer = GetCell(row, m_known[K_DECLARER]);
    const QString lead = GetCell(row, m_known[K_LEAD]);
    if (lead.size() >= 2)
        return 6;
    if (lead.size() == 1)
        return 5;
    if (!declarer.isEmpty())
        return 4;
    if (contract.size() >= 3)
        return 3;
    return static_cast<int>(contract.size());
}

// Enters contract, declarer and lead by single keys, whose meaning depends on GetStage. From an
// empty row the keys 3 N S H K give contract 3N, declarer S and lead HK. True means the key was
// used up, be it only by a beep; false leaves it to the caller.
bool CScoreTableDialog::OnKey(int row, int key, bool shift, bool ctrl, bool alt)
{
    if (shift && !ctrl && !alt && key == u'8') {
        key = u'*';
        shift = false;
    }
    if (shift || ctrl || alt || row < 0 || row >= GetRowCount())
        return false;
    if (key >= u'a' && key <= u'z')
        key -= 32;

    const int cContract = m_known[K_CONTRACT];
    const int cDeclarer = m_known[K_DECLARER];
    const int cLead = m_known[K_LEAD];
    // The keys change these local copies; the touch flags say which are written at the end, so a
    // key that ends in a beep changes nothing.
    QString contract = GetCell(row, cContract);
    QString declarer = GetCell(row, cDeclarer);
    QString lead = GetCell(row, cLead);
    const int stage = GetStage(row);
    bool touchContract = false;
    bool touchDeclarer = false;
    bool touchLead = false;
    bool beep = false;

    static const QString kStrains = QStringLiteral("SHDCN");
    static const QString kSeats = QStringLiteral("NESW");
    static const QString kRanks = QStringLiteral("23456789TJQKA");
    const bool leadStage = stage >= 5;
    auto levelOf = [&]() { return !contract.isEmpty() && contract[0].isDigit() ? contract.left(1) : QString(); };
    auto strainBase = [&]() {
        // Level and strain: the contract without its doubling.
        QString base = contract;
        while (base.endsWith(u'X'))
            base.chop(1);
        return base;
    };
    // Keeps the level but drops any doubling: S on "3NX" gives "3S".
    auto setStrain = [&](QChar strain) {
        contract = levelOf() + strain;
        touchContract = true;
    };
    // Suit and rank are replaced separately, so S on a lead of "HK" gives "SK".
    auto setLeadSuit = [&](QChar suit) {
        lead = QString(suit) + (lead.size() >= 2 ? lead.mid(1, 1) : QString());
        touchLead = true;
    };
    auto setLeadRank = [&](QChar rank) {
        lead = (lead.isEmpty() ? QString() : lead.left(1)) + rank;
        touchLead = true;
    };

    if (key >= u'1' && key <= u'7') {
        if (leadStage) {
            if (key == u'1')
                beep = true;
            else
                setLeadRank(QChar(key));
        } else {
            // Replaces just the level, keeping strain and doubling: 4 on "3NX" gives "4NX". This
            // also works once the declarer is set, as digits become lead ranks only from stage 5.
            contract = QChar(key) + (levelOf().isEmpty() ? contract : contract.mid(1));
            touchContract = true;
        }
    } else if (key == u'8' || key == u'9' || key == u'T' || key == u'J' || key == u'Q' || key == u'K' || key == u'A') {
        if (leadStage)
            setLeadRank(QChar(key));
        else
            beep = true;
    } else if (key == u'0') {
        beep = true;
    } else if (key == u'S' || key == u'H' || key == u'D' || key == u'C') {
        // S is the one key with three meanings: from an empty row, 3 S S S gives contract 3S,
        // declarer S and a spade lead. H, D and C at stage 2 replace the strain instead.
        if (stage == 2 && key == u'S') {
            declarer = QStringLiteral("S");
            touchDeclarer = true;
        } else if (stage <= 3) {
            setStrain(QChar(key));
        } else {
            setLeadSuit(QChar(key));
        }
    } else if (key == u'N') {
        if (stage == 2) {
            declarer = QStringLiteral("N");
            touchDeclarer = true;
        } else if (stage <= 3) {
            setStrain(u'N');
        } else {
            beep = true;
        }
    } else if (key == u'E' || key == u'W') {
        if (stage == 2) {
            declarer = QString(QChar(key));
            touchDeclarer = true;
        } else {
            beep = true;
        }
    } else if (key == u'*' || key == u'X') {
        // Steps through undoubled, X, XX and back to undoubled. It works at later stages too, so a
        // contract can be doubled after the declarer is entered.
        const QString base = strainBase();
        const int doubling = static_cast<int>(contract.size() - base.size());
        contract = base + (doubling == 0 ? QStringLiteral("X") : doubling == 1 ? QStringLiteral("XX") : QString());
        touchContract = true;
    } else if (key == u'+' || key == u'=') {
        // Up to stage 3 this steps the strain through S, H, D, C, N, starting at N when there is
        // none; from stage 4 it steps the lead suit, starting at S.
        if (stage <= 3) {
            const QString base = strainBase();
            const qsizetype at = base.isEmpty() ? -1 : kStrains.indexOf(base.back());
            setStrain(at < 0 ? QChar(u'N') : kStrains[(at + 1) % 5]);
        } else {
            const qsizetype at = lead.isEmpty() ? -1 : kStrains.left(4).indexOf(lead[0]);
            setLeadSuit(at < 0 ? QChar(u'S') : kStrains[(at + 1) % 4]);
        }
    } else if (key == u'-' || key == u'_') {
        // Steps the declarer clockwise from N, which is also the way to set one after a doubling,
        // where E and W beep and N and S change the strain. From stage 5 it steps the lead rank,
        // with A going round to 2.
        if (stage <= 4) {
            const qsizetype at = declarer.isEmpty() ? -1 : kSeats.indexOf(declarer[0]);
            declarer = QString(at < 0 ? QChar(u'N') : kSeats[(at + 1) % 4]);
            touchDeclarer = true;
        } else {
            const qsizetype at = lead.size() < 2 ? -1 : kRanks.indexOf(lead[1]);
            setLeadRank(at < 0 ? QChar(u'2') : kRanks[(at + 1) % 13]);
        }
    } else if (key == u'/') {
        if (!contract.isEmpty() || !declarer.isEmpty() || !lead.isEmpty()) {
            contract.clear();
            declarer.clear();
            lead.clear();
            touchContract = touchDeclarer = touchLead = true;
        }
    } else if (key == kKeyBackspace) {
        // Takes back the latest stage, one character of the lead or contract at a time: with 3NX,
        // S and HK, repeated presses leave H, no lead, no declarer, 3N, 3 and then nothing.
        switch (stage) {
        case 1: contract.clear(); break;
        case 2: contract = contract.left(1); break;
        case 3: contract.chop(1); break;
        case 4: declarer.clear(); break;
        case 5: lead.clear(); break;
        case 6: lead = lead.left(1); break;
        default: break;
        }
        // A strain left without its level is removed too, since a lone letter would count as stage
        // 1, the level.
        if (contract.size() == 1 && !contract[0].isDigit())
            contract.clear();
        touchContract = touchDeclarer = touchLead = true;
    } else if ((key >= u'A' && key <= u'Z') || (key >= u'0' && key <= u'9')) {
        // Other letters and digits are used up with a beep, so they do not reach the caller as
        // unhandled keys.
        beep = true;
    } else {
        return false;
    }

    // A key that would write a column the table does not have beeps instead.
    if ((touchContract && cContract < 0) || (touchDeclarer && cDeclarer < 0) || (touchLead && cLead < 0))
        beep = true;
    if (beep) {
        CScoreDialogHost::Current().Beep();
        return true;
    }
    if (touchContract)
        SetCell(row, cContract, contract);
    if (touchDeclarer)
        SetCell(row, cDeclarer, declarer);
    if (touchLead)
        SetCell(row, cLead, lead);
    return true;
}

// ---- The row dialog ----------------------------------------------------------------

CScoreTableRowDialog::CScoreTableRowDialog(CScoreTableDialog& table, int row) : m_table(table), m_nRow(row)
{
    for (int c = 0; c < table.GetColumnCount(); ++c) {
        m_kinds.push_back(ScoreTableColumnIndex(table.GetColumnName(c)));
        m_edits.append(table.GetCell(row, c));
    }
}

QString CScoreTableRowDialog::GetLabel(int column) const
{
    return m_table.GetColumnName(column) + u':';
}

void CScoreTableRowDialog::OnOK()
{
    for (int c = 0; c < GetColumnCount(); ++c) {
        const int kind = m_kinds[static_cast<std::size_t>(c)];
        // Pair ids, contract, declarer and lead are stored in capitals, because ComparePairs and
        // OnKey recognize only capital letters: "a5" becomes "A5" and sorts within section A.
        // Other columns, such as names, stay as typed.
        const QString text = kind >= K_PAIR_NS && kind <= K_LEAD ? m_edits.value(c).toUpper() : m_edits.value(c);
        m_table.SetCell(m_nRow, c, text);
    }
}
