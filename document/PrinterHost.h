#pragma once
// The printer the document lays out for: its paper, its orientation and its
// page metrics. The app installs the real printer host; tests install fakes.
// The base class is the printer host of a document without a printer (batch
// runs, tests): a virtual record of paper and orientation, so that what a
// file says is never lost, measured as a 600 dpi printer.

struct CPrinterDC;
struct CPrinterMetrics;

// The paper of the printer: size code (1 letter, 9 A4, ...), width and length
// in tenths of a millimetre (0 when the size code says it all).
struct CPaperInfo
{
    bool operator==(const CPaperInfo&) const = default;

    int m_nSize = 1;
    int m_nWidth = 0;
    int m_nLength = 0;
};

// Pixels per inch of a device, horizontally and vertically.
struct CDpi
{
    bool operator==(const CDpi&) const = default;

    int x = 96;
    int y = 96;
};

class CPrinterHost
{
public:
    CPrinterHost() = default;
    virtual ~CPrinterHost();
    CPrinterHost(const CPrinterHost&) = delete;
    CPrinterHost& operator=(const CPrinterHost&) = delete;

    // The printer's paper and orientation. Without a real printer the host
    // keeps a virtual record, so a document's paper survives batch runs.
    // SetPaperInfo changes only the non-zero fields and says whether anything
    // changed; RestoreStoredPaper goes back to the paper of the printer saved
    // at start-up (letter without one).
    virtual CPaperInfo GetPaperInfo();
    virtual bool SetPaperInfo(const CPaperInfo& paper);
    virtual void RestoreStoredPaper();
    virtual bool IsLandscape();
    virtual bool SetLandscape(bool landscape);
    // The page metrics of the printer, in printer pixels. The base host
    // answers for a virtual 600 dpi printer with the paper and orientation
    // it keeps, printable to the edge. (Base implementation in
    // PageLayoutCommands.cpp.)
    virtual CPrinterMetrics GetPrinterMetrics();
    // The printer to measure (and, with a real one, draw) on: the base host
    // offers its virtual printer, which measures at GetPrinterMetrics, so
    // batch runs lay out exactly as the desktop does.
    virtual CPrinterDC GetPrinterDC();
    // The screen's logical pixels per inch; the base host has no screen and
    // answers 96 (as the offscreen platform does).
    virtual CDpi GetScreenDPI();
    // Conversions between printer pixels, screen pixels and thousandths of
    // an inch, rounded to the nearest; each changes its argument in place.
    CDpi GetPrinterDPI();
    void PrinterToScreenX(int& value);
    void ScreenToPrinterX(int& value);
    void ScreenToPrinterY(int& value);
    void InchThousandthsToPrinterPt(int& x, int& y);

    // The installed printer host; the built-in base host when none is installed.
    static CPrinterHost& Current();
    // Installs a printer host (not owned); null goes back to the built-in one.
    // Returns the host installed before.
    static CPrinterHost* SetCurrent(CPrinterHost* host);

private:
    CPaperInfo m_paper;
    bool m_bLandscape = false;
};

// Installs a printer host for the lifetime of this object.
class ScopedPrinterHost
{
public:
    explicit ScopedPrinterHost(CPrinterHost& host) : m_previous(CPrinterHost::SetCurrent(&host)) {}
    ~ScopedPrinterHost() { CPrinterHost::SetCurrent(m_previous); }
    ScopedPrinterHost(const ScopedPrinterHost&) = delete;
    ScopedPrinterHost& operator=(const ScopedPrinterHost&) = delete;

private:
    CPrinterHost* m_previous;
};
