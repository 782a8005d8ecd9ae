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
