#pragma once
// What the application installs for the lower layers: the document host, in
// every role (colour table, version title, start-up state; the main view
// answers for the views), and the reporter (messages and events go through
// the application's message box and event log).

#include "platform/Reporter.h"
#include "view/ViewDocumentHost.h"

class CQuorvelApp;

class CAppDocumentHost : public CViewDocumentHost
{
public:
    explicit CAppDocumentHost(CQuorvelApp& app) : m_app(app) {}

    std::uint32_t GetColor(int index) override;
    void SetColor(int index, std::uint32_t rgb) override;
    void LoadColorSettings(bool fromProfile) override;
    QString GetVersionTitle() override;
    // Settings chosen interactively are remembered only once start-up is
    // over; a batch run ends inside start-up, so it remembers none.
    bool IsStartupFinished() override;
    // The primary screen's logical resolution, read once (96 without a
    // screen, as under the offscreen platform).
    CDpi GetScreenDPI() override;
    // Outside programs' folders from the settings; recovery suspension.
    QString GetGibDirectory() override;
    QString GetBigDealPath(bool withProgram) override;
    void SuspendRecoverySave() override;
    void ResumeRecoverySave() override;

private:
    CQuorvelApp& m_app;
    CDpi m_screenDpi;
    bool m_bScreenDpiRead = false;
};

class CAppReporter : public CReporter
{
public:
    explicit CAppReporter(CQuorvelApp& app) : m_app(app) {}

    using CReporter::LogEvent;
    int MessageBox(const QString& text, unsigned type) override;
    void LogEvent(int type, unsigned eventId, const QStringList& strings) override;

private:
    CQuorvelApp& m_app;
};
