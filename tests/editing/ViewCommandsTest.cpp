// The view's commands on a real view in a shown widget: the document font
// dialog driven through its object (Apply, OK, a refused face, a long face
// name), View > Show and Show All, Format > Preformatted, the zooms and Fit
// Window, full screen in a main window with its keys, the cloaked view and
// the zoom as the painted page shows them, paging, and the clipboard's
// render state.

#include "EditingFixture.h"

#include "document/CmdUI.h"
#include "editing/CharMapDialog.h"
#include "document/FontSpec.h"
#include "model/TextStore.h"
#include "platform/FontService.h"
#include "platform/Profile.h"
#include "view/BVObject.h"
#include "view/ViewDocumentHost.h"
#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"

#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QToolBar>

#include <functional>
#include <stdexcept>

namespace {

using EV = CEditingView;

// The Apply button of a running font dialog.
QPushButton* ApplyButton(QDialog& dialog)
{
    return dialog.findChild<QPushButton*>(QStringLiteral("1026"));
}

// Non-white pixels of an image inside a rectangle, and their horizontal extent.
struct CInk
{
    int count = 0;
    int left = INT_MAX;
    int right = INT_MIN;
    int Width() const { return count ? right - left + 1 : 0; }
};
CInk InkIn(const QImage& image, const QRect& area)
{
    CInk ink;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() < 128 || c.green() < 128 || c.blue() < 128) {
                ++ink.count;
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
            }
        }
    }
    return ink;
}

class ViewCommands : public EditingFixture
{
protected:
    CCmdUI Update(const std::function<void(CCmdUI&)>& update, int id)
    {
        CCmdUI cmdUI(id, true);
        update(cmdUI);
        return cmdUI;
    }
    // The page as painted, and a section's rectangle of the current slot in
    // the painted image.
    QImage Painted()
    {
        Settle();
        return widget.viewport()->grab().toImage();
    }
    QRect SectionRect(int section)
    {
        const CRect& r = view.GetSectionObject(section).m_rect;
        const CPoint scroll = widget.GetScrollPosition();
        return QRect(QPoint(r.left - scroll.x, r.top - scroll.y), QPoint(r.right - scroll.x - 1, r.bottom - scroll.y - 1));
    }

    void TearDown() override
    {
        // The settings the commands wrote go back to their defaults for the
        // tests that follow in this process.
        CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("Zoom"), 100);
        CProfile::WriteInt(QStringLiteral("Settings"), QStringLiteral("ViewCloaked"), 0);
        EditingFixture::TearDown();
    }

    CRecordingReporter reporter;
};

} // namespace

// ---- Document fonts ----

TEST_F(ViewCommands, FontDialogOpensAtWholePointsAndTakesApplyAndOkAsTwoSteps)
{
    // Document fonts are whole points: the dialog opens at the slot's size.
    doc.m_fonts[CFontSpec::SLOT_DIAGRAM].Set(QStringLiteral("Liberation Serif"), 11, 400, 0);
    const int undoBefore = UndoCount();
    int openedAt = 0;
    QString title;
    bool fixedOnly = true;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        auto& fonts = dynamic_cast<QFontDialog&>(dialog);
        openedAt = fonts.currentFont().pointSize();
        title = fonts.windowTitle();
        fixedOnly = fonts.testOption(QFontDialog::MonospacedFonts);
        EXPECT_EQ(view.GetFontDialog(), &fonts);
        fonts.setCurrentFont(QFont(QStringLiteral("Liberation Sans"), 14));
        QPushButton* apply = ApplyButton(fonts);
        EXPECT_NE(apply, nullptr);
        if (apply)
            apply->click();
        fonts.setCurrentFont(QFont(QStringLiteral("Liberation Sans"), 16));
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(view.ChooseViewFont(CFontSpec::SLOT_DIAGRAM, QStringLiteral("Diagram Font")));
    EXPECT_EQ(openedAt, 11);
    EXPECT_EQ(title, QStringLiteral("Diagram Font"));
    EXPECT_FALSE(fixedOnly);
    EXPECT_EQ(view.GetFontDialog(), nullptr);
    EXPECT_EQ(view.GetAppliedFontChanges(), 2);
    ASSERT_EQ(UndoCount(), undoBefore + 2);
    EXPECT_EQ(NewestLabel(), QStringLiteral("Diagram Font")) << NewestLabel().toStdString();
    EXPECT_EQ(doc.m_fonts[CFontSpec::SLOT_DIAGRAM].GetFaceName(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(doc.m_fonts[CFontSpec::SLOT_DIAGRAM].GetSize(), 160);
    // Undoing OK leaves the applied font.
    doc.OnEditUndo();
    EXPECT_EQ(doc.m_fonts[CFontSpec::SLOT_DIAGRAM].GetSize(), 140);
    EXPECT_EQ(NewestLabel(), QStringLiteral("Diagram Font Apply")) << NewestLabel().toStdString();
}

TEST_F(ViewCommands, DiagramFontOfTheHandRecordPageIsTheHandRecordFont)
{
    doc.m_nLayoutKind = 18;
    doc.m_fonts[CFontSpec::SLOT_HANDRECORD].Set(QStringLiteral("Liberation Sans"), 11, 400, 0);
    doc.m_fonts[CFontSpec::SLOT_DIAGRAM].Set(QStringLiteral("Liberation Serif"), 12, 400, 0);
    int openedAt = 0;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        auto& fonts = dynamic_cast<QFontDialog&>(dialog);
        openedAt = fonts.currentFont().pointSize();
        fonts.setCurrentFont(QFont(fonts.currentFont().family(), 9));
        return int(QDialog::Accepted);
    });
    view.OnFontCommand(EV::ID_DIAGRAM_FONT);
    EXPECT_EQ(openedAt, 11);
    EXPECT_EQ(doc.m_fonts[CFontSpec::SLOT_HANDRECORD].GetSize(), 90);
    EXPECT_EQ(doc.m_fonts[CFontSpec::SLOT_DIAGRAM].GetSize(), 120);
}

