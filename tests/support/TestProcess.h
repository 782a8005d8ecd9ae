#pragma once
// What every test program sets up before its Qt application exists: the
// offscreen platform (tests never need a display), a home folder of its own
// (so that no test touches the user's real folders and test programs running
// side by side never share a settings file), Qt's test mode for standard
// paths, and the program's organisation and application names.

#include <QtCore/QTemporaryDir>

class CTestProcess
{
public:
    CTestProcess();
    CTestProcess(const CTestProcess&) = delete;
    CTestProcess& operator=(const CTestProcess&) = delete;

private:
    QTemporaryDir m_home;
};
