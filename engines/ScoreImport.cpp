/*
 * Reads a text score report, a wireless scoring database or both into the ScoreTable tags of the
 * document's boards. Import runs the whole job: report lines go through ReadReportLine, which
 * gathers one board's block until FlushBlock cuts it into fields and writes them through
 * CReportRows; text outside the blocks becomes the recap board's commentary. Database rows then
 * either create boards and table rows or just complete those the report made, depending on which
 * source is primary. FlushBlock stores tables already sorted and keeps the way back in
 * m_presorted, so rows added later must first undo that order. The final sort, the undo entry and
 * the view update come last, once all changes are in.
 */
#include "engines/ScoreImport.h"

#include "document/FrameHost.h"
#include "document/QuorvelDoc.h"
#include "document/ViewHost.h"
#include "engines/ScoreDialogs.h"
#include "engines/ScoreTables.h"
#include "engines/WirelessDatabase.h"
#include "model/Cards.h"
#include "model/PBNTable.h"
#include "model/Score.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/Profile.h"
#include "platform/Reporter.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QStringDecoder>

#include <cerrno>
#include <climits>
#include <optional>

#include <QtCore/QSysInfo>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {


// Event ids for LogEvent. The event type is chosen at each call, so kEventWarning goes out as an
// error in one case and as plain information in another.
constexpr unsigned kEventWarning = 0x800003E9;
constexpr unsigned kEventError = 0xC00003EB;
constexpr unsigned kEventNoBlocks = 0x400003F0;
constexpr unsigned kEventNames = 0x400003F1;

// Profile section of the AlertNoWireless and OmitModFlag settings read below.
const QString kScoreTableSection = QStringLiteral("ScoreTable");

// ASCII capitals only, so that subtracting 'A' from an accepted letter gives 0 to 25.
bool IsUpperLetter(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

// Cuts the section letters off a pair id: "B12" gives "12", "12" stays, and "AB" gives an empty
// view. The result points into the caller's text and lives no longer than that.
QStringView WithoutLeadingCapitals(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && IsUpperLetter(text[i]))
        ++i;
    return text.sliced(i);
}

// Leading blanks stay, because FlushBlock finds the fields by their column.
QStringView TrimTrailing(QStringView text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1].isSpace())
        --n;
    return text.first(n);
}

// Where a character is first in a text, -1 when it is not there.
qsizetype FindChar(QStringView text, char16_t c)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == c)
            return i;
    return -1;
}

// Gives the text's full size for a blank line, so slicing at the result is valid for any text and
// leaves an empty rest.
qsizetype LeadingBlanks(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i;
}

// A decimal number as far as it goes, saturating instead of overflowing;
// false when no digit starts the text (after an optional sign).
bool ReadDecimal(QStringView text, int& value)
{
    // value is written only on success; a caller that goes on after false keeps what it had there.
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    const qsizetype start = i;
    long long v = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // The cap is applied after each digit, so v stays below ten times 2147483648 plus 9 and a
        // digit string of any length cannot overflow it.
        v = v * 10 + (text[i].unicode() - u'0');
        if (v > INT_MAX)
            v = static_cast<long long>(INT_MAX) + 1;
    }
    if (i == start)
        return false;
    // v may be 2147483648, one above INT_MAX: with a minus sign that is exactly INT_MIN, without
    // one it is clamped to INT_MAX.
    value = negative ? static_cast<int>(std::max(-v, static_cast<long long>(INT_MIN)))
                     : static_cast<int>(std::min(v, static_cast<long long>(INT_MAX)));
    return true;
}

// One report line as text: UTF-8 when the bytes are valid UTF-8, else
// Windows-1252 (older scoring programs write their code page).
// The text goes into a string kept from line to line: an ASCII line, nearly
// every line of a report, costs no allocation.
void DecodeLine(QByteArrayView bytes, QString& text)
{
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        // Every byte is one character here, so the size is known beforehand and the characters are
        // written in place into the string the caller keeps.
        text.resize(bytes.size());
        QChar* out = text.data();
        for (qsizetype i = 0; i < bytes.size(); ++i)
            out[i] = QChar(char16_t(static_cast<unsigned char>(bytes[i])));
        return;
    }
    // Stateless makes a sequence cut off at the line's end count as an error. Otherwise the
    // decoder would hold it back for a next call that never comes, and the fallback below would
    // not be taken.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The assignment does the decoding, so hasError can be asked only after it.
    text = decoder(bytes);
    if (!decoder.hasError())
        return;
    text = DecodeCp1252(bytes);
}

// The lead as the Lead cell holds it, suit then rank: 10H and H10 give HT,
// KH gives HK.
QString NormalizeLead(QString lead)
{
    // The ten is shortened first so that the swap below deals with two single characters: "10H"
    // becomes "TH" here and "HT" there.
    if (lead.size() == 3 && lead.endsWith(u"10"))
        lead = lead.left(1) + u'T';
    else if (lead.size() == 3 && lead.startsWith(u"10"))
        lead = lead.mid(2, 1) + u'T';
    // Swaps just a rank followed by a suit. Other text is returned as it is, and
    // ReceivedDataProblem rejects it after calling this.
    if (lead.size() >= 2 && RankFromChar(lead[0].unicode()) >= 0 && SuitIndexFromChar(lead[1].unicode()) >= 0)
        std::swap(lead[0], lead[1]);
    return lead;
}

// The contract as the Contract cell holds it: no white space, upper case.
QString NormalizeContract(const QString& text)
{
    // For example "3 nt x" gives "3NTX".
    QString contract;
    for (QChar c : text) {
        if (!c.isSpace())
            contract += c.toUpper();
    }
    return contract;
}

