// The page dialogs as a user meets them, in the running program:
//  - File > Page Layout open over 100 and 1,000 boards: a digit typed into
//    Left to the page repainted with the new margin, against one repaint of
//    the same page. Target at 100 boards: <= 0.1 s.
//  - Tools > Generate Random Boards, 20,000 boards with Show each board: the
//    time of the first 1,000 boards against the last 1,000. Target: the
//    last no slower than twice the first (nothing grows with the document).
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another.
// Usage: pagedialogs_bench [--boards n] (random boards; default 20000)

#include "BenchDesktop.h"
#include "BenchGenerator.h"

#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/QuorvelApp.h"
#include "app/ViewWidget.h"
#include "app/dialogs/PageLayoutDialog.h"
#include "app/dialogs/RandomBoardsDialog.h"
#include "document/QuorvelDoc.h"
#include "engines/ChildProcess.h"
#include "widgets/DialogRunner.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

bool StartProgram(CQuorvelApp& app, const CBenchDesktop& desktop, int boards)
{
    const QString path = desktop.FilePath(QStringLiteral("bench-%1.pbn").arg(boards));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(GenerateDocument(boards, 20261214));
    file.close();
    app.m_dwAppFlags = AF_NO_UI;
    app.SetWindowed(true);
    app.SetArguments({path});
    return app.InitInstance();
}

// A digit typed in Left to the repainted page.
bool MarginDigit(const CBenchDesktop& desktop, int boards)
{
    CQuorvelApp app;
    if (!StartProgram(app, desktop, boards))
        return false;
    CPaintWatch watch;
    QWidget* viewport = app.GetViewWidget()->viewport();
    viewport->installEventFilter(&watch);
    if (!WaitForPaint(watch, 0))
        return false;
    CQuorvelDoc& doc = *app.GetDocument();
    // Gone before the main window that is its parent.
    auto dialog = std::make_unique<CPageLayoutDialog>(doc, doc.SavePageLayoutState(), app.GetMainWindow());
    dialog->show();
    QLineEdit& left = dialog->Field(CPageLayoutDialog::IDC_LEFT);
    std::vector<double> digits, repaints;
    for (int step = 0; step < 20; ++step) {
        left.setText(QStringLiteral("0."));
        QCoreApplication::processEvents();
        const int before = watch.m_nPaints;
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(&left, step % 2 ? Qt::Key_7 : Qt::Key_8);
        if (!WaitForPaint(watch, before))
            return false;
        digits.push_back(timer.nsecsElapsed() / 1e6);

        const int again = watch.m_nPaints;
        timer.restart();
        viewport->update();
        if (!WaitForPaint(watch, again))
            return false;
        repaints.push_back(timer.nsecsElapsed() / 1e6);
    }
    viewport->removeEventFilter(&watch);
    dialog.reset();
    const double digit = Median(digits);
    std::printf("%-8d %16.2f %14.2f %10s\n", boards, digit, Median(repaints),
                boards > 100 ? "-" : (digit <= 100 ? "met" : "MISSED"));
    std::fflush(stdout);
    app.ExitInstance();
    return true;
}

// Random boards shown one by one: each board's time from the dealer's pump.
bool RandomBoards(const CBenchDesktop& desktop, int count)
{
    CQuorvelApp app;
    if (!StartProgram(app, desktop, 4))
        return false;
    std::vector<double> stamps;
    QElapsedTimer clock;
    clock.start();
    CChildProcess::SetPumpHook([&] {
        stamps.push_back(clock.nsecsElapsed() / 1e9);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return true;
    });
    const ScopedDialogHook hook({}, [count](QWidget& window) {
        auto* dialog = dynamic_cast<CRandomBoardsWindow*>(&window);
        if (!dialog)
            return 2;
        dialog->show();
        dialog->NumBoardsEdit().setText(QString::number(count));
        dialog->findChild<QCheckBox*>(QString::number(CRandomBoardsWindow::IDC_SHOW_EACH_BOARD))->setChecked(true);
        dialog->findChild<QCheckBox*>(QString::number(CRandomBoardsWindow::IDC_GENERATE_DDA))->setChecked(false);
        dialog->OnGenerate();
        return dialog->GetResult();
    });
    auto* frame = static_cast<CMainFrame*>(app.GetMainWindow());
    frame->Commands().UpdateAction(33017);
    frame->Commands().Execute(33017, ECommandSource::Menu);
    CChildProcess::SetPumpHook({});
    stamps.push_back(clock.nsecsElapsed() / 1e9);
    const int made = app.GetDocument()->GetGameCount() - 4;
    if (made != count || stamps.size() < 2001) {
        std::fprintf(stderr, "%d boards made of %d\n", made, count);
        return false;
    }
    const std::size_t n = stamps.size() - 1;
    const double first = stamps[1000] - stamps[0];
    const double last = stamps[n] - stamps[n - 1000];
    std::printf("%-8d %14.2f s %14.3f s %14.3f s %8.2f %10s\n", count, stamps[n] - stamps[0], first, last, last / first,
                last <= 2 * first ? "met" : "MISSED");
    app.ExitInstance();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const CBenchDesktop desktop("pagedialogs_bench");
    int count = 20000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--boards")
            count = std::max(2000, std::atoi(argv[i + 1]));
    }
    std::printf("Page Layout: a digit typed in Left to the repainted page\n");
    std::printf("%-8s %16s %14s %10s\n", "boards", "digit-paint ms", "repaint ms", "<= 100 ms");
    for (int boards : {100, 1000}) {
        if (!MarginDigit(desktop, boards)) {
            std::fprintf(stderr, "the margin was never painted\n");
            return 1;
        }
    }
    std::printf("\nGenerate Random Boards, Show each board\n");
    std::printf("%-8s %16s %16s %16s %8s %10s\n", "boards", "total", "first 1,000", "last 1,000", "ratio", "<= 2x");
    return RandomBoards(desktop, count) ? 0 : 1;
}
