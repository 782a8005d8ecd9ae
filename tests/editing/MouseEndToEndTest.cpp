// The mouse and the context menu through the program's own main window on
// a real file, offscreen, with QTest events on the view: a click makes the
// second board current, a right click on one of its cards opens the
// context menu at the release, Play Card plays the card; saved and read
// back, the file holds the play. A whole session the same way: a board
// clicked, a card played from the menu, a word dragged in its commentary,
// full screen with a typed board number, left again, saved and read back.

#include "../app/MainWindowFixture.h"

#include "app/ViewWidget.h"
#include "editing/EditingView.h"
#include "editing/HoverPopup.h"
#include "engines/EngineHost.h"
#include "model/CardSelection.h"
#include "model/PBNGame.h"
#include "model/PlayState.h"
#include "model/TrickIterator.h"
#include "view/BVObject.h"
#include "view/TextLayoutState.h"
#include "widgets/DialogRunner.h"
#include "widgets/DropMenu.h"

#include <QtCore/QMimeData>
#include <QtGui/QDrag>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>

#include <functional>
#include <optional>

namespace {

// Two boards of one deal, both with a contract and no play yet.
QByteArray TwoContractsPbn()
{
    QByteArray text;
    for (const char* number : {"1", "2"}) {
        text += QByteArray("[Event \"Pairs\"]\r\n[Board \"") + number
            + "\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n"
              "[Deal \"N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765\"]\r\n"
              "[Declarer \"S\"]\r\n[Contract \"3NT\"]\r\n[Result \"9\"]\r\n\r\n";
    }
    return text;
}

// Three boards of one deal with a contract; the second has a Final
// commentary.
QByteArray ThreeBoardsPbn()
{
    QByteArray text;
    for (const char* number : {"1", "2", "3"}) {
        text += QByteArray("[Event \"Pairs\"]\r\n[Board \"") + number
            + "\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n"
              "[Deal \"N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765\"]\r\n"
              "[Declarer \"S\"]\r\n[Contract \"3NT\"]\r\n[Result \"9\"]\r\n";
        if (qstrcmp(number, "2") == 0)
            text += "{Alpha beta gamma delta.}\r\n";
        text += "\r\n";
    }
    return text;
}

// A card of the current board that may be played now, in page coordinates.
bool FindPlayableCard(CEditingView& view, const CBVObject& object, CPoint& at)
{
    if (object.m_nId == CBVObject::ID_CARD && !object.m_rect.IsEmpty()) {
        const CPoint centre{(object.m_rect.left + object.m_rect.right) / 2,
                            (object.m_rect.top + object.m_rect.bottom) / 2};
        CCardSelection card;
        const CPlayState* play = view.GetDocument().m_pCurGame->GetPlayState();
        if (view.CardHitTest(&card, centre.x, centre.y) && play && play->IsCardPlayable(card)) {
            at = centre;
            return true;
        }
    }
    for (int i = 0; i < object.GetChildCount(); ++i) {
        if (FindPlayableCard(view, object.GetChild(i), at))
            return true;
    }
    return false;
}

// One board whose play stopped early: East led the first trick, South won
// it with the diamond ace, and "*" says no further cards are given.
QByteArray StoppedPlayPbn()
{
    return "[Event \"Pairs\"]\r\n[Board \"1\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n"
           "[Deal \"N:AKQJ.T98.765.432 9876.765.432.AKQ T54.432.AKQJ.T98 32.AKQJ.T98.J765\"]\r\n"
           "[Declarer \"N\"]\r\n[Contract \"3NT\"]\r\n[Result \"9\"]\r\n[Play \"E\"]\r\n"
           "D2 DA D8 D5\r\n*\r\n\r\n";
}

// The centre of a card of a seat's hand, in page coordinates.
bool FindHandCard(CEditingView& view, const CBVObject& object, int seat, int code, CPoint& at)
{
    if (object.m_nId == CBVObject::ID_CARD && !object.m_rect.IsEmpty()) {
        const CPoint centre{(object.m_rect.left + object.m_rect.right) / 2,
                            (object.m_rect.top + object.m_rect.bottom) / 2};
        CCardSelection card;
        if (view.CardHitTest(&card, centre.x, centre.y) && card.m_nSeat == seat && card.m_nCard == code) {
            at = centre;
            return true;
        }
    }
    for (int i = 0; i < object.GetChildCount(); ++i) {
        if (FindHandCard(view, object.GetChild(i), seat, code, at))
            return true;
    }
    return false;
}

// The Play section of the board of a saved file, its tokens joined by blanks.
QString SavedPlayTokens(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("(unreadable)");
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype play = text.indexOf(QStringLiteral("[Play "));
    if (play < 0)
        return QStringLiteral("(no play)");
    const qsizetype start = text.indexOf(QStringLiteral("\r\n"), play) + 2;
    const qsizetype end = text.indexOf(QStringLiteral("\r\n\r\n"), start);
    return text.mid(start, end < 0 ? -1 : end - start).simplified();
}

class MouseEndToEnd : public CMainWindowTest
{
protected:
    // Writes pbn over the test's file and starts the program on it; its main
    // window once shown, nullptr (with the failure noted) when either failed.
    CMainFrame* StartOn(const QByteArray& pbn)
    {
        {
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                ADD_FAILURE() << "cannot write " << file.toStdString();
                return nullptr;
            }
            out.write(pbn);
        }
        CMainFrame* frame = Start();
        if (!frame || !QTest::qWaitForWindowExposed(frame)) {
            ADD_FAILURE() << "the main window was not shown";
            return nullptr;
        }
        return frame;
    }

