// Help: every help id the program uses has a page, a context without one
// opens the index, the help commands and F1 of the main window and of
// dialogs, context-help mode, the Help button of message boxes and the text
// popups of dialog controls. No browser starts: the pages' URLs are caught.

#include "ActivateWindow.h"
#include "TestProcess.h"
#include "TestSupport.h"

#include "app/AppDocumentHost.h"
#include "app/CommandTable.h"
#include "widgets/DialogRunner.h"
#include "app/Help.h"
#include "app/MainFrame.h"
#include "app/QuorvelApp.h"
#include "app/ViewWidget.h"
#include "app/dialogs/AllBoardsTool.h"
#include "app/dialogs/BoardLayoutSheet.h"
#include "app/dialogs/FindDialog.h"
#include "app/dialogs/ValReportDialog.h"
#include "document/QuorvelDoc.h"
#include "editing/EditingView.h"
#include "model/ValCodes.h"
#include "view/ViewDocumentHost.h"
#include "widgets/KitServices.h"
#include "platform/PathFunctions.h"
#include "platform/Profile.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWhatsThis>
#include <QtCore/QSet>
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <vector>

namespace {

const QString kSourceHelp = QStringLiteral(QV_SOURCE_DIR "/help");

QString ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Records the URLs of the pages opened; the opener fails when told to.
class CUrlRecorder
{
public:
    QStringList pages;      // the file name of each page opened
    QList<QUrl> urls;
    bool opens = true;

private:
    ScopedHelpUrlHook m_hook{[this](const QUrl& url) {
        urls.append(url);
        pages.append(QFileInfo(url.toLocalFile()).fileName());
        return opens;
    }};
};

// Sets environment variables for its lifetime (a null value unsets one).
class CScopedEnvironment
{
public:
    CScopedEnvironment(std::initializer_list<std::pair<const char*, QString>> values)
    {
        for (const auto& [name, value] : values) {
            m_saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, QFile::encodeName(value));
        }
    }
    ~CScopedEnvironment()
    {
        for (const CSaved& saved : m_saved) {
            if (saved.wasSet)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }
    CScopedEnvironment(const CScopedEnvironment&) = delete;
    CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

private:
    struct CSaved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<CSaved> m_saved;
};

// The texts of the sources of some folders of the program.
QStringList ReadSources(std::initializer_list<const char*> folders)
{
    QStringList texts;
    for (const char* folder : folders) {
        QDirIterator it(QStringLiteral(QV_SOURCE_DIR "/") + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            texts.append(ReadText(it.next()));
    }
    return texts;
}

// The dialog templates of the program's windows ("IDD = n").
std::set<int> ScanSourceDialogTemplates()
{
    std::set<int> templates;
    const QRegularExpression idd(QStringLiteral(R"(\bIDD\s*=\s*(\d+))"));
    for (const QString& text : ReadSources({"widgets", "editing", "app"})) {
        for (const QRegularExpressionMatch& m : idd.globalMatch(text))
            templates.insert(m.captured(1).toInt());
    }
    return templates;
}

// The codes the board checks give their messages, where the sources write
// them as numbers: in the first argument of a report's Add, AddFormat or a
// check's ReportError, or as ReportError's last.
std::set<int> ScanSourceMessageCodes()
{
    std::set<int> codes;
    const QRegularExpression first(QStringLiteral(R"(\b(?:ReportError|AddFormat|Add)\(\s*([^,;()]*(?:\([^()]*\))?[^,;()]*),)"));
    const QRegularExpression last(QStringLiteral(R"(\bReportError\([^;]*,\s*(\d{3})\s*\))"));
    // A number taken from another code (code - 300) is no code of its own.
    const QRegularExpression number(QStringLiteral(R"((?<!-\s)(?<!-)\b([1-9]\d\d)\b)"));
    for (const QString& text : ReadSources({"model", "document", "editing"})) {
        for (const QRegularExpressionMatch& m : first.globalMatch(text)) {
            for (const QRegularExpressionMatch& n : number.globalMatch(m.captured(1)))
                codes.insert(n.captured(1).toInt());
        }
        for (const QRegularExpressionMatch& m : last.globalMatch(text))
            codes.insert(m.captured(1).toInt());
    }
    return codes;
}

// The help ids written in the program's sources: constants named
// k...HelpId, the contexts built in code, and string ids whose message box
// takes its string id as its help id (AppMessageBoxId with two arguments).
std::set<unsigned> ScanSourceHelpContexts()
{
    std::set<unsigned> contexts;
    std::map<QString, int> stringIds;
    const QStringList texts = ReadSources({"platform", "model", "document", "engines", "view", "publish", "app"});
    const QRegularExpression helpIdConstant(QStringLiteral(R"(\bk\w*HelpId\s*=\s*(-?\d+))"));
    const QRegularExpression built(QStringLiteral(R"(\b(Prompt|Dialog|Command)HelpContext\((-?\d+)\))"));
    const QRegularExpression stringId(QStringLiteral(R"(\b(IDS_\w+)\s*=\s*(\d+))"));
    const QRegularExpression boxById(QStringLiteral(R"(AppMessageBoxId\(\s*(IDS_\w+)\s*,[^,;()]*\))"));
    for (const QString& text : texts) {
        for (const QRegularExpressionMatch& m : helpIdConstant.globalMatch(text))
            contexts.insert(PromptHelpContext(m.captured(1).toInt()));
        for (const QRegularExpressionMatch& m : built.globalMatch(text)) {
            const int n = m.captured(2).toInt();
            contexts.insert(m.captured(1) == QLatin1String("Prompt")   ? PromptHelpContext(n)
                            : m.captured(1) == QLatin1String("Dialog") ? DialogHelpContext(n)
                                                                       : CommandHelpContext(n));
        }
        for (const QRegularExpressionMatch& m : stringId.globalMatch(text))
            stringIds[m.captured(1)] = m.captured(2).toInt();
    }
    for (const QString& text : texts) {
        for (const QRegularExpressionMatch& m : boxById.globalMatch(text)) {
            const auto found = stringIds.find(m.captured(1));
            if (found != stringIds.end())
                contexts.insert(PromptHelpContext(found->second));
        }
    }
    return contexts;
}

// The message boxes shown while it lives, with the program's user interface
// on meanwhile: their texts, each answered with OK.
class CShownMessages
{
public:
    CShownMessages() : m_flags(theApp.m_dwAppFlags) { theApp.m_dwAppFlags &= ~AF_NO_UI; }
    ~CShownMessages() { theApp.m_dwAppFlags = m_flags; }
    CShownMessages(const CShownMessages&) = delete;
    CShownMessages& operator=(const CShownMessages&) = delete;

    QStringList texts;

private:
    std::uint32_t m_flags;
    ScopedDialogHook m_hook{[this](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog))
            texts.append(box->text());
        return int(QDialog::Accepted);
    }};
};

