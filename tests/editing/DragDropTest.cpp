// Drag and drop in the board view, offscreen: drags run through a fake drag
// runner that plays the drop as synthetic drag events on the window, drops
// from elsewhere are synthetic events with their own data. Text moved and
// copied within a commentary, a drop inside the dragged text, the right
// button's menu, boards and files dropped, cards swapped and played, the
// drop caret on the screen, and text moved out of the program or not at all.

#include "EditingFixture.h"

#include "document/CmdUI.h"
#include "document/InsertBoards.h"
#include "model/Cards.h"
#include "model/PlayState.h"
#include "view/BVObject.h"
#include "widgets/DialogRunner.h"
#include "widgets/DropMenu.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDrag>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtGui/QPalette>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>

#include <optional>

namespace {

constexpr int kFinal = SECTION_FINAL_COMMENTARY;

// The board's deal as "N:..." text.
QString DealOf(CPBNGame& game)
{
    return game.GetTagValue(TAG_DEAL);
}

class DragDrop : public EditingFixture
{
protected:
    // The client point over the left half of a character of a commentary
    // of the current board.
    QPoint PointOfChar(int section, int index)
    {
        const CTextLayoutState::CCharRect r = State(section).GetCharRect(index);
        const QPoint page = view.SectionToPage(QPoint(r.left + 1, (r.top + r.bottom) / 2), section);
        const CPoint scroll = widget.GetScrollPosition();
        return page - QPoint(scroll.x, scroll.y);
    }

    // Enters the window at a point, moves there and drops: the action the
    // drop took (Qt::IgnoreAction when refused). overEffect gets the answer
    // of the move.
    Qt::DropAction DropAt(const QMimeData& data, const QPoint& point, Qt::MouseButtons buttons = Qt::LeftButton,
                          Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                          Qt::DropActions allowed = Qt::CopyAction | Qt::MoveAction)
    {
        QWidget* port = widget.viewport();
        QDragEnterEvent enter(point, allowed, &data, buttons, modifiers);
        QApplication::sendEvent(port, &enter);
        QDragMoveEvent move(point, allowed, &data, buttons, modifiers);
        QApplication::sendEvent(port, &move);
        overEffect = move.isAccepted() ? EffectOfAction(move.dropAction()) : 0;
        QDropEvent drop(QPointF(point), allowed, &data, buttons, modifiers);
        QApplication::sendEvent(port, &drop);
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }

    // A drag runner that drops what the view drags at a point of the window.
    ScopedDialogHook DropDragsAt(std::function<QPoint()> point, Qt::MouseButtons buttons = Qt::LeftButton,
                                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        return ScopedDialogHook({}, {}, [=, this](QDrag& drag) {
            ++drags;
            return DropAt(*drag.mimeData(), point(), buttons, modifiers);
        });
    }

    // The text drag from a press inside the selection of the Final commentary.
    bool DragSelectedText()
    {
        CEditingView::CHitInfo hit;
        const QPoint at = PointOfChar(kFinal, std::min(Selection().m_nAnchor, Selection().m_nCaret));
        view.HitTest(hit, at.x(), at.y());
        EXPECT_EQ(hit.m_nKind, kFinal);
        return view.DragText(hit);
    }

    // The page point of a card of a seat's hand of the current board (the
    // first one shown), with its selection.
    std::optional<QPoint> CardOfSeat(int seat, CCardSelection* card = nullptr, int pos = 0)
    {
        const CQuorvelView::CBoardData* data = view.GetBoardData();
        if (!data)
            return std::nullopt;
        std::vector<const CBVObject*> stack{&data->m_root};
        while (!stack.empty()) {
            const CBVObject* object = stack.back();
            stack.pop_back();
            for (int i = 0; i < object->GetChildCount(); ++i)
                stack.push_back(&object->GetChild(i));
            if (object->m_nId != CBVObject::ID_CARD || object->GetIndexInParent() != pos)
                continue;
            const CBVObject* hand = object->GetParent() ? object->GetParent()->GetParent() : nullptr;
            if (!hand || hand->m_nId != CBVObject::ID_HAND || hand->GetIndexInParent() != seat)
                continue;
            const QPoint page((object->m_rect.left + object->m_rect.right) / 2,
                              (object->m_rect.top + object->m_rect.bottom) / 2);
            CCardSelection picked;
            if (!view.CardHitTest(&picked, page.x(), page.y()) || picked.m_nSeat != seat)
                continue;
            if (card)
                *card = picked;
            return page;
        }
        return std::nullopt;
    }

