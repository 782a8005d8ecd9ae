#pragma once
// The update check: the maker's two-line version file is fetched (the
// product's name and version, then the download location), compared with the
// program's version, and the result shown in the "Check For Updates" window.
// Help > Check For Updates runs it interactively; start-up runs it
// automatically, showing the window only when a newer version exists. Update
// Now copies the maker's updater (qvupdate, beside the program) into a
// private temporary folder, keeps a recovery copy of the session, closes the
// main window and, once it really closed, starts the copy with
// /url <download location> /dir <program folder>.

#include "app/CappedReader.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <memory>

class CQuorvelApp;
class CUpdateCheckDialog;
class QWidget;

// The maker's website: its root comes from the build; each address the
// program uses is a string id below it. Tests point the root at a local
// server.
enum : int {
    IDS_VERSION_FILE_URL = 132,     // the version file
    IDS_WEBSITE_URL = 133,          // the website
    IDS_WHATS_NEW_URL = 134,        // the page of changes
    IDS_GIB_UPDATE_URL = 135,       // where a GIB older than 6.2 is updated (its own address)
    IDS_TEST_VERSION_FILE_URL = 138,// the test version file
};
QString GetWebsiteAddress(int stringId);
QString GetWebsiteRoot();
// Replaces the root (ending in "/"); empty goes back to the build's.
void SetWebsiteRoot(const QString& root);

// The two lines of a version file, decoded as Windows-1252 and trimmed; false
// when there is no first line.
bool ParseVersionFile(const QByteArray& body, QString& versionLine, QString& downloadLine);

// What a finished fetch means, for the window.
struct CUpdateVerdict
{
    QString message;
    bool updateExists = false;
};
// running: the user has not cancelled; the program's version text.
CUpdateVerdict JudgeVersionFile(bool running, const CReaderResult& result, const QString& programVersion);

class CUpdateCheck : public QObject
{
public:
    CUpdateCheck(CQuorvelApp& app, bool automatic, bool test);
    ~CUpdateCheck() override;

    // Where the updater is found: the program's folder unless set.
    QString m_strProgramDir;
    // Called once an automatic check is over (the owner deletes it then).
    std::function<void()> m_onDone;

    // Makes the window: hidden in automatic mode, shown in interactive mode.
    bool Create(QWidget* parent);
    // Interactive: runs the window until the user closes it and starts the
    // updater when asked. Automatic: starts the fetch and returns; the
    // window shows only when an update is found.
    void RunCheck();
    CUpdateCheckDialog* Dialog() const { return m_pDialog.get(); }
    CCappedReader& Reader() { return m_reader; }

    // Copies the updater and starts it (after closing the main window);
    // false, with a message, when it could not.
    bool StartUpdater(const QString& downloadLine);

private:
    void OnFetched(const CReaderResult& result);
    // Runs the window modally until closed, then acts on Update Now.
    void RunWindow();

    CQuorvelApp& m_app;
    std::unique_ptr<CUpdateCheckDialog> m_pDialog;
    CCappedReader m_reader;
    QString m_strDownloadLine;
    bool m_bFetched = false;
};
