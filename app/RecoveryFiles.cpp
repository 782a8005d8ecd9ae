/*
 * Claims a numbered recovery file for the running session, finds copies whose session is gone, and
 * writes new copies on a background thread. Ownership rests on flock: a session keeps the lock for
 * its copy until it gives the claim up or its process ends, so a copy whose lock can be taken has
 * no live owner. WriteCopy passes the text to a writer with a single pending slot. Its done calls
 * come back through the event loop of the thread that first called WriteCopy, or inside
 * WaitForWrites.
 */
#include "app/RecoveryFiles.h"

#include "document/PBNWriter.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QSaveFile>
#include <QtCore/QSet>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Attempts at a lock file that is removed and made again while we lock it.
constexpr int kLockAttempts = 8;

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// A signal can interrupt open before it finishes; only that failure is retried, and any other
// returns -1 with errno set.
int OpenNoInterrupt(const QByteArray& path, int flags, mode_t mode)
{
    int fd;
    do {
        fd = ::open(path.constData(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

// ---- CRecoveryLock ----

CRecoveryLock::~CRecoveryLock()
{
    Release();
}

CRecoveryLock::CRecoveryLock(CRecoveryLock&& other) noexcept : m_fd(other.m_fd), m_strPath(std::move(other.m_strPath))
{
    // Only one object may own the descriptor: were it left here, the destructor of the moved-from
    // lock would close it and drop the new owner's lock.
    other.m_fd = -1;
}

CRecoveryLock& CRecoveryLock::operator=(CRecoveryLock&& other) noexcept
{
    if (this != &other) {
        Release();
        m_fd = other.m_fd;
        m_strPath = std::move(other.m_strPath);
        other.m_fd = -1;
    }
    return *this;
}

// Takes the lock without waiting, and returns false when another holder has it or the file can't
// be opened. A lock this object already held is given up first, even if the new one then fails.
bool CRecoveryLock::TryLock(const QString& lockPath)
{
    Release();
    const QByteArray path = Native(lockPath);
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        // O_CLOEXEC matters beyond tidiness: a flock lasts while any copy of the descriptor is
        // open, so a program started from here could otherwise keep the lock after this session
        // ends.
        const int fd = OpenNoInterrupt(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return false;
        int locked;
        do {
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            ::close(fd);
            return false;
        }
        // The holder before us may have removed the file between our open
        // and our lock: a lock on a file no longer linked guards nothing.
        struct stat held{};
        struct stat linked{};
        if (::fstat(fd, &held) == 0 && ::lstat(path.constData(), &linked) == 0 && held.st_dev == linked.st_dev
            && held.st_ino == linked.st_ino) {
            m_fd = fd;
            m_strPath = lockPath;
            return true;
        }
        ::close(fd);
    }
    return false;
}

// The name is removed while the lock is still held. Unlinking after the release could remove a
// file that another session has just locked, and a third could then make and lock a new one under
// the same name.
void CRecoveryLock::ReleaseAndRemove()
{
    if (m_fd < 0)
        return;
    ::unlink(Native(m_strPath).constData());
    Release();
}

// Closing the descriptor drops the flock; the lock file itself stays on the disk.
void CRecoveryLock::Release()
{
    if (m_fd < 0)
        return;
    ::close(m_fd);
    m_fd = -1;
    m_strPath.clear();
}

// ---- CRecoveryFiles ----

QString CRecoveryFiles::DefaultFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // The base directory specification ignores a relative path.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/Orvenna/Quorvel");
}

// Only digits may stand between prefix and suffix, and case is ignored: "qvrecov12.PBN" passes,
// "QVRecov1a.pbn" doesn't. No digits at all is accepted too, so "QVRecov.pbn" passes.
bool CRecoveryFiles::IsRecoveryFileName(const QString& name)
{
    static const QString prefix = QStringLiteral("QVRecov");
    static const QString suffix = QStringLiteral(".pbn");
    if (name.size() < prefix.size() + suffix.size() || !name.startsWith(prefix, Qt::CaseInsensitive)
        || !name.endsWith(suffix, Qt::CaseInsensitive))
        return false;
    for (qsizetype i = prefix.size(); i < name.size() - suffix.size(); ++i) {
        if (name[i] < u'0' || name[i] > u'9')
            return false;
    }
    return true;
}

// Walks the numbers from 1 to m_nLastNumber and takes the first whose lock is free and whose file
// doesn't exist. A repeated call returns the same path. An empty string means that the folder
// couldn't be made or no number was left.
QString CRecoveryFiles::Claim()
{
    if (!m_strClaimed.isEmpty())
        return m_strClaimed;
    const QString folder = Folder();
    if (!QDir().mkpath(folder))
        return QString();
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Names in the folder, compared without case: a copy written elsewhere
    // under another case still takes its number.
    QSet<QString> present;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        present.insert(name.toLower());
    for (int n = 1; n <= m_nLastNumber; ++n) {
        const QString name = QStringLiteral("QVRecov%1.pbn").arg(n);
        const QString path = folder + QLatin1Char('/') + name;
        CRecoveryLock lock;
        if (!lock.TryLock(LockPathOf(path)))
            continue;
        if (present.contains(name.toLower()) || QFileInfo::exists(path)) {
            // Someone's copy, left behind: it stays for the orphan search.
            lock.Release();
            continue;
        }
        // The empty file reserves the name, and O_EXCL makes this step fail if the file appeared
        // since the check above. Should the session end before its first copy, FindOrphans finds
        // zero bytes and deletes it.
        const int fd = OpenNoInterrupt(Native(path), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            lock.ReleaseAndRemove();
            continue;
        }
        ::close(fd);
        m_claim = std::move(lock);
        m_strClaimed = path;
        return path;
    }
    return QString();
}

void CRecoveryFiles::ReleaseClaim()
{
    m_claim.ReleaseAndRemove();
    m_strClaimed.clear();
}

// Returns the copies with content that no running session holds, in name order, and deletes empty
// ones on the way. The locks aren't kept for the caller, which is why DeleteOrphan has to take the
// lock again.
QStringList CRecoveryFiles::FindOrphans() const
{
    QStringList orphans;
    const QString folder = Folder();
    QDir dir(folder);
    if (!dir.exists())
        return orphans;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (!IsRecoveryFileName(name))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        // Only regular files: a link would lead reading and deleting elsewhere.
        const QFileInfo info(path);
        if (info.isSymLink() || !info.isFile())
            continue;
        if (path == m_strClaimed)
            continue;
        CRecoveryLock lock;
        if (!lock.TryLock(LockPathOf(path)))
            continue;   // a running session holds it
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const qint64 size = file.size();
            file.close();
            if (size == 0)
                QFile::remove(path);
            else
                orphans.append(path);
        }
        lock.ReleaseAndRemove();
    }
    return orphans;
}

// Returns false without touching the file if another process holds its lock, for instance because
// it is looking at the same orphan.
bool CRecoveryFiles::DeleteOrphan(const QString& path)
{
    CRecoveryLock lock;
    if (!lock.TryLock(LockPathOf(path)))
        return false;
    const bool removed = QFile::remove(path);
    lock.ReleaseAndRemove();
    return removed;
}

// ---- Writing the copies ----

namespace {

std::function<void()>& WriteHook()
{
    static std::function<void()> hook;
    return hook;
}

} // namespace

// One thread, started by the first Submit, with one waiting job at most. The mutex guards
// m_pending, m_results and both flags; the disk work and the done calls run outside it.
class CRecoveryWriter
{
public:
    CRecoveryWriter() : m_context(std::make_unique<QObject>()) {}
    // A write under way is finished and joined, but a job still waiting is dropped and outstanding
    // done calls are not made. Call Wait first when the last copy matters.
    ~CRecoveryWriter()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_bStop = true;
            m_pending.reset();
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    // The done call of a replaced job is never made, so a caller can't count on one call for each
    // Submit.
    void Submit(const QString& path, QByteArrayList pieces, std::function<void(bool)> done)
    {
        {
            const std::lock_guard lock(m_mutex);
            // A write not started yet is stale now: the newer one takes its place.
            m_pending = std::make_unique<CJob>(CJob{path, std::move(pieces), std::move(done)});
            if (!m_thread.joinable())
                m_thread = std::thread([this] { Run(); });
        }
        m_wake.notify_all();
    }

    // Returns once nothing is pending or being written, and makes the done calls itself before
    // returning. SaveRecoveryFile relies on this: its forced save passes a callback that refers to
    // a local variable.
    void Wait()
    {
        {
            std::unique_lock lock(m_mutex);
            m_idle.wait(lock, [this] { return !m_pending && !m_bWriting; });
        }
        Deliver();
    }

private:
    struct CJob
    {
        QString path;
        QByteArrayList pieces;
        std::function<void(bool)> done;
    };
    struct CResult
    {
        std::function<void(bool)> done;
        bool written = false;
    };

    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_bStop || m_pending; });
            if (m_bStop)
                return;
            std::unique_ptr<CJob> job = std::move(m_pending);
            // Set under the same lock that empties m_pending, so that Wait can't see an idle
            // writer between the two.
            m_bWriting = true;
            lock.unlock();
            if (const std::function<void()>& hook = WriteHook())
                hook();
            const bool written = Write(job->path, job->pieces);
            // The pieces are let go here, off the owner's thread.
            job->pieces.clear();
            lock.lock();
            // The result is stored before m_bWriting is cleared, so a Wait that wakes up finds it
            // to deliver.
            m_results.push_back(CResult{std::move(job->done), written});
            m_bWriting = false;
            m_idle.notify_all();
            // The done calls run on the owner's thread.
            QMetaObject::invokeMethod(m_context.get(), [this] { Deliver(); }, Qt::QueuedConnection);
        }
    }

    // QSaveFile writes beside the file, syncs what it wrote to the disk and
    // renames it over the file only when all of it is there.
    static bool Write(const QString& path, const QByteArrayList& pieces)
    {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // With no pieces the commit leaves an empty file, which is how a pristine document is
        // saved: FindOrphans later deletes it instead of offering it.
        for (const QByteArray& piece : pieces) {
            if (file.write(piece) != piece.size()) {
                file.cancelWriting();
                return false;
            }
        }
        return file.commit();
    }

    // The results are swapped out under the lock and called without it, so a done call may submit
    // again without a deadlock. If Wait has already delivered them, the queued call finds an empty
    // list and does nothing.
    void Deliver()
    {
        std::vector<CResult> results;
        {
            const std::lock_guard lock(m_mutex);
            results.swap(m_results);
        }
        for (CResult& result : results) {
            if (result.done)
                result.done(result.written);
        }
    }

    std::unique_ptr<QObject> m_context;     // the queued done calls end with it
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::unique_ptr<CJob> m_pending;
    std::vector<CResult> m_results;
    bool m_bWriting = false;
    bool m_bStop = false;
    std::thread m_thread;
};

CRecoveryFiles::CRecoveryFiles() = default;

CRecoveryFiles::~CRecoveryFiles() = default;

void CRecoveryFiles::WriteCopy(const QString& path, QByteArrayList pieces, std::function<void(bool)> done)
{
    if (!m_pWriter)
        m_pWriter = std::make_unique<CRecoveryWriter>();
    m_pWriter->Submit(path, std::move(pieces), std::move(done));
}

void CRecoveryFiles::WaitForWrites()
{
    if (m_pWriter)
        m_pWriter->Wait();
}

CRecoveryTexts& CRecoveryFiles::Texts()
{
    if (!m_pTexts)
        m_pTexts = std::make_unique<CRecoveryTexts>();
    return *m_pTexts;
}

// The writing thread reads the hook without a lock, so it may be changed only while no write is
// pending or running.
void CRecoveryFiles::SetWriteHook(std::function<void()> hook)
{
    WriteHook() = std::move(hook);
}
