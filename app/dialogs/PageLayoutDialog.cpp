/*
 * Builds the page layout dialog and keeps three things in step: the controls, the working record
 * m_record and the document. A user's edit goes from the controls through ReadControls into the
 * record, and from there to the document through ApplyPageLayout; a preset or a new layout kind
 * also goes the other way, with WriteControls showing the changed record. Reading is lenient on
 * each edit and strict on OK, where a wrong field keeps the dialog open. Controls are found by
 * their ids, stored as object names, so BuildControls has to run before Field, Radio or
 * WriteControls is used.
 */
#include "app/dialogs/PageLayoutDialog.h"

#include "widgets/DialogControls.h"
#include "document/PrinterHost.h"
#include "document/QuorvelDoc.h"
#include "platform/Reporter.h"
#include "widgets/DataExchange.h"
#include "widgets/KitServices.h"
#include "widgets/SizeBox.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include <cstdint>

namespace {

// The radio buttons of the one group, in group order.
const int kLayoutRadios[] = {
    CPageLayoutDialog::IDC_ONE,        CPageLayoutDialog::IDC_TWO,          CPageLayoutDialog::IDC_FOUR,
    CPageLayoutDialog::IDC_HAND_RECORD, CPageLayoutDialog::IDC_TWO_UP,      CPageLayoutDialog::IDC_CURTAIN_CARD,
    CPageLayoutDialog::IDC_FIT,
};
// Parallel to kLayoutRadios: entry i labels radio i, and the same i is the button's id in the
// group and the index the kind functions use, so the two arrays must keep one order.
const char* const kLayoutTexts[] = {
    "One board per page", "Two boards per page", "Four boards per page", "Hand record",
    "2-up board prep",    "Curtain card",        "As many as will fit (columns):",
};
// The kinds of radio indexes 1 to 5 (0 is one board, 6 the columns).
const int kRadioKinds[] = {LAYOUT_ONE, LAYOUT_TWO, LAYOUT_FOUR, LAYOUT_HAND_RECORD, LAYOUT_TWO_UP, LAYOUT_CURTAIN_CARD};

// Left, top, right, bottom: BuildControls pairs this order with its labels and ReadControls with
// its value pointers, so the three lists must change together.
const int kMarginFields[] = {CPageLayoutDialog::IDC_LEFT, CPageLayoutDialog::IDC_TOP, CPageLayoutDialog::IDC_RIGHT,
                             CPageLayoutDialog::IDC_BOTTOM};

const QString kInvalidMargin = QStringLiteral("Invalid margin value");
const QString kInvalidGutter = QStringLiteral("Invalid gutter size value");
const QString kMarginsOverlap =
    QStringLiteral("The margins overlap or they are off the paper.\r\nEnter a different margin size.");

// Gives a reference so that a loop over kMarginFields can reach the record's four members. Every
// id other than left, top and right lands on the bottom margin, so only ids from kMarginFields
// belong here.
std::int32_t& MarginOf(CPageLayoutSettings& record, int field)
{
    switch (field) {
    case CPageLayoutDialog::IDC_LEFT: return record.m_nLeft;
    case CPageLayoutDialog::IDC_TOP: return record.m_nTop;
    case CPageLayoutDialog::IDC_RIGHT: return record.m_nRight;
    default: return record.m_nBottom;
    }
}

} // namespace

QString FormatInches(int thousandths)
{
    return CDataExchange::FormatNumber(thousandths / 1000.0, 3);
}

CPageLayoutDialog::CPageLayoutDialog(CQuorvelDoc& doc, const CPageLayoutSettings& layout, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_record(layout)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Page Layout"));
    BuildControls();
    RadioIndexOfKind(m_record.m_nKind, &m_nColumns);
    WriteControls();
    // From here on the handlers act; until now each returned at once, so filling the controls
    // could not apply anything to the document.
    m_bReady = true;
    new CSizeBox(*this, {}, QStringLiteral("Page Layout"), false);
}

