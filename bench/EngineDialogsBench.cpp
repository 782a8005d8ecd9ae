// The engine dialogs as a user meets them, in the running program:
//  - Board > Double Dummy on each of the oracle's 100 deals: from the command
//    to the grid painted with the solver's table, against CalcDDtable of the
//    same deal through the same solver. Target: the median within the bare
//    call's median + 30 ms.
//  - Board > Score Table (F2) over a board of 1,000 rows: F2 to the list
//    painted, against a plain QTreeView over the same cells shown and
//    painted (target: <= 0.3 s); a key typed into a row to the row
//    repainted, against one repaint of the list (target: <= 16 ms).
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another.

#include "BenchDesktop.h"
#include "BenchGenerator.h"
#include "ScoreTableDocument.h"

#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/QuorvelApp.h"
#include "app/dialogs/DDAAnalysisDialog.h"
#include "app/dialogs/ScoreTableDialog.h"
#include "document/QuorvelDoc.h"
#include "engines/DDADialog.h"
#include "engines/DDASession.h"
#include "engines/DdsBackend.h"
#include "model/DDA.h"
#include "widgets/DialogRunner.h"
#include "widgets/QVStatic.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtGui/QStandardItemModel>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool StartProgram(CQuorvelApp& app, const QString& path)
{
    app.m_dwAppFlags = AF_NO_UI;
    app.SetWindowed(true);
    app.SetArguments({path});
    if (!app.InitInstance())
        return false;
    // The engine windows show where the program has a user interface.
    app.m_dwAppFlags &= ~AF_NO_UI;
    return true;
}

// The solver's table of a deal, and the time of the call in ms.
bool SolverTable(const QString& dealText, CDDA& table, double& ms)
{
    DdsBackend* solver = DdsBackend::Ready();
    unsigned masks[4][4];
    if (!solver || !ConvertDeal(dealText, masks))
        return false;
    ddTableDeal deal;
    std::memcpy(deal.cards, masks, sizeof masks);
    ddTableResults result{};
    QElapsedTimer timer;
    timer.start();
    const int status = solver->CalcDDtable(deal, &result);
    ms = timer.nsecsElapsed() / 1e6;
    for (int strain = 0; strain < 5; ++strain)
        for (int seat = 0; seat < 4; ++seat)
            table.SetTricks(seat, strain, result.resTable[strain][seat]);
    return status == 1;
}

// Watches every paint of the program: the first finished paint of a Double
// Dummy Analysis grid showing the expected lines stops the clock, and the
// dialog is then cancelled.
class CGridPaintWatch : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || m_bInside || m_ms >= 0)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* dialog = widget ? dynamic_cast<CDDAAnalysisDialog*>(widget->window()) : nullptr;
        if (!dialog || widget != static_cast<QWidget*>(dialog->Grid()) || dialog->GridLines() != m_strExpected)
            return false;
        m_bInside = true;
        QCoreApplication::sendEvent(watched, event);
        m_bInside = false;
        m_ms = m_timer.nsecsElapsed() / 1e6;
        QTimer::singleShot(0, dialog, [dialog] { dialog->Button(CDDADialog::ID_CANCEL)->click(); });
        return true;
    }

    QString m_strExpected;
    QElapsedTimer m_timer;
    double m_ms = -1;
    bool m_bInside = false;
};

