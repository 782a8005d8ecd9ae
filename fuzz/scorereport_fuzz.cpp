// Fuzz target of the TS report reader: the bytes as a report read into a new
// document, then, when they read as the reader's record stream, as a
// database's tables. Any input must end in boards and score tables of whole
// rows: never a crash, a hang or a sanitizer report.

#define QV_FUZZ_DOCUMENT
#include "FuzzSupport.h"

#include "engines/ScoreImport.h"
#include "engines/WirelessDatabase.h"
#include "model/PBNGame.h"

#include <QtCore/QBuffer>
#include <cstdint>

namespace {

void Check(bool ok, const char* what)
{
    FuzzCheck(ok, "scorereport_fuzz", what);
}

// Every table the import wrote has the standard 13 columns and whole rows.
void CheckTables(const CQuorvelDoc& doc)
{
    for (const auto& game : doc.m_games) {
        const int tokens = game->GetTokenCount(TAG_SCORETABLE);
        if (tokens == 0)
            continue;
        Check(game->GetTagValue(TAG_SCORETABLE).count(u';') == 12, "a table without the standard columns");
        Check(tokens % 13 == 0, "a table with a cut row");
        bool ok = false;
        const int number = game->GetTagValue(TAG_BOARD).toInt(&ok);
        Check(ok && number >= 1, "a table on a board without a number");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        CQuorvelDoc& doc = FuzzDocument();
        doc.OnNewDocument();
        CScoreImport import(doc, IMPORT_AF_NO_UI);
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        import.ReadReport(buffer);
        CheckTables(doc);
        Check(!import.m_bReportBlocks || doc.GetGameCount() >= 1, "blocks without boards");
    }
    std::vector<CDbTable> tables;
    QString error;
    if (ParseReaderStream(bytes, {QStringLiteral("ReceivedData"), QStringLiteral("PlayerNumbers")}, tables, error)
        && tables[0].m_bFound && tables[0].ColumnCount() >= 21) {
        for (bool primary : {true, false}) {
            CQuorvelDoc& doc = FuzzDocument();
            doc.OnNewDocument();
            CScoreImport import(doc, IMPORT_AF_NO_UI);
            import.ImportDatabaseTables(tables[0], &tables[1], primary);
            CheckTables(doc);
        }
    }
    return 0;
}