void CPageLayoutDialog::BuildControls()
{
    auto named = [](QWidget* control, int id) {
        control->setObjectName(QString::number(id));
        return control;
    };

    // Boards per page.
    auto* perPage = new QGroupBox(QStringLiteral("Boards per page"), this);
    auto* perPageRows = new QGridLayout(perPage);
    m_pLayouts = new QButtonGroup(this);
    for (int i = 0; i < int(std::size(kLayoutRadios)); ++i) {
        auto* radio = new QRadioButton(QString::fromLatin1(kLayoutTexts[i]), perPage);
        named(radio, kLayoutRadios[i]);
        // The group id is the position 0 to 6, not the control id, so checkedId() can go straight
        // to KindOfRadioIndex and button() can take what RadioIndexOfKind returns.
        m_pLayouts->addButton(radio, i);
        perPageRows->addWidget(radio, i, 0);
    }
    m_pColumns = new QComboBox(perPage);
    named(m_pColumns, IDC_COLUMNS);
    for (int i = 1; i <= 4; ++i)
        m_pColumns->addItem(QString::number(i));
    perPageRows->addWidget(m_pColumns, 6, 1);

    auto* orientation = new QGroupBox(QStringLiteral("Orientation"), this);
    auto* orientationRows = new QVBoxLayout(orientation);
    m_pPortrait = new QRadioButton(QStringLiteral("Portrait"), orientation);
    m_pLandscape = new QRadioButton(QStringLiteral("Landscape"), orientation);
    named(m_pPortrait, IDC_PORTRAIT);
    named(m_pLandscape, IDC_LANDSCAPE);
    orientationRows->addWidget(m_pPortrait);
    orientationRows->addWidget(m_pLandscape);

    // Margins with their presets.
    auto* margins = new QGroupBox(QStringLiteral("Margins (inches)"), this);
    auto* marginRows = new QGridLayout(margins);
    const char* const marginLabels[] = {"Left:", "Top:", "Right:", "Bottom:"};
    for (int i = 0; i < 4; ++i) {
        auto* edit = new QLineEdit(margins);
        named(edit, kMarginFields[i]);
        auto* label = new QLabel(QString::fromLatin1(marginLabels[i]), margins);
        label->setBuddy(edit);
        marginRows->addWidget(label, i / 2, (i % 2) * 2);
        marginRows->addWidget(edit, i / 2, (i % 2) * 2 + 1);
    }
    m_pPresets = new QComboBox(margins);
    named(m_pPresets, IDC_PRESETS);
    m_pPresets->addItems({QStringLiteral("Zero Margins"), QStringLiteral("Minimum Printable Margins"),
                          QStringLiteral("Default Hand Record Margins"), QStringLiteral("Default Layout Margins")});
    // The grey prompt shows whenever no entry is selected.
    m_pPresets->setPlaceholderText(QStringLiteral("Select Margin Preset..."));
    m_pPresets->setCurrentIndex(-1);
    marginRows->addWidget(m_pPresets, 2, 0, 1, 4);

    // The gutters.
    auto gutter = [&](const QString& title, const QString& label, int editId, int linesId, QCheckBox*& lines) {
        auto* box = new QGroupBox(title, this);
        auto* rows = new QFormLayout(box);
        auto* edit = new QLineEdit(box);
        named(edit, editId);
        rows->addRow(label, edit);
        lines = new QCheckBox(QStringLiteral("Draw gutter lines"), box);
        named(lines, linesId);
        rows->addRow(lines);
        return box;
    };
    QGroupBox* vertical = gutter(QStringLiteral("Vertical Gutters"), QStringLiteral("Width (inches):"), IDC_GUTTER_WIDTH,
                                 IDC_GUTTER_V_LINES, m_pGutterVLines);
    QGroupBox* horizontal = gutter(QStringLiteral("Horizontal Gutters"), QStringLiteral("Height (inches):"),
                                   IDC_GUTTER_HEIGHT, IDC_GUTTER_H_LINES, m_pGutterHLines);

    const CDialogButtonRow buttons = MakeDialogButtonRow(*this, QStringLiteral("OK"), ID_HELP);

    auto* grid = new QGridLayout(this);
    grid->addWidget(perPage, 0, 0, 2, 1);
    grid->addWidget(orientation, 2, 0);
    grid->addWidget(margins, 0, 1);
    grid->addWidget(vertical, 1, 1);
    grid->addWidget(horizontal, 2, 1);
    grid->addLayout(buttons.row, 3, 0, 1, 2);

    connect(buttons.first, &QPushButton::clicked, this, &CPageLayoutDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttons.help, &QPushButton::clicked, this, [] { Kit::ShowHelp(0x20000 + IDD); });
    // textEdited, clicked, idClicked and activated report only the user's actions, not setText,
    // setChecked or setCurrentIndex. WriteControls can therefore fill the controls without running
    // these handlers; with textChanged or toggled, each write would read half-filled controls back
    // into the record.
    for (int id : {IDC_LEFT, IDC_TOP, IDC_RIGHT, IDC_BOTTOM, IDC_GUTTER_WIDTH, IDC_GUTTER_HEIGHT})
        connect(&Field(id), &QLineEdit::textEdited, this, [this] { OnChange(); });
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{m_pGutterHLines, m_pGutterVLines, m_pPortrait, m_pLandscape})
        connect(button, &QAbstractButton::clicked, this, [this] { OnChange(); });
    connect(m_pLayouts, &QButtonGroup::idClicked, this, [this] { OnLayoutChange(); });
    connect(m_pColumns, &QComboBox::activated, this, [this] { OnColumnsChange(); });
    connect(m_pPresets, &QComboBox::activated, this, [this](int index) { OnPreset(index); });
}

