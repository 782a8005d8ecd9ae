// The .pbn file type on the desktop: the default application of a MIME type
// in the mimeapps.list files, and the application's file-type commands (the
// offer to take the type over, /register, the unregister start).

#include "app/FileTypes.h"

#include "widgets/DialogRunner.h"
#include "app/QuorvelApp.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/Reporter.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QMessageBox>

namespace {

// The most a mimeapps.list or a desktop entry may hold: real ones are a few
// kilobytes; a bigger file is left alone rather than read in part.
constexpr qint64 kMaxListSize = qint64(1) << 20;

// Nesting of subfolders a desktop id may stand for.
constexpr int kMaxIdDepth = 8;

const QByteArray kDefaultGroup = QByteArrayLiteral("Default Applications");

// An absolute folder from the environment, else the default under home.
QString BaseDir(const char* variable, const char* underHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        home = QDir::homePath();
    return QDir::cleanPath(home + QLatin1Char('/') + QLatin1StringView(underHome));
}

// A folder list from the environment (relative entries do not count), else
// the default list.
QStringList BaseDirList(const char* variable, const char* defaults)
{
    QString value = qEnvironmentVariable(variable);
    if (value.isEmpty())
        value = QString::fromLatin1(defaults);
    QStringList dirs;
    for (const QString& dir : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            dirs.append(QDir::cleanPath(dir));
    }
    return dirs;
}

// The desktops the session names, lower case, most specific first.
QStringList CurrentDesktops()
{
    QStringList desktops;
    for (const QString& name : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString lower = name.toLower();
        if (!lower.contains(QLatin1Char('/')) && !desktops.contains(lower))
            desktops.append(lower);
    }
    return desktops;
}

// The mimeapps.list files of one folder: the desktop-specific ones first.
void AppendListsOf(QStringList& paths, const QString& dir)
{
    for (const QString& desktop : CurrentDesktops())
        paths.append(dir + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list"));
    paths.append(dir + QStringLiteral("/mimeapps.list"));
}

enum class EReadResult { Read, Absent, Failed };

// A small text file, whole: absent, read, or not readable (too large, a
// folder, no permission).
EReadResult ReadSmallFile(const QString& path, QByteArray& bytes, QString* error)
{
    bytes.clear();
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return EReadResult::Absent;
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = FormatString(u"%s cannot be read.", path);
        return EReadResult::Failed;
    }
    bytes = file.read(kMaxListSize + 1);
    if (bytes.size() > kMaxListSize) {
        bytes.clear();
        if (error)
            *error = FormatString(u"%s is too large to read: it holds more than 1 MiB.", path);
        return EReadResult::Failed;
    }
    return EReadResult::Read;
}

// The lines of a text, each with its line end (the last may have none).
QList<QByteArray> SplitLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        end = end < 0 ? text.size() : end + 1;
        lines.append(text.mid(start, end - start));
        start = end;
    }
    return lines;
}

// A line without its line end and surrounding blanks.
QByteArray Content(const QByteArray& line)
{
    return line.trimmed();
}

// The group a line opens ("[Name]"), or a null array when it opens none.
QByteArray GroupOf(const QByteArray& content)
{
    if (content.size() >= 2 && content.front() == '[' && content.back() == ']')
        return content.mid(1, content.size() - 2);
    return QByteArray();
}

// Whether the line is "key=value" for the key; value set when it is.
bool KeyLine(const QByteArray& content, const QByteArray& key, QByteArray& value)
{
    if (content.startsWith('#'))
        return false;
    const qsizetype equals = content.indexOf('=');
    if (equals < 0 || content.left(equals).trimmed() != key)
        return false;
    value = content.mid(equals + 1).trimmed();
    return true;
}

// A desktop entry's string value with its escapes (\s \n \t \r \\) replaced.
QString Unescape(const QByteArray& value)
{
    const QString text = QString::fromUtf8(value);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 >= text.size()) {
            out.append(text[i]);
            continue;
        }
        const QChar next = text[++i];
        switch (next.unicode()) {
        case u's': out.append(u' '); break;
        case u'n': out.append(u'\n'); break;
        case u't': out.append(u'\t'); break;
        case u'r': out.append(u'\r'); break;
        case u'\\': out.append(u'\\'); break;
        default:
            out.append(u'\\');
            out.append(next);
            break;
        }
    }
    return out;
}

