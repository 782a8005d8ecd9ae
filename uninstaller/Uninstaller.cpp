#include "uninstaller/Uninstaller.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSet>
#include <QtCore/QStandardPaths>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>
#include <cerrno>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kProgramName[] = "quorvel";
// A manifest lists a few hundred files; anything far larger is not ours.
constexpr qint64 kMaxManifestBytes = 16 * 1024 * 1024;

QString ReadLink(const QString& path)
{
    QByteArray buffer(4096, Qt::Uninitialized);
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer.data(), std::size_t(buffer.size()));
    if (length <= 0 || length >= buffer.size())
        return QString();
    return QFile::decodeName(buffer.left(length));
}

// Whether the process under base has ended or is ending: gone, a zombie, or
// marked exiting (flag 0x4 in the ninth field of its stat line).
bool HasEnded(const QString& base)
{
    QFile stat(base + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return !QFileInfo::exists(base);
    const QByteArray line = stat.read(4096);
    // The name in parentheses may hold spaces; the fields follow the last ')'.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    if (!fields.isEmpty() && (fields[0] == "Z" || fields[0] == "X"))
        return true;
    constexpr unsigned long long kExiting = 0x4;
    bool ok = false;
    const unsigned long long flags = fields.size() > 6 ? fields[6].toULongLong(&ok) : 0;
    return ok && (flags & kExiting);
}

// Closes a descriptor when it goes out of scope.
struct CFd
{
    int fd = -1;
    explicit CFd(int value) : fd(value) {}
    ~CFd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
};

} // namespace

QString GetErrorText(long long code)
{
    if (code > 0 && code <= 0xFFFF) {
        // strerror names every errno value; others come back as "Unknown error".
        const char* text = std::strerror(int(code));
        if (text && std::strncmp(text, "Unknown error", 13) != 0)
            return QString::fromLocal8Bit(text);
    } else if (code == 0) {
        return QString::fromLocal8Bit(std::strerror(0));
    }
    if (code > 0xFFFF || code < 0)
        return QStringLiteral("Error number 0x") + QString::number(quint32(code), 16).rightJustified(8, QLatin1Char('0')).toUpper();
    return QStringLiteral("Error number %1").arg(code);
}

int ExitStatusOf(int result)
{
    return result >= 0 && result <= 255 ? result : 1;
}

QString RunningInstancesQuestion(unsigned count)
{
    return QStringLiteral(
               "%1 instance%2 of Quorvel %3 active.\r\n\r\n\r\nPress Cancel to cancel this uninstall.\r\n\r\n"
               "Press Try Again to check again for active instances of Quorvel.\r\n\r\nPress Continue to perform "
               "the uninstall now. (A restart will likely be required to complete the uninstall).")
        .arg(count)
        .arg(count == 1 ? QString() : QStringLiteral("s"))
        .arg(count == 1 ? QStringLiteral("is") : QStringLiteral("are"));
}

int CountRunningInstances(const QString& programPath, const QString& procRoot)
{
    const QString self = QString::number(::getpid());
    int count = 0;
    const QStringList pids = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        const QString base = procRoot + QLatin1Char('/') + pid;
        if (HasEnded(base))
            continue;
        QString image = programPath.isEmpty() ? QString() : ReadLink(base + QStringLiteral("/exe"));
        if (!image.isEmpty()) {
            // A program file replaced or removed while it runs shows so.
            static const QString kDeleted = QStringLiteral(" (deleted)");
            if (image.endsWith(kDeleted))
                image.chop(kDeleted.size());
            if (image == programPath)
                ++count;
            continue;
        }
        // Another user's process hides its program link; its name shows. A
        // process that is exiting has lost its link too: the kernel marks it
        // exiting before it drops the link, so a second look tells them apart.
        if (HasEnded(base))
            continue;
        QFile comm(base + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == kProgramName)
            ++count;
    }
    return count;
}

