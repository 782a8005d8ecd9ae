#pragma once
// The charset of a file's bytes and their decoding to UTF-16 text with CR LF
// line ends: a byte-order mark or the "%" content-type line chooses UTF-8 or
// Windows-1252; unlabelled UTF-8 that holds non-ASCII is UTF-8, a few stray
// bytes read as 8-bit characters; UTF-16 is refused. The program's file
// reading and the search filter library share it, so it needs Qt Core and
// platform/ only.

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QFile>
#include <QtCore/QString>

// What the leading "%" lines of a file say about its charset.
enum : int {
    CHARSET_UNLABELLED = -1,    // no content-type line names a charset
};

// Looks at the run of "%" lines at the start of the bytes; the first
// content-type line decides: CP_UTF8 for a charset "utf-8" or "utf8" (either
// case, optionally quoted), CP_ACP for any other charset it names, and
// CHARSET_UNLABELLED when no such line names one.
int SniffContentTypeCharset(QByteArrayView bytes);

// True for bytes that UTF-16 would explain: a UTF-16 byte-order mark, or
// zero bytes at every odd (or every even) position among the first eight.
bool LooksLikeUtf16(QByteArrayView bytes);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF); nonAscii tells whether any byte is
// 0x80 or above.
bool IsValidUtf8(QByteArrayView bytes, bool& nonAscii);

// The non-ASCII bytes counted as well-formed UTF-8 sequences of two to four
// bytes and stray bytes that belong to none.
struct CUtf8Census
{
    qsizetype sequences = 0;
    qsizetype strayBytes = 0;
    // How many fewer UTF-16 units than bytes the sequences decode to: two
    // for a sequence of three or four bytes, one for one of two.
    qsizetype savedUnits = 0;

    // Counts a well-formed sequence of length bytes.
    void AddSequence(int length)
    {
        ++sequences;
        savedUnits += length == 2 ? 1 : 2;
    }
};
CUtf8Census CountUtf8(QByteArrayView bytes);

// UTF-8 with a few stray bytes (a name pasted from an 8-bit file): more
// well-formed sequences than stray bytes.
bool IsMostlyUtf8(const CUtf8Census& census);

// The code page the bytes are read in: CP_UTF8 or CP_ACP (Windows-1252). A
// byte-order mark means UTF-8, a content-type label that names another
// charset 1252. Otherwise bytes that are mostly UTF-8 are UTF-8: unlabelled
// ones when they hold any UTF-8 sequence, labelled ones also when they are
// all ASCII.
int ChooseFileCodePage(QByteArrayView bytes);

// Decodes UTF-8 in which each stray byte (one that belongs to no well-formed
// sequence) is its Windows-1252 character, so that no byte is lost; counts
// the stray bytes when asked.
QString DecodeUtf8(QByteArrayView bytes, int* strayBytes = nullptr);

// Turns lone CR and lone LF into CR LF.
QString NormalizeLineEnds(QString text);

// Decodes a whole file's bytes to text with CR LF line ends, a UTF-8
// byte-order mark left out. Throws CArchiveException (generic cause, with
// the path) for UTF-16, and for a file or text longer than INT_MAX (the
// loaded length is an int). Without normalizeLineEnds the line ends stay as
// the file has them (fixed-length records count them as data). strayBytes,
// when given, counts the bytes of a UTF-8 text read as 8-bit characters.
QString DecodeFileText(QByteArrayView bytes, const QString& path, bool normalizeLineEnds = true,
                       int* strayBytes = nullptr);

// A file's text decoded a piece at a time: the pieces joined are the text
// DecodeFileText gives with CR LF line ends (less the U+FEFF that a reader
// drops at its start), and it refuses the same bytes, when the object is
// made. So that a large file is never held whole as UTF-16, the bytes are
// cut only where a PBN reader stands between two boards, whatever it has
// read before: at a "[" that starts the line after a blank line, outside
// any "{}" comment. Line ends and comment braces are ASCII in both code
// pages, so the cuts are found in the bytes. A piece holds at least about
// pieceBytes bytes (but the last), and runs on to the next cut after them.
//
// The bytes come either whole, from a buffer, or from a regular file, which
// is then never held whole either: a first pass reads it a chunk at a time
// to choose the decoding, and the pieces are read from it again into a
// window that grows only for a piece that needs it (a long comment or
// line). Both give the same pieces. The second pass reads no further than
// the first one saw; when it finds other bytes (the file was written to in
// between) it throws CFileChangedException rather than hand out a text made
// of two files.
class CFileTextPieces
{
public:
    // The bytes of the first pass's reads of a file.
    static constexpr qsizetype kChunkBytes = qsizetype(1) << 20;

