#include "document/ViewHost.h"

CViewHost::~CViewHost() = default;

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

QString CViewHost::GetLayoutPlainText(CQuorvelDoc& /*doc*/, CTextLayout& /*layout*/, int /*boardIndex*/)
{
    return QString();
}

bool CViewHost::GetLayoutMetrics(CLayoutContext& /*context*/, int& /*fontSizeTenths*/, int& /*pixelsPerInch*/,
                                 double& /*zoom*/)
{
    return false;
}

CTextLayout* CViewHost::GetPageHeaderLayout(const CPBNGame* /*game*/)
{
    return nullptr;
}
