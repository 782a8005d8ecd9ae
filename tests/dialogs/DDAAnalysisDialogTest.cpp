// The Double Dummy Analysis window over a scripted solver: a stored table
// shown without calculating, the buttons while a calculation runs, Cancel,
// Escape and the close box during one, Clear and OK, an error of the
// calculation, and the header's suits over the grid's columns. Each step is
// a timer set before the command, as a user's click would come.

#include "DDATestSupport.h"

#include "app/dialogs/DDAAnalysisDialog.h"
#include "engines/Engines.h"
#include "widgets/QVStatic.h"

#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The engines' windows are the program's real ones.
class CWindowEngineHost : public CEngineHost
{
public:
    std::unique_ptr<CDDADialogWindow> CreateDDADialogWindow(CDDADialog& dialog) override
    {
        return DDAAnalysisWindows::Create(dialog);
    }
    bool HasDDADialogWindow() override { return DDAAnalysisWindows::HasOwner(); }
    bool IsWithoutUserInterface() override { return false; }
};

CDDAAnalysisDialog* OpenWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<CDDAAnalysisDialog*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// Runs a step on the window once it shows and, unless busy is asked for,
// no calculation runs (Calculate is enabled again); the timer is set before
// the command that opens the window.
void OnWindow(std::function<void(CDDAAnalysisDialog&)> step, bool busy = false)
{
    QTimer::singleShot(5, [step, busy] {
        CDDAAnalysisDialog* window = OpenWindow();
        if (!window || window->Button(CDDADialog::ID_CALCULATE)->isEnabled() == busy)
            return OnWindow(step, busy);
        step(*window);
    });
}

class DDAAnalysisDialogTest : public ::testing::Test
{
protected:
    DDAAnalysisDialogTest() : hostScope(host), enginesScope(engines), solver(&fake)
    {
        frame.resize(400, 300);
        frame.show();
        DDAAnalysisWindows::SetOwner(CDDAWindowOwner{
            &frame, [this](std::function<void()> stop) { ++holds, this->stop = std::move(stop); },
            [this] { --holds; }, [] { return QStringLiteral("Courier New"); }});
        deals = OracleDeals(2);
        for (const CDdOracleDeal& d : deals)
            fake.AddTable(d.deal, d.tricks);
        doc.LoadDecodedText(OracleDocumentText(deals), QStringLiteral("fake.pbn"));
    }
    ~DDAAnalysisDialogTest() override
    {
        fake.tableGate.Open();
        DDAAnalysisWindows::SetOwner({});
    }
    QString Stored() { return doc.GetGame(0)->GetTagValue(TAG_DOUBLEDUMMYTRICKS); }
    QString Oracle() { return OracleTable(deals[0]).FormatTricks(); }
    static QString Shown(const CDDA& table)
    {
        return CDDADialog::GridText(table).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).chopped(1);
    }

    CWindowEngineHost host;
    ScopedEngineHost hostScope;
    CEngines engines;
    ScopedEngineServices enginesScope;
    CFakeDdsBackend fake;
    ScopedDdsBackend solver;
    CRecordingReporter reporter;
    CQuorvelDoc doc;
    std::vector<CDdOracleDeal> deals;
    QWidget frame;
    int holds = 0;
    std::function<void()> stop;
};

} // namespace