// A failure to open the help page is said once, naming the page.
void ExpectCannotOpenSaid(const QStringList& shown)
{
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Cannot open URL:"))) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains(QStringLiteral("tools.html#cmd-33015"))) << shown[0].toStdString();
}

class HelpTest : public ::testing::Test
{
protected:
    void SetUp() override { QFile::remove(CProfile::GetFilePath()); }
    void TearDown() override
    {
        if (IsInContextHelpMode())
            QWhatsThis::leaveWhatsThisMode();
        QFile::remove(CProfile::GetFilePath());
    }

    CUrlRecorder opened;
};

} // namespace

TEST_F(HelpTest, EveryHelpIdOfTheProgramHasAPageThatNamesIt)
{
    // Each command: its page holds its item, under its anchor and label. A
    // command that a second menu offers too (the Debug menu's source items)
    // has the help of its first.
    QSet<int> seen;
    for (const CCommandDef& def : CommandDefs()) {
        if (seen.contains(def.id))
            continue;
        seen.insert(def.id);
        const QString page = HelpPageName(CommandHelpContext(def.id));
        ASSERT_FALSE(page.isEmpty()) << def.id;
        const QString text = ReadText(kSourceHelp + QLatin1Char('/') + page);
        ASSERT_FALSE(text.isEmpty()) << page.toStdString();
        const QString label = FindMenuItemText(def.menu, def.id, false);
        EXPECT_TRUE(text.contains(QStringLiteral("<dt id=\"cmd-%1\">%2").arg(def.id).arg(label.toHtmlEscaped())))
            << def.id << " " << label.toStdString() << " in " << page.toStdString();
        // A range's later ids share the first one's page.
        EXPECT_EQ(HelpPageName(CommandHelpContext(def.lastId)), page);
    }

    // The ids of messages and dialogs written in the sources each reach a
    // page of their own, not the index.
    const std::set<unsigned> contexts = ScanSourceHelpContexts();
    EXPECT_TRUE(contexts.count(PromptHelpContext(-98014)));     // the layout-file Save warning
    EXPECT_TRUE(contexts.count(PromptHelpContext(-98057)));     // missing hand records
    EXPECT_TRUE(contexts.count(PromptHelpContext(61191)));      // printing diagnostics
    for (unsigned context : contexts) {
        const QString page = HelpPageName(context);
        EXPECT_FALSE(page.isEmpty()) << std::hex << context;
        EXPECT_TRUE(QFileInfo::exists(kSourceHelp + QLatin1Char('/') + page)) << std::hex << context;
    }
}