TEST_F(ViewCommands, FixedPitchFontOffersMonospacedFacesOnly)
{
    bool fixedOnly = false;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        fixedOnly = dynamic_cast<QFontDialog&>(dialog).testOption(QFontDialog::MonospacedFonts);
        return int(QDialog::Rejected);
    });
    const CFontSpec before = doc.m_fonts[CFontSpec::SLOT_FIXEDPITCH];
    const int undoBefore = UndoCount();
    EXPECT_FALSE(view.ChooseViewFont(CFontSpec::SLOT_FIXEDPITCH, QStringLiteral("Fixed-Pitch Font")));
    EXPECT_TRUE(fixedOnly);
    EXPECT_FALSE(doc.m_fonts[CFontSpec::SLOT_FIXEDPITCH].IsDifferent(before));
    EXPECT_EQ(UndoCount(), undoBefore);
}

TEST_F(ViewCommands, FaceWithoutTrueTypeOrOpenTypeFileIsRefusedAndChangesNothing)
{
    // Nimbus Sans Narrow resolves to Type 1 outlines only (fonts-urw-base35
    // ships its OpenType twin under another name).
    const CFontMatch match = ResolveFontFace(QStringLiteral("Nimbus Sans Narrow"), 400, false);
    ASSERT_TRUE(match.m_strPath.endsWith(QStringLiteral(".pfb")) || match.m_strPath.endsWith(QStringLiteral(".t1")))
        << match.m_strPath.toStdString();
    const CFontSpec before = doc.m_fonts[CFontSpec::SLOT_COMMENTARY];
    const int undoBefore = UndoCount();
    QString shown;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        auto& fonts = dynamic_cast<QFontDialog&>(dialog);
        fonts.setCurrentFont(QFont(QStringLiteral("Nimbus Sans Narrow [urw]"), 15));
        shown = fonts.currentFont().family();
        if (QPushButton* apply = ApplyButton(fonts))
            apply->click();
        return int(QDialog::Accepted);
    });
    view.OnFontCommand(EV::ID_COMMENTARY_FONT);
    ASSERT_TRUE(shown.startsWith(QStringLiteral("Nimbus Sans Narrow"))) << shown.toStdString();
    // Apply and OK each said why.
    ASSERT_EQ(reporter.messages.size(), 2u);
    EXPECT_EQ(reporter.messages[0].text, QStringLiteral("Unsupported font\r\nOnly TrueType and OpenType fonts are supported"));
    // The box's Help names the Commentary Font command's topic.
    EXPECT_TRUE(reporter.messages[0].type & MB_HELP);
    EXPECT_EQ(0x30000u + static_cast<unsigned>(reporter.messages[0].helpId), 0x10000u + EV::ID_COMMENTARY_FONT);
    EXPECT_FALSE(doc.m_fonts[CFontSpec::SLOT_COMMENTARY].IsDifferent(before));
    EXPECT_EQ(UndoCount(), undoBefore);
    EXPECT_EQ(view.GetAppliedFontChanges(), 0);
}

