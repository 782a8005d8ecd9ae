#pragma once
// Format > Board Layout: the document's layout settings in one sheet of
// seven tabs. Every page applies its changes to the document at once, so the
// board view shows them while the sheet is open; the document command keeps
// the snapshot that Cancel restores and the one undo step that OK leaves.

#include "document/PageLayoutCommands.h"
#include "document/PipFont.h"
#include "document/FontSpec.h"

#include "widgets/PropertySheet.h"

#include <QtCore/QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class CHtmlOptions;
class CQuorvelDoc;
class CQVColorButton;
class CQVEditBrowseCtrl;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// Which suit a character is: 0 to 3 for U+2660, U+2665, U+2666 and U+2663
// (spade, heart, diamond, club), else -1.
int SuitSymbolIndex(QChar ch);

// A page of the sheet, over the document it edits.
class CLayoutPage : public CPropertyPage
{
public:
    CLayoutPage(const QString& caption, CQuorvelDoc& doc) : CPropertyPage(caption), m_doc(doc) {}

protected:
    CQuorvelDoc& m_doc;
};

// General: the ten values that CQuorvelDoc::ApplyBoardLayout takes.
class CBoardLayoutDialog : public CLayoutPage
{
public:
    enum : int { IDD = 184, IDC_PAGE_HEADER = 1248, IDC_EVENT_SPACING = 1065, IDC_SPIN = 1182, IDC_LABELS_HIDE = 1346,
                 IDC_PLACE_LEFT = 1174, IDC_SHOW_HCP = 1421, IDC_JUSTIFY = 1311, IDC_PRE_ALL = 1396,
                 IDC_PBN_PLAY = 1159, IDC_PARA_INDENT = 1349, IDC_ZAR = 1422 };

    CBoardLayoutDialog(CQuorvelDoc& doc, CBoardLayoutValues& values);

    QLineEdit& EventSpacing() const { return *m_pSpacing; }
    QLineEdit& ParaIndent() const { return *m_pIndent; }
    QCheckBox& Check(int id) const;
    QAbstractButton& LabelsButton(int value) const;
    QAbstractButton& PlacementButton(int value) const;

protected:
    void OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;

private:
    // Reads the controls into the values (stopping at the first refused
    // field), then hands the values to the document.
    void OnChange();

    CBoardLayoutValues& m_values;
    QCheckBox* m_pPageHeader = nullptr;
    QLineEdit* m_pSpacing = nullptr;
    QButtonGroup* m_pLabels = nullptr;
    QButtonGroup* m_pPlacement = nullptr;
    QCheckBox* m_pShowHCP = nullptr;
    QCheckBox* m_pJustify = nullptr;
    QCheckBox* m_pPreAll = nullptr;
    QCheckBox* m_pPBNPlay = nullptr;
    QLineEdit* m_pIndent = nullptr;
    QCheckBox* m_pZar = nullptr;
    bool m_bReady = false;
};

// Card Table: its three colours, the card-table font and when it shows.
class CCardTablePage : public CLayoutPage
{
public:
    enum : int { IDD = 219, IDC_FILL = 1285, IDC_TEXT = 1286, IDC_BORDER = 1287, IDC_SHOW_HIDE = 1346,
                 IDC_DEFAULTS = 1299, IDC_FONT = 1309, IDC_FONT_SIZE = 1319, IDC_PREVIEW = 1195 };

    explicit CCardTablePage(CQuorvelDoc& doc);
    void OnInitDialog() override;
    void OnOK() override { ApplyCardTable(); }
    void OnCancel() override {}
    void ApplyCardTable();
    void OnRestoreDefaults();

    CQVColorButton& ColorButton(int i) const { return *m_pColors[std::size_t(i)]; }
    QAbstractButton& ShowButton(int value) const;
    QCheckBox& FontSizeCheck() const { return *m_pFontSize; }
    QPushButton& FontButton() const { return *m_pFont; }
    QWidget& Preview() const { return *m_pPreview; }

private:
    std::array<CQVColorButton*, 3> m_pColors{};
    std::array<std::uint32_t, 3> m_openColors{};
    CFontSpec m_fontAtOpen;
    bool m_bFontSizeAtOpen = false;
    int m_nShowAtOpen = 2;
    QButtonGroup* m_pShow = nullptr;
    QCheckBox* m_pFontSize = nullptr;
    QPushButton* m_pFont = nullptr;
    QWidget* m_pPreview = nullptr;
};

