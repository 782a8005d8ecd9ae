#pragma once
// The PDF document: catalog, page tree with shared resources, pages with
// their content, fonts and images, written as numbered objects in number
// order. The page tree (object 2) and the fonts are complete only at the
// end, yet come before the pages in the file; so each page and its content
// stream, and each image, is written out as soon as it is final into a
// spill file beside the target (unnamed, gone with its handle), and memory
// keeps only its cross-reference entry. Close writes the target in one pass:
// header, every object in number order (spilled ones copied back), the
// cross-reference table and the trailer. The target is a QSaveFile: it is
// replaced only after a complete trailer, so a failed export leaves the old
// file as it was and nothing partial appears.

#include "pdf/PDFOpBuffer.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <ctime>
#include <memory>
#include <utility>
#include <vector>

class CPDFArray;
class CPDFDict;
class CPDFFile;
class CPDFFont;
class CPDFFontProgram;
class CPDFObject;
class CPDFStream;
class CPdfDeflater;
class QFile;
class QImage;
class QSaveFile;
struct CPDFFontRequest;

class CPDFDoc
{
public:
    // One cross-reference entry per object number.
    struct CXRef {
        std::uint32_t m_nOffset = 0;     // byte offset in the file, 0 while unwritten
        std::uint32_t m_nGeneration = 0;
        std::uint32_t m_nFlags = 0;      // XREF_FREE, XREF_SPILLED
        CPDFObject* m_pObject = nullptr; // not owned
        std::uint64_t m_nSpillAt = 0;    // where a spilled object's bytes start in the spill file
        std::uint64_t m_nSpillLength = 0;
    };
    // XREF_SPILLED: the object is final and written to the spill file; the
    // entry names a stand-in (or nothing) from then on.
    enum : std::uint32_t { XREF_FREE = 0x01, XREF_SPILLED = 0x02 };

    CPDFDoc();
    virtual ~CPDFDoc();

    CPDFDoc(const CPDFDoc&) = delete;
    CPDFDoc& operator=(const CPDFDoc&) = delete;

    // Empties the table down to entry 0, the head of the free list.
    void ResetXRefs();
    // Appends an in-use entry for the object and returns its object number.
    std::uint32_t AddXRef(CPDFObject& object);
    // An indirect object is going away: its entry, if it still names that
    // object, becomes free so that it is never written.
    void ReleaseXRef(std::uint32_t number, const CPDFObject& object);

    const std::vector<CXRef>& GetXRefs() const { return m_XRefs; }
    std::vector<CXRef>& GetXRefs() { return m_XRefs; }

    // Streams are deflated unless a stream switches it off for itself.
    bool m_bCompress = true;
    // Font choices of the Save As PDF driver.
    bool m_bEmbedFonts = true;
    bool m_bSubsetFonts = true;
    bool m_bSubstituteFonts = false;
    bool m_bOpenTypeAsTrueType = false;

    // ---- The file ----
    // Creates the file (through a temporary file beside it) with the page
    // size in inches and builds the catalog, the page tree and the trailer.
    // A file that cannot be created throws CFileException and makes nothing.
    void Open(const QString& path, double width, double height);
    bool IsOpen() const { return m_pFile != nullptr; }
    // An Info entry: a string, Windows-1252 where the text fits, else UTF-16.
    void SetInfo(const QByteArray& key, const QString& value);
    // Starts a page; later content goes to it. The page before is final
    // then, and goes out to the spill file with its content.
    void NewPage();
    CPDFDict& GetCurrentPage();
    int GetPageCount() const;
    // Writes the body, cross-reference table and trailer and commits the
    // file. A failure is reported (one message), the target keeps its old
    // contents, and the result is false. Runs once; never throws.
    bool Close();
    // Drops an unfinished document: nothing is written, the target stays as
    // it was. The destructor does this for a document never closed.
    void Abandon();
    bool HasFailed() const { return m_bFailed; }

    // The next six-letter subset tag, or an empty text when fonts are not
    // subset; see SubsetTagFor.
    QString NextSubsetTag();
    // The n-th tag: AAAAAA + n counted in base 26 (AAAAAZ, AAAABA, ...).
    static QString SubsetTagFor(std::uint32_t n);
    // The text after "D:" plus the zone: "D:YYYYMMDDHHmmSS" and +HH'mm',
    // -HH'mm' or Z00'00' from the zone's offset at that moment.
    static QByteArray FormatCreationDate(std::time_t when);
    // The identifier digest input and its MD5, as written into ID.
    QByteArray ComputeFileId(const QByteArray& creationDate) const;
    // The path the document commits to, absolute.
    const QString& GetPath() const { return m_strPath; }
    // The time the trailer takes as the creation date (tests fix it).
    std::time_t m_tNow = 0;

