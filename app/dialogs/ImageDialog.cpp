/*
 * Renders a view's board as a bitmap at a chosen margin and resolution, previews it, and copies it
 * to the clipboard or saves it. A change of margin or PPI runs one chain: RenderBitmap computes
 * m_sizes and from them m_image, UpdateSizeText shows the sizes, and UpdatePreviewMode sets the
 * preview's scale and scroll ranges, so the render must come first. The preview holds a pointer to
 * the dialog's m_image and so sees a new image without being handed it. The settings are written
 * to the profile as they change and read back when the dialog is built.
 */
#include "app/dialogs/ImageDialog.h"

#include "widgets/DialogControls.h"
#include "document/DialogHost.h"
#include "document/LayoutFiles.h"
#include "document/QuorvelDoc.h"
#include "platform/Profile.h"
#include "platform/Reporter.h"
#include "view/QuorvelView.h"
#include "widgets/Balloon.h"
#include "widgets/KitServices.h"
#include "widgets/SizeBox.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyleOptionFocusRect>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <optional>

namespace {

const QString kSection = QStringLiteral("ImageDialog");

// The screen's pixels per inch, as the view measured them.
CDpi ScreenDpi(const CQuorvelView& view)
{
    return CDpi{view.m_nScreenDpiX, view.m_nScreenDpiY};
}

// The file types by extension, without case; "jpeg" is a JPEG too.
std::optional<CBoardImage::EFormat> FormatOfExtension(const QString& extension)
{
    const QString lower = extension.toLower();
    if (lower == QLatin1String("png"))
        return CBoardImage::PNG;
    if (lower == QLatin1String("bmp"))
        return CBoardImage::BMP;
    if (lower == QLatin1String("jpg") || lower == QLatin1String("jpeg"))
        return CBoardImage::JPEG;
    return std::nullopt;
}

// The extension a file of the filter's type is given.
QString ExtensionOfFormat(CBoardImage::EFormat format)
{
    // Indexed by the format's number, so the order must follow EFormat. OnSave relies on the same
    // numbers when it casts a filter index of 0, 1 or 2 to a format.
    static const char* const kExtensions[] = {"png", "bmp", "jpg"};
    return QLatin1String(kExtensions[format]);
}

} // namespace

// ---- The preview ----

CImageView::CImageView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QString::number(CImageDialog::IDC_PREVIEW));
    setFocusPolicy(Qt::StrongFocus);
    // With the bars shown at all times the viewport keeps its size when the ranges change; a bar
    // that came and went would alter the page size the ranges were computed from.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // The workspace colour shows around an image smaller than the preview.
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
}

QSize CImageView::GetImageSize() const
{
    if (!m_pImage || m_pImage->isNull())
        return QSize(0, 0);
    // An image without a resolution has no physical size and would divide by zero below, so it is
    // shown pixel for pixel.
    if (!m_bStretch || m_pImage->dotsPerMeterX() <= 0 || m_pImage->dotsPerMeterY() <= 0)
        return m_pImage->size();
    // The physical size in screen pixels.
    const CDpi screen{logicalDpiX(), logicalDpiY()};
    // Dots per metre times 0.0254 are dots per inch. At 11811 dots per metre that is about 300, so
    // 600 pixels are 2 inches, and on a 96 dpi screen 192 pixels.
    const double inchesX = m_pImage->width() / (m_pImage->dotsPerMeterX() * 0.0254);
    const double inchesY = m_pImage->height() / (m_pImage->dotsPerMeterY() * 0.0254);
    return QSize(int(std::lround(inchesX * screen.x)), int(std::lround(inchesY * screen.y)));
}

