/*
 * Checks how the program's arguments become switches, a document name and strays, and how a file's
 * bytes become page text. ParseCommandLine fills a CQVCLI, and Recorded flattens its switches into
 * texts so that a whole case compares as one list. PreScanCommandLine is tested apart, because it
 * reads a few switches by stricter rules of its own. The tests share no changing state and need no
 * order.
 */
#include "AppTestSupport.h"

#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace {

QStringList Args(std::initializer_list<const char*> args)
{
    QStringList list;
    for (const char* arg : args)
        list.append(QString::fromUtf8(arg));
    return list;
}

// The recorded switches as "name=arg" texts.
QStringList Recorded(const CQVCLI& cli)
{
    QStringList out;
    for (const CQVCLI::CCommand& command : cli.m_commands)
        out.append(command.name + u'=' + command.arg);
    return out;
}

} // namespace

TEST(CommandLine, TableHasItsTwentyTwoSwitches)
{
    int rows = 0;
    // The table ends with a row whose name is null.
    while (g_cliCommands[rows].name)
        ++rows;
    EXPECT_EQ(rows, 22);
    // A switch's code is also its row number, so a row inserted or moved without renumbering fails
    // here.
    for (int i = 0; i < rows; ++i)
        EXPECT_EQ(g_cliCommands[i].code, i) << g_cliCommands[i].name;
    const std::pair<const char*, bool> samples[] = {
        {"acbl", true}, {"collate", false}, {"copies", true}, {"dda", false}, {"noui", false},
        {"random", true}, {"setidauto", true}, {"sort", false}, {"split", false}, {"tbtext", true},
    };
    for (auto [name, takesArg] : samples) {
        // Looked up in capitals although the names are listed in small letters: the search ignores
        // case.
        const CCliCommandRow* row = FindCliCommand(QString::fromLatin1(name).toUpper());
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->takesArg, takesArg) << name;
    }
    EXPECT_EQ(FindCliCommand(QStringLiteral("quiet")), nullptr);
    // The beginning of a name, here of "save", is not accepted for the whole.
    EXPECT_EQ(FindCliCommand(QStringLiteral("sav")), nullptr);
}

TEST(CommandLine, ArgumentsGoToSwitchesDocumentOrStrays)
{
    struct Case {
        QStringList args;
        QStringList commands;
        QString fileName;
        // In these cases FileOpen goes with a document name and FileNew with none, unless a print
        // or unregister switch sets the command.
        int shellCommand;
        QStringList strays;
    };
    // /sort takes no argument, so in "a.pbn /sort b.pbn" the second name is left over as a stray.
    // /quiet leaves no trace in the result, while the unknown /sav is treated as a file name.
    const Case cases[] = {
        // A path that begins with a slash is no switch.
        {Args({"in.pbn", "/save", "/tmp/out.pbn"}), {"save=/tmp/out.pbn"}, "in.pbn", CCommandLineInfo::FileOpen, {}},
        // A switch takes the first file name, the document the second.
        {Args({"/layout", "a.pbn", "b.pbn"}), {"layout=a.pbn"}, "b.pbn", CCommandLineInfo::FileOpen, {}},
        // A switch directly followed by another keeps an empty argument.
        {Args({"/html", "/pdf", "x.pdf"}), {"html=", "pdf=x.pdf"}, "", CCommandLineInfo::FileNew, {}},
        {Args({"-SAVE", "out.pbn"}), {"SAVE=out.pbn"}, "", CCommandLineInfo::FileNew, {}},
        {Args({"a.pbn", "b.pbn", "/sort"}), {"sort="}, "a.pbn", CCommandLineInfo::FileOpen, {"b.pbn"}},
        {Args({"a.pbn", "/sort", "b.pbn"}), {"sort="}, "a.pbn", CCommandLineInfo::FileOpen, {"b.pbn"}},
        // A mistyped switch is a file name, and here a second one.
        {Args({"a.pbn", "/sav", "x.pbn"}), {}, "a.pbn", CCommandLineInfo::FileOpen, {"/sav", "x.pbn"}},
        {Args({"/quiet", "/date", "2013.13.01"}), {"date=2013.13.01"}, "", CCommandLineInfo::FileNew, {}},
        {Args({"/debug"}), {"debug="}, "", CCommandLineInfo::FileNew, {}},
        {Args({"/copies", "2", "/collate"}), {"copies=2", "collate="}, "", CCommandLineInfo::FileNew, {}},
        {Args({"/p", "a.pbn"}), {}, "a.pbn", CCommandLineInfo::FilePrint, {}},
        {Args({"/pt", "a.pbn", "printer", "driver", "port"}), {}, "a.pbn", CCommandLineInfo::FilePrintTo, {}},
        {Args({"/Unregister"}), {}, "", CCommandLineInfo::AppUnregister, {}},
    };
    for (const Case& c : cases) {
        // A fresh object for each case, so that nothing recorded for one shows up in the next.
        CQVCLI cli;
        ParseCommandLine(cli, c.args);
        const QString label = c.args.join(u' ');
        EXPECT_EQ(Recorded(cli), c.commands) << label.toStdString();
        EXPECT_EQ(cli.m_strFileName, c.fileName) << label.toStdString();
        EXPECT_EQ(cli.m_nShellCommand, c.shellCommand) << label.toStdString();
        EXPECT_EQ(cli.m_strays, c.strays) << label.toStdString();
    }
}

