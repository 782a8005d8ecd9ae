// The wireless-scoring database: the reader program against the real
// database and mdb-export, the record stream, pair names, and containment:
// damaged databases and readers that crash, hang, flood or lie end in data
// or a database error in time, with no child left behind.

#include "EngineTestSupport.h"

#include <QtCore/QElapsedTimer>

#include <sys/stat.h>

namespace {

// Relative to the test data folder; TestDataPath makes the full path.
const QString kClubSession = QStringLiteral("bws/club-session.bws");

} // namespace

TEST(WirelessDatabase, ReaderGivesEveryCellMdbExportGives)
{
    const QString path = TestDataPath(kClubSession);
    CWirelessDatabase database;
    QString message;
    ASSERT_EQ(database.Open(path, message), HR_S_OK) << message.toStdString();
    // Both tables go through the same comparison, so a fault that shows in one kind of column is
    // caught wherever that kind occurs.
    const struct {
        const CDbTable* table;
        const char* name;
    } tables[] = {{database.ReceivedData(), "ReceivedData"}, {database.PlayerNumbers(), "PlayerNumbers"}};
    for (const auto& [table, name] : tables) {
        ASSERT_TRUE(table && table->m_bFound) << name;
        // Row 0 of the export holds the column names and the data starts at row 1, so table row r
        // is compared with export row r + 1.
        const std::vector<QStringList> oracle = MdbExport(path, QString::fromLatin1(name));
        ASSERT_FALSE(oracle.empty());
        EXPECT_EQ(table->m_columnNames, oracle[0]) << name;
        // Has to stop the test on a mismatch: the loop below indexes the export by the table's row
        // count and would run past its end.
        ASSERT_EQ(table->RowCount(), static_cast<int>(oracle.size()) - 1) << name;
        for (int r = 0; r < table->RowCount(); ++r) {
            // Columns of a table count from 1, those of the exported list from 0, hence the c - 1
            // below.
            for (int c = 1; c <= table->ColumnCount(); ++c) {
                // mdb-export writes booleans and numbers as the reader
                // does; dates differ only in format, so they are skipped.
                if (table->HasKind(c, {DBK_DATETIME}))
                    continue;
                // value() gives an empty string for a column the export lacks, so a short row
                // shows as a difference and not as an access out of range.
                EXPECT_EQ(table->Text(r, c), oracle[static_cast<std::size_t>(r + 1)].value(c - 1))
                    << name << " row " << r << " column " << c;
            }
        }
    }
    const CDbTable& rd = *database.ReceivedData();
    EXPECT_EQ(rd.RowCount(), 297);
    EXPECT_TRUE(rd.IsIntColumn(2) && rd.IsTextColumn(10) && rd.IsBoolColumn(21));
    EXPECT_TRUE(rd.IsNull(0, 12));     // no leads in this session
    // A null cell reads as empty text; IsNull is what tells it from a cell holding an empty
    // string.
    EXPECT_EQ(rd.Text(0, 12), QString());
    EXPECT_FALSE(rd.Bool(0, 21));
}

