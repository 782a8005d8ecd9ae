// The hand-record titles of the document: reading and storing them (in
// compatibility mode also in the title board's tags), remembering them in
// the profile, the set identifiers numbered across every running instance,
// the page texts, the logo, and Format > Hand Record Titles.

#include "document/HandRecordTitles.h"

#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "model/TextHelpers.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/Reporter.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString kTitles = QStringLiteral("HandRecordTitles");

// The board display flag of the recap board a score import puts first.
constexpr std::uint32_t kRecapBoardFlag = 0x400;

// Set numbers run from 1 to this and then start again at 1.
constexpr int kMaxSetCount = 9999;

// The lock every instance takes while it draws a set number: a file beside
// the settings file, named by the program's fixed identifier, the same for
// every instance and version.
QString SetCounterLockPath()
{
    return QFileInfo(CProfile::GetFilePath()).absolutePath()
        + QStringLiteral("/{6F3B2C1A-94D7-4E85-B0A2-5C7D9E1F4A36}.setcount.lock");
}

// Holds an exclusive flock on the lock file for its lifetime. When the file
// cannot be made or locked, the counter goes on unprotected.
class CSetCounterLock
{
public:
    CSetCounterLock()
    {
        const QString path = SetCounterLockPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            return;
        int result;
        do {
            result = ::flock(m_fd, LOCK_EX);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~CSetCounterLock()
    {
        if (m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
            ::close(m_fd);
        }
    }
    CSetCounterLock(const CSetCounterLock&) = delete;
    CSetCounterLock& operator=(const CSetCounterLock&) = delete;

private:
    int m_fd = -1;
};

// SetCount as the settings file holds it now. QSettings keeps a parsed copy
// of the file per process and may not notice that another instance rewrote
// it within the same moment and at the same size; under the lock the file
// itself is read. Absent or unreadable: 0.
int ReadSetCountFromFile()
{
    QFile file(CProfile::GetFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    bool inSection = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line == QLatin1String("[HandRecordTitles]");
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0 || line.first(equals).trimmed() != QLatin1String("SetCount"))
            continue;
        QString value = line.sliced(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.sliced(1, value.size() - 2).trimmed();
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        if (!ok)
            return 0;
        // Anything outside int is outside the count's range as well.
        return number < INT_MIN || number > INT_MAX ? -1 : static_cast<int>(number);
    }
    return 0;
}

// Local midnight of the day of a date and time, in seconds since 1970.
std::int64_t LocalMidnight(const QDateTime& time)
{
    return QDateTime(time.toLocalTime().date(), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
}

} // namespace

int CQuorvelDoc::GetTitleBoardIndex() const
{
    if (!(m_dwDocFlags & DF_TITLES_COMPAT))
        return -1;
    const CPBNGame* first = GetGame(0);
    if (!first)
        return -1;
    if (!(first->m_dwFlags & kRecapBoardFlag))
        return 0;
    return GetGameCount() > 1 ? 1 : -1;
}

int CQuorvelDoc::GetTitleSettings(CHandRecordTitles& out, bool fromProfile)
{
    if (!m_titles.m_strSite.isEmpty() || !m_titles.m_strEvent.isEmpty() || !m_titles.m_strSetId.isEmpty()
        || m_titles.m_tDate != 0) {
        out = m_titles;
    } else if (!fromProfile) {
        out.Clear();
    } else {
        // The titles used last; the set id stays as out had it.
        out.m_strSite = CProfile::GetString(kTitles, QStringLiteral("Site"));
        out.m_strEvent = CProfile::GetString(kTitles, QStringLiteral("Event"));
        out.m_tDate = CProfile::GetInt(kTitles, QStringLiteral("ShowDate"), 1) != 0
            ? LocalMidnight(AppServices().GetCurrentDateTime())
            : 0;
        out.m_strSetIdPrefix = CProfile::GetString(kTitles, QStringLiteral("SetIDPrefix"), QStringLiteral("QV"));
    }
    return GetTitleBoardIndex();
}

void CQuorvelDoc::SetTitleSettings(CHandRecordTitles titles, bool newSetId, bool updateViews)
{
    if (AppServices().IsStartupFinished()) {
        CProfile::WriteString(kTitles, QStringLiteral("Site"), titles.m_strSite);
        CProfile::WriteString(kTitles, QStringLiteral("Event"), titles.m_strEvent);
        CProfile::WriteInt(kTitles, QStringLiteral("ShowDate"), titles.m_tDate != 0 ? 1 : 0);
        CProfile::WriteString(kTitles, QStringLiteral("SetIDPrefix"), titles.m_strSetIdPrefix);
    }
    if (newSetId && (m_titles.m_strSetId.isEmpty() || titles.m_strSetIdPrefix != m_titles.m_strSetIdPrefix))
        NextSetId(titles);
    m_titles = titles;

    if (CPBNGame* game = GetGame(GetTitleBoardIndex())) {
        // "##" makes the following boards show the same values.
        const QString& site = titles.m_strSite;
        game->SetTagValue(TAG_SITE, site.isEmpty() ? QString() : QStringLiteral("##") + EscapeTagValue(site), true);
        QString event = titles.m_strEvent;
        if (!titles.m_strSetId.isEmpty()) {
            if (!event.isEmpty())
                event += QLatin1Char(' ');
            event += QStringLiteral("Set ") + titles.m_strSetId;
        }
        game->SetTagValue(TAG_EVENT, event.isEmpty() ? QString() : QStringLiteral("##") + EscapeTagValue(event), true);
        if (titles.m_tDate != 0) {
            game->SetTagValue(TAG_DATE, FormatTitleDate(titles.m_tDate), true);
        } else {
            game->SetTagValue(TAG_DATE, QString(), false);
            if (CPBNTag* date = game->GetTagRecord(TAG_DATE))
                date->m_dwFlags &= ~std::uint32_t(TF_PRESENT);
        }
    }

    SetModifiedFlag();
    InvalidateOtherLayouts(0, nullptr);
    if (updateViews)
        ViewHost().UpdateAllViews(*this, 0);
}

void CQuorvelDoc::NextSetId(CHandRecordTitles& titles)
{
    int count = 1;
    {
        CSetCounterLock lock;
        const int last = ReadSetCountFromFile();
        // A count outside 0 to 9999 (a damaged or hand-edited value) starts
        // again at 1, as 9999 does.
        count = last >= 0 && last < kMaxSetCount ? last + 1 : 1;
        CProfile::WriteInt(kTitles, QStringLiteral("SetCount"), count);
    }
    const QDate today = AppServices().GetCurrentDateTime().toLocalTime().date();
    QString id;
    if (!titles.m_strSetIdPrefix.isEmpty())
        id = titles.m_strSetIdPrefix + QLatin1Char('-');
    id += FormatString("%04d-%04d-%04d", today.year(), 1000 + today.dayOfYear(), count);
    titles.m_strSetId = id;
}

void CQuorvelDoc::ClearTitleTags(int index)
{
    if (CPBNGame* game = GetGame(index))
        game->ClearTags({TAG_SITE, TAG_EVENT, TAG_DATE}, false);
}

void CQuorvelDoc::SetPageText(int which, const QString& text)
{
    QString* target = nullptr;
    if (which == PAGE_TEXT_TITLE_BOX)
        target = &m_strTitleBoxText;
    else if (which == PAGE_TEXT_LAST_PAGE)
        target = &m_strLastPageText;
    else
        ThrowInvalidArgException();
    if (*target == text)
        return;
    *target = text;
    SetModifiedFlag();
    ViewHost().UpdateAllViews(*this, 0);
}

void CQuorvelDoc::SetLogoPath(const QString& name)
{
    if (name == m_strTitleLogo)
        return;
    const bool emptiness = name.isEmpty() != m_strTitleLogo.isEmpty();
    m_strTitleLogo = name;
    ViewHost().UpdateAllViews(*this, emptiness ? 0x600000u : 0x200000u);
}

void CQuorvelDoc::OnHandRecordTitles()
{
    CTextStore snapshot;
    MakeSnapshot(snapshot, QStringLiteral("Hand Record Titles"), SNAP_DOCUMENT, m_nCurGame);
    CHandRecordTitles titles;
    GetTitleSettings(titles, true);
    bool showStatistics = !(m_dwOptions & QVO_NOHRSTATS);
    if (DialogHost().RunHandRecordTitlesDialog(*this, titles, showStatistics) == IDOK) {
        PushUndo(snapshot);
        SetTitleSettings(titles, false, true);
        SetOptionBits(QVO_NOHRSTATS, !showStatistics);
    } else {
        // Takes back what the dialog applied while it was open.
        RestoreSnapshot(snapshot, false);
    }
}

int CDialogHost::RunHandRecordTitlesDialog(CQuorvelDoc& /*doc*/, CHandRecordTitles& /*titles*/,
                                             bool& /*showStatistics*/)
{
    return IDCANCEL;
}
