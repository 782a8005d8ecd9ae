#pragma once
// Edit > Options: the program-wide settings, kept in the profile, in one
// sheet of five pages: General, Advanced, Colors, Folders and Keyboard.
//
// Most values are written when the sheet ends with OK, and only by the
// pages that were shown. Three things act while the sheet is open: the
// margin outline (taken back by Cancel), the six program colours (kept even
// after Cancel) and a click on a solver version, which stops the background
// play analysis at once.
//
// What the sheet needs of the application (the views, the spelling flag,
// the folders, the command table and its keys) comes through COptionsHost,
// which the application implements.

#include "app/Accelerator.h"
#include "widgets/PropertySheet.h"

#include <QtCore/QString>

#include <array>
#include <optional>
#include <vector>

class CQVColorButton;
class CQVEditBrowseCtrl;
class QAbstractButton;
class QCheckBox;
class QKeySequenceEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;

// A command as the Keyboard page lists it.
struct CKeyboardCommand
{
    QString name;           // menu path without mnemonics and blanks: "FileSaveAs..."
    int id = 0;
    QString description;    // what the command does (its status text)
};

class COptionsHost
{
public:
    virtual ~COptionsHost();

    // Redraws the document's views and the main window now (after the
    // margin outline or a colour changed).
    virtual void RedrawViews() = 0;
    // The application's background spelling flag.
    virtual bool IsSpellingOn() = 0;
    virtual void SetSpelling(bool on) = 0;
    // Whether the update check runs at start-up (the stored value, else the
    // machine's).
    virtual int IsAutoUpdateCheckEnabled() = 0;
    // The folders as the program finds them.
    virtual QString GetBigDealDirectory() = 0;
    virtual QString GetGibDirectory() = 0;
    virtual QString GetLogoDirectory() = 0;

    // ---- Keyboard ----
    // The main menu's commands that take keys.
    virtual std::vector<CKeyboardCommand> GetKeyboardCommands() = 0;
    // The stored keys when there are any, else the main window's.
    virtual CAccelTable GetAccelerators() = 0;
    virtual CAccelTable GetBuiltInAccelerators() = 0;
    // A record's keys as shown ("Ctrl+S"); empty for a key without a name.
    virtual QString FormatKey(const CAccel& accel) = 0;
    // The record of a one-key combination; nothing when the key has no code.
    virtual std::optional<CAccel> KeyToAccel(const QKeySequence& keys, int command) = 0;
    // Stores a table and gives it to the main window and its tool windows.
    virtual void ApplyAccelerators(const CAccelTable& table) = 0;
};

// ---- General ----
class COptionsDialog : public CPropertyPage
{
public:
    enum : int { IDD = 142, IDC_SHOW_MARGIN = 1057, IDC_AUTO_VALIDATE = 1068, IDC_INIT_DOC_FOLDER = 1447 };
    explicit COptionsDialog(COptionsHost& host);
    // Writes Settings / ShowMargin and redraws the views at once.
    void ApplyShowMargin(int show);

protected:
    void OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;

private:
    COptionsHost& m_host;
    bool m_bAutoValidate = true;
    bool m_bShowMargin = true;
    bool m_bInitDocFolder = false;
    bool m_bShowMarginAtOpen = true;
    QCheckBox* m_pShowMargin = nullptr;
    QCheckBox* m_pAutoValidate = nullptr;
    QCheckBox* m_pInitDocFolder = nullptr;
};

// ---- Advanced ----
class COptionsPage2 : public CPropertyPage
{
public:
    enum : int {
        IDD = 170,
        IDC_SPELLING = 1119,
        IDC_SPLASH = 1189,
        IDC_UPDATE_CHECK = 1252,
        IDC_ALERT_NO_WIRELESS = 1300,
        IDC_OMIT_MOD_FLAG = 1320,
        IDC_SOLVER_AUTO = 1391,     // then 1392 "Version 1", 1393 "Version 2"
        IDC_CUSTOM_CURSORS = 1415,
        IDC_TITLES_COMPAT = 1417,
    };
    explicit COptionsPage2(COptionsHost& host);

protected:
    void OnInitDialog() override;
    void DoDataExchange(CDataExchange& dx) override;
    void OnOK() override;

private:
    COptionsHost& m_host;
    bool m_bSpelling = false;
    bool m_bSplash = true;
    bool m_bUpdateCheck = false;
    bool m_bAlertNoWireless = false;
    bool m_bOmitModFlag = false;
    int m_nSolverVersion = 0;
    bool m_bCustomCursors = true;
    bool m_bTitlesCompat = false;
    std::array<QCheckBox*, 7> m_checks{};
    std::array<QRadioButton*, 3> m_solver{};
};

