// The kit's small controls: the balloon, the markup text control, the
// toolbar's Undo and Redo tips, the wait cursor and the wait window; the
// sounds by kind.

#include "model/ValReport.h"
#include "widgets/BEMessageDialog.h"
#include "widgets/Balloon.h"
#include "widgets/CommandIcons.h"
#include "widgets/KitServices.h"
#include "widgets/QVEdit.h"
#include "widgets/QVStatic.h"
#include "widgets/QVToolBar.h"
#include "widgets/WaitCursor.h"
#include "widgets/WaitWnd.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts beeps by putting its own function in the kit's services for as long as it lives. The
// function holds this object's address, so the object must stay where it was made.
struct RecordingBeeps
{
    int beeps = 0;
    Kit::CScopedServices services{Kit::CServices{[this] { ++beeps; }, {}, {}}};
};

TEST(Balloon, LongTextsAreCutOnWholeWordsAndCharacters)
{
    struct Case
    {
        QString text;
        QString shown;
    };
    const QString ellipsis(QChar(0x2026));
    const QString a255(255, QLatin1Char('a'));
    // This text has 300 characters: 200, a blank and 99. The cut goes back to the blank and drops
    // it, leaving 200 letters and the ellipsis.
    QString spaced = QString(200, QLatin1Char('b')) + QLatin1Char(' ') + QString(99, QLatin1Char('c'));
    const QString noSpace(300, QLatin1Char('d'));
    // A pair of surrogates astride the cut goes whole.
    QString pair = QString(253, QLatin1Char('e')) + QString::fromUtf8("\xF0\x9F\x82\xA1") + QString(40, QLatin1Char('f'));
    // Up to 255 characters a text stays whole. A longer one keeps at most 254, so that it has 255
    // with the ellipsis. In the pair case the cut at 254 would split the surrogates at 253 and
    // 254, so only 253 letters remain.
    const Case cases[] = {
        {a255, a255},
        {spaced, QString(200, QLatin1Char('b')) + ellipsis},
        {noSpace, QString(254, QLatin1Char('d')) + ellipsis},
        {pair, QString(253, QLatin1Char('e')) + ellipsis},
        {QStringLiteral("short"), QStringLiteral("short")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBalloon::FitText(c.text), c.shown) << c.text.size();
}

TEST(Balloon, ShowsDataAsPlainTextWithABeepAndHidesAsTold)
{
    // The sink comes first so that the balloon's beep is counted instead of sounded.
    RecordingBeeps sink;
    QWidget anchor;
    anchor.setGeometry(100, 120, 300, 200);
    anchor.show();
    CBalloon balloon(&anchor);
    balloon.SetAnchor(&anchor, QPoint(7, 9));
    // Tags and an ampersand in the name would vanish or change if the text were read as markup.
    const QString name = QStringLiteral("Saved <b>x</b>.pbn & more");
    balloon.Show(name);
    EXPECT_TRUE(balloon.isVisible());
    EXPECT_EQ(balloon.text(), name);
    EXPECT_EQ(balloon.textFormat(), Qt::PlainText);
    EXPECT_EQ(sink.beeps, 1);
    // A top-level anchor is pointed at by its corner, whatever the point.
    EXPECT_EQ(balloon.TipPosition(), anchor.frameGeometry().topLeft());
    // An empty text hides the balloon and makes no sound, so the count stays at 1.
    balloon.Show(QString());
    EXPECT_FALSE(balloon.isVisible());
    EXPECT_EQ(sink.beeps, 1);

    // The child belongs to the anchor window and is destroyed with it. For a child the point
    // counts, measured from the child's own corner.
    auto* child = new QWidget(&anchor);
    child->setGeometry(20, 30, 50, 50);
    balloon.SetAnchor(child, QPoint(7, 9));
    EXPECT_EQ(balloon.TipPosition(), child->mapToGlobal(QPoint(7, 9)));
    // Without an anchor the point is taken as a position on the screen.
    balloon.SetAnchor(nullptr, QPoint(300, 400));
    EXPECT_EQ(balloon.TipPosition(), QPoint(300, 400));
}

TEST(Balloon, HidesAfterItsDelayOrStaysWithNone)
{
    RecordingBeeps sink;
    CBalloon balloon;
    balloon.SetAnchor(nullptr, QPoint(10, 10));
    balloon.SetDelay(30);
    balloon.Show(QStringLiteral("going"));
    EXPECT_TRUE(balloon.isVisible());
    // Waits for the hiding itself, with two seconds as the upper limit, so a slow machine does not
    // fail the test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !balloon.isVisible(); }, 2000));

    balloon.SetDelay(0);
    balloon.Show(QStringLiteral("staying"));
    // Longer than the delay of 30 set before, so a timer left over from the first text would show
    // here.
    QTest::qWait(100);
    EXPECT_TRUE(balloon.isVisible());
    QTest::mouseClick(&balloon, Qt::LeftButton);
    EXPECT_FALSE(balloon.isVisible());
}

TEST(Balloon, AnAutoDeletingBalloonGoesWhenHidden)
{
    RecordingBeeps sink;
    // The guarded pointer turns null when the balloon is deleted, so the test can ask about it
    // without touching freed memory.
    QPointer<CBalloon> balloon = new CBalloon;
    balloon->SetAutoDelete(true);
    balloon->Show(QStringLiteral("once"));
    balloon->Hide();
    // No event loop runs here, so the deletion that hiding has put off is carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(balloon.isNull());
}

// The share of pixels that are clearly red, clearly dark.
void CountInk(const QImage& image, int& red, int& dark)
{
    // Both counts start afresh on each call. The white ground and the pale edges of smoothed
    // glyphs fall in neither class, so only solid ink counts.
    red = dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                ++red;
            else if (c.red() < 90 && c.green() < 90 && c.blue() < 90)
                ++dark;
        }
    }
}

