// Typing into a commentary in the board view, as a user meets it, over a
// 1,000-board document whose current board holds a 2,000-character Final
// commentary:
//  - a key press to its character painted, the caret at the end of the text
//    (target: median <= 5 ms) and in the middle of it (<= 10 ms);
//  - Enter in a flowing style (9), which repaginates, against paginating
//    the document again after one board changed and against painting the
//    whole window, measured in the same run;
//  - Edit > Paste of 100 KB of text to painted (target: <= 0.5 s).
// Runs on the offscreen platform unless QT_QPA_PLATFORM names another.
// Usage: editing_bench [--boards n] (default 1000)

#include "BenchDesktop.h"
#include "BenchGenerator.h"

#include "app/ViewWidget.h"
#include "document/DocumentHost.h"
#include "document/QuorvelDoc.h"
#include "editing/EditingView.h"
#include "model/MeasuredSizes.h"
#include "model/PBNGame.h"
#include "view/TextLayoutState.h"

#include <QtCore/QMimeData>
#include <QtTest/QTest>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Words in sentences, about `length` characters.
QString Prose(int length)
{
    static const char* const words[] = {"the", "declarer", "ruffed", "a", "heart", "and", "led", "towards",
                                        "dummy's", "queen", "hoping", "for", "split", "trumps", "East"};
    QString text;
    int word = 0;
    while (text.size() < length) {
        text += QLatin1String(words[word % 15]);
        text += (++word % 12 == 0) ? QStringLiteral(". ") : QStringLiteral(" ");
    }
    text.truncate(length);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    const CBenchDesktop desktop("editing_bench");
    int boards = 1000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--boards") == 0)
            boards = std::atoi(argv[i + 1]);
    }
    const QString path = desktop.FilePath(QStringLiteral("editing.pbn"));
    if (!WriteGeneratedDocument(path, boards)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }

    CBenchHost host;
    CQuorvelDoc doc;
    if (!doc.OnOpenDocument(path) || doc.GetGameCount() != boards) {
        std::fprintf(stderr, "cannot open the generated document\n");
        return 1;
    }
    CEditingView view(doc);
    CViewWidget widget(view);
    widget.resize(900, 1000);
    widget.show();
    view.OnInitialUpdate();
    // The host has no views of its own: the view hears of the new current
    // board directly.
    doc.SetCurrentBoard(boards / 2, SCB_NAVIGATE);
    view.OnUpdate(nullptr, 0, 0);
    CPaintWatch watch;
    widget.viewport()->installEventFilter(&watch);
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        widget.viewport()->grab();
    }
    widget.setFocus();
    view.OnSetFocus();

    int section = SECTION_FINAL_COMMENTARY;
    auto place = [&](int anchor, int caret) {
        CTextSelection selection;
        selection.m_nSection = section;
        selection.m_nAnchor = anchor;
        selection.m_nCaret = caret;
        selection.m_nOrigin = anchor;
        view.SelectText(selection, CEditingView::UNHIDE_NONE);
    };
    auto length = [&] {
        CTextLayout* layout = view.GetCommentary(section, -1);
        return layout ? static_cast<int>(layout->m_strText.size()) : -1;
    };
    // The board's other commentaries are emptied, so that the page holds
    // the whole of the long one.
    for (const int other : {SECTION_EVENT_COMMENTARY, SECTION_DIAGRAM_COMMENTARY, SECTION_AUCTION_COMMENTARY}) {
        section = other;
        if (length() > 0) {
            place(0, length());
            view.ApplyTextEdit(CEditingView::EDIT_DELETE, QString(), QStringLiteral("Delete"), 0);
        }
    }
    // The play record is hidden, as View > Show > Play does: the page then
    // holds the whole of the long commentary with the diagram and auction.
    if (doc.m_pCurGame->m_dwFlags & SectionDisplayBit(SECTION_PLAY))
        view.ToggleSection(SectionDisplayBit(SECTION_PLAY));
    section = SECTION_FINAL_COMMENTARY;
    // The Final commentary becomes 2,000 characters of prose.
    place(0, std::max(0, length()));
    view.ApplyTextEdit(CEditingView::EDIT_PASTE, Prose(2000), QStringLiteral("Edit Paste"), 0);
    QApplication::processEvents();
    if (length() < 2000) {
        std::fprintf(stderr, "the commentary was not filled (%d characters)\n", length());
        return 1;
    }

    // One key press to its paint: the characters are drawn at once, so the
    // paint may come inside the key's handling; otherwise wait for it.
    std::int64_t clock = 0;
    view.m_clock = [&clock] { return clock; };
    auto typeKeys = [&](int at, int count) {
        std::vector<double> times;
        for (int i = 0; i < count; ++i) {
            place(at + i, at + i);
            QApplication::processEvents();
            clock += 10;   // each key its own undo step, as after a pause
            const double time = MillisecondsToPaint(watch, [&] { QTest::keyClick(&widget, Qt::Key_X); });
            if (time < 0) {
                std::fprintf(stderr, "a typed key painted nothing (caret at %d,%d of the window)\n",
                             view.GetShownCaretRect().left, view.GetShownCaretRect().top);
                std::exit(1);
            }
            times.push_back(time);
        }
        return Median(times);
    };
    const double atEnd = typeKeys(length(), 40);
    const double inMiddle = typeKeys(length() / 2, 40);

    // Enter in style 9, against paginating again after one board changed.
    doc.m_nLayoutKind = 9;
    view.OnUpdate(nullptr, 0, 0);
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        widget.viewport()->grab();
    }
    std::vector<double> enters, repaginations, repaints;
    for (int i = 0; i < 15; ++i) {
        // Near the start, so that the caret stays on the page as lines are
        // added.
        place(20, 20);
        QApplication::processEvents();
        clock += 10;
        const double enter = MillisecondsToPaint(watch, [&] { QTest::keyClick(&widget, Qt::Key_Return); });
        if (enter < 0) {
            std::fprintf(stderr, "Enter painted nothing (caret at %d,%d of the window)\n",
                         view.GetShownCaretRect().left, view.GetShownCaretRect().top);
            return 1;
        }
        enters.push_back(enter);

        CPBNGame& game = *doc.GetGame(boards / 3);
        QElapsedTimer timer;
        timer.start();
        DropMeasuredSizes(game);
        view.Paginate();
        repaginations.push_back(timer.nsecsElapsed() / 1e6);

        timer.restart();
        widget.viewport()->repaint();
        repaints.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double enter = Median(enters), repagination = Median(repaginations), repaint = Median(repaints);

    // Paste 100 KB through the clipboard, to painted.
    doc.m_nLayoutKind = 1;
    view.OnUpdate(nullptr, 0, 0);
    QApplication::processEvents();
    std::vector<double> pastes;
    const QString big = Prose(100 * 1024);
    for (int i = 0; i < 3; ++i) {
        place(length(), length());
        auto data = std::make_unique<QMimeData>();
        data->setText(big);
        CAppServices::Current().SetClipboardData(std::move(data));
        clock += 10;
        const int before = watch.m_nPaints;
        QElapsedTimer timer;
        timer.start();
        view.OnEditPaste();
        if (!WaitForPaint(watch, before)) {
            std::fprintf(stderr, "the paste painted nothing\n");
            return 1;
        }
        pastes.push_back(timer.nsecsElapsed() / 1e9);
        doc.OnEditUndo();
        QApplication::processEvents();
    }
    const double paste = Median(pastes);
    widget.viewport()->removeEventFilter(&watch);

    std::printf("%d boards, a 2,000-character Final commentary on board %d\n", boards, boards / 2 + 1);
    std::printf("key to painted, caret at the end   now %7.2f ms  target <= 5 ms    %s\n", atEnd, Met(atEnd <= 5));
    std::printf("key to painted, caret in the middle now %7.2f ms  target <= 10 ms   %s\n", inMiddle,
                Met(inMiddle <= 10));
    std::printf("Enter to painted, style 9          now %7.2f ms  against: repagination after one board changed %.2f ms, "
                "the whole window painted %.2f ms (ratio %.2f)\n",
                enter, repagination, repaint, repaint > 0 ? enter / repaint : 0.0);
    std::printf("paste 100 KB to painted            now %7.3f s   target <= 0.5 s   %s\n", paste, Met(paste <= 0.5));
    std::printf("beeps: %d\n", host.beeps);
    return 0;
}