// Must run again whenever the image, the scale or the viewport changes, since the scroll ranges
// rest on all three.
void CImageView::OnInitialUpdate()
{
    m_bInitialised = true;
    const QSize size = GetImageSize();
    const QSize page = viewport()->size();
    // The range is the part that does not fit: an image 800 wide in a viewport of 500 scrolls from
    // 0 to 300, one of 400 not at all. Qt pulls the present position into the new range. The steps
    // are kept at 1 or more, as a viewport under 10 pixels would give a single step of 0.
    horizontalScrollBar()->setRange(0, std::max(0, size.width() - page.width()));
    horizontalScrollBar()->setPageStep(std::max(1, page.width()));
    horizontalScrollBar()->setSingleStep(std::max(1, page.width() / 10));
    verticalScrollBar()->setRange(0, std::max(0, size.height() - page.height()));
    verticalScrollBar()->setPageStep(std::max(1, page.height()));
    verticalScrollBar()->setSingleStep(std::max(1, page.height() / 10));
    viewport()->update();
}

void CImageView::paintEvent(QPaintEvent* /*event*/)
{
    if (!m_pImage || m_pImage->isNull())
        return;
    QPainter painter(viewport());
    const QPoint origin(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    if (m_bStretch) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(QRect(origin, GetImageSize()), *m_pImage);
    } else {
        painter.drawImage(origin, *m_pImage);
    }
}

void CImageView::keyPressEvent(QKeyEvent* event)
{
    // Home and End move sideways, with Ctrl up and down. The keys handled here return without the
    // base class; the others go to it, which scrolls by the arrow keys and lets the rest through
    // to the dialog.
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    switch (event->key()) {
    case Qt::Key_PageUp:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        return;
    case Qt::Key_PageDown:
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return;
    case Qt::Key_Home:
        if (ctrl)
            verticalScrollBar()->setValue(verticalScrollBar()->minimum());
        else
            horizontalScrollBar()->setValue(horizontalScrollBar()->minimum());
        return;
    case Qt::Key_End:
        if (ctrl)
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        else
            horizontalScrollBar()->setValue(horizontalScrollBar()->maximum());
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void CImageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A resize can come before the first OnInitialUpdate, when the image and the scale may not be
    // set yet; the ranges wait for that call.
    if (m_bInitialised)
        OnInitialUpdate();
}

void CImageView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The dialog draws the focus frame around the preview.
    if (parentWidget())
        parentWidget()->update();
}

void CImageView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    if (parentWidget())
        parentWidget()->update();
}

void CImageView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    QAbstractScrollArea::mousePressEvent(event);
}

// ---- The dialog ----