// A stored complete table: the window shows it at once in the fixed-pitch
// face at 10 points, the main window blocked but not disabled; OK stores
// nothing and gives the main window back.
TEST_F(DDAAnalysisDialogTest, AStoredTableShowsWithoutCalculating)
{
    const CDDA table = OracleTable(deals[0]);
    doc.GetGame(0)->SetDoubleDummy(&table);
    int seen = 0;
    OnWindow([&](CDDAAnalysisDialog& window) {
        ++seen;
        EXPECT_EQ(window.GridLines(), Shown(table));
        EXPECT_EQ(window.Grid()->font().pointSize(), 10);
        EXPECT_TRUE(QFontInfo(window.Grid()->font()).fixedPitch());
        for (const CQVStatic* title : window.Header()->findChildren<CQVStatic*>())
            EXPECT_EQ(title->font(), window.Grid()->font());
        EXPECT_EQ(window.Par()->text(), doc.GetGame(0)->GetParText(&table));
        EXPECT_TRUE(window.Icon()->isHidden());
        EXPECT_EQ(window.windowModality(), Qt::WindowModal);
        EXPECT_EQ(window.parentWidget(), &frame);
        EXPECT_TRUE(frame.isEnabled());
        EXPECT_EQ(holds, 1);
        QTest::mouseClick(window.Button(CDDADialog::ID_OK), Qt::LeftButton);
    });
    doc.OnBoardDoubleDummy();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(fake.tableCalls.load(), 0);
    EXPECT_TRUE(doc.m_undo.empty());
    EXPECT_EQ(holds, 0);
    EXPECT_EQ(OpenWindow(), nullptr);
}