// The dialog's Help button opens the topic of the font's command (the
// Diagram Font command also where it edits the Hand Record font; the Card
// Table page for its font) and leaves the dialog open.
TEST_F(ViewCommands, FontDialogHelpOpensTheTopicOfItsCommandAndStaysOpen)
{
    struct CCase
    {
        int command;        // 0: the Card Table page's Font... button
        int layoutKind;
        unsigned context;
    };
    const CCase cases[] = {
        {EV::ID_EVENT_FONT, 0, 0x10000u + EV::ID_EVENT_FONT},
        {EV::ID_DIAGRAM_FONT, 18, 0x10000u + EV::ID_DIAGRAM_FONT},
        {EV::ID_FIXED_PITCH_FONT, 0, 0x10000u + EV::ID_FIXED_PITCH_FONT},
        {0, 0, 0x20000u + 219},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.command);
        doc.m_nLayoutKind = c.layoutKind;
        std::vector<int> opened;
        Kit::CServices services;
        services.help = [&](int context) { opened.push_back(context); };
        const Kit::CScopedServices sink(services);
        bool finished = false;
        bool stillRunning = false;
        const ScopedDialogHook hook([&](QDialog& dialog) {
            QObject::connect(&dialog, &QDialog::finished, [&] { finished = true; });
            auto* buttons = dialog.findChild<QDialogButtonBox*>();
            QPushButton* help = buttons ? buttons->button(QDialogButtonBox::Help) : nullptr;
            EXPECT_NE(help, nullptr);
            if (help)
                help->click();
            stillRunning = view.GetFontDialog() == &dialog && !finished;
            return int(QDialog::Rejected);
        });
        if (c.command != 0)
            view.OnFontCommand(c.command);
        else
            view.ChooseViewFont(CFontSpec::SLOT_CARDTABLE, QStringLiteral("Card Table Font"), &widget);
        EXPECT_EQ(opened, std::vector<int>{static_cast<int>(c.context)});
        EXPECT_TRUE(stillRunning);
    }
}

TEST_F(ViewCommands, UnchangedFaceKeepsItsWholeNameWhenTheSizeChanges)
{
    // A face name longer than the platform's 32-character limit, as a file
    // from another machine may name it.
    const QString longFace = QStringLiteral("Liberation Serif Condensed Display Extra Long");
    ASSERT_GT(longFace.size(), 32);
    doc.m_fonts[CFontSpec::SLOT_EVENT].Set(longFace, 12, 400, 0);
    const ScopedDialogHook hook([&](QDialog& dialog) {
        auto& fonts = dynamic_cast<QFontDialog&>(dialog);
        QFont font = fonts.currentFont();
        font.setPointSize(18);
        fonts.setCurrentFont(font);
        return int(QDialog::Accepted);
    });
    view.OnFontCommand(EV::ID_EVENT_FONT);
    EXPECT_EQ(doc.m_fonts[CFontSpec::SLOT_EVENT].GetFaceName(), longFace);
    EXPECT_EQ(doc.m_fonts[CFontSpec::SLOT_EVENT].GetSize(), 180);
    EXPECT_EQ(NewestLabel(), QStringLiteral("Event Font"));
}

// ---- View > Show, Show All, Format > Preformatted ----

TEST_F(ViewCommands, ShowCommandsSwitchTheirSectionOnlyFromMenuOrKey)
{
    struct CCase
    {
        int id;
        unsigned bit;
    };
    const CCase cases[] = {{EV::ID_SHOW_DIAGRAM, 0x08}, {EV::ID_SHOW_AUCTION, 0x10}, {EV::ID_SHOW_RESULTS, 0x02},
                           {EV::ID_SHOW_FINAL_COMMENTARY, 0x04}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.id);
        const unsigned before = Game().m_dwFlags;
        const CCmdUI state = Update([this](CCmdUI& u) { view.OnUpdateViewShow(u); }, c.id);
        EXPECT_TRUE(state.m_bEnabled);
        EXPECT_EQ(state.m_nCheck, (before & c.bit) ? 1 : 0);
        // A control sending the command changes nothing.
        view.OnViewShow(c.id, false);
        EXPECT_EQ(Game().m_dwFlags, before);
        view.OnViewShow(c.id, true);
        EXPECT_EQ(Game().m_dwFlags, before ^ c.bit);
        EXPECT_EQ(NewestLabel(), QStringLiteral("%1 %2").arg((before & c.bit) ? "Hide" : "Show",
                                                                 view.GetSectionName(c.bit)));
    }
}

