// The print protocol and the print loop against a fake printer, the PDF
// export's failures over an old file, the diagnostics after a run, the
// Debug menu's PDF toggles and update handlers, and one board rendered alone
// as an OLE item and as a picture.

#include "PrintTestSupport.h"
#include "TestSupport.h"

#include "document/CmdUI.h"
#include "document/DialogHost.h"
#include "document/LayoutFiles.h"
#include "document/DocumentHost.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "platform/Profile.h"
#include "pdf/PDFDeflate.h"
#include "pdf/PDFDoc.h"
#include "pdf/PDFException.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/QuorvelView.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <tuple>
#include <stdexcept>
#include <sys/resource.h>

namespace {

// A printer that records what the print loop asks of it.
class CFakePrintHost : public CPrintHost
{
public:
    // The view is held by reference and must outlive this host. The fixture hands the host to that
    // same view, and StartPage reads the view's print info back through it.
    explicit CFakePrintHost(CQuorvelView& view) : m_view(view) {}

    bool HasPrinter() override { return printer; }
    // Counts the call even when it is cancelled, so a direct print can be shown to open no dialog.
    // On cancel the info stays untouched; on OK it gets the range and the device.
    bool DoPrintDialog(CPrintInfo& info) override
    {
        ++dialogs;
        if (!dialogOk)
            return false;
        info.m_nFromPage = from;
        info.m_nToPage = to;
        // The device is only lent: dc stays with this host, so a test can still read what was
        // drawn once the job is over.
        info.m_pDC = dc.get();
        return true;
    }
    // Notes the arguments before looking for a printer, so a refused job still shows what was
    // asked: the case of 2 copies without a printer expects gotCopies to be 2.
    bool CreatePrinterDC(CPrintInfo& info, int copiesGiven, bool collateGiven) override
    {
        gotCopies = copiesGiven;
        gotCollate = collateGiven;
        if (!printer)
            return false;
        info.m_pDC = dc.get();
        return true;
    }
    int GetCommandLineCopies() override { return copies; }
    bool GetCommandLineCollate() override { return collate; }
    void StartDoc(const QString&) override { ++docs; }
    void StartPage() override
    {
        // The page number is taken from the view's print info as the page starts, with -1 where
        // the view has none. It is noted before the jam below, so the page that fails is in the
        // list too.
        pages.push_back(m_view.m_pPrintInfo ? m_view.m_pPrintInfo->m_nCurPage : -1);
        // Counts the pages started since the list was last cleared, not page numbers: with range
        // 2-3 a value of 1 would fail on page 2. Zero never matches, as the list holds at least
        // one entry here.
        if (static_cast<int>(pages.size()) == failOnPage)
            throw std::runtime_error("The printer is jammed.");
    }
    void EndDoc() override { ++endDocs; }
    bool IsInteractive() override { return interactive; }
    void Beep() override { ++beeps; }
    // Title and text are joined by a bar into one string, so a test compares both at once.
    void ShowTextDialog(const QString& title, const QString& text) override { shown.append(title + u'|' + text); }
    // Without a factory the base class makes the document, so exports run on the real PDF code
    // unless a test sets makePdf.
    std::unique_ptr<CPDFDoc> NewPdfDoc() override { return makePdf ? makePdf() : CPrintHost::NewPdfDoc(); }

    bool printer = true;
    bool dialogOk = true;
    int from = 1;
    // An upper end far beyond the document, which the loop must cut down to the last page.
    int to = 0xFFFF;
    int copies = 0;
    bool collate = false;
    int failOnPage = 0;
    bool interactive = false;
    std::function<std::unique_ptr<CPDFDoc>()> makePdf;

