// Typing in the main window while the session-recovery copy is saved: a
// generated document of 10,000 boards, the caret in a commentary, a key
// every 60 ms for a stretch long enough for several saves (the copy is
// written a few seconds after a change). Each key is timed from the moment
// it was due to the view's paint after it, so that a key that waits behind
// a save counts the wait. The slowest key against the median key, with the
// saves that finished meanwhile. Then the user interface thread's time for a
// save after a key, against formatting the whole document, and whether the
// copy on the disk is the whole document written at once.
// Target: no key slower than 0.1 s.
// Runs under the X server DISPLAY names, else under an Xvfb of its own.
// Usage: recovery_typing_bench [--boards n] [--seconds s]

#include "BenchDesktop.h"
#include "BenchMainWindow.h"

#include "app/QuorvelApp.h"
#include "app/ViewWidget.h"
#include "document/PBNWriter.h"
#include "document/QuorvelDoc.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtTest/QTest>

#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    // Each line as it is printed, also when the run ends abnormally.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const CBenchDesktop desktop("recovery_typing_bench", CBenchDesktop::X11);
    const CBenchOptions options(argc, argv);
    const int boards = std::max(1, int(options.Number("boards", 10000)));
    const double seconds = std::max(1.0, options.Number("seconds", 16));
    CQuorvelApp app;
    CPaintWatch watch;
    if (!StartMainWindowOnGenerated(app, desktop, QStringLiteral("typing-%1.pbn").arg(boards), boards, 20261215,
                                    watch))
        return 1;
    // A session of its own with the recovery copy (a start without a user
    // interface claims none).
    app.m_nRecoverySave = 5000;
    app.InitRecoveryFile();
    if (app.m_strRecoveryFile.isEmpty()) {
        std::fprintf(stderr, "no recovery file\n");
        return 1;
    }
    if (!ClickIntoCommentary(app)) {
        std::fprintf(stderr, "no click gave a caret\n");
        return 1;
    }
    QWidget* widget = app.GetViewWidget();

    const QFileInfo copy(app.m_strRecoveryFile);
    auto stamp = [&] {
        QFileInfo info(app.m_strRecoveryFile);
        return info.exists() ? info.lastModified().toMSecsSinceEpoch() * 1000 + info.size() % 1000 : 0;
    };
    qint64 lastStamp = stamp();
    int saves = 0;
    std::vector<double> keys;
    QElapsedTimer clock;
    clock.start();
    const qint64 interval = 60;
    for (qint64 due = 0; due < qint64(seconds * 1000); due += interval) {
        // Events, the program's timers included, until the key is due.
        while (clock.elapsed() < due)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 dueNs = due * 1000000;
        const int before = watch.m_nPaints;
        QTest::keyClick(widget, Qt::Key(Qt::Key_A + int(keys.size() % 26)), Qt::NoModifier);
        if (!WaitForPaint(watch, before)) {
            std::fprintf(stderr, "a key painted nothing\n");
            return 1;
        }
        keys.push_back(double(clock.nsecsElapsed() - dueNs) / 1e9);
        if (const qint64 now = stamp(); now != lastStamp) {
            lastStamp = now;
            ++saves;
        }
    }
    // The last save, for the count.
    QTest::qWait(6000);
    if (stamp() != lastStamp)
        ++saves;
    const double slowest = *std::max_element(keys.begin(), keys.end());
    const double median = Median(keys);
    int late = 0;
    for (double key : keys)
        late += key > 0.1;
    std::printf("%d boards, %zu keys over %.0f s, %d recovery saves (copy %.1f MB)\n", boards, keys.size(), seconds,
                saves, double(QFileInfo(app.m_strRecoveryFile).size()) / 1e6);
    std::printf("key to paint: median %.1f ms, slowest %.1f ms, slowest/median %.1f, keys over 100 ms: %d (%s)\n",
                median * 1e3, slowest * 1e3, median > 0 ? slowest / median : 0.0, late,
                slowest <= 0.1 ? "target met" : "target missed");

    // The user interface thread's part of a save after one key: the save
    // itself, against formatting the whole document as a save once did. The
    // copy then equals the whole document written at once.
    std::vector<double> saveTimes;
    std::vector<double> fullTimes;
    CQuorvelDoc* doc = app.GetDocument();
    for (int i = 0; i < 5; ++i) {
        const int before = watch.m_nPaints;
        QTest::keyClick(widget, Qt::Key_Z, Qt::NoModifier);
        WaitForPaint(watch, before);
        QElapsedTimer save;
        save.start();
        app.SaveRecoveryFile(false);
        saveTimes.push_back(double(save.nsecsElapsed()) / 1e9);
        app.m_recovery.WaitForWrites();
    }
    const int formatted = app.m_recovery.Texts().Formatted();
    // A forced save holds every change made; both are dated alike.
    struct CFixedClock : CWriterClock {
        QDateTime m_time = QDateTime::currentDateTime();
        QDateTime Now() const override { return m_time; }
    } fixed;
    const ScopedWriterClock dated(fixed);
    app.SaveRecoveryFile(true);
    QByteArray full;
    for (int i = 0; i < 3; ++i) {
        CRecoveryState state;
        doc->GetRecoveryState(state);
        const QString line = state.Format();
        QElapsedTimer whole;
        whole.start();
        CTextStore store;
        store.SetPurposeFlags(STORE_PURPOSE_RECOVERY);
        doc->WriteDocumentSafe(store, &line);
        full = store.GetBuffer();
        fullTimes.push_back(double(whole.nsecsElapsed()) / 1e9);
    }
    QFile written(app.m_strRecoveryFile);
    const bool same = written.open(QIODevice::ReadOnly) && written.readAll() == full;
    std::printf("user interface thread per save: median %.1f ms, slowest %.1f ms, %d boards formatted; "
                "the whole document formatted: median %.1f ms; copy equals the whole document written: %s\n",
                Median(saveTimes) * 1e3, *std::max_element(saveTimes.begin(), saveTimes.end()) * 1e3,
                formatted, Median(fullTimes) * 1e3, same ? "yes" : "NO");
    app.GetViewWidget()->viewport()->removeEventFilter(&watch);
    app.ExitInstance();
    return same ? 0 : 1;
}
