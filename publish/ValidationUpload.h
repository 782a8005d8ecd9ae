#pragma once
// File > Validate HTML, the part without a network: the page as Save As HTML
// writes it, the multipart form that carries it to the validation service
// (one field, "fragment"), the time the exchange may stay silent, and the
// service's reply made readable from a local file.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QUrl>

#include <optional>

class CQuorvelView;
class QFile;
class RandomSource;

namespace ValidationUpload {

// The field of the service's form that takes the page.
inline constexpr char kFieldName[] = "fragment";
// How many boundaries are tried before giving up.
inline constexpr int kBoundaryTries = 1000;

// The validation service's check address: the build's unless a test set
// another; empty goes back to the build's.
QString ServiceAddress();
void SetServiceAddress(const QString& address);

// The page Save As HTML writes, as bytes (UTF-8), without the store's
// terminating zero. False when the writer failed (it said why).
bool WritePage(CQuorvelView& view, QFile* boilerplate, QByteArray& page);
// Two random 32-bit numbers in decimal, "%u%u", that occur nowhere in the
// page; nothing after kBoundaryTries collisions or when the random source
// fails.
std::optional<QByteArray> ChooseBoundary(const QByteArray& page, RandomSource& random);
// The request's content type with the boundary.
QByteArray ContentType(const QByteArray& boundary);
// The header line the request carries: "Content-Type: " and the type.
QByteArray HeaderLine(const QByteArray& boundary);
// The form: the boundary line, the field's disposition, a blank line, the
// page, and the closing delimiter right after the page's own last line end.
QByteArray Body(const QByteArray& boundary, const QByteArray& page);
// How long the exchange may go without progress, in milliseconds: T + T / 2
// where T is the header line's and the body's length, at least 30000.
int InactivityTimeoutMs(qint64 headerLength, qint64 bodyLength);
// The reply with <base href="scheme://host[:port]/"> of the service after
// its first "<head>", so that the service's relative links work from a local
// file; a reply without "<head>" as it came.
QByteArray InsertBaseHref(const QByteArray& reply, const QUrl& service);

} // namespace ValidationUpload