    int dialogs = 0;
    // Starts at -1 because 0 is a value the print loop really passes, for a single copy.
    int gotCopies = -1;
    bool gotCollate = false;
    int docs = 0;
    int endDocs = 0;
    int beeps = 0;
    std::vector<int> pages;
    QStringList shown;
    std::unique_ptr<CQVDC> dc = std::make_unique<CQVDC>(std::make_unique<CRecordingBackend>(600, 600));

private:
    CQuorvelView& m_view;
};

// A document whose fonts cannot be used.
class CFontRefusingPdf : public CPDFDoc
{
public:
    // The export gets as far as adding a font and then fails by a PDF exception. The name given
    // here comes back at the front of the message: "Broken: Font not supported for PDF use".
    QString AddFont(const CPDFFontRequest&) override { ThrowPDFException(PDFERR_FONT_USE, QStringLiteral("Broken")); }
};

// A view whose page layout fails when asked to.
class CFailingView : public CQuorvelView
{
public:
    using CQuorvelView::CQuorvelView;
    void LayoutPage(CLayoutContext& layout, unsigned flags) override
    {
        // Measuring passes go through even while fail is set, so the error strikes in a pass that
        // really lays out the page.
        if (fail && !(flags & LAYOUT_MEASURE))
            throw std::runtime_error("The layout failed.");
        CQuorvelView::LayoutPage(layout, flags);
    }
    bool fail = false;
};

// A host whose file dialog answers with a path.
class CFileDialogHost : public CDocumentHost
{
public:
    // An empty answer stands for a cancelled dialog. The request is kept so that a test can check
    // the title, extension and filter it was given.
    CFileDialogResult RunFileDialog(const CFileDialogRequest& request) override
    {
        asked = request;
        CFileDialogResult result;
        result.m_bOk = !answer.isEmpty();
        result.m_strPath = answer;
        return result;
    }
    QString answer;
    CFileDialogRequest asked;
};

// Every test gets a document without boards, a view on it and the fake printer. Tests fill the
// document through Open or AddBoard, set the fields of the printer, host or view, and then call
// the view's handlers directly.
class ViewPrintTest : public ::testing::Test
{
protected:
    // The scope takes the host in the initializer list, before the document and the view are
    // built.
    ViewPrintTest() : hostScope(host)
    {
        doc.OnNewDocument();
        // A new document is emptied as well, so that tests start from a board count of zero and
        // the first AddBoard makes the only board.
        doc.DeleteContents();
        auto fake = std::make_unique<CFakePrintHost>(view);
        // The plain pointer is taken before the move, since the view owns the fake from then on.
        // It stays good as long as the view keeps this host.
        printer = fake.get();
        view.SetPrintHost(std::move(fake));
    }

    // A failed open returns from this helper only, without the initial update; the test that
    // called it runs on.
    void Open(const QString& relative)
    {
        ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(relative)));
        view.OnInitialUpdate();
    }

    // Adds one board with a fixed full deal of thirteen cards a hand, so that its diagram has
    // something to draw. The final commentary is set only when given, which lets a test make one
    // board far too long and leave another plain.
    CPBNGame& AddBoard(const QString& board, const QString& finalCommentary = QString())
    {
        CPBNGame* game = doc.NewGame();
        game->SetTagValue(TAG_BOARD, board, true);
        game->SetTagValue(TAG_DEAL, QStringLiteral("N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765"),
                          true);
        if (!finalCommentary.isEmpty())
            game->SetCommentary(game->FindCommentaryTag(3), finalCommentary, false);
        return *game;
    }

    // What a rendering borrows from the view, to compare before and after.
    auto ViewState() const
    {
        // The values are copied into the tuple, so a state taken earlier does not follow the view.
        // Print info is compared only as present or absent.
        return std::make_tuple(view.m_nZoom, view.m_viewFlags, view.m_nOutputMode, doc.m_nCurGame,
                               view.m_pPrintInfo == nullptr);
    }

    // The order of these members matters. The host and its scope come before the document, and the
    // document before the view; destruction runs backwards, so the view goes first and the host
    // last.
    CFileDialogHost host;
    ScopedDocumentHost hostScope;
    CQuorvelDoc doc;
    CFailingView view{doc};
    CFakePrintHost* printer = nullptr;
};

