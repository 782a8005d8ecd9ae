// Settings: the version and the clean-up of older versions' values, the
// machine-wide fallback, the colour table, the fixed-pitch face, removal of
// the settings, and the folders of outside programs.

#include "app/QuorvelApp.h"
#include "document/AppServices.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Profile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>

namespace {

const QString kSettings = QStringLiteral("Settings");

// Each field takes 16 bits, the major one highest, so a plain integer comparison orders versions:
// 5.1.3 becomes 0x0005000100030000, below 5.9 at 0x0005000900000000. The fields must already fit
// 16 bits, since nothing is masked here.
constexpr std::uint64_t PackVersion(std::uint64_t major, std::uint64_t minor, std::uint64_t build = 0,
                                    std::uint64_t revision = 0)
{
    return (major << 48) | (minor << 32) | (build << 16) | revision;
}

// Major and minor of a packed version.
constexpr std::uint64_t MajorMinor(std::uint64_t version)
{
    // Build and revision fall away, so 5.9 and 5.9.4 count as equal here.
    return version >> 32;
}

// "a/b" with one slash between, as the path-append function does.
QString AppendPath(const QString& folder, const QString& more)
{
    // Without a folder no slash is put in front, which would turn a relative path into an absolute
    // one.
    if (folder.isEmpty())
        return more;
    if (folder.endsWith(QLatin1Char('/')))
        return folder + more;
    return folder + QLatin1Char('/') + more;
}

} // namespace

std::uint64_t ParseVersion(const QString& text)
{
    // Up to four unsigned 16-bit fields separated by dots, as "%hu.%hu.%hu.%hu"
    // reads them: blanks may lead a field, a field keeps its low 16 bits.
    std::uint64_t fields[4] = {0, 0, 0, 0};
    int count = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (count < 4) {
        // Each field after the first needs a dot directly before it. "5.31 beta" therefore stops
        // at the blank with two fields read and gives 5.31.0.0.
        if (count > 0) {
            if (i >= n || text[i] != u'.')
                break;
            ++i;
        }
        while (i < n && (text[i] == u' ' || text[i] == u'\t'))
            ++i;
        if (i < n && text[i] == u'+')
            ++i;
        // isDigit also accepts the digits of other scripts; the second test leaves ASCII only, so
        // the loop below takes at least one digit.
        if (i >= n || !text[i].isDigit() || text[i].unicode() > 0x7F)
            break;
        std::uint64_t value = 0;
        while (i < n && text[i].unicode() >= u'0' && text[i].unicode() <= u'9') {
            // Masking at every digit keeps long numbers from overflowing and gives the low 16 bits
            // of the whole: 65537 ends as 1.
            value = (value * 10 + (text[i].unicode() - u'0')) & 0xFFFF;
            ++i;
        }
        fields[count++] = value;
    }
    // Major and minor are both required. "5" alone gives 0, as does an empty text, and 0 sorts
    // below every version with a field that is not zero.
    if (count < 2)
        return 0;
    return PackVersion(fields[0], fields[1], fields[2], fields[3]);
}

QString CQuorvelApp::GetVersionString()
{
    if (!m_bVersionRead) {
        m_bVersionRead = true;
        const unsigned build = QV_VERSION_PATCH;
        const unsigned revision = QV_VERSION_TWEAK;
        m_strVersion = FormatString(u"%u.%u", QV_VERSION_MAJOR, QV_VERSION_MINOR);
        if (build != 0 || revision != 0)
            m_strVersion += FormatString(u".%u", build);
        if (revision != 0)
            m_strVersion += FormatString(u".%u", revision);
    }
    return m_strVersion;
}

QString CQuorvelApp::GetVersionTitle()
{
    return FormatString(u"Quorvel Version %s", GetVersionString());
}