    QPoint ToClient(const QPoint& page)
    {
        const CPoint scroll = widget.GetScrollPosition();
        return page - QPoint(scroll.x, scroll.y);
    }

    int overEffect = -1;
    int drags = 0;
};

// ---- Text within the view ----

TEST_F(DragDrop, TextMovedLaterInItsCommentaryLandsAfterTheWordsBetween)
{
    // "Final " goes before "that": the drop index loses the length of the
    // text taken out before it.
    const QString before = Stored(kFinal);
    const int that = before.indexOf(QStringLiteral("that"));
    ASSERT_GT(that, 6);
    Place(kFinal, 0, 6);
    const int steps = UndoCount();
    const auto hook = DropDragsAt([&] { return PointOfChar(kFinal, that); });
    EXPECT_TRUE(DragSelectedText());
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(overEffect, DROPEFFECT_MOVE);
    EXPECT_TRUE(Stored(kFinal).startsWith(QStringLiteral("words Final that run on")));
    // The stored form wraps its lines where it likes.
    EXPECT_EQ(Stored(kFinal).simplified().size(), before.simplified().size());
    // The caret follows the moved text; one step of the whole document.
    EXPECT_EQ(Selection().m_nSection, kFinal);
    EXPECT_EQ(Selection().m_nAnchor, Selection().m_nCaret);
    EXPECT_EQ(Selection().m_nCaret, that);
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(NewestLabel(), QStringLiteral("Move text"));
    EXPECT_EQ(view.m_nDragState, CEditingView::HIT_NOTHING);
    EXPECT_EQ(view.m_nDragSlot, -1);
    EXPECT_FALSE(view.m_viewFlags & CEditingView::VF_DROP_CARET);
    doc.OnEditUndo();
    EXPECT_EQ(Stored(kFinal), before);
}

TEST_F(DragDrop, TextMovedEarlierKeepsItsIndex)
{
    const QString before = Stored(kFinal);
    const int that = before.indexOf(QStringLiteral("that "));
    Place(kFinal, that, that + 5);
    const auto hook = DropDragsAt([&] { return PointOfChar(kFinal, 0); });
    EXPECT_TRUE(DragSelectedText());
    EXPECT_TRUE(Stored(kFinal).startsWith(QStringLiteral("that Final words run on")));
    EXPECT_EQ(Selection().m_nCaret, 5);
}

TEST_F(DragDrop, TextDroppedInsideItsOwnSelectionIsRefused)
{
    const QString before = Stored(kFinal);
    Place(kFinal, 0, 11);
    const int steps = UndoCount();
    for (int index : {0, 3, 10}) {
        SCOPED_TRACE(index);
        const auto hook = DropDragsAt([&] { return PointOfChar(kFinal, index); });
        EXPECT_FALSE(DragSelectedText());
        EXPECT_EQ(overEffect, DROPEFFECT_NONE);
        EXPECT_EQ(Stored(kFinal), before);
        EXPECT_EQ(UndoCount(), steps);
        EXPECT_EQ(Selection().m_nAnchor, 0);
        EXPECT_EQ(Selection().m_nCaret, 11);
    }
}

TEST_F(DragDrop, CtrlCopiesTheText)
{
    const QString before = Stored(kFinal);
    const int that = before.indexOf(QStringLiteral("that"));
    Place(kFinal, 0, 6);
    const auto hook = DropDragsAt([&] { return PointOfChar(kFinal, that); }, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(DragSelectedText());
    EXPECT_EQ(overEffect, DROPEFFECT_COPY);
    EXPECT_TRUE(Stored(kFinal).startsWith(QStringLiteral("Final words Final that")));
    EXPECT_EQ(NewestLabel(), QStringLiteral("Copy text"));
    EXPECT_EQ(Selection().m_nCaret, that + 6);
}

TEST_F(DragDrop, RightButtonAsksWithTheDropMenu)
{
    struct CCase
    {
        int choice;
        const char* start;
    };
    const CCase cases[] = {
        {DROPEFFECT_COPY, "Final words Final that"},
        {DROPEFFECT_MOVE, "words Final that"},
        {DROPEFFECT_NONE, "Final words that"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.choice);
        SetUp();
        const int that = Stored(kFinal).indexOf(QStringLiteral("that"));
        Place(kFinal, 0, 6);
        QStringList items;
        QStringList enabled;
        const ScopedDialogHook menus({}, [&](QWidget& window) {
            auto* menu = qobject_cast<QMenu*>(&window);
            if (!menu)
                return 0;
            for (QAction* action : menu->actions()) {
                if (action->isSeparator())
                    continue;
                items << action->text();
                if (action->isEnabled())
                    enabled << action->text();
            }
            return c.choice;
        });
        const auto hook = DropDragsAt([&] { return PointOfChar(kFinal, that); }, Qt::RightButton);
        DragSelectedText();
        EXPECT_EQ(items, (QStringList{"Move here", "Copy here", "Link here", "Cancel"}));
        EXPECT_EQ(enabled, (QStringList{"Move here", "Copy here", "Cancel"}));
        EXPECT_TRUE(Stored(kFinal).startsWith(QLatin1String(c.start))) << Stored(kFinal).toStdString();
        EXPECT_FALSE(view.m_viewFlags & VF_POPUP_MENU);
    }
}

TEST_F(DragDrop, TextFromElsewhereGoesInAsPlainOrPrivateText)
{
    struct CCase
    {
        const char* format;
        QByteArray bytes;
        const char* start;
    };
    const CCase cases[] = {
        {"text/plain", "new ", "new Final words"},
        {"text/x-qvtext", "bold <b>new</b> ", "bold <b>new</b> Final words"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.format);
        SetUp();
        Place(kFinal, 3);
        QMimeData data;
        data.setData(QLatin1String(c.format), c.bytes);
        EXPECT_EQ(DropAt(data, PointOfChar(kFinal, 0)), Qt::MoveAction);
        EXPECT_TRUE(Stored(kFinal).startsWith(QLatin1String(c.start))) << Stored(kFinal).toStdString();
        EXPECT_EQ(NewestLabel(), QStringLiteral("Move text"));
    }
}

// A drag from another window entering the view activates the view's
// window; the text dropped into it brings it to the front, active.
TEST_F(DragDrop, ADragEnteringActivatesTheWindowAndTheDropKeepsItActive)
{
    QWidget other;
    other.resize(200, 100);
    other.show();
    const auto activateOther = [&other] {
        other.activateWindow();
        return QTest::qWaitForWindowActive(&other);
    };
    ASSERT_TRUE(activateOther());
    ASSERT_NE(QApplication::activeWindow(), &widget);

    QMimeData data;
    data.setText(QStringLiteral("dropped "));
    const QPoint at = PointOfChar(kFinal, 0);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget.viewport(), &enter);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&widget));
    EXPECT_EQ(QApplication::activeWindow(), &widget);
    QDragLeaveEvent leave;
    QApplication::sendEvent(widget.viewport(), &leave);

    // Another window is active again when the text is dropped.
    ASSERT_TRUE(activateOther());
    EXPECT_EQ(DropAt(data, at, Qt::LeftButton, Qt::ControlModifier), Qt::CopyAction);
    EXPECT_TRUE(Stored(kFinal).startsWith(QStringLiteral("dropped Final"))) << Stored(kFinal).toStdString();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&widget));
    EXPECT_EQ(QApplication::activeWindow(), &widget);
    EXPECT_TRUE(widget.viewport()->hasFocus() || widget.hasFocus());
}

