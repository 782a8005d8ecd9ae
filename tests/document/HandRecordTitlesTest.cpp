// Hand-record titles: set identifiers from the shared counter (its wrap,
// damaged values, the day of the year, and two processes drawing at once),
// titles from the document or the profile, the title board's tags in
// compatibility mode, and the titles dialog's undo step.

#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "document/QuorvelDoc.h"
#include "platform/Profile.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Draws set ids and sets titles on a document that has a fake host with a settable clock and a
// real profile file, then checks the ids, the boards' tags and what the profile holds. The fixture
// deletes the profile file before and after a test, so the SetCount counter and the remembered
// titles start out absent. A test that needs another day sets the host's clock before drawing,
// because the date is part of the id. Expected values depend on the order of the draws, as one
// draw moves the stored count for the next.
const QString kTitles = QStringLiteral("HandRecordTitles");

class HandRecordTitlesTest : public ::testing::Test
{
protected:
    // The profile goes first, so the new document cannot pick up values from an earlier test. The
    // hints are cleared last, because a test that compares the whole list must see its own hints
    // alone.
    HandRecordTitlesTest()
    {
        QFile::remove(CProfile::GetFilePath());
        m_host.now = QDateTime(QDate(2024, 1, 1), QTime(9, 30));
        m_doc.OnNewDocument();
        m_doc.SetModifiedFlag(false);
        m_doc.ClearUndoStacks();
        m_host.hints.clear();
    }
    ~HandRecordTitlesTest() override { QFile::remove(CProfile::GetFilePath()); }

    // Starts from blank titles with just the prefix set, so the id returned comes from the counter
    // and the clock. A call also stores the new count in the profile.
    QString DrawSetId(const QString& prefix)
    {
        CHandRecordTitles titles;
        titles.m_strSetIdPrefix = prefix;
        m_doc.NextSetId(titles);
        return titles.m_strSetId;
    }
    // Clears the flag and the undo stacks after loading, so that later checks see changes made by
    // the test and not by the load.
    void LoadBoards(const QString& boards)
    {
        m_doc.DeleteContents();
        m_doc.LoadDecodedText(QStringLiteral("% PBN 2.1\r\n\r\n") + boards, QStringLiteral("titles.pbn"));
        m_doc.SetCurrentBoard(0, SCB_SELECT);
        m_doc.SetModifiedFlag(false);
        m_doc.ClearUndoStacks();
    }
    // Uses local time, since title dates are compared as seconds at local midnight.
    static std::int64_t Midnight(int year, int month, int day)
    {
        return QDateTime(QDate(year, month, day), QTime(0, 0)).toSecsSinceEpoch();
    }

    // Members are built in this order and destroyed in reverse, so the reporter and the host exist
    // before the document and outlive it.
    CRecordingReporter m_reporter;
    CFakeDocumentHost m_host;
    CQuorvelDoc m_doc;
};

TEST_F(HandRecordTitlesTest, SetIds)
{
    struct Case {
        const char* stored;     // null: no SetCount in the profile
        const char* prefix;
        QDate date;
        // The id is the prefix with a hyphen, if there is one, then the year, 1000 plus the day of
        // the year, and the count in four digits. 31 December 2024 is day 366, hence 1366; 1
        // February 2025 is day 32, hence 1032.
        const char* expected;
        int count;
    };
    // A stored count from 0 to 9998 goes up by one; 9999 wraps to 1, as four digits hold no more.
    const Case cases[] = {
        {"9999", "", QDate(2024, 1, 1), "2024-1001-0001", 1},
        {"6", "", QDate(2024, 1, 1), "2024-1001-0007", 7},
        {"6", "XYZ", QDate(2024, 1, 1), "XYZ-2024-1001-0007", 7},
        {nullptr, "QV", QDate(2024, 12, 31), "QV-2024-1366-0001", 1},
        {"9998", "QV", QDate(2023, 12, 31), "QV-2023-1365-9999", 9999},
        {"0", "", QDate(2025, 2, 1), "2025-1032-0001", 1},
        // Damaged counts start again at 1.
        {"-5", "", QDate(2024, 1, 1), "2024-1001-0001", 1},
        {"10000", "", QDate(2024, 1, 1), "2024-1001-0001", 1},
        {"99999999999", "", QDate(2024, 1, 1), "2024-1001-0001", 1},
        {"abc", "", QDate(2024, 1, 1), "2024-1001-0001", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored ? c.stored : "none") + " " + c.prefix);
        if (c.stored)
            CProfile::WriteString(kTitles, QStringLiteral("SetCount"), QLatin1String(c.stored));
        else
            CProfile::DeleteValue(kTitles, QStringLiteral("SetCount"));
        // One minute before midnight the id must still carry this day's number and not the next
        // one's.
        m_host.now = QDateTime(c.date, QTime(23, 59));
        EXPECT_EQ(DrawSetId(QLatin1String(c.prefix)), QLatin1String(c.expected));
        // The default of -1 cannot be mistaken for an expected count, so a count that was never
        // stored fails here.
        EXPECT_EQ(CProfile::GetInt(kTitles, QStringLiteral("SetCount"), -1), c.count);
    }
}

