/*
 * Turns the view's page into a multipart body in memory, posts it through a reader that caps the
 * reply, and leaves the reply in a file for the browser. Start only sets the exchange going; Wait
 * then runs a nested event loop, during which the reader's callbacks move the progress bar and, at
 * the end, write the file and quit the loop. The outcome is left in the cancel flag, the error
 * text and the reply path, to be read in that order after Wait.
 */
#include "app/HTPost.h"

#include "app/MainFrame.h"
#include "document/QuorvelDoc.h"
#include "engines/DDADialog.h"
#include "platform/Exceptions.h"
#include "platform/RandomSource.h"
#include "platform/Reporter.h"
#include "publish/HtmlDocument.h"
#include "publish/ValidationUpload.h"
#include "view/QuorvelView.h"

#include <QtCore/QEventLoop>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <climits>

namespace {

int ProgressValue(qint64 value)
{
    // The bar counts in int: -1 becomes 0, and a size of 3 GiB becomes INT_MAX instead of wrapping
    // to a negative number.
    return int(std::clamp<qint64>(value, 0, INT_MAX));
}

} // namespace

CHTPost::CHTPost(CAllBoardsDialog& progress) : m_progress(progress)
{
    m_reader.m_nMaxBytes = kMaxReply;
    m_reader.m_bInactivityTimeout = true;
    m_reader.m_bAnyStatus = true;
    m_reader.onFinished = [this](const CReaderResult& result) { OnFinished(result); };
    m_reader.onProgress = [this](bool sending, qint64 done, qint64 total) { OnProgress(sending, done, total); };
    m_progress.m_onCancel = [this] { Abort(); };
}

CHTPost::~CHTPost()
{
    // The progress object outlives this one, so its cancel callback must go before the object it
    // points to does.
    m_progress.m_onCancel = nullptr;
    Abort();
    if (m_replyFile.isOpen())
        m_replyFile.close();
    // A reply file that never got its reply goes.
    if (!m_strReplyPath.isEmpty() && (m_bCancelled || !m_strError.isEmpty() || !m_bDone))
        QFile::remove(m_strReplyPath);
}

void CHTPost::Start(CQuorvelDoc& doc, const QUrl& address, const QByteArray& headerLine, const QByteArray& contentType,
                    const QByteArray& body)
{
    doc.CreateTempHtmlFile(m_replyFile, m_strReplyPath);
    // An empty path is the sign of failure; the command catches the exception and ends without a
    // second message.
    if (m_strReplyPath.isEmpty())
        throw CUserException();
    m_address = address;
    m_nBodyLength = body.size();
    m_reader.m_nTimeoutMs = ValidationUpload::InactivityTimeoutMs(headerLine.size(), body.size());
    m_progress.SetStatusText(address.toString());
    m_progress.SetText(QStringLiteral("Connecting..."));
    m_reader.Post(address, contentType, body);
}

void CHTPost::Abort()
{
    // A cancel that comes after the end changes nothing, so a complete reply is not marked
    // cancelled and deleted.
    if (!m_reader.IsRunning())
        return;
    m_bCancelled = true;
    m_reader.Abort();
}

void CHTPost::Wait()
{
    // With the exchange already over, nothing would be left to quit the loop below.
    if (!m_reader.IsRunning())
        return;
    QEventLoop loop;
    m_pLoop = &loop;
    // The program's end (QCoreApplication::exit) ends this loop too.
    loop.exec();
    m_pLoop = nullptr;
    // Does nothing after a normal end; it matters when the loop was ended from outside with the
    // exchange still running.
    Abort();
}

