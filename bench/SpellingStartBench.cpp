// What the spelling dictionary and Insert Character cost the user, in the
// same run:
//   start: the program started with a file to the first board painted, the
//     dictionary loading on its thread as it does at every start, against
//     the same start with the dictionary loaded before (the difference is
//     the dictionary's share of the start; target: at most 50 ms); and, for
//     the record, when the dictionary was ready after the start (from then
//     on the page's misspellings are marked);
//   Insert > Character: the command to its window painted for the first
//     time (the names read, the grid filled), against one repaint of the
//     board view (target: shown within 0.3 s).
// Wall-clock medians, on the offscreen platform unless QT_QPA_PLATFORM names
// another. Usage: spelling_start_bench [runs]   (default 7)

#include "BenchDesktop.h"
#include "BenchGenerator.h"

#include "app/QuorvelApp.h"
#include "app/ViewWidget.h"
#include "document/QuorvelDoc.h"
#include "editing/CharMapDialog.h"
#include "editing/EditingView.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Starts the program on the file and waits for the first paint; seconds, or
// a negative number when it failed. With preload the dictionary is built
// before the clock starts.
double StartToPaint(const QString& path, bool preload, std::vector<double>* charMapMs, std::vector<double>* repaintMs,
                    std::vector<double>* readyMs = nullptr)
{
    CQuorvelApp app;
    app.m_dwAppFlags = AF_NO_UI;
    app.SetWindowed(true);
    app.SetArguments({path});
    if (preload) {
        app.StartSpellCheckLoader();
        app.WaitForSpellCheckLoader();
    }
    CPaintWatch watch;
    QElapsedTimer timer;
    timer.start();
    if (!app.InitInstance())
        return -1;
    app.GetViewWidget()->viewport()->installEventFilter(&watch);
    if (!WaitForPaint(watch, 0))
        return -1;
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (readyMs) {
        while (!app.GetSpellCheck() && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!app.GetSpellCheck())
            return -1;
        readyMs->push_back(timer.nsecsElapsed() / 1e6);
    }
    if (charMapMs && repaintMs) {
        // The reference: the board view painted once more.
        const int before = watch.m_nPaints;
        timer.restart();
        app.GetViewWidget()->viewport()->update();
        if (!WaitForPaint(watch, before))
            return -1;
        repaintMs->push_back(timer.nsecsElapsed() / 1e6);
        // Insert > Character, the first time in this process's life only
        // when the names were never read: each start is a new window.
        auto* view = dynamic_cast<CEditingView*>(app.GetView());
        if (!view)
            return -1;
        CPaintWatch dialogWatch;
        timer.restart();
        view->OnInsertCharacter();
        CCharMapDialog* dialog = view->GetCharMapDialog();
        if (!dialog)
            return -1;
        dialog->GetGrid()->viewport()->installEventFilter(&dialogWatch);
        if (!WaitForPaint(dialogWatch, 0))
            return -1;
        charMapMs->push_back(timer.nsecsElapsed() / 1e6);
        dialog->GetGrid()->viewport()->removeEventFilter(&dialogWatch);
    }
    app.GetViewWidget()->viewport()->removeEventFilter(&watch);
    app.ExitInstance();
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    const CBenchDesktop desktop("spelling_start_bench");
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QString path = desktop.FilePath(QStringLiteral("bench-32.pbn"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(GenerateDocument(32, 20261214));
    }
    // The names are read once per process: the first window is timed on
    // its own, the later ones show what a window costs without the read.
    std::vector<double> withDictionary, preloaded, charMapMs, repaintMs, readyMs;
    double firstCharMap = -1;
    for (int run = 0; run < runs; ++run) {
        const double loaded = StartToPaint(path, true, nullptr, nullptr);
        const double loading = StartToPaint(path, false, &charMapMs, &repaintMs, &readyMs);
        if (loaded < 0 || loading < 0) {
            std::fprintf(stderr, "the program did not start and paint\n");
            return 1;
        }
        if (run == 0) {
            firstCharMap = charMapMs.back();
            charMapMs.pop_back();
        }
        preloaded.push_back(loaded);
        withDictionary.push_back(loading);
    }
    const double start = Median(withDictionary), alone = Median(preloaded);
    std::printf("start to first paint: with the dictionary loading %.1f ms, dictionary loaded before %.1f ms, "
                "ratio %.2f, the dictionary's share %.1f ms (target <= 50)\n",
                start * 1e3, alone * 1e3, start / alone, (start - alone) * 1e3);
    std::printf("the dictionary ready %.1f ms after the start (%.2f times the start to first paint)\n", Median(readyMs),
                Median(readyMs) / (start * 1e3));
    const double repaint = Median(repaintMs);
    std::printf("Insert > Character shown: first %.1f ms (names read), later %.1f ms; one view repaint %.1f ms; "
                "ratios %.1f, %.1f (target: shown <= 300 ms)\n",
                firstCharMap, Median(charMapMs), repaint, firstCharMap / repaint, Median(charMapMs) / repaint);
    return 0;
}
