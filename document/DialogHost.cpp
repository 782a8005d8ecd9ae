#include "document/DialogHost.h"

#include <atomic>

namespace {

std::atomic<CDialogHost*> g_installedDialogHost{nullptr};

} // namespace

CDialogHost::~CDialogHost() = default;

CDialogHost& CDialogHost::Current()
{
    static CDialogHost builtIn;
    CDialogHost* installed = g_installedDialogHost.load(std::memory_order_acquire);
    return installed ? *installed : builtIn;
}

CDialogHost* CDialogHost::SetCurrent(CDialogHost* host)
{
    return g_installedDialogHost.exchange(host, std::memory_order_acq_rel);
}

// ---- Board editing ----

bool CDialogHost::RunBoardEditor(CQuorvelDoc& /*doc*/, CPBNGame* /*game*/)
{
    return false;
}

// ---- Find, validation, board list ----

void CDialogHost::ShowTextDialog(const QString& /*title*/, const QString& /*text*/)
{
}