CUninstaller::CUninstaller(QString prefix) : m_strPrefix(QDir::cleanPath(std::move(prefix)))
{
    runTool = [](const QString& program, const QStringList& args) {
        // The cache tools write only below the folder given; 30 s is plenty.
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.start(program, args);
        if (process.waitForStarted() && !process.waitForFinished(30000))
            process.kill();
        process.waitForFinished(1000);
    };
}

QString CUninstaller::ManifestPath() const
{
    return m_strPrefix + QLatin1Char('/') + QLatin1String(kManifestRelativePath);
}

bool CUninstaller::ReadManifest(QStringList& entries, int* error) const
{
    entries.clear();
    // Opened directly for the errno value the completion message shows.
    const int fd = ::open(QFile::encodeName(ManifestPath()).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = EIO;
        return false;
    }
    const QByteArray bytes = file.read(kMaxManifestBytes + 1);
    if (bytes.size() > kMaxManifestBytes) {
        *error = EFBIG;
        return false;
    }
    for (const QByteArray& line : bytes.split('\n')) {
        const QByteArray entry = line.endsWith('\r') ? line.chopped(1) : line;
        if (!entry.isEmpty())
            entries.append(QFile::decodeName(entry));
    }
    return true;
}

QString CUninstaller::ProgramPathOf(const QStringList& entries) const
{
    for (const QString& entry : entries) {
        const QFileInfo info(entry);
        if (info.fileName() == QLatin1String(kProgramName) && info.dir().dirName() == QLatin1String("bin"))
            return entry;
    }
    return QString();
}

bool CUninstaller::CheckEntries(const QStringList& entries, QString* bad) const
{
    const QString below = m_strPrefix == QLatin1String("/") ? m_strPrefix : m_strPrefix + QLatin1Char('/');
    for (const QString& entry : entries) {
        // cleanPath resolves "." and ".." and double slashes: an entry that
        // changes under it is not in its simplest form.
        const bool plain = entry.startsWith(QLatin1Char('/')) && QDir::cleanPath(entry) == entry
            && !entry.contains(QLatin1String("/../")) && !entry.endsWith(QLatin1String("/.."));
        if (!plain || !entry.startsWith(below) || entry.size() <= below.size()) {
            *bad = entry;
            return false;
        }
    }
    return true;
}

