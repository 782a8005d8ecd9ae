#include "app/QtPrintHost.h"

#include "app/AppPrinterHost.h"
#include "app/PrintPreviewDialog.h"
#include "widgets/DialogRunner.h"
#include "app/QuorvelApp.h"
#include "app/dialogs/TextDialog.h"
#include "document/AppServices.h"
#include "document/PageLayoutCommands.h"
#include "document/PrinterHost.h"
#include "document/QuorvelDoc.h"
#include "platform/Format.h"
#include "platform/Reporter.h"
#include "view/FontFace.h"
#include "view/QVDC.h"
#include "view/QuorvelView.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryFile>
#include <QtCore/QHash>
#include <QtGui/QFont>
#include <QtGui/QGlyphRun>
#include <QtGui/QPageLayout>
#include <QtGui/QRawFont>
#include <QtGui/QPageSize>
#include <QtGui/QTransform>
#include <QtPrintSupport/QPrintDialog>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>

#include <cerrno>
#include <exception>
#include <cstdio>
#include <sys/stat.h>
#include <utility>

namespace {

// The printer's name as a message names it.
QString PrinterLabel(const QPrinter& printer)
{
    if (printer.outputFormat() == QPrinter::PdfFormat)
        return QStringLiteral("PDF file output");
    return printer.printerName().isEmpty() ? QStringLiteral("printer") : printer.printerName();
}

// Draws glyph runs through a painter in the raw font Font() gives a face;
// the run and its lists are reused from one call to the next.
class CRawFontPainterBackend : public CPainterBackend
{
public:
    CRawFontPainterBackend(QPainter& painter, int dpiX, int dpiY) : CPainterBackend(painter, dpiX, dpiY), m_painter(painter) {}

    void DrawGlyphs(CFontFace& face, int source, const std::vector<std::uint32_t>& glyphs,
                    const std::vector<CPoint>& positions, std::uint32_t color, QStringView /*text*/) override
    {
        if (glyphs.empty())
            return;
        m_indexes.resize(static_cast<qsizetype>(glyphs.size()));
        m_points.resize(static_cast<qsizetype>(positions.size()));
        for (std::size_t i = 0; i < glyphs.size(); ++i)
            m_indexes[static_cast<qsizetype>(i)] = glyphs[i];
        for (std::size_t i = 0; i < positions.size(); ++i)
            m_points[static_cast<qsizetype>(i)] = QPointF(positions[i].x, positions[i].y);
        const QRawFont& raw = Font(face, source);
        if (m_run.rawFont() != raw)
            m_run.setRawFont(raw);
        m_run.setGlyphIndexes(m_indexes);
        m_run.setPositions(m_points);
        const QColor qcolor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
        if (m_painter.pen().style() != Qt::SolidLine || m_painter.pen().color() != qcolor || m_painter.pen().widthF() != 1.0)
            m_painter.setPen(qcolor);
        const bool antialias = !face.GetLogFont().m_bNoAntialias;
        if (m_painter.testRenderHint(QPainter::TextAntialiasing) != antialias)
            m_painter.setRenderHint(QPainter::TextAntialiasing, antialias);
        m_painter.drawGlyphRun(QPointF(0, 0), m_run);
    }

protected:
    virtual const QRawFont& Font(CFontFace& face, int source) = 0;

private:
    QPainter& m_painter;
    QGlyphRun m_run;
    QList<quint32> m_indexes;
    QList<QPointF> m_points;
};

// Draws on a printer. Qt's PDF output (which a print queue is sent as well)
// writes glyphs of a font loaded from a bare file as outlines: no text to
// search or copy, and a large file. So each face is drawn through the font
// database's copy of the same file, which Qt embeds and subsets as a font;
// a face the database holds only as another file is drawn from its own.
class CPrinterPainterBackend : public CRawFontPainterBackend
{
public:
    using CRawFontPainterBackend::CRawFontPainterBackend;

protected:
    const QRawFont& Font(CFontFace& face, int source) override
    {
        const QRawFont& raw = face.GetRawFont(source);
        const QString key = raw.familyName() + u'|' + raw.styleName() + u'|' + QString::number(raw.pixelSize());
        auto found = m_fonts.find(key);
        if (found == m_fonts.end()) {
            QFont font(raw.familyName());
            font.setStyleName(raw.styleName());
            font.setPixelSize(std::max(1, qRound(raw.pixelSize())));
            font.setKerning(false);
            font.setHintingPreference(QFont::PreferNoHinting);
            const QRawFont database = QRawFont::fromFont(font);
            // The same file: the same header (its checksum and dates) and
            // the same glyph count, so the glyph numbers mean the same.
            const QByteArray head = raw.fontTable("head");
            const bool same = database.isValid() && !head.isEmpty() && database.fontTable("head") == head
                && database.fontTable("maxp") == raw.fontTable("maxp")
                && qFuzzyCompare(database.pixelSize(), raw.pixelSize());
            found = m_fonts.insert(key, same ? database : raw);
        }
        return found.value();
    }

private:
    QHash<QString, QRawFont> m_fonts;
};

// The fonts a preview draws its pages in. A face's own raw font holds a copy
// of its font file for each size; here each file is read once and its bytes
// serve every size, drawn exactly as the face's own would draw them.
class CPreviewFonts
{
public:
    const QRawFont& Get(CFontFace& face, int source)
    {
        const QString& path = face.GetSourceFile(source)->GetPath();
        const std::pair<QString, int> key(path, std::max(face.GetEm(), 1));
        auto found = m_fonts.find(key);
        if (found == m_fonts.end()) {
            auto file = m_files.find(path);
            if (file == m_files.end())
                file = m_files.insert(path, ReadFontFile(path));
            QRawFont raw;
            if (!file->isEmpty())
                raw.loadFromData(*file, key.second, QFont::PreferNoHinting);
            // A file that cannot be read now is drawn as the face draws it.
            found = m_fonts.insert(key, raw.isValid() ? raw : face.GetRawFont(source));
        }
        return found.value();
    }

private:
    // The whole file in as many bytes as it has (reading to the end leaves
    // room to grow); empty when it cannot be read.
    static QByteArray ReadFontFile(const QString& path)
    {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return QByteArray();
        QByteArray bytes(qsizetype(in.size()), Qt::Uninitialized);
        if (in.read(bytes.data(), bytes.size()) != bytes.size())
            return QByteArray();
        return bytes;
    }

