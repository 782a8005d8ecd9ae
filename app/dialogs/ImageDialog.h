#pragma once
// Board > Image: the current board rendered as a bitmap at a chosen
// resolution with a white margin, shown in a scrollable preview, and copied
// to the clipboard or saved as PNG, BMP or JPEG. Every change of margin,
// resolution or antialiasing renders the bitmap again. The sizes and the
// rendering are CBoardImage's; the window only binds the controls to them
// and remembers the choices in the profile section "ImageDialog".

#include "publish/BoardImage.h"

#include <QtGui/QImage>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QDialog>

class CBalloon;
class CQuorvelView;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The preview: the image at its pixel size, or stretched smoothly to its
// physical size on the screen.
class CImageView : public QAbstractScrollArea
{
public:
    explicit CImageView(QWidget* parent = nullptr);

    void SetImage(const QImage* image) { m_pImage = image; }
    void SetStretch(bool stretch) { m_bStretch = stretch; }
    bool IsStretched() const { return m_bStretch; }
    // The size the image is shown at: its physical size in screen pixels
    // when stretched, else its pixel size; 0 x 0 without an image.
    QSize GetImageSize() const;
    // Scroll ranges from the image size and the page from the client size;
    // then a repaint.
    void OnInitialUpdate();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    const QImage* m_pImage = nullptr;
    bool m_bStretch = false;
    bool m_bInitialised = false;
};

class CImageDialog : public QDialog
{
public:
    enum : int {
        IDD = 255,
        IDC_PREVIEW = 1426,
        IDC_SAVE = 1427,
        IDC_INCHES = 1428,
        IDC_PIXELS = 1429,
        IDC_PPI = 1430,
        IDC_PIXEL_SIZE = 1431,
        IDC_MARGIN = 1433,
        IDC_CLEARTYPE = 1435,
        IDC_COPY = 1312,
        IDC_CLOSE = 2,
        IDC_HELP = 57670,
    };

    CImageDialog(CQuorvelView& view, QWidget* parent = nullptr);
    ~CImageDialog() override;

    // ---- The sizes and the rendering ----
    int GetPpi() const;
    double GetMargin(bool* valid);
    CImageSizes ComputeSizes(double margin);
    void RenderBitmap();
    void UpdateSizeText();
    void UpdateButtons();
    void UpdatePreviewMode();

    // ---- Handlers ----
    void OnCopy();
    void OnSave();
    void OnPpiChange();
    void OnShowAtPixelSize();
    void OnMarginChange();
    void OnClearType();

    const QImage& Image() const { return m_image; }
    CImageView* Preview() const { return m_pPreview; }
    CBalloon* MarginBalloon() const { return m_pBalloon; }

protected:
    void wheelEvent(QWheelEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CQuorvelView& m_view;
    QImage m_image;
    CImageSizes m_sizes;
    bool m_bShowAtPixelSize = false;
    bool m_bClearType = false;
    bool m_bInitializing = true;
    bool m_bInWheel = false;

    QLineEdit* m_pInches = nullptr;
    QLineEdit* m_pMargin = nullptr;
    QComboBox* m_pPpi = nullptr;
    QLineEdit* m_pPixels = nullptr;
    QCheckBox* m_pPixelSize = nullptr;
    QCheckBox* m_pClearType = nullptr;
    CImageView* m_pPreview = nullptr;
    QPushButton* m_pCopy = nullptr;
    QPushButton* m_pSave = nullptr;
    CBalloon* m_pBalloon = nullptr;
};
