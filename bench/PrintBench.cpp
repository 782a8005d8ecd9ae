// Printing a generated document through Qt's printer, in the same run as
// the PDF export of the same document:
// - Print Preview: from the command to its first page shown (the preview
//   lays out only the pages in sight); against it, Qt's own preview dialog
//   painting every page through the view before it shows one (the former
//   way);
// - a print to Qt's PDF file output (QPrinter and QPainter over the same
//   layout) against ExportPdf, the program's own PDF writer.
// Paging in the preview is timed too (Next Page to its page shown, the
// pages in sight painted again as a scroll does). Reports the best of
// several runs of each and the ratios. Then the peak
// resident size of each preview to its first page shown against that of the
// open document alone, each in fresh processes (three of each, the order
// rotating).
// Targets: the first page shown within 0.5 s; the preview's peak within 1.5
// times the open document's.
// Usage: print_bench [boards] [runs] (default 1000 3)
//        print_bench --peak open|preview|qtpreview [boards]   (one process: its peak kB)

#include "BenchGenerator.h"

#include "app/AppPrinterHost.h"
#include "app/PrintPreviewDialog.h"
#include "widgets/DialogRunner.h"
#include "app/Printers.h"
#include "app/QtPrintHost.h"
#include "app/QuorvelApp.h"
#include "document/DocumentHost.h"
#include "document/PageLayoutCommands.h"
#include "document/PrinterHost.h"
#include "document/QuorvelDoc.h"
#include "platform/Reporter.h"
#include "view/QVDC.h"
#include "view/QuorvelView.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrintPreviewWidget>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QAbstractScrollArea>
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

// Print Preview from the command to its first page shown, and paging in
// it: the seconds each took (-1 when no preview came).
struct CPreviewTimes
{
    double shown = -1;
    // Next Page to that page shown (laid out anew).
    double next = -1;
    // The pages in sight painted again from the pages kept (a scroll).
    double repaint = -1;
    int pages = 0;
};

CPreviewTimes ShowPreview(CQtPrintHost& printHost, CQuorvelView& view, bool paging)
{
    CPreviewTimes times;
    const Clock::time_point start = Clock::now();
    const ScopedDialogHook hook([&](QDialog& dialog) {
        auto* preview = dynamic_cast<CPrintPreviewDialog*>(&dialog);
        if (!preview)
            return int(QDialog::Rejected);
        preview->resize(900, 1200);
        preview->show();
        // The first page is on the screen once a frame has been drawn.
        preview->GetPageArea()->grab();
        times.shown = SecondsSince(start);
        times.pages = preview->GetPageCount();
        if (paging) {
            Clock::time_point step = Clock::now();
            preview->NextPage();
            preview->GetPageArea()->grab();
            times.next = SecondsSince(step);
            step = Clock::now();
            preview->GetPageArea()->grab();
            times.repaint = SecondsSince(step);
        }
        preview->reject();
        return preview->result();
    });
    printHost.ShowPrintPreview(view);
    return times;
}