// ---- Colors ----
class COptionsColors : public CPropertyPage
{
public:
    enum : int { IDD = 218, IDC_FIRST_COLOR = 1285, IDC_RESTORE = 1299, COLORS = 6 };
    explicit COptionsColors(COptionsHost& host);
    CQVColorButton& Button(int index) const { return *m_buttons[static_cast<std::size_t>(index)]; }
    // Stores the buttons' colours that differ from the program's, redraws,
    // and marks the page modified when any differs from its colour at open.
    void ApplyColors();
    void OnRestoreDefaults();

protected:
    void OnInitDialog() override;

private:
    COptionsHost& m_host;
    std::array<CQVColorButton*, COLORS> m_buttons{};
    std::array<std::uint32_t, COLORS> m_atOpen{};
};

// ---- Folders ----
class COptionsPrograms : public CPropertyPage
{
public:
    enum : int { IDD = 257, IDC_BIGDEAL = 1439, IDC_GIB = 1142, IDC_LOGOS = 1441 };
    explicit COptionsPrograms(COptionsHost& host);
    CQVEditBrowseCtrl& Field(int id) const;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    COptionsHost& m_host;
    CQVEditBrowseCtrl* m_pBigDeal = nullptr;
    CQVEditBrowseCtrl* m_pGib = nullptr;
    CQVEditBrowseCtrl* m_pLogos = nullptr;
};

// ---- Keyboard ----
class COptionsKeyboard : public CPropertyPage
{
public:
    enum : int {
        IDD = 262,
        IDC_COMMANDS = 1449,
        IDC_DESCRIPTION = 1238,
        IDC_CURRENT_KEYS = 1450,
        IDC_NEW_SHORTCUT = 1451,
        IDC_REMOVE = 1452,
        IDC_ASSIGNED_LABEL = 1453,
        IDC_ASSIGNED = 1454,
        IDC_ASSIGN = 1455,
        IDC_RESTORE = 1299,
    };
    static constexpr int ID_CONTEXT_HELP = 57669;
    static constexpr int ID_HELP = 57670;

    explicit COptionsKeyboard(COptionsHost& host);

    const CAccelTable& GetWorkingTable() const { return m_table; }
    bool IsChanged() const { return m_bChanged; }
    // The handlers of the page's controls.
    void OnSelectCommand();
    void OnSelectKey();
    void OnShortcutChanged();
    void OnAssign();
    void OnRemove();
    void OnRestoreDefaults();

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    // The key in the shortcut box as a record for the selected command.
    std::optional<CAccel> CapturedKey() const;
    int SelectedCommand() const;
    // The working table's record that uses a key, -1 when none.
    int FindKey(const CAccel& key) const;

    COptionsHost& m_host;
    CAccelTable m_table;
    bool m_bChanged = false;
    QListWidget* m_pCommands = nullptr;
    QLabel* m_pDescription = nullptr;
    QListWidget* m_pKeys = nullptr;
    QKeySequenceEdit* m_pShortcut = nullptr;
    QLabel* m_pAssignedLabel = nullptr;
    QLabel* m_pAssigned = nullptr;
    QPushButton* m_pRemove = nullptr;
    QPushButton* m_pAssign = nullptr;
    std::vector<CKeyboardCommand> m_commands;
};

class COptionsSheet : public CPropertySheet
{
public:
    enum : int { PAGE_GENERAL, PAGE_ADVANCED, PAGE_COLORS, PAGE_FOLDERS, PAGE_KEYBOARD };

    explicit COptionsSheet(COptionsHost& host, QWidget* parent = nullptr);

    COptionsDialog& General() const { return *m_pGeneral; }
    COptionsPage2& Advanced() const { return *m_pAdvanced; }
    COptionsColors& Colors() const { return *m_pColors; }
    COptionsPrograms& Folders() const { return *m_pFolders; }
    COptionsKeyboard& Keyboard() const { return *m_pKeyboard; }

protected:
    void OnInitDialog() override;

private:
    COptionsDialog* m_pGeneral;
    COptionsPage2* m_pAdvanced;
    COptionsColors* m_pColors;
    COptionsPrograms* m_pFolders;
    COptionsKeyboard* m_pKeyboard;
};
