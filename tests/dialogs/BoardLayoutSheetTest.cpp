// Format > Board Layout: what each page reads from its fields, what it
// refuses, and what reaches the document, the colour table, the HTML
// options and the translations; the event spacing's arrows, and the one
// size the sheet opens at on any page.

#include "app/dialogs/BoardLayoutSheet.h"
#include "document/AppServices.h"
#include "document/EngineServices.h"
#include "document/HtmlOptions.h"
#include "document/QuorvelDoc.h"
#include "model/Translate.h"
#include "platform/Profile.h"
#include "view/QuorvelView.h"
#include "widgets/ColorButton.h"
#include "widgets/DialogRunner.h"
#include "widgets/EditBrowseCtrl.h"
#include "ExpectDialogs.h"
#include "TestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

namespace {

// One full deal in PBN form, hands clockwise from North and suits in the order spades, hearts,
// diamonds, clubs. Each hand has thirteen cards, for example West with 3+4+4+2.
const char kDeal[] = "N:AKQJ.AKQ.AKQ.AKQ T98.JT9.JT9.JT98 765.876.876.7654 432.5432.5432.32";

// Builds a two-board PBN text. One arg call is enough for both deals, because QString::arg
// replaces every occurrence of the lowest-numbered marker; the "% " in the header line is not a
// marker and stays.
QString Boards()
{
    return QStringLiteral("% PBN 2.1\r\n"
                          "[Event \"Club\"]\r\n[Board \"1\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n"
                          "[Deal \"%1\"]\r\n\r\n"
                          "[Event \"Club\"]\r\n[Board \"2\"]\r\n[Dealer \"E\"]\r\n[Vulnerable \"NS\"]\r\n"
                          "[Deal \"%1\"]\r\n")
        .arg(QLatin1String(kDeal));
}

// Counts the score-table sorts the pages ask for.
class CCountingEngines : public CEngineServices
{
public:
    // Only counts the request and reorders nothing, so a test can tell how often a page asked for
    // a sort, not what the sort did.
    void SortAllScoreTables(CQuorvelDoc&) override { ++sorts; }
    int sorts = 0;
};

// Shared setup: a loaded two-board document, a counter in place of the sorting engine, a message
// recorder and a sheet over the document. Tests that need a different starting document or several
// sheets build their own under BoardLayoutSheet.
class BoardLayoutSheetTest : public ::testing::Test
{
protected:
    // Members are initialised before this body runs, so the sheet already exists when the document
    // is loaded and the values are read from it.
    BoardLayoutSheetTest()
    {
        m_doc.LoadDecodedText(Boards(), QStringLiteral("layout.pbn"));
        // Cleared after loading, so that a later IsModified reports what a page did and not the
        // load.
        m_doc.SetModifiedFlag(false);
        m_values = m_doc.GetBoardLayoutValues();
        // Every test opens on the General page.
        m_sheet.SetActivePage(0);
    }

    template <class Page> Page& Show(int index) { return m_sheet.Show<Page>(index); }

