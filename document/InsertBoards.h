#pragma once
// The clipboard and drag format of boards, and how the files of a data
// object are found. CQuorvelDoc::InsertBoards (InsertBoards.cpp) inserts the
// boards of a data object or of files.

#include <QtCore/QString>
#include <QtCore/QStringList>

class QMimeData;

// Boards as PBN text (UTF-8, CR LF line ends as in files).
inline constexpr char16_t kPbnMimeType[] = u"text/PBN";

// The PBN text a data object offers: its "text/PBN" bytes up to the first
// zero byte, as UTF-8. Null when the object offers none.
QString PbnTextOfData(const QMimeData& data);
// The local files a data object offers (dropped files), in order.
QStringList DroppedFilesOfData(const QMimeData& data);
// The text a data object holds in a format: "text/PBN" as PbnTextOfData;
// "text/plain" (and an empty format when the object offers no
// "text/x-qvtext") up to its first NUL, each suit symbol as its PBN escape;
// any other format as UTF-8, up to its first NUL. Empty when not offered.
QString GetClipboardText(const QMimeData& data, const QString& format = QString());
// One message for the files of a drop or paste that could not be read: a
// single failure as it is, several as a list (the first fifteen, then how
// many more).
QString FailedFilesReport(const QStringList& failures);
// Whether a data object offers boards: PBN text or local files.
bool DataOffersBoards(const QMimeData& data);
