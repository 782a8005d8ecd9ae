// Runs the built program as a user would: its own home and XDG folders, no
// display, and checks the exit code, the files written and standard error.

#include "AppTestSupport.h"
#include "TestProcess.h"

#include "document/QuorvelDoc.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QSaveFile>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct CRunResult {
    int exitCode = -1;
    QString err;
};

// A run of the program in a fresh home; "{d}" in arguments stands for the
// run's folder, "{t}" for the outside test data, "{e}" for the examples.
class CProgramRun
{
public:
    CProgramRun()
    {
        for (const char* sub : {"home", "xdg", "run"})
            QDir(m_dir.path()).mkpath(QString::fromLatin1(sub));
        QFile::setPermissions(Path(QStringLiteral("{d}/run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString Path(QString text) const
    {
        text.replace(QStringLiteral("{d}"), m_dir.path());
        text.replace(QStringLiteral("{t}"), TestDataPath());
        text.replace(QStringLiteral("{e}"), QStringLiteral(QV_EXAMPLES_DIR));
        return text;
    }

    CRunResult Run(const QStringList& args) const
    {
        QStringList expanded;
        for (const QString& arg : args)
            expanded.append(Path(arg));
        return Start(QStringLiteral(QV_QUORVEL_PATH), expanded);
    }

    // Runs the program and, while it runs, feeds a pipe: opens it for
    // writing (which waits for the program to open it for reading), writes
    // the bytes and closes it at once. A program that gives up its first
    // open of the pipe loses them and waits for a writer that never comes.
    // beforeWrite runs once the program has opened the pipe.
    CRunResult RunFeedingPipe(const QStringList& args, const QString& fifo, const QByteArray& bytes,
                              const std::function<void()>& beforeWrite = {}) const
    {
        QStringList expanded;
        for (const QString& arg : args)
            expanded.append(Path(arg));
        const QByteArray name = QFile::encodeName(Path(fifo));
        EXPECT_EQ(::mkfifo(name.constData(), 0600), 0);
        const auto oldPipeHandler = std::signal(SIGPIPE, SIG_IGN);
        const CRunResult result = Start(QStringLiteral(QV_QUORVEL_PATH), expanded, 60000, [&](QProcess& process) {
            // Without a reader the open fails (ENXIO): try until the program
            // has opened the pipe, or has ended without doing so.
            int fd = -1;
            while (fd < 0 && process.state() != QProcess::NotRunning) {
                fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd < 0)
                    process.waitForFinished(5);
            }
            if (fd < 0)
                return;
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            if (beforeWrite)
                beforeWrite();
            EXPECT_EQ(::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())), bytes.size());
            ::close(fd);
        });
        std::signal(SIGPIPE, oldPipeHandler);
        return result;
    }

    // Runs a shell script, for what a list of arguments cannot say (file
    // names that are not UTF-8, pipes): $QUORVEL is the program, $D the run's
    // folder, $T the outside test data.
    CRunResult RunScript(const char* script) const
    {
        return Start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromLatin1(script)});
    }

private:
    CRunResult Start(const QString& program, const QStringList& arguments, int timeoutMs = 180000,
                     const std::function<void(QProcess&)>& whileRunning = {}) const
    {
        const QString home = Path(QStringLiteral("{d}/home"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_STATE_HOME"), home + QStringLiteral("/.local/state"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), Path(QStringLiteral("{d}/xdg")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path(QStringLiteral("{d}/run")));
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("QUORVEL"), QStringLiteral(QV_QUORVEL_PATH));
        env.insert(QStringLiteral("D"), m_dir.path());
        env.insert(QStringLiteral("T"), TestDataPath());
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_dir.path());
        process.start(program, arguments);
        if (whileRunning)
            whileRunning(process);
        CRunResult result;
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the program did not end; it wrote:\n"
                          << QString::fromLocal8Bit(process.readAllStandardError()).toStdString();
            return result;
        }
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return result;
    }

public:
    void WriteFile(const QString& name, const QByteArray& bytes) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private:
    QTemporaryDir m_dir;
};

// A deal with North's hand first, whichever seat the text starts with.
QString NorthFirst(const QString& deal)
{
    const QString seats = QStringLiteral("NESW");
    const qsizetype first = deal.isEmpty() ? -1 : seats.indexOf(deal.front().toUpper());
    if (first < 0 || deal.size() < 2 || deal[1] != u':')
        return deal;
    QStringList hands = deal.sliced(2).split(u' ', Qt::SkipEmptyParts);
    if (hands.size() != 4)
        return deal;
    QStringList ordered;
    for (int seat = 0; seat < 4; ++seat)
        ordered.append(hands[(seat - first + 4) % 4]);
    return QStringLiteral("N:") + ordered.join(u' ');
}

// The boards of a PBN file as "board: deal" lines.
QStringList BoardsOf(const QString& path)
{
    CQuorvelDoc doc;
    EXPECT_TRUE(doc.OnOpenDocument(path)) << path.toStdString();
    QStringList boards;
    for (int i = 0; i < doc.GetGameCount(); ++i) {
        const CPBNGame* game = doc.GetGame(i);
        boards.append(game->GetTagValue(TAG_BOARD) + QStringLiteral(": ") + NorthFirst(game->GetTagValue(TAG_DEAL)));
    }
    return boards;
}

struct CCase {
    const char* name;
    QStringList args;
    int exitCode;
    QStringList errHas;
    QStringList errLacks;
    QStringList exist;
    QStringList absent;
    // The file written must hold the boards of this file ("" for none).
    const char* sameBoardsAs = "";
    const char* savedFile = "";
};