// While the solver works only Cancel is enabled; Cancel, Escape and the
// close box each end the dialog as cancelled once the calculation has
// returned, and the window stays until then.
TEST_F(DDAAnalysisDialogTest, CancelEscapeAndTheCloseBoxDuringACalculation)
{
    const std::vector<std::pair<const char*, std::function<void(CDDAAnalysisDialog&)>>> ways = {
        {"Cancel", [](CDDAAnalysisDialog& w) { QTest::mouseClick(w.Button(CDDADialog::ID_CANCEL), Qt::LeftButton); }},
        {"Escape", [](CDDAAnalysisDialog& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"close box", [](CDDAAnalysisDialog& w) { w.close(); }},
    };
    int arrivals = 0;
    for (const auto& [name, press] : ways) {
        SCOPED_TRACE(name);
        ++arrivals;
        fake.tableGate.Close();
        bool pressed = false;
        OnWindow(
            [&, press = press](CDDAAnalysisDialog& window) {
                EXPECT_TRUE(fake.tableGate.WaitArrived(arrivals));
                EXPECT_FALSE(window.Button(CDDADialog::ID_CLEAR)->isEnabled());
                EXPECT_FALSE(window.Button(CDDADialog::ID_OK)->isEnabled());
                EXPECT_TRUE(window.Button(CDDADialog::ID_CANCEL)->isEnabled());
                EXPECT_NE(QApplication::overrideCursor(), nullptr);
                press(window);
                pressed = true;
                // Still there, still waiting for the solver.
                EXPECT_EQ(OpenWindow(), &window);
                EXPECT_FALSE(window.Button(CDDADialog::ID_CANCEL)->isEnabled());
                fake.tableGate.Open();
            },
            true);
        doc.OnBoardDoubleDummy();
        EXPECT_TRUE(pressed);
        EXPECT_EQ(Stored(), QString());
        EXPECT_TRUE(doc.m_undo.empty());
        EXPECT_EQ(holds, 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(OpenWindow(), nullptr);
    }
}

// Calculated, then OK: one "Double Dummy" step; Clear then OK on the stored
// table: one more step, which removes it.
TEST_F(DDAAnalysisDialogTest, OKStoresTheTableAndClearRemovesIt)
{
    OnWindow([&](CDDAAnalysisDialog& window) {
        EXPECT_EQ(window.GridLines(), Shown(OracleTable(deals[0])));
        EXPECT_TRUE(window.Status()->text().startsWith(QStringLiteral("Fake 1.0 Solve Time ")));
        QTest::mouseClick(window.Button(CDDADialog::ID_OK), Qt::LeftButton);
    });
    doc.OnBoardDoubleDummy();
    EXPECT_EQ(Stored(), Oracle());
    ASSERT_EQ(doc.m_undo.size(), 1u);
    EXPECT_EQ(doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Double Dummy"));

    OnWindow([&](CDDAAnalysisDialog& window) {
        QTest::mouseClick(window.Button(CDDADialog::ID_CLEAR), Qt::LeftButton);
        EXPECT_EQ(window.GridLines(), Shown(CDDA()));
        QTest::mouseClick(window.Button(CDDADialog::ID_OK), Qt::LeftButton);
    });
    doc.OnBoardDoubleDummy();
    EXPECT_EQ(Stored(), QString());
    EXPECT_EQ(doc.m_undo.size(), 2u);
    EXPECT_EQ(fake.tableCalls.load(), 1);
}

// A calculation that fails with an error, at the start or from the
// Calculate button: the error reaches the caller, and the main window, the
// cursor and the buttons are given back.
TEST_F(DDAAnalysisDialogTest, AnErrorOfTheCalculationGivesTheMainWindowBack)
{
    static int calls;
    calls = 0;
    const CDDADialog::CalcCallback failing = [](CDDASession*) -> int {
        ++calls;
        throw std::runtime_error("solver failed");
    };
    const CDDADialog::CalcCallback failingLater = [](CDDASession*) -> int {
        if (++calls > 1)
            throw std::runtime_error("solver failed");
        return 0;
    };
    for (const CDDADialog::CalcCallback callback : {failing, failingLater}) {
        calls = 0;
        CDDASession session(&doc);
        auto dialog = std::make_unique<CDDADialog>();
        session.m_pDialog = dialog.get();
        if (callback == failingLater)
            OnWindow([](CDDAAnalysisDialog& window) {
                QTest::mouseClick(window.Button(CDDADialog::ID_CALCULATE), Qt::LeftButton);
            });
        EXPECT_THROW(
            {
                dialog->Create(QString(), callback, &session);
                dialog->WaitWhileBusy();
            },
            std::runtime_error);
        dialog.reset();
        EXPECT_EQ(calls, callback == failing ? 1 : 2);
        EXPECT_EQ(holds, 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(OpenWindow(), nullptr);
        QApplication::processEvents();
    }
}

// The runs of image columns that hold a pixel of the given kind.
std::vector<std::pair<int, int>> InkedRuns(const QImage& image, const std::function<bool(QColor)>& inked)
{
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < image.width(); ++x) {
        bool found = false;
        for (int y = 0; y < image.height() && !found; ++y)
            found = inked(image.pixelColor(x, y));
        if (!found)
            continue;
        if (!runs.empty() && x - runs.back().second <= 2)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    return runs;
}

// The header's red heart stands over the grid's hearts column (the third
// number of each line): a suit symbol wider than a digit moves nothing.
TEST_F(DDAAnalysisDialogTest, TheHeartOfTheHeaderStandsOverTheHeartsColumn)
{
    const CDDA table = OracleTable(deals[0]);
    doc.GetGame(0)->SetDoubleDummy(&table);
    OnWindow([&](CDDAAnalysisDialog& window) {
        // Red in the header: the heart, then the diamond.
        const std::vector<std::pair<int, int>> red = InkedRuns(
            window.Header()->grab().toImage(), [](QColor c) { return c.red() > 150 && c.green() < 90 && c.blue() < 90; });
        // Ink in the grid: the seat letters, then the numbers of NT, spades,
        // hearts, diamonds and clubs (this deal has no two-digit entry).
        const std::vector<std::pair<int, int>> columns =
            InkedRuns(window.Grid()->grab().toImage(), [](QColor c) { return qGray(c.rgb()) < 128; });
        ASSERT_EQ(red.size(), 2u);
        ASSERT_EQ(columns.size(), 6u);
        const int heart = window.Header()->mapTo(&window, QPoint((red[0].first + red[0].second) / 2, 0)).x();
        const auto& hearts = columns[3];
        const int left = window.Grid()->mapTo(&window, QPoint(hearts.first, 0)).x();
        const int right = window.Grid()->mapTo(&window, QPoint(hearts.second, 0)).x();
        // Over the column's two digits: the units' cell and the tens' cell.
        const int cell = hearts.second - hearts.first + 2;
        EXPECT_GE(heart, left - cell) << "heart at " << heart << ", hearts at " << left << "-" << right;
        EXPECT_LE(heart, right + 1) << "heart at " << heart << ", hearts at " << left << "-" << right;
        QTest::mouseClick(window.Button(CDDADialog::ID_CANCEL), Qt::LeftButton);
    });
    doc.OnBoardDoubleDummy();
}
