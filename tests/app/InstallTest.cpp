// The install, staged with DESTDIR as a package builds it: what lands where,
// checked by the desktop's own tools (desktop-file-validate, the MIME
// database compiler, GLib's content-type guess), the install manifest, the
// installed program run, and the uninstaller removing an install again.

#include "TestProcess.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Runs a program with extra environment; its exit code and both outputs.
CToolRun RunWith(const QString& program, const QStringList& args, const QList<std::pair<QString, QString>>& env)
{
    QProcess process;
    // Starts from the current environment so that PATH and the like stay set; a variable named in
    // env replaces the inherited one.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : env)
        environment.insert(name, value);
    process.setProcessEnvironment(environment);
    process.start(program, args);
    // Waits up to 300000 ms, five minutes. A program that cannot start, runs too long or crashes
    // ends up here; one that exits with a nonzero code does not, and the caller judges that code.
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit) {
        // Marks the test as failed without ending it, so the caller goes on with a default result.
        ADD_FAILURE() << program.toStdString() << " did not run";
        return {};
    }
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QString DesktopValue(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The '=' is part of the match, so "Exec" finds "Exec=..." but not a longer key that
        // begins the same way. The first match in the file wins, whatever group it is in; a
        // missing key or unreadable file gives a null string.
        if (line.startsWith(key.toUtf8() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1));
    }
    return QString();
}