    // ---- Page content, as the output facade writes it ----
    // Appends bytes to the current page's content stream (code 1 without a page).
    virtual void WriteContent(QByteArrayView text);
    // One text-showing operator for count single-byte codes: (text)Tj, or
    // with the two position arrays [(text)n(text)]TJ where n is
    // (second[i] - first[i]) x scale truncated, written after every
    // character whose two entries differ. Marks the codes used in the
    // current font.
    virtual void ShowText(const std::uint8_t* bytes, int count, const int* first, const int* second, double scale);
    // The same for a composite font: glyph numbers as two-byte hexadecimal
    // codes, each glyph marked used with its character.
    virtual void ShowGlyphs(const std::uint16_t* glyphs, const char32_t* chars, int count, const int* first,
                            const int* second, double scale);
    // The literal-string form of one byte into out (1, 2 or 4 bytes); its length.
    static int EscapeChar(std::uint8_t byte, char* out);

    // Makes and builds the font resource for a request and returns its
    // name ("F1", ...); a font that cannot be used throws code 3 (the entry
    // stays). FindFont gives the font of a resource name, code 1 for none.
    // Virtual so that tests of the facade can record what it asks.
    virtual QString AddFont(const CPDFFontRequest& request);
    virtual CPDFFont* FindFont(const QString& name);
    // Enters an image under a name among the shared image resources: 8-bit
    // RGB, transparent parts over white, the PNG encoder's deflated rows.
    virtual void AddImage(const QString& name, const QImage& image);

    // The font text is shown in; set by the output facade before it shows text.
    CPDFFont* m_pCurFont = nullptr;

    // The font program shared by the fonts made from one file (its simple
    // font and composite twin); made on first request, kept by the document.
    CPDFFontProgram& GetFontProgram(const CPDFFontRequest& request);
    // Shows a font warning, once per key (a font file) and document.
    void WarnFont(const QString& key, const QString& text);

    // Writes the body, cross-reference table and trailer (the file must be open).
    void WriteTrailer();

    // Stream data deflated by the document's deflater, into a buffer that
    // the next call reuses.
    const QByteArray& Deflate(QByteArrayView data);

private:
    CPDFDict& GetRoot() const;
    // Writes a final indirect object to the spill file and frees what it
    // holds: its entry keeps where the bytes are. The entry names standIn
    // from then on (null: nothing), which containers write as the reference.
    void Spill(CPDFObject& object);
    std::unique_ptr<CPDFObject> SpillWithStandIn(CPDFObject& object);
    // Appends the spilled bytes [at, at + length) to the target.
    void CopySpilled(std::uint64_t at, std::uint64_t length);
    void OpenSpill(const QString& target);
    CPDFDict& GetSharedResources() const;
    CPDFDict& GetInfo() const;
    void Cleanup(bool failed);

    std::vector<CXRef> m_XRefs;

    QString m_strPath;
    std::unique_ptr<QSaveFile> m_pSaveFile;
    std::unique_ptr<CPDFFile> m_pFile;
    // The current page's content stream, which content is appended to
    // (null: look it up, which reports a missing page).
    CPDFStream* m_pContents = nullptr;
    // The operator a text run is built in, kept for the next one.
    CPdfOpBuffer m_textRun;
    // The deflater and buffer of Deflate, made on first use.
    std::unique_ptr<CPdfDeflater> m_pDeflater;
    QByteArray m_deflated;
    // The fonts FindFont has found, under their resource names.
    std::vector<std::pair<QString, CPDFFont*>> m_foundFonts;
    // The content buffer of the page last written out, whose memory the
    // next page's content takes over.
    QByteArray m_spareContent;
    // The spill file: an unnamed file in the target's folder (so on the
    // target's disk, never in memory), its device and its writer.
    int m_nSpillFd = -1;
    std::unique_ptr<QFile> m_pSpillDevice;
    std::unique_ptr<CPDFFile> m_pSpill;
    std::unique_ptr<CPDFDict> m_pCatalog;  // until the trailer's Root takes it
    std::unique_ptr<CPDFDict> m_pRoot;     // the page tree
    std::unique_ptr<CPDFDict> m_pTrailer;
    std::vector<std::unique_ptr<CPDFFontProgram>> m_programs;
    QStringList m_warnedFonts;
    bool m_bFinished = false;
    bool m_bFailed = false;
    std::uint32_t m_nSubsetTags = 0;
};
