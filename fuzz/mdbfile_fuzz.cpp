// Fuzz target of the database library itself, in process: the bytes as a
// database file, its catalog and the two tables the score import reads, row
// by row. libmdb is not ours and is known to crash and hang on damaged
// files; that is why Quorvel runs it only inside its reader program. This
// target finds such inputs; the replay test feeds every finding to the
// reader program (mdbfile_replay.cpp), which must turn it into data or a
// database error. Built only on request (QV_FUZZ_LIBMDB).

#include <glib.h>       // before mdbtools.h, which includes it inside extern "C"
#include <mdbtools.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::vector<std::uint8_t> copy(data, data + size);
    MdbHandle* mdb = mdb_open_buffer(copy.data(), copy.size(), MDB_NOFLAGS);
    if (!mdb)
        return 0;
    if (mdb_read_catalog(mdb, MDB_TABLE)) {
        for (const char* name : {"ReceivedData", "PlayerNumbers"}) {
            MdbTableDef* table = mdb_read_table_by_name(mdb, const_cast<gchar*>(name), MDB_TABLE);
            if (!table)
                continue;
            if (mdb_read_columns(table) && table->num_cols < 256) {
                mdb_rewind_table(table);
                std::vector<std::vector<char>> values(table->num_cols, std::vector<char>(MDB_BIND_SIZE + 1));
                std::vector<int> lengths(table->num_cols);
                for (unsigned i = 0; i < table->num_cols; ++i)
                    mdb_bind_column(table, static_cast<int>(i + 1), values[i].data(), &lengths[i]);
                for (int rows = 0; rows < 100000 && mdb_fetch_row(table); ++rows) {
                }
            }
            mdb_free_tabledef(table);
        }
    }
    mdb_close(mdb);
    return 0;
}
