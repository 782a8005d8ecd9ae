/*
 * Fetches a short version file from the website, compares it with the running program and, when
 * the user asks for it, starts the updater. RunCheck begins the fetch; an interactive check opens
 * its window at once, while an automatic one opens it from OnFetched and only if an update exists.
 * OnFetched keeps the file's second line in m_strDownloadLine, which RunWindow hands to
 * StartUpdater after the window has closed. Create connects the dialog's callbacks and so belongs
 * before RunCheck.
 */
#include "app/UpdateCheck.h"

#include "app/MainFrame.h"
#include "app/QuorvelApp.h"
#include "app/dialogs/UpdateCheckDialog.h"
#include "document/AppServices.h"
#include "platform/CodePage.h"
#include "platform/PathFunctions.h"
#include "platform/Reporter.h"
#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include <cerrno>
#include <cstdlib>

#ifndef QV_WEBSITE_ROOT
// The build may define another root. It must end with a slash, as must one given to
// SetWebsiteRoot, because file names are appended directly.
#define QV_WEBSITE_ROOT "https://www.orvenna.com/quorvel/"
#endif
#ifndef QV_GIB_UPDATE_URL
// Joined by the compiler from adjacent string literals, so QV_WEBSITE_ROOT must be a literal;
// SetWebsiteRoot does not change this address.
#define QV_GIB_UPDATE_URL QV_WEBSITE_ROOT "gib.html"
#endif

namespace {

QString& WebsiteRootOverride()
{
    static QString root;
    return root;
}

const QString kProductPrefix = QStringLiteral("Quorvel ");

} // namespace

QString GetWebsiteRoot()
{
    return WebsiteRootOverride().isEmpty() ? QStringLiteral(QV_WEBSITE_ROOT) : WebsiteRootOverride();
}

// An empty root brings the built-in one back.
void SetWebsiteRoot(const QString& root)
{
    WebsiteRootOverride() = root;
}

QString GetWebsiteAddress(int stringId)
{
    switch (stringId) {
    case IDS_VERSION_FILE_URL: return GetWebsiteRoot() + QStringLiteral("qvversion.txt");
    case IDS_WEBSITE_URL: return GetWebsiteRoot();
    case IDS_WHATS_NEW_URL: return GetWebsiteRoot() + QStringLiteral("whatsnew.html");
    case IDS_GIB_UPDATE_URL: return QStringLiteral(QV_GIB_UPDATE_URL);
    case IDS_TEST_VERSION_FILE_URL: return GetWebsiteRoot() + QStringLiteral("qvtest.txt");
    default: return QString();
    }
}

// Only the first two lines count, and trimming removes the CR of a CR LF end. Both results are
// cleared first, so an empty body, the one case that returns false, leaves no old text behind. A
// file of one line gives an empty download line.
bool ParseVersionFile(const QByteArray& body, QString& versionLine, QString& downloadLine)
{
    versionLine.clear();
    downloadLine.clear();
    if (body.isEmpty())
        return false;
    const qsizetype end = body.indexOf('\n');
    versionLine = DecodeCp1252(body.left(end < 0 ? body.size() : end)).trimmed();
    if (end >= 0) {
        const qsizetype next = body.indexOf('\n', end + 1);
        // A length of -1 takes the rest of the body when the second line has no line end.
        downloadLine = DecodeCp1252(body.mid(end + 1, next < 0 ? -1 : next - end - 1)).trimmed();
    }
    return true;
}