    // A point of the page in the view's window.
    QPoint Client(const CPoint& page) const
    {
        const CPoint scroll = app.GetViewWidget()->GetScrollPosition();
        return QPoint(page.x - scroll.x, page.y - scroll.y);
    }

    // Four boards a page, laid out anew.
    void ShowFourBoardsAPage(CQuorvelDoc& doc, CEditingView& view)
    {
        doc.m_nLayoutKind = 4;
        doc.ClearCachedLayoutSizes();
        view.OnUpdate(nullptr, 0, 0);
        QApplication::processEvents();
    }

    // A click in the middle of a board shown in a slot of the page.
    void ClickSlot(CEditingView& view, int slot)
    {
        const CRect board = view.GetScreenLayout().GetSlotData(slot)->m_root.m_rect;
        QTest::mouseClick(app.GetViewWidget()->viewport(), Qt::LeftButton, {},
                          Client(CPoint{(board.left + board.right) / 2, (board.top + board.bottom) / 2}));
        QApplication::processEvents();
    }
};

// A double click with the left button as a user makes it: QTest's double
// click ends with the second press, so the release follows.
void DoubleClick(QWidget* port, const QPoint& at)
{
    QTest::mouseDClick(port, Qt::LeftButton, {}, at);
    QTest::mouseRelease(port, Qt::LeftButton, {}, at);
}