TEST_F(HelpTest, PagesAreValidXhtmlAndTheirLinksLeadToPages)
{
    const QStringList pages = QDir(kSourceHelp).entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_GE(pages.size(), 10);
    const QRegularExpression link(QStringLiteral(R"(href="([^"#]*))"));
    for (const QString& page : pages) {
        const QString path = kSourceHelp + QLatin1Char('/') + page;
        EXPECT_EQ(ValidateXhtmlFile(path), QString()) << page.toStdString();
        for (const QRegularExpressionMatch& m : link.globalMatch(ReadText(path))) {
            EXPECT_TRUE(QFileInfo::exists(kSourceHelp + QLatin1Char('/') + m.captured(1)))
                << page.toStdString() << " links " << m.captured(1).toStdString();
        }
    }
    // The index reaches every page.
    const QString index = ReadText(kSourceHelp + QStringLiteral("/index.html"));
    for (const QString& page : pages) {
        if (page != QLatin1String("index.html")) {
            EXPECT_TRUE(index.contains(QStringLiteral("href=\"%1\"").arg(page))) << page.toStdString();
        }
    }
}

TEST_F(HelpTest, ContextsOpenTheirPageAndAnyOtherTheIndex)
{
    // The pages are found beside the program, here the test program.
    EXPECT_EQ(GetHelpDirectory(), QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("help")));
    // The program's own build-tree copy is found from its folder.
    EXPECT_FALSE(FindProgramData(QStringLiteral(QV_QUORVEL_DIR), u"help/index.html").isEmpty());

    struct Case
    {
        unsigned context;
        const char* page;
        const char* fragment;   // the place in the page; empty: its top
    };
    const Case cases[] = {
        {CommandHelpContext(ID_FILE_PRINT), "file.html", "cmd-57607"},
        {CommandHelpContext(ID_FILE_MRU_FIRST + 3), "file.html", "cmd-57616"},   // the range's entry
        {CommandHelpContext(33058), "format.html", "cmd-33058"},
        {PromptHelpContext(-98014), "format.html", "cmd-33058"},     // the warning of Save (F10): that command's entry
        {PromptHelpContext(-98057), "tools.html", "cmd-33015"},
        {PromptHelpContext(61191), "printing-diagnostics.html", ""},
        {PromptHelpContext(61707), "unregister.html", ""},
        {PromptHelpContext(61708), "unregister.html", ""},
        {PromptHelpContext(137), "view.html", ""},          // Next To Play's messages
        {HELP_BASE_VIEW_PART + 7, "board-view.html", "hit-7"},     // a part of a page
        {HELP_BASE_VIEW_PART + 23, "board-view.html", "hit-23"},
        {HELP_BASE_VIEW_PART + 24, "index.html", ""},
        {DialogHelpContext(146), "text-window.html", "dlg-146"},
        {803, "validation.html", "msg-803"},                // a board message, by its code
        {100, "index.html", ""},                            // no such code
        {CommandHelpContext(33016), "debug.html", "cmd-33016"},
        {CommandHelpContext(ID_CONTEXT_HELP), "window.html", "cmd-57669"},
        {0, "index.html", ""},
        {CommandHelpContext(4242), "index.html", ""},       // no such command
        {PromptHelpContext(4242), "index.html", ""},
        {DialogHelpContext(9999), "index.html", ""},
    };
    for (const Case& c : cases) {
        OpenHelp(c.context);
        ASSERT_FALSE(opened.urls.isEmpty());
        const QUrl url = opened.urls.takeLast();
        EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
        EXPECT_EQ(url.toLocalFile(), GetHelpDirectory() + QLatin1Char('/') + QLatin1String(c.page)) << std::hex << c.context;
        EXPECT_TRUE(QFileInfo::exists(url.toLocalFile()));
        EXPECT_EQ(url.fragment(), QLatin1String(c.fragment)) << std::hex << c.context;
        // The page holds the place the URL names.
        if (*c.fragment) {
            EXPECT_TRUE(ReadText(url.toLocalFile()).contains(QStringLiteral("id=\"%1\"").arg(url.fragment())))
                << url.toString().toStdString();
        }
    }
}

TEST_F(HelpTest, ThePagesAreWebPagesAndAPageThatCannotOpenIsSaid)
{
    // The desktop's tools take the pages the program opens for HTML, so
    // that the desktop's opener gives them to a browser.
    const QStringList pages = QDir(GetHelpDirectory()).entryList({QStringLiteral("*.html")}, QDir::Files);
    ASSERT_GE(pages.size(), 10);
    for (const QString& page : pages) {
        const QString path = GetHelpDirectory() + QLatin1Char('/') + page;
        EXPECT_EQ(RunTool(QStringLiteral("file"), {QStringLiteral("--brief"), QStringLiteral("--mime-type"), path}).out,
                  QStringLiteral("text/html\n"))
            << page.toStdString();
        EXPECT_EQ(RunTool(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), path}).out,
                  QStringLiteral("text/html\n"))
            << page.toStdString();
    }

    // Nothing opens the page: the user is told which.
    QStringList shown;
    {
        CShownMessages messages;
        opened.opens = false;
        OpenHelp(CommandHelpContext(33015));
        shown = messages.texts;
    }
    ASSERT_EQ(opened.urls.size(), 1);
    ExpectCannotOpenSaid(shown);
    EXPECT_TRUE(shown.value(0).contains(opened.urls[0].toString())) << shown.value(0).toStdString();
}

