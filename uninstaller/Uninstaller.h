#pragma once
// qvuninstall: removes an install of Quorvel. The install manifest that
// cmake --install wrote into the prefix names the product's files; running
// copies of the program are found in /proc and given two seconds to end
// before the user is asked; then the listed files go, with the folders of
// ours they leave empty, and the desktop's MIME, application and icon caches
// are brought up to date. The run's result is an errno value (0 on success).
//
// The manifest is input like any other file: only files and links under the
// prefix are removed, never a folder, never what a link points to, and a
// manifest naming anything else removes nothing.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

// Answers of the question about running copies.
enum : int {
    UNINSTALL_CANCEL = 2,
    UNINSTALL_TRY_AGAIN = 10,
    UNINSTALL_CONTINUE = 11,
};

// Where an install keeps its manifest, below the prefix.
inline constexpr char kManifestRelativePath[] = "share/quorvel/install_manifest.txt";

// The text of an errno value; "Error number 0x%08X" above 0xFFFF and
// "Error number %ld" otherwise when the system has none.
QString GetErrorText(long long code);

// The exit status of a run's result: the result itself from 0 to 255, else 1
// (a status keeps only the low eight bits, which could read as success).
int ExitStatusOf(int result);

// The question asked while copies run: "2 instances of Quorvel are active. ...".
QString RunningInstancesQuestion(unsigned count);

// Running processes of the program: its path as the process's program link
// shows it (" (deleted)" after a replaced file stripped); where the link
// cannot be read, or no path is known, the process name "quorvel". Other
// processes, and this one, do not count.
int CountRunningInstances(const QString& programPath, const QString& procRoot = QStringLiteral("/proc"));

class CUninstaller
{
public:
    // The prefix the install went to (the folder above the one that holds
    // qvuninstall).
    explicit CUninstaller(QString prefix);

    // The question while copies run: returns UNINSTALL_CANCEL, _TRY_AGAIN or
    // _CONTINUE. The completion message. The cache refresh: a program and its
    // arguments, run to its end.
    std::function<int(const QString& text)> ask;
    std::function<void(const QString& text)> tell;
    std::function<void(const QString& program, const QStringList& args)> runTool;
    // Where processes are listed, and how long copies are waited for silently.
    QString m_procRoot = QStringLiteral("/proc");
    int m_nQuietWaitMs = 2000;
    int m_nPollMs = 200;

    // The whole run: the manifest, the wait, the removal and the completion
    // message. Returns the result (0: removed; an errno value otherwise), or
    // -1 when the user cancelled (nothing removed, no message).
    int Run();

    // Reads the manifest: false (errno value in *error) when it cannot be read.
    bool ReadManifest(QStringList& entries, int* error) const;
    // The manifest's program file ("…/bin/quorvel"); empty when not listed.
    QString ProgramPathOf(const QStringList& entries) const;
    // Whether every entry is an absolute path, in its simplest form, below
    // the prefix. The first that is not goes into *bad.
    bool CheckEntries(const QStringList& entries, QString* bad) const;
    // Removes the files and links listed (the manifest itself last, and only
    // when all others went), then our folders left empty. Returns 0 or the
    // errno value of the first entry that could not be removed (its path in
    // *failed).
    int Remove(const QStringList& entries, QString* failed);
    // Runs the desktop's cache tools over the prefix's MIME and application
    // folders and its icon theme (where that has a cache).
    void RefreshCaches();

    const QString& Prefix() const { return m_strPrefix; }
    QString ManifestPath() const;

private:
    // Removes one file or link below the prefix without following a link on
    // the way; 0 or the errno value.
    int RemoveEntry(const QString& path) const;
    void RemoveEmptyFolders(const QStringList& removed) const;

    QString m_strPrefix;
};