// Runs one view through several print jobs in turn, which also shows that a finished or cancelled
// job does not spoil the next. The page numbers come from the view's own print info, as the fake
// sees them at each StartPage.
TEST_F(ViewPrintTest, ThePrintLoopPrintsTheRangeChosen)
{
    Open(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn"));
    view.Paginate();
    const int count = static_cast<int>(view.GetPageList().m_pages.size());
    // Four pages at least keep the range 2-3 clear of both ends of the document.
    ASSERT_GE(count, 4);
    std::vector<int> all;
    for (int p = 1; p <= count; ++p)
        all.push_back(p);
    struct Case {
        const char* name;
        bool dialogOk;
        int from;
        int to;
        std::vector<int> pages;
    };
    // The third case overshoots: with 10 pages it asks for 9 to 15 and must get 9 and 10. The
    // cancelled case expects no page, no document started and none ended.
    const Case cases[] = {
        {"range 2-3", true, 2, 3, {2, 3}},
        {"whole document", true, 1, 0xFFFF, all},
        {"past the end", true, count - 1, count + 5, {count - 1, count}},
        {"cancelled", false, 1, 0xFFFF, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printer->pages.clear();
        // The printer is shared by all cases, so its counts are cleared before each job.
        printer->docs = printer->endDocs = 0;
        printer->dialogOk = c.dialogOk;
        printer->from = c.from;
        printer->to = c.to;
        EXPECT_EQ(view.OnFilePrint(), c.dialogOk);
        EXPECT_EQ(printer->pages, c.pages);
        EXPECT_EQ(printer->docs, c.dialogOk ? 1 : 0);
        // A document that was started must be ended exactly once, and a cancelled dialog starts
        // neither.
        EXPECT_EQ(printer->endDocs, printer->docs);
        EXPECT_EQ(view.m_nOutputMode, CQuorvelView::OUTPUT_SCREEN);
        EXPECT_EQ(view.m_pPrintInfo, nullptr);
    }
    // Every page printed drew text on the printer's device.
    const auto& ops = static_cast<CRecordingBackend&>(printer->dc->GetBackend()).m_ops;
    // The last case printed nothing, so the text found here was drawn by the jobs before it on the
    // same device.
    EXPECT_TRUE(std::any_of(ops.begin(), ops.end(), [](const auto& op) { return op.m_kind == CRecordingBackend::COp::Text; }));
}

// A direct print skips the dialog and gets its device from CreatePrinterDC, passing on the copies
// and the collating of the command line.
TEST_F(ViewPrintTest, ADirectPrintTakesTheCommandLineCopies)
{
    Open(QStringLiteral("formats/big-deal.pbn"));
    struct Case {
        int copies;
        bool collate;
        bool printerThere;
        int gotCopies;
        bool gotCollate;
        bool printed;
    };
    // Only two copies or more count as a request. One copy with collate on arrives as 0 and false,
    // the same as no copies given. The last case has no printer: the request still reaches the
    // host, but nothing is printed.
    const Case cases[] = {
        {3, true, true, 3, true, true},
        {3, false, true, 3, false, true},
        {1, true, true, 0, false, true},
        {0, false, true, 0, false, true},
        {2, true, false, 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.copies << " copies, collate " << c.collate);
        printer->pages.clear();
        printer->dialogs = 0;
        printer->copies = c.copies;
        printer->collate = c.collate;
        printer->printer = c.printerThere;
        EXPECT_EQ(view.OnFilePrint(true), c.printed);
        EXPECT_EQ(printer->dialogs, 0);
        EXPECT_EQ(printer->gotCopies, c.gotCopies);
        EXPECT_EQ(printer->gotCollate, c.gotCollate);
        EXPECT_EQ(printer->pages.empty(), !c.printed);
    }
}

// Feeds a list with repeats straight into the page list and checks both the text made of it and
// the two ways it is shown at the end of a print.
TEST_F(ViewPrintTest, DiagnosticsShowEachProblemOnce)
{
    AddBoard(QStringLiteral("7"));
    auto diag = [](int kind, int key, const char* object = "", const char* side = "") {
        CQuorvelViewTypes::CPrintDiag d;
        d.m_nKind = kind;
        d.m_nKey = key;
        // Kind 0 concerns a board and carries its index and name. Kinds 1 to 3 concern a page, and
        // their key is the page counted from zero.
        if (kind == 0) {
            d.m_nBoard = 0;
            d.m_strBoardName = QStringLiteral("7");
        }
        d.m_strObject = QString::fromLatin1(object);
        d.m_strSide = QString::fromLatin1(side);
        return d;
    };
    // Eight entries give five lines, because three of them are repeats. Lines keep the order in
    // which each problem first came up, and keys become page numbers by adding one: key 2 of kind
    // 2 reads "Page 3".
    const QString expected = QStringLiteral(
        "Some of the output exceeded its allocated space:\r\n\r\n"
        "Section too big: Board 7 (Commentary right)\r\n"
        "Section too big: Board 7 (Diagram bottom)\r\n"
        "Page header clipped: Page 1\r\n"
        "Last page text clipped: Page 3\r\n"
        "Page footer clipped: Page 2\r\n");
    for (const bool interactive : {false, true}) {
        SCOPED_TRACE(interactive ? "interactive" : "without a screen");
        CRecordingReporter reporter;
        std::vector<CQuorvelViewTypes::CPrintDiag>& diags = view.GetPageList().m_diags;
        // The list is filled anew in each round, so both ways of showing start from the same eight
        // entries.
        diags = {diag(0, 0, "Commentary", "right"), diag(0, 0, "Diagram", "bottom"), diag(0, 0, "Commentary", "right"),
                 diag(1, 0),        diag(2, 2),   diag(1, 0),   diag(3, 1), diag(3, 1)};
        EXPECT_EQ(view.FormatPrintDiagnostics(), expected);
        printer->interactive = interactive;
        printer->beeps = 0;
        printer->shown.clear();
        CPrintInfo info;
        // The view borrows a local object here. OnEndPrinting has to drop the pointer, or the view
        // would keep one to an object that is gone at the end of the round.
        view.m_pPrintInfo = &info;
        view.OnEndPrinting(*printer->dc, info);
        EXPECT_EQ(view.m_pPrintInfo, nullptr);
        // With a user at the screen the text goes to a dialog with one beep and the reporter stays
        // silent. Without one it goes to the reporter as a warning and no dialog is shown.
        if (interactive) {
            EXPECT_TRUE(reporter.messages.empty());
            EXPECT_EQ(printer->beeps, 1);
            EXPECT_EQ(printer->shown, QStringList{QStringLiteral("Printing Diagnostics|") + expected});
        } else {
            ASSERT_EQ(reporter.messages.size(), 1u);
            EXPECT_EQ(reporter.messages[0].text, expected);
            // The type may carry button bits besides the icon, so only the icon part is compared.
            EXPECT_EQ(reporter.messages[0].type & MB_ICONMASK, MB_ICONWARNING);
            EXPECT_TRUE(printer->shown.isEmpty());
        }
    }
    view.GetPageList().m_diags.clear();
    EXPECT_TRUE(view.FormatPrintDiagnostics().isEmpty());
}

// One board with an enormous commentary next to a plain one. The export still succeeds; the
// overflow is only a warning afterwards, and it must name the first board alone.
TEST_F(ViewPrintTest, AnOverflowingBoardIsReportedAfterItsExport)
{
    AddBoard(QStringLiteral("1"), QString(30000, u'x'));
    AddBoard(QStringLiteral("2"));
    doc.m_nLayoutKind = 1;
    QTemporaryDir folder;
    CRecordingReporter reporter;
    EXPECT_TRUE(view.ExportPdf(folder.filePath(QStringLiteral("out.pdf"))));
    // However many parts overflow, they are gathered into a single message.
    ASSERT_EQ(reporter.messages.size(), 1u);
    const QString& text = reporter.messages[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("Some of the output exceeded its allocated space:\r\n\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Section too big: Board 1 ("))) << text.toStdString();
    // The heading brings two line breaks, its own and the blank line, and each entry ends with one
    // more. The breaks less two are therefore the entries, and each must name board 1: two entries
    // give 4 - 2 = 2 mentions.
    EXPECT_EQ(text.count(QStringLiteral("Board 1 (")), text.count(QStringLiteral("\r\n")) - 2) << text.toStdString();
    // The exit code is 0 only if qpdf finds neither errors nor warnings, so text that overflows
    // must not damage the file. The tool has to be installed for this test.
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), folder.filePath(QStringLiteral("out.pdf"))}).exitCode, 0);
}