    QHash<QString, QByteArray> m_files;
    QHash<std::pair<QString, int>, QRawFont> m_fonts;
};

class CPreviewPainterBackend : public CRawFontPainterBackend
{
public:
    CPreviewPainterBackend(QPainter& painter, int dpiX, int dpiY, CPreviewFonts& fonts)
        : CRawFontPainterBackend(painter, dpiX, dpiY), m_fonts(fonts)
    {
    }

protected:
    const QRawFont& Font(CFontFace& face, int source) override { return m_fonts.Get(face, source); }

private:
    CPreviewFonts& m_fonts;
};

// Read, write for everyone, less the process's file-creation mask.
QFile::Permissions NewFilePermissions()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    QFile::Permissions permissions;
    const std::pair<mode_t, QFile::Permission> bits[] = {
        {S_IRUSR, QFile::ReadOwner}, {S_IWUSR, QFile::WriteOwner}, {S_IRGRP, QFile::ReadGroup},
        {S_IWGRP, QFile::WriteGroup}, {S_IROTH, QFile::ReadOther}, {S_IWOTH, QFile::WriteOther},
    };
    for (const auto& [bit, permission] : bits) {
        if (!(mask & bit))
            permissions |= permission;
    }
    // Qt reads the owner's bits as the user's.
    if (permissions & QFile::ReadOwner)
        permissions |= QFile::ReadUser;
    if (permissions & QFile::WriteOwner)
        permissions |= QFile::WriteUser;
    return permissions;
}

// A wait cursor over the program while the preview lays out its pages.
class CPreviewWaitCursor
{
public:
    CPreviewWaitCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_bSet = true;
        }
    }
    ~CPreviewWaitCursor()
    {
        if (m_bSet)
            QApplication::restoreOverrideCursor();
    }
    CPreviewWaitCursor(const CPreviewWaitCursor&) = delete;
    CPreviewWaitCursor& operator=(const CPreviewWaitCursor&) = delete;

