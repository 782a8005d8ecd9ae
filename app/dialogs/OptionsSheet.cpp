/*
 * Builds the five pages of the Options sheet and carries their choices between the controls, the
 * profile and the host. A page loads its values and makes its controls in OnInitDialog, so OnOK,
 * OnCancel and the handlers rely on that having run. The margin outline and the colours are
 * written and redrawn as soon as they change; the other settings wait for OnOK. The Keyboard page
 * edits its own copy of the accelerator table, rebuilds its key list from that copy after each
 * change, and hands it to the host on OK.
 */
#include "app/dialogs/OptionsSheet.h"

#include "document/AppServices.h"
#include "model/PlayAnalysis.h"
#include "platform/Profile.h"
#include "widgets/ColorButton.h"
#include "widgets/EditBrowseCtrl.h"
#include "widgets/SizeBox.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QKeySequenceEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kScoreTable = QStringLiteral("ScoreTable");

// Uses the control's numeric id, in decimal, as its object name, so that it can be found by id.
// The pointer comes back with its own type, which lets a new widget be named in the expression
// that creates it.
template <class T>
T* Named(T* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// Appends the box to the layout, so the order of the calls is the order on the page.
QCheckBox* AddCheck(QWidget& page, QBoxLayout& layout, int id, const QString& text)
{
    auto* box = Named(new QCheckBox(text, &page), id);
    layout.addWidget(box);
    return box;
}

// Colours are kept with red in the low byte.
QColor ToQColor(std::uint32_t rgb)
{
    // For example, 0x0080FF gives red 255, green 128 and blue 0. Bits above the low 24 are
    // ignored.
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}

// The inverse of ToQColor: red 255, green 128, blue 0 gives 0x0080FF. Alpha is dropped, so the
// result never exceeds 0xFFFFFF and can be compared with a stored colour masked to 24 bits.
std::uint32_t FromQColor(const QColor& color)
{
    return std::uint32_t(color.red()) | (std::uint32_t(color.green()) << 8) | (std::uint32_t(color.blue()) << 16);
}

QLabel* PlainLabel(QWidget& page, int id)
{
    auto* label = Named(new QLabel(&page), id);
    // What it shows comes from elsewhere (command names, descriptions): never markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The shortcut box takes every key pressed in it, F1 and the main window's
// own keys included, and tells the page at once.
class CShortcutEdit : public QKeySequenceEdit
{
public:
    using QKeySequenceEdit::QKeySequenceEdit;
    // Runs after each key press the box has handled; may be left empty.
    std::function<void()> m_onKey;

protected:
    bool event(QEvent* event) override
    {
        // Qt asks the focused widget with this event before it fires a shortcut. Accepting it
        // makes the key arrive as an ordinary key press here, instead of running the command it
        // belongs to.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        return QKeySequenceEdit::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        // The base class must record the key first, because the callback reads keySequence(). The
        // box's own keySequenceChanged signal waits until recording ends, which is too late for
        // showing at once who owns the key.
        QKeySequenceEdit::keyPressEvent(event);
        if (m_onKey)
            m_onKey();
    }
};

} // namespace

COptionsHost::~COptionsHost() = default;

// ---- General ----

COptionsDialog::COptionsDialog(COptionsHost& host) : CPropertyPage(QStringLiteral("General")), m_host(host)
{
    setObjectName(QString::number(IDD));
}

void COptionsDialog::OnInitDialog()
{
    m_bShowMargin = CProfile::GetInt(kSettings, QStringLiteral("ShowMargin"), 1) != 0;
    m_bAutoValidate = CProfile::GetInt(kSettings, QStringLiteral("AutoValidate"), 1) != 0;
    m_bInitDocFolder = CProfile::GetInt(kSettings, QStringLiteral("InitDocFolder"), 0) != 0;
    // What OnCancel goes back to, since a click on this box takes effect before OK.
    m_bShowMarginAtOpen = m_bShowMargin;

    auto* layout = new QVBoxLayout(this);
    m_pShowMargin = AddCheck(*this, *layout, IDC_SHOW_MARGIN, QStringLiteral("Show &margins outline (on screen only)"));
    m_pAutoValidate =
        AddCheck(*this, *layout, IDC_AUTO_VALIDATE, QStringLiteral("Automatically &validate boards after editing"));
    m_pInitDocFolder =
        AddCheck(*this, *layout, IDC_INIT_DOC_FOLDER, QStringLiteral("Use document's folder for initial folder"));
    layout->addStretch(1);
    // Fills the boxes from the members. The handlers below listen to clicked, which Qt does not
    // emit for setChecked, so filling never marks the page modified.
    UpdateData(CDataExchange::WRITE);

    // This box acts at once, so its handler updates the member itself rather than waiting for the
    // data exchange in OnOK.
    connect(m_pShowMargin, &QCheckBox::clicked, this, [this](bool checked) {
        m_bShowMargin = checked;
        ApplyShowMargin(checked ? 1 : 0);
        SetModified();
    });
    connect(m_pAutoValidate, &QCheckBox::clicked, this, [this] { SetModified(); });
    connect(m_pInitDocFolder, &QCheckBox::clicked, this, [this] { SetModified(); });
}

// Serves both directions, from members to boxes and back; dx decides which. A new box needs its
// line here as well as its load and its store.
void COptionsDialog::DoDataExchange(CDataExchange& dx)
{
    dx.Check(*m_pShowMargin, m_bShowMargin);
    dx.Check(*m_pAutoValidate, m_bAutoValidate);
    dx.Check(*m_pInitDocFolder, m_bInitDocFolder);
}

// Stores before redrawing, so that views which read the setting while they repaint find the new
// value.
void COptionsDialog::ApplyShowMargin(int show)
{
    CProfile::WriteInt(kSettings, QStringLiteral("ShowMargin"), show);
    m_host.RedrawViews();
}

// ShowMargin is not written here because ApplyShowMargin already stored it at the click. The other
// two boxes reach the profile only now.
void COptionsDialog::OnOK()
{
    UpdateData(CDataExchange::LEAVING);
    CProfile::WriteInt(kSettings, QStringLiteral("AutoValidate"), m_bAutoValidate ? 1 : 0);
    CProfile::WriteInt(kSettings, QStringLiteral("InitDocFolder"), m_bInitDocFolder ? 1 : 0);
    // The accepted state becomes the new starting point: a Cancel after this has nothing to undo.
    m_bShowMarginAtOpen = m_bShowMargin;
}

// Undoes the one setting that was applied early. If the outline was on at opening and was clicked
// off, the profile holds 0 by now; this writes 1 again and redraws. With no net change it neither
// writes nor redraws.
void COptionsDialog::OnCancel()
{
    if (m_bShowMargin != m_bShowMarginAtOpen) {
        m_bShowMargin = m_bShowMarginAtOpen;
        ApplyShowMargin(m_bShowMarginAtOpen ? 1 : 0);
    }
}

// ---- Advanced ----

COptionsPage2::COptionsPage2(COptionsHost& host) : CPropertyPage(QStringLiteral("Advanced")), m_host(host)
{
    setObjectName(QString::number(IDD));
}

void COptionsPage2::OnInitDialog()
{
    // Spelling and the update check are asked of the host, the rest is read from the profile; OnOK
    // writes all of them to the profile.
    m_bSpelling = m_host.IsSpellingOn();
    m_bUpdateCheck = m_host.IsAutoUpdateCheckEnabled() != 0;
    m_bSplash = CProfile::GetInt(kSettings, QStringLiteral("SplashScreen"), 1) != 0;
    m_bAlertNoWireless = CProfile::GetInt(kScoreTable, QStringLiteral("AlertNoWireless"), 0) != 0;
    m_bOmitModFlag = CProfile::GetInt(kScoreTable, QStringLiteral("OmitModFlag"), 0) != 0;
    m_nSolverVersion = CProfile::GetInt(kSettings, QStringLiteral("DDSDLLVersion"), 0);
    m_bCustomCursors = CProfile::GetInt(kSettings, QStringLiteral("CustomCursors"), 1) != 0;
    m_bTitlesCompat = CProfile::GetInt(QStringLiteral("HandRecordTitles"), QStringLiteral("Compatibility"), 0) != 0;

    auto* layout = new QVBoxLayout(this);
    // The index in m_checks is the link to DoDataExchange, which pairs each box with its member by
    // the same number. Moving a box to another index means changing both places.
    m_checks[0] = AddCheck(*this, *layout, IDC_SPELLING, QStringLiteral("Continuous background &spelling check"));
    m_checks[1] = AddCheck(*this, *layout, IDC_SPLASH, QStringLiteral("S&how splash screen during program startup"));
    m_checks[2] =
        AddCheck(*this, *layout, IDC_UPDATE_CHECK, QStringLiteral("&Automatically check website for program updates"));
    m_checks[3] = AddCheck(*this, *layout, IDC_ALERT_NO_WIRELESS, QStringLiteral("Alert if wireless data not found"));
    m_checks[4] = AddCheck(*this, *layout, IDC_OMIT_MOD_FLAG, QStringLiteral("Do not set document modified flag"));
    auto* solverBox = new QGroupBox(QStringLiteral("Double dummy solver"), this);
    auto* solverLayout = new QHBoxLayout(solverBox);
    auto* group = new QButtonGroup(this);
    const QString versions[] = {QStringLiteral("Auto Select"), QStringLiteral("Version 1"), QStringLiteral("Version 2")};
    // The loop index does three jobs: it picks the control id counted from IDC_SOLVER_AUTO, it is
    // the button's id in the group, and it is the version number stored in the profile, with 0 for
    // Auto Select.
    for (int i = 0; i < 3; ++i) {
        m_solver[std::size_t(i)] = Named(new QRadioButton(versions[i], solverBox), IDC_SOLVER_AUTO + i);
        group->addButton(m_solver[std::size_t(i)], i);
        solverLayout->addWidget(m_solver[std::size_t(i)]);
    }
    solverLayout->addStretch(1);
    layout->addWidget(solverBox);
    m_checks[5] = AddCheck(*this, *layout, IDC_CUSTOM_CURSORS, QStringLiteral("Use custom drag/drop cursors"));
    m_checks[6] = AddCheck(*this, *layout, IDC_TITLES_COMPAT, QStringLiteral("Store hand record titles in board 1 or 2"));
    layout->addStretch(1);
    UpdateData(CDataExchange::WRITE);

    for (QCheckBox* box : m_checks)
        connect(box, &QCheckBox::clicked, this, [this] { SetModified(); });
    // Another solver must not meet an analysis still running on the old one.
    for (QRadioButton* button : m_solver)
        connect(button, &QRadioButton::clicked, this, [this] {
            CPlayAnalysis::Current().Stop();
            SetModified();
        });
}

// The seven boxes exchange in either direction through dx. The radio buttons have no such helper
// and need a branch for each direction.
void COptionsPage2::DoDataExchange(CDataExchange& dx)
{
    dx.Check(*m_checks[0], m_bSpelling);
    dx.Check(*m_checks[1], m_bSplash);
    dx.Check(*m_checks[2], m_bUpdateCheck);
    dx.Check(*m_checks[3], m_bAlertNoWireless);
    dx.Check(*m_checks[4], m_bOmitModFlag);
    dx.Check(*m_checks[5], m_bCustomCursors);
    dx.Check(*m_checks[6], m_bTitlesCompat);
    if (!dx.IsSaving()) {
        // A stored version the page does not offer selects none.
        for (int i = 0; i < 3; ++i)
            m_solver[std::size_t(i)]->setChecked(m_nSolverVersion == i);
    } else {
        // If no button is checked, the member keeps what was loaded. A stored version 7 therefore
        // shows no selection and is written back as 7 unless the user picks one.
        for (int i = 0; i < 3; ++i)
            if (m_solver[std::size_t(i)]->isChecked())
                m_nSolverVersion = i;
    }
}

void COptionsPage2::OnOK()
{
    // Must come first: everything below stores the members, which hold the old values until the
    // controls are read.
    UpdateData(CDataExchange::LEAVING);
    // Spelling is also passed to the host, besides being stored; the other choices on this page
    // are only written to the profile.
    m_host.SetSpelling(m_bSpelling);
    CProfile::WriteInt(kSettings, QStringLiteral("SpellCheck"), m_bSpelling ? 1 : 0);
    CProfile::WriteInt(kSettings, QStringLiteral("SplashScreen"), m_bSplash ? 1 : 0);
    CProfile::WriteInt(kSettings, QStringLiteral("AutoUpdateCheck"), m_bUpdateCheck ? 1 : 0);
    CProfile::WriteInt(kScoreTable, QStringLiteral("AlertNoWireless"), m_bAlertNoWireless ? 1 : 0);
    CProfile::WriteInt(kScoreTable, QStringLiteral("OmitModFlag"), m_bOmitModFlag ? 1 : 0);
    CProfile::WriteInt(kSettings, QStringLiteral("DDSDLLVersion"), m_nSolverVersion);
    CProfile::WriteInt(kSettings, QStringLiteral("CustomCursors"), m_bCustomCursors ? 1 : 0);
    CProfile::WriteInt(QStringLiteral("HandRecordTitles"), QStringLiteral("Compatibility"), m_bTitlesCompat ? 1 : 0);
}

// ---- Colors ----

COptionsColors::COptionsColors(COptionsHost& host) : CPropertyPage(QStringLiteral("Colors")), m_host(host)
{
    setObjectName(QString::number(IDD));
}

void COptionsColors::OnInitDialog()
{
    // The position is the colour number: the same index goes to GetColor, SetColor, GetColorName
    // and GetDefaultColor and is added to IDC_FIRST_COLOR. Reordering the labels alone would put
    // them beside the wrong colours.
    static const char* const kLabels[COLORS] = {"Margin Line",          "Played Card",        "Optimal Card",
                                                "Next-To-Play Outline", "Show/Hide Controls", "Spelling Check Line"};
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    CAppServices& services = CAppServices::Current();
    for (int i = 0; i < COLORS; ++i) {
        auto* button = Named(new CQVColorButton(this), IDC_FIRST_COLOR + i);
        // Only the 24 colour bits are kept, the same range FromQColor returns, so that ApplyColors
        // can compare the two directly.
        m_atOpen[std::size_t(i)] = services.GetColor(i) & 0xFFFFFF;
        button->SetColor(ToQColor(m_atOpen[std::size_t(i)]));
        auto* label = new QLabel(QString::fromLatin1(kLabels[i]), this);
        label->setBuddy(button);
        grid->addWidget(label, i, 0);
        grid->addWidget(button, i, 1);
        // Set after the first SetColor, so filling a button cannot run ApplyColors while later
        // entries of m_buttons are still to be made. The new colour is ignored because ApplyColors
        // reads all the buttons itself.
        button->SetChangeHandler([this](const QColor&) { ApplyColors(); });
        m_buttons[std::size_t(i)] = button;
    }
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    auto* restore = Named(new QPushButton(QStringLiteral("Restore Factory Defaults"), this), IDC_RESTORE);
    restore->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(restore);
    row->addStretch(1);
    layout->addLayout(row);
    connect(restore, &QPushButton::clicked, this, &COptionsColors::OnRestoreDefaults);
}

// Makes two separate comparisons for each button. Against the colour in use, it decides whether to
// set and store; against the colour at opening, it decides whether the page counts as modified.
void COptionsColors::ApplyColors()
{
    CAppServices& services = CAppServices::Current();
    int differ = 0;
    for (int i = 0; i < COLORS; ++i) {
        const std::uint32_t rgb = FromQColor(m_buttons[std::size_t(i)]->GetColor());
        // Unchanged colours are skipped, so changing one button writes one profile entry.
        if (rgb != (services.GetColor(i) & 0xFFFFFF)) {
            services.SetColor(i, rgb);
            CProfile::WriteInt(QStringLiteral("Colors"), GetColorName(i), static_cast<int>(rgb));
        }
        if (rgb != m_atOpen[std::size_t(i)])
            ++differ;
    }
    // Can also clear the mark: a colour changed from 0x0000FF to 0x00FF00 counts one difference,
    // and changing it back counts none.
    SetModified(differ > 0);
    m_host.RedrawViews();
}

// All the buttons get their default before the closing ApplyColors, which then stores whatever
// differs from the colours in use and redraws. The page is marked modified only if a default
// differs from the colour at opening.
void COptionsColors::OnRestoreDefaults()
{
    for (int i = 0; i < COLORS; ++i)
        m_buttons[std::size_t(i)]->SetColor(ToQColor(GetDefaultColor(i)));
    ApplyColors();
}

// ---- Folders ----

COptionsPrograms::COptionsPrograms(COptionsHost& host) : CPropertyPage(QStringLiteral("Folders")), m_host(host)
{
    setObjectName(QString::number(IDD));
}

// Any id other than the BigDeal and GIB ones gives the logos field. Valid only after OnInitDialog,
// which makes the controls.
CQVEditBrowseCtrl& COptionsPrograms::Field(int id) const
{
    return id == IDC_BIGDEAL ? *m_pBigDeal : id == IDC_GIB ? *m_pGib : *m_pLogos;
}

void COptionsPrograms::OnInitDialog()
{
    auto* layout = new QVBoxLayout(this);
    // Makes one titled box with a folder field in it and appends it to the page. The caption
    // doubles as the title for browsing.
    const auto field = [&](int id, const QString& caption, const QString& text, const QString& program) {
        auto* group = new QGroupBox(caption, this);
        auto* groupLayout = new QVBoxLayout(group);
        auto* control = Named(new CQVEditBrowseCtrl(group), id);
        control->SetText(text);
        control->SetProgramFile(program);
        control->SetBrowseTitle(caption);
        control->setMinimumWidth(360);
        groupLayout->addWidget(control);
        layout->addWidget(group);
        return control;
    };
    m_pBigDeal = field(IDC_BIGDEAL, QStringLiteral("BigDeal Folder"), m_host.GetBigDealDirectory(),
                       QStringLiteral("Binaries/bigdealx"));
    m_pGib = field(IDC_GIB, QStringLiteral("GIB Folder"), m_host.GetGibDirectory(), QStringLiteral("Bridge"));
    m_pLogos = field(IDC_LOGOS, QStringLiteral("Hand Record Logos Folder"), m_host.GetLogoDirectory(), QString());
    layout->addStretch(1);
    // Connected after the texts are in place. The line edit's textEdited reports typing by the
    // user but not text set by the program; the control's own change handler is hooked up as well,
    // and both only mark the page modified.
    for (CQVEditBrowseCtrl* control : {m_pBigDeal, m_pGib, m_pLogos}) {
        connect(&control->Edit(), &QLineEdit::textEdited, this, [this] { SetModified(); });
        control->SetChangeHandler([this] { SetModified(); });
    }
}

void COptionsPrograms::OnOK()
{
    // Stored as they stand; the programs' users check them when they run.
    CProfile::WriteString(kSettings, QStringLiteral("BigDealDirectory"), m_pBigDeal->GetText());
    CProfile::WriteString(kSettings, QStringLiteral("GibDirectory"), m_pGib->GetText());
    CProfile::WriteString(kSettings, QStringLiteral("HRLogoDirectory"), m_pLogos->GetText());
}

// ---- Keyboard ----

COptionsKeyboard::COptionsKeyboard(COptionsHost& host) : CPropertyPage(QStringLiteral("Keyboard")), m_host(host)
{
    setObjectName(QString::number(IDD));
}

void COptionsKeyboard::OnInitDialog()
{
    auto* layout = new QGridLayout(this);
    auto* commandsLabel = new QLabel(QStringLiteral("C&ommands:"), this);
    m_pCommands = Named(new QListWidget(this), IDC_COMMANDS);
    commandsLabel->setBuddy(m_pCommands);
    // Sorted by name, so a row number says nothing about the place in m_commands. Each item
    // carries its command id for that reason.
    m_pCommands->setSortingEnabled(true);
    m_pCommands->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* descriptionLabel = new QLabel(QStringLiteral("Description:"), this);
    m_pDescription = PlainLabel(*this, IDC_DESCRIPTION);
    m_pDescription->setWordWrap(true);
    m_pDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pDescription->setMinimumHeight(40);

    auto* keysLabel = new QLabel(QStringLiteral("C&urrent Keys:"), this);
    m_pKeys = Named(new QListWidget(this), IDC_CURRENT_KEYS);
    keysLabel->setBuddy(m_pKeys);
    auto* shortcutLabel = new QLabel(QStringLiteral("Press &New Shortcut Key:"), this);
    auto* shortcut = Named(new CShortcutEdit(this), IDC_NEW_SHORTCUT);
    // Called at each key, while the keySequenceChanged connection below covers changes made
    // without one, such as clearing the box. Both end in OnShortcutChanged, which may run twice
    // for the same key without harm.
    shortcut->m_onKey = [this] { OnShortcutChanged(); };
    m_pShortcut = shortcut;
    shortcutLabel->setBuddy(m_pShortcut);
    m_pAssignedLabel = Named(new QLabel(QStringLiteral("Assigned To:"), this), IDC_ASSIGNED_LABEL);
    m_pAssigned = PlainLabel(*this, IDC_ASSIGNED);
    // The controls around them stay put: hidden, the two keep their room,
    // and the command's name, however long, does not widen its column.
    for (QWidget* assigned : {static_cast<QWidget*>(m_pAssignedLabel), static_cast<QWidget*>(m_pAssigned)}) {
        QSizePolicy policy = assigned->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        if (assigned == m_pAssigned)
            policy.setHorizontalPolicy(QSizePolicy::Ignored);
        assigned->setSizePolicy(policy);
    }
    m_pRemove = Named(new QPushButton(QStringLiteral("&Remove"), this), IDC_REMOVE);
    m_pAssign = Named(new QPushButton(QStringLiteral("&Assign"), this), IDC_ASSIGN);
    auto* restore = Named(new QPushButton(QStringLiteral("Restore Factory Defaults"), this), IDC_RESTORE);
    for (QPushButton* button : {m_pRemove, m_pAssign, restore})
        button->setAutoDefault(false);

    layout->addWidget(commandsLabel, 0, 0);
    layout->addWidget(m_pCommands, 1, 0, 6, 1);
    layout->addWidget(descriptionLabel, 7, 0);
    layout->addWidget(m_pDescription, 8, 0, 1, 2);
    layout->addWidget(keysLabel, 0, 1);
    auto* keysRow = new QHBoxLayout;
    keysRow->addWidget(m_pKeys, 1);
    keysRow->addWidget(m_pRemove, 0, Qt::AlignTop);
    layout->addLayout(keysRow, 1, 1);
    layout->addWidget(shortcutLabel, 2, 1);
    auto* shortcutRow = new QHBoxLayout;
    shortcutRow->addWidget(m_pShortcut, 1);
    shortcutRow->addWidget(m_pAssign);
    layout->addLayout(shortcutRow, 3, 1);
    layout->addWidget(m_pAssignedLabel, 4, 1);
    layout->addWidget(m_pAssigned, 5, 1);
    auto* restoreRow = new QHBoxLayout;
    restoreRow->addStretch(1);
    restoreRow->addWidget(restore);
    layout->addLayout(restoreRow, 9, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(6, 1);

    m_commands = m_host.GetKeyboardCommands();
    for (const CKeyboardCommand& command : m_commands) {
        auto* item = new QListWidgetItem(command.name);
        item->setData(Qt::UserRole, command.id);
        m_pCommands->addItem(item);
    }
    m_pCommands->setCurrentRow(-1);
    // A working copy: Assign, Remove and Restore change only this table until OnOK hands it to the
    // host.
    m_table = m_host.GetAccelerators();

    // The selection, not the current row: a click makes a row current before
    // it selects it, and the handlers read what is selected.
    connect(m_pCommands, &QListWidget::itemSelectionChanged, this, [this] { OnSelectCommand(); });
    connect(m_pKeys, &QListWidget::itemSelectionChanged, this, [this] { OnSelectKey(); });
    connect(m_pShortcut, &QKeySequenceEdit::keySequenceChanged, this, [this] { OnShortcutChanged(); });
    connect(m_pAssign, &QPushButton::clicked, this, &COptionsKeyboard::OnAssign);
    connect(m_pRemove, &QPushButton::clicked, this, &COptionsKeyboard::OnRemove);
    connect(restore, &QPushButton::clicked, this, &COptionsKeyboard::OnRestoreDefaults);

    m_pDescription->clear();
    OnShortcutChanged();
    OnSelectCommand();
}

// Returns 0 for no selection, and the callers treat 0 as "none". The current item alone is not
// enough, because Qt can have a current item that is not selected.
int COptionsKeyboard::SelectedCommand() const
{
    const QListWidgetItem* item = m_pCommands->currentItem();
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : 0;
}

// Rebuilds everything that depends on the command: its description, its keys, and an empty
// shortcut box. OnAssign, OnRemove and OnRestoreDefaults call it too, because any change to
// m_table can make the indexes kept in the key list stale.
void COptionsKeyboard::OnSelectCommand()
{
    m_pKeys->clear();
    const int command = SelectedCommand();
    m_pShortcut->setEnabled(command != 0);
    m_pDescription->clear();
    if (command != 0) {
        for (const CKeyboardCommand& entry : m_commands)
            if (entry.id == command)
                m_pDescription->setText(entry.description);
        // Each key keeps the index of its record, so Remove takes that one.
        for (std::size_t i = 0; i < m_table.size(); ++i) {
            if (m_table[i].cmd != command)
                continue;
            auto* item = new QListWidgetItem(m_host.FormatKey(m_table[i]));
            item->setData(Qt::UserRole, static_cast<int>(i));
            m_pKeys->addItem(item);
        }
    }
    m_pKeys->setCurrentRow(-1);
    OnSelectKey();
    m_pShortcut->clear();
    // Called directly because clearing a box that is already empty emits no signal, and the Assign
    // button depends on the selected command as well as on the key.
    OnShortcutChanged();
}

// Remove is available only for a key that is really selected, the same test OnRemove makes.
void COptionsKeyboard::OnSelectKey()
{
    const QListWidgetItem* item = m_pKeys->currentItem();
    m_pRemove->setEnabled(item && item->isSelected());
}

// The shortcut as an accelerator for the selected command, or nothing while the box is empty. Only
// the first chord is used. With no command selected it is built for command 0, which is enough to
// look up who owns the key.
std::optional<CAccel> COptionsKeyboard::CapturedKey() const
{
    const QKeySequence keys = m_pShortcut->keySequence();
    if (keys.isEmpty())
        return std::nullopt;
    return m_host.KeyToAccel(QKeySequence(keys[0]), SelectedCommand());
}

// Index of the record with this key, or -1. The command is not compared, so a key taken by any
// command is found. Only the virtual-key, Shift, Ctrl and Alt bits count: Ctrl+K and Ctrl+Shift+K
// differ, while two records for Ctrl+K that differ in some other flag are the same key.
int COptionsKeyboard::FindKey(const CAccel& key) const
{
    constexpr std::uint8_t kMask = FVIRTKEY | FSHIFT | FCONTROL | FALT;
    for (std::size_t i = 0; i < m_table.size(); ++i)
        if (m_table[i].key == key.key && (m_table[i].fVirt & kMask) == (key.fVirt & kMask))
            return static_cast<int>(i);
    return -1;
}

// Keeps the "Assigned To" text and the Assign button in step with the box. An empty box hides the
// text, a free key shows "[Unassigned]", and a taken key shows the name of its command.
void COptionsKeyboard::OnShortcutChanged()
{
    // One chord only: the box keeps the first.
    const QKeySequence keys = m_pShortcut->keySequence();
    if (keys.count() > 1) {
        // Without the blocker, shortening the sequence would emit keySequenceChanged and enter
        // this method again. Ctrl+K, Ctrl+L is cut to Ctrl+K.
        const QSignalBlocker blocker(m_pShortcut);
        m_pShortcut->setKeySequence(QKeySequence(keys[0]));
    }
    const std::optional<CAccel> key = CapturedKey();
    QString text;
    int used = -1;
    if (key) {
        text = QStringLiteral("[Unassigned]");
        used = FindKey(*key);
        if (used >= 0) {
            const int command = m_table[std::size_t(used)].cmd;
            // A fallback for commands that are not in the list; the loop below replaces it with
            // the listed name if there is one.
            text = command == ID_CONTEXT_HELP ? QStringLiteral("[Context Help]")
                   : command == ID_HELP       ? QStringLiteral("[Help]")
                                              : QStringLiteral("????");
            for (const CKeyboardCommand& entry : m_commands)
                if (entry.id == command)
                    text = entry.name;
        }
    }
    m_pAssigned->setText(text);
    m_pAssignedLabel->setVisible(!text.isEmpty());
    m_pAssigned->setVisible(!text.isEmpty());
    // A taken key cannot be assigned, even to the command that already has it: it must be removed
    // from its owner first.
    m_pAssign->setEnabled(key && used < 0 && SelectedCommand() != 0);
}

void COptionsKeyboard::OnAssign()
{
    const std::optional<CAccel> key = CapturedKey();
    // Tests the conditions of the Assign button again, so that a key never enters the table twice
    // through this method, whatever state the button is in.
    if (!key || SelectedCommand() == 0 || FindKey(*key) >= 0)
        return;
    // The captured record already carries the selected command, so it goes in as it is and shows
    // up when the list is rebuilt.
    m_table.push_back(*key);
    m_bChanged = true;
    SetModified();
    OnSelectCommand();
}

void COptionsKeyboard::OnRemove()
{
    const QListWidgetItem* item = m_pKeys->currentItem();
    if (!item || !item->isSelected())
        return;
    const int index = item->data(Qt::UserRole).toInt();
    // The index was stored when the list was filled. It must still lie inside the table and belong
    // to the selected command, or the wrong record would be erased.
    if (index < 0 || index >= static_cast<int>(m_table.size()) || m_table[std::size_t(index)].cmd != SelectedCommand())
        return;
    // Later records move down by one: after erasing index 3, the old 4 becomes 3. OnSelectCommand
    // below renews the stored indexes.
    m_table.erase(m_table.begin() + index);
    m_bChanged = true;
    SetModified();
    OnSelectCommand();
}

void COptionsKeyboard::OnRestoreDefaults()
{
    const CAccelTable builtIn = m_host.GetBuiltInAccelerators();
    // An empty built-in table leaves the present keys alone instead of wiping them all.
    if (builtIn.empty())
        return;
    // Replaces the keys of all commands, not just the selected one, and like any other edit
    // reaches the host only on OK.
    m_table = builtIn;
    m_bChanged = true;
    SetModified();
    OnSelectCommand();
}

void COptionsKeyboard::OnOK()
{
    // An untouched table is not handed over. Clearing the flag afterwards keeps a second OnOK from
    // applying the same table again.
    if (m_bChanged)
        m_host.ApplyAccelerators(m_table);
    m_bChanged = false;
}

// ---- Sheet ----

COptionsSheet::COptionsSheet(COptionsHost& host, QWidget* parent)
    : CPropertySheet(QStringLiteral("Options"), parent),
      m_pGeneral(new COptionsDialog(host)),
      m_pAdvanced(new COptionsPage2(host)),
      m_pColors(new COptionsColors(host)),
      m_pFolders(new COptionsPrograms(host)),
      m_pKeyboard(new COptionsKeyboard(host))
{
    // Nothing is ever active in place inside another program here, so the
    // Keyboard page is always there.
    AddPage(m_pGeneral);
    // The tabs stand in the order of these calls, so inserting or moving a page shifts the index
    // of the pages after it.
    AddPage(m_pAdvanced);
    AddPage(m_pColors);
    AddPage(m_pFolders);
    AddPage(m_pKeyboard);
    SetPageIndexSetting(QStringLiteral("Settings"), QStringLiteral("OptionPage"));
}

void COptionsSheet::OnInitDialog()
{
    // Room for the largest page (the Keyboard page's lists), so that the
    // sheet keeps one size as its pages are made.
    GetTabControl().setMinimumSize(520, 380);
    // The sheet keeps its place, not its size.
    new CSizeBox(*this, {}, QStringLiteral("OptionsDialog"), false);
}
