// Printing a generated document through Qt's printer, in the same run as
// the PDF export of the same document:
// - Print Preview: from the command to its first page shown (Qt's preview
//   lays out and paints every page before it shows one);
// - a print to Qt's PDF file output (QPrinter and QPainter over the same
//   layout) against ExportPdf, the program's own PDF writer.
// Reports the best of several runs of each and the ratios. Then the peak
// resident size of Print Preview to its first page shown against that of the
// open document alone, each in fresh processes (three of each, alternating).
// Targets: the first page shown within 0.5 s; the preview's peak within 1.5
// times the open document's.
// Usage: print_bench [boards] [runs] (default 1000 3)
//        print_bench --peak open|preview [boards]   (one process: its peak kB)

#include "BenchGenerator.h"

#include "app/AppPrinterHost.h"
#include "widgets/DialogRunner.h"
#include "app/Printers.h"
#include "app/QtPrintHost.h"
#include "app/QuorvelApp.h"
#include "document/DocumentHost.h"
#include "document/PageLayoutCommands.h"
#include "document/PrinterHost.h"
#include "document/QuorvelDoc.h"
#include "platform/Reporter.h"
#include "view/QuorvelView.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrintPreviewWidget>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Print Preview from the command to its first page shown: the seconds it
// took (-1 when no preview came), its page count into *pages when given.
double ShowPreview(CQtPrintHost& printHost, CQuorvelView& view, int* pages)
{
    double shown = -1;
    const Clock::time_point start = Clock::now();
    const ScopedDialogHook hook([&](QDialog& dialog) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(&dialog);
        auto* widget = preview ? preview->findChild<QPrintPreviewWidget*>() : nullptr;
        if (!widget)
            return int(QDialog::Rejected);
        preview->resize(900, 1200);
        preview->show();
        // The first page is on the screen once a frame has been drawn.
        while (widget->pageCount() == 0 && SecondsSince(start) < 600)
            QApplication::processEvents();
        widget->grab();
        shown = SecondsSince(start);
        if (pages)
            *pages = widget->pageCount();
        preview->reject();
        return preview->result();
    });
    printHost.ShowPrintPreview(view);
    return shown;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // A measuring child: "--peak open|preview [boards]".
    const bool child = argc > 2 && std::strcmp(argv[1], "--peak") == 0;
    const bool childPreview = child && std::strcmp(argv[2], "preview") == 0;
    const int first = child ? 3 : 1;
    const int boards = argc > first ? std::max(1, std::atoi(argv[first])) : 1000;
    const int runs = !child && argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    CQuietReporter reporter;
    ScopedReporter reporterScope(reporter);
    CDocumentHost host;
    ScopedDocumentHost hostScope(host);
    // The app's object without a user interface: no diagnostics window.
    CQuorvelApp app;
    app.m_dwAppFlags = AF_NO_UI;
    // Qt's PDF file output is the printer, as on a machine without queues.
    CAppPrinterHost printer(std::make_unique<CPdfPrinterSource>());
    ScopedPrinterHost printerScope(printer);
    printer.LoadPrinterSettings();
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("bench.pbn"));
    if (!WriteGeneratedDocument(source, boards))
        return 2;
    CQuorvelDoc doc;
    CQuorvelView view(doc);
    if (!doc.OnOpenDocument(source))
        return 2;
    view.OnInitialUpdate();

    auto owned = std::make_unique<CQtPrintHost>(app, [&printer] { return printer.GetQPrinter(); });
    CQtPrintHost& printHost = *owned;
    view.SetPrintHost(std::move(owned));

    if (child) {
        if (childPreview && ShowPreview(printHost, view, nullptr) < 0)
            return 5;
        std::printf("%ld\n", StatusKb("VmHWM"));
        return 0;
    }

    const QString exported = dir.filePath(QStringLiteral("export.pdf"));
    const QString printed = dir.filePath(QStringLiteral("bench.pdf"));
    double bestExport = 1e300;
    double bestPrint = 1e300;
    double bestPreview = 1e300;
    int previewPages = 0;
    for (int i = 0; i < runs; ++i) {
        // Every board measured again each time, as after opening the file.
        doc.InvalidateAllLayouts();
        auto start = Clock::now();
        if (!view.ExportPdf(exported))
            return 3;
        bestExport = std::min(bestExport, SecondsSince(start));

        doc.InvalidateAllLayouts();
        start = Clock::now();
        if (!view.OnFilePrint(true))
            return 4;
        bestPrint = std::min(bestPrint, SecondsSince(start));

        doc.InvalidateAllLayouts();
        const double shown = ShowPreview(printHost, view, &previewPages);
        if (shown < 0)
            return 5;
        bestPreview = std::min(bestPreview, shown);
    }
    std::printf("%d boards, %d pages\n", boards, previewPages);
    std::printf("%-40s %10s %12s\n", "", "best s", "size bytes");
    std::printf("%-40s %10.3f %12lld\n", "ExportPdf (reference)", bestExport,
                static_cast<long long>(QFileInfo(exported).size()));
    std::printf("%-40s %10.3f %12lld\n", "Print to Qt's PDF output", bestPrint,
                static_cast<long long>(QFileInfo(printed).size()));
    std::printf("%-40s %10.3f\n", "Print Preview to its first page shown", bestPreview);
    std::printf("ratio print / ExportPdf: %.2f\n", bestPrint / bestExport);
    std::printf("ratio preview / ExportPdf: %.2f\n", bestPreview / bestExport);

    // Peaks in fresh processes, the order alternating.
    std::vector<double> peaks[2];
    for (int i = 0; i < 6; ++i) {
        const int kind = (i % 2) ^ ((i / 2) % 2);
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--peak"), kind ? QStringLiteral("preview") : QStringLiteral("open"),
                       QString::number(boards)});
        if (!process.waitForFinished(-1) || process.exitCode() != 0)
            return 6;
        peaks[kind].push_back(process.readAllStandardOutput().trimmed().toDouble() / 1024.0);
    }
    for (auto& list : peaks)
        std::sort(list.begin(), list.end());
    const double openMb = peaks[0][1];
    const double previewMb = peaks[1][1];
    std::printf("peak RSS: open document %.1f MB, Print Preview to its first page %.1f MB (medians of 3)\n", openMb,
                previewMb);
    bool allMet = true;
    const auto report = [&allMet](const char* what, double now, double target) {
        const bool met = now <= target;
        allMet = allMet && met;
        std::printf("%-60s now %7.2f  target <= %5.2f  %s\n", what, now, target, met ? "met" : "MISSED");
    };
    report("Print Preview to its first page shown, s", bestPreview, 0.5);
    report("Print Preview peak RSS / the open document's", previewMb / openMb, 1.5);
    std::printf(allMet ? "all targets met\n" : "some targets missed\n");
    return 0;
}
