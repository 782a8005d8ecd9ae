// The update check against a server on 127.0.0.1: what the version file
// means, the capped reader's limits (an endless line, silence, a cancel),
// and Update Now with a stub updater that records its arguments, in a main
// window whose close can be refused.

#include "AppTestSupport.h"

#include "app/CappedReader.h"
#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/UpdateCheck.h"
#include "app/dialogs/UpdateCheckDialog.h"
#include "document/QuorvelDoc.h"
#include "widgets/DialogRunner.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A one-page web server: each connection gets the reply of its mode.
class CLocalServer : public QObject
{
public:
    // Reply sends the canned answer and closes, Endless keeps one line growing for as long as the
    // client reads, and Silent takes the request and sends nothing, so a connection in the last
    // two modes ends only from the client's side.
    enum EMode { Reply, Endless, Silent };

    explicit CLocalServer(EMode mode, QByteArray reply = {}) : m_mode(mode), m_reply(std::move(reply))
    {
        // No port is given, so the system picks a free one; Root() reads it back, and tests can
        // run side by side without clashing.
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, so the queue is
            // drained.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    requests += socket->readAll();
                    // A request can arrive in pieces, and readyRead can fire again after the
                    // reply; nothing is sent before the blank line that ends the headers, and the
                    // property keeps a socket from answering twice.
                    if (!requests.contains("\r\n\r\n") || socket->property("answered").toBool())
                        return;
                    socket->setProperty("answered", true);
                    if (m_mode == Reply) {
                        socket->write(m_reply);
                        // The socket still sends what is queued before it closes, so the reply is
                        // not cut short.
                        socket->disconnectFromHost();
                    } else if (m_mode == Endless) {
                        // A first line that never ends, as fast as it is taken.
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nQuorvel ");
                        // Tops up by 16384 bytes while fewer than 65536 are waiting, so the
                        // backlog stays below 81920 however slowly the client reads. Each
                        // bytesWritten signal calls it again; the direct call below starts the
                        // chain.
                        auto more = [socket] {
                            if (socket->bytesToWrite() < 65536)
                                socket->write(QByteArray(16384, '9'));
                        };
                        connect(socket, &QTcpSocket::bytesWritten, socket, more);
                        more();
                    }
                });
                connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    ++closed;
                    // The socket is still emitting its own signal here, so it may only be deleted
                    // once control is back in the event loop.
                    socket->deleteLater();
                });
            }
        });
    }
    QString Root() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }

    // The counters are declared ahead of m_server and so are destroyed after it: a socket that
    // closes while the server is being torn down still finds them alive.
    int connections = 0;
    int closed = 0;
    // Raw request bytes of the connections in the order they came, for tests that check the
    // request line.
    QByteArray requests;

private:
    QTcpServer m_server;
    EMode m_mode;
    QByteArray m_reply;
};

QByteArray HttpReply(const QByteArray& status, const QByteArray& body)
{
    // The length is counted from the body, so a client can tell a complete reply from one that
    // broke off.
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

// Turns the reader's callback into a plain call: qWaitFor runs the event loop until the handler
// has stored the result. If waitMs passes first, the test is marked failed and a default result
// comes back. The handler refers to locals, so it is valid only during this call.
CReaderResult Fetch(CCappedReader& reader, const QUrl& url, int waitMs = 20000)
{
    CReaderResult result;
    bool done = false;
    reader.onFinished = [&](const CReaderResult& r) {
        result = r;
        done = true;
    };
    reader.Get(url);
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, waitMs));
    return result;
}

} // namespace