// Why a ReceivedData row cannot be imported, empty when it can: each cell
// the import reads holds what its column is for. A damaged database can
// give a contract "2NU", a declarer "G" or text that is no text; such a
// row is never stored.
QString ReceivedDataProblem(const CDbTable& table, int row, const CReceivedDataRecord& record)
{
    // Ordinals count the database columns from 1 while m_columnNames counts from 0, hence the
    // ordinal - 1 in the messages.
    for (int ordinal : {2, 5, 6, 7}) {
        if (!table.IsInteger(row, ordinal))
            return QStringLiteral("%1 is not a number").arg(table.m_columnNames.value(ordinal - 1));
    }
    for (int ordinal : {9, 10, 11, 12}) {
        if (!table.IsValidText(row, ordinal))
            return QStringLiteral("%1 is not readable text").arg(table.m_columnNames.value(ordinal - 1));
    }
    const QString contract = NormalizeContract(record.m_strContract);
    // The same normalized text is checked here that FillScoreRowFromReceivedData stores later, so
    // a contract typed with blanks or in lower case passes.
    CScore score;
    if (score.Parse(contract, false) != CScore::ParseOk)
        return QStringLiteral("contract \"%1\" is not a contract").arg(record.m_strContract);
    const QString declarer = record.m_strDeclarer.trimmed();
    if (!declarer.isEmpty() && (declarer.size() != 1 || QStringLiteral("NESW").indexOf(declarer[0].toUpper()) < 0))
        return QStringLiteral("declarer \"%1\" is not N, E, S or W").arg(record.m_strDeclarer);
    // A contract without a level may come without a declarer; one with a level may not, as its
    // score could belong to neither side.
    if (score.m_bHasLevel && declarer.isEmpty())
        return QStringLiteral("contract \"%1\" has no declarer").arg(record.m_strContract);
    const QString result = record.m_strResult.trimmed();
    if (!result.isEmpty()) {
        int change = 0;
        // Accepted are an empty result, "=", and one or two digits with or without a sign: "+1",
        // "-12" and "2" pass, "+" alone and "123" do not.
        bool form = result == u"=";
        if (!form) {
            qsizetype digits = result[0] == u'+' || result[0] == u'-' ? 1 : 0;
            form = digits < result.size() && result.size() - digits <= 2;
            for (; form && digits < result.size(); ++digits)
                form = result[digits] >= u'0' && result[digits] <= u'9';
            if (form)
                ReadDecimal(result, change);
        }
        if (!form)
            return QStringLiteral("result \"%1\" is not a result").arg(record.m_strResult);
        // Level 4 with "-2" gives 4 + 6 - 2 = 8 tricks; level 7 with "+1" gives 14 and is refused.
        // "=" leaves change at 0.
        const int tricks = score.m_nLevel + 6 + change;
        if (score.m_bHasLevel && (tricks < 0 || tricks > 13))
            return QStringLiteral("result \"%1\" of contract \"%2\" gives %3 tricks")
                .arg(record.m_strResult, record.m_strContract)
                .arg(tricks);
    }
    if (!record.m_strLead.isEmpty()) {
        // The normalized lead must be a suit and then a rank, so "10H" and "H10" both pass as
        // "HT". Blanks are not trimmed from a lead and make it fail.
        const QString lead = NormalizeLead(record.m_strLead);
        if (lead.size() != 2 || SuitIndexFromChar(lead[0].unicode()) < 0 || RankFromChar(lead[1].unicode()) < 0)
            return QStringLiteral("lead \"%1\" is not a card").arg(record.m_strLead);
    }
    return QString();
}

// Counts a last row that is not full as a whole row: 27 cells in 13 columns make 3 rows, so a row
// appended at this index never runs into the unfinished one. At least one column is assumed, which
// keeps the division valid for a table without any.
int RowCountOf(const CPBNGame& game, int columns)
{
    const int tokens = game.GetTokenCount(TAG_SCORETABLE);
    columns = std::max(columns, 1);
    return (tokens + columns - 1) / columns;
}

// A table that has its column set but no cells yet counts as having no rows.
bool HasScoreRows(const CPBNGame& game)
{
    return game.GetTokenCount(TAG_SCORETABLE) > 0;
}

// The owner of the process as the event log names users: host\user.
QString ProcessUserName()
{
    // The strings of entry lie in buffer, so the name is copied into user before this function
    // returns. When the lookup fails the user part stays empty and the result ends with the
    // backslash.
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    QString user;
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_name)
        user = QString::fromLocal8Bit(found->pw_name);
    return QSysInfo::machineHostName() + u'\\' + user;
}

} // namespace

// The rows a report block writes into its board's ScoreTable: a line's row
// is the first one with its pair and section, else a new one at the end.
// The table is read and stored back once per block; rows are found by an
// index of their pair and section. One of these serves every block of a
// report, so that the room it makes is made once.
class CScoreImport::CReportRows
{
public:
    // Starts on a block's board. A table an earlier block left sorted gets
    // its rows back in the order they were written first (order as SortRows
    // gave it).
    void Load(CPBNGame& game, const std::vector<int>* order)
    {
        // The order of the steps matters: the index built at the end holds row numbers, and
        // UnsortRows moves the rows.
        m_table.Load(game);
        if (order)
            m_table.UnsortRows(*order);
        static const QString kSection = QStringLiteral("Section");
        static const QString kNames[8] = {
            QStringLiteral("Score_NS"), QStringLiteral("Score_EW"),  QStringLiteral("MP_NS"),
            QStringLiteral("MP_EW"),    QStringLiteral("PairId_NS"), QStringLiteral("Names_NS"),
            QStringLiteral("PairId_EW"), QStringLiteral("Names_EW")};
        // A column the table does not have gives a negative number, which Add and Reindex test
        // for.
        m_cSection = m_table.FindColumn(kSection);
        m_cPairNS = m_table.FindColumn(kNames[4]);
        for (int f = 0; f < 8; ++f)
            m_fieldColumns[f] = m_table.FindColumn(kNames[f]);
        Reindex();
    }

    // Writes a line's fields (score NS and EW, matchpoints NS and EW, pair
    // NS, names NS, pair EW, names EW); false when the table has no Section
    // or PairId_NS column to place them by.
    bool Add(const QStringView (&fields)[8], int section)
    {
        if (m_cSection < 0 || m_cPairNS < 0)
            return false;
        // A capital in front of the pair number overrides the report's current section: "B12" read
        // in section 1 goes to section 2 and is looked up as pair "12" in section "B". A section
        // outside 1 to 26 has no letter and gives an empty Section cell.
        const QStringView pairField = fields[4];
        int rowSection = section;
        if (!pairField.isEmpty() && IsUpperLetter(pairField[0]))
            rowSection = pairField[0].unicode() - u'A' + 1;
        const char16_t letter = rowSection >= 1 && rowSection <= 26 ? char16_t(u'A' + rowSection - 1) : 0;
        // This is a view of the local variable letter, so it must not be kept beyond this call.
        const QStringView sectionText = letter ? QStringView(&letter, 1) : QStringView();
        const QStringView pairNS = WithoutLeadingCapitals(pairField);

        // Works for a table without rows too: Find gives -1, and RowCount, taken before the row is
        // appended, is the new row's number.
        const int found = Find(pairNS, sectionText);
        const bool added = found < 0;
        const int row = added ? m_table.RowCount() : found;
        if (added) {
            // A new row is written whole at once, so the next row starts
            // where it should.
            m_row.assign(std::size_t(m_table.ColumnCount()), QStringView());
            m_row[std::size_t(m_cSection)] = sectionText;
            for (int f = 0; f < 8; ++f) {
                if (m_fieldColumns[f] >= 0)
                    m_row[std::size_t(m_fieldColumns[f])] = f == 4 || f == 6 ? WithoutLeadingCapitals(fields[f]) : fields[f];
            }
            m_table.AppendRow(m_row);
        } else {
            // For a row already there, each field that has a column is set from the new line,
            // blank fields included, so the last line for a pair decides.
            m_table.SetCell(row, m_cSection, sectionText);
            for (int f = 0; f < 8; ++f) {
                if (m_fieldColumns[f] < 0)
                    continue;
                m_table.SetCell(row, m_fieldColumns[f], f == 4 || f == 6 ? WithoutLeadingCapitals(fields[f]) : fields[f]);
            }
        }
        // The cells are stored trimmed: a key read with blanks around the
        // pair may now read otherwise.
        if (added)
            Insert(row);
        else if (m_table.GetCell(row, m_cPairNS) != pairNS || m_table.GetCell(row, m_cSection) != sectionText)
            Reindex();
        return true;
    }