private:
    bool m_bSet = false;
};

} // namespace

// ---- A print preview run ------------------------------------------------------------

CPrintPreviewRun::~CPrintPreviewRun()
{
    End();
}

bool CPrintPreviewRun::Begin()
{
    m_info.m_bPreview = true;
    if (!m_view.OnPreparePrinting(m_info) || !m_info.m_pDC)
        return false;
    m_view.OnBeginPrinting(*m_info.m_pDC, m_info);
    m_bBegun = true;
    m_view.m_pPrintInfo = nullptr;
    m_view.m_nOutputMode = CQuorvelView::OUTPUT_SCREEN;
    return true;
}

void CPrintPreviewRun::LayOutPage(CQVDC& output, int page)
{
    if (!m_bBegun)
        return;
    // The printing state lasts as long as the page, however its layout ends.
    struct CPrintingState
    {
        CQuorvelView& view;
        ~CPrintingState()
        {
            view.m_pPrintInfo = nullptr;
            view.m_nOutputMode = CQuorvelView::OUTPUT_SCREEN;
        }
    };
    m_info.m_nCurPage = page;
    m_view.m_pPrintInfo = &m_info;
    m_view.m_nOutputMode = CQuorvelView::OUTPUT_PRINTER;
    const CPrintingState state{m_view};
    m_view.PrintPage(output, m_info);
}

void CPrintPreviewRun::End()
{
    if (!m_bBegun)
        return;
    m_bBegun = false;
    m_view.OnEndPrinting(*m_info.m_pDC, m_info);
}

// ---- The print host --------------------------------------------------------------------

CQtPrintHost::CQtPrintHost(CQuorvelApp& app, PrinterSource printer) : m_app(app), m_source(std::move(printer)) {}

CQtPrintHost::~CQtPrintHost()
{
    // A job the view never ended is dropped.
    if (m_painter.isActive())
        FinishJob(false, nullptr);
}

void CQtPrintHost::UsePrinterForJob(std::unique_ptr<QPrinter> printer)
{
    m_pJobOverride = std::move(printer);
}

QPrinter* CQtPrintHost::SelectedPrinter()
{
    if (m_pJobOverride)
        return m_pJobOverride.get();
    if (g_bNoPrinter || !m_source)
        return nullptr;
    return m_source();
}

bool CQtPrintHost::HasPrinter()
{
    if (!m_pJobOverride && m_printerPresent)
        return !g_bNoPrinter && m_printerPresent();
    return SelectedPrinter() != nullptr;
}

CQVDC* CQtPrintHost::MakeDC(QPrinter& printer)
{
    m_pJobPrinter = &printer;
    // Layout measures in the printer host's pixels; the painter scales them
    // to the printer's own resolution when the two differ.
    const CPrinterMetrics metrics = CPrinterHost::Current().GetPrinterMetrics();
    const int dpiX = metrics.dpiX > 0 ? metrics.dpiX : printer.resolution();
    const int dpiY = metrics.dpiY > 0 ? metrics.dpiY : printer.resolution();
    m_dScaleX = double(printer.resolution()) / dpiX;
    m_dScaleY = double(printer.resolution()) / dpiY;
    m_pDC = std::make_unique<CQVDC>(std::make_unique<CPrinterPainterBackend>(m_painter, dpiX, dpiY));
    return m_pDC.get();
}