CImageDialog::CImageDialog(CQuorvelView& view, QWidget* parent) : QDialog(parent), m_view(view)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Board Image"));
    m_bShowAtPixelSize = CProfile::GetInt(kSection, QStringLiteral("ShowAtPixelSize"), 0) != 0;
    m_bClearType = CProfile::GetInt(kSection, QStringLiteral("ClearType"), 0) != 0;

    const auto readOnlyEdit = [this](int id) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::number(id));
        edit->setReadOnly(true);
        return edit;
    };
    m_pInches = readOnlyEdit(IDC_INCHES);
    m_pPixels = readOnlyEdit(IDC_PIXELS);
    m_pMargin = new QLineEdit(this);
    m_pMargin->setObjectName(QString::number(IDC_MARGIN));
    m_pPpi = new QComboBox(this);
    m_pPpi->setObjectName(QString::number(IDC_PPI));
    for (int ppi : CBoardImage::kPpiChoices)
        m_pPpi->addItem(QString::number(ppi));
    m_pPixelSize = new QCheckBox(QStringLiteral("S&how at pixel size"), this);
    m_pPixelSize->setObjectName(QString::number(IDC_PIXEL_SIZE));
    m_pClearType = new QCheckBox(QStringLiteral("ClearType (See Help)"), this);
    m_pClearType->setObjectName(QString::number(IDC_CLEARTYPE));
    m_pPreview = new CImageView(this);
    m_pPreview->SetImage(&m_image);
    m_pPreview->setMinimumSize(240, 160);

    m_pCopy = MakeDialogButton(*this, IDC_COPY, QStringLiteral("&Copy"), QRect());
    m_pSave = MakeDialogButton(*this, IDC_SAVE, QStringLiteral("&Save As..."), QRect());
    QPushButton* close = MakeDialogButton(*this, IDC_CLOSE, QStringLiteral("Close"), QRect());
    QPushButton* help = MakeDialogButton(*this, IDC_HELP, QStringLiteral("&Help"), QRect());

    auto* sizes = new QGridLayout;
    const auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    sizes->addWidget(label(QStringLiteral("Image size (inches):"), m_pInches), 0, 0);
    sizes->addWidget(m_pInches, 0, 1);
    sizes->addWidget(label(QStringLiteral("&Margin (inches):"), m_pMargin), 0, 2);
    sizes->addWidget(m_pMargin, 0, 3);
    sizes->addWidget(label(QStringLiteral("Image size (pixels):"), m_pPixels), 1, 0);
    sizes->addWidget(m_pPixels, 1, 1);
    sizes->addWidget(label(QStringLiteral("&PPI:"), m_pPpi), 1, 2);
    sizes->addWidget(m_pPpi, 1, 3);
    sizes->setColumnStretch(1, 1);
    auto* checks = new QHBoxLayout;
    checks->addWidget(m_pPixelSize);
    checks->addWidget(m_pClearType);
    checks->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pCopy);
    buttons->addWidget(m_pSave);
    buttons->addStretch(1);
    buttons->addWidget(close);
    buttons->addWidget(help);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sizes);
    layout->addLayout(checks);
    layout->addWidget(m_pPreview, 1);
    layout->addLayout(buttons);
    // The preview sits in the tab order where the placeholder was: after the
    // check boxes, before the buttons.
    setTabOrder(m_pClearType, m_pPreview);
    setTabOrder(m_pPreview, m_pCopy);
    resize(560, 480);

    // The controls' values.
    m_pPixelSize->setChecked(m_bShowAtPixelSize);
    m_pClearType->setChecked(m_bClearType);
    m_pMargin->setText(CProfile::GetString(kSection, QStringLiteral("Margin"), QString::asprintf("%.2f", 0.25)));
    // A stored PPI that is not among the choices falls back to the first one; with nothing stored,
    // 96 is looked up.
    const int index = m_pPpi->findText(CProfile::GetString(kSection, QStringLiteral("PPI"), QStringLiteral("96")));
    m_pPpi->setCurrentIndex(index < 0 ? 0 : index);

    // Connected after the values are set, so filling the controls neither writes the profile nor
    // renders. activated and clicked answer to the user only, while textChanged would also fire
    // for a setText.
    connect(m_pMargin, &QLineEdit::textChanged, this, &CImageDialog::OnMarginChange);
    connect(m_pPpi, &QComboBox::activated, this, &CImageDialog::OnPpiChange);
    connect(m_pPixelSize, &QCheckBox::clicked, this, &CImageDialog::OnShowAtPixelSize);
    connect(m_pClearType, &QCheckBox::clicked, this, &CImageDialog::OnClearType);
    connect(m_pCopy, &QPushButton::clicked, this, &CImageDialog::OnCopy);
    connect(m_pSave, &QPushButton::clicked, this, &CImageDialog::OnSave);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { Kit::ShowHelp(0x20000 + IDD); });

    new CSizeBox(*this, {}, kSection, true);

    m_bInitializing = false;
    // No signal has asked for an image yet, so the first one is made here, in the same order as
    // after a later change.
    RenderBitmap();
    UpdateSizeText();
    UpdatePreviewMode();
}

CImageDialog::~CImageDialog() = default;

int CImageDialog::GetPpi() const
{
    return CBoardImage::GetPpi(m_pPpi->currentText());
}

