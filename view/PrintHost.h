#pragma once
// What printing needs from the program around the view: the printer with
// its dialog and device, the copies the command line asked for, the warning
// sound, the text window that shows the printing diagnostics and the report
// of a failure. The view owns one; the app gives it the real printer. The
// base class is the host of a view without a user interface (batch runs,
// tests): there is no printer and no dialog, so only Save As PDF runs, and
// it measures on the virtual printer of the printer host.

#include <QtCore/QString>

#include <exception>
#include <memory>

class CPDFDoc;
class CQVDC;

// One print run: the page range, the page being printed and whether to go on.
struct CPrintInfo
{
    // Preview (or the preparation of a PDF export): no dialog is shown and
    // the printer settings are not saved.
    bool m_bPreview = false;
    // Printed without asking (a shell print): the selected printer's device.
    bool m_bDirect = false;
    bool m_bContinuePrinting = true;
    int m_nMinPage = 1;
    int m_nMaxPage = 0xFFFF;
    // The range the user chose (the dialog starts with the whole document).
    int m_nFromPage = 1;
    int m_nToPage = 0xFFFF;
    int m_nCurPage = 1;
    int m_nNumPreviewPages = 0;
    QString m_strPageDesc;
    // The device pages are printed on; not owned (the host or the caller
    // keeps it for the run).
    CQVDC* m_pDC = nullptr;
};

class CPrintHost
{
public:
    CPrintHost() = default;
    virtual ~CPrintHost();
    CPrintHost(const CPrintHost&) = delete;
    CPrintHost& operator=(const CPrintHost&) = delete;

    // Whether a printer device can be made (print and preview need one).
    virtual bool HasPrinter() { return false; }
    // The print dialog: true on OK, with the chosen range and a device in info.
    virtual bool DoPrintDialog(CPrintInfo& /*info*/) { return false; }
    // The selected printer's device without asking, with the copies and
    // collation given (copies 0: the printer's own setting). False when
    // there is no printer.
    virtual bool CreatePrinterDC(CPrintInfo& /*info*/, int /*copies*/, bool /*collate*/) { return false; }
    // The printer's colour switch and the saving of its settings.
    virtual void SetPrinterColor(bool /*color*/) {}
    virtual void SavePrinterSettings() {}
    // Copies and collation of the command line (/copies, /collate); 0 when
    // none were asked for.
    virtual int GetCommandLineCopies() { return 0; }
    virtual bool GetCommandLineCollate() { return false; }
    // The copies the print loop makes by printing the pages again, and
    // whether each copy is whole before the next (collated): the copies
    // asked for where the device does not make them itself, else 1.
    virtual int GetLoopCopies(bool& collate)
    {
        collate = false;
        return 1;
    }
    // The pages of a real printer: a document is started, each page
    // started and ended, and the document ended.
    virtual void StartDoc(const QString& /*title*/) {}
    virtual void StartPage() {}
    virtual void EndPage() {}
    virtual void EndDoc() {}
    // Ends a document whose run failed: what the printer can still drop is
    // dropped (the base host ends it as usual).
    virtual void AbortDoc() { EndDoc(); }
    // Whether someone sits at a screen. Without one the diagnostics are a
    // warning through the reporter instead of a text window.
    virtual bool IsInteractive() { return false; }
    virtual void Beep() {}
    virtual void ShowTextDialog(const QString& /*title*/, const QString& /*text*/) {}
    // Reports a failure of printing or exporting, once.
    virtual void ReportException(const std::exception& e);
    // The PDF document an export writes into.
    virtual std::unique_ptr<CPDFDoc> NewPdfDoc();
};
