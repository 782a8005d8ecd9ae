// The document font commands: the font dialog with its Apply button, and
// the check that a chosen face is one the outputs can measure, draw and
// embed (a TrueType or OpenType file).

#include "editing/EditingView.h"

#include "document/FontSpec.h"
#include "document/QuorvelDoc.h"
#include "model/TextStore.h"
#include "platform/FontService.h"
#include "platform/Reporter.h"
#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"
#include "widgets/SizeBox.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFontDialog>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLayoutHandRecord = 18;
// The Apply button's id.
constexpr int kApplyButtonId = 1026;

// The font commands: document font and dialog title.
struct CFontCommand
{
    int id;
    int slot;
    const char* title;
};
constexpr CFontCommand kFontCommands[] = {
    {CEditingView::ID_EVENT_FONT, CFontSpec::SLOT_EVENT, "Event Font"},
    {CEditingView::ID_DIAGRAM_FONT, CFontSpec::SLOT_DIAGRAM, "Diagram Font"},
    {CEditingView::ID_COMMENTARY_FONT, CFontSpec::SLOT_COMMENTARY, "Commentary Font"},
    {CEditingView::ID_FIXED_PITCH_FONT, CFontSpec::SLOT_FIXEDPITCH, "Fixed-Pitch Font"},
    {CEditingView::ID_HAND_RECORD_FONT, CFontSpec::SLOT_HANDRECORD, "Hand Record Font"},
};

// Help topics: a command's is 0x10000 + its id, a dialog's 0x20000 + its
// template; a message box's help id h names the topic 0x30000 + h (modulo
// 2^32), so a negative id can name a command's topic.
constexpr unsigned kHelpBaseCommand = 0x10000;
constexpr unsigned kHelpBaseDialog = 0x20000;
constexpr unsigned kHelpBasePrompt = 0x30000;
// The Card Table page of Board Layout, whose Font... button opens the
// dialog for the Card Table font.
constexpr int kCardTablePageTemplate = 219;

// The help topic of the font dialog for a document font: the font command
// that edits it, or for the Card Table font the page that asks for it.
unsigned FontHelpContext(int slot)
{
    if (slot == CFontSpec::SLOT_CARDTABLE)
        return kHelpBaseDialog + kCardTablePageTemplate;
    for (const CFontCommand& command : kFontCommands) {
        if (command.slot == slot)
            return kHelpBaseCommand + static_cast<unsigned>(command.id);
    }
    return 0;
}

// The family a font dialog names: a family installed by more than one
// foundry is listed with its foundry in brackets, which is no part of the
// face's name.
QString DialogFamily(const QFont& font)
{
    static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]$"));
    QString family = font.family();
    family.remove(foundry);
    return family.trimmed();
}

// Whether a file holds TrueType or OpenType outlines (a single font or a
// collection), by its signature.
bool IsTrueTypeOrOpenTypeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray tag = file.read(4);
    return tag == QByteArray("\x00\x01\x00\x00", 4) || tag == "OTTO" || tag == "true" || tag == "ttcf";
}

// Whether the outputs can use a face: it resolves to a file of its own (or
// a metric-compatible stand-in) with TrueType or OpenType outlines.
bool IsSupportedFace(const QString& face, int weight, bool italic)
{
    const CFontMatch match = ResolveFontFace(face, weight, italic);
    return match.m_bResolved && !match.m_strPath.isEmpty() && IsTrueTypeOrOpenTypeFile(match.m_strPath)
        && CFontFileMetrics::ForMatch(match) != nullptr;
}

} // namespace

void CEditingView::OnFontCommand(int id)
{
    for (const CFontCommand& command : kFontCommands) {
        if (command.id == id) {
            ChooseViewFont(command.slot, QString::fromLatin1(command.title));
            return;
        }
    }
}