// With valid given, the balloon under the field is shown or hidden to match the entry; with null
// the margin is only read. That lets RenderBitmap ask for the margin without touching the balloon
// that OnMarginChange has just set.
double CImageDialog::GetMargin(bool* valid)
{
    bool ok = false;
    const double margin = CBoardImage::GetMargin(m_pMargin->text(), &ok);
    if (valid) {
        *valid = ok;
        if (!ok) {
            // Made at the first wrong entry and then reused. The anchor is set each time, as the
            // field may have moved: for a field 80 by 24 it is (40, 24), the middle of the lower
            // edge.
            if (!m_pBalloon) {
                m_pBalloon = new CBalloon(this);
                m_pBalloon->setObjectName(QStringLiteral("IncorrectMargin"));
            }
            m_pBalloon->SetAnchor(m_pMargin, QPoint(m_pMargin->width() / 2, m_pMargin->height()));
            m_pBalloon->Show(QStringLiteral("Incorrect margin\nEnter a number between 0.0 and %1")
                                 .arg(QString::asprintf("%.1f", CBoardImage::kMaxMargin)));
        } else if (m_pBalloon) {
            m_pBalloon->Hide();
        }
    }
    return margin;
}

CImageSizes CImageDialog::ComputeSizes(double margin)
{
    return CBoardImage(m_view).ComputeSizes(margin, GetPpi());
}

void CImageDialog::RenderBitmap()
{
    // The sizes are stored first, since Render draws to them and UpdateSizeText shows them later.
    // A wrong margin does not stop the render: whatever CBoardImage::GetMargin returned for it is
    // used.
    m_sizes = ComputeSizes(GetMargin(nullptr));
    m_image = CBoardImage(m_view).Render(m_sizes, m_bClearType);
    if (m_image.isNull())
        CReporter::Current().MessageBox(QStringLiteral("Unable to create a bitmap of this size"), MB_ICONERROR);
    // After a failed render the image is null, and Copy and Save stay off until a render succeeds.
    UpdateButtons();
}

void CImageDialog::UpdateSizeText()
{
    m_pInches->setText(QString::asprintf("%.1f \u00D7 %.1f", m_sizes.tenthsX / 10.0, m_sizes.tenthsY / 10.0));
    m_pPixels->setText(QStringLiteral("%1 \u00D7 %2").arg(m_sizes.pixelsX).arg(m_sizes.pixelsY));
}

void CImageDialog::UpdateButtons()
{
    m_pCopy->setEnabled(!m_image.isNull());
    m_pSave->setEnabled(!m_image.isNull());
}

void CImageDialog::UpdatePreviewMode()
{
    // The scale goes first, as OnInitialUpdate takes its ranges from GetImageSize, which depends
    // on it.
    m_pPreview->SetStretch(CBoardImage::PreviewStretches(m_bShowAtPixelSize, GetPpi(), ScreenDpi(m_view)));
    m_pPreview->OnInitialUpdate();
}

void CImageDialog::OnPpiChange()
{
    CProfile::WriteString(kSection, QStringLiteral("PPI"), m_pPpi->currentText());
    RenderBitmap();
    UpdateSizeText();
    UpdatePreviewMode();
}

void CImageDialog::OnMarginChange()
{
    if (m_bInitializing)
        return;
    bool valid = false;
    GetMargin(&valid);
    // A wrong entry is not stored, so the next dialog starts with the last good margin. The image
    // is rendered anew all the same, at each change of the text.
    if (valid)
        CProfile::WriteString(kSection, QStringLiteral("Margin"), m_pMargin->text());
    RenderBitmap();
    UpdateSizeText();
    UpdatePreviewMode();
}

void CImageDialog::OnShowAtPixelSize()
{
    m_bShowAtPixelSize = m_pPixelSize->isChecked();
    CProfile::WriteInt(kSection, QStringLiteral("ShowAtPixelSize"), m_bShowAtPixelSize ? 1 : 0);
    UpdatePreviewMode();
}

void CImageDialog::OnClearType()
{
    m_bClearType = m_pClearType->isChecked();
    CProfile::WriteInt(kSection, QStringLiteral("ClearType"), m_bClearType ? 1 : 0);
    // ClearType needs a new image but has no part in ComputeSizes, so the size text is left as it
    // is.
    RenderBitmap();
    UpdatePreviewMode();
}

void CImageDialog::OnCopy()
{
    if (m_image.isNull())
        return;
    QGuiApplication::clipboard()->setImage(m_image);
}