// Returns the version stored before this call, 0 when it is ignored or cannot be parsed. With 0
// every clean-up step below applies, as for settings older than all the limits.
std::uint64_t CQuorvelApp::UpgradeSettings(bool ignoreStoredVersion)
{
    const std::uint64_t current = ParseVersion(GetVersionString());
    const std::uint64_t stored =
        ignoreStoredVersion ? 0 : ParseVersion(CProfile::GetString(kSettings, QStringLiteral("ProductVersion")));

    // Tests for a difference, not for an older version, so going back to an earlier program resets
    // the layout too.
    if (stored != current) {
        // Toolbars, panes and menus go back to their defaults after every
        // version change; the main window keeps its place and size.
        const QString workspace = QStringLiteral("Workspace");
        const QString placementName = QStringLiteral("WindowPlacement");
        // Read before the section is deleted, because the placement is a value of that same
        // section.
        const QString placement = CProfile::GetString(workspace, placementName);
        CProfile::DeleteSection(workspace);
        CProfile::DeleteSection(QStringLiteral("WorkspaceEmbedded"));
        if (!placement.isEmpty())
            CProfile::WriteString(workspace, placementName, placement);
    }

    // This limit compares all four fields: a stored 5.1.2 is cleaned up, 5.1.3 is not.
    if (stored < PackVersion(5, 1, 3)) {
        static const char* const oldValues[] = {
            "FontFace", "FontSize", "FontWeight", "ViewCenter", "ViewPlay", "ViewResults",
            "ViewCommentary", "PrintBoardsPerPage", "VoidString", "PreviewPages", "ViewPBN",
        };
        for (const char* name : oldValues)
            CProfile::DeleteValue(kSettings, QString::fromLatin1(name));
        CProfile::DeleteSection(QStringLiteral("PageSetup"));
    }
    // This limit and the next look at major and minor only: a stored 5.8.7 loses the value, any
    // 5.9 build keeps it.
    if (MajorMinor(stored) < MajorMinor(PackVersion(5, 9)))
        CProfile::DeleteValue(kSettings, QStringLiteral("WindowRect"));
    if (MajorMinor(stored) < MajorMinor(PackVersion(5, 31))) {
        CProfile::DeleteValue(kSettings, QStringLiteral("HTMLPath"));
        CProfile::DeleteValue(kSettings, QStringLiteral("PDFPath"));
    }

    // Written after the clean-up, since the steps above depend on the old value; the next start
    // then finds both versions equal and skips them.
    CProfile::WriteString(kSettings, QStringLiteral("ProductVersion"), GetVersionString());
    return stored;
}

// The folders are tried in the order listed and the first one holding the file wins; files in
// later folders are not merged in. Empty when none has it.
QString GetMachineProfilePath()
{
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty())
        dirs = QStringLiteral("/etc/xdg");
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QString path = AppendPath(dir, QStringLiteral("Orvenna/Quorvel.conf"));
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

int CQuorvelApp::IsAutoUpdateCheckEnabled()
{
    const QString name = QStringLiteral("AutoUpdateCheck");
    // -1 stands for a value that is not set. A stored 0 is the user's own answer and must not fall
    // through to the machine-wide file.
    const int value = CProfile::GetInt(kSettings, name, -1);
    if (value >= 0)
        return value;
    // The machine-wide file is the one fallback of the program's settings.
    const QString machine = GetMachineProfilePath();
    if (!machine.isEmpty()) {
        QSettings settings(machine, QSettings::IniFormat);
        bool ok = false;
        const qlonglong number = settings.value(kSettings + QLatin1Char('/') + name).toString().trimmed().toLongLong(&ok);
        // Text that is no number, a negative number or one beyond 32 bits is ignored, and the
        // check counts as off.
        if (ok && number >= 0 && number <= 0xFFFFFFFFLL) {
            const int machineValue = static_cast<int>(static_cast<unsigned>(number));
            // Copied into the user's settings, so that a value of zero or more is found there by
            // the next call, whatever the machine-wide file says by then.
            CProfile::WriteInt(kSettings, name, machineValue);
            return machineValue;
        }
    }
    return 0;
}

void CQuorvelApp::ResetColors()
{
    for (int i = 0; i < COLOR_COUNT; ++i)
        m_colors[static_cast<std::size_t>(i)] = GetDefaultColor(i);
}