QLineEdit& CPageLayoutDialog::Field(int id) const
{
    return *findChild<QLineEdit*>(QString::number(id));
}

QRadioButton& CPageLayoutDialog::Radio(int id) const
{
    return *findChild<QRadioButton*>(QString::number(id));
}

// The fitting layouts are a run of kinds offset by the columns index: LAYOUT_FIT_FIRST + 2 gives
// radio 6 and columns index 2, which the list shows as 3. Other kinds give columns index 0, and a
// kind found nowhere gives radio 0, one board per page. columns may be null.
int CPageLayoutDialog::RadioIndexOfKind(int kind, int* columns)
{
    if (columns)
        *columns = 0;
    if (kind >= LAYOUT_FIT_FIRST && kind <= LAYOUT_FIT_LAST) {
        if (columns)
            *columns = kind - LAYOUT_FIT_FIRST;
        return 6;
    }
    for (int i = 1; i < int(std::size(kRadioKinds)); ++i) {
        if (kRadioKinds[i] == kind)
            return i;
    }
    return 0;
}

// Undoes RadioIndexOfKind. Index 6 is handled first because kRadioKinds has entries only for 0 to
// 5; an index out of range, such as the -1 a group gives when no button is checked, becomes one
// board per page.
int CPageLayoutDialog::KindOfRadioIndex(int index, int columns)
{
    if (index == 6)
        return LAYOUT_FIT_FIRST + columns;
    return index >= 1 && index < int(std::size(kRadioKinds)) ? kRadioKinds[index] : LAYOUT_ONE;
}

// Also resets m_nColumns from the record's kind, so OnColumnsChange compares with what the list
// now shows. Each length field is rewritten, which replaces text that a lenient read had refused
// with the value last kept.
void CPageLayoutDialog::WriteControls()
{
    const int index = RadioIndexOfKind(m_record.m_nKind, &m_nColumns);
    m_pLayouts->button(index)->setChecked(true);
    m_pColumns->setCurrentIndex(m_nColumns);
    (m_record.m_bLandscape ? m_pLandscape : m_pPortrait)->setChecked(true);
    m_pGutterHLines->setChecked(m_record.m_bGutterH != 0);
    m_pGutterVLines->setChecked(m_record.m_bGutterV != 0);
    for (int field : kMarginFields)
        Field(field).setText(FormatInches(MarginOf(m_record, field)));
    Field(IDC_GUTTER_WIDTH).setText(FormatInches(m_record.m_nGutterWidth));
    Field(IDC_GUTTER_HEIGHT).setText(FormatInches(m_record.m_nGutterHeight));
}

