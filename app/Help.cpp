#include "app/Help.h"

#include "app/CommandTable.h"
#include "app/FileTypes.h"
#include "app/GibWindow.h"
#include "app/QuorvelApp.h"
#include "app/dialogs/AboutDialogs.h"
#include "app/dialogs/AllBoardsProgress.h"
#include "app/dialogs/AllBoardsTool.h"
#include "app/dialogs/BoardLayoutSheet.h"
#include "app/dialogs/BoardPartDialogs.h"
#include "app/dialogs/CommentaryLayoutDialog.h"
#include "app/dialogs/DDAAnalysisDialog.h"
#include "app/dialogs/DebugDialogs.h"
#include "app/dialogs/EnterDialog.h"
#include "app/dialogs/FindDialog.h"
#include "app/dialogs/HRTitlesDialog.h"
#include "app/dialogs/ImageDialog.h"
#include "app/dialogs/NoGibDialog.h"
#include "app/dialogs/OptionsSheet.h"
#include "app/dialogs/PageFooterSheet.h"
#include "app/dialogs/PageLayoutDialog.h"
#include "app/dialogs/RandomBoardsDialog.h"
#include "app/dialogs/RecoveryDialog.h"
#include "app/dialogs/ScoreTableDialog.h"
#include "app/dialogs/SourceDialog.h"
#include "app/dialogs/TextDialog.h"
#include "app/dialogs/UpdateCheckDialog.h"
#include "app/dialogs/ValReportDialog.h"
#include "editing/CharMapDialog.h"
#include "editing/EditBoardDlg.h"
#include "editing/EditNotes.h"
#include "editing/EnterHandsDialog.h"
#include "editing/HandParDialog.h"
#include "editing/SpellingDialog.h"
#include "model/ValCodes.h"
#include "platform/PathFunctions.h"
#include "widgets/BEMessageDialog.h"
#include "widgets/PropertySheet.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtGui/QAction>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QKeySequenceEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWhatsThis>


