#include "widgets/DialogRunner.h"

#include <QtWidgets/QDialog>

namespace {

ScopedDialogHook::Hook& CurrentHook()
{
    static ScopedDialogHook::Hook hook;
    return hook;
}

} // namespace

int RunModalDialog(QDialog& dialog)
{
    if (const ScopedDialogHook::Hook& hook = CurrentHook())
        return hook(dialog);
    return dialog.exec();
}

bool HasDialogHook()
{
    return static_cast<bool>(CurrentHook());
}

ScopedDialogHook::ScopedDialogHook(Hook hook) : m_previous(std::move(CurrentHook()))
{
    CurrentHook() = std::move(hook);
}

ScopedDialogHook::~ScopedDialogHook()
{
    CurrentHook() = std::move(m_previous);
}
