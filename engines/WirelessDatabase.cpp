/*
 * Reads a scoring database by running a separate reader program on it and turning the bytes it
 * prints into tables in memory. CWirelessDatabase::Open tests the file, RunDatabaseReader starts
 * the program and collects its output under time and size limits, and ParseReaderStream cuts that
 * into CDbTable objects whose cells are offsets into the shared stream. Open then checks the
 * column kinds that CReceivedDataRecord::Read relies on. CPlayerNames builds its surname map from
 * the PlayerNumbers table, so a database must be opened before names are loaded from it.
 */
#include "engines/WirelessDatabase.h"

#include "platform/Reporter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStringDecoder>

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef QV_MDB_READER_BUILD_PATH
#define QV_MDB_READER_BUILD_PATH ""
#endif

namespace {

// A null cell takes one byte in the stream but an entry in both m_cells and m_lengths, so the size
// of the stream alone would be a poor bound on memory.
constexpr qint64 kMaxCells = qint64(16) << 20;     // cells of all tables of one stream

std::uint32_t ReadLe32(const char* p)
{
    // Each byte goes through uint8_t first; a plain char may be signed, and bytes from 0x80 up
    // would spread ones over the higher bits.
    return std::uint32_t(std::uint8_t(p[0])) | std::uint32_t(std::uint8_t(p[1])) << 8
           | std::uint32_t(std::uint8_t(p[2])) << 16 | std::uint32_t(std::uint8_t(p[3])) << 24;
}

unsigned ReadLe16(const char* p)
{
    return unsigned(std::uint8_t(p[0])) | unsigned(std::uint8_t(p[1])) << 8;
}

// Sets a descriptor non-blocking and close-on-exec.
void PrepareFd(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

} // namespace

std::uint32_t HresultFromErrno(int err)
{
    switch (err) {
    case 0: return HR_E_FAIL;
    case ENOENT: return HR_FILE_NOT_FOUND;
    case ENOTDIR: return HR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return HR_ACCESS_DENIED;
    case ENOMEM: return HR_E_OUTOFMEMORY;
    // The errno goes unchanged into the low 16 bits under the failure bit: 24 gives 0x80070018.
    default: return 0x80070000u | static_cast<std::uint32_t>(err & 0xFFFF);
    }
}

// ---- Tables ------------------------------------------------------------------

QByteArrayView CDbTable::Cell(int row, int ordinal) const
{
    const int columns = ColumnCount();
    if (row < 0 || row >= m_nRows || ordinal < 1 || ordinal > columns)
        return {};
    // Cells lie row after row; rows count from 0, ordinals from 1. With 5 columns, row 2 and
    // ordinal 3 give 2 * 5 + 2 = 12.
    const std::size_t k = static_cast<std::size_t>(row) * static_cast<std::size_t>(columns)
                          + static_cast<std::size_t>(ordinal - 1);
    // A negative offset marks a null. Null, empty and out-of-range cells all come back as an empty
    // view; IsNull tells a null from an empty text.
    if (m_cells[k] < 0)
        return {};
    // The view points into m_stream and must not outlive the table's hold on it.
    return QByteArrayView(m_stream.constData() + m_cells[k], m_lengths[k]);
}

bool CDbTable::IsNull(int row, int ordinal) const
{
    const int columns = ColumnCount();
    if (row < 0 || row >= m_nRows || ordinal < 1 || ordinal > columns)
        return true;
    return m_cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns)
                   + static_cast<std::size_t>(ordinal - 1)] < 0;
}

QString CDbTable::Text(int row, int ordinal) const
{
    const QByteArrayView cell = Cell(row, ordinal);
    return cell.isEmpty() ? QString() : QString::fromUtf8(cell);
}

int CDbTable::Int(int row, int ordinal) const
{
    const QByteArrayView cell = Cell(row, ordinal);
    qsizetype i = 0;
    bool negative = false;
    if (i < cell.size() && (cell[i] == '-' || cell[i] == '+'))
        negative = cell[i++] == '-';
    long long v = 0;
    for (; i < cell.size() && cell[i] >= '0' && cell[i] <= '9'; ++i) {
        v = v * 10 + (cell[i] - '0');
        // Holding v at INT_MAX + 1 keeps the next multiplication within long long, and still lets
        // "-2147483648" come out exact; the min and max below bring the result into int range.
        if (v > INT_MAX)
            v = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        return static_cast<int>(std::max(-v, static_cast<long long>(INT_MIN)));
    return static_cast<int>(std::min(v, static_cast<long long>(INT_MAX)));
}

bool CDbTable::IsValidText(int row, int ordinal) const
{
    const QByteArrayView cell = Cell(row, ordinal);
    // Stateless makes a character cut off at the end of the cell count as an error instead of
    // being kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(cell);
    if (decoder.hasError())
        return false;
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter)
            return false;
    }
    return true;
}