const CCase kCases[] = {
    {"PbnToSave", {"{t}/formats/big-deal.pbn", "/save", "{d}/out.pbn"}, 0, {}, {}, {"{d}/out.pbn"}, {},
     "{t}/formats/big-deal.pbn", "{d}/out.pbn"},
    {"DupToSave", {"{t}/formats/big-deal.dup", "/save", "{d}/out.pbn"}, 0, {}, {}, {"{d}/out.pbn"}, {},
     "{t}/formats/big-deal.pbn", "{d}/out.pbn"},
    {"BriToSave", {"{t}/formats/big-deal.bri", "/save", "{d}/out.pbn"}, 0, {}, {}, {"{d}/out.pbn"}, {},
     "{t}/formats/big-deal.pbn", "{d}/out.pbn"},
    {"DlmToSave", {"{t}/formats/big-deal.dlm", "/save", "{d}/out.pbn"}, 0, {}, {}, {"{d}/out.pbn"}, {},
     "{t}/formats/big-deal.pbn", "{d}/out.pbn"},
    {"LinToSave", {"{t}/lin/club-boards.lin", "/save", "{d}/out.pbn"}, 0, {}, {}, {"{d}/out.pbn"}, {}, "",
     "{d}/out.pbn"},
    {"NoFileNamedSavesANewDocument", {"/save", "{d}/new.pbn"}, 0, {}, {}, {"{d}/new.pbn"}, {}},
    {"MissingInput", {"{d}/absent.pbn", "/save", "{d}/out.pbn"}, 1,
     {"0xC00003EA", "absent.pbn was not found"}, {}, {}, {"{d}/out.pbn"}},
    {"HtmlWithoutItsPath", {"/html", "/pdf", "{d}/x.pdf"}, 1,
     {"Command line: /html must be followed by a filename or other argument"}, {}, {}, {"{d}/x.pdf"}},
    // The PDF cannot be written (its folder does not exist): the first save
    // stays, the second never runs.
    {"FailureStopsTheRun", {"/save", "{d}/a.pbn", "/pdf", "{d}/none/x.pdf", "/save", "{d}/b.pbn"}, 1,
     {}, {}, {"{d}/a.pbn"}, {"{d}/none/x.pdf", "{d}/b.pbn"}},
    {"DateOfFebruary31", {"/date", "2013.02.31", "/save", "{d}/d.pbn"}, 0, {}, {}, {"{d}/d.pbn"}, {}},
    {"DateOfMonth13", {"/date", "2013.13.01", "/save", "{d}/d.pbn"}, 1,
     {"Invalid date (2013.13.01) for \"/date\" command line parameter"}, {}, {}, {"{d}/d.pbn"}},
    {"DateOfMonth13Quiet", {"/quiet", "/date", "2013.13.01", "/save", "{d}/d.pbn"}, 1, {}, {"Invalid date"}, {},
     {"{d}/d.pbn"}},
    {"DashForm", {"-SAVE", "{d}/dash.pbn"}, 0, {}, {}, {"{d}/dash.pbn"}, {}},
    {"DebugAlone", {"/debug"}, 0, {}, {"Command line"}, {}, {}},
    {"NoUiLastStillCountsAndAMissingArgumentFails", {"/save", "/noui"}, 1,
     {"0x400003EF", "Command line: /save must be followed by a filename or other argument"}, {}, {}, {}},
    {"PageTextMissing", {"/lptext", "{d}/nope.txt", "/save", "{d}/lp.pbn"}, 1, {"nope.txt was not found"}, {}, {},
     {"{d}/lp.pbn"}},
    {"BadLayout", {"/layout", "{d}/no-layout.pbn", "/save", "{d}/l.pbn"}, 1, {"no-layout.pbn was not found"},
     {"not available"}, {}, {"{d}/l.pbn"}},
    {"StrayFileName", {"{t}/formats/big-deal.pbn", "{d}/second.pbn", "/save", "{d}/s.pbn"}, 1,
     {"Command line: unexpected argument \"{d}/second.pbn\""}, {}, {}, {"{d}/s.pbn"}},
    {"MistypedSwitch", {"{t}/formats/big-deal.pbn", "/sort", "/sav", "{d}/s.pbn"}, 1,
     {"Command line: unexpected argument \"/sav\""}, {}, {}, {"{d}/s.pbn"}},
    {"NoSwitches", {}, 1, {"Quorvel needs a display; use batch switches such as /save."}, {}, {}, {}},
    {"DocumentWithoutSwitches", {"{t}/formats/big-deal.pbn"}, 1,
     {"Quorvel needs a display; use batch switches such as /save."}, {}, {}, {}},
    // ---- Printing: print-to names a printer that does not exist ----
    {"PrintSwitch", {"/pt", "{t}/formats/big-deal.pbn", "NoSuchPrinter"}, 1,
     {"The printer \"NoSuchPrinter\" was not found."}, {"not available"}, {}, {}},
    // Qt's own options are the user's arguments like any other: Qt never
    // sees them (an X11 platform without a display would abort the run).
    {"QtOptionsAreArguments", {"-platform", "xcb", "/save", "{d}/x.pbn"}, 1,
     {"Command line: unexpected argument \"xcb\""}, {}, {}, {"{d}/x.pbn"}},
    {"QtOptionAsAFileName", {"{t}/formats/big-deal.pbn", "/save", "-platform"}, 0, {}, {}, {"{d}/-platform"}, {},
     "{t}/formats/big-deal.pbn", "{d}/-platform"},
    // Page texts are read within a bound that an endless device reaches.
    {"LastPageTextFromAnEndlessDevice", {"/lptext", "/dev/zero", "/save", "{d}/z.pbn"}, 1,
     {"/dev/zero is too large to read: it holds more than 1 MiB."}, {}, {}, {"{d}/z.pbn"}},
    {"TitleBoxTextFromAnEndlessDevice", {"/tbtext", "/dev/zero", "/save", "{d}/z.pbn"}, 1,
     {"/dev/zero is too large to read: it holds more than 1 MiB."}, {}, {}, {"{d}/z.pbn"}},
    {"DocumentFromAFolder", {"{d}/run", "/save", "{d}/dir.pbn"}, 1, {"0xC00003EA", "Access to {d}/run was denied."},
     {}, {}, {"{d}/dir.pbn"}},
    // ---- PDF export ----
    {"PdfOfAFile", {"{t}/formats/big-deal.pbn", "/pdf", "{d}/out.pdf"}, 0, {}, {"Section too big", "not available"},
     {"{d}/out.pdf"}, {}},
    // ---- Shell commands: DDE, embedding and automation are refused ----
    {"DdeRefused", {"/dde"}, 1, {"Command line: /dde is not supported: there is no DDE on Linux."}, {"not available"},
     {}, {}},
    {"EmbeddingRefused", {"/Embedding", "{t}/formats/big-deal.pbn", "/save", "{d}/e.pbn"}, 1,
     {"Command line: /Embedding is not supported: there is no OLE embedding or automation on Linux."},
     {"not available"}, {}, {"{d}/e.pbn"}},
    {"AutomationRefused", {"/automation"}, 1,
     {"Command line: /automation is not supported: there is no OLE embedding or automation on Linux."},
     {"not available"}, {}, {}},
    {"PdfIntoAMissingFolder", {"{t}/formats/big-deal.pbn", "/pdf", "{d}/none/out.pdf", "/save", "{d}/after.pbn"}, 1,
     {}, {}, {}, {"{d}/none/out.pdf", "{d}/none", "{d}/after.pbn"}},
};