    // Stores the rows, sorted as the document's options sort them (order,
    // settled and the return as CScoreTableCells::SortRows gives them).
    bool Commit(std::uint32_t options, std::vector<int>& order, bool& settled)
    {
        // SortRows comes before the table is stored, so the rows reach the board in the document's
        // order; order is what Load needs later to take that back.
        const bool changed = m_table.SortRows(options, order, settled);
        m_table.Commit();
        return changed;
    }

    // Room for that many lines of that much text.
    void Reserve(std::size_t lines, std::size_t characters)
    {
        // Must follow Load, since the number of cells depends on the loaded table's columns.
        m_table.Reserve(lines * std::size_t(m_table.ColumnCount()), characters);
    }

private:
    // The index: open addressing over the rows, a key being the PairId_NS
    // and Section cells of its first row; -1 marks a free slot.
    static std::size_t KeyHash(QStringView pair, QStringView section)
    {
        // The section's hash seeds the pair's, so equal pair numbers in different sections mostly
        // start their search at different slots.
        return std::size_t(qHash(pair, qHash(section, 0)));
    }

    int Find(QStringView pair, QStringView section) const
    {
        // There are no slots when the table lacks the Section or the PairId_NS column.
        if (m_slots.empty())
            return -1;
        // The number of slots is a power of two, so the mask does the work of a remainder.
        const std::size_t mask = m_slots.size() - 1;
        // The search goes on to the next slot, around the end if need be, until it meets the key
        // or a free slot. It ends because Insert never lets more than half of the slots fill up.
        for (std::size_t i = KeyHash(pair, section) & mask;; i = (i + 1) & mask) {
            const int row = m_slots[i];
            if (row < 0)
                return -1;
            if (m_table.GetCell(row, m_cPairNS) == pair && m_table.GetCell(row, m_cSection) == section)
                return row;
        }
    }

    // Indexes a row under its cells unless an earlier row has the same key.
    void Insert(int row)
    {
        // Keeps at least half of the slots free: 64 slots take 32 keys, and the 33rd calls
        // Reindex. The row must already be in m_table by then, because Reindex reads the rows from
        // there and so indexes this one as well.
        if ((m_nIndexed + 1) * 2 > m_slots.size()) {
            Reindex();
            return;
        }
        const QStringView pair = m_table.GetCell(row, m_cPairNS);
        const QStringView section = m_table.GetCell(row, m_cSection);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = KeyHash(pair, section) & mask;; i = (i + 1) & mask) {
            const int other = m_slots[i];
            if (other < 0) {
                m_slots[i] = row;
                ++m_nIndexed;
                return;
            }
            if (m_table.GetCell(other, m_cPairNS) == pair && m_table.GetCell(other, m_cSection) == section)
                return;
        }
    }

    void Reindex()
    {
        // The count starts over before the rows go in, because Insert compares it with the number
        // of slots.
        m_nIndexed = 0;
        if (m_cSection < 0 || m_cPairNS < 0) {
            m_slots.clear();
            return;
        }
        const int rows = m_table.RowCount();
        std::size_t size = 64;
        // With at least 2 * rows + 2 slots, none of the Insert calls below can find the index too
        // full and call back into this function. 33 rows need 68 slots and get 128.
        while (size < 2 * std::size_t(rows) + 2)
            size *= 2;
        m_slots.assign(size, -1);
        for (int r = 0; r < rows; ++r)
            Insert(r);
    }

    CScoreTableCells m_table;
    int m_cSection = -1;
    int m_cPairNS = -1;
    // The list column of each field, in the order of Add's fields; negative where the table has no
    // such column.
    int m_fieldColumns[8] = {};
    std::vector<int> m_slots;
    // Counts the distinct keys in the index; rows that repeat an earlier key are not in it.
    std::size_t m_nIndexed = 0;
    std::vector<QStringView> m_row;     // a new row's cells
};

// Gives the path itself when that file exists, else the first file in its folder whose name
// differs only in case. Folder names must match as they stand. With no match the path comes back
// unchanged, so a later attempt to open it reports the name that was asked for.
QString FindFileIgnoringCase(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return path;
    const QDir folder = info.dir();
    const QStringList names = folder.entryList(QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& name : names) {
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return folder.filePath(name);
    }
    return path;
}

CScoreImport::CScoreImport(CQuorvelDoc& doc, std::uint32_t appFlags) : m_doc(doc), m_appFlags(appFlags)
{
}

// Defined here because CReportRows, the class m_pRows holds, is complete only in this file.
CScoreImport::~CScoreImport() = default;

// ---- The report ------------------------------------------------------------------

bool CScoreImport::OpenReport(const QString& path, int& fd, QString& error)
{
    // A regular file only, opened without waiting: a FIFO must not hang the
    // import and a device must not feed it forever.
    fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // errno is read before any other call can overwrite it.
    if (fd < 0) {
        error = CFileException::FromErrno(errno, path).GetErrorMessage();
        return false;
    }
    // The open descriptor is examined and not the path, so the check concerns the very file that
    // will be read.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // A caller that gets false holds no descriptor; after true the descriptor is the caller's
        // to close.
        fd = -1;
        error = CFileException(CFileException::accessDenied, EACCES, path).GetErrorMessage();
        return false;
    }
    // Regular files never block; reads wait as usual from here on.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

// Looks a board up by number through m_boardIndex. When several boards have the same number, the
// first in the list is used. Without create an unknown number gives null, which is how a secondary
// database is kept from adding boards.
CPBNGame* CScoreImport::FindOrAddBoard(int number, bool create)
{
    // The index is made again whenever the board list changed in a way
    // other than the boards added here.
    if (m_nIndexedBoards != m_doc.GetGameCount()) {
        // A differing count is the sign that triggers this. A change that keeps the number of
        // boards is not noticed here, so code that renumbers or swaps boards must set
        // m_nIndexedBoards to -1, as ReadReport and ReadDatabaseRows do before their first lookup.
        m_boardIndex.clear();
        for (int i = 0; i < m_doc.GetGameCount(); ++i) {
            CPBNGame* game = m_doc.GetGame(i);
            int value = 0;
            if (ReadBoardNumber(game->GetTagValue(TAG_BOARD), value))
                m_boardIndex.try_emplace(value, game);  // the first in list order
        }
        m_nIndexedBoards = m_doc.GetGameCount();
    }
    const auto found = m_boardIndex.find(number);
    if (found != m_boardIndex.end())
        return found->second;
    if (!create)
        return nullptr;
    CPBNGame* game = m_doc.AddNumberedBoard(number, QChar());
    m_boardIndex.emplace(number, game);
    // Counts the board just added, so that the next lookup does not build the index again.
    m_nIndexedBoards = m_doc.GetGameCount();
    return game;
}

