#pragma once
// What the page and board layout commands exchange with the printer and the
// layout dialogs: the printer's page metrics with the conversions between
// thousandths of an inch and printer pixels, the ten values of the Board
// Layout sheet, and the Page Footers sheet's working copy.

#include "document/PageFooter.h"

#include <cstdint>

struct CInchRect;
class QPaintDevice;

// The printer's page, all in printer pixels.
struct CPrinterMetrics
{
    bool operator==(const CPrinterMetrics&) const = default;

    int physOffsetX = 0;        // printable area's offset from the paper's corner
    int physOffsetY = 0;
    int dpiX = 600;             // pixels per inch
    int dpiY = 600;
    int physWidth = 0;          // the paper
    int physHeight = 0;
    int printableWidth = 0;     // the printable area
    int printableHeight = 0;
};

// The printer as the layers above measure and draw on it: its page metrics
// and, with a real printer, the device to paint on. The virtual printer of
// batch runs and tests has no device: it measures at its metrics.
struct CPrinterDC
{
    CPrinterMetrics m_metrics;
    QPaintDevice* m_pDevice = nullptr;   // not owned
};

// value x multiplier / divisor, rounded to the nearest integer (halves away
// from zero) and clamped to int; 0 for a divisor of 0.
int MulDivRound(std::int64_t value, std::int64_t multiplier, std::int64_t divisor);

// Margins between thousandths of an inch and printer pixels.
CInchRect InchThousandthsToPrinterRect(const CInchRect& rect, const CPrinterMetrics& metrics);
CInchRect PrinterToInchThousandthsRect(const CInchRect& rect, const CPrinterMetrics& metrics);

// The unprintable margins of the printer in thousandths of an inch.
CInchRect GetUnprintableMargins(const CPrinterMetrics& metrics);

// The virtual printer of a document without a real one: the paper (size
// code, or width and length in tenths of a millimetre when given) at the
// resolution, printable to the edge, turned for landscape. An unknown size
// code is letter.
CPrinterMetrics MakeVirtualPrinterMetrics(int paperSize, int paperWidth, int paperLength, bool landscape,
                                          int dpi = 600);

// The Board Layout sheet's ten values, in the sheet's order.
struct CBoardLayoutValues
{
    bool operator==(const CBoardLayoutValues&) const = default;

    int m_bPageHeader = 0;      // option PageHeader
    int m_nEventSpacing = 0;
    int m_nShowBoardLabels = 2; // 0 to 2
    int m_nPlacement = 1;       // 0 neither, 1 Center, 2 Float
    int m_bShowHCP = 0;
    int m_bJustify = 0;
    int m_bPreAll = 0;
    int m_bPBNPlay = 0;
    int m_nParaIndent = 0;      // thousandths of an inch
    int m_bZarEval = 0;
};

// The Page Footers sheet's working copy of the footers, with what the sheet
// reports back.
struct CPageFooterSheet
{
    CPageFooterData m_data;
    bool m_bChanged = false;    // the document's footers were changed from the sheet
    bool m_bReopened = false;   // built again after switching a page option
};

// Results of the Page Footers sheet that ask for it to be built again.
enum : int {
    PAGE_FOOTER_REBUILD_FIRST = 1368,   // "Different first page" switched
    PAGE_FOOTER_REBUILD_ODD_EVEN = 1369,
};
