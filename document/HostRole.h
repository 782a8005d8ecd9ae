#pragma once
// The installation of one role of the document's host. Each role (views,
// frame, dialogs, printer, application services) is installed on its own;
// while none is installed its built-in base object answers, with the
// behaviour of a document that runs alone (batch runs, tests).

#include <atomic>

template <class Role>
class THostRole
{
public:
    // The installed object; the built-in base object when none is installed.
    static Role& Current()
    {
        static Role builtIn;
        Role* installed = s_installed.load(std::memory_order_acquire);
        return installed ? *installed : builtIn;
    }
    // Installs an object (not owned); null goes back to the built-in one.
    // Returns the object installed before.
    static Role* SetCurrent(Role* host) { return s_installed.exchange(host, std::memory_order_acq_rel); }

private:
    static inline std::atomic<Role*> s_installed{nullptr};
};

// Installs an object in a role for the lifetime of this object.
template <class Role>
class TScopedHostRole
{
public:
    explicit TScopedHostRole(Role& host) : m_previous(Role::SetCurrent(&host)) {}
    ~TScopedHostRole() { Role::SetCurrent(m_previous); }
    TScopedHostRole(const TScopedHostRole&) = delete;
    TScopedHostRole& operator=(const TScopedHostRole&) = delete;

private:
    Role* m_previous;
};
