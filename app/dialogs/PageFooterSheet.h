#pragma once
// Format > Page Footer: the "Page Footers" sheet, one page per footer kind
// the flags give, each with a left, centre and right part and a row of
// buttons that insert field codes at the last focused part's selection.
// Ticking "Different odd and even pages" or "Different first page" ends the
// showing with the box's id; the command builds the sheet again over the
// same working copy for the new flags.

#include "document/PageLayoutCommands.h"
#include "widgets/PropertySheet.h"

#include <array>

class CQuorvelDoc;
class CQVEdit;
class CPageFooterPropertySheet;
class QCheckBox;
class QPushButton;

class CPageFooterPage : public CPropertyPage
{
public:
    enum : int {
        IDD = 234,
        IDC_LEFT = 1359,
        IDC_CENTER = 1360,
        IDC_RIGHT = 1361,
        IDC_ODD_EVEN = 1369,
        IDC_FIRST_PAGE = 1368,
    };
    // A field button: its id, its name and the code letters it inserts.
    struct CField
    {
        int id;
        const char* name;
        const char* letters;
    };
    static const CField kFields[9];

    CPageFooterPage(const QString& caption, int kind, CPageFooterData& data);

    int GetKind() const { return m_nKind; }
    CQVEdit& Edit(int position) const { return *m_edits[std::size_t(position)]; }
    // The part that last had the focus, null before any.
    CQVEdit* CurrentEdit() const { return m_pCurrent; }
    QPushButton& FieldButton(int id) const;

    // Inserts a field's code ("Pf" gives %P%f) over the current part's
    // selection, as one undoable edit, and gives the part the focus back.
    void InsertField(int id);
    // A check box was clicked.
    void OnFlagBox(int id, bool on);

protected:
    void OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_nKind;
    CPageFooterData& m_data;
    std::array<CQVEdit*, 3> m_edits{};
    CQVEdit* m_pCurrent = nullptr;
    QCheckBox* m_pOddEven = nullptr;
    QCheckBox* m_pFirstPage = nullptr;
};

// The sheet over the command's working copy; Apply stores it in the document.
class CPageFooterPropertySheet : public CPropertySheet
{
public:
    enum : int { ID_APPLY = 12321 };

    CPageFooterPropertySheet(CQuorvelDoc& doc, CPageFooterSheet& working, QWidget* parent = nullptr);

    // Switches a flag of the working copy, keeping what the showing page
    // holds, and ends the showing with the box's id.
    void SetFooterFlag(std::uint32_t bit, bool on, int boxId);
    // Reads the pages shown into the working copy and stores it in the
    // document.
    void OnApply();
    // Runs the sheet: IDOK, IDCANCEL or the id of the box that asked for a
    // rebuild.
    int RunSheet();

    CPageFooterPage* PageOfKind(int kind) const;
    QPushButton& GetApplyButton() const { return *m_pApply; }

protected:
    void OnInitDialog() override;

private:
    // Reads every page that was made into the working copy.
    void ReadPages();

    CQuorvelDoc& m_doc;
    CPageFooterSheet& m_working;
    QPushButton* m_pApply = nullptr;
};