bool DoubleDummy(const CBenchDesktop& desktop)
{
    const std::vector<CBenchDeal> deals = ReadList100Deals();
    const QString path = desktop.FilePath(QStringLiteral("list100.pbn"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(DealsDocumentText(deals).toLatin1());
    file.close();
    // The program's solver, as its start installs it.
    const ScopedDdsBackend solver(&LibDdsBackend::Instance());
    CQuorvelApp app;
    if (!StartProgram(app, path))
        return false;
    auto* frame = static_cast<CMainFrame*>(app.GetMainWindow());
    CQuorvelDoc& doc = *app.GetDocument();
    // The expected grids first; the timed passes follow each other deal by
    // deal apart, so that no deal meets a solver that has just seen it.
    std::vector<QString> grids;
    double unused = 0;
    for (const CBenchDeal& deal : deals) {
        CDDA table;
        if (!SolverTable(deal.deal, table, unused))
            return false;
        QString grid = CDDADialog::GridText(table).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        grid.chop(1);
        grids.push_back(grid);
    }
    std::vector<double> command;
    for (std::size_t i = 0; i < deals.size(); ++i) {
        doc.SetCurrentBoard(int(i), SCB_SELECT);
        QCoreApplication::processEvents();
        CGridPaintWatch watch;
        watch.m_strExpected = grids[i];
        qApp->installEventFilter(&watch);
        watch.m_timer.start();
        frame->Commands().UpdateAction(CQuorvelDoc::ID_BOARD_DOUBLE_DUMMY);
        frame->Commands().Execute(CQuorvelDoc::ID_BOARD_DOUBLE_DUMMY, ECommandSource::Menu);
        qApp->removeEventFilter(&watch);
        if (watch.m_ms < 0) {
            std::fprintf(stderr, "deal %zu: the grid was never painted with the solver's table\n", i + 1);
            return false;
        }
        command.push_back(watch.m_ms);
    }
    std::vector<double> bare;
    for (const CBenchDeal& deal : deals) {
        CDDA table;
        double ms = 0;
        if (!SolverTable(deal.deal, table, ms))
            return false;
        bare.push_back(ms);
    }
    const double commandMs = Median(command);
    const double bareMs = Median(bare);
    std::printf("%-6zu %16.2f %14.2f %10.2f %10.2f %10s\n", deals.size(), commandMs, bareMs, commandMs - bareMs,
                commandMs / bareMs, commandMs <= bareMs + 30 ? "met" : "MISSED");
    std::fflush(stdout);
    app.ExitInstance();
    return true;
}

// The editor over a board of 1,000 rows: F2 to the list painted, and keys
// typed into a row to the row repainted; the references are measured in
// the same run.
bool ScoreTableEditor(const CBenchDesktop& desktop)
{
    constexpr int kRows = 1000;
    const QString path = desktop.FilePath(QStringLiteral("scores.pbn"));
    if (!WriteScoreTableDocument(path, 1, 4, 1, kRows))
        return false;
    CQuorvelApp app;
    if (!StartProgram(app, path))
        return false;
    auto* frame = static_cast<CMainFrame*>(app.GetMainWindow());
    frame->show();
    frame->activateWindow();
    QCoreApplication::processEvents();

    double openMs = -1;
    std::vector<double> keys, repaints;
    std::vector<QStringList> cells;
    QStringList headers;
    QElapsedTimer clock;
    bool ok = false;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        auto* window = dynamic_cast<CScoreTableWindow*>(&dialog);
        if (!window)
            return int(QDialog::Rejected);
        QWidget* viewport = window->List()->viewport();
        CPaintWatch watch;
        viewport->installEventFilter(&watch);
        window->show();
        if (!WaitForPaint(watch, 0))
            return int(QDialog::Rejected);
        openMs = clock.nsecsElapsed() / 1e6;
        const QAbstractItemModel& model = window->Model();
        for (int c = 0; c < model.columnCount(); ++c)
            headers.append(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        for (int r = 0; r < model.rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < model.columnCount(); ++c)
                row.append(model.index(r, c).data().toString());
            cells.push_back(row);
        }
        // A row in the middle of the list, in view.
        window->SelectRow(kRows / 2);
        QCoreApplication::processEvents();
        for (int step = 0; step < 20; ++step) {
            int before = watch.m_nPaints;
            QElapsedTimer timer;
            timer.start();
            QTest::keyClick(window->List(), step % 2 ? Qt::Key_3 : Qt::Key_4);
            if (!WaitForPaint(watch, before))
                return int(QDialog::Rejected);
            keys.push_back(timer.nsecsElapsed() / 1e6);
            before = watch.m_nPaints;
            timer.restart();
            viewport->update();
            if (!WaitForPaint(watch, before))
                return int(QDialog::Rejected);
            repaints.push_back(timer.nsecsElapsed() / 1e6);
        }
        viewport->removeEventFilter(&watch);
        ok = true;
        return int(QDialog::Rejected);
    });
    clock.start();
    QTest::keyClick(frame, Qt::Key_F2);
    if (!ok || int(cells.size()) != kRows) {
        std::fprintf(stderr, "the score table editor did not show %d rows\n", kRows);
        return false;
    }

    // The reference: the same cells in a plain list, shown and painted.
    QElapsedTimer timer;
    timer.start();
    QStandardItemModel plain(int(cells.size()), int(headers.size()));
    plain.setHorizontalHeaderLabels(headers);
    for (int r = 0; r < int(cells.size()); ++r)
        for (int c = 0; c < int(headers.size()); ++c)
            plain.setItem(r, c, new QStandardItem(cells[std::size_t(r)].value(c)));
    QTreeView view;
    view.setRootIsDecorated(false);
    view.setModel(&plain);
    CPaintWatch watch;
    view.viewport()->installEventFilter(&watch);
    view.resize(900, 600);
    view.show();
    if (!WaitForPaint(watch, 0))
        return false;
    const double plainMs = timer.nsecsElapsed() / 1e6;
    view.viewport()->removeEventFilter(&watch);

    const double keyMs = Median(keys);
    const double repaintMs = Median(repaints);
    std::printf("%-16s %12.1f %14.1f %8.2f %10s\n", "open (F2)", openMs, plainMs, openMs / plainMs,
                openMs <= 300 ? "met" : "MISSED");
    std::printf("%-16s %12.2f %14.2f %8.2f %10s\n", "key to row", keyMs, repaintMs, keyMs / repaintMs,
                keyMs <= 16 ? "met" : "MISSED");
    std::fflush(stdout);
    app.ExitInstance();
    return true;
}

} // namespace

int main()
{
    const CBenchDesktop desktop("enginedialogs_bench");
    std::printf("Board > Double Dummy to the painted grid against CalcDDtable (medians over list100)\n");
    std::printf("%-6s %16s %14s %10s %10s %10s\n", "deals", "command ms", "bare ms", "extra ms", "ratio", "<= +30 ms");
    if (!DoubleDummy(desktop))
        return 1;
    std::printf("\nScore Table editor, 1,000 rows (reference: a plain QTreeView / one repaint)\n");
    std::printf("%-16s %12s %14s %8s %10s\n", "step", "ms", "reference ms", "ratio", "target");
    return ScoreTableEditor(desktop) ? 0 : 1;
}
