#include "document/DialogHost.h"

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

// ---- Find, validation, board list ----

void CDialogHost::ShowTextDialog(const QString& /*title*/, const QString& /*text*/)
{
}

int CDialogHost::RunAllBoardsWindow(CQuorvelDoc& /*doc*/)
{
    return -1;
}