TEST_F(MouseEndToEnd, ClickTheSecondBoardRightClickACardPlayItSaveAndReadBack)
{
    CMainFrame* frame = StartOn(TwoContractsPbn());
    ASSERT_NE(frame, nullptr);
    CQuorvelDoc* doc = app.GetDocument();
    auto* view = dynamic_cast<CEditingView*>(app.GetView());
    CViewWidget* widget = app.GetViewWidget();
    ASSERT_TRUE(doc && view && widget);
    // Four boards a page: both boards show.
    ShowFourBoardsAPage(*doc, *view);
    ASSERT_EQ(doc->m_nCurGame, 0);
    ASSERT_GE(view->GetScreenLayout().GetSlotCount(), 2);
    ASSERT_EQ(view->GetScreenLayout().GetSlotBoard(1), 1);

    // The click on the second board makes it current, nothing else.
    ClickSlot(*view, 1);
    ASSERT_EQ(doc->m_nCurGame, 1);
    ASSERT_EQ(view->m_nCurrentSlot, 1);

    doc->m_pCurGame->ReparsePlay();
    CPoint card;
    ASSERT_TRUE(FindPlayableCard(*view, view->GetScreenLayout().GetSlotData(1)->m_root, card));

    // The right click: the menu opens at the release and Play Card is chosen.
    QStringList seen;
    bool pressedOpen = false;
    bool choose = true;
    const ScopedDialogHook hook({}, [&](QWidget& window) {
        auto* menu = qobject_cast<QMenu*>(&window);
        if (!menu)
            return 0;
        pressedOpen = QGuiApplication::mouseButtons().testFlag(Qt::RightButton);
        for (QAction* action : menu->actions()) {
            seen.append(action->text());
            if (choose && action->text() == QStringLiteral("Play Card") && action->isEnabled())
                return action->data().toInt();
        }
        return 0;
    });
    QTest::mousePress(widget->viewport(), Qt::RightButton, {}, Client(card));
    EXPECT_TRUE(seen.isEmpty()) << "the menu opened at the press";
    QTest::mouseRelease(widget->viewport(), Qt::RightButton, {}, Client(card));
    ASSERT_TRUE(seen.contains(QStringLiteral("Play Card"))) << seen.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(pressedOpen);
    QApplication::processEvents();
    ASSERT_EQ(doc->m_pCurGame->GetTokenCount(TAG_PLAY), 1);
    const QString played = doc->m_pCurGame->GetToken(TAG_PLAY, 0)->m_strText;
    EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Play Card"));

    // The menu key opens the menu too.
    seen.clear();
    choose = false;
    widget->setFocus();
    QTest::keyClick(widget->viewport(), Qt::Key_Menu);
    EXPECT_TRUE(seen.contains(QStringLiteral("View Refresh"))) << seen.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(view->m_viewFlags & VF_POPUP_MENU);

    ASSERT_TRUE(Run(*frame, ID_FILE_SAVE));
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(saved.readAll());
    const qsizetype board2 = text.indexOf(QStringLiteral("[Board \"2\"]"));
    ASSERT_GT(board2, 0);
    // The first board has no play; the second leads with the card played.
    EXPECT_EQ(text.left(board2).indexOf(QStringLiteral("[Play ")), -1);
    const qsizetype play = text.indexOf(QStringLiteral("[Play \"W\"]"), board2);
    ASSERT_GT(play, board2);
    EXPECT_TRUE(text.mid(play).section(QStringLiteral("\r\n"), 1, 1).trimmed().startsWith(played))
        << text.mid(play).toStdString();
}