TEST_F(DragDrop, TextOffACommentaryIsRefused)
{
    QMimeData data;
    data.setText(QStringLiteral("stray"));
    CCardSelection card;
    const std::optional<QPoint> north = CardOfSeat(0, &card);
    ASSERT_TRUE(north);
    const int steps = UndoCount();
    EXPECT_EQ(DropAt(data, ToClient(*north)), Qt::IgnoreAction);
    EXPECT_EQ(overEffect, DROPEFFECT_NONE);
    EXPECT_EQ(view.DoDrop(&data, DROPEFFECT_COPY, ToClient(*north)), DROPEFFECT_NONE);
    EXPECT_EQ(UndoCount(), steps);
}

// ---- Text leaving the program ----

TEST_F(DragDrop, TextMovedOutIsDeletedAsOneStep)
{
    const QString before = Stored(kFinal);
    Place(kFinal, 0, 6);
    const int steps = UndoCount();
    QByteArray rendered;
    const ScopedDialogHook hook({}, {}, [&](QDrag& drag) {
        // Another program takes the plain text and moves it.
        rendered = drag.mimeData()->data(QStringLiteral("text/plain"));
        EXPECT_EQ(drag.mimeData()->formats(),
                  (QStringList{"text/x-qvtext", "text/rtf", "text/html", "text/plain"}));
        return Qt::MoveAction;
    });
    EXPECT_TRUE(DragSelectedText());
    EXPECT_EQ(rendered, QByteArray("Final "));
    EXPECT_EQ(Stored(kFinal).simplified(), before.mid(6).simplified());
    EXPECT_EQ(UndoCount(), steps + 1);
    EXPECT_EQ(NewestLabel(), QStringLiteral("Move text"));
    EXPECT_EQ(Selection().m_nAnchor, 0);
    EXPECT_EQ(Selection().m_nCaret, 0);
    doc.OnEditUndo();
    EXPECT_EQ(Stored(kFinal), before);
}