TEST(WirelessDatabase, Surnames)
{
    // The last word is the surname, with these additions: a capitalised prefix such as "Van" or
    // "De" before it is kept when a first name precedes it, and a suffix such as "Jr" or "III"
    // brings the word before it along. So "Anne Marie De Vries Sr" gives "De Vries Sr", while "Van
    // Beethoven" gives "Beethoven" because nothing stands before the prefix. A name in capitals
    // stays whole, and one of blanks or commas gives nothing.
    const struct {
        const char* name;
        const char* surname;
    } cases[] = {
        {"Ludwig Van Beethoven", "Van Beethoven"}, {"Ludwig van Beethoven", "Beethoven"},
        {"Van Beethoven", "Beethoven"},            {"Sammy Davis Jr", "Davis Jr"},
        {"Henry Ford III", "Ford III"},            {"Ford III", "Ford III"},
        {"Smith, John", "John"},                   {"JOHN SMITH", "JOHN SMITH"},
        {"  ", ""},                                {"Cher", "Cher"},
        {"Jean De St Pierre", "St Pierre"},        {"Anne Marie De Vries Sr", "De Vries Sr"},
        {"III", "III"},                            {",,,", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPlayerNames::GetSurname(QString::fromUtf8(c.name)), QString::fromUtf8(c.surname)) << c.name;
}

TEST(WirelessDatabase, PairNamesFromPlayerNumbers)
{
    CStreamBuilder stream;
    // The first three rows are usable. The others are passed over for a small direction letter,
    // table 0, section 27 and a blank name.
    stream.Table(PlayerNumbersKinds())
        .Row(PlayerRow(1, 3, "N", QStringLiteral("John Smith")))
        .Row(PlayerRow(1, 3, "S", QStringLiteral("Mary Jones")))
        .Row(PlayerRow(1, 3, "E", QStringLiteral("Ann Lee")))
        .Row(PlayerRow(1, 3, "w", QStringLiteral("Lower Case")))
        .Row(PlayerRow(1, 0, "N", QStringLiteral("Table Zero")))
        .Row(PlayerRow(27, 3, "N", QStringLiteral("Section Twentyseven")))
        .Row(PlayerRow(2, 1, "W", QStringLiteral("  ")))
        .End();
    std::vector<CDbTable> tables;
    QString error;
    ASSERT_TRUE(ParseReaderStream(stream.bytes, {QStringLiteral("PlayerNumbers")}, tables, error)) << error.toStdString();
    CPlayerNames names;
    EXPECT_EQ(names.Load(&tables[0]), HR_S_OK);
    // The flag picks the pair, false for North-South and true for East-West. Two surnames are
    // joined with a hyphen; a pair with one usable name gets that name alone, as East does here
    // because the "w" row does not count.
    EXPECT_EQ(names.GetName(1, 3, false), QStringLiteral("Smith-Jones"));
    EXPECT_EQ(names.GetName(1, 3, true), QStringLiteral("Lee"));
    // One entry for each pair of section 1, table 3. The skipped rows leave no empty entries
    // behind.
    EXPECT_EQ(names.m_map.size(), 2);
    EXPECT_EQ(names.GetName(27, 3, false), QString());
    EXPECT_EQ(names.GetName(0, 3, false), QString());

    // No row, or no row with a name: not found. A table with other kinds of
    // columns or no table at all: their own failures.
    CStreamBuilder empty;
    // The row is well placed but its name is null, so the table counts as having no names.
    empty.Table(PlayerNumbersKinds()).Row(PlayerRow(1, 1, "N", QString())).End();
    ASSERT_TRUE(ParseReaderStream(empty.bytes, {QStringLiteral("PlayerNumbers")}, tables, error));
    CPlayerNames none;
    EXPECT_EQ(none.Load(&tables[0]), HR_DB_E_NOTFOUND);
    CStreamBuilder wrong;
    // This table has no rows either, yet the result differs from the one above: the column kinds
    // are checked before the lack of names is reported.
    wrong.Table({DBK_TEXT, DBK_INT, DBK_TEXT, DBK_TEXT, DBK_TEXT}).End();
    ASSERT_TRUE(ParseReaderStream(wrong.bytes, {QStringLiteral("PlayerNumbers")}, tables, error));
    EXPECT_EQ(none.Load(&tables[0]), HR_DB_E_BADBINDINFO);
    // A missing table has its own code, so a caller can tell it from a table that is there but
    // holds no names.
    EXPECT_EQ(none.Load(static_cast<const CDbTable*>(nullptr)), HR_DB_E_NOTABLE);
}

TEST(WirelessDatabase, RecordStreamIsCheckedWhole)
{
    CStreamBuilder good;
    // A sound stream answers the requested names in order, each with a table or a note that it is
    // missing, and closes with an end record.
    good.Table({DBK_INT, DBK_TEXT}).Row({QStringLiteral("7"), std::nullopt}).Missing("PlayerNumbers").End();
    const QStringList names = {QStringLiteral("ReceivedData"), QStringLiteral("PlayerNumbers")};
    std::vector<CDbTable> tables;
    QString error;
    ASSERT_TRUE(ParseReaderStream(good.bytes, names, tables, error)) << error.toStdString();
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].Int(0, 1), 7);
    EXPECT_TRUE(tables[0].IsNull(0, 2));
    // A table the database lacks does not fail the parse; it takes its place in the list with
    // m_bFound false, so the positions still match the requested names.
    EXPECT_FALSE(tables[1].m_bFound);
    EXPECT_EQ(tables[0].Int(5, 1), 0);     // out of range reads as nothing
    EXPECT_EQ(tables[0].Text(0, 9), QString());

    // Every cut of the stream, and each lie, is refused.
    for (qsizetype n = 0; n < good.bytes.size(); ++n) {
        // Even a stream that lacks just its last byte is refused. That is how a reader that died
        // while writing is told from one that finished.
        EXPECT_FALSE(ParseReaderStream(good.bytes.first(n), names, tables, error)) << n;
        // The tables of the earlier good parse are gone as well, so a caller cannot take old or
        // partial data for the result.
        EXPECT_TRUE(tables.empty());
    }
    // Sound up to its end record, then a second one: nothing may follow the end.
    CStreamBuilder after = good;
    after.End();
    CStreamBuilder wrongName;
    // The missing table is named "Other" where "PlayerNumbers" was asked for.
    wrongName.Table({DBK_INT}).Missing("Other").End();
    CStreamBuilder shortRow;
    // Two columns are declared but the row brings one cell.
    shortRow.Table({DBK_INT, DBK_INT}).Row({QStringLiteral("1")}).Missing("PlayerNumbers").End();
    CStreamBuilder rowFirst;
    // A row before any table has no columns to be checked against.
    rowFirst.Row({QStringLiteral("1")}).End();
    CStreamBuilder tooMany;
    // Three answers to two requested names.
    tooMany.Missing("ReceivedData").Missing("PlayerNumbers").Missing("Third").End();
    QByteArray hugeCell = good.bytes;
    // The offset follows the layout of the stream built at the top, so a change to its columns or
    // first row moves it.
    hugeCell[4 + 1 + 2 + 3 + 2 + 3 + 2 + 4 + 1 + 1] = '\xFF';     // a cell length past its record
    // The bare bytes in this list are a record head whose length is four FF bytes, far more than
    // what follows. The length has to be checked against the bytes present before it is used.
    for (const QByteArray& bad : {after.bytes, wrongName.bytes, shortRow.bytes, rowFirst.bytes, tooMany.bytes,
                                  QByteArray("\xFF\xFF\xFF\xFF" "E"), hugeCell}) {
        EXPECT_FALSE(ParseReaderStream(bad, names, tables, error));
        EXPECT_FALSE(error.isEmpty());
    }

    // Numbers saturate instead of wrapping.
    CStreamBuilder numbers;
    // Twenty nines exceed even an unsigned 64-bit number, so clamping after a plain 64-bit
    // conversion would not be enough. Text that is no number reads as 0.
    numbers.Table({DBK_LONG, DBK_LONG, DBK_LONG})
        .Row({QStringLiteral("99999999999999999999"), QStringLiteral("-99999999999999999999"), QStringLiteral("x")})
        .End();
    ASSERT_TRUE(ParseReaderStream(numbers.bytes, {QStringLiteral("T")}, tables, error));
    EXPECT_EQ(tables[0].Int(0, 1), INT_MAX);
    EXPECT_EQ(tables[0].Int(0, 2), INT_MIN);
    EXPECT_EQ(tables[0].Int(0, 3), 0);
}