TEST_F(ViewCommands, HideAllKeepsTheBitsOfEmptySections)
{
    // The second board has neither auction nor play.
    doc.SetCurrentBoard(1, SCB_SELECT);
    Game().m_dwFlags |= 0xFF;
    view.OnViewShowAll();
    EXPECT_EQ(NewestLabel(), QStringLiteral("Hide All"));
    const unsigned shown = Game().m_dwFlags & 0xFF;
    // The deal, the result and every commentary hide.
    EXPECT_EQ(shown & (0x08 | 0x02 | 0x04 | 0x20 | 0x40 | 0x80), 0u);
    // The board has neither auction nor play: those bits stay.
    EXPECT_EQ(shown, 0x10u | 0x01);
    view.OnViewShowAll();
    EXPECT_EQ(NewestLabel(), QStringLiteral("Show All"));
    EXPECT_EQ(Game().m_dwFlags & 0xFF, 0xFFu);
}

TEST_F(ViewCommands, PreformattedTogglesTheSelectedCommentary)
{
    Place(SECTION_FINAL_COMMENTARY, 3);
    CCmdUI state = Update([this](CCmdUI& u) { view.OnUpdateFormatPreformatted(u); }, EV::ID_FORMAT_PREFORMATTED);
    EXPECT_TRUE(state.m_bEnabled);
    EXPECT_EQ(state.m_nCheck, 0);
    view.OnFormatPreformatted();
    EXPECT_TRUE(Game().m_dwFlags & 0x8000);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(NewestLabel(), QStringLiteral("Set Final Commentary Preformatted"));
    state = Update([this](CCmdUI& u) { view.OnUpdateFormatPreformatted(u); }, EV::ID_FORMAT_PREFORMATTED);
    EXPECT_EQ(state.m_nCheck, 1);
    view.OnFormatPreformatted();
    EXPECT_FALSE(Game().m_dwFlags & 0x8000);
    EXPECT_EQ(NewestLabel(), QStringLiteral("Clear Final Commentary Preformatted"));
    // Outside a commentary there is nothing to format.
    Place(SECTION_DIAGRAM, 0);
    state = Update([this](CCmdUI& u) { view.OnUpdateFormatPreformatted(u); }, EV::ID_FORMAT_PREFORMATTED);
    EXPECT_FALSE(state.m_bEnabled);
}

// ---- Zoom ----

TEST_F(ViewCommands, ZoomTableChecksOneZoomAndNoneUnderFitWindow)
{
    QStringList status;
    widget.m_onStatusText = [&](const QString& text) { status.append(text); };
    const int ids[] = {EV::ID_ZOOM_100, EV::ID_ZOOM_75, EV::ID_ZOOM_50, EV::ID_ZOOM_200};
    const auto checked = [&] {
        QList<int> on;
        for (int id : ids) {
            if (Update([this](CCmdUI& u) { view.OnUpdateViewZoom(u); }, id).m_nCheck)
                on.append(id);
        }
        return on;
    };
    view.OnViewZoom(EV::ID_ZOOM_75, true);
    EXPECT_EQ(view.m_nZoom, 75);
    EXPECT_EQ(status.value(status.size() - 1), QStringLiteral("Zoom=75%"));
    EXPECT_EQ(checked(), QList<int>{EV::ID_ZOOM_75});
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("Zoom"), 0), 75);
    // A control sending a zoom command changes nothing.
    view.OnViewZoom(EV::ID_ZOOM_200, false);
    EXPECT_EQ(view.m_nZoom, 75);

    view.OnViewZoomFit();
    EXPECT_TRUE(view.m_viewFlags & VF_ZOOM_FIT);
    EXPECT_EQ(Update([this](CCmdUI& u) { view.OnUpdateViewZoomFit(u); }, EV::ID_ZOOM_FIT).m_nCheck, 1);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("Zoom"), -1), 0);
    Settle();
    EXPECT_TRUE(checked().isEmpty());
    view.OnViewZoom(EV::ID_ZOOM_100, true);
    EXPECT_FALSE(view.m_viewFlags & VF_ZOOM_FIT);
    EXPECT_EQ(checked(), QList<int>{EV::ID_ZOOM_100});
}

