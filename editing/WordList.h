#pragma once
// The user's own list of correct words: QVWordList.txt in the documents
// folder, a UTF-8 text file (with a byte-order mark and a header line) that
// any text editor can change. The spelling checker owns one, merges its words
// into the dictionary and saves it when the user adds or removes a word. A
// watcher thread notices changes made from outside and tells the owner on the
// user-interface thread, which reloads the list and checks the page again.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QStringView>

#include <QtCore/QByteArray>

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <sys/stat.h>

// A message from any thread, shown on the user-interface thread (a dialog
// shown off it would crash): queued there when called from another thread.
void ReportOnUiThread(const QString& text, unsigned type);

// A file read whole, refused unless it is a regular file of at most a given
// size: it is opened as OpenRegularFileForReading opens it (without blocking:
// a FIFO or a device opened for reading would hold the thread for ever),
// then read. A folder, like any other kind of file, is READ_NOT_REGULAR.
struct CRegularFile
{
    enum EResult { READ_OK, READ_MISSING, READ_OPEN_FAILED, READ_NOT_REGULAR, READ_TOO_LONG, READ_FAILED };
    EResult result = READ_FAILED;
    int error = 0;          // errno of a failed open
    struct stat info {};    // the file's status when it was opened
    QByteArray bytes;
};
CRegularFile ReadRegularFile(const QString& path, qint64 maxSize);

class CWordList
{
public:
    // The header line the file starts with.
    static QString HeaderLine();
    static constexpr const char16_t* kFileName = u"QVWordList.txt";
    // Lists longer than this are refused as not being word lists.
    static constexpr qint64 kMaxFileSize = 64ll * 1024 * 1024;

    CWordList();
    // Stops the watcher and waits for it.
    ~CWordList();
    CWordList(const CWordList&) = delete;
    CWordList& operator=(const CWordList&) = delete;

    // The folder becomes the user's documents folder, made when missing.
    // Without one the folder is empty and, unless noUserInterface, a warning
    // goes to the event log.
    bool SetFolder(bool noUserInterface);
    // The folder and file name given (the full path is made of them).
    void SetLocation(const QString& folder, const QString& fileName = QString::fromUtf16(kFileName));
    const QString& GetPath() const { return m_strPath; }
    const QString& GetFolder() const { return m_strFolder; }

    // Reads the file: a missing one is an empty list. The first load with a
    // folder starts the watcher. False (with a message) when it cannot be
    // read; the words are then empty.
    bool Load();
    // Writes the list as a whole, replacing the file only when all of it was
    // written. False (with a message) on failure, the file as it was.
    bool Save();

    void AddWord(const QString& word);
    // The index of an exactly equal word, -1 when none.
    int Find(QStringView word) const;
    // Removes the first exactly equal word; false when there is none.
    bool Remove(QStringView word);
    // Whether the file differs from what was last read or written: its
    // modification time (nanoseconds), size or inode changed, or it is gone
    // although it existed then.
    bool HasFileChanged() const;

    // Called on the user-interface thread when the watcher sees the file
    // change (also for the program's own saves, which HasFileChanged then
    // tells apart). Set before the first load.
    void SetChangeHandler(std::function<void()> handler);

    QStringList m_words;                // in file order, then in order of addition
    std::vector<std::uint8_t> m_flags;  // per word: 1 also in the main dictionary

private:
    struct CFileStamp
    {
        bool exists = false;
        std::int64_t mtimeNs = 0;
        std::int64_t size = 0;
        std::uint64_t inode = 0;
        bool operator==(const CFileStamp&) const = default;
    };
    static CFileStamp StampOf(const struct stat& info);
    static CFileStamp StampOfPath(const QString& path, bool* readable = nullptr);
    void StartWatcher();
    void StopWatcher();

    QString m_strFolder;
    QString m_strFileName = QString::fromUtf16(kFileName);
    QString m_strPath;
    CFileStamp m_stamp;

    // The watcher: its thread, the eventfd that stops it, and the handler it
    // reaches through a weak reference, so that a notification still queued
    // when the list goes is dropped.
    struct CNotify
    {
        std::function<void()> handler;
    };
    std::shared_ptr<CNotify> m_pNotify = std::make_shared<CNotify>();
    std::thread m_watcher;
    int m_nStopFd = -1;
};
