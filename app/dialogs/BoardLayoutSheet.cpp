/*
 * Builds the seven pages of the Board Layout sheet and carries their edits into the document, the
 * application's colour table, the HTML options and the translation table. A page makes its
 * controls in OnInitDialog, fills them from the stored values and connects its handlers. A handler
 * then reads the page's controls together, stores what differs and redraws the views where the
 * drawing is affected; the NavBar page instead stores its choices in OnOK. The Card Table, Pips
 * and Score Table pages also remember what they opened with, so that they can tell a real change
 * from one that was taken back. Controls carry their numeric id as object name, and radio buttons
 * carry their stored value as group id.
 */
#include "app/dialogs/BoardLayoutSheet.h"

#include "widgets/DialogControls.h"
#include "document/AppServices.h"
#include "document/EngineServices.h"
#include "document/QuorvelDoc.h"
#include "document/ViewHost.h"
#include "editing/EditingView.h"
#include "platform/FontService.h"
#include "platform/Profile.h"
#include "model/Translate.h"
#include "platform/Reporter.h"
#include "document/HtmlOptions.h"
#include "view/DrawText.h"
#include "view/FontFace.h"
#include "view/LayoutContext.h"
#include "view/QVDC.h"
#include "view/QuorvelView.h"
#include "widgets/ColorButton.h"
#include "widgets/DialogRunner.h"
#include "widgets/EditBrowseCtrl.h"
#include "widgets/PipGlyph.h"
#include "widgets/SizeBox.h"

#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Shared by the remembered page index and the sheet's size box.
const QString kSection = QStringLiteral("Board Layout");
const QString kOptionPage = QStringLiteral("OptionPage");

// The largest paragraph indent a user can give, in thousandths of an inch:
// 100 inches, as the header reader allows.
constexpr double kMaxIndentInches = 100.0;

// A group of radio buttons with the values 0, 1, ... in the order given.
QButtonGroup* AddRadios(QWidget& page, QBoxLayout& layout, int firstId, std::initializer_list<const char*> texts)
{
    // The two numbers of a button differ: its object name counts up from firstId, while its group
    // id is the stored value. Three texts give the names firstId, firstId + 1 and firstId + 2 with
    // the values 0, 1 and 2, so the ids of a group must be consecutive. With no button checked,
    // checkedId() is -1, which is why the readers below take std::max(0, ...).
    auto* group = new QButtonGroup(&page);
    int value = 0;
    for (const char* text : texts) {
        auto* button = new QRadioButton(QString::fromUtf8(text), &page);
        button->setObjectName(QString::number(firstId + value));
        group->addButton(button, value++);
        layout.addWidget(button);
    }
    return group;
}

// The object name is the id in decimal, which is how a page's Check(id) can find the box again
// through findChild.
QCheckBox* AddCheck(QWidget& page, QBoxLayout& layout, int id, const char* text)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), &page);
    box->setObjectName(QString::number(id));
    layout.addWidget(box);
    return box;
}

// Hands the new inner layout back through `inner`; the group box owns it, and the caller adds its
// controls there.
QGroupBox* AddGroup(QWidget& page, QBoxLayout& layout, const char* title, QBoxLayout*& inner, bool horizontal = false)
{
    auto* group = new QGroupBox(QString::fromUtf8(title), &page);
    // The cast gives both branches one type: QHBoxLayout* and QVBoxLayout* have no common type the
    // conditional operator would find by itself.
    inner = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(group)) : new QVBoxLayout(group);
    layout.addWidget(group);
    return group;
}

// A page's "Restore Factory Defaults" button (`id`), running `restore` when
// clicked.
template <class Restore>
QPushButton* DefaultsButton(QWidget& page, int id, Restore restore)
{
    auto* button = new QPushButton(QStringLiteral("Restore Factory Defaults"), &page);
    button->setObjectName(QString::number(id));
    // The page is the context object, so the connection ends with the page whose `this` the
    // callback captures.
    QObject::connect(button, &QPushButton::clicked, &page, restore);
    return button;
}