TEST_F(ViewCommands, ZoomTwoHundredDoublesTheInkOfASection)
{
    // Room for the page at twice its size.
    widget.resize(1900, 2600);
    view.OnViewZoom(EV::ID_ZOOM_100, true);
    const QImage at100 = Painted();
    const CInk ink100 = InkIn(at100, SectionRect(SECTION_DIAGRAM));
    view.OnViewZoom(EV::ID_ZOOM_200, true);
    widget.ScrollToPosition(CPoint{});
    const QImage at200 = Painted();
    const CInk ink200 = InkIn(at200, SectionRect(SECTION_DIAGRAM));
    ASSERT_GT(ink100.Width(), 20);
    EXPECT_NEAR(ink200.Width(), 2 * ink100.Width(), 2)
        << ink100.Width() << " " << ink200.Width() << " in " << SectionRect(SECTION_DIAGRAM).width();
}

// ---- Cloaked and the debug views ----

TEST_F(ViewCommands, CloakedHidesTheHandsOnTheScreen)
{
    ASSERT_FALSE(view.m_viewFlags & VF_CLOAKED);
    const QImage open = Painted();
    const CInk handsShown = InkIn(open, SectionRect(SECTION_DIAGRAM));
    view.OnViewFlagCommand(EV::ID_VIEW_CLOAKED);
    EXPECT_TRUE(view.m_viewFlags & VF_CLOAKED);
    EXPECT_EQ(CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("ViewCloaked"), 0), 1);
    EXPECT_EQ(Update([this](CCmdUI& u) { view.OnUpdateViewFlagCommand(u); }, EV::ID_VIEW_CLOAKED).m_nCheck, 1);
    const QImage cloaked = Painted();
    const CInk handsCloaked = InkIn(cloaked, SectionRect(SECTION_DIAGRAM));
    // Only the notice is left where 52 cards stood.
    EXPECT_LT(handsCloaked.count * 2, handsShown.count) << handsCloaked.count << " " << handsShown.count;
    view.OnViewFlagCommand(EV::ID_VIEW_CLOAKED);
    // The hands come back as they were (the rest of the window may differ by
    // the caret's blink).
    const QRect diagram = SectionRect(SECTION_DIAGRAM);
    EXPECT_EQ(Painted().copy(diagram), open.copy(diagram));
}

TEST_F(ViewCommands, DebugViewsFlipTheirFlagsAndSettings)
{
    struct CCase
    {
        int id;
        std::uint32_t flag;
        const char* name;
    };
    const CCase cases[] = {{EV::ID_BOX_VIEW_OBJECTS, VF_BOX_OBJECTS, "BoxViewObjects"},
                           {EV::ID_DEBUG_SCREEN_PAINTS, VF_DEBUG_PAINT, "DebugPaint"}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool before = (view.m_viewFlags & c.flag) != 0;
        view.OnViewFlagCommand(c.id);
        EXPECT_EQ((view.m_viewFlags & c.flag) != 0, !before);
        EXPECT_EQ(CProfile::GetInt(QStringLiteral("Debug"), QString::fromLatin1(c.name), -1), before ? 0 : 1);
        view.OnViewFlagCommand(c.id);
        EXPECT_EQ((view.m_viewFlags & c.flag) != 0, before);
    }
}

TEST_F(ViewCommands, ColourSwitchesFlipAndAreStored)
{
    const char* names[3] = {"ViewColorScreen", "ViewColorPrinter", "ViewColorClipboard"};
    for (int mode = 0; mode < 3; ++mode) {
        const int id = EV::ID_COLOR_SCREEN + mode;
        const bool before = view.m_bColor[mode];
        view.OnViewColor(id);
        EXPECT_EQ(view.m_bColor[mode], !before);
        EXPECT_EQ(CProfile::GetInt(QStringLiteral("Settings"), QString::fromLatin1(names[mode]), -1), before ? 0 : 1);
        EXPECT_EQ(Update([this](CCmdUI& u) { view.OnUpdateViewColor(u); }, id).m_nCheck, before ? 0 : 1);
        view.OnViewColor(id);
        EXPECT_EQ(view.m_bColor[mode], before);
    }
}

// ---- The clipboard's render state ----