// Cuts the device's bytes into lines at LF, decodes each and passes it on. The start of a line
// that is split between two reads waits in line until its end arrives, so the place where a read
// stops makes no difference.
void CScoreImport::ReadReport(QIODevice& device)
{
    m_nIndexedBoards = -1;
    QByteArray line;
    QString text;
    bool dropping = false;          // past the kept part of a long line
    char buffer[65536];
    for (;;) {
        // A read error ends the loop like the end of the data does; the lines read up to then are
        // kept.
        const qint64 got = device.read(buffer, sizeof buffer);
        if (got <= 0)
            break;
        const char* p = buffer;
        const char* const end = buffer + got;
        while (p < end) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            const char* stop = nl ? nl : end;
            if (!dropping) {
                // At most kMaxLineLength bytes of a line are kept and the rest is skipped up to
                // the next LF, so a file without line ends cannot fill the memory.
                const qsizetype room = kMaxLineLength - line.size();
                const qsizetype take = std::min<qsizetype>(room, stop - p);
                line.append(p, take);
                if (take < stop - p)
                    dropping = true;
            }
            if (!nl)
                break;
            if (line.endsWith('\r'))
                line.chop(1);
            DecodeLine(line, text);
            ReadReportLine(text);
            // truncate keeps the buffer for the next line.
            line.truncate(0);
            dropping = false;
            p = nl + 1;
        }
    }
    // The last line may have no LF. After a final LF line is empty, so no extra blank line is
    // passed on.
    if (!line.isEmpty()) {
        if (line.endsWith('\r'))
            line.chop(1);
        DecodeLine(line, text);
        ReadReportLine(text);
    }
    EndReport();
}

// Gives the board the standard column set. A table with other columns loses its rows, because the
// old cells would otherwise be read under the wrong headings. A table that already has the
// standard set is left alone, rows included.
void CScoreImport::EnsureStandardTable(CPBNGame& game)
{
    if (game.GetTagValue(TAG_SCORETABLE) == ScoreTableColumnSpec())
        return;
    game.SetTagValue(TAG_SCORETABLE, ScoreTableColumnSpec(), true);
    const int tokens = game.GetTokenCount(TAG_SCORETABLE);
    if (tokens > 0)
        game.RemoveTokens(TAG_SCORETABLE, 0, tokens);
    m_bChanged = true;
}

// Handles one line in three independent ways: the session header takes what it needs from it, then
// the line belongs either to the open block or to the text outside the blocks. Outside, it may
// open a block, join the recap or name the section for the blocks that follow.
void CScoreImport::ReadReportLine(QStringView rawLine)
{
    ++m_nReportLine;
    // The session header, before anything else is done with the line.
    if (m_nHeaderState == 0) {
        // State 0 looks for the header, 1 expects the section line right after a session line, 2
        // is done. A session line is accepted only while no single header field was found; without
        // one, five fields complete the header.
        if (m_nHeaderCount == 0 && m_session.ParseSessionLine(rawLine)) {
            m_nHeaderState = 1;
        } else {
            m_nHeaderCount += m_session.ParseHeaderFields(rawLine);
            if (m_nHeaderCount >= 5)
                m_nHeaderState = 2;
        }
    } else if (m_nHeaderState == 1) {
        m_session.ParseSectionLine(rawLine);
        m_nHeaderState = 2;
    }

    const QStringView line = TrimTrailing(rawLine);
    const QStringView rest = line.sliced(LeadingBlanks(line));

    if (m_bInsideBlock) {
        // Blank lines within a block are skipped; they must not count towards its indentation.
        if (rest.isEmpty())
            return;
        // The first character tells which of the words below a line may
        // start with: score lines, nearly every line, are not searched.
        const QChar first = rest.front();
        // The line of dashes closes the block.
        if (first == u'-' && rest.startsWith(u"----------")) {
            FlushBlock();
            return;
        }
        if (first == u'S' && rest.startsWith(u"SCORES "))
            return;
        if (first == u'N' && rest.startsWith(u"N-S ")) {
            const QStringView after = rest.sliced(4);
            // "E-W" may end the line: its trailing blanks were cut above.
            const QStringView ew = after.sliced(LeadingBlanks(after));
            if (ew.startsWith(u"E-W ") || ew == u"E-W") {
                // The NS score column starts under its heading.
                const qsizetype indent = line.size() - rest.size();
                // With several heading lines in a block, the leftmost one counts.
                if (m_nBlockIndent < 0 || indent < m_nBlockIndent)
                    m_nBlockIndent = indent;
                return;
            }
        }
        // A start and a length are stored instead of a view, because m_blockText may move in
        // memory as it grows.
        m_blockLines.push_back({m_blockText.size(), line.size()});
        m_blockText += line;
        return;
    }

    static const QString kResults = QStringLiteral("results of board ");
    if (rest.startsWith(kResults, Qt::CaseInsensitive)) {
        const QStringView digits = rest.sliced(kResults.size());
        // Only digits count: "+5" or "-1" is no board number.
        qsizetype end = 0;
        long long value = 0;
        while (end < digits.size() && digits[end] >= u'0' && digits[end] <= u'9') {
            value = std::min<long long>(value * 10 + (digits[end].unicode() - u'0'), static_cast<long long>(INT_MAX) + 1);
            ++end;
        }
        if (value > INT_MAX) {
            // No board has that number: the block is read and left out.
            m_leftOut.append(QStringLiteral("Line %1: the results of board %2 were left out: the board number is "
                                            "larger than %3")
                                 .arg(m_nReportLine)
                                 .arg(digits.first(std::min<qsizetype>(end, 40)))
                                 .arg(INT_MAX));
            // The block is entered without a board, so its lines are consumed up to the dashes and
            // do not end up in the recap; FlushBlock then throws them away.
            m_bCollecting = false;
            m_pBlockGame = nullptr;
            m_bInsideBlock = true;
            return;
        }
        const int number = static_cast<int>(value);
        // Board 0, or a heading without digits, opens no block, and the heading itself is not
        // taken into the recap either.
        if (number < 1)
            return;
        // Tells Import that the report has results of its own, so that a database found beside it
        // just completes rows instead of creating them.
        m_bReportBlocks = true;
        // Blank lines after a block stay out of the recap until the next line with text turns
        // collecting on again.
        m_bCollecting = false;
        CPBNGame* game = FindOrAddBoard(number, true);
        if (game) {
            EnsureStandardTable(*game);
            m_pBlockGame = game;
            m_bInsideBlock = true;
            return;
        }
    }

    // Outside the blocks: recap text and section names.
    if (!line.isEmpty())
        m_bCollecting = true;
    // Once collecting has begun, blank lines between the texts are kept, so the recap keeps its
    // paragraphs.
    if (m_bCollecting) {
        m_strRecap += line;
        m_strRecap += QStringLiteral("\r\n");
        ++m_nRecapLines;
    }
    static const QString kSectionKeys[] = {QStringLiteral("Section  "), QStringLiteral("Section "),
                                           QStringLiteral("SECTION> ")};
    // The key with two blanks is tried first: in "Section  A" the shorter key would find a blank
    // where it expects the letter.
    for (const QString& key : kSectionKeys) {
        const qsizetype at = line.indexOf(key);
        if (at < 0)
            continue;
        const qsizetype pos = at + key.size();
        if (pos < line.size() && IsUpperLetter(line[pos])) {
            const QChar letter = line[pos];
            // The letter must stand alone or be doubled: "Section B" and "Section BB" both give 2,
            // while "Section Bridge" gives nothing. The section stays in force for all later
            // blocks until another one is named.
            if (pos + 1 == line.size() || line[pos + 1] == u' ' || line[pos + 1] == letter) {
                m_nSection = letter.unicode() - u'A' + 1;
                break;
            }
        }
    }
}

