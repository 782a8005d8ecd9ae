/*
 * Edits the page footers of a document in a property sheet with one page for each footer the flags
 * call for, each page holding a left, center and right text. Text moves between the edits and the
 * working footer data through DoDataExchange, and field buttons insert percent codes into the part
 * that last had the focus. The set of pages is fixed when the sheet is constructed, so clicking
 * one of the two flag boxes saves the pages, changes the flag and ends the sheet with a result of
 * its own. Apply hands the working data to the document while the sheet stays open; after OK,
 * RunSheet only reads the pages.
 */
#include "app/dialogs/PageFooterSheet.h"

#include "widgets/DialogControls.h"
#include "document/QuorvelDoc.h"
#include "platform/Reporter.h"
#include "widgets/QVEdit.h"
#include "widgets/SizeBox.h"

#include <QtCore/QEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QTextCursor>
#include <QtGui/QTextOption>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace {

// Pages by flags, in tab order: caption and footer kind.
struct CPageSpec
{
    const char* caption;
    int kind;
};
// No flags give the single page "Footer", and first-page alone adds its page behind it. Odd/even
// alone gives Odd and Even; both flags give First, Odd, Even.
std::vector<CPageSpec> PagesOfFlags(std::uint32_t flags)
{
    const bool oddEven = flags & CPageFooterData::PFF_ODD_EVEN;
    const bool first = flags & CPageFooterData::PFF_FIRST_PAGE;
    std::vector<CPageSpec> pages;
    if (oddEven && first)
        pages.push_back({"First Page Footer", CPageFooterData::KIND_FIRST});
    if (oddEven) {
        // Odd pages use the KIND_ALL texts, the same ones that "Footer" shows without the flag, so
        // switching the flag changes the caption but not the text behind it.
        pages.push_back({"Odd Page Footer", CPageFooterData::KIND_ALL});
        pages.push_back({"Even Page Footer", CPageFooterData::KIND_EVEN});
    } else {
        pages.push_back({"Footer", CPageFooterData::KIND_ALL});
        if (first)
            pages.push_back({"First Page Footer", CPageFooterData::KIND_FIRST});
    }
    return pages;
}

// A field's code: each letter after a percent sign ("Pf" gives %P%f).
QString CodeOf(const CPageFooterPage::CField& field)
{
    QString code;
    for (const char* letter = field.letters; *letter; ++letter)
        code += QStringLiteral("%") + QLatin1Char(*letter);
    return code;
}