TEST(UpdateCheckVerdict, VersionFilesAndWhatTheyMean)
{
    const QString failure = QStringLiteral(
        "Unable to obtain version information from the Quorvel website at this time.\r\n\r\nPlease check again later.");
    const QString newer = QStringLiteral("Click \"Update Now\"");
    const QString current = QStringLiteral("You are running the most up-to-date version available.");
    // Versions are compared part by part as numbers: 5.40.3 beats 5.40.2 at the third part but
    // loses to 5.41 at the second, where 40 is below 41. A longer version beats its own beginning,
    // so 6.0.1 is newer than 6.0.
    const struct {
        const char* body;
        const char* program;
        bool update;
        QString ends;   // how the message ends (or begins, for the failure)
    } cases[] = {
        {"Quorvel 5.40.3\r\nhttps://example.org/q.zip\r\n", "5.40.2", true, newer},
        {"Quorvel 5.40.3\r\nhttps://example.org/q.zip\r\n", "5.40.3", false, current},
        {"Quorvel 5.40.3\n", "5.41", false, current},
        {"  Quorvel 6.0.1  \n", "6.0", true, newer},
        // One part parses as 0: never newer.
        {"Quorvel 6\r\n", "0.1", false, current},
        // The name as spelled, followed by one blank.
        {"QUORVEL 6.0\r\n", "5.0", false, failure},
        {"Quorvel6.0\r\n", "5.0", false, failure},
        {"", "5.0", false, failure},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        CReaderResult result;
        result.outcome = CReaderResult::Ok;
        result.body = c.body;
        const CUpdateVerdict verdict = JudgeVersionFile(true, result, QLatin1String(c.program));
        EXPECT_EQ(verdict.updateExists, c.update);
        // The failure text stands alone and is compared whole; the other verdicts open with both
        // versions, so only their start and the deciding sentence are checked.
        if (c.ends == failure) {
            EXPECT_EQ(verdict.message, failure);
        } else {
            EXPECT_TRUE(verdict.message.startsWith(QStringLiteral("Your version = %1\r\nWebsite version = ")
                                                       .arg(QLatin1String(c.program))))
                << verdict.message.toStdString();
            EXPECT_TRUE(verdict.message.contains(c.ends)) << verdict.message.toStdString();
        }
    }
    // A failed or cancelled fetch says so, whatever it read.
    CReaderResult failed;
    failed.outcome = CReaderResult::Failed;
    // The body names a version far above 6.0, so a verdict that looked at it before the outcome
    // would offer an update.
    failed.body = "Quorvel 99.0\r\n";
    EXPECT_EQ(JudgeVersionFile(true, failed, QStringLiteral("6.0")).message, failure);
    // The same failed result with false as the first argument reads as a cancel: that argument is
    // judged before the outcome.
    EXPECT_EQ(JudgeVersionFile(false, failed, QStringLiteral("6.0")).message, QStringLiteral("Request canceled"));
    // The download line is the second line as it stands, blanks inside kept.
    QString version;
    QString download;
    // Blanks around the line are dropped while those inside, the backslash and the quotes stay.
    // The lone byte E9 is not valid UTF-8 and must come out as U+00E9, so the line is read as
    // Latin-1. The third line is ignored.
    ASSERT_TRUE(ParseVersionFile("Quorvel 7.0\r\n  C:\\x y\\\"z\" \xE9  \r\nthird\r\n", version, download));
    EXPECT_EQ(version, QStringLiteral("Quorvel 7.0"));
    EXPECT_EQ(download, QStringLiteral("C:\\x y\\\"z\" \u00E9"));
}

TEST(CappedReader, LimitsWhatAServerCanDo)
{
    {
        // 404: a failure with its status.
        CLocalServer server(CLocalServer::Reply, HttpReply("404 Not Found", "missing"));
        // In these blocks the reader is declared after the server and so goes first, while the
        // server it talked to still exists.
        CCappedReader reader;
        const CReaderResult result = Fetch(reader, QUrl(server.Root() + "qvversion.txt"));
        EXPECT_EQ(result.outcome, CReaderResult::Failed);
        EXPECT_EQ(result.status, 404);
        // A plain GET without cache headers asking for stored copies.
        EXPECT_TRUE(server.requests.startsWith("GET /qvversion.txt HTTP/1.1\r\n")) << server.requests.toStdString();
    }
    {
        // An endless line stops at the cap, long before any timeout.
        CLocalServer server(CLocalServer::Endless);
        CCappedReader reader;
        QElapsedTimer clock;
        clock.start();
        const CReaderResult result = Fetch(reader, QUrl(server.Root() + "qvversion.txt"));
        EXPECT_EQ(result.outcome, CReaderResult::TooLarge);
        // The body is kept up to exactly the cap: 65536 bytes, here the 8 of "Quorvel " and 65528
        // nines.
        EXPECT_EQ(result.body.size(), 64 * 1024);
        EXPECT_LT(clock.elapsed(), 10000);
        // This server mode does not hang up by itself, so a closed connection shows that the
        // reader dropped it instead of merely ceasing to read.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.closed == 1; }, 5000)) << "the connection stays open";
    }
    {
        // Silence: the time limit ends it.
        CLocalServer server(CLocalServer::Silent);
        CCappedReader reader;
        // Set before the request starts, and far below the 20 seconds Fetch waits, so it is the
        // reader's own limit that ends the silence.
        reader.m_nTimeoutMs = 300;
        const CReaderResult result = Fetch(reader, QUrl(server.Root() + "qvversion.txt"));
        EXPECT_EQ(result.outcome, CReaderResult::TimedOut);
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.closed == 1; }, 5000));
    }
    {
        // Nothing listens: a failure, at once.
        CCappedReader reader;
        // Borrows a free port and gives it up again, which yields an address where nobody listens.
        // The port is read before close(), since a closed server reports 0.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        const QString root = QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort());
        probe.close();
        EXPECT_EQ(Fetch(reader, QUrl(root + "x")).outcome, CReaderResult::Failed);
    }
}