// While GIB holds the window, the pointer's moves are handed to the view by
// the engine host: over a hand the popup follows them, unless GIB is the one
// playing the board, when the hand is left alone.
TEST_F(MouseEndToEnd, PointerMovesDuringGibReachTheHoverPopup)
{
    ASSERT_NE(StartOn(TwoContractsPbn()), nullptr);
    auto* view = dynamic_cast<CEditingView*>(app.GetView());
    CViewWidget* widget = app.GetViewWidget();
    ASSERT_TRUE(view && widget);
    QApplication::processEvents();
    // A point on East's hand.
    const CBVObject* east = nullptr;
    std::vector<const CBVObject*> stack{&view->GetBoardData()->m_root};
    while (!stack.empty() && !east) {
        const CBVObject* object = stack.back();
        stack.pop_back();
        if (object->m_nId == CBVObject::ID_HAND && object->GetIndexInParent() == 1)
            east = object;
        for (int i = 0; i < object->GetChildCount(); ++i)
            stack.push_back(&object->GetChild(i));
    }
    ASSERT_NE(east, nullptr);
    const CPoint scroll = widget->GetScrollPosition();
    QPoint onHand;
    for (int y = east->m_rect.top; y < east->m_rect.bottom && onHand.isNull(); ++y) {
        for (int x = east->m_rect.left; x < east->m_rect.right; ++x) {
            CEditingView::CHitInfo hit;
            const int kind = view->HitTest(hit, x - scroll.x, y - scroll.y);
            if (kind == CBVObject::ID_HAND || kind == CBVObject::ID_CARD) {
                onHand = QPoint(x - scroll.x, y - scroll.y);
                break;
            }
        }
    }
    ASSERT_FALSE(onHand.isNull());
    QCursor::setPos(widget->viewport()->mapToGlobal(onHand));
    ASSERT_EQ(QCursor::pos(), widget->viewport()->mapToGlobal(onHand));

    for (bool gibPlays : {true, false}) {
        SCOPED_TRACE(gibPlays);
        view->HideHoverPopup();
        if (gibPlays)
            view->m_viewFlags |= VF_KEEP_HOVER;
        else
            view->m_viewFlags &= ~std::uint32_t(VF_KEEP_HOVER);
        // The first look only notes where the pointer is; a move follows.
        std::optional<QPoint> last = QCursor::pos() + QPoint(1, 1);
        CEngineHost::Current().ForwardPointerMove(last);
        EXPECT_EQ(view->IsHoverPopupShown(), !gibPlays);
    }
    EXPECT_EQ(view->GetHoverPopup().GetText(),
              app.GetDocument()->m_pCurGame->GetHandEvaluationText(1, QStringLiteral("\r\n")));
}

