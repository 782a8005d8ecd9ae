// Printing and Save As PDF: the print protocol on the view (prepare, begin,
// each page, end), the print loop over the chosen pages, the PDF export that
// runs the same protocol against a PDF document, the diagnostics shown after
// a run, and the Debug menu's PDF font toggles.

#include "view/QuorvelView.h"
#include "view/ViewBorrow.h"

#include "document/AppServices.h"
#include "document/CmdUI.h"
#include "document/PageLayoutCommands.h"
#include "document/PrinterHost.h"
#include "document/QuorvelDoc.h"
#include "model/PBNGame.h"
#include "model/PlayState.h"
#include "platform/Exceptions.h"
#include "platform/Profile.h"
#include "platform/Reporter.h"
#include "pdf/PDFDoc.h"
#include "view/DrawText.h"
#include "view/QVDC.h"

#include <QtCore/QFileInfo>

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

const QString kSettings = QStringLiteral("Settings");

// The Debug menu's PDF font toggles: command, view flag, setting.
struct CPdfToggle
{
    int m_nID;
    std::uint32_t m_nFlag;
    const char* m_pszSetting;
};

constexpr CPdfToggle kPdfToggles[] = {
    {CQuorvelView::ID_DEBUG_NO_PDF_EMBED, VF_NO_PDF_EMBED, "NoPdfEmbed"},
    {CQuorvelView::ID_DEBUG_NO_PDF_SUBSET, VF_NO_PDF_SUBSET, "NoPdfSubset"},
    {CQuorvelView::ID_DEBUG_NO_PDF_SUBSTITUTE, VF_NO_PDF_SUBSTITUTE, "NoPdfSubstitute"},
    {CQuorvelView::ID_DEBUG_EMBED_OPENTYPE_AS_TRUETYPE, VF_EMBED_OPENTYPE, "EmbedOpenTypeAsTrueType"},
};

const CPdfToggle* FindPdfToggle(int id)
{
    for (const CPdfToggle& toggle : kPdfToggles) {
        if (toggle.m_nID == id)
            return &toggle;
    }
    return nullptr;
}



} // namespace

// ---- The print host ----------------------------------------------------------------

CPrintHost::~CPrintHost() = default;

void CPrintHost::ReportException(const std::exception& e)
{
    // The user has been told already.
    if (dynamic_cast<const CUserException*>(&e))
        return;
    QString text = ExceptionText(e);
    if (text.isEmpty())
        text = QString::fromLocal8Bit(e.what());
    if (text.isEmpty())
        text = QStringLiteral("An unknown error occurred.");
    CReporter::Current().MessageBox(text, MB_OK | MB_ICONERROR);
}

std::unique_ptr<CPDFDoc> CPrintHost::NewPdfDoc()
{
    return std::make_unique<CPDFDoc>();
}

void CQuorvelView::SetPrintHost(std::unique_ptr<CPrintHost> host)
{
    m_pPrintHost = host ? std::move(host) : std::make_unique<CPrintHost>();
}

// ---- The print protocol ------------------------------------------------------------

bool CQuorvelView::OnPreparePrinting(CPrintInfo& info)
{
    CPrintHost& host = *m_pPrintHost;
    host.SetPrinterColor(m_bColor[OUTPUT_PRINTER]);
    int pages = 0;
    {
        const CWaitCursor wait(*m_pWindow);
        Paginate();
        CPageList& list = GetPageList();
        list.m_diags.clear();
        pages = static_cast<int>(list.m_pages.size());
    }
    // A document without pages still prints its first page: the furniture.
    info.m_nMaxPage = std::max(pages, info.m_nMinPage);

    if (info.m_bPreview || info.m_bDirect) {
        if (!info.m_pDC) {
            const int copies = host.GetCommandLineCopies();
            if (!host.CreatePrinterDC(info, copies > 1 ? copies : 0, copies > 1 && host.GetCommandLineCollate()))
                return false;
        }
    } else if (!host.DoPrintDialog(info)) {
        return false;
    }
    if (!info.m_pDC)
        return false;
    info.m_nNumPreviewPages = 1;
    info.m_strPageDesc = QStringLiteral("Page %u\nPages %u-%u\n");
    if (!info.m_bPreview) {
        host.SavePrinterSettings();
        m_doc.InvalidateAllLayouts();
    }
    return true;
}