// The arguments of an Exec line: separated by blanks; a double-quoted part
// may hold blanks, and in it a backslash escapes the next character.
QStringList SplitExecLine(const QString& exec)
{
    QStringList args;
    qsizetype i = 0;
    while (i < exec.size()) {
        while (i < exec.size() && (exec[i] == u' ' || exec[i] == u'\t'))
            ++i;
        if (i >= exec.size())
            break;
        QString arg;
        bool quoted = false;
        for (; i < exec.size() && (quoted || (exec[i] != u' ' && exec[i] != u'\t')); ++i) {
            if (exec[i] == u'"')
                quoted = !quoted;
            else if (quoted && exec[i] == u'\\' && i + 1 < exec.size())
                arg.append(exec[++i]);
            else
                arg.append(exec[i]);
        }
        args.append(arg);
    }
    return args;
}

// The values of a desktop entry's [Desktop Entry] group that matter here.
struct CDesktopEntry {
    bool hidden = false;
    QString exec;
};

CDesktopEntry ReadDesktopEntry(const QString& path)
{
    CDesktopEntry entry;
    QByteArray bytes;
    if (ReadSmallFile(path, bytes, nullptr) != EReadResult::Read)
        return entry;
    bool inEntry = false;
    for (const QByteArray& line : SplitLines(bytes)) {
        const QByteArray content = Content(line);
        const QByteArray group = GroupOf(content);
        if (!group.isNull()) {
            inEntry = group == "Desktop Entry";
            continue;
        }
        if (!inEntry)
            continue;
        QByteArray value;
        if (KeyLine(content, "Exec", value))
            entry.exec = Unescape(value);
        else if (KeyLine(content, "Hidden", value))
            entry.hidden = value == "true";
    }
    return entry;
}

// Whether a name from a list can be a desktop id: a plain file name ending
// in ".desktop".
bool IsDesktopId(const QString& id)
{
    return id.size() > 8 && id.endsWith(QStringLiteral(".desktop")) && !id.startsWith(QLatin1Char('.'))
        && !id.contains(QLatin1Char('/')) && !id.contains(QChar(0));
}

// The desktop id's file under one applications folder: the id as a file
// name, or with a dash standing for a subfolder ("kde-foo.desktop" in
// "kde/foo.desktop").
QString FindInApplications(const QString& dir, const QString& id, int depth)
{
    const QString direct = dir + QLatin1Char('/') + id;
    if (QFileInfo(direct).isFile())
        return direct;
    if (depth >= kMaxIdDepth)
        return QString();
    for (qsizetype dash = id.indexOf(u'-'); dash > 0; dash = id.indexOf(u'-', dash + 1)) {
        const QString sub = dir + QLatin1Char('/') + id.left(dash);
        if (QFileInfo(sub).isDir()) {
            const QString found = FindInApplications(sub, id.mid(dash + 1), depth + 1);
            if (!found.isEmpty())
                return found;
        }
    }
    return QString();
}

// The list with the id first (or without it), the others in their order.
QStringList IdsWith(const QStringList& ids, const QString& id, bool first)
{
    QStringList out;
    if (first)
        out.append(id);
    for (const QString& other : ids) {
        if (other != id && !out.contains(other))
            out.append(other);
    }
    return out;
}

// The user's mimeapps.list files, most important first.
QStringList UserListPaths()
{
    QStringList paths;
    AppendListsOf(paths, XdgConfigHome());
    return paths;
}

