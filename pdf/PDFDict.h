#pragma once
// A PDF dictionary. Its entries live in a record that clones share: an entry
// set through one is seen by all, and the record, with every owned element,
// goes with the last of them. Entries keep the order in which they were last
// set.

#include "pdf/PDFObject.h"

#include <QtCore/QHash>
#include <QtCore/QString>
#include <memory>
#include <vector>

class CPDFDict : public CPDFObject
{
public:
    struct CPDFDictEntry {
        QByteArray m_key;
        CPDFObject* m_pObject;
        bool m_bOwned; // the object's owned flag when it was set
    };

    explicit CPDFDict(CPDFDoc& doc);
    ~CPDFDict() override;

    void Assign(const CPDFObject& other) override;
    std::unique_ptr<CPDFObject> Clone() const override;
    void WriteValue(CPDFFile& file) override;

    // Maps the key to the object and moves the key to the end of the order.
    // The replaced object is deleted when owned; the new one is deleted with
    // the record when its owned flag is set now (objects held without
    // ownership are never touched again, so they may go first). A stream
    // becomes indirect here, since PDF streams cannot be written in place.
    // Nothing changes when this throws.
    void Set(const QByteArray& key, CPDFObject* object);
    // The same for a new object, which the dictionary then owns.
    template <class T>
    T* Set(const QByteArray& key, std::unique_ptr<T> object)
    {
        object->SetOwned(true);
        Set(key, static_cast<CPDFObject*>(object.get()));
        return object.release();
    }

    void SetInt(const QByteArray& key, int value);
    void SetReal(const QByteArray& key, double value);
    void SetName(const QByteArray& key, QByteArrayView text);
    // Windows-1252 when the text fits it, else UTF-8 (never lossy).
    void SetNameW(const QByteArray& key, const QString& text);
    void SetString(const QByteArray& key, QByteArrayView bytes);

    // The object of a key, or null.
    CPDFObject* Lookup(const QByteArray& key) const;
    std::size_t GetCount() const { return m_pRecord->entries.size(); }
    const std::vector<CPDFDictEntry>& GetEntries() const { return m_pRecord->entries; }

private:
    struct CRecord {
        CRecord() = default;
        CRecord(const CRecord&) = delete;
        CRecord& operator=(const CRecord&) = delete;
        ~CRecord();

        QHash<QByteArray, CPDFObject*> map;
        std::vector<CPDFDictEntry> entries;
        bool writing = false;
    };

    std::shared_ptr<CRecord> m_pRecord;
};
