#pragma once
// Inserting the boards of files into the document (File > Merge).

#include <QtCore/QString>
#include <QtCore/QStringList>

class CQuorvelDoc;

// Inserts the boards of the files, in order, after a board (-1: first), as
// one undo step when a label is given. A file that cannot be read is reported
// and the others still go in; the untouched board of a new document is
// replaced only once a file gave boards. Returns the count inserted.
int InsertBoards(CQuorvelDoc& doc, int after, const QStringList& files, const QString& label);