TEST(QVStatic, SuitEscapesDrawAsColouredSymbols)
{
    CQVStatic control;
    control.resize(160, 40);
    // A filled white ground and black text are set outright, so the colour counts do not depend on
    // the desktop's theme.
    control.setAutoFillBackground(true);
    control.setPalette(QPalette(Qt::black, Qt::white));
    int red = 0;
    int dark = 0;

    control.setText(QStringLiteral("4\\H by South"));
    CountInk(control.grab().toImage(), red, dark);
    EXPECT_GT(red, 10) << "the heart is red";
    EXPECT_GT(dark, 10) << "the words are black";

    control.setText(QStringLiteral("4\\S by South"));
    CountInk(control.grab().toImage(), red, dark);
    EXPECT_EQ(red, 0) << "a spade is black";
    EXPECT_GT(dark, 10);

    // Centred, the ink moves right.
    control.setText(QStringLiteral("\\H"));
    // Searches column by column from the left, so the first red pixel found is the leftmost; -1
    // means no red at all.
    auto leftmostRed = [&control] {
        const QImage image = control.grab().toImage();
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 150 && c.green() < 90 && c.blue() < 90)
                    return x;
            }
        }
        return -1;
    };
    const int plain = leftmostRed();
    control.SetCentred(true);
    const int centred = leftmostRed();
    // Makes sure a heart was found, as a -1 would make the comparison below easy to pass.
    ASSERT_GE(plain, 0);
    // The control is 160 wide, so centring brings the symbol close to 80; 40 leaves room for its
    // own width.
    EXPECT_GT(centred, plain + 40);
}

TEST(QVToolBar, UndoAndRedoTipsNameTheirStep)
{
    QWidget window;
    CQVToolBar bar(QStringLiteral("Standard"), &window);
    QString undoLabel = QStringLiteral("Typing");
    // The label is captured by reference, so changing the variable is enough to change the next
    // tip. Redo gets an empty label throughout.
    bar.SetLabelSource([&undoLabel](int command) {
        return command == CQVToolBar::ID_EDIT_UNDO ? undoLabel : QString();
    });
    QAction* undo = bar.addAction(QStringLiteral("Undo"));
    // The toolbar finds an action by the command number in its data.
    undo->setData(int(CQVToolBar::ID_EDIT_UNDO));
    undo->setToolTip(QStringLiteral("Undo the last change"));
    QAction* redo = bar.addAction(QStringLiteral("Redo"));
    redo->setData(int(CQVToolBar::ID_EDIT_REDO));
    redo->setToolTip(QStringLiteral("Redo"));

    EXPECT_EQ(bar.TipForCommand(CQVToolBar::ID_EDIT_UNDO), QStringLiteral("Undo Typing"));
    EXPECT_EQ(bar.TipForCommand(CQVToolBar::ID_EDIT_REDO), QStringLiteral("Redo"));
    undoLabel.clear();
    // With no label to name the step, the action's own tool tip is used.
    EXPECT_EQ(bar.TipForCommand(CQVToolBar::ID_EDIT_UNDO), QStringLiteral("Undo the last change"));
    undoLabel = QStringLiteral("Board Paste");

    // The tip pops up again only from within a release on the toolbar.
    window.show();
    bool popped = false;
    CQVToolBar* releasing = nullptr;
    // Notes, from inside the command, which toolbar is handling a release and whether the tip
    // could pop up. Both are known only while the click is being handled.
    QObject::connect(undo, &QAction::triggered, &bar, [&] {
        releasing = CQVToolBar::ReleasingToolBar();
        popped = bar.PopupTipForCommand(CQVToolBar::ID_EDIT_UNDO);
    });
    EXPECT_FALSE(bar.PopupTipForCommand(CQVToolBar::ID_EDIT_UNDO));
    QWidget* button = bar.widgetForAction(undo);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(releasing, &bar);
    EXPECT_TRUE(popped);
    EXPECT_EQ(CQVToolBar::ReleasingToolBar(), nullptr);
    // Triggered by code, the same handler runs with no mouse release going on, so the tip is
    // refused.
    undo->trigger();
    EXPECT_FALSE(popped);
}