// Damaged copies of the real database: each ends in its data or a database
// error, within the reader's limits, and leaves no process behind.
TEST(WirelessDatabase, DamagedDatabasesEndInDataOrAnError)
{
    const QByteArray original = ReadWholeFile(TestDataPath(kClubSession));
    // The cuts below need this size: first(100) and sliced(4096) must lie inside the file.
    ASSERT_GT(original.size(), 8192);
    QTemporaryDir dir;
    std::vector<std::pair<QString, QByteArray>> copies = {
        {QStringLiteral("empty"), QByteArray()},
        {QStringLiteral("truncated-header"), original.first(100)},
        {QStringLiteral("truncated-half"), original.first(original.size() / 2)},
        {QStringLiteral("zero-page-0"), QByteArray(4096, '\0') + original.sliced(4096)},
    };
    // Zeroed pages and bit flips spread over the file, the same each run.
    for (int page = 1; page < 6; ++page) {
        QByteArray copy = original;
        // The division comes before the last multiplication, so the offset falls on a page
        // boundary: in a file of 60 pages, page 1 gives 60 * 1 / 6 = 10 and starts at byte 40960.
        // The highest value, 5, stays within the file.
        const qsizetype at = (original.size() / 4096) * page / 6 * 4096;
        copy.replace(at, 4096, QByteArray(4096, '\0'));
        copies.emplace_back(QStringLiteral("zero-page-%1").arg(page), copy);
    }
    std::uint32_t seed = 12345;
    for (int n = 0; n < 8; ++n) {
        QByteArray copy = original;
        for (int k = 0; k < 40; ++k) {
            // Unsigned arithmetic wraps by definition, so the fixed seed gives the same damage on
            // each run and a failure can be repeated. The byte is chosen from the bits above the
            // lowest eight, the bit in it from the lowest three.
            seed = seed * 1103515245u + 12345u;
            const qsizetype at = static_cast<qsizetype>((seed >> 8) % static_cast<std::uint32_t>(copy.size()));
            copy[at] = static_cast<char>(copy[at] ^ (1 << (seed & 7)));
        }
        copies.emplace_back(QStringLiteral("flips-%1").arg(n), copy);
    }
    // A baseline rather than zero, so that children the test process already has do not count
    // against the database.
    const int childrenBefore = CountChildren();
    for (const auto& [name, bytes] : copies) {
        const QString path = dir.path() + u'/' + name + QStringLiteral(".bws");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closed before Open, so that the bytes have left QFile's buffer when another process
        // reads the file.
        file.close();
        QElapsedTimer timer;
        timer.start();
        CWirelessDatabase database;
        QString message;
        const std::uint32_t hr = database.Open(path, message);
        EXPECT_LT(timer.elapsed(), 35000) << name.toStdString();
        // Both outcomes are allowed, since damage may fall where no read table is touched. A
        // failure must bring a message, and a success a table with a bounded number of rows.
        if (HrFailed(hr)) {
            EXPECT_FALSE(message.isEmpty()) << name.toStdString();
        } else {
            ASSERT_NE(database.ReceivedData(), nullptr);
            EXPECT_LE(database.ReceivedData()->RowCount(), 100000) << name.toStdString();
        }
        EXPECT_EQ(CountChildren(), childrenBefore) << name.toStdString();
    }
}

