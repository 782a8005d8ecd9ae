// Spelling in the windowed start, offscreen: the loader builds the checker
// from the archive beside the program, the view marks the misspelled words
// of the page, the background queue checks a layout word by word in idle
// time, and an undo step's words reach the user's list.

#include "AppTestSupport.h"

#include "app/CommandTable.h"
#include "app/ViewWidget.h"
#include "editing/EditingView.h"
#include "editing/SpellingDialog.h"
#include "widgets/DialogRunner.h"
#include "document/AppServices.h"
#include "document/QuorvelDoc.h"
#include "editing/SpellCheck.h"
#include "model/PBNGame.h"
#include "view/QuorvelView.h"
#include "view/SpellQueue.h"
#include "view/TextLayoutState.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

class SpellingWindow : public CAppTest
{
protected:
    void SetUp() override
    {
        CAppTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("spell.pbn"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("% PBN 2.1\r\n[Event \"Club\"]\r\n[Board \"1\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n"
                  "[Deal \"N:AKQ.JT9.876.5432 JT9.876.5432.AKQ 876.5432.AKQ.JT9 5432.AKQ.JT9.876\"]\r\n"
                  "{Thsi hand is a good exampel with AKQx in spades.}\r\n");
        out.close();
        QFile::remove(QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                          .filePath(QStringLiteral("QVWordList.txt")));
        app.SetWindowed(true);
        app.SetArguments({file});
    }
    void TearDown() override
    {
        app.ExitInstance();
        CAppTest::TearDown();
    }

    // The layout that holds the commentary, laid out and shown.
    CTextLayout* CommentaryLayout()
    {
        std::vector<CTextLayout*> layouts;
        app.GetDocument()->GetGame(0)->GetTextLayouts(layouts, false);
        for (CTextLayout* layout : layouts) {
            if (layout->m_strText.contains(QStringLiteral("Thsi")))
                return layout;
        }
        return nullptr;
    }

    // Whether each word of the layout is marked misspelled, by its text.
    static QMap<QString, bool> Marks(CTextLayout& layout)
    {
        QMap<QString, bool> marks;
        const CTextLayoutState& state = CTextLayoutState::Of(layout);
        QString word;
        bool marked = false;
        for (const CTextLayoutState::CChar& c : state.m_chars) {
            if (QChar(c.m_ch).isLetterOrNumber()) {
                word += QChar(c.m_ch);
                marked = marked || (c.m_nFlags & CTextLayoutState::CF_MISSPELLED);
            } else if (!word.isEmpty()) {
                marks[word] = marked;
                word.clear();
                marked = false;
            }
        }
        return marks;
    }

    // Runs the main loop until the loader's end has handed the checker over
    // (the start does not wait for it).
    CSpellCheck* WaitForChecker()
    {
        QDeadlineTimer deadline(20000);
        while (!app.GetSpellCheck() && !deadline.hasExpired()) {
            QEventLoop loop;
            QTimer::singleShot(20, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return app.GetSpellCheck();
    }

    // Runs the main loop until the background queue is empty.
    void WaitForQueue()
    {
        QDeadlineTimer deadline(5000);
        while (!app.GetSpellQueue().IsEmpty() && !deadline.hasExpired()) {
            // The main loop's way: idle work runs when the loop would block.
            QEventLoop loop;
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }

    QImage Shown()
    {
        CViewWidget* widget = app.GetViewWidget();
        widget->viewport()->update();
        QApplication::processEvents();
        return widget->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // The red pixels of the view: the suits' and the misspelling marks'.
    static int RedPixels(const QImage& image)
    {
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                red += qRed(p) > 180 && qGreen(p) < 100 && qBlue(p) < 100;
            }
        return red;
    }

    QTemporaryDir dir;
    QString file;
};

} // namespace

TEST_F(SpellingWindow, TheLoaderBuildsTheCheckerAndThePageIsMarked)
{
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.GetMainWindow()));
    CSpellCheck* checker = WaitForChecker();
    ASSERT_NE(checker, nullptr);
    EXPECT_TRUE(checker->GetErrorMessage().isEmpty()) << checker->GetErrorMessage().toStdString();
    EXPECT_EQ(checker->GetWordCount(), 106266);
    EXPECT_TRUE(sink.MessageTexts().isEmpty()) << sink.MessageTexts().join(u'\n').toStdString();
    EXPECT_TRUE(app.m_spellHooks.exists && app.m_spellHooks.exists());

    // The page was laid out while the dictionary loaded: its texts wait in
    // the background queue and are marked in idle time.
    WaitForQueue();
    EXPECT_TRUE(app.GetSpellQueue().IsEmpty());
    const QImage marked = Shown();
    CTextLayout* layout = CommentaryLayout();
    ASSERT_NE(layout, nullptr);
    const QMap<QString, bool> marks = Marks(*layout);
    EXPECT_TRUE(marks.value(QStringLiteral("Thsi")));
    EXPECT_TRUE(marks.value(QStringLiteral("exampel")));
    EXPECT_FALSE(marks.value(QStringLiteral("hand"), true));
    EXPECT_FALSE(marks.value(QStringLiteral("AKQx"), true));

    // Without the marks the view shows fewer red pixels: the zigzags were
    // drawn under the words.
    CTextLayoutState& state = CTextLayoutState::Of(*layout);
    CTextSelection all;
    all.m_nCaret = static_cast<int>(state.m_chars.size()) - 1;
    state.MarkMisspelled(all, false);
    const QImage clean = Shown();
    EXPECT_GT(RedPixels(marked), RedPixels(clean) + 20);

    // Queued, the layout is checked again a word per idle pass.
    app.GetSpellQueue().Add(*layout);
    app.GetSpellQueue().Add(*layout);
    int passes = 0;
    while (app.OnIdle(0) && passes < 1000)
        ++passes;
    EXPECT_GE(passes, 9);
    EXPECT_TRUE(app.GetSpellQueue().IsEmpty());
    EXPECT_EQ(Marks(*layout), marks);

    // The exit step takes the checker and the queue away.
    app.m_exitHooks[CQuorvelApp::EXIT_SPELL_CHECK]();
    EXPECT_EQ(app.GetSpellCheck(), nullptr);
    EXPECT_EQ(CSpellQueue::Current(), nullptr);
    EXPECT_FALSE(app.OnIdle(0));
}

// The window paints without waiting for the dictionary: held on its loader,
// the start ends, the page shows unmarked and nothing is checked; once the
// loader ends, the queued texts are checked and the misspellings marked.
TEST_F(SpellingWindow, TheFirstPaintDoesNotWaitForTheDictionary)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    app.m_beforeSpellLoad = [released] { released.wait_for(std::chrono::seconds(30)); };
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.GetMainWindow()));
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_EQ(app.GetSpellCheck(), nullptr);
    EXPECT_FALSE(app.m_spellHooks.exists());

    // Painted, idle passes run: nothing is marked, the texts wait.
    QImage before = Shown();
    EXPECT_FALSE(before.isNull());
    for (int pass = 0; pass < 5; ++pass) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    CTextLayout* layout = CommentaryLayout();
    ASSERT_NE(layout, nullptr);
    EXPECT_FALSE(Marks(*layout).value(QStringLiteral("Thsi"), true));
    EXPECT_FALSE(app.GetSpellQueue().IsEmpty());
    EXPECT_FALSE(app.OnIdle(0));

    release.set_value();
    ASSERT_NE(WaitForChecker(), nullptr);
    WaitForQueue();
    EXPECT_TRUE(app.GetSpellQueue().IsEmpty());
    EXPECT_TRUE(Marks(*layout).value(QStringLiteral("Thsi")));
    EXPECT_FALSE(Marks(*layout).value(QStringLiteral("hand"), true));
    EXPECT_TRUE(sink.MessageTexts().isEmpty()) << sink.MessageTexts().join(u'\n').toStdString();
}

