#include "pdf/PDFStream.h"

#include "pdf/PDFDeflate.h"
#include "pdf/PDFDict.h"
#include "pdf/PDFDoc.h"
#include "pdf/PDFException.h"
#include "pdf/PDFFile.h"

#include <cstring>
#include <limits>
#include <new>

namespace {

// Streams are limited to what a signed 32-bit length can say.
constexpr std::size_t kMaxStreamLength = 0x7FFFFFFF;

} // namespace

CPDFStream::CPDFStream(CPDFDoc& doc)
    : CPDFObject(doc)
{
    m_nKind = PDFOBJ_STREAM;
}

CPDFStream::~CPDFStream() = default;

void CPDFStream::Assign(const CPDFObject& other)
{
    if (&other == this)
        return;
    CheckSameClass(other);
    const auto& stream = static_cast<const CPDFStream&>(other);
    std::unique_ptr<CPDFDict> dict;
    if (stream.m_pDict) {
        dict = std::make_unique<CPDFDict>(*m_pDoc);
        dict->Assign(*stream.m_pDict);
    }
    AssignBase(other);
    m_pDict = std::move(dict);
    m_data = stream.m_data;
    m_bCompress = stream.m_bCompress;
}

std::unique_ptr<CPDFObject> CPDFStream::Clone() const
{
    auto copy = std::make_unique<CPDFStream>(*m_pDoc);
    copy->Assign(*this);
    return copy;
}

CPDFDict& CPDFStream::GetDict()
{
    if (!m_pDict)
        m_pDict = std::make_unique<CPDFDict>(*m_pDoc);
    return *m_pDict;
}

void CPDFStream::Write(const void* data, std::size_t size)
{
    if (size == 0)
        return;
    if (size > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max() / 2 - m_data.size()))
        throw std::bad_alloc();
    MakeIndirect();
    // Content arrives an operator at a time: the buffer grows in place
    // (geometrically) and the bytes are copied in behind what it holds.
    const qsizetype at = m_data.size();
    m_data.resize(at + static_cast<qsizetype>(size));
    std::memcpy(m_data.data() + at, data, size);
}

void CPDFStream::WriteValue(CPDFFile& file)
{
    CPDFDict& dict = GetDict();
    if (GetLength() > kMaxStreamLength)
        ThrowPDFException(PDFERR_STREAM_SIZE);
    MakeIndirect();

    const bool compress = m_bCompress && m_pDoc->m_bCompress && !m_data.isEmpty();
    // The document's deflater and buffer serve stream after stream. Filter
    // is set only once the data really is deflated.
    const QByteArray& bytes = compress ? m_pDoc->Deflate(m_data) : m_data;
    if (compress)
        dict.SetName("Filter", "FlateDecode");
    if (static_cast<std::size_t>(bytes.size()) > kMaxStreamLength)
        ThrowPDFException(PDFERR_STREAM_SIZE);
    dict.SetInt("Length", static_cast<int>(bytes.size()));

    dict.WriteValue(file);
    file.Write("\nstream\n");
    file.Write(bytes);
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        file.Write("\n");
    file.Write("endstream");
}
