#pragma once
// PDF arrays: CPDFArray holds objects in a record that clones share, as
// dictionaries do; CPDFIntArray holds plain integers (boxes, widths).

#include "pdf/PDFObject.h"

#include <memory>
#include <vector>

class CPDFArray : public CPDFObject
{
public:
    explicit CPDFArray(CPDFDoc& doc);
    ~CPDFArray() override;

    void Assign(const CPDFObject& other) override;
    std::unique_ptr<CPDFObject> Clone() const override;
    void WriteValue(CPDFFile& file) override;

    // Appends; the element is deleted with the record when its owned flag is
    // set now. A stream becomes indirect here. Nothing changes when this throws.
    void Add(CPDFObject* object);
    template <class T>
    T* Add(std::unique_ptr<T> object)
    {
        object->SetOwned(true);
        Add(static_cast<CPDFObject*>(object.get()));
        return object.release();
    }

    // Growing adds empty slots (code 0 if written while empty); shrinking
    // deletes the owned elements cut off.
    void SetSize(std::size_t size);
    std::size_t GetSize() const { return m_pRecord->items.size(); }
    // Code 13 outside the array.
    CPDFObject* GetAt(std::size_t index) const;
    // Replaces an element, deleting the old one when owned; code 13 outside.
    void SetAt(std::size_t index, CPDFObject* object);

private:
    struct CRecord {
        CRecord() = default;
        CRecord(const CRecord&) = delete;
        CRecord& operator=(const CRecord&) = delete;
        ~CRecord();

        struct CItem {
            CPDFObject* object;
            bool owned; // the object's owned flag when it was added
        };
        std::vector<CItem> items;
        bool writing = false;
    };

    std::shared_ptr<CRecord> m_pRecord;
};

class CPDFIntArray : public CPDFObject
{
public:
    explicit CPDFIntArray(CPDFDoc& doc);
    ~CPDFIntArray() override;

    void Assign(const CPDFObject& other) override;
    std::unique_ptr<CPDFObject> Clone() const override;
    void WriteValue(CPDFFile& file) override;

    void Add(std::int32_t value) { m_values.push_back(value); }
    // A rectangle {left, top, right, bottom} as [left bottom right top].
    void SetRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    const std::vector<std::int32_t>& GetValues() const { return m_values; }
    std::vector<std::int32_t>& GetValues() { return m_values; }

private:
    std::vector<std::int32_t> m_values;
};