QLabel* PlainLabel(const QString& text, QWidget& parent)
{
    // Plain text keeps a caption from being taken for rich text when it happens to contain markup
    // characters.
    auto* label = new QLabel(text, &parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

std::uint32_t Color(int index)
{
    return CAppServices::Current().GetColor(index);
}

void RedrawViews(CQuorvelDoc& doc, unsigned hint)
{
    CViewHost::Current().UpdateAllViews(doc, hint);
}

// The up and down arrows beside a number edit: a click, or the edit's Up or
// Down key, steps the number by one within its range (an empty or unreadable
// text counts as the bottom of the range) and writes it into the edit.
class CSpinArrows : public QWidget
{
public:
    // Keeps a reference to the edit, so the edit has to live as long as the arrows do. The range
    // is inclusive at both ends, and the minimum must not be above the maximum, as std::clamp
    // requires.
    CSpinArrows(QLineEdit& buddy, int id, int minimum, int maximum, QWidget* parent)
        : QWidget(parent), m_buddy(buddy), m_nMinimum(minimum), m_nMaximum(maximum)
    {
        setObjectName(QString::number(id));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // Two buttons together are about as high as the edit, with a floor of 8 pixels each: a
        // size hint of 22 gives 11, one of 14 would give 7 and is raised to 8.
        const int height = std::max(8, buddy.sizeHint().height() / 2);
        for (const int step : {1, -1}) {
            auto* button = new QToolButton(this);
            button->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
            // With auto-repeat a held arrow emits clicked again and again, so the number keeps
            // running.
            button->setAutoRepeat(true);
            // Without focus of their own the buttons leave the cursor in the edit, where typing
            // can go on after a click.
            button->setFocusPolicy(Qt::NoFocus);
            button->setFixedSize(16, height);
            column->addWidget(button);
            connect(button, &QToolButton::clicked, this, [this, step] { Step(step); });
        }
        buddy.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &m_buddy && event->type() == QEvent::KeyPress) {
            const auto& key = static_cast<const QKeyEvent&>(*event);
            // With Shift, Ctrl or Alt held the key goes on to the edit unchanged. The keypad
            // modifier is not tested, so the arrow keys of the keypad step as well.
            if ((key.key() == Qt::Key_Up || key.key() == Qt::Key_Down)
                && !(key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
                Step(key.key() == Qt::Key_Up ? 1 : -1);
                // Consumes the key, so that the edit does not handle it a second time.
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

private:
    // The step is applied after the fallback to the minimum, and the result is then clamped. For
    // the range 0 to 999, an empty edit gives 1 on Up and 0 on Down, 999 stays 999 on Up, and a
    // typed 5000 becomes 999 on Down.
    void Step(int delta)
    {
        bool ok = false;
        int value = m_buddy.text().trimmed().toInt(&ok);
        if (!ok)
            value = m_nMinimum;
        value = std::clamp(value + delta, m_nMinimum, m_nMaximum);
        // setText emits textChanged, so a step reaches the page through the same handler as
        // typing.
        m_buddy.setText(QString::number(value));
        m_buddy.selectAll();
    }

    QLineEdit& m_buddy;
    int m_nMinimum;
    int m_nMaximum;
};

} // namespace

// ---- The colour buttons ---------------------------------------------------------------

namespace {

// The colour table holds RGB values with red in the low byte.
std::uint32_t ButtonColor(const CQVColorButton& button)
{
    // Orange with red 255, green 128 and blue 0 becomes 0x0080FF: 0xFF in the low byte, 0x80 in
    // the second and 0 in the third. Comparisons with the table depend on this order, and the
    // alpha is dropped.
    const QColor color = button.GetColor();
    return std::uint32_t(color.red()) | (std::uint32_t(color.green()) << 8) | (std::uint32_t(color.blue()) << 16);
}

// The inverse of ButtonColor: takes the three low bytes as red, green and blue and ignores the top
// byte.
void SetButtonColor(CQVColorButton& button, std::uint32_t rgb)
{
    button.SetColor(QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF)));
}

CQVColorButton* AddColorButton(QWidget& page, QGridLayout& layout, int row, int id, const char* text,
                               std::uint32_t color, std::function<void()> changed)
{
    auto* label = PlainLabel(QString::fromUtf8(text), page);
    auto* button = new CQVColorButton(&page);
    button->setObjectName(QString::number(id));
    button->EnableOtherButton(true);
    // The colour is set before the change handler is installed, so opening a page cannot pass for
    // a choice by the user.
    SetButtonColor(*button, color);
    label->setBuddy(button);
    layout.addWidget(label, row, 0);
    layout.addWidget(button, row, 1);
    button->SetChangeHandler([changed](const QColor&) { changed(); });
    return button;
}

// A page's colour buttons over colour table entries from `first` on, one
// row each, remembering the colours they open with.
template <std::size_t N>
void AddColorButtons(QWidget& page, QGridLayout& layout, int firstId, const char* const (&texts)[N], int first,
                     std::array<CQVColorButton*, N>& buttons, std::array<std::uint32_t, N>& open,
                     const std::function<void()>& changed)
{
    for (std::size_t i = 0; i < N; ++i) {
        // Button i, its id firstId + i, its text and the table entry first + i belong together, so
        // ids and colour table entries must both be consecutive and in the order of the texts.
        open[i] = Color(first + int(i));
        buttons[i] = AddColorButton(page, layout, int(i), firstId + int(i), texts[i], open[i], changed);
    }
}

// Stores each button's colour that differs from its table entry; the number
// of buttons that differ from the colour they opened with.
template <std::size_t N>
int StoreColors(const std::array<CQVColorButton*, N>& buttons, int first, const std::array<std::uint32_t, N>& open)
{
    int count = 0;
    for (std::size_t i = 0; i < N; ++i) {
        // Two comparisons with different purposes follow: the table decides whether to store, the
        // opening colour decides whether to count. If a button opened red and is made blue, blue
        // is stored and counted; made red again, red is stored but the count is back at 0.
        const std::uint32_t color = ButtonColor(*buttons[i]);
        if (color != Color(first + int(i)))
            CAppServices::Current().SetColor(first + int(i), color);
        if (color != open[i])
            ++count;
    }
    return count;
}

} // namespace

// ---- Suit symbols -----------------------------------------------------------------------

int SuitSymbolIndex(QChar ch)
{
    // The order spade, heart, diamond, club is not that of the code points, where the club
    // (0x2663) comes before the heart (0x2665), so the index cannot be had by subtraction. The
    // tables of suit entities and codes below use the same order.
    switch (ch.unicode()) {
    case 0x2660: return 0;
    case 0x2665: return 1;
    case 0x2666: return 2;
    case 0x2663: return 3;
    default: return -1;
    }
}

// ---- General ---------------------------------------------------------------------------

CBoardLayoutDialog::CBoardLayoutDialog(CQuorvelDoc& doc, CBoardLayoutValues& values)
    : CLayoutPage(QStringLiteral("General"), doc), m_values(values)
{
}

// Builds the controls first, then fills them, then connects them and sets m_bReady last, so that
// OnChange never sees a page that is half made.
void CBoardLayoutDialog::OnInitDialog()
{
    setObjectName(QString::number(IDD));
    auto* layout = new QVBoxLayout(this);
    m_pPageHeader = AddCheck(*this, *layout, IDC_PAGE_HEADER, "Use Event text for page headers");

    // A short number field after its label.
    const auto addNumberRow = [this, layout](int id, const QString& text) {
        auto* row = new QHBoxLayout;
        QLabel* label = PlainLabel(text, *this);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::number(id));
        // Room for about eight digits in the page's font, so the field does not stretch across the
        // row.
        edit->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000000")));
        label->setBuddy(edit);
        row->addWidget(label);
        if (id == IDC_EVENT_SPACING) {
            // The event spacing has its arrows against it, within the
            // points it may take.
            auto* withArrows = new QHBoxLayout;
            withArrows->setSpacing(0);
            withArrows->addWidget(edit);
            // The range must stay the same as the one in DoDataExchange, or the arrows could step
            // to a number that the exchange refuses.
            withArrows->addWidget(new CSpinArrows(*edit, IDC_SPIN, 0, 999, this));
            row->addLayout(withArrows);
        } else {
            row->addWidget(edit);
        }
        row->addStretch();
        layout->addLayout(row);
        return edit;
    };
    m_pSpacing = addNumberRow(IDC_EVENT_SPACING, QStringLiteral("Space below Event text (points):"));

    auto* groups = new QHBoxLayout;
    QBoxLayout* inner = nullptr;
    auto* labelsBox = new QGroupBox(QStringLiteral("Board labels"), this);
    inner = new QVBoxLayout(labelsBox);
    // The order of the texts is the meaning of the stored value: 0 hides, 1 shows, 2 hides
    // automatically. The same holds for the diagram position below.
    m_pLabels = AddRadios(*this, *inner, IDC_LABELS_HIDE, {"Hide", "Show", "Auto hide"});
    groups->addWidget(labelsBox);
    auto* placeBox = new QGroupBox(QStringLiteral("Diagram position"), this);
    inner = new QVBoxLayout(placeBox);
    m_pPlacement = AddRadios(*this, *inner, IDC_PLACE_LEFT, {"Justify left", "Center", "Float left"});
    groups->addWidget(placeBox);
    layout->addLayout(groups);

    m_pShowHCP = AddCheck(*this, *layout, IDC_SHOW_HCP, "Show HCP in diagrams");
    m_pZar = AddCheck(*this, *layout, IDC_ZAR, "Show Zar points in hand evaluation");
    m_pJustify = AddCheck(*this, *layout, IDC_JUSTIFY, "Justify commentary text");
    m_pPreAll = AddCheck(*this, *layout, IDC_PRE_ALL, "All commentary preformatted");
    m_pPBNPlay = AddCheck(*this, *layout, IDC_PBN_PLAY, "PBN play format");

    m_pIndent = addNumberRow(IDC_PARA_INDENT, QStringLiteral("Paragraph indent (inches)"));
    layout->addStretch();

    // Filling comes before the connections because setting an edit's text emits textChanged, which
    // would otherwise apply the layout while the page opens.
    UpdateData(CDataExchange::WRITE);
    // clicked, and idClicked for the groups, come from the user and not from setChecked.
    // textChanged comes from setText too, which lets the spacing arrows work without a handler of
    // their own.
    for (QCheckBox* box : {m_pPageHeader, m_pShowHCP, m_pJustify, m_pPreAll, m_pPBNPlay, m_pZar})
        connect(box, &QCheckBox::clicked, this, [this] { OnChange(); });
    for (QButtonGroup* group : {m_pLabels, m_pPlacement})
        connect(group, &QButtonGroup::idClicked, this, [this] { OnChange(); });
    for (QLineEdit* edit : {m_pSpacing, m_pIndent})
        connect(edit, &QLineEdit::textChanged, this, [this] { OnChange(); });
    m_bReady = true;
}

// The id has to be that of a check box on this page, and the page must have been initialised: the
// result of findChild is dereferenced as it is.
QCheckBox& CBoardLayoutDialog::Check(int id) const
{
    return *findChild<QCheckBox*>(QString::number(id));
}

// Valid for the values 0 to 2 once the page is initialised, since the group has no other buttons.
QAbstractButton& CBoardLayoutDialog::LabelsButton(int value) const
{
    return *m_pLabels->button(value);
}

QAbstractButton& CBoardLayoutDialog::PlacementButton(int value) const
{
    return *m_pPlacement->button(value);
}

// Runs in both directions: from the values into the controls, or back when dx is saving. The order
// of the calls matters when saving, because once a field has failed the boxes and radios after it
// keep their stored values.
void CBoardLayoutDialog::DoDataExchange(CDataExchange& dx)
{
    const auto check = [&dx](QCheckBox& box, int& value) {
        // Goes through a local bool because the value is an int; the int is rewritten only while
        // the exchange is still good, and then to exactly 0 or 1.
        bool on = value != 0;
        dx.Check(box, on);
        if (dx.IsSaving() && dx.IsOk())
            value = on ? 1 : 0;
    };
    const auto radio = [&dx](QButtonGroup& group, int& value) {
        if (!dx.IsSaving()) {
            // A stored value without a button leaves the whole group unchecked. If nothing is
            // clicked, the next save reads -1 and stores 0, so a stored 7 becomes 0 as soon as
            // another control on the page changes.
            if (QAbstractButton* button = group.button(value))
                button->setChecked(true);
        } else if (dx.IsOk()) {
            value = std::max(0, group.checkedId());
        }
    };
    check(*m_pPageHeader, m_values.m_bPageHeader);
    // An empty field counts as 0 points; numbers outside 0 to 999 are refused.
    dx.Integer(*m_pSpacing, m_values.m_nEventSpacing, 0, 999, CDataExchange::DX_EMPTY_IS_ZERO);
    radio(*m_pLabels, m_values.m_nShowBoardLabels);
    radio(*m_pPlacement, m_values.m_nPlacement);
    check(*m_pShowHCP, m_values.m_bShowHCP);
    check(*m_pJustify, m_values.m_bJustify);
    check(*m_pPreAll, m_values.m_bPreAll);
    check(*m_pPBNPlay, m_values.m_bPBNPlay);
    // Inches in thousandths; a number that is not finite, negative or over
    // 100 inches never becomes the int.
    dx.Scaled(*m_pIndent, m_values.m_nParaIndent, 1000, 0.0, kMaxIndentInches, CDataExchange::DX_EMPTY_IS_ZERO,
              QStringLiteral("Invalid paragraph indent value"));
    // Read last although its box stands higher on the page, so an indent that fails leaves the Zar
    // setting as it was.
    check(*m_pZar, m_values.m_bZarEval);
}

void CBoardLayoutDialog::OnChange()
{
    // Nothing is read or applied until OnInitDialog has finished, because the controls do not hold
    // the values before that.
    if (!m_bReady)
        return;
    UpdateData(CDataExchange::TYPING);
    // Whatever the reading gave, the values as they stand go to the document.
    m_doc.ApplyBoardLayout(m_values);
}

// ---- Previews ----------------------------------------------------------------------------

namespace {

// An owner-drawn static: its painting is the page's.
class CPreviewBox : public QWidget
{
public:
    // The callback captures its page by pointer. The box is made as a child of that page, so it
    // does not outlive what the callback uses.
    CPreviewBox(int id, std::function<void(QWidget&, QPainter&)> paint, QWidget* parent)
        : QWidget(parent), m_paint(std::move(paint))
    {
        setObjectName(QString::number(id));
        // Qt then does not clear the background before painting, so the callback has to cover the
        // whole box itself; both painters below begin by filling its rectangle.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_paint(*this, painter);
    }

private:
    std::function<void(QWidget&, QPainter&)> m_paint;
};

// The current board's card table as the view draws it, in the diagram's
// font (the hand record's in the hand-record layout), centred in the box.
void PaintCardTable(CQuorvelDoc& doc, QWidget& box, QPainter& painter)
{
    // Filled ahead of the early return, since the box is opaque and would otherwise show leftover
    // pixels when there is no board to draw.
    painter.fillRect(box.rect(), box.palette().window());
    CQuorvelView* view = g_pView;
    // The global view may be missing or belong to another document, and an empty document has no
    // board to lay out; in these cases the box stays blank.
    if (!view || &view->GetDocument() != &doc || doc.GetGameCount() == 0)
        return;
    // The context has to outlive the layout that draws through it. Locals are destroyed in reverse
    // order, so the layout goes first.
    std::unique_ptr<CQVDC> dc = CQVDC::ForPainter(painter);
    std::unique_ptr<CLayoutContext> layout(CQuorvelView::PrepareLayout(doc, nullptr, dc.get(), CDrawText::RENDER_SCREEN));
    CDrawText& text = *layout->m_pDrawText;
    CFontSpec font = doc.m_fonts[std::size_t(doc.m_nLayoutKind == 18 ? CFontSpec::SLOT_HANDRECORD : CFontSpec::SLOT_DIAGRAM)];
    // Acts on the local copy; the font in the document keeps its owner.
    font.SetOwner(nullptr);
    CFontSpec* previous = text.SetFontSpec(&font);
    // The first pass, with false, gives the side of the table for centring, and the second, with
    // true, draws it at the place found. A side of 140 in a box 200 wide gives x = 30; a side of
    // 260 would give -30 and is held at 0, so a table that is too large keeps its top left corner
    // in view.
    const int side = view->LayoutCardTable(false, 2, *layout, 0, 0);
    const int x = std::max(0, (box.width() - side) / 2);
    const int y = std::max(0, (box.height() - side) / 2);
    view->LayoutCardTable(true, 2, *layout, x, y);
    // Puts the former font back while `font` still exists, since the drawing text was given the
    // address of this local.
    text.SetFontSpec(previous);
    text.ReleaseDCs();
}

// One suit of the pip font in its preview box.
void PaintPip(const CPipFont& pip, int suit, QWidget& box, QPainter& painter)
{
    // A suit the font has no character for shows the button colour as its background instead of
    // the base colour, so it can be told from a glyph that is there.
    const bool hasGlyph = pip.GetGlyph(suit).unicode() != 0;
    painter.fillRect(box.rect(), hasGlyph ? box.palette().base() : box.palette().button());
    // The glyph is 4 pixels smaller than the box, 36 in the 40-pixel boxes of the Pips page, which
    // leaves room for the frame.
    DrawPipGlyph(painter, pip, suit, box.rect(), box.height() - 4);
    painter.setPen(box.palette().color(QPalette::WindowText));
    painter.setBrush(Qt::NoBrush);
    // An outline drawn with a one-pixel pen reaches one pixel beyond the rectangle's width and
    // height, so without the adjustment the right and bottom edges would fall outside the box.
    painter.drawRect(box.rect().adjusted(0, 0, -1, -1));
}

} // namespace

// ---- Card Table --------------------------------------------------------------------------

CCardTablePage::CCardTablePage(CQuorvelDoc& doc) : CLayoutPage(QStringLiteral("Card Table"), doc) {}

void CCardTablePage::OnInitDialog()
{
    setObjectName(QString::number(IDD));
    // The font, the size option and the show value are remembered here as the state ApplyCardTable
    // compares with. They are taken before any control can change the document.
    m_fontAtOpen = m_doc.m_fonts[CFontSpec::SLOT_CARDTABLE];
    m_fontAtOpen.SetOwner(nullptr);
    m_bFontSizeAtOpen = (m_doc.m_dwOptions & QVO_TABLEFONTSIZE) != 0;
    m_nShowAtOpen = m_doc.m_nShowCardTable;

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* colors = new QGridLayout;
    static const char* const kTexts[3] = {"Fill Color", "Text Color", "Border Color"};
    AddColorButtons(*this, *colors, IDC_FILL, kTexts, COLOR_CARD_TABLE_FILL, m_pColors, m_openColors,
                    [this] { ApplyCardTable(); });
    left->addLayout(colors);
    QBoxLayout* inner = nullptr;
    AddGroup(*this, *left, "Card table", inner);
    m_pShow = AddRadios(*this, *inner, IDC_SHOW_HIDE, {"Hide", "Show", "Auto hide"});
    // Clamped so that some button is checked whatever the document holds: a stored 5 checks the
    // last one, Auto hide. The remembered opening value itself is not clamped.
    if (QAbstractButton* button = m_pShow->button(std::clamp(m_nShowAtOpen, 0, 2)))
        button->setChecked(true);
    connect(m_pShow, &QButtonGroup::idClicked, this, [this] { ApplyCardTable(); });
    m_pFontSize = AddCheck(*this, *left, IDC_FONT_SIZE, "Use specified font size");
    m_pFontSize->setChecked(m_bFontSizeAtOpen);
    connect(m_pFontSize, &QCheckBox::clicked, this, [this] { ApplyCardTable(); });
    auto* buttons = new QHBoxLayout;
    m_pFont = new QPushButton(QStringLiteral("Font..."), this);
    m_pFont->setObjectName(QString::number(IDC_FONT));
    // The board view's font dialog changes the document's Card Table font
    // itself; the sample shows it at once.
    m_pFont->setEnabled(dynamic_cast<CEditingView*>(g_pView) != nullptr);
    connect(m_pFont, &QPushButton::clicked, this, [this] {
        // Asked again at the click, because the global view is not fixed for the life of the page;
        // the enabled state was set when the page was made.
        if (auto* view = dynamic_cast<CEditingView*>(g_pView)) {
            view->ChooseViewFont(CFontSpec::SLOT_CARDTABLE, QStringLiteral("Card Table Font"), window());
            m_pPreview->update();
        }
    });
    auto* defaults = DefaultsButton(*this, IDC_DEFAULTS, [this] { OnRestoreDefaults(); });
    buttons->addWidget(m_pFont);
    buttons->addWidget(defaults);
    left->addLayout(buttons);
    left->addStretch();
    layout->addLayout(left);
    // The callback reads the document each time it paints, so update() is enough to bring the
    // sample up to date.
    m_pPreview = new CPreviewBox(IDC_PREVIEW, [this](QWidget& box, QPainter& painter) { PaintCardTable(m_doc, box, painter); }, this);
    m_pPreview->setMinimumSize(160, 160);
    layout->addWidget(m_pPreview, 1);
}

QAbstractButton& CCardTablePage::ShowButton(int value) const
{
    return *m_pShow->button(value);
}

// Every control of the page ends here. A value is stored when it differs from the document, but
// the page is marked as modified when it differs from the state at opening, so the two baselines
// must be kept apart.
void CCardTablePage::ApplyCardTable()
{
    // Called by itself and not inside the condition further down, because it stores the colours as
    // well as counting them, and a short-circuited test could skip the storing.
    int count = StoreColors(m_pColors, COLOR_CARD_TABLE_FILL, m_openColors);
    // The Font button changes the document's font without coming through here, so the difference
    // is picked up by comparison.
    if (m_doc.m_fonts[CFontSpec::SLOT_CARDTABLE].IsDifferent(m_fontAtOpen))
        ++count;
    if (m_doc.SetOptionBits(QVO_TABLEFONTSIZE, m_pFontSize->isChecked()))
        m_doc.SetModifiedFlag();
    const int show = std::max(0, m_pShow->checkedId());
    // The layouts are dropped only when the show value really moves, which spares a new layout
    // when just a colour changes.
    if (show != m_doc.m_nShowCardTable) {
        m_doc.m_nShowCardTable = show;
        m_doc.InvalidateAllLayouts();
    }
    // Hide changed to Show marks the page; a click back to Hide stores Hide again but adds no new
    // mark, as nothing differs from the opening state any more.
    if (show != m_nShowAtOpen || m_pFontSize->isChecked() != m_bFontSizeAtOpen || count > 0) {
        SetModified();
        m_doc.SetModifiedFlag();
    }
    m_pPreview->update();
    RedrawViews(m_doc, 0);
}

// Puts the defaults into the controls, and the font straight into the document, then applies them
// all in one go. setChecked does not emit the click signals, so the closing ApplyCardTable is what
// stores the radio and the check box.
void CCardTablePage::OnRestoreDefaults()
{
    for (int i = 0; i < 3; ++i)
        SetButtonColor(*m_pColors[std::size_t(i)], GetDefaultColor(COLOR_CARD_TABLE_FILL + i));
    CFontSpec& font = m_doc.m_fonts[CFontSpec::SLOT_CARDTABLE];
    font.Set(QStringLiteral("Arial"), 11, 400, 0);
    font.SetCachedFamily(CFontSpec::FAMILY_SANS_SERIF);
    font.m_nSlot = CFontSpec::SLOT_CARDTABLE;
    m_pShow->button(2)->setChecked(true);
    m_pFontSize->setChecked(false);
    ApplyCardTable();
}

// ---- Pips --------------------------------------------------------------------------------

CPipColorsPage::CPipColorsPage(CQuorvelDoc& doc) : CLayoutPage(QStringLiteral("Pips"), doc) {}

void CPipColorsPage::OnInitDialog()
{
    setObjectName(QString::number(IDD));
    m_nSpacingAtOpen = m_doc.m_nBidCardSpacing;

    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    auto* fontRow = new QHBoxLayout;
    auto* fontLabel = PlainLabel(QStringLiteral("Suit symbol font:"), *this);
    m_pList = new QComboBox(this);
    m_pList->setObjectName(QString::number(IDC_FONT_LIST));
    fontLabel->setBuddy(m_pList);
    fontRow->addWidget(fontLabel);
    fontRow->addWidget(m_pList, 1);
    left->addLayout(fontRow);
    // List entries and m_fonts are filled side by side, so a position in the combo box is also an
    // index into m_fonts. ApplyPips relies on this.
    for (int i = 0; i < CPipFont::BUILT_IN_COUNT; ++i) {
        m_fonts.push_back(CPipFont::GetBuiltIn(i));
        m_pList->addItem(m_fonts.back().GetName());
    }
    // Fonts are matched by name. A negative index after the loop means that the document's font is
    // not among the built-in ones.
    for (int i = 0; i < int(m_fonts.size()); ++i) {
        if (m_fonts[std::size_t(i)].GetName() == m_doc.m_pipFont.GetName())
            m_nListAtOpen = i;
    }
    if (m_nListAtOpen < 0) {
        // A font of the document's own joins the list.
        m_fonts.push_back(m_doc.m_pipFont);
        m_pList->addItem(m_doc.m_pipFont.GetName());
        m_nListAtOpen = int(m_fonts.size()) - 1;
    }
    m_pList->setCurrentIndex(m_nListAtOpen);
    // activated is emitted for a choice by the user and not by setCurrentIndex, so neither opening
    // the page nor restoring the defaults runs the handler through the list.
    connect(m_pList, &QComboBox::activated, this, [this] { ApplyPips(); });

    QBoxLayout* inner = nullptr;
    AddGroup(*this, *left, "Bid card spacing", inner, true);
    m_pSpacing = AddRadios(*this, *inner, IDC_SPACING, {"None", "Hair", "Thin", "Full", "As is"});
    // A stored spacing that has no button leaves the group unchecked, and ApplyPips would then
    // read it as 0, None.
    if (QAbstractButton* button = m_pSpacing->button(m_nSpacingAtOpen))
        button->setChecked(true);
    connect(m_pSpacing, &QButtonGroup::idClicked, this, [this] { ApplyPips(); });

    auto* colors = new QGridLayout;
    static const char* const kSuits[4] = {"Spade", "Heart", "Diamond", "Club"};
    AddColorButtons(*this, *colors, IDC_SPADE, kSuits, COLOR_SPADE, m_pColors, m_openColors, [this] { ApplyPips(); });
    for (int suit = 0; suit < 4; ++suit) {
        auto* preview = new CPreviewBox(IDC_PREVIEW + suit, [this, suit](QWidget& box, QPainter& painter) {
            // Draws from the document's font and not from the list's entry, so a preview shows
            // what has been stored.
            PaintPip(m_doc.m_pipFont, suit, box, painter);
        }, this);
        preview->setFixedSize(40, 40);
        colors->addWidget(preview, suit, 2);
        m_pPreviews[std::size_t(suit)] = preview;
    }
    left->addLayout(colors);
    auto* defaults = DefaultsButton(*this, IDC_DEFAULTS, [this] { OnRestoreDefaults(); });
    left->addWidget(defaults, 0, Qt::AlignLeft);
    left->addStretch();
    layout->addLayout(left);
    layout->addStretch();
}

QAbstractButton& CPipColorsPage::SpacingButton(int value) const
{
    return *m_pSpacing->button(value);
}

// Stores the colours, the font and the spacing, then repaints. The font has to be in the document
// before the previews are updated, since they paint from there.
void CPipColorsPage::ApplyPips()
{
    const int count = StoreColors(m_pColors, COLOR_SPADE, m_openColors);
    const int index = m_pList->currentIndex();
    // An empty selection has the index -1 and leaves the document's font alone.
    if (index >= 0 && index < int(m_fonts.size())) {
        m_doc.m_pipFont = m_fonts[std::size_t(index)];
        // The Insert Character window draws the suits in the pip font.
        if (auto* view = dynamic_cast<CEditingView*>(g_pView))
            view->UpdateCharMapFont();
    }
    const int spacing = std::max(0, m_pSpacing->checkedId());
    if (spacing != m_doc.m_nBidCardSpacing) {
        m_doc.m_nBidCardSpacing = spacing;
        m_doc.InvalidateAllLayouts();
    }
    for (QWidget* preview : m_pPreviews)
        preview->update();
    // Compared with the opening state, so a visit that ends on the same font, spacing and colours
    // adds no mark of its own.
    if (spacing != m_nSpacingAtOpen || index != m_nListAtOpen || count > 0) {
        SetModified();
        m_doc.SetModifiedFlag();
    }
    RedrawViews(m_doc, 0);
}

void CPipColorsPage::OnRestoreDefaults()
{
    for (int suit = 0; suit < 4; ++suit)
        SetButtonColor(*m_pColors[std::size_t(suit)], GetDefaultColor(COLOR_SPADE + suit));
    // Entry 0 is the first built-in font, because the built-in ones are added before any font of
    // the document's own. The spacing value 2 is Thin.
    m_pList->setCurrentIndex(0);
    m_pSpacing->button(2)->setChecked(true);
    ApplyPips();
}

// ---- Score Table -------------------------------------------------------------------------

namespace {

// Indexed by the sort choice, in step with kSortIds and the button texts in OnInitDialog. Default
// has no bit of its own: it is the state in which none of the other five is set.
constexpr std::uint32_t kSortBits[6] = {0, QVO_STSORTPAIR, QVO_STSORTSECTION, QVO_STSORTMP, QVO_STSORTSXSCORE,
                                        QVO_STSORTSCORE};
// These ids are not consecutive, so the page makes its sort buttons one by one and not with
// AddRadios.
constexpr int kSortIds[6] = {1336, 1318, 1337, 1338, 1436, 1370};
// In step with the check box texts and ids of the page. Entry 0 must stay the fixed-pitch option,
// because EnableRule treats the first box as the one that rules the other two.
constexpr std::uint32_t kCheckBits[3] = {QVO_STFIXEDPITCH, QVO_STBORDER, QVO_STSHADE};

} // namespace

// An index outside 0 to 5 gives 0, the same answer as for Default.
std::uint32_t COptionsScoreTable::SortBit(int index)
{
    return index >= 0 && index < 6 ? kSortBits[index] : 0;
}

COptionsScoreTable::COptionsScoreTable(CQuorvelDoc& doc) : CLayoutPage(QStringLiteral("Score Table"), doc) {}

void COptionsScoreTable::OnInitDialog()
{
    setObjectName(QString::number(IDD));
    // Starts at 1 because entry 0 has no bit to test. If a document has several sort bits set, the
    // first in table order wins; ApplyScoreTable later leaves just one.
    for (int i = 1; i < 6; ++i) {
        if (m_doc.m_dwOptions & kSortBits[i]) {
            m_nSortAtOpen = i;
            break;
        }
    }
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    static const char* const kChecks[3] = {"&Fixed-pitch font", "&Table border", "&Shade alternate lines"};
    static const int kCheckIds[3] = {IDC_FIXED, IDC_BORDER, IDC_SHADE};
    for (int i = 0; i < 3; ++i) {
        m_checksAtOpen[std::size_t(i)] = (m_doc.m_dwOptions & kCheckBits[i]) != 0;
        m_pChecks[std::size_t(i)] = AddCheck(*this, *left, kCheckIds[i], kChecks[i]);
        m_pChecks[std::size_t(i)]->setChecked(m_checksAtOpen[std::size_t(i)]);
        connect(m_pChecks[std::size_t(i)], &QCheckBox::clicked, this, [this] { ApplyScoreTable(false); });
    }
    auto* colors = new QGridLayout;
    static const char* const kColors[2] = {"Background", "Text"};
    AddColorButtons(*this, *colors, IDC_BACKGROUND, kColors, COLOR_SCORE_SHADE_BACK, m_pColors, m_openColors,
                    [this] { ApplyScoreTable(false); });
    left->addLayout(colors);
    auto* defaults = DefaultsButton(*this, IDC_DEFAULTS, [this] { OnRestoreDefaults(); });
    left->addWidget(defaults, 0, Qt::AlignLeft);
    left->addStretch();
    layout->addLayout(left);

    QBoxLayout* inner = nullptr;
    auto* sortBox = new QGroupBox(QStringLiteral("Sort order"), this);
    inner = new QVBoxLayout(sortBox);
    m_pSort = new QButtonGroup(this);
    static const char* const kSorts[6] = {"Default", "NS pair number", "Section and matchpoints", "Matchpoints",
                                          "Section and score", "Score"};
    for (int i = 0; i < 6; ++i) {
        auto* button = new QRadioButton(QString::fromUtf8(kSorts[i]), sortBox);
        button->setObjectName(QString::number(kSortIds[i]));
        m_pSort->addButton(button, i);
        inner->addWidget(button);
    }
    inner->addStretch();
    m_pSort->button(m_nSortAtOpen)->setChecked(true);
    // Every click sorts, the same order chosen again too.
    connect(m_pSort, &QButtonGroup::idClicked, this, [this] { ApplyScoreTable(true); });
    layout->addWidget(sortBox);
    // Needed once at opening, so that a document with the fixed-pitch option starts with the other
    // two boxes off and disabled. The opening states were recorded before this.
    EnableRule();
}

QAbstractButton& COptionsScoreTable::SortButton(int index) const
{
    return *m_pSort->button(index);
}

// A fixed-pitch table takes neither border nor shading: checking the first box clears and disables
// the other two. Unchecking it enables them again but does not bring back the checks they had.
void COptionsScoreTable::EnableRule()
{
    const bool fixed = m_pChecks[0]->isChecked();
    for (QCheckBox* box : {m_pChecks[1], m_pChecks[2]}) {
        if (fixed)
            box->setChecked(false);
        box->setEnabled(!fixed);
    }
}

void COptionsScoreTable::ApplyScoreTable(bool sortClicked)
{
    // Comes first because it may clear two of the boxes that are read and stored just below.
    EnableRule();
    for (int i = 0; i < 3; ++i) {
        if (m_doc.SetOptionBits(kCheckBits[i], m_pChecks[std::size_t(i)]->isChecked()))
            m_doc.SetModifiedFlag();
    }
    const int sort = std::max(0, m_pSort->checkedId());
    std::uint32_t options = m_doc.m_dwOptions;
    // Clears every sort bit before setting the chosen one, so at most one is left. Going from
    // Score to Matchpoints removes QVO_STSORTSCORE and adds QVO_STSORTMP; Default adds 0 and
    // leaves none.
    for (const std::uint32_t bit : kSortBits)
        options &= ~bit;
    options |= kSortBits[sort];
    if (options != m_doc.m_dwOptions) {
        m_doc.m_dwOptions = options;
        m_doc.SetModifiedFlag();
    }
    int count = 0;
    for (int i = 0; i < 3; ++i)
        count += m_pChecks[std::size_t(i)]->isChecked() != m_checksAtOpen[std::size_t(i)] ? 1 : 0;
    if (sort != m_nSortAtOpen)
        ++count;
    count += StoreColors(m_pColors, COLOR_SCORE_SHADE_BACK, m_openColors);
    // The sort gets nothing but the document, so the new order has to be in its options by now. A
    // click counts as a change even when the order is the same, because the tables themselves may
    // have been rearranged.
    if (sortClicked) {
        CEngineServices::Current().SortAllScoreTables(m_doc);
        ++count;
    }
    if (count > 0) {
        SetModified();
        m_doc.SetModifiedFlag();
    }
    RedrawViews(m_doc, 32);
}

// Sets the controls silently and applies them together. With the fixed-pitch box off, EnableRule
// leaves border and shading checked and enables them. The call passes false, so Default is stored
// as the order without sorting the tables.
void COptionsScoreTable::OnRestoreDefaults()
{
    m_pChecks[0]->setChecked(false);
    m_pChecks[1]->setChecked(true);
    m_pChecks[2]->setChecked(true);
    m_pSort->button(0)->setChecked(true);
    for (int i = 0; i < 2; ++i)
        SetButtonColor(*m_pColors[std::size_t(i)], GetDefaultColor(COLOR_SCORE_SHADE_BACK + i));
    ApplyScoreTable(false);
}

// ---- HTML --------------------------------------------------------------------------------

namespace {

// Ties one flag of the HTML options to its check box: the bit in m_nFlags, the id that becomes the
// object name, and the caption.
struct CHtmlCheck
{
    std::uint32_t bit;
    int id;
    const char* text;
};
// In the order the page reads them: six boxes, the widths, then three more.
const CHtmlCheck kHtmlChecksBefore[] = {
    {HTO_NODIVSPAN, 1206, "Avoid \"div\" and \"span\" elements"},
    {HTO_NOSTYLE, 1205, "Avoid \"style=\" attributes"},
    {HTO_NOFONTS, 1207, "Omit font selection"},
    {HTO_NODHTML, 1297, "Omit DHTML"},
    {HTO_LINKVALIDATOR, 1209, "Valid XHTML"},
    {HTO_LINKQUORVEL, 1208, "Prepared Using Quorvel"},
};
// Kept apart from the first table because these boxes are read after the widths.
const CHtmlCheck kHtmlChecksAfter[] = {
    {HTO_NOHYPERLINKING, 1418, "Omit hyperlinking"},
    {HTO_NOHR, 1448, "Omit horizontal rules"},
    {HTO_SHOWSTATS, 1283, "Show deal set statistics"},
};

// Indexed by suit as the radio buttons are: spades, hearts, diamonds, clubs. kSuitCodes follows
// the same order.
const char* const kSuitEntities[4] = {"&spades;", "&hearts;", "&diams;", "&clubs;"};
const char16_t kSuitCodes[4] = {0x2660, 0x2665, 0x2666, 0x2663};

} // namespace

namespace {

// The boilerplate field: its button chooses an HTML file to open.
class CBoilerplateBrowse : public CQVEditBrowseCtrl
{
public:
    using CQVEditBrowseCtrl::CQVEditBrowseCtrl;

protected:
    // Opens the dialog at the place the field already names. With "pages/plate.htm" it starts in
    // "pages"; with "plate.htm" alone it starts in the documents folder and still proposes that
    // name. No choice gives nullopt.
    std::optional<QString> OnBrowse() override
    {
        QString text = GetText();
        const QFileInfo info(text);
        // The slash is tested because path() gives "." for a bare file name, which would open the
        // current directory and not the documents folder.
        QString folder = text.contains(u'/') ? info.path() : QString();
        if (folder.isEmpty())
            folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // A text that names only a folder gives no file name to start from.
        if (!text.isEmpty() && info.completeBaseName().trimmed().isEmpty())
            text.clear();
        QFileDialog dialog(this, QStringLiteral("Open HTML Boilerplate File"), folder,
                           QStringLiteral("HTML Files (*.htm *.html);;All Files (*)"));
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setDefaultSuffix(QStringLiteral("htm"));
        if (!text.isEmpty())
            dialog.selectFile(text);
        if (RunModalDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().front();
    }
    // The focus returns to the edit in both cases, whether a new file was taken or the same one
    // chosen again.
    void OnChosen(const QString& path) override
    {
        // The very file the field names, spelled alike, changes nothing.
        if (path != GetText())
            CQVEditBrowseCtrl::OnChosen(path);
        Edit().setFocus();
    }
};

} // namespace

// Gives 0 for empty text, the number for plain digits and nullopt for the rest: " 12 " is 12,
// while "-3", "1.5" and "7em" are refused. Zero and empty therefore mean the same width.
std::optional<int> COptionsHtml::ParseWidth(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    // Only the digits 0 to 9 pass, so signs and the digits of other scripts are refused before the
    // conversion could accept any of them.
    for (const QChar ch : trimmed) {
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qulonglong value = trimmed.toULongLong(&ok);
    // The width is kept as an int: larger numbers are refused, not wrapped.
    if (!ok || value > 2147483647ull)
        return std::nullopt;
    return static_cast<int>(value);
}

COptionsHtml::COptionsHtml(CQuorvelDoc& doc) : CLayoutPage(QStringLiteral("HTML"), doc), m_options(*doc.m_pHtmlOptions) {}

void COptionsHtml::OnInitDialog()
{
    setObjectName(QString::number(IDD));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* suitBox = new QGroupBox(QStringLiteral("Suit symbols"), this);
    auto* suitLayout = new QVBoxLayout(suitBox);
    m_pSuits = AddRadios(*this, *suitLayout, IDC_SUIT, {"Spades", "Hearts", "Diamonds", "Clubs"});
    m_pSuits->button(0)->setChecked(true);
    m_pMode = new QComboBox(suitBox);
    m_pMode->setObjectName(QString::number(IDC_MODE));
    // The position in this list is the value kept in m_nSuitRender, so the items have to stay in
    // the order of the HTML_SUIT_ constants that RefreshModeText tests.
    m_pMode->addItems({QStringLiteral("Entity"), QStringLiteral("Image"), QStringLiteral("Native"), QStringLiteral("UTF-8")});
    suitLayout->addWidget(m_pMode);
    m_pModeText = new QLineEdit(suitBox);
    m_pModeText->setObjectName(QString::number(IDC_MODE_TEXT));
    suitLayout->addWidget(m_pModeText);
    top->addWidget(suitBox, 1);

    auto* checks = new QVBoxLayout;
    const auto addCheck = [&](const CHtmlCheck& check) {
        QCheckBox* box = AddCheck(*this, *checks, check.id, check.text);
        box->setChecked((m_options.m_nFlags & check.bit) != 0);
        m_checks.emplace_back(check.bit, box);
        // The click is read with the other controls: a box after a refused
        // width is not read and changes nothing.
        connect(box, &QCheckBox::clicked, this, [this] { UpdateData(CDataExchange::TYPING); });
    };
    // m_checks takes the boxes in the order they are added, and DoDataExchange splits it at the
    // size of the first table, so these two loops must not change places.
    for (const CHtmlCheck& check : kHtmlChecksBefore)
        addCheck(check);
    for (const CHtmlCheck& check : kHtmlChecksAfter)
        addCheck(check);
    checks->addStretch();
    top->addLayout(checks, 1);
    layout->addLayout(top);

    auto* bottom = new QGridLayout;
    auto* boilerplateLabel = PlainLabel(QStringLiteral("Boilerplate file:"), *this);
    m_pBoilerplate = new CBoilerplateBrowse(this);
    m_pBoilerplate->SetText(m_options.m_strBoilerplate);
    m_pBoilerplate->setObjectName(QString::number(IDC_BOILERPLATE));
    boilerplateLabel->setBuddy(m_pBoilerplate);
    bottom->addWidget(boilerplateLabel, 0, 0);
    bottom->addWidget(m_pBoilerplate, 0, 1, 1, 3);
    auto* widthsBox = new QGroupBox(QStringLiteral("Float Left Width (em)"), this);
    auto* widths = new QHBoxLayout(widthsBox);
    static const char* const kWidthLabels[2] = {"Diagram:", "Labels:"};
    const int widthValues[2] = {m_options.m_nWidthDiagram, m_options.m_nWidthLabels};
    for (int i = 0; i < 2; ++i) {
        auto* label = PlainLabel(QString::fromUtf8(kWidthLabels[i]), *widthsBox);
        // A width of 0 is shown as an empty field, which ParseWidth reads back as 0.
        auto* edit = new QLineEdit(widthValues[i] ? QString::number(widthValues[i]) : QString(), widthsBox);
        edit->setObjectName(QString::number(i == 0 ? IDC_WIDTH_DIAGRAM : IDC_WIDTH_LABELS));
        label->setBuddy(edit);
        widths->addWidget(label);
        widths->addWidget(edit);
        m_pWidths[std::size_t(i)] = edit;
    }
    bottom->addWidget(widthsBox, 1, 0, 1, 4);
    layout->addLayout(bottom);
    layout->addStretch();

    // Shows the first suit's mode and text before the handlers are connected.
    OnSuit(0);
    connect(m_pSuits, &QButtonGroup::idClicked, this, [this](int suit) { OnSuit(suit); });
    connect(m_pMode, &QComboBox::activated, this, [this] { OnMode(); });
    connect(m_pModeText, &QLineEdit::textChanged, this, [this] {
        if (m_bWriting)
            return;
        // The other controls are read first, then the text goes to the suit selected now. The edit
        // is enabled in image mode only, so what the user types here is an image source.
        UpdateData(CDataExchange::TYPING);
        if (m_options.SetSuitImageSource(m_nSuit, m_pModeText->text()))
            SetModified();
    });
    connect(&m_pBoilerplate->Edit(), &QLineEdit::textChanged, this, [this] {
        if (m_bWriting)
            return;
        UpdateData(CDataExchange::TYPING);
        if (m_options.SetBoilerplatePath(m_pBoilerplate->GetText()))
            SetModified();
    });
    // Each keystroke goes through the whole exchange, so a width is stored, or refused, as it is
    // typed.
    for (QLineEdit* edit : m_pWidths)
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (!m_bWriting)
                UpdateData(CDataExchange::TYPING);
        });
}

QAbstractButton& COptionsHtml::SuitButton(int suit) const
{
    return *m_pSuits->button(suit);
}

// Needs an initialised page. A bit without a box gives the first box, so the caller has to pass a
// bit from the two tables.
QCheckBox& COptionsHtml::Check(std::uint32_t bit) const
{
    for (const auto& [checkBit, box] : m_checks) {
        if (checkBit == bit)
            return *box;
    }
    return *m_checks.front().second;
}

void COptionsHtml::DoDataExchange(CDataExchange& dx)
{
    // The page puts its values into the controls itself.
    if (!dx.IsSaving())
        return;
    // The boxes before the widths, the widths, then the boxes after them; a
    // refused width leaves what follows it unread.
    const auto readBox = [this](QCheckBox* box, std::uint32_t bit) {
        // Works out the new flags first, so the options and the page are marked only when the box
        // and its bit really disagree.
        const std::uint32_t flags = box->isChecked() ? (m_options.m_nFlags | bit) : (m_options.m_nFlags & ~bit);
        if (flags != m_options.m_nFlags) {
            m_options.m_nFlags = flags;
            m_options.m_bModified = 1;
            SetModified();
        }
    };
    const std::size_t before = std::size(kHtmlChecksBefore);
    for (std::size_t i = 0; i < before; ++i)
        readBox(m_checks[i].second, m_checks[i].first);
    int* const values[2] = {&m_options.m_nWidthDiagram, &m_options.m_nWidthLabels};
    for (int i = 0; i < 2; ++i) {
        const std::optional<int> width = ParseWidth(m_pWidths[std::size_t(i)]->text());
        // Refused as soon as it is typed, and again when the page is left.
        if (!width) {
            dx.Fail(*m_pWidths[std::size_t(i)], QStringLiteral("Enter a nonnegative integer or empty"), true);
            // With "1x" as the diagram width, the first six boxes have already been stored, while
            // both widths and the last three boxes keep their former values.
            return;
        }
        if (*width != *values[i]) {
            *values[i] = *width;
            m_options.m_bModified = 1;
            SetModified();
        }
    }
    for (std::size_t i = before; i < m_checks.size(); ++i)
        readBox(m_checks[i].second, m_checks[i].first);
}

// Shows the selected suit's mode and the text that goes with it: the entity, the image source, or
// the code point, for example "U+2660" for spades. Native has no text, so the edit is left empty.
void COptionsHtml::RefreshModeText()
{
    const int mode = m_options.m_nSuitRender[std::size_t(m_nSuit)];
    QString text;
    switch (mode) {
    case HTML_SUIT_ENTITY: text = QString::fromLatin1(kSuitEntities[m_nSuit]); break;
    case HTML_SUIT_IMG: text = m_options.m_strSuitImgSrc[std::size_t(m_nSuit)]; break;
    case HTML_SUIT_UTF8: text = QStringLiteral("U+%1").arg(int(kSuitCodes[m_nSuit]), 4, 16, QLatin1Char('0')).toUpper(); break;
    default: break;
    }
    // setText emits textChanged, and without this flag its handler would store the entity or code
    // point just shown as the suit's image source.
    m_bWriting = true;
    m_pMode->setCurrentIndex(mode);
    m_pModeText->setText(text);
    m_pModeText->setEnabled(mode == HTML_SUIT_IMG);
    m_bWriting = false;
}

// Nothing has to be saved for the suit that is left, because its mode and its image source were
// stored as they changed.
void COptionsHtml::OnSuit(int suit)
{
    m_nSuit = std::clamp(suit, 0, 3);
    RefreshModeText();
}

// Stores the mode for the selected suit, then refreshes the text, which belongs to the mode. The
// page is marked even when the same mode is chosen again, the options only when it differs.
void COptionsHtml::OnMode()
{
    UpdateData(CDataExchange::TYPING);
    const int mode = m_pMode->currentIndex();
    if (mode >= 0 && mode != m_options.m_nSuitRender[std::size_t(m_nSuit)]) {
        m_options.m_nSuitRender[std::size_t(m_nSuit)] = mode;
        m_options.m_bModified = 1;
    }
    RefreshModeText();
    SetModified();
}

// ---- NavBar ------------------------------------------------------------------------------

CNavBarOptions::CNavBarOptions(CQuorvelDoc& doc) : CLayoutPage(QStringLiteral("NavBar"), doc), m_options(*doc.m_pHtmlOptions) {}

void CNavBarOptions::OnInitDialog()
{
    setObjectName(QString::number(IDD));
    auto* layout = new QVBoxLayout(this);
    QBoxLayout* inner = nullptr;
    AddGroup(*this, *layout, "NavBar on Web Pages", inner, true);
    m_pBar = AddRadios(*this, *inner, IDC_NONE, {"None", "Horizontal", "Vertical"});
    const bool on = (m_options.m_nFlags & HTO_NAVBAR) != 0;
    const bool vertical = (m_options.m_nFlags & HTO_NAVBARVERT) != 0;
    // HTO_NAVBAR decides first: without it the choice is None, even if HTO_NAVBARVERT is set.
    m_pBar->button(!on ? 0 : vertical ? 2 : 1)->setChecked(true);

    auto* heightRow = new QHBoxLayout;
    auto* heightLabel = PlainLabel(QStringLiteral("NavBar height (inches): "), *this);
    // The edit works on this copy, so the height in the options stays as it is until OnOK.
    m_dHeight = m_options.m_dNavBarHeight;
    m_pHeight = new QLineEdit(this);
    m_pHeight->setObjectName(QString::number(IDC_HEIGHT));
    heightLabel->setBuddy(m_pHeight);
    heightRow->addWidget(heightLabel);
    heightRow->addWidget(m_pHeight);
    heightRow->addWidget(PlainLabel(QStringLiteral("(when horizontal)"), *this));
    heightRow->addStretch();
    layout->addLayout(heightRow);
    m_pEvent = AddCheck(*this, *layout, IDC_EVENT, "Show hand record event title");
    m_pEvent->setChecked((m_options.m_nFlags & HTO_NAVBAREVENT) != 0);
    m_pTitleText = AddCheck(*this, *layout, IDC_TITLE_TEXT, "Show hand record title box text");
    m_pTitleText->setChecked((m_options.m_nFlags & HTO_NAVBARTEXT) != 0);
    auto* colors = new QGridLayout;
    // The change handler is empty because this page does not apply colours at once; OnOK reads the
    // button.
    m_pColor = AddColorButton(*this, *colors, 0, IDC_COLOR, "Background color:", Color(COLOR_NAVBAR_BACK), [] {});
    colors->setColumnStretch(2, 1);
    layout->addLayout(colors);
    layout->addStretch();
    UpdateData(CDataExchange::WRITE);
}

QAbstractButton& CNavBarOptions::BarButton(int index) const
{
    return *m_pBar->button(index);
}

void CNavBarOptions::DoDataExchange(CDataExchange& dx)
{
    // Any finite height from 0 to 100 inches; the writer puts it into the
    // style sheet as it stands.
    dx.Number(*m_pHeight, m_dHeight, 0.0, 100.0, 6);
}

// The one place where this page stores its controls. Flags and height mark the HTML options as
// modified, while the colour belongs to the application's table and marks the document.
void CNavBarOptions::OnOK()
{
    const int bar = std::max(0, m_pBar->checkedId());
    // Vertical sets both bits, Horizontal sets HTO_NAVBAR alone and None clears both, so no stale
    // HTO_NAVBARVERT stays behind after a change.
    const std::pair<std::uint32_t, bool> bits[] = {
        {HTO_NAVBAR, bar != 0},
        {HTO_NAVBARVERT, bar == 2},
        {HTO_NAVBAREVENT, m_pEvent->isChecked()},
        {HTO_NAVBARTEXT, m_pTitleText->isChecked()},
    };
    for (const auto& [bit, on] : bits) {
        const std::uint32_t flags = on ? (m_options.m_nFlags | bit) : (m_options.m_nFlags & ~bit);
        if (flags != m_options.m_nFlags) {
            m_options.m_nFlags = flags;
            m_options.m_bModified = 1;
        }
    }
    if (m_dHeight != m_options.m_dNavBarHeight) {
        m_options.m_dNavBarHeight = m_dHeight;
        m_options.m_bModified = 1;
    }
    const std::uint32_t color = ButtonColor(*m_pColor);
    if (color != Color(COLOR_NAVBAR_BACK)) {
        CAppServices::Current().SetColor(COLOR_NAVBAR_BACK, color);
        m_doc.SetModifiedFlag();
    }
}

// ---- Translate ---------------------------------------------------------------------------

namespace {

// The grid of phrases and translations: the two columns always share its
// width equally, whatever the length of the phrases.
class CXLGridCtrl : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The base class goes first, so that the viewport has its new width when the columns are
        // divided.
        QTreeWidget::resizeEvent(event);
        AdjustLayout();
    }
    void showEvent(QShowEvent* event) override
    {
        QTreeWidget::showEvent(event);
        AdjustLayout();
    }

private:
    // Only the first column is set; the tree's last column stretches over what is left. A viewport
    // of 301 pixels gives 150 and 151.
    void AdjustLayout() { setColumnWidth(0, viewport()->width() / 2); }
};

} // namespace