class EndToEnd : public ::testing::TestWithParam<CCase>
{
};

} // namespace

TEST_P(EndToEnd, Run)
{
    const CCase& c = GetParam();
    CProgramRun run;
    const CRunResult result = run.Run(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
    EXPECT_FALSE(result.err.contains(QStringLiteral("Sanitizer"))) << result.err.toStdString();
    for (const QString& text : c.errHas)
        EXPECT_TRUE(result.err.contains(run.Path(text))) << text.toStdString() << "\n" << result.err.toStdString();
    for (const QString& text : c.errLacks)
        EXPECT_FALSE(result.err.contains(text)) << text.toStdString() << "\n" << result.err.toStdString();
    for (const QString& file : c.exist)
        EXPECT_TRUE(QFile::exists(run.Path(file))) << file.toStdString();
    for (const QString& file : c.absent)
        EXPECT_FALSE(QFile::exists(run.Path(file))) << file.toStdString();
    if (*c.savedFile) {
        const QStringList saved = BoardsOf(run.Path(QString::fromLatin1(c.savedFile)));
        EXPECT_FALSE(saved.isEmpty());
        if (*c.sameBoardsAs) {
            EXPECT_EQ(saved, BoardsOf(run.Path(QString::fromLatin1(c.sameBoardsAs))));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Batch, EndToEnd, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CCase>& param) { return std::string(param.param.name); });

// A display named but not answering (no X server there) is no display: the
// start says so and ends, rather than being ended by the windowing system.
TEST(EndToEndRuns, AnUnreachableXDisplayIsNoDisplay)
{
    CProgramRun run;
    const CRunResult result = run.RunScript("DISPLAY=:987 exec \"$QUORVEL\"");
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("Quorvel needs a display; use batch switches such as /save.")))
        << result.err.toStdString();
}

// The X server going away under the window (the session ends): Qt ends the
// process from inside its main loop, and it ends without a crash.
TEST(EndToEndRuns, TheDisplayGoingAwayEndsTheWindowWithoutACrash)
{
    CProgramRun run;
    // As in a desktop session, the server does not start over each time its
    // last client leaves: the script's own window queries would otherwise
    // make it turn away the program's first connection now and then.
    const CRunResult result = run.RunScript(R"(
        Xvfb -displayfd 5 -nolisten tcp -noreset -screen 0 1024x768x24 5>"$D/display" 2>/dev/null & x=$!
        for i in $(seq 200); do [ -s "$D/display" ] && break; sleep 0.1; done
        export DISPLAY=:$(cat "$D/display")
        "$QUORVEL" "$T/pbn-real/Schiphol.pbn" & q=$!
        # Where a program that should have ended or shown its window waits.
        stacks() { gdb -batch -p $q -ex "thread apply all bt" >&2 2>&1; }
        for i in $(seq 600); do
            kill -0 $q 2>/dev/null || break
            xwininfo -root -tree 2>/dev/null | grep -q '"Schiphol.pbn - Quorvel"' && break
            sleep 0.1
        done
        if ! xwininfo -root -tree | grep -q '"Schiphol.pbn - Quorvel"'; then
            echo "no window" >&2
            kill -0 $q 2>/dev/null && stacks
        fi
        kill $x; wait $x
        # A program still running a minute later hangs: its threads' stacks
        # say where, and the test fails on the missing exit code.
        for i in $(seq 600); do kill -0 $q 2>/dev/null || break; sleep 0.1; done
        if kill -0 $q 2>/dev/null; then
            echo "hung after the display went away" >&2
            stacks
            kill -9 $q
        fi
        wait $q; echo "exit code $?" >&2
    )");
    EXPECT_FALSE(result.err.contains(QStringLiteral("no window"))) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("exit code 1"))) << result.err.toStdString();
    EXPECT_FALSE(result.err.contains(QStringLiteral("Sanitizer"))) << result.err.toStdString();
}

// ---- Printing: the shell print ----
// Without a print queue the shell print writes the document's name with
// ".pdf" beside it; a job that fails ends with exit code 1 and writes nothing.
TEST(EndToEndRuns, TheShellPrintWritesBesideTheFileOrFails)
{
    struct Case {
        const char* name;
        const char* script;
        int exitCode;
        const char* errHas;
        bool pdf;
    };
    const Case cases[] = {
        {"printed", "exec \"$QUORVEL\" /p \"$D/deal.pbn\"", 0, "", true},
        {"printed with copies", "exec \"$QUORVEL\" /p \"$D/deal.pbn\" /copies 2 /collate", 0, "", true},
        {"no printer", "NOPRINTER=1 exec \"$QUORVEL\" /p \"$D/deal.pbn\"", 1, "There is no printer to print on.",
         false},
        {"a folder in the PDF's place", "mkdir \"$D/deal.pdf\" && exec \"$QUORVEL\" /p \"$D/deal.pbn\"", 1,
         "Cannot write {d}/deal.pdf", false},
        {"a file that does not open", "exec \"$QUORVEL\" /p \"$D/none.pbn\"", 1, "", false},
        {"no file", "exec \"$QUORVEL\" /p", 1, "/p must be followed by a filename", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProgramRun run;
        ASSERT_TRUE(QFile::copy(run.Path(QStringLiteral("{t}/formats/big-deal.pbn")), run.Path(QStringLiteral("{d}/deal.pbn"))));
        const CRunResult result = run.RunScript(c.script);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(run.Path(QString::fromLatin1(c.errHas)))) << result.err.toStdString();
        EXPECT_FALSE(result.err.contains(QStringLiteral("Sanitizer"))) << result.err.toStdString();
        const QString pdf = run.Path(QStringLiteral("{d}/deal.pdf"));
        EXPECT_EQ(QFileInfo(pdf).isFile(), c.pdf);
        if (c.pdf) {
            const CToolRun info = RunTool(QStringLiteral("pdfinfo"), {pdf});
            EXPECT_EQ(info.exitCode, 0) << info.err.toStdString();
            // A PDF printer makes no copies itself: each copy's pages are written.
            const int pages = QByteArray(c.script).contains("/copies 2") ? 4 : 2;
            EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(pages))))
                << info.out.toStdString();
            EXPECT_TRUE(info.out.contains(QStringLiteral("612 x 792 pts"))) << info.out.toStdString();
            const CToolRun text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
            EXPECT_TRUE(text.out.contains(QStringLiteral("Board 1"))) << text.out.toStdString();
        }
        // No partly written file is left beside the document.
        const QStringList hidden = QDir(run.Path(QStringLiteral("{d}"))).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : hidden)
            EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
    }
}

