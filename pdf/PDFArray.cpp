/*
 * Implements one PDF array that holds pointers to other PDF objects and one that holds plain
 * 32-bit integers. Assign and Clone make object arrays share one record, so a change through one
 * shows in the others, while integer arrays copy their values. The ownership flag noted when an
 * element goes in decides whether the record deletes it later.
 */
#include "pdf/PDFArray.h"

#include "pdf/PDFException.h"
#include "pdf/PDFFile.h"

#include <charconv>

// Runs when the last array sharing the record lets go. The stored flag is tested, not the object,
// because an unowned element may already be gone.
CPDFArray::CRecord::~CRecord()
{
    for (const CItem& item : items)
        if (item.owned)
            delete item.object;
}

CPDFArray::CPDFArray(CPDFDoc& doc)
    : CPDFObject(doc), m_pRecord(std::make_shared<CRecord>())
{
    m_nKind = PDFOBJ_ARRAY;
}

CPDFArray::~CPDFArray() = default;

void CPDFArray::Assign(const CPDFObject& other)
{
    if (&other == this)
        return;
    CheckSameClass(other);
    AssignBase(other);
    // Drops this array's previous record; if no other array shares it, its owned elements are
    // deleted here.
    m_pRecord = static_cast<const CPDFArray&>(other).m_pRecord;
}

std::unique_ptr<CPDFObject> CPDFArray::Clone() const
{
    auto copy = std::make_unique<CPDFArray>(*m_pDoc);
    copy->Assign(*this);
    return copy;
}

void CPDFArray::Add(CPDFObject* object)
{
    if (!object)
        ThrowPDFException(PDFERR_INTERNAL);
    if (object->GetKind() == PDFOBJ_STREAM)
        object->MakeIndirect();
    m_pRecord->items.push_back({object, object->IsOwned()});
}

void CPDFArray::SetSize(std::size_t size)
{
    auto& items = m_pRecord->items;
    while (items.size() > size) {
        const CRecord::CItem item = items.back();
        items.pop_back();
        if (item.owned)
            delete item.object;
    }
    items.resize(size, {nullptr, false});
}

CPDFObject* CPDFArray::GetAt(std::size_t index) const
{
    if (index >= m_pRecord->items.size())
        ThrowPDFException(PDFERR_INDEX);
    return m_pRecord->items[index].object;
}

void CPDFArray::SetAt(std::size_t index, CPDFObject* object)
{
    auto& items = m_pRecord->items;
    if (index >= items.size())
        ThrowPDFException(PDFERR_INDEX);
    if (!object)
        ThrowPDFException(PDFERR_INTERNAL);
    if (object->GetKind() == PDFOBJ_STREAM)
        object->MakeIndirect();
    // Copied before the slot is overwritten; the old object is deleted afterwards unless the same
    // one was put back.
    const CRecord::CItem old = items[index];
    items[index] = {object, object->IsOwned()};
    if (old.object != object && old.owned)
        delete old.object;
}

void CPDFArray::WriteValue(CPDFFile& file)
{
    CRecord& record = *m_pRecord;
    // A direct array that contains itself would never end.
    if (record.writing)
        ThrowPDFException(PDFERR_INTERNAL);
    record.writing = true;
    // Clears the flag even when a write throws; otherwise later writes through any array sharing
    // this record would fail.
    struct Reset {
        CRecord& r;
        ~Reset() { r.writing = false; }
    } reset{record};

    file.Write("[");
    for (std::size_t i = 0; i < record.items.size(); ++i) {
        if (i > 0)
            file.Write(" ");
        WriteElement(file, record.items[i].object);
    }
    file.Write("]");
}

CPDFIntArray::CPDFIntArray(CPDFDoc& doc)
    : CPDFObject(doc)
{
    m_nKind = PDFOBJ_INTARRAY;
}

CPDFIntArray::~CPDFIntArray() = default;

void CPDFIntArray::Assign(const CPDFObject& other)
{
    if (&other == this)
        return;
    CheckSameClass(other);
    AssignBase(other);
    m_values = static_cast<const CPDFIntArray&>(other).m_values;
}

std::unique_ptr<CPDFObject> CPDFIntArray::Clone() const
{
    auto copy = std::make_unique<CPDFIntArray>(*m_pDoc);
    copy->Assign(*this);
    return copy;
}

void CPDFIntArray::SetRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    // The lower-left corner comes first, then the upper-right: SetRect(0, 792, 612, 0) stores 0 0
    // 612 792.
    m_values = {left, bottom, right, top};
}

void CPDFIntArray::WriteValue(CPDFFile& file)
{
    QByteArray text;
    text.reserve(static_cast<qsizetype>(m_values.size()) * 6 + 2);
    text.append('[');
    // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of
    // room. It writes no terminator, hence the length taken from result.ptr.
    char buffer[16];
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        if (i > 0)
            text.append(' ');
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), m_values[i]);
        text.append(buffer, result.ptr - buffer);
    }
    text.append(']');
    file.Write(text);
}