    CRecordingReporter m_reporter;
    CCountingEngines m_engines;
    // Holds a reference to m_engines, so it must be declared after it; members are destroyed in
    // reverse order and the scope ends while the counter is still alive.
    ScopedEngineServices m_engineScope{m_engines};
    CQuorvelDoc m_doc;
    CBoardLayoutValues m_values;
    // Declared last because it is built from m_doc and m_values and must be destroyed before them.
    CBoardLayoutSheet m_sheet{m_doc, m_values, nullptr};
};

// Typing a text key by key, as the user does.
void Type(QLineEdit& edit, const QString& text)
{
    // Clearing a non-empty edit is itself a text change, so the page reads an empty text before
    // the first key arrives. An empty text sends no keys at all.
    edit.clear();
    // Each key changes the text once, so the page sees every prefix: "12" is read as "1" and then
    // as "12". toLatin1 limits this helper to Latin-1 characters.
    for (const QChar ch : text)
        QTest::keyClick(&edit, ch.toLatin1());
}

// The two fields refuse differently: the spacing complains as soon as a prefix is out of range,
// while the indent stays silent until another tab is chosen. In both, the document keeps the last
// prefix that could be read.
TEST_F(BoardLayoutSheetTest, GeneralReadsWhatIsTyped)
{
    struct Case
    {
        const char* field;          // "spacing" or "indent"
        const char* text;
        // Counted before the tab change, which may add a message of its own.
        int messagesWhileTyping;
        bool leaves;                // another tab may be chosen
        int value;                  // the document's value afterwards: the last text that read while typing
        const char* message;        // the last message shown, if any
    };
    // The values follow from the prefixes. "1000" passes through 1, 10 and 100 before it is
    // refused, leaving 100. "1e9" leaves 1000 from its "1", since the indent is kept in
    // thousandths. "nan" leaves 0 from the cleared edit. ".0009" is 0.9 thousandths and is cut to
    // 0, not rounded up. A leading space is accepted and a trailing one is not.
    const Case cases[] = {
        {"spacing", "1000", 1, false, 100, "Please enter an integer between 0 and 999."},
        {"spacing", "", 0, true, 0, nullptr},
        {"spacing", "12", 0, true, 12, nullptr},
        {"indent", "0.5x", 0, false, 500, "Invalid paragraph indent value"},
        {"indent", ".0009", 0, true, 0, nullptr},
        {"indent", "0.5", 0, true, 500, nullptr},
        {"indent", " 0.5", 0, true, 500, nullptr},
        {"indent", "0.5 ", 0, false, 500, "Invalid paragraph indent value"},
        {"indent", "", 0, true, 0, nullptr},
        {"indent", "nan", 0, false, 0, "Invalid paragraph indent value"},
        {"indent", "-1", 0, false, 0, "Invalid paragraph indent value"},
        {"indent", "1e9", 0, false, 1000, "Invalid paragraph indent value"},
        {"indent", "100.001", 0, false, 100000, "Invalid paragraph indent value"},
        {"indent", "100", 0, true, 100000, nullptr},
    };
    auto& page = Show<CBoardLayoutDialog>(CBoardLayoutSheet::PAGE_GENERAL);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " \"" + c.text + "\"");
        const bool spacing = std::string(c.field) == "spacing";
        QLineEdit& edit = spacing ? page.EventSpacing() : page.ParaIndent();
        // Drops what the previous case recorded, including a message from a refused tab change.
        m_reporter.messages.clear();
        Type(edit, QString::fromUtf8(c.text));
        EXPECT_EQ(int(m_reporter.messages.size()), c.messagesWhileTyping);
        // A refused page vetoes the change: the call returns false and General stays active, which
        // the next check confirms.
        EXPECT_EQ(m_sheet.SetActivePage(CBoardLayoutSheet::PAGE_PIPS), c.leaves);
        EXPECT_EQ(m_sheet.GetActiveIndex(), c.leaves ? CBoardLayoutSheet::PAGE_PIPS : CBoardLayoutSheet::PAGE_GENERAL);
        // Read while the sheet is still open: these fields write to the document as they are
        // typed, not at OK.
        EXPECT_EQ(spacing ? m_doc.m_nEventSpacing : m_doc.m_nParaIndent, c.value);
        if (c.message) {
            // An assertion rather than an expectation, because back() on an empty list is
            // undefined.
            ASSERT_FALSE(m_reporter.messages.empty());
            EXPECT_EQ(m_reporter.messages.back().text, QString::fromUtf8(c.message));
        } else {
            EXPECT_TRUE(m_reporter.messages.empty());
        }
        // Back, with a good value, for the next case.
        edit.setText(QStringLiteral("0"));
        // After an accepted case this returns from the Pips page; after a refused one General is
        // still the active page.
        m_sheet.SetActivePage(CBoardLayoutSheet::PAGE_GENERAL);
    }
}

// The event spacing's arrows, clicked or as the edit's Up and Down keys,
// step it by one point within 0 to 999; the document follows each step.
TEST_F(BoardLayoutSheetTest, EventSpacingArrowsStepWithinItsRange)
{
    auto& page = Show<CBoardLayoutDialog>(CBoardLayoutSheet::PAGE_GENERAL);
    // The arrows must really be on screen: their visibility is checked below, and the clicks go to
    // visible buttons.
    m_sheet.show();
    // The arrow control is looked up by object name, which is its control id written as a decimal
    // number.
    auto* spin = page.findChild<QWidget*>(QString::number(CBoardLayoutDialog::IDC_SPIN));
    ASSERT_NE(spin, nullptr);
    QToolButton* up = nullptr;
    QToolButton* down = nullptr;
    // Sorts the buttons by arrow direction: whatever does not point up is taken as the down
    // button.
    for (QToolButton* button : spin->findChildren<QToolButton*>())
        (button->arrowType() == Qt::UpArrow ? up : down) = button;
    ASSERT_TRUE(up && down);
    EXPECT_TRUE(spin->isVisible());
    // The ends hold instead of wrapping: 999 up stays 999 and 0 down stays 0. An empty edit steps
    // from 0, so up gives 1.
    const struct {
        const char* typed;
        int step;                   // +1 up, -1 down
        bool key;                   // the edit's arrow key, else the button
        const char* shown;
    } cases[] = {
        {"12", +1, false, "13"}, {"12", -1, false, "11"}, {"999", +1, false, "999"}, {"0", -1, false, "0"},
        {"", +1, false, "1"}, {"998", +1, true, "999"}, {"5", -1, true, "4"}, {"0", -1, true, "0"},
    };
    QLineEdit& edit = page.EventSpacing();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.step > 0 ? " up" : " down") + (c.key ? " key" : ""));
        Type(edit, QString::fromLatin1(c.typed));
        // Keys are sent to the edit and clicks to the buttons, so both routes must lead to the
        // same stepping.
        if (c.key)
            QTest::keyClick(&edit, c.step > 0 ? Qt::Key_Up : Qt::Key_Down);
        else
            QTest::mouseClick(c.step > 0 ? up : down, Qt::LeftButton);
        EXPECT_EQ(edit.text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(m_doc.m_nEventSpacing, QString::fromLatin1(c.shown).toInt());
    }
    // Stepping against an end is silent; only typed text out of range brings up the message.
    EXPECT_TRUE(m_reporter.messages.empty());
}