TEST_F(HandRecordTitlesTest, TheCounterIsReadFromTheFileNotFromACachedCopy)
{
    CProfile::WriteInt(kTitles, QStringLiteral("SetCount"), 5);
    // This read gives the profile the chance to keep 5 in memory, which the draw below must not
    // rely on.
    ASSERT_EQ(CProfile::GetInt(kTitles, QStringLiteral("SetCount"), 0), 5);
    // Another instance writes 6 within the same moment: same size, same time.
    const QString path = CProfile::GetFilePath();
    const QDateTime modified = QFileInfo(path).lastModified();
    QByteArray bytes = ReadWholeFile(path);
    ASSERT_TRUE(bytes.contains("SetCount=5"));
    // The replacement has the same length, so the file's size cannot give the change away.
    bytes.replace("SetCount=5", "SetCount=6");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.write(bytes);
        // The bytes must reach the file before its time is set back; a write on closing would move
        // the time on again.
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    // 6 from the file plus one gives 7; a remembered 5 would give 0006.
    EXPECT_EQ(DrawSetId(QString()), QStringLiteral("2024-1001-0007"));
}

// Reading the count and storing the next one must be a single step across processes. Otherwise
// both children could read the same count and draw the same id.
TEST_F(HandRecordTitlesTest, TwoProcessesDrawingAtOnceGetDistinctNumbers)
{
    constexpr int kPerProcess = 200;
    // From 0, the 400 draws end at 400, far below the wrap at 9999, so no number may come up
    // twice.
    CProfile::WriteInt(kTitles, QStringLiteral("SetCount"), 0);
    int start[2];
    // Nothing is ever written to this pipe. A read on it waits until the last write end is closed
    // and then returns 0, which releases both children together.
    ASSERT_EQ(pipe(start), 0);
    std::vector<std::pair<pid_t, int>> children;
    for (int c = 0; c < 2; ++c) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(out[0]);
            ::close(start[1]);
            // The child has closed its own copy of the write end by now; holding it would keep
            // this read waiting forever.
            char go;
            // Both children start when the parent closes the start pipe.
            while (::read(start[0], &go, 1) < 0 && errno == EINTR) {
            }
            // The ids are collected in memory and sent after the last draw, so that writing to the
            // pipe does not space out the draws.
            QByteArray ids;
            for (int i = 0; i < kPerProcess; ++i)
                ids += DrawSetId(QStringLiteral("P")).toLatin1() + '\n';
            const char* data = ids.constData();
            qsizetype left = ids.size();
            // A write may take fewer bytes than offered, so the loop moves on by what was taken
            // and tries again after an interrupted call.
            while (left > 0) {
                const ssize_t written = ::write(out[1], data, size_t(left));
                if (written <= 0 && errno != EINTR)
                    _exit(2);
                if (written > 0) {
                    data += written;
                    left -= written;
                }
            }
            // Leaves at once, without running the fixture's destructor, which would delete the
            // profile file while the other child still draws from it.
            _exit(0);
        }
        ::close(out[1]);
        // The parent keeps just the read end. With its write end closed, reading comes to an end
        // when the child exits.
        children.emplace_back(pid, out[0]);
    }
    ::close(start[0]);
    ::close(start[1]);

    std::set<std::string> ids;
    int lines = 0;
    for (const auto& [pid, fd] : children) {
        QByteArray text;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof(buffer));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            text.append(buffer, got);
        }
        ::close(fd);
        int status = 0;
        // Waiting comes after the pipe is drained: a child blocked on a full pipe would never
        // exit.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        for (const QByteArray& line : text.split('\n')) {
            // The text ends in a newline, so the split leaves an empty last piece.
            if (line.isEmpty())
                continue;
            ++lines;
            ids.insert(line.toStdString());
        }
    }
    EXPECT_EQ(lines, 2 * kPerProcess);
    // The set drops repeats while the line count keeps them, so a number drawn twice would show as
    // fewer than 400 here.
    EXPECT_EQ(ids.size(), std::size_t(2 * kPerProcess));
    EXPECT_EQ(CProfile::GetInt(kTitles, QStringLiteral("SetCount"), 0), 2 * kPerProcess);
}

