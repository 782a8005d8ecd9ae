#pragma once
// What the program's windows ask of the application without knowing it: the
// beep that goes with a message, help for a context and a control's help
// popup. The application installs the real services at start-up; until then
// (and in tests that record them) these defaults stand: a beep of the
// desktop, and no help.

#include <QtCore/QString>

#include <functional>

class QWidget;

namespace Kit {

// Every system sound of the program (notification, information, warning,
// error) is one beep of the desktop.
void Beep();
// Opens the help topic of a context number.
void ShowHelp(int context);
// Shows a control's text popup from a help topic file ("find.txt").
void ShowHelpPopup(QWidget& control, const QString& topicFile);

struct CServices
{
    std::function<void()> beep;
    std::function<void(int context)> help;
    std::function<void(QWidget& control, const QString& topicFile)> helpPopup;
};

// Replaces the services for the lifetime of the object (services nest); a
// member left empty keeps the one in force.
class CScopedServices
{
public:
    explicit CScopedServices(CServices services);
    ~CScopedServices();
    CScopedServices(const CScopedServices&) = delete;
    CScopedServices& operator=(const CScopedServices&) = delete;

private:
    CServices m_previous;
};

// Installs the application's services for good.
void SetServices(CServices services);

} // namespace Kit