// Opened on any of its pages the sheet has one size, at which every page
// fits: the Translate page's grid is not squeezed to a few rows.
TEST(BoardLayoutSheet, EveryPageOpensTheSheetAtItsFullSize)
{
    // No fixture here, because a new sheet has to be opened for each page in turn.
    CQuorvelDoc doc;
    doc.LoadDecodedText(Boards(), QStringLiteral("layout.pbn"));
    std::vector<QSize> sizes;
    for (int index = 0; index < CBoardLayoutSheet::PAGE_COUNT; ++index) {
        SCOPED_TRACE(index);
        // Run opens at the page number stored in the profile, so it is written before each run.
        CProfile::WriteInt(QStringLiteral("Board Layout"), QStringLiteral("OptionPage"), index);
        CBoardLayoutValues values = doc.GetBoardLayoutValues();
        // The hook receives the dialog that Run opens, takes the measurements, and its return
        // value serves as the user's answer, here Cancel.
        const ScopedDialogHook hook([&](QDialog& dialog) {
            // A cast to a reference throws if some other dialog turns up, so a wrong one cannot be
            // measured by mistake.
            auto& sheet = dynamic_cast<CBoardLayoutSheet&>(dialog);
            sheet.show();
            // Lets pending layout and resize events run first; sizes read before that could be
            // provisional.
            QCoreApplication::processEvents();
            EXPECT_EQ(sheet.GetActiveIndex(), index);
            sizes.push_back(sheet.size());
            QWidget& page = *sheet.GetPage(index);
            // A page smaller than its own size hint would be squeezed, so the shared size has to
            // cover the largest page.
            EXPECT_GE(page.height(), page.sizeHint().height());
            EXPECT_GE(page.width(), page.sizeHint().width());
            return int(QDialog::Rejected);
        });
        CBoardLayoutSheet::Run(doc, values, nullptr);
    }
    // Proves that the hook ran once for each page, and guards front() below against an empty list.
    ASSERT_EQ(int(sizes.size()), int(CBoardLayoutSheet::PAGE_COUNT));
    for (const QSize& size : sizes)
        EXPECT_EQ(size, sizes.front());
    // Removes the stored page number so that it does not decide where later sheets open.
    CProfile::DeleteSection(QStringLiteral("Board Layout"));
}

// The reverse of reading the indent: the stored integer is divided by 1000 and shown without
// trailing zeros, so 1250 gives "1.25", 1000 gives "1" and 7 gives "0.007".
TEST(BoardLayoutSheet, IndentShowsThousandthsAsInches)
{
    const std::pair<int, const char*> cases[] = {{1250, "1.25"}, {1000, "1"}, {0, "0"}, {250, "0.25"}, {7, "0.007"}};
    for (const auto& [thousandths, shown] : cases) {
        CQuorvelDoc doc;
        // Set before the values are taken and the sheet is built, so that the page finds it when
        // it fills its fields.
        doc.m_nParaIndent = thousandths;
        CBoardLayoutValues values = doc.GetBoardLayoutValues();
        CBoardLayoutSheet sheet(doc, values, nullptr);
        auto& page = sheet.Show<CBoardLayoutDialog>(CBoardLayoutSheet::PAGE_GENERAL);
        EXPECT_EQ(page.ParaIndent().text(), QString::fromUtf8(shown)) << thousandths;
    }
}

// The placement is one choice kept in two bits: 0 sets neither, 1 sets only the centre bit and 2
// only the float bit.
TEST_F(BoardLayoutSheetTest, PlacementsSetTheirBits)
{
    auto& page = Show<CBoardLayoutDialog>(CBoardLayoutSheet::PAGE_GENERAL);
    struct Case
    {
        int placement;
        bool center;
        bool floating;
    };
    // The order makes each click clear what the last one set: going from 2 to 1 must drop the
    // float bit, and 0 must drop the centre bit. The final 2 shows that floating can be reached
    // again from no bits at all.
    for (const Case c : {Case{2, false, true}, Case{1, true, false}, Case{0, false, false}, Case{2, false, true}}) {
        QTest::mouseClick(&page.PlacementButton(c.placement), Qt::LeftButton);
        EXPECT_EQ((m_doc.m_dwOptions & QVO_CENTER) != 0, c.center) << c.placement;
        EXPECT_EQ((m_doc.m_dwOptions & QVO_FLOAT) != 0, c.floating) << c.placement;
    }
    // A click toggles the box, so this relies on the bit being clear in a freshly loaded document.
    QTest::mouseClick(&page.Check(CBoardLayoutDialog::IDC_SHOW_HCP), Qt::LeftButton);
    EXPECT_NE(m_doc.m_dwOptions & QVO_SHOWHCP, 0u);
    QTest::mouseClick(&page.LabelsButton(0), Qt::LeftButton);
    EXPECT_EQ(m_doc.m_nShowBoardLabels, 0);
    // The fixture cleared the flag, so the mark comes from the clicks above.
    EXPECT_TRUE(m_doc.IsModified());
}