TEST(HelpBrowser, TheDesktopsWebBrowserGetsTheWholeUrlAndAFailureIsSaid)
{
    // Programs of the test's own stand for the browser and the desktop's
    // opener: each writes the arguments it was given, or fails.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("my apps"));
    for (const char* sub : {"/data/applications", "/config", "/bin", "/empty"})
        ASSERT_TRUE(QDir().mkpath(folder + QLatin1String(sub)));
    auto writeFile = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(text);
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // Writes its arguments, one a line, into "<program>.args" in one step.
    const QByteArray recorder = "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.args\"\n";
    const QString browser = folder + QStringLiteral("/browser");
    writeFile(browser, recorder);
    writeFile(folder + QStringLiteral("/data/applications/test-browser.desktop"),
              "[Desktop Entry]\nType=Application\nName=Browser\nExec=\"" + browser.toUtf8() + "\" --new-window %u %i\n");
    const QString lists = folder + QStringLiteral("/config/mimeapps.list");
    const QString opener = folder + QStringLiteral("/bin/xdg-open");

    const QUrl url = HelpPageUrl(CommandHelpContext(33015));
    ASSERT_EQ(url.fragment(), QStringLiteral("cmd-33015"));
    const QString full = url.toString(QUrl::FullyEncoded);

    struct Case {
        const char* name;
        const char* defaults;   // the user's mimeapps.list
        const char* opener;     // the desktop's opener: "record", "fail" or none
        const char* receiver;   // the program that receives the URL; null: none
        QString received;
    };
    const Case cases[] = {
        // The default browser of web addresses is run with the whole URL, not
        // the desktop's opener (which would drop the place in the page).
        {"browser", "[Default Applications]\nx-scheme-handler/http=test-browser.desktop\n", "fail", "browser",
         QStringLiteral("--new-window\n") + full + QLatin1Char('\n')},
        // Without one, the desktop's opener.
        {"opener", "[Default Applications]\nx-scheme-handler/http=nosuch.desktop\n", "record", "bin/xdg-open",
         full + QLatin1Char('\n')},
        // The opener finds nothing for it, or there is no opener: said.
        {"opener fails", "", "fail", nullptr, QString()},
        {"no opener", "", nullptr, nullptr, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& old : {browser + QStringLiteral(".args"), opener + QStringLiteral(".args"), opener})
            QFile::remove(old);
        writeFile(lists, c.defaults);
        if (c.opener)
            writeFile(opener, QByteArray(c.opener) == "record" ? recorder : QByteArray("#!/bin/sh\nexit 3\n"));
        const CScopedEnvironment environment{
            {"XDG_CONFIG_HOME", folder + QStringLiteral("/config")},
            {"XDG_DATA_HOME", folder + QStringLiteral("/data")},
            {"XDG_CONFIG_DIRS", folder + QStringLiteral("/empty")},
            {"XDG_DATA_DIRS", folder + QStringLiteral("/empty")},
            {"XDG_CURRENT_DESKTOP", QString()},
            // Without an opener of the test's own, none at all.
            {"PATH", c.opener ? folder + QStringLiteral("/bin:/usr/bin:/bin") : folder + QStringLiteral("/empty")}};

        CShownMessages messages;
        const QStringList& shown = messages.texts;
        OpenHelp(CommandHelpContext(33015));
        // Until the receiver has written, or the failure is said.
        const QString args = c.receiver ? folder + QLatin1Char('/') + QLatin1String(c.receiver) + QStringLiteral(".args")
                                        : QString();
        for (int waited = 0; waited < 20000 && shown.isEmpty() && (args.isEmpty() || !QFile::exists(args)); waited += 20)
            QTest::qWait(20);
        if (c.receiver) {
            QFile file(args);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(file.readAll()), c.received);
            EXPECT_EQ(shown, QStringList());
        } else {
            ExpectCannotOpenSaid(shown);
        }
    }
}

