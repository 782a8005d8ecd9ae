// The .pbn file type on the desktop: the offer to take it over, /register and
// the unregister start, on XDG folders of the test's own with desktop entries
// of this program, of an older install of it and of another program. GLib's
// gio, which reads the same lists as the desktops, checks the default.

#include "AppTestSupport.h"
#include "TestProcess.h"

#include "widgets/DialogRunner.h"
#include "app/FileTypes.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QMessageBox>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// SetUp saves these variables and TearDown puts them back. A variable that a test here changes has
// to be in this list, or its value leaks into later tests of the same process.
const char* const kXdgVariables[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                                     "XDG_CURRENT_DESKTOP"};

// The user's list before a take-over: comments, other groups, other types,
// blanks around "=", the type under another group; "@" stands for the
// type's default line, "" for none.
QByteArray UserList(const QByteArray& pbnLine)
{
    // The type also stands under [Removed Associations], and text/plain under [Added Associations]
    // names otherbridge.desktop. A rewrite that matched lines without regard to their group would
    // change one of these and fail the byte comparison.
    QByteArray text = "# kept as written\n"
                      "[Added Associations]\n"
                      "text/plain=otherbridge.desktop;\n"
                      "\n"
                      "[Default Applications]\n"
                      "text/html=browser.desktop\n";
    // An empty argument adds no line at all, not a blank one, so text/html is then followed
    // directly by image/png.
    if (!pbnLine.isEmpty())
        text += pbnLine + "\n";
    text += "  image/png = viewer.desktop;\n"
            "\n"
            "[Removed Associations]\n"
            "text/x-pbn=removed.desktop;\n";
    return text;
}

// A missing file and an empty one both read as empty bytes. Tests that need to tell them apart ask
// QFile::exists.
QByteArray ReadBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates missing parent folders and replaces what the file held. ASSERT_TRUE returns from the
// enclosing function, so this helper has to stay void.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

