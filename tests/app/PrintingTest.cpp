// Printing through Qt's printer, offscreen: the print dialog and the preview
// window are driven as objects through the modal dialog runner's hook, the printer
// is Qt's PDF file output, and what it wrote is read with pdfinfo, pdftotext
// and pdftoppm. Also the text viewer of the printing diagnostics and the
// failures of a print job.

#include "AppTestSupport.h"
#include "PrintTestSupport.h"

#include "app/AppDocumentHost.h"
#include "app/AppPrinterHost.h"
#include "app/Printers.h"
#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/PrintPreviewDialog.h"
#include "widgets/DialogRunner.h"
#include "app/QtPrintHost.h"
#include "app/dialogs/TextDialog.h"
#include "document/CmdUI.h"
#include "document/DocumentHost.h"
#include "document/PageLayoutCommands.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "view/QuorvelView.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractScrollArea>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolBar>
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <iterator>
#include <vector>

namespace {

// The number after "Pages:" and the "Page size:" line of pdfinfo.
struct CPdfInfo {
    int pages = -1;
    QString size;
};

CPdfInfo PdfInfo(const QString& path)
{
    const CToolRun run = RunTool(QStringLiteral("pdfinfo"), {path});
    CPdfInfo info;
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(run.out);
    if (pages.hasMatch())
        info.pages = pages.captured(1).toInt();
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+([^\\n]+)")).match(run.out);
    if (size.hasMatch())
        info.size = size.captured(1).trimmed();
    return info;
}

// The words of some pages of a PDF as pdftotext reads them, letters and
// digits only (the suit symbols are written in different fonts).
QStringList PdfWords(const QString& path, int first, int last)
{
    const CToolRun run = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(first),
                                                                QStringLiteral("-l"), QString::number(last), path,
                                                                QStringLiteral("-")});
    QStringList words;
    for (QString word : run.out.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        word.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
        if (!word.isEmpty())
            words.append(word);
    }
    return words;
}

// One page of a PDF as an image at a resolution.
QImage RenderPdfPage(const QString& path, int page, double dpi, const QString& folder)
{
    const QString stem = QDir(folder).filePath(QStringLiteral("page"));
    const CToolRun run = RunTool(QStringLiteral("pdftoppm"),
                                 {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                                  QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                  QStringLiteral("-singlefile"), path, stem});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return QImage(stem + QStringLiteral(".png"));
}

int InkIn(const QImage& image, const QRect& area)
{
    int ink = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    return ink;
}

// The runner's dialog as the print dialog, shown: it fills its printer list
// when it is shown. nullptr for any other dialog.
QPrintDialog* ShownPrintDialog(QDialog& dialog)
{
    auto* print = qobject_cast<QPrintDialog*>(&dialog);
    if (print) {
        print->show();
        QApplication::processEvents();
    }
    return print;
}

// Works a print dialog as a user would: printer "Print to File (PDF)", the
// file, optionally a page range; then OK or Cancel.
int AnswerPrintDialog(QDialog& dialog, const QString& file, int from, int to, bool ok, int* seen = nullptr)
{
    QPrintDialog* print = ShownPrintDialog(dialog);
    if (!print)
        return QDialog::Rejected;
    if (seen)
        ++*seen;
    print->findChild<QLineEdit*>(QStringLiteral("filename"))->setText(file);
    if (from > 0) {
        print->findChild<QRadioButton*>(QStringLiteral("printRange"))->setChecked(true);
        print->findChild<QSpinBox*>(QStringLiteral("from"))->setValue(from);
        print->findChild<QSpinBox*>(QStringLiteral("to"))->setValue(to);
    }
    if (ok)
        print->accept();
    else
        print->reject();
    return print->result();
}

class Printing : public CAppTest
{
protected:
    void SetUp() override
    {
        CAppTest::SetUp();
        app.m_dwAppFlags = 0;
        ASSERT_TRUE(dir.isValid());
        printerHost.LoadPrinterSettings();
        printer = printerHost.GetQPrinter();
        ASSERT_NE(printer, nullptr);
        auto qtHost = std::make_unique<CQtPrintHost>(app, [this] { return printerHost.GetQPrinter(); });
        printHost = qtHost.get();
        printHost->SetSettingsSaver([this] { ++settingsSaved; });
        view.SetPrintHost(std::move(qtHost));
    }