// Gives each test a program folder with a stub updater, a deal to open and a temporary folder of
// its own. A test sets the website root to its local server first and then calls Start(), so no
// request leaves the machine.
class UpdateCheckWindow : public CAppTest
{
protected:
    void SetUp() override
    {
        CAppTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        programDir = dir.filePath(QStringLiteral("program"));
        ASSERT_TRUE(QDir().mkpath(programDir));
        recorded = dir.filePath(QStringLiteral("arguments.txt"));
        // The stub updater writes its arguments one per line, and its folder.
        QFile stub(programDir + QStringLiteral("/qvupdate"));
        ASSERT_TRUE(stub.open(QIODevice::WriteOnly));
        // The output goes to a .part file that is renamed when complete. RecordedArguments() polls
        // for the final name, so it cannot read a half-written list. The first line is the working
        // folder, the arguments follow.
        stub.write("#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > '" + recorded.toUtf8()
                   + ".part'\nmv '" + recorded.toUtf8() + ".part' '" + recorded.toUtf8() + "'\n");
        stub.close();
        // A script without the execute bit could not be started.
        QFile::setPermissions(stub.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        file = dir.filePath(QStringLiteral("deal.pbn"));
        QFile pbn(file);
        ASSERT_TRUE(pbn.open(QIODevice::WriteOnly));
        pbn.write("% PBN 2.1\r\n[Event \"Club\"]\r\n[Board \"1\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n"
                  "[Deal \"N:AKQJ.AKQ.AKQ.AKQ 432.432.432.5432 T98.T98.T98.T98 765.J765.J765.J76\"]\r\n");
        pbn.close();
        app.SetWindowed(true);
        app.SetArguments({file});
        // Makes the application look for the updater in the test's folder, where the stub lies.
        app.m_strProgramDir = programDir;
        tmp = dir.filePath(QStringLiteral("tmp"));
        ASSERT_TRUE(QDir().mkpath(tmp));
        // Kept for TearDown: the environment belongs to the whole process, and the tests that
        // follow share it.
        previousTmp = qgetenv("TMPDIR");
        // Qt takes its temporary folder from TMPDIR on Unix. An empty folder of the test's own
        // lets it check that no copy of the updater stays behind.
        qputenv("TMPDIR", QFile::encodeName(tmp));
    }
    void TearDown() override
    {
        SetWebsiteRoot(QString());
        qputenv("TMPDIR", previousTmp);
        app.ExitInstance();
        CAppTest::TearDown();
    }
    // ASSERT macros need a void function, so failures here are only recorded and the frame may be
    // null; callers assert on it before use.
    CMainFrame* Start()
    {
        EXPECT_TRUE(app.InitInstance());
        auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWindow());
        EXPECT_NE(frame, nullptr);
        if (frame) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
        }
        return frame;
    }
    // Returns void so that ASSERT can be used inside; a failed one leaves this helper, not the
    // calling test.
    void RunAutomatic(bool newer);
    QStringList RecordedArguments()
    {
        // The updater runs as a separate process and may finish after the command has returned,
        // hence the wait.
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(recorded); }, 10000));
        QFile in(recorded);
        if (!in.open(QIODevice::ReadOnly))
            return {};
        // The last line ends with a newline, which would otherwise add an empty entry. An empty
        // argument would be dropped as well.
        return QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    QString programDir;
    QString recorded;
    QString file;
    QString tmp;
    QByteArray previousTmp;
};

