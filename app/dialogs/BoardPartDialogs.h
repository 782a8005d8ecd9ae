#pragma once
// Two dialogs that pick parts of boards, offering only what the boards
// hold: Clear (which tags to clear from the boards chosen in the All Boards
// window) and Board Copy Partial (which parts of the current board go to the
// clipboard).

#include <QtWidgets/QDialog>

#include <memory>
#include <vector>

class CPBNGame;
class QCheckBox;
class QPushButton;

class CClearTagsDialog : public QDialog
{
public:
    enum : int { IDD = 252, ID_HELP = 57670, FIRST_CHECK_ID = 0x4000 };
    // A row of the grid: a tag's check box, or a group's end.
    enum : int { ROW_END_GROUP = -1, ROW_END_COLUMN = -2, ROW_EMPTY = -3 };
    struct CButtonData
    {
        QCheckBox* button;
        int code;
    };

    CClearTagsDialog(std::vector<CPBNGame*> boards, QWidget* parent);

    // The tags checked, in the grid's order (after OK).
    const std::vector<int>& GetTags() const { return m_tags; }
    const std::vector<CButtonData>& GetButtons() const { return m_buttons; }
    QCheckBox* ButtonForTag(int tag) const;

protected:
    void accept() override;

private:
    void UpdateButtons();

    std::vector<CPBNGame*> m_boards;
    std::vector<int> m_tags;
    std::vector<CButtonData> m_buttons;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};

class CCopyPartialDialog : public QDialog
{
public:
    enum : int { IDD = 196, ID_HELP = 57670 };
    // The check boxes' ids, one for each part, in the part bits' order.
    enum : int { IDC_FIRST_PART = 1400 };

    // Without a board nothing can be checked and Copy stays disabled.
    CCopyPartialDialog(const CPBNGame* source, QWidget* parent);
    ~CCopyPartialDialog() override;

    QCheckBox* PartBox(unsigned part) const;
    // The board of the parts checked, made on Copy; null before.
    CPBNGame* GetResult() const { return m_pResult.get(); }
    unsigned CheckedParts() const;

protected:
    void accept() override;

private:
    void OnDiagramToggled(bool checked);
    void UpdateButtons();

    const CPBNGame* m_pSource;
    std::unique_ptr<CPBNGame> m_pResult;
    unsigned m_nAvailable = 0;
    bool m_bMakeableChecked = true;     // Makeable Contracts' state while Diagram is off
    std::vector<std::pair<unsigned, QCheckBox*>> m_boxes;
    QPushButton* m_pCopy = nullptr;
};