// The picture of a field button, drawn on a 16-unit grid at a size in
// pixels: where the field's text comes from.
QPixmap FieldPicture(int id, int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // From here on coordinates are grid units: at size 32 a unit is two pixels, at 16 it is one.
    painter.scale(size / 16.0, size / 16.0);
    const QColor ink(0x30, 0x30, 0x30);
    const QPen outline(ink, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    painter.setPen(outline);
    // A sheet of paper with a folded corner, and lines of text on it.
    const auto page = [&](double x, double y, double w, double h) {
        // The corner cut off at the top right is 3 units wide and high. For page(2.5, 1.5, 11, 13)
        // the top edge stops at x 10.5 and the right edge starts at y 4.5; the polyline below adds
        // the fold itself.
        const QPolygonF sheet({QPointF(x, y), QPointF(x + w - 3, y), QPointF(x + w, y + 3), QPointF(x + w, y + h),
                               QPointF(x, y + h)});
        painter.setBrush(Qt::white);
        painter.drawPolygon(sheet);
        painter.drawPolyline(QPolygonF({QPointF(x + w - 3, y), QPointF(x + w - 3, y + 3), QPointF(x + w, y + 3)}));
    };
    // Lines lie 2 units apart and use the pen that is set at the time of the call. With y 4.5 and
    // count 5 they fall at 4.5, 6.5, 8.5, 10.5 and 12.5.
    const auto lines = [&](double x, double y, double w, int count) {
        for (int i = 0; i < count; ++i)
            painter.drawLine(QPointF(x, y + 2 * i), QPointF(x + w, y + 2 * i));
    };
    switch (id) {
    case 1323: // site: a pin on a map
        painter.setBrush(QColor(0xD0, 0x30, 0x30));
        painter.drawPath([] {
            QPainterPath pin;
            pin.moveTo(8, 15);
            pin.cubicTo(3, 9, 3, 7.5, 3, 6);
            // The negative sweep runs clockwise from the left point (3, 6) over the top to (13,
            // 6), which joins the curve coming up from the tip to the one going back down.
            pin.arcTo(3, 1, 10, 10, 180, -180);
            pin.cubicTo(13, 7.5, 13, 9, 8, 15);
            return pin;
        }());
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(8, 6), 2, 2);
        break;
    case 33130: // event: a flag on its pole
        painter.drawLine(QPointF(3.5, 1.5), QPointF(3.5, 15));
        painter.setBrush(QColor(0x30, 0x70, 0xD0));
        painter.drawPolygon(QPolygonF({QPointF(3.5, 2), QPointF(14, 2), QPointF(11, 5.5), QPointF(14, 9), QPointF(3.5, 9)}));
        break;
    case 1325: // deal set: a tag on a string
        painter.setBrush(QColor(0xF0, 0xC0, 0x40));
        painter.drawPolygon(QPolygonF({QPointF(1.5, 8), QPointF(6, 3.5), QPointF(14.5, 3.5), QPointF(14.5, 12.5),
                                       QPointF(6, 12.5)}));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(6, 8), 1.3, 1.3);
        lines(9, 6.5, 4, 2);
        break;
    case 33129: // title box text: a framed box with a heading and lines
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(1.5, 2.5, 13, 11));
        painter.setPen(QPen(ink, 2.0));
        painter.drawLine(QPointF(4, 5.5), QPointF(12, 5.5));
        // The thick pen is for the heading alone; without this the text lines would be 2 units
        // thick as well.
        painter.setPen(outline);
        lines(4, 8.5, 8, 3);
        break;
    case 1364: // page number: a page with its number at the foot
        page(2.5, 1.5, 11, 13);
        lines(4.5, 4.5, 7, 3);
        painter.setBrush(ink);
        painter.drawRect(QRectF(6.5, 11, 3, 2));
        break;
    case 1365: // number of pages: a stack of pages
        // Drawn from back to front: each sheet is filled white and covers part of the one before,
        // 2 units further left and down.
        page(5.5, 1.5, 9, 10);
        page(3.5, 3.5, 9, 10);
        page(1.5, 5.5, 9, 9.5);
        lines(3, 9, 5, 3);
        break;
    case 1366: // date: a calendar leaf
        painter.setBrush(Qt::white);
        painter.drawRect(QRectF(1.5, 2.5, 13, 12));
        painter.setBrush(QColor(0xD0, 0x30, 0x30));
        painter.drawRect(QRectF(1.5, 2.5, 13, 3));
        painter.setBrush(ink);
        // Twelve day marks in three rows of four: x runs 3.5, 6.2, 8.9, 11.6 and y runs 7.3, 9.6,
        // 11.9, which stays within the leaf's lower edge at 14.5.
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 4; ++column)
                painter.drawRect(QRectF(3.5 + 2.7 * column, 7.3 + 2.3 * row, 1, 1));
        }
        break;
    case 1082: // file path: a folder holding a page
        painter.setBrush(QColor(0xF0, 0xC8, 0x50));
        painter.drawPolygon(QPolygonF({QPointF(0.5, 3.5), QPointF(5, 3.5), QPointF(6.5, 5), QPointF(15.5, 5),
                                       QPointF(15.5, 14.5), QPointF(0.5, 14.5)}));
        page(6.5, 7.5, 7, 7);
        lines(8, 10, 4, 2);
        break;
    case 1367: // file name: a page with lines of text
    // An id without a picture of its own gets the file name's page.
    default:
        page(2.5, 0.5, 11, 15);
        lines(4.5, 4.5, 7, 5);
        break;
    }
    return picture;
}

// A field button's image, also drawn twice as large for dense screens.
QIcon FieldIcon(int id)
{
    QIcon icon;
    for (int size : {16, 32})
        icon.addPixmap(FieldPicture(id, size));
    return icon;
}

} // namespace

// ---- Page ----

const CPageFooterPage::CField CPageFooterPage::kFields[9] = {
    {1323, "Insert Site", "s"},           {33130, "Insert Event", "e"},      {1325, "Insert Deal Set ID", "i"},
    {33129, "Insert Title Box Text", "t"}, {1364, "Insert Page Number", "n"}, {1365, "Insert Number of Pages", "N"},
    {1366, "Insert Date", "D"},           {1082, "Insert File Path", "Pf"},  {1367, "Insert File Name", "f"},
};

CPageFooterPage::CPageFooterPage(const QString& caption, int kind, CPageFooterData& data)
    : CPropertyPage(caption), m_nKind(kind), m_data(data)
{
    setObjectName(QString::number(IDD));
}