TEST_F(BoardLayoutSheetTest, ScoreTableFixedPitchAndSorting)
{
    // Both bits are set before the page is first shown, so that its boxes start checked and the
    // click on Fixed has something to clear.
    m_doc.m_dwOptions |= QVO_STBORDER | QVO_STSHADE;
    auto& page = Show<COptionsScoreTable>(CBoardLayoutSheet::PAGE_SCORE_TABLE);
    EXPECT_TRUE(page.Border().isEnabled());
    QTest::mouseClick(&page.Fixed(), Qt::LeftButton);
    for (QCheckBox* box : {&page.Border(), &page.Shade()}) {
        EXPECT_FALSE(box->isChecked());
        EXPECT_FALSE(box->isEnabled());
    }
    // Fixed pitch excludes borders and shading in the document too, not just in the boxes: of the
    // three bits only its own remains.
    EXPECT_EQ(m_doc.m_dwOptions & (QVO_STFIXEDPITCH | QVO_STBORDER | QVO_STSHADE), QVO_STFIXEDPITCH);

    // Matchpoints twice: sorted twice, the document modified both times.
    for (int click = 1; click <= 2; ++click) {
        // Reset on each round, so the second click on an already chosen button has to mark the
        // document by itself.
        m_doc.SetModifiedFlag(false);
        QTest::mouseClick(&page.SortButton(3), Qt::LeftButton);
        EXPECT_EQ(m_engines.sorts, click);
        EXPECT_TRUE(m_doc.IsModified());
        // The mask covers five sort bits and the result must be exactly one of them, so an earlier
        // order may not linger beside the new one.
        EXPECT_EQ(m_doc.m_dwOptions & (QVO_STSORTPAIR | QVO_STSORTSECTION | QVO_STSORTMP | QVO_STSORTSCORE
                                       | QVO_STSORTSXSCORE),
                  QVO_STSORTMP);
    }
    // Restore Factory Defaults: Default order, no sort.
    page.OnRestoreDefaults();
    // Still two: going back to the default order asks for no sort. The defaults also turn fixed
    // pitch off and bring border and shading back.
    EXPECT_EQ(m_engines.sorts, 2);
    EXPECT_TRUE(page.SortButton(0).isChecked());
    EXPECT_EQ(m_doc.m_dwOptions & (QVO_STSORTMP | QVO_STFIXEDPITCH | QVO_STBORDER | QVO_STSHADE),
              QVO_STBORDER | QVO_STSHADE);
}

TEST(BoardLayoutSheet, PipsOfferTheDocumentsOwnFontAsASixthEntry)
{
    CQuorvelDoc doc;
    // The name matches no built-in entry, which is what makes the page add one for it.
    doc.m_pipFont.Set(QStringLiteral("My Pips"), QStringLiteral("Nonexistent Pips"), QStringLiteral("abcd"), 0);
    CBoardLayoutValues values;
    CBoardLayoutSheet sheet(doc, values, nullptr);
    auto& page = sheet.Show<CPipColorsPage>(CBoardLayoutSheet::PAGE_PIPS);
    // Five built-in fonts plus the document's own, which therefore has index 5. Asserted because
    // the next lines read that entry.
    ASSERT_EQ(page.FontList().count(), 6);
    EXPECT_EQ(page.FontList().itemText(5), QStringLiteral("My Pips"));
    EXPECT_EQ(page.FontList().currentIndex(), 5);
    // Choosing Symbol puts it into the document.
    page.FontList().setCurrentIndex(0);
    // Setting the index from code does not emit the combo box's activated signal, so the choice is
    // applied by calling the page directly.
    page.ApplyPips();
    EXPECT_EQ(doc.m_pipFont.GetName(), QStringLiteral("Symbol"));
    EXPECT_TRUE(doc.IsModified());

    // A built-in font is found by its name, not added.
    CQuorvelDoc plain;
    // A new document's font is one of the built-in ones, so the list keeps its five entries.
    CBoardLayoutSheet other(plain, values, nullptr);
    EXPECT_EQ(other.Show<CPipColorsPage>(CBoardLayoutSheet::PAGE_PIPS).FontList().count(), 5);
}