TEST_F(HelpTest, MessageBoxHelpOpensItsPageAndKeepsTheBox)
{
    CQuorvelApp app;
    app.m_dwAppFlags &= ~AF_NO_UI;
    CAppReporter reporter(app);
    CMainFrame frame;
    InstallHelpCommands(frame.Commands(), frame);
    int helpButtons = 0;
    bool visibleAfterHelp = false;
    const ScopedDialogHook hook([&](QDialog& dialog) {
        auto& box = dynamic_cast<QMessageBox&>(dialog);
        box.show();
        QAbstractButton* help = box.button(QMessageBox::Help);
        if (!help)
            return int(QDialog::Rejected);
        ++helpButtons;
        QTest::mouseClick(help, Qt::LeftButton);
        visibleAfterHelp = box.isVisible();
        // F1 in the box opens the same topic.
        QTest::keyClick(&box, Qt::Key_F1);
        QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
        return box.result();
    });
    // The warning before Save (F10) overwrites a layout file with boards.
    const int answer = reporter.HelpMessageBox(QStringLiteral("The loaded layout file ..."),
                                               MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2 | MB_HELP, -98014);
    EXPECT_EQ(helpButtons, 1);
    EXPECT_TRUE(visibleAfterHelp);
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(opened.pages, (QStringList{QStringLiteral("format.html"), QStringLiteral("format.html")}));

    // Without MB_HELP there is no Help button; the box ends as usual.
    opened.pages.clear();
    EXPECT_EQ(app.AppMessageBox(QStringLiteral("text"), MB_OK, 61191), IDOK);
    EXPECT_EQ(helpButtons, 1);
    EXPECT_TRUE(opened.pages.isEmpty());
}

TEST_F(HelpTest, F1InADialogOpensItsTopicElseTheIndex)
{
    for (const bool withContext : {true, false}) {
        QDialog dialog;
        auto* edit = new QLineEdit(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(edit);
        if (withContext)
            SetHelpContext(dialog, DialogHelpContext(146));
        CMainFrame frame;
        InstallHelpCommands(frame.Commands(), frame);
        Activate(dialog);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F1);
        EXPECT_EQ(opened.pages, QStringList{QString::fromLatin1(withContext ? "text-window.html" : "index.html")});
        opened.pages.clear();
    }
}

TEST_F(HelpTest, F1InTheMainWindowAndInItsMenus)
{
    CMainFrame frame;
    InstallHelpCommands(frame.Commands(), frame);
    Activate(frame);
    // F1 is the Help command; with no topic nearer, the index.
    QTest::keyClick(&frame, Qt::Key_F1);
    EXPECT_EQ(opened.pages, QStringList{QStringLiteral("index.html")});
    for (int id : {ID_HELP_INDEX, ID_DEFAULT_HELP})
        EXPECT_TRUE(frame.Commands().Execute(id, ECommandSource::Menu));
    EXPECT_EQ(opened.pages.size(), 3);
    EXPECT_EQ(opened.pages.value(2), QStringLiteral("index.html"));

    // F1 on a highlighted menu item: that command's topic, and the command
    // does not run.
    opened.pages.clear();
    opened.urls.clear();
    int sorted = 0;
    frame.Commands().SetHandler(33015, [&](int) { ++sorted; });
    QMenu* tools = nullptr;
    for (QMenu* menu : frame.Commands().Menus()) {
        if (menu->title() == QLatin1String("&Tools"))
            tools = menu;
    }
    ASSERT_NE(tools, nullptr);
    tools->popup(frame.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tools));
    tools->setActiveAction(frame.Commands().Action(33015));
    ASSERT_EQ(tools->activeAction(), frame.Commands().Action(33015));
    QTest::keyClick(tools, Qt::Key_F1);
    EXPECT_EQ(opened.pages, QStringList{QStringLiteral("tools.html")});
    // At that command's own entry of the page.
    EXPECT_EQ(opened.urls.value(0).fragment(), QStringLiteral("cmd-33015"));
    EXPECT_FALSE(tools->isVisible());
    EXPECT_EQ(sorted, 0);
}

