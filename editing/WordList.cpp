/*
 * Keeps a list of words in memory and in a text file, and notices when another program changes
 * that file. A location must be set first; Load then starts a watcher thread on the folder and
 * reads the words, and Save writes them back. The thread touches none of the words: it queues the
 * change handler onto the user-interface thread. Load and Save record a stamp of the file, and
 * HasFileChanged compares it with the file on disk, which tells a foreign change from the list's
 * own write.
 */
#include "editing/WordList.h"

#include "model/FileCharset.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"
#include "platform/Reporter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr unsigned kEventWordList = 0x800003EE;
constexpr int kDocumentsFolderId = 5;

QString MonitorFailedText()
{
    return QStringLiteral("Spell check: Unable to monitor user wordlist file for changes");
}

// Starts listening to the folder: changes of the list's name (written,
// renamed over, created, deleted, touched). -1 when the folder cannot be
// watched.
int OpenFolderWatch(const QByteArray& folder)
{
    const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const unsigned mask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB;
    // The folder is watched, not the file, so the watch survives when the file is deleted or
    // replaced by a rename.
    if (fd >= 0 && inotify_add_watch(fd, folder.constData(), mask) < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Runs on the watcher thread until the stop descriptor becomes readable:
// each change of the list's name and each overflow of the change queue
// queues a call of the handler on the user-interface thread.
void WatchFolder(int stopFd, int fd, QByteArray name, std::function<void()> post)
{
    // The buffer is read through inotify_event pointers, so it needs that type's alignment.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd fds[2] = {{stopFd, POLLIN, 0}, {fd, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // The stop descriptor is tested before the changes are read, so a stop request wins over
        // changes still waiting.
        if (fds[0].revents)
            break;
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0) {
            // The descriptor does not block: with nothing to read after all, the loop goes back to
            // waiting.
            if (errno == EINTR || errno == EAGAIN)
                continue;
            ReportOnUiThread(MonitorFailedText(), MB_ICONWARNING);
            break;
        }
        // One read can return several events, and together they queue one call. A create and a
        // close after writing that arrive in the same read run the handler once.
        bool changed = false;
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // An overflow means that events were dropped and carries no file name, so the list's
            // file has to be taken as changed.
            if (event->mask & IN_Q_OVERFLOW)
                changed = true;
            else if (event->len > 0 && name == event->name)
                changed = true;
            // Records vary in length: the name follows the fixed part, and len counts its padding
            // too.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
        if (changed)
            post();
    }
    ::close(fd);
}

} // namespace

// Reads a whole regular file of at most maxSize bytes; a file of exactly that size is accepted.
// The outcome is in result, and bytes is empty unless that is READ_OK.
CRegularFile ReadRegularFile(const QString& path, qint64 maxSize)
{
    CRegularFile file;
    QFile handle;
    try {
        OpenRegularFileForReading(handle, path);
    } catch (const CNotRegularFileException&) {
        file.result = CRegularFile::READ_NOT_REGULAR;
        return file;
    } catch (const CFileException& e) {
        file.error = e.m_lOsError;
        if (file.error == EISDIR)
            file.result = CRegularFile::READ_NOT_REGULAR;     // a folder is no regular file either
        else if (file.error == ENOENT)
            file.result = CRegularFile::READ_MISSING;
        else
            file.result = file.error != 0 ? CRegularFile::READ_OPEN_FAILED : CRegularFile::READ_FAILED;
        return file;
    }
    const int fd = handle.handle();
    // The size and times come from the open descriptor, so they belong to the file being read even
    // if the path is replaced meanwhile.
    if (::fstat(fd, &file.info) != 0) {
        file.result = CRegularFile::READ_FAILED;
    } else if (file.info.st_size > maxSize) {
        file.result = CRegularFile::READ_TOO_LONG;
    } else {
        // The read stops at the size seen.
        file.bytes.resize(static_cast<qsizetype>(file.info.st_size));
        qsizetype done = 0;
        file.result = CRegularFile::READ_OK;
        while (done < file.bytes.size()) {
            const ssize_t count = ::read(fd, file.bytes.data() + done, static_cast<std::size_t>(file.bytes.size() - done));
            if (count < 0 && errno == EINTR)
                continue;
            // A count of zero means the file became shorter than the size seen, which is a
            // failure, not a short list.
            if (count <= 0) {
                file.result = CRegularFile::READ_FAILED;
                break;
            }
            done += count;
        }
    }
    if (file.result != CRegularFile::READ_OK)
        file.bytes.clear();
    return file;
}

// Shows the message at once when there is no application object or the caller is on its thread.
// From another thread it is queued with its own copy of the text, and the caller does not wait for
// it.
void ReportOnUiThread(const QString& text, unsigned type)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        CReporter::Current().MessageBox(text, type);
        return;
    }
    QMetaObject::invokeMethod(app, [text, type] { CReporter::Current().MessageBox(text, type); }, Qt::QueuedConnection);
}

