#include "document/ViewHost.h"

#include <atomic>

namespace {

std::atomic<CViewHost*> g_installedViewHost{nullptr};

} // namespace

CViewHost::~CViewHost() = default;

CViewHost& CViewHost::Current()
{
    static CViewHost builtIn;
    CViewHost* installed = g_installedViewHost.load(std::memory_order_acquire);
    return installed ? *installed : builtIn;
}

CViewHost* CViewHost::SetCurrent(CViewHost* host)
{
    return g_installedViewHost.exchange(host, std::memory_order_acq_rel);
}

void CViewHost::UpdateAllViews(CQuorvelDoc& /*doc*/, unsigned /*hint*/)
{
}

void CViewHost::BuildRankStrings()
{
}

CTextLayout* CViewHost::GetEditingLayout()
{
    return nullptr;
}

void CViewHost::RefreshCommentaryField(CTextLayout& /*layout*/)
{
}

bool CViewHost::IsMainViewVisible()
{
    return false;
}

void CViewHost::SelectText(const CTextSelection& /*selection*/)
{
}

void CViewHost::PostValidateNextBoard()
{
}

QString CViewHost::GetNonBreakingSpaceText()
{
    return QString(QChar(0x00A0));
}

QString CViewHost::GetMinusText()
{
    return QString(QChar(0x2212));
}

bool CViewHost::GetLayoutMetrics(CLayoutContext& /*context*/, int& /*fontSizeTenths*/, int& /*pixelsPerInch*/,
                                 double& /*zoom*/)
{
    return false;
}