TEST(Install, StagedInstallPutsTheProgramOnTheDesktop)
{
    struct Case {
        QString prefix;
        QString exec;   // the desktop entry's Exec line
    };
    // The second prefix has a space and a '$', so the path must be quoted. Read without the C++
    // escapes, the expected line holds two backslashes before the '$': one escapes it inside the
    // quotes, and the entry's own string escaping doubles that one.
    const Case cases[] = {
        {"/usr", "/usr/bin/quorvel %f"},
        {"/opt/Bridge $tools", "\"/opt/Bridge \\\\$tools/bin/quorvel\" %f"},
    };
    for (const Case& c : cases) {
        // Names the prefix in each failure message, as both passes run the same checks.
        SCOPED_TRACE(c.prefix.toStdString());
        QTemporaryDir stage;
        ASSERT_TRUE(stage.isValid());
        const CToolRun install = RunWith(QStringLiteral(QV_CMAKE_COMMAND),
                                         {"--install", QStringLiteral(QV_BUILD_DIR), "--prefix", c.prefix},
                                         {{"DESTDIR", stage.path()}});
        ASSERT_EQ(install.exitCode, 0) << install.err.toStdString();
        // DESTDIR is put in front of the full prefix, so /usr lands in the stage folder's own usr
        // folder.
        const QString root = stage.path() + c.prefix;

        for (const char* file : {"bin/quorvel", "libexec/quorvel/qvmdbread", "share/applications/quorvel.desktop",
                                 "share/mime/packages/quorvel.xml", "share/icons/hicolor/scalable/apps/quorvel.svg",
                                 "share/icons/hicolor/scalable/mimetypes/text-x-pbn.svg"})
            EXPECT_TRUE(QFileInfo::exists(root + '/' + file)) << file;
        EXPECT_TRUE(QFileInfo(root + "/bin/quorvel").isExecutable());

        // Every file installed is in the manifest the uninstall reads, under
        // its final name; the search filter library among them.
        QFile manifestFile(QStringLiteral(QV_BUILD_DIR "/install_manifest.txt"));
        ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
        const QStringList manifest = QString::fromUtf8(manifestFile.readAll()).split(u'\n', Qt::SkipEmptyParts);
        QStringList installed;
        // This listing has to come before the MIME database is compiled and the samples are
        // written, because those add files to the stage that no manifest names.
        QDirIterator it(stage.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            installed.append(it.next().mid(stage.path().size()));
        installed.sort();
        QStringList listed = manifest;
        listed.sort();
        // Both lists are sorted first, since neither order is promised. The stage path was cut
        // from the front of the found files, which leaves the final names the manifest uses.
        EXPECT_EQ(installed, listed);
        EXPECT_EQ(installed.filter(QRegularExpression("/lib[^/]*/(.*/)?libnestrel\\.so$")).size(), 1)
            << installed.join(u'\n').toStdString();

        // The desktop entry as the desktops read it.
        const QString desktop = root + "/share/applications/quorvel.desktop";
        const CToolRun validate = RunTool("desktop-file-validate", {desktop});
        EXPECT_EQ(validate.exitCode, 0) << validate.out.toStdString() << validate.err.toStdString();
        // The validator can print warnings and still exit with 0, so its output must be empty too.
        EXPECT_EQ(validate.out + validate.err, QString());
        EXPECT_EQ(DesktopValue(desktop, "Exec"), c.exec);
        EXPECT_EQ(DesktopValue(desktop, "MimeType"), "text/x-pbn;");
        EXPECT_EQ(DesktopValue(desktop, "Icon"), "quorvel");

        // The MIME entry compiles, and a .pbn file is then text/x-pbn.
        const QList<std::pair<QString, QString>> staged = {{"XDG_DATA_DIRS", root + "/share"},
                                                           {"XDG_DATA_HOME", stage.filePath("none")}};
        // The data paths in staged keep the machine's own MIME types out: the system path is
        // replaced by the staged share folder, and the user's path names a folder that is not
        // created. The compile must come before gio, which reads the compiled files.
        const CToolRun mime = RunWith("update-mime-database", {root + "/share/mime"}, staged);
        EXPECT_EQ(mime.exitCode, 0) << mime.err.toStdString();
        EXPECT_EQ(mime.err, QString());
        QFile globs(root + "/share/mime/globs2");
        ASSERT_TRUE(globs.open(QIODevice::ReadOnly));
        // A line in globs2 is weight, type and pattern, as in "50:text/x-pbn:*.pbn"; starting the
        // match at the colon leaves the weight open.
        EXPECT_TRUE(globs.readAll().contains(":text/x-pbn:*.pbn"));
        QFile sample(stage.filePath("deal.pbn"));
        ASSERT_TRUE(sample.open(QIODevice::WriteOnly));
        sample.write("% PBN 2.1\r\n[Board \"1\"]\r\n");
        // Closing flushes the bytes, so that gio, a separate process, finds them in the file.
        sample.close();
        const CToolRun type = RunWith("gio", {"info", "-a", "standard::content-type", sample.fileName()}, staged);
        EXPECT_TRUE(type.out.contains("standard::content-type: text/x-pbn")) << type.out.toStdString()
                                                                             << type.err.toStdString();
        // Without the extension, the content tells a PBN file from other text.
        struct Content {
            const char* name;
            QByteArray bytes;
            const char* type;
        };
        // The names have no extension, which leaves only the bytes to go by. "marked" puts a UTF-8
        // byte order mark before the header, and "event" has no PBN header but does have tag
        // lines. "notes" is the counterexample: it mentions % PBN and [Board] in plain prose and
        // must stay text/plain.
        const Content contents[] = {
            {"header", "% PBN 2.1\r\n% EXPORT\r\n[Event \"Club\"]\r\n[Board \"1\"]\r\n", "text/x-pbn"},
            {"marked", "\xEF\xBB\xBF% PBN 2.1\r\n[Board \"1\"]\r\n", "text/x-pbn"},
            {"event", "% Hand records\n\n[Event \"Club Night\"]\n[Site \"Hall\"]\n[Board \"1\"]\n", "text/x-pbn"},
            {"notes", "Bring the boards.\n% PBN is a file format.\n[Board] is a word in brackets.\n", "text/plain"},
        };
        for (const Content& content : contents) {
            QFile file(stage.filePath(content.name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content.bytes);
            file.close();
            const CToolRun guessed = RunWith("gio", {"info", "-a", "standard::content-type", file.fileName()}, staged);
            // The line break closes the match, so a longer type name that starts the same way
            // would not pass.
            EXPECT_TRUE(guessed.out.contains(QStringLiteral("standard::content-type: %1\n").arg(content.type)))
                << content.name << ": " << guessed.out.toStdString() << guessed.err.toStdString();
        }

        // The installed program runs.
        QTemporaryDir runDir;
        QString err;
        EXPECT_EQ(RunIsolatedProgram(root + "/bin/quorvel", runDir, {"/save", runDir.filePath("new.pbn")}, 120000, &err),
                  0)
            << err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(runDir.filePath("new.pbn")));

        // A staged manifest names the final places, which lie outside the
        // stage: its uninstaller removes nothing.
        EXPECT_EQ(RunIsolatedProgram(root + "/bin/qvuninstall", runDir, {}, 120000, &err), EINVAL) << err.toStdString();
        // The exit code alone would not show that the staged program was left in place.
        EXPECT_TRUE(QFileInfo::exists(root + "/bin/quorvel"));
    }

    // Installed straight into a prefix, its uninstaller removes it again:
    // every file the manifest lists, the folders of ours, and the PBN type
    // leaves the prefix's MIME database.
    QTemporaryDir direct;
    ASSERT_TRUE(direct.isValid());
    // The space in the folder name also tests that paths survive it on install and uninstall.
    const QString prefix = direct.filePath("Bridge tools");
    const CToolRun install = RunWith(QStringLiteral(QV_CMAKE_COMMAND),
                                     {"--install", QStringLiteral(QV_BUILD_DIR), "--prefix", prefix}, {});
    ASSERT_EQ(install.exitCode, 0) << install.err.toStdString();
    QFile manifestFile(prefix + "/share/quorvel/install_manifest.txt");
    ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
    // Read into memory now, because the uninstaller deletes this manifest along with the other
    // files and the list is needed afterwards.
    const QStringList listed = QString::fromUtf8(manifestFile.readAll()).split(u'\n', Qt::SkipEmptyParts);
    manifestFile.close();
    // The uninstaller and the manifest are themselves listed, so a full removal takes both of them
    // away.
    EXPECT_TRUE(listed.contains(prefix + "/bin/qvuninstall"));
    EXPECT_TRUE(listed.contains(prefix + "/share/quorvel/install_manifest.txt"));
    // Without this check, a path that was never installed would pass the later test for being
    // gone.
    for (const QString& path : listed)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    QTemporaryDir runDir;
    QString err;
    EXPECT_EQ(RunIsolatedProgram(prefix + "/bin/qvuninstall", runDir, {}, 120000, &err), 0) << err.toStdString();
    EXPECT_TRUE(err.contains("Uninstall completion code 0: Success")) << err.toStdString();
    for (const QString& path : listed)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    // The manifest lists files, so the program's own folders need a check of their own.
    EXPECT_FALSE(QFileInfo::exists(prefix + "/share/quorvel"));
    EXPECT_FALSE(QFileInfo::exists(prefix + "/libexec/quorvel"));
    QFile globs(prefix + "/share/mime/globs2");
    // The compiled database may be gone altogether, which is fine; if it is still there, it must
    // no longer know the type.
    if (globs.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(globs.readAll().contains("text/x-pbn"));
    }
}

} // namespace
