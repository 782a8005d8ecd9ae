/*
 * Routes beeps, sounds and help requests to replaceable callbacks kept in one static table.
 * Without a callback, beeps and sounds fall back to the desktop and help requests do nothing.
 * PlaySound goes from the sound callback to the scoped or desktop player, and ends at Beep when
 * that player reports failure. The scoped objects save the state they replace and put it back on
 * destruction, so nested ones must end in reverse order of creation.
 */
#include "widgets/KitServices.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <canberra.h>

namespace Kit {
namespace {

// libcanberra's context, opened on the first sound and kept for the
// program's life; a context that cannot be made plays nothing.
class CCanberraPlayer : public CSoundPlayer
{
public:
    ~CCanberraPlayer() override
    {
        if (m_pContext)
            ca_context_destroy(m_pContext);
    }
    bool PlayEvent(const char* eventId) override
    {
        // Set before the attempt, so a failed creation is not retried: later calls return false at
        // once and the caller beeps.
        if (!m_bTried) {
            m_bTried = true;
            if (ca_context_create(&m_pContext) != CA_SUCCESS) {
                m_pContext = nullptr;
            } else {
                ca_context_change_props(m_pContext, CA_PROP_APPLICATION_NAME, "Quorvel", CA_PROP_APPLICATION_ID,
                                        "com.orvenna.Quorvel", nullptr);
            }
        }
        return m_pContext
            && ca_context_play(m_pContext, 0, CA_PROP_EVENT_ID, eventId, CA_PROP_CANBERRA_CACHE_CONTROL, "volatile",
                               nullptr)
            == CA_SUCCESS;
    }

private:
    ca_context* m_pContext = nullptr;
    bool m_bTried = false;
};

CSoundPlayer*& ScopedPlayer()
{
    // Null means no scoped player is in place, and PlayThemeSound then takes the desktop one.
    static CSoundPlayer* player = nullptr;
    return player;
}

CServices& Current()
{
    static CServices services;
    return services;
}

// Empty callbacks are skipped, so a merge can replace a service but never remove one.
void Merge(CServices& into, CServices&& from)
{
    if (from.beep)
        into.beep = std::move(from.beep);
    if (from.help)
        into.help = std::move(from.help);
    if (from.helpPopup)
        into.helpPopup = std::move(from.helpPopup);
    if (from.sound)
        into.sound = std::move(from.sound);
}

} // namespace

void Beep()
{
    if (Current().beep)
        Current().beep();
    else
        QApplication::beep();
}

const char* SoundEventId(ESound kind)
{
    switch (kind) {
    case ESound::Notification: return "message-new-instant";
    case ESound::Information: return "dialog-information";
    case ESound::Warning: return "dialog-warning";
    case ESound::Error: return "dialog-error";
    }
    return "dialog-warning";
}

void PlaySound(ESound kind)
{
    if (Current().sound)
        Current().sound(kind);
    else
        PlayThemeSound(kind);
}

// A sound service that wants the default must call this and not PlaySound, which would call the
// service again.
void PlayThemeSound(ESound kind)
{
    CSoundPlayer* player = ScopedPlayer();
    if (!(player ? *player : DesktopSoundPlayer()).PlayEvent(SoundEventId(kind)))
        Beep();
}

CSoundPlayer::~CSoundPlayer() = default;

CSoundPlayer& DesktopSoundPlayer()
{
    static CCanberraPlayer player;
    return player;
}

// Only the address is kept, so the player must outlive this object.
CScopedSoundPlayer::CScopedSoundPlayer(CSoundPlayer& player) : m_pPrevious(ScopedPlayer())
{
    ScopedPlayer() = &player;
}

CScopedSoundPlayer::~CScopedSoundPlayer()
{
    ScopedPlayer() = m_pPrevious;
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
    // A recorder of beeps hears the sounds of every kind too.
    if (services.beep && !services.sound)
        services.sound = [beep = services.beep](ESound) { beep(); };
    Merge(Current(), std::move(services));
}

CScopedServices::~CScopedServices()
{
    // The whole table is put back, so a SetServices made during the scope is undone with it.
    Current() = std::move(m_previous);
}

void SetServices(CServices services)
{
    Merge(Current(), std::move(services));
}

} // namespace Kit