CTranslatePage::CTranslatePage(CQuorvelDoc& doc) : CLayoutPage(QStringLiteral("Translate"), doc) {}

void CTranslatePage::OnInitDialog()
{
    setObjectName(QString::number(IDD));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pGrid = new CXLGridCtrl(this);
    m_pGrid->setColumnCount(2);
    m_pGrid->setHeaderLabels({QStringLiteral("Phrase"), QStringLiteral("Translation")});
    m_pGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                             | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    layout->addWidget(m_pGrid, 1);
    auto* description = new QLabel(this);
    description->setTextFormat(Qt::PlainText);
    description->setWordWrap(true);
    description->setMinimumHeight(3 * fontMetrics().lineSpacing());
    description->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    layout->addWidget(description);

    m_bBuilding = true;
    const CTranslate& table = CTranslate::GetTranslate();
    QTreeWidgetItem* group = nullptr;
    int groupNumber = -1;
    for (int phrase = 0; phrase < CTranslate::PHRASE_COUNT; ++phrase) {
        // Numbers without a phrase give null and get no row, so a row's position is not its phrase
        // number.
        const CTranslate::CPhraseInfo* info = CTranslate::GetPhraseInfo(phrase);
        if (!info)
            continue;
        // A new heading starts whenever the group number changes, so the phrases of a group have
        // to be adjacent in the table; a number that came back later would get a second heading.
        if (!group || info->group != groupNumber) {
            groupNumber = info->group;
            group = new QTreeWidgetItem(m_pGrid, {CTranslate::GroupName(groupNumber)});
            // Enabled and nothing more: a heading can be neither selected nor edited.
            group->setFlags(Qt::ItemIsEnabled);
            group->setFirstColumnSpanned(true);
            group->setExpanded(true);
        }
        const QString value = table.GetTranslation(phrase);
        auto* item = new QTreeWidgetItem(group, {QString::fromUtf8(info->phrase), value});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        // The row keeps its phrase number in column 0 under UserRole. The same role in column 1 is
        // the modified mark, which OnItemChanged sets.
        item->setData(0, Qt::UserRole, phrase);
        item->setToolTip(0, QString::fromUtf8(info->help));
        // The value is the translation at opening, which OnCancel puts back.
        m_items.emplace_back(item, value);
    }
    m_bBuilding = false;
    connect(m_pGrid, &QTreeWidget::itemChanged, this, &CTranslatePage::OnItemChanged);
    connect(m_pGrid, &QTreeWidget::currentItemChanged, this, [description](QTreeWidgetItem* item) {
        // The help text is kept once, as the tool tip, and read from there; the description is
        // emptied when there is no current row.
        description->setText(item ? item->toolTip(0) : QString());
    });
}

