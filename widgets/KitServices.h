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

// The plain beep of the desktop.
void Beep();

// The kinds of the program's sounds.
enum class ESound { Notification, Information, Warning, Error };
// The desktop sound theme's event of a kind: "message-new-instant",
// "dialog-information", "dialog-warning", "dialog-error".
const char* SoundEventId(ESound kind);
// Plays the sound of a kind: the sound service when one is installed, else
// the desktop sound theme's event through the sound player, or the beep
// where the player cannot play it (no theme, no such event, no device).
void PlaySound(ESound kind);
// The desktop sound theme's event through the sound player, else the beep:
// what PlaySound does without a sound service.
void PlayThemeSound(ESound kind);

// Plays the events of the desktop's sound theme.
class CSoundPlayer
{
public:
    virtual ~CSoundPlayer();
    // Starts the event's sound; false when it cannot be played.
    virtual bool PlayEvent(const char* eventId) = 0;
};
// libcanberra's player, made on first use.
CSoundPlayer& DesktopSoundPlayer();
// Puts another player in place for the lifetime of the object.
class CScopedSoundPlayer
{
public:
    explicit CScopedSoundPlayer(CSoundPlayer& player);
    ~CScopedSoundPlayer();
    CScopedSoundPlayer(const CScopedSoundPlayer&) = delete;
    CScopedSoundPlayer& operator=(const CScopedSoundPlayer&) = delete;

private:
    CSoundPlayer* m_pPrevious;
};
// Opens the help topic of a context number.
void ShowHelp(int context);
// Shows a control's text popup from a help topic file ("find.txt").
void ShowHelpPopup(QWidget& control, const QString& topicFile);

struct CServices
{
    std::function<void()> beep;
    std::function<void(int context)> help;
    std::function<void(QWidget& control, const QString& topicFile)> helpPopup;
    std::function<void(ESound kind)> sound;
};

// Replaces the services for the lifetime of the object (services nest); a
// member left empty keeps the one in force, except that a scope which
// replaces the beep and not the sound hears every sound as its beep.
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
