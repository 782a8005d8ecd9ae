#include "app/AppDocumentHost.h"

#include "app/EventLog.h"
#include "app/QuorvelApp.h"
#include "platform/Exceptions.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

std::uint32_t CAppDocumentHost::GetColor(int index)
{
    if (index < 0 || index >= COLOR_COUNT)
        ThrowInvalidArgException();
    return m_app.m_colors[static_cast<std::size_t>(index)];
}

void CAppDocumentHost::SetColor(int index, std::uint32_t rgb)
{
    if (index < 0 || index >= COLOR_COUNT)
        ThrowInvalidArgException();
    m_app.m_colors[static_cast<std::size_t>(index)] = rgb & 0xFFFFFF;
}

void CAppDocumentHost::LoadColorSettings(bool fromProfile)
{
    if (fromProfile)
        m_app.LoadColorSettings(false);
    else
        m_app.ResetColors();
}

QString CAppDocumentHost::GetVersionTitle()
{
    return m_app.GetVersionTitle();
}

bool CAppDocumentHost::IsStartupFinished()
{
    return (m_app.m_dwAppFlags & AF_STARTUP_OVER) != 0;
}

int CAppReporter::MessageBox(const QString& text, unsigned type)
{
    return m_app.AppMessageBox(text, type, 0);
}

void CAppReporter::LogEvent(int type, unsigned eventId, const QStringList& strings)
{
    ReportToEventLog(type, eventId, strings);
}

CDpi CAppDocumentHost::GetScreenDPI()
{
    if (!m_bScreenDpiRead) {
        m_bScreenDpiRead = true;
        const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
            ? QGuiApplication::primaryScreen()
            : nullptr;
        if (screen) {
            m_screenDpi.x = qRound(screen->logicalDotsPerInchX());
            m_screenDpi.y = qRound(screen->logicalDotsPerInchY());
        }
    }
    return m_screenDpi;
}

QString CAppDocumentHost::GetGibDirectory()
{
    return ::GetGibDirectory();
}

QString CAppDocumentHost::GetBigDealPath(bool withProgram)
{
    return ::GetBigDealPath(withProgram);
}

void CAppDocumentHost::SuspendRecoverySave()
{
    m_app.m_dwAppFlags |= AF_RECOVERY_SUSPENDED;
}

void CAppDocumentHost::ResumeRecoverySave()
{
    m_app.m_dwAppFlags &= ~AF_RECOVERY_SUSPENDED;
}
