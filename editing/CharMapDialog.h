#pragma once
// Insert > Character: a tool window that shows the characters of the font of
// the commentary being edited as a grid, finds characters by their Unicode
// names, shows a character's code and keystroke, keeps the twenty characters
// inserted last and inserts the chosen one at the editor's caret as one
// edit. It lives as long as the view and is hidden rather than closed.

#include <QtCore/QByteArrayView>
#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QDialog>

#include <cstdint>
#include <unordered_map>
#include <vector>

class CCharMapDialog;
class CEditingView;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The Unicode character names (UnicodeData.txt), title-cased: "LATIN SMALL
// LETTER A" is "Latin Small Letter A". Characters above U+FFFF are left out.
class CUnicodeNames
{
public:
    // Parses the text; lines that do not begin with a hexadecimal code and
    // a ";" are skipped. A name ends at the next ";" or at the line's end.
    void Load(QByteArrayView text);
    // The name of a code; empty when it has none.
    QString Find(char16_t code) const;
    std::size_t GetCount() const { return m_names.size(); }

    // Title-cases a name in place: a letter after another ASCII letter is
    // lowered, the first of each word keeps its case.
    static void TitleCase(QString& name);

private:
    std::unordered_map<char16_t, QString> m_names;
};

// The names of the program's UnicodeData.zip, loaded the first time they are
// asked for and kept until the program ends; empty when the archive is
// missing or unreadable.
const CUnicodeNames& LoadUnicodeNames();

// One cell of a grid.
struct CCharMapEntry
{
    enum : std::uint8_t { KIND_SUIT = 1, KIND_NO_ANSI = 2 };
    char16_t m_code = 0;        // the character (for a suit, its Unicode symbol)
    std::uint8_t m_byte = 0;    // its Windows-1252 byte, or a suit's Symbol-font code
    std::uint8_t m_kind = 0;
    QString m_strName;
};

// The grid of 24 × 24 pixel cells.
class CCharMapListBox : public QAbstractScrollArea
{
public:
    static constexpr int kCell = 24;

    CCharMapListBox(CCharMapDialog& dialog, int id, bool singleRow, QWidget* parent);

    void SetEntries(const std::vector<CCharMapEntry>* entries, const QFont& font);
    // Columns, rows and visible rows from the window's size.
    void Recalc();
    // Selects a cell (-1 none), scrolled into view; with notify the dialog
    // is told.
    void SelectIndex(int index, bool notify);
    int GetSelectedIndex() const { return m_nSelected; }
    const CCharMapEntry* GetSelectedEntry() const;
    int GetEntryCount() const { return m_nEntries; }
    int GetColumns() const { return m_nColumns; }
    int GetRows() const { return m_nRows; }
    int GetVisibleRows() const { return m_nVisibleRows; }
    int GetLastRowCount() const { return m_nLastRow; }
    int GetTopRow() const;
    // The cell under a point of the viewport, -1 when none.
    int IndexAt(const QPoint& point) const;
    QRect CellRect(int index) const;
    bool IsSingleRow() const { return m_bSingleRow; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void ScrollTo(int topRow, int selection, bool fromKeyboard);

    CCharMapDialog& m_dialog;
    const std::vector<CCharMapEntry>* m_pEntries = nullptr;
    QFont m_font;
    int m_nEntries = 0;
    int m_nColumns = 1;
    int m_nRows = 0;
    int m_nVisibleRows = 0;
    int m_nLastRow = 0;
    int m_nSelected = -1;
    bool m_bSingleRow = false;
    int m_nWheelDelta = 0;
    bool m_bKeyboardScroll = false;
};

class CCharMapDialog : public QDialog
{
public:
    enum : int {
        IDD = 187,
        IDC_GRID = 1191,
        IDC_FONT_NAME = 1193,
        IDC_RECENT = 1194,
        IDC_PREVIEW = 1195,
        IDC_INFO = 1196,
        IDC_EXTENDED = 1199,
        IDC_SEARCH = 1201,
        IDC_INSERT = 1104,
        IDC_CLEAR_SEARCH = 1413,
        IDOK_INSERT_CLOSE = 1,
    };
    static constexpr int kMaxRecent = 20;

    CCharMapDialog(CEditingView& view, QWidget* parent);
    ~CCharMapDialog() override;

    // The font of the text being edited and the colour mode; the lists are
    // built again when the face (compared without case) or the pip font
    // changed.
    void SetTextFont(const QString& face, int colourMode);
    void FillCharList();
    void FillRecentList();
    // A grid's selection changed: the other grid loses its own.
    void SelectEntry(const CCharMapEntry* entry, CCharMapListBox* grid);
    // Inserts the selected character; false when nothing was inserted.
    bool InsertSelected();
    void UpdateButtons();
    void LoadRecentChars();
    void SaveRecentChars() const;

    const QString& GetFaceName() const { return m_strFace; }
    bool IsSymbolFace() const { return m_bSymbolFace; }
    int GetColourMode() const { return m_nColourMode; }
    const std::vector<CCharMapEntry>& GetEntries() const { return m_entries; }
    const std::vector<CCharMapEntry>& GetRecent() const { return m_recent; }
    const std::vector<CCharMapEntry>& GetRecentShown() const { return m_recentShown; }
    CCharMapListBox* GetGrid() const { return m_pGrid; }
    CCharMapListBox* GetRecentGrid() const { return m_pRecentGrid; }
    QLineEdit* GetSearchEdit() const { return m_pSearch; }
    QCheckBox* GetExtendedCheck() const { return m_pExtended; }
    QPlainTextEdit* GetInfo() const { return m_pInfo; }
    // The text field 1196 shows for an entry.
    static QString DescribeEntry(const CCharMapEntry& entry);
    // The recent characters stored as 3-byte records, most recent first.
    static std::vector<CCharMapEntry> ParseRecentChars(QByteArrayView records);
    static QByteArray FormatRecentChars(const std::vector<CCharMapEntry>& recent);
    // The suit cell of a suit table row (0 clubs, 1 diamonds, 2 hearts, 3 spades).
    static CCharMapEntry SuitEntry(int row);
    // Draws one character of an entry into a box: a suit as the symbol
    // font's character or the pip font's glyph.
    void DrawEntry(QPainter& painter, const CCharMapEntry& entry, const QRect& box, const QFont& font,
                   int baseline, const QColor& textColour) const;

    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class CPreview;
    QFont GridFont() const;

    CEditingView& m_view;
    QString m_strFace;
    bool m_bSymbolFace = false;
    int m_nColourMode = 0;
    QString m_strPipFont;
    std::vector<CCharMapEntry> m_entries;
    std::vector<CCharMapEntry> m_recent;
    std::vector<CCharMapEntry> m_recentShown;
    CCharMapListBox* m_pSelectingGrid = nullptr;
    CCharMapEntry m_selected;       // code 0 when none
    CCharMapListBox* m_pGrid = nullptr;
    CCharMapListBox* m_pRecentGrid = nullptr;
    QLabel* m_pFontName = nullptr;
    QLineEdit* m_pSearch = nullptr;
    QCheckBox* m_pExtended = nullptr;
    QPlainTextEdit* m_pInfo = nullptr;
    QWidget* m_pPreview = nullptr;
    QPushButton* m_pInsert = nullptr;
    QPushButton* m_pInsertClose = nullptr;
    QTimer* m_pIdle = nullptr;
};