bool CQtPrintHost::DoPrintDialog(CPrintInfo& info)
{
    QPrinter* printer = SelectedPrinter();
    if (!printer)
        return false;
    // Printing to a file proposes the document's name with ".pdf" in the
    // document's folder: Qt's dialog would propose the printer's name in the
    // home folder. A print queue keeps its own output; the dialog's file box
    // still gets the proposal for when the user picks the file instead.
    const QString proposed = DirectPdfPath(g_pDoc ? g_pDoc->GetPathName() : QString());
    if (printer->outputFormat() == QPrinter::PdfFormat)
        printer->setOutputFileName(proposed);
    QPrintDialog dialog(printer, m_pParent);
    if (auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename")))
        file->setText(proposed);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
                      | QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(info.m_nMinPage, info.m_nMaxPage);
    dialog.setPrintRange(QAbstractPrintDialog::AllPages);
    if (RunModalDialog(dialog) != QDialog::Accepted)
        return false;
    info.m_nFromPage = info.m_nMinPage;
    info.m_nToPage = info.m_nMaxPage;
    if (dialog.printRange() == QAbstractPrintDialog::PageRange && printer->fromPage() > 0) {
        info.m_nFromPage = std::max(printer->fromPage(), info.m_nMinPage);
        info.m_nToPage = std::min(std::max(printer->toPage(), printer->fromPage()), info.m_nMaxPage);
    }
    info.m_pDC = MakeDC(*printer);
    return true;
}

bool CQtPrintHost::CreatePrinterDC(CPrintInfo& info, int copies, bool collate)
{
    QPrinter* printer = m_bPreviewing ? m_pJobPrinter : SelectedPrinter();
    if (!printer) {
        if (info.m_bDirect)
            m_app.AppMessageBox(QStringLiteral("There is no printer to print on."), MB_ICONERROR);
        return false;
    }
    if (copies > 0) {
        printer->setCopyCount(copies);
        printer->setCollateCopies(collate);
    }
    // Without a print queue a direct print writes the document beside its
    // file; nobody is asked where.
    if (info.m_bDirect && printer->outputFormat() == QPrinter::PdfFormat) {
        printer->setOutputFileName(DirectPdfPath(g_pDoc ? g_pDoc->GetPathName() : QString()));
        printer->setOutputFormat(QPrinter::PdfFormat);
    }
    info.m_pDC = MakeDC(*printer);
    return true;
}

QString CQtPrintHost::DirectPdfPath(const QString& documentPath)
{
    if (documentPath.isEmpty())
        return QDir::current().absoluteFilePath(QStringLiteral("Untitled.pdf"));
    const QFileInfo file(documentPath);
    const QString base = file.completeBaseName().isEmpty() ? file.fileName() : file.completeBaseName();
    return file.absoluteDir().absoluteFilePath(base + QStringLiteral(".pdf"));
}

void CQtPrintHost::SetPrinterColor(bool color)
{
    // The program's printer keeps the switch for the devices it makes.
    if (CAppPrinterHost* selected = CAppPrinterHost::Current(); selected && !m_bPreviewing && !m_pJobOverride)
        selected->SetPrinterColor(color);
    if (QPrinter* printer = m_bPreviewing ? m_pJobPrinter : SelectedPrinter())
        printer->setColorMode(color ? QPrinter::Color : QPrinter::GrayScale);
}

void CQtPrintHost::SavePrinterSettings()
{
    // A print-to printer is this job's alone.
    if (!m_pJobOverride && m_saveSettings)
        m_saveSettings();
}

int CQtPrintHost::GetCommandLineCopies()
{
    return m_app.m_nCopies;
}

bool CQtPrintHost::GetCommandLineCollate()
{
    return (m_app.m_dwAppFlags & AF_COLLATE) != 0;
}

int CQtPrintHost::GetLoopCopies(bool& collate)
{
    collate = false;
    // A print queue makes the copies itself; Qt's PDF output writes one.
    if (!m_pJobPrinter || m_pJobPrinter->supportsMultipleCopies())
        return 1;
    collate = m_pJobPrinter->collateCopies();
    return std::max(m_pJobPrinter->copyCount(), 1);
}

void CQtPrintHost::StartDoc(const QString& title)
{
    if (!m_pJobPrinter || !m_pDC)
        throw CPrintJobException(QStringLiteral("There is no printer to print on."));
    QPrinter& printer = *m_pJobPrinter;
    printer.setDocName(title);
    printer.setCreator(CAppServices::Current().GetVersionTitle());
    m_strTarget.clear();
    m_strPartial.clear();
    // A PDF goes to a file beside its target first, so that a failed job
    // leaves the target as it was.
    if (!m_bPreviewing && printer.outputFormat() == QPrinter::PdfFormat) {
        m_strTarget = printer.outputFileName();
        if (m_strTarget.isEmpty())
            throw CPrintJobException(QStringLiteral("No file was chosen to print to."));
        const QFileInfo target(m_strTarget);
        QTemporaryFile partial(target.absoluteDir().absoluteFilePath(QStringLiteral(".") + target.fileName()
                                                                     + QStringLiteral(".XXXXXX")));
        partial.setAutoRemove(false);
        if (!partial.open()) {
            const QString wanted = m_strTarget;
            m_strTarget.clear();
            throw CPrintJobException(FormatString(u"Cannot write %s: %s", wanted, partial.errorString()));
        }
        m_strPartial = partial.fileName();
        partial.close();
        // The file gets the permissions a new file gets (or the old one's),
        // not the temporary file's private ones.
        QFile::setPermissions(m_strPartial, QFileInfo::exists(m_strTarget) ? QFile::permissions(m_strTarget)
                                                                          : NewFilePermissions());
        printer.setOutputFileName(m_strPartial);
        printer.setOutputFormat(QPrinter::PdfFormat);
    }
    if (!m_painter.begin(&printer)) {
        const QString message = m_strTarget.isEmpty()
            ? FormatString(u"The %s could not start printing %s.", PrinterLabel(printer),
                           title.isEmpty() ? QStringLiteral("the document") : title)
            : FormatString(u"Cannot write %s.", m_strTarget);
        FinishJob(false, nullptr);
        throw CPrintJobException(message);
    }
    m_bFirstPage = true;
}

void CQtPrintHost::StartPage()
{
    QPrinter& printer = *m_pJobPrinter;
    if (!m_bFirstPage && !printer.newPage())
        throw CPrintJobException(FormatString(u"The %s could not start a new page.", PrinterLabel(printer)));
    m_bFirstPage = false;
    m_painter.setWorldTransform(QTransform::fromScale(m_dScaleX, m_dScaleY));
}

void CQtPrintHost::EndPage()
{
    if (m_pJobPrinter->printerState() == QPrinter::Error)
        throw CPrintJobException(FormatString(u"The %s reported an error.", PrinterLabel(*m_pJobPrinter)));
}

bool CQtPrintHost::FinishJob(bool keep, QString* error)
{
    bool ok = true;
    if (m_painter.isActive()) {
        if (!keep && m_pJobPrinter && m_pJobPrinter->outputFormat() == QPrinter::NativeFormat)
            m_pJobPrinter->abort();
        ok = m_painter.end();
    }
    if (m_pJobPrinter && m_pJobPrinter->printerState() == QPrinter::Error)
        ok = false;
    if (!ok && error && m_pJobPrinter)
        *error = FormatString(u"The %s could not finish printing.", PrinterLabel(*m_pJobPrinter));
    if (!m_strPartial.isEmpty()) {
        const QByteArray partial = QFile::encodeName(m_strPartial);
        const QByteArray target = QFile::encodeName(m_strTarget);
        if (ok && keep) {
            // rename(2) replaces the target at once, or leaves it as it was.
            if (std::rename(partial.constData(), target.constData()) != 0) {
                const int err = errno;
                ok = false;
                if (error)
                    *error = FormatString(u"Cannot write %s: %s", m_strTarget, GetSystemErrorText(err));
            }
        }
        if (!ok || !keep)
            QFile::remove(m_strPartial);
        if (m_pJobPrinter) {
            m_pJobPrinter->setOutputFileName(m_strTarget);
            m_pJobPrinter->setOutputFormat(QPrinter::PdfFormat);
        }
        m_strPartial.clear();
    }
    m_strTarget.clear();
    return ok;
}

void CQtPrintHost::EndDoc()
{
    QString error;
    if (!FinishJob(true, &error))
        throw CPrintJobException(error);
}

void CQtPrintHost::AbortDoc()
{
    FinishJob(false, nullptr);
}

bool CQtPrintHost::IsInteractive()
{
    if (m_app.m_dwAppFlags & AF_NO_UI)
        return false;
    return !m_canShowDialogs || m_canShowDialogs();
}

void CQtPrintHost::Beep()
{
    if (m_bPreviewing) {
        m_bPendingBeep = true;
        return;
    }
    QApplication::beep();
}

void CQtPrintHost::ShowTextDialog(const QString& title, const QString& text)
{
    if (m_bPreviewing) {
        // The preview paints its pages again when its printer changes: the
        // last run's report is the one shown.
        m_strPendingTitle = title;
        m_strPendingText = text;
        return;
    }
    RunTextDialog(m_pParent, title, text);
}

bool CQtPrintHost::ShowPrintPreview(CQuorvelView& view)
{
    QPrinter* selected = SelectedPrinter();
    if (!selected)
        return false;
    // The preview's own printer: what the run sets on it (colour, copies)
    // stays there.
    QPrinter printer(QPrinter::HighResolution);
    if (selected->outputFormat() == QPrinter::NativeFormat)
        printer.setPrinterName(selected->printerName());
    else
        printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setResolution(selected->resolution());
    printer.setFullPage(selected->fullPage());
    printer.setPageLayout(selected->pageLayout());
    printer.setColorMode(selected->colorMode());

    m_bPreviewing = true;
    m_pJobPrinter = &printer;
    m_bPendingBeep = false;
    m_strPendingTitle.clear();
    m_strPendingText.clear();
    struct CPreviewEnd
    {
        CQtPrintHost& host;
        ~CPreviewEnd()
        {
            host.m_bPreviewing = false;
            host.m_pJobPrinter = nullptr;
            host.m_pDC.reset();
        }
    };
    bool print = false;
    std::exception_ptr failure;
    {
        const CPreviewEnd end{*this};
        CPrintPreviewRun run(view);
        {
            // Only the pagination is waited for; the pages are laid out as
            // they come into sight.
            const CPreviewWaitCursor wait;
            if (!run.Begin())
                return false;
        }
        // The pages as the printer draws them: the paper in layout's pixels,
        // its origin at the printable area unless the printer prints the
        // whole sheet.
        const CPrinterMetrics metrics = CPrinterHost::Current().GetPrinterMetrics();
        const int dpiX = metrics.dpiX > 0 ? metrics.dpiX : printer.resolution();
        const int dpiY = metrics.dpiY > 0 ? metrics.dpiY : printer.resolution();
        const QSize paper(std::max(metrics.physWidth, 1), std::max(metrics.physHeight, 1));
        const QPoint origin = printer.fullPage() ? QPoint() : QPoint(metrics.physOffsetX, metrics.physOffsetY);
        const bool gray = printer.colorMode() == QPrinter::GrayScale;
        CPreviewFonts fonts;
        // A page in colour is drawn in the 16 bits of colour a screen shows
        // (half the memory of 32, and few enough colours for the preview to
        // keep the page in a byte a pixel); one in grey in 32, for its grey.
        const auto render = [&](int page, const QSize& size, const QRect& part) {
            QImage image(part.size(), gray ? QImage::Format_RGB32 : QImage::Format_RGB16);
            image.fill(Qt::white);
            if (failure)
                return image;
            QPainter painter(&image);
            painter.translate(-part.topLeft());
            painter.scale(double(size.width()) / paper.width(), double(size.height()) / paper.height());
            painter.translate(origin);
            CQVDC dc(std::make_unique<CPreviewPainterBackend>(painter, dpiX, dpiY, fonts));
            try {
                run.LayOutPage(dc, page);
            } catch (...) {
                // Reported once the preview has closed: a paint cannot ask.
                failure = std::current_exception();
            }
            painter.end();
            return gray ? image.convertToFormat(QImage::Format_Grayscale8) : image;
        };
        CPrintPreviewDialog dialog(run.GetPageCount(), QSizeF(double(paper.width()) / dpiX, double(paper.height()) / dpiY),
                                   render, m_pParent);
        RunModalDialog(dialog);
        print = dialog.IsPrintRequested() && !failure;
        run.End();
    }
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            ReportException(e);
        }
    } else if (print) {
        // Print runs as from the menu; its own run reports what the layout
        // met.
        m_bPendingBeep = false;
        m_strPendingText.clear();
        view.OnFilePrint(false);
    } else if (!m_strPendingText.isEmpty()) {
        if (m_bPendingBeep)
            QApplication::beep();
        RunTextDialog(m_pParent, m_strPendingTitle, m_strPendingText);
    }
    m_bPendingBeep = false;
    m_strPendingText.clear();
    return true;
}