TEST(EndToEndRuns, ANewDocumentIsSavedWithOneBoardAndTheVersionIsRecorded)
{
    CProgramRun run;
    const CRunResult result = run.Run({"/save", "{d}/new.pbn"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(BoardsOf(run.Path(QStringLiteral("{d}/new.pbn"))).size(), 1);
    QSettings settings(run.Path(QStringLiteral("{d}/home/.config/Orvenna/Quorvel.conf")), QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Settings/ProductVersion")).toString(), QStringLiteral("6.0"));
    EXPECT_EQ(settings.value(QStringLiteral("Settings/RecoverySave")).toString(), QStringLiteral("5000"));
}

// Counts the times a file in a folder is written, from when it is made: put
// in place by a rename (as an atomic save does), or each change of its bytes
// in place. (Opening it for writing alone, as a save does to check that it
// may, changes nothing.)
class CWriteCounter
{
public:
    CWriteCounter(const QString& folder, const QString& name) : m_name(QFile::encodeName(name))
    {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(m_fd, 0);
        if (m_fd >= 0) {
            EXPECT_GE(::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MODIFY | IN_MOVED_TO), 0);
        }
    }
    ~CWriteCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CWriteCounter(const CWriteCounter&) = delete;
    CWriteCounter& operator=(const CWriteCounter&) = delete;

    int Writes()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = m_fd < 0 ? -1 : ::read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                return m_nWrites;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && QByteArray(event->name) == m_name)
                    ++m_nWrites;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    QByteArray m_name;
    int m_fd = -1;
    int m_nWrites = 0;
};

TEST(EndToEndRuns, ABatchRunWritesTheSettingsOnlyWhenItChangesThemAndThenOnce)
{
    struct Case {
        const char* name;
        const char* settings;   // the file before the run
        int writes;
    };
    const Case cases[] = {
        // The values every start writes back are there already: the file is
        // not touched.
        {"unchanged",
         "[Colors]\nMargin=8421631\n\n[Settings]\nProductVersion=6.0\nRecoverySave=7000\n\n"
         "[Workspace]\nWindowPlacement=\"0,1,-1,-1,-1,-1,10,10,800,600\"\n",
         0},
        // An older version's values go and the version is recorded: one write.
        {"older version",
         "[Colors]\nMargin=8421631\n\n[Settings]\nHTMLPath=/tmp/x\nProductVersion=5.30\nRecoverySave=7000\n\n"
         "[Workspace]\nBarState=00ff\nWindowPlacement=\"0,1,-1,-1,-1,-1,10,10,800,600\"\n",
         1},
        {"no recovery delay", "[Settings]\nProductVersion=6.0\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProgramRun run;
        const QString folder = run.Path(QStringLiteral("{d}/home/.config/Orvenna"));
        const QString path = folder + QStringLiteral("/Quorvel.conf");
        ASSERT_TRUE(QDir().mkpath(folder));
        run.WriteFile(path, c.settings);
        // An old time, so that a rewrite within the same second shows too.
        const QDateTime old(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        CWriteCounter counter(folder, QStringLiteral("Quorvel.conf"));
        const CRunResult result =
            run.Run({"{t}/pbn-real/Hazlemere_Trophy.pbn", "/noui"});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(counter.Writes(), c.writes);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        if (c.writes == 0) {
            EXPECT_EQ(file.readAll(), QByteArray(c.settings));
            EXPECT_EQ(QFileInfo(path).lastModified().toUTC(), old);
            continue;
        }
        file.close();
        // Only what the start changes has changed.
        QSettings settings(path, QSettings::IniFormat);
        EXPECT_EQ(settings.value(QStringLiteral("Settings/ProductVersion")).toString(), QStringLiteral("6.0"));
        EXPECT_FALSE(settings.contains(QStringLiteral("Settings/HTMLPath")));
        EXPECT_FALSE(settings.contains(QStringLiteral("Workspace/BarState")));
        const bool hadDelay = QByteArray(c.settings).contains("RecoverySave");
        EXPECT_EQ(settings.value(QStringLiteral("Settings/RecoverySave")).toString(),
                  QString::fromLatin1(hadDelay ? "7000" : "5000"));
        if (QByteArray(c.settings).contains("Margin")) {
            EXPECT_EQ(settings.value(QStringLiteral("Colors/Margin")).toString(), QStringLiteral("8421631"));
            EXPECT_EQ(settings.value(QStringLiteral("Workspace/WindowPlacement")).toString(),
                      QStringLiteral("0,1,-1,-1,-1,-1,10,10,800,600"));
        }
    }
}

TEST(EndToEndRuns, TheExampleConvertsSortedWithItsEvent)
{
    CProgramRun run;
    const CRunResult result =
        run.Run({"{e}/club-night.lin", "/event", "Club Night", "/sort", "/save", "{d}/club.pbn", "/noui"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QStringList boards = BoardsOf(run.Path(QStringLiteral("{d}/club.pbn")));
    ASSERT_EQ(boards.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(boards[i].startsWith(QString::number(i + 1) + QStringLiteral(": N:"))) << boards[i].toStdString();
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(run.Path(QStringLiteral("{d}/club.pbn"))));
    EXPECT_EQ(doc.m_titles.m_strEvent, QStringLiteral("Club Night"));
}

TEST(EndToEndRuns, PageTextsFromFiles)
{
    CProgramRun run;
    run.WriteFile(QStringLiteral("{d}/crlf.txt"), "Thanks for playing\r\nSee you next week\r\n");
    run.WriteFile(QStringLiteral("{d}/empty.txt"), "");
    const CRunResult result =
        run.Run({"/lptext", "{d}/crlf.txt", "/tbtext", "{d}/empty.txt", "/save", "{d}/texts.pbn"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(run.Path(QStringLiteral("{d}/texts.pbn"))));
    EXPECT_EQ(doc.m_strLastPageText, QStringLiteral("Thanks for playing\\nSee you next week"));
    EXPECT_EQ(doc.m_strTitleBoxText, QString());
}

TEST(EndToEndRuns, DateOfFebruary31IsMarch3)
{
    CProgramRun run;
    const CRunResult result = run.Run({"/date", "2013.02.31", "/save", "{d}/d.pbn"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(run.Path(QStringLiteral("{d}/d.pbn"))));
    EXPECT_EQ(FormatTitleDate(doc.m_titles.m_tDate), QStringLiteral("2013.03.03"));
}

TEST(EndToEndRuns, SetIdAutoDrawsANewIdentifierEachRunAndRemembersNoTitles)
{
    CProgramRun run;
    QStringList ids;
    for (int i = 0; i < 2; ++i) {
        const QString out = QStringLiteral("{d}/set%1.pbn").arg(i);
        const CRunResult result = run.Run({"/setidauto", "XYZ", "/save", out});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        CQuorvelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(run.Path(out)));
        EXPECT_EQ(doc.m_titles.m_strSetIdPrefix, QStringLiteral("XYZ"));
        ids.append(doc.m_titles.m_strSetId);
    }
    EXPECT_NE(ids[0], ids[1]);
    // Titles given on the command line are applied, not remembered.
    QSettings settings(run.Path(QStringLiteral("{d}/home/.config/Orvenna/Quorvel.conf")), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("HandRecordTitles"));
    for (const QString& key : settings.childKeys())
        EXPECT_FALSE(settings.value(key).toString().contains(QStringLiteral("XYZ"))) << key.toStdString();
}

// /split gives the B rows of each board a board of their own.
TEST(EndToEndRuns, SplitScoreTableSectionsAndSave)
{
    CProgramRun run;
    const QByteArray spec = "Section\\1L;PairId_NS\\2R;PairId_EW\\2R;Contract\\4L;Declarer\\1L;Lead\\2L;Result\\2R;"
                            "Score_NS\\5R;Score_EW\\5R;MP_NS\\4R;MP_EW\\4R;Names_NS;Names_EW";
    QByteArray text = "% PBN 2.1\r\n";
    for (int board = 1; board <= 2; ++board) {
        text += "\r\n[Board \"" + QByteArray::number(board) + "\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n"
                "[Deal \"N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32\"]\r\n"
                "[ScoreTable \"" + spec + "\"]\r\n"
                "A 1 3 4S N HT 10 420 - 1 0 - -\r\nB 1 3 4S N HT 9 - 50 0 1 - -\r\n"
                "A 2 4 3N S S2 9 400 - 0 1 - -\r\nB 2 4 4S N HT 10 420 - 1 0 - -\r\n";
    }
    run.WriteFile(QStringLiteral("{d}/sections.pbn"), text);
    const CRunResult result = run.Run({"{d}/sections.pbn", "/split", "/save", "{d}/out.pbn"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(run.Path(QStringLiteral("{d}/out.pbn"))));
    ASSERT_EQ(doc.GetGameCount(), 4);
    const char* const expected[4][2] = {{"1", "A"}, {"2", "A"}, {"1", "B"}, {"2", "B"}};
    for (int i = 0; i < 4; ++i) {
        const CPBNGame& game = *doc.GetGame(i);
        EXPECT_EQ(game.GetTagValue(TAG_BOARD), QLatin1String(expected[i][0])) << i;
        EXPECT_EQ(game.GetTagValue(TAG_SECTION), QLatin1String(expected[i][1])) << i;
        ASSERT_EQ(game.GetTokenCount(TAG_SCORETABLE), 26) << i;
        EXPECT_EQ(game.GetToken(TAG_SCORETABLE, 0)->m_strText, QLatin1String(expected[i][1])) << i;
        EXPECT_EQ(game.GetToken(TAG_SCORETABLE, 13)->m_strText, QLatin1String(expected[i][1])) << i;
        EXPECT_EQ(game.GetTagValue(TAG_DEAL), doc.GetGame(0)->GetTagValue(TAG_DEAL)) << i;
    }
}

// Titles in the settings (the profile's last-used titles and the default
// layout file) never reach a batch run's output: the document's own titles
// and the switches' values do.
TEST(EndToEndRuns, TitlesComeFromTheDocumentAndTheSwitchesNotFromTheSettings)
{
    CProgramRun run;
    QDir().mkpath(run.Path(QStringLiteral("{d}/home/.config/Orvenna/Quorvel")));
    run.WriteFile(QStringLiteral("{d}/home/.config/Orvenna/Quorvel.conf"),
                  "[HandRecordTitles]\nEvent=Profile Event\nSite=Profile Site\nShowDate=1\nSetIDPrefix=PROFX\n");
    // The default layout file is read (its margins show in the output), its
    // titles are not.
    run.WriteFile(QStringLiteral("{d}/home/.config/Orvenna/Quorvel/QVSettings.pbn"),
                  "% PBN 2.1\r\n%HRTitleEvent \"Layout Event\"\r\n%HRTitleSite \"Layout Site\"\r\n"
                  "%HRTitleSetIDPrefix \"LAYX\"\r\n%HRTitleDate 2001.01.01\r\n%Margins 1234,1234,1234,1234\r\n");
    const QByteArray board = "[Board \"1\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n"
                             "[Deal \"N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32\"]\r\n\r\n";
    run.WriteFile(QStringLiteral("{d}/titled.pbn"), "% PBN 2.1\r\n%HRTitleEvent \"Document Event\"\r\n"
                                                    "%HRTitleDate 2020.05.06\r\n\r\n" + board);
    run.WriteFile(QStringLiteral("{d}/untitled.pbn"), "% PBN 2.1\r\n\r\n" + board);

    struct Case {
        QStringList args;
        QString event, site, setIdPrefix, date;
    };
    const Case cases[] = {
        {{"{d}/titled.pbn", "/site", "Switch Site", "/save", "{d}/out.pbn"}, "Document Event", "Switch Site", "",
         "2020.05.06"},
        {{"{d}/untitled.pbn", "/site", "Switch Site", "/save", "{d}/out.pbn"}, "", "Switch Site", "", ""},
        {{"{d}/untitled.pbn", "/event", "Switch Event", "/setidauto", "SW", "/save", "{d}/out.pbn"}, "Switch Event", "",
         "SW", ""},
        {{"/date", "2013.02.31", "/save", "{d}/out.pbn"}, "", "", "", "2013.03.03"},
    };
    for (const Case& c : cases) {
        QFile::remove(run.Path(QStringLiteral("{d}/out.pbn")));
        const CRunResult result = run.Run(c.args);
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        QFile out(run.Path(QStringLiteral("{d}/out.pbn")));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        const QByteArray written = out.readAll();
        EXPECT_TRUE(written.contains("%Margins 1234,1234,1234,1234")) << "the layout file was not read";
        for (const char* foreign : {"Profile", "PROFX", "Layout", "LAYX", "2001.01.01"})
            EXPECT_FALSE(written.contains(foreign)) << foreign << "\n" << written.toStdString();
        CQuorvelDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(out.fileName()));
        const std::string args = c.args.join(u' ').toStdString();
        EXPECT_EQ(doc.m_titles.m_strEvent, c.event) << args;
        EXPECT_EQ(doc.m_titles.m_strSite, c.site) << args;
        EXPECT_EQ(doc.m_titles.m_strSetIdPrefix, c.setIdPrefix) << args;
        EXPECT_EQ(doc.m_titles.m_tDate != 0 ? FormatTitleDate(doc.m_titles.m_tDate) : QString(), c.date) << args;
    }
}

// Input is read once, from the one open: a pipe gives its data to that read.
TEST(EndToEndRuns, ADocumentFromAPipe)
{
    QFile source(TestDataPath(QStringLiteral("formats/big-deal.pbn")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    CProgramRun run;
    const CRunResult result = run.RunFeedingPipe({"{d}/in.pbn", "/save", "{d}/out.pbn"}, "{d}/in.pbn", bytes);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(BoardsOf(run.Path(QStringLiteral("{d}/out.pbn"))), BoardsOf(source.fileName()));
}

// Another program saves the document while a run works on it: the run's
// save does not overwrite that change, since nobody can be asked.
TEST(EndToEndRuns, ASaveOverAFileChangedDuringTheRunFails)
{
    CProgramRun run;
    const QString doc = run.Path(QStringLiteral("{d}/doc.pbn"));
    QFile::copy(TestDataPath(QStringLiteral("formats/big-deal.pbn")), doc);
    QFile::setPermissions(doc, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray theirs = "% PBN 2.1\r\n[Event \"Theirs\"]\r\n[Board \"1\"]\r\n";
    const CRunResult result = run.RunFeedingPipe({"{d}/doc.pbn", "/lptext", "{d}/page.txt", "/save", "{d}/doc.pbn"},
                                                 "{d}/page.txt", "Last page", [&] {
                                                     QSaveFile other(doc);
                                                     ASSERT_TRUE(other.open(QIODevice::WriteOnly));
                                                     other.write(theirs);
                                                     ASSERT_TRUE(other.commit());
                                                 });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("was changed by another program"))) << result.err.toStdString();
    QFile kept(doc);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), theirs);
}

// A document is read within a bound, checked before reading where the file
// has a size.
TEST(EndToEndRuns, ADocumentOverTheBoundFailsBeforeItIsRead)
{
    CProgramRun run;
    const CRunResult result = run.RunScript(
        "truncate -s 1073741825 \"$D/huge.pbn\" && exec \"$QUORVEL\" \"$D/huge.pbn\" /save \"$D/out.pbn\"");
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(run.Path(QStringLiteral("{d}/huge.pbn is too large to read: it holds more than 1 GiB."))))
        << result.err.toStdString();
    EXPECT_FALSE(QFile::exists(run.Path(QStringLiteral("{d}/out.pbn"))));
}

// A name is bytes: one that is not UTF-8 opens the file it names, for
// documents and page texts; saving to one fails rather than write another.
TEST(EndToEndRuns, FileNamesThatAreNotUtf8)
{
    CProgramRun run;
    // The script removes the files it made: Qt cannot name them to remove
    // them. It reports each run's exit code and what the folder then holds.
    const CRunResult result = run.RunScript(
        "name=$(printf 'caf\\351') && cp \"$T/formats/big-deal.pbn\" \"$D/$name.pbn\" && "
        "printf 'See you\\n' > \"$D/$name.txt\" && "
        "{ \"$QUORVEL\" \"$D/$name.pbn\" /lptext \"$D/$name.txt\" /save \"$D/out.pbn\"; first=$?; } && "
        "{ \"$QUORVEL\" \"$D/$name.pbn\" /save \"$D/$name-2.pbn\"; second=$?; } && "
        "rm -f \"$D/$name.pbn\" \"$D/$name.txt\" && "
        "echo \"first=$first second=$second files=$(ls -A \"$D\" | tr '\\n' ' ')\" >&2");
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("first=0 second=1 files=home out.pbn run xdg \n")))
        << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("/save cannot write"))) << result.err.toStdString();
    EXPECT_FALSE(result.err.contains(QStringLiteral("not found"))) << result.err.toStdString();
    EXPECT_FALSE(result.err.contains(QStringLiteral("Sanitizer"))) << result.err.toStdString();
    EXPECT_EQ(BoardsOf(run.Path(QStringLiteral("{d}/out.pbn"))),
              BoardsOf(run.Path(QStringLiteral("{t}/formats/big-deal.pbn"))));
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(run.Path(QStringLiteral("{d}/out.pbn"))));
    EXPECT_EQ(doc.m_strLastPageText, QStringLiteral("See you"));
}