void CQuorvelView::OnBeginPrinting(CQVDC& /*dc*/, CPrintInfo& info)
{
    int pages = 0;
    {
        const CWaitCursor wait(*m_pWindow);
        Paginate();
        CPageList& list = GetPageList();
        list.m_diags.clear();
        pages = static_cast<int>(list.m_pages.size());
    }
    info.m_nMaxPage = std::max(pages, info.m_nMinPage);
    ++m_nPrintRun;
    m_pPrintInfo = &info;
    m_nOutputMode = OUTPUT_PRINTER;
}

void CQuorvelView::OnPrepareDC(CQVDC& /*dc*/, CPrintInfo* info)
{
    if (!info)
        return;
    // Printing stops past the last page; with the page count unknown only
    // the first page prints.
    if (info->m_nMaxPage == 0xFFFF)
        info->m_bContinuePrinting = info->m_nCurPage == 1;
    else
        info->m_bContinuePrinting = info->m_nCurPage >= info->m_nMinPage && info->m_nCurPage <= info->m_nMaxPage;
}

void CQuorvelView::OnPrint(CQVDC& dc, CPrintInfo& info)
{
    PrintPage(dc, info);
}

void CQuorvelView::PrintPage(CQVDC& output, CPrintInfo& info)
{
    CLayoutContext layout;
    const CReleaseDCs release(layout);
    PrepareLayout(&layout, &output, CDrawText::RENDER_PRINTER);
    const CPageList& list = GetPageList();
    const int count = static_cast<int>(list.m_pages.size());
    const int index = info.m_nCurPage - 1;
    layout.m_nPage = index;
    // A page past the list (the first page of a document without pages)
    // has no boards: only its furniture is laid out.
    const CPage* page = index >= 0 && index < count ? &list.m_pages[static_cast<std::size_t>(index)] : nullptr;
    layout.SetPage(page);
    layout.m_nPageCount = std::max(count, 1);
    // Without a window nothing shows a board again once its page is out:
    // what was built only to draw it goes with the page.
    std::vector<CPBNGame*> drawn;
    std::vector<char> playBuilt;
    if (m_bPagesOnDemand && page) {
        for (const int board : page->m_boards) {
            if (CPBNGame* game = m_doc.GetGame(board)) {
                drawn.push_back(game);
                playBuilt.push_back(!game->m_pPlayState);
            }
        }
    }
    LayoutPage(layout, m_viewFlags & VF_PDF_EXPORT);
    for (std::size_t i = 0; i < drawn.size(); ++i)
        ReleaseDrawnBoard(*drawn[i], playBuilt[i] != 0);
}

void CQuorvelView::ReleaseDrawnBoard(CPBNGame& game, bool playState)
{
    // The text layouts' measurements are made again from their markup
    // whenever the board is laid out once more.
    auto drop = [](CTextLayout& text) {
        text.m_pState.reset();
        text.m_nLaidOut = 0;
    };
    if (game.HasLayouts()) {
        drop(game.EventLayout());
        drop(game.DiagramLayout());
        for (CTextLayout& text : game.CommentaryLayouts())
            drop(text);
        for (CTextLayout& text : game.AuctionNameLayouts())
            drop(text);
    }
    // Notes are looked up for reading: looking one up for a change would
    // mark its tag changed.
    for (const int tag : {TAG_AUCTION, TAG_PLAY}) {
        for (int j = 0; const CNote* note = std::as_const(game).GetNote(tag, j); ++j)
            drop(const_cast<CTextLayout&>(note->m_layout));
    }
    // A play state the page made is the tags' own play, parsed again on
    // demand; one that was there before may hold a position being shown.
    if (playState)
        game.m_pPlayState.reset();
}