TEST_F(BoardLayoutSheetTest, HtmlSuitModesAndWidths)
{
    CHtmlOptions& options = *m_doc.m_pHtmlOptions;
    // All four suits start as entities, so the later change to hearts can be told from the
    // starting state. Suits are indexed spades 0, hearts 1, diamonds 2, clubs 3.
    options.m_nSuitRender = {HTML_SUIT_ENTITY, HTML_SUIT_ENTITY, HTML_SUIT_ENTITY, HTML_SUIT_ENTITY};
    options.m_strSuitImgSrc[1] = QStringLiteral("img/h.gif");
    // The HTML options carry their own modified mark, separate from the document's; it is cleared
    // here so that the mode change must set it.
    options.m_bModified = 0;
    auto& page = Show<COptionsHtml>(CBoardLayoutSheet::PAGE_HTML);

    // Image for hearts: the source, editable; Entity again keeps the source.
    QTest::mouseClick(&page.SuitButton(1), Qt::LeftButton);
    // The suit button chosen first decides which suit the mode applies to. setCurrentIndex alone
    // does not emit activated, which Qt sends only for a user's choice, so the test emits it.
    page.Mode().setCurrentIndex(HTML_SUIT_IMG);
    emit page.Mode().activated(HTML_SUIT_IMG);
    EXPECT_EQ(options.m_nSuitRender[1], HTML_SUIT_IMG);
    EXPECT_EQ(options.m_bModified, 1);
    EXPECT_EQ(page.ModeText().text(), QStringLiteral("img/h.gif"));
    EXPECT_TRUE(page.ModeText().isEnabled());
    page.Mode().setCurrentIndex(HTML_SUIT_ENTITY);
    emit page.Mode().activated(HTML_SUIT_ENTITY);
    // The text field has two roles: an editable source in image mode, and a disabled display of
    // the generated text in entity mode.
    EXPECT_EQ(page.ModeText().text(), QStringLiteral("&hearts;"));
    EXPECT_FALSE(page.ModeText().isEnabled());
    // Showing the entity must not overwrite the stored image source, or switching back to image
    // would lose it.
    EXPECT_EQ(options.m_strSuitImgSrc[1], QStringLiteral("img/h.gif"));
    // UTF-8 for clubs shows its code point.
    QTest::mouseClick(&page.SuitButton(3), Qt::LeftButton);
    page.Mode().setCurrentIndex(HTML_SUIT_UTF8);
    emit page.Mode().activated(HTML_SUIT_UTF8);
    EXPECT_EQ(page.ModeText().text(), QStringLiteral("U+2663"));

    struct Case
    {
        const char* text;
        bool refused;
        int width;
    };
    // The rows depend on their order, because a refused text keeps the width from the row before:
    // "12a" leaves the 0 of the empty text. 2147483647 is the largest 32-bit int and is accepted;
    // one more is refused and leaves it in place. Spaces on either side are allowed, unlike a
    // trailing one in the indent.
    const Case cases[] = {
        {"12 ", false, 12},
        {" 7", false, 7},
        {"", false, 0},
        {"12a", true, 0},
        {"2147483647", false, 2147483647},
        {"2147483648", true, 2147483647},
        {"99999999999999999999", true, 2147483647},
        {"-1", true, 2147483647},
    };
    for (const Case& c : cases) {
        m_reporter.messages.clear();
        // setText changes the text in one go, so there is one read and at most one message, where
        // typing would produce one for each prefix.
        page.WidthDiagram().setText(QString::fromUtf8(c.text));
        EXPECT_EQ(options.m_nWidthDiagram, c.width) << c.text;
        ASSERT_EQ(m_reporter.messages.size(), c.refused ? 1u : 0u) << c.text;
        if (c.refused) {
            EXPECT_EQ(m_reporter.messages[0].text, QStringLiteral("Enter a nonnegative integer or empty"));
            // And again when the page is left; the page stays.
            EXPECT_FALSE(m_sheet.SetActivePage(CBoardLayoutSheet::PAGE_GENERAL));
            // One message came from the change of text and the second from the attempt to leave.
            EXPECT_EQ(m_reporter.messages.size(), 2u);
        }
    }
    // The last case left "-1" in the field, which would keep the page from being left at the end.
    page.WidthDiagram().setText(QStringLiteral("3"));
    // A box after the widths is read once the widths read.
    QTest::mouseClick(&page.Check(HTO_SHOWSTATS), Qt::LeftButton);
    // Compares the flag with the box itself, so the check holds whichever state the box started
    // in.
    EXPECT_EQ((options.m_nFlags & HTO_SHOWSTATS) != 0, page.Check(HTO_SHOWSTATS).isChecked());
    EXPECT_TRUE(m_sheet.SetActivePage(CBoardLayoutSheet::PAGE_GENERAL));
}

