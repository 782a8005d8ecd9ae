/*
 * Turns the argument list into settings in two separate passes. PreScanCommandLine picks a few
 * switches straight from the raw arguments; ParseCommandLine decides for each argument whether it
 * is a known switch and feeds it to ParseParam. CQVCLI::ParseParam takes table switches and their
 * arguments and passes the rest to CCommandLineInfo, which fills the shell command, the file and
 * printer names, or the strays. The argument order matters, since a switch takes only the argument
 * right after it.
 */
#include "app/CommandLine.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

// FindCliCommand scans until the null name, so the last row must stay.
const CCliCommandRow g_cliCommands[] = {
    {"acbl", CLI_ACBL, true},
    {"bws", CLI_BWS, true},
    {"collate", CLI_COLLATE, false},
    {"copies", CLI_COPIES, true},
    {"date", CLI_DATE, true},
    {"dda", CLI_DDA, false},
    {"debug", CLI_DEBUG, false},
    {"event", CLI_EVENT, true},
    {"htbp", CLI_HTBP, true},
    {"html", CLI_HTML, true},
    {"layout", CLI_LAYOUT, true},
    {"lptext", CLI_LPTEXT, true},
    {"noui", CLI_NOUI, false},
    {"pdf", CLI_PDF, true},
    {"random", CLI_RANDOM, true},
    {"save", CLI_SAVE, true},
    {"setid", CLI_SETID, true},
    {"setidauto", CLI_SETIDAUTO, true},
    {"site", CLI_SITE, true},
    {"sort", CLI_SORT, false},
    {"split", CLI_SPLIT, false},
    {"tbtext", CLI_TBTEXT, true},
    {nullptr, 0, false},
};

namespace {

// The shell switches and what they ask for.
enum EShellFlag { SF_NONE, SF_PRINT, SF_PRINT_TO, SF_DDE, SF_EMBEDDING, SF_AUTOMATION, SF_REGISTER, SF_UNREGISTER };

// register and regserver give the same flag, as do unregister and unregserver; a name not listed
// gives SF_NONE, which callers read as not a shell switch.
EShellFlag ShellFlag(const QString& name)
{
    static const struct {
        const char* name;
        EShellFlag flag;
    } flags[] = {
        {"p", SF_PRINT},
        {"pt", SF_PRINT_TO},
        {"dde", SF_DDE},
        {"embedding", SF_EMBEDDING},
        {"automation", SF_AUTOMATION},
        {"register", SF_REGISTER},
        {"regserver", SF_REGISTER},
        {"unregister", SF_UNREGISTER},
        {"unregserver", SF_UNREGISTER},
    };
    for (const auto& entry : flags) {
        if (name.compare(QLatin1StringView(entry.name), Qt::CaseInsensitive) == 0)
            return entry.flag;
    }
    return SF_NONE;
}

bool IsQuietFlag(const QString& name)
{
    return name.compare(QLatin1StringView("quiet"), Qt::CaseInsensitive) == 0;
}

// A base-10 number as the C library reads one: leading blanks and a sign,
// then digits up to the first other character; 0 when there are none.
int LeadingNumber(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    errno = 0;
    const long value = std::strtol(bytes.constData(), nullptr, 10);
    // Matters where long is wider than int: 3000000000 gives INT_MAX.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

} // namespace

const CCliCommandRow* FindCliCommand(const QString& name)
{
    for (const CCliCommandRow* row = g_cliCommands; row->name; ++row) {
        if (name.compare(QLatin1StringView(row->name), Qt::CaseInsensitive) == 0)
            return row;
    }
    return nullptr;
}

CCommandLineInfo::~CCommandLineInfo() = default;

bool CCommandLineInfo::IsKnownFlag(const QString& name) const
{
    return ShellFlag(name) != SF_NONE || IsQuietFlag(name);
}

void CCommandLineInfo::ParseParam(const QString& param, bool isFlag, bool isLast)
{
    if (isFlag)
        ParseParamFlag(param);
    else
        ParseParamNotFlag(param);
    ParseLast(isLast);
}

void CCommandLineInfo::ParseParamFlag(const QString& param)
{
    switch (ShellFlag(param)) {
    case SF_PRINT: m_nShellCommand = FilePrint; break;
    case SF_PRINT_TO: m_nShellCommand = FilePrintTo; break;
    case SF_DDE: m_nShellCommand = FileDDE; break;
    case SF_EMBEDDING:
        m_bRunEmbedded = true;
        m_bShowSplash = false;
        break;
    case SF_AUTOMATION:
        m_bRunAutomated = true;
        m_bShowSplash = false;
        break;
    case SF_REGISTER: m_nShellCommand = AppRegister; break;
    case SF_UNREGISTER: m_nShellCommand = AppUnregister; break;
    case SF_NONE:
        // "quiet" belongs to the pre-scan.
        return;
    }
    // Reached only by recognised shell switches; quiet has returned above.
    m_shellSwitches.append(param);
}

void CCommandLineInfo::ParseParamNotFlag(const QString& param)
{
    // The printer names are filled only once /pt has been seen: "/pt a.pbn P" makes P the printer,
    // "a.pbn P /pt" leaves P a stray.
    if (m_strFileName.isEmpty())
        m_strFileName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.isEmpty())
        m_strPrinterName = param;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.isEmpty())
        m_strDriverName = param;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.isEmpty())
        m_strPortName = param;
    else
        m_strays.append(param);
}