QString CQuorvelView::FormatPrintDiagnostics() const
{
    const CPageList* list = m_pPageList.get();
    if (!list || list->m_diags.empty())
        return QString();
    QString text = QStringLiteral("Some of the output exceeded its allocated space:\r\n\r\n");
    // One line per distinct problem, however often the layout met it.
    std::vector<std::tuple<int, int, int, QString, QString>> seen;
    for (const CPrintDiag& diag : list->m_diags) {
        auto key = std::make_tuple(diag.m_nKind, diag.m_nKey, diag.m_nBoard, diag.m_strObject, diag.m_strSide);
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            continue;
        seen.push_back(std::move(key));
        switch (diag.m_nKind) {
        case 0:
            text += QStringLiteral("Section too big: Board %1 (%2 %3)")
                        .arg(diag.m_strBoardName, diag.m_strObject, diag.m_strSide);
            break;
        case 1: text += QStringLiteral("Page header clipped: Page %1").arg(diag.m_nKey + 1); break;
        case 2: text += QStringLiteral("Last page text clipped: Page %1").arg(diag.m_nKey + 1); break;
        case 3: text += QStringLiteral("Page footer clipped: Page %1").arg(diag.m_nKey + 1); break;
        case PRINT_DIAG_NO_ROOM: text += QStringLiteral("No room inside the margins"); break;
        default: continue;
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

void CQuorvelView::OnEndPrinting(CQVDC& /*dc*/, CPrintInfo& /*info*/)
{
    m_nOutputMode = OUTPUT_SCREEN;
    const QString text = FormatPrintDiagnostics();
    if (!text.isEmpty()) {
        CPrintHost& host = *m_pPrintHost;
        if (!host.IsInteractive()) {
            CReporter::Current().MessageBox(text, MB_OK | MB_ICONWARNING);
        } else {
            host.Beep();
            host.ShowTextDialog(QStringLiteral("Printing Diagnostics"), text);
        }
    }
    m_pPrintInfo = nullptr;
    OnUpdate(nullptr, (m_viewFlags & VF_PDF_EXPORT) ? 0x4000u : 0u, 0);
}

// ---- The print loop ----------------------------------------------------------------

bool CQuorvelView::OnFilePrint(bool direct)
{
    CPrintInfo info;
    info.m_bDirect = direct;
    return RunPrintJob(info);
}

bool CQuorvelView::RunPrintJob(CPrintInfo& info)
{
    if (!OnPreparePrinting(info))
        return false;
    CPrintHost& host = *m_pPrintHost;
    CQVDC& dc = *info.m_pDC;
    bool ok = true;
    bool begun = false;
    bool started = false;
    try {
        host.StartDoc(QFileInfo(m_doc.GetPathName()).fileName());
        started = true;
        OnBeginPrinting(dc, info);
        begun = true;
        const int from = std::max(info.m_nFromPage, info.m_nMinPage);
        const int to = std::min(info.m_nToPage, info.m_nMaxPage);
        // A device that cannot make copies gets each page again: collated,
        // the whole range once per copy; else each page copies times.
        bool collate = false;
        const int copies = std::max(host.GetLoopCopies(collate), 1);
        const int rounds = collate ? copies : 1;
        const int repeats = collate ? 1 : copies;
        bool more = true;
        for (int round = 0; more && round < rounds; ++round) {
            for (int page = from; more && page <= to; ++page) {
                for (int repeat = 0; repeat < repeats; ++repeat) {
                    info.m_nCurPage = page;
                    OnPrepareDC(dc, &info);
                    more = info.m_bContinuePrinting;
                    if (!more)
                        break;
                    host.StartPage();
                    OnPrint(dc, info);
                    host.EndPage();
                }
            }
        }
    } catch (const std::exception& e) {
        ok = false;
        host.ReportException(e);
    }
    // The view leaves printing however the run ended.
    if (begun) {
        OnEndPrinting(dc, info);
    } else {
        m_pPrintInfo = nullptr;
        m_nOutputMode = OUTPUT_SCREEN;
    }
    // Ending the document is where a printer reports a job it could not
    // take: that is a failed print too.
    if (started) {
        try {
            if (ok)
                host.EndDoc();
            else
                host.AbortDoc();
        } catch (const std::exception& e) {
            if (ok)
                host.ReportException(e);
            ok = false;
        }
    }
    return ok;
}

// ---- Save As PDF -------------------------------------------------------------------

void CQuorvelView::OnFileSaveAsPdf()
{
    QString path;
    if (m_doc.PromptForFile(path, QStringLiteral("Save As PDF"), QStringLiteral("pdf"),
                            QStringLiteral("Portable Document Format")))
        ExportPdf(path);
}

bool CQuorvelView::ExportPdf(const QString& path)
{
    const CWaitCursor wait(*m_pWindow);
    CPrintHost& host = *m_pPrintHost;
    CPrinterHost& printer = CPrinterHost::Current();
    const CPrinterMetrics metrics = printer.GetPrinterMetrics();
    const int dpiX = metrics.dpiX > 0 ? metrics.dpiX : 600;
    const int dpiY = metrics.dpiY > 0 ? metrics.dpiY : 600;

    std::unique_ptr<CPDFDoc> pdf = host.NewPdfDoc();
    pdf->m_bEmbedFonts = !(m_viewFlags & VF_NO_PDF_EMBED);
    pdf->m_bSubsetFonts = !(m_viewFlags & VF_NO_PDF_SUBSET);
    pdf->m_bSubstituteFonts = !(m_viewFlags & VF_NO_PDF_SUBSTITUTE);
    pdf->m_bOpenTypeAsTrueType = (m_viewFlags & VF_EMBED_OPENTYPE) != 0;

    // Layout measures on the printer; the PDF is drawn through a device of
    // the printer's resolution, so pages break as they print.
    std::unique_ptr<CQVDC> dc = CQVDC::ForPrinter(printer.GetPrinterDC());
    CPrintInfo info;
    info.m_pDC = dc.get();
    info.m_bPreview = true;

    bool ok = false;
    bool begun = false;
    try {
        pdf->Open(path, double(metrics.physWidth) / dpiX, double(metrics.physHeight) / dpiY);
        const QString title = CAppServices::Current().GetVersionTitle();
        pdf->SetInfo("Creator", title);
        pdf->SetInfo("Producer", title);
        if (OnPreparePrinting(info)) {
            m_viewFlags |= VF_PDF_EXPORT;
            info.m_bPreview = false;
            OnBeginPrinting(*dc, info);
            begun = true;
            dc->AttachPdf(pdf.get(), metrics.physHeight);
            for (int page = 1; page <= info.m_nMaxPage && info.m_bContinuePrinting; ++page) {
                info.m_nCurPage = page;
                OnPrepareDC(*dc, &info);
                if (!info.m_bContinuePrinting)
                    break;
                pdf->NewPage();
                dc->BeginPdfPage();
                PrintPage(*dc, info);
                dc->FlushPdfPath();
            }
            // Close reports its own failure; the old file then stays. A
            // document with no room inside its margins would be blank pages:
            // it is not written, and the diagnostics say why.
            if (HasNoRoomDiag())
                pdf->Abandon();
            else
                ok = pdf->Close();
        }
    } catch (const std::exception& e) {
        ok = false;
        // The unfinished document is dropped, never completed.
        pdf->Abandon();
        host.ReportException(e);
    }
    if (pdf->IsOpen())
        pdf->Abandon();
    dc->AttachPdf(nullptr, 0);
    if (begun)
        OnEndPrinting(*dc, info);
    m_viewFlags &= ~VF_PDF_EXPORT;
    return ok;
}

// ---- Update handlers and the Debug toggles -----------------------------------------

void CQuorvelView::OnUpdateFilePrint(CCmdUI& cmdUI)
{
    const bool boards = m_doc.GetGameCount() > 0;
    // Save As PDF measures on the virtual printer when there is no real one.
    cmdUI.Enable(boards && (cmdUI.m_nID == ID_FILE_SAVE_AS_PDF || m_pPrintHost->HasPrinter()));
}

void CQuorvelView::OnDebugPdfToggle(int id)
{
    const CPdfToggle* toggle = FindPdfToggle(id);
    if (!toggle)
        return;
    m_viewFlags ^= toggle->m_nFlag;
    CProfile::WriteInt(kSettings, QString::fromLatin1(toggle->m_pszSetting), (m_viewFlags & toggle->m_nFlag) ? 1 : 0);
}

void CQuorvelView::OnUpdateDebugPdfToggle(CCmdUI& cmdUI)
{
    const CPdfToggle* toggle = FindPdfToggle(cmdUI.m_nID);
    cmdUI.Enable(toggle != nullptr);
    cmdUI.SetCheck(toggle && (m_viewFlags & toggle->m_nFlag) ? 1 : 0);
}