// Looks for the phrase number kept in column 0; null when the phrase has no row.
QTreeWidgetItem* CTranslatePage::PhraseItem(int phrase) const
{
    for (const auto& [item, value] : m_items) {
        if (item->data(0, Qt::UserRole).toInt() == phrase)
            return item;
    }
    return nullptr;
}

// The translation table is shared and not part of the page, so an edit takes effect at once. The
// table is set first, then the rank strings are rebuilt and the layouts dropped, and the redraw
// comes last so that it finds all of them up to date.
void CTranslatePage::Store(int phrase, const QString& text)
{
    CTranslate::GetTranslate().SetTranslation(CTranslate::BuiltInPhrase(phrase), text.trimmed());
    CViewHost::Current().BuildRankStrings();
    m_doc.InvalidateAllLayouts();
    RedrawViews(m_doc, 0);
}

void CTranslatePage::OnItemChanged(QTreeWidgetItem* item, int column)
{
    // Ignores changes made by OnCancel, changes of the phrase column, and headings, which have no
    // parent.
    if (m_bBuilding || column != 1 || !item->parent())
        return;
    // Setting the mark emits itemChanged again. The nested call finds the mark already true, and
    // setting an equal value emits nothing, so the recursion stops there.
    item->setData(1, Qt::UserRole, true);     // the modified mark
    Store(item->data(0, Qt::UserRole).toInt(), item->text(1));
}

