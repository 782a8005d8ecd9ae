// The board view as the main window shows it: the laid-out pages of
// CQuorvelView plus what makes them editable in place (caret, keys, mouse,
// commentary clipboard). Batch runs keep the plain view; the program's window
// shows this one.
#pragma once

#include "view/QuorvelView.h"

class CEditingView : public CQuorvelView
{
public:
    explicit CEditingView(CQuorvelDoc& doc, QObject* parent = nullptr);
    ~CEditingView() override;
};