// An imported file that gives no board fails the open; nothing is saved.
TEST(EndToEndRuns, ImportsWithoutABoardFail)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message;    // "{f}" stands for the file's path
    };
    const Case cases[] = {
        {"header.lin", "vg|Club night,,P,1,2,North,,South,|\nst||\n", "No boards were found in {f}."},
        {"empty.lin", "", "No boards were found in {f}."},
        {"headline.dlm", "[Document]\r\nHeadline=Nothing\r\n", "No boards were found in {f}."},
        // Files of fixed-length records: less than one record is no file of
        // the kind.
        {"empty.dup", "", "Unexpected file format."},
        {"empty.bri", "", "Unexpected file format."},
    };
    for (const Case& c : cases) {
        CProgramRun run;
        const QString input = QStringLiteral("{d}/") + QString::fromLatin1(c.name);
        run.WriteFile(input, c.bytes);
        run.WriteFile(QStringLiteral("{d}/out.pbn"), "% PBN 2.1\r\n% kept\r\n");
        const CRunResult result = run.Run({input, "/save", "{d}/out.pbn"});
        EXPECT_EQ(result.exitCode, 1) << c.name << "\n" << result.err.toStdString();
        const QString message = run.Path(QString::fromLatin1(c.message).replace(QStringLiteral("{f}"), input));
        EXPECT_TRUE(result.err.contains(message)) << c.name << "\n" << result.err.toStdString();
        QFile out(run.Path(QStringLiteral("{d}/out.pbn")));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_EQ(out.readAll(), QByteArray("% PBN 2.1\r\n% kept\r\n")) << c.name;
    }
}