TEST_F(HandRecordTitlesTest, TitleSettingsFromTheDocumentOrTheProfile)
{
    CHandRecordTitles titles;
    titles.m_strSetId = QStringLiteral("kept");
    titles.m_strSite = QStringLiteral("stale");
    EXPECT_EQ(m_doc.GetTitleSettings(titles, false), -1);
    // Without the profile the titles come back blank, the set id included, so neither "kept" nor
    // "stale" survives.
    EXPECT_EQ(titles, CHandRecordTitles());

    // From the profile: defaults, today, the set id as it was.
    titles.m_strSetId = QStringLiteral("kept");
    m_doc.GetTitleSettings(titles, true);
    EXPECT_EQ(titles.m_strSite, QString());
    EXPECT_EQ(titles.m_strSetIdPrefix, QStringLiteral("QV"));
    // The clock stands at 9:30, but the date is cut back to midnight.
    EXPECT_EQ(titles.m_tDate, Midnight(2024, 1, 1));
    EXPECT_EQ(titles.m_strSetId, QStringLiteral("kept"));

    // Stored titles are remembered (once start-up is over) and drawn a set id.
    titles.m_strSite = QStringLiteral("Club");
    titles.m_strEvent = QStringLiteral("Pairs");
    titles.m_strSetId.clear();
    titles.m_strSetIdPrefix = QStringLiteral("AB");
    titles.m_tDate = 0;
    m_doc.SetTitleSettings(titles, true, true);
    EXPECT_EQ(m_doc.m_titles.m_strSetId, QStringLiteral("AB-2024-1001-0001"));
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_EQ(m_host.hints.back(), 0u);
    EXPECT_EQ(CProfile::GetString(kTitles, QStringLiteral("Site")), QStringLiteral("Club"));
    // A title date of 0 is remembered as ShowDate 0, so that reading the profile does not put
    // today's date in.
    EXPECT_EQ(CProfile::GetInt(kTitles, QStringLiteral("ShowDate"), -1), 0);
    CHandRecordTitles back;
    m_doc.GetTitleSettings(back, true);
    EXPECT_EQ(back, m_doc.m_titles);

    // Same prefix: the set id stays; another prefix draws a new one.
    CHandRecordTitles next = m_doc.m_titles;
    next.m_strSetId = QStringLiteral("AB-2024-1001-0001");
    m_doc.SetTitleSettings(next, true, false);
    EXPECT_EQ(m_doc.m_titles.m_strSetId, QStringLiteral("AB-2024-1001-0001"));
    next.m_strSetIdPrefix = QStringLiteral("CD");
    m_doc.SetTitleSettings(next, true, false);
    // The number is 0002 because the call with the unchanged prefix drew nothing; a draw there
    // would have made this 0003.
    EXPECT_EQ(m_doc.m_titles.m_strSetId, QStringLiteral("CD-2024-1001-0002"));

    // During start-up (command-line titles) nothing is remembered.
    m_host.startupFinished = false;
    next.m_strSite = QStringLiteral("Elsewhere");
    m_doc.SetTitleSettings(next, false, false);
    EXPECT_EQ(m_doc.m_titles.m_strSite, QStringLiteral("Elsewhere"));
    EXPECT_EQ(CProfile::GetString(kTitles, QStringLiteral("Site")), QStringLiteral("Club"));
}