// Ends the block: finds the column its fields start in, cuts the kept lines into fields and writes
// them to the board's table. This waits for the last line because any line may still lower the
// indentation.
void CScoreImport::FlushBlock()
{
    if (!m_pBlockGame) {
        // A block left out: its lines go, and tell nothing of the columns.
        m_blockLines.clear();
        m_blockText.truncate(0);
        // The indentation of a block left out must not carry over into the next one.
        m_nBlockIndent = -1;
        m_bInsideBlock = false;
        return;
    }
    // Score lines are cut from the block's least indentation, so that a line
    // whose NS score is blank keeps its fields in their columns.
    // The column headings and the lines with an NS score give the column;
    // a block of EW scores alone under no headings keeps the last block's.
    qsizetype indent = m_nBlockIndent;
    for (const auto& [start, length] : m_blockLines) {
        const QStringView line = QStringView(m_blockText).sliced(start, length);
        const qsizetype n = LeadingBlanks(line);
        if (indent < 0 || n < indent)
            indent = n;
    }
    // Example: the last block began at column 1 and this one has just EW scores at column 7. Cut
    // at 7, they would land in the NS field; cut at 1, six blanks fill the NS field and the scores
    // fall into the EW field.
    if (m_nBlockIndent < 0 && m_nLastIndent >= 0 && indent > m_nLastIndent)
        indent = m_nLastIndent;
    if (indent >= 0)
        m_nLastIndent = indent;
    m_nBlockIndent = -1;
    CReportRows* rows = nullptr;
    if (m_pBlockGame) {
        if (!m_pRows)
            m_pRows = std::make_unique<CReportRows>();
        rows = m_pRows.get();
        const auto sorted = m_presorted.find(m_pBlockGame);
        // Load reads the stored order, so the entry may be erased only afterwards. It has to go,
        // because the table is then back in written order and Commit below gives a new one.
        rows->Load(*m_pBlockGame, sorted != m_presorted.end() ? &sorted->second.order : nullptr);
        if (sorted != m_presorted.end())
            m_presorted.erase(sorted);
        rows->Reserve(m_blockLines.size(), std::size_t(m_blockText.size()));
    }
    for (const auto& [start, length] : m_blockLines) {
        const QStringView text = QStringView(m_blockText).sliced(start, length);
        const QStringView line = text.sliced(std::min(indent, text.size()));
        QStringView fields[8];
        qsizetype pos = 0;
        // Widths of score NS, score EW, matchpoints NS and matchpoints EW. The 26 columns they
        // take are followed by free text such as "3-North pair vs 7-East pair", which is split at
        // its separators into "3", "North pair", "7" and "East pair".
        const int widths[4] = {6, 6, 7, 7};
        for (int f = 0; f < 4; ++f) {
            // On a short line the remaining fields come out empty, and pos never passes the line's
            // end.
            const qsizetype take = std::min<qsizetype>(widths[f], line.size() - pos);
            fields[f] = TrimScoreText(line.sliced(pos, take));
            pos += take;
        }
        // Takes the text up to the separator and moves pos behind it. Without the separator it
        // takes all that is left, and the fields after it become empty.
        auto upTo = [&](QStringView separator) {
            const QStringView rest = line.sliced(pos);
            const qsizetype at = separator.size() == 1 ? FindChar(rest, separator[0].unicode()) : rest.indexOf(separator);
            if (at < 0) {
                pos = line.size();
                return TrimScoreText(rest);
            }
            pos += at + separator.size();
            return TrimScoreText(rest.first(at));
        };
        fields[4] = upTo(u"-");
        fields[5] = upTo(u" vs ");
        fields[6] = upTo(u"-");
        fields[7] = TrimScoreText(line.sliced(pos));
        // A passed-out board shows Pass in Score_NS, and whatever stood in the EW column is
        // dropped.
        if (fields[0] == u"PA") {
            fields[0] = u"Pass";
            fields[1] = {};
        }
        // Add must stand on the left: behind a true m_bChanged the || would skip it, and every
        // line after the first would be lost.
        if (rows)
            m_bChanged = rows->Add(fields, m_nSection) || m_bChanged;
    }
    if (rows) {
        // The rows go in already in the order the import's sort of every
        // table gives them, so that the sort has nothing to write.
        CPresortedTable presorted;
        presorted.changed = rows->Commit(m_doc.m_dwOptions, presorted.order, presorted.settled);
        // Without an order there is nothing to undo later, so no entry is made.
        if (!presorted.order.empty())
            m_presorted.insert_or_assign(m_pBlockGame, std::move(presorted));
    }
    m_blockLines.clear();
    m_blockText.truncate(0);
    m_bInsideBlock = false;
    m_pBlockGame = nullptr;
}

// Closes a last block that has no line of dashes below it.
void CScoreImport::EndReport()
{
    if (m_bInsideBlock)
        FlushBlock();
}

// Puts the text gathered outside the blocks into the commentary of the recap board, which is the
// candidate Import chose or else a new board. Does nothing when no text was gathered.
void CScoreImport::FinishRecap()
{
    if (m_nRecapLines == 0)
        return;
    CPBNGame* game = m_pRecapCandidate;
    if (!game) {
        int at = 0;
        game = m_doc.NewGame(&at);
        m_doc.ParseGameFlags(*game, 4);
    }
    game->SetTagValue(TAG_BOARD, QStringLiteral("Recap"), true);
    game->SetTagValue(TAG_DEAL, QString(), false);
    int tag = game->FindCommentaryTag(3);
    if (tag < 0)
        tag = TAG_RESULT;
    const QString old = game->GetCommentary(tag);
    // The new text goes behind the old, so commentary already on the board is kept.
    const QString text = old + m_strRecap;
    if (text != old) {
        game->SetCommentary(tag, text, false);
        if (CPBNTag* record = game->GetTagRecord(tag))
            record->m_dwFlags &= ~TF_LINE_COMMENT;
        game->m_dwFlags |= QVF_MODIFIED;
    }
    // QVF_RECAP has two uses in Import: it keeps this board from being removed as an unused
    // candidate, and it lets the next import find the board again as the first in the list.
    game->m_dwFlags = (game->m_dwFlags & ~std::uint32_t(QVF_SHOW_DIAGRAM | QVF_MADE_BY_COMMAND))
                      | QVF_SHOW_FINAL_COMMENTARY | QVF_RECAP | QVF_PRE_FINAL_COMMENTARY;
    m_doc.InvalidateGameLayout(*game);
    m_bChanged = true;
}

