#pragma once
// Every modal dialog and message box of the windows runs through here. A
// test installs a hook that receives the dialog instead of its modal loop
// and returns the result the dialog would have ended with; the hook may work
// the dialog's controls first (click a button of a message box).

#include <functional>

class QDialog;

// Runs the dialog modally (or hands it to the installed hook) and returns
// its result.
int RunModalDialog(QDialog& dialog);
// Whether a test hook receives the dialogs (so that a question may be put
// where no screen shows it).
bool HasDialogHook();

// Installs a hook for the lifetime of this object; hooks nest.
class ScopedDialogHook
{
public:
    using Hook = std::function<int(QDialog&)>;
    explicit ScopedDialogHook(Hook hook);
    ~ScopedDialogHook();
    ScopedDialogHook(const ScopedDialogHook&) = delete;
    ScopedDialogHook& operator=(const ScopedDialogHook&) = delete;

private:
    Hook m_previous;
};
