// Board > Image and File > Validate HTML:
// - a digit typed in the Margin edit of the Board Image dialog until the
//   preview has repainted, over a board of the Schiphol file, at 96 and at
//   600 PPI (target at 96: at most 0.1 s);
// - File > Validate HTML of 1,000 generated boards posted to a service on
//   127.0.0.1, from the command to the reply's file URL, against writing the
//   same page into memory alone.
// Each figure is the median of its runs, elapsed and in processor time.
// Runs offscreen; usage: image_bench [boards] (default 1000).

#include "BenchDesktop.h"
#include "BenchGenerator.h"

#include "app/HTPost.h"
#include "app/dialogs/ImageDialog.h"
#include "document/QuorvelDoc.h"
#include "publish/HtmlDocument.h"
#include "publish/ValidationUpload.h"
#include "view/QuorvelView.h"
#include "view/ViewDocumentHost.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QUrl>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct CTimes
{
    std::vector<double> wall;
    std::vector<double> cpu;
};

template <typename F>
void Time(CTimes& times, F&& run)
{
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadSeconds();
    run();
    times.cpu.push_back(ThreadSeconds() - cpuStart);
    times.wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

// A validation service that reads the whole request and answers with a
// small report page.
class CLocalService : public QObject
{
public:
    CLocalService()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // What came so far, and once the header is whole, the size
                // the request will have: the header is searched only until it
                // is found, so that reading stays linear in the body.
                struct CRequest
                {
                    QByteArray bytes;
                    qint64 total = -1;
                };
                auto* received = new CRequest;
                connect(socket, &QTcpSocket::readyRead, socket, [socket, received] {
                    received->bytes += socket->readAll();
                    if (received->total < 0) {
                        const qsizetype end = received->bytes.indexOf("\r\n\r\n");
                        if (end < 0)
                            return;
                        const QByteArray header = received->bytes.first(end).toLower();
                        const qsizetype at = header.indexOf("content-length:");
                        const qsizetype lineEnd = header.indexOf('\r', at);
                        const qint64 length
                            = at < 0 ? 0 : header.mid(at + 15, (lineEnd < 0 ? header.size() : lineEnd) - at - 15).trimmed().toLongLong();
                        received->total = end + 4 + length;
                    }
                    if (received->bytes.size() < received->total)
                        return;
                    const QByteArray page = "<html><head><title>Result</title></head><body>Passed</body></html>";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                                  + QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
                    socket->disconnectFromHost();
                    received->bytes.clear();
                    received->total = -1;
                });
                connect(socket, &QTcpSocket::disconnected, socket, [socket, received] {
                    delete received;
                    socket->deleteLater();
                });
            }
        });
    }
    QString Address() const { return QStringLiteral("http://127.0.0.1:%1/check").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

} // namespace

int main(int argc, char** argv)
{
    CBenchDesktop desktop("image_bench");
    CViewDocumentHost host;
    ScopedDocumentHost hostScope(host);
    CQuietReporter reporter;
    ScopedReporter reporterScope(reporter);
    const int boards = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    // ---- A digit typed in Margin, to the repainted preview ----
    {
        auto doc = std::make_unique<CQuorvelDoc>();
        if (!doc->OnOpenDocument(BenchTestDataPath(QStringLiteral("pbn-real/Schiphol.pbn")))) {
            std::fprintf(stderr, "cannot open Schiphol.pbn\n");
            return 1;
        }
        CQuorvelView view(*doc);
        view.OnInitialUpdate();
        for (const char* ppi : {"96", "600"}) {
            CImageDialog dialog(view);
            dialog.resize(800, 700);
            dialog.show();
            if (!QTest::qWaitForWindowExposed(&dialog)) {
                std::fprintf(stderr, "the image dialog was never shown\n");
                return 1;
            }
            auto* list = dialog.findChild<QComboBox*>(QString::number(CImageDialog::IDC_PPI));
            list->setCurrentIndex(list->findText(QLatin1String(ppi)));
            emit list->activated(list->currentIndex());
            auto* margin = dialog.findChild<QLineEdit*>(QString::number(CImageDialog::IDC_MARGIN));
            CTimes times;
            for (int run = 0; run < 15; ++run) {
                margin->setText(QStringLiteral("0.2"));
                margin->setCursorPosition(3);
                QCoreApplication::processEvents();
                Time(times, [&] {
                    QTest::keyClick(margin, Qt::Key_5);
                    dialog.Preview()->viewport()->repaint();
                });
            }
            const double wall = Median(times.wall);
            std::printf("Margin digit to repainted preview at %s PPI (%d x %d): %.1f ms, processor %.1f ms%s\n", ppi,
                        dialog.Image().width(), dialog.Image().height(), wall * 1000, Median(times.cpu) * 1000,
                        QByteArray(ppi) == "96" ? (wall <= 0.1 ? "; target <= 100 ms: met" : "; target <= 100 ms: MISSED")
                                                : "");
        }
    }

    // ---- Validate HTML of the generated boards to a local service ----
    {
        const QString source = desktop.FilePath(QStringLiteral("source.pbn"));
        if (!WriteGeneratedDocument(source, boards))
            return 1;
        auto doc = std::make_unique<CQuorvelDoc>();
        if (!doc->OnOpenDocument(source) || doc->GetGameCount() != boards)
            return 1;
        CQuorvelView view(*doc);
        view.OnInitialUpdate();
        view.m_htmlCommands = MakeHtmlCommands([](const QString&) {});
        CLocalService service;
        ValidationUpload::SetServiceAddress(service.Address());
        CTimes validate;
        CTimes page;
        qsizetype bytes = 0;
        int shown = 0;
        for (int run = 0; run < 7; ++run) {
            Time(page, [&] {
                QByteArray written;
                ValidationUpload::WritePage(view, nullptr, written);
                bytes = written.size();
            });
            QString url;
            Time(validate, [&] { OnFileValidateHtml(view, nullptr, [&](const QString& u) { url = u; }); });
            if (!url.isEmpty()) {
                ++shown;
                QFile::remove(QUrl(url).toLocalFile());
            }
        }
        std::printf("Validate HTML, %d boards (%lld bytes) to 127.0.0.1, command to OpenUrl: %.0f ms, processor %.0f ms"
                    " (%d of 7 shown)\n",
                    boards, (long long)bytes, Median(validate.wall) * 1000, Median(validate.cpu) * 1000, shown);
        std::printf("  the page written into memory alone: %.0f ms, processor %.0f ms; ratio %.2f\n",
                    Median(page.wall) * 1000, Median(page.cpu) * 1000, Median(validate.wall) / Median(page.wall));
    }
    return 0;
}