bool CDbTable::IsInteger(int row, int ordinal) const
{
    const QByteArrayView cell = Cell(row, ordinal);
    if (cell.isEmpty())
        return true;
    qsizetype i = cell[0] == '-' || cell[0] == '+' ? 1 : 0;
    // A lone sign is no number. Up to 11 digits pass, more than an int can hold; Int then clamps
    // such a value.
    if (i == cell.size() || cell.size() - i > 11)
        return false;
    for (; i < cell.size(); ++i) {
        if (cell[i] < '0' || cell[i] > '9')
            return false;
    }
    return true;
}

bool CDbTable::Bool(int row, int ordinal) const
{
    const QByteArrayView cell = Cell(row, ordinal);
    return !cell.isEmpty() && cell != "0";
}

bool CDbTable::HasKind(int ordinal, std::initializer_list<int> kinds) const
{
    if (ordinal < 1 || ordinal > ColumnCount())
        return false;
    const int kind = m_kinds[static_cast<std::size_t>(ordinal - 1)];
    for (int k : kinds) {
        if (k == kind)
            return true;
    }
    return false;
}

// The stream is a run of records: a 4-byte little-endian length, then that many bytes, the first
// being the kind. T describes a table (column count, then kind, name length and name of each
// column), N names a table that was not found, R is one row of the current table and E ends the
// stream. Tables must come in the order they were asked for. On failure out is left empty, so no
// caller sees half a result.
bool ParseReaderStream(QByteArray stream, const QStringList& tables, std::vector<CDbTable>& out, QString& error)
{
    out.clear();
    const char* const base = stream.constData();
    const qsizetype size = stream.size();
    qsizetype pos = 0;
    qint64 cells = 0;
    int next = 0;                   // the table the next table record answers
    CDbTable* current = nullptr;    // the table whose rows follow
    auto fail = [&](const char* what) {
        error = QStringLiteral("The database reader sent a damaged record stream (%1)").arg(QLatin1String(what));
        out.clear();
        return false;
    };

    while (pos < size) {
        if (size - pos < 4)
            return fail("cut length");
        const std::uint32_t length = ReadLe32(base + pos);
        pos += 4;
        // A record needs at least its kind byte, which is read right below; the upper bound keeps
        // all reads of the record inside the stream.
        if (length == 0 || length > static_cast<std::uint64_t>(size - pos))
            return fail("bad length");
        const char* p = base + pos;
        const qsizetype end = pos + static_cast<qsizetype>(length);
        const char kind = p[0];
        qsizetype q = pos + 1;
        switch (kind) {
        case 'T':
        case 'N': {
            if (next >= tables.size())
                return fail("more tables than asked for");
            CDbTable table;
            // A T record carries no table name, so the name comes from the request by position; an
            // N record repeats it and is checked.
            table.m_strName = tables[next++];
            if (kind == 'N') {
                if (QString::fromUtf8(base + q, end - q) != table.m_strName)
                    return fail("another table named");
                out.push_back(std::move(table));
                // With no current table, a row that follows a missing table is refused.
                current = nullptr;
                break;
            }
            if (end - q < 2)
                return fail("cut table record");
            const unsigned columns = ReadLe16(base + q);
            q += 2;
            for (unsigned c = 0; c < columns; ++c) {
                if (end - q < 3)
                    return fail("cut column");
                const int columnKind = std::uint8_t(base[q]);
                const unsigned nameLength = ReadLe16(base + q + 1);
                q += 3;
                if (end - q < static_cast<qsizetype>(nameLength))
                    return fail("cut column name");
                table.m_kinds.push_back(columnKind);
                table.m_columnNames.append(QString::fromUtf8(base + q, nameLength));
                q += nameLength;
            }
            if (q != end)
                return fail("table record too long");
            table.m_bFound = true;
            // QByteArray shares its data, so this copies no bytes; every found table keeps the one
            // buffer alive that its cell offsets refer to.
            table.m_stream = stream;
            out.push_back(std::move(table));
            // A later push_back may move the tables, but this pointer is set anew or cleared after
            // each one, so it does not dangle.
            current = &out.back();
            break;
        }
        case 'R': {
            if (!current)
                return fail("row outside a table");
            const int columns = current->ColumnCount();
            // The count runs over all tables and is tested before the row is stored.
            if (cells + columns > kMaxCells)
                return fail("too many cells");
            cells += columns;
            for (int c = 0; c < columns; ++c) {
                if (q >= end)
                    return fail("cut row");
                const char flag = base[q++];
                if (flag == 0) {
                    current->m_cells.push_back(-1);
                    current->m_lengths.push_back(0);
                    continue;
                }
                if (flag != 1 || end - q < 4)
                    return fail("bad cell");
                const std::uint32_t cellLength = ReadLe32(base + q);
                q += 4;
                if (cellLength > static_cast<std::uint64_t>(end - q))
                    return fail("cut cell");
                // Offsets count from the start of the whole stream and are held in 32 bits; the
                // default output cap of 64 MiB stays far below that limit, and a raised one must
                // stay under 2 GiB.
                current->m_cells.push_back(static_cast<std::int32_t>(q));
                current->m_lengths.push_back(static_cast<std::int32_t>(cellLength));
                q += cellLength;
            }
            if (q != end)
                return fail("row too long");
            ++current->m_nRows;
            break;
        }
        case 'E':
            if (end != size || length != 1)
                return fail("data after the end");
            if (next != tables.size())
                return fail("tables missing");
            return true;
        default:
            return fail("unknown record");
        }
        pos = end;
    }
    // Output that stops cleanly between two records still fails here, so a cut stream cannot pass
    // for a shorter table.
    return fail("no end record");
}

