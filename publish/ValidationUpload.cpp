/*
 * Turns a view's page into the parts of a form request and adapts the reply; nothing here sends
 * anything. WritePage comes first, because ChooseBoundary must search the finished page, and Body
 * and HeaderLine then need that same boundary. InactivityTimeoutMs works from the lengths of both.
 * The address override is the only state kept between calls.
 */
#include "publish/ValidationUpload.h"

#include "model/TextStore.h"
#include "platform/RandomSource.h"
#include "publish/HtmlDocument.h"

#include <algorithm>

#ifndef QV_HTML_VALIDATOR
#define QV_HTML_VALIDATOR "https://validator.w3.org/check"
#endif

namespace ValidationUpload {

namespace {

QString& AddressOverride()
{
    static QString address;
    return address;
}

} // namespace

QString ServiceAddress()
{
    return AddressOverride().isEmpty() ? QStringLiteral(QV_HTML_VALIDATOR) : AddressOverride();
}

void SetServiceAddress(const QString& address)
{
    AddressOverride() = address;
}

bool WritePage(CQuorvelView& view, QFile* boilerplate, QByteArray& page)
{
    CTextStore store;
    store.SetCodePage(65001);
    store.OpenMemory();
    if (!CHtmlDocument(view).WriteHtmlPage(store, boilerplate))
        return false;
    store.Close();
    page = store.GetBuffer();
    // Strips every trailing zero byte, so none is sent as page text. When the writer fails, page
    // keeps its old value.
    while (page.endsWith('\0'))
        page.chop(1);
    return true;
}

std::optional<QByteArray> ChooseBoundary(const QByteArray& page, RandomSource& random)
{
    for (int i = 0; i < kBoundaryTries; ++i) {
        std::uint32_t values[2] = {};
        if (random.NextBlock(values, 2) != 0)
            return std::nullopt;
        // 12 and 345 give "12345". Two 32-bit numbers make at most 20 digits, within the 70
        // characters multipart allows.
        const QByteArray boundary = QByteArray::number(values[0]) + QByteArray::number(values[1]);
        if (!page.contains(boundary))
            return boundary;
    }
    return std::nullopt;
}

QByteArray ContentType(const QByteArray& boundary)
{
    return "multipart/form-data; boundary=" + boundary;
}

QByteArray HeaderLine(const QByteArray& boundary)
{
    return "Content-Type: " + ContentType(boundary);
}

QByteArray Body(const QByteArray& boundary, const QByteArray& page)
{
    QByteArray body;
    body.reserve(page.size() + 2 * boundary.size() + 80);
    body += "--" + boundary + "\r\n";
    body += QByteArray("Content-Disposition: form-data; name=\"") + kFieldName + "\"\r\n\r\n";
    body += page;
    // No line break is added before the delimiter, so the page must end in one for it to start a
    // line.
    body += "--" + boundary + "--\r\n";
    return body;
}

int InactivityTimeoutMs(qint64 headerLength, qint64 bodyLength)
{
    // A page of a billion bytes would overflow the milliseconds: capped.
    const qint64 t = std::clamp<qint64>(headerLength + bodyLength, 30000, 1'000'000'000);
    // 40001 bytes give 40001 + 20000 = 60001 ms; the cap gives 1500000000, which still fits an
    // int.
    return int(t + t / 2);
}

QByteArray InsertBaseHref(const QByteArray& reply, const QUrl& service)
{
    const qsizetype head = reply.indexOf("<head>");
    if (head < 0)
        return reply;
    const QUrl root = service.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery
                                       | QUrl::RemoveFragment);
    QByteArray result = reply;
    // 6 is the length of "<head>", and the slash stands in for the path removed above.
    result.insert(head + 6, "<base href=\"" + root.toEncoded() + "/\">");
    return result;
}

} // namespace ValidationUpload
