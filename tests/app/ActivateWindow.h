#pragma once
// Shows a window and makes it the active one, so that the keys a test sends
// reach it on the offscreen platform as they would after a click.

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

inline void Activate(QWidget& window)
{
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    (void)QTest::qWaitForWindowActive(&window);
}