// ---- The reader program --------------------------------------------------------

QString& CReaderSettings::ProgramPath()
{
    // Handed out by reference: an assignment through the call changes the setting for the whole
    // process. The other settings work the same way.
    static QString path;
    return path;
}

// Milliseconds for the whole run: reading the pipes and waiting for the exit share one deadline.
int& CReaderSettings::TimeoutMs()
{
    static int timeout = 30000;
    return timeout;
}

qint64& CReaderSettings::MaxOutput()
{
    static qint64 cap = qint64(64) << 20;
    return cap;
}

qint64& CReaderSettings::MaxErrors()
{
    static qint64 cap = 4096;
    return cap;
}

QString CReaderSettings::FindProgram()
{
    // A path set by hand wins and is not tested here; RunDatabaseReader checks that it can be
    // executed.
    if (!ProgramPath().isEmpty())
        return ProgramPath();
    // Installed: <prefix>/bin/quorvel and <prefix>/libexec/quorvel/qvmdbread.
    if (QCoreApplication::instance()) {
        // For a program in /usr/bin this is /usr/bin/../libexec/quorvel/qvmdbread, which cleanPath
        // shortens to /usr/libexec/quorvel/qvmdbread.
        const QString installed = QDir(QCoreApplication::applicationDirPath())
                                      .absoluteFilePath(QStringLiteral("../libexec/quorvel/qvmdbread"));
        if (QFileInfo(installed).isExecutable())
            return QDir::cleanPath(installed);
    }
    // In the build tree.
    return QString::fromUtf8(QV_MDB_READER_BUILD_PATH);
}

