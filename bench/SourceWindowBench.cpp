// The source windows over a large document, as a user meets them: View >
// Source opened from the menu until its text is shown, and a change (Board >
// Rotate) while View New PBN shows, which writes the whole document anew
// into the window, against the same change with the window hidden, in the
// same run. Medians of wall-clock and processor time.
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another.
// Usage: sourcewindow_bench [boards...] (default 10000).

#include "BenchDesktop.h"
#include "BenchGenerator.h"

#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/QuorvelApp.h"
#include "app/dialogs/SourceDialog.h"
#include "document/QuorvelDoc.h"
#include "widgets/TextLineView.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Runs a command as from the menu and the events it leaves (the window's
// paint among them); seconds of wall clock and processor.
std::pair<double, double> Timed(CMainFrame& frame, int command)
{
    QElapsedTimer timer;
    timer.start();
    const double cpu = ProcessCpuSeconds();
    frame.Commands().Execute(command, ECommandSource::Menu);
    QCoreApplication::processEvents();
    return {timer.nsecsElapsed() / 1e9, ProcessCpuSeconds() - cpu};
}

} // namespace

int main(int argc, char** argv)
{
    const CBenchDesktop desktop("sourcewindow_bench");

    const std::vector<int> sizes = BoardCounts(argc, argv, {10000});

    std::printf("%-8s %12s %12s %14s %14s %14s %12s\n", "boards", "source s", "source cpu", "change+new s",
                "change cpu s", "change alone s", "ratio");
    for (int boards : sizes) {
        const QString path = desktop.FilePath(QStringLiteral("bench-%1.pbn").arg(boards));
        if (!WriteGeneratedDocument(path, boards))
            return 1;
        std::vector<double> sources, sourceCpus, changes, changeCpus, alones;
        for (int run = 0; run < 5; ++run) {
            CQuorvelApp app;
            app.m_dwAppFlags = AF_NO_UI;
            app.SetWindowed(true);
            app.SetArguments({path});
            if (!app.InitInstance()) {
                std::fprintf(stderr, "the program did not start\n");
                return 1;
            }
            QCoreApplication::processEvents();
            auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWindow());
            if (!frame)
                return 1;

            const auto [source, sourceCpu] = Timed(*frame, ID_VIEW_SOURCE);
            const CSourceDialog* window = SourceWindows::Window(CSourceDialog::MODE_SOURCE);
            if (!window || !window->isVisible() || window->GetBoardCount() != boards) {
                std::fprintf(stderr, "View Source did not show the %d boards\n", boards);
                return 1;
            }
            sources.push_back(source);
            sourceCpus.push_back(sourceCpu);
            SourceWindows::HideAll();

            // The reference: the same change with no source window shown.
            alones.push_back(Timed(*frame, CQuorvelDoc::ID_BOARD_ROTATE).first);

            Timed(*frame, ID_VIEW_NEW_PBN);
            const CSourceDialog* newPbn = SourceWindows::Window(CSourceDialog::MODE_NEW_PBN);
            if (!newPbn || !newPbn->isVisible()) {
                std::fprintf(stderr, "View New PBN did not show\n");
                return 1;
            }
            const QString before = newPbn->Edit().Text();
            const auto [change, changeCpu] = Timed(*frame, CQuorvelDoc::ID_BOARD_ROTATE);
            if (newPbn->Edit().Text() == before) {
                std::fprintf(stderr, "the change did not reach View New PBN\n");
                return 1;
            }
            changes.push_back(change);
            changeCpus.push_back(changeCpu);
            app.ExitInstance();
        }
        const double change = Median(changes), alone = Median(alones);
        std::printf("%-8d %12.3f %12.3f %14.3f %14.3f %14.3f %12.1f\n", boards, Median(sources), Median(sourceCpus),
                    change, Median(changeCpus), alone, alone > 0 ? change / alone : 0.0);
    }
    return 0;
}