// A dictionary that failed to load is reported once, when the loader has
// ended, and the program goes on without it.
TEST_F(SpellingWindow, TheLoadErrorIsShownOnceAfterTheLoader)
{
    app.m_strSpellArchive = dir.filePath(QStringLiteral("Missing.zip"));
    ASSERT_TRUE(app.InitInstance());
    CSpellCheck* checker = WaitForChecker();
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->GetWordCount(), 0);
    WaitForQueue();
    const QStringList messages = sink.MessageTexts();
    ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
    EXPECT_EQ(messages.front(), QStringLiteral("Word list not found or could not be unzipped: ") + app.m_strSpellArchive);
}

// The shipped dictionary serves a bridge writer: a commentary of ordinary
// bridge prose, in American and in British spelling, shows no mark but under
// its two real misspellings.
TEST_F(SpellingWindow, BridgeProseInEitherSpellingIsNotMarked)
{
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("% PBN 2.1\r\n[Event \"Club\"]\r\n[Board \"1\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"All\"]\r\n"
              "[Deal \"N:AKQ.JT9.876.5432 JT9.876.5432.AKQ 876.5432.AKQ.JT9 5432.AKQ.JT9.876\"]\r\n"
              "{Thsi deal shows the declarer's craft. West led a singleton club against four spades; declarer won in "
              "dummy and drew trumps, but the defence had the last word. East's doubleton heart and a void in diamonds "
              "let him ruff the second round: one undertrick instead of an overtrick. In 3NT, a finesse of the queen, a "
              "squeeze or an endplay would have made the contract. North's cuebid and the splinter were a transfer of "
              "the initiative; the defenders' honours were well placed, the defender signalled his tripleton and "
              "favoured the sluff, and dummy's notrump shape was vulnerable. A defender who signaled his doubletons "
              "made the defense easy for the declarers. The colour of the overtricks and the color of the ruffs "
              "mattered less than one finese too many.}\r\n");
    out.close();
    ASSERT_TRUE(app.InitInstance());
    CSpellCheck* checker = WaitForChecker();
    ASSERT_NE(checker, nullptr);
    EXPECT_TRUE(checker->GetErrorMessage().isEmpty()) << checker->GetErrorMessage().toStdString();
    WaitForQueue();
    CTextLayout* layout = CommentaryLayout();
    ASSERT_NE(layout, nullptr);
    QStringList marked;
    const QMap<QString, bool> marks = Marks(*layout);
    for (auto it = marks.begin(); it != marks.end(); ++it) {
        if (it.value())
            marked.append(it.key());
    }
    EXPECT_EQ(marked, (QStringList{QStringLiteral("Thsi"), QStringLiteral("finese")}));
    EXPECT_GT(marks.size(), 80);
}