    void Open(const QString& relative)
    {
        const QString file = dir.filePath(QFileInfo(relative).fileName());
        ASSERT_TRUE(QFile::copy(TestDataPath(relative), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(doc.OnOpenDocument(file));
        view.OnInitialUpdate();
    }

    int PageCount()
    {
        view.Paginate();
        return static_cast<int>(view.GetPageList().m_pages.size());
    }

    CDocumentHost host;
    ScopedDocumentHost hostScope{host};
    CAppReporter reporter{app};
    ScopedReporter reporterScope{reporter};
    QTemporaryDir dir;
    CQuorvelDoc doc;
    // The printer: Qt's PDF file output, as on a machine without print queues.
    CAppPrinterHost printerHost{std::make_unique<CPdfPrinterSource>()};
    ScopedPrinterHost printerScope{printerHost};
    CQuorvelView view{doc};
    QPrinter* printer = nullptr;
    CQtPrintHost* printHost = nullptr;
    int settingsSaved = 0;
};

TEST_F(Printing, ThePrintDialogPrintsTheChosenPagesToItsFile)
{
    Open(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn"));
    const int count = PageCount();
    ASSERT_GE(count, 4);
    // The reference: the same pages as Save As PDF writes them.
    const QString exported = dir.filePath(QStringLiteral("export.pdf"));
    ASSERT_TRUE(view.ExportPdf(exported));
    struct Case {
        const char* name;
        int from, to;       // 0: all pages
        bool ok;
        int pages;          // -1: no file
    };
    const Case cases[] = {
        {"all pages", 0, 0, true, count},
        {"pages 2 to 3", 2, 3, true, 2},
        {"cancelled", 2, 3, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = dir.filePath(QString::fromLatin1(c.name).replace(u' ', u'-') + QStringLiteral(".pdf"));
        int dialogs = 0;
        const ScopedDialogHook hook(
            [&](QDialog& dialog) { return AnswerPrintDialog(dialog, out, c.from, c.to, c.ok, &dialogs); });
        const int saved = settingsSaved;
        EXPECT_EQ(view.OnFilePrint(false), c.ok);
        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(settingsSaved, saved + (c.ok ? 1 : 0));
        if (c.pages < 0) {
            EXPECT_FALSE(QFile::exists(out));
            continue;
        }
        const CPdfInfo info = PdfInfo(out);
        EXPECT_EQ(info.pages, c.pages);
        EXPECT_TRUE(info.size.startsWith(QStringLiteral("612 x 792"))) << info.size.toStdString();
        EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), out}).exitCode, 0);
        // The boards' names and every other word of those pages are there.
        const int first = c.from > 0 ? c.from : 1;
        const QStringList expected = PdfWords(exported, first, first + c.pages - 1);
        const QStringList printed = PdfWords(out, 1, c.pages);
        ASSERT_GT(expected.size(), 20);
        EXPECT_EQ(printed, expected);
        // Nothing else is left in the folder by the job.
        for (const QString& name : FolderEntries(dir.path()))
            EXPECT_FALSE(name.startsWith(u'.')) << name.toStdString();
    }
}

TEST_F(Printing, PrintingToAFileProposesTheDocumentsNameInItsFolder)
{
    Open(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn"));
    // Whatever the printer wrote last, the proposal is the document's own.
    printer->setOutputFileName(QDir::home().filePath(QStringLiteral("PDF file.pdf")));
    QString proposed;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        QPrintDialog* print = ShownPrintDialog(dialog);
        if (!print)
            return int(QDialog::Rejected);
        proposed = print->findChild<QLineEdit*>(QStringLiteral("filename"))->text();
        print->reject();
        return print->result();
    });
    EXPECT_FALSE(view.OnFilePrint(false));
    EXPECT_EQ(proposed, dir.filePath(QStringLiteral("Hazlemere_Trophy.pdf")));
}

// The pages of a PDF that prints copies of a reference's pages, in the order
// asked: collated, each copy whole in turn; else each page copies times.
void ExpectCopiesOf(const QString& reference, int pages, const QString& printed, int copies, bool collate)
{
    ASSERT_EQ(PdfInfo(printed).pages, pages * copies);
    ASSERT_GE(pages, 2);
    // The first two pages of the reference, and where each copy of them lies.
    for (int page = 1; page <= 2; ++page) {
        const QStringList words = PdfWords(reference, page, page);
        ASSERT_FALSE(words.isEmpty());
        for (int copy = 0; copy < copies; ++copy) {
            const int at = collate ? copy * pages + page : (page - 1) * copies + copy + 1;
            EXPECT_EQ(PdfWords(printed, at, at), words) << "page " << page << " copy " << copy;
        }
    }
}

