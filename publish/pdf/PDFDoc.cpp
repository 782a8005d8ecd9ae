#include "publish/pdf/PDFDoc.h"

#include "publish/pdf/PDFException.h"

#include <limits>

CPDFDoc::CPDFDoc()
{
    // Entry 0 exists from the start, so no object is ever given number 0.
    ResetXRefs();
}

CPDFDoc::~CPDFDoc() = default;

void CPDFDoc::ResetXRefs()
{
    m_XRefs.clear();
    m_XRefs.push_back({0, 65535, XREF_FREE, nullptr});
}

std::uint32_t CPDFDoc::AddXRef(CPDFObject& object)
{
    if (m_XRefs.size() >= std::numeric_limits<std::uint32_t>::max())
        ThrowPDFException(PDFERR_INTERNAL);
    m_XRefs.push_back({0, 0, 0, &object});
    return static_cast<std::uint32_t>(m_XRefs.size() - 1);
}

void CPDFDoc::ReleaseXRef(std::uint32_t number, const CPDFObject& object)
{
    if (number == 0 || number >= m_XRefs.size())
        return;
    CXRef& entry = m_XRefs[number];
    if (entry.m_pObject != &object)
        return;
    entry.m_pObject = nullptr;
    entry.m_nOffset = 0;
    entry.m_nFlags |= XREF_FREE;
    // A freed number is reused only with the next generation.
    entry.m_nGeneration = entry.m_nGeneration < 65535 ? entry.m_nGeneration + 1 : 65535;
}
