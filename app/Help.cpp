#include "app/Help.h"

#include "app/CommandTable.h"
#include "app/FileTypes.h"
#include "app/QuorvelApp.h"
#include "platform/PathFunctions.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QProcess>
#include <QtGui/QAction>
#include <QtGui/QCursor>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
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
    // Dialogs, by their template.
    {DialogHelpContext(146), "text-window.html"},             // a text shown in its own window
    {DialogHelpContext(207), "help-menu.html"},               // Check For Updates
    {DialogHelpContext(237), "debug.html"},                   // Uninstall
    {DialogHelpContext(255), "board-image.html"},             // Board Image
    {0xF0000, "credits.html"},                                // About: Software Credits
};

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
        if (widget.window() == m_pMainWindow)
            return false;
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

unsigned FindHelpContext(const QWidget* widget)
{
    for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        const QVariant value = widget->property(kHelpContextProperty);
        if (value.isValid() && value.toUInt() != 0)
            return value.toUInt();
    }
    return 0;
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
    if (text.isEmpty())
        return false;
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
