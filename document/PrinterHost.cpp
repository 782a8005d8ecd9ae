#include "document/PrinterHost.h"

CPrinterHost::~CPrinterHost() = default;

CPaperInfo CPrinterHost::GetPaperInfo()
{
    return m_paper;
}

bool CPrinterHost::SetPaperInfo(const CPaperInfo& paper)
{
    const CPaperInfo before = m_paper;
    if (paper.m_nSize != 0)
        m_paper.m_nSize = paper.m_nSize;
    if (paper.m_nWidth != 0)
        m_paper.m_nWidth = paper.m_nWidth;
    if (paper.m_nLength != 0)
        m_paper.m_nLength = paper.m_nLength;
    return !(before == m_paper);
}

void CPrinterHost::RestoreStoredPaper()
{
    // The virtual printer has no saved paper of its own: back to letter, with
    // no size of a previous document left behind.
    m_paper = CPaperInfo();
}

bool CPrinterHost::IsLandscape()
{
    return m_bLandscape;
}

bool CPrinterHost::SetLandscape(bool landscape)
{
    m_bLandscape = landscape;
    return true;
}