// An undo or redo of Correct Spelling gives its words to the user's list.
TEST_F(SpellingWindow, UndoStepsWordsReachTheUserList)
{
    ASSERT_TRUE(app.InitInstance());
    CSpellCheck* checker = WaitForChecker();
    ASSERT_NE(checker, nullptr);
    EXPECT_FALSE(checker->CheckWord(u"Thsi"));
    CAppServices::Current().ApplyUserWords({QStringLiteral("Thsi")}, true);
    EXPECT_TRUE(checker->CheckWord(u"Thsi"));
    ASSERT_NE(checker->GetWordList(), nullptr);
    EXPECT_EQ(checker->GetWordList()->m_words, QStringList{QStringLiteral("Thsi")});
    CAppServices::Current().ApplyUserWords({QStringLiteral("Thsi")}, false);
    EXPECT_FALSE(checker->CheckWord(u"Thsi"));
    EXPECT_TRUE(checker->GetWordList()->m_words.isEmpty());
}

// The user's list taken away while the program runs: the page is checked
// again, and the list's words are marked as F7 would find them.
TEST_F(SpellingWindow, DeletingTheUserListMarksItsWordsAgain)
{
    const QString listPath = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                 .filePath(QStringLiteral("QVWordList.txt"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(listPath).path()));
    {
        QFile list(listPath);
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("Thsi\r\nexampel\r\n");
    }
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.GetMainWindow()));
    CSpellCheck* checker = WaitForChecker();
    ASSERT_NE(checker, nullptr);
    WaitForQueue();
    CTextLayout* layout = CommentaryLayout();
    ASSERT_NE(layout, nullptr);
    EXPECT_FALSE(Marks(*layout).value(QStringLiteral("Thsi"), true));
    EXPECT_FALSE(Marks(*layout).value(QStringLiteral("exampel"), true));
    const int redBefore = RedPixels(Shown());

    ASSERT_TRUE(QFile::remove(listPath));
    QDeadlineTimer deadline(5000);
    while (!Marks(*layout).value(QStringLiteral("Thsi")) && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_FALSE(checker->CheckWord(u"Thsi"));
    EXPECT_TRUE(Marks(*layout).value(QStringLiteral("Thsi")));
    EXPECT_TRUE(Marks(*layout).value(QStringLiteral("exampel")));
    EXPECT_FALSE(Marks(*layout).value(QStringLiteral("hand"), true));
    // And the page shows them.
    EXPECT_GT(RedPixels(Shown()), redBefore + 10);
}