namespace {

const char kHelpContextProperty[] = "qvHelpContext";
// The last part of a page with a help entry.
constexpr unsigned kLastViewPart = 23;
const QString kIndexPage = QStringLiteral("index.html");

// Topics that are not a command's: messages and dialogs.
struct CHelpPage
{
    unsigned context;
    const char* page;
};
const CHelpPage kPages[] = {
    // Message boxes, by the help id they are shown with.
    {PromptHelpContext(61191), "printing-diagnostics.html"},  // output exceeded its space
    {PromptHelpContext(61472), "errors.html"},                // no error message is available
    {PromptHelpContext(61704), "errors.html"},                // internal application error
    {PromptHelpContext(61705), "errors.html"},                // command failed
    {PromptHelpContext(61707), "unregister.html"},            // settings removed
    {PromptHelpContext(61708), "unregister.html"},            // settings not all removed
    {PromptHelpContext(125), "view.html"},                    // Next To Play: invalid deal
    {PromptHelpContext(136), "view.html"},                    // Next To Play: no seat to play
    {PromptHelpContext(137), "view.html"},                    // Next To Play: play complete
    {0xF0000, "credits.html"},                                // About: Software Credits
};

// The dialogs, by their template: each has its section on a page, under the
// anchor "dlg-<template>". The pages of a settings sheet are dialogs of
// their own.
struct CDialogPage
{
    int templateId;
    const char* page;
};
const CDialogPage kDialogPages[] = {
    // Edit > Options
    {COptionsDialog::IDD, "options.html"},
    {COptionsPage2::IDD, "options.html"},
    {COptionsColors::IDD, "options.html"},
    {COptionsPrograms::IDD, "options.html"},
    {COptionsKeyboard::IDD, "options.html"},
    // Board and page layout, footers and hand-record titles
    {CBoardLayoutDialog::IDD, "layout.html"},
    {CCardTablePage::IDD, "layout.html"},
    {COptionsHtml::IDD, "layout.html"},
    {CNavBarOptions::IDD, "layout.html"},
    {CPipColorsPage::IDD, "layout.html"},
    {COptionsScoreTable::IDD, "layout.html"},
    {CTranslatePage::IDD, "layout.html"},
    {CPageLayoutDialog::IDD, "layout.html"},
    {CPageFooterPage::IDD, "layout.html"},
    {CHRTitlesDialog::IDD, "layout.html"},
    {CEnterTextDialog::IDD, "layout.html"},
    // The board editor and the windows it opens
    {CEditBoardDlg::IDD, "board-editor.html"},
    {CEditNotes::IDD, "board-editor.html"},
    {CEnterHandsDialog::IDD, "board-editor.html"},
    {CHandParDialog::IDD, "board-editor.html"},
    {CBEMessageDialog::IDD, "board-editor.html"},
    // Finding, characters, spelling, copying, score tables, the PBN source
    {CQVFindDialog::IDD, "board-dialogs.html"},
    {CCharMapDialog::IDD, "board-dialogs.html"},
    {CSpellingDialog::IDD, "board-dialogs.html"},
    {CCopyPartialDialog::IDD, "board-dialogs.html"},
    {CScoreTableWindow::IDD, "board-dialogs.html"},
    {CScoreTableRowWindow::IDD, "board-dialogs.html"},
    {CWirelessWindow::IDD, "board-dialogs.html"},
    {CSourceDialog::IDD, "board-dialogs.html"},
    {CImageDialog::IDD, "board-image.html"},
    {CValReportDialog::IDD, "validation.html"},
    // All Boards, random boards and the analysis engines
    {CAllBoardsFormView::IDD, "tools-dialogs.html"},
    {CClearTagsDialog::IDD, "tools-dialogs.html"},
    {CRandomBoardsWindow::IDD, "tools-dialogs.html"},
    {CDDAAnalysisDialog::IDD, "tools-dialogs.html"},
    {CAllBoardsProgressDialog::IDD, "tools-dialogs.html"},
    {CGibWindow::IDD, "tools-dialogs.html"},
    {CNoGibWindow::IDD, "tools-dialogs.html"},
    // The program: start-up, recovery, About, updates, texts
    {CAboutDlg::IDD, "program.html"},
    {CSplashDialog::IDD, "program.html"},
    {CRecoveryDialog::IDD, "program.html"},
    {CTextDialog::IDD, "text-window.html"},
    {CUpdateCheckDialog::IDD, "help-menu.html"},
    // The Debug menu
    {CAutofillDialog::IDD, "debug.html"},
    {CDebugSplashDialog::IDD, "debug.html"},
    {CUninstallDialog::IDD, "debug.html"},
    {CCommentaryLayoutDialog::IDD, "debug.html"},
    {CEnterDialog::IDD, "debug.html"},
};

const CDialogPage* FindDialogPage(unsigned context)
{
    for (const CDialogPage& page : kDialogPages) {
        if (DialogHelpContext(page.templateId) == context)
            return &page;
    }
    return nullptr;
}

// A board check's message has the topic of its code.
bool IsMessageContext(unsigned context)
{
    return context < HELP_BASE_COMMAND && IsValidationCode(static_cast<int>(context));
}

// The page of each menu of the command table; the main menu by its popup.
QString CommandPage(const CCommandDef& def)
{
    switch (def.menu) {
    case MENU_MAIN: {
        QString popup = QString::fromUtf8(def.path).section(QLatin1Char('/'), 0, 0);
        popup.remove(QLatin1Char('&'));
        popup = popup.toLower();
        // "help.html" would read as the help of help; the Help menu has its own name.
        return popup == QLatin1StringView("help") ? QStringLiteral("help-menu.html") : popup + QStringLiteral(".html");
    }
    case MENU_DEBUG: return QStringLiteral("debug.html");
    default: return QStringLiteral("window.html");
    }
}

ScopedHelpUrlHook::Hook& UrlHook()
{
    static ScopedHelpUrlHook::Hook hook;
    return hook;
}

// The command of a menu item or a toolbar button; 0 when none.
int CommandOfAction(const QAction* action)
{
    if (!action || action->isSeparator() || action->menu())
        return 0;
    bool ok = false;
    const int id = action->data().toInt(&ok);
    return ok && FindCommandDef(id) ? id : 0;
}

// A window's help provider, kept as a child object of the window.
class CHelpProvider : public QObject
{
public:
    CHelpProvider(QWidget& widget, std::function<unsigned(const QPoint*)> provider)
        : QObject(&widget), m_provider(std::move(provider))
    {
    }
    unsigned Ask(const QPoint* globalPosition) const { return m_provider ? m_provider(globalPosition) : 0; }

private:
    std::function<unsigned(const QPoint*)> m_provider;
};

// The context the provider of the widget or its nearest parent within its
// window gives; 0 when none has one or it answers 0.
unsigned AskHelpProvider(const QWidget* widget, const QPoint* globalPosition)
{
    for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        for (QObject* child : widget->children()) {
            if (const auto* provider = dynamic_cast<const CHelpProvider*>(child))
                return provider->Ask(globalPosition);
        }
    }
    return 0;
}