// ---- The database ------------------------------------------------------------------

void CScoreImport::FillScoreRowFromReceivedData(int row, CPBNGame& game, const CReceivedDataRecord& record)
{
    // Fills one table row from one database record, skipping each cell whose column the table
    // lacks. Contract, declarer, lead and result are overwritten, while scores are computed only
    // where the row has none.
    CPBNTable table;
    table.Attach(&game, TAG_SCORETABLE);
    const int cSection = table.FindColumn(QStringLiteral("Section"));
    const int cContract = table.FindColumn(QStringLiteral("Contract"));
    const int cDeclarer = table.FindColumn(QStringLiteral("Declarer"));
    const int cLead = table.FindColumn(QStringLiteral("Lead"));
    const int cResult = table.FindColumn(QStringLiteral("Result"));
    const int cScoreNS = table.FindColumn(QStringLiteral("Score_NS"));
    const int cScoreEW = table.FindColumn(QStringLiteral("Score_EW"));

    // Sections 1 to 26 become A to Z; any other number leaves the cell as it is.
    if (cSection >= 0 && record.m_nSection >= 1 && record.m_nSection <= 26)
        table.SetCell(row, cSection, QString(QChar(u'A' + record.m_nSection - 1)));

    const QString contract = NormalizeContract(record.m_strContract);
    // Contract and declarer are written together or not at all.
    if (cContract >= 0 && cDeclarer >= 0) {
        table.SetCell(row, cContract, contract);
        table.SetCell(row, cDeclarer, record.m_strDeclarer);
    }

    if (!record.m_strLead.isEmpty() && cLead >= 0)
        table.SetCell(row, cLead, NormalizeLead(record.m_strLead));

    // Level 1 to 7 and tricks 0 to 13, or no result and no score.
    const int level = !contract.isEmpty() && contract[0] >= u'1' && contract[0] <= u'7' ? contract[0].unicode() - u'0' : 0;
    int change = 0;
    const bool hasResult = !record.m_strResult.isEmpty();
    // "=" has no digits, so ReadDecimal refuses it and the change stays 0, which is just what it
    // means.
    if (hasResult && !ReadDecimal(QStringView(record.m_strResult).trimmed(), change))
        change = 0;
    // Level 4 with "+1" gives 11 tricks. The sum is done in long long because ReadDecimal may
    // return a value near INT_MAX; -1 stands for no level.
    const long long tricks = level > 0 ? static_cast<long long>(level) + 6 + change : -1;
    const bool tricksValid = tricks >= 0 && tricks <= 13;
    if (hasResult && level > 0 && tricksValid && cResult >= 0)
        table.SetCell(row, cResult, QString::number(tricks));

    // A score from the report takes precedence: one filled cell, for either side, is enough to
    // keep the computed score out.
    if (cScoreNS < 0 || cScoreEW < 0 || !table.GetCell(row, cScoreNS).isEmpty() || !table.GetCell(row, cScoreEW).isEmpty())
        return;
    CScore score;
    if (score.Parse(table.GetCell(row, cContract >= 0 ? cContract : 0), false) != CScore::ParseOk || score.m_nLevel < 1
        || score.m_nLevel > 7)
        return;
    // The place in "NESW" is the seat, 0 to 3, so the remainder by 2 below gives 0 for N and S and
    // 1 for E and W.
    const QString declarerText = record.m_strDeclarer.trimmed();
    const int seat = declarerText.isEmpty() ? -1 : QStringLiteral("NESW").indexOf(declarerText[0].toUpper());
    if (seat < 0)
        return;
    const long long scoreTricks = static_cast<long long>(score.m_nLevel) + 6 + (hasResult ? change : 0);
    if (scoreTricks < 0 || scoreTricks > 13)
        return;
    const int side = seat % 2;      // 0 NS, 1 EW
    // Points are counted from the declarer's side. A negative result is written as a positive
    // number for the opponents: -50 with East as declarer puts 50 into Score_NS.
    const int points = score.Compute(game.IsVulnerable(side), static_cast<int>(scoreTricks));
    if (points >= 0)
        table.SetCell(row, side == 0 ? cScoreNS : cScoreEW, QString::number(points));
    else
        table.SetCell(row, side == 0 ? cScoreEW : cScoreNS, QString::number(-points));
}

// Puts a table that FlushBlock stored sorted back into the order its rows were written in, which
// has to happen before a database row is looked up or appended. With its entry gone the table no
// longer counts as settled, so the final sort reads it again.
void CScoreImport::RestoreWrittenOrder(CPBNGame& game)
{
    const auto sorted = m_presorted.find(&game);
    if (sorted == m_presorted.end())
        return;
    CScoreTableCells cells(game);
    cells.UnsortRows(sorted->second.order);
    cells.Commit();
    m_presorted.erase(sorted);
}

// Marks the boards whose rows the early sort moved. Must run after SortAllScoreTables, whose
// callback still asks m_presorted which tables are settled.
void CScoreImport::FinishPresortedTables()
{
    for (const auto& [game, presorted] : m_presorted) {
        if (presorted.changed)
            game->m_dwFlags |= QVF_MODIFIED;
    }
    m_presorted.clear();
}