TEST_F(BoardLayoutSheetTest, BoilerplateBrowsingTakesOnlyAnotherSpelling)
{
    QTemporaryDir dir;
    // Only a path is needed; the test does not create the file.
    const QString path = dir.filePath(QStringLiteral("Boiler.htm"));
    CHtmlOptions& options = *m_doc.m_pHtmlOptions;
    options.m_strBoilerplate = path;
    options.m_bModified = 0;
    auto& page = Show<COptionsHtml>(CBoardLayoutSheet::PAGE_HTML);
    EXPECT_EQ(page.Boilerplate().GetText(), path);

    // Registers what to do with the file dialog before pressing Browse, because the dialog opens
    // inside that call. It must start in the folder of the current path, compared as absolute
    // paths so that spelling does not matter.
    const auto browseTo = [&](const QString& chosen) {
        CExpectDialogs expect;
        expect.Expect<QFileDialog>([&](QFileDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Open HTML Boilerplate File"));
            EXPECT_EQ(QDir(dialog.directory()).absolutePath(), QDir(dir.path()).absolutePath());
            dialog.selectFile(chosen);
        }, QDialog::Accepted);
        page.Boilerplate().OnBrowseClicked();
    };
    // The very file, spelled alike: nothing changes.
    browseTo(path);
    // Neither the edit nor the options may count as changed when the chosen path equals the
    // current one.
    EXPECT_FALSE(page.Boilerplate().Edit().isModified());
    EXPECT_EQ(options.m_bModified, 0);
    // Another spelling of it replaces the text, and the record takes it.
    const QString other = dir.filePath(QStringLiteral("boiler.HTM"));
    // The two names differ only in letter case, so the comparison is case-sensitive and this
    // counts as a new path.
    browseTo(other);
    EXPECT_EQ(page.Boilerplate().GetText(), other);
    EXPECT_EQ(options.m_strBoilerplate, other);
    EXPECT_EQ(options.m_bModified, 1);
}

// Unlike the HTML page, this one holds its choices in its controls and writes them when the sheet
// is accepted; its height is checked when the page is left.
TEST_F(BoardLayoutSheetTest, NavBarWritesAtOk)
{
    CHtmlOptions& options = *m_doc.m_pHtmlOptions;
    options.m_nFlags &= ~(HTO_NAVBAR | HTO_NAVBARVERT);
    options.m_bModified = 0;
    auto& page = Show<CNavBarOptions>(CBoardLayoutSheet::PAGE_NAVBAR);
    QTest::mouseClick(&page.BarButton(2), Qt::LeftButton);
    EXPECT_EQ(options.m_nFlags & HTO_NAVBAR, 0u) << "nothing before OK";

    // "nan" and "inf" parse as floating-point numbers but are refused, as are finite values out of
    // range such as 100.5 and 1e308. An empty height is refused too, whereas an empty width on the
    // HTML page means 0.
    const char* const refused[] = {"nan", "inf", "-1", "100.5", "1e308", "abc", ""};
    for (const char* text : refused) {
        m_reporter.messages.clear();
        page.Height().setText(QString::fromUtf8(text));
        EXPECT_FALSE(m_sheet.SetActivePage(CBoardLayoutSheet::PAGE_GENERAL)) << text;
        // The recorder is cleared before the text is set, so the single message shows that
        // changing the text said nothing and leaving spoke once.
        ASSERT_EQ(m_reporter.messages.size(), 1u) << text;
        EXPECT_EQ(m_reporter.messages[0].text, QStringLiteral("Please enter a number."));
    }
    page.Height().setText(QStringLiteral("1.5"));
    // Closes the sheet as OK does, without a button click; this is the moment the page writes its
    // choices.
    m_sheet.done(QDialog::Accepted);
    // The vertical bar needs both bits, and the choice made before the refused heights is still
    // there at OK.
    EXPECT_EQ(options.m_nFlags & (HTO_NAVBAR | HTO_NAVBARVERT), HTO_NAVBAR | HTO_NAVBARVERT);
    // An exact comparison is fine here because 1.5 has an exact binary form.
    EXPECT_EQ(options.m_dNavBarHeight, 1.5);
    EXPECT_EQ(options.m_bModified, 1);
}