TEST_F(HelpTest, ContextHelpClickOpensTheCommandsTopicInsteadOfRunningIt)
{
    CMainFrame frame;
    CCommandTable& commands = frame.Commands();
    InstallHelpCommands(commands, frame);
    int printed = 0, validated = 0;
    commands.SetHandler(ID_FILE_PRINT, [&](int) { ++printed; });
    commands.SetHandler(155, [&](int) { ++validated; });
    Activate(frame);

    // A toolbar button.
    QTest::keyClick(&frame, Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_TRUE(IsInContextHelpMode());
    QToolButton* print = nullptr;
    for (QToolButton* button : frame.MainToolBar()->findChildren<QToolButton*>()) {
        if (button->defaultAction() == commands.Action(ID_FILE_PRINT))
            print = button;
    }
    ASSERT_NE(print, nullptr);
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_FALSE(IsInContextHelpMode());
    EXPECT_EQ(opened.pages, QStringList{QStringLiteral("file.html")});
    EXPECT_EQ(printed, 0);

    // A menu item.
    opened.pages.clear();
    ASSERT_TRUE(commands.Execute(ID_CONTEXT_HELP, ECommandSource::Accelerator));
    QMenu* board = nullptr;
    for (QMenu* menu : commands.Menus()) {
        if (menu->title() == QLatin1String("&Board"))
            board = menu;
    }
    ASSERT_NE(board, nullptr);
    board->popup(frame.mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(board));
    const QRect item = board->actionGeometry(commands.Action(155));
    ASSERT_TRUE(item.isValid());
    QTest::mouseClick(board, Qt::LeftButton, {}, item.center());
    EXPECT_EQ(opened.pages, QStringList{QStringLiteral("board.html")});
    EXPECT_EQ(validated, 0);
    EXPECT_FALSE(board->isVisible());
    EXPECT_FALSE(IsInContextHelpMode());

    // Outside context help the button runs its command again.
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_EQ(printed, 1);
    EXPECT_EQ(opened.pages.size(), 1);
}

TEST_F(HelpTest, HelpPopupTextComesFromTheTopicFile)
{
    struct Case
    {
        unsigned id;
        const char* file;
        const char* start;      // the text starts so; empty: no text
    };
    const Case cases[] = {
        {1152, "find.txt", "Type the text to find."},
        {1150, "find.txt", "Also searches the sections"},
        {2, "find.txt", "Closes the Find dialog."},
        {4242, "find.txt", ""},             // no such topic
        {0, "find.txt", ""},
        {1152, "nosuch.txt", ""},
        {1152, "../help/find.txt", ""},     // only files of the help folder
    };
    for (const Case& c : cases) {
        const QString text = LoadHelpPopupText(QString::fromLatin1(c.file), c.id);
        if (*c.start) {
            EXPECT_TRUE(text.startsWith(QString::fromLatin1(c.start))) << c.id << " " << text.toStdString();
        }
        EXPECT_EQ(text.isEmpty(), *c.start == '\0') << c.id << c.file;
        EXPECT_FALSE(text.contains(QLatin1String(".topic")));
    }

    // Shown as a What's This popup at the control.
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(edit);
    Activate(dialog);
    EXPECT_TRUE(ShowHelpPopup(1152, QStringLiteral("find.txt"), edit));
    EXPECT_FALSE(ShowHelpPopup(4242, QStringLiteral("find.txt"), edit));
    EXPECT_TRUE(opened.urls.isEmpty());
    // A control without a topic in a dialog that has help: that help.
    dialog.setObjectName(QStringLiteral("163"));
    EXPECT_FALSE(ShowHelpPopup(4242, QStringLiteral("spellcorrect.txt"), edit));
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.pages.value(0), QStringLiteral("board-dialogs.html"));
    EXPECT_EQ(opened.urls.value(0).fragment(), QStringLiteral("dlg-163"));
    QWhatsThis::hideText();
}

// A dialog that shows its controls' popups on F1 keeps F1: the popup of the
// focus control shows and no page opens; a control without a popup opens
// the dialog's help.
TEST_F(HelpTest, F1InADialogWithControlPopupsShowsThePopup)
{
    CMainFrame frame;
    InstallHelpCommands(frame.Commands(), frame);
    const Kit::CScopedServices services(Kit::CServices{
        {},
        [](int context) { OpenHelp(static_cast<unsigned>(context)); },
        [](QWidget& control, const QString& topicFile) { ShowHelpPopup(control.objectName().toUInt(), topicFile, &control); },
        {}});
    auto popupShown = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && QLatin1String(w->metaObject()->className()) == QLatin1String("QWhatsThat"))
                return true;
        }
        return false;
    };

    CQVFindDialog find(QStringLiteral("HelpTestFind"), QStringLiteral("text"), 0, 0, {}, nullptr);
    Activate(find);
    QLineEdit& what = find.FindWhat();
    what.setFocus();
    QTest::keyClick(&what, Qt::Key_F1);
    EXPECT_TRUE(popupShown());
    EXPECT_TRUE(opened.urls.isEmpty());
    QWhatsThis::hideText();

    auto* help = find.findChild<QPushButton*>(QString::number(CQVFindDialog::IDC_HELP));
    ASSERT_NE(help, nullptr);
    help->setFocus();
    QTest::keyClick(help, Qt::Key_F1);
    EXPECT_FALSE(popupShown());
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.pages.value(0), QStringLiteral("board-dialogs.html"));
    EXPECT_EQ(opened.urls.value(0).fragment(), QStringLiteral("dlg-181"));
}

