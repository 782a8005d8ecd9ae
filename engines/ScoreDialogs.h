#pragma once
// The score import's and the score tables' dialogs as logic without
// windows: the wireless database prompt, the score table editor and its row
// dialog. A dialog host runs them modally; the base host has no windows and
// ends every dialog as cancelled (batch runs, tests install fakes).

#include "document/HostRole.h"
#include "model/PBNGame.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdint>
#include <vector>

class CQuorvelDoc;
class CScoreTableDialog;
class CScoreTableRowDialog;
class CWirelessDialog;
struct CFileDialogRequest;

// The number of known score-table columns (Section to Names_EW).
enum : int { SCORE_COLUMN_KNOWN_COUNT = 13 };

class CScoreDialogHost : public THostRole<CScoreDialogHost>
{
public:
    CScoreDialogHost() = default;
    virtual ~CScoreDialogHost();
    CScoreDialogHost(const CScoreDialogHost&) = delete;
    CScoreDialogHost& operator=(const CScoreDialogHost&) = delete;

    // Each runs its dialog modally and returns IDOK or IDCANCEL.
    virtual int RunWirelessDialog(CWirelessDialog& dialog);
    virtual int RunScoreTableDialog(CScoreTableDialog& dialog);
    virtual int RunScoreTableRowDialog(CScoreTableRowDialog& dialog);
    // Whether RunScoreTableDialog has a window: Board > Score Table is
    // disabled while it has none. The base host: no.
    virtual bool HasScoreTableDialog();
    // A simple beep (keys the score table refuses).
    virtual void Beep();
};

using ScopedScoreDialogHost = TScopedHostRole<CScoreDialogHost>;

// "Import Score Data" when a wireless database cannot be opened: shows the
// error and the path; OK ("Try Again") opens the path again, Cancel ("Omit
// Data") goes on without the database.
class CWirelessDialog
{
public:
    enum EIcon { ICON_EXCLAMATION, ICON_ERROR };

    std::uint32_t m_hrError = 0;
    QString m_strMessage;
    QString m_strPath;
    bool m_bDoNotShow = false;      // check box "Do Not Show This Message Again"

    // A missing file warns (exclamation); any other failure is an error.
    EIcon GetIconKind() const;
    // The sound that goes with the icon: MB_ICONWARNING or MB_ICONERROR.
    unsigned GetBeepType() const;
    // The check box: writes ScoreTable\AlertNoWireless (0 checked, 1 cleared).
    void OnDoNotShowClicked(bool checked);
    // The browse button's file dialog for the edit's text; false (no dialog)
    // when the text holds a character a file name cannot ("*?<>|").
    bool MakeBrowseRequest(const QString& editText, CFileDialogRequest& request) const;
    // Takes the browsed path; true when it changed the edit's text.
    bool ApplyBrowseResult(const QString& chosen);
};

// The Score Table editor: the current board's ScoreTable as rows of cells,
// one list column per table column.
class CScoreTableDialog
{
public:
    explicit CScoreTableDialog(CQuorvelDoc& doc);

    // Start: reads the current board's table (giving it the standard column
    // set when it has none); false when there is no current board.
    bool Init();

    int GetColumnCount() const { return static_cast<int>(m_columnNames.size()); }
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    QString GetColumnName(int column) const { return m_columnNames.value(column); }
    bool IsColumnRight(int column) const;
    QString GetCell(int row, int column) const;
    // Sets a cell when its text differs; that sets the modified flag.
    void SetCell(int row, int column, const QString& text);
    // The known kind of a list column (0..12), 13 for another name.
    int GetColumnKind(int column) const;
    // The list column of a known kind, -1 when the table has none.
    int GetKnownColumn(int kind) const { return kind >= 0 && kind < SCORE_COLUMN_KNOWN_COUNT ? m_known[kind] : -1; }

    // Add Row: an empty row at the end, edited in the row dialog; a
    // cancelled row dialog removes it again. Returns the dialog's answer.
    int OnAddRow();
    // Edit Row: the row dialog on a row.
    int OnEditRow(int row);
    // Delete Row, without a question.
    void OnDeleteRow(int row);
    // A click on a column header: that column sorts ascending, a second
    // click descending. Stable; numbers read locale-free and saturating.
    void OnHeaderClick(int column);
    int GetSortColumn() const { return m_nSortColumn; }
    bool IsSortDescending() const { return m_bDescending; }
    // OK: writes the rows back into the board and ends.
    void OnOK();
    // Cancel: with changes asks first; false when the answer keeps the
    // dialog open.
    bool OnCancel();

    // The entry stage of a row (0..6) from its Contract, Declarer and Lead.
    int GetStage(int row) const;
    // A key typed in the list on the selected row; true when handled.
    // key is the character typed (upper case for letters, '*', '+', '-',
    // '/', digits) or Qt's Key_Backspace; modifiers as Qt's.
    bool OnKey(int row, int key, bool shift, bool ctrl, bool alt);

    bool m_bModified = false;
    bool m_bInterleaved = false;    // a PairId_NS section letter comes back after another

    CQuorvelDoc& m_doc;
    CPBNGame* m_pGame = nullptr;

private:
    void ComputeInterleaved();
    void WriteBack();
    int CompareRows(int kind, int column, const QStringList& a, const QStringList& b) const;

    std::vector<CPBNToken> m_original;
    QStringList m_columnNames;
    std::vector<bool> m_right;
    std::vector<QStringList> m_rows;
    int m_known[SCORE_COLUMN_KNOWN_COUNT];
    int m_nSortColumn = -1;
    int m_nSortKind = -1;
    bool m_bDescending = false;
};

// "Score Table Row": one labelled edit per column of a row.
class CScoreTableRowDialog
{
public:
    CScoreTableRowDialog(CScoreTableDialog& table, int row);

    int GetColumnCount() const { return static_cast<int>(m_edits.size()); }
    QString GetLabel(int column) const;
    // The edits, filled from the row at start; the host types into them.
    QStringList m_edits;
    // OK: each edit into its cell, upper case for the pair, contract,
    // declarer and lead columns.
    void OnOK();

    CScoreTableDialog& m_table;
    int m_nRow;
    std::vector<int> m_kinds;
};