// Starts the reader, drains its two pipes, collects its exit status and only then judges the run:
// first a broken limit, then death by a signal, a non-zero exit status, any text on the error
// pipe, and last the stream itself. Output is parsed only when all the earlier tests pass, and out
// is empty after each failure.
std::uint32_t RunDatabaseReader(const QString& path, const QStringList& tables, std::vector<CDbTable>& out,
                                QString& message)
{
    out.clear();
    const QString program = CReaderSettings::FindProgram();
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        message = QStringLiteral("The database reader program is missing");
        return HR_E_FAIL;
    }

    // Arguments and the environment: nothing of ours but what the database
    // library needs for its texts.
    std::vector<QByteArray> argStore;
    argStore.push_back(QFile::encodeName(program));
    argStore.push_back(QFile::encodeName(QFileInfo(path).absoluteFilePath()));
    for (const QString& table : tables)
        argStore.push_back(table.toUtf8());
    // argv borrows the buffers in argStore, so argStore must stay alive and unchanged until
    // posix_spawn has returned. The null entry ends the list.
    std::vector<char*> argv;
    for (QByteArray& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child sees just these two variables. Its texts must arrive as UTF-8, because
    // CDbTable::Text and ParseReaderStream decode them so.
    char env1[] = "MDB_JET3_CHARSET=CP1252";
    char env2[] = "MDBICONV=UTF-8";
    char* envp[] = {env1, env2, nullptr};

    int outPipe[2] = {-1, -1};
    int errPipe[2] = {-1, -1};
    // Close-on-exec keeps the original pipe ends out of the started program; the dup2 actions
    // below give it just the copies on its standard output and error.
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        message = GetSystemErrorText(errno);
        return HresultFromErrno(errno);
    }
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        const int err = errno;
        close(outPipe[0]);
        close(outPipe[1]);
        message = GetSystemErrorText(err);
        return HresultFromErrno(err);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The reader starts with default signal handling and no blocked signals,
    // whatever ours are.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int spawnError = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The child has its own copies by now. While ours stayed open, the read ends would never
    // report the end of the data.
    close(outPipe[1]);
    close(errPipe[1]);
    // posix_spawn returns the error number itself and need not set errno.
    if (spawnError != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        message = QStringLiteral("The database reader could not start: %1").arg(GetSystemErrorText(spawnError));
        return HR_E_FAIL;
    }
    PrepareFd(outPipe[0]);
    PrepareFd(errPipe[0]);

    // Read both pipes as they come, within the time and size limits.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(CReaderSettings::TimeoutMs());
    QByteArray output;
    QByteArray errors;
    QString breach;
    bool outOpen = true;
    bool errOpen = true;
    char buffer[65536];
    // Both pipes are served together: a child blocked on a full error pipe would never finish its
    // output if we waited for that alone.
    while ((outOpen || errOpen) && breach.isEmpty()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            breach = QStringLiteral("The database reader did not finish in time");
            break;
        }
        pollfd fds[2];
        int n = 0;
        if (outOpen)
            fds[n++] = {outPipe[0], POLLIN, 0};
        if (errOpen)
            fds[n++] = {errPipe[0], POLLIN, 0};
        // One second at most per wait, after which the loop looks at the deadline again.
        const int ready = poll(fds, static_cast<nfds_t>(n), static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            breach = GetSystemErrorText(errno);
            break;
        }
        for (int i = 0; i < n; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const bool isOut = fds[i].fd == outPipe[0];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            // Zero is the end of the data. A hang-up alone does not close the pipe here, since
            // bytes may still be waiting in it.
            if (got <= 0) {
                (isOut ? outOpen : errOpen) = false;
                continue;
            }
            QByteArray& sink = isOut ? output : errors;
            const qint64 cap = isOut ? CReaderSettings::MaxOutput() : CReaderSettings::MaxErrors();
            // Tested before the append, so the buffer never grows past its cap. The break leaves
            // the inner loop; the text in breach ends the outer one.
            if (sink.size() + got > cap) {
                breach = isOut ? QStringLiteral("The database reader sent more data than a database can hold")
                               : QStringLiteral("The database reader wrote too many errors");
                break;
            }
            sink.append(buffer, got);
        }
    }
    close(outPipe[0]);
    close(errPipe[0]);

    // Both pipes are closed or a limit was broken: the reader ends now, by
    // itself within the time left or killed.
    int status = 0;
    bool reaped = false;
    // A process may close its pipes and still run on, so the wait polls every 2 ms instead of
    // blocking past the deadline.
    while (breach.isEmpty()) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            reaped = true;
            break;
        }
        if (r < 0 && errno != EINTR) {
            breach = GetSystemErrorText(errno);
            break;
        }
        if (Clock::now() >= deadline) {
            breach = QStringLiteral("The database reader did not finish in time");
            break;
        }
        usleep(2000);
    }
    // Reached with the child perhaps still running; the blocking wait after the kill collects it,
    // so that no zombie is left.
    if (!reaped) {
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }

    if (!breach.isEmpty()) {
        message = breach;
        return HR_E_FAIL;
    }
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        message = sig == SIGXCPU ? QStringLiteral("The database reader ran out of time")
                                 : QStringLiteral("The database reader was killed by signal %1").arg(GetSignalText(sig));
        return HR_E_FAIL;
    }
    // The reader's own words, its first lines on one line, as plain text:
    // the database library says where it is ("offset 1071104 is beyond EOF")
    // before what failed ("reading page 523 failed").
    QStringList lines = QString::fromUtf8(errors).split(u'\n', Qt::SkipEmptyParts);
    for (QString& line : lines)
        line = line.trimmed();
    // Lines of blanks alone become empty through the trim and must go before the first three are
    // taken.
    lines.removeAll(QString());
    QString text = QStringList(lines.mid(0, 3)).join(u' ');
    text.truncate(400);
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    // The reader's own words are preferred; the exit status is shown only when it wrote none.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        message = text.isEmpty() ? QStringLiteral("The database reader failed (exit status %1)")
                                       .arg(WIFEXITED(status) ? WEXITSTATUS(status) : -1)
                                 : text;
        return HR_E_FAIL;
    }
    // The database library warns where it reads past damage (a page of
    // another table, a row whose data lies outside its page, a page it could
    // not read) and goes on: what it gave is not to be trusted.
    if (!text.isEmpty()) {
        message = QStringLiteral("The database is damaged: %1").arg(text);
        return HR_E_FAIL;
    }
    if (!ParseReaderStream(std::move(output), tables, out, message))
        return HR_E_FAIL;
    return HR_S_OK;
}

