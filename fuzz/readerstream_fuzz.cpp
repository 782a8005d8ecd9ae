// Fuzz target of the database reader's record stream: any bytes end in
// tables or a clear error. Tables that read are read whole, cell by cell, and
// their pair names loaded.

#include "FuzzSupport.h"

#include "engines/WirelessDatabase.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList names = {QStringLiteral("ReceivedData"), QStringLiteral("PlayerNumbers")};
    std::vector<CDbTable> tables;
    QString error;
    if (!ParseReaderStream(bytes, names, tables, error)) {
        FuzzCheck(!error.isEmpty() && tables.empty(), "readerstream_fuzz", "a failure without a reason");
        return 0;
    }
    FuzzCheck(tables.size() == 2, "readerstream_fuzz", "tables missing");
    for (const CDbTable& table : tables) {
        for (int r = 0; r < table.RowCount(); ++r) {
            for (int c = 0; c <= table.ColumnCount() + 1; ++c) {
                (void)table.Text(r, c);
                (void)table.Int(r, c);
                (void)table.Bool(r, c);
            }
        }
    }
    CPlayerNames players;
    players.Load(&tables[1]);
    return 0;
}