TEST(BoardLayoutSheet, NavBarNoneClearsBothAndTheColourAloneMarksTheDocument)
{
    CQuorvelDoc doc;
    CHtmlOptions& options = *doc.m_pHtmlOptions;
    // Both bits together mean the vertical bar, so button 2 must come up checked below.
    options.m_nFlags |= HTO_NAVBAR | HTO_NAVBARVERT;
    CBoardLayoutValues values;
    {
        CBoardLayoutSheet sheet(doc, values, nullptr);
        auto& page = sheet.Show<CNavBarOptions>(CBoardLayoutSheet::PAGE_NAVBAR);
        EXPECT_TRUE(page.BarButton(2).isChecked());
        // Button 0 is no bar at all; it has to clear the vertical bit as well, not just the main
        // one.
        QTest::mouseClick(&page.BarButton(0), Qt::LeftButton);
        sheet.done(QDialog::Accepted);
        EXPECT_EQ(options.m_nFlags & (HTO_NAVBAR | HTO_NAVBARVERT), 0u);
    }
    // The first sheet changed the options, so both marks are cleared before the colour is tried
    // alone.
    options.m_bModified = 0;
    doc.SetModifiedFlag(false);
    // The colour table is shared by the whole application, so the old value is kept and put back
    // at the end.
    const std::uint32_t before = CAppServices::Current().GetColor(COLOR_NAVBAR_BACK);
    {
        CBoardLayoutSheet sheet(doc, values, nullptr);
        auto& page = sheet.Show<CNavBarOptions>(CBoardLayoutSheet::PAGE_NAVBAR);
        page.ColorButton().ChooseColor(QColor(1, 2, 3));
        sheet.done(QDialog::Accepted);
    }
    // Colours are stored with red in the lowest byte: red 1, green 2, blue 3 becomes 0x030201.
    EXPECT_EQ(CAppServices::Current().GetColor(COLOR_NAVBAR_BACK), 0x030201u);
    EXPECT_TRUE(doc.IsModified());
    // The colour lives in the colour table and not in the HTML options, so only the document is
    // marked.
    EXPECT_EQ(options.m_bModified, 0);
    CAppServices::Current().SetColor(COLOR_NAVBAR_BACK, before);
}

// Edits in the grid go straight into the shared translation table, so Cancel has to restore what
// was there when the sheet opened.
TEST_F(BoardLayoutSheetTest, TranslateStoresTrimmedAndCancelTakesItBack)
{
    CTranslate& table = CTranslate::GetTranslate();
    // The table is one instance for the whole process; it is emptied here and again at the end so
    // that tests do not see each other's phrases.
    table.ClearTranslations();
    table.SetTranslation(CTranslate::BuiltInPhrase(CTranslate::PHRASE_PASS), QStringLiteral("Passe"));
    auto& page = Show<CTranslatePage>(CBoardLayoutSheet::PAGE_TRANSLATE);
    QTreeWidget& grid = page.Grid();
    EXPECT_EQ(grid.topLevelItemCount(), 8);
    EXPECT_EQ(grid.topLevelItem(0)->text(0), QStringLiteral("Labels"));
    ASSERT_NE(page.PhraseItem(CTranslate::PHRASE_PASS), nullptr);
    EXPECT_EQ(page.PhraseItem(CTranslate::PHRASE_PASS)->text(1), QStringLiteral("Passe"));
    // A phrase without a translation shows an empty cell, not its built-in text.
    EXPECT_EQ(page.PhraseItem(CTranslate::PHRASE_DATE_FORMAT)->text(1), QString());

    // Changing the cell's text is enough to store it. Spaces and the tab are trimmed from both
    // ends, and the format between them is kept.
    page.PhraseItem(CTranslate::PHRASE_DATE_FORMAT)->setText(1, QStringLiteral("  %d.%m.%Y \t"));
    EXPECT_EQ(table.GetTranslation(CTranslate::PHRASE_DATE_FORMAT), QStringLiteral("%d.%m.%Y"));
    // Emptying a cell removes the translation, after which GetPhrase falls back to the built-in
    // phrase.
    page.PhraseItem(CTranslate::PHRASE_PASS)->setText(1, QString());
    EXPECT_EQ(table.GetTranslation(CTranslate::PHRASE_PASS), QString());
    EXPECT_EQ(table.GetPhrase(CTranslate::PHRASE_PASS), CTranslate::BuiltInPhrase(CTranslate::PHRASE_PASS));

    // The columns share the width, shown first and resized.
    m_sheet.show();
    // One pixel of tolerance covers the halving of an odd width.
    EXPECT_NEAR(grid.columnWidth(0), grid.viewport()->width() / 2, 1);
    m_sheet.resize(m_sheet.width() + 200, m_sheet.height());
    QApplication::processEvents();
    EXPECT_NEAR(grid.columnWidth(0), grid.viewport()->width() / 2, 1);
    // Rules out a trivial match, in which both the column and the viewport would be next to
    // nothing.
    EXPECT_GT(grid.columnWidth(0), 150);

    m_sheet.done(QDialog::Rejected);
    // The word present at opening is back although the edit had already removed it, and the date
    // format added since is gone.
    EXPECT_EQ(table.GetTranslation(CTranslate::PHRASE_PASS), QStringLiteral("Passe"));
    EXPECT_EQ(table.GetTranslation(CTranslate::PHRASE_DATE_FORMAT), QString());
    EXPECT_FALSE(m_doc.IsModified());
    table.ClearTranslations();
}

TEST_F(BoardLayoutSheetTest, TranslateOkMarksTheDocument)
{
    CTranslate::GetTranslate().ClearTranslations();
    auto& page = Show<CTranslatePage>(CBoardLayoutSheet::PAGE_TRANSLATE);
    // The spaces at the ends are trimmed, while the one before the percent sign stays.
    page.PhraseItem(CTranslate::PHRASE_BOARD)->setText(1, QStringLiteral(" Donne % "));
    // Cleared after the edit, so the mark checked below comes from OK.
    m_doc.SetModifiedFlag(false);
    m_sheet.done(QDialog::Accepted);
    EXPECT_TRUE(m_doc.IsModified());
    EXPECT_EQ(CTranslate::GetTranslate().GetTranslation(CTranslate::PHRASE_BOARD), QStringLiteral("Donne %"));
    CTranslate::GetTranslate().ClearTranslations();
}

