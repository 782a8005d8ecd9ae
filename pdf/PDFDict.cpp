/*
 * Implements a PDF dictionary as two structures kept in step: a hash map that finds an object by
 * key, and a vector of entries that holds the output order and the ownership flags. The typed
 * setters build an object and hand it to Set, where both structures change together. Assign and
 * Clone share the record instead of copying its entries.
 */
#include "pdf/PDFDict.h"

#include "platform/CodePage.h"
#include "pdf/PDFException.h"
#include "pdf/PDFFile.h"

#include <algorithm>

// Goes by the flag stored in the entry, so unowned objects are not even read; they may have been
// deleted earlier.
CPDFDict::CRecord::~CRecord()
{
    for (const CPDFDictEntry& entry : entries)
        if (entry.m_bOwned)
            delete entry.m_pObject;
}

CPDFDict::CPDFDict(CPDFDoc& doc)
    : CPDFObject(doc), m_pRecord(std::make_shared<CRecord>())
{
    m_nKind = PDFOBJ_DICT;
}

CPDFDict::~CPDFDict() = default;

void CPDFDict::Assign(const CPDFObject& other)
{
    if (&other == this)
        return;
    CheckSameClass(other);
    AssignBase(other);
    m_pRecord = static_cast<const CPDFDict&>(other).m_pRecord;
}

std::unique_ptr<CPDFObject> CPDFDict::Clone() const
{
    auto copy = std::make_unique<CPDFDict>(*m_pDoc);
    copy->Assign(*this);
    return copy;
}

void CPDFDict::Set(const QByteArray& key, CPDFObject* object)
{
    if (!object)
        ThrowPDFException(PDFERR_INTERNAL);
    if (object->GetKind() == PDFOBJ_STREAM)
        object->MakeIndirect();

    CRecord& record = *m_pRecord;
    const bool owned = object->IsOwned();
    const auto found = record.map.find(key);
    if (found == record.map.end()) {
        // Room is made before the map changes: if this allocation fails, neither structure has
        // been touched, and the push_back below needs no new memory that could fail after the
        // insert.
        record.entries.reserve(record.entries.size() + 1);
        record.map.insert(key, object);
        record.entries.push_back({key, object, owned});
        return;
    }

    auto at = std::find_if(record.entries.begin(), record.entries.end(),
                           [&](const CPDFDictEntry& e) { return e.m_key == key; });
    // Copied because the rotation puts another entry at this position. With keys A, B, C, setting
    // A again gives B, C, A, and the new object then goes into the last entry.
    const CPDFDictEntry old = *at;
    // Moved to the end: the order is the order of the last Set.
    std::rotate(at, at + 1, record.entries.end());
    record.entries.back().m_pObject = object;
    record.entries.back().m_bOwned = owned;
    found.value() = object;
    // Deleted last, when neither the map nor the entries refer to it any more; setting the same
    // object again must not delete it.
    if (old.m_pObject != object && old.m_bOwned)
        delete old.m_pObject;
}

void CPDFDict::SetInt(const QByteArray& key, int value)
{
    Set(key, MakeInt(*m_pDoc, value));
}

void CPDFDict::SetReal(const QByteArray& key, double value)
{
    Set(key, MakeReal(*m_pDoc, value));
}

void CPDFDict::SetName(const QByteArray& key, QByteArrayView text)
{
    Set(key, MakeName(*m_pDoc, text));
}

void CPDFDict::SetNameW(const QByteArray& key, const QString& text)
{
    if (const auto bytes = EncodeCp1252(text))
        SetName(key, *bytes);
    else
        SetName(key, text.toUtf8());
}

void CPDFDict::SetString(const QByteArray& key, QByteArrayView bytes)
{
    Set(key, MakeString(*m_pDoc, bytes));
}

CPDFObject* CPDFDict::Lookup(const QByteArray& key) const
{
    return m_pRecord->map.value(key, nullptr);
}

void CPDFDict::WriteValue(CPDFFile& file)
{
    CRecord& record = *m_pRecord;
    // A direct dictionary that contains itself would never end.
    if (record.writing)
        ThrowPDFException(PDFERR_INTERNAL);
    record.writing = true;
    // Resets the flag on an exception too, since clones share it and could not be written
    // afterwards.
    struct Reset {
        CRecord& r;
        ~Reset() { r.writing = false; }
    } reset{record};

    file.Write("<<\n");
    // By index: writing an element must not invalidate the walk.
    for (std::size_t i = 0; i < record.entries.size(); ++i) {
        // This reference is not used after WriteElement, which matters if writing the element
        // makes the vector reallocate.
        const CPDFDictEntry& entry = record.entries[i];
        file.Write("/");
        file.Write(MakePdfName(entry.m_key));
        file.Write(" ");
        WriteElement(file, entry.m_pObject);
        file.Write("\n");
    }
    file.Write(">>");
}