TEST_F(HandRecordTitlesTest, CompatibilityModeWritesTheTitleBoardsTags)
{
    LoadBoards(QStringLiteral("[Event \"x\"]\r\n[Site \"y\"]\r\n[Date \"2020.01.01\"]\r\n[Board \"1\"]\r\n\r\n"
                              "[Board \"2\"]\r\n\r\n"));
    // Title tags alone do not make a title board; the compatibility flag is needed too.
    EXPECT_EQ(m_doc.GetTitleBoardIndex(), -1);
    m_doc.m_dwDocFlags |= DF_TITLES_COMPAT;
    EXPECT_EQ(m_doc.GetTitleBoardIndex(), 0);

    CHandRecordTitles titles;
    titles.m_strSite = QStringLiteral("The \"Club\"");
    titles.m_strEvent = QStringLiteral("Pairs");
    titles.m_strSetId = QStringLiteral("QV-2024-1001-0003");
    titles.m_tDate = Midnight(2024, 3, 5);
    m_doc.SetTitleSettings(titles, false, true);
    // The reference is read again after later calls, so they must alter this board in place and
    // not replace it.
    const CPBNGame& first = *m_doc.GetGame(0);
    EXPECT_EQ(first.GetTagValue(TAG_SITE), QStringLiteral("##The \\\"Club\\\""));
    // The event and the set id share one tag, joined by "Set". The value is stored with ## in
    // front, as the site is.
    EXPECT_EQ(first.GetTagValue(TAG_EVENT), QStringLiteral("##Pairs Set QV-2024-1001-0003"));
    EXPECT_EQ(first.GetTagValue(TAG_DATE), QStringLiteral("2024.03.05"));
    // The second board was loaded without an Event tag, yet it reads the first board's value, with
    // the ## left off.
    EXPECT_EQ(m_doc.GetTagValue(TAG_EVENT, 1), QStringLiteral("Pairs Set QV-2024-1001-0003"));

    titles.m_strEvent.clear();
    titles.m_strSite.clear();
    titles.m_tDate = 0;
    m_doc.SetTitleSettings(titles, false, true);
    EXPECT_EQ(first.GetTagValue(TAG_SITE), QString());
    // With no event the joining space goes as well, leaving "Set" and the id.
    EXPECT_EQ(first.GetTagValue(TAG_EVENT), QStringLiteral("##Set QV-2024-1001-0003"));
    EXPECT_EQ(first.GetTagValue(TAG_DATE), QString());
    // An empty value could also come from an empty tag; this shows that a date of 0 removes the
    // tag.
    EXPECT_FALSE(first.IsTagPresent(TAG_DATE));

    m_doc.ClearTitleTags(0);
    EXPECT_EQ(first.GetTagValue(TAG_EVENT), QString());
    EXPECT_FALSE(first.IsTagPresent(TAG_EVENT));
    EXPECT_FALSE(first.IsTagPresent(TAG_SITE));
}

TEST_F(HandRecordTitlesTest, TitlesDialogIsOneUndoStepOnOkAndUndoneOnCancel)
{
    // Cancel after changing a page text, its centring and the logo: all back.
    m_host.titlesDialog = [](CQuorvelDoc& doc, CHandRecordTitles& titles, bool& showStatistics) {
        EXPECT_EQ(titles.m_strSetIdPrefix, QStringLiteral("QV"));     // from the profile
        EXPECT_TRUE(showStatistics);
        doc.SetPageText(PAGE_TEXT_TITLE_BOX, QStringLiteral("Hello\\nthere"));
        // This is a plain field with no setter to record the change, so Cancel has to restore a
        // state saved before the dialog ran.
        doc.m_bTitleBoxCenter = 1;
        doc.SetLogoPath(QStringLiteral("club.png"));
        return int(IDCANCEL);
    };
    m_doc.OnHandRecordTitles();
    EXPECT_EQ(m_host.titlesDialogRuns, 1);
    EXPECT_EQ(m_doc.m_strTitleBoxText, QString());
    EXPECT_EQ(m_doc.m_bTitleBoxCenter, 0);
    EXPECT_EQ(m_doc.m_strTitleLogo, QString());
    EXPECT_TRUE(m_doc.m_undo.empty());
    EXPECT_FALSE(m_doc.IsModified());

    // The page text is set on the document, while the event and the statistics choice go back
    // through the references. One undo step must cover both routes.
    m_host.titlesDialog = [](CQuorvelDoc& doc, CHandRecordTitles& titles, bool& showStatistics) {
        doc.SetPageText(PAGE_TEXT_LAST_PAGE, QStringLiteral("Bye"));
        titles.m_strEvent = QStringLiteral("Teams");
        showStatistics = false;
        return int(IDOK);
    };
    m_doc.OnHandRecordTitles();
    EXPECT_EQ(m_doc.m_strLastPageText, QStringLiteral("Bye"));
    EXPECT_EQ(m_doc.m_titles.m_strEvent, QStringLiteral("Teams"));
    // The option has the opposite sense: the bit is set when statistics are not shown.
    EXPECT_TRUE(m_doc.m_dwOptions & QVO_NOHRSTATS);
    ASSERT_EQ(m_doc.m_undo.size(), 1u);
    EXPECT_EQ(m_doc.m_undo[0].GetLabel(), QStringLiteral("Hand Record Titles"));
    m_doc.OnEditUndo();
    EXPECT_EQ(m_doc.m_strLastPageText, QString());
    EXPECT_EQ(m_doc.m_titles.m_strEvent, QString());
    EXPECT_FALSE(m_doc.m_dwOptions & QVO_NOHRSTATS);
}