// The leading slashes make Load skip this line, so the header does not become a word.
QString CWordList::HeaderLine()
{
    return QStringLiteral("// Quorvel spelling checker supplemental word list");
}

CWordList::CWordList() = default;

// The thread has to be joined before m_watcher is destroyed, since destroying a joinable
// std::thread ends the program.
CWordList::~CWordList()
{
    StopWatcher();
}

// Keeps the file name already set and rebuilds the path around the documents folder. On failure
// the location becomes empty, and Load and Save then return false.
bool CWordList::SetFolder(bool noUserInterface)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    int error = 0;
    if (folder.isEmpty())
        error = ENOENT;
    else if (!QDir().mkpath(folder))
        error = errno ? errno : EACCES;
    if (error) {
        if (!noUserInterface) {
            // The error is logged as eight hexadecimal digits: ENOENT, which is 2, gives
            // 0x00000002.
            CReporter::Current().LogEvent(EVENT_WARNING_TYPE, kEventWordList,
                                          {QStringLiteral("User Wordlist"), QString::number(kDocumentsFolderId),
                                           QStringLiteral("0x") + QString::number(static_cast<unsigned>(error), 16).toUpper().rightJustified(8, u'0')});
        }
        folder.clear();
    }
    SetLocation(folder, m_strFileName);
    return !folder.isEmpty();
}

void CWordList::SetLocation(const QString& folder, const QString& fileName)
{
    m_strFolder = folder;
    m_strFileName = fileName;
    // An empty folder must give an empty path, because Save tests the path while Load and
    // StartWatcher test the folder.
    m_strPath = folder.isEmpty() ? QString() : QDir(folder).filePath(fileName);
}

void CWordList::SetChangeHandler(std::function<void()> handler)
{
    // The handler sits in the shared CNotify and is looked up when a queued call runs, so a
    // watcher already running uses the new one. No lock guards it: set it on the user-interface
    // thread, where it is called.
    m_pNotify->handler = std::move(handler);
}

CWordList::CFileStamp CWordList::StampOf(const struct stat& info)
{
    CFileStamp stamp;
    stamp.exists = true;
    // Seconds and nanoseconds are joined into one number: 2 s and 5 ns give 2000000005.
    stamp.mtimeNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.size = info.st_size;
    // A file replaced by a rename has another inode, which shows the change even when size and
    // time agree.
    stamp.inode = info.st_ino;
    return stamp;
}

CWordList::CFileStamp CWordList::StampOfPath(const QString& path, bool* readable)
{
    struct stat info {};
    const bool ok = ::stat(QFile::encodeName(path).constData(), &info) == 0;
    if (readable)
        *readable = ok;
    return ok ? StampOf(info) : CFileStamp{};
}

void CWordList::StartWatcher()
{
    if (m_watcher.joinable() || m_strFolder.isEmpty())
        return;
    // The watch is set up here, so that no change after the load is missed
    // while the thread starts.
    const int watchFd = OpenFolderWatch(QFile::encodeName(m_strFolder));
    // The stop descriptor is made only when the watch exists, so a negative value below covers
    // both failures.
    m_nStopFd = watchFd >= 0 ? ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK) : -1;
    if (m_nStopFd < 0) {
        if (watchFd >= 0)
            ::close(watchFd);
        ReportOnUiThread(MonitorFailedText(), MB_ICONWARNING);
        return;
    }
    // The queued call holds a weak pointer: if the CNotify is gone by the time it runs, lock()
    // gives nothing and the call does nothing.
    std::weak_ptr<CNotify> notify = m_pNotify;
    auto post = [notify] {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(app, [notify] {
            if (std::shared_ptr<CNotify> target = notify.lock(); target && target->handler)
                target->handler();
        }, Qt::QueuedConnection);
    };
    // From here the thread owns watchFd and closes it when its loop ends; m_nStopFd stays with
    // this object.
    m_watcher = std::thread(WatchFolder, m_nStopFd, watchFd, QFile::encodeName(m_strFileName), std::move(post));
}

void CWordList::StopWatcher()
{
    if (m_nStopFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_nStopFd, &one, sizeof one);
    }
    // Join before closing: the thread still polls the stop descriptor until it has seen the write.
    if (m_watcher.joinable())
        m_watcher.join();
    if (m_nStopFd >= 0)
        ::close(m_nStopFd);
    m_nStopFd = -1;
}