// Errors thrown in the middle of a job must end in one message and a view that is as it was
// before, for the printer as well as for the PDF.
TEST_F(ViewPrintTest, AFailureLeavesPrintingAndExportingBehind)
{
    Open(QStringLiteral("formats/big-deal.pbn"));
    const auto before = ViewState();
    // A page that fails on the printer.
    {
        CRecordingReporter reporter;
        // No page has been started in this test yet, so the very first StartPage throws.
        printer->failOnPage = 1;
        EXPECT_FALSE(view.OnFilePrint());
        ASSERT_EQ(reporter.messages.size(), 1u);
        EXPECT_EQ(reporter.messages[0].text, QStringLiteral("The printer is jammed."));
        // The document was started before the page failed, so it still has to be ended.
        EXPECT_EQ(printer->endDocs, 1);
        EXPECT_EQ(ViewState(), before);
        printer->failOnPage = 0;
        printer->pages.clear();
        // The same view prints again once the jam is cleared, which would fail if the broken job
        // had left something behind.
        EXPECT_TRUE(view.OnFilePrint());
        EXPECT_FALSE(printer->pages.empty());
    }
    // A layout that fails during an export: the old file stays.
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("old.pdf"));
        // The content need not be a usable PDF; it only serves to be compared byte for byte
        // afterwards.
        WriteAll(path, "%PDF-1.4 older\n");
        CRecordingReporter reporter;
        view.fail = true;
        EXPECT_FALSE(view.ExportPdf(path));
        view.fail = false;
        ASSERT_EQ(reporter.messages.size(), 1u);
        EXPECT_EQ(reporter.messages[0].text, QStringLiteral("The layout failed."));
        EXPECT_EQ(ViewState(), before);
        EXPECT_EQ(ReadAll(path), QByteArray("%PDF-1.4 older\n"));
        // The folder holds the old file and nothing else, so the failed export leaves no
        // unfinished file next to it.
        EXPECT_EQ(FolderEntries(folder.path()), QStringList{QStringLiteral("old.pdf")});
    }
}

