#pragma once
// Score import: fills the boards' score tables from a TS results report
// (plain text, one block of result lines per board) and from a wireless
// scoring database (.bws), alone or together. Text outside the board blocks
// of a report becomes the commentary of a "Recap" board placed first.

#include "engines/SessionInfo.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class CDbTable;
class CPBNGame;
class CPlayerNames;
class CQuorvelDoc;
class QIODevice;
struct CReceivedDataRecord;

// The recap mark of a board's display flags.
enum : std::uint32_t { QVF_RECAP = 0x400 };

// Application flags the import reads: no user interface, quiet, start-up over.
enum : std::uint32_t {
    IMPORT_AF_STARTUP_OVER = 0x800,
    IMPORT_AF_NO_UI = 0x4000,
    IMPORT_AF_QUIET = 0x8000,
};

class CScoreImport
{
public:
    // The longest report line kept; the rest of a longer line is dropped.
    static constexpr qsizetype kMaxLineLength = 64 * 1024;

    CScoreImport(CQuorvelDoc& doc, std::uint32_t appFlags);
    ~CScoreImport();

    // The whole import of a report or a database (by its extension). False
    // when the named source cannot be read or nothing was imported.
    bool Import(const QString& path);

    // The report reader on its own, for a source already open: each line as
    // the import reads it. Boards and rows go into the document.
    void ReadReport(QIODevice& device);
    void ReadReportLine(QStringView line);
    void EndReport();

    // The rows of database tables already read (ReceivedData's columns
    // checked), names from PlayerNumbers when primary.
    void ImportDatabaseTables(const CDbTable& receivedData, const CDbTable* playerNumbers, bool primary);

    // The row writer of the database.
    void FillScoreRowFromReceivedData(int row, CPBNGame& game, const CReceivedDataRecord& record);

    // What the import found.
    bool m_bReportBlocks = false;
    int m_nDatabaseRows = 0;
    bool m_bChanged = false;
    int m_nSection = 0;             // the report's current section, 0 none
    // What was read but not imported (a block of a board number out of
    // range, a database row whose cells are not what their columns hold),
    // one line each; shown once at the end of the import.
    QStringList m_leftOut;
    CSessionInfo m_session;

private:
    class CReportRows;

    bool HasUserInterface() const { return !(m_appFlags & IMPORT_AF_NO_UI); }
    bool OpenReport(const QString& path, int& fd, QString& error);
    void ReadDatabase(const QString& path, bool primary, bool& namedSourceRead);
    void ReadDatabaseRows(const CDbTable& table, const CPlayerNames& names, bool primary);
    // Gives a board's ScoreTable the standard column set (dropping its rows)
    // when it has another.
    void EnsureStandardTable(CPBNGame& game);
    // The first board with the number, added at the end when there is none
    // and create is set.
    CPBNGame* FindOrAddBoard(int number, bool create);
    void FlushBlock();
    // A table a report block stored sorted gets back the order its rows were
    // written in, before anything else changes it.
    void RestoreWrittenOrder(CPBNGame& game);
    // After the sort of every table: the boards whose tables the blocks'
    // sorting changed are marked modified, as that sort marks a board whose
    // table it changes.
    void FinishPresortedTables();
    void FinishRecap();
    void ReportLeftOut();

    CQuorvelDoc& m_doc;
    std::uint32_t m_appFlags;
    CPBNGame* m_pRecapCandidate = nullptr;
    // The boards by number, as FindOrAddBoard finds them, for the board list
    // of m_nIndexedBoards boards (-1: not made).
    std::unordered_map<int, CPBNGame*> m_boardIndex;
    int m_nIndexedBoards = -1;
    // The tables report blocks stored sorted: for each row in its place, the
    // row it was; whether the sorting changed the cells; whether the table
    // is in the final order whatever the analysis finds.
    struct CPresortedTable {
        std::vector<int> order;
        bool changed = false;
        bool settled = false;
    };
    std::unordered_map<CPBNGame*, CPresortedTable> m_presorted;

    // Report state.
    std::unique_ptr<CReportRows> m_pRows;
    int m_nReportLine = 0;          // the number of the line being read
    int m_nHeaderState = 0;
    int m_nHeaderCount = 0;
    bool m_bInsideBlock = false;
    CPBNGame* m_pBlockGame = nullptr;
    // The score lines of the open block: where each is in m_blockText.
    std::vector<std::pair<qsizetype, qsizetype>> m_blockLines;
    QString m_blockText;
    qsizetype m_nBlockIndent = -1;  // where the open block's headings start
    qsizetype m_nLastIndent = -1;   // the column the last block was cut from
    QString m_strRecap;
    int m_nRecapLines = 0;
    bool m_bCollecting = false;
};

// The file in a folder whose name equals the path's name case-insensitively
// (scoring programs write .BWS); the path itself when it exists or none does.
QString FindFileIgnoringCase(const QString& path);
