// File > Validate HTML in the main window against a validation service on
// 127.0.0.1: the request as the service parses it, the reply opened from a
// local file with its base address, every status shown, and the ways it
// fails (refused, endless, cut short, silent and cancelled, the main window
// closed meanwhile, no boundary); and Board >
// Image saving from the same window through the file dialog.

#include "MainWindowFixture.h"

#include "app/CommandTable.h"
#include "app/HTPost.h"
#include "app/MainFrame.h"
#include "app/dialogs/ImageDialog.h"
#include "document/QuorvelDoc.h"
#include "platform/Profile.h"
#include "publish/ValidationUpload.h"
#include "widgets/DialogRunner.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QImageReader>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace {

// A validation service: reads one whole request (headers and the body its
// Content-Length announces), then answers as its mode says.
class CValidationServer : public QObject
{
public:
    enum EMode { Reply, Endless, Silent };

    explicit CValidationServer(EMode mode, QByteArray reply = {}) : m_mode(mode), m_reply(std::move(reply))
    {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { OnRead(*socket); });
                connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    ++closed;
                    socket->deleteLater();
                });
            }
        });
    }
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1/check").arg(m_server.serverPort()); }
    QByteArray Header(const QByteArray& name) const
    {
        for (const QByteArray& line : headers.split('\n')) {
            if (line.toLower().startsWith(name.toLower() + ':'))
                return line.mid(name.size() + 1).trimmed();
        }
        return QByteArray();
    }

    QByteArray headers;
    QByteArray body;
    bool complete = false;
    int closed = 0;
    qint64 sent = 0;        // bytes of an endless reply written so far

private:
    void OnRead(QTcpSocket& socket)
    {
        m_received += socket.readAll();
        const qsizetype end = m_received.indexOf("\r\n\r\n");
        if (end < 0 || complete)
            return;
        headers = m_received.left(end);
        const qsizetype length = Header("Content-Length").toLongLong();
        if (m_received.size() - end - 4 < length)
            return;
        body = m_received.mid(end + 4, length);
        complete = true;
        if (m_mode == Reply) {
            socket.write(m_reply);
            socket.disconnectFromHost();
        } else if (m_mode == Endless) {
            socket.write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html><head>");
            // Writes only as the reader takes them, so what was sent
            // bounds what the reader read.
            auto more = [this, &socket] {
                if (socket.bytesToWrite() < 65536)
                    sent += socket.write(QByteArray(65536, 'x'));
            };
            connect(&socket, &QTcpSocket::bytesWritten, &socket, more);
            more();
        }
    }

    QTcpServer m_server;
    EMode m_mode;
    QByteArray m_reply;
    QByteArray m_received;
};

QByteArray HttpReply(const QByteArray& status, const QByteArray& page)
{
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: "
        + QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

class ValidateHtml : public CMainWindowTest
{
protected:
    void SetUp() override
    {
        CMainWindowTest::SetUp();
        CQuorvelApp::SetOpenUrlHook([this](const QString& url) { urls.append(url); });
    }
    void TearDown() override
    {
        CQuorvelApp::SetOpenUrlHook(nullptr);
        ValidationUpload::SetServiceAddress(QString());
        CMainWindowTest::TearDown();
    }
    CMainFrame& Start()
    {
        EXPECT_TRUE(app.InitInstance());
        auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWindow());
        EXPECT_NE(frame, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame));
        return *frame;
    }
    // Runs File > Validate HTML against the server; the milliseconds it took.
    qint64 Validate(CMainFrame& frame, const CValidationServer& server)
    {
        ValidationUpload::SetServiceAddress(server.Address());
        frame.Commands().UpdateAction(33038);
        EXPECT_TRUE(frame.Commands().Action(33038)->isEnabled());
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(frame.Commands().Execute(33038, ECommandSource::Menu));
        return clock.elapsed();
    }

    QStringList urls;
};

} // namespace

