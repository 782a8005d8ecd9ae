#pragma once
// A PDF stream: a dictionary and data. The data is deflated when written,
// unless the stream or the document switches compression off; Filter and
// Length are set then, after the entries the stream's builder set.

#include "pdf/PDFObject.h"

#include <QtCore/QByteArray>
#include <memory>
#include <utility>

class CPDFDict;

class CPDFStream : public CPDFObject
{
public:
    explicit CPDFStream(CPDFDoc& doc);
    ~CPDFStream() override;

    // Copies the data and shares the other's dictionary record.
    void Assign(const CPDFObject& other) override;
    std::unique_ptr<CPDFObject> Clone() const override;
    // The dictionary, "\nstream\n", the data, a line feed unless the data is
    // empty or ends in one, "endstream". A stream written is indirect.
    void WriteValue(CPDFFile& file) override;

    // The stream dictionary, made on first use.
    CPDFDict& GetDict();

    // Appends data; the first byte makes the stream indirect.
    void Write(const void* data, std::size_t size);
    void Write(QByteArrayView bytes) { Write(bytes.data(), static_cast<std::size_t>(bytes.size())); }
    // The uncompressed data and its length in bytes.
    const QByteArray& GetData() const { return m_data; }
    std::size_t GetLength() const { return static_cast<std::size_t>(m_data.size()); }

    // Hands the data over and leaves the stream empty.
    QByteArray TakeData() { return std::exchange(m_data, QByteArray()); }
    // Takes another buffer's memory for the data to come (what it holds is
    // dropped): a page's content grows without new allocations.
    void TakeBuffer(QByteArray&& buffer)
    {
        m_data = std::move(buffer);
        m_data.truncate(0);
    }

    void SetCompression(bool compress) { m_bCompress = compress; }
    bool GetCompression() const { return m_bCompress; }

private:
    std::unique_ptr<CPDFDict> m_pDict;
    QByteArray m_data;
    bool m_bCompress = true;
};
