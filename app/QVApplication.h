#pragma once
// The Qt application of the program: every exception that escapes an event
// handler is caught here and reported, never left to end the process.

#include <QtWidgets/QApplication>

class CQVApplication : public QApplication
{
public:
    CQVApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
