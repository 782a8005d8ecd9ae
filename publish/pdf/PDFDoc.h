#pragma once
// The PDF document: for now its cross-reference table, which gives indirect
// objects their numbers, and the document-wide compression switch. Pages,
// resources, fonts and the file itself join it with the document writer.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstdint>
#include <vector>

class CPDFFont;
class CPDFObject;
class QImage;
struct CPDFFontRequest;

class CPDFDoc
{
public:
    // One cross-reference entry per object number.
    struct CXRef {
        std::uint32_t m_nOffset = 0;     // byte offset in the file, 0 while unwritten
        std::uint32_t m_nGeneration = 0;
        std::uint32_t m_nFlags = 0;      // XREF_FREE
        CPDFObject* m_pObject = nullptr; // not owned
    };
    enum : std::uint32_t { XREF_FREE = 0x01 };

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

    // ---- Page content, as the output facade writes it ----
    // Appends bytes to the current page's content stream. The writer of
    // pages supplies this; the base document has no page: code 1.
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

    // Makes the font resource for a request and returns its name ("F1",
    // ...); FindFont gives the font of a resource name. The writer of fonts
    // supplies these; the base document has none: code 1.
    virtual QString AddFont(const CPDFFontRequest& request);
    virtual CPDFFont* FindFont(const QString& name);
    // Enters an image under a name among the shared image resources.
    virtual void AddImage(const QString& name, const QImage& image);

    // The font text is shown in; set by the output facade before it shows text.
    CPDFFont* m_pCurFont = nullptr;

private:
    std::vector<CXRef> m_XRefs;
};
