/* qvmdbread: reads tables of a wireless-scoring database (.bws, a Jet 3 or
 * Jet 4 file) with libmdb and writes their rows to standard output as
 * length-prefixed records. libmdb crashes and loops on some damaged files,
 * so it runs only here, in a process of its own with tight limits; the
 * program that starts it treats a crash, a limit, a timeout or a broken
 * record stream as a database that cannot be opened.
 *
 *   qvmdbread /absolute/path.bws Table [Table ...]
 *
 * Records: a 4-byte little-endian payload length, then the payload, whose
 * first byte is its kind:
 *   'T' table: u16 column count, per column u8 libmdb type, u16 name length, name
 *   'N' table not found: the table name
 *   'R' row: per column u8 1, u32 length and the bytes (UTF-8), or u8 0 (no value)
 *   'E' end of the stream: everything was written
 * Failures go to standard error as one line, with exit status 2. */

#define _GNU_SOURCE
#include <mdbtools.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QV_READER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_READER_ASAN 1
#endif
#endif

#ifdef QV_READER_ASAN
/* The reader ends by exiting; what libmdb leaves allocated then is no leak. */
const char* __asan_default_options(void);
const char* __asan_default_options(void)
{
    return "detect_leaks=0";
}
#endif

#define MAX_DATABASE_SIZE ((off_t)2 << 30) /* 2 GiB */
#define BIND_SIZE 16384                    /* the most one cell holds */
#define OUT_FLUSH 65536

static void Fail(const char* what, const char* detail)
{
    if (detail)
        fprintf(stderr, "%s: %s\n", what, detail);
    else
        fprintf(stderr, "%s\n", what);
    fflush(stderr);
    _exit(2);
}

static void SetLimit(int resource, rlim_t value)
{
    struct rlimit limit;
    limit.rlim_cur = value;
    limit.rlim_max = value;
    if (setrlimit(resource, &limit) != 0)
        Fail("Cannot set the reader's limits", strerror(errno));
}

/* One growing buffer: a record is built at its end and the buffer is
 * written out whenever it is large. */
static unsigned char* g_out;
static size_t g_outSize;
static size_t g_outCapacity;

static void Reserve(size_t more)
{
    if (g_outSize + more <= g_outCapacity)
        return;
    size_t capacity = g_outCapacity ? g_outCapacity : 4 * OUT_FLUSH;
    while (capacity < g_outSize + more)
        capacity *= 2;
    unsigned char* p = realloc(g_out, capacity);
    if (!p)
        Fail("Out of memory", NULL);
    g_out = p;
    g_outCapacity = capacity;
}

static void Put8(unsigned v)
{
    Reserve(1);
    g_out[g_outSize++] = (unsigned char)(v & 0xFF);
}
static void Put16(unsigned v)
{
    Put8(v);
    Put8(v >> 8);
}
static void Put32(uint32_t v)
{
    Put16(v & 0xFFFF);
    Put16(v >> 16);
}
static void PutBytes(const void* bytes, size_t n)
{
    Reserve(n);
    memcpy(g_out + g_outSize, bytes, n);
    g_outSize += n;
}

static void Flush(void)
{
    const unsigned char* p = g_out;
    size_t left = g_outSize;
    while (left > 0) {
        const ssize_t n = write(STDOUT_FILENO, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            _exit(3);
        }
        p += n;
        left -= (size_t)n;
    }
    g_outSize = 0;
}

/* Starts a record: room for its length, then the kind. */
static size_t BeginRecord(char kind)
{
    const size_t start = g_outSize;
    Put32(0);
    Put8((unsigned char)kind);
    return start;
}

static void EndRecord(size_t start)
{
    const uint32_t length = (uint32_t)(g_outSize - start - 4);
    for (int i = 0; i < 4; ++i)
        g_out[start + (size_t)i] = (unsigned char)(length >> (8 * i));
    if (g_outSize >= OUT_FLUSH)
        Flush();
}

static void ReadTable(MdbHandle* mdb, const char* name)
{
    MdbTableDef* table = mdb_read_table_by_name(mdb, (gchar*)name, MDB_TABLE);
    if (!table) {
        const size_t start = BeginRecord('N');
        PutBytes(name, strlen(name));
        EndRecord(start);
        return;
    }
    if (!mdb_read_columns(table))
        Fail("Cannot read the columns of table", name);
    mdb_rewind_table(table);

    const unsigned count = table->num_cols;
    if (count > 255)
        Fail("Too many columns in table", name);
    char* values = calloc(count ? count : 1, BIND_SIZE + 1);
    int* lengths = calloc(count ? count : 1, sizeof(int));
    if (!values || !lengths)
        Fail("Out of memory", NULL);

    size_t start = BeginRecord('T');
    Put16(count);
    for (unsigned i = 0; i < count; ++i) {
        const MdbColumn* col = g_ptr_array_index(table->columns, i);
        const size_t nameLength = strnlen(col->name, 255);
        Put8((unsigned)col->col_type);
        Put16((unsigned)nameLength);
        PutBytes(col->name, nameLength);
        mdb_bind_column(table, (int)i + 1, values + (size_t)i * (BIND_SIZE + 1), &lengths[i]);
    }
    EndRecord(start);

    while (mdb_fetch_row(table)) {
        start = BeginRecord('R');
        for (unsigned i = 0; i < count; ++i) {
            if (lengths[i] <= 0) {
                Put8(0);
                continue;
            }
            /* The bound text is terminated within the bind size. */
            const char* text = values + (size_t)i * (BIND_SIZE + 1);
            const size_t textLength = strnlen(text, BIND_SIZE);
            Put8(1);
            Put32((uint32_t)textLength);
            PutBytes(text, textLength);
        }
        EndRecord(start);
    }
    free(values);
    free(lengths);
    mdb_free_tabledef(table);
}

int main(int argc, char** argv)
{
    /* Die with the program that started us, and never outlive it unseen. */
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent || parent == 1)
        _exit(4);

#ifndef QV_READER_ASAN
    SetLimit(RLIMIT_AS, (rlim_t)1 << 30);
#endif
    SetLimit(RLIMIT_CPU, 20);
    SetLimit(RLIMIT_FSIZE, 0);
    SetLimit(RLIMIT_CORE, 0);

    if (argc < 3 || argv[1][0] != '/')
        Fail("Usage: qvmdbread /absolute/path.bws Table [Table ...]", NULL);

    /* A regular file only, opened without blocking (a FIFO or device must
     * not hang or feed us forever); libmdb then opens that same file
     * through /proc, so what was checked is what is read. */
    const int fd = open(argv[1], O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        Fail("Cannot open the database", strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0)
        Fail("Cannot read the database", strerror(errno));
    if (!S_ISREG(st.st_mode))
        Fail("The database is not a regular file", NULL);
    if (st.st_size > MAX_DATABASE_SIZE)
        Fail("The database is larger than 2 GiB", NULL);
    if (st.st_size == 0)
        Fail("The database is empty", NULL);
    char procPath[64];
    snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);

    MdbHandle* mdb = mdb_open(procPath, MDB_NOFLAGS);
    if (!mdb)
        Fail("Unrecognized database format", NULL);
    mdb_set_bind_size(mdb, BIND_SIZE);
    if (!mdb_read_catalog(mdb, MDB_TABLE))
        Fail("Cannot read the database's catalog", NULL);

    for (int i = 2; i < argc; ++i)
        ReadTable(mdb, argv[i]);
    const size_t start = BeginRecord('E');
    EndRecord(start);
    Flush();
    mdb_close(mdb);
    close(fd);
    return 0;
}