// ---- The database --------------------------------------------------------------

std::uint32_t CWirelessDatabase::Open(const QString& path, QString& message)
{
    // Drops the earlier tables first, so a failed open leaves no data of another file behind.
    Close();
    // The existence and access test: a regular file, opened without waiting
    // (a FIFO named .bws must not hang us).
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        message = GetSystemErrorText(err);
        return HresultFromErrno(err);
    }
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    if (!regular) {
        message = QStringLiteral("Not a regular file");
        return HR_ACCESS_DENIED;
    }

    // PlayerNumbers may be missing without failing the open; CPlayerNames::Load then reports
    // HR_DB_E_NOTABLE for it.
    const std::uint32_t hr = RunDatabaseReader(path, {QStringLiteral("ReceivedData"), QStringLiteral("PlayerNumbers")},
                                               m_tables, message);
    if (HrFailed(hr)) {
        m_tables.clear();
        return hr;
    }
    const CDbTable* rd = ReceivedData();
    if (!rd || !rd->m_bFound) {
        m_tables.clear();
        message = QStringLiteral("The database has no ReceivedData table");
        return HR_DB_E_NOTABLE;
    }
    // These are the ordinals CReceivedDataRecord::Read takes, 21 being the highest. A change to
    // one list needs the same change to the other.
    bool kinds = rd->ColumnCount() >= 21;
    for (int ordinal : {2, 5, 6, 7})
        kinds = kinds && rd->IsIntColumn(ordinal);
    for (int ordinal : {9, 10, 11, 12})
        kinds = kinds && rd->IsTextColumn(ordinal);
    kinds = kinds && rd->IsBoolColumn(21);
    if (!kinds) {
        m_tables.clear();
        message = QStringLiteral("The ReceivedData table does not have the columns of a scoring database");
        return HR_DB_E_BADBINDINFO;
    }
    return HR_S_OK;
}

void CWirelessDatabase::Close()
{
    m_tables.clear();
}

void CReceivedDataRecord::Read(const CDbTable& table, int row)
{
    // Nulls are not kept apart: a null number reads as 0, a null text as empty, a null flag as
    // false.
    m_nSection = table.Int(row, 2);
    m_nBoard = table.Int(row, 5);
    m_nPairNS = table.Int(row, 6);
    m_nPairEW = table.Int(row, 7);
    m_strDeclarer = table.Text(row, 9);
    m_strContract = table.Text(row, 10);
    m_strResult = table.Text(row, 11);
    m_strLead = table.Text(row, 12);
    m_bWithdrawn = table.Bool(row, 21);
}

// ---- Player names ----------------------------------------------------------------

CPlayerNames::CPlayerNames() = default;
CPlayerNames::~CPlayerNames() = default;

std::uint32_t CPlayerNames::Load(const CWirelessDatabase& database)
{
    return Load(database.PlayerNumbers());
}

