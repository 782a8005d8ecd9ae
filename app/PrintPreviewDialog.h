#pragma once
// File > Print Preview: the pages as they print, laid out only when they come
// into sight. The pages stand in a scrolling column, one or two to a row, at
// a zoom that fits the width, the whole page or a chosen factor; the toolbar
// moves between pages, zooms, prints (the dialog ends asking for the normal
// print) and closes. A few rendered pages are kept for scrolling back, in a
// byte a pixel when they have no more than 256 colours; the others are laid
// out again when they are shown again.

#include <QtCore/QSizeF>
#include <QtGui/QImage>
#include <QtWidgets/QDialog>

#include <functional>
#include <list>
#include <vector>

class CPreviewPageArea;
class QAbstractScrollArea;
class QAction;
class QLabel;
class QSpinBox;

class CPrintPreviewDialog : public QDialog
{
public:
    // Draws page `page` (1-based) at `size` pixels and returns the part
    // `part` of it (the whole page or the piece in sight).
    using PageRenderer = std::function<QImage(int page, const QSize& size, const QRect& part)>;

    // pageCount pages of paper paperInches large (as the document's paper
    // stands: landscape is wider than high).
    CPrintPreviewDialog(int pageCount, const QSizeF& paperInches, PageRenderer renderer, QWidget* parent = nullptr);
    ~CPrintPreviewDialog() override;

    enum class EFit { None, Width, Page };

    int GetPageCount() const { return m_nPageCount; }
    // The page the toolbar's number shows (1-based).
    int GetCurrentPage() const { return m_nCurrent; }
    // Scrolls a page's row into sight; out-of-range numbers are clamped.
    void SetCurrentPage(int page);
    void FirstPage() { SetCurrentPage(1); }
    void PreviousPage() { SetCurrentPage(m_nCurrent - m_nPerRow); }
    void NextPage() { SetCurrentPage(m_nCurrent + m_nPerRow); }
    void LastPage() { SetCurrentPage(m_nPageCount); }

    // One page to a row, or two side by side.
    void SetPagesPerRow(int pages);
    int GetPagesPerRow() const { return m_nPerRow; }
    void SetFit(EFit fit);
    EFit GetFit() const { return m_fit; }
    // A zoom of its own (clamped), which leaves the fit.
    void SetZoom(double zoom);
    void ZoomIn();
    void ZoomOut();
    // Displayed size against the paper's own at the screen's resolution.
    double GetZoom() const { return m_dZoom; }

    // The dialog ended with Print: the caller runs the normal print.
    bool IsPrintRequested() const { return m_bPrintRequested; }
    // Every page laid out so far, in order (a page shown again after it
    // left the cache appears again).
    const std::vector<int>& GetRenderedPages() const { return m_rendered; }
    // The bytes the pages kept for scrolling back hold.
    qint64 GetKeptBytes() const;
    // A page's rectangle in the page area's viewport (off it when the page
    // is out of sight), and the page area itself.
    QRect PageRect(int page) const;
    QAbstractScrollArea* GetPageArea() const;
    QAction* GetAction(const char* name) const;

    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 5.0;
    // Rendered pages kept for scrolling back, at most.
    static constexpr int kCachedPages = 6;

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class CPreviewPageArea;

    struct CCachedPage
    {
        int page;
        QImage image;
    };

    QAction* AddAction(const QString& text, const char* name, const QKeySequence& key, std::function<void()> run);
    // The page's pixels at the zoom, and the page area's geometry from them.
    QSize PageSize() const;
    void Relayout();
    void ApplyFit();
    // Scrolled by the user: the page at the top of the view becomes current.
    void OnScrolled();
    void UpdateControls();
    // The whole page from the cache, rendered when missing.
    const QImage& CachedPage(int page, const QSize& size);
    QImage Render(int page, const QSize& size, const QRect& part);

    int m_nPageCount;
    QSizeF m_paperInches;
    PageRenderer m_renderer;
    int m_nCurrent = 1;
    int m_nPerRow = 1;
    EFit m_fit = EFit::Page;
    double m_dZoom = 1.0;
    bool m_bPrintRequested = false;
    bool m_bScrolling = false;
    bool m_bShown = false;
    std::vector<int> m_rendered;
    // Most recently used first.
    std::list<CCachedPage> m_cache;
    QSize m_cacheSize;
    // Pages in sight at the last paint: never dropped from the cache.
    int m_nInSight = 1;

    CPreviewPageArea* m_pArea = nullptr;
    QSpinBox* m_pPageNumber = nullptr;
    QLabel* m_pPageCount = nullptr;
    QLabel* m_pZoom = nullptr;
};
