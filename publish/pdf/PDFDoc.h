#pragma once
// The PDF document: for now its cross-reference table, which gives indirect
// objects their numbers, and the document-wide compression switch. Pages,
// resources, fonts and the file itself join it with the document writer.

#include <cstdint>
#include <vector>

class CPDFObject;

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

private:
    std::vector<CXRef> m_XRefs;
};
