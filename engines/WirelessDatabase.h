#pragma once
// Read-only access to a wireless-scoring database (.bws). The database
// library runs only inside the reader program (qvmdbread, in libexec): it is
// started per import with time and memory limits, its records come back over
// a pipe, and a crash, a hang, a flood or a broken record stream of the
// reader is a database that cannot be opened, never a failure of ours.
// Tables are read by name and their columns by ordinal, each with its kind
// checked; a missing value reads as empty text, 0 or false.

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <vector>

// Result codes of the database layer, as the import reports them.
enum : std::uint32_t {
    HR_S_OK = 0,
    HR_E_FAIL = 0x80004005,
    HR_E_OUTOFMEMORY = 0x8007000E,
    HR_FILE_NOT_FOUND = 0x80070002,         // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
    HR_PATH_NOT_FOUND = 0x80070003,
    HR_ACCESS_DENIED = 0x80070005,
    HR_DB_E_BADBINDINFO = 0x80040E08,       // a column is not of the kind it is read as
    HR_DB_E_NOTFOUND = 0x80040E19,          // no row (with a name)
    HR_DB_E_NOTABLE = 0x80040E37,           // no table of that name
};
inline bool HrFailed(std::uint32_t hr) { return (hr & 0x80000000u) != 0; }

// The file error of errno as a result code (E_FAIL when there is none).
std::uint32_t HresultFromErrno(int err);

// Column kinds as the reader reports them.
enum : int {
    DBK_BOOL = 0x01,
    DBK_BYTE = 0x02,
    DBK_INT = 0x03,
    DBK_LONG = 0x04,
    DBK_DATETIME = 0x08,
    DBK_TEXT = 0x0A,
    DBK_MEMO = 0x0C,
};

// One table as read: its columns (kind and name) and its cells, row after
// row, held as the reader sent them and decoded when asked for.
class CDbTable
{
public:
    QString m_strName;
    bool m_bFound = false;
    std::vector<int> m_kinds;
    QStringList m_columnNames;

    int ColumnCount() const { return static_cast<int>(m_kinds.size()); }
    int RowCount() const { return m_nRows; }
    // Cells by row from 0 and column ordinal from 1. A cell out of range or
    // without a value is empty text, 0 and false.
    bool IsNull(int row, int ordinal) const;
    QString Text(int row, int ordinal) const;
    // Integers saturate at the int range; anything not a number is 0.
    int Int(int row, int ordinal) const;
    bool Bool(int row, int ordinal) const;
    // Whether a cell holds text as a database holds it: valid UTF-8 without
    // control characters or replacement characters. A cell without a value
    // is valid.
    bool IsValidText(int row, int ordinal) const;
    // Whether a cell holds a decimal integer (or no value).
    bool IsInteger(int row, int ordinal) const;
    // Whether the column of that ordinal exists and is of one of these kinds.
    bool HasKind(int ordinal, std::initializer_list<int> kinds) const;
    bool IsIntColumn(int ordinal) const { return HasKind(ordinal, {DBK_BYTE, DBK_INT, DBK_LONG}); }
    bool IsTextColumn(int ordinal) const { return HasKind(ordinal, {DBK_TEXT, DBK_MEMO}); }
    bool IsBoolColumn(int ordinal) const { return HasKind(ordinal, {DBK_BOOL}); }

private:
    friend bool ParseReaderStream(QByteArray stream, const QStringList& tables, std::vector<CDbTable>& out,
                                  QString& error);
    QByteArrayView Cell(int row, int ordinal) const;

    QByteArray m_stream;                    // shared with the reader's output
    std::vector<std::int32_t> m_cells;      // offset of each cell's bytes, -1 without a value
    std::vector<std::int32_t> m_lengths;
    int m_nRows = 0;
};

// Reads the reader's record stream: for each table asked for, in order, a
// table record and its rows, or a missing-table record; then the end record
// and nothing after it. False with the reason for anything else.
bool ParseReaderStream(QByteArray stream, const QStringList& tables, std::vector<CDbTable>& out, QString& error);

// How the reader program runs: where it is, how long it may take, how much
// it may write. Tests point it at stub readers and shorten the wait.
struct CReaderSettings
{
    static QString& ProgramPath();      // empty: found beside the program
    static int& TimeoutMs();            // 30 s
    static qint64& MaxOutput();         // 64 MiB of records
    static qint64& MaxErrors();         // 4 KiB of error text
    // The reader program's path: the one set, else libexec beside the program.
    static QString FindProgram();
};

// Runs the reader on a database for the tables and gathers their records.
// Returns S_OK, or a failure with its message; the reader is gone when it
// returns, whatever happened.
std::uint32_t RunDatabaseReader(const QString& path, const QStringList& tables, std::vector<CDbTable>& out,
                                QString& message);

// An open database: the file test, then the reader, then the ReceivedData
// table's columns checked (21 columns bound by ordinal).
class CWirelessDatabase
{
public:
    // Opens the database; on failure the result and its message (the file
    // error's text, or what the reader said).
    std::uint32_t Open(const QString& path, QString& message);
    void Close();

    const CDbTable* ReceivedData() const { return m_tables.empty() ? nullptr : &m_tables[0]; }
    const CDbTable* PlayerNumbers() const { return m_tables.size() < 2 ? nullptr : &m_tables[1]; }

private:
    std::vector<CDbTable> m_tables;
};

// One ReceivedData row by the ordinals the import uses.
struct CReceivedDataRecord
{
    int m_nSection = 0;     // 2: 1..26 for A..Z
    int m_nBoard = 0;       // 5
    int m_nPairNS = 0;      // 6
    int m_nPairEW = 0;      // 7
    QString m_strDeclarer;  // 9: N, E, S or W
    QString m_strContract;  // 10
    QString m_strResult;    // 11: =, +1, -2
    QString m_strLead;      // 12
    bool m_bWithdrawn = false;  // 21

    void Read(const CDbTable& table, int row);
};

// Pair names from the PlayerNumbers table: (section, table, direction) to
// the surnames of the pair joined by "-".
class CPlayerNames
{
public:
    CPlayerNames();
    virtual ~CPlayerNames();

    // Fills the map; S_OK, DB_E_NOTFOUND when the table has no (named) row,
    // the failure of the table otherwise. What was built stays.
    std::uint32_t Load(const CWirelessDatabase& database);
    std::uint32_t Load(const CDbTable* playerNumbers);
    // The names for section 1..26, table (pair) number and direction.
    QString GetName(int section, int table, bool eastWest) const;
    // The part of a player's name used in pair names.
    static QString GetSurname(const QString& fullName);

    QHash<QString, QString> m_map;
    // What Load left out, one line per row.
    QStringList m_leftOut;
};