// The session end to end: the second board clicked, a card of a hand
// played from the right button's menu, a word of its commentary dragged
// with the right button to the commentary's start (Move here), full screen
// by F11 where Right goes on a board and 2, Enter comes back to the second,
// Esc, and the file saved: read back, it holds the play and the moved word.
TEST_F(MouseEndToEnd, ClickPlayDragFullScreenSaveAndReadBack)
{
    CMainFrame* frame = StartOn(ThreeBoardsPbn());
    ASSERT_NE(frame, nullptr);
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    CQuorvelDoc* doc = app.GetDocument();
    auto* view = dynamic_cast<CEditingView*>(app.GetView());
    CViewWidget* widget = app.GetViewWidget();
    ASSERT_TRUE(doc && view && widget);
    ShowFourBoardsAPage(*doc, *view);
    ASSERT_EQ(view->GetScreenLayout().GetSlotBoard(1), 1);
    QWidget* port = widget->viewport();

    // The second board.
    ClickSlot(*view, 1);
    ASSERT_EQ(doc->m_nCurGame, 1);

    // A right click on a card of a hand, Play Card from the menu; the drop
    // menu of the word's drag later takes Move here.
    doc->m_pCurGame->ReparsePlay();
    CPoint card;
    ASSERT_TRUE(FindPlayableCard(*view, view->GetScreenLayout().GetSlotData(1)->m_root, card));
    // Drags go nowhere until the word's drag drops at its point.
    int drags = 0;
    std::optional<QPoint> dropAt;
    int contextMenus = 0;
    const ScopedDialogHook hooks({}, [&](QWidget& window) {
        auto* menu = qobject_cast<QMenu*>(&window);
        if (!menu)
            return 0;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Move here"))
                return int(DROPEFFECT_MOVE);
        }
        ++contextMenus;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Play Card") && action->isEnabled())
                return action->data().toInt();
        }
        return 0;
    }, [&](QDrag& drag) {
        ++drags;
        if (!dropAt)
            return Qt::IgnoreAction;
        const QMimeData& data = *drag.mimeData();
        const Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(*dropAt, allowed, &data, Qt::RightButton, {});
        QApplication::sendEvent(port, &enter);
        QDragMoveEvent move(*dropAt, allowed, &data, Qt::RightButton, {});
        QApplication::sendEvent(port, &move);
        QDropEvent dropped(QPointF(*dropAt), allowed, &data, Qt::RightButton, {});
        QApplication::sendEvent(port, &dropped);
        return dropped.isAccepted() ? dropped.dropAction() : Qt::IgnoreAction;
    });
    QTest::mouseClick(port, Qt::RightButton, {}, Client(card));
    QApplication::processEvents();
    ASSERT_EQ(contextMenus, 1);
    ASSERT_EQ(doc->m_pCurGame->GetTokenCount(TAG_PLAY), 1);
    const QString played = doc->m_pCurGame->GetToken(TAG_PLAY, 0)->m_strText;

    // "beta" selected by a double click, dragged with the right button to
    // the start of the commentary.
    constexpr int kFinal = SECTION_FINAL_COMMENTARY;
    const QString before = doc->m_pCurGame->GetGroupCommentary(3);
    ASSERT_EQ(before, QStringLiteral("Alpha beta gamma delta."));
    const auto charPoint = [&](int index) {
        const CTextLayoutState::CCharRect r = CTextLayoutState::Of(*view->GetCommentary(kFinal, -1)).GetCharRect(index);
        const QPoint page = view->SectionToPage(QPoint(r.left + 1, (r.top + r.bottom) / 2), kFinal);
        return Client(CPoint{page.x(), page.y()});
    };
    const QPoint beta = charPoint(int(before.indexOf(QStringLiteral("beta"))) + 1);
    DoubleClick(port, beta);
    QApplication::processEvents();
    const CTextSelection& selection = doc->m_selection;
    ASSERT_EQ(selection.m_nSection, kFinal);
    const int low = std::min(selection.m_nAnchor, selection.m_nCaret);
    const int high = std::max(selection.m_nAnchor, selection.m_nCaret);
    const QString word = before.mid(low, high - low);
    ASSERT_TRUE(word.trimmed() == QStringLiteral("beta")) << word.toStdString();
    dropAt = charPoint(0);
    drags = 0;
    QTest::mousePress(port, Qt::RightButton, {}, beta);
    QTest::mouseRelease(port, Qt::RightButton, {}, beta);
    QApplication::processEvents();
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(contextMenus, 1) << "the drag's release opened the menu";
    const QString moved = word + QString(before).remove(low, high - low);
    ASSERT_EQ(doc->m_pCurGame->GetGroupCommentary(3), moved);

    // Full screen: Right goes on to the third board, 2 and Enter back to
    // the second; Esc leaves.
    QTest::keyClick(frame, Qt::Key_F11);
    QApplication::processEvents();
    ASSERT_TRUE(view->IsFullScreen());
    QTest::keyClick(frame->ViewWidget(), Qt::Key_Right);
    EXPECT_EQ(doc->m_nCurGame, 2);
    QTest::keyClick(frame->ViewWidget(), Qt::Key_2);
    QTest::keyClick(frame->ViewWidget(), Qt::Key_Return);
    EXPECT_EQ(doc->m_nCurGame, 1);
    QTest::keyClick(frame->ViewWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(view->IsFullScreen());
    EXPECT_FALSE(frame->isFullScreen());

    ASSERT_TRUE(Run(*frame, ID_FILE_SAVE));
    EXPECT_FALSE(doc->IsModified());
    CQuorvelDoc reread;
    ASSERT_TRUE(reread.OnOpenDocument(file));
    ASSERT_EQ(reread.GetGameCount(), 3);
    CPBNGame& board2 = *reread.GetGame(1);
    ASSERT_EQ(board2.GetTokenCount(TAG_PLAY), 1);
    EXPECT_EQ(board2.GetToken(TAG_PLAY, 0)->m_strText, played);
    EXPECT_EQ(board2.GetGroupCommentary(3), moved);
    EXPECT_EQ(reread.GetGame(0)->GetTokenCount(TAG_PLAY), 0);
    EXPECT_EQ(reread.GetGame(2)->GetTokenCount(TAG_PLAY), 0);
}

