// The program's printer on printers of a test source (Qt's PDF output): the
// saved printer at start-up, the page metrics of letter, A4 and landscape
// pages, the paper codes, a printer that lacks the document's paper, Print
// Setup through the dialog runner, Debug > No Printer and View > Refresh.

#include "AppTestSupport.h"
#include "TestProcess.h"

#include "app/AppPrinterHost.h"
#include "app/CommandTable.h"
#include "widgets/DialogRunner.h"
#include "app/PrintSetupDialog.h"
#include "app/Printers.h"
#include "document/PageLayoutCommands.h"
#include "document/QuorvelDoc.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtGui/QPageLayout>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>
#include <QtGui/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <gtest/gtest.h>

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kPrinter = QStringLiteral("Printer");

// Each test starts with no settings file and printers allowed.
class PrinterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(CProfile::GetFilePath());
        g_bNoPrinter = false;
    }
    void TearDown() override
    {
        g_bNoPrinter = false;
        QFile::remove(CProfile::GetFilePath());
    }

    // A host over PDF printers with these names (the first the default) and
    // papers (none: every paper).
    static std::unique_ptr<CAppPrinterHost> MakeHost(const QStringList& names, const QList<QPageSize>& papers = {})
    {
        return std::make_unique<CAppPrinterHost>(std::make_unique<CPdfPrinterSource>(names, papers));
    }

    CRecordingEventSink m_sink;
};

QString SavedPrinter()
{
    return CProfile::GetString(kSettings, kPrinter, QStringLiteral("<absent>"));
}