TEST_F(ValidateHtml, PostsThePageAndOpensTheReply)
{
    CMainFrame& frame = Start();
    const QByteArray page = "<!DOCTYPE html><html><head><title>Result</title></head><body>3 Errors</body></html>";
    CValidationServer server(CValidationServer::Reply, HttpReply("200 OK", page));
    CScriptedRandomSource random({12345, 67890});
    Validate(frame, server);

    // The request: a POST to the service's path with the form's boundary.
    ASSERT_TRUE(server.complete);
    EXPECT_TRUE(server.headers.startsWith("POST /check HTTP/1.1\r\n")) << server.headers.toStdString();
    EXPECT_EQ(server.Header("Content-Type"), QByteArray("multipart/form-data; boundary=1234567890"));
    const QByteArray head = "--1234567890\r\nContent-Disposition: form-data; name=\"fragment\"\r\n\r\n";
    ASSERT_TRUE(server.body.startsWith(head));
    ASSERT_TRUE(server.body.endsWith("</html>\r\n--1234567890--\r\n"));
    const QByteArray sent = server.body.mid(head.size(), server.body.size() - head.size() - 18);
    // One field; the boundary nowhere in the page; the page Save As HTML writes.
    EXPECT_EQ(server.body.count("Content-Disposition"), 1);
    EXPECT_FALSE(sent.contains("1234567890"));
    EXPECT_TRUE(sent.contains("<title>")) << sent.left(200).toStdString();

    // The reply in a temporary file, its links resolved against the service.
    ASSERT_EQ(urls.size(), 1);
    const QString reply = QUrl(urls[0]).toLocalFile();
    EXPECT_TRUE(reply.endsWith(QStringLiteral(".htm"))) << reply.toStdString();
    EXPECT_EQ(ReadFile(reply), QByteArray("<!DOCTYPE html><html><head><base href=\"http://127.0.0.1:")
                                   + server.Address().section(u':', 2).section(u'/', 0, 0).toLatin1()
                                   + "/\"><title>Result</title></head><body>3 Errors</body></html>");
    EXPECT_TRUE(sink.MessageTexts().isEmpty()) << sink.MessageTexts().join(u'|').toStdString();
    // The main window is back.
    EXPECT_TRUE(frame.isEnabled());
    QFile::remove(reply);
}

TEST_F(ValidateHtml, EveryReplyIsShownAndEveryFailureSaid)
{
    CMainFrame& frame = Start();
    const struct {
        const char* name;
        QByteArray reply;
        const char* shown;      // the reply file's content; null: not shown
    } cases[] = {
        {"no head", HttpReply("200 OK", "<html><body>fine</body></html>"), "<html><body>fine</body></html>"},
        {"404", HttpReply("404 Not Found", "<html><head></head>gone</html>"), "<html><head><base href=\""},
        {"500", HttpReply("500 Internal Server Error", "broken"), "broken"},
        // A reply cut short is not a whole reply: not shown.
        {"cut", "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n<html><head>", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        urls.clear();
        sink.entries.clear();
        CValidationServer server(CValidationServer::Reply, c.reply);
        Validate(frame, server);
        if (c.shown) {
            ASSERT_EQ(urls.size(), 1);
            EXPECT_TRUE(ReadFile(QUrl(urls[0]).toLocalFile()).startsWith(c.shown));
            EXPECT_TRUE(sink.MessageTexts().isEmpty());
            QFile::remove(QUrl(urls[0]).toLocalFile());
        } else {
            EXPECT_TRUE(urls.isEmpty());
            EXPECT_EQ(sink.MessageTexts().size(), 1);
        }
    }

    // Nothing listens: an error box, no browser.
    urls.clear();
    sink.entries.clear();
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        ValidationUpload::SetServiceAddress(QStringLiteral("http://127.0.0.1:%1/check").arg(probe.serverPort()));
    }
    EXPECT_TRUE(frame.Commands().Execute(33038, ECommandSource::Menu));
    EXPECT_TRUE(urls.isEmpty());
    ASSERT_EQ(sink.MessageTexts().size(), 1);
    EXPECT_TRUE(sink.MessageTexts()[0].contains(QStringLiteral("refused"), Qt::CaseInsensitive))
        << sink.MessageTexts()[0].toStdString();

    // A reply without end: stopped at 16 MiB, an error.
    sink.entries.clear();
    CValidationServer endless(CValidationServer::Endless);
    Validate(frame, endless);
    EXPECT_TRUE(urls.isEmpty());
    ASSERT_EQ(sink.MessageTexts().size(), 1);
    EXPECT_EQ(sink.MessageTexts()[0], QStringLiteral("The validation service sent a reply larger than 16 MiB."));
    // The reader stopped at the limit: the server could send little more
    // than 16 MiB before the connection was dropped. (Bytes, not time: a
    // loaded machine makes the exchange slow, not longer.)
    EXPECT_GT(endless.sent, 16 << 20);
    EXPECT_LT(endless.sent, 32 << 20);
    EXPECT_TRUE(QTest::qWaitFor([&] { return endless.closed == 1; }, 5000)) << "the connection stays open";
    EXPECT_TRUE(frame.isEnabled());
}