bool CEditingView::ChooseViewFont(int fontIndex, const QString& title, QWidget* parent)
{
    CQuorvelDoc& doc = GetDocument();
    // Help tells of the command the user chose, also where it edits the
    // Hand Record font.
    const unsigned helpContext = FontHelpContext(fontIndex);
    if (fontIndex == CFontSpec::SLOT_DIAGRAM && doc.m_nLayoutKind == kLayoutHandRecord)
        fontIndex = CFontSpec::SLOT_HANDRECORD;
    if (fontIndex < 0 || fontIndex >= CFontSpec::SLOT_COUNT || m_pFontDialog)
        return false;
    const CFontSpec& spec = doc.m_fonts[static_cast<std::size_t>(fontIndex)];

    QWidget* owner = parent ? parent : GetFrameWindow();
    QFontDialog dialog(owner);
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setOption(QFontDialog::ScalableFonts);
    if (fontIndex == CFontSpec::SLOT_FIXEDPITCH)
        dialog.setOption(QFontDialog::MonospacedFonts);
    dialog.setWindowTitle(title);
    // The dialog opens at the font's whole points, on the installed family
    // that stands for the face (Liberation Serif for Times New Roman): the
    // dialog lists installed families only.
    QString shownFace = spec.GetFaceName();
    if (!QFontDatabase::families().contains(shownFace)) {
        const CFontMatch match = ResolveFontFace(shownFace, spec.GetWeight(), spec.IsItalic());
        if (match.m_bResolved && !match.m_strFamily.isEmpty())
            shownFace = match.m_strFamily;
    }
    QFont font(shownFace);
    font.setPointSize(std::max(1, spec.GetSize() / 10));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(spec.GetWeight() > 0 ? spec.GetWeight() : 400, 1, 1000)));
    font.setItalic(spec.IsItalic());
    dialog.setCurrentFont(font);
    new CSizeBox(dialog, {}, QStringLiteral("FontDialog"), false);

    QPushButton* apply = nullptr;
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        apply = buttons->addButton(QDialogButtonBox::Apply);
        apply->setObjectName(QString::number(kApplyButtonId));
        QObject::connect(apply, &QPushButton::clicked, &dialog, [this] { ValidateFont(QStringLiteral("Apply")); });
        const auto enableApply = [apply](const QFont& current) { apply->setEnabled(!DialogFamily(current).isEmpty()); };
        QObject::connect(&dialog, &QFontDialog::currentFontChanged, apply, enableApply);
        enableApply(dialog.currentFont());
        // Help opens the topic and leaves the dialog open.
        QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
        QObject::connect(help, &QPushButton::clicked, &dialog,
                         [helpContext] { Kit::ShowHelp(static_cast<int>(helpContext)); });
    }

    m_pFontDialog = &dialog;
    m_pFontOwner = owner;
    m_strFontTitle = title;
    m_nFontIndex = fontIndex;
    m_nFontHelpContext = helpContext;
    m_nFontChanges = 0;
    m_strFontShownFamily = DialogFamily(dialog.currentFont());
    struct CClear
    {
        CEditingView& view;
        ~CClear()
        {
            view.m_pFontDialog = nullptr;
            view.m_pFontOwner = nullptr;
        }
    } clear{*this};
    const bool ok = RunModalDialog(dialog) == QDialog::Accepted;
    if (ok)
        ValidateFont(QString());
    return ok;
}

bool CEditingView::ValidateFont(const QString& applyLabel)
{
    if (!m_pFontDialog)
        return false;
    return StoreDialogFont(m_pFontDialog->currentFont(), applyLabel);
}

bool CEditingView::StoreDialogFont(const QFont& font, const QString& applyLabel)
{
    CReporter& reporter = CReporter::Current();
    QString face = DialogFamily(font);
    if (face.isEmpty()) {
        reporter.MessageBox(QStringLiteral("Font Apply not supported.\r\nUse the OK button."), MB_OK | MB_ICONERROR);
        return false;
    }
    CQuorvelDoc& doc = GetDocument();
    const CFontSpec& current = doc.m_fonts[static_cast<std::size_t>(m_nFontIndex)];
    const int weight = std::clamp(static_cast<int>(font.weight()), 1, 1000);
    if (face == m_strFontShownFamily) {
        // The face was left as the dialog showed it: the document keeps its
        // own name for it, which may be longer than, or differ in case or
        // foundry from, what the dialog lists.
        face = current.GetFaceName();
    } else if (!IsSupportedFace(face, weight, font.italic())) {
        // Its Help button opens the dialog's topic.
        const int helpId = m_nFontHelpContext != 0 ? static_cast<int>(m_nFontHelpContext - kHelpBasePrompt) : 0;
        reporter.HelpMessageBox(QStringLiteral("Unsupported font\r\nOnly TrueType and OpenType fonts are supported"),
                                MB_OK | MB_ICONERROR | MB_HELP, helpId);
        return false;
    }
    const int points = font.pointSize() > 0 ? font.pointSize() : static_cast<int>(std::lround(font.pointSizeF()));
    CFontSpec chosen = current;
    chosen.SetOwner(nullptr);
    chosen.SetFromLogFont(face, std::max(points, 1), weight, font.italic(), m_nScreenDpiY);
    if (!chosen.IsDifferent(current))
        return true;
    if (m_nFontIndex == CFontSpec::SLOT_CARDTABLE) {
        // The Card Table page owns the dialog: it takes the font as part of
        // its own changes (its Cancel puts the old one back) and shows it in
        // its sample.
        doc.SetLayoutFont(CFontSpec::SLOT_CARDTABLE, chosen);
        if (m_pFontOwner)
            m_pFontOwner->update();
        return true;
    }
    CTextStore snapshot;
    const QString label = applyLabel.isEmpty() ? m_strFontTitle : m_strFontTitle + u' ' + applyLabel;
    doc.MakeSnapshot(snapshot, label, CQuorvelDoc::SNAP_HEADER, doc.m_nCurGame);
    doc.PushUndo(snapshot);
    doc.SetLayoutFont(m_nFontIndex, chosen);
    ++m_nFontChanges;
    return true;
}