// Matches each database row to a table row by board, section and NS pair number. A primary source
// creates boards and rows it does not find; a secondary one skips them and just completes what the
// report wrote.
void CScoreImport::ReadDatabaseRows(const CDbTable& data, const CPlayerNames& names, bool primary)
{
    m_nIndexedBoards = -1;
    int matchSection = m_nSection;
    bool firstRow = true;
    for (int r = 0; r < data.RowCount(); ++r) {
        CReceivedDataRecord record;
        record.Read(data, r);
        // Checked before the cells are, so a withdrawn row is passed over without a message.
        if (record.m_bWithdrawn)
            continue;
        const QString problem = ReceivedDataProblem(data, r, record);
        if (!problem.isEmpty()) {
            m_leftOut.append(QStringLiteral("Row %1 of ReceivedData (board %2) was left out: %3")
                                 .arg(r + 1)
                                 .arg(data.Text(r, 5), problem));
            continue;
        }
        // A board number below 1 names no board (and must not make one).
        if (record.m_nBoard < 1)
            continue;
        CPBNGame* game = FindOrAddBoard(record.m_nBoard, primary);
        if (!game)
            continue;
        RestoreWrittenOrder(*game);
        EnsureStandardTable(*game);
        // When the report named no section, the section of the first row that gets this far is
        // taken for table rows without a Section cell; otherwise such rows would match no record
        // with a real section number.
        if (!primary && m_nSection == 0 && firstRow) {
            m_nSection = record.m_nSection;
            matchSection = m_nSection;
        }
        firstRow = false;

        CPBNTable table;
        table.Attach(game, TAG_SCORETABLE);
        const int cSection = table.FindColumn(QStringLiteral("Section"));
        const int cPairNS = table.FindColumn(QStringLiteral("PairId_NS"));
        const int cPairEW = table.FindColumn(QStringLiteral("PairId_EW"));
        const int cNamesNS = table.FindColumn(QStringLiteral("Names_NS"));
        const int cNamesEW = table.FindColumn(QStringLiteral("Names_EW"));
        const int columns = static_cast<int>(table.m_columns.size());
        const int rows = RowCountOf(*game, columns);
        int found = -1;
        int rowSection = matchSection;
        for (int i = 0; i < rows; ++i) {
            const QString sectionCell = cSection >= 0 ? table.GetCell(i, cSection) : QString();
            // The section carries on downwards: a row with an empty Section cell belongs to the
            // last section named above it, or to matchSection when there is none.
            if (!sectionCell.isEmpty() && IsUpperLetter(sectionCell[0]))
                rowSection = sectionCell[0].unicode() - u'A' + 1;
            int pair = 0;
            const QString pairCell = cPairNS >= 0 ? table.GetCell(i, cPairNS) : QString();
            // Pairs are compared as numbers without their section letters, so a cell "A12" matches
            // pair 12.
            if (rowSection == record.m_nSection && ReadDecimal(WithoutLeadingCapitals(pairCell), pair)
                && pair == record.m_nPairNS) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            if (!primary)
                continue;
            found = rows;
            // The last cell is set first so that the new row has its full width even where later
            // cells stay unset; the next row's position is counted from that.
            table.SetCell(found, columns - 1, QString());
            if (cPairNS >= 0)
                table.SetCell(found, cPairNS, QString::number(record.m_nPairNS));
            if (cNamesNS >= 0)
                table.SetCell(found, cNamesNS, names.GetName(record.m_nSection, record.m_nPairNS, false));
            if (cPairEW >= 0)
                table.SetCell(found, cPairEW, QString::number(record.m_nPairEW));
            if (cNamesEW >= 0)
                table.SetCell(found, cNamesEW, names.GetName(record.m_nSection, record.m_nPairEW, true));
        }
        FillScoreRowFromReceivedData(found, *game, record);
        // Counts completed rows as well as new ones; Import uses it to tell whether anything was
        // found.
        ++m_nDatabaseRows;
        m_bChanged = true;
    }
}

// Opens the database, asking the user again after each failure until it opens or the user gives
// up, and then reads its rows. Returning early is no failure of the import: a report read before
// keeps its rows.
void CScoreImport::ReadDatabase(const QString& startPath, bool primary, bool& namedSourceRead)
{
    QString path = startPath;
    CWirelessDatabase database;
    for (;;) {
        QString message;
        const std::uint32_t hr = database.Open(path, message);
        if (!HrFailed(hr))
            break;
        const QString hrText = QString::asprintf("0x%08X", hr);
        // For a report, having no database beside it is an ordinary case and is logged as
        // information; a database the user named must exist.
        const int type = (!primary && hr == HR_FILE_NOT_FOUND) ? EVENT_INFORMATION_TYPE : EVENT_ERROR_TYPE;
        CReporter::Current().LogEvent(type, kEventWarning,
                                      {path, message + QStringLiteral(" (") + hrText + u')', ProcessUserName()});
        // Unless the profile says otherwise, a missing file passes without a dialog and any other
        // failure asks.
        const int alert = CProfile::GetInt(kScoreTableSection, QStringLiteral("AlertNoWireless"),
                                           hr == HR_FILE_NOT_FOUND ? 0 : 1);
        if (!HasUserInterface() || alert == 0)
            return;
        CWirelessDialog dialog;
        dialog.m_hrError = hr;
        dialog.m_strMessage = QStringLiteral("Unable to open wireless scoring system database: ") + message;
        dialog.m_strPath = path;
        if (CScoreDialogHost::Current().RunWirelessDialog(dialog) != IDOK)
            return;
        // The dialog may have changed the path, so the next attempt uses the dialog's.
        path = dialog.m_strPath;
    }

    if (primary)
        namedSourceRead = true;
    CPlayerNames names;
    // Names are needed just for new rows, and only a primary source adds those.
    if (primary) {
        const std::uint32_t hr = names.Load(database);
        m_leftOut += names.m_leftOut;
        if (HrFailed(hr)) {
            CReporter::Current().LogEvent(EVENT_INFORMATION_TYPE, kEventNames,
                                          {path, QString::asprintf("0x%08X", hr)});
            // A list that failed to load is emptied, so that no names from a partial read are
            // used; the scores are still imported.
            names.m_map.clear();
        }
    }
    if (const CDbTable* data = database.ReceivedData())
        ReadDatabaseRows(*data, names, primary);
    database.Close();
}

// Does the same for tables that are already loaded, with no file to open and no dialog.
void CScoreImport::ImportDatabaseTables(const CDbTable& receivedData, const CDbTable* playerNumbers, bool primary)
{
    CPlayerNames names;
    if (primary && HrFailed(names.Load(playerNumbers)))
        names.m_map.clear();
    m_leftOut += names.m_leftOut;
    ReadDatabaseRows(receivedData, names, primary);
}

// ---- The import ----------------------------------------------------------------------

void CScoreImport::ReportLeftOut()
{
    if (m_leftOut.isEmpty())
        return;
    // Keeps the message box readable: with 23 entries, 20 are listed and the last line says "(and
    // 3 more)".
    constexpr qsizetype kListed = 20;
    QString text = QStringLiteral("Some score data was not imported:");
    for (qsizetype i = 0; i < std::min(kListed, m_leftOut.size()); ++i)
        text += QStringLiteral("\r\n") + m_leftOut[i];
    if (m_leftOut.size() > kListed)
        text += QStringLiteral("\r\n(and %1 more)").arg(m_leftOut.size() - kListed);
    CReporter::Current().MessageBox(text, MB_OK | MB_ICONWARNING);
}

