// Format > Board Layout while it is open over the main window: one digit
// typed into the paragraph indent to the page repainted with the new
// indent, at 100 and 1,000 boards, against painting the window once.
// Target: <= 0.1 s at 100 boards.
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another.
// Usage: boardlayout_bench [boards...] (default 100 1000).

#include "BenchMainWindow.h"
#include "BenchGenerator.h"

#include "app/QuorvelApp.h"
#include "app/ViewWidget.h"
#include "app/dialogs/BoardLayoutSheet.h"
#include "document/QuorvelDoc.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

int main(int argc, char** argv)
{
    const CBenchDesktop desktop("boardlayout_bench");
    const std::vector<int> sizes = BoardCounts(argc, argv, {100, 1000});

    std::printf("%-8s %16s %16s %12s %14s\n", "boards", "digit-paint ms", "worst ms", "repaint ms", "digit cpu ms");
    bool met = true;
    for (int boards : sizes) {
        const QString path = desktop.FilePath(QStringLiteral("bench-%1.pbn").arg(boards));
        if (!WriteGeneratedDocument(path, boards))
            return 1;
        CPaintWatch watch;
        CQuorvelApp app;
        if (!StartMainWindow(app, path, watch))
            return 1;
        QWidget* viewport = app.GetViewWidget()->viewport();
        CQuorvelDoc& doc = *app.GetDocument();
        CBoardLayoutValues values = doc.GetBoardLayoutValues();
        // The sheet goes before the main window it belongs to.
        auto sheetOwner = std::make_unique<CBoardLayoutSheet>(doc, values, app.GetMainWindow());
        CBoardLayoutSheet& sheet = *sheetOwner;
        auto& general = sheet.Show<CBoardLayoutDialog>(CBoardLayoutSheet::PAGE_GENERAL);
        QLineEdit& indent = general.ParaIndent();
        indent.setText(QStringLiteral("0.2"));
        WaitForPaint(watch, watch.m_nPaints);

        std::vector<double> digits, repaints, cpus;
        for (int run = 0; run < 20; ++run) {
            // "0.2" then "0.21", "0.2" again by a backspace, and so on: every
            // key changes the indent.
            const int before = watch.m_nPaints;
            QElapsedTimer timer;
            timer.start();
            const double cpu = ProcessCpuSeconds();
            if (run % 2 == 0)
                QTest::keyClick(&indent, Qt::Key_1);
            else
                QTest::keyClick(&indent, Qt::Key_Backspace);
            if (!WaitForPaint(watch, before)) {
                std::fprintf(stderr, "the digit painted nothing\n");
                return 1;
            }
            digits.push_back(timer.nsecsElapsed() / 1e6);
            cpus.push_back((ProcessCpuSeconds() - cpu) * 1e3);

            const int again = watch.m_nPaints;
            timer.restart();
            viewport->update();
            if (!WaitForPaint(watch, again))
                return 1;
            repaints.push_back(timer.nsecsElapsed() / 1e6);
        }
        if (doc.m_nParaIndent != 200) {
            std::fprintf(stderr, "the indent did not follow the keys: %d\n", doc.m_nParaIndent);
            return 1;
        }
        const double median = Median(digits);
        const double worst = *std::max_element(digits.begin(), digits.end());
        std::printf("%-8d %16.2f %16.2f %12.2f %14.2f\n", boards, median, worst, Median(repaints), Median(cpus));
        if (boards <= 100 && median > 100)
            met = false;
        sheetOwner.reset();
        doc.SetModifiedFlag(false);
        app.ExitInstance();
    }
    std::printf("target: a digit to the repainted page <= 100 ms at 100 boards: %s\n", met ? "met" : "MISSED");
    return met ? 0 : 1;
}