// A Correct Spelling run that added a word, undone: the word leaves the
// user's list and is marked again at once, and the redo clears the mark.
TEST_F(SpellingWindow, UndoingAnAddedWordMarksItAgainAtOnce)
{
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.GetMainWindow()));
    ASSERT_NE(WaitForChecker(), nullptr);
    WaitForQueue();
    CTextLayout* layout = CommentaryLayout();
    ASSERT_NE(layout, nullptr);
    ASSERT_TRUE(Marks(*layout).value(QStringLiteral("Thsi")));

    QAction* correct = CCommandTable::Current()->Action(CEditingView::ID_CORRECT_SPELLING);
    ASSERT_NE(correct, nullptr);
    CCommandTable::Current()->UpdateAction(CEditingView::ID_CORRECT_SPELLING);
    ASSERT_TRUE(correct->isEnabled());
    {
        ScopedDialogHook hook([&](QDialog& dialog) {
            auto* spelling = dynamic_cast<CSpellingDialog*>(&dialog);
            EXPECT_NE(spelling, nullptr);
            if (!spelling)
                return int(QDialog::Rejected);
            EXPECT_EQ(spelling->GetCurrentWord(), QStringLiteral("Thsi"));
            auto* add = spelling->findChild<QPushButton*>(QString::number(CSpellingDialog::IDC_ADD));
            auto* close = spelling->findChild<QPushButton*>(QStringLiteral("2"));
            EXPECT_TRUE(add && close);
            dialog.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            if (add && close) {
                QTest::mouseClick(add, Qt::LeftButton);
                QTest::mouseClick(close, Qt::LeftButton);
            }
            return spelling->result();
        });
        correct->trigger();
    }
    QApplication::processEvents();
    EXPECT_FALSE(Marks(*layout).value(QStringLiteral("Thsi"), true));
    EXPECT_TRUE(Marks(*layout).value(QStringLiteral("exampel")));

    // The main window active again, as when the dialog has gone.
    app.GetMainWindow()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(app.GetMainWindow()));
    CViewWidget* widget = app.GetViewWidget();
    widget->setFocus();
    // The step puts the board back: its texts are laid out anew.
    QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_FALSE(app.GetSpellCheck()->CheckWord(u"Thsi"));
    layout = CommentaryLayout();
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(Marks(*layout).value(QStringLiteral("Thsi")));
    QTest::keyClick(widget, Qt::Key_Y, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(app.GetSpellCheck()->CheckWord(u"Thsi"));
    layout = CommentaryLayout();
    ASSERT_NE(layout, nullptr);
    EXPECT_FALSE(Marks(*layout).value(QStringLiteral("Thsi"), true));
}