// Pips: the suit font, the spacing of bid cards and the four suit colours.
class CPipColorsPage : public CLayoutPage
{
public:
    enum : int { IDD = 220, IDC_SPACING = 1174, IDC_SPADE = 1313, IDC_DEFAULTS = 1299, IDC_FONT_LIST = 1343,
                 IDC_PREVIEW = 1387 };

    explicit CPipColorsPage(CQuorvelDoc& doc);
    void OnInitDialog() override;
    void OnOK() override { ApplyPips(); }
    void OnCancel() override {}
    void ApplyPips();
    void OnRestoreDefaults();

    CQVColorButton& ColorButton(int suit) const { return *m_pColors[std::size_t(suit)]; }
    QAbstractButton& SpacingButton(int value) const;
    QComboBox& FontList() const { return *m_pList; }
    QWidget& Preview(int suit) const { return *m_pPreviews[std::size_t(suit)]; }
    const CPipFont& FontEntry(int i) const { return m_fonts[std::size_t(i)]; }

private:
    std::array<CQVColorButton*, 4> m_pColors{};
    std::array<std::uint32_t, 4> m_openColors{};
    std::array<QWidget*, 4> m_pPreviews{};
    std::vector<CPipFont> m_fonts;
    int m_nSpacingAtOpen = 2;
    int m_nListAtOpen = -1;
    QButtonGroup* m_pSpacing = nullptr;
    QComboBox* m_pList = nullptr;
};

// Score Table: its look, its colours and the order of its rows.
class COptionsScoreTable : public CLayoutPage
{
public:
    enum : int { IDD = 216, IDC_FIXED = 1306, IDC_BORDER = 1305, IDC_SHADE = 1298, IDC_BACKGROUND = 1285,
                 IDC_TEXT = 1286, IDC_DEFAULTS = 1299 };

    explicit COptionsScoreTable(CQuorvelDoc& doc);
    void OnInitDialog() override;
    void OnOK() override { ApplyScoreTable(false); }
    void OnCancel() override { EnableRule(); }
    void ApplyScoreTable(bool sortClicked);
    void OnRestoreDefaults();

    QCheckBox& Fixed() const { return *m_pChecks[0]; }
    QCheckBox& Border() const { return *m_pChecks[1]; }
    QCheckBox& Shade() const { return *m_pChecks[2]; }
    QAbstractButton& SortButton(int index) const;
    CQVColorButton& ColorButton(int i) const { return *m_pColors[std::size_t(i)]; }

    // The sort-order option bit of an index 0-5 (0 for Default).
    static std::uint32_t SortBit(int index);

private:
    void EnableRule();

    std::array<QCheckBox*, 3> m_pChecks{};
    std::array<bool, 3> m_checksAtOpen{};
    std::array<CQVColorButton*, 2> m_pColors{};
    std::array<std::uint32_t, 2> m_openColors{};
    QButtonGroup* m_pSort = nullptr;
    int m_nSortAtOpen = 0;
};

// HTML: how the pages written show suits, what they leave out, the site
// boilerplate and the float widths; each change goes into the document's
// HTML options at once.
class COptionsHtml : public CLayoutPage
{
public:
    enum : int { IDD = 193, IDC_SUIT = 1174, IDC_MODE = 1203, IDC_MODE_TEXT = 1204, IDC_BOILERPLATE = 1294,
                 IDC_WIDTH_DIAGRAM = 1372, IDC_WIDTH_LABELS = 1371 };

    explicit COptionsHtml(CQuorvelDoc& doc);
    void OnInitDialog() override;

