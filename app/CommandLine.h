#pragma once
// The command line. Each argument is a switch only when, after its leading
// "/" or "-", it names a switch the program knows (case-insensitively): a
// switch of the command table, "quiet", or one of the shell switches (print,
// print to, DDE, embedding, automation, register, unregister). Anything else,
// "/tmp/out.pbn" included, is a file name or a switch's argument.
//
// CCommandLineInfo collects the document's file name and the shell command;
// CQVCLI adds the switches of the command table, in command-line order, each
// with its argument. Arguments that nothing takes (a second file name) are
// kept as strays, so that a batch run can refuse them.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <vector>

// Codes of the command table.
enum : int {
    CLI_ACBL = 0,
    CLI_BWS = 1,
    CLI_COLLATE = 2,
    CLI_COPIES = 3,
    CLI_DATE = 4,
    CLI_DDA = 5,
    CLI_DEBUG = 6,
    CLI_EVENT = 7,
    CLI_HTBP = 8,
    CLI_HTML = 9,
    CLI_LAYOUT = 10,
    CLI_LPTEXT = 11,
    CLI_NOUI = 12,
    CLI_PDF = 13,
    CLI_RANDOM = 14,
    CLI_SAVE = 15,
    CLI_SETID = 16,
    CLI_SETIDAUTO = 17,
    CLI_SITE = 18,
    CLI_SORT = 19,
    CLI_SPLIT = 20,
    CLI_TBTEXT = 21,
};

struct CCliCommandRow
{
    const char* name;       // null in the row that ends the table
    int code;
    bool takesArg;
};

// The command table: 22 rows, ended by a row with a null name.
extern const CCliCommandRow g_cliCommands[];

// The row of a switch name (without its "/" or "-"), null when none.
const CCliCommandRow* FindCliCommand(const QString& name);

class CCommandLineInfo
{
public:
    enum EShellCommand : int {
        FileNew = 0,
        FileOpen = 1,
        FilePrint = 2,
        FilePrintTo = 3,
        FileDDE = 4,
        FileDDENoShow = 5,
        AppRegister = 6,
        AppUnregister = 7,
    };

    virtual ~CCommandLineInfo();

    // One argument; a flag comes without its leading "/" or "-".
    virtual void ParseParam(const QString& param, bool isFlag, bool isLast);

    // True when the name (without "/" or "-") is a switch this command line
    // knows.
    virtual bool IsKnownFlag(const QString& name) const;

    int m_nShellCommand = FileNew;
    QString m_strFileName;
    QString m_strPrinterName;
    QString m_strDriverName;
    QString m_strPortName;
    bool m_bRunEmbedded = false;
    bool m_bRunAutomated = false;
    bool m_bShowSplash = true;
    // Shell switches given (print, DDE, embedding, ...), as typed.
    QStringList m_shellSwitches;
    // Arguments nothing took, as typed.
    QStringList m_strays;

protected:
    void ParseParamFlag(const QString& param);
    void ParseParamNotFlag(const QString& param);
    void ParseLast(bool isLast);
};

class CQVCLI : public CCommandLineInfo
{
public:
    struct CCommand
    {
        int code = 0;
        QString name;       // as typed, without "/" or "-"
        bool needsArg = false;
        QString arg;        // empty until an argument follows
    };

    void ParseParam(const QString& param, bool isFlag, bool isLast) override;
    bool IsKnownFlag(const QString& name) const override;

    std::vector<CCommand> m_commands;
    bool m_bExpectArg = false;
};

// Feeds every argument (the program name left out) to ParseParam.
void ParseCommandLine(CCommandLineInfo& info, const QStringList& args);

// What the pre-scan reads from the raw arguments before anything else is set
// up: "/noui", "/quiet", "/copies" with the number after it, "/collate";
// compared case-insensitively, slash form only.
struct CPreScan
{
    bool noUI = false;
    bool quiet = false;
    bool collate = false;
    int copies = 0;
};
CPreScan PreScanCommandLine(const QStringList& args);

// The text of a page-text file for the document: cut at the first zero byte,
// trailing white space and line ends removed, carriage returns dropped, each
// line feed written as backslash and "n", decoded as UTF-8.
QString PageTextFromFileBytes(QByteArray bytes);