TEST_F(HandRecordTitlesTest, TitlesFromTheFirstBoardOfAFileWithoutTitleDirectives)
{
    struct Case {
        const char* header;
        const char* event;
        const char* expectedEvent;
        const char* setId;
        const char* prefix;
    };
    // The event is split at "Set": what follows is the set id, and the part before the year is its
    // prefix, so "2024-1045" has none. A logo line leaves the board's titles in use, while an
    // event line keeps them out.
    const Case cases[] = {
        {"", "Monday Pairs Set XYZ-2024-1045-0012", "Monday Pairs", "XYZ-2024-1045-0012", "XYZ"},
        {"%HRTitleLogo \"logo.png\"\r\n", "Monday Pairs Set XYZ-2024-1045-0012", "Monday Pairs",
         "XYZ-2024-1045-0012", "XYZ"},
        {"", "Club Set 2024-1045", "Club", "2024-1045", ""},
        {"%HRTitleEvent \"Given\"\r\n", "Monday Pairs Set XYZ-2024-1045-0012", "Given", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        // Titles left from the case before would hide a field that this load failed to fill.
        m_doc.DeleteContents();
        m_doc.LoadDecodedText(QStringLiteral("% PBN 2.1\r\n") + QLatin1String(c.header)
                                  + QStringLiteral("\r\n[Event \"%1\"]\r\n[Site \"Town\"]\r\n[Date \"2024.02.14\"]\r\n"
                                                   "[Board \"1\"]\r\n\r\n")
                                        .arg(QLatin1String(c.event)),
                              QStringLiteral("titles.pbn"));
        EXPECT_EQ(m_doc.m_titles.m_strEvent, QLatin1String(c.expectedEvent));
        EXPECT_EQ(m_doc.m_titles.m_strSetId, QLatin1String(c.setId));
        EXPECT_EQ(m_doc.m_titles.m_strSetIdPrefix, QLatin1String(c.prefix));
        // The site and date are checked where the titles came from the board: with no header line,
        // or with just the logo's.
        if (!*c.header || QByteArray(c.header).contains("Logo")) {
            EXPECT_EQ(m_doc.m_titles.m_strSite, QStringLiteral("Town"));
            EXPECT_EQ(m_doc.m_titles.m_tDate, Midnight(2024, 2, 14));
        }
        EXPECT_FALSE(m_doc.IsModified());
    }
}

TEST_F(HandRecordTitlesTest, LogoNameChangesUpdateTheViewsWithoutModifying)
{
    m_doc.SetLogoPath(QStringLiteral("a.png"));
    m_doc.SetLogoPath(QStringLiteral("b.png"));
    m_doc.SetLogoPath(QStringLiteral("b.png"));
    m_doc.SetLogoPath(QString());
    // Four calls give three hints, as setting "b.png" again sends none. Going from no logo to one,
    // or back, adds 0x400000 to the 0x200000 sent when one name replaces another.
    EXPECT_EQ(m_host.hints, (std::vector<unsigned>{0x600000u, 0x200000u, 0x600000u}));
    EXPECT_FALSE(m_doc.IsModified());
}

} // namespace