const CPrinterMetrics& CPageLayoutDialog::PrinterMetrics() const
{
    // The printer does not change while the dialog is open.
    if (!m_metrics)
        m_metrics = CPrinterHost::Current().GetPrinterMetrics();
    return *m_metrics;
}

// Returns 0 when the margins fit, otherwise the id of the field to blame. On a page 5100 pixels
// wide, a left margin of 5200 blames the left field; left 3000 with right 2400 makes 5400 and
// blames the right one; 3000 with 2100 just fits, as equality passes. Width is tested before
// height, so with both wrong the horizontal field is named.
int CPageLayoutDialog::FitTest(const CInchRect& margins) const
{
    const CPrinterMetrics& metrics = PrinterMetrics();
    const CInchRect pixels = InchThousandthsToPrinterRect(margins, metrics);
    // Summed in 64 bits: two large margins must not wrap round to a fit.
    const std::int64_t width = metrics.physWidth;
    const std::int64_t height = metrics.physHeight;
    if (pixels.left > width)
        return IDC_LEFT;
    if (std::int64_t(pixels.left) + pixels.right > width)
        return IDC_RIGHT;
    if (pixels.top > height)
        return IDC_TOP;
    if (std::int64_t(pixels.top) + pixels.bottom > height)
        return IDC_BOTTOM;
    return 0;
}

// Works on copies of the lengths and stores them only at the end, so a strict failure leaves the
// record's margins and gutters as they were. The gutter lines, orientation and columns index are
// taken over at once, before any field is tested.
bool CPageLayoutDialog::ReadControls(bool strict)
{
    const CDataExchange::Mode mode = strict ? CDataExchange::LEAVING : CDataExchange::TYPING;
    // Each length on its own: while typing, a wrong field keeps its value and
    // the others are still read; strictly, the first wrong one ends it.
    auto length = [this, mode](int field, int& value, const QString& message) {
        CDataExchange dx(mode);
        // The field shows inches and the value is in thousandths, hence the factor 1000 and the
        // upper limit 100000 / 1000.0 = 100 inches.
        return dx.Scaled(Field(field), value, 1000, 0, kMaxLength / 1000.0, 0, message);
    };

    m_nColumns = std::max(m_pColumns->currentIndex(), 0);
    const int index = m_pLayouts->checkedId();
    m_record.m_bLandscape = m_pLandscape->isChecked() ? 1 : 0;
    m_record.m_bGutterH = m_pGutterHLines->isChecked() ? 1 : 0;
    m_record.m_bGutterV = m_pGutterVLines->isChecked() ? 1 : 0;

    CInchRect margins{m_record.m_nLeft, m_record.m_nTop, m_record.m_nRight, m_record.m_nBottom};
    int* const marginValues[] = {&margins.left, &margins.top, &margins.right, &margins.bottom};
    for (int i = 0; i < 4; ++i) {
        // length() comes first in the condition so that it runs in both modes; with strict in
        // front, no margin would be read while typing.
        if (!length(kMarginFields[i], *marginValues[i], kInvalidMargin) && strict)
            return false;
    }
    int gutters[] = {m_record.m_nGutterWidth, m_record.m_nGutterHeight};
    const int gutterFields[] = {IDC_GUTTER_WIDTH, IDC_GUTTER_HEIGHT};
    for (int i = 0; i < 2; ++i) {
        if (!length(gutterFields[i], gutters[i], kInvalidGutter) && strict)
            return false;
    }

    m_record.m_nKind = KindOfRadioIndex(index, m_nColumns);
    if (const int field = FitTest(margins)) {
        // While typing the last margins that fitted stay.
        if (strict)
            return CDataExchange(mode).Fail(Field(field), kMarginsOverlap);
    } else {
        // The four margins go in together or not at all: while the right margin does not fit, a
        // valid new top margin waits too.
        m_record.m_nLeft = margins.left;
        m_record.m_nTop = margins.top;
        m_record.m_nRight = margins.right;
        m_record.m_nBottom = margins.bottom;
    }
    m_record.m_nGutterWidth = gutters[0];
    m_record.m_nGutterHeight = gutters[1];
    return true;
}

