/*
 * Runs one HTTP exchange at a time and reports its end through onFinished. Get and Post build the
 * request and hand the reply to Start, which ends a running exchange, connects the reply's signals
 * and starts the timer. Data, network end, timeout and cancel all lead to Finish, which is the one
 * place that clears m_pReply. A null m_pReply means idle, so the handlers of the reply's signals
 * test it first.
 */
#include "app/CappedReader.h"

#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkProxyFactory>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

CCappedReader::CCappedReader(QObject* parent) : QObject(parent), m_pManager(new QNetworkAccessManager(this))
{
    // The desktop's proxy settings (the environment's http_proxy and the like).
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        Finish(CReaderResult::TimedOut, QStringLiteral("The server did not answer in time."));
    });
}

CCappedReader::~CCappedReader()
{
    // Nothing is reported from here: the owner is going.
    onFinished = nullptr;
    // With the callback gone, Finish still disconnects and aborts the reply.
    Abort();
}

QNetworkRequest CCappedReader::MakeRequest(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Follows a redirect from http to https but refuses one from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    return request;
}

void CCappedReader::Get(const QUrl& url)
{
    Start(m_pManager->get(MakeRequest(url)));
}

void CCappedReader::Post(const QUrl& url, const QByteArray& contentType, const QByteArray& body)
{
    QNetworkRequest request = MakeRequest(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    Start(m_pManager->post(request, body));
}

void CCappedReader::Start(QNetworkReply* reply)
{
    // m_pReply still holds the previous reply here; storing the new one first would cancel the new
    // one.
    Abort();
    m_body.clear();
    m_pReply = reply;
    connect(reply, &QNetworkReply::readyRead, this, &CCappedReader::OnReadyRead);
    connect(reply, &QNetworkReply::finished, this, &CCappedReader::OnFinished);
    connect(reply, &QNetworkReply::uploadProgress, this,
            [this](qint64 done, qint64 total) { OnProgress(true, done, total); });
    connect(reply, &QNetworkReply::downloadProgress, this,
            [this](qint64 done, qint64 total) { OnProgress(false, done, total); });
    m_timer.start(m_nTimeoutMs);
}

void CCappedReader::Abort()
{
    // When idle nothing is reported.
    if (m_pReply)
        Finish(CReaderResult::Aborted, QStringLiteral("Request canceled"));
}

void CCappedReader::OnProgress(bool sending, qint64 done, qint64 total)
{
    if (!m_pReply)
        return;
    if (m_bInactivityTimeout)
        m_timer.start(m_nTimeoutMs);
    // Comes after the timer restart: a callback that calls Abort must leave the timer stopped.
    if (onProgress)
        onProgress(sending, done, total);
}

void CCappedReader::OnReadyRead()
{
    if (!m_pReply)
        return;
    // Never more than one byte past the cap is held.
    m_body += m_pReply->read(m_nMaxBytes + 1 - m_body.size());
    // With a cap of 65536 and 65000 bytes held, at most 537 more are read; 65536 in all still
    // fits, 65537 is too large.
    if (m_body.size() > m_nMaxBytes) {
        m_body.truncate(m_nMaxBytes);
        Finish(CReaderResult::TooLarge, QStringLiteral("The server sent more than %1 bytes.").arg(m_nMaxBytes));
    }
}

void CCappedReader::OnFinished()
{
    if (!m_pReply)
        return;
    // Takes the bytes still buffered; this can end the exchange as TooLarge, hence the second
    // test.
    OnReadyRead();
    if (!m_pReply)
        return;
    const int status = m_pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An HTTP error status still brings a whole page (content and server
    // errors); a broken connection or protocol does not.
    const int error = m_pReply->error();
    const bool statusError = status != 0
        && ((error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError)
            || (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError));
    if (m_bAnyStatus && statusError) {
        Finish(CReaderResult::Ok, QString());
        return;
    }
    if (error != QNetworkReply::NoError) {
        Finish(CReaderResult::Failed, m_pReply->errorString());
        return;
    }
    // Status 0 means no HTTP status came and passes.
    if (!m_bAnyStatus && status != 0 && (status < 200 || status > 299)) {
        Finish(CReaderResult::Failed, QStringLiteral("The server answered %1.").arg(status));
        return;
    }
    Finish(CReaderResult::Ok, QString());
}

void CCappedReader::Finish(CReaderResult::EOutcome outcome, const QString& error)
{
    m_timer.stop();
    CReaderResult result;
    result.outcome = outcome;
    result.error = error;
    result.body = std::move(m_body);
    m_body.clear();
    if (QNetworkReply* reply = m_pReply.data()) {
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        m_pReply = nullptr;
        // Disconnected first, because abort itself emits finished.
        reply->disconnect(this);
        reply->abort();
        // Deleted later, since this may run inside one of the reply's own signals.
        reply->deleteLater();
    }
    if (onFinished)
        onFinished(result);
}
