/*
 * Runs command-line switches through the application object without a user interface and checks
 * the exit code, the logged messages and the effect on the document. Most tests go through Run,
 * which parses the arguments and hands them to RunBatch, while fake document operations record
 * what reaches them. The start-up tests go through InitInstance and ExitInstance instead, as a
 * whole program run does. The recording sink keeps its entries from one run to the next, so a test
 * that checks the messages of a later run clears it first.
 */
#include "AppTestSupport.h"

#include "document/QuorvelDoc.h"
#include "engines/DdsBackend.h"
#include "engines/Engines.h"
#include "model/PBNGame.h"
#include "model/TextLayout.h"
#include "model/TextHelpers.h"
#include "platform/Exceptions.h"
#include "view/QuorvelView.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <new>

namespace {

// The batch with fake document operations that record what they were given.
class BatchTest : public CAppTest
{
protected:
    // The base SetUp comes first: it removes the settings file and sets AF_NO_UI before a document
    // is made. The fakes are installed last, so making the new document does not add to their
    // records.
    void SetUp() override
    {
        CAppTest::SetUp();
        ASSERT_TRUE(app.OnFileNew());
        ASSERT_EQ(g_pDoc, app.GetDocument());
        // Reading and writing share the titles field, so a switch sees what the switches before it
        // stored, and a test can set starting values there.
        app.m_batchOps.getTitles = [this](CQuorvelDoc&, CHandRecordTitles& out) { out = titles; };
        app.m_batchOps.setTitles = [this](CQuorvelDoc&, const CHandRecordTitles& in, bool newSetId) {
            titles = in;
            newSetIds.push_back(newSetId);
        };
        app.m_batchOps.setPageText = [this](CQuorvelDoc&, int which, const QString& text) {
            pageTexts.emplace_back(which, text);
        };
        // A path containing "bad" is recorded and then reported as a failure, which lets a test
        // make a switch fail in the middle of a run.
        app.m_batchOps.loadLayout = [this](CQuorvelDoc&, const QString& path) {
            layouts.append(path);
            return !path.contains(QStringLiteral("bad"));
        };
    }

    // Runs the switches; returns the exit code.
    int Run(const QStringList& args)
    {
        // The exit code is cleared before each run, so a failure of an earlier run in the same
        // test does not carry over. RunBatch is expected to return false for success and failure
        // alike; only m_nExitCode tells them apart.
        CQVCLI cli;
        ParseCommandLine(cli, args);
        app.m_nExitCode = 0;
        EXPECT_FALSE(app.RunBatch(cli));
        return app.m_nExitCode;
    }