void CloseMenus()
{
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!popup->close())
            break;
    }
}

// F1 in the program's windows other than the main window (whose F1 is the
// Help command of its accelerators), and the click of context-help mode.
class CHelpEventFilter : public QObject
{
public:
    explicit CHelpEventFilter(QWidget& mainWindow) : m_pMainWindow(&mainWindow) {}

    // Puts the filter before every other application filter, Qt's What's
    // This filter included, so that it sees the click first.
    void Reinstall()
    {
        qApp->removeEventFilter(this);
        qApp->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::KeyPress: return OnKeyPress(*widget, *static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: return OnMouse(*widget, *static_cast<QMouseEvent*>(event));
        default: return false;
        }
    }

private:
    bool OnKeyPress(QWidget& widget, const QKeyEvent& key)
    {
        if (key.key() != Qt::Key_F1 || key.modifiers() != Qt::NoModifier)
            return false;
        // A box that captures keys (the Keyboard page's shortcut box) takes F1 as a key.
        for (const QWidget* w = &widget; w; w = w->parentWidget())
            if (qobject_cast<const QKeySequenceEdit*>(w))
                return false;
        // An open menu: the topic of its highlighted command.
        if (auto* menu = qobject_cast<QMenu*>(&widget)) {
            if (const int id = CommandOfAction(menu->activeAction())) {
                CloseMenus();
                OpenHelp(CommandHelpContext(id));
                return true;
            }
            return false;
        }
        // The key sent on below goes to its window past this filter.
        if (m_bForwarding)
            return false;
        QWidget* window = widget.window();
        if (window == m_pMainWindow)
            return false;
        // A dialog that answers F1 itself (its controls' popups) keeps it:
        // the key goes to the window first, and only a key it leaves opens
        // the help of the focus widget's context.
        QKeyEvent forwarded(key.type(), key.key(), key.modifiers(), key.text(), key.isAutoRepeat(), key.count());
        m_bForwarding = true;
        QCoreApplication::sendEvent(window, &forwarded);
        m_bForwarding = false;
        if (!forwarded.isAccepted())
            OpenHelp(FindHelpContext(&widget));
        return true;
    }

    bool OnMouse(QWidget& widget, const QMouseEvent& mouse)
    {
        // The release of the click that chose a topic goes nowhere.
        if (m_bEatRelease && mouse.type() == QEvent::MouseButtonRelease) {
            m_bEatRelease = false;
            return true;
        }
        if (!QWhatsThis::inWhatsThisMode() || mouse.button() != Qt::LeftButton)
            return false;
        // The menu bar opens its menus as usual, a submenu item its submenu.
        if (qobject_cast<QMenuBar*>(&widget))
            return false;
        unsigned context = 0;
        if (auto* menu = qobject_cast<QMenu*>(&widget)) {
            const int id = CommandOfAction(menu->actionAt(mouse.position().toPoint()));
            if (id == 0)
                return false;
            if (mouse.type() != QEvent::MouseButtonRelease)
                return true;    // the release chooses, as it does outside this mode
            context = CommandHelpContext(id);
            CloseMenus();
        } else {
            if (mouse.type() != QEvent::MouseButtonPress)
                return true;
            const auto* button = qobject_cast<QToolButton*>(&widget);
            const QPoint global = mouse.globalPosition().toPoint();
            if (const int id = button ? CommandOfAction(button->defaultAction()) : 0)
                context = CommandHelpContext(id);
            else if (const unsigned provided = AskHelpProvider(&widget, &global))
                context = provided;
            else
                context = FindHelpContext(&widget);
            m_bEatRelease = true;
        }
        QWhatsThis::leaveWhatsThisMode();
        OpenHelp(context);
        return true;
    }

    QPointer<QWidget> m_pMainWindow;
    bool m_bEatRelease = false;
    bool m_bForwarding = false;
};

QPointer<CHelpEventFilter> g_pHelpFilter;

} // namespace

QString GetHelpDirectory()
{
    return GetProgramDataPath(u"help");
}