TEST_F(ViewCommands, ClipboardRenderStateAndBoardComeBackWhenRenderingFails)
{
    const std::uint32_t flags = view.m_viewFlags;
    const int mode = view.m_nOutputMode;
    const int current = doc.m_nCurGame;
    CPBNGame* game = doc.m_pCurGame;
    int sawMode = -1;
    EXPECT_THROW(view.RenderForClipboard([&]() -> bool {
        sawMode = view.m_nOutputMode;
        EXPECT_TRUE(view.m_viewFlags & VF_PICTURE);
        throw std::runtime_error("render failed");
    }),
                 std::runtime_error);
    EXPECT_EQ(sawMode, CQuorvelView::OUTPUT_CLIPBOARD);
    // The layout is made again for the screen: only its validity differs.
    const std::uint32_t mask = ~std::uint32_t(VF_LAYOUT_VALID);
    EXPECT_EQ(view.m_viewFlags & mask, flags & mask);
    EXPECT_EQ(view.m_nOutputMode, mode);
    EXPECT_EQ(doc.m_nCurGame, current);
    EXPECT_EQ(doc.m_pCurGame, game);
    EXPECT_FALSE(view.RenderForClipboard([] { return false; }));
    EXPECT_EQ(view.m_viewFlags & mask, flags & mask);
    EXPECT_EQ(view.m_nOutputMode, mode);
}

// ---- Full screen ----

namespace {

// Twenty boards, each with its own deal line.
QByteArray TwentyBoards()
{
    QByteArray pbn = "[Event \"Twenty\"]\r\n";
    for (int board = 1; board <= 20; ++board) {
        if (board > 1)
            pbn += "\r\n[Event \"\"]\r\n";
        pbn += "[Board \"" + QByteArray::number(board) + "\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n"
               "[Deal \"N:AKQ2.KQ2.K32.432 543.543.A54.AKQ5 JT9.JT9.QJT9.JT9 876.A876.876.876\"]\r\n"
               "{Board " + QByteArray::number(board) + ".}\r\n";
    }
    return pbn;
}

// The view in a main window with a menu bar, a toolbar and a status bar, as
// the program shows it.
class FullScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OpenFixtureDocument(m_dir, Content(), doc);
        if (HasFatalFailure())
            return;
        frame.menuBar()->addMenu(QStringLiteral("&View"));
        toolBar = frame.addToolBar(QStringLiteral("Standard"));
        toolBar->addAction(QStringLiteral("Next"));
        frame.statusBar()->showMessage(QStringLiteral("Ready"));
        widget = new CViewWidget(view, &frame);
        frame.setCentralWidget(widget);
        view.SetFrameWindow(&frame);
        frame.setGeometry(40, 50, 700, 500);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        view.OnInitialUpdate();
        Settle();
        geometry = frame.geometry();
    }
    void TearDown() override
    {
        if (view.IsFullScreen())
            view.OnViewFullScreen();
    }
    virtual QByteArray Content() const { return TwentyBoards(); }
    void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            widget->viewport()->grab();
        }
    }
    // Types keys into the view's window as the user does.
    void Type(const QList<int>& keys)
    {
        for (int key : keys)
            QTest::keyClick(widget, static_cast<Qt::Key>(key));
        Settle();
    }

    CViewDocumentHost host;
    ScopedDocumentHost hostScope{host};
    CRecordingReporter reporter;
    QTemporaryDir m_dir;
    CQuorvelDoc doc;
    CEditingView view{doc};
    QMainWindow frame;
    QToolBar* toolBar = nullptr;
    CViewWidget* widget = nullptr;
    QRect geometry;
};

class FullScreenWithoutBoards : public FullScreen
{
protected:
    QByteArray Content() const override { return QByteArrayLiteral("%Just a header\r\n"); }
};

} // namespace