// Imports the named file and returns true when that source was read and some score data was found.
// The ending .bws makes it a database; any other name is read as a report.
bool CScoreImport::Import(const QString& path)
{
    const bool isDatabase = path.endsWith(QStringLiteral(".bws"), Qt::CaseInsensitive);
    int fd = -1;
    if (!isDatabase) {
        QString error;
        // The report is opened before the document is touched, so a file that cannot be opened
        // leaves no trace but the message and the log entry.
        if (!OpenReport(path, fd, error)) {
            CReporter::Current().LogEvent(EVENT_ERROR_TYPE, kEventError, {path, error});
            if (HasUserInterface())
                CReporter::Current().MessageBox(error, MB_OK | MB_ICONERROR);
            return false;
        }
    }

    CScopedWaitCursor wait(CFrameHost::Current(), true);
    // Must be taken before the first change; it becomes the undo entry only if the import changes
    // something.
    CTextStore snapshot;
    m_doc.MakeSnapshot(snapshot, QStringLiteral("Import Score Data"), CQuorvelDoc::SNAP_DOCUMENT, m_doc.m_nCurGame);

    CPBNGame* first = m_doc.GetGame(0);
    // Two kinds of first board can take the recap: the sole board of a document when it is
    // unmodified, and one that is a recap already.
    if (first && ((m_doc.GetGameCount() == 1 && !(first->m_dwFlags & QVF_MODIFIED)) || (first->m_dwFlags & QVF_RECAP)))
        m_pRecapCandidate = first;

    // The named source counts as read once its text is read or its database
    // opened; a report read secondarily may still find no database.
    bool namedSourceRead = false;
    bool primary = isDatabase;
    if (!isDatabase) {
        m_session.m_strReportPath = QFileInfo(path).absoluteFilePath();
        QFile file;
        // With AutoCloseHandle the file closes the descriptor itself once open succeeds; after a
        // failure it must be closed by hand.
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ReadReport(file);
            namedSourceRead = true;
        } else {
            ::close(fd);
        }
        FinishRecap();
        m_doc.RefillBoardCombo();
        // A report without any result block has nothing to complete, so the database takes over as
        // the primary source and may add boards and rows.
        if (!m_bReportBlocks) {
            CReporter::Current().LogEvent(EVENT_INFORMATION_TYPE, kEventNoBlocks, {path});
            primary = true;
        }
    }

    QString databasePath;
    if (isDatabase) {
        // The database is sought in this order: the named file, the path set in the document, the
        // default name the session header gives, and the report's own name ending in .bws.
        databasePath = path;
    } else if (!m_doc.m_strWirelessDatabasePath.isEmpty()) {
        databasePath = m_doc.m_strWirelessDatabasePath;
    } else {
        const QString sameName = FindFileIgnoringCase(QFileInfo(path).path() + u'/'
                                                      + QFileInfo(path).completeBaseName() + QStringLiteral(".bws"));
        databasePath = FindFileIgnoringCase(m_session.GetDefaultDatabaseName());
        // The missing default is logged here only when another name will be tried; when both names
        // are the same, ReadDatabase logs it itself.
        if (databasePath.compare(sameName, Qt::CaseInsensitive) != 0 && !QFileInfo::exists(databasePath)) {
            CReporter::Current().LogEvent(EVENT_INFORMATION_TYPE, kEventWarning,
                                          {databasePath, GetSystemErrorText(ENOENT), ProcessUserName()});
            databasePath = sameName;
        }
    }
    bool databaseRead = false;
    ReadDatabase(databasePath, primary, databaseRead);
    // Only a named database decides here; for a report the answer was settled when its text was
    // read.
    if (isDatabase)
        namedSourceRead = databaseRead;

    ReportLeftOut();
    const bool foundNothing = !m_bReportBlocks && m_nDatabaseRows == 0;
    // The message is held back just while the quiet flag is set and the startup is not over yet.
    if (foundNothing
        && !((m_appFlags & IMPORT_AF_QUIET) && !(m_appFlags & IMPORT_AF_STARTUP_OVER))) {
        CReporter::Current().MessageBox(
            QStringLiteral("No score data was added to any board:\r\nNeither a TS report nor any wireless scoring "
                           "system data was found.\r\n\r\nAdditional information may be contained in the Windows "
                           "Application log."),
            MB_OK | MB_ICONWARNING);
    }

    if (m_bChanged) {
        if (m_pRecapCandidate && !(m_pRecapCandidate->m_dwFlags & QVF_RECAP)) {
            const int index = m_doc.IndexOfGame(m_pRecapCandidate);
            // The entry is keyed by the board's address, so it must go before the board does; the
            // sort's callback and FinishPresortedTables would otherwise work with a board that is
            // no longer in the list.
            m_presorted.erase(m_pRecapCandidate);
            if (index >= 0)
                m_doc.RemoveGameAt(index);
            m_pRecapCandidate = nullptr;
        }
        if (primary) {
            m_doc.RefillBoardCombo();
            int newIndex = m_doc.m_nCurGame;
            m_doc.SortBoards(newIndex);
        }
    }

    // Every table in the document's order, by an analysis of the tables as
    // they are now (the cached one may be from before the import). A table
    // a block left in that order whatever the analysis finds is not read
    // again.
    if (m_bChanged)
        m_doc.m_dwDocFlags &= ~DF_ST_ANALYZED;
    // True tells the sort to pass a table over. The cast serves the lookup alone, as the map's
    // keys are not const; the board is not changed through it.
    SortAllScoreTables(m_doc, [this](const CPBNGame& game) {
        const auto found = m_presorted.find(const_cast<CPBNGame*>(&game));
        return found != m_presorted.end() && found->second.settled;
    });
    FinishPresortedTables();

    // As soon as one board has score rows, the diagram flag is set on the boards that have some
    // and cleared on the others. In a document without any rows the flags stay as they are.
    bool anyRows = false;
    for (const auto& game : m_doc.m_games)
        anyRows = anyRows || HasScoreRows(*game);
    if (anyRows) {
        for (const auto& game : m_doc.m_games) {
            // Compared afterwards, so that flags which already were right do not make the import
            // count as a change.
            const std::uint32_t before = game->m_dwFlags;
            if (HasScoreRows(*game))
                game->m_dwFlags |= QVF_SHOW_DIAGRAM;
            else
                game->m_dwFlags &= ~std::uint32_t(QVF_SHOW_DIAGRAM);
            if (game->m_dwFlags != before)
                m_bChanged = true;
        }
    }

    if (m_bChanged) {
        m_doc.PushUndo(snapshot);
        m_doc.m_dwDocFlags &= ~DF_ST_ANALYZED;
        if (m_doc.m_nLayoutKind == LAYOUT_HAND_RECORD) {
            m_doc.SavePageLayoutState();
            if (const CPageLayoutSettings* normal = m_doc.GetSavedPageLayout(LAYOUT_SLOT_NORMAL)) {
                // A copy, because normal points to settings the document owns, and the document is
                // about to be changed by applying them.
                const CPageLayoutSettings layout = *normal;
                m_doc.m_dwDocFlags |= DF_NO_TRACKING;
                m_doc.ApplyPageLayout(layout);
                m_doc.m_dwDocFlags &= ~DF_NO_TRACKING;
            }
        }
        // The first board becomes current, or none (-1) when the document is empty.
        m_doc.SetCurrentBoard(m_doc.GetGameCount() > 0 ? 0 : -1, SCB_SELECT);
        CViewHost::Current().UpdateAllViews(m_doc, 0);
        // With OmitModFlag set in the profile the document is not marked as modified, and the
        // source view is refreshed instead.
        if (CProfile::GetInt(kScoreTableSection, QStringLiteral("OmitModFlag"), 0) == 0)
            m_doc.SetModifiedFlag();
        else
            m_doc.RefreshSourceView(false);
    }
    return namedSourceRead && !foundNothing;
}