// Breaks the export at four different places: adding a font, compressing, writing and opening the
// target. Each must give one error message, keep the old file with its exact bytes and bring the
// view back to screen output.
TEST_F(ViewPrintTest, AFailedExportKeepsTheOldPdf)
{
    Open(QStringLiteral("formats/big-deal.pbn"));
    // Every face embedded: the fonts reach the document's font code.
    view.m_viewFlags |= VF_NO_PDF_SUBSTITUTE;
    enum Kind { FontRefused, DeflateFails, FileTooLarge, NoFolder };
    struct Case {
        const char* name;
        Kind kind;
        const char* message;    // the one message, or null for any
    };
    // The last two messages hold a path that changes with each run, so they have no fixed text
    // here; the one for the size limit is checked by its beginning further down.
    const Case cases[] = {
        {"font refused", FontRefused, "Broken: Font not supported for PDF use"},
        {"deflate fails", DeflateFails, "Data compression error"},
        {"file too large", FileTooLarge, nullptr},
        {"missing folder", NoFolder, nullptr},
    };
    const QByteArray old = "%PDF-1.4 an older export\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has a folder of its own, so the listing at the end shows just what this export
        // left.
        QTemporaryDir folder;
        // The folder "none" is never created, so there is no place to write to and no old file to
        // keep.
        const QString path = c.kind == NoFolder ? folder.filePath(QStringLiteral("none/old.pdf"))
                                                : folder.filePath(QStringLiteral("old.pdf"));
        if (c.kind != NoFolder)
            WriteAll(path, old);
        CRecordingReporter reporter;
        if (c.kind == FontRefused)
            printer->makePdf = [] { return std::make_unique<CFontRefusingPdf>(); };
        // Replaces the call into zlib by one that fails each time. The replacement outlasts this
        // case unless it is taken out again, which is done right after the export.
        if (c.kind == DeflateFails)
            SetPdfDeflateCallForTesting([](z_stream_s*, int) { return Z_STREAM_ERROR; });
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        // Writing past the size limit raises SIGXFSZ, which by default ends the process. Ignored,
        // the write fails with an error instead, and the export can report it.
        auto* previous = std::signal(SIGXFSZ, SIG_IGN);
        if (c.kind == FileTooLarge) {
            rlimit limited = saved;
            // Only the soft limit is lowered. The hard limit stays, so the process may raise the
            // soft one again without special rights.
            limited.rlim_cur = 4096;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        }
        const bool exported = view.ExportPdf(path);
        // Limit, signal handler, zlib call and PDF factory are all put back before the checks. A
        // failed ASSERT leaves the test at once, and the limit would then hit every file written
        // later in this process.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
        SetPdfDeflateCallForTesting(nullptr);
        printer->makePdf = nullptr;

        EXPECT_FALSE(exported);
        ASSERT_EQ(reporter.messages.size(), 1u);
        if (c.message) {
            EXPECT_EQ(reporter.messages[0].text, QString::fromUtf8(c.message));
        }
        // Pages go to disk as they are finished, so the limit may be met at
        // any page: the words are those of a full disk all the same.
        if (c.kind == FileTooLarge) {
            EXPECT_TRUE(reporter.messages[0].text.startsWith(QStringLiteral("The disk is full while accessing %1.").arg(path)))
                << reporter.messages[0].text.toStdString();
        }
        EXPECT_EQ(reporter.messages[0].type & MB_ICONMASK, MB_ICONERROR);
        if (c.kind == NoFolder) {
            // A missing folder is reported and not created on the way.
            EXPECT_TRUE(FolderEntries(folder.path()).isEmpty());
        } else {
            EXPECT_EQ(ReadAll(path), old);
            EXPECT_EQ(FolderEntries(folder.path()), QStringList{QStringLiteral("old.pdf")});
        }
        // The export flag, the output mode and the print info are set back on failure too, or
        // later screen drawing would take itself for an export.
        EXPECT_FALSE(view.m_viewFlags & VF_PDF_EXPORT);
        EXPECT_EQ(view.m_nOutputMode, CQuorvelView::OUTPUT_SCREEN);
        EXPECT_EQ(view.m_pPrintInfo, nullptr);
    }
}