    // The bytes go out unchanged, without text mode, so line ends stay as the test wrote them. The
    // QFile closes on return, before the caller can use the path.
    QString WriteFile(const char* name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
    CHandRecordTitles titles;
    // One entry for each setTitles call, so its length also counts how often titles were written.
    std::vector<bool> newSetIds;
    std::vector<std::pair<int, QString>> pageTexts;
    QStringList layouts;
};

} // namespace

TEST_F(BatchTest, TitleSwitchesSetTheDocumentsTitles)
{
    // A prefix that no switch of the first run touches; /setidauto replaces it in the second.
    titles.m_strSetIdPrefix = QStringLiteral("OLD");
    EXPECT_EQ(Run({"/event", "Club Pairs", "/site", "Hall", "/setid", "S1", "/date", "2013.02.31"}), 0);
    EXPECT_EQ(titles.m_strEvent, QStringLiteral("Club Pairs"));
    EXPECT_EQ(titles.m_strSite, QStringLiteral("Hall"));
    EXPECT_EQ(titles.m_strSetId, QStringLiteral("S1"));
    // The 31st of February is the 3rd of March.
    EXPECT_EQ(FormatTitleDate(titles.m_tDate), QStringLiteral("2013.03.03"));
    // Four switches give four separate writes, none of them asking for a new set identifier. Only
    // /setidauto below passes true.
    EXPECT_EQ(newSetIds, (std::vector<bool>{false, false, false, false}));

    EXPECT_EQ(Run({"/setidauto", "XYZ"}), 0);
    EXPECT_EQ(titles.m_strSetIdPrefix, QStringLiteral("XYZ"));
    EXPECT_EQ(newSetIds.back(), true);
    EXPECT_TRUE(sink.MessageTexts().isEmpty());
}

TEST_F(BatchTest, ABadDateFailsTheRunAndQuietSilencesIt)
{
    // An arbitrary marker: finding 77 again afterwards shows that the failed switch wrote no date.
    titles.m_tDate = 77;
    // Month 13 is refused, whereas a day past the end of its month, such as 31 February, is
    // carried into the next one. The /event that follows must not run, so the event title stays
    // empty.
    EXPECT_EQ(Run({"/date", "2013.13.01", "/event", "never"}), 1);
    EXPECT_EQ(sink.MessageTexts(),
              QStringList{"Invalid date (2013.13.01) for \"/date\" command line parameter\r\n| Specify the date as "
                          "yyyy.mm.dd\r\n| between 1970.1.1 and 3000.12.31"});
    EXPECT_EQ(titles.m_tDate, 77);
    EXPECT_TRUE(titles.m_strEvent.isEmpty());

    sink.entries.clear();
    // Quiet drops the message but not the failure: the exit code is still 1, and the log gets no
    // entry at all.
    app.m_dwAppFlags |= AF_QUIET;
    EXPECT_EQ(Run({"/date", "2013.13.01"}), 1);
    EXPECT_TRUE(sink.entries.empty());
}

TEST_F(BatchTest, PageTextsComeFromFiles)
{
    const QString crlf = WriteFile("last.txt", "Thanks for playing\r\nSee you next week\r\n");
    const QString empty = WriteFile("empty.txt", "");
    EXPECT_EQ(Run({"/lptext", crlf, "/tbtext", empty}), 0);
    ASSERT_EQ(pageTexts.size(), 2u);
    // The line break between the two lines becomes a backslash followed by the letter n, and the
    // one at the end of the file is dropped.
    EXPECT_EQ(pageTexts[0], std::make_pair(int(PAGE_TEXT_LAST_PAGE), QStringLiteral("Thanks for playing\\nSee you next week")));
    // An empty file is valid: the operation is still called, with an empty text.
    EXPECT_EQ(pageTexts[1], std::make_pair(int(PAGE_TEXT_TITLE_BOX), QString()));

    EXPECT_EQ(Run({"/lptext", dir.filePath(QStringLiteral("missing.txt")), "/tbtext", crlf}), 1);
    // Still the two texts of the first run: the missing file ended this one before /tbtext could
    // store its text, although that file exists.
    EXPECT_EQ(pageTexts.size(), 2u);
    const QStringList texts = sink.MessageTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains(QStringLiteral("missing.txt was not found"))) << texts[0].toStdString();
}

TEST_F(BatchTest, TheFirstFailureEndsTheRun)
{
    const QString a = dir.filePath(QStringLiteral("a.pbn"));
    const QString b = dir.filePath(QStringLiteral("b.pbn"));
    // The first /save has already written its file when the layout fails, and that file stays; a
    // failing run does not take back earlier steps. The second /save is not reached.
    EXPECT_EQ(Run({"/save", a, "/layout", "bad.pbn", "/save", b}), 1);
    EXPECT_TRUE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_EQ(layouts, QStringList{"bad.pbn"});

    sink.entries.clear();
    // Here /pdf is read as the next switch and not as the file name of /html, although the
    // absolute paths given to /save above begin with a slash too.
    EXPECT_EQ(Run({"/html", "/pdf", "x.pdf"}), 1);
    EXPECT_EQ(sink.MessageTexts(), QStringList{"Command line: /html must be followed by a filename or other argument"});
}

TEST_F(BatchTest, SwitchesOfLaterVersionsFailByName)
{
    // Random boards are the engines' (not installed here): the switch fails.
    EXPECT_EQ(Run({"/random", "x"}), 1);
    // An operation of the document that is not connected fails its switch.
    app.m_batchOps.getTitles = nullptr;
    sink.entries.clear();
    // A dash introduces a switch as a slash does; the message names the switch with a slash either
    // way.
    EXPECT_EQ(Run({"-EVENT", "x"}), 1);
    EXPECT_EQ(sink.MessageTexts(), QStringList{"Command line: /EVENT is not available yet"});
}