int CUninstaller::RemoveEntry(const QString& path) const
{
    // Walk from the prefix down, refusing a link anywhere on the way, so
    // that a folder replaced by a link never leads outside the prefix.
    const QStringList parts = path.mid(m_strPrefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return EINVAL;
    auto dir = std::make_unique<CFd>(::open(QFile::encodeName(m_strPrefix).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir->fd < 0)
        return errno;
    for (int i = 0; i + 1 < parts.size(); ++i) {
        const int next = ::openat(dir->fd, QFile::encodeName(parts[i]).constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
            return errno == ENOENT ? 0 : errno;
        dir = std::make_unique<CFd>(next);
    }
    const QByteArray name = QFile::encodeName(parts.back());
    struct stat st{};
    if (::fstatat(dir->fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
        return EPERM;
    if (::unlinkat(dir->fd, name.constData(), 0) != 0)
        return errno == ENOENT ? 0 : errno;
    return 0;
}

void CUninstaller::RemoveEmptyFolders(const QStringList& removed) const
{
    // Our folders are those with a part named after the program below the
    // prefix (share/quorvel/help, libexec/quorvel); shared ones such as
    // share/applications stay even when empty.
    // Each folder is looked at once: the walk up from a file stops at the
    // first folder already seen, whose parents were seen with it, so the
    // work grows with the number of files, not with its square.
    QStringList folders;
    QSet<QString> seen;
    for (const QString& path : removed) {
        for (QString folder = QFileInfo(path).path(); folder.size() > m_strPrefix.size() + 1;
             folder = QFileInfo(folder).path()) {
            if (seen.contains(folder))
                break;
            seen.insert(folder);
            const QStringList parts = folder.mid(m_strPrefix.size() + 1).split(QLatin1Char('/'));
            const bool ours = std::any_of(parts.begin(), parts.end(), [](const QString& part) {
                return part.startsWith(QLatin1String(kProgramName));
            });
            if (ours)
                folders.append(folder);
        }
    }
    // Deepest first, so that a parent is empty once its children went.
    std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) {
        return a.count(QLatin1Char('/')) > b.count(QLatin1Char('/'));
    });
    for (const QString& folder : folders) {
        struct stat st{};
        // A link is not a folder of ours: rmdir would not follow it, but
        // lstat makes sure it is not even tried.
        if (::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            ::rmdir(QFile::encodeName(folder).constData());
    }
}

int CUninstaller::Remove(const QStringList& entries, QString* failed)
{
    const QString manifest = ManifestPath();
    int result = 0;
    QStringList removed;
    for (const QString& entry : entries) {
        if (entry == manifest)
            continue;
        const int error = RemoveEntry(entry);
        if (error == 0) {
            removed.append(entry);
        } else if (result == 0) {
            result = error;
            *failed = entry;
        }
    }
    // The manifest goes last, and only when everything else went: a run that
    // failed can be run again.
    if (result == 0) {
        result = RemoveEntry(manifest);
        if (result == 0)
            removed.append(manifest);
        else
            *failed = manifest;
    }
    RemoveEmptyFolders(removed);
    return result;
}

void CUninstaller::RefreshCaches()
{
    const QString share = m_strPrefix + QStringLiteral("/share");
    // The icon theme's cache is rebuilt only where the install made one
    // (the tool would make one where there was none); it is quiet, takes a
    // theme folder without an index, and rewrites the cache even when the
    // folder looks unchanged.
    const struct {
        const char* tool;
        const char* folder;
        const char* needs;  // a file the folder must hold, or null
        QStringList options;
    } caches[] = {
        {"update-mime-database", "mime", nullptr, {}},
        {"update-desktop-database", "applications", nullptr, {}},
        {"gtk-update-icon-cache", "icons/hicolor", "icon-theme.cache",
         {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("-f")}},
    };
    for (const auto& cache : caches) {
        const QString folder = share + QLatin1Char('/') + QLatin1String(cache.folder);
        const QString tool = QStandardPaths::findExecutable(QLatin1String(cache.tool));
        if (tool.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        if (cache.needs && !QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(cache.needs)))
            continue;
        runTool(tool, cache.options + QStringList{folder});
    }
}

int CUninstaller::Run()
{
    int result = 0;
    QString failed;
    QStringList entries;
    if (!ReadManifest(entries, &result)) {
        failed = ManifestPath();
    } else if (!CheckEntries(entries, &failed)) {
        // A manifest that names anything outside the prefix is not one an
        // install wrote: nothing is removed.
        result = EINVAL;
    } else {
        const QString program = ProgramPathOf(entries);
        QElapsedTimer clock;
        clock.start();
        while (const int count = CountRunningInstances(program, m_procRoot)) {
            if (clock.elapsed() < m_nQuietWaitMs) {
                std::this_thread::sleep_for(std::chrono::milliseconds(m_nPollMs));
                continue;
            }
            const int answer = ask ? ask(RunningInstancesQuestion(unsigned(count))) : UNINSTALL_CANCEL;
            if (answer == UNINSTALL_CONTINUE)
                break;
            if (answer != UNINSTALL_TRY_AGAIN)
                return -1;
        }
        result = Remove(entries, &failed);
        RefreshCaches();
    }
    QString text = QStringLiteral("Uninstall completion code %1: %2\r\n").arg(result).arg(GetErrorText(result));
    if (result != 0 && !failed.isEmpty())
        text += failed + QStringLiteral("\r\n");
    if (tell)
        tell(text);
    return result;
}