// A document without boards is no error for the export: it gives a valid file of one page and no
// message.
TEST_F(ViewPrintTest, ADocumentWithoutBoardsExportsItsFirstPage)
{
    doc.OnNewDocument();
    doc.DeleteContents();
    doc.m_dwOptions |= QVO_PAGEHEADER;
    ASSERT_EQ(doc.GetGameCount(), 0);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("empty.pdf"));
    CRecordingReporter reporter;
    ASSERT_TRUE(view.ExportPdf(path));
    EXPECT_TRUE(reporter.messages.empty());
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).exitCode, 0);
    const CToolRun info = RunTool(QStringLiteral("pdfinfo"), {path});
    // pdfinfo pads its labels with blanks, hence the flexible gap. The line end after the 1 keeps
    // a count such as 10 from matching.
    EXPECT_TRUE(info.out.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.out.toStdString();
}

TEST_F(ViewPrintTest, SaveAsPdfAsksForTheFileAndExports)
{
    Open(QStringLiteral("formats/big-deal.pbn"));
    QTemporaryDir folder;
    // The cancelled round comes first, while the folder is still empty, so a file written in spite
    // of the cancel would show. The handler returns no result, so the folder's content is the
    // evidence.
    for (const bool ok : {false, true}) {
        host.answer = ok ? folder.filePath(QStringLiteral("chosen.pdf")) : QString();
        view.OnFileSaveAsPdf();
        EXPECT_EQ(host.asked.m_strTitle, QStringLiteral("Save As PDF"));
        EXPECT_EQ(host.asked.m_strDefaultExtension, QStringLiteral("pdf"));
        EXPECT_TRUE(host.asked.m_strFilter.startsWith(QStringLiteral("Portable Document Format (*.pdf)|*.pdf|")));
        EXPECT_EQ(FolderEntries(folder.path()), ok ? QStringList{QStringLiteral("chosen.pdf")} : QStringList{});
    }
    EXPECT_TRUE(ReadAll(folder.filePath(QStringLiteral("chosen.pdf"))).startsWith("%PDF-1.6"));
}

