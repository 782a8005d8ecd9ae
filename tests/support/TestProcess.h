#pragma once
// What every test program sets up before its Qt application exists: the
// offscreen platform (tests never need a display), no sound, a home folder of its own
// (so that no test touches the user's real folders and test programs running
// side by side never share a settings file), Qt's test mode for standard
// paths, and the program's organisation and application names.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

class CTestProcess
{
public:
    CTestProcess();
    CTestProcess(const CTestProcess&) = delete;
    CTestProcess& operator=(const CTestProcess&) = delete;

private:
    QTemporaryDir m_home;
};

// Runs a built program in the folder, without a display and with a home and
// XDG folders of its own under it; the exit code, -1 after a crash or when it
// does not end within the time (which also fails the test). Standard error
// goes to *err when asked.
int RunIsolatedProgram(const QString& program, const QTemporaryDir& dir, const QStringList& args, int timeoutMs,
                       QString* err = nullptr);

// What an outside program (qpdf, pdfinfo, pdffonts, pdftotext, ...) said.
struct CToolRun {
    int exitCode = -1;
    QString out;        // standard output
    QString err;        // standard error
};

// Runs an outside program to its end (one that does not start or end fails
// the test).
CToolRun RunTool(const QString& program, const QStringList& arguments);

// XHTML checked by xmllint against the XHTML 1.0 DTDs through the system
// catalog, offline: an empty string when valid, else xmllint's complaint.
QString ValidateXhtmlFile(const QString& path);
// The same for a whole page's bytes, and for a fragment as the body of an
// XHTML 1.0 Transitional page.
QString ValidateXhtmlPage(const QByteArray& page);
QString ValidateXhtmlBody(const QString& body);