TEST_F(ValidateHtml, CancelEndsASilentExchangeAtOnce)
{
    CMainFrame& frame = Start();
    // The progress window shows with a user interface.
    app.m_dwAppFlags &= ~AF_NO_UI;
    CValidationServer server(CValidationServer::Silent);
    // Once the request is in, the user presses Cancel in the progress window.
    QString title;
    QString address;
    bool ownerDisabled = false;
    QTimer poll;
    QElapsedTimer sinceCancel;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (!server.complete || sinceCancel.isValid())
            return;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() != QStringLiteral("212") || !window->isVisible())
                continue;
            title = window->windowTitle();
            ownerDisabled = !frame.isEnabled();
            if (auto* status = window->findChild<QWidget*>(QStringLiteral("1295")))
                address = status->property("text").toString();
            sinceCancel.start();
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
        }
    });
    poll.start(20);
    Validate(frame, server);
    const qint64 afterCancel = sinceCancel.isValid() ? sinceCancel.elapsed() : -1;
    poll.stop();
    EXPECT_EQ(title, QStringLiteral("Validate HTML"));
    EXPECT_EQ(address, server.Address());
    EXPECT_TRUE(ownerDisabled);
    ASSERT_GE(afterCancel, 0) << "Cancel was never pressed";
    EXPECT_LT(afterCancel, 1000);
    // Nothing shown, the connection closed, the main window back.
    EXPECT_TRUE(urls.isEmpty());
    EXPECT_TRUE(sink.MessageTexts().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.closed == 1; }, 5000));
    EXPECT_TRUE(frame.isEnabled());
}

TEST_F(ValidateHtml, NoBoundaryAfterAThousandTries)
{
    CMainFrame& frame = Start();
    CValidationServer server(CValidationServer::Silent);
    // "00" is in every page (its colours).
    CScriptedRandomSource random(std::vector<std::uint32_t>(2000, 0));
    Validate(frame, server);
    EXPECT_EQ(random.calls, 2000);
    EXPECT_EQ(sink.MessageTexts(), QStringList{QStringLiteral("Please try again")});
    EXPECT_FALSE(server.complete);
    EXPECT_TRUE(urls.isEmpty());
}

TEST_F(ValidateHtml, ClosingTheMainWindowAbortsTheUpload)
{
    CMainFrame& frame = Start();
    CValidationServer server(CValidationServer::Silent);
    QElapsedTimer sinceClose;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        if (server.complete && !sinceClose.isValid()) {
            sinceClose.start();
            frame.close();
        }
    });
    poll.start(20);
    Validate(frame, server);
    poll.stop();
    ASSERT_TRUE(sinceClose.isValid());
    EXPECT_LT(sinceClose.elapsed(), 1000);
    EXPECT_TRUE(urls.isEmpty());
    EXPECT_TRUE(sink.MessageTexts().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.closed == 1; }, 5000));
    // The close asked for goes on once the command is over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !frame.isVisible(); }, 5000));
}

