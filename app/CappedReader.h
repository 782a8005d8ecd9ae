#pragma once
// One HTTP exchange with a cap on what it reads: a GET (the update check's
// version file) or a POST (the HTML validation upload), over the system's
// proxy settings and never from or into a cache. The body read is limited
// (64 KiB unless set) and the whole exchange to a time (30 s unless set), so
// that a server that sends without end or never answers cannot hold the
// program; Abort ends it at once. The result arrives once, on the thread
// that started it.

#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkReply>

#include <functional>

class QNetworkAccessManager;
class QNetworkRequest;

struct CReaderResult
{
    enum EOutcome {
        Ok,             // the whole body arrived with a 2xx status
        Failed,         // the network or the server failed (error names it)
        TooLarge,       // the body passed the cap
        TimedOut,
        Aborted,        // Abort was called
    };
    EOutcome outcome = Failed;
    int status = 0;         // the HTTP status, 0 when none came
    QByteArray body;        // what was read (up to the cap)
    QString error;          // what went wrong, for a message
};

class CCappedReader : public QObject
{
public:
    explicit CCappedReader(QObject* parent = nullptr);
    ~CCappedReader() override;
    CCappedReader(const CCappedReader&) = delete;
    CCappedReader& operator=(const CCappedReader&) = delete;

    qint64 m_nMaxBytes = 64 * 1024;
    int m_nTimeoutMs = 30000;
    // The time limit counts from the last progress (bytes sent or read)
    // instead of from the start: a long upload that keeps moving goes on.
    bool m_bInactivityTimeout = false;
    // A whole reply with any HTTP status is Ok (an error page is a page);
    // without it only 2xx is.
    bool m_bAnyStatus = false;
    // Called once with the result of each exchange started.
    std::function<void(const CReaderResult&)> onFinished;
    // Called as the request goes out (sending true) and the reply comes in:
    // the bytes so far and the total (-1 when the server did not say).
    std::function<void(bool sending, qint64 done, qint64 total)> onProgress;

    void Get(const QUrl& url);
    void Post(const QUrl& url, const QByteArray& contentType, const QByteArray& body);
    // Ends a running exchange now; its result is Aborted.
    void Abort();
    bool IsRunning() const { return m_pReply != nullptr; }

private:
    void Start(QNetworkReply* reply);
    void Finish(CReaderResult::EOutcome outcome, const QString& error);
    void OnReadyRead();
    void OnFinished();
    void OnProgress(bool sending, qint64 done, qint64 total);
    QNetworkRequest MakeRequest(const QUrl& url) const;

    QNetworkAccessManager* m_pManager = nullptr;
    QPointer<QNetworkReply> m_pReply;
    QByteArray m_body;
    QTimer m_timer;
};