TEST_F(UpdateCheckWindow, UpdateNowStartsTheCopiedUpdaterOnceTheWindowClosed)
{
    // Blanks, quotes and $HOME would be split, stripped or expanded if the line passed through a
    // shell; it has to arrive unchanged.
    const QByteArray download = "https://dl.example.org/Quorvel 99.zip \"quoted\" $HOME";
    CLocalServer server(CLocalServer::Reply, HttpReply("200 OK", "Quorvel 99.0\r\n" + download + "\r\n"));
    SetWebsiteRoot(server.Root());
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    int shown = 0;
    QString message;
    // The hook stands in for the user at each dialog, and its return value is the dialog's answer.
    const ScopedDialogHook hook([&](QDialog& dialog) {
        auto* check = dynamic_cast<CUpdateCheckDialog*>(&dialog);
        if (!check)
            return int(QMessageBox::No);    // the save question: the copy keeps the changes
        ++shown;
        EXPECT_FALSE(check->m_bAutomatic);
        // The button is enabled once the newer version is known. qWaitFor runs events meanwhile,
        // which lets both the reader and the local server work on this thread.
        EXPECT_TRUE(QTest::qWaitFor([&] { return check->UpdateNowButton().isEnabled(); }, 10000));
        message = check->Message();
        check->UpdateNowButton().click();
        return check->result();
    });
    // Returns after the dialog has been answered, so the checks below see the finished result.
    ASSERT_TRUE(frame->Commands().Execute(33010, ECommandSource::Menu));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(server.requests.startsWith("GET /qvversion.txt ")) << server.requests.toStdString();
    // The verdict is built with \r\n, but the dialog's text has plain \n.
    EXPECT_TRUE(message.startsWith(QStringLiteral("Your version = 6.0\nWebsite version = 99.0\n\nClick \"Update Now\"")))
        << message.toStdString();
    // The window closed, the session's copy is kept, and the updater runs from
    // a private copy with the download line as one argument.
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(app.m_dwAppFlags & AF_KEEP_RECOVERY);
    const QStringList arguments = RecordedArguments();
    // Five lines: the working folder, then /url, the download line, /dir and the program folder. A
    // download line split at its blanks would give more.
    ASSERT_EQ(arguments.size(), 5) << arguments.join('|').toStdString();
    EXPECT_TRUE(arguments[0].startsWith(tmp + QStringLiteral("/qvupdate-"))) << arguments[0].toStdString();
    // Masks out three bits and expects none of them: the group cannot read the folder, and others
    // can neither read nor write it.
    EXPECT_EQ(QFileInfo(arguments[0]).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_EQ(arguments.mid(1), (QStringList{"/url", QString::fromUtf8(download), "/dir", programDir}));
}

TEST_F(UpdateCheckWindow, ACancelledCloseStartsNothing)
{
    CLocalServer server(CLocalServer::Reply, HttpReply("200 OK", "Quorvel 99.0\r\nhttps://dl.example.org/q\r\n"));
    SetWebsiteRoot(server.Root());
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    // A changed document makes closing the window ask about saving, and that question is what the
    // hook cancels.
    app.GetDocument()->SetModifiedFlag(true);
    int questions = 0;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        auto* check = dynamic_cast<CUpdateCheckDialog*>(&dialog);
        if (!check) {
            ++questions;
            return int(QMessageBox::Cancel);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return check->UpdateNowButton().isEnabled(); }, 10000));
        check->UpdateNowButton().click();
        return check->result();
    });
    ASSERT_TRUE(frame->Commands().Execute(33010, ECommandSource::Menu));
    EXPECT_EQ(questions, 1);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->isEnabled());
    // The flag that goes with a successful update must not survive the refused close, or a later
    // ordinary exit would carry it too.
    EXPECT_FALSE(app.m_dwAppFlags & AF_KEEP_RECOVERY);
    // An updater started by mistake would need a moment to write its list; without the pause its
    // absence would prove little.
    QTest::qWait(300);
    EXPECT_FALSE(QFileInfo::exists(recorded));
    // No copy of the updater is left behind.
    EXPECT_TRUE(QDir(tmp).isEmpty());
}