// The translations were stored as they were typed; what is left is to mark the document. One
// marked row is enough, so the search ends at the first.
void CTranslatePage::OnOK()
{
    for (const auto& [item, value] : m_items) {
        if (item->data(1, Qt::UserRole).toBool()) {
            m_doc.SetModifiedFlag();
            return;
        }
    }
}

void CTranslatePage::OnCancel()
{
    // Keeps OnItemChanged out while the texts go back; otherwise setText would mark the rows again
    // and store them a second time.
    m_bBuilding = true;
    for (const auto& [item, value] : m_items) {
        if (!item->data(1, Qt::UserRole).toBool())
            continue;
        // Restores the text, clears the mark and stores the opening value in the table, for the
        // marked rows alone; the others never left their opening value.
        item->setText(1, value);
        item->setData(1, Qt::UserRole, QVariant());
        Store(item->data(0, Qt::UserRole).toInt(), value);
    }
    m_bBuilding = false;
}

// ---- The sheet ---------------------------------------------------------------------------

CBoardLayoutSheet::CBoardLayoutSheet(CQuorvelDoc& doc, CBoardLayoutValues& values, QWidget* parent)
    : CPropertySheet(QStringLiteral("Board Layout"), parent)
{
    // The order here is the order of the tabs. The page index kept under kOptionPage counts in it,
    // so moving a page changes which one a remembered index opens.
    AddPage(new CBoardLayoutDialog(doc, values));
    AddPage(new CCardTablePage(doc));
    AddPage(new COptionsHtml(doc));
    AddPage(new CNavBarOptions(doc));
    AddPage(new CPipColorsPage(doc));
    AddPage(new COptionsScoreTable(doc));
    AddPage(new CTranslatePage(doc));
    SetPageIndexSetting(kSection, kOptionPage);
}

void CBoardLayoutSheet::OnInitDialog()
{
    // All seven tabs in view, never behind scroll arrows.
    GetTabControl().setUsesScrollButtons(false);
    // Room for the largest page, in the dialog's font, so that the sheet
    // opens at one size on whichever page is made first.
    const QFontMetrics metrics = fontMetrics();
    // Scales with the font: an average character of 7 pixels and a line of 16 give at least 448 by
    // 480.
    GetTabControl().setMinimumSize(64 * metrics.averageCharWidth(), 30 * metrics.lineSpacing());
    new CSizeBox(*this, {}, kSection, false);
}

int CBoardLayoutSheet::Run(CQuorvelDoc& doc, CBoardLayoutValues& values, QWidget* parent)
{
    CBoardLayoutSheet sheet(doc, values, parent);
    // The base class is named because the static Run of this class hides the inherited one. The
    // sheet is a local, so it is gone when the call returns; any result other than Accepted counts
    // as IDCANCEL.
    return sheet.CPropertySheet::Run() == QDialog::Accepted ? IDOK : IDCANCEL;
}