// Writes a mimeapps.list in one step: the new text goes to a file beside it
// that replaces it only when complete.
bool WriteListFile(const QString& path, const QByteArray& text, QString* error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        if (error)
            *error = FormatString(u"%s could not be saved: %s", path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

QString PbnMimeType()
{
    return QStringLiteral("text/x-pbn");
}

QString OwnDesktopId()
{
    return QStringLiteral("quorvel.desktop");
}

QString OwnProgramName()
{
    return QStringLiteral("quorvel");
}

QString XdgConfigHome()
{
    return BaseDir("XDG_CONFIG_HOME", ".config");
}

QStringList XdgConfigDirs()
{
    return BaseDirList("XDG_CONFIG_DIRS", "/etc/xdg");
}

QString XdgDataHome()
{
    return BaseDir("XDG_DATA_HOME", ".local/share");
}

QStringList XdgDataDirs()
{
    return BaseDirList("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
}

QStringList MimeAppsListPaths()
{
    QStringList paths;
    AppendListsOf(paths, XdgConfigHome());
    for (const QString& dir : XdgConfigDirs())
        AppendListsOf(paths, dir);
    AppendListsOf(paths, XdgDataHome() + QStringLiteral("/applications"));
    for (const QString& dir : XdgDataDirs())
        AppendListsOf(paths, dir + QStringLiteral("/applications"));
    return paths;
}

QString FindDesktopFile(const QString& desktopId)
{
    if (!IsDesktopId(desktopId))
        return QString();
    QStringList dataDirs{XdgDataHome()};
    dataDirs.append(XdgDataDirs());
    for (const QString& dir : dataDirs) {
        const QString file = FindInApplications(dir + QStringLiteral("/applications"), desktopId, 0);
        if (file.isEmpty())
            continue;
        // The first file of the id is the entry: one marked hidden has been
        // deleted by the user, whatever lies further down.
        return ReadDesktopEntry(file).hidden ? QString() : file;
    }
    return QString();
}

QString DesktopEntryProgram(const QString& desktopFile)
{
    return SplitExecLine(ReadDesktopEntry(desktopFile).exec).value(0);
}

QStringList DesktopEntryCommand(const QString& desktopFile, const QUrl& url)
{
    const QString urlText = url.toString(QUrl::FullyEncoded);
    const QString file = url.isLocalFile() ? url.toLocalFile() : urlText;
    QStringList command;
    bool given = false;
    for (const QString& arg : SplitExecLine(ReadDesktopEntry(desktopFile).exec)) {
        // Field codes: %u %U the URL, %f %F its file, %% a percent sign;
        // the others (icon, name, entry file, deprecated ones) are dropped.
        QString out;
        bool dropped = false;
        for (qsizetype i = 0; i < arg.size(); ++i) {
            if (arg[i] != u'%' || i + 1 >= arg.size()) {
                out.append(arg[i]);
                continue;
            }
            const QChar code = arg[++i];
            if (code == u'%') {
                out.append(u'%');
            } else if (code == u'u' || code == u'U') {
                out.append(urlText);
                given = true;
            } else if (code == u'f' || code == u'F') {
                out.append(file);
                given = true;
            } else {
                dropped = true;
            }
        }
        if (!out.isEmpty() || !dropped)
            command.append(out);
    }
    if (command.isEmpty())
        return command;
    // An entry that names no place for it takes the URL last.
    if (!given)
        command.append(urlText);
    return command;
}

bool ReadDefaultApplications(const QByteArray& text, const QString& mimeType, QStringList& ids)
{
    const QByteArray key = mimeType.toUtf8();
    bool inDefaults = false;
    bool found = false;
    for (const QByteArray& line : SplitLines(text)) {
        const QByteArray content = Content(line);
        const QByteArray group = GroupOf(content);
        if (!group.isNull()) {
            inDefaults = group == kDefaultGroup;
            continue;
        }
        QByteArray value;
        if (!inDefaults || !KeyLine(content, key, value))
            continue;
        found = true;
        ids.clear();
        for (const QByteArray& id : value.split(';')) {
            const QString name = QString::fromUtf8(id.trimmed());
            if (!name.isEmpty())
                ids.append(name);
        }
    }
    return found;
}

QByteArray WithDefaultApplications(const QByteArray& text, const QString& mimeType, const QStringList& ids)
{
    const QList<QByteArray> lines = SplitLines(text);
    const QByteArray eol = !lines.isEmpty() && lines.front().endsWith("\r\n") ? QByteArrayLiteral("\r\n")
                                                                                : QByteArrayLiteral("\n");
    const QByteArray key = mimeType.toUtf8();
    QByteArray entry;
    if (!ids.isEmpty())
        entry = key + '=' + ids.join(QLatin1Char(';')).toUtf8() + ';' + eol;

    QList<QByteArray> out;
    out.reserve(lines.size() + 3);
    bool inDefaults = false;
    bool inFirstDefaults = false;
    bool seenDefaults = false;
    bool written = false;
    // Where the entry goes when the type has none: after the last line of the
    // first [Default Applications] group that is not blank.
    qsizetype insertAt = -1;
    for (const QByteArray& line : lines) {
        const QByteArray content = Content(line);
        const QByteArray group = GroupOf(content);
        if (!group.isNull()) {
            inDefaults = group == kDefaultGroup;
            inFirstDefaults = inDefaults && !seenDefaults;
            seenDefaults = seenDefaults || inDefaults;
            out.append(line);
            if (inFirstDefaults)
                insertAt = out.size();
            continue;
        }
        QByteArray value;
        if (inDefaults && KeyLine(content, key, value)) {
            // The first entry of the type takes the new list; repeated ones go.
            if (!written && !entry.isEmpty()) {
                out.append(entry);
                written = true;
            }
            continue;
        }
        out.append(line);
        if (inFirstDefaults && !content.isEmpty())
            insertAt = out.size();
    }
    if (!written && !entry.isEmpty()) {
        if (insertAt >= 0) {
            // The line before may lack its line end (the file's last line).
            if (insertAt > 0 && !out[insertAt - 1].endsWith('\n'))
                out[insertAt - 1] += eol;
            out.insert(insertAt, entry);
        } else {
            if (!out.isEmpty() && !out.back().endsWith('\n'))
                out.back() += eol;
            if (!out.isEmpty() && !Content(out.back()).isEmpty())
                out.append(eol);
            out.append('[' + kDefaultGroup + ']' + eol);
            out.append(entry);
        }
    }
    QByteArray result;
    result.reserve(text.size() + entry.size() + 32);
    for (const QByteArray& line : out)
        result += line;
    return result;
}

QString DefaultDesktopId(const QString& mimeType)
{
    for (const QString& path : MimeAppsListPaths()) {
        QByteArray text;
        QStringList ids;
        if (ReadSmallFile(path, text, nullptr) != EReadResult::Read || !ReadDefaultApplications(text, mimeType, ids))
            continue;
        // An entry that is not installed gives way to the next one.
        for (const QString& id : ids) {
            if (!FindDesktopFile(id).isEmpty())
                return id;
        }
    }
    return QString();
}

bool IsOwnOpenCommandRegistered(const QString& desktopId)
{
    const QString file = FindDesktopFile(desktopId);
    if (file.isEmpty())
        return false;
    return QFileInfo(DesktopEntryProgram(file)).fileName() == OwnProgramName();
}

bool SetUserDefaultApplication(const QString& mimeType, const QString& desktopId, QString* error)
{
    // The most important of the user's files that lists the type decides for
    // it; without one the common file gets the entry.
    const QStringList userLists = UserListPaths();
    QString target = userLists.back();
    QByteArray text;
    QStringList ids;
    for (const QString& path : userLists) {
        QByteArray bytes;
        const EReadResult read = ReadSmallFile(path, bytes, error);
        if (read == EReadResult::Failed)
            return false;
        QStringList listed;
        if (read == EReadResult::Read && ReadDefaultApplications(bytes, mimeType, listed)) {
            target = path;
            text = bytes;
            ids = listed;
            break;
        }
        if (path == target)
            text = bytes;
    }
    const QStringList wanted = IdsWith(ids, desktopId, true);
    if (wanted == ids)
        return true;
    return WriteListFile(target, WithDefaultApplications(text, mimeType, wanted), error);
}

bool RemoveUserDefaultApplication(const QString& mimeType, const QString& desktopId, QString* error)
{
    bool ok = true;
    for (const QString& path : UserListPaths()) {
        QByteArray text;
        QString readError;
        const EReadResult read = ReadSmallFile(path, text, &readError);
        if (read == EReadResult::Absent)
            continue;
        QStringList ids;
        if (read == EReadResult::Failed) {
            if (ok && error)
                *error = readError;
            ok = false;
            continue;
        }
        if (!ReadDefaultApplications(text, mimeType, ids) || !ids.contains(desktopId))
            continue;
        QString writeError;
        if (!WriteListFile(path, WithDefaultApplications(text, mimeType, IdsWith(ids, desktopId, false)), &writeError)) {
            if (ok && error)
                *error = writeError;
            ok = false;
        }
    }
    return ok;
}

// ---- The application's file-type commands ----

void CQuorvelApp::TakeFileTypeOwnership()
{
    const QString regPrep = QStringLiteral("RegPrep");
    if (CProfile::GetInt(QStringLiteral("Settings"), regPrep, 0) != 0 || (m_dwAppFlags & AF_NO_UI))
        return;
    // A start where nobody sees a question (a batch run, no screen) is one
    // without a user interface for it: the offer waits for a start that can
    // make it.
    if (!CanShowDialogs() && !HasDialogHook())
        return;
    // The offer is made once.
    CProfile::WriteInt(QStringLiteral("Settings"), regPrep, 1);
    const QString mimeType = PbnMimeType();
    const QString ownId = OwnDesktopId();
    // Without our desktop entry there is nothing to give the type to.
    if (FindDesktopFile(ownId).isEmpty())
        return;
    // Nobody's type, or ours already: the desktop opens it with us.
    const QString current = DefaultDesktopId(mimeType);
    if (current.isEmpty() || current == ownId)
        return;
    // An older install of this program is replaced without asking.
    if (!IsOwnOpenCommandRegistered(current)) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Quorvel"),
                        FormatString(u"Quorvel would like to take ownership of the %s file type.\r\n"
                                     u"This is necessary for proper opening of files and embedded links.\r\n\r\n"
                                     u"Will you allow Quorvel to take ownership?",
                                     QStringLiteral(".pbn"))
                            .remove(QLatin1Char('\r')),
                        QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        const int result = RunModalDialog(box);
        QAbstractButton* clicked = box.clickedButton();
        const int answer = clicked ? int(box.standardButton(clicked)) : result;
        if (answer != QMessageBox::Yes)
            return;
    }
    QString error;
    if (!SetUserDefaultApplication(mimeType, ownId, &error))
        AppMessageBox(error, MB_ICONERROR);
}

bool CQuorvelApp::RegisterFileType()
{
    if (FindDesktopFile(OwnDesktopId()).isEmpty()) {
        AppMessageBox(FormatString(u"The desktop entry %s is not installed: the %s file type cannot be given to "
                                   u"Quorvel.",
                                   OwnDesktopId(), QStringLiteral(".pbn")),
                      MB_ICONERROR);
        return false;
    }
    QString error;
    if (!SetUserDefaultApplication(PbnMimeType(), OwnDesktopId(), &error)) {
        AppMessageBox(error, MB_ICONERROR);
        return false;
    }
    return true;
}

bool CQuorvelApp::UnregisterFileType()
{
    QString error;
    if (RemoveUserDefaultApplication(PbnMimeType(), OwnDesktopId(), &error))
        return true;
    AppMessageBox(error, MB_ICONERROR);
    return false;
}

void CQuorvelApp::RefuseShellActivation(const CQVCLI& cli)
{
    // The switch as typed: DDE, embedding or automation.
    QString typed;
    for (const QString& name : cli.m_shellSwitches) {
        for (const char* known : {"dde", "embedding", "automation"}) {
            if (typed.isEmpty() && name.compare(QLatin1StringView(known), Qt::CaseInsensitive) == 0)
                typed = name;
        }
    }
    const bool dde = typed.compare(QStringLiteral("dde"), Qt::CaseInsensitive) == 0;
    AppMessageBox(dde ? FormatString(u"Command line: /%s is not supported: there is no DDE on Linux. Name the "
                                     u"document to open on the command line instead.",
                                     typed)
                      : FormatString(u"Command line: /%s is not supported: there is no OLE embedding or "
                                     u"automation on Linux.",
                                     typed),
                  MB_ICONERROR);
}