TEST_F(UpdateCheckWindow, FailuresLeaveTheWindowUsable)
{
    CLocalServer server(CLocalServer::Reply, HttpReply("200 OK", "Quorvel 99.0\r\nhttps://dl.example.org/q\r\n"));
    SetWebsiteRoot(server.Root());
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const ScopedDialogHook hook([&](QDialog& dialog) {
        auto* check = dynamic_cast<CUpdateCheckDialog*>(&dialog);
        if (!check)
            return int(QDialog::Rejected);
        EXPECT_TRUE(QTest::qWaitFor([&] { return check->UpdateNowButton().isEnabled(); }, 10000));
        check->UpdateNowButton().click();
        return check->result();
    });
    // The order of the cases matters: the first points TMPDIR at a folder that does not exist, the
    // second puts it back and then removes the stub, so that only the copying can fail.
    struct {
        const char* name;
        std::function<void()> arrange;
        QString message;
    } cases[] = {
        {"temporary folder missing", [&] { qputenv("TMPDIR", QFile::encodeName(dir.filePath("none/deeper"))); },
         QStringLiteral("Unable to locate temp file directory")},
        {"no updater beside the program", [&] {
             qputenv("TMPDIR", QFile::encodeName(tmp));
             QFile::remove(programDir + QStringLiteral("/qvupdate"));
         },
         QStringLiteral("Unable to copy:\n| Source=%1/qvupdate\n| Destination=%2/qvupdate-").arg(programDir, tmp)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // The sink gathers messages over the whole test; the count taken here separates this
        // case's message from earlier ones.
        const std::size_t before = sink.MessageTexts().size();
        ASSERT_TRUE(frame->Commands().Execute(33010, ECommandSource::Menu));
        const QStringList messages = sink.MessageTexts().mid(qsizetype(before));
        ASSERT_EQ(messages.size(), 1);
        // Only the beginning is compared, because the destination's name goes on after "qvupdate-"
        // with a part the test cannot know.
        EXPECT_TRUE(QString(messages[0]).remove(QLatin1Char('\r')).startsWith(c.message)) << messages[0].toStdString();
        EXPECT_TRUE(frame->isVisible());
        EXPECT_TRUE(frame->isEnabled());
        EXPECT_FALSE(app.m_dwAppFlags & AF_KEEP_RECOVERY);
    }
    EXPECT_TRUE(QDir(tmp).isEmpty());
}

TEST_F(UpdateCheckWindow, CancelWhileContactingEndsAtOnce)
{
    CLocalServer server(CLocalServer::Silent);
    SetWebsiteRoot(server.Root());
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    const ScopedDialogHook hook([&](QDialog& dialog) {
        // Casting to a reference throws if some other dialog turns up, so an unexpected question
        // cannot pass unnoticed.
        auto& check = dynamic_cast<CUpdateCheckDialog&>(dialog);
        EXPECT_EQ(check.Message(), QStringLiteral("Contacting the Quorvel website..."));
        // The hook has not shown the dialog, so isVisible() would be false; isVisibleTo() asks
        // whether the bar would appear along with it.
        EXPECT_TRUE(check.ProgressBar().isVisibleTo(&check));
        // Waits until the server has the connection, so that the cancel meets a request under way
        // and not one still to be opened.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.connections == 1; }, 5000));
        check.CancelButton().click();
        EXPECT_FALSE(check.CancelButton().isEnabled());
        return check.result();
    });
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(frame->Commands().Execute(33010, ECommandSource::Menu));
    EXPECT_LT(clock.elapsed(), 10000);
    // The silent server keeps its side open, so the count rises only when the client gives the
    // connection up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.closed == 1; }, 5000)) << "the request was not aborted";
    EXPECT_TRUE(frame->isVisible());
}

// The automatic check at the end of start-up: silent unless the website has
// a newer version.
void UpdateCheckWindow::RunAutomatic(bool newer)
{
    // Written before Start(), because the setting has to be there when start-up decides whether to
    // check.
    CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("AutoUpdateCheck"), 1);
    // The program's version is 6.0: 99.0 is newer and 6.0 is equal, which counts as up to date.
    CLocalServer server(CLocalServer::Reply,
                        HttpReply("200 OK", newer ? "Quorvel 99.0\r\nhttps://dl/q\r\n" : "Quorvel 6.0\r\nx\r\n"));
    SetWebsiteRoot(server.Root());
    int shown = 0;
    // Installed before Start(), whose waiting runs events, so the dialog may already come up
    // there. Without an update the hook must not be called at all.
    const ScopedDialogHook hook([&](QDialog& dialog) {
        auto& check = dynamic_cast<CUpdateCheckDialog&>(dialog);
        ++shown;
        // The dialog no longer counts as automatic once it shows itself; from there it behaves
        // like one opened from the menu.
        EXPECT_FALSE(check.m_bAutomatic);
        EXPECT_TRUE(check.UpdateNowButton().isEnabled());
        EXPECT_TRUE(check.AutoCheckBox().isChecked());
        return int(QDialog::Rejected);
    });
    CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(app.GetAutoUpdateCheck(), nullptr);
    // The pointer is set while the check lives and becomes null when it is over, in the silent
    // case and after the hook's rejection alike.
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.GetAutoUpdateCheck() == nullptr; }, 10000));
    // One connection means that the check asked once, without a retry or a second request for the
    // dialog.
    EXPECT_EQ(server.connections, 1);
    EXPECT_EQ(shown, newer ? 1 : 0);
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(UpdateCheckWindow, TheAutomaticCheckStaysHiddenWithoutAnUpdate)
{
    // The website has the same version, so the check must come and go without a dialog.
    RunAutomatic(false);
}

TEST_F(UpdateCheckWindow, TheAutomaticCheckShowsItselfForAnUpdate)
{
    // The website has 99.0, so the dialog must appear exactly once, and rejecting it leaves the
    // window open and enabled.
    RunAutomatic(true);
}