// A card played on a board whose play ended early continues the play: the
// end mark goes, the card stands in its seat's column of the trick it
// leads, and the saved file holds no card after a "*". Played by a double
// click and by Play Card from the menu; each saved and read back.
TEST_F(MouseEndToEnd, ACardPlayedAfterAnEarlyEndContinuesThePlay)
{
    CMainFrame* frame = StartOn(StoppedPlayPbn());
    ASSERT_NE(frame, nullptr);
    CQuorvelDoc* doc = app.GetDocument();
    auto* view = dynamic_cast<CEditingView*>(app.GetView());
    CViewWidget* widget = app.GetViewWidget();
    ASSERT_TRUE(doc && view && widget);
    QApplication::processEvents();
    ASSERT_EQ(doc->m_nCurGame, 0);
    QWidget* port = widget->viewport();
    const QString stopped = QStringLiteral("D2 DA D8 D5 *");
    ASSERT_EQ(SavedPlayTokens(file), stopped);

    // South won the first trick and leads the second: the spade ten.
    constexpr int kSouth = 2;
    const int spadeTen = ParseCardCode(u"ST");
    const ScopedDialogHook menus({}, [&](QWidget& window) {
        auto* menu = qobject_cast<QMenu*>(&window);
        for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
            if (action->text() == QStringLiteral("Play Card") && action->isEnabled())
                return action->data().toInt();
        }
        return 0;
    });
    const std::function<void(const QPoint&)> plays[] = {
        [port](const QPoint& at) { DoubleClick(port, at); },
        [port](const QPoint& at) { QTest::mouseClick(port, Qt::RightButton, {}, at); },
    };
    for (const auto& play : plays) {
        doc->m_pCurGame->ReparsePlay();
        view->OnUpdate(nullptr, 0, 0);
        QApplication::processEvents();
        CPoint card;
        ASSERT_TRUE(FindHandCard(*view, view->GetBoardData()->m_root, kSouth, spadeTen, card));
        play(Client(card));
        QApplication::processEvents();
        EXPECT_EQ(doc->GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Play Card"));

        ASSERT_TRUE(Run(*frame, ID_FILE_SAVE));
        EXPECT_EQ(SavedPlayTokens(file), QStringLiteral("D2 DA D8 D5 - ST"));
        CQuorvelDoc reread;
        ASSERT_TRUE(reread.OnOpenDocument(file));
        ASSERT_EQ(reread.GetGameCount(), 1);
        CPBNGame& board = *reread.GetGame(0);
        // The second row is South's lead: the ten in South's column, East's
        // column still to come.
        CTrickIterator tricks;
        tricks.Begin(&board);
        ASSERT_EQ(tricks.ReadTrick(), 4);
        tricks.ResolveTrick();
        ASSERT_EQ(tricks.ReadTrick(), 1);
        EXPECT_EQ(tricks.m_nLeader, kSouth);
        const int southColumn = (kSouth - tricks.m_nFirstSeat + 4) % 4;
        EXPECT_EQ(tricks.GetCardText(southColumn), QStringLiteral("ST"));
        EXPECT_EQ(tricks.GetCardSuit(southColumn), 0);
        CPlayState* state = board.GetPlayState();
        board.ReparsePlay();
        EXPECT_EQ(state->m_tricks[1].m_cards[southColumn], spadeTen);
        EXPECT_EQ(state->m_nNextPlayer, 3);     // West follows

        // Undone, the play ends early again.
        doc->OnEditUndo();
        ASSERT_TRUE(Run(*frame, ID_FILE_SAVE));
        EXPECT_EQ(SavedPlayTokens(file), stopped);
    }
}

} // namespace