void CCommandLineInfo::ParseLast(bool isLast)
{
    // Waits for the last argument, so that in "a.pbn /p" the later switch still decides the
    // command.
    if (isLast && m_nShellCommand == FileNew && !m_strFileName.isEmpty())
        m_nShellCommand = FileOpen;
}

bool CQVCLI::IsKnownFlag(const QString& name) const
{
    return FindCliCommand(name) || CCommandLineInfo::IsKnownFlag(name);
}

void CQVCLI::ParseParam(const QString& param, bool isFlag, bool isLast)
{
    bool consumed = false;
    // A switch right after the one that wants an argument leaves that argument empty: "/pdf /noui"
    // stores pdf with no argument. The expectation ends here either way.
    if (m_bExpectArg) {
        if (!isFlag && !m_commands.empty()) {
            m_commands.back().arg = param;
            consumed = true;
        }
        m_bExpectArg = false;
    }
    if (isFlag) {
        if (const CCliCommandRow* row = FindCliCommand(param)) {
            m_commands.push_back(CCommand{row->code, param, row->takesArg, QString()});
            m_bExpectArg = row->takesArg;
            // The base ParseParam is bypassed, so the last-argument step is made here: "a.pbn
            // /noui" must still become FileOpen.
            ParseLast(isLast);
            return;
        }
    }
    if (!consumed) {
        CCommandLineInfo::ParseParam(param, isFlag, isLast);
        return;
    }
    ParseLast(isLast);
}

void ParseCommandLine(CCommandLineInfo& info, const QStringList& args)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool isLast = i + 1 == args.size();
        // A lone "/" or "-" is not a switch. An unknown name keeps its mark, so "-5" can be the
        // argument of a switch.
        const bool marked = arg.size() > 1 && (arg.front() == u'/' || arg.front() == u'-');
        if (marked && info.IsKnownFlag(arg.sliced(1)))
            info.ParseParam(arg.sliced(1), true, isLast);
        else
            info.ParseParam(arg, false, isLast);
    }
}

CPreScan PreScanCommandLine(const QStringList& args)
{
    CPreScan scan;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg.compare(QLatin1StringView("/noui"), Qt::CaseInsensitive) == 0) {
            scan.noUI = true;
        } else if (arg.compare(QLatin1StringView("/quiet"), Qt::CaseInsensitive) == 0) {
            scan.quiet = true;
        } else if (arg.compare(QLatin1StringView("/copies"), Qt::CaseInsensitive) == 0) {
            // The next argument is used up as the number, whatever it is: "/copies 3" gives 3,
            // "/copies x" gives 0; as the last argument /copies leaves 0.
            if (i + 1 < args.size())
                scan.copies = LeadingNumber(args[++i]);
        } else if (arg.compare(QLatin1StringView("/collate"), Qt::CaseInsensitive) == 0) {
            scan.collate = true;
        }
    }
    return scan;
}

// Works on its own copy of the bytes. "A\r\nB \r\n" becomes "A\nB \n" without the carriage
// returns, then "A\nB" after trimming, and the line feed left is written as two characters. A file
// of blanks gives an empty text.
QString PageTextFromFileBytes(QByteArray bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    bytes.replace("\r", "");
    // Trailing blanks and line ends go before the line feeds become escapes:
    // a file's final line end must not add an empty line to the page text.
    qsizetype end = bytes.size();
    while (end > 0) {
        const char c = bytes[end - 1];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f')
            break;
        --end;
    }
    bytes.truncate(end);
    bytes.replace("\n", "\\n");
    return QString::fromUtf8(bytes);
}
