// Runs the built program as a user would: its own home and XDG folders, no
// display, and checks the exit code, the files written and standard error.

#include "AppTestSupport.h"

#include "document/QuorvelDoc.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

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
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_dir.path());
        process.start(QStringLiteral(QV_QUORVEL_PATH), expanded);
        CRunResult result;
        if (!process.waitForFinished(180000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "the program did not end";
            return result;
        }
        result.err = QString::fromLocal8Bit(process.readAllStandardError());
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return result;
    }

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
    // Waiting for another part of the program: stderr with this text skips
    // the case until that part is built.
    const char* pendingWhen = nullptr;
    // The file written must hold the boards of this file ("" for none).
    const char* sameBoardsAs = "";
    const char* savedFile = "";
};

const char* const kImporterMissing = "cannot be opened by this version of the program";
const char* const kNotAvailable = "is not available yet";

const CCase kCases[] = {
    {"PbnToSave", {"{t}/formats/big-deal.pbn", "/save", "{d}/out.pbn"}, 0, {}, {}, {"{d}/out.pbn"}, {}, nullptr,
     "{t}/formats/big-deal.pbn", "{d}/out.pbn"},
    {"DupToSave", {"{t}/formats/big-deal.dup", "/save", "{d}/out.pbn"}, 0, {}, {}, {"{d}/out.pbn"}, {},
     kImporterMissing, "{t}/formats/big-deal.pbn", "{d}/out.pbn"},
    {"BriToSave", {"{t}/formats/big-deal.bri", "/save", "{d}/out.pbn"}, 0, {}, {}, {"{d}/out.pbn"}, {},
     kImporterMissing, "{t}/formats/big-deal.pbn", "{d}/out.pbn"},
    {"DlmToSave", {"{t}/formats/big-deal.dlm", "/save", "{d}/out.pbn"}, 0, {}, {}, {"{d}/out.pbn"}, {},
     kImporterMissing, "{t}/formats/big-deal.pbn", "{d}/out.pbn"},
    {"LinToSave", {"{t}/lin/club-boards.lin", "/save", "{d}/out.pbn"}, 0, {}, {}, {"{d}/out.pbn"}, {},
     kImporterMissing},
    {"NoFileNamedSavesANewDocument", {"/save", "{d}/new.pbn"}, 0, {}, {}, {"{d}/new.pbn"}, {}},
    {"MissingInput", {"{d}/absent.pbn", "/save", "{d}/out.pbn"}, 1,
     {"0xC00003EA", "absent.pbn was not found"}, {}, {}, {"{d}/out.pbn"}},
    {"HtmlWithoutItsPath", {"/html", "/pdf", "{d}/x.pdf"}, 1,
     {"Command line: /html must be followed by a filename or other argument"}, {}, {}, {"{d}/x.pdf"}},
    // The PDF cannot be written (its folder does not exist): the first save
    // stays, the second never runs.
    {"FailureStopsTheRun", {"/save", "{d}/a.pbn", "/pdf", "{d}/none/x.pdf", "/save", "{d}/b.pbn"}, 1,
     {}, {}, {"{d}/a.pbn"}, {"{d}/none/x.pdf", "{d}/b.pbn"}},
    {"DateOfFebruary31", {"/date", "2013.02.31", "/save", "{d}/d.pbn"}, 0, {}, {}, {"{d}/d.pbn"}, {}, kNotAvailable},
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
    {"BadLayout", {"/layout", "{d}/no-layout.pbn", "/save", "{d}/l.pbn"}, 1, {"no-layout.pbn"}, {}, {}, {"{d}/l.pbn"},
     kNotAvailable},
    {"StrayFileName", {"{t}/formats/big-deal.pbn", "{d}/second.pbn", "/save", "{d}/s.pbn"}, 1,
     {"Command line: unexpected argument \"{d}/second.pbn\""}, {}, {}, {"{d}/s.pbn"}},
    {"MistypedSwitch", {"{t}/formats/big-deal.pbn", "/sort", "/sav", "{d}/s.pbn"}, 1,
     {"Command line: unexpected argument \"/sav\""}, {}, {}, {"{d}/s.pbn"}},
    {"NoSwitches", {}, 1, {"The main window is not available yet; use batch switches such as /save."}, {}, {}, {}},
    {"DocumentWithoutSwitches", {"{t}/formats/big-deal.pbn"}, 1,
     {"The main window is not available yet; use batch switches such as /save."}, {}, {}, {}},
    {"PrintSwitch", {"/p", "{t}/formats/big-deal.pbn"}, 1, {"Command line: /p is not available yet"}, {}, {}, {}},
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
    if (c.pendingWhen && result.err.contains(QString::fromLatin1(c.pendingWhen)))
        GTEST_SKIP() << "waits for a part not built yet: " << result.err.toStdString();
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

TEST(EndToEndRuns, TheExampleConvertsSortedWithItsEvent)
{
    CProgramRun run;
    const CRunResult result =
        run.Run({"{e}/club-night.lin", "/event", "Club Night", "/sort", "/save", "{d}/club.pbn", "/noui"});
    if (result.err.contains(QString::fromLatin1(kImporterMissing)) || result.err.contains(QString::fromLatin1(kNotAvailable)))
        GTEST_SKIP() << "waits for a part not built yet: " << result.err.toStdString();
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
    if (result.err.contains(QString::fromLatin1(kNotAvailable)))
        GTEST_SKIP() << "waits for a part not built yet: " << result.err.toStdString();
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
    if (result.err.contains(QString::fromLatin1(kNotAvailable)))
        GTEST_SKIP() << "waits for a part not built yet: " << result.err.toStdString();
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
        if (result.err.contains(QString::fromLatin1(kNotAvailable)))
            GTEST_SKIP() << "waits for a part not built yet: " << result.err.toStdString();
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
