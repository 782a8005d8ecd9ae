#include "app/dialogs/PageFooterSheet.h"

#include "widgets/DialogControls.h"
#include "document/QuorvelDoc.h"
#include "platform/Reporter.h"
#include "widgets/QVEdit.h"
#include "widgets/SizeBox.h"

#include <QtCore/QEvent>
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
std::vector<CPageSpec> PagesOfFlags(std::uint32_t flags)
{
    const bool oddEven = flags & CPageFooterData::PFF_ODD_EVEN;
    const bool first = flags & CPageFooterData::PFF_FIRST_PAGE;
    std::vector<CPageSpec> pages;
    if (oddEven && first)
        pages.push_back({"First Page Footer", CPageFooterData::KIND_FIRST});
    if (oddEven) {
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
    row->addStretch(1);
    for (const CField& field : kFields) {
        const QString code = CodeOf(field);
        auto* button = new QPushButton(code, this);
        button->setObjectName(QString::number(field.id));
        button->setAutoDefault(false);
        // A click leaves the focus in the part, where the code goes.
        button->setFocusPolicy(Qt::TabFocus);
        button->setToolTip(QString::fromLatin1(field.name) + QLatin1Char('\t') + QString::fromLatin1(field.letters));
        button->setFixedHeight(button->sizeHint().height());
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(code) + 16);
        connect(button, &QPushButton::clicked, this, [this, id = field.id] { InsertField(id); });
        row->addWidget(button);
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
        edit->setObjectName(QString::number(IDC_LEFT + position));
        edit->setLineWrapMode(QPlainTextEdit::NoWrap);
        QTextOption option = edit->document()->defaultTextOption();
        option.setAlignment(alignments[position]);
        edit->document()->setDefaultTextOption(option);
        edit->setMinimumHeight(4 * edit->fontMetrics().lineSpacing());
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
    connect(m_pOddEven, &QCheckBox::clicked, this, [this](bool on) { OnFlagBox(IDC_ODD_EVEN, on); });
    connect(m_pFirstPage, &QCheckBox::clicked, this, [this](bool on) { OnFlagBox(IDC_FIRST_PAGE, on); });

    UpdateData(CDataExchange::WRITE);
    SetModified(false);
}

void CPageFooterPage::DoDataExchange(CDataExchange& dx)
{
    for (int position = 0; position < 3; ++position) {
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
    return CPropertyPage::eventFilter(watched, event);
}

QPushButton& CPageFooterPage::FieldButton(int id) const
{
    return *findChild<QPushButton*>(QString::number(id));
}

void CPageFooterPage::InsertField(int id)
{
    if (!m_pCurrent)
        return;
    for (const CField& field : kFields) {
        if (field.id != id)
            continue;
        const QString code = CodeOf(field);
        m_pCurrent->textCursor().insertText(code);
        m_pCurrent->setFocus(Qt::OtherFocusReason);
        return;
    }
}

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
    if (auto* buttons = qobject_cast<QBoxLayout*>(layout()->itemAt(layout()->count() - 1)->layout()))
        buttons->addWidget(m_pApply);
    connect(m_pApply, &QPushButton::clicked, this, [this] { OnApply(); });
}

void CPageFooterPropertySheet::OnInitDialog()
{
    new CSizeBox(*this, {}, QStringLiteral("PageFooter"), false);
}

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
    done(boxId);
}

void CPageFooterPropertySheet::OnApply()
{
    ReadPages();
    m_doc.ApplyPageFooter(m_working);
    for (int i = 0; i < GetPageCount(); ++i)
        GetPage(i)->SetModified(false);
}

int CPageFooterPropertySheet::RunSheet()
{
    const int result = Run();
    if (result == QDialog::Accepted) {
        ReadPages();
        return IDOK;
    }
    if (result == PAGE_FOOTER_REBUILD_FIRST || result == PAGE_FOOTER_REBUILD_ODD_EVEN)
        return result;
    return IDCANCEL;
}
