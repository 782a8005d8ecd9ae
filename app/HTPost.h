#pragma once
// File > Validate HTML: the document's page, as Save As HTML writes it, is
// posted to the HTML validation service as a multipart form, and the
// service's reply page, whatever its status, is saved in a temporary ".htm"
// file of the document and opened in the web browser. The exchange runs on
// the user-interface thread, asynchronously, behind the All Boards progress
// window titled "Validate HTML": the address, then "Connecting...",
// "Sending request" and "Receiving reply", the bar following the bytes.
// Cancel, closing the main window or quitting the program ends it at once
// and shows nothing; a reply is shown only when it arrived whole and within
// 16 MiB.

#include "app/CappedReader.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <functional>

class CAllBoardsDialog;
class CQuorvelDoc;
class CQuorvelView;
class QEventLoop;
class QWidget;

class CHTPost : public QObject
{
public:
    static constexpr qint64 kMaxReply = qint64(16) * 1024 * 1024;

    explicit CHTPost(CAllBoardsDialog& progress);
    // A running exchange is aborted.
    ~CHTPost() override;
    CHTPost(const CHTPost&) = delete;
    CHTPost& operator=(const CHTPost&) = delete;

    // Makes the document's temporary ".htm" file for the reply and starts
    // the post of the body to the address; the header line sets the time
    // the exchange may stay silent. Throws CUserException when no temporary
    // file could be made (the document said so).
    void Start(CQuorvelDoc& doc, const QUrl& address, const QByteArray& headerLine, const QByteArray& contentType,
               const QByteArray& body);
    // Handles events until the exchange is over; the end of the program
    // (QCoreApplication::exit) aborts it.
    void Wait();
    // Ends the exchange now, as a cancel.
    void Abort();
    bool IsRunning() const { return m_reader.IsRunning(); }
    bool IsCancelled() const { return m_bCancelled; }

    QString m_strReplyPath;     // the reply file, complete once the exchange succeeded
    QString m_strError;         // what failed; empty on success and after a cancel

    CCappedReader& Reader() { return m_reader; }

private:
    void OnProgress(bool sending, qint64 done, qint64 total);
    void OnFinished(const CReaderResult& result);

    CAllBoardsDialog& m_progress;
    CCappedReader m_reader;
    QFile m_replyFile;
    QUrl m_address;
    qint64 m_nBodyLength = 0;
    bool m_bSending = false;
    bool m_bReceiving = false;
    bool m_bCancelled = false;
    bool m_bDone = false;
    QPointer<QEventLoop> m_pLoop;
};

// The command, on the view's document; openUrl opens the reply's file URL.
// The main window is held meanwhile: a close of it aborts the upload and
// happens once the command is over.
void OnFileValidateHtml(CQuorvelView& view, QWidget* mainWindow, const std::function<void(const QString&)>& openUrl);