// Works in two passes. The first notes unreadable rows in m_leftOut and counts the names, so that
// a table without names ends early with HR_DB_E_NOTFOUND; the second fills the map. Columns 1, 2,
// 3 and 5 are used as section, number, direction and name. Rows with another direction, a number
// below 1 or a section outside 1 to 26 are passed over without a note.
std::uint32_t CPlayerNames::Load(const CDbTable* table)
{
    if (!table || !table->m_bFound)
        return HR_DB_E_NOTABLE;
    if (!table->IsIntColumn(1) || !table->IsIntColumn(2) || !table->IsTextColumn(3) || !table->IsTextColumn(5))
        return HR_DB_E_BADBINDINFO;
    // A row whose cells cannot be read as they are is left out, and told.
    const auto readable = [table](int r) {
        return table->IsInteger(r, 1) && table->IsInteger(r, 2) && table->IsValidText(r, 3) && table->IsValidText(r, 5);
    };
    int named = 0;
    for (int r = 0; r < table->RowCount(); ++r) {
        if (!readable(r))
            m_leftOut.append(QStringLiteral("Row %1 of PlayerNumbers was left out: it holds cells that cannot be read")
                                 .arg(r + 1));
        else if (!table->IsNull(r, 5) && !table->Text(r, 5).isEmpty())
            ++named;
    }
    if (named == 0)
        return HR_DB_E_NOTFOUND;
    // About one entry for two names, with some room to spare: 40 names reserve 20 + 5 + 1 = 26.
    m_map.reserve(named / 2 + named / 8 + 1);

    for (int r = 0; r < table->RowCount(); ++r) {
        if (!readable(r))
            continue;
        const int section = table->Int(r, 1);
        const int number = table->Int(r, 2);
        const QString direction = table->Text(r, 3);
        QString pair;
        if (direction == u"E" || direction == u"W")
            pair = QStringLiteral("EW");
        else if (direction == u"N" || direction == u"S")
            pair = QStringLiteral("NS");
        if (pair.isEmpty() || number <= 0 || section < 1 || section > 26)
            continue;
        const QString surname = GetSurname(table->Text(r, 5));
        if (surname.isEmpty())
            continue;
        // '@' stands just before 'A', so sections 1 to 26 become A to Z: section 1, number 5,
        // direction E gives "A5EW". GetName must build the same key.
        const QString key = QChar(u'@' + section) + QString::number(number) + pair;
        auto it = m_map.find(key);
        // Partners share a key, so their surnames are joined in row order, as in "Smith-Jones".
        if (it != m_map.end())
            *it = *it + u'-' + surname;
        else
            m_map.insert(key, surname);
    }
    return HR_S_OK;
}

QString CPlayerNames::GetName(int section, int table, bool eastWest) const
{
    if (section < 1 || section > 26)
        return QString();
    const QString key = QChar(u'@' + section) + QString::number(table)
                        + (eastWest ? QStringLiteral("EW") : QStringLiteral("NS"));
    // An unknown pair gives an empty string.
    return m_map.value(key);
}

// Keeps the last word, or the last two when the last one is a suffix, and adds a particle standing
// before them. "Ann Smith" gives "Smith", "Ann Van Dyke" gives "Van Dyke" and "Ann Van Dyke Jr"
// gives "Van Dyke Jr".
QString CPlayerNames::GetSurname(const QString& fullName)
{
    QStringList words;
    QString word;
    for (QChar c : fullName) {
        if (c == u' ' || c == u',') {
            // Several separators in a row, as in ", ", must not make empty words.
            if (!word.isEmpty())
                words.append(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.isEmpty())
        words.append(word);
    const qsizetype n = words.size();
    if (n == 0)
        return QString();
    if (n == 1)
        return words[0];

    const QString& last = words[n - 1];
    bool hasLower = false;
    for (QChar c : last)
        hasLower = hasLower || c.isLower();
    qsizetype k = 1;
    // A last word without a lower-case letter, such as "III", counts as a suffix; a name written
    // all in capitals therefore keeps its last two words.
    if (!hasLower || last == u"Jr" || last == u"Sr" || last == u"Esq")
        k = 2;
    // A particle before the kept words, never the first word ("Ford III"
    // keeps both words and looks no further).
    if (n - k - 1 >= 1) {
        const QString& particle = words[n - k - 1];
        if (particle == u"St" || particle == u"Van" || particle == u"Von" || particle == u"De")
            ++k;
    }
    return QStringList(words.mid(n - k)).join(u' ');
}