TEST(WaitCursor, OnlyTheObjectThatBeganItEndsIt)
{
    // A cursor left over from elsewhere would spoil the checks below, so the test stops if there
    // is one.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    {
        CQVWaitCursor outer(true);
        EXPECT_TRUE(outer.Started());
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            // Built with false, the inner object begins nothing, and so its end must not take away
            // the cursor of the outer one.
            CQVWaitCursor inner(false);
            EXPECT_FALSE(inner.Started());
        }
        EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(WaitWnd, ASmallTopmostWindowThatKeepsMoving)
{
    CWaitWnd wait;
    wait.Create();
    EXPECT_TRUE(wait.isVisible());
    EXPECT_EQ(wait.geometry(), QRect(10, 10, 32, 32));
    EXPECT_EQ(wait.windowTitle(), QStringLiteral("WaitWnd"));
    EXPECT_TRUE(wait.windowFlags() & Qt::WindowStaysOnTopHint);
    const QImage first = wait.grab().toImage();
    const int frame = wait.GetFrame();
    EXPECT_TRUE(QTest::qWaitFor([&] { return wait.GetFrame() != frame; }, 2000));
    // The frame number alone could change without effect, so the drawn picture must differ too.
    EXPECT_NE(wait.grab().toImage(), first);
}

TEST(QVEdit, PasteTakesTheProgramsTextFirstAndEscapesSuitsOfPlainText)
{
    struct Case
    {
        const char* name;
        QString qvText;     // null: not offered
        QString plain;
        QString pasted;
    };
    // In the first case the plain text differs from the program's own, which shows which of the
    // two was taken. In the second the four suit characters become backslash escapes.
    const Case cases[] = {
        {"both", QStringLiteral("our \\S text"), QStringLiteral("plain \u2660"), QStringLiteral("our \\S text")},
        {"plain only", QString(), QStringLiteral("4\u2660 by \u2665 and \u2666\u2663"), QStringLiteral("4\\S by \\H and \\D\\C")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clipboard takes over the data object, so it is not deleted here.
        auto* data = new QMimeData;
        if (!c.qvText.isNull())
            data->setData(QStringLiteral("text/x-qvtext"), c.qvText.toUtf8());
        data->setText(c.plain);
        QGuiApplication::clipboard()->setMimeData(data);

        CQVEdit edit;
        edit.setPlainText(QStringLiteral("[x]"));
        QTextCursor cursor = edit.textCursor();
        // Selects just the x between the brackets, so the paste has to replace it and keep both
        // brackets.
        cursor.setPosition(1);
        cursor.setPosition(2, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
        edit.paste();
        EXPECT_EQ(edit.toPlainText(), QLatin1Char('[') + c.pasted + QLatin1Char(']'));
        // One step takes the whole paste back.
        edit.undo();
        EXPECT_EQ(edit.toPlainText(), QStringLiteral("[x]"));
    }
}

TEST(CommandIcons, TheToolbarCommandsOfTheWindowsHaveImages)
{
    // The main toolbar's and the source window's commands: New, Open, Save,
    // Print, Preview, Cut, Copy, Paste, Undo, Redo, Find, Previous, Next,
    // Help, the board selector, Edit, Rotate, Double Dummy and the suits.
    for (int id : {57600, 57601, 57603, 57607, 57609, 57635, 57634, 57637, 57643, 57644, 57636, 32772, 32771, 57667,
                   57670, 32976, 32777, 32820, 32987, 32892, 32893, 32894, 32895}) {
        const QIcon icon = BundledCommandIcon(id);
        ASSERT_FALSE(icon.isNull()) << id;
        // A drawing, not an empty picture.
        const QImage image = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        // Counts pixels that are not fully transparent; an icon can be non-null and still show
        // nothing.
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(opaque, 10) << id;
    }
    EXPECT_TRUE(CommandIcon(33141).isNull()) << "a command without an image has none";
}

// The image made on first use is the image made at once, at every size and
// state a toolbar or menu asks for.
TEST(CommandIcons, AnImageMadeOnFirstUseIsTheImageMadeAtOnce)
{
    // Compares the two ways of making an icon pixel by pixel, and also the sizes each one reports,
    // since menus and toolbars choose by those.
    for (int id : {57600, 57601, 57635, 32777, 32892}) {
        SCOPED_TRACE(id);
        const QIcon deferred = DeferredCommandIcon(id);
        const QIcon made = CommandIcon(id);
        ASSERT_FALSE(deferred.isNull());
        EXPECT_EQ(deferred.availableSizes(), made.availableSizes());
        for (int size : {16, 20, 24, 32}) {
            for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
                SCOPED_TRACE(size);
                SCOPED_TRACE(int(mode));
                EXPECT_EQ(deferred.actualSize(QSize(size, size), mode), made.actualSize(QSize(size, size), mode));
                EXPECT_EQ(deferred.pixmap(size, size, mode).toImage(), made.pixmap(size, size, mode).toImage());
            }
        }
    }
    EXPECT_TRUE(DeferredCommandIcon(33141).isNull()) << "a command without an image has none";
}

} // namespace

