// Printing through Qt's printer, offscreen: the print dialog and the preview
// are driven as objects through the modal dialog runner's hook, the printer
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
#include <QtGui/QImage>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrintPreviewDialog>
#include <QtPrintSupport/QPrintPreviewWidget>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <gtest/gtest.h>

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

// The first page a preview shows: the first run of pure white at its left
// edge (the background is grey; the margin holds no ink), as wide as the
// white of that row.
QRect FirstPage(const QImage& image)
{
    auto white = [&](int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF; };
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!white(x, y))
                continue;
            int right = x;
            while (right + 1 < image.width() && white(right + 1, y))
                ++right;
            int bottom = y;
            while (bottom + 1 < image.height() && white(x + 1, bottom + 1))
                ++bottom;
            return QRect(QPoint(x, y), QPoint(right, bottom));
        }
    }
    return QRect();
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

// Works a print dialog as a user would: printer "Print to File (PDF)", the
// file, optionally a page range; then OK or Cancel.
int AnswerPrintDialog(QDialog& dialog, const QString& file, int from, int to, bool ok, int* seen = nullptr)
{
    auto* print = qobject_cast<QPrintDialog*>(&dialog);
    if (!print)
        return QDialog::Rejected;
    if (seen)
        ++*seen;
    // The dialog fills its printer list when it is shown.
    print->show();
    QApplication::processEvents();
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
        auto* print = qobject_cast<QPrintDialog*>(&dialog);
        if (!print)
            return int(QDialog::Rejected);
        print->show();
        QApplication::processEvents();
        proposed = print->findChild<QLineEdit*>(QStringLiteral("filename"))->text();
        print->reject();
        return print->result();
    });
    EXPECT_FALSE(view.OnFilePrint(false));
    EXPECT_EQ(proposed, dir.filePath(QStringLiteral("Hazlemere_Trophy.pdf")));
}

TEST_F(Printing, ADirectPrintTakesTheCommandLineCopiesAndWritesBesideTheDocument)
{
    Open(QStringLiteral("formats/big-deal.pbn"));
    struct Case {
        int copies;
        bool collate;
        int gotCopies;
        bool gotCollate;
    };
    const Case cases[] = {
        {3, true, 3, true},
        {3, false, 3, false},
        // One copy: the printer keeps its own settings.
        {1, true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.copies << " copies, collate " << c.collate);
        printer->setCopyCount(1);
        printer->setCollateCopies(false);
        app.m_nCopies = c.copies;
        app.m_dwAppFlags = c.collate ? std::uint32_t(AF_COLLATE) : 0u;
        const QString pdf = dir.filePath(QStringLiteral("big-deal.pdf"));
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
        EXPECT_EQ(PdfInfo(pdf).pages, PageCount());
        EXPECT_EQ(printer->outputFileName(), pdf);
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

TEST_F(Printing, ThePreviewShowsThePagesAsTheyPrint)
{
    Open(QStringLiteral("pbn-real/Hazlemere_Trophy.pbn"));
    const int count = PageCount();
    const QPageLayout layoutBefore = printer->pageLayout();
    const QString fileBefore = printer->outputFileName();
    QImage grab;
    int pages = -1;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(&dialog);
        if (!preview)
            return int(QDialog::Rejected);
        auto* widget = preview->findChild<QPrintPreviewWidget*>();
        if (!widget)
            return int(QDialog::Rejected);
        preview->resize(900, 1200);
        preview->show();
        QApplication::processEvents();
        widget->setViewMode(QPrintPreviewWidget::SinglePageView);
        widget->fitInView();
        QApplication::processEvents();
        pages = widget->pageCount();
        grab = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        preview->reject();
        return preview->result();
    });
    ASSERT_TRUE(printHost->ShowPrintPreview(view));
    EXPECT_EQ(pages, count);
    // The selected printer and its settings are as they were.
    EXPECT_EQ(settingsSaved, 0);
    EXPECT_TRUE(printer->pageLayout().isEquivalentTo(layoutBefore));
    EXPECT_EQ(printer->outputFileName(), fileBefore);

    // The first page as the preview shows it: the board at its top has ink.
    const QRect page = FirstPage(grab);
    ASSERT_GT(page.width(), 300);
    EXPECT_NEAR(double(page.height()) / page.width(), 11.0 / 8.5, 0.02);
    EXPECT_GT(InkIn(grab, QRect(page.left(), page.top(), page.width(), page.height() / 4)), 200);

    // The same page printed, rendered at the preview's scale: ink within a
    // pixel of ink, both ways.
    const QString out = dir.filePath(QStringLiteral("first.pdf"));
    {
        const ScopedDialogHook print([&](QDialog& dialog) { return AnswerPrintDialog(dialog, out, 1, 1, true); });
        ASSERT_TRUE(view.OnFilePrint(false));
    }
    const QImage printed = RenderPdfPage(out, 1, page.width() / 8.5, dir.path())
                               .scaled(page.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_RGB32);
    const QImage shown = grab.copy(page);
    EXPECT_GE(InkAgreement(shown, printed), 0.99);
    EXPECT_GE(InkAgreement(printed, shown), 0.99);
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
        {ID_FILE_PRINT_PREVIEW, false, "QPrintPreviewDialog", false},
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
            shown.append(QString::fromLatin1(dialog.metaObject()->className()));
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