TEST_F(DragDrop, CancelledOrCopiedOutChangesNothing)
{
    for (Qt::DropAction action : {Qt::IgnoreAction, Qt::CopyAction}) {
        SCOPED_TRACE(action);
        const QString before = Stored(kFinal);
        Place(kFinal, 0, 6);
        const int steps = UndoCount();
        const ScopedDialogHook hook({}, {}, [&](QDrag&) { return action; });
        EXPECT_EQ(DragSelectedText(), action != Qt::IgnoreAction);
        EXPECT_EQ(Stored(kFinal), before);
        EXPECT_EQ(UndoCount(), steps);
        EXPECT_EQ(view.m_nDragState, CEditingView::HIT_NOTHING);
        EXPECT_EQ(Selection().m_nCaret, 6);
    }
}

// Another program may ask for the data after its drop (the window system
// hands it over then): it gets the text as it was dragged, never whatever
// is selected by then, though the moved text has left its commentary.
TEST_F(DragDrop, DataAskedForAfterTheDragIsTheTextDragged)
{
    Place(kFinal, 0, 6);
    QPointer<QMimeData> kept;
    const ScopedDialogHook hook({}, {}, [&](QDrag& drag) {
        kept = drag.mimeData();
        return Qt::MoveAction;
    });
    EXPECT_TRUE(DragSelectedText());
    ASSERT_FALSE(Stored(kFinal).startsWith(QStringLiteral("Final ")));
    Place(kFinal, 0, 4);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->data(QStringLiteral("text/plain")), QByteArray("Final "));
    EXPECT_TRUE(kept->data(QStringLiteral("text/x-qvtext")).contains("Final"));
}

