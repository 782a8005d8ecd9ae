#include "document/PrefetchedText.h"

#include "document/LoadText.h"
#include "document/QuorvelDoc.h"
#include "platform/FileAccess.h"

#include <QtCore/QFile>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// The digest of an open file's bytes, read from its start, and their count
// (negative when reading fails). The file is left at its start.
quint64 DigestOf(QFile& file, qint64& size)
{
    size = -1;
    if (file.isSequential() || !file.seek(0))
        return 0;
    // A small buffer: the bytes pass through the processor's cache, and
    // the buffer costs few page faults of fresh memory.
    constexpr qint64 kChunk = qint64(64) << 10;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    CFileTextPieces::CChecksum checksum;
    qint64 total = 0;
    for (;;) {
        const qint64 n = file.read(chunk.data(), kChunk);
        if (n < 0)
            return 0;
        if (n == 0)
            break;
        checksum.Add(QByteArrayView(chunk.constData(), n));
        total += n;
    }
    if (!file.seek(0))
        return 0;
    size = total;
    return checksum.Digest();
}

struct CPrefetch
{
    QString path;
    qsizetype pieceBytes = 0;
    std::thread worker;
    // Written by the worker, read once it has been joined.
    bool decoded = false;
    qint64 size = 0;
    quint64 digest = 0;
    QString text;
    int strayBytes = 0;

    void Decode()
    {
        try {
            QFile file;
            OpenRegularFileForReading(file, path);
            // The decode reads the bytes it decodes twice and refuses a file
            // written to in between; the digest of those bytes goes to the
            // open, which takes the text only for a file that still has them.
            text = DecodeKeptFileText(file, path, pieceBytes, strayBytes, &size, &digest);
            decoded = true;
        } catch (...) {
            // The open decodes the file itself and reports what goes wrong.
        }
    }
};

std::mutex s_mutex;
std::unique_ptr<CPrefetch> s_pPrefetch;
std::atomic<int> s_nTaken {0};

// The decode started, taken from where Start left it, once its worker is
// done.
std::unique_ptr<CPrefetch> Finish()
{
    std::unique_ptr<CPrefetch> prefetch;
    {
        const std::lock_guard lock(s_mutex);
        prefetch = std::move(s_pPrefetch);
    }
    if (prefetch && prefetch->worker.joinable())
        prefetch->worker.join();
    return prefetch;
}

} // namespace

void CPrefetchedText::Start(const QString& path, qsizetype pieceBytes)
{
    Drop();
    auto prefetch = std::make_unique<CPrefetch>();
    prefetch->path = path;
    prefetch->pieceBytes = pieceBytes;
    CPrefetch* running = prefetch.get();
    prefetch->worker = std::thread([running] { running->Decode(); });
    const std::lock_guard lock(s_mutex);
    s_pPrefetch = std::move(prefetch);
}

bool CPrefetchedText::Take(QFile& file, const QString& path, qsizetype pieceBytes, QString& text, int& strayBytes)
{
    {
        const std::lock_guard lock(s_mutex);
        if (!s_pPrefetch || s_pPrefetch->path != path)
            return false;
    }
    const std::unique_ptr<CPrefetch> prefetch = Finish();
    if (!prefetch || !prefetch->decoded || prefetch->pieceBytes != pieceBytes || file.size() != prefetch->size)
        return false;
    qint64 size = 0;
    if (DigestOf(file, size) != prefetch->digest || size != prefetch->size)
        return false;
    text = std::move(prefetch->text);
    strayBytes = prefetch->strayBytes;
    ++s_nTaken;
    return true;
}

void CPrefetchedText::Wait()
{
    CPrefetch* prefetch = nullptr;
    {
        const std::lock_guard lock(s_mutex);
        prefetch = s_pPrefetch.get();
    }
    // Only the thread that starts and takes decodes waits: nothing else
    // replaces the decode meanwhile.
    if (prefetch && prefetch->worker.joinable())
        prefetch->worker.join();
}

void CPrefetchedText::Drop()
{
    Finish();
}

bool CPrefetchedText::Pending()
{
    const std::lock_guard lock(s_mutex);
    return s_pPrefetch != nullptr;
}

int CPrefetchedText::Taken()
{
    return s_nTaken.load();
}
