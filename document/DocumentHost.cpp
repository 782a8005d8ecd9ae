/*
 * Keeps a colour table, a paper record and an orientation flag in memory for a document without a
 * user interface, and meets calls that would need a window with a fixed answer or no action. The
 * colours start from one default table, which LoadColorSettings reapplies before laying profile
 * values over it. Callers reach a host through Current, which reads one process-wide atomic
 * pointer; SetCurrent and ScopedDocumentHost write it, and null selects a built-in instance.
 */
#include "document/DocumentHost.h"

#include "platform/Exceptions.h"
#include "platform/Profile.h"

#include <QtCore/QStandardPaths>

namespace {

struct CColorDefault {
    const char* name;
    std::uint32_t rgb;
};

// Red goes in the low byte, so Rgb(255, 128, 128) gives 0x8080FF. Arguments must stay within 0 to
// 255: nothing is masked, and a larger one would spill into the next colour's byte.
constexpr std::uint32_t Rgb(unsigned r, unsigned g, unsigned b)
{
    return r | (g << 8) | (b << 16);
}

// A row's position is its colour index, so the order must match the COLOR_ constants: "Spade" is
// row 6, COLOR_SPADE. The names of rows 0 to 5 are also profile keys, and renaming one would
// orphan the value stored under it.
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

std::atomic<CDocumentHost*> g_installedHost{nullptr};

} // namespace

std::uint32_t GetDefaultColor(int index)
{
    if (index < 0 || index >= COLOR_COUNT)
        ThrowInvalidArgException();
    return g_colorDefaults[index].rgb;
}

// Unlike GetDefaultColor, a bad index gives an empty string here instead of an exception.
QString GetColorName(int index)
{
    if (index < 0 || index >= COLOR_COUNT)
        return QString();
    return QString::fromLatin1(g_colorDefaults[index].name);
}

CDocumentHost::CDocumentHost()
{
    for (int i = 0; i < COLOR_COUNT; ++i)
        m_colors[i] = g_colorDefaults[i].rgb;
}

CDocumentHost::~CDocumentHost() = default;

void CDocumentHost::UpdateAllViews(CQuorvelDoc& /*doc*/, unsigned /*hint*/)
{
}

void CDocumentHost::BuildRankStrings()
{
}

CTextLayout* CDocumentHost::GetEditingLayout()
{
    return nullptr;
}

void CDocumentHost::RefreshCommentaryField(CTextLayout& /*layout*/)
{
}

bool CDocumentHost::FindBoardSelector()
{
    return false;
}

void CDocumentHost::FillBoardSelector(const QStringList& /*labels*/, int /*current*/)
{
}

void CDocumentHost::SelectBoardInSelector(int /*index*/)
{
}

std::uint32_t CDocumentHost::GetColor(int index)
{
    if (index < 0 || index >= COLOR_COUNT)
        ThrowInvalidArgException();
    return m_colors[index];
}

void CDocumentHost::SetColor(int index, std::uint32_t rgb)
{
    if (index < 0 || index >= COLOR_COUNT)
        ThrowInvalidArgException();
    // The top byte is dropped, so 0xFF0000FF is stored as 0x0000FF. Only the table in memory
    // changes; the profile is not written.
    m_colors[index] = rgb & 0xFFFFFF;
}

void CDocumentHost::LoadColorSettings(bool fromProfile)
{
    // The defaults must come first, because the reads below pass the current entry as the
    // fallback. Entries 6 to 12 and 15 are not read from the profile, so a reload discards what
    // SetColor put there.
    for (int i = 0; i < COLOR_COUNT; ++i)
        m_colors[i] = g_colorDefaults[i].rgb;
    if (!fromProfile)
        return;
    // Score-table shading has its own section; the program colours 0 to 5
    // are the only colours of the Colors section.
    const QString scoreTable = QStringLiteral("ScoreTable");
    // The shading keys differ from the names in the default table, so GetColorName cannot supply
    // them.
    m_colors[COLOR_SCORE_SHADE_BACK] = static_cast<std::uint32_t>(CProfile::GetInt(
        scoreTable, QStringLiteral("ShadeBack"), static_cast<int>(m_colors[COLOR_SCORE_SHADE_BACK])));
    m_colors[COLOR_SCORE_SHADE_TEXT] = static_cast<std::uint32_t>(CProfile::GetInt(
        scoreTable, QStringLiteral("ShadeText"), static_cast<int>(m_colors[COLOR_SCORE_SHADE_TEXT])));
    for (int i = 0; i <= 5; ++i) {
        m_colors[i] = static_cast<std::uint32_t>(
            CProfile::GetInt(QStringLiteral("Colors"), GetColorName(i), static_cast<int>(m_colors[i])));
    }
    // A profile integer can have its top byte set: -1 becomes 0xFFFFFF.
    for (int i = 0; i < COLOR_COUNT; ++i)
        m_colors[i] &= 0xFFFFFF;
}

CPaperInfo CDocumentHost::GetPaperInfo()
{
    return m_paper;
}

bool CDocumentHost::SetPaperInfo(const CPaperInfo& paper)
{
    // The copy lets the result reflect a real change: on a fresh record, size 9 returns true the
    // first time and false when repeated. A zero field cannot clear a stored width or length;
    // RestoreStoredPaper does that.
    const CPaperInfo before = m_paper;
    if (paper.m_nSize != 0)
        m_paper.m_nSize = paper.m_nSize;
    if (paper.m_nWidth != 0)
        m_paper.m_nWidth = paper.m_nWidth;
    if (paper.m_nLength != 0)
        m_paper.m_nLength = paper.m_nLength;
    return !(before == m_paper);
}