// Board > Image from the main window over the Schiphol file: a PNG saved
// through the file dialog, read back.
TEST_F(ValidateHtml, BoardImageSavesAPng)
{
    file = dir.filePath(QStringLiteral("Schiphol.pbn"));
    ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("pbn-real/Schiphol.pbn")), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    app.SetArguments({file});
    CMainFrame& frame = Start();
    const QString png = dir.filePath(QStringLiteral("board.png"));
    QSize shown;
    int dialogs = 0;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        ++dialogs;
        if (auto* image = dynamic_cast<CImageDialog*>(&dialog)) {
            shown = image->Image().size();
            image->show();
            QTest::mouseClick(image->findChild<QPushButton*>(QStringLiteral("1427")), Qt::LeftButton);
            return int(QDialog::Rejected);
        }
        if (auto* files = dynamic_cast<QFileDialog*>(&dialog)) {
            EXPECT_EQ(files->windowTitle(), QStringLiteral("Save Image As"));
            EXPECT_EQ(files->nameFilters().size(), 3);
            files->selectFile(png);
            return int(QDialog::Accepted);
        }
        ADD_FAILURE() << "unexpected dialog " << dialog.windowTitle().toStdString();
        return int(QDialog::Rejected);
    });
    frame.Commands().UpdateAction(33167);
    ASSERT_TRUE(frame.Commands().Action(33167)->isEnabled());
    EXPECT_TRUE(frame.Commands().Execute(33167, ECommandSource::Menu));
    EXPECT_EQ(dialogs, 2);
    QImageReader reader(png);
    EXPECT_EQ(reader.format(), QByteArray("png"));
    EXPECT_EQ(reader.read().size(), shown);
    EXPECT_TRUE(sink.MessageTexts().isEmpty()) << sink.MessageTexts().join(u'|').toStdString();
}

// Board > Image saved twice through the real file dialog: a.png, then the
// Bitmap type chosen and a bare name typed. The second file is named after
// its type and holds that type, and the next save offers the Bitmap type.
TEST_F(ValidateHtml, BoardImageTypeChosenNamesABareFile)
{
    file = dir.filePath(QStringLiteral("Schiphol.pbn"));
    ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("pbn-real/Schiphol.pbn")), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    app.SetArguments({file});
    CMainFrame& frame = Start();
    // An image saved here before: the file dialog opens in this folder.
    CProfile::WriteString(QStringLiteral("ImageDialog"), QStringLiteral("SaveAsPath"), dir.filePath(QStringLiteral("old.jpg")));
    struct Save
    {
        QString typed;          // typed into the name box
        int filter;             // the type chosen, counted from the first
        QString written;        // the file that must appear
        QByteArray format;
    };
    const Save saves[] = {
        {QStringLiteral("a.png"), 0, dir.filePath(QStringLiteral("a.png")), "png"},
        {QStringLiteral("bmpcase"), 1, dir.filePath(QStringLiteral("bmpcase.bmp")), "bmp"},
        {QStringLiteral("third"), -1, dir.filePath(QStringLiteral("third.bmp")), "bmp"},
    };
    for (const Save& save : saves) {
        SCOPED_TRACE(save.written.toStdString());
        const ScopedDialogHook hook([&](QDialog& dialog) {
            if (auto* image = dynamic_cast<CImageDialog*>(&dialog)) {
                image->show();
                QTest::mouseClick(image->findChild<QPushButton*>(QStringLiteral("1427")), Qt::LeftButton);
                return int(QDialog::Rejected);
            }
            if (auto* files = dynamic_cast<QFileDialog*>(&dialog)) {
                files->show();
                auto* types = files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                EXPECT_TRUE(types && name);
                if (!types || !name)
                    return int(QDialog::Rejected);
                // The type the last save used is offered.
                if (save.filter < 0) {
                    EXPECT_EQ(types->currentIndex(), 1);
                }
                // The type chosen with the keys, from the first.
                for (int i = 0; i < 3 && save.filter >= 0; ++i)
                    QTest::keyClick(types, Qt::Key_Up);
                for (int i = 0; i < save.filter; ++i)
                    QTest::keyClick(types, Qt::Key_Down);
                name->setFocus();
                name->selectAll();
                QTest::keyClicks(name, save.typed);
                QTest::keyClick(name, Qt::Key_Return);
                return files->result();
            }
            ADD_FAILURE() << "unexpected dialog " << dialog.windowTitle().toStdString();
            return int(QDialog::Rejected);
        });
        frame.Commands().UpdateAction(33167);
        EXPECT_TRUE(frame.Commands().Execute(33167, ECommandSource::Menu));
        EXPECT_EQ(QImageReader(save.written).format(), save.format);
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("bmpcase.png"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("bmpcase"))));
    EXPECT_TRUE(sink.MessageTexts().isEmpty()) << sink.MessageTexts().join(u'|').toStdString();
}