void CPageFooterPage::OnInitDialog()
{
    auto* layout = new QVBoxLayout(this);

    // The field buttons, in groups: the titles, the pages, the date, the file.
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->addStretch(1);
    for (const CField& field : kFields) {
        // A picture on a square button; the tip names the field.
        auto* button = new QPushButton(this);
        button->setObjectName(QString::number(field.id));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then
        // press a field button.
        button->setAutoDefault(false);
        // A click leaves the focus in the part, where the code goes.
        button->setFocusPolicy(Qt::TabFocus);
        button->setToolTip(QString::fromLatin1(field.name) + QLatin1Char('\t') + QString::fromLatin1(field.letters));
        button->setAccessibleName(QString::fromLatin1(field.name));
        button->setIcon(FieldIcon(field.id));
        button->setIconSize(QSize(16, 16));
        button->setFixedSize(24, 24);
        connect(button, &QPushButton::clicked, this, [this, id = field.id] { InsertField(id); });
        row->addWidget(button);
        // A gap follows the last button of a group, which splits the nine into 4, 2, 1 and 2. The
        // ids must be changed along with the order of kFields.
        if (field.id == 33129 || field.id == 1365 || field.id == 1366)
            row->addSpacing(8);
    }
    row->addStretch(1);
    layout->addLayout(row);

    auto* parts = new QGridLayout;
    const char* const labels[] = {"Left section:", "Center section:", "Right section:"};
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    for (int position = 0; position < 3; ++position) {
        auto* edit = new CQVEdit(this);
        // The three edits take consecutive ids from IDC_LEFT on, in the order left, center, right.
        edit->setObjectName(QString::number(IDC_LEFT + position));
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        // The option is a copy, so it has to be set back on the document to align all paragraphs
        // of the part.
        QTextOption option = edit->document()->defaultTextOption();
        option.setAlignment(alignments[position]);
        edit->document()->setDefaultTextOption(option);
        edit->setMinimumHeight(4 * edit->fontMetrics().lineSpacing());
        // Lets eventFilter see which part gains the focus.
        edit->installEventFilter(this);
        connect(edit, &QPlainTextEdit::textChanged, this, [this] { SetModified(true); });
        auto* label = new QLabel(QString::fromLatin1(labels[position]), this);
        label->setBuddy(edit);
        parts->addWidget(label, 0, position);
        parts->addWidget(edit, 1, position);
        m_edits[std::size_t(position)] = edit;
    }
    layout->addLayout(parts, 1);

    m_pOddEven = new QCheckBox(QStringLiteral("Different odd and even pages"), this);
    m_pOddEven->setObjectName(QString::number(IDC_ODD_EVEN));
    m_pFirstPage = new QCheckBox(QStringLiteral("Different first page"), this);
    m_pFirstPage->setObjectName(QString::number(IDC_FIRST_PAGE));
    layout->addWidget(m_pOddEven);
    layout->addWidget(m_pFirstPage);
    m_pOddEven->setChecked(m_data.m_dwFlags & CPageFooterData::PFF_ODD_EVEN);
    m_pFirstPage->setChecked(m_data.m_dwFlags & CPageFooterData::PFF_FIRST_PAGE);
    // The clicked signal comes from the user's action and not from setChecked, so showing the
    // stored flags above does not end the sheet.
    connect(m_pOddEven, &QCheckBox::clicked, this, [this](bool on) { OnFlagBox(IDC_ODD_EVEN, on); });
    connect(m_pFirstPage, &QCheckBox::clicked, this, [this](bool on) { OnFlagBox(IDC_FIRST_PAGE, on); });

    UpdateData(CDataExchange::WRITE);
    // Must come after the edits are filled, since setting their text fires textChanged, which
    // marks the page modified.
    SetModified(false);
}

void CPageFooterPage::DoDataExchange(CDataExchange& dx)
{
    for (int position = 0; position < 3; ++position) {
        // Texts of all kinds lie in one array, POSITION_COUNT entries to a kind, so the page's
        // left part is at m_nKind * POSITION_COUNT and center and right follow. The reference lets
        // the same entry serve both directions.
        QString& text = m_data.m_strTexts[std::size_t(m_nKind * CPageFooterData::POSITION_COUNT + position)];
        CQVEdit& edit = Edit(position);
        if (dx.IsSaving())
            text = LinesToStored(edit.toPlainText());
        else
            edit.setPlainText(StoredToLines(text));
    }
}

bool CPageFooterPage::eventFilter(QObject* watched, QEvent* event)
{
    // The part that gains the focus is where the field buttons insert; it
    // keeps its own selection while the focus is elsewhere.
    if (event->type() == QEvent::FocusIn) {
        for (CQVEdit* edit : m_edits) {
            if (edit == watched)
                m_pCurrent = edit;
        }
    }
    // The event is only observed; the base class still decides what becomes of it.
    return CPropertyPage::eventFilter(watched, event);
}

// Finds the button by its object name, which OnInitDialog sets to the id in decimal. The page must
// be initialized and the id must be one from kFields, as the result is dereferenced.
QPushButton& CPageFooterPage::FieldButton(int id) const
{
    return *findChild<QPushButton*>(QString::number(id));
}

