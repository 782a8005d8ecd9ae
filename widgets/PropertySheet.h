#pragma once
// A settings sheet: a dialog of tabbed pages with OK and Cancel (there is no
// Apply). Edit > Options and Format > Board Layout are sheets.
//
//  - A page's controls are made when the page is first shown
//    (CPropertyPage::OnInitDialog); a page never shown has no controls, and
//    its OnOK and OnCancel never run, so it writes nothing.
//  - Leaving a page (another tab, or OK) first asks the page
//    (OnKillActive, by default a strict reading of its fields through
//    DoDataExchange); a refusal keeps the page shown: the tab does not
//    change and OK does not end the sheet.
//  - OK runs OnOK of every page that was shown, in tab order; Cancel, Escape
//    and the close box run their OnCancel.
//  - The index of the page shown at the end is stored, whatever ended the
//    sheet, under the profile value given by SetPageIndexSetting, which also
//    says which page opens first; a stored index out of range opens the
//    first page.
// Run() goes through the modal runner. A test hook may end the sheet with a
// result without its buttons; the sheet then ends as those buttons would
// (an OK whose page refuses to be left ends as Cancel).

#include "widgets/DataExchange.h"

#include <QtCore/QPointer>
#include <QtWidgets/QDialog>
#include <QtWidgets/QWidget>

#include <vector>

class CPropertySheet;
class QPushButton;
class QTabWidget;

class CPropertyPage : public QWidget
{
public:
    explicit CPropertyPage(const QString& caption, QWidget* parent = nullptr);

    QString GetCaption() const { return m_strCaption; }
    // Whether the page's controls were made (it was shown).
    bool IsCreated() const { return m_bCreated; }
    // The sheet the page belongs to, once added.
    CPropertySheet* GetSheet() const { return m_pSheet; }
    void SetModified(bool modified = true) { m_bModified = modified; }
    bool IsModified() const { return m_bModified; }

    // Moves the values between the members and the controls in the mode
    // given; false when a field was refused (the field keeps the focus).
    bool UpdateData(CDataExchange::Mode mode);
    // The field refused last, if any.
    QWidget* GetRefusedField() const { return m_pRefused; }

protected:
    // Makes the page's controls and puts its values in (calling
    // UpdateData(CDataExchange::WRITE) when the members are ready).
    virtual void OnInitDialog() {}
    // Binds the members to the controls.
    virtual void DoDataExchange(CDataExchange& dx);
    // Asked before the page is left; by default a strict reading.
    virtual bool OnKillActive();
    // Each time the page is shown.
    virtual void OnSetActive() {}
    // The sheet ended with OK, or with Cancel; only for pages that were shown.
    virtual void OnOK() {}
    virtual void OnCancel() {}

private:
    friend class CPropertySheet;
    void Create();

    QString m_strCaption;
    CPropertySheet* m_pSheet = nullptr;
    bool m_bCreated = false;
    bool m_bModified = false;
    QPointer<QWidget> m_pRefused;
};

class CPropertySheet : public QDialog
{
public:
    explicit CPropertySheet(const QString& caption, QWidget* parent = nullptr);
    ~CPropertySheet() override;

    // Adds a page as the next tab; the sheet owns it.
    void AddPage(CPropertyPage* page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int index) const;
    int GetActiveIndex() const { return m_nActive; }
    CPropertyPage* GetActivePage() const { return GetPage(m_nActive); }
    // Shows a page (the first when the index is out of range), making it when
    // first shown; false when the page shown refused to be left.
    bool SetActivePage(int index);

    // The profile value that holds the page to show first and takes the page
    // shown at the end.
    void SetPageIndexSetting(const QString& section, const QString& name);

    // Runs the sheet modally; QDialog::Accepted after OK.
    int Run();
    // Ends the sheet as its OK and Cancel buttons do; an OK refused by the
    // page shown leaves the sheet open.
    void done(int result) override;

    QTabWidget& GetTabControl() const { return *m_pTabs; }
    QPushButton& GetOkButton() const { return *m_pOk; }
    QPushButton& GetCancelButton() const { return *m_pCancel; }

protected:
    // Once, before the first page is shown.
    virtual void OnInitDialog() {}

private:
    void Initialise();
    void OnCurrentChanged(int index);
    // Runs the pages' endings; false when OK was refused.
    bool End(int result);

    QTabWidget* m_pTabs = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    std::vector<CPropertyPage*> m_pages;
    QString m_strIndexSection;
    QString m_strIndexName;
    int m_nActive = -1;
    bool m_bInitialised = false;
    bool m_bEnded = false;
    bool m_bSwitching = false;
};
