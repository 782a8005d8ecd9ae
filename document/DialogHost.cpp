#include "document/DialogHost.h"

#include "model/PBNGame.h"

CDialogHost::~CDialogHost() = default;

bool CDialogHost::HasDialog(EDialog /*dialog*/)
{
    return false;
}

// ---- Board editing ----

bool CDialogHost::RunBoardEditor(CQuorvelDoc& /*doc*/, CPBNGame* /*game*/)
{
    return false;
}

std::unique_ptr<CPBNGame> CDialogHost::RunCopyPartialDialog(const CPBNGame& /*board*/)
{
    return nullptr;
}

// ---- Find, validation, board list ----

void CDialogHost::ShowTextDialog(const QString& /*title*/, const QString& /*text*/)
{
}

int CDialogHost::RunAllBoardsWindow(CQuorvelDoc& /*doc*/)
{
    return -1;
}

int CDialogHost::RunBoardImageDialog(CQuorvelDoc& /*doc*/)
{
    return 2;   // IDCANCEL
}
