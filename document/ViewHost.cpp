#include "document/ViewHost.h"

#include <algorithm>

namespace {

// The listeners in the order they came; only the user-interface thread
// updates views.
std::vector<CUpdateListener*>& Listeners()
{
    static std::vector<CUpdateListener*> listeners;
    return listeners;
}

} // namespace

CUpdateListener::CUpdateListener()
{
    Listeners().push_back(this);
}

CUpdateListener::~CUpdateListener()
{
    auto& listeners = Listeners();
    listeners.erase(std::remove(listeners.begin(), listeners.end(), this), listeners.end());
}

CViewHost::~CViewHost() = default;

void CViewHost::UpdateAllViews(CQuorvelDoc& doc, unsigned hint)
{
    OnUpdateAllViews(doc, hint);
    // A listener may go away while another one handles the update.
    const std::vector<CUpdateListener*> listeners = Listeners();
    for (CUpdateListener* listener : listeners) {
        if (std::find(Listeners().begin(), Listeners().end(), listener) != Listeners().end())
            listener->OnDocumentUpdate(doc, hint);
    }
}

void CViewHost::OnUpdateAllViews(CQuorvelDoc& /*doc*/, unsigned /*hint*/)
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

bool CViewHost::GetScrollPosition(const CQuorvelDoc& /*doc*/, int& x, int& y)
{
    x = 0;
    y = 0;
    return false;
}

void CViewHost::RestoreScrollPosition(CQuorvelDoc& /*doc*/, int /*x*/, int /*y*/)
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

bool CViewHost::RenderThroughView(CQuorvelDoc& /*doc*/, const std::function<bool()>& /*render*/)
{
    return false;
}

bool CViewHost::WriteBoardText(CQuorvelDoc& /*doc*/, CTextStore& /*store*/)
{
    return false;
}

bool CViewHost::WriteHtmlOptionsComment(CQuorvelDoc& /*doc*/, CTextStore& /*store*/)
{
    return false;
}

bool CViewHost::WriteHtmlDocument(CQuorvelDoc& /*doc*/, CTextStore& /*store*/, const std::vector<CPBNGame*>& /*boards*/,
                                  int /*flags*/)
{
    return false;
}

bool CViewHost::WriteHtmlFragment(CQuorvelDoc& /*doc*/, const std::vector<CPBNGame*>& /*boards*/, int /*flags*/,
                                  QByteArray& /*html*/)
{
    return false;
}

bool CViewHost::CollectVisibleGames(CQuorvelDoc& /*doc*/, std::vector<CPBNGame*>& /*boards*/)
{
    return false;
}

bool CViewHost::GetServerItemExtent(CQuorvelDoc& /*doc*/, CPBNGame& /*game*/, int& /*cx*/, int& /*cy*/)
{
    return false;
}

bool CViewHost::DrawServerItem(CQuorvelDoc& /*doc*/, CPBNGame& /*game*/, int /*dpi*/, QByteArray& /*png*/, int& /*cx*/,
                               int& /*cy*/)
{
    return false;
}