// ---- PDF export ----

// The built program exports files of other programs; qpdf and poppler read
// what it wrote. With the settings' defaults every face is embedded from the
// file layout measured, as a TrueType subset.
TEST(EndToEndRuns, PdfExportsPassTheOutsideChecks)
{
    const char* const files[] = {"pbn-real/Hazlemere_Trophy.pbn", "pbn-real/Schiphol.pbn", "pbn-real/Wed_Individual.pbn",
                                 "pbn-real/ruter71.pbn", "pbn-conformance/correct_10.pbn",
                                 "pbn-conformance/correct_20.pbn", "pbn-conformance/correct_21.pbn",
                                 "formats/big-deal.pbn", "lin/club-boards.lin"};
    static const QRegularExpression fontLine(QStringLiteral(
        "^(\\S+)\\s+(Type 1C?|Type 3|TrueType|CID TrueType|[A-Za-z0-9 ()]+?)\\s+\\S+\\s+(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"));
    for (const char* file : files) {
        SCOPED_TRACE(file);
        CProgramRun run;
        const QString input = QStringLiteral("{t}/") + QString::fromLatin1(file);
        const CRunResult result = run.Run({input, "/pdf", "{d}/out.pdf"});
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_FALSE(result.err.contains(QStringLiteral("Sanitizer"))) << result.err.toStdString();
        const QString pdf = run.Path(QStringLiteral("{d}/out.pdf"));

        const CToolRun check = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
        EXPECT_EQ(check.exitCode, 0) << check.out.toStdString() << check.err.toStdString();
        const CToolRun info = RunTool(QStringLiteral("pdfinfo"), {pdf});
        EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Page size: +612 x 792 pts")))) << info.out.toStdString();
        EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Creator: +Quorvel Version 6.0\\n")))) << info.out.toStdString();

        const CToolRun fonts = RunTool(QStringLiteral("pdffonts"), {pdf});
        EXPECT_TRUE(fonts.err.isEmpty()) << fonts.err.toStdString();
        int listed = 0;
        for (const QString& line : fonts.out.split(u'\n')) {
            const QRegularExpressionMatch m = fontLine.match(line.trimmed());
            if (!m.hasMatch())
                continue;
            ++listed;
            if (m.captured(1) == u"Symbol") {
                EXPECT_EQ(m.captured(2), QStringLiteral("Type 1")) << line.toStdString();
                EXPECT_EQ(m.captured(3), QStringLiteral("no")) << line.toStdString();
                continue;
            }
            EXPECT_TRUE(m.captured(1).contains(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")))) << line.toStdString();
            EXPECT_TRUE(m.captured(2) == u"TrueType" || m.captured(2) == u"CID TrueType") << line.toStdString();
            EXPECT_EQ(m.captured(3), QStringLiteral("yes")) << line.toStdString();
        }
        EXPECT_GT(listed, 0) << fonts.out.toStdString();

        const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).out;
        for (const char16_t suit : {u'\u2660', u'\u2665', u'\u2666', u'\u2663'})
            EXPECT_TRUE(text.contains(QChar(suit))) << int(suit);
        QFile source(run.Path(input));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        if (!source.readAll().contains('?')) {
            EXPECT_FALSE(text.contains(u'?')) << text.left(2000).toStdString();
        }
    }
    // Names come out as they stand, inside Windows-1252 and outside it.
    CProgramRun run;
    run.WriteFile(QStringLiteral("{d}/names.pbn"),
                  QByteArray("% PBN 2.1\n[Event \"Puchar Łodzi\"]\n[Board \"1\"]\n[West \"Παπαδόπουλος\"]\n"
                             "[North \"Łukasz Żółć\"]\n[East \"Åse Løvsland-Ærø\"]\n[South \"Małgorzata Wąs\"]\n"
                             "[Dealer \"N\"]\n[Vulnerable \"None\"]\n"
                             "[Deal \"N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765\"]\n"
                             "[Declarer \"S\"]\n[Contract \"4S\"]\n[Result \"10\"]\n"
                             "[Auction \"N\"]\n1S Pass 2S Pass\n4S Pass Pass Pass\n"));
    ASSERT_EQ(run.Run({"{d}/names.pbn", "/pdf", "{d}/names.pdf"}).exitCode, 0);
    const QString text = RunTool(QStringLiteral("pdftotext"), {run.Path(QStringLiteral("{d}/names.pdf")), QStringLiteral("-")}).out;
    for (const char* name : {"Παπαδόπουλος", "Żółć", "Løvsland-Ærø", "Wąs"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << name << " in\n" << text.toStdString();
    EXPECT_FALSE(text.contains(u'?')) << text.toStdString();
}

// A board that does not fit its page: the PDF is written, and the run says
// what overflowed on standard error.
TEST(EndToEndRuns, AnOverflowingExportSucceedsAndSaysWhat)
{
    CProgramRun run;
    QByteArray pbn = "% PBN 2.1\r\n[Event \"Overflow\"]\r\n[Board \"1\"]\r\n"
                     "[Deal \"N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765\"]\r\n{";
    for (int i = 0; i < 3000; ++i)
        pbn += "A very long commentary that never ends. ";
    pbn += "}\r\n";
    run.WriteFile(QStringLiteral("{d}/long.pbn"), pbn);
    const CRunResult result = run.Run({"{d}/long.pbn", "/pdf", "{d}/long.pdf"});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("Some of the output exceeded its allocated space:"))) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(QStringLiteral("Section too big: Board 1 ("))) << result.err.toStdString();
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), run.Path(QStringLiteral("{d}/long.pdf"))}).exitCode, 0);
}

