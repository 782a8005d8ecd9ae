#pragma once
// What a run leaves outside itself while it works: the process groups of the
// programs it started and the temporary files it made. When the process is
// ended by SIGTERM, SIGINT or SIGHUP, a handler stops every registered group
// (SIGKILL to the group) and removes every registered file, then the process
// exits with 128 + the signal's number. The handler makes only
// async-signal-safe calls (kill, unlink, _exit) and reads only fixed tables
// of atomics and bytes, never the heap.
//
// The handlers are installed with the first registration; a signal the
// process ignores (a run under nohup) stays ignored, and one that has a
// handler of its own keeps it. Registering blocks the three signals in the
// calling thread for the moment it takes, so that a file or group made just
// before it is registered cannot be missed by a signal to that thread; use
// CCleanupSignalBlock around making the thing and registering it.

#include <QtCore/QString>

#include <csignal>
#include <sys/types.h>

class CSignalCleanup
{
public:
    // Room in the tables; a registration beyond it is refused (the run goes
    // on, and that group or file is not cleaned up on a signal).
    static constexpr int kMaxGroups = 32;
    static constexpr int kMaxFiles = 64;
    static constexpr int kMaxPathBytes = 4096;

    // Installs the handlers (once); registering does it too.
    static void Install();

    // A process group whose leader we started; false when the table is full.
    static bool AddProcessGroup(pid_t group);
    static void RemoveProcessGroup(pid_t group);

    // A temporary file by its path; false when the table is full or the path
    // too long.
    static bool AddTempFile(const QString& path);
    static void RemoveTempFile(const QString& path);
    // Deletes the file and forgets it.
    static void DeleteTempFile(const QString& path);

    // How many groups and files are registered now (for tests).
    static int GroupCount();
    static int FileCount();
};

// Blocks SIGTERM, SIGINT and SIGHUP in this thread while it lives: a signal
// that arrives meanwhile waits and is taken when the block ends.
class CCleanupSignalBlock
{
public:
    CCleanupSignalBlock();
    ~CCleanupSignalBlock();
    CCleanupSignalBlock(const CCleanupSignalBlock&) = delete;
    CCleanupSignalBlock& operator=(const CCleanupSignalBlock&) = delete;

private:
    sigset_t m_previous;
};
