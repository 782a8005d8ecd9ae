#pragma once
// The recovery files of the sessions on this machine: "QVRecov<n>.pbn" in the
// program's state folder, each claimed by a running session through an
// exclusive flock(2) on the lock file beside it ("QVRecov7.pbn.lock"). The
// lock is on the lock file, not on the copy, so the atomic replacement that
// writes each copy keeps the claim. A copy whose lock nobody holds was left
// by a session that ended abnormally: an orphan to offer at the next start.
//
// The lock file is removed only by a holder, and a holder checks after
// locking that the file it locked is still the one linked at its name: a
// session that locked a file being removed at that moment tries again.

#include <QtCore/QByteArrayList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class CRecoveryTexts;
class CRecoveryWriter;

// One held lock on a lock file; released (the file closed) with the object.
class CRecoveryLock
{
public:
    CRecoveryLock() = default;
    ~CRecoveryLock();
    CRecoveryLock(const CRecoveryLock&) = delete;
    CRecoveryLock& operator=(const CRecoveryLock&) = delete;
    CRecoveryLock(CRecoveryLock&& other) noexcept;
    CRecoveryLock& operator=(CRecoveryLock&& other) noexcept;

    // Locks the lock file at the path (made when missing) without waiting;
    // false when another open file holds it or it cannot be made.
    bool TryLock(const QString& lockPath);
    bool IsHeld() const { return m_fd >= 0; }
    // Removes the lock file (while still holding it), then releases it.
    void ReleaseAndRemove();
    // Releases the lock and leaves the file.
    void Release();

private:
    int m_fd = -1;
    QString m_strPath;
};

class CRecoveryFiles
{
public:
    static constexpr int kLastNumber = 999;

    // The state folder: $XDG_STATE_HOME (else ~/.local/state) with
    // "Orvenna/Quorvel" appended.
    static QString DefaultFolder();
    // "QVRecov", zero or more decimal digits, ".pbn", in any case.
    static bool IsRecoveryFileName(const QString& name);
    static QString LockPathOf(const QString& recoveryFile) { return recoveryFile + QStringLiteral(".lock"); }

    // Tests work in a folder of their own and with fewer numbers.
    void SetFolder(const QString& folder) { m_strFolder = folder; }
    QString Folder() const { return m_strFolder.isEmpty() ? DefaultFolder() : m_strFolder; }
    void SetLastNumber(int last) { m_nLastNumber = last; }

    // Claims the lowest free number: its lock taken and an empty file made.
    // Returns the file's path; empty when the folder cannot be made or every
    // number is in use.
    QString Claim();
    // This session's claimed file, empty when none.
    QString ClaimedFile() const { return m_strClaimed; }
    // Gives the claim up: the lock file removed, the lock released. The copy
    // itself is the caller's.
    void ReleaseClaim();

    // The orphans in the folder, by path. Copies that running sessions hold
    // are left out; an empty orphan holds nothing to recover and is deleted.
    QStringList FindOrphans() const;
    // Deletes an orphan under its lock; false when a session holds it or it
    // could not be deleted.
    static bool DeleteOrphan(const QString& path);

    // Writes a copy's bytes, the pieces one after another, to the file on a
    // thread of its own, so that the user's typing never waits for the
    // disk: into a file beside it, synced,
    // then renamed over it, so that the copy is whole at every instant. One
    // write at a time; a write still waiting behind the running one is
    // stale once a newer one comes and is dropped (its done is not called).
    // done(written) runs on this thread from its event loop, or from
    // WaitForWrites.
    void WriteCopy(const QString& path, QByteArrayList pieces, std::function<void(bool)> done);
    // Waits for the writes handed over to end and runs their done calls.
    void WaitForWrites();
    // Each board's text in the last copy made, for the next copy to keep.
    CRecoveryTexts& Texts();
    // Tests: runs on the writing thread before each write.
    static void SetWriteHook(std::function<void()> hook);

    CRecoveryFiles();
    ~CRecoveryFiles();
    CRecoveryFiles(const CRecoveryFiles&) = delete;
    CRecoveryFiles& operator=(const CRecoveryFiles&) = delete;

private:
    QString m_strFolder;
    int m_nLastNumber = kLastNumber;
    QString m_strClaimed;
    CRecoveryLock m_claim;
    std::unique_ptr<CRecoveryWriter> m_pWriter;
    std::unique_ptr<CRecoveryTexts> m_pTexts;
};
