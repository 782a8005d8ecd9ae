#pragma once
// SIGTERM and SIGHUP, as the desktop sends them when the session ends or a
// terminal closes, end a windowed run the way the end of the desktop session
// does: the handler only writes the signal's number into a pipe (all a
// signal handler may safely do); the main loop reads it and runs the end of
// session there, then the program exits normally.

#include <QtCore/QObject>

#include <functional>

class QSocketNotifier;

class CSessionEndSignals : public QObject
{
public:
    // Installs the handlers; onEnd runs on the main loop, once.
    explicit CSessionEndSignals(std::function<void()> onEnd);
    // Puts the handlers that were there before back.
    ~CSessionEndSignals() override;
    CSessionEndSignals(const CSessionEndSignals&) = delete;
    CSessionEndSignals& operator=(const CSessionEndSignals&) = delete;

    bool IsInstalled() const { return m_bInstalled; }

private:
    void OnReadable();

    std::function<void()> m_onEnd;
    QSocketNotifier* m_pNotifier = nullptr;
    bool m_bInstalled = false;
    bool m_bEnded = false;
};
