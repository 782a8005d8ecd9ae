#pragma once
// The clipboard and drag format of boards, and how the files of a data
// object are found. CQuorvelDoc::InsertBoards (InsertBoards.cpp) inserts the
// boards of a data object or of files.

#include <QtCore/QString>
#include <QtCore/QStringList>

class QMimeData;

// Boards as PBN text (UTF-8, CR LF line ends as in files).
inline constexpr char16_t kPbnMimeType[] = u"text/PBN";

// The longest path a dropped file may have; longer ones are skipped.
inline constexpr int kMaxDroppedPathLength = 260;

// The PBN text a data object offers: its "text/PBN" bytes up to the first
// zero byte, as UTF-8. Null when the object offers none.
QString PbnTextOfData(const QMimeData& data);
// The local files a data object offers (dropped files), in order.
QStringList DroppedFilesOfData(const QMimeData& data);
