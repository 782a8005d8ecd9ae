// The main window, as a user meets it: from the start of the program with a
// file to the first board painted, at 100 and 1,000 boards, against opening
// the same file alone in the same run; and Board > Next by its shortcut (F6)
// to the next board painted, against painting the window once. Beside the
// wall-clock medians: the processor time of F6, of the start and of the open.
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another.
// Usage: mainwindow_bench [boards...] (default 100 1000).

#include "BenchDesktop.h"
#include "BenchGenerator.h"

#include "app/QuorvelApp.h"
#include "app/ViewWidget.h"
#include "document/QuorvelDoc.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

int main(int argc, char** argv)
{
    const CBenchDesktop desktop("mainwindow_bench");

    const std::vector<int> sizes = BoardCounts(argc, argv, {100, 1000});

    std::printf("%-8s %14s %14s %8s %14s %14s %8s %12s %12s %12s\n", "boards", "start-paint s", "open alone s", "ratio",
                "F6-paint ms", "repaint ms", "ratio", "F6 cpu ms", "start cpu s", "open cpu s");
    for (int boards : sizes) {
        const QString path = desktop.FilePath(QStringLiteral("bench-%1.pbn").arg(boards));
        {
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly))
                return 1;
            file.write(GenerateDocument(boards, 20261212));
        }

        std::vector<double> starts, opens, nexts, repaints, nextCpus, startCpus, openCpus;
        for (int run = 0; run < 5; ++run) {
            // The reference: the same file read alone.
            {
                QElapsedTimer timer;
                timer.start();
                const double cpu = ProcessCpuSeconds();
                CQuorvelDoc doc;
                doc.OnOpenDocument(path);
                opens.push_back(timer.nsecsElapsed() / 1e9);
                openCpus.push_back(ProcessCpuSeconds() - cpu);
            }

            CPaintWatch watch;
            QElapsedTimer timer;
            timer.start();
            const double startCpu = ProcessCpuSeconds();
            CQuorvelApp app;
            app.m_dwAppFlags = AF_NO_UI;
            app.SetWindowed(true);
            app.SetArguments({path});
            if (!app.InitInstance()) {
                std::fprintf(stderr, "the program did not start\n");
                return 1;
            }
            app.GetViewWidget()->viewport()->installEventFilter(&watch);
            if (!WaitForPaint(watch, 0)) {
                std::fprintf(stderr, "the first board was never painted\n");
                return 1;
            }
            starts.push_back(timer.nsecsElapsed() / 1e9);
            startCpus.push_back(ProcessCpuSeconds() - startCpu);

            QWidget* frame = app.GetMainWindow();
            QWidget* viewport = app.GetViewWidget()->viewport();
            // The keys go to the active window: under an X server without a
            // window manager nothing activates the frame by itself.
            frame->activateWindow();
            QApplication::setActiveWindow(frame);
            (void)QTest::qWaitForWindowActive(frame);
            for (int step = 0; step < 20 && app.GetDocument()->m_nCurGame + 1 < boards; ++step) {
                const int before = watch.m_nPaints;
                timer.restart();
                const double cpu = ProcessCpuSeconds();
                QTest::keyClick(frame, Qt::Key_F6);
                if (!WaitForPaint(watch, before)) {
                    std::fprintf(stderr, "F6 painted nothing\n");
                    return 1;
                }
                nexts.push_back(timer.nsecsElapsed() / 1e6);
                nextCpus.push_back((ProcessCpuSeconds() - cpu) * 1e3);

                const int again = watch.m_nPaints;
                timer.restart();
                viewport->update();
                if (!WaitForPaint(watch, again)) {
                    std::fprintf(stderr, "the repaint never came\n");
                    return 1;
                }
                repaints.push_back(timer.nsecsElapsed() / 1e6);
            }
            app.GetViewWidget()->viewport()->removeEventFilter(&watch);
            app.ExitInstance();
        }
        const double start = Median(starts), open = Median(opens), next = Median(nexts), repaint = Median(repaints);
        std::printf("%-8d %14.3f %14.3f %8.2f %14.2f %14.2f %8.2f %12.2f %12.3f %12.3f\n", boards, start, open,
                    start / open, next, repaint, repaint > 0 ? next / repaint : 0.0, Median(nextCpus),
                    Median(startCpus), Median(openCpus));
    }
    return 0;
}