void CQuorvelApp::LoadColorSettings(bool skipScoreShading)
{
    // The defaults must come first: read passes the colour already in the table as the fallback
    // for a missing value.
    ResetColors();
    auto read = [this](const QString& section, const QString& name, int index) {
        auto& color = m_colors[static_cast<std::size_t>(index)];
        // Only the low 24 bits are kept, so a stored -1 becomes 0xFFFFFF.
        color = static_cast<std::uint32_t>(CProfile::GetInt(section, name, static_cast<int>(color))) & 0xFFFFFF;
    };
    if (!skipScoreShading) {
        read(QStringLiteral("ScoreTable"), QStringLiteral("ShadeBack"), COLOR_SCORE_SHADE_BACK);
        read(QStringLiteral("ScoreTable"), QStringLiteral("ShadeText"), COLOR_SCORE_SHADE_TEXT);
    }
    // The same range that SaveColorSetting accepts; the two shading colours are kept under
    // "ScoreTable" instead.
    for (int i = 0; i <= 5; ++i)
        read(QStringLiteral("Colors"), GetColorName(i), i);
}

void CQuorvelApp::SaveColorSetting(int index)
{
    if (index < 0 || index > 5)
        ThrowInvalidArgException();
    CProfile::WriteInt(QStringLiteral("Colors"), GetColorName(index),
                       static_cast<int>(m_colors[static_cast<std::size_t>(index)]));
}

QString CQuorvelApp::GetMonospaceFont()
{
    // The flag is set before the search, so the faces are tried once even when neither resolves;
    // the member then keeps the value it had.
    if (!(m_dwAppFlags & AF_MONOSPACE_CHOSEN)) {
        m_dwAppFlags |= AF_MONOSPACE_CHOSEN;
        for (const QString& face : {QStringLiteral("Courier New"), QStringLiteral("Courier")}) {
            if (FontFaceResolves(face)) {
                m_strMonospaceFace = face;
                break;
            }
        }
    }
    return m_strMonospaceFace;
}

// The stored preference decides how much goes: 1 removes four sections, 2 (also the default when
// nothing is stored) removes only the preference itself, and any other value removes the settings
// file.
bool CQuorvelApp::Unregister()
{
    const int preserve = CProfile::GetInt(QStringLiteral("Uninstall"), QStringLiteral("PreservePreferences"), 2);
    if (preserve == 1) {
        // The program's own settings go; colours, score table, titles and
        // dialog positions stay.
        bool ok = true;
        // The call stands before "&& ok", so that a failure does not keep the remaining sections
        // from being deleted.
        for (const char* section : {"Debug", "Settings", "Uninstall", "Recent File List"})
            ok = CProfile::DeleteSection(QString::fromLatin1(section)) && ok;
        return ok;
    }
    if (preserve == 2)
        return CProfile::DeleteValue(QStringLiteral("Uninstall"), QStringLiteral("PreservePreferences"));
    // Everything: the whole settings file.
    const QString path = CProfile::GetFilePath();
    // A file that does not exist counts as removed.
    return !QFileInfo::exists(path) || QFile::remove(path);
}

QString GetGibDirectory()
{
    const QString folder = CProfile::GetString(kSettings, QStringLiteral("GibDirectory"));
    if (!folder.isEmpty())
        return folder;
    // Outside programs are installed under /opt.
    return AppendPath(QStringLiteral("/opt"), QStringLiteral("GIB"));
}

QString GetBigDealPath(bool withProgram)
{
    const QString folder = CProfile::GetString(kSettings, QStringLiteral("BigDealDirectory"));
    // With no folder set the result stays empty even when the program is asked for, so a caller
    // can tell that nothing is configured.
    if (withProgram && !folder.isEmpty())
        return AppendPath(folder, QStringLiteral("Binaries/bigdealx"));
    return folder;
}

QString GetLogoDirectory()
{
    const QString folder = CProfile::GetString(kSettings, QStringLiteral("HRLogoDirectory"));
    if (!folder.isEmpty())
        return folder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        return QString();
    return AppendPath(documents, QStringLiteral("QVLogoImages"));
}