QString HelpPageName(unsigned context)
{
    for (const CHelpPage& page : kPages) {
        if (page.context == context)
            return QString::fromLatin1(page.page);
    }
    if (const CDialogPage* dialog = FindDialogPage(context))
        return QString::fromLatin1(dialog->page);
    if (IsMessageContext(context))
        return QStringLiteral("validation.html");
    if (context >= HELP_BASE_COMMAND && context < HELP_BASE_DIALOG) {
        if (const CCommandDef* def = FindCommandDef(static_cast<int>(context - HELP_BASE_COMMAND)))
            return CommandPage(*def);
    }
    if (context >= HELP_BASE_VIEW_PART && context <= HELP_BASE_VIEW_PART + kLastViewPart)
        return QStringLiteral("board-view.html");
    return QString();
}

QUrl HelpPageUrl(unsigned context)
{
    QString folder = GetHelpDirectory();
    if (folder.isEmpty())
        folder = GetInstalledDataDirectory(GetModuleDirectory()) + QStringLiteral("/help");
    const QString page = HelpPageName(context);
    const QString path = folder + QLatin1Char('/') + page;
    if (page.isEmpty() || !QFileInfo::exists(path))
        return QUrl::fromLocalFile(folder + QLatin1Char('/') + kIndexPage);
    QUrl url = QUrl::fromLocalFile(path);
    // A command's entry carries the anchor of the first id of its range.
    if (context >= HELP_BASE_COMMAND && context < HELP_BASE_DIALOG) {
        if (const CCommandDef* def = FindCommandDef(static_cast<int>(context - HELP_BASE_COMMAND)))
            url.setFragment(QStringLiteral("cmd-%1").arg(def->id));
    }
    // A dialog's section, a message's entry.
    if (const CDialogPage* dialog = FindDialogPage(context))
        url.setFragment(QStringLiteral("dlg-%1").arg(dialog->templateId));
    if (IsMessageContext(context))
        url.setFragment(QStringLiteral("msg-%1").arg(context));
    // A part of a page: its entry on the board view's page.
    if (context >= HELP_BASE_VIEW_PART && context <= HELP_BASE_VIEW_PART + kLastViewPart)
        url.setFragment(QStringLiteral("hit-%1").arg(context - HELP_BASE_VIEW_PART));
    return url;
}

void OpenInWebBrowser(const QUrl& url, const std::function<void()>& failed)
{
    for (const char* scheme : {"x-scheme-handler/https", "x-scheme-handler/http"}) {
        const QString browser = FindDesktopFile(DefaultDesktopId(QString::fromLatin1(scheme)));
        const QStringList command = browser.isEmpty() ? QStringList() : DesktopEntryCommand(browser, url);
        if (!command.isEmpty() && QProcess::startDetached(command.front(), command.mid(1)))
            return;
    }
    // The desktop's opener says when it ends whether something took the
    // URL; a browser it starts may keep it running meanwhile.
    auto* opener = new QProcess(QCoreApplication::instance());
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(opener, &QProcess::finished, opener, [opener, failed](int exitCode, QProcess::ExitStatus status) {
        opener->deleteLater();
        if ((status != QProcess::NormalExit || exitCode != 0) && failed)
            failed();
    });
    QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        opener->deleteLater();
        if (failed)
            failed();
    });
    opener->start(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

void OpenHelp(unsigned context)
{
    const QUrl url = HelpPageUrl(context);
    const QString text = url.toString();
    if (const ScopedHelpUrlHook::Hook& hook = UrlHook()) {
        if (!hook(url))
            theApp.ReportUrlNotOpened(text);
        return;
    }
    OpenInWebBrowser(url, [text] { theApp.ReportUrlNotOpened(text); });
}

void SetHelpContext(QWidget& widget, unsigned context)
{
    widget.setProperty(kHelpContextProperty, context);
}

namespace {

// A dialog, and each page of a settings sheet, is named by its template.
unsigned TemplateContext(const QWidget& widget)
{
    if (const auto* sheet = dynamic_cast<const CPropertySheet*>(&widget)) {
        // The tabs and the buttons of a sheet: the page shown.
        const CPropertyPage* page = sheet->GetActivePage();
        return page ? TemplateContext(*page) : 0;
    }
    bool ok = false;
    const int id = widget.objectName().toInt(&ok);
    if (!ok || id <= 0)
        return 0;
    const unsigned context = DialogHelpContext(id);
    if (qobject_cast<const QDialog*>(&widget) || dynamic_cast<const CPropertyPage*>(&widget))
        return context;
    // A form that fills a window of its own (All Boards) is named by its
    // template too; a control, whose name is its id, is not a form.
    const QWidget* parent = widget.parentWidget();
    return parent && parent->isWindow() && FindDialogPage(context) ? context : 0;
}

} // namespace

unsigned FindHelpContext(const QWidget* widget)
{
    // A context given to the widget or a parent comes first; else the
    // dialog or the sheet's page the widget is in.
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QVariant value = w->property(kHelpContextProperty);
        if (value.isValid() && value.toUInt() != 0)
            return value.toUInt();
    }
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (const unsigned context = TemplateContext(*w))
            return context;
    }
    return 0;
}