    QAbstractButton& SuitButton(int suit) const;
    QComboBox& Mode() const { return *m_pMode; }
    QLineEdit& ModeText() const { return *m_pModeText; }
    CQVEditBrowseCtrl& Boilerplate() const { return *m_pBoilerplate; }
    QLineEdit& WidthDiagram() const { return *m_pWidths[0]; }
    QLineEdit& WidthLabels() const { return *m_pWidths[1]; }
    // The check box of an HTML option bit (HTO_...).
    QCheckBox& Check(std::uint32_t bit) const;

    // A float width as typed: unsigned decimal, blanks before and after
    // allowed, empty 0; nothing above 2147483647 or for any other text.
    static std::optional<int> ParseWidth(const QString& text);

private:
protected:
    // Reads the controls in their order into the record, stopping at a
    // refused width (whose message is shown at once, while typing too).
    void DoDataExchange(CDataExchange& dx) override;

private:
    void RefreshModeText();
    void OnSuit(int suit);
    void OnMode();

    CHtmlOptions& m_options;
    int m_nSuit = 0;
    QButtonGroup* m_pSuits = nullptr;
    QComboBox* m_pMode = nullptr;
    QLineEdit* m_pModeText = nullptr;
    CQVEditBrowseCtrl* m_pBoilerplate = nullptr;
    std::array<QLineEdit*, 2> m_pWidths{};
    std::vector<std::pair<std::uint32_t, QCheckBox*>> m_checks;
    bool m_bWriting = false;
};

// NavBar: the navigation bar of the pages written; stored at OK only.
class CNavBarOptions : public CLayoutPage
{
public:
    enum : int { IDD = 236, IDC_NONE = 1174, IDC_EVENT = 1241, IDC_TITLE_TEXT = 1374, IDC_COLOR = 1375,
                 IDC_HEIGHT = 1373 };

    explicit CNavBarOptions(CQuorvelDoc& doc);
    void OnInitDialog() override;
    void OnOK() override;

    QAbstractButton& BarButton(int index) const;
    QLineEdit& Height() const { return *m_pHeight; }
    QCheckBox& EventTitle() const { return *m_pEvent; }
    QCheckBox& TitleText() const { return *m_pTitleText; }
    CQVColorButton& ColorButton() const { return *m_pColor; }

protected:
    void DoDataExchange(CDataExchange& dx) override;

private:
    CHtmlOptions& m_options;
    double m_dHeight = 0;
    QButtonGroup* m_pBar = nullptr;
    QLineEdit* m_pHeight = nullptr;
    QCheckBox* m_pEvent = nullptr;
    QCheckBox* m_pTitleText = nullptr;
    CQVColorButton* m_pColor = nullptr;
};

// Translate: the program's fixed phrases and their translations in a grid;
// each edit goes into the translation table at once, Cancel takes back the
// ones this page changed.
class CTranslatePage : public CLayoutPage
{
public:
    enum : int { IDD = 228 };

    explicit CTranslatePage(CQuorvelDoc& doc);
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    QTreeWidget& Grid() const { return *m_pGrid; }
    // The item of a phrase number; null when none.
    QTreeWidgetItem* PhraseItem(int phrase) const;

private:
    void OnItemChanged(QTreeWidgetItem* item, int column);
    void Store(int phrase, const QString& text);

    QTreeWidget* m_pGrid = nullptr;
    std::vector<std::pair<QTreeWidgetItem*, QString>> m_items;   // each phrase's item and its value when built
    bool m_bBuilding = false;
};

class CBoardLayoutSheet : public CPropertySheet
{
public:
    enum : int { PAGE_GENERAL = 0, PAGE_CARD_TABLE, PAGE_HTML, PAGE_NAVBAR, PAGE_PIPS, PAGE_SCORE_TABLE,
                 PAGE_TRANSLATE, PAGE_COUNT };

    CBoardLayoutSheet(CQuorvelDoc& doc, CBoardLayoutValues& values, QWidget* parent);

    // Shows a page (made when first shown) and gives it.
    template <class Page> Page& Show(int index)
    {
        SetActivePage(index);
        return *static_cast<Page*>(GetPage(index));
    }

    // Runs the sheet through the modal runner; IDOK or IDCANCEL.
    static int Run(CQuorvelDoc& doc, CBoardLayoutValues& values, QWidget* parent);

protected:
    void OnInitDialog() override;
};