void CPageLayoutDialog::OnChange()
{
    if (!m_bReady)
        return;
    ReadControls(false);
    m_doc.ApplyPageLayout(m_record);
}

void CPageLayoutDialog::OnLayoutChange()
{
    if (!m_bReady)
        return;
    // Taken first, because ReadControls overwrites the kind. The comparison is by kind and not by
    // radio, so going from two fitted columns to three counts as a change although radio 6 stays
    // checked.
    const int before = m_record.m_nKind;
    ReadControls(false);
    const int kind = m_record.m_nKind;
    if (kind == before)
        return;
    // A layout of the other family starts from that family's saved layout:
    // its margins, gutters, lines and orientation.
    m_doc.SavePageLayouts();
    const int slot = kind == LAYOUT_HAND_RECORD ? LAYOUT_SLOT_HAND_RECORD : LAYOUT_SLOT_NORMAL;
    if (const CPageLayoutSettings* saved = m_doc.GetSavedPageLayout(slot))
        m_record = *saved;
    // The saved record brings its own kind along, so the one just chosen is put back. With nothing
    // saved in the slot, the current margins and gutters carry on.
    m_record.m_nKind = kind;
    // The fields must show the loaded record before the next edit, or ReadControls would read the
    // former texts back into it.
    WriteControls();
    m_doc.ApplyPageLayout(m_record);
}

void CPageLayoutDialog::OnColumnsChange()
{
    if (!m_bReady || m_pColumns->currentIndex() == m_nColumns)
        return;
    // Checking the radio from code does not emit idClicked, so OnLayoutChange is called directly;
    // it picks up the new column count through ReadControls.
    m_pLayouts->button(6)->setChecked(true);
    OnLayoutChange();
}

void CPageLayoutDialog::OnPreset(int preset)
{
    if (!m_bReady)
        return;
    CInchRect margins{0, 0, 0, 0};
    switch (preset) {
    case PRESET_ZERO:
        break;
    case PRESET_MINIMUM:
        margins = GetUnprintableMargins(PrinterMetrics());
        break;
    // A scratch record works out the hand record margins from the printer's unprintable edges;
    // only its four margins are used.
    case PRESET_HAND_RECORD: {
        CPageLayoutSettings defaults;
        const CInchRect unprintable = GetUnprintableMargins(PrinterMetrics());
        defaults.SetHandRecordDefaults(0, 0, unprintable.left, unprintable.top, unprintable.right, unprintable.bottom);
        margins = CInchRect{defaults.m_nLeft, defaults.m_nTop, defaults.m_nRight, defaults.m_nBottom};
        break;
    }
    case PRESET_DEFAULT_LAYOUT:
        margins = m_doc.m_rcDefaultMargins;
        break;
    default:
        return;
    }
    m_record.m_nLeft = margins.left;
    m_record.m_nTop = margins.top;
    m_record.m_nRight = margins.right;
    m_record.m_nBottom = margins.bottom;
    WriteControls();
    m_doc.ApplyPageLayout(m_record);
    // The prompt shows again, so that the same preset can be chosen twice.
    m_pPresets->setCurrentIndex(-1);
}

void CPageLayoutDialog::accept()
{
    // Every valid change is already applied; OK only checks.
    if (ReadControls(true))
        QDialog::accept();
}