std::vector<int> HelpDialogTemplates()
{
    std::vector<int> templates;
    for (const CDialogPage& page : kDialogPages)
        templates.push_back(page.templateId);
    return templates;
}

void AddHelpButton(QMessageBox& box, unsigned context)
{
    QPushButton* help = box.addButton(QMessageBox::Help);
    // Every button of a message box closes it; Help only opens the page.
    if (auto* buttons = box.findChild<QDialogButtonBox*>())
        QObject::disconnect(help, &QAbstractButton::clicked, buttons, nullptr);
    QObject::connect(help, &QAbstractButton::clicked, &box, [context] { OpenHelp(context); });
    SetHelpContext(box, context);
}

QString LoadHelpPopupText(const QString& topicFile, unsigned contextId)
{
    const QString folder = GetHelpDirectory();
    if (folder.isEmpty() || contextId == 0 || topicFile.contains(QLatin1Char('/')))
        return QString();
    QFile file(folder + QLatin1Char('/') + topicFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    // ".topic <number>" starts a topic; its text runs to the next one.
    QStringList lines;
    bool inTopic = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine(64 * 1024)).trimmed();
        if (line.startsWith(QLatin1StringView(".topic "))) {
            if (inTopic)
                break;
            bool ok = false;
            const unsigned id = line.mid(7).trimmed().toUInt(&ok, 0);
            inTopic = ok && id == contextId;
            continue;
        }
        if (inTopic)
            lines.append(line);
    }
    return lines.join(QLatin1Char('\n')).trimmed();
}

bool ShowHelpPopup(unsigned contextId, const QString& topicFile, QWidget* control)
{
    const QString text = LoadHelpPopupText(topicFile, contextId);
    if (text.isEmpty()) {
        // A control without a topic of its own: its dialog's help.
        if (const unsigned context = control ? FindHelpContext(control) : 0)
            OpenHelp(context);
        return false;
    }
    const QPoint at = control ? control->mapToGlobal(QPoint(control->width() / 2, 0)) : QCursor::pos();
    QWhatsThis::showText(at, text, control);
    return true;
}

void InstallHelpCommands(CCommandTable& commands, QWidget& mainWindow)
{
    commands.SetHandler(ID_HELP_INDEX, [](int) { OpenHelp(0); });
    commands.SetHandler(ID_DEFAULT_HELP, [](int) { OpenHelp(0); });
    // F1 in the main window: the topic of the focus widget when it has one,
    // else the default help.
    commands.SetHandler(ID_HELP, [&commands, window = QPointer<QWidget>(&mainWindow)](int) {
        const QWidget* focus = QApplication::focusWidget();
        unsigned context = 0;
        if (focus && focus->window() == window) {
            context = AskHelpProvider(focus, nullptr);
            if (context == 0)
                context = FindHelpContext(focus);
        }
        if (context != 0)
            OpenHelp(context);
        else
            commands.Execute(ID_DEFAULT_HELP, ECommandSource::Control);
    });
    // The filter lives as long as the main window.
    delete g_pHelpFilter.data();
    g_pHelpFilter = new CHelpEventFilter(mainWindow);
    g_pHelpFilter->setParent(&mainWindow);
    g_pHelpFilter->Reinstall();
    commands.SetHandler(ID_CONTEXT_HELP, [](int) {
        CloseMenus();
        QWhatsThis::enterWhatsThisMode();
        if (g_pHelpFilter)
            g_pHelpFilter->Reinstall();
    });
}

void SetHelpProvider(QWidget& widget, std::function<unsigned(const QPoint*)> provider)
{
    const QObjectList children = widget.children();
    for (QObject* child : children) {
        if (dynamic_cast<CHelpProvider*>(child))
            delete child;
    }
    new CHelpProvider(widget, std::move(provider));
}

bool IsInContextHelpMode()
{
    return QWhatsThis::inWhatsThisMode();
}

ScopedHelpUrlHook::ScopedHelpUrlHook(Hook hook) : m_previous(std::move(UrlHook()))
{
    UrlHook() = std::move(hook);
}

ScopedHelpUrlHook::~ScopedHelpUrlHook()
{
    UrlHook() = std::move(m_previous);
}