// /split splits the document's score tables; a document without any is
// left as it is, and the switch succeeds.
TEST_F(BatchTest, SplitRunsOnTheDocument)
{
    EXPECT_EQ(Run({"/split"}), 0);
    EXPECT_TRUE(sink.entries.empty());
    EXPECT_EQ(g_pDoc->GetGameCount(), 1);
    // Nothing was changed, so the switch must not leave an undo step either.
    EXPECT_TRUE(g_pDoc->m_undo.empty());
}

TEST_F(BatchTest, SwitchesThatDoNothingSucceed)
{
    // The name after /htbp is stored in the document's HTML options just as it was given; the test
    // creates no such file, and the switch still succeeds.
    EXPECT_EQ(Run({"/debug", "/collate", "/copies", "2", "/sort", "/htbp", "site.htm"}), 0);
    EXPECT_EQ(g_pDoc->m_pHtmlOptions->m_strBoilerplate, QStringLiteral("site.htm"));
    EXPECT_TRUE(sink.entries.empty());

    // Clears the flag that SetUp set, so that finding it afterwards can only come from /noui.
    app.m_dwAppFlags = 0;
    EXPECT_EQ(Run({"/noui"}), 0);
    EXPECT_TRUE(app.m_dwAppFlags & AF_NO_UI);
}

TEST_F(BatchTest, ExceptionsFromAnActionAreReportedAndFailTheRun)
{
    // Each pair holds an action that throws and the message expected for it. A null text means
    // that no message may appear: a user exception fails the run silently. The thrown 42 stands
    // for a type that carries no text of its own.
    const std::pair<std::function<void()>, QString> cases[] = {
        {[] { throw std::bad_alloc(); }, QStringLiteral("Out of memory.")},
        {[] { throw CArchiveException(CArchiveException::badIndex, QStringLiteral("t.pbn")); },
         QStringLiteral("t.pbn has an invalid format.")},
        {[] { throw 42; }, QStringLiteral("No error message is available.")},
        {[] { ThrowUserException(); }, QString()},
    };
    for (const auto& [thrower, text] : cases) {
        sink.entries.clear();
        app.m_batchOps.setWirelessDatabasePath = [&thrower](CQuorvelDoc&, const QString&) { thrower(); };
        // The /debug after the failing switch succeeds when run alone; it must not turn the exit
        // code back to 0.
        EXPECT_EQ(Run({"/bws", "db.bws", "/debug"}), 1);
        // The test is for null and not for empty, so an expected message could also be an empty
        // text.
        EXPECT_EQ(sink.MessageTexts(), text.isNull() ? QStringList() : QStringList{text});
    }
}

TEST_F(BatchTest, ADocumentSwitchWithoutADocumentFails)
{
    CQuorvelDoc* doc = g_pDoc;
    g_pDoc = nullptr;
    const int code = Run({"/sort"});
    // The global pointer is put back before the checks, so that the fixture is taken down with its
    // document in place.
    g_pDoc = doc;
    EXPECT_EQ(code, 1);
    EXPECT_EQ(sink.MessageTexts(), QStringList{"Command line: /sort needs a document, and none is open"});
}

using StartUpTest = CAppTest;

TEST_F(StartUpTest, NoUiGivenLastTakesEffectFromTheFirstMessage)
{
    app.m_dwAppFlags = 0;
    // The faulty /html stands before /noui, yet its message must already go to the log. The flags
    // start at 0, so this holds only if /noui is applied before the first message is given.
    app.SetArguments({"/html", "/noui"});
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.ExitInstance(), 1);
    EXPECT_EQ(sink.MessageTexts(), QStringList{"Command line: /html must be followed by a filename or other argument"});
    EXPECT_TRUE(app.m_dwAppFlags & AF_STARTUP_OVER);
    EXPECT_TRUE(app.m_dwAppFlags & AF_HIDDEN);
    EXPECT_FALSE(app.m_dwAppFlags & AF_SPLASH);
}

