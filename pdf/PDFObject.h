#pragma once
// The PDF writer's values: every object belongs to one document, whose
// cross-reference table numbers it when it is made indirect (the document
// outlives its objects). Containers hold their elements by pointer and delete
// those whose owned flag is set.

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <cstdint>
#include <memory>

class CPDFDoc;
class CPDFFile;
class CPdfOpBuffer;

// Kinds of value.
enum : int {
    PDFOBJ_NONE = 0, // made but not given a value yet
    PDFOBJ_BOOL = 0x01,
    PDFOBJ_INT = 0x02,
    PDFOBJ_REAL = 0x04,
    PDFOBJ_STRING = 0x08,
    PDFOBJ_NAME = 0x10,
    PDFOBJ_ARRAY = 0x20,
    PDFOBJ_DICT = 0x40,
    PDFOBJ_STREAM = 0x80,
    PDFOBJ_TEXT = 0x200, // preformatted text, written as it stands
    PDFOBJ_INTARRAY = 0x4000,
};

// Object flags.
enum : unsigned {
    PDFOBJF_OWNED = 0x10,   // the container holding the object deletes it
    PDFOBJF_WRITTEN = 0x20, // written as an indirect object
    PDFOBJF_NEW = 0x16,     // every new object: owned (0x02 and 0x04 carry no meaning)
    PDFOBJF_NOT_OWNED = 0x06,
};

// The name text of a narrow string: bytes 33-126 stay, except the delimiters
// ()<>[]{}/% and the escape character #; every other byte becomes #XX.
QByteArray MakePdfName(QByteArrayView text);
// A number in fixed notation with at most decimals (0-10) places, trailing
// zeros and a bare point left out, never an exponent, independent of the
// locale: 12.5, -12, 0. The value must be finite.
QByteArray FormatPdfFixed(double value, int decimals);
// The same appended to out, without a text of its own.
void AppendPdfFixed(QByteArray& out, double value, int decimals);
void AppendPdfFixed(CPdfOpBuffer& out, double value, int decimals);

class CPDFObject
{
public:
    explicit CPDFObject(CPDFDoc& doc);
    virtual ~CPDFObject();

    CPDFObject(const CPDFObject&) = delete;
    CPDFObject& operator=(const CPDFObject&) = delete;

    // New owned direct values.
    static std::unique_ptr<CPDFObject> MakeBool(CPDFDoc& doc, bool value);
    static std::unique_ptr<CPDFObject> MakeInt(CPDFDoc& doc, int value);
    static std::unique_ptr<CPDFObject> MakeReal(CPDFDoc& doc, double value);
    static std::unique_ptr<CPDFObject> MakeString(CPDFDoc& doc, QByteArrayView bytes);
    static std::unique_ptr<CPDFObject> MakeName(CPDFDoc& doc, QByteArrayView text);
    static std::unique_ptr<CPDFObject> MakeText(CPDFDoc& doc, QByteArrayView text);
    // A stand-in for an indirect object already written out: it carries that
    // object's number, so containers write the same reference, and has no
    // value of its own.
    static std::unique_ptr<CPDFObject> MakeStandIn(const CPDFObject& written);

    // Copies the value of an object of the same class (code 17 otherwise).
    // The target keeps its own owned and written flags, and an object that
    // holds its cross-reference entry keeps its number.
    virtual void Assign(const CPDFObject& other);
    virtual bool IsEqual(const CPDFObject& other) const;
    // A new owned object of the same class for the same document, with this
    // one's value (and, for containers, the same shared elements).
    virtual std::unique_ptr<CPDFObject> Clone() const;
    virtual void WriteValue(CPDFFile& file);
    // The text form; containers have none: code 12 when bRequired, else empty.
    virtual QByteArray ToString(bool bRequired) const;

    void SetBool(bool value);
    void SetInt(int value);
    // Non-finite values, also after narrowing to 32 bits, throw code 0.
    void SetReal(double value);
    // kind PDFOBJ_STRING, PDFOBJ_NAME (escaped here) or PDFOBJ_TEXT.
    void SetString(QByteArrayView bytes, int kind);
    // A string of exactly 16 bytes, zeros included.
    void SetBytes16(const std::uint8_t* digest);

    bool GetBool() const;
    int GetInt() const;
    // The value of an integer or real; code 17 for any other kind.
    double GetReal() const;
    // The bytes of a string, name (escaped) or preformatted text.
    const QByteArray& GetBytes() const;
    // Every byte of a string in 32-126; code 17 when not a string.
    bool IsPrintable() const;

    int GetKind() const { return m_nKind; }
    unsigned GetFlags() const { return m_nFlags; }
    void SetFlags(unsigned flags) { m_nFlags = flags; }
    bool IsOwned() const { return (m_nFlags & PDFOBJF_OWNED) != 0; }
    void SetOwned(bool owned);
    CPDFDoc& GetDoc() const { return *m_pDoc; }

    std::uint32_t GetObjNum() const { return m_nObjNum; }
    std::uint32_t GetGeneration() const { return m_nGeneration; }
    bool IsIndirect() const { return m_nObjNum != 0; }
    // Gives the object the next number of the document's cross-reference
    // table; an object that has a number keeps it.
    void MakeIndirect();
    // "n g obj\n", the value, "\nendobj\n".
    void WriteIndirect(CPDFFile& file);

    // Writes an element of a container: a reference for a numbered object,
    // the value in place otherwise; an empty slot is code 0.
    static void WriteElement(CPDFFile& file, CPDFObject* element);

protected:
    // Code 17 unless other is of the same class.
    void CheckSameClass(const CPDFObject& other) const;
    // The common part of Assign, for the derived classes.
    void AssignBase(const CPDFObject& other);
    // This object is the one its cross-reference entry names.
    bool HoldsXRef() const;

    CPDFDoc* m_pDoc;
    int m_nKind = PDFOBJ_NONE;
    int m_nValue = 0;    // boolean and integer
    float m_fValue = 0;  // real
    QByteArray m_bytes;  // string, name, preformatted text
    unsigned m_nFlags = PDFOBJF_NEW;
    std::uint32_t m_nObjNum = 0;
    std::uint32_t m_nGeneration = 0;
};