// The former way, as reference: Qt's preview dialog, which has every page
// painted into its pictures before it shows the first, each page laid out
// by the view onto Qt's printer.
double ShowQtPreview(QPrinter& selected, CQuorvelView& view, int* pages)
{
    const Clock::time_point start = Clock::now();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(selected.resolution());
    printer.setPageLayout(selected.pageLayout());
    QPrintPreviewDialog dialog(&printer);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&view](QPrinter* target) {
        CPrintPreviewRun run(view);
        if (!run.Begin())
            return;
        const CPrinterMetrics metrics = CPrinterHost::Current().GetPrinterMetrics();
        QPainter painter(target);
        CQVDC dc(std::make_unique<CPainterBackend>(painter, metrics.dpiX, metrics.dpiY));
        for (int page = 1; page <= run.GetPageCount(); ++page) {
            if (page > 1)
                target->newPage();
            painter.setWorldTransform(QTransform::fromScale(double(target->resolution()) / metrics.dpiX,
                                                            double(target->resolution()) / metrics.dpiY));
            run.LayOutPage(dc, page);
        }
        painter.end();
        run.End();
    });
    dialog.resize(900, 1200);
    dialog.show();
    auto* widget = dialog.findChild<QPrintPreviewWidget*>();
    while (widget && widget->pageCount() == 0 && SecondsSince(start) < 600)
        QApplication::processEvents();
    if (!widget)
        return -1;
    widget->grab();
    const double shown = SecondsSince(start);
    if (pages)
        *pages = widget->pageCount();
    dialog.reject();
    return shown;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // A measuring child: "--peak open|preview|qtpreview [boards]".
    const bool child = argc > 2 && std::strcmp(argv[1], "--peak") == 0;
    const bool childPreview = child && std::strcmp(argv[2], "preview") == 0;
    const bool childQtPreview = child && std::strcmp(argv[2], "qtpreview") == 0;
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
        if (childPreview && ShowPreview(printHost, view, false).shown < 0)
            return 5;
        if (childQtPreview && ShowQtPreview(*printer.GetQPrinter(), view, nullptr) < 0)
            return 5;
        std::printf("%ld\n", StatusKb("VmHWM"));
        return 0;
    }

    const QString exported = dir.filePath(QStringLiteral("export.pdf"));
    const QString printed = dir.filePath(QStringLiteral("bench.pdf"));
    double bestExport = 1e300;
    double bestPrint = 1e300;
    double bestPreview = 1e300;
    double bestNext = 1e300;
    double bestRepaint = 1e300;
    double bestQtPreview = 1e300;
    int previewPages = 0;
    int qtPreviewPages = 0;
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
        const CPreviewTimes shown = ShowPreview(printHost, view, true);
        if (shown.shown < 0)
            return 5;
        previewPages = shown.pages;
        bestPreview = std::min(bestPreview, shown.shown);
        bestNext = std::min(bestNext, shown.next);
        bestRepaint = std::min(bestRepaint, shown.repaint);

        doc.InvalidateAllLayouts();
        const double qtShown = ShowQtPreview(*printer.GetQPrinter(), view, &qtPreviewPages);
        if (qtShown < 0)
            return 5;
        bestQtPreview = std::min(bestQtPreview, qtShown);
    }
    std::printf("%d boards, %d pages (Qt's preview: %d)\n", boards, previewPages, qtPreviewPages);
    std::printf("%-48s %10s %12s\n", "", "best s", "size bytes");
    std::printf("%-48s %10.3f %12lld\n", "ExportPdf (reference)", bestExport,
                static_cast<long long>(QFileInfo(exported).size()));
    std::printf("%-48s %10.3f %12lld\n", "Print to Qt's PDF output", bestPrint,
                static_cast<long long>(QFileInfo(printed).size()));
    std::printf("%-48s %10.3f\n", "Print Preview to its first page shown", bestPreview);
    std::printf("%-48s %10.4f\n", "  then Next Page to that page shown", bestNext);
    std::printf("%-48s %10.4f\n", "  then the pages in sight painted again", bestRepaint);
    std::printf("%-48s %10.3f\n", "Qt's preview of every page (former way)", bestQtPreview);
    std::printf("ratio print / ExportPdf: %.2f\n", bestPrint / bestExport);
    std::printf("ratio preview / ExportPdf: %.3f\n", bestPreview / bestExport);
    std::printf("ratio Qt's preview / ExportPdf: %.2f\n", bestQtPreview / bestExport);
    std::printf("ratio preview / Qt's preview: %.4f\n", bestPreview / bestQtPreview);

    // Peaks in fresh processes, the order rotating.
    const QString kinds[] = {QStringLiteral("open"), QStringLiteral("preview"), QStringLiteral("qtpreview")};
    std::vector<double> peaks[3];
    for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < 3; ++k) {
            const int kind = (round + k) % 3;
            QProcess process;
            process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process.start(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--peak"), kinds[kind], QString::number(boards)});
            if (!process.waitForFinished(-1) || process.exitCode() != 0)
                return 6;
            peaks[kind].push_back(process.readAllStandardOutput().trimmed().toDouble() / 1024.0);
        }
    }
    for (auto& list : peaks)
        std::sort(list.begin(), list.end());
    const double openMb = peaks[0][1];
    const double previewMb = peaks[1][1];
    const double qtPreviewMb = peaks[2][1];
    std::printf("peak RSS (medians of 3): open document %.1f MB, Print Preview to its first page %.1f MB (%.2fx), "
                "Qt's preview %.1f MB (%.2fx)\n",
                openMb, previewMb, previewMb / openMb, qtPreviewMb, qtPreviewMb / openMb);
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