TEST_F(FullScreen, EnteringFillsTheScreenAndLeavingRestoresZoomFitBarsAndGeometry)
{
    view.OnViewZoomFit();
    view.OnViewZoom(EV::ID_ZOOM_75, true);
    view.m_viewFlags |= VF_ZOOM_FIT;    // Fit Window on over a zoom of 75
    Settle();
    const int zoomBefore = view.m_nZoom;

    view.OnViewFullScreen();
    Settle();
    EXPECT_TRUE(view.IsFullScreen());
    EXPECT_TRUE(frame.isFullScreen());
    EXPECT_FALSE(frame.menuBar()->isVisible());
    EXPECT_FALSE(toolBar->isVisible());
    EXPECT_FALSE(frame.statusBar()->isVisible());
    EXPECT_FALSE(view.m_viewFlags & VF_ZOOM_FIT);
    // The board was fitted to the screen: its zoom is one of the search's.
    EXPECT_GE(view.m_nZoom, 10);
    EXPECT_NE(view.m_nZoom, zoomBefore);

    view.OnViewFullScreen();
    Settle();
    EXPECT_FALSE(view.IsFullScreen());
    EXPECT_FALSE(frame.isFullScreen());
    EXPECT_TRUE(frame.menuBar()->isVisible());
    EXPECT_TRUE(toolBar->isVisible());
    EXPECT_TRUE(frame.statusBar()->isVisible());
    EXPECT_TRUE(view.m_viewFlags & VF_ZOOM_FIT);
    EXPECT_EQ(frame.geometry(), geometry);
    EXPECT_FALSE(view.m_viewFlags & VF_CURSOR_HIDDEN);
}

TEST_F(FullScreen, BarsTheUserHadHiddenStayHidden)
{
    toolBar->hide();
    view.OnViewFullScreen();
    view.OnViewFullScreen();
    Settle();
    EXPECT_FALSE(toolBar->isVisible());
    EXPECT_TRUE(frame.statusBar()->isVisible());
}

TEST_F(FullScreen, TypedBoardNumbersGoToThatBoardClampedToTheLast)
{
    struct CCase
    {
        const char* name;
        QList<int> keys;
        int board;      // index of the board made current
    };
    QList<int> thirty;
    for (int i = 0; i < 30; ++i)
        thirty.append(Qt::Key_9);
    thirty.append(Qt::Key_Return);
    const CCase cases[] = {
        {"1 2 Enter", {Qt::Key_1, Qt::Key_2, Qt::Key_Return}, 11},
        {"9 9 Enter", {Qt::Key_9, Qt::Key_9, Qt::Key_Enter}, 19},
        {"30 digits", thirty, 19},
        {"0 Enter", {Qt::Key_0, Qt::Key_Return}, 0},
        {"Enter alone", {Qt::Key_Return}, 1},
        {"Space", {Qt::Key_Space}, 1},
        {"N then P", {Qt::Key_N, Qt::Key_N, Qt::Key_P}, 1},
        {"Page Down, Right, Down", {Qt::Key_PageDown, Qt::Key_Right, Qt::Key_Down}, 3},
        {"a letter clears the number", {Qt::Key_5, Qt::Key_X, Qt::Key_Return}, 1},
    };
    view.OnViewFullScreen();
    Settle();
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        doc.SetCurrentBoard(0, SCB_SELECT);
        Type(c.keys);
        EXPECT_TRUE(view.IsFullScreen());
        EXPECT_EQ(doc.m_nCurGame, c.board);
        EXPECT_EQ(view.GetTypedBoardNumber(), -1);
    }
    // Each board shown was fitted anew.
    EXPECT_GE(view.m_nZoom, 10);
}

TEST_F(FullScreen, EscapeAndMinusLeave)
{
    for (int key : {Qt::Key_Escape, Qt::Key_Minus}) {
        SCOPED_TRACE(key);
        view.OnViewFullScreen();
        Settle();
        ASSERT_TRUE(view.IsFullScreen());
        Type({key});
        EXPECT_FALSE(view.IsFullScreen());
        EXPECT_FALSE(frame.isFullScreen());
    }
    // Outside full screen the keys are the editor's again.
    EXPECT_FALSE(view.OnFullScreenKey(Qt::Key_Escape, Qt::NoModifier));
}

// Ctrl+Break leaves as Esc does. X11 sends Break's own keysym for Pause
// with Ctrl held, which Qt gives no key of its own: the event carries key 0
// and the native keysym.
TEST_F(FullScreen, CtrlBreakFromX11Leaves)
{
    view.OnViewFullScreen();
    Settle();
    ASSERT_TRUE(view.IsFullScreen());
    // Pause alone stays.
    QKeyEvent pause(QEvent::KeyPress, Qt::Key_Pause, Qt::NoModifier, 127, 0xFF13, 0);
    QApplication::sendEvent(widget, &pause);
    EXPECT_TRUE(view.IsFullScreen());
    // The key as the X server delivers it: keycode 127, keysym Break, the
    // Control state bit.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::ControlModifier, 127, 0xFF6B, 0x4);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::ControlModifier, 127, 0xFF6B, 0x4);
    QApplication::sendEvent(widget, &release);
    Settle();
    EXPECT_FALSE(view.IsFullScreen());
    EXPECT_FALSE(frame.isFullScreen());
}