// ---- Sounds by kind ----

namespace {

// A sound player that records the events asked for and plays them or not.
class CRecordingPlayer : public Kit::CSoundPlayer
{
public:
    bool PlayEvent(const char* eventId) override
    {
        // The event is noted even when the player is told to refuse it, so the fallback can be
        // checked together with the request.
        events.append(QString::fromLatin1(eventId));
        return plays;
    }
    QStringList events;
    bool plays = true;
};

} // namespace

// Each kind asks the sound theme for its event; where the player cannot play
// it (no theme or device), the beep sounds instead.
TEST(Sounds, EachKindPlaysItsThemeEventElseTheBeep)
{
    struct Case
    {
        Kit::ESound kind;
        const char* event;
    };
    const Case cases[] = {
        {Kit::ESound::Notification, "message-new-instant"},
        {Kit::ESound::Information, "dialog-information"},
        {Kit::ESound::Warning, "dialog-warning"},
        {Kit::ESound::Error, "dialog-error"},
    };
    CRecordingPlayer player;
    const Kit::CScopedSoundPlayer installed(player);
    int beeps = 0;
    // The last function sends each kind to the sound theme. The first is the beep, used only when
    // the player reports that it could not play.
    const Kit::CScopedServices services{
        Kit::CServices{[&] { ++beeps; }, {}, {}, [](Kit::ESound kind) { Kit::PlayThemeSound(kind); }}};
    // With plays true the beep must stay silent; with false each kind must still ask for its event
    // first and then beep once.
    for (const bool plays : {true, false}) {
        player.plays = plays;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.event);
            player.events.clear();
            beeps = 0;
            Kit::PlaySound(c.kind);
            EXPECT_EQ(player.events, QStringList{QString::fromLatin1(c.event)});
            EXPECT_EQ(beeps, plays ? 0 : 1);
        }
    }
}

// The balloon plays the notification; the board editor's alert the sound of
// its worst message.
TEST(Sounds, TheBalloonAndTheAlertPlayTheirKinds)
{
    CRecordingPlayer player;
    // Only the player is replaced here, not the services, so the sounds take their usual way to
    // it.
    const Kit::CScopedSoundPlayer installed(player);
    QWidget anchor;
    anchor.setGeometry(100, 120, 300, 200);
    anchor.show();
    {
        CBalloon balloon(&anchor);
        balloon.Show(QStringLiteral("Not found"));
        EXPECT_EQ(player.events, QStringList{QStringLiteral("message-new-instant")});
    }
    struct Case
    {
        std::vector<int> severities;
        const char* event;
    };
    // The worst severity decides, not the first or the last: in the third case the error stands in
    // the middle and still wins.
    const Case cases[] = {
        {{CValReport::SeverityInfo}, "dialog-information"},
        {{CValReport::SeverityInfo, CValReport::SeverityProblem}, "dialog-warning"},
        {{CValReport::SeverityProblem, CValReport::SeverityError, CValReport::SeverityInfo}, "dialog-error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        CValReport messages;
        for (const int severity : c.severities)
            messages.Add(0, QStringLiteral("message"), severity);
        player.events.clear();
        // The alert sounds as it is built; it is neither shown nor run here.
        CBEMessageDialog alert(messages, 0xFFFFFFFFu, &anchor);
        EXPECT_EQ(player.events, QStringList{QString::fromLatin1(c.event)});
    }
}