// Replaces the words with those of the file. A missing file counts as an empty list and returns
// true. The failures return false with the list empty and m_stamp as it was.
bool CWordList::Load()
{
    m_words.clear();
    m_flags.clear();
    if (m_strFolder.isEmpty())
        return false;
    // Watching begins before the read, so a write that lands during the read still queues the
    // handler.
    StartWatcher();

    CRegularFile file = ReadRegularFile(m_strPath, kMaxFileSize);
    switch (file.result) {
    case CRegularFile::READ_OK:
        break;
    case CRegularFile::READ_MISSING:
        m_stamp = CFileStamp{};
        return true;
    case CRegularFile::READ_OPEN_FAILED:
        ReportOnUiThread(CFileException::FromErrno(file.error, m_strPath).GetErrorMessage(), MB_ICONERROR);
        return false;
    case CRegularFile::READ_NOT_REGULAR:
        ReportOnUiThread(QStringLiteral("%1: User word list file is not a regular file").arg(m_strPath), MB_ICONWARNING);
        return false;
    case CRegularFile::READ_TOO_LONG:
        ReportOnUiThread(QStringLiteral("%1: User word list file too long").arg(m_strPath), MB_ICONWARNING);
        return false;
    case CRegularFile::READ_FAILED:
        ReportOnUiThread(QStringLiteral("%1: User word list file read error").arg(m_strPath), MB_ICONWARNING);
        return false;
    }
    const QByteArray& bytes = file.bytes;
    const struct stat& info = file.info;

    // A byte-order mark means UTF-8; so does unlabelled text that is valid
    // UTF-8 (what editors write today); anything else is Windows-1252. An
    // empty file, or one with the mark alone, is an empty list.
    QString text;
    bool nonAscii = false;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        const QByteArrayView rest = QByteArrayView(bytes).sliced(3);
        // The mark promises UTF-8, so invalid bytes after it are an error here and do not fall
        // back to Windows-1252.
        if (!IsValidUtf8(rest, nonAscii)) {
            ReportOnUiThread(QStringLiteral("%1: User word list file encoding error").arg(m_strPath), MB_ICONWARNING);
            return false;
        }
        text = QString::fromUtf8(rest);
    } else if (IsValidUtf8(bytes, nonAscii)) {
        text = QString::fromUtf8(bytes);
    } else {
        text = DecodeCp1252(bytes);
    }
    // A mark left in front would keep the first line from matching the comment test below.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    // Splitting at the line feed leaves the carriage return for trimmed() to remove: "//
    // note\r\nabc \r\n" yields the single word "abc". The slashes are tested before trimming, so
    // they count only at the very start of a line.
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.startsWith(u"//"))
            continue;
        const QStringView word = line.trimmed();
        if (!word.isEmpty())
            AddWord(word.toString());
    }
    m_stamp = StampOf(info);
    return true;
}

bool CWordList::Save()
{
    if (m_strPath.isEmpty())
        return false;
    QString text;
    // The mark sends the next Load down its UTF-8 branch, whatever letters the words hold.
    text += QChar(0xFEFF);
    text += HeaderLine();
    text += u"\r\n";
    for (const QString& word : m_words) {
        text += word;
        text += u"\r\n";
    }
    const QByteArray bytes = text.toUtf8();

    // QSaveFile writes to a temporary file and replaces the real one at commit, so a failed save
    // leaves the old list in place.
    QSaveFile file(m_strPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        QString error = file.errorString();
        if (error.isEmpty())
            error = QStringLiteral("No error message is available.");
        ReportOnUiThread(QStringLiteral("%1: %2").arg(m_strPath, error), MB_OK);
        return false;
    }
    // The watcher's notice of this very write then finds nothing changed.
    m_stamp = StampOfPath(m_strPath);
    return true;
}

// m_words and m_flags run in parallel, one flag per word at the same index. Duplicates are not
// checked for.
void CWordList::AddWord(const QString& word)
{
    m_words.append(word);
    m_flags.push_back(0);
}

// Compares exactly, including case, and returns the index of the first match or -1.
int CWordList::Find(QStringView word) const
{
    for (qsizetype i = 0; i < m_words.size(); ++i) {
        if (m_words[i] == word)
            return static_cast<int>(i);
    }
    return -1;
}

bool CWordList::Remove(QStringView word)
{
    const int index = Find(word);
    if (index < 0)
        return false;
    // Removes the first match from both lists to keep their indexes aligned; a word added twice is
    // still found once afterwards. The file changes only at the next Save.
    m_words.removeAt(index);
    m_flags.erase(m_flags.begin() + index);
    return true;
}

bool CWordList::HasFileChanged() const
{
    bool readable = false;
    const CFileStamp now = StampOfPath(m_strPath, &readable);
    // Without a stamp from disk, the file counts as changed only if it existed when last recorded:
    // deleted since then gives true, missing both times gives false.
    if (!readable)
        return m_stamp.exists;
    return !(now == m_stamp);
}