// A left press inside the selection: a move with the button held past the
// drag distance drags the text; a release without one, or a drag that is
// cancelled, puts the caret where the press was.
TEST_F(DragDrop, LeftPressInsideTheSelectionDragsOnceTheMouseMoves)
{
    struct CCase
    {
        int moveBy;         // pixels moved with the button held
        bool drop;          // the drag is dropped before "that", else cancelled
        int drags;
        const char* start;  // how the commentary starts afterwards
        bool caretAtPress;
    };
    const int far = QApplication::startDragDistance() + 4;
    const CCase cases[] = {
        {0, true, 0, "Final words that", true},
        {1, true, 0, "Final words that", true},
        {far, true, 1, "words Final that", false},
        {far, false, 1, "Final words that", true},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.moveBy);
        SetUp();
        drags = 0;
        const int that = Stored(kFinal).indexOf(QStringLiteral("that"));
        Place(kFinal, 0, 6);
        Qt::MouseButtons buttons = Qt::LeftButton;
        view.m_mouseButtons = [&] { return buttons; };
        const auto hook = c.drop ? DropDragsAt([&] { return PointOfChar(kFinal, that); })
                                 : DropDragsAt([&] { return QPoint(-50, -50); });
        const QPoint press = PointOfChar(kFinal, 2);
        view.OnLButtonDown(Qt::NoModifier, press);
        // The press alone leaves the selection to be dragged.
        EXPECT_EQ(Selection().m_nAnchor, 0);
        EXPECT_EQ(Selection().m_nCaret, 6);
        if (c.moveBy > 0)
            view.OnMouseMove(Qt::NoModifier, press + QPoint(c.moveBy, 0));
        buttons = Qt::NoButton;
        view.OnLButtonUp(Qt::NoModifier, press + QPoint(c.moveBy, 0));
        EXPECT_EQ(drags, c.drags);
        EXPECT_TRUE(Stored(kFinal).startsWith(QLatin1String(c.start))) << Stored(kFinal).toStdString();
        EXPECT_FALSE(view.IsTextDragPending());
        if (c.caretAtPress) {
            EXPECT_EQ(Selection().m_nAnchor, 2);
            EXPECT_EQ(Selection().m_nCaret, 2);
        }
        EXPECT_EQ(view.m_nDragState, CEditingView::HIT_NOTHING);
    }
}

// ---- Boards and files ----