void CImageDialog::OnSave()
{
    if (m_image.isNull())
        return;
    CQuorvelDoc& doc = m_view.GetDocument();
    QString label;
    doc.GetBoardLabel(label, doc.m_nCurGame);
    const QString name = CBoardImage::SuggestedFileName(doc.GetPathName(), label);
    const QString saved = CProfile::GetString(kSection, QStringLiteral("SaveAsPath"), QString());

    // The file dialog adds no extension of its own: the type chosen gives
    // the one a bare name gets, after the dialog, so that a file's bytes
    // always match its name.
    const std::optional<CBoardImage::EFormat> savedFormat = FormatOfExtension(CBoardImage::FileExtension(saved));
    CFileDialogRequest request;
    request.m_bOpen = false;
    request.m_strTitle = QStringLiteral("Save Image As");
    request.m_strFilter = CBoardImage::FileFilter();
    // The last folder used, with the new name: a stored /pics/a.jpg and a suggested Board 5 give
    // /pics/Board 5, with JPEG preselected through savedFormat. With nothing stored, the suggested
    // name alone and PNG are offered.
    request.m_strInitialPath = saved.isEmpty() ? name : QFileInfo(saved).path() + QLatin1Char('/') + name;
    request.m_nOptions = CFileDialogRequest::FD_OVERWRITE_PROMPT | CFileDialogRequest::FD_HIDE_READ_ONLY
                         | CFileDialogRequest::FD_RESIZABLE;
    request.m_nFilterIndex = savedFormat.value_or(CBoardImage::PNG);
    const CFileDialogResult result = CDialogHost::Current().RunFileDialog(request);
    if (!result.m_bOk)
        return;
    // Tested before the index is cast to EFormat and used in the table of extensions, which has
    // entries for 0 to 2 only.
    if (result.m_nFilterIndex < 0 || result.m_nFilterIndex > 2) {
        CReporter::Current().MessageBox(QStringLiteral("Unable to save the image: unknown file type."), MB_ICONERROR);
        return;
    }
    // A typed extension of an image type picks the format; any other name
    // gets the extension of the type chosen, and the dialog asked about the
    // name without it, so replacing a file of that name is asked here.
    QString path = result.m_strPath;
    // A typed hand.jpeg is saved as a JPEG under that name whatever the type chosen; a plain hand
    // with BMP chosen becomes hand.bmp.
    std::optional<CBoardImage::EFormat> format = FormatOfExtension(CBoardImage::FileExtension(path));
    if (!format) {
        format = CBoardImage::EFormat(result.m_nFilterIndex);
        path += QLatin1Char('.') + ExtensionOfFormat(*format);
        if (QFileInfo::exists(path)
            && CReporter::Current().MessageBox(
                   QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(path).fileName()),
                   MB_YESNO | MB_ICONWARNING)
                   != IDYES)
            return;
    }
    // Stored before the save, so the folder and type are proposed again even when the save fails.
    // After Cancel or No nothing is stored.
    CProfile::WriteString(kSection, QStringLiteral("SaveAsPath"), path);
    const QString error = CBoardImage::Save(m_image, path, *format);
    if (!error.isEmpty())
        CReporter::Current().MessageBox(
            QStringLiteral("Unable to save the image to '%1':\r\n%2").arg(path, error), MB_ICONERROR);
}

void CImageDialog::wheelEvent(QWheelEvent* event)
{
    // The wheel anywhere over the dialog scrolls the preview, once.
    if (m_bInWheel) {
        QDialog::wheelEvent(event);
        return;
    }
    // An event the viewport does not accept travels up its parents and arrives here again while
    // sendEvent runs. The flag hands that second arrival to QDialog instead of sending it to the
    // preview without end.
    m_bInWheel = true;
    QCoreApplication::sendEvent(m_pPreview->viewport(), event);
    m_bInWheel = false;
}

void CImageDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (!m_pPreview->hasFocus())
        return;
    // The focus frame, one pixel outside the preview.
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // The dialog draws the frame because it lies outside the preview's own area. A preview at (10,
    // 100) of 300 by 200 gives a frame at (8, 98) of 303 by 203.
    option.rect = m_pPreview->geometry().adjusted(-2, -2, 1, 1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}
