// The board editor over 10,000 boards, as a user meets it:
//  - F6 (Next) to the next board shown, nothing changed: the editor stores
//    nothing, takes the next board's undo snapshot and shows it. Target:
//    <= 50 ms. Beside it, the snapshot of the whole document that a load
//    would take were it made the same way for every board.
//  - A key typed in the Play edit of a played board to the Auto buttons
//    updated (the contract and score proposals worked out again). Target:
//    <= 2 ms.
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another.
// Usage: boardeditor_bench [--boards n] (default 10000)

#include "BenchGenerator.h"

#include "document/QuorvelDoc.h"
#include "editing/EditBoardDlg.h"
#include "model/TextStore.h"
#include "platform/Reporter.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

struct CStats
{
    double median = 0;
    double worst = 0;
};

CStats Summarise(std::vector<double> values)
{
    CStats stats;
    if (values.empty())
        return stats;
    std::sort(values.begin(), values.end());
    stats.median = values[values.size() / 2];
    stats.worst = values.back();
    return stats;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    int boards = 10000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--boards") == 0)
            boards = std::max(3, std::atoi(argv[i + 1]));
    }
    CQuietReporter reporter;
    const ScopedReporter reporterScope(reporter);

    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("editor.pbn"));
    if (!dir.isValid() || !WriteGeneratedDocument(path, boards)) {
        std::fprintf(stderr, "cannot write the document\n");
        return 1;
    }
    CQuorvelDoc doc;
    if (!doc.OnOpenDocument(path) || doc.GetGameCount() != boards) {
        std::fprintf(stderr, "cannot open the document\n");
        return 1;
    }
    doc.SetCurrentBoard(boards / 2, SCB_SELECT);

    // The snapshots a load could take.
    std::vector<double> whole, board;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        CTextStore documentStore;
        doc.MakeSnapshot(documentStore, QStringLiteral("Board Edit"), CQuorvelDoc::SNAP_DOCUMENT, doc.m_nCurGame);
        whole.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        CTextStore boardStore;
        doc.MakeSnapshot(boardStore, QStringLiteral("Board Edit"), CQuorvelDoc::SNAP_BOARD, doc.m_nCurGame);
        board.push_back(timer.nsecsElapsed() / 1e6);
    }

    // F6 through the boards.
    CEditBoardDlg editor(doc, false, nullptr);
    editor.show();
    editor.activateWindow();
    QApplication::setActiveWindow(&editor);
    (void)QTest::qWaitForWindowActive(&editor);
    QCoreApplication::processEvents();
    std::vector<double> moves;
    for (int step = 0; step < 200 && doc.m_nCurGame < boards - 1; ++step) {
        const int before = doc.m_nCurGame;
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(&editor, Qt::Key_F6);
        moves.push_back(timer.nsecsElapsed() / 1e6);
        if (doc.m_nCurGame != before + 1 || editor.GetGame() != doc.m_pCurGame) {
            std::fprintf(stderr, "F6 did not show the next board\n");
            return 1;
        }
    }

    // Keys in the Play edit of a played board.
    auto* play = editor.findChild<QPlainTextEdit*>(QString::number(CEditBoardDlg::IDC_PLAY));
    auto* autoScore = editor.findChild<QPushButton*>(QString::number(CEditBoardDlg::IDC_AUTO_SCORE));
    if (!play || !autoScore || play->toPlainText().isEmpty()) {
        std::fprintf(stderr, "no played board\n");
        return 1;
    }
    play->setFocus();
    play->moveCursor(QTextCursor::End);
    std::vector<double> keys;
    for (int step = 0; step < 400; ++step) {
        QElapsedTimer timer;
        timer.start();
        QTest::keyClick(play, step % 2 ? Qt::Key_Backspace : Qt::Key_Space);
        keys.push_back(timer.nsecsElapsed() / 1e6);
    }
    editor.reject();

    const CStats w = Summarise(whole), b = Summarise(board), m = Summarise(moves), k = Summarise(keys);
    std::printf("boards: %d\n", boards);
    std::printf("snapshot of the whole document: median %.2f ms, worst %.2f ms\n", w.median, w.worst);
    std::printf("snapshot of the header and one board: median %.3f ms, worst %.3f ms\n", b.median, b.worst);
    std::printf("F6 to the next board shown (%zu moves): median %.2f ms, worst %.2f ms (target <= 50 ms)\n",
                moves.size(), m.median, m.worst);
    std::printf("key in Play to the Auto buttons updated (%zu keys): median %.3f ms, worst %.3f ms (target <= 2 ms)\n",
                keys.size(), k.median, k.worst);
    return m.median <= 50 && k.median <= 2 ? 0 : 2;
}