// Copies printed two ways: directly, with the command line's copies and
// collation, beside the document; and through the print dialog's Copies box
// and Collate check box to the file typed in it. The PDF file output makes no
// copies itself: the pages are printed again, in the order asked. The one
// copy of each way comes first: the reference its other copies are
// compared with.
TEST_F(Printing, CopiesArePrintedAgainInTheOrderAsked)
{
    Open(QStringLiteral("formats/big-deal.pbn"));
    enum ERoute { DIRECT, DIALOG };
    struct Case {
        const char* name;
        ERoute route;
        int copies;
        bool collate;
        int gotCopies;
        bool gotCollate;
    };
    const Case cases[] = {
        // One copy: the printer keeps its own settings.
        {"direct, one copy", DIRECT, 1, true, 1, false},
        {"direct, 3 copies collated", DIRECT, 3, true, 3, true},
        {"direct, 3 copies page by page", DIRECT, 3, false, 3, false},
        {"dialog, one copy", DIALOG, 1, false, 1, false},
        {"dialog, 2 copies collated", DIALOG, 2, true, 2, true},
        {"dialog, 2 copies page by page", DIALOG, 2, false, 2, false},
    };
    const QString reference = dir.filePath(QStringLiteral("reference.pdf"));
    for (std::size_t row = 0; row < std::size(cases); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.name);
        printer->setCopyCount(1);
        printer->setCollateCopies(false);
        app.m_nCopies = c.route == DIRECT ? c.copies : 0;
        app.m_dwAppFlags = c.route == DIRECT && c.collate ? std::uint32_t(AF_COLLATE) : 0u;
        QString pdf;
        if (c.route == DIRECT) {
            pdf = dir.filePath(QStringLiteral("big-deal.pdf"));
            QFile::remove(pdf);
            int dialogs = 0;
            const ScopedDialogHook hook([&](QDialog&) {
                ++dialogs;
                return int(QDialog::Rejected);
            });
            EXPECT_TRUE(view.OnFilePrint(true));
            EXPECT_EQ(dialogs, 0);
            EXPECT_EQ(printer->copyCount(), c.gotCopies);
            EXPECT_EQ(printer->collateCopies(), c.gotCollate);
            EXPECT_EQ(printer->outputFileName(), pdf);
            ASSERT_FALSE(printer->supportsMultipleCopies());
        } else {
            pdf = dir.filePath(QStringLiteral("dialog-%1.pdf").arg(row));
            const ScopedDialogHook hook([&](QDialog& dialog) {
                QPrintDialog* print = ShownPrintDialog(dialog);
                if (!print)
                    return int(QDialog::Rejected);
                print->findChild<QLineEdit*>(QStringLiteral("filename"))->setText(pdf);
                auto* copies = print->findChild<QSpinBox*>(QStringLiteral("copies"));
                auto* collateBox = print->findChild<QCheckBox*>(QStringLiteral("collate"));
                EXPECT_TRUE(copies && collateBox);
                if (!copies || !collateBox)
                    return int(QDialog::Rejected);
                copies->selectAll();
                QTest::keyClicks(copies, QString::number(c.copies));
                if (c.copies > 1 && collateBox->isChecked() != c.collate)
                    QTest::mouseClick(collateBox, Qt::LeftButton, Qt::NoModifier, QPoint(4, collateBox->height() / 2));
                print->accept();
                return print->result();
            });
            ASSERT_TRUE(view.OnFilePrint(false));
        }
        if (c.copies == 1) {
            EXPECT_EQ(PdfInfo(pdf).pages, PageCount());
            QFile::remove(reference);
            ASSERT_TRUE(QFile::copy(pdf, reference));
        } else {
            ExpectCopiesOf(reference, PageCount(), pdf, c.gotCopies, c.gotCollate);
        }
    }
}

