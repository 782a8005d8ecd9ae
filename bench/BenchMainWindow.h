#pragma once
// Starting the program's main window on a document in a benchmark, as a
// user does from the command line, and waiting for the view's first paint.

#include "BenchDesktop.h"

#include "app/QuorvelApp.h"
#include "app/ViewWidget.h"

#include <cstdio>

// Starts app windowed on the document at path, with the watch on the view's
// viewport; false, with the reason on standard error, when the program did
// not start or never painted.
inline bool StartMainWindow(CQuorvelApp& app, const QString& path, CPaintWatch& watch)
{
    app.m_dwAppFlags = AF_NO_UI;
    app.SetWindowed(true);
    app.SetArguments({path});
    if (!app.InitInstance()) {
        std::fprintf(stderr, "the program did not start\n");
        return false;
    }
    app.GetViewWidget()->viewport()->installEventFilter(&watch);
    if (!WaitForPaint(watch, 0)) {
        std::fprintf(stderr, "the first board was never painted\n");
        return false;
    }
    return true;
}