// Does nothing while no part has been recorded by eventFilter, or when the id is not in kFields.
void CPageFooterPage::InsertField(int id)
{
    if (!m_pCurrent)
        return;
    for (const CField& field : kFields) {
        if (field.id != id)
            continue;
        const QString code = CodeOf(field);
        // textCursor() returns a copy, but inserting through it edits the document and replaces a
        // selection. Id 1082 has the letters "Pf" and so inserts %P%f.
        m_pCurrent->textCursor().insertText(code);
        // A button reached with Tab holds the focus itself, so it is given back to the part for
        // further typing.
        m_pCurrent->setFocus(Qt::OtherFocusReason);
        return;
    }
}

// Passes the click on to the sheet, which closes as a result; in a sheet of another type the click
// has no effect on the flags.
void CPageFooterPage::OnFlagBox(int id, bool on)
{
    if (auto* sheet = dynamic_cast<CPageFooterPropertySheet*>(GetSheet())) {
        const std::uint32_t bit = id == IDC_ODD_EVEN ? CPageFooterData::PFF_ODD_EVEN : CPageFooterData::PFF_FIRST_PAGE;
        sheet->SetFooterFlag(bit, on, id);
    }
}

// ---- Sheet ----

CPageFooterPropertySheet::CPageFooterPropertySheet(CQuorvelDoc& doc, CPageFooterSheet& working, QWidget* parent)
    : CPropertySheet(QStringLiteral("Page Footers"), parent), m_doc(doc), m_working(working)
{
    for (const CPageSpec& spec : PagesOfFlags(working.m_data.m_dwFlags))
        AddPage(new CPageFooterPage(QString::fromLatin1(spec.caption), spec.kind, working.m_data));
    // Apply beside OK and Cancel.
    m_pApply = new QPushButton(QStringLiteral("&Apply"), this);
    m_pApply->setObjectName(QString::number(ID_APPLY));
    m_pApply->setAutoDefault(false);
    // Relies on the base sheet keeping its row of buttons as the last item of its layout. If that
    // item is no box layout, the button is not placed in any layout.
    if (auto* buttons = qobject_cast<QBoxLayout*>(layout()->itemAt(layout()->count() - 1)->layout()))
        buttons->addWidget(m_pApply);
    connect(m_pApply, &QPushButton::clicked, this, [this] { OnApply(); });
}

void CPageFooterPropertySheet::OnInitDialog()
{
    new CSizeBox(*this, {}, QStringLiteral("PageFooter"), false);
}

// Gives null when the current flags produce no such page, for example KIND_EVEN without the
// odd/even flag. The cast holds because the constructor adds only CPageFooterPage objects; a page
// of another type would break it.
CPageFooterPage* CPageFooterPropertySheet::PageOfKind(int kind) const
{
    for (int i = 0; i < GetPageCount(); ++i) {
        auto* page = static_cast<CPageFooterPage*>(GetPage(i));
        if (page->GetKind() == kind)
            return page;
    }
    return nullptr;
}

void CPageFooterPropertySheet::ReadPages()
{
    for (int i = 0; i < GetPageCount(); ++i) {
        // A page that is not created yet has no edits to read, and its texts in the working data
        // stay as they are.
        if (CPropertyPage* page = GetPage(i); page->IsCreated())
            page->UpdateData(CDataExchange::LEAVING);
    }
}

void CPageFooterPropertySheet::SetFooterFlag(std::uint32_t bit, bool on, int boxId)
{
    // What the showing page holds goes into the rebuilt sheet too.
    ReadPages();
    if (on)
        m_working.m_data.m_dwFlags |= bit;
    else
        m_working.m_data.m_dwFlags &= ~bit;
    // Ends the sheet with the box's id as its result. The working data by now holds both the typed
    // text and the new flag, so a sheet constructed from it shows the right pages with nothing
    // lost.
    done(boxId);
}

// The pages must be read first, or the document would get the texts from before the latest typing.
// Clearing the modified marks afterwards makes later edits count as new changes.
void CPageFooterPropertySheet::OnApply()
{
    ReadPages();
    m_doc.ApplyPageFooter(m_working);
    for (int i = 0; i < GetPageCount(); ++i)
        GetPage(i)->SetModified(false);
}

// Runs the sheet and reduces its result to IDOK, IDCANCEL or one of the two rebuild codes. On IDOK
// the working data is up to date but has not been applied to the document here, which is left to
// the caller.
int CPageFooterPropertySheet::RunSheet()
{
    const int result = Run();
    if (result == QDialog::Accepted) {
        ReadPages();
        return IDOK;
    }
    // Rebuild codes are returned unchanged, so that the caller can tell a changed flag box from a
    // cancelled sheet.
    if (result == PAGE_FOOTER_REBUILD_FIRST || result == PAGE_FOOTER_REBUILD_ODD_EVEN)
        return result;
    return IDCANCEL;
}