CUpdateVerdict JudgeVersionFile(bool running, const CReaderResult& result, const QString& programVersion)
{
    CUpdateVerdict verdict;
    if (!running) {
        verdict.message = QStringLiteral("Request canceled");
        return verdict;
    }
    QString versionLine;
    QString downloadLine;
    // The body is parsed only after a successful fetch. The prefix test turns away other content
    // delivered in the file's place, such as an HTML page.
    if (result.outcome != CReaderResult::Ok || !ParseVersionFile(result.body, versionLine, downloadLine)
        || !versionLine.startsWith(kProductPrefix)) {
        verdict.message = QStringLiteral("Unable to obtain version information from the Quorvel website at this "
                                         "time.\r\n\r\nPlease check again later.");
        return verdict;
    }
    const QString website = versionLine.mid(kProductPrefix.size());
    verdict.message = QStringLiteral("Your version = %1\r\nWebsite version = %2\r\n\r\n").arg(programVersion, website);
    // Compared as numbers: 5.9 is older than 5.31, though as text it would sort after it. A
    // website version that cannot be parsed counts as 0 and so never offers an update.
    verdict.updateExists = ParseVersion(programVersion) < ParseVersion(website);
    verdict.message += verdict.updateExists
        ? QStringLiteral("Click \"Update Now\" to download and install the updated version. (Quorvel will close but "
                         "your session will be recoverable.)")
        : QStringLiteral("You are running the most up-to-date version available.");
    return verdict;
}

CUpdateCheck::CUpdateCheck(CQuorvelApp& app, bool automatic, bool test)
    : m_strProgramDir(GetModuleDirectory()), m_app(app)
{
    m_reader.onFinished = [this](const CReaderResult& result) { OnFetched(result); };
    m_pDialog = std::make_unique<CUpdateCheckDialog>();
    m_pDialog->m_bAutomatic = automatic;
    m_pDialog->m_bTest = test;
}

CUpdateCheck::~CUpdateCheck()
{
    // Unhooked before the abort, so that nothing the reader reports while ending reaches an object
    // being destroyed.
    m_reader.onFinished = nullptr;
    m_reader.Abort();
}

bool CUpdateCheck::Create(QWidget* parent)
{
    CUpdateCheckDialog& dialog = *m_pDialog;
    if (parent) {
        // Giving a widget a parent without flags would make it a plain child inside that parent;
        // passing them keeps it a window of its own.
        dialog.setParent(parent, dialog.windowFlags() | Qt::Dialog);
    }
    dialog.SetAutoCheck(m_app.IsAutoUpdateCheckEnabled() != 0);
    dialog.m_onCancel = [this] { m_reader.Abort(); };
    dialog.m_onWhatsNew = [this] { m_app.OpenUrl(GetWebsiteAddress(IDS_WHATS_NEW_URL)); };
    return true;
}

void CUpdateCheck::RunCheck()
{
    CUpdateCheckDialog& dialog = *m_pDialog;
    dialog.SetMessage(QStringLiteral("Contacting the Quorvel website..."));
    dialog.ShowProgress(true);
    m_reader.Get(QUrl(GetWebsiteAddress(dialog.m_bTest ? IDS_TEST_VERSION_FILE_URL : IDS_VERSION_FILE_URL)));
    // The window's modal loop runs while the fetch is under way, and OnFetched fills in the dialog
    // from within it.
    if (!dialog.m_bAutomatic)
        RunWindow();
}

void CUpdateCheck::OnFetched(const CReaderResult& result)
{
    CUpdateCheckDialog& dialog = *m_pDialog;
    m_bFetched = true;
    QString versionLine;
    ParseVersionFile(result.body, versionLine, m_strDownloadLine);
    const CUpdateVerdict verdict = JudgeVersionFile(dialog.m_bRunning, result, m_app.GetVersionString());
    dialog.ShowProgress(false);
    dialog.SetMessage(verdict.message);
    dialog.UpdateNowButton().setEnabled(verdict.updateExists);
    dialog.CancelButton().setEnabled(true);
    if (!dialog.m_bAutomatic)
        return;
    // An automatic check stays silent unless an update exists; then the
    // window shows as the interactive one does. The fetch's own handling
    // finishes first.
    auto done = m_onDone;
    // The copy in done is called, not the member, so the function stays alive even if the callback
    // destroys this object; nothing of the object is touched afterwards.
    if (!verdict.updateExists) {
        if (done)
            done();
        return;
    }
    // Queued with this object as context: Qt drops the call if the object is destroyed before the
    // event loop reaches it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pDialog->m_bAutomatic = false;
            Kit::PlaySound(Kit::ESound::Warning);
            RunWindow();
            if (m_onDone)
                m_onDone();
        },
        Qt::QueuedConnection);
}