void CHTPost::OnProgress(bool sending, qint64 done, qint64 total)
{
    if (sending) {
        // A late report of sent bytes must not turn the bar back once the reply has begun.
        if (m_bReceiving)
            return;
        if (!m_bSending) {
            m_bSending = true;
            m_progress.SetText(QStringLiteral("Sending request"));
            m_progress.SetRange(0, ProgressValue(m_nBodyLength));
        }
        m_progress.SetPos(ProgressValue(done));
        return;
    }
    if (!m_bReceiving) {
        m_bReceiving = true;
        m_progress.SetText(QStringLiteral("Receiving reply"));
    }
    // The length the server gives, else half as much again as was sent.
    const qint64 expected = total > 0 ? total : m_nBodyLength + m_nBodyLength / 2;
    // With no length given and 1000 bytes sent, the range is 1500, and a reply of 2000 bytes stops
    // the bar at 1500.
    m_progress.SetRange(0, ProgressValue(expected));
    m_progress.SetPos(ProgressValue(std::min(done, expected)));
}

void CHTPost::OnFinished(const CReaderResult& result)
{
    m_bDone = true;
    switch (result.outcome) {
    case CReaderResult::Ok: {
        const QByteArray reply = ValidationUpload::InsertBaseHref(result.body, m_address);
        // QFile buffers its writes, so a full disk may show only at the flush. The error text is
        // taken before the close, which can clear it.
        if (m_replyFile.write(reply) != reply.size() || !m_replyFile.flush())
            m_strError = m_replyFile.errorString();
        m_replyFile.close();
        break;
    }
    case CReaderResult::Aborted:
        m_bCancelled = true;
        break;
    case CReaderResult::TooLarge:
        m_strError = QStringLiteral("The validation service sent a reply larger than %1 MiB.")
                         .arg(kMaxReply / (1024 * 1024));
        break;
    default:
        m_strError = result.error.left(1024);
        if (m_strError.isEmpty())
            m_strError = QStringLiteral("The validation service could not be reached.");
        break;
    }
    if (m_pLoop)
        m_pLoop->quit();
}

void OnFileValidateHtml(CQuorvelView& view, QWidget* mainWindow, const std::function<void(const QString&)>& openUrl)
{
    QFile boilerplate;
    try {
        const bool withBoilerplate = CHtmlDocument(view).OpenHtmlBoilerplate(boilerplate);
        QByteArray page;
        if (!ValidationUpload::WritePage(view, withBoilerplate ? &boilerplate : nullptr, page))
            return;
        const std::optional<QByteArray> boundary = ValidationUpload::ChooseBoundary(page, RandomSource::Current());
        if (!boundary) {
            CReporter::Current().MessageBox(QStringLiteral("Please try again"), MB_ICONERROR);
            return;
        }
        const QByteArray body = ValidationUpload::Body(*boundary, page);
        page.clear();

        CAllBoardsDialog progress;
        if (progress.Create()) {
            if (auto* window = dynamic_cast<QWidget*>(progress.m_pWindow.get()))
                window->setWindowTitle(QStringLiteral("Validate HTML"));
        }
        progress.Show();
        CHTPost post(progress);
        // A close of the main window meanwhile stops the upload first.
        struct CHold
        {
            CMainFrame* frame;
            // Declared after the post, the hold is destroyed before it on every way out,
            // exceptions included, so the frame never keeps a callback to a dead post.
            ~CHold()
            {
                if (frame)
                    frame->EndHold();
            }
        } hold{dynamic_cast<CMainFrame*>(mainWindow)};
        if (hold.frame)
            hold.frame->BeginHold([&post] { post.Abort(); });
        post.Start(view.GetDocument(), QUrl(ValidationUpload::ServiceAddress()),
                   ValidationUpload::HeaderLine(*boundary), ValidationUpload::ContentType(*boundary), body);
        post.Wait();
        if (post.IsCancelled())
            return;
        // The main window comes back before the message or the browser.
        progress.m_pWindow.reset();
        if (!post.m_strError.isEmpty()) {
            CReporter::Current().MessageBox(post.m_strError, MB_ICONERROR);
            return;
        }
        // The file outlives the post here: its destructor removes the reply only after a cancel,
        // an error or an unfinished exchange.
        if (openUrl)
            openUrl(QUrl::fromLocalFile(post.m_strReplyPath).toString(QUrl::FullyEncoded));
    } catch (const CUserException&) {
        // Abandoned by the user, or told already.
    }
}
