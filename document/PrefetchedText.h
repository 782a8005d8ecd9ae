#pragma once
// The text of the file a windowed start opens, decoded on a thread of its
// own while the main window is made, so that the open that follows finds it
// decoded. The open takes it in place of decoding the file again only when
// the file it has opened, under the same path, holds the bytes that were
// decoded (the same size and digest). Anything else (another file, a file
// written to since, a decode that failed) is decoded by the open as usual,
// which also reports any error. One text at a time; it is taken once.

#include <QtCore/QString>

class QFile;

class CPrefetchedText
{
public:
    // Starts decoding the file at path as an open of its kept text does,
    // in pieces of pieceBytes; a text started before and not taken is
    // dropped first.
    static void Start(const QString& path, qsizetype pieceBytes);
    // Waits for the decode started for path and hands over its text and
    // stray bytes when file (open on path) is the file decoded, unchanged,
    // and the pieces were of pieceBytes. False otherwise; the text is gone
    // either way.
    static bool Take(QFile& file, const QString& path, qsizetype pieceBytes, QString& text, int& strayBytes);
    // Waits for the decode under way to end, keeping its text.
    static void Wait();
    // Waits for a decode under way and drops its text.
    static void Drop();
    // Whether a decode was started and neither taken nor dropped.
    static bool Pending();
    // The texts taken so far.
    static int Taken();
};