void CUpdateCheck::RunWindow()
{
    CUpdateCheckDialog& dialog = *m_pDialog;
    dialog.CancelButton().setFocus();
    RunModalDialog(dialog);
    // Closed while the website was asked (a quit, or a test's hook): the
    // fetch ends with the window.
    if (m_reader.IsRunning()) {
        // Cleared before the abort, so that a result reported by it is judged as canceled and not
        // as a website failure.
        dialog.m_bRunning = false;
        m_reader.Abort();
    }
    if (dialog.m_bUpdateRequested)
        StartUpdater(m_strDownloadLine);
}

// The updater is copied and started from a temporary folder, not from the program folder it is
// given as /dir. The copy is made before the main window closes, so a failure up to there leaves
// the program running. False means that no updater was started.
bool CUpdateCheck::StartUpdater(const QString& downloadLine)
{
    const QString source = m_strProgramDir + QStringLiteral("/qvupdate");
    // A folder of our own (mode 0700) in the temporary folder: nobody else
    // can put a program where ours is started from.
    // (Qt gives an empty path for a TMPDIR that does not exist.)
    const QString tempRoot = QDir::tempPath();
    const QFileInfo tempInfo(tempRoot);
    // mkdtemp replaces the X's in this buffer and returns a pointer into it, so pattern must stay
    // alive and unchanged until the name is decoded below.
    QByteArray pattern = QFile::encodeName(tempRoot + QStringLiteral("/qvupdate-XXXXXX"));
    const char* folder = tempRoot.isEmpty() || !tempInfo.isDir() || !tempInfo.isWritable() ? nullptr
                                                                                           : ::mkdtemp(pattern.data());
    if (!folder) {
        m_app.AppMessageBox(QStringLiteral("Unable to locate temp file directory"), MB_ICONERROR);
        return false;
    }
    const QString tempDir = QFile::decodeName(folder);
    const QString destination = tempDir + QStringLiteral("/qvupdate");
    QFile sourceFile(source);
    if (!sourceFile.copy(destination)) {
        m_app.AppMessageBox(QStringLiteral("Unable to copy:\r\nSource=%1\r\nDestination=%2\r\n%3")
                                .arg(source, destination, sourceFile.errorString()),
                            MB_ICONERROR);
        QDir(tempDir).removeRecursively();
        return false;
    }
    QFile::setPermissions(destination, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The session is kept as a recovery copy; the main window closes (its
    // own save question may refuse), and only then does the updater start.
    if (QWidget* frame = m_app.GetMainWindow()) {
        CAppServices::Current().SaveRecoveryFile(false);
        // Set before close, so that it already holds while the window closes; a refused close
        // takes it back and deletes the copied updater, since the session goes on.
        m_app.m_dwAppFlags |= AF_KEEP_RECOVERY;
        if (!frame->close() || frame->isVisible()) {
            m_app.m_dwAppFlags &= ~std::uint32_t(AF_KEEP_RECOVERY);
            QDir(tempDir).removeRecursively();
            return false;
        }
    }
    QProcess updater;
    updater.setProgram(destination);
    // The arguments are passed as a list without a shell, so blanks in the folder or the download
    // line need no quoting.
    updater.setArguments({QStringLiteral("/url"), downloadLine, QStringLiteral("/dir"), m_strProgramDir});
    updater.setWorkingDirectory(tempDir);
    // Detached, so the updater goes on running after this program has ended.
    if (!updater.startDetached()) {
        m_app.AppMessageBox(QStringLiteral("%1: %2").arg(destination, updater.errorString()), MB_ICONERROR);
        return false;
    }
    return true;
}
