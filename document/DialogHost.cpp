#include "document/DialogHost.h"

CDialogHost::~CDialogHost() = default;

// ---- Board editing ----

bool CDialogHost::RunBoardEditor(CQuorvelDoc& /*doc*/, CPBNGame* /*game*/)
{
    return false;
}

// ---- Find, validation, board list ----

void CDialogHost::ShowTextDialog(const QString& /*title*/, const QString& /*text*/)
{
}
