#pragma once
// The exception family of the program: I/O and resource failures are thrown as
// these, caught at command level and reported to the user (or, in a batch run,
// turned into exit code 1). Memory exhaustion is std::bad_alloc.

#include <QtCore/QString>
#include <exception>
#include <string>

class CException : public std::exception
{
public:
    CException() = default;
    CException(const CException&) = default;
    CException& operator=(const CException&) = default;
    ~CException() override;

    // The text shown to the user.
    virtual QString GetErrorMessage() const;
    const char* what() const noexcept override;

private:
    mutable std::string m_what;
};

class CFileException : public CException
{
public:
    // Cause numbers as the rest of the program tests them.
    enum Cause {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    explicit CFileException(int cause = none, int osError = 0, const QString& fileName = QString());

    // The cause that matches an errno value.
    static int CauseFromErrno(int err);
    // Fills a file exception from an errno value and the path it concerns.
    static CFileException FromErrno(int err, const QString& fileName);

    QString GetErrorMessage() const override;

    int m_cause = none;
    int m_lOsError = 0;
    QString m_strFileName;
};

class CArchiveException : public CException
{
public:
    enum Cause {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
        bufferFull = 8,
    };

    explicit CArchiveException(int cause = none, const QString& fileName = QString());
    QString GetErrorMessage() const override;

    int m_cause = none;
    QString m_strFileName;
};

// Ends the current command silently: the user cancelled, or the user has
// already been told why the command cannot go on.
class CUserException : public CException
{
public:
    QString GetErrorMessage() const override;
};

// A caller passed an argument the operation cannot work with.
class CInvalidArgException : public CException
{
public:
    QString GetErrorMessage() const override;
};

[[noreturn]] void ThrowFileException(int cause, int osError = 0, const QString& fileName = QString());
[[noreturn]] void ThrowArchiveException(int cause, const QString& fileName = QString());
[[noreturn]] void ThrowUserException();
[[noreturn]] void ThrowInvalidArgException();

// The text a user is shown for a failure: the program's own message, "Out of
// memory." for memory exhaustion, else an empty string, so that each caller
// keeps its own fallback.
QString ExceptionText(const std::exception& e);