TEST_F(PrinterTest, StartUpTakesTheSavedPrinterForgetsAVanishedOneAndHonoursNoPrinter)
{
    struct Case
    {
        const char* name;
        QString saved;          // empty: no value saved
        QStringList printers;
        bool noPrinter;
        QString selected;       // GetPrinterName after start-up
        QString savedAfter;     // the profile value after start-up
        CPaperInfo storedPaper;
    };
    const QPageSize a4(QPageSize::A4);
    const Case cases[] = {
        {"present", "Office", {"Desk", "Office"}, false, "Office", "Office", CPaperInfo{1, 0, 0}},
        {"vanished", "Gone", {"Desk", "Office"}, false, "Desk", "<absent>", CPaperInfo{1, 0, 0}},
        {"no saved printer", "", {"Desk"}, false, "Desk", "<absent>", CPaperInfo{1, 0, 0}},
        {"no printer at all", "", {}, false, "", "<absent>", CPaperInfo{1, 0, 0}},
        {"NOPRINTER", "", {"Desk"}, true, "", "<absent>", CPaperInfo{1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(CProfile::GetFilePath());
        if (!c.saved.isEmpty())
            CProfile::WriteString(kSettings, kPrinter, c.saved);
        g_bNoPrinter = c.noPrinter;
        auto host = MakeHost(c.printers);
        const ScopedPrinterHost scope(*host);
        QStringList status;
        host->SetStatusHandler([&status](const QString& text) { status.append(text); });
        host->LoadPrinterSettings();
        EXPECT_EQ(status.value(0), QStringLiteral("Loading printer driver..."));
        // Once loaded, the status line is back to its idle text.
        EXPECT_EQ(status.size(), 2);
        EXPECT_EQ(status.last(), QString());
        EXPECT_EQ(host->GetPrinterName(), c.selected);
        EXPECT_EQ(SavedPrinter(), c.savedAfter);
        EXPECT_EQ(host->GetStoredPaper(), c.storedPaper);
        const bool printer = !c.selected.isEmpty();
        EXPECT_EQ(host->HasPrinter(), printer);
        EXPECT_EQ(host->GetPrinterDC().m_pDevice != nullptr, printer);
        // Every case lays out on a letter page at 600 dpi: the PDF printer's
        // or the virtual one's.
        EXPECT_EQ(CPrinterHost::Current().GetPrinterMetrics(), MakeVirtualPrinterMetrics(1, 0, 0, false));
        // Saving stores the selection; under NOPRINTER an empty name.
        host->SavePrinterSettings();
        EXPECT_EQ(SavedPrinter(), c.selected);
        // View > Refresh: the device is made anew on its next use, and the
        // status line does not keep the loading text.
        host->RefreshPrinter();
        status.clear();
        EXPECT_EQ(host->HasPrinter(), printer);
        EXPECT_EQ(status, printer ? QStringList({QStringLiteral("Loading printer driver..."), QString()}) : QStringList());
    }
}

TEST_F(PrinterTest, SavedPrinterGivesItsPaperToNewDocuments)
{
    CProfile::WriteString(kSettings, kPrinter, QStringLiteral("A4 only"));
    auto host = MakeHost({"Letter only", "A4 only"}, {QPageSize(QPageSize::A4)});
    host->LoadPrinterSettings();
    EXPECT_EQ(host->GetStoredPaper(), (CPaperInfo{9, 0, 0}));
    host->SetPaperInfo(CPaperInfo{256, 1000, 1500});
    host->RestoreStoredPaper();
    EXPECT_EQ(host->GetPaperInfo(), (CPaperInfo{9, 0, 0}));
}

// PDF printers that count how often the printer is loaded: the default
// looked for or a device made.
class CCountingPrinterSource : public CPdfPrinterSource
{
public:
    using CPdfPrinterSource::CPdfPrinterSource;
    QString GetDefaultPrinterName() override
    {
        ++m_nLoads;
        return CPdfPrinterSource::GetDefaultPrinterName();
    }
    std::unique_ptr<QPrinter> MakePrinter(const QString& name) override
    {
        ++m_nLoads;
        return CPdfPrinterSource::MakePrinter(name);
    }
    int m_nLoads = 0;
};

// The start of a window: the page of the printer found at the last start
// stands in until the first page is shown, then the printer is loaded; the
// page ends as the printer's whatever changed in between, and says when what
// was laid out on the stand-in must be laid out again.
TEST_F(PrinterTest, RememberedPageStandsInUntilTheFirstPageIsShown)
{
    struct CStart
    {
        QString saved;          // the saved printer; empty: none
        QStringList printers;   // the first the default
        QList<QPageSize> papers;
        CPaperInfo paper;       // the document's own; size 0: it takes the stored one
        bool landscape;
    };
    struct Case
    {
        const char* name;
        CStart last;
        CStart now;
        bool standsIn;          // nothing is loaded before the first page
        bool layOutAgain;
    };
    const QPageSize a4(QPageSize::A4);
    const CPaperInfo stored{0, 0, 0};
    const Case cases[] = {
        {"nothing changed", {"", {"Desk"}, {}, stored, false}, {"", {"Desk"}, {}, stored, false}, true, false},
        {"nothing changed, saved printer, own paper", {"Office", {"Desk", "Office"}, {}, {9, 0, 0}, true},
         {"Office", {"Desk", "Office"}, {}, {9, 0, 0}, true}, true, false},
        {"the document asks for another paper", {"", {"Desk"}, {}, stored, false},
         {"", {"Desk"}, {}, {9, 0, 0}, false}, false, false},
        {"the document turns the page", {"", {"Desk"}, {}, stored, false}, {"", {"Desk"}, {}, stored, true}, false,
         false},
        {"another printer saved since", {"", {"Desk", "Office"}, {}, stored, false},
         {"Office", {"Desk", "Office"}, {}, stored, false}, false, false},
        {"the saved printer's paper changed", {"Desk", {"Desk"}, {}, stored, false},
         {"Desk", {"Desk"}, {a4}, stored, false}, true, true},
        {"another default printer without the paper", {"", {"Desk"}, {}, stored, false},
         {"", {"A4 only"}, {a4}, stored, false}, true, true},
        {"the default printer gone", {"", {"Desk"}, {}, stored, false}, {"", {}, {}, stored, false}, true, false},
    };
    // One start as the program makes it: the printer, then the document's
    // paper and orientation, measured, then the first page shown.
    struct CResult
    {
        int loadsBeforePage = 0;
        bool deviceBeforePage = false;
        CPrinterMetrics standIn;
        bool layOutAgain = false;
        CPrinterMetrics page;
        CPaperInfo paper;
    };
    const auto run = [](const CStart& start, bool remembered) {
        if (start.saved.isEmpty())
            CProfile::DeleteValue(kSettings, kPrinter);
        else
            CProfile::WriteString(kSettings, kPrinter, start.saved);
        auto* source = new CCountingPrinterSource(start.printers, start.papers);
        CAppPrinterHost host{std::unique_ptr<CPrinterSource>(source)};
        const ScopedPrinterHost scope(host);
        if (remembered)
            host.LoadRememberedPrinter();
        else
            host.LoadPrinterSettings();
        host.RestoreStoredPaper();
        host.SetPaperInfo(start.paper);
        host.SetLandscape(start.landscape);
        CResult result;
        result.standIn = CPrinterHost::Current().GetPrinterDC().m_metrics;
        result.deviceBeforePage = host.GetPrinterDC().m_pDevice != nullptr;
        result.loadsBeforePage = source->m_nLoads;
        result.layOutAgain = host.FinishStartUp();
        result.page = host.GetPrinterMetrics();
        result.paper = host.GetPaperInfo();
        return result;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What a start that loads the printer first ends with.
        QFile::remove(CProfile::GetFilePath());
        const CResult loaded = run(c.now, false);
        // The first start remembers nothing: it loads the printer.
        QFile::remove(CProfile::GetFilePath());
        const CResult first = run(c.last, true);
        EXPECT_GT(first.loadsBeforePage, 0);
        EXPECT_FALSE(first.layOutAgain);
        const CResult now = run(c.now, true);
        EXPECT_EQ(now.loadsBeforePage == 0, c.standsIn);
        EXPECT_EQ(now.deviceBeforePage, !c.standsIn && !c.now.printers.isEmpty());
        if (c.standsIn) {
            EXPECT_EQ(now.standIn, first.page);
        }
        EXPECT_EQ(now.layOutAgain, c.layOutAgain);
        // The page ends as the printer's, on the paper the document would
        // have had with the printer loaded first.
        EXPECT_EQ(now.page, loaded.page);
        EXPECT_EQ(now.paper, loaded.paper);
        EXPECT_EQ(now.layOutAgain, c.standsIn && !(now.standIn == now.page));
    }
}

// The PDF printer's page against the virtual printer's, which batch runs and
// the document's layout assume: the same paper gives the same pixels.
TEST_F(PrinterTest, PdfPrinterMetricsMatchTheVirtualPrinter)
{
    struct Case
    {
        const char* name;
        CPaperInfo paper;
        bool landscape;
        int width;
        int height;
    };
    const Case cases[] = {
        {"letter", {1, 0, 0}, false, 5100, 6600},
        {"A4", {9, 0, 0}, false, 4961, 7016},
        {"letter landscape", {1, 0, 0}, true, 6600, 5100},
        {"A4 landscape", {9, 0, 0}, true, 7016, 4961},
        {"180 x 250 mm", {256, 1800, 2500}, false, 4252, 5906},
        {"size 0 with width and length", {0, 1800, 2500}, false, 4252, 5906},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = MakeHost({kPdfPrinterName});
        host->LoadPrinterSettings();
        host->SetPaperInfo(c.paper);
        host->SetLandscape(c.landscape);
        const CPrinterMetrics metrics = host->GetPrinterMetrics();
        EXPECT_EQ(metrics.dpiX, 600);
        EXPECT_EQ(metrics.dpiY, 600);
        EXPECT_EQ(metrics.physWidth, c.width);
        EXPECT_EQ(metrics.physHeight, c.height);
        EXPECT_EQ(metrics, MakeVirtualPrinterMetrics(c.paper.m_nSize, c.paper.m_nWidth, c.paper.m_nLength, c.landscape));
        // The device is the one measured.
        QPrinter* printer = host->GetQPrinter();
        ASSERT_NE(printer, nullptr);
        EXPECT_EQ(printer->pageLayout().orientation() == QPageLayout::Landscape, c.landscape);
        // Qt paints on the page in whole points: within a few pixels.
        EXPECT_NEAR(printer->width(), c.width, 4);
        EXPECT_NEAR(printer->height(), c.height, 4);

        // The page the printer writes is the paper measured (pdfinfo, in
        // points).
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        printer->setOutputFileName(pdf);
        {
            QPainter painter;
            ASSERT_TRUE(painter.begin(printer));
            painter.drawRect(0, 0, 600, 600);
        }
        const CToolRun info = RunTool(QStringLiteral("pdfinfo"), {pdf});
        ASSERT_EQ(info.exitCode, 0) << info.err.toStdString();
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("Page size: +([0-9.]+) x ([0-9.]+) pts")).match(info.out);
        ASSERT_TRUE(size.hasMatch()) << info.out.toStdString();
        EXPECT_NEAR(size.captured(1).toDouble(), c.width * 72.0 / 600, 0.6);
        EXPECT_NEAR(size.captured(2).toDouble(), c.height * 72.0 / 600, 0.6);
        EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Pages: +1\\n"))));
    }
}

TEST_F(PrinterTest, MetricsEdgeCases)
{
    // Margins set on the printer: an unprintable edge with its offset.
    auto host = MakeHost({kPdfPrinterName});
    host->LoadPrinterSettings();
    QPrinter* printer = host->GetQPrinter();
    ASSERT_NE(printer, nullptr);
    printer->setPageMargins(QMarginsF(25.4, 12.7, 0, 0), QPageLayout::Millimeter);
    host->SavePrinterSettings();
    CPrinterMetrics metrics = host->GetPrinterMetrics();
    EXPECT_EQ(metrics.physOffsetX, 600);
    EXPECT_EQ(metrics.physOffsetY, 300);
    EXPECT_EQ(metrics.printableWidth, 5100 - 600);
    EXPECT_EQ(metrics.printableHeight, 6600 - 300);
    EXPECT_EQ(GetUnprintableMargins(metrics), (CInchRect{1000, 500, 0, 0}));

    // A device that reports no paper: the paper is the printable area.
    CPrinterMetrics blank;
    EXPECT_TRUE(UpdatePrinterMetrics(blank, QPageLayout(), QSize(4800, 6000), 600, 600));
    EXPECT_EQ(blank.physWidth, 4800);
    EXPECT_EQ(blank.physHeight, 6000);
    EXPECT_FALSE(UpdatePrinterMetrics(blank, QPageLayout(), QSize(4800, 6000), 600, 600));

    // 1000 thousandths of an inch at 600 dpi are 600 pixels, and back.
    int x = 1000;
    int y = 1000;
    host->InchThousandthsToPrinterPt(x, y);
    EXPECT_EQ(x, 600);
    EXPECT_EQ(y, 600);
    EXPECT_EQ(PrinterToInchThousandthsRect(CInchRect{600, 600, 600, 600}, metrics), (CInchRect{1000, 1000, 1000, 1000}));

    // Landscape without a printer turns the virtual page at the next request.
    g_bNoPrinter = true;
    host->SavePrinterSettings();
    EXPECT_EQ(host->GetPrinterMetrics().physWidth, 5100);
    EXPECT_TRUE(host->SetLandscape(true));
    EXPECT_EQ(host->GetPrinterMetrics().physWidth, 6600);
    EXPECT_EQ(host->GetPrinterMetrics().physHeight, 5100);
}

TEST_F(PrinterTest, PaperCodes)
{
    struct Case
    {
        const char* name;
        CPaperInfo paper;
        QPageSize::PageSizeId id;   // Custom with the size below; invalid when mm is empty
        QSizeF mm;
        CPaperInfo back;
    };
    const Case cases[] = {
        {"letter", {1, 0, 0}, QPageSize::Letter, {215.9, 279.4}, {1, 0, 0}},
        {"A4", {9, 0, 0}, QPageSize::A4, {210, 297}, {9, 0, 0}},
        {"legal", {5, 0, 0}, QPageSize::Legal, {215.9, 355.6}, {5, 0, 0}},
        {"tenths of a millimetre", {256, 1800, 2500}, QPageSize::Custom, {180, 250}, {256, 1800, 2500}},
        {"width and length over the code", {9, 1800, 2500}, QPageSize::Custom, {180, 250}, {256, 1800, 2500}},
        {"none", {0, 0, 0}, QPageSize::Custom, {}, {0, 0, 0}},
        {"256 without a size", {256, 0, 0}, QPageSize::Custom, {}, {0, 0, 0}},
        {"unknown code", {9999, 0, 0}, QPageSize::Custom, {}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPageSize size = PageSizeFromPaperInfo(c.paper);
        EXPECT_EQ(size.isValid(), !c.mm.isEmpty());
        if (size.isValid()) {
            EXPECT_EQ(size.id(), c.id);
            EXPECT_NEAR(size.size(QPageSize::Millimeter).width(), c.mm.width(), 0.05);
            EXPECT_NEAR(size.size(QPageSize::Millimeter).height(), c.mm.height(), 0.05);
        }
        EXPECT_EQ(PaperInfoFromPageSize(size), c.back);
    }
    // A standard size without a paper code of its own is 256 with its size.
    EXPECT_EQ(PaperInfoFromPageSize(QPageSize(QPageSize::A10)), (CPaperInfo{256, 260, 370}));
}

// A printer without the file's paper prints on its own paper and layout
// follows it, but the document keeps its paper and writes it back.
TEST_F(PrinterTest, PrinterLackingTheFilesPaperKeepsTheDocumentsPaper)
{
    auto host = MakeHost({"Office"}, {QPageSize(QPageSize::Letter), QPageSize(QPageSize::A4)});
    const ScopedPrinterHost scope(*host);
    host->LoadPrinterSettings();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString source = dir.filePath(QStringLiteral("a5.pbn"));
    {
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("% PBN 2.1\r\n%PaperSize 11,0,0\r\n\r\n[Board \"1\"]\r\n"
                   "[Deal \"N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765\"]\r\n\r\n");
    }
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(source));
    EXPECT_EQ(host->GetPaperInfo(), (CPaperInfo{11, 0, 0}));
    EXPECT_EQ(host->GetQPrinter()->pageLayout().pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(host->GetPrinterMetrics(), MakeVirtualPrinterMetrics(1, 0, 0, false));
    const QString saved = dir.filePath(QStringLiteral("saved.pbn"));
    ASSERT_TRUE(doc.SaveFile(saved));
    EXPECT_TRUE(ReadWholeFile(saved).contains("%PaperSize 11,0,0\r\n"));

    // A paper the printer has is taken by it.
    host->SetPaperInfo(CPaperInfo{9, 0, 0});
    EXPECT_EQ(host->GetQPrinter()->pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(host->GetPrinterMetrics(), MakeVirtualPrinterMetrics(9, 0, 0, false));
}

// Print Setup through the dialog runner: OK with another printer, A4 and
// landscape chosen changes the document's paper as one undo step;
// Cancel changes nothing.
TEST_F(PrinterTest, PrintSetupChangesThePaperAsOneUndoStepAndCancelChangesNothing)
{
    auto host = MakeHost({"Desk", "Office"});
    const ScopedPrinterHost scope(*host);
    host->LoadPrinterSettings();
    CQuorvelDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    const std::size_t undoSteps = doc.m_undo.size();

    {
        const ScopedDialogHook hook([](QDialog&) { return int(QDialog::Rejected); });
        EXPECT_FALSE(RunPrintSetup(*host, &doc, nullptr));
    }
    EXPECT_EQ(doc.m_undo.size(), undoSteps);
    EXPECT_EQ(host->GetPrinterName(), QStringLiteral("Desk"));
    EXPECT_EQ(host->GetPaperInfo(), (CPaperInfo{1, 0, 0}));
    EXPECT_EQ(SavedPrinter(), QStringLiteral("<absent>"));

    int dialogs = 0;
    {
        const ScopedDialogHook hook([&dialogs](QDialog& dialog) {
            ++dialogs;
            auto& setup = dynamic_cast<CPrintSetupDialog&>(dialog);
            EXPECT_EQ(setup.PrinterList()->currentText(), QStringLiteral("Desk"));
            EXPECT_EQ(setup.PaperList()->currentText(), QPageSize(QPageSize::Letter).name());
            EXPECT_TRUE(setup.PortraitButton()->isChecked());
            setup.PrinterList()->setCurrentIndex(setup.PrinterList()->findText(QStringLiteral("Office")));
            // Qt has no page setup dialog for its PDF output: the paper and
            // orientation are chosen here.
            EXPECT_FALSE(setup.PageSetupButton()->isEnabled());
            setup.PaperList()->setCurrentIndex(setup.PaperList()->findText(QPageSize(QPageSize::A4).name()));
            setup.LandscapeButton()->click();
            return int(QDialog::Accepted);
        });
        EXPECT_TRUE(RunPrintSetup(*host, &doc, nullptr));
    }
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(host->GetPrinterName(), QStringLiteral("Office"));
    EXPECT_EQ(SavedPrinter(), QStringLiteral("Office"));
    EXPECT_EQ(host->GetPaperInfo(), (CPaperInfo{9, 0, 0}));
    EXPECT_TRUE(host->IsLandscape());
    EXPECT_TRUE(doc.m_dwOptions & QVO_LANDSCAPE);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(host->GetPrinterMetrics(), MakeVirtualPrinterMetrics(9, 0, 0, true));
    ASSERT_EQ(doc.m_undo.size(), undoSteps + 1);
    EXPECT_EQ(doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO), QStringLiteral("Print Setup"));

    // Undo gives the document back its paper and orientation.
    doc.OnEditUndo();
    EXPECT_EQ(host->GetPaperInfo(), (CPaperInfo{1, 0, 0}));
    EXPECT_FALSE(host->IsLandscape());
    EXPECT_EQ(host->GetPrinterMetrics(), MakeVirtualPrinterMetrics(1, 0, 0, false));
}

TEST_F(PrinterTest, NoPrinterSwitchAndRefresh)
{
    auto source = std::make_unique<CPdfPrinterSource>(QStringList{"Desk", "Office"});
    CPdfPrinterSource& printers = *source;
    CAppPrinterHost host(std::move(source));
    host.LoadPrinterSettings();
    host.SetPaperInfo(CPaperInfo{9, 0, 0});
    ASSERT_TRUE(host.HasPrinter());

    // Debug > No Printer: the virtual printer with the same paper; the
    // saved name is empty; switched back, the printer again.
    ToggleNoPrinter(host, nullptr);
    EXPECT_TRUE(g_bNoPrinter);
    EXPECT_EQ(host.GetQPrinter(), nullptr);
    EXPECT_EQ(SavedPrinter(), QString());
    host.SetLandscape(true);
    EXPECT_EQ(host.GetPrinterMetrics(), MakeVirtualPrinterMetrics(9, 0, 0, true));
    ToggleNoPrinter(host, nullptr);
    EXPECT_FALSE(g_bNoPrinter);
    ASSERT_NE(host.GetQPrinter(), nullptr);
    EXPECT_EQ(host.GetQPrinter()->pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(SavedPrinter(), QStringLiteral("Desk"));

    // View > Refresh: a printer that went away is replaced by the default,
    // which gets the paper and orientation asked for.
    host.SelectPrinter(QStringLiteral("Office"), host.MakeConfiguredPrinter(QStringLiteral("Office")));
    printers.SetPrinterNames({"Desk"});
    host.RefreshPrinter();
    EXPECT_EQ(host.GetPrinterName(), QStringLiteral("Desk"));
    EXPECT_EQ(SavedPrinter(), QStringLiteral("Desk"));
    ASSERT_NE(host.GetQPrinter(), nullptr);
    EXPECT_EQ(host.GetQPrinter()->pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(host.GetPrinterMetrics(), MakeVirtualPrinterMetrics(9, 0, 0, true));

    // Colour reaches the device.
    host.SetPrinterColor(false);
    EXPECT_EQ(host.GetQPrinter()->colorMode(), QPrinter::GrayScale);
}

// The system's source: its print queues, or the PDF file printer when there
// is none.
TEST_F(PrinterTest, SystemSourceListsQueuesOrThePdfPrinter)
{
    CSystemPrinterSource source;
    const QStringList queues = QPrinterInfo::availablePrinterNames();
    const QStringList names = source.GetPrinterNames();
    EXPECT_EQ(names, queues.isEmpty() ? QStringList{kPdfPrinterName} : queues);
    EXPECT_TRUE(names.contains(source.GetDefaultPrinterName()));
    const std::unique_ptr<QPrinter> printer = source.MakePrinter(source.GetDefaultPrinterName());
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->outputFormat() == QPrinter::PdfFormat, queues.isEmpty());
    EXPECT_EQ(source.MakePrinter(QStringLiteral("no such printer \x01")), nullptr);
}

} // namespace

// The windowed start puts in the program's printer and its commands; exit
// takes it away again.
TEST_F(PrinterTest, WindowedStartInstallsThePrinterAndItsCommands)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("trophy.pbn"));
    ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn")), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    {
        CQuorvelApp app;
        app.m_dwAppFlags = AF_NO_UI;
        app.SetWindowed(true);
        app.SetArguments({file});
        ASSERT_TRUE(app.InitInstance());
        CAppPrinterHost* host = app.GetPrinterHost();
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(CAppPrinterHost::Current(), host);
        EXPECT_TRUE(host->HasPrinter());
        CCommandTable* commands = CCommandTable::Current();
        ASSERT_NE(commands, nullptr);
        CQuorvelDoc* doc = app.GetDocument();
        const std::size_t undoSteps = doc->m_undo.size();

        // Print Setup runs its dialog; cancelled, it leaves no undo step.
        int dialogs = 0;
        {
            const ScopedDialogHook hook([&dialogs](QDialog& dialog) {
                dialogs += dynamic_cast<CPrintSetupDialog*>(&dialog) != nullptr;
                return int(QDialog::Rejected);
            });
            EXPECT_TRUE(commands->Execute(57606, ECommandSource::Menu));
        }
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(doc->m_undo.size(), undoSteps);

        // Debug > No Printer is checked while it is on.
        QAction* noPrinter = commands->Action(33016);
        ASSERT_NE(noPrinter, nullptr);
        EXPECT_TRUE(commands->Execute(33016, ECommandSource::Menu));
        EXPECT_TRUE(g_bNoPrinter);
        EXPECT_FALSE(host->HasPrinter());
        commands->UpdateAction(33016);
        EXPECT_TRUE(noPrinter->isChecked());
        EXPECT_TRUE(commands->Execute(33016, ECommandSource::Menu));
        EXPECT_FALSE(g_bNoPrinter);

        // View > Refresh makes the printer again and stores its name.
        EXPECT_TRUE(commands->Execute(ID_VIEW_REFRESH, ECommandSource::Menu));
        EXPECT_EQ(SavedPrinter(), host->GetPrinterName());
        EXPECT_TRUE(host->HasPrinter());

        app.ExitInstance();
        EXPECT_EQ(CAppPrinterHost::Current(), nullptr);
    }
}