// The Insert Character window goes away over the full-screen board and is
// back when full screen ends; one the user had closed stays closed.
TEST_F(FullScreen, InsertCharacterWindowHiddenWhileFullScreen)
{
    view.OnInsertCharacter();
    CCharMapDialog* charMap = view.GetCharMapDialog();
    ASSERT_NE(charMap, nullptr);
    ASSERT_TRUE(charMap->isVisible());
    view.OnViewFullScreen();
    Settle();
    ASSERT_TRUE(view.IsFullScreen());
    EXPECT_FALSE(charMap->isVisible());
    Type({Qt::Key_Escape});
    ASSERT_FALSE(view.IsFullScreen());
    EXPECT_TRUE(charMap->isVisible());

    charMap->hide();
    view.OnViewFullScreen();
    Type({Qt::Key_Escape});
    EXPECT_FALSE(charMap->isVisible());
}

TEST_F(FullScreenWithoutBoards, TypedNumberWithoutBoardsDoesNothing)
{
    ASSERT_EQ(doc.GetGameCount(), 0);
    view.OnViewFullScreen();
    Type({Qt::Key_4, Qt::Key_Return});
    EXPECT_EQ(doc.m_nCurGame, -1);
    EXPECT_TRUE(view.IsFullScreen());
}

TEST_F(FullScreen, LastViewedGoesBackToTheBoardShownBefore)
{
    CCmdUI state(EV::ID_LAST_VIEWED, true);
    doc.SetCurrentBoard(4, SCB_SELECT);
    Settle();
    doc.SetCurrentBoard(7, SCB_SELECT);
    Settle();
    view.OnUpdateLastViewed(state);
    EXPECT_TRUE(state.m_bEnabled);
    view.OnLastViewed();
    Settle();
    EXPECT_EQ(doc.m_nCurGame, 4);
    // Full screen starts the history again.
    view.OnViewFullScreen();
    view.OnUpdateLastViewed(state);
    EXPECT_FALSE(state.m_bEnabled);
}

TEST_F(FullScreen, PageDownAndUpGoToTheFirstBoardOfTheNextAndPreviousPage)
{
    const CPageList& pages = view.GetPageList();
    ASSERT_GT(pages.m_pages.size(), 2u);
    CCmdUI up(EV::ID_PAGE_UP, true);
    view.OnUpdatePageUp(up);
    EXPECT_FALSE(up.m_bEnabled);
    view.OnPageDown();
    Settle();
    EXPECT_EQ(doc.m_nCurGame, pages.m_pages[1].m_boards.front());
    EXPECT_EQ(view.GetScreenLayout().m_nPage, 1);
    view.OnUpdatePageUp(up);
    EXPECT_TRUE(up.m_bEnabled);
    view.OnPageUp();
    Settle();
    EXPECT_EQ(doc.m_nCurGame, pages.m_pages[0].m_boards.front());
    // From the last page there is no next one.
    doc.SetCurrentBoard(doc.GetGameCount() - 1, SCB_SELECT);
    Settle();
    CCmdUI down(EV::ID_PAGE_DOWN, true);
    view.OnUpdatePageDown(down);
    EXPECT_FALSE(down.m_bEnabled);
}

TEST_F(ViewCommands, FaceWithAStandInOpensOnItAndKeepsItsOwnName)
{
    doc.m_fonts[CFontSpec::SLOT_COMMENTARY].Set(QStringLiteral("Times New Roman"), 12, 400, 0);
    QString shown;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        auto& fonts = dynamic_cast<QFontDialog&>(dialog);
        shown = fonts.currentFont().family();
        QFont font = fonts.currentFont();
        font.setPointSize(10);
        fonts.setCurrentFont(font);
        return int(QDialog::Accepted);
    });
    view.OnFontCommand(EV::ID_COMMENTARY_FONT);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Liberation Serif"))) << shown.toStdString();
    EXPECT_EQ(doc.m_fonts[CFontSpec::SLOT_COMMENTARY].GetFaceName(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(doc.m_fonts[CFontSpec::SLOT_COMMENTARY].GetSize(), 100);
}
