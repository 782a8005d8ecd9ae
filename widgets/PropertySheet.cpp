/*
 * Runs a tabbed dialog whose pages build their controls when first shown and may refuse to be
 * left. Tab changes pass through OnCurrentChanged, which asks the old page before it makes the new
 * one. The buttons reach done, and done calls End, which runs the pages' endings once per run.
 * m_nActive is the page that counts as shown, and it can differ from the tab widget's index while
 * a change is being decided. m_bSwitching mutes the tab signals that the sheet causes itself.
 */
#include "widgets/PropertySheet.h"

#include "platform/Profile.h"
#include "widgets/DialogRunner.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QVBoxLayout>

// ---- Page ----

CPropertyPage::CPropertyPage(const QString& caption, QWidget* parent) : QWidget(parent), m_strCaption(caption)
{
}

void CPropertyPage::DoDataExchange(CDataExchange&)
{
}

bool CPropertyPage::UpdateData(CDataExchange::Mode mode)
{
    CDataExchange dx(mode);
    DoDataExchange(dx);
    // Kept beyond this exchange, because the sheet reads it after a refusal to set the focus.
    m_pRefused = dx.GetRefusedField();
    return dx.IsOk();
}

bool CPropertyPage::OnKillActive()
{
    return UpdateData(CDataExchange::LEAVING);
}

void CPropertyPage::Create()
{
    if (m_bCreated)
        return;
    // Set before OnInitDialog, so a nested call cannot build the controls twice.
    m_bCreated = true;
    OnInitDialog();
}

// ---- Sheet ----

CPropertySheet::CPropertySheet(const QString& caption, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    m_pTabs = new QTabWidget(this);
    m_pTabs->setObjectName(QStringLiteral("12320"));
    layout->addWidget(m_pTabs, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_pOk = new QPushButton(QStringLiteral("OK"), this);
    m_pOk->setObjectName(QStringLiteral("1"));
    m_pOk->setDefault(true);
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pCancel->setObjectName(QStringLiteral("2"));
    // Keeps Cancel from becoming the default button when it has the focus, so Enter still means
    // OK.
    m_pCancel->setAutoDefault(false);
    buttons->addWidget(m_pOk);
    buttons->addWidget(m_pCancel);
    layout->addLayout(buttons);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_pTabs, &QTabWidget::currentChanged, this, &CPropertySheet::OnCurrentChanged);
}

CPropertySheet::~CPropertySheet() = default;

void CPropertySheet::AddPage(CPropertyPage* page)
{
    page->m_pSheet = this;
    m_pages.push_back(page);
    // The first tab added becomes current and emits currentChanged. Muting it keeps the page from
    // being made before Initialise or SetActivePage asks for it.
    m_bSwitching = true;
    m_pTabs->addTab(page, page->GetCaption());
    m_bSwitching = false;
}

CPropertyPage* CPropertySheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

void CPropertySheet::SetPageIndexSetting(const QString& section, const QString& name)
{
    m_strIndexSection = section;
    m_strIndexName = name;
}

bool CPropertySheet::SetActivePage(int index)
{
    // With three pages, a stored index of 5 becomes 0; if page 0 is missing too, the sheet is
    // empty and the call fails.
    if (!GetPage(index))
        index = 0;
    if (!GetPage(index))
        return false;
    if (index == m_nActive)
        return true;
    // The tab widget may already show it (the first tab added is current);
    // the page is then made here.
    if (m_pTabs->currentIndex() == index) {
        OnCurrentChanged(index);
        return m_nActive == index;
    }
    m_pTabs->setCurrentIndex(index);
    // OnCurrentChanged has already run inside setCurrentIndex, so m_nActive tells whether the old
    // page let go.
    return m_nActive == index;
}

void CPropertySheet::OnCurrentChanged(int index)
{
    if (m_bSwitching || index < 0 || index == m_nActive)
        return;
    if (CPropertyPage* leaving = GetActivePage(); leaving && leaving->IsCreated() && !leaving->OnKillActive()) {
        // Refused: back to the page left, with its refused field in focus.
        m_bSwitching = true;
        m_pTabs->setCurrentIndex(m_nActive);
        m_bSwitching = false;
        if (QWidget* field = leaving->GetRefusedField()) {
            field->setFocus(Qt::OtherFocusReason);
            if (auto* edit = qobject_cast<QLineEdit*>(field))
                edit->selectAll();
        }
        return;
    }
    // Set before Create, so that GetActivePage already gives the new page while its OnInitDialog
    // runs.
    m_nActive = index;
    CPropertyPage* page = GetActivePage();
    page->Create();
    page->OnSetActive();
}

void CPropertySheet::Initialise()
{
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    // Runs before the stored index is read, so a derived sheet can still add pages or name the
    // index setting here.
    OnInitDialog();
    const int stored = m_strIndexName.isEmpty() ? 0 : CProfile::GetInt(m_strIndexSection, m_strIndexName, 0);
    SetActivePage(stored);
}

int CPropertySheet::Run()
{
    Initialise();
    // Reset for each run, while m_bInitialised stays set: a second Run keeps the pages and their
    // controls.
    m_bEnded = false;
    int result = RunModalDialog(*this);
    // A test hook ended the sheet without its buttons: end it as they would.
    if (!m_bEnded) {
        // A refused OK leaves m_bEnded false, so the next step calls End again with Rejected and
        // the pages get OnCancel.
        if (result == QDialog::Accepted && !End(result))
            result = QDialog::Rejected;
        if (!m_bEnded)
            End(result);
        setResult(result);
    }
    return result;
}

void CPropertySheet::done(int result)
{
    // Stopping short of QDialog::done is what keeps the dialog open after a refusal.
    if (!End(result))
        return;
    QDialog::done(result);
}

bool CPropertySheet::End(int result)
{
    if (m_bEnded)
        return true;
    if (result == QDialog::Accepted) {
        CPropertyPage* active = GetActivePage();
        // Only the active page is asked, since the other created pages agreed when they were left.
        if (active && active->IsCreated() && !active->OnKillActive()) {
            if (QWidget* field = active->GetRefusedField())
                field->setFocus(Qt::OtherFocusReason);
            return false;
        }
        for (CPropertyPage* page : m_pages)
            if (page->IsCreated())
                page->OnOK();
    } else {
        for (CPropertyPage* page : m_pages)
            if (page->IsCreated())
                page->OnCancel();
    }
    m_bEnded = true;
    if (!m_strIndexName.isEmpty() && m_nActive >= 0)
        CProfile::WriteInt(m_strIndexSection, m_strIndexName, m_nActive);
    return true;
}