// Context help on the board view opens the topic of the part clicked, and
// the click does nothing else; F1 in full screen opens Full Screen's topic.
TEST_F(HelpTest, ContextHelpOnTheBoardViewOpensThePartsTopic)
{
    CViewDocumentHost host;
    ScopedDocumentHost hostScope(host);
    CQuorvelDoc doc;
    CEditingView view(doc);
    CMainFrame frame;
    auto* widget = new CViewWidget(view);
    frame.SetViewWidget(widget);
    InstallHelpCommands(frame.Commands(), frame);
    ASSERT_TRUE(doc.OnOpenDocument(TestDataPath(QStringLiteral("pbn-real/ruter71.pbn"))));
    doc.m_nLayoutKind = 4;
    Activate(frame);
    frame.resize(900, 700);
    view.OnInitialUpdate();
    QApplication::processEvents();

    // A point of the current board's Event section.
    const CRect event = view.GetBoardData()->m_root.GetChild(0).m_rect;
    const CPoint scroll = widget->GetScrollPosition();
    QPoint at;
    for (int y = event.top; y < event.bottom && at.isNull(); ++y) {
        for (int x = event.left; x < event.right; ++x) {
            CEditingView::CHitInfo hit;
            if (view.HitTest(hit, x - scroll.x, y - scroll.y) == 0) {
                at = QPoint(x - scroll.x, y - scroll.y);
                break;
            }
        }
    }
    ASSERT_FALSE(at.isNull());
    ASSERT_TRUE(frame.Commands().Execute(ID_CONTEXT_HELP, ECommandSource::Accelerator));
    QTest::mouseClick(widget->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.pages.value(0), QStringLiteral("board-view.html"));
    EXPECT_EQ(opened.urls.value(0).fragment(), QStringLiteral("hit-0"));
    EXPECT_FALSE(IsInContextHelpMode());

    widget->setFocus();
    view.m_viewFlags |= VF_FULL_SCREEN;
    QTest::keyClick(&frame, Qt::Key_F1);
    ASSERT_EQ(opened.urls.size(), 2);
    EXPECT_EQ(opened.pages.value(1), QStringLiteral("view.html"));
    EXPECT_EQ(opened.urls.value(1).fragment(), QStringLiteral("cmd-32929"));
    view.m_viewFlags &= ~std::uint32_t(VF_FULL_SCREEN);
    QTest::keyClick(&frame, Qt::Key_F1);
    EXPECT_EQ(opened.pages.value(2), QStringLiteral("index.html"));
}

// Every dialog of the program and every message of the board checks opens
// its own place in the help: the page holds the anchor the URL names, in the
// build tree's help beside the program and the tests, and in the sources
// that are installed.
TEST_F(HelpTest, EveryDialogAndEveryBoardMessageOpensItsPlaceInTheHelp)
{
    std::set<int> templates = ScanSourceDialogTemplates();
    EXPECT_TRUE(templates.count(CValReportDialog::IDD));
    EXPECT_TRUE(templates.count(130));     // the board editor
    EXPECT_TRUE(templates.count(262));     // the Keyboard page of Options
    for (const int id : HelpDialogTemplates())
        templates.insert(id);

    // The codes table holds every code the checks give.
    std::set<int> codes = ScanSourceMessageCodes();
    EXPECT_TRUE(codes.count(303));
    EXPECT_TRUE(codes.count(999));
    EXPECT_FALSE(codes.count(300));
    for (const int code : codes)
        EXPECT_TRUE(IsValidationCode(code)) << code;
    codes.insert(std::begin(kValidationCodes), std::end(kValidationCodes));

    struct Place
    {
        unsigned context;
        QString anchor;
    };
    std::vector<Place> places;
    for (const int id : templates)
        places.push_back({DialogHelpContext(id), QStringLiteral("dlg-%1").arg(id)});
    for (const int code : codes)
        places.push_back({static_cast<unsigned>(code), QStringLiteral("msg-%1").arg(code)});

    const QStringList folders = {GetHelpDirectory(), QStringLiteral(QV_QUORVEL_DIR "/help"), kSourceHelp};
    for (const Place& place : places) {
        OpenHelp(place.context);
        ASSERT_FALSE(opened.urls.isEmpty());
        const QUrl url = opened.urls.takeLast();
        const QString page = QFileInfo(url.toLocalFile()).fileName();
        EXPECT_NE(page, QStringLiteral("index.html")) << place.anchor.toStdString();
        EXPECT_EQ(url.fragment(), place.anchor) << place.anchor.toStdString();
        for (const QString& folder : folders) {
            EXPECT_TRUE(ReadText(folder + QLatin1Char('/') + page).contains(QStringLiteral("id=\"%1\"").arg(place.anchor)))
                << place.anchor.toStdString() << " in " << (folder + QLatin1Char('/') + page).toStdString();
        }
    }
}

