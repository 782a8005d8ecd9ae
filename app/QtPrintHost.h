#pragma once
// The view's printer in the program: Qt's print dialog, its print preview and
// the selected QPrinter, painted through a QPainter page by page. Where no
// print queue exists the selected printer is Qt's PDF file output: the print
// dialog asks for the file, and a direct print (the shell's /p) writes the
// document's name with ".pdf" beside it. A PDF is written beside its target
// and renamed over it only when the whole job succeeded.

#include "platform/Exceptions.h"
#include "view/PrintHost.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtGui/QPainter>

#include <functional>
#include <memory>

class CQuorvelApp;
class CQuorvelView;
class QPrinter;
class QWidget;

// A print job that did not start, or that the printer could not finish.
class CPrintJobException : public CException
{
public:
    explicit CPrintJobException(QString message) : m_strMessage(std::move(message)) {}
    QString GetErrorMessage() const override { return m_strMessage; }

private:
    QString m_strMessage;
};

// One print preview run of the view: prepared and begun as a print is (no
// dialog, no printer setting saved), then each page laid out on demand. The
// view is in its printing state (printer colours, diagnostics recorded) only
// while a page is laid out, so that its window paints as usual meanwhile.
// Ending the run (at the latest when the object goes) reports the
// diagnostics of the pages laid out.
class CPrintPreviewRun
{
public:
    explicit CPrintPreviewRun(CQuorvelView& view) : m_view(view) {}
    ~CPrintPreviewRun();
    CPrintPreviewRun(const CPrintPreviewRun&) = delete;
    CPrintPreviewRun& operator=(const CPrintPreviewRun&) = delete;

    // Paginates; false when no printer device could be made.
    bool Begin();
    int GetPageCount() const { return m_info.m_nMaxPage; }
    // Lays out page `page` (1-based) into an output, as it prints.
    void LayOutPage(CQVDC& output, int page);
    void End();

private:
    CQuorvelView& m_view;
    CPrintInfo m_info;
    bool m_bBegun = false;
};

class CQtPrintHost : public CPrintHost
{
public:
    // The selected printer, made on first use by the printer host; null when
    // there is none.
    using PrinterSource = std::function<QPrinter*()>;

    CQtPrintHost(CQuorvelApp& app, PrinterSource printer);
    ~CQtPrintHost() override;

    // The window the print dialogs belong to; null: none.
    void SetParentWidget(QWidget* parent) { m_pParent = parent; }
    // Saves the selected printer's settings after a real print.
    void SetSettingsSaver(std::function<void()> save) { m_saveSettings = std::move(save); }
    // Whether a dialog can be shown now (someone at a screen); unset: yes.
    void SetDialogTest(std::function<bool()> canShow) { m_canShowDialogs = std::move(canShow); }
    // Whether the selected printer is there, answered without making its
    // device when it is not made yet; unset: the device is made to see.
    void SetPrinterPresence(std::function<bool()> present) { m_printerPresent = std::move(present); }
    // The next prints go to this printer instead of the selected one, and
    // save no settings (the shell's print-to).
    void UsePrinterForJob(std::unique_ptr<QPrinter> printer);

    bool HasPrinter() override;
    bool DoPrintDialog(CPrintInfo& info) override;
    bool CreatePrinterDC(CPrintInfo& info, int copies, bool collate) override;
    void SetPrinterColor(bool color) override;
    void SavePrinterSettings() override;
    int GetCommandLineCopies() override;
    bool GetCommandLineCollate() override;
    int GetLoopCopies(bool& collate) override;
    void StartDoc(const QString& title) override;
    void StartPage() override;
    void EndPage() override;
    void EndDoc() override;
    void AbortDoc() override;
    bool IsInteractive() override;
    void Beep() override;
    void ShowTextDialog(const QString& title, const QString& text) override;

    // File > Print Preview: the pages as a copy of the selected printer
    // prints them, each laid out by the view when it comes into sight; no
    // printer setting is saved and the selected printer is left as it was.
    // The diagnostics of the pages shown are shown when the preview closes;
    // its Print runs File > Print. False without a printer.
    bool ShowPrintPreview(CQuorvelView& view);

    // The printer the last job was painted on (null before any).
    QPrinter* GetJobPrinter() const { return m_pJobPrinter; }
    // The file a direct print writes to a PDF printer: the document's name
    // with ".pdf" in its folder.
    static QString DirectPdfPath(const QString& documentPath);

private:
    QPrinter* SelectedPrinter();
    // The device pages are laid out on, drawing through the painter.
    CQVDC* MakeDC(QPrinter& printer);
    // Ends the painter and settles the output file (renamed over its target
    // when kept, removed otherwise); false when the printer failed.
    bool FinishJob(bool keep, QString* error);

    CQuorvelApp& m_app;
    PrinterSource m_source;
    std::function<bool()> m_printerPresent;
    std::function<void()> m_saveSettings;
    std::function<bool()> m_canShowDialogs;
    QPointer<QWidget> m_pParent;
    std::unique_ptr<QPrinter> m_pJobOverride;

    QPrinter* m_pJobPrinter = nullptr;
    QPainter m_painter;
    std::unique_ptr<CQVDC> m_pDC;
    bool m_bFirstPage = true;
    // Layout's pixels to the printer's (1 when both have one resolution).
    double m_dScaleX = 1.0;
    double m_dScaleY = 1.0;
    // PDF output: the target the user asked for and the file written now.
    QString m_strTarget;
    QString m_strPartial;

    // While a preview runs, what the page runs report waits for its end.
    bool m_bPreviewing = false;
    bool m_bPendingBeep = false;
    QString m_strPendingTitle;
    QString m_strPendingText;
};