    CFileTextPieces(QByteArrayView bytes, const QString& path, qsizetype pieceBytes);
    // Reads a regular file (not a pipe) from its start, at most maxSize
    // bytes: a larger one throws CFileTooLargeException, a failed read
    // CFileException, each naming path. The file stays open and unmoved by
    // anyone else while the pieces are read. chunkBytes sets the first
    // pass's reads and the window's least size.
    CFileTextPieces(QFile& file, const QString& path, qsizetype pieceBytes, qint64 maxSize,
                    qsizetype chunkBytes = kChunkBytes);
    // The window may point into the object's own buffer.
    CFileTextPieces(const CFileTextPieces&) = delete;
    CFileTextPieces& operator=(const CFileTextPieces&) = delete;

    // The bytes of a UTF-8 text read as 8-bit characters.
    int StrayBytes() const { return m_nStrayBytes; }
    // A file's bytes as the first pass read them: their count and their
    // CChecksum digest. The pieces are read from those bytes or not at all.
    qint64 FileSize() const { return m_nEnd; }
    quint64 FileDigest() const { return m_nDigest; }
    // The start of the text, at least its first line when that is short,
    // as the whole text starts: enough to recognise the file's format.
    QString Start() const;
    // The whole text at once, in one buffer made for its length (which the
    // first pass of a file finds), each piece decoded straight to its place
    // at the buffer's end: the text Next's pieces would join up to, with the
    // same stray bytes, refusals and exceptions, but never held twice. The
    // pieces are then cut at line starts. Only instead of Next.
    QString Text();
    // The next piece into text; false (text emptied) after the last one.
    // The text's own buffer is written over when it has the room: a reader
    // that hands back the same text for each piece reuses its memory.
    // Throws CArchiveException once the text grows longer than INT_MAX; a
    // file read again throws CFileException when reading fails and
    // CFileChangedException when its bytes are no longer those of the first
    // pass.
    bool Next(QString& text);
    // The next piece decoded to the end of text, which keeps what it holds;
    // false (text unchanged) after the last one. A text that is its own and
    // has the room takes the piece in place; one that grows gets a quarter
    // of a piece to spare, so that a reader that drops what it has read
    // from the front and appends the next piece touches no fresh memory.
    bool NextAppended(QString& text);
    // True once the last piece has been given.
    bool AtEnd() const { return m_nPos >= m_nEnd; }
    // The characters of the pieces given so far.
    qsizetype Length() const { return m_nLength; }
    // From here on the pieces are cut at line starts instead: after the
    // first line feed at or after about pieceBytes bytes that an ASCII byte
    // follows (a UTF-8 decoder drops a byte-order mark that starts its
    // bytes). For a reader of text whose values may run across lines, which
    // joins what it has not read of one piece to the next.
    void CutAtLineStarts() { m_bLineCuts = true; }

    // A digest of bytes read in any number of parts: eight bytes at a time,
    // at offsets that are multiples of eight from the first byte, whatever
    // the parts' sizes. Two running sums of the words, the second weighing
    // each word by its place, so that a changed, moved or missing word
    // shows: cheap beside reading the bytes, and not meant to withstand
    // bytes made to collide.
    class CChecksum
    {
    public:
        void Add(QByteArrayView bytes);
        quint64 Digest() const;

    private:
        quint64 m_nSum = 0;
        quint64 m_nWeighted = 0;
        qint64 m_nBytes = 0;
        unsigned char m_carry[8] = {};
        int m_nCarry = 0;
    };

private:
    enum class EDecoding { utf8OnePass, utf8, utf8Stray, cp1252 };
    struct CCensus;
    void ChooseDecoding(const CCensus& census);
    qsizetype NextCut(QByteArrayView bytes, bool complete) const;
    void Decode(QByteArrayView piece, qsizetype added, bool atStart, QString& text) const;
    void Fill(qsizetype from, qsizetype to);
    qsizetype WindowBytes() const;
    QByteArrayView NextPiece();
    void ReleaseWindowAtEnd();
    void DecodeNext(QByteArrayView piece, bool atStart, QString& text);
    qsizetype TextLength() const;

    QString m_strPath;
    QFile* m_pFile = nullptr;   // the file the pieces are read from, when not from a buffer
    QByteArray m_buffer;        // the window's bytes, when read from the file
    QByteArrayView m_window;    // the bytes from m_nWindowAt that are at hand
    QByteArray m_head;          // the first bytes, for Start()
    qsizetype m_nWindowAt = 0;
    qsizetype m_nBegin = 0;     // where the decoded text starts: after the byte-order marks
    qsizetype m_nEnd = 0;       // where it ends: the size of the bytes, or of the file's first pass
    qsizetype m_nPos = 0;       // where the next piece starts
    qsizetype m_nLength = 0;    // the characters of the pieces given so far
    qsizetype m_nPieceBytes;
    qsizetype m_nChunkBytes = kChunkBytes;
    quint64 m_nDigest = 0;      // the first pass's checksum of the file
    CChecksum m_read;           // the second pass's, as it reads
    EDecoding m_decoding = EDecoding::cp1252;
    qsizetype m_nSavedUnits = 0;      // the census's savedUnits
    qsizetype m_nLoneLineEnds = -1;   // the first pass's count of lone CRs and LFs; -1 not counted
    int m_nStrayBytes = 0;
    bool m_bLineCuts = false;
};