// As the user asks: F1 on a page of Format > Board Layout, on its tab and in
// one of its controls, opens that page's place; in the validation report,
// Explain and a double click open the place of the message chosen, and Help
// the report's own.
TEST_F(HelpTest, F1OnASheetsPageAndExplainInTheReportOpenTheirPlace)
{
    CViewDocumentHost host;
    ScopedDocumentHost hostScope(host);
    CQuorvelDoc doc;
    CMainFrame frame;
    InstallHelpCommands(frame.Commands(), frame);
    const Kit::CScopedServices services(Kit::CServices{{}, [](int context) { OpenHelp(static_cast<unsigned>(context)); }, {}, {}});
    auto place = [this] {
        const QUrl url = opened.urls.value(opened.urls.size() - 1);
        return QFileInfo(url.toLocalFile()).fileName() + QLatin1Char('#') + url.fragment();
    };

    CBoardLayoutValues values = doc.GetBoardLayoutValues();
    CBoardLayoutSheet sheet(doc, values, nullptr);
    sheet.SetActivePage(CBoardLayoutSheet::PAGE_GENERAL);
    Activate(sheet);
    QTabBar* tabs = sheet.GetTabControl().tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(CBoardLayoutSheet::PAGE_CARD_TABLE).center());
    ASSERT_EQ(sheet.GetActiveIndex(), CBoardLayoutSheet::PAGE_CARD_TABLE);
    QApplication::processEvents();   // the page's controls show
    tabs->setFocus();
    QTest::keyClick(tabs, Qt::Key_F1);
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(place(), QStringLiteral("layout.html#dlg-219"));
    auto* control = sheet.GetActivePage()->findChild<QCheckBox*>();   // "Use specified font size"
    ASSERT_NE(control, nullptr);
    QTest::mouseClick(control, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), control);
    QTest::keyClick(control, Qt::Key_F1);
    ASSERT_EQ(opened.urls.size(), 2);
    EXPECT_EQ(place(), QStringLiteral("layout.html#dlg-219"));
    sheet.close();

    // Tools > All Boards is a window with a form of its own: F1 in its list.
    CQVFrameWnd allBoards(doc);
    Activate(allBoards);
    QWidget& boards = allBoards.Form().List();
    boards.setFocus();
    QTest::keyClick(&boards, Qt::Key_F1);
    ASSERT_EQ(opened.urls.size(), 3);
    EXPECT_EQ(place(), QStringLiteral("tools-dialogs.html#dlg-246"));
    allBoards.hide();
    opened.urls.clear();

    CValReport report;
    report.Add(102, QStringLiteral("Incorrect card character(s): Z in North hand"), CValReport::SeverityError);
    report.Add(803, QStringLiteral("'Result' tag is 9 but tricks won by NS are 10"), CValReport::SeverityProblem);
    CValReportDialog dialog(doc, nullptr);
    dialog.setAttribute(Qt::WA_DeleteOnClose, false);
    dialog.ShowReport(&report);
    Activate(dialog);
    QTreeWidget& list = dialog.List();
    QWidget* explain = dialog.findChild<QPushButton*>(QString::number(CValReportDialog::IDC_EXPLAIN));
    ASSERT_NE(explain, nullptr);
    const QRect second = list.visualItemRect(list.topLevelItem(1));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseClick(explain, Qt::LeftButton);
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(place(), QStringLiteral("validation.html#msg-803"));
    const QRect first = list.visualItemRect(list.topLevelItem(0));
    // The double click's first press selects the row, the second opens it.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, first.center());
    ASSERT_EQ(opened.urls.size(), 2);
    EXPECT_EQ(place(), QStringLiteral("validation.html#msg-102"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QString::number(CValReportDialog::ID_HELP)), Qt::LeftButton);
    ASSERT_EQ(opened.urls.size(), 3);
    EXPECT_EQ(place(), QStringLiteral("validation.html#dlg-214"));
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_F1);
    ASSERT_EQ(opened.urls.size(), 4);
    EXPECT_EQ(place(), QStringLiteral("validation.html#dlg-214"));
}