// ---- Spelling and characters ----
// The whole way as a user goes it: a word typed into the commentary, marked
// by the idle check (a zigzag under it), corrected by F7 and the correction
// taken back by Ctrl+Z.
TEST_F(SpellingWindow, ATypedMisspellingIsMarkedCorrectedAndRestored)
{
    ASSERT_TRUE(app.InitInstance());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app.GetMainWindow()));
    auto* view = dynamic_cast<CEditingView*>(app.GetView());
    ASSERT_NE(view, nullptr);
    CViewWidget* widget = app.GetViewWidget();
    auto idle = [&] {
        QDeadlineTimer deadline(5000);
        do {
            QEventLoop loop;
            QTimer::singleShot(30, &loop, &QEventLoop::quit);
            loop.exec();
        } while (!app.GetSpellQueue().IsEmpty() && !deadline.hasExpired());
    };
    idle();
    // Thsi and exampel are taken into the user's list: the page is clean.
    CAppServices::Current().ApplyUserWords({QStringLiteral("Thsi"), QStringLiteral("exampel")}, true);
    view->RecheckPageSpelling();
    idle();
    const QImage clean = Shown();

    // The caret at the start of the commentary, and a misspelling typed.
    CTextLayout* layout = CommentaryLayout();
    ASSERT_NE(layout, nullptr);
    CTextSelection selection;
    selection.m_nSection = layout->m_nKind;
    view->SelectText(selection, CEditingView::UNHIDE_NONE);
    widget->setFocus();
    const QString before = app.GetDocument()->GetGame(0)->GetSelectionText(selection);
    QTest::keyClicks(widget, QStringLiteral("Teh "));
    ASSERT_TRUE(app.GetDocument()->GetGame(0)->GetSelectionText(selection).startsWith(QStringLiteral("Teh Thsi")));
    idle();
    EXPECT_TRUE(Marks(*layout).value(QStringLiteral("Teh")));
    EXPECT_GT(RedPixels(Shown()), RedPixels(clean) + 10);

    // F7: the dialog stops at the word; Change to "The" corrects it and ends.
    QAction* correct = CCommandTable::Current()->Action(CEditingView::ID_CORRECT_SPELLING);
    ASSERT_NE(correct, nullptr);
    CCommandTable::Current()->UpdateAction(CEditingView::ID_CORRECT_SPELLING);
    ASSERT_TRUE(correct->isEnabled());
    int shown = 0;
    {
        ScopedDialogHook hook([&](QDialog& dialog) {
            ++shown;
            auto* spelling = dynamic_cast<CSpellingDialog*>(&dialog);
            EXPECT_NE(spelling, nullptr);
            if (!spelling)
                return int(QDialog::Rejected);
            EXPECT_EQ(spelling->GetCurrentWord(), QStringLiteral("Teh"));
            auto* changeTo = spelling->findChild<QLineEdit*>(QString::number(CSpellingDialog::IDC_CHANGE_TO));
            EXPECT_NE(changeTo, nullptr);
            if (changeTo) {
                changeTo->clear();
                QTest::keyClicks(changeTo, QStringLiteral("The"));
            }
            spelling->OnChange();
            return spelling->result();
        });
        correct->trigger();
    }
    EXPECT_EQ(shown, 1);
    const QString corrected = app.GetDocument()->GetGame(0)->GetSelectionText(selection);
    EXPECT_TRUE(corrected.startsWith(QStringLiteral("The Thsi"))) << corrected.toStdString();
    idle();
    EXPECT_FALSE(Marks(*layout).value(QStringLiteral("The"), true));

    // Ctrl+Z: the word as it was typed.
    widget->setFocus();
    QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_TRUE(app.GetDocument()->GetGame(0)->GetSelectionText(selection).startsWith(QStringLiteral("Teh Thsi")));
    QTest::keyClick(widget, Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(app.GetDocument()->GetGame(0)->GetSelectionText(selection), before);
}
