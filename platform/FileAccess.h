#pragma once
// Reading files named by the user: file names as the system stores them, and
// whole-file reads that read their input once and never without bound.
//
// A Linux file name is bytes. Qt reads every name as UTF-8 and turns a byte
// that is not part of a valid sequence into U+FFFD, which names another file.
// Names here keep such a byte as the lone surrogate U+DC00 + byte (U+DC80 to
// U+DCFF, which valid UTF-8 never yields), so that the name goes back to the
// same bytes; OpenFileForReading opens it by those bytes.

#include "platform/Exceptions.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <optional>

// A name from the system (a command-line argument): valid UTF-8 reads as
// text, every other byte is kept as U+DC00 + byte.
QString DecodeFileName(QByteArrayView native);
// The bytes of a name made by DecodeFileName (or any text): kept bytes go back
// as they were, everything else is written as UTF-8.
QByteArray EncodeFileName(QStringView name);
// Whether a name holds kept bytes, which Qt's own file classes cannot open.
bool HasKeptBytes(QStringView name);

// Opens path for reading by its bytes. False on failure with errno set; a
// folder fails with EISDIR. A file opened this way has no QFile::fileName():
// callers name it with path.
bool OpenFileForReading(QFile& file, const QString& path);

// A name that is not a regular file (a pipe, a device, a socket): such a
// file may never end or make its reader wait for ever, so the desktop does
// not read it. Names the file.
class CNotRegularFileException : public CFileException
{
public:
    explicit CNotRegularFileException(const QString& fileName);
    QString GetErrorMessage() const override;
};

// Opens path for reading by its bytes when it names a regular file. The open
// itself never waits (a pipe without a writer, a device that blocks): a
// folder is CFileException (accessDenied, EISDIR), any other kind of file
// CNotRegularFileException, a failed open CFileException from its errno.
void OpenRegularFileForReading(QFile& file, const QString& path);

// What tells one state of a file on disk from another: its size, its
// modification time to the nanosecond, and its inode (an atomic save by
// another program gives the name a new one).
struct CFileStamp
{
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint64 inode = 0;
    quint64 device = 0;

    bool operator==(const CFileStamp&) const = default;
};

// The stamp of the file a name holds now; nothing when there is none.
std::optional<CFileStamp> FileStampOf(const QString& path);
// The stamp of an open file: the one its bytes were read from, whatever the
// name holds by now.
std::optional<CFileStamp> FileStampOf(const QFile& file);

// More than a whole-file read takes: names the file and the limit.
class CFileTooLargeException : public CFileException
{
public:
    CFileTooLargeException(const QString& fileName, qint64 limit);
    QString GetErrorMessage() const override;

    qint64 m_nLimit = 0;
};

// A file whose bytes were not the same when it was read a second time
// (written to while it was read): names the file.
class CFileChangedException : public CFileException
{
public:
    explicit CFileChangedException(const QString& fileName);
    QString GetErrorMessage() const override;
};

// Reads an open file to its end in one pass, whatever it is (a regular file,
// a pipe, a device): at most limit bytes, else CFileTooLargeException naming
// name; a read error is CFileException (hardIO) naming name. A regular file
// larger than limit fails before anything is read.
QByteArray ReadWholeFile(QFile& file, const QString& name, qint64 limit);

// Buffers of megabytes about to be written from their start to their end (a
// file's bytes, its decoded text). Their contents start on a 2 MB boundary
// and the system is asked for large pages over them, so that filling them
// takes one page fault for each 2 MB rather than for each 4 KB: a fresh 4 KB
// page costs microseconds, on a virtual machine tens of them. The last large
// page is taken whole only when it would be mostly used; what is not on a
// large page is paged as any other memory, and a buffer too small for one is
// an ordinary buffer. The system may decline the hint.
//   LargePageBytes: an empty byte array that holds capacity bytes without
//                   growing;
//   LargePageText:  a text of size characters, to be written over.
QByteArray LargePageBytes(qsizetype capacity);
QString LargePageText(qsizetype size);

// What a string or byte array holds from its start without growing. Its
// capacity() also counts any room before its start, as the buffers above
// have.
template <typename S>
qsizetype CapacityFromStart(S& s)
{
    return s.capacity() - s.data_ptr().freeSpaceAtBegin();
}