TEST_F(Printing, APrintJobThatFailsIsReportedAndLeavesNoFile)
{
    Open(QStringLiteral("formats/big-deal.pbn"));
    app.m_dwAppFlags = AF_NO_UI;
    const QString inPlace = dir.filePath(QStringLiteral("big-deal.pdf"));
    const QString missing = dir.filePath(QStringLiteral("none/big-deal.pdf"));
    struct Case {
        const char* name;
        QString document;       // where the document says it lives
        bool folderInPlace;     // a folder where the PDF goes
        bool noPrinter;
        QString message;
    };
    const Case cases[] = {
        {"a folder in the file's place", dir.filePath(QStringLiteral("big-deal.pbn")), true, false,
         QStringLiteral("Cannot write ") + inPlace},
        {"a folder that does not exist", dir.filePath(QStringLiteral("none/big-deal.pbn")), false, false,
         QStringLiteral("Cannot write ") + missing},
        {"no printer", dir.filePath(QStringLiteral("big-deal.pbn")), false, true,
         QStringLiteral("There is no printer to print on.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.entries.clear();
        doc.SetPathName(c.document);
        if (c.folderInPlace) {
            ASSERT_TRUE(QDir().mkpath(inPlace));
        }
        g_bNoPrinter = c.noPrinter;
        const QStringList before = FolderEntries(dir.path());
        const bool printed = view.OnFilePrint(true);
        g_bNoPrinter = false;
        EXPECT_FALSE(printed);
        const QStringList messages = sink.MessageTexts();
        ASSERT_EQ(messages.size(), 1) << messages.join(u'\n').toStdString();
        EXPECT_TRUE(messages[0].startsWith(c.message)) << messages[0].toStdString();
        // Nothing was written, nothing was left behind.
        EXPECT_EQ(FolderEntries(dir.path()), before);
        EXPECT_EQ(QFileInfo(inPlace).isDir(), c.folderInPlace);
        EXPECT_FALSE(QFileInfo::exists(missing));
        EXPECT_EQ(view.m_pPrintInfo, nullptr);
        QDir(inPlace).removeRecursively();
    }
}

TEST_F(Printing, WithoutAPrinterPrintAndPreviewAreDisabled)
{
    Open(QStringLiteral("formats/big-deal.pbn"));
    for (const bool noPrinter : {false, true}) {
        g_bNoPrinter = noPrinter;
        for (const int id : {int(CQuorvelView::ID_FILE_PRINT), int(CQuorvelView::ID_FILE_PRINT_PREVIEW),
                             int(CQuorvelView::ID_FILE_SAVE_AS_PDF)}) {
            CCmdUI ui;
            ui.m_nID = id;
            view.OnUpdateFilePrint(ui);
            EXPECT_EQ(ui.m_bEnabled, id == CQuorvelView::ID_FILE_SAVE_AS_PDF || !noPrinter) << id << " " << noPrinter;
        }
        int previews = 0;
        const ScopedDialogHook hook([&](QDialog&) {
            ++previews;
            return int(QDialog::Rejected);
        });
        EXPECT_EQ(printHost->ShowPrintPreview(view), !noPrinter);
        EXPECT_EQ(previews, noPrinter ? 0 : 1);
    }
    g_bNoPrinter = false;
}

// The preview window of a preview run, shown offscreen; by default wider
// than high: a portrait page that fits shows whole, with nothing of the next.
CPrintPreviewDialog* ShowPreviewWindow(QDialog& dialog, const QSize& size = QSize(1200, 900))
{
    auto* preview = dynamic_cast<CPrintPreviewDialog*>(&dialog);
    if (!preview)
        return nullptr;
    preview->resize(size);
    preview->show();
    QApplication::processEvents();
    return preview;
}

// What the preview's pages show now (painting the pages in sight).
QImage GrabPages(CPrintPreviewDialog& preview)
{
    return preview.GetPageArea()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST_F(Printing, ThePreviewShowsThePagesAsTheyPrint)
{
    Open(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn"));
    const int count = PageCount();
    ASSERT_GE(count, 3);
    const QPageLayout layoutBefore = printer->pageLayout();
    const QString fileBefore = printer->outputFileName();
    QImage grab;
    QRect page;
    int pages = -1;
    qint64 kept = -1;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        CPrintPreviewDialog* preview = ShowPreviewWindow(dialog, QSize(900, 1200));
        if (!preview)
            return int(QDialog::Rejected);
        preview->SetFit(CPrintPreviewDialog::EFit::Page);
        preview->GetAction("nextPage")->trigger();
        pages = preview->GetPageCount();
        grab = GrabPages(*preview);
        page = preview->PageRect(2);
        kept = preview->GetKeptBytes();
        EXPECT_EQ(preview->GetCurrentPage(), 2);
        preview->reject();
        return preview->result();
    });
    ASSERT_TRUE(printHost->ShowPrintPreview(view));
    EXPECT_EQ(pages, count);
    // The selected printer and its settings are as they were.
    EXPECT_EQ(settingsSaved, 0);
    EXPECT_TRUE(printer->pageLayout().isEquivalentTo(layoutBefore));
    EXPECT_EQ(printer->outputFileName(), fileBefore);

    // The second page as the preview shows it, whole: the board at its top
    // has ink.
    ASSERT_GT(page.width(), 300);
    ASSERT_TRUE(grab.rect().contains(page));
    EXPECT_NEAR(double(page.height()) / page.width(), 11.0 / 8.5, 0.01);
    EXPECT_GT(InkIn(grab, QRect(page.left(), page.top(), page.width(), page.height() / 4)), 200);

    // The same page printed, rendered at the preview's scale: ink within a
    // pixel of ink, both ways.
    const QString out = dir.filePath(QStringLiteral("second.pdf"));
    {
        const ScopedDialogHook print([&](QDialog& dialog) { return AnswerPrintDialog(dialog, out, 2, 2, true); });
        ASSERT_TRUE(view.OnFilePrint(false));
    }
    const QImage printed = RenderPdfPage(out, 1, page.width() / 8.5, dir.path())
                               .scaled(page.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_RGB32);
    const QImage shown = grab.copy(page);
    EXPECT_GE(InkAgreement(shown, printed), 0.99);
    EXPECT_GE(InkAgreement(printed, shown), 0.99);
    // The suits in their colours, where they print.
    const auto red = [](QRgb pixel) { return qRed(pixel) > 160 && qGreen(pixel) < 100 && qBlue(pixel) < 100; };
    int redPrinted = 0;
    for (int y = 0; y < printed.height(); ++y)
        for (int x = 0; x < printed.width(); ++x)
            redPrinted += red(printed.pixel(x, y));
    ASSERT_GT(redPrinted, 20);
    EXPECT_GE(PixelAgreement(shown, printed, red), 0.95);
    EXPECT_GE(PixelAgreement(printed, shown, red), 0.95);
    // The pages kept (the first, the second and the top of the third, in
    // sight below it) take a byte a pixel.
    const qint64 pageBytes = qint64((page.width() + 3) / 4 * 4) * page.height();
    EXPECT_GT(kept, 0);
    EXPECT_LE(kept, 3 * pageBytes);
}

// A thousand boards: the preview lays out the pages it shows, not the ones
// it passes over.
TEST_F(Printing, ThePreviewOfAThousandBoardsLaysOutOnlyThePagesShown)
{
    doc.OnNewDocument();
    doc.DeleteContents();
    for (int board = 1; board <= 1000; ++board) {
        CPBNGame* game = doc.NewGame();
        game->SetTagValue(TAG_BOARD, QString::number(board), true);
        game->SetTagValue(TAG_DEAL, QStringLiteral("N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765"),
                          true);
    }
    view.OnInitialUpdate();
    const int count = PageCount();
    ASSERT_GT(count, 100);
    struct Step {
        const char* name;
        std::function<void(CPrintPreviewDialog&)> act;
        int current;            // the page current after the step
        std::vector<int> laidOut;   // the pages laid out by the step
    };
    const std::vector<Step> steps = {
        {"opened", [](CPrintPreviewDialog&) {}, 1, {1}},
        {"last", [](CPrintPreviewDialog& p) { p.GetAction("lastPage")->trigger(); }, count, {count}},
        {"previous", [](CPrintPreviewDialog& p) { p.GetAction("previousPage")->trigger(); }, count - 1, {count - 1}},
        {"page number 500",
         [](CPrintPreviewDialog& p) { p.findChild<QSpinBox*>(QStringLiteral("pageNumber"))->setValue(500); }, 500,
         {500}},
        // Back to a page still kept: nothing is laid out again.
        {"last again", [](CPrintPreviewDialog& p) { p.LastPage(); }, count, {}},
        {"first", [](CPrintPreviewDialog& p) { p.GetAction("firstPage")->trigger(); }, 1, {}},
        {"next", [](CPrintPreviewDialog& p) { p.GetAction("nextPage")->trigger(); }, 2, {2}},
    };
    QString countLabel;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        CPrintPreviewDialog* preview = ShowPreviewWindow(dialog);
        if (!preview)
            return int(QDialog::Rejected);
        preview->SetFit(CPrintPreviewDialog::EFit::Page);
        countLabel = preview->findChild<QLabel*>(QStringLiteral("pageCount"))->text();
        // What showing the window laid out counts with its first step.
        std::size_t before = 0;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.act(*preview);
            GrabPages(*preview);
            EXPECT_EQ(preview->GetCurrentPage(), step.current);
            EXPECT_EQ(preview->findChild<QSpinBox*>(QStringLiteral("pageNumber"))->value(), step.current);
            const std::vector<int>& rendered = preview->GetRenderedPages();
            const std::vector<int> laidOut(rendered.begin() + std::ptrdiff_t(before), rendered.end());
            EXPECT_EQ(laidOut, step.laidOut);
            before = rendered.size();
            EXPECT_TRUE(preview->GetPageArea()->viewport()->rect().intersects(preview->PageRect(step.current)));
        }
        preview->LastPage();
        EXPECT_TRUE(preview->GetAction("firstPage")->isEnabled());
        EXPECT_FALSE(preview->GetAction("nextPage")->isEnabled());
        preview->GetAction("close")->trigger();
        return preview->result();
    });
    ASSERT_TRUE(printHost->ShowPrintPreview(view));
    EXPECT_EQ(countLabel.trimmed(), QStringLiteral("of %1").arg(count));
    // The view is back out of its printing state.
    EXPECT_EQ(view.m_pPrintInfo, nullptr);
}

