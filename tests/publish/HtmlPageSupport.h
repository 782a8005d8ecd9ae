#pragma once
// Whole XHTML pages checked by xmllint against the XHTML 1.0 DTDs through
// the system catalog, offline.

#include <QtCore/QByteArray>
#include <QtCore/QString>

// An empty string when the file is valid, else xmllint's complaint.
QString ValidateXhtmlFile(const QString& path);
// The same for page bytes (written to a temporary file first).
QString ValidateXhtmlPage(const QByteArray& page);