// Margins that leave no room on the paper: nothing could be printed, so the
// export fails, says why on standard error and writes no blank PDF (an
// earlier file stays as it was). Margins that leave a little room still
// print.
TEST(EndToEndRuns, MarginsWithoutRoomFailTheExportAndSayWhy)
{
    struct Case
    {
        const char* margins;   // left, top, right, bottom (thousandths of an inch)
        bool room;
    };
    const Case cases[] = {
        {"4250,1000,4250,1000", false},   // left and right meet in the middle
        {"1000,6000,1000,6000", false},   // top and bottom overlap
        {"9000,1000,1000,1000", false},   // the left margin is past the paper
        {"1000,1000,1000,12000", false},  // the bottom margin is taller than the paper
        {"4000,1000,4000,1000", true},    // half an inch across
    };
    const QByteArray deal = "[Event \"Margins\"]\r\n[Board \"1\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n"
                            "[Deal \"N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765\"]\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.margins);
        CProgramRun run;
        run.WriteFile(QStringLiteral("{d}/margins.pbn"), "%Margins " + QByteArray(c.margins) + "\r\n" + deal);
        run.WriteFile(QStringLiteral("{d}/margins.pdf"), "earlier");
        const CRunResult result = run.Run({"{d}/margins.pbn", "/pdf", "{d}/margins.pdf"});
        QFile pdf(run.Path(QStringLiteral("{d}/margins.pdf")));
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        if (c.room) {
            EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
            EXPECT_FALSE(result.err.contains(QStringLiteral("No room inside the margins"))) << result.err.toStdString();
            EXPECT_TRUE(pdf.readAll().startsWith("%PDF-"));
            continue;
        }
        EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(QStringLiteral("Some of the output exceeded its allocated space:")))
            << result.err.toStdString();
        EXPECT_EQ(result.err.count(QStringLiteral("No room inside the margins")), 1) << result.err.toStdString();
        EXPECT_EQ(pdf.readAll(), QByteArray("earlier"));
    }
}

