// Printing a generated document through Qt's printer, in the same run as
// the PDF export of the same document:
// - Print Preview: from the command to its first page shown (Qt's preview
//   lays out and paints every page before it shows one);
// - a print to Qt's PDF file output (QPrinter and QPainter over the same
//   layout) against ExportPdf, the program's own PDF writer.
// Reports the best of several runs of each and the ratios.
// Usage: print_bench [boards] [runs] (default 1000 3).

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
#include <QtCore/QTemporaryDir>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrintPreviewWidget>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int boards = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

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
        double shown = -1;
        start = Clock::now();
        {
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
                previewPages = widget->pageCount();
                preview->reject();
                return preview->result();
            });
            printHost.ShowPrintPreview(view);
        }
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
    return 0;
}