void CDocumentHost::RestoreStoredPaper()
{
    // The virtual printer has no saved paper of its own: back to letter, with
    // no size of a previous document left behind.
    m_paper = CPaperInfo();
}

bool CDocumentHost::IsLandscape()
{
    return m_bLandscape;
}

// Returns true even when the orientation stays the same, unlike SetPaperInfo.
bool CDocumentHost::SetLandscape(bool landscape)
{
    m_bLandscape = landscape;
    return true;
}

QString CDocumentHost::GetVersionTitle()
{
    return QStringLiteral("Quorvel Version %1").arg(QStringLiteral(QV_VERSION_STRING));
}

QString CDocumentHost::GetSettingsFilePath()
{
    // Only the path is built; the folder is not created and may not exist yet.
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
        + QStringLiteral("/QVSettings.pbn");
}

void CDocumentHost::ScheduleRecoverySave()
{
}

void CDocumentHost::SaveRecoveryFile(bool /*forced*/)
{
}

void CDocumentHost::SetSourceText(const QString& /*text*/, const std::vector<int>& /*offsets*/,
                                  const QStringList& /*labels*/, const QString& /*path*/)
{
}

void CDocumentHost::ClearSourceWindows()
{
}

void CDocumentHost::RefreshSourceWindows()
{
}

CDocumentHost& CDocumentHost::Current()
{
    // Built on the first call, even if a host is installed, and kept until the process ends, so
    // its colours and paper reappear once the pointer is null again.
    static CDocumentHost builtIn;
    CDocumentHost* installed = g_installedHost.load(std::memory_order_acquire);
    return installed ? *installed : builtIn;
}

void CDocumentHost::SetCurrent(CDocumentHost* host)
{
    g_installedHost.store(host, std::memory_order_release);
}

// One exchange both installs the host and fetches the previous pointer, so no other store can slip
// in between. The host is not owned and must outlive this object.
ScopedDocumentHost::ScopedDocumentHost(CDocumentHost& host)
    : m_previous(g_installedHost.exchange(&host))
{
}

ScopedDocumentHost::~ScopedDocumentHost()
{
    // Puts back the saved pointer, null included, whatever SetCurrent did meanwhile. Scopes must
    // therefore end in reverse order, or an inner one would reinstall a host whose scope is over.
    g_installedHost.store(m_previous);
}

// ---- Current board, navigation, board selector, rotate ----

void CDocumentHost::ShowFrameMessage(const QString& /*text*/, int /*kind*/)
{
}

bool CDocumentHost::IsMainViewVisible()
{
    return false;
}

bool CDocumentHost::IsDocumentEmbedded(const CQuorvelDoc& /*doc*/)
{
    return false;
}

void CDocumentHost::CloseBoardValidationReport()
{
}

void CDocumentHost::UpdateCommandStates()
{
}

void CDocumentHost::BeginWaitCursor()
{
}

void CDocumentHost::EndWaitCursor()
{
}

bool CDocumentHost::IsContextHelpMode()
{
    return false;
}

// ---- Undo and redo ----

bool CDocumentHost::IsInPlaceActive()
{
    return false;
}

void CDocumentHost::ShowUndoRedoTip(int /*command*/)
{
}

void CDocumentHost::ApplyUserWords(const QStringList& /*words*/, bool /*add*/)
{
}

// ---- Board editing ----

bool CDocumentHost::RunBoardEditor(CQuorvelDoc& /*doc*/, CPBNGame* /*game*/)
{
    return false;
}

bool CDocumentHost::IsValidationReportEmpty()
{
    return false;
}

void CDocumentHost::PostValidateNextBoard()
{
}

// ---- Find, validation, board list ----

void CDocumentHost::HideBalloon()
{
}

void CDocumentHost::SelectText(const CTextSelection& /*selection*/)
{
}

void CDocumentHost::ShowTextDialog(const QString& /*title*/, const QString& /*text*/)
{
}

void CDocumentHost::ShowFindDialog(const QString& /*findWhat*/, int /*flags*/, int /*flagsQV*/)
{
}

bool CDocumentHost::HasFindDialog()
{
    return false;
}

void CDocumentHost::SelectFindText()
{
}

bool CDocumentHost::ShowValidationReport(CPBNGame& /*game*/, const CValReport& /*report*/)
{
    // Without a window the report has nowhere to go; the status message and
    // the check's result still tell the caller.
    return true;
}

// Stays false even after ShowValidationReport has returned true, so that result does not prove a
// window exists.
bool CDocumentHost::HasValidationReport()
{
    return false;
}

void CDocumentHost::WarningBeep()
{
}

int CDocumentHost::GetNewPbnWindowState()
{
    return 0;
}

void CDocumentHost::SetNewPbnText(const QString& /*text*/, const std::vector<int>& /*offsets*/,
                                  const QStringList& /*labels*/)
{
}

bool CDocumentHost::ShowToolbarBalloon(int /*commandId*/, const QString& /*text*/, int /*milliseconds*/)
{
    return false;
}

void CDocumentHost::ShowAllBoardsHint()
{
}