// ---- XHTML pages: /html ----

// Every outside file becomes a valid page.
TEST(EndToEndRuns, HtmlOfEveryOutsideFile)
{
    QStringList files = TestDataFiles(QStringLiteral("pbn-conformance"), {QStringLiteral(".pbn")});
    files += TestDataFiles(QStringLiteral("pbn-real"), {QStringLiteral(".pbn")});
    files << TestDataPath(QStringLiteral("formats/big-deal.pbn")) << TestDataPath(QStringLiteral("lin/club-boards.lin"));
    for (const QString& input : files) {
        CProgramRun run;
        const CRunResult result = run.Run({input, QStringLiteral("/html"), QStringLiteral("{d}/page.htm")});
        EXPECT_EQ(result.exitCode, 0) << input.toStdString() << "\n" << result.err.toStdString();
        EXPECT_EQ(ValidateXhtmlFile(run.Path(QStringLiteral("{d}/page.htm"))), QString()) << input.toStdString();
    }
}

// The boilerplate file: merged when there; a missing one is a warning and
// the page is written without it; an output that cannot be written fails
// the run and leaves no file.
TEST(EndToEndRuns, HtmlBoilerplateAndFailures)
{
    CProgramRun run;
    run.WriteFile(QStringLiteral("{d}/site.html"),
                  "<html><head><link rel=\"stylesheet\" href=\"club.css\" /></head>\n<body>\n"
                  "<p>Club <b>news</b></p>\n</body></html>\n");
    CRunResult result = run.Run({QStringLiteral("{t}/formats/big-deal.pbn"), QStringLiteral("/htbp"),
                                 QStringLiteral("{d}/site.html"), QStringLiteral("/html"), QStringLiteral("{d}/a.htm")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QString page = QString::fromUtf8(ReadWholeFile(run.Path(QStringLiteral("{d}/a.htm"))));
    EXPECT_TRUE(page.contains(u"<link rel=\"stylesheet\" href=\"club.css\" /></head>")) << page.left(1500).toStdString();
    EXPECT_TRUE(page.contains(u"<p>Club <b>news</b></p>"));
    EXPECT_EQ(ValidateXhtmlFile(run.Path(QStringLiteral("{d}/a.htm"))), QString());

    result = run.Run({QStringLiteral("{t}/formats/big-deal.pbn"), QStringLiteral("/htbp"), QStringLiteral("{d}/none.html"),
                      QStringLiteral("/html"), QStringLiteral("{d}/b.htm")});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.err.contains(u"Unable to open HTML boilerplate file:")) << result.err.toStdString();
    EXPECT_EQ(ValidateXhtmlFile(run.Path(QStringLiteral("{d}/b.htm"))), QString());

    result = run.Run({QStringLiteral("{t}/formats/big-deal.pbn"), QStringLiteral("/html"), QStringLiteral("{d}/none/c.htm")});
    EXPECT_EQ(result.exitCode, 1) << result.err.toStdString();
    EXPECT_FALSE(result.err.isEmpty());
    EXPECT_FALSE(QFile::exists(run.Path(QStringLiteral("{d}/none/c.htm"))));
    EXPECT_TRUE(QDir(run.Path(QStringLiteral("{d}"))).entryList({QStringLiteral("*.htm*")}, QDir::Files).contains(u"a.htm"));
    EXPECT_EQ(QDir(run.Path(QStringLiteral("{d}"))).entryList({QStringLiteral("*.htm")}, QDir::Files).size(), 2);
}
