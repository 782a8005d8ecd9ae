/*
 * Prepares the environment of a test process and runs other programs for the tests. The three
 * XHTML checks form a chain: a body is wrapped into a page, the page is written to a file, and
 * xmllint validates the file. An empty string means valid all along that chain, and other text is
 * the complaint.
 */
#include "TestProcess.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <gtest/gtest.h>

// Must run before the application object is made, because Qt reads the platform then. A platform
// chosen by the caller is kept.
CTestProcess::CTestProcess()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests make no sound: libcanberra is sent to a driver that does not
    // exist, so it opens no audio device and starts no playing thread, and a
    // sound falls back to the beep (silent offscreen).
    qputenv("CANBERRA_DRIVER", "none");
    // With the XDG variables gone, their defaults fall under the new HOME. If no temporary folder
    // could be made, HOME and these variables stay as they were.
    if (m_home.isValid()) {
        qputenv("HOME", m_home.path().toLocal8Bit());
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            qunsetenv(name);
    }
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvenna"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
}

int RunIsolatedProgram(const QString& program, const QTemporaryDir& dir, const QStringList& args, int timeoutMs,
                       QString* err)
{
    // The home lies in the caller's folder, so a second run with the same dir finds what the first
    // one left.
    const QString home = dir.filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_CONFIG_DIRS"), dir.filePath(QStringLiteral("xdg")));
    // The copied environment includes the offscreen platform that CTestProcess may have set; the
    // program is to start without it and without a display.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir.path());
    process.start(program, args);
    // Also false when the program could not start. The second wait lets the killed process end
    // before its QProcess is destroyed. A crash gives -1 as well, further down.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the program did not end";
        return -1;
    }
    if (err)
        *err = QString::fromLocal8Bit(process.readAllStandardError());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

CToolRun RunTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Waits up to five minutes. A nonzero exit code is no failure here; the caller gets it with
    // both outputs.
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << program.toStdString() << " did not run";
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QString ValidateXhtmlFile(const QString& path)
{
    QProcess xmllint;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // --valid needs the DTD and --nonet forbids fetching it, so it has to come from the local
    // catalog.
    env.insert(QStringLiteral("XML_CATALOG_FILES"), QStringLiteral("/etc/xml/catalog"));
    xmllint.setProcessEnvironment(env);
    xmllint.start(QStringLiteral("xmllint"),
                  {QStringLiteral("--valid"), QStringLiteral("--nonet"), QStringLiteral("--noout"), path});
    if (!xmllint.waitForFinished(60000))
        return QStringLiteral("xmllint did not finish");
    if (xmllint.exitStatus() != QProcess::NormalExit || xmllint.exitCode() != 0) {
        const QString complaint = QString::fromUtf8(xmllint.readAllStandardError());
        // xmllint may fail without a message, and an empty result would read as valid.
        return complaint.isEmpty() ? QStringLiteral("xmllint failed") : complaint.left(4000);
    }
    return QString();
}

QString ValidateXhtmlPage(const QByteArray& page)
{
    // One folder serves the whole process, and the counter keeps the names apart. A page that
    // fails stays there until the folder is removed at exit.
    static QTemporaryDir dir;
    static int counter = 0;
    const QString path = dir.filePath(QStringLiteral("page%1.html").arg(++counter));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write page");
    file.write(page);
    // Closing flushes the page, so that xmllint reads all of it.
    file.close();
    const QString result = ValidateXhtmlFile(path);
    if (result.isEmpty())
        QFile::remove(path);
    return result;
}

QString ValidateXhtmlBody(const QString& body)
{
    QByteArray page("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
                    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body>\n");
    page += body.toUtf8();
    page += "\n</body></html>\n";
    const QString result = ValidateXhtmlPage(page);
    return result.isEmpty() ? result : result + QStringLiteral("\n") + body;
}
