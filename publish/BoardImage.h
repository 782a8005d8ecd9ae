#pragma once
// Board > Image: the current board drawn into a bitmap at a chosen
// resolution with a white margin, as the view draws it, and saved as PNG,
// BMP or JPEG. The sizes are worked out in floating point and checked
// before any of them becomes a pixel count, so a huge board at a high
// resolution is refused with a message instead of overflowing.

#include "document/PrinterHost.h"
#include "view/Geometry.h"

#include <QtCore/QString>
#include <QtGui/QImage>

class CQuorvelView;

// The sizes of one board image.
struct CImageSizes
{
    int tenthsX = 0;            // the image in tenths of an inch
    int tenthsY = 0;
    int ppi = 0;
    int marginPixels = 0;       // the same on both axes
    qint64 pixelsX = 0;         // the image in pixels (shown even when too large)
    qint64 pixelsY = 0;
    bool fits = false;          // a bitmap of this size may be made
};

class CBoardImage
{
public:
    static constexpr double kMaxMargin = 3.0;
    // A side above this or a bitmap above 256 MiB is not made.
    static constexpr qint64 kMaxSide = 32767;
    static constexpr qint64 kMaxBytes = qint64(256) * 1024 * 1024;
    static constexpr int kPpiChoices[] = {72, 96, 150, 300, 600};

    // The margin text in inches: a decimal number followed only by blanks,
    // read the same in every locale; a lone "." is 0. Outside 0 to 3, or
    // not a number: 0, and valid (when asked) false.
    static double GetMargin(const QString& text, bool* valid);
    // The resolution text as a whole number (its leading digits); 0 when none.
    static int GetPpi(const QString& text);
    // The sizes for a board extent in printer pixels at the printer's
    // resolution, the margin in inches and the resolution in pixels per inch.
    static CImageSizes ComputeSizes(CSize extent, CDpi printerDpi, double margin, int ppi);
    // The view's zoom that draws at ppi on a screen of screenDpi pixels per
    // inch: the integer part of the percentage.
    static int ZoomFor(int ppi, int screenDpi);
    // Whether the preview shows the image at its physical size: never at
    // pixel size, nor when the resolution is the screen's on both axes.
    static bool PreviewStretches(bool showAtPixelSize, int ppi, CDpi screen);
    // The name offered for a saved image: the document's title without its
    // extension, then "-" and the board label without the characters file
    // names cannot hold and without trailing dots and blanks.
    static QString SuggestedFileName(const QString& documentPath, const QString& boardLabel);

    // The three file types, in the order of the save dialog's filters.
    enum EFormat { PNG, BMP, JPEG };
    // The filter string of the file dialog ("Description|pattern|" pairs).
    static QString FileFilter();
    // The filter index (from 0) whose extension ("png", "bmp", "jpg") a
    // path's file name ends in, without regard to case; 0 for any other.
    static int FilterIndexOf(const QString& path);
    // The extension (without its dot) of a path's file name; empty when the
    // name has none, whatever dots the folders hold.
    static QString FileExtension(const QString& path);

    // A long commentary laid out only as far as the first pages is laid out
    // whole first: the image shows the whole board.
    explicit CBoardImage(CQuorvelView& view);

    // The current board's extent in printer pixels: its cached measure, or
    // measured alone when the cache is stale. Empty without a board.
    CSize BoardExtent();
    // The sizes of the current board's image.
    CImageSizes ComputeSizes(double margin, int ppi);
    // Draws the current board: white first, then the board at the margin;
    // the resolution goes into the image as dots per metre. A null image
    // when the sizes do not fit or the memory could not be had.
    QImage Render(const CImageSizes& sizes, bool antialias);

    // Writes the image in the format through a temporary file that replaces
    // the file at path only once it is complete; the writer's error text on
    // failure, empty on success. The old file stays as it was on failure.
    static QString Save(const QImage& image, const QString& path, EFormat format);

private:
    CQuorvelView& m_view;
};
