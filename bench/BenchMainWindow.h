#pragma once
// Starting the program's main window on a document in a benchmark, as a
// user does from the command line, and waiting for the view's first paint.

#include "BenchDesktop.h"
#include "BenchGenerator.h"

#include "app/QuorvelApp.h"
#include "app/ViewWidget.h"
#include "editing/EditingView.h"
#include "model/TextLayout.h"
#include "view/BVObject.h"

#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <cstdint>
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

// Makes window the active one, as a user's click on it does, and waits
// until the window system says so.
inline void ActivateBenchWindow(QWidget& window)
{
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    (void)QTest::qWaitForWindowActive(&window);
}

// Writes the generated document of `boards` boards (from seed) to a file of
// that name in the benchmark's home, starts app windowed on it as
// StartMainWindow does and makes its main window the active one; false, with
// the reason on standard error, when a step failed.
inline bool StartMainWindowOnGenerated(CQuorvelApp& app, const CBenchDesktop& desktop, const QString& fileName,
                                       int boards, std::uint64_t seed, CPaintWatch& watch)
{
    const QString path = desktop.FilePath(fileName);
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return false;
        }
        file.write(GenerateDocument(boards, seed));
    }
    if (!StartMainWindow(app, path, watch))
        return false;
    if (!app.GetMainWindow()) {
        std::fprintf(stderr, "no main window\n");
        return false;
    }
    ActivateBenchWindow(*app.GetMainWindow());
    return true;
}

// Puts the caret into the first commentary on the page with a click, as a
// user does; false when no click gave a caret.
inline bool ClickIntoCommentary(CQuorvelApp& app)
{
    auto* view = dynamic_cast<CEditingView*>(app.GetView());
    CViewWidget* widget = app.GetViewWidget();
    if (!view || !widget)
        return false;
    widget->setFocus(Qt::MouseFocusReason);
    for (int section : {SECTION_EVENT_COMMENTARY, SECTION_DIAGRAM_COMMENTARY, SECTION_AUCTION_COMMENTARY,
                        SECTION_FINAL_COMMENTARY}) {
        const CBVObject& object = view->GetSectionObject(section);
        if (object.m_rect.IsEmpty())
            continue;
        const CPoint scroll = widget->GetScrollPosition();
        const QPoint point(object.m_rect.left + 2 - scroll.x, object.m_rect.top + 3 - scroll.y);
        QTest::mouseClick(widget->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QTest::qWait(200);
        if (widget->IsCaretShown())
            return true;
    }
    return false;
}