TEST(CommandLine, ShellSwitchesAreRecordedAsTyped)
{
    CQVCLI cli;
    ParseCommandLine(cli, Args({"/Embedding", "-dde"}));
    // The leading slash or dash is dropped, but the letter case stays.
    EXPECT_EQ(cli.m_shellSwitches, Args({"Embedding", "dde"}));
    EXPECT_TRUE(cli.m_bRunEmbedded);
    EXPECT_FALSE(cli.m_bShowSplash);
    EXPECT_TRUE(cli.m_commands.empty());
}

TEST(CommandLine, PreScanReadsOnlyTheSlashForms)
{
    // /NoUI counts in any letter case, -quiet is passed over for its dash, and "3x" gives 3 from
    // its leading digit.
    const CPreScan scan = PreScanCommandLine(Args({"/NoUI", "-quiet", "/COPIES", "3x", "/collate"}));
    EXPECT_TRUE(scan.noUI);
    EXPECT_FALSE(scan.quiet);
    EXPECT_TRUE(scan.collate);
    EXPECT_EQ(scan.copies, 3);

    // With no number after it, /copies gives 0.
    const CPreScan last = PreScanCommandLine(Args({"/quiet", "/copies"}));
    EXPECT_TRUE(last.quiet);
    EXPECT_EQ(last.copies, 0);
    // The number after /copies is skipped, never read as a switch.
    EXPECT_FALSE(PreScanCommandLine(Args({"/copies", "/noui"})).noUI);
}

TEST(CommandLine, PageTextFromFileBytes)
{
    // Line ends become a backslash and an n, and those at the end are dropped along with trailing
    // blanks; leading blanks stay. A carriage return alone vanishes, and text stops at a zero
    // byte. That case passes its length, 4 + 1 + 4 = 9, because the constructor would otherwise
    // stop at the zero itself.
    const std::pair<QByteArray, QString> cases[] = {
        {QByteArray("first\r\nsecond\r\n"), QStringLiteral("first\\nsecond")},
        {QByteArray(), QString()},
        {QByteArray("one\ntwo  \n\n"), QStringLiteral("one\\ntwo")},
        {QByteArray("kept\0lost", 9), QStringLiteral("kept")},
        {QByteArray("  lead\rin"), QStringLiteral("  leadin")},
        {QByteArray("caf\xc3\xa9"), QStringLiteral("caf\u00e9")},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(PageTextFromFileBytes(bytes), text) << bytes.toStdString();
}