// A forbidden argument fails the run wherever it stands. In two cases /save comes before it and in
// one after it, and in none may the output file appear: the arguments are checked as a whole
// before the first switch runs.
TEST_F(StartUpTest, ArgumentsABatchCannotTakeFailItBeforeAnythingRuns)
{
    struct Case {
        QStringList args;
        QString message;
    };
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.pbn"));
    // One document name beside the switches is accepted, so the message names third.pbn and not
    // second.pbn.
    const Case cases[] = {
        {{"/save", out, "second.pbn", "third.pbn"}, "Command line: unexpected argument \"third.pbn\""},
        {{"/Embedding", "/save", out},
         "Command line: /Embedding is not supported: there is no OLE embedding or automation on Linux."},
        {{"/save", out, "-DDE"},
         "Command line: /DDE is not supported: there is no DDE on Linux. Name the document to open on the command "
         "line instead."},
    };
    for (const Case& c : cases) {
        // Each case gets an application object of its own, since start-up changes the flags and
        // the exit code. Its messages still reach the fixture's sink.
        CQuorvelApp run;
        run.m_dwAppFlags = AF_NO_UI;
        sink.entries.clear();
        run.SetArguments(c.args);
        EXPECT_FALSE(run.InitInstance());
        EXPECT_EQ(run.ExitInstance(), 1);
        EXPECT_EQ(sink.MessageTexts(), QStringList{c.message});
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST(AppObject, WithoutADisplayEveryMessageGoesToTheEventLog)
{
    // The variables belong to the whole process, so their values are kept and restored for the
    // tests that follow.
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    {
        // The constructor decides on AF_NO_UI from the environment, so each object is made after
        // the variables have been changed.
        CQuorvelApp headless;
        EXPECT_TRUE(headless.m_dwAppFlags & AF_NO_UI);
    }
    qputenv("DISPLAY", ":0");
    {
        CQuorvelApp withScreen;
        EXPECT_FALSE(withScreen.m_dwAppFlags & AF_NO_UI);
    }
    qunsetenv("DISPLAY");
    // A null value means that the variable was not set; it then stays unset instead of becoming an
    // empty one.
    if (!display.isNull())
        qputenv("DISPLAY", display);
    if (!wayland.isNull())
        qputenv("WAYLAND_DISPLAY", wayland);
}

// Every run makes the board view with its document, batch runs included: a
// view without a window, so a batch run makes no widget (these tests run
// without a QApplication, where making one would end the process).
TEST_F(BatchTest, TheViewComesWithTheDocumentAndNeedsNoWindow)
{
    ASSERT_NE(app.GetView(), nullptr);
    EXPECT_EQ(g_pView, app.GetView());
    EXPECT_EQ(&app.GetView()->GetDocument(), app.GetDocument());
    EXPECT_FALSE(app.GetView()->GetWindow().IsVisible());
    const QString path = dir.filePath(QStringLiteral("out.pbn"));
    EXPECT_EQ(Run({"/save", path}), 0);
    EXPECT_TRUE(QFile::exists(path));
    // Holds both without any application object and with a plain QCoreApplication; only a
    // QApplication would make it fail.
    EXPECT_EQ(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
}

// A batch run shows nothing: opening a file and saving it lay out no text
// (a long commentary costs its bytes, not a layout of them), and the page
// writer still has every word.
TEST_F(BatchTest, ABatchRunLaysOutNoText)
{
    const QString source = WriteFile("commentary.pbn",
                                     "% PBN 2.1\r\n[Event \"Club\"]\r\n[Board \"1\"]\r\n[Dealer \"N\"]\r\n"
                                     "[Vulnerable \"None\"]\r\n[Deal \"N:AKQJ.T98.765.432 T98.765.432.AKQJ "
                                     "765.432.AKQJ.T98 432.AKQJ.T98.765\"]\r\n"
                                     "{West led the \\S2 and <b>declarer</b> won\r\nthe first trick.}\r\n");
    ASSERT_TRUE(app.OpenDocumentFile(source));
    const QString saved = dir.filePath(QStringLiteral("saved.pbn"));
    const QString page = dir.filePath(QStringLiteral("page.html"));
    EXPECT_EQ(Run({"/save", saved, "/html", page}), 0);
    CPBNGame* game = app.GetDocument()->GetGame(0);
    ASSERT_NE(game, nullptr);
    // A game without layouts passes as well. Where there are some, a count of 0 shows that neither
    // opening, saving nor the HTML page laid out their text.
    if (game->HasLayouts()) {
        for (CTextLayout& layout : game->CommentaryLayouts()) {
            EXPECT_EQ(layout.m_nLaidOut, 0);
        }
    }
    QFile written(saved);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The saved file must keep the markup and the line break inside the commentary. The check of
    // the page below stops before that break, so it does not depend on how HTML output writes it.
    EXPECT_TRUE(written.readAll().contains("<b>declarer</b> won\r\nthe first trick."));
    QFile html(page);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    EXPECT_TRUE(html.readAll().contains("declarer</b> won"));
}

namespace {

// A solver whose every call gives one code, with 7 tricks everywhere.
class CConstantSolver : public DdsBackend
{
public:
    explicit CConstantSolver(int code) : DdsBackend(1), m_nCode(code) {}
    QString GetName() const override { return QStringLiteral("Constant"); }
    QString GetVersionText() const override { return QStringLiteral("1"); }

protected:
    int DoSolveBoard(const deal&, int, int, int, futureTricks* result, int) override
    {
        result->cards = 1;
        result->score[0] = 6;
        return m_nCode;
    }
    int DoCalcDDtable(const ddTableDeal&, ddTableResults* result) override
    {
        // The table is filled even when the code reports a failure, so a caller that ignored the
        // code would store sevens. The failing case of the /dda test relies on this.
        Fill(*result);
        return m_nCode;
    }
    int DoCalcAllTables(const ddTableDeals& deals, ddTablesRes* result) override
    {
        // Fills only the tables that were asked for, not the whole result array.
        for (int i = 0; i < deals.noOfTables; ++i)
            Fill(result->results[i]);
        return m_nCode;
    }

private:
    static void Fill(ddTableResults& result)
    {
        // Five strains by four hands, so 20 values in one table.
        for (auto& strain : result.resTable)
            for (int& tricks : strain)
                tricks = 7;
    }
    int m_nCode;
};

} // namespace

// /dda solves the boards with a deal; a solver that fails, or none, fails
// the run and stores nothing.
TEST_F(BatchTest, DdaStoresTablesAndFailsWhenNoTableCanBeMade)
{
    CEngines engines;
    const ScopedEngineServices enginesScope(engines);
    CRecordingReporter reporter;
    g_pDoc->LoadDecodedText(QStringLiteral("% PBN 2.1\r\n\r\n[Board \"1\"]\r\n"
                                           "[Deal \"N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32\"]\r\n\r\n"),
                            QStringLiteral("d.pbn"));
    // The last game is the one just loaded from the text, with whatever number of games the
    // document holds.
    CPBNGame* game = g_pDoc->GetGame(g_pDoc->GetGameCount() - 1);
    EXPECT_EQ(Run({"/dda"}), 1);
    ASSERT_EQ(reporter.messages.size(), 1u);
    // Without a solver the failure goes to the engines' reporter, so it is looked for there and
    // not in the event log.
    EXPECT_EQ(reporter.messages[0].text, QStringLiteral("libdds was not found."));
    {
        CConstantSolver failing(-4);
        // Declared after the solver it points to, so it is destroyed first and the backend is
        // withdrawn while the solver still exists. The enclosing block ends it before the next
        // solver is set.
        const ScopedDdsBackend solver(&failing);
        EXPECT_EQ(Run({"/dda"}), 1);
        EXPECT_EQ(game->GetTagValue(TAG_DOUBLEDUMMYTRICKS), QString());
    }
    {
        // 1 is the success code of the DDS library; negative codes such as the -4 above are
        // errors.
        CConstantSolver solving(1);
        const ScopedDdsBackend solver(&solving);
        EXPECT_EQ(Run({"/dda"}), 0);
        // One digit for each of the 20 values of the table, each of them 7.
        EXPECT_EQ(game->GetTagValue(TAG_DOUBLEDUMMYTRICKS), QStringLiteral("77777777777777777777"));
    }
}
