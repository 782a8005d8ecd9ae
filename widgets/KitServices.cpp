#include "widgets/KitServices.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace Kit {
namespace {

CServices& Current()
{
    static CServices services;
    return services;
}

void Merge(CServices& into, CServices&& from)
{
    if (from.beep)
        into.beep = std::move(from.beep);
    if (from.help)
        into.help = std::move(from.help);
    if (from.helpPopup)
        into.helpPopup = std::move(from.helpPopup);
}

} // namespace

void Beep()
{
    if (Current().beep)
        Current().beep();
    else
        QApplication::beep();
}

void ShowHelp(int context)
{
    if (Current().help)
        Current().help(context);
}

void ShowHelpPopup(QWidget& control, const QString& topicFile)
{
    if (Current().helpPopup)
        Current().helpPopup(control, topicFile);
}

CScopedServices::CScopedServices(CServices services) : m_previous(Current())
{
    Merge(Current(), std::move(services));
}

CScopedServices::~CScopedServices()
{
    Current() = std::move(m_previous);
}

void SetServices(CServices services)
{
    Merge(Current(), std::move(services));
}

} // namespace Kit