TEST_F(Printing, PrintFromThePreviewRunsThePrintDialog)
{
    Open(QStringLiteral("formats/big-deal.pbn"));
    const QString out = dir.filePath(QStringLiteral("printed.pdf"));
    for (const bool print : {false, true}) {
        SCOPED_TRACE(print ? "Print" : "Close");
        QFile::remove(out);
        QStringList dialogs;
        const ScopedDialogHook hook([&](QDialog& dialog) {
            if (CPrintPreviewDialog* preview = ShowPreviewWindow(dialog)) {
                dialogs.append(QStringLiteral("preview"));
                preview->GetAction(print ? "print" : "close")->trigger();
                return preview->result();
            }
            dialogs.append(QStringLiteral("print"));
            return AnswerPrintDialog(dialog, out, 0, 0, true);
        });
        ASSERT_TRUE(printHost->ShowPrintPreview(view));
        EXPECT_EQ(dialogs, print ? QStringList({"preview", "print"}) : QStringList({"preview"}));
        EXPECT_EQ(settingsSaved, print ? 1 : 0);
        EXPECT_EQ(PdfInfo(out).pages, print ? PageCount() : -1);
    }
}

// The window alone, over pages drawn in one grey each: zoom, fit, one or two
// pages a row, the paper's orientation, and the pages kept.
TEST(TextDialog, ColumnReportsLineUpInAFixedPitchFont)
{
    // The statistics report and GIB's log are tables: their columns line up
    // only when every character is as wide as any other.
    struct Case {
        const char* caption;
        bool fixedPitch;
    };
    const Case cases[] = {{"Deal Set Statistics", true}, {"GIB Log", true}, {"All Comments", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        int shown = 0;
        const ScopedDialogHook hook([&](QDialog& dialog) {
            auto* viewer = dynamic_cast<CTextDialog*>(&dialog);
            EXPECT_NE(viewer, nullptr);
            if (!viewer)
                return 0;
            ++shown;
            viewer->show();
            const QFontMetrics metrics(viewer->GetEdit()->font());
            EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("iiiiii")) == metrics.horizontalAdvance(QStringLiteral("WWWWWW")),
                      c.fixedPitch);
            return 1;
        });
        RunTextDialog(nullptr, QString::fromLatin1(c.caption), QStringLiteral("iiiiii  X\r\nWWWWWW  X\r\n"));
        EXPECT_EQ(shown, 1);
    }
}