TEST_F(DragDrop, BoardsGoInBeforeTheBoardUnderThePoint)
{
    struct CCase
    {
        Qt::KeyboardModifiers modifiers;
        Qt::DropAction action;
        const char* label;
    };
    const CCase cases[] = {
        {Qt::NoModifier, Qt::MoveAction, "Move"},
        {Qt::ControlModifier, Qt::CopyAction, "Copy"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        const int count = doc.GetGameCount();
        QMimeData data;
        data.setData(QString::fromUtf16(kPbnMimeType),
                     "[Event \"Dropped\"]\r\n[Board \"7\"]\r\n[Dealer \"S\"]\r\n[Vulnerable \"All\"]\r\n\r\n");
        EXPECT_EQ(DropAt(data, PointOfChar(kFinal, 0), Qt::LeftButton, c.modifiers), c.action);
        ASSERT_EQ(doc.GetGameCount(), count + 1);
        EXPECT_EQ(doc.GetGame(0)->GetTagValue(TAG_BOARD), QStringLiteral("7"));
        // The count of boards completes the label.
        EXPECT_EQ(NewestLabel(), QLatin1String(c.label) + QStringLiteral(" 1 Board"));
    }
}

TEST_F(DragDrop, HeaderOnlyPbnInsertsNothingAndIsNoDrop)
{
    const int count = doc.GetGameCount();
    const int steps = UndoCount();
    QMimeData data;
    data.setData(QString::fromUtf16(kPbnMimeType), "% PBN 2.1\r\n% EXPORT\r\n\r\n");
    EXPECT_EQ(view.DoDrop(&data, DROPEFFECT_MOVE, PointOfChar(kFinal, 0)), DROPEFFECT_NONE);
    // Through the window: the source is told nothing was dropped, so that a
    // moving source keeps its boards.
    EXPECT_EQ(DropAt(data, PointOfChar(kFinal, 0)), Qt::IgnoreAction);
    EXPECT_EQ(doc.GetGameCount(), count);
    EXPECT_EQ(UndoCount(), steps);
}

TEST_F(DragDrop, LocalFilesAreCopiedInOthersRefused)
{
    const QString path = m_dir.filePath(QStringLiteral("dropped.pbn"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Event \"File\"]\r\n[Board \"9\"]\r\n[Dealer \"W\"]\r\n[Vulnerable \"EW\"]\r\n\r\n");
    }
    const int count = doc.GetGameCount();
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.org/boards.pbn"))});
    EXPECT_EQ(DropAt(remote, PointOfChar(kFinal, 0)), Qt::IgnoreAction);
    EXPECT_EQ(overEffect, DROPEFFECT_NONE);
    EXPECT_EQ(doc.GetGameCount(), count);

    QMimeData local;
    local.setUrls({QUrl::fromLocalFile(path)});
    // A file is copied in, whatever the keys.
    EXPECT_EQ(DropAt(local, PointOfChar(kFinal, 0)), Qt::CopyAction);
    EXPECT_EQ(overEffect, DROPEFFECT_COPY);
    ASSERT_EQ(doc.GetGameCount(), count + 1);
    EXPECT_EQ(doc.GetGame(0)->GetTagValue(TAG_BOARD), QStringLiteral("9"));
    EXPECT_EQ(NewestLabel(), QStringLiteral("Copy 1 Board from dropped.pbn"));
}

// ---- Cards ----

TEST_F(DragDrop, CardDroppedOnACardOfAnotherHandSwapsThem)
{
    CCardSelection north;
    CCardSelection east;
    const std::optional<QPoint> from = CardOfSeat(0, &north);
    const std::optional<QPoint> to = CardOfSeat(1, &east);
    ASSERT_TRUE(from && to);
    const QString before = DealOf(Game());
    const auto hook = DropDragsAt([&] { return ToClient(*to); });
    EXPECT_TRUE(view.DragCard(from->x(), from->y()));
    EXPECT_EQ(overEffect, DROPEFFECT_MOVE);
    EXPECT_NE(DealOf(Game()), before);
    // North's first card now shows in East's hand and the other way round.
    CCardSelection northAfter;
    CCardSelection eastAfter;
    ASSERT_TRUE(CardOfSeat(0, &northAfter, north.m_nPosInSuit));
    EXPECT_FALSE(view.IsCardDragValid());
    EXPECT_FALSE(view.IsDropTargetCardValid());
    doc.OnEditUndo();
    EXPECT_EQ(DealOf(Game()), before);
}

// The picture that follows the mouse is the card as the play record writes
// it: a frame with the suit symbol and the rank inside.
TEST_F(DragDrop, TheDraggedCardsPictureShowsItsSuitAndRank)
{
    CCardSelection north;
    const std::optional<QPoint> from = CardOfSeat(0, &north);
    ASSERT_TRUE(from);
    QImage picture;
    const ScopedDialogHook hook({}, {}, [&](QDrag& drag) {
        picture = drag.pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        return Qt::IgnoreAction;
    });
    view.DragCard(from->x(), from->y());
    ASSERT_FALSE(picture.isNull());
    ASSERT_GT(picture.width(), 8);
    ASSERT_GT(picture.height(), 8);
    const QColor background = QGuiApplication::palette().color(QPalette::Base);
    // The frame, and the ink inside it: the symbol on the left, the rank on
    // the right.
    const int w = picture.width();
    const int h = picture.height();
    for (const QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
        EXPECT_EQ(picture.pixelColor(corner), QColor(Qt::black));
    int left = 0;
    int right = 0;
    for (int y = 1; y < h - 1; ++y) {
        for (int x = 1; x < w - 1; ++x) {
            const QColor c = picture.pixelColor(x, y);
            const int difference = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
                + std::abs(c.blue() - background.blue());
            if (difference > 200)
                ++(x < w / 2 ? left : right);
        }
    }
    EXPECT_GT(left, 10) << CardCodeToString(north.m_nCard).toStdString();
    EXPECT_GT(right, 10) << CardCodeToString(north.m_nCard).toStdString();
}

TEST_F(DragDrop, CardOnACardOfItsOwnHandFindsNoTarget)
{
    CCardSelection first;
    const std::optional<QPoint> from = CardOfSeat(0, &first, 0);
    const std::optional<QPoint> to = CardOfSeat(0, nullptr, 1);
    ASSERT_TRUE(from && to);
    const QString before = DealOf(Game());
    const auto hook = DropDragsAt([&] { return ToClient(*to); });
    EXPECT_FALSE(view.DragCard(from->x(), from->y()));
    EXPECT_EQ(overEffect, DROPEFFECT_NONE);
    EXPECT_EQ(DealOf(Game()), before);
}

TEST_F(DragDrop, CardOverTheFinalCommentaryIsPlayedOnlyWhenLegal)
{
    // South declares: West leads. A card of West may be played, one of
    // North may not.
    const CPlayState* play = Game().GetPlayState();
    ASSERT_TRUE(play);
    struct CCase
    {
        int seat;
        bool played;
    };
    for (const CCase c : {CCase{0, false}, CCase{3, true}}) {
        SCOPED_TRACE(c.seat);
        SetUp();
        const std::optional<QPoint> from = CardOfSeat(c.seat);
        ASSERT_TRUE(from);
        const QString before = Game().GetTagValue(TAG_PLAY);
        const auto hook = DropDragsAt([&] { return PointOfChar(kFinal, 2); });
        EXPECT_EQ(view.DragCard(from->x(), from->y()), c.played);
        EXPECT_EQ(overEffect, c.played ? DROPEFFECT_COPY : DROPEFFECT_NONE);
        EXPECT_EQ(Game().GetTagValue(TAG_PLAY) != before, c.played);
    }
}

// The context menu's Play Card, the right-button drag and the drop read
// one record of the picked card: inside the drag it is the dragged card
// (Play Card's update handler leaves it alone), the drop plays it, and
// afterwards Play Card finds nothing left to play.
TEST_F(DragDrop, RightDraggedCardAndPlayCardShareOneRecord)
{
    // South declares: West leads, so any West card may be played.
    CCardSelection menuCard;
    CCardSelection dragged;
    const std::optional<QPoint> menuAt = CardOfSeat(3, &menuCard, 1);
    const std::optional<QPoint> from = CardOfSeat(3, &dragged, 0);
    ASSERT_TRUE(menuAt && from);
    ASSERT_NE(menuCard.m_nCard, dragged.m_nCard);
    Qt::MouseButtons buttons = Qt::NoButton;
    view.m_mouseButtons = [&] { return buttons; };
    int menus = 0;
    const ScopedDialogHook noMenu({}, [&](QWidget&) { return ++menus, 0; });

    // The menu over one West card: Play Card's update handler picks it.
    view.OnContextMenu(widget.viewport()->mapToGlobal(ToClient(*menuAt)));
    CCmdUI before(CEditingView::ID_PLAY_CARD);
    view.OnUpdatePlayCard(before);
    EXPECT_TRUE(before.m_bEnabled);
    EXPECT_EQ(view.GetDraggedCard().m_nCard, menuCard.m_nCard);

    // Another West card dragged with the right button over the Final
    // commentary.
    const int tokens = Game().GetTokenCount(TAG_PLAY);
    bool insideChecked = false;
    const ScopedDialogHook drop({}, {}, [&](QDrag& drag) {
        EXPECT_TRUE(view.IsCardDragValid());
        EXPECT_EQ(view.GetDraggedCard().m_nCard, dragged.m_nCard);
        CCmdUI during(CEditingView::ID_PLAY_CARD);
        view.OnUpdatePlayCard(during);
        EXPECT_FALSE(during.m_bEnabled);
        EXPECT_EQ(view.GetDraggedCard().m_nCard, dragged.m_nCard);
        insideChecked = true;
        // Dropped without the drop menu: the record is what is under test.
        return DropAt(*drag.mimeData(), PointOfChar(kFinal, 2));
    });
    buttons = Qt::RightButton;
    view.OnRButtonDown(Qt::NoModifier, ToClient(*from));
    buttons = Qt::NoButton;
    view.OnRButtonUp(Qt::NoModifier, ToClient(*from));
    EXPECT_TRUE(insideChecked);
    EXPECT_EQ(menus, 1);    // the drag's release opens no menu
    EXPECT_EQ(Game().GetTokenCount(TAG_PLAY), tokens + 1);
    EXPECT_FALSE(view.GetDraggedCard().m_bSelected);

    // Play Card run without its update handler has nothing to play.
    view.OnPlayCard();
    EXPECT_EQ(Game().GetTokenCount(TAG_PLAY), tokens + 1);
}

TEST_F(DragDrop, ACardFromAnywhereElseIsRefused)
{
    const std::optional<QPoint> to = CardOfSeat(1);
    ASSERT_TRUE(to);
    const QString before = DealOf(Game());
    QMimeData data;
    data.setData(QLatin1String(kCardMimeType), QByteArray("\x00\x00\x00\x00", 4));
    for (const QPoint& point : {ToClient(*to), PointOfChar(kFinal, 2)}) {
        EXPECT_EQ(DropAt(data, point), Qt::IgnoreAction);
        EXPECT_EQ(overEffect, DROPEFFECT_NONE);
    }
    EXPECT_EQ(view.DoDrop(&data, DROPEFFECT_MOVE, ToClient(*to)), DROPEFFECT_NONE);
    EXPECT_EQ(DealOf(Game()), before);
}

// ---- The drop caret ----

TEST_F(DragDrop, DropCaretIsAnInvertedLineWhereTheTextWouldGo)
{
    const QImage plain = widget.viewport()->grab().toImage();
    QMimeData data;
    data.setText(QStringLiteral("x"));
    const QPoint at = PointOfChar(kFinal, 6);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget.viewport(), &enter);
    EXPECT_TRUE(view.m_viewFlags & CEditingView::VF_DROP_CARET);
    const CRect caret = view.GetDropCaretRect();
    ASSERT_GT(caret.Height(), 0);
    const QImage shown = widget.viewport()->grab().toImage();
    const CPoint scroll = widget.GetScrollPosition();
    const int x = caret.left - scroll.x;
    int inverted = 0;
    for (int y = caret.top - scroll.y; y < caret.bottom - scroll.y; ++y) {
        const QRgb a = plain.pixel(x, y);
        const QRgb b = shown.pixel(x, y);
        EXPECT_EQ(qRed(a) + qRed(b), 255) << y;
        EXPECT_EQ(qGreen(a) + qGreen(b), 255) << y;
        inverted += qBlue(a) + qBlue(b) == 255;
        // The columns beside it stay as they were.
        EXPECT_EQ(plain.pixel(x + 2, y), shown.pixel(x + 2, y)) << y;
    }
    EXPECT_EQ(inverted, caret.Height());
    // Leaving erases it.
    QDragLeaveEvent leave;
    QApplication::sendEvent(widget.viewport(), &leave);
    EXPECT_FALSE(view.m_viewFlags & CEditingView::VF_DROP_CARET);
    EXPECT_EQ(widget.viewport()->grab().toImage(), plain);
}

} // namespace
