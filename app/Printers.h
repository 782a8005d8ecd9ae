#pragma once
// Where printers come from: a printer source lists the printers by name,
// names the default one, makes a QPrinter for one and says which papers it
// has. The system's source lists the print queues (CUPS); a machine without
// a queue still has one printer, Qt's PDF file output, so printing and
// preview always work. Tests put in a source of PDF printers of their own.
// Also here: the paper codes of the document's %PaperSize, to and from
// QPageSize.

#include "document/PageLayoutCommands.h"
#include "document/PrinterHost.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QPageSize>

#include <memory>

class QPageLayout;
class QPagedPaintDevice;
class QPrinter;
class QSize;

// The name of the PDF file printer of a machine without print queues.
extern const QString kPdfPrinterName;

class CPrinterSource
{
public:
    CPrinterSource() = default;
    virtual ~CPrinterSource();
    CPrinterSource(const CPrinterSource&) = delete;
    CPrinterSource& operator=(const CPrinterSource&) = delete;

    // The printers there are now.
    virtual QStringList GetPrinterNames() = 0;
    // The default printer; empty when there is no printer.
    virtual QString GetDefaultPrinterName() = 0;
    // A new device for a printer of the list, with the printer's own
    // settings; null for a name that is not (or no longer) there.
    virtual std::unique_ptr<QPrinter> MakePrinter(const QString& name) = 0;
    // The papers the printer takes, for the user to choose from.
    virtual QList<QPageSize> GetPapers(const QString& name) = 0;
    // Whether the printer can take paper of this size.
    virtual bool HasPaper(const QString& name, const QPageSize& size) = 0;
};

// Printers that write PDF files through Qt: the printer of a machine without
// print queues, and the printers of tests. Each prints at 600 dpi on letter
// paper to the edge of the sheet until told otherwise.
class CPdfPrinterSource : public CPrinterSource
{
public:
    // The printers' names, the default the first; the papers they have
    // (none listed: every paper).
    explicit CPdfPrinterSource(QStringList names = {kPdfPrinterName}, QList<QPageSize> papers = {});

    QStringList GetPrinterNames() override { return m_names; }
    QString GetDefaultPrinterName() override { return m_names.value(0); }
    std::unique_ptr<QPrinter> MakePrinter(const QString& name) override;
    // The papers listed, or the common sizes when every paper is taken.
    QList<QPageSize> GetPapers(const QString& name) override;
    bool HasPaper(const QString& name, const QPageSize& size) override;

    // What a test changes while the program runs: printers come and go.
    void SetPrinterNames(const QStringList& names) { m_names = names; }

private:
    QStringList m_names;
    QList<QPageSize> m_papers;
};

// The print queues of the system, through QPrinterInfo; without any queue,
// the PDF file printer.
class CSystemPrinterSource : public CPrinterSource
{
public:
    QStringList GetPrinterNames() override;
    QString GetDefaultPrinterName() override;
    std::unique_ptr<QPrinter> MakePrinter(const QString& name) override;
    QList<QPageSize> GetPapers(const QString& name) override;
    bool HasPaper(const QString& name, const QPageSize& size) override;

private:
    bool HasQueues();
    CPdfPrinterSource m_pdf;
};

// The paper of a document (size code, width and length in tenths of a
// millimetre) as a page size: a width and length given say more than the
// code (a custom size); otherwise the size with that code. Invalid when the
// paper names no size (code 0 or unknown, without a width and length).
QPageSize PageSizeFromPaperInfo(const CPaperInfo& paper);
// A page size as the document's paper: its code with width and length 0;
// a size without a code is code 256 with its width and length.
CPaperInfo PaperInfoFromPageSize(const QPageSize& size);

// The printer's page metrics from a printer device: the paper and the
// printable area of its page layout, in pixels at its resolution. Without a
// device, the virtual printer of the paper and orientation. Returns whether
// anything changed.
bool UpdatePrinterMetrics(CPrinterMetrics& metrics, const QPagedPaintDevice* device, const CPaperInfo& paper,
                          bool landscape);
// The same from a page layout and the resolution. A layout without paper
// reports none: the paper is then the printable size given, in pixels.
bool UpdatePrinterMetrics(CPrinterMetrics& metrics, const QPageLayout& page, const QSize& printable,
                          int resolutionX, int resolutionY);
