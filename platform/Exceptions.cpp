/*
 * Turns failure causes into exceptions, and exceptions into sentences for the user. The Throw
 * functions and FromErrno store a cause and a file name, and the sentence is built only when
 * GetErrorMessage is called. Both what() and ExceptionText go through that virtual method, so a
 * derived class changes its text everywhere by overriding it alone.
 */
#include "platform/Exceptions.h"

#include <new>
#include <cerrno>
#include <cstring>

CException::~CException() = default;

QString CException::GetErrorMessage() const
{
    return QStringLiteral("An unknown error has occurred.");
}

const char* CException::what() const noexcept
{
    try {
        // The caller gets a bare pointer, so the text has to live in the object. The pointer holds
        // until the next what() call on this object or its destruction.
        m_what = GetErrorMessage().toStdString();
    } catch (...) {
        // Building the text can itself run out of memory, and an exception leaving a noexcept
        // function ends the program. A literal needs no allocation.
        return "exception";
    }
    return m_what.c_str();
}

CFileException::CFileException(int cause, int osError, const QString& fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
{
}

int CFileException::CauseFromErrno(int err)
{
    // Several errno values fold into one cause: EROFS and EISDIR both become accessDenied. Code
    // that must tell them apart needs the raw number.
    switch (err) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return accessDenied;
    case EBUSY:
    case ETXTBSY: return sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    case EIO: return hardIO;
    case ESPIPE: return badSeek;
    case EEXIST: return accessDenied;
    default: return genericException;
    }
}

CFileException CFileException::FromErrno(int err, const QString& fileName)
{
    // The raw errno is stored beside the cause, so the message can still add the system's own,
    // more exact wording.
    return CFileException(CauseFromErrno(err), err, fileName);
}

QString CFileException::GetErrorMessage() const
{
    const QString name = m_strFileName.isEmpty() ? QStringLiteral("an unnamed file") : m_strFileName;
    // Causes without a case, such as none and removeCurrentDir, take the default sentence. Each
    // template holds one %1 for the name.
    QString text;
    switch (m_cause) {
    case fileNotFound: text = QStringLiteral("%1 was not found."); break;
    case badPath: text = QStringLiteral("%1 contains an invalid path."); break;
    case tooManyOpenFiles: text = QStringLiteral("%1 could not be opened because there are too many open files."); break;
    case accessDenied: text = QStringLiteral("Access to %1 was denied."); break;
    case invalidFile: text = QStringLiteral("An unsupported operation was attempted on %1."); break;
    case directoryFull: text = QStringLiteral("%1 could not be created because the directory is full."); break;
    case badSeek: text = QStringLiteral("An error occurred while seeking in %1."); break;
    case hardIO: text = QStringLiteral("A hardware I/O error was reported while accessing %1."); break;
    case sharingViolation: text = QStringLiteral("A sharing violation occurred while accessing %1."); break;
    case lockViolation: text = QStringLiteral("A locking violation occurred while accessing %1."); break;
    case diskFull: text = QStringLiteral("The disk is full while accessing %1."); break;
    case endOfFile: text = QStringLiteral("An attempt was made to access %1 past its end."); break;
    default: text = QStringLiteral("An unexpected error occurred while accessing %1."); break;
    }
    // The name goes in before the system text is appended, so a percent sign in that text is never
    // read as a placeholder.
    text = text.arg(name);
    // An osError of 0 adds nothing. With ENOENT the result is the "was not found." sentence
    // followed by the strerror text and a full stop. That text comes in the locale's encoding,
    // hence fromLocal8Bit.
    if (m_lOsError > 0)
        text += QLatin1Char(' ') + QString::fromLocal8Bit(std::strerror(m_lOsError)) + QLatin1Char('.');
    return text;
}

CArchiveException::CArchiveException(int cause, const QString& fileName)
    : m_cause(cause), m_strFileName(fileName)
{
}

QString CArchiveException::GetErrorMessage() const
{
    const QString name = m_strFileName.isEmpty() ? QStringLiteral("an unnamed file") : m_strFileName;
    switch (m_cause) {
    case readOnly: return QStringLiteral("Tried to write to %1, which is open for reading.").arg(name);
    case endOfFile: return QStringLiteral("Unexpected end of file while reading %1.").arg(name);
    case writeOnly: return QStringLiteral("Tried to read from %1, which is open for writing.").arg(name);
    case badIndex: return QStringLiteral("%1 has an invalid format.").arg(name);
    case badClass:
    case badSchema: return QStringLiteral("%1 contains an unexpected object.").arg(name);
    case bufferFull: return QStringLiteral("A buffer overflowed while reading %1.").arg(name);
    default: return QStringLiteral("An unexpected error occurred while reading or writing %1.").arg(name);
    }
}

QString CUserException::GetErrorMessage() const
{
    return QStringLiteral("The operation was cancelled.");
}

QString CInvalidArgException::GetErrorMessage() const
{
    return QStringLiteral("An invalid argument was encountered.");
}

void ThrowFileException(int cause, int osError, const QString& fileName)
{
    throw CFileException(cause, osError, fileName);
}

void ThrowArchiveException(int cause, const QString& fileName)
{
    throw CArchiveException(cause, fileName);
}

void ThrowUserException()
{
    throw CUserException();
}

void ThrowInvalidArgException()
{
    throw CInvalidArgException();
}

QString ExceptionText(const std::exception& e)
{
    // The dynamic type decides here, so a CFileException passed as std::exception still gives its
    // own sentence.
    if (const auto* own = dynamic_cast<const CException*>(&e))
        return own->GetErrorMessage();
    // std::bad_alloc lies outside the CException family and needs its own test.
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return QStringLiteral("Out of memory.");
    return QString();
}