// The file's inode number, or 0 when stat fails. Compared before and after a run, it shows whether
// the path still holds the same file or a new one put in its place, which equal bytes cannot show.
ino_t Inode(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

// XDG folders of the test's own; the desktop entries run programs that exist
// (gio ignores an entry whose program is missing): ours, an older install's
// (quoted, its folder has a blank) and another program's.
class FileTypeTest : public CAppTest
{
protected:
    void SetUp() override
    {
        CAppTest::SetUp();
        // Clears AF_NO_UI among the flags, since under that flag the take-over asks nothing.
        app.m_dwAppFlags = 0;
        // The values have to be read before the first qputenv below. qgetenv gives a null array
        // for a variable that is not set and an empty one for a variable set to nothing, and
        // TearDown relies on the difference.
        for (const char* name : kXdgVariables)
            m_saved.emplace_back(name, qgetenv(name));
        qputenv("XDG_CONFIG_HOME", Path("config").toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", Path("sysconfig").toLocal8Bit());
        qputenv("XDG_DATA_HOME", Path("data").toLocal8Bit());
        qputenv("XDG_DATA_DIRS", Path("share").toLocal8Bit());
        // A named desktop may have a mimeapps list of its own that goes before the plain one, so
        // the result would depend on where the test runs.
        qunsetenv("XDG_CURRENT_DESKTOP");
        Program("bin/quorvel");
        Program("old quorvel/quorvel");
        Program("bin/otherbridge");
        Entry("quorvel.desktop", Path("bin/quorvel"));
        // Exec is split at blanks, so without the quotes the program would be read as the part of
        // the path before "old quorvel" breaks in two.
        Entry("userapp-quorvel-X1.desktop", "\"" + Path("old quorvel/quorvel") + "\"");
        Entry("otherbridge.desktop", Path("bin/otherbridge"));
    }

    void TearDown() override
    {
        // A null value means the variable was not set before, so it is removed again instead of
        // being left set to nothing.
        for (const auto& [name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
        CAppTest::TearDown();
    }

    QString Path(const QString& relative) const { return m_dir.filePath(relative); }
    QString UserListPath() const { return Path("config/mimeapps.list"); }

    // Writes a stub script whose execute permission matters more than its content: the lookup
    // wants a program that can be run, and no test here starts it.
    void Program(const QString& relative)
    {
        WriteBytes(Path(relative), "#!/bin/sh\n");
        QFile::setPermissions(Path(relative), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // The id serves as file name and as Name. Each entry declares text/x-pbn, so all three
    // programs are candidates and the lists decide between them.
    void Entry(const QString& id, const QString& exec)
    {
        WriteBytes(Path("share/applications/" + id), "[Desktop Entry]\nType=Application\nName=" + id.toUtf8()
                                                         + "\nExec=" + exec.toUtf8()
                                                         + " %f\nMimeType=text/x-pbn;\n");
    }

    // The default as GLib finds it; empty when it finds none.
    static QString GioDefault()
    {
        // Searches the output for gio's English sentence with its typographic quotes. Other
        // wording gives an empty string, and since callers compare with a real id, that fails the
        // test instead of passing unnoticed.
        const CToolRun run = RunTool(QStringLiteral("gio"), {QStringLiteral("mime"), PbnMimeType()});
        const QString marker = QStringLiteral("Default application for “text/x-pbn”: ");
        for (const QString& line : run.out.split(u'\n')) {
            if (line.startsWith(marker))
                return line.mid(marker.size()).trimmed();
        }
        return QString();
    }

    // The folder lives as long as the fixture object, so it is still there throughout TearDown.
    QTemporaryDir m_dir;
    std::vector<std::pair<const char*, QByteArray>> m_saved;
};

// One starting state of the two lists, the answer a question would get, and what must hold after
// two starts. For an empty userLine the list still exists unless noUserList is set.
struct CTakeOverCase {
    const char* name;
    QByteArray userLine;        // the type's line in the user's list ("" none)
    QByteArray systemLine;      // the type's line in the system's list ("" no list)
    bool noUserList;
    std::uint32_t flags;
    int answer;                 // the question's answer
    bool asked;
    QByteArray userLineAfter;   // the type's line afterwards
    const char* defaultAfter;   // the default afterwards ("" none)
};

// Each case builds its lists afresh, starts the take-over twice, then checks the questions asked,
// the stored mark, the bytes of the user's list and the resulting default.
TEST_F(FileTypeTest, TakeOverOfThePbnType)
{
    const QByteArray other = "text/x-pbn=otherbridge.desktop;";
    const QByteArray ours = "text/x-pbn=quorvel.desktop;otherbridge.desktop;";
    // The first installed entry decides. With "gone.desktop;otherbridge.desktop;" the first is
    // skipped and otherbridge counts as the default, so the question comes; after Yes our id goes
    // in front and both old ids keep their order. An older install is replaced without asking,
    // which its unused answer No proves.
    const CTakeOverCase cases[] = {
        {"none set", "", "", false, 0, QMessageBox::Yes, false, "", ""},
        {"ours", "text/x-pbn=quorvel.desktop;", "", false, 0, QMessageBox::Yes, false, "text/x-pbn=quorvel.desktop;",
         "quorvel.desktop"},
        {"an entry not installed", "text/x-pbn=gone.desktop;", "", false, 0, QMessageBox::Yes, false,
         "text/x-pbn=gone.desktop;", ""},
        {"an older install", "text/x-pbn=userapp-quorvel-X1.desktop", "", false, 0, QMessageBox::No, false,
         "text/x-pbn=quorvel.desktop;userapp-quorvel-X1.desktop;", "quorvel.desktop"},
        {"another, Yes", other, "", false, 0, QMessageBox::Yes, true, ours, "quorvel.desktop"},
        {"another, No", other, "", false, 0, QMessageBox::No, true, other, "otherbridge.desktop"},
        {"another, under no-UI", other, "", false, AF_NO_UI, QMessageBox::Yes, false, other, "otherbridge.desktop"},
        {"another in the system's list, Yes", "", other, true, 0, QMessageBox::Yes, true, "", "quorvel.desktop"},
        {"another after an uninstalled one in the user's list, Yes", "text/x-pbn=gone.desktop;otherbridge.desktop;",
         "", false, 0, QMessageBox::Yes, true, "text/x-pbn=quorvel.desktop;gone.desktop;otherbridge.desktop;",
         "quorvel.desktop"},
    };
    for (const CTakeOverCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The settings hold the mark that the offer was made, so a file left from the previous
        // case would keep this one from asking.
        QFile::remove(CProfile::GetFilePath());
        QFile::remove(UserListPath());
        // Only one case writes a system list. Left in place, it would supply a default to the
        // cases after it.
        QFile::remove(Path("sysconfig/mimeapps.list"));
        if (!c.noUserList)
            WriteBytes(UserListPath(), UserList(c.userLine));
        if (!c.systemLine.isEmpty())
            WriteBytes(Path("sysconfig/mimeapps.list"), "[Default Applications]\n" + c.systemLine + "\n");
        const QByteArray before = ReadBytes(UserListPath());
        const ino_t inodeBefore = Inode(UserListPath());

        CQuorvelApp run;
        run.m_dwAppFlags = c.flags;
        QStringList questions;
        // The cast to a reference throws for a dialog that is not a message box, so an unexpected
        // kind of dialog cannot pass as the question.
        const ScopedDialogHook hook([&](QDialog& dialog) {
            auto& box = dynamic_cast<QMessageBox&>(dialog);
            questions.append(box.text());
            return c.answer;
        });
        // Asked once: the second start finds the offer made.
        run.TakeFileTypeOwnership();
        run.TakeFileTypeOwnership();

        EXPECT_EQ(questions.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(questions.value(0), "Quorvel would like to take ownership of the .pbn file type.\n"
                                          "This is necessary for proper opening of files and embedded links.\n\n"
                                          "Will you allow Quorvel to take ownership?");
        }
        // The mark is set even when nothing had to be asked or the answer was No. A start without
        // a user interface leaves it unset, so a later start with one can still make the offer.
        EXPECT_EQ(CProfile::GetInt("Settings", "RegPrep", 0), c.flags & AF_NO_UI ? 0 : 1);
        const QByteArray after = ReadBytes(UserListPath());
        // The initial q picks the cases that end with quorvel.desktop. With no user list before, a
        // new one is created holding our id alone; the system's otherbridge.desktop is not copied
        // into it.
        if (c.noUserList && *c.defaultAfter == 'q') {
            EXPECT_EQ(after, "[Default Applications]\ntext/x-pbn=quorvel.desktop;\n");
        } else if (!c.noUserList) {
            // Every other line as it was; an unchanged list is not written.
            EXPECT_EQ(after, UserList(c.userLineAfter));
            if (after == before) {
                EXPECT_EQ(Inode(UserListPath()), inodeBefore);
            } else {
                // A changed list has to arrive as a new file replacing the old one, so the inode
                // differs. Writing into the existing file would keep the number.
                EXPECT_NE(Inode(UserListPath()), inodeBefore) << "rewritten in place";
            }
        }
        // The program's own lookup and GLib's have to agree. Where no default is expected, only
        // the program's lookup is checked.
        EXPECT_EQ(DefaultDesktopId(PbnMimeType()), QString::fromLatin1(c.defaultAfter));
        if (*c.defaultAfter) {
            EXPECT_EQ(GioDefault(), QString::fromLatin1(c.defaultAfter));
        }
    }
}

// A list that cannot be read whole is never replaced by a guess at it: the
// take-over fails and the file stays as it was.
TEST_F(FileTypeTest, AListTooLargeToReadIsLeftAlone)
{
    // The other program is the default through the system's list, so the question still comes up
    // although the user's list cannot be read.
    WriteBytes(Path("sysconfig/mimeapps.list"), "[Default Applications]\ntext/x-pbn=otherbridge.desktop;\n");
    // A well-formed list with one comment line of 2 << 20, that is 2,097,152, characters, so its
    // size is the only reason to refuse it.
    const QByteArray huge = "[Default Applications]\n" + QByteArray(2 << 20, '#') + "\n";
    WriteBytes(UserListPath(), huge);
    int asked = 0;
    QStringList errors;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        // Tells the two message boxes apart by their buttons: the question offers No, the error
        // report does not.
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        if (box && box->button(QMessageBox::No))
            ++asked;
        else if (box)
            errors.append(box->text());
        return int(QMessageBox::Yes);
    });
    app.TakeFileTypeOwnership();
    EXPECT_EQ(asked, 1);
    // The failure is told, once.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains("is too large to read")) << errors.front().toStdString();
    EXPECT_EQ(ReadBytes(UserListPath()), huge);
    EXPECT_EQ(DefaultDesktopId(PbnMimeType()), "otherbridge.desktop");
    QString error;
    // The same refusal without the take-over around it: the function returns false and hands the
    // reason back through the string.
    EXPECT_FALSE(SetUserDefaultApplication(PbnMimeType(), OwnDesktopId(), &error));
    EXPECT_TRUE(error.contains("is too large to read")) << error.toStdString();
}

// The rewrite of one type's default list in texts the desktop or a user wrote.
TEST(MimeAppsList, OnlyTheTypesLineChanges)
{
    struct Case {
        const char* name;
        QByteArray text;
        QStringList ids;
        QByteArray expected;
    };
    // A new line goes after the group's last entry, before the blank line, and takes the file's CR
    // LF. Repeated entries merge into the first one's place: a.desktop and b.desktop on two lines
    // become one line with the given ids. An empty id list drops the line and adds no final line
    // end.
    const Case cases[] = {
        {"empty file", "", {"quorvel.desktop"}, "[Default Applications]\ntext/x-pbn=quorvel.desktop;\n"},
        {"no group, last line without its end", "[Added Associations]\ntext/plain=a.desktop;",
         {"quorvel.desktop"},
         "[Added Associations]\ntext/plain=a.desktop;\n\n[Default Applications]\ntext/x-pbn=quorvel.desktop;\n"},
        {"group without the type, CR LF", "[Default Applications]\r\ntext/html=b.desktop\r\n\r\n[X]\r\nk=v\r\n",
         {"quorvel.desktop"},
         "[Default Applications]\r\ntext/html=b.desktop\r\ntext/x-pbn=quorvel.desktop;\r\n\r\n[X]\r\nk=v\r\n"},
        {"repeated entry", "[Default Applications]\ntext/x-pbn=a.desktop\nx=y\ntext/x-pbn = b.desktop\n",
         {"quorvel.desktop", "b.desktop"}, "[Default Applications]\ntext/x-pbn=quorvel.desktop;b.desktop;\nx=y\n"},
        {"last id removed", "[Default Applications]\ntext/x-pbn=quorvel.desktop;\nx=y", {}, "[Default Applications]\nx=y"},
        {"a type whose name only begins the same",
         "[Default Applications]\ntext/x-pbnx=a.desktop\n", {"quorvel.desktop"},
         "[Default Applications]\ntext/x-pbnx=a.desktop\ntext/x-pbn=quorvel.desktop;\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WithDefaultApplications(c.text, PbnMimeType(), c.ids), c.expected) << c.name;
        QStringList read;
        // The reader is run on the expected text, not on the rewriter's result, so an error shared
        // by both cannot hide. It returns false when the type has no entry.
        EXPECT_EQ(ReadDefaultApplications(c.expected, PbnMimeType(), read), !c.ids.isEmpty()) << c.name;
        EXPECT_EQ(read, c.ids) << c.name;
    }
}

// ---- The built program ----

struct CProgramResult {
    int exitCode = -1;
    QString err;
};

// Runs the built program as a process of its own with its home inside the test's folder. It
// therefore reads home/.config, not the config folder that SetUp names, while the desktop entries
// are still found through XDG_DATA_DIRS.
class FileTypeProgramTest : public FileTypeTest
{
protected:
    CProgramResult Run(const QStringList& args)
    {
        CProgramResult result;
        result.exitCode = RunIsolatedProgram(QStringLiteral(QV_QUORVEL_PATH), m_dir, args, 120000, &result.err);
        return result;
    }
    // Where the program's home puts the user's list and settings.
    QString HomeListPath() const { return Path("home/.config/mimeapps.list"); }
    QString HomeSettingsPath() const { return Path("home/.config/Orvenna/Quorvel.conf"); }
};

TEST_F(FileTypeProgramTest, RegisterMakesOurEntryTheDefault)
{
    WriteBytes(HomeListPath(), UserList("text/x-pbn=otherbridge.desktop;"));
    const CProgramResult result = Run({"/register"});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(ReadBytes(HomeListPath()), UserList("text/x-pbn=quorvel.desktop;otherbridge.desktop;"));
    // Points gio, started from this process, at the list the program has just written.
    qputenv("XDG_CONFIG_HOME", Path("home/.config").toLocal8Bit());
    EXPECT_EQ(GioDefault(), "quorvel.desktop");

    // Without our desktop entry there is nothing to register: said, and 1.
    qputenv("XDG_DATA_DIRS", Path("nothing").toLocal8Bit());
    // Removes the list from the first run, so that its absence at the end shows the failed run
    // created none.
    QFile::remove(HomeListPath());
    // The upper-case spelling also checks that the switch is recognised whatever its case.
    const CProgramResult missing = Run({"/REGISTER"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("The desktop entry quorvel.desktop is not installed")) << missing.err.toStdString();
    EXPECT_FALSE(QFile::exists(HomeListPath()));
}

TEST_F(FileTypeProgramTest, UnregisterBySettingsToPreserve)
{
    // QSettings writes a blank in a group name as %20 in the file, so the group reads back as
    // "Recent File List".
    const QByteArray settings = "[Settings]\nProductVersion=6.0\nRegPrep=1\n"
                                "[Colors]\nMargin=123\n"
                                "[Debug]\nDebugSplashScreen=0\n"
                                "[Recent%20File%20List]\nFile1=/tmp/a.pbn\n";
    struct Case {
        const char* preserve;   // null: no such value
        bool fileStays;
        QStringList keysAfter;
    };
    // With 1 only the colours stay, with 2 all settings stay, and with 0 the file itself goes.
    // RecoverySave is not in the text above: the run adds it. The Uninstall value is gone
    // afterwards in every case.
    const Case cases[] = {
        // Without the value every setting stays.
        {nullptr, true,
         {"Colors/Margin", "Debug/DebugSplashScreen", "Recent File List/File1", "Settings/ProductVersion",
          "Settings/RecoverySave", "Settings/RegPrep"}},
        {"1", true, {"Colors/Margin"}},
        {"2", true,
         {"Colors/Margin", "Debug/DebugSplashScreen", "Recent File List/File1", "Settings/ProductVersion",
          "Settings/RecoverySave", "Settings/RegPrep"}},
        {"0", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preserve ? c.preserve : "absent");
        WriteBytes(HomeSettingsPath(),
                   c.preserve ? settings + "[Uninstall]\nPreservePreferences=" + c.preserve + "\n" : settings);
        // Our id stands first, as after a take-over. Unregistering removes only that id, which
        // makes otherbridge.desktop the first again.
        WriteBytes(HomeListPath(), UserList("text/x-pbn=quorvel.desktop;otherbridge.desktop;"));
        const CProgramResult result = Run({"/unregister"});
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        // The uninstaller's start: no confirmation.
        EXPECT_FALSE(result.err.contains("System registry entries")) << result.err.toStdString();
        EXPECT_EQ(ReadBytes(HomeListPath()), UserList("text/x-pbn=otherbridge.desktop;"));
        EXPECT_EQ(QFile::exists(HomeSettingsPath()), c.fileStays);
        // A file that no longer exists reads as having no keys, which matches the empty list for
        // 0. The keys are sorted because the expected lists are in that order.
        QStringList keys = QSettings(HomeSettingsPath(), QSettings::IniFormat).allKeys();
        keys.sort();
        EXPECT_EQ(keys, c.keysAfter);
    }
}

} // namespace
