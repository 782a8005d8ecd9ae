// Edit > Options: the application's side of the Options sheet (its views,
// spelling flag, folders, commands and keys) and the command that runs it.

#include "app/OptionsCommand.h"

#include "app/CommandTable.h"
#include "app/MainFrame.h"
#include "app/QuorvelApp.h"
#include "app/dialogs/OptionsSheet.h"
#include "document/QuorvelDoc.h"
#include "document/ViewHost.h"
#include "platform/Profile.h"

#include <QtGui/QAction>

std::vector<CKeyboardCommand> BuildKeyboardCommands(const CCommandTable* commands)
{
    std::vector<CKeyboardCommand> list;
    for (const CCommandDef& def : CommandDefs()) {
        // Ranges (recent files, go to board) and named-at-run-time items are
        // no single command; system commands take no keys of ours.
        if (def.menu != MENU_MAIN || def.id != def.lastId || (def.flags & CMD_DYNAMIC) || def.id >= 0xF000)
            continue;
        // "&File/Save &As...\tCtrl+Shift+S" is listed as "FileSaveAs...".
        QString name;
        for (QString part : QString::fromLatin1(def.path).split(QLatin1Char('/'))) {
            const qsizetype tab = part.indexOf(QLatin1Char('\t'));
            if (tab >= 0)
                part.truncate(tab);
            part.remove(QLatin1Char('&'));
            part.remove(QLatin1Char(' '));
            name += part;
        }
        if (name.isEmpty())
            continue;
        QString description;
        if (const QAction* action = commands ? commands->Action(def.id) : nullptr)
            description = action->statusTip();
        if (description.isEmpty())
            description = GetCommandMenuText(def.id);
        list.push_back(CKeyboardCommand{name, def.id, description});
    }
    return list;
}

namespace {

class CAppOptionsHost : public COptionsHost
{
public:
    explicit CAppOptionsHost(CQuorvelApp& app) : m_app(app) {}

    void RedrawViews() override
    {
        if (CQuorvelDoc* doc = m_app.GetDocument())
            CViewHost::Current().UpdateAllViews(*doc, 0);
        if (QWidget* window = m_app.GetMainWindow())
            window->repaint();
    }
    bool IsSpellingOn() override { return (m_app.m_dwAppFlags & AF_SPELLING) != 0; }
    void SetSpelling(bool on) override
    {
        if (on)
            m_app.m_dwAppFlags |= AF_SPELLING;
        else
            m_app.m_dwAppFlags &= ~AF_SPELLING;
    }
    int IsAutoUpdateCheckEnabled() override { return m_app.IsAutoUpdateCheckEnabled(); }
    QString GetBigDealDirectory() override { return GetBigDealPath(false); }
    QString GetGibDirectory() override { return ::GetGibDirectory(); }
    QString GetLogoDirectory() override { return ::GetLogoDirectory(); }

    std::vector<CKeyboardCommand> GetKeyboardCommands() override
    {
        return BuildKeyboardCommands(g_pMainFrame ? &g_pMainFrame->Commands() : nullptr);
    }
    CAccelTable GetAccelerators() override
    {
        if (std::optional<CAccelTable> stored = LoadCustomAccelerators())
            return *stored;
        return g_pMainFrame ? g_pMainFrame->Commands().InstalledAccelerators() : BuiltInAccelerators();
    }
    CAccelTable GetBuiltInAccelerators() override { return BuiltInAccelerators(); }
    QString FormatKey(const CAccel& accel) override
    {
        const QString text = AccelToKeySequence(accel).toString(QKeySequence::PortableText);
        return text.isEmpty() ? QStringLiteral("0x%1").arg(accel.key, 2, 16, QLatin1Char('0')) : text;
    }
    std::optional<CAccel> KeyToAccel(const QKeySequence& keys, int command) override
    {
        return KeySequenceToAccel(keys, command);
    }
    void ApplyAccelerators(const CAccelTable& table) override
    {
        SaveCustomAccelerators(table);
        // The frame passes the keys on to the tool windows of their commands.
        if (g_pMainFrame)
            g_pMainFrame->RebuildFrameAccelerators(table);
    }

private:
    CQuorvelApp& m_app;
};

} // namespace

void CQuorvelApp::OnEditOptions()
{
    CAppOptionsHost host(*this);
    COptionsSheet sheet(host, GetMainWindow());
    if (sheet.Run() != QDialog::Accepted)
        return;
    // What needs more than the stored value: the document's titles
    // compatibility (background spelling follows the flag at the next idle).
    if (CQuorvelDoc* doc = GetDocument()) {
        if (CProfile::GetInt(QStringLiteral("HandRecordTitles"), QStringLiteral("Compatibility"), 0))
            doc->m_dwDocFlags |= DF_TITLES_COMPAT;
        else
            doc->m_dwDocFlags &= ~DF_TITLES_COMPAT;
    }
}
