#pragma once
// File > Page Layout: how many boards a page holds, the orientation, the four
// margins and the two gutters with their lines. Every change is applied to
// the document at once, so the board view repaginates while the dialog is
// open; OK checks the fields strictly, Cancel is taken back by the command.
// Lengths show in inches; the record holds thousandths of an inch.

#include "document/PageLayout.h"
#include "document/PageLayoutCommands.h"

#include <QtWidgets/QDialog>

#include <optional>

class CQuorvelDoc;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

// Thousandths of an inch as inches with at most three decimals and no
// trailing zeros: 1000 "1", 250 "0.25", 1125 "1.125", 0 "0".
QString FormatInches(int thousandths);

class CPageLayoutDialog : public QDialog
{
public:
    enum : int {
        IDD = 183,
        IDC_ONE = 1174,
        IDC_TWO = 1175,
        IDC_FOUR = 1176,
        IDC_FIT = 1177,
        IDC_HAND_RECORD = 1178,
        IDC_TWO_UP = 1459,
        IDC_CURTAIN_CARD = 1394,
        IDC_COLUMNS = 1380,
        IDC_PORTRAIT = 1381,
        IDC_LANDSCAPE = 1382,
        IDC_LEFT = 1165,
        IDC_TOP = 1166,
        IDC_RIGHT = 1167,
        IDC_BOTTOM = 1168,
        IDC_PRESETS = 1342,
        IDC_GUTTER_WIDTH = 1179,
        IDC_GUTTER_V_LINES = 1185,
        IDC_GUTTER_HEIGHT = 1180,
        IDC_GUTTER_H_LINES = 1112,
        ID_HELP = 57670,
    };
    // The margin presets, in list order.
    enum : int { PRESET_ZERO, PRESET_MINIMUM, PRESET_HAND_RECORD, PRESET_DEFAULT_LAYOUT };
    // The largest length a field takes, in thousandths of an inch.
    static constexpr int kMaxLength = 100000;

    CPageLayoutDialog(CQuorvelDoc& doc, const CPageLayoutSettings& layout, QWidget* parent = nullptr);

    // The radio index (0 to 6) and columns index (0 to 3) of a kind, and back.
    static int RadioIndexOfKind(int kind, int* columns);
    static int KindOfRadioIndex(int index, int columns);

    // Reads the controls into the record. Leniently (while typing) a wrong
    // field keeps its last value; strictly (OK) the first wrong field is
    // reported and focused, and false is returned.
    bool ReadControls(bool strict);
    // Writes the record into the controls.
    void WriteControls();
    // A layout radio was clicked, or the columns list chose.
    void OnLayoutChange();
    void OnColumnsChange();
    // A preset margin entry was chosen.
    void OnPreset(int preset);
    void accept() override;

    const CPageLayoutSettings& Record() const { return m_record; }
    QLineEdit& Field(int id) const;
    QComboBox& Presets() const { return *m_pPresets; }
    QComboBox& Columns() const { return *m_pColumns; }
    QRadioButton& Radio(int id) const;

private:
    void BuildControls();
    // A field changed: read leniently and apply.
    void OnChange();
    // The four margins pass the fit test on the printer's page; the field at
    // fault otherwise.
    int FitTest(const CInchRect& margins) const;
    const CPrinterMetrics& PrinterMetrics() const;

    CQuorvelDoc& m_doc;
    CPageLayoutSettings m_record;
    bool m_bReady = false;
    int m_nColumns = 0;
    mutable std::optional<CPrinterMetrics> m_metrics;

    QButtonGroup* m_pLayouts = nullptr;
    QComboBox* m_pColumns = nullptr;
    QRadioButton* m_pPortrait = nullptr;
    QRadioButton* m_pLandscape = nullptr;
    QComboBox* m_pPresets = nullptr;
    QCheckBox* m_pGutterVLines = nullptr;
    QCheckBox* m_pGutterHLines = nullptr;
};
