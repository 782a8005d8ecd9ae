/*
 * Pairs one push on Qt's override cursor stack with one pop.
 */
#include "widgets/WaitCursor.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>

CQVWaitCursor::CQVWaitCursor(bool start)
{
    // Without a QGuiApplication nothing is pushed, so nothing is popped.
    if (start && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        m_bStarted = true;
    }
}

CQVWaitCursor::~CQVWaitCursor()
{
    if (m_bStarted)
        QGuiApplication::restoreOverrideCursor();
}