TEST(PrintPreviewDialog, CloseIsInSightAtTheDefaultSize)
{
    CPrintPreviewDialog preview(3, {8.5, 11}, [](int, const QSize&, const QRect& part) {
        QImage image(part.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        return image;
    });
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    auto* toolBar = preview.findChild<QToolBar*>();
    ASSERT_NE(toolBar, nullptr);
    QWidget* close = toolBar->widgetForAction(preview.GetAction("close"));
    ASSERT_NE(close, nullptr);
    // On the toolbar itself, not in its overflow menu, and a click closes.
    EXPECT_TRUE(close->isVisible());
    EXPECT_TRUE(toolBar->rect().contains(close->geometry()));
    QTest::mouseClick(close, Qt::LeftButton);
    EXPECT_FALSE(preview.isVisible());
    EXPECT_EQ(preview.result(), QDialog::Rejected);
}

TEST(PrintPreviewDialog, ZoomFitRowsAndPaperShapeThePages)
{
    const auto grey = [](int page) { return QColor(page * 10 % 200, page * 10 % 200, page * 10 % 200); };
    int calls = 0;
    const auto render = [&](int page, const QSize& /*size*/, const QRect& part) {
        ++calls;
        QImage image(part.size(), QImage::Format_RGB32);
        image.fill(grey(page));
        return image;
    };
    struct Case {
        const char* name;
        QSizeF paper;
        std::function<void(CPrintPreviewDialog&)> act;
        CPrintPreviewDialog::EFit fit;
        double zoom;        // 0: whatever the fit gives
        bool twoPerRow;
        bool wide;          // the page wider than high
    };
    const Case cases[] = {
        {"fit page", {8.5, 11}, [](CPrintPreviewDialog& p) { p.SetFit(CPrintPreviewDialog::EFit::Page); },
         CPrintPreviewDialog::EFit::Page, 0, false, false},
        {"fit width", {8.5, 11}, [](CPrintPreviewDialog& p) { p.GetAction("fitWidth")->trigger(); },
         CPrintPreviewDialog::EFit::Width, 0, false, false},
        {"zoom in twice from 100%", {8.5, 11},
         [](CPrintPreviewDialog& p) {
             p.SetZoom(1.0);
             p.GetAction("zoomIn")->trigger();
             p.GetAction("zoomIn")->trigger();
         },
         CPrintPreviewDialog::EFit::None, 1.5625, false, false},
        {"two pages, fit width", {8.5, 11},
         [](CPrintPreviewDialog& p) {
             p.GetAction("twoPages")->trigger();
             p.SetFit(CPrintPreviewDialog::EFit::Width);
         },
         CPrintPreviewDialog::EFit::Width, 0, true, false},
        {"landscape paper", {11, 8.5}, [](CPrintPreviewDialog& p) { p.SetFit(CPrintPreviewDialog::EFit::Page); },
         CPrintPreviewDialog::EFit::Page, 0, false, true},
        {"zoomed out to the least", {8.5, 11},
         [](CPrintPreviewDialog& p) {
             for (int i = 0; i < 40; ++i)
                 p.ZoomOut();
         },
         CPrintPreviewDialog::EFit::None, CPrintPreviewDialog::kMinZoom, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPrintPreviewDialog preview(40, c.paper, render);
        preview.resize(900, 1200);
        preview.show();
        QApplication::processEvents();
        c.act(preview);
        const QImage shown = GrabPages(preview);
        const QRect viewport = preview.GetPageArea()->viewport()->rect();
        const QRect first = preview.PageRect(1);
        const QRect second = preview.PageRect(2);
        EXPECT_EQ(preview.GetFit(), c.fit);
        EXPECT_EQ(preview.GetPagesPerRow(), c.twoPerRow ? 2 : 1);
        EXPECT_EQ(first.width() > first.height(), c.wide);
        EXPECT_NEAR(double(first.width()) / first.height(), c.paper.width() / c.paper.height(), 0.01);
        if (c.zoom > 0) {
            EXPECT_NEAR(preview.GetZoom(), c.zoom, 1e-9);
            EXPECT_NEAR(first.width(), c.paper.width() * preview.GetPageArea()->logicalDpiX() * c.zoom, 1);
            EXPECT_EQ(preview.findChild<QLabel*>(QStringLiteral("zoom"))->text(),
                      QStringLiteral("%1%").arg(std::lround(c.zoom * 100)));
        }
        EXPECT_EQ(preview.GetAction("zoomOut")->isEnabled(), c.zoom != CPrintPreviewDialog::kMinZoom);
        if (c.fit == CPrintPreviewDialog::EFit::Page) {
            EXPECT_TRUE(viewport.contains(first)) << first.width() << "x" << first.height();
        }
        if (c.fit == CPrintPreviewDialog::EFit::Width) {
            // The row fills the width, a gap each side.
            const QRect row = c.twoPerRow ? first.united(second) : first;
            EXPECT_NEAR(row.left(), viewport.width() - 1 - row.right(), 1);
            EXPECT_LT(row.left(), 40);
        }
        // Side by side in a row, or one below the other.
        EXPECT_EQ(second.top() == first.top(), c.twoPerRow);
        // Each page shows its own drawing where it is in sight.
        const QRect inSight = first.intersected(viewport);
        ASSERT_FALSE(inSight.isEmpty());
        EXPECT_EQ(shown.pixelColor(inSight.center()), grey(1));
    }

    // Going through twenty pages one by one keeps only a few: the first is
    // drawn again when it comes back, the one before last is not.
    CPrintPreviewDialog preview(40, {8.5, 11}, render);
    ShowPreviewWindow(preview);
    preview.SetFit(CPrintPreviewDialog::EFit::Page);
    for (int page = 1; page <= 20; ++page) {
        preview.SetCurrentPage(page);
        GrabPages(preview);
    }
    const auto laidOutOnReturn = [&](int page) {
        const std::size_t before = preview.GetRenderedPages().size();
        preview.SetCurrentPage(page);
        GrabPages(preview);
        return preview.GetRenderedPages().size() - before;
    };
    EXPECT_EQ(laidOutOnReturn(19), 0u);
    EXPECT_EQ(laidOutOnReturn(1), 1u);
    EXPECT_GT(calls, 20);
}

// A kept page takes a byte a pixel when it has no more than 256 colours, in
// 32 or 16 bits as drawn; one with more is kept as drawn. Either way the
// window shows every pixel as it was drawn.
TEST(PrintPreviewDialog, KeptPagesTakeAByteAPixelAndShowAsDrawn)
{
    // A page of white paper, black and red bars, a ramp of grey and a ramp of
    // `ramp` colours across its width.
    const auto page = [](const QSize& size, QImage::Format format, int ramp) {
        QImage image(size, format);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.fillRect(QRect(10, 10, size.width() / 2, 20), Qt::black);
        painter.fillRect(QRect(10, 40, size.width() / 2, 20), QColor(255, 0, 0));
        painter.fillRect(QRect(10, 70, size.width() / 2, 20), QColor(0, 128, 0));
        for (int x = 0; x < size.width(); ++x) {
            painter.fillRect(QRect(x, 100, 1, 20), QColor(x % 200, x % 200, x % 200));
            const int step = x % ramp;
            painter.fillRect(QRect(x, 130, 1, 20), QColor(step % 256, (step * 7) % 256, step / 256 * 100));
        }
        return image;
    };
    struct Case {
        const char* name;
        QImage::Format format;
        int ramp;       // colours of the second ramp
        bool byteAPixel;
    };
    const Case cases[] = {
        {"32 bits, few colours", QImage::Format_RGB32, 40, true},
        {"16 bits", QImage::Format_RGB16, 40, true},
        {"32 bits, more than 256 colours", QImage::Format_RGB32, 300, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage drawn;
        const auto render = [&](int /*page*/, const QSize& size, const QRect& part) {
            drawn = page(size, c.format, c.ramp);
            return drawn.copy(part);
        };
        CPrintPreviewDialog preview(3, {8.5, 11}, render);
        ShowPreviewWindow(preview);
        preview.SetFit(CPrintPreviewDialog::EFit::Page);
        const QImage shown = GrabPages(preview);
        const QRect first = preview.PageRect(1);
        ASSERT_EQ(drawn.size(), first.size());
        ASSERT_GT(first.width(), 300);
        // Only the first page is in sight, and kept.
        const qint64 bytes = c.byteAPixel ? qint64((first.width() + 3) / 4 * 4) * first.height()
                                          : qint64(first.width()) * first.height() * 4;
        EXPECT_EQ(preview.GetKeptBytes(), bytes);
        const QImage expected = drawn.convertToFormat(QImage::Format_RGB32);
        const QImage actual = shown.copy(first);
        int wrong = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                wrong += expected.pixel(x, y) != actual.pixel(x, y);
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(Printing, DiagnosticsFillTheTextViewerOrTheLog)
{
    // A board whose commentary cannot fit any page.
    doc.OnNewDocument();
    doc.DeleteContents();
    for (const char* number : {"1", "2"}) {
        CPBNGame* game = doc.NewGame();
        game->SetTagValue(TAG_BOARD, QString::fromLatin1(number), true);
        game->SetTagValue(TAG_DEAL, QStringLiteral("N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765"),
                          true);
    }
    doc.GetGame(0)->SetCommentary(doc.GetGame(0)->FindCommentaryTag(3), QString(30000, u'x'), false);
    doc.m_nLayoutKind = 1;
    view.OnInitialUpdate();
    for (const bool noUI : {false, true}) {
        SCOPED_TRACE(noUI ? "no user interface" : "interactive");
        app.m_dwAppFlags = noUI ? std::uint32_t(AF_NO_UI) : 0u;
        sink.entries.clear();
        QStringList lines;
        QString caption;
        const ScopedDialogHook hook([&](QDialog& dialog) {
            if (auto* text = dynamic_cast<CTextDialog*>(&dialog)) {
                lines = text->GetLines();
                caption = text->windowTitle();
                return int(QDialog::Accepted);
            }
            return AnswerPrintDialog(dialog, dir.filePath(QStringLiteral("over.pdf")), 0, 0, true);
        });
        ASSERT_TRUE(view.OnFilePrint(false));
        if (noUI) {
            EXPECT_TRUE(lines.isEmpty());
            const QStringList messages = sink.MessageTexts();
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Some of the output exceeded its allocated space:")));
            EXPECT_TRUE(messages[0].contains(QStringLiteral("Section too big: Board 1 ("))) << messages[0].toStdString();
        } else {
            EXPECT_TRUE(sink.MessageTexts().isEmpty());
            EXPECT_EQ(caption, QStringLiteral("Printing Diagnostics"));
            ASSERT_GE(lines.size(), 3);
            EXPECT_EQ(lines[0], QStringLiteral("Some of the output exceeded its allocated space:"));
            EXPECT_EQ(lines[1], QString());
            for (int i = 2; i < lines.size(); ++i) {
                if (!lines[i].isEmpty()) {
                    EXPECT_TRUE(lines[i].startsWith(QStringLiteral("Section too big: Board 1 ("))) << lines[i].toStdString();
                }
            }
        }
    }
}

// The main window's File > Print, Print Preview and the direct print run
// through the program's own printer: Qt's PDF file output, as no print
// queue exists here.
TEST_F(CAppTest, TheMainWindowPrintsAndPreviews)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("deal.pbn"));
    ASSERT_TRUE(QFile::copy(TestDataPath(QStringLiteral("formats/big-deal.pbn")), file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    app.SetWindowed(true);
    app.SetArguments({file});
    ASSERT_TRUE(app.InitInstance());
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWindow());
    ASSERT_NE(frame, nullptr);
    const QString pdf = folder.filePath(QStringLiteral("deal.pdf"));
    struct Case {
        int id;
        bool noPrinter;
        const char* dialog;     // the class of the dialog shown, "" for none
        bool pdf;               // deal.pdf written beside the document
    };
    const Case cases[] = {
        {ID_FILE_PRINT, false, "QPrintDialog", false},
        {ID_FILE_PRINT_PREVIEW, false, "CPrintPreviewDialog", false},
        {ID_FILE_PRINT_DIRECT, false, "", true},
        {ID_FILE_PRINT, true, "", false},
        {ID_FILE_PRINT_PREVIEW, true, "", false},
        {ID_FILE_PRINT_DIRECT, true, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << (c.noPrinter ? " without a printer" : ""));
        QFile::remove(pdf);
        g_bNoPrinter = c.noPrinter;
        QStringList shown;
        const ScopedDialogHook hook([&](QDialog& dialog) {
            shown.append(dynamic_cast<CPrintPreviewDialog*>(&dialog)
                             ? QStringLiteral("CPrintPreviewDialog")
                             : QString::fromLatin1(dialog.metaObject()->className()));
            return int(QDialog::Rejected);
        });
        EXPECT_EQ(frame->Commands().Execute(c.id, ECommandSource::Menu), !c.noPrinter);
        g_bNoPrinter = false;
        EXPECT_EQ(shown, *c.dialog ? QStringList{QString::fromLatin1(c.dialog)} : QStringList());
        EXPECT_EQ(QFileInfo(pdf).isFile(), c.pdf);
        if (c.pdf) {
            EXPECT_EQ(PdfInfo(pdf).pages, 2);
        }
    }
    app.ExitInstance();
}

TEST(TextDialog, LineEndsOfEveryKindShowAsLines)
{
    struct Case {
        QString text;
        QString normalized;
        QStringList lines;
    };
    const Case cases[] = {
        {QStringLiteral("a\nb\rc\r\nd"), QStringLiteral("a\r\nb\r\nc\r\nd"), {"a", "b", "c", "d"}},
        {QStringLiteral("\nx"), QStringLiteral("\r\nx"), {"", "x"}},
        {QStringLiteral("a\r\n\r\nb\r"), QStringLiteral("a\r\n\r\nb\r\n"), {"a", "", "b", ""}},
        {QStringLiteral("plain"), QStringLiteral("plain"), {"plain"}},
    };
    for (const Case& c : cases) {
        CTextDialog dialog;
        dialog.m_strCaption = QStringLiteral("Listing");
        dialog.m_strText = c.text;
        dialog.m_bFixedPitch = true;
        dialog.InitDialog();
        EXPECT_EQ(dialog.m_strText, c.normalized);
        EXPECT_EQ(dialog.GetLines(), c.lines);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Listing"));
        EXPECT_TRUE(dialog.GetEdit()->isReadOnly());
        EXPECT_EQ(dialog.GetEdit()->font().pointSize(), 8);
        EXPECT_EQ(dialog.GetEdit()->textCursor().position(), dialog.GetEdit()->toPlainText().size());
    }
}

} // namespace
