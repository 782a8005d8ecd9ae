/*
 * Implements the services a document uses when it runs without the application. The colour table
 * is the working part: the constructor fills it from the defaults, LoadColorSettings rebuilds it,
 * optionally with the profile's values, and GetColor and SetColor access it by index. The
 * recovery, spelling, sound and outside-program services here do nothing or return an empty
 * string, leaving them to overriding classes.
 */
#include "document/AppServices.h"

#include "platform/Exceptions.h"
#include "platform/Profile.h"

#include <QtCore/QMimeData>
#include <QtCore/QStandardPaths>


namespace {

struct CColorDefault {
    const char* name;
    std::uint32_t rgb;
};

constexpr std::uint32_t Rgb(unsigned r, unsigned g, unsigned b)
{
    // Red lands in the low byte: (255, 128, 128) becomes 0x8080FF.
    return r | (g << 8) | (b << 16);
}

// The position is the colour's index, so the order must match the COLOR_ values. The first six
// names are also profile keys; renaming one would lose the user's stored colour.
const CColorDefault g_colorDefaults[COLOR_COUNT] = {
    {"Margin", Rgb(255, 128, 128)},
    {"CardPlayed", Rgb(192, 192, 192)},
    {"CardOptimal", Rgb(0, 238, 0)},
    {"NextToPlay", Rgb(0, 0, 255)},
    {"ShowHide", Rgb(128, 128, 128)},
    {"CheckLine", Rgb(255, 0, 0)},
    {"Spade", Rgb(0, 0, 0)},
    {"Heart", Rgb(255, 0, 0)},
    {"Diamond", Rgb(255, 0, 0)},
    {"Club", Rgb(0, 0, 0)},
    {"CardTableFill", Rgb(0, 128, 0)},
    {"CardTableText", Rgb(255, 255, 255)},
    {"CardTableBorder", Rgb(170, 170, 170)},
    {"ScoreShadeBackground", Rgb(230, 230, 230)},
    {"ScoreShadeText", Rgb(0, 0, 0)},
    {"NavBarBackground", Rgb(207, 226, 243)},
};


} // namespace

std::uint32_t GetDefaultColor(int index)
{
    if (index < 0 || index >= COLOR_COUNT)
        ThrowInvalidArgException();
    return g_colorDefaults[index].rgb;
}

QString GetColorName(int index)
{
    // Unlike the colour getters, which throw, a bad index gives an empty name.
    if (index < 0 || index >= COLOR_COUNT)
        return QString();
    return QString::fromLatin1(g_colorDefaults[index].name);
}

CAppServices::CAppServices()
{
    for (int i = 0; i < COLOR_COUNT; ++i)
        m_colors[i] = g_colorDefaults[i].rgb;
}

// Defined here because the header merely declares QMimeData, and destroying the clipboard's
// unique_ptr needs the complete type.
CAppServices::~CAppServices() = default;

std::uint32_t CAppServices::GetColor(int index)
{
    if (index < 0 || index >= COLOR_COUNT)
        ThrowInvalidArgException();
    return m_colors[index];
}

void CAppServices::SetColor(int index, std::uint32_t rgb)
{
    if (index < 0 || index >= COLOR_COUNT)
        ThrowInvalidArgException();
    // Keeps the three colour bytes and clears the top one, as LoadColorSettings does for profile
    // values.
    m_colors[index] = rgb & 0xFFFFFF;
}

void CAppServices::LoadColorSettings(bool fromProfile)
{
    // The defaults go in first because they are the fallbacks of the profile reads below, and the
    // final values of entries 6 to 12 and 15, which are not read from the profile.
    for (int i = 0; i < COLOR_COUNT; ++i)
        m_colors[i] = g_colorDefaults[i].rgb;
    if (!fromProfile)
        return;
    // Score-table shading has its own section; the program colours 0 to 5
    // are the only colours of the Colors section.
    const QString scoreTable = QStringLiteral("ScoreTable");
    m_colors[COLOR_SCORE_SHADE_BACK] = static_cast<std::uint32_t>(CProfile::GetInt(
        scoreTable, QStringLiteral("ShadeBack"), static_cast<int>(m_colors[COLOR_SCORE_SHADE_BACK])));
    m_colors[COLOR_SCORE_SHADE_TEXT] = static_cast<std::uint32_t>(CProfile::GetInt(
        scoreTable, QStringLiteral("ShadeText"), static_cast<int>(m_colors[COLOR_SCORE_SHADE_TEXT])));
    for (int i = 0; i <= 5; ++i) {
        m_colors[i] = static_cast<std::uint32_t>(
            CProfile::GetInt(QStringLiteral("Colors"), GetColorName(i), static_cast<int>(m_colors[i])));
    }
    // A profile integer may carry bits above the colour or be negative; -1 becomes 0xFFFFFF.
    for (int i = 0; i < COLOR_COUNT; ++i)
        m_colors[i] &= 0xFFFFFF;
}

QString CAppServices::GetVersionTitle()
{
    // QStringLiteral needs QV_VERSION_STRING to expand to a string literal, not a variable.
    return QStringLiteral("Quorvel Version %1").arg(QStringLiteral(QV_VERSION_STRING));
}

QString CAppServices::GetSettingsFilePath()
{
    // Qt just names this folder; it may not exist yet, so whoever writes the file has to create
    // it.
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/QVSettings.pbn");
}

void CAppServices::ScheduleRecoverySave()
{
}

void CAppServices::SaveRecoveryFile(bool /*forced*/)
{
}

// ---- Undo and redo ----

void CAppServices::ApplyUserWords(const QStringList& /*words*/, bool /*add*/)
{
}

// ---- Find, validation, board list ----

void CAppServices::WarningBeep()
{
}

QString CAppServices::GetGibDirectory()
{
    return QString();
}

QString CAppServices::GetBigDealPath(bool)
{
    return QString();
}

void CAppServices::SuspendRecoverySave() {}

void CAppServices::ResumeRecoverySave() {}