// Pages build their controls when first shown. One that was never shown has nothing to write, and
// OK must leave its settings alone.
TEST_F(BoardLayoutSheetTest, PagesNeverShownWriteNothing)
{
    // The tab widget sizes every page, shown or not.
    QWidget& translate = *m_sheet.GetPage(CBoardLayoutSheet::PAGE_TRANSLATE);
    // Sends the hidden page a resize by hand; it must cope with one before its controls exist.
    QResizeEvent resize(QSize(400, 300), QSize(300, 200));
    QCoreApplication::sendEvent(&translate, &resize);
    const CHtmlOptions before = *m_doc.m_pHtmlOptions;
    // Changed behind the open sheet, so a page that wrote at OK from stale state would show up as
    // the flag coming back.
    m_doc.m_pHtmlOptions->m_nFlags &= ~HTO_NAVBAR;
    m_sheet.done(QDialog::Accepted);
    EXPECT_EQ(m_sheet.GetPage(CBoardLayoutSheet::PAGE_NAVBAR)->IsCreated(), false);
    EXPECT_EQ(m_doc.m_pHtmlOptions->m_nFlags & HTO_NAVBAR, 0u);
    EXPECT_FALSE(m_doc.IsModified());
}

TEST(BoardLayoutSheet, SuitSymbolIndex)
{
    // Only the four filled suit symbols have an index, in the order spades, hearts, diamonds,
    // clubs. The outlined heart U+2661 and spade U+2664, a plain letter and the null character all
    // give -1.
    const std::pair<char16_t, int> cases[] = {{0x2660, 0}, {0x2665, 1}, {0x2666, 2}, {0x2663, 3},
                                              {0x2661, -1}, {0x2664, -1}, {u'S', -1}, {0, -1}};
    for (const auto& [ch, index] : cases)
        EXPECT_EQ(SuitSymbolIndex(QChar(ch)), index) << int(ch);
}

// The previews as drawn: the red suits red at their centres, the card table
// in its fill colour.
TEST_F(BoardLayoutSheetTest, PreviewsDrawInTheirColours)
{
    CQuorvelView view(m_doc);
    // Selects the first board as the current one before any preview is drawn.
    m_doc.m_nCurGame = 0;
    auto& pips = Show<CPipColorsPage>(CBoardLayoutSheet::PAGE_PIPS);
    for (const int suit : {1, 2}) {
        QWidget& preview = pips.Preview(suit);
        // A fixed size gives the glyph enough pixels to count, whatever the layout would have
        // given the preview.
        preview.resize(48, 48);
        const QImage image = preview.grab().toImage();
        // Somewhere near the centre the glyph's ink is the suit's colour.
        int red = 0;
        // Scans only the middle third each way: for a 48 by 48 image that is pixels 16 to 31, or
        // 256 in all.
        for (int y = image.height() / 3; y < image.height() * 2 / 3; ++y)
            for (int x = image.width() / 3; x < image.width() * 2 / 3; ++x) {
                const QColor c = image.pixelColor(x, y);
                // Loose limits for red, since the smoothed edges of a glyph blend into the
                // background.
                red += c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        EXPECT_GT(red, 10) << "suit " << suit;
    }

    const std::uint32_t fill = CAppServices::Current().GetColor(COLOR_CARD_TABLE_FILL);
    auto& table = Show<CCardTablePage>(CBoardLayoutSheet::PAGE_CARD_TABLE);
    table.ColorButton(0).ChooseColor(QColor(10, 120, 200));
    // Red 10, green 120 and blue 200 are 0A, 78 and C8 in hex, stored with blue highest. Choosing
    // the colour changes the table at once, before any OK.
    EXPECT_EQ(CAppServices::Current().GetColor(COLOR_CARD_TABLE_FILL), 0xC8780Au);
    const QImage image = table.Preview().grab().toImage();
    // Saves the preview for viewing by eye when the variable names a file; the checks do not
    // depend on it.
    if (qEnvironmentVariableIsSet("QV_SAVE_PREVIEW"))
        image.save(qEnvironmentVariable("QV_SAVE_PREVIEW"));
    // The table is centred: its middle is filled, its corners are not.
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(10, 120, 200));
    // Taken two pixels in from the corner, so that the outermost edge of the widget does not
    // decide the result.
    EXPECT_NE(image.pixelColor(2, 2), QColor(10, 120, 200));
    // Puts the shared colour back for the tests that follow.
    CAppServices::Current().SetColor(COLOR_CARD_TABLE_FILL, fill);
}

} // namespace