// Each toggle changes its own bit, stores the new value in the profile and shows it as a check
// mark through the update handler.
TEST_F(ViewPrintTest, TogglesFlipTheirFlagAndRememberIt)
{
    struct Case {
        int id;
        std::uint32_t flag;
        const char* setting;
    };
    const Case cases[] = {
        {CQuorvelView::ID_DEBUG_NO_PDF_EMBED, VF_NO_PDF_EMBED, "NoPdfEmbed"},
        {CQuorvelView::ID_DEBUG_NO_PDF_SUBSET, VF_NO_PDF_SUBSET, "NoPdfSubset"},
        {CQuorvelView::ID_DEBUG_NO_PDF_SUBSTITUTE, VF_NO_PDF_SUBSTITUTE, "NoPdfSubstitute"},
        {CQuorvelView::ID_DEBUG_EMBED_OPENTYPE_AS_TRUETYPE, VF_EMBED_OPENTYPE, "EmbedOpenTypeAsTrueType"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        // The other flags are kept aside to show that a toggle leaves them alone.
        const std::uint32_t others = view.m_viewFlags & ~c.flag;
        // Two rounds cover both directions whatever the flag was at first, and leave it at its
        // first value for the next case.
        for (int round = 0; round < 2; ++round) {
            const bool wasSet = (view.m_viewFlags & c.flag) != 0;
            view.OnDebugPdfToggle(c.id);
            EXPECT_EQ((view.m_viewFlags & c.flag) != 0, !wasSet);
            EXPECT_EQ(view.m_viewFlags & ~c.flag, others);
            // The default of -1 is neither 0 nor 1, so a setting that was never written fails the
            // check.
            EXPECT_EQ(CProfile::GetInt(QStringLiteral("Settings"), QString::fromLatin1(c.setting), -1), wasSet ? 0 : 1);
            CCmdUI ui(c.id, true);
            view.OnUpdateDebugPdfToggle(ui);
            EXPECT_TRUE(ui.m_bEnabled);
            EXPECT_EQ(ui.m_nCheck, wasSet ? 0 : 1);
        }
    }
}

TEST_F(ViewPrintTest, PrintingNeedsBoardsAndAPrinter)
{
    struct Case {
        bool boards;
        bool printerThere;
        bool print;     // Print and Print Preview
        bool pdf;       // Save As PDF
    };
    // Saving as PDF depends on boards alone, while printing and the preview need a printer as
    // well.
    const Case cases[] = {
        {false, true, false, false},
        {true, false, false, true},
        {true, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "boards " << c.boards << ", printer " << c.printerThere);
        doc.DeleteContents();
        if (c.boards)
            AddBoard(QStringLiteral("1"));
        printer->printer = c.printerThere;
        for (const int id : {int(CQuorvelView::ID_FILE_PRINT), int(CQuorvelView::ID_FILE_PRINT_DIRECT),
                             int(CQuorvelView::ID_FILE_PRINT_PREVIEW), int(CQuorvelView::ID_FILE_SAVE_AS_PDF)}) {
            CCmdUI ui(id, true);
            view.OnUpdateFilePrint(ui);
            EXPECT_EQ(ui.m_bEnabled, id == CQuorvelView::ID_FILE_SAVE_AS_PDF ? c.pdf : c.print) << id;
        }
    }
}

// The ink's bounding box in an image.
QRect InkBounds(const QImage& image)
{
    // Pixels darker than half count as ink. The grey the pictures start with is lighter than that,
    // so an untouched area adds nothing, and an image without ink gives an empty rectangle.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// Draws a single board outside the normal layout in two ways, as an OLE item and as a picture at a
// given zoom. Both borrow the view's zoom, flags and output mode, so the state is compared after
// each, and again after renderings that throw.
TEST_F(ViewPrintTest, OneBoardRendersAloneAndLeavesTheViewAsItWas)
{
    Open(QStringLiteral("pbn-real/Schiphol.pbn"));
    // RenderBoardToDCZoom is given no game, so the current board is set first; the same board is
    // then measured for the OLE item.
    doc.SetCurrentBoard(0, SCB_INDEX_ONLY);
    // An odd zoom together with zoom-to-fit gives a rendering something to disturb that a default
    // view would not show.
    view.m_nZoom = 75;
    view.m_viewFlags |= VF_ZOOM_FIT;
    // Fitting sets the zoom the screen layout keeps.
    view.RecalcLayout();
    const auto before = ViewState();
    CPBNGame& game = *doc.GetGame(0);

    // The OLE item: the board's screen size, a quarter inch wider.
    const CSize measured = view.MeasureGame(game, CDrawText::RENDER_SCREEN, 0);
    const CSize extent = view.GetServerItemExtent(game);
    // The 24 added pixels are a quarter of the 96 that make an inch.
    EXPECT_EQ(extent, (CSize{measured.cx + 24, measured.cy}));
    ASSERT_GT(extent.cx, 100);
    ASSERT_GT(extent.cy, 100);
    {
        // The reference is taken before the backend moves into the device, which owns it from then
        // on, so the recorder may be used only inside this block.
        auto backend = std::make_unique<CRecordingBackend>(96, 96);
        CRecordingBackend& recorder = *backend;
        CQVDC dc(std::move(backend));
        // The size comes back in hundredths of a millimetre, 2540 to the inch: 480 pixels at 96 to
        // the inch are 5 inches, or 12700.
        EXPECT_EQ(view.DrawServerItem(dc, game), (CSize{MulDiv(extent.cx, 2540, 96), MulDiv(extent.cy, 2540, 96)}));
        EXPECT_FALSE(recorder.m_ops.empty());
    }
    EXPECT_EQ(ViewState(), before);

    // Pictures: at zoom 200 the board is about twice as large as at zoom 100.
    QRect bounds[2];
    for (int i = 0; i < 2; ++i) {
        const int zoom = 100 * (i + 1);
        // Forty extra pixels leave a margin of 20 on each side of the board, matching the offset
        // passed below.
        QImage image(MulDiv(extent.cx, zoom, 100) + 40, MulDiv(extent.cy, zoom, 100) + 40, QImage::Format_RGB32);
        // Grey is neither paper nor ink, so a corner that was not painted can be told from a white
        // one.
        image.fill(Qt::gray);
        view.RenderBoardToDCZoom(image, zoom, true, 20, 20);
        EXPECT_EQ(ViewState(), before);
        // The picture is filled: no grey is left at its corners.
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
        bounds[i] = InkBounds(image);
        if (qEnvironmentVariableIsSet("QV_KEEP_PICTURES"))
            image.save(QStringLiteral("/tmp/pdfout-picture-%1.png").arg(zoom));
        ASSERT_FALSE(bounds[i].isEmpty());
        // Ink must not start before the offset of 20 that was asked for.
        EXPECT_GE(bounds[i].left(), 20);
        EXPECT_GE(bounds[i].top(), 20);
    }
    // Fonts of twice the size round and wrap a little differently.
    EXPECT_NEAR(double(bounds[1].width()) / bounds[0].width(), 2.0, 0.2);
    // The allowance of 0.2 means a ratio between 1.8 and 2.2.
    EXPECT_NEAR(double(bounds[1].height()) / bounds[0].height(), 2.0, 0.2);

    // A rendering that fails gives everything back too.
    view.fail = true;
    QImage image(200, 200, QImage::Format_RGB32);
    // Unlike printing and exporting, which turn an error into a message, these two pass the
    // exception on to the caller. The view must have its state back by the time it arrives.
    EXPECT_THROW(view.RenderBoardToDCZoom(image, 150, false, 0, 0), std::runtime_error);
    CQVDC dc(std::make_unique<CRecordingBackend>(96, 96));
    EXPECT_THROW(view.DrawServerItem(dc, game), std::runtime_error);
    view.fail = false;
    EXPECT_EQ(ViewState(), before);
}

} // namespace