TEST(WirelessDatabase, FifosAndFoldersAreNoDatabases)
{
    QTemporaryDir dir;
    const QString fifo = dir.path() + QStringLiteral("/pipe.bws");
    // Opening a pipe for reading blocks until a writer comes, and here none does. Open has to look
    // at the kind of file first, or the test would hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QElapsedTimer timer;
    timer.start();
    CWirelessDatabase database;
    QString message;
    EXPECT_EQ(database.Open(fifo, message), HR_ACCESS_DENIED);
    EXPECT_EQ(database.Open(dir.path(), message), HR_ACCESS_DENIED);
    EXPECT_EQ(database.Open(dir.path() + QStringLiteral("/missing.bws"), message), HR_FILE_NOT_FOUND);
    // One limit for the three calls together.
    EXPECT_LT(timer.elapsed(), 5000);
}

// Readers that misbehave: each failure is a database error, soon, and the
// reader is gone.
TEST(WirelessDatabase, MisbehavingReadersAreContained)
{
    QTemporaryDir dir;
    const QString database = dir.path() + QStringLiteral("/db.bws");
    {
        // The file has to exist so that Open gets as far as starting the reader; its content does
        // not matter. The block closes it before the first case runs.
        QFile file(database);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not read by the stubs");
    }
    CStreamBuilder good;
    // One row and no PlayerNumbers table. The "good" case shows that this is enough for success.
    good.Table(ReceivedDataKinds()).Row(ReceivedRow(1, 1, 1, 2, "N", "3 NT", "=", nullptr)).Missing("PlayerNumbers").End();
    {
        QFile file(dir.path() + QStringLiteral("/good.bin"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(good.bytes);
    }
    const QByteArray good1 = QFile::encodeName(dir.path() + QStringLiteral("/good.bin"));
    // A complete stream is not enough: "abort-after-data", "hang-after-data" and "warns" deliver
    // the good bytes and still fail, because the way the reader ends and its error output count
    // too. "hang-closed" closes its outputs and lives on, so the end of the output must not be
    // taken for the end of the process. Where exec is used the program replaces the shell and
    // keeps its process id.
    const struct {
        const char* name;
        QByteArray script;
        bool ok;
    } cases[] = {
        {"crash", "kill -SEGV $$", false},
        {"abort-after-data", "/bin/cat '" + good1 + "'; kill -ABRT $$", false},
        {"exit-1", "echo 'Unrecognized database format' >&2; exit 1", false},
        {"hang", "exec /bin/sleep 600", false},
        {"hang-closed", "exec >&- 2>&-; exec /bin/sleep 600", false},
        {"hang-after-data", "/bin/cat '" + good1 + "'; exec /bin/sleep 600", false},
        {"flood", "exec /bin/cat /dev/zero", false},
        {"flood-errors", "exec /bin/cat /dev/zero >&2", false},
        {"lie", "printf 'garbage'", false},
        // Warnings of the database library: what it read is not to be trusted.
        {"warns", "/bin/cat '" + good1 + "'; echo 'warning: Invalid data location detected' >&2", false},
        {"nothing", "exit 0", false},
        {"good", "exec /bin/cat '" + good1 + "'", true},
    };
    const int childrenBefore = CountChildren();
    for (const auto& c : cases) {
        const QString stub = WriteScript(dir.path() + u'/' + QString::fromLatin1(c.name), c.script);
        // Declared inside the loop, so the stub is in force for one case and is replaced before
        // the next.
        CScopedReader reader(stub, 3000);
        QElapsedTimer timer;
        timer.start();
        CWirelessDatabase db;
        QString message;
        const std::uint32_t hr = db.Open(database, message);
        EXPECT_EQ(!HrFailed(hr), c.ok) << c.name << ": " << message.toStdString();
        if (!c.ok)
            EXPECT_FALSE(message.isEmpty()) << c.name;
        else
            EXPECT_EQ(db.ReceivedData()->RowCount(), 1) << c.name;
        // The hanging stubs sleep for 600 seconds, so this holds only if Open ends them itself.
        EXPECT_LT(timer.elapsed(), 8000) << c.name;
        EXPECT_EQ(CountChildren(), childrenBefore) << c.name;
    }
}

TEST(WirelessDatabase, MissingReaderIsAnError)
{
    // The database is the real one, so the failure can come from nothing but the reader that
    // cannot be started.
    CScopedReader reader(QStringLiteral("/nonexistent/qvmdbread"));
    CWirelessDatabase db;
    QString message;
    EXPECT_EQ(db.Open(TestDataPath(kClubSession), message), HR_E_FAIL);
    EXPECT_FALSE(message.isEmpty());
}
