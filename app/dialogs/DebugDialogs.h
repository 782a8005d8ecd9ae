#pragma once
// The Debug menu's dialogs and the ones it leads to: the autofill-log
// settings, the diagnostic start-up dialog that Debug > Debugging Splash
// Screen at Startup switches on, and the Uninstall confirmation.

#include <QtWidgets/QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Debug > Autofill Logging: the log file's path and whether logging is on.
class CAutofillDialog : public QDialog
{
public:
    enum : int { IDD = 160, IDC_ENABLE = 1080, IDC_VIEW_LOG = 1081, IDC_PATH = 1082, IDC_BROWSE = 1083 };

    CAutofillDialog(const QString& path, bool enabled, QWidget* parent = nullptr);

    // The values on OK.
    QString m_strPath;
    bool m_bEnabled = false;
    // Shows the log's text in the text window (fixed pitch); set by the
    // application, which owns that window.
    std::function<void(const QString& text)> m_showLog;
    // The largest log shown (a larger one is "too large").
    qint64 m_nMaxLogBytes = 64 * 1024 * 1024;

    void OnBrowse();
    void OnViewLog();
    void accept() override;

    QLineEdit& PathEdit() const { return *m_pPath; }
    QCheckBox& EnableBox() const { return *m_pEnable; }

private:
    QLineEdit* m_pPath = nullptr;
    QCheckBox* m_pEnable = nullptr;
};

// The diagnostic start-up dialog: what the program was started with, and a
// way to attach a debugger before anything else runs. Its result:
// RESULT_ABORT (the start stops), RESULT_CONTINUE or RESULT_DEBUG (the
// caller starts the debugger).
class CDebugSplashDialog : public QDialog
{
public:
    enum : int {
        IDD = 173,
        IDC_DONT_SHOW = 1117,
        IDC_DEBUG = 1118,
        IDC_INFO = 1145,
        IDC_TITLE = 1152,
        RESULT_ABORT = 1,
        RESULT_CONTINUE = 2,
        RESULT_DEBUG = 1118,
    };

    // The debugger's command line (empty: none) and whether one is attached.
    CDebugSplashDialog(const QString& versionTitle, const QString& information, const QString& debugger,
                       bool debuggerAttached, QWidget* parent = nullptr);

    // "Do not show this message again" as the dialog ended.
    bool DontShowAgain() const;
    QPushButton& DebugButton() const { return *m_pDebug; }
    QPushButton& ContinueButton() const { return *m_pContinue; }

    // The text of the information box: the command line, the user, the show
    // command and the environment, one entry per line.
    static QString BuildInformation(const QStringList& arguments, int showCommand);

private:
    QPushButton* m_pDebug = nullptr;
    QPushButton* m_pContinue = nullptr;
    QCheckBox* m_pDontShow = nullptr;
};

// Debug > Uninstall: asks before the program removes itself. Cancel is the
// default; Uninstall ends it with IDOK.
class CUninstallDialog : public QDialog
{
public:
    enum : int { IDD = 237, IDC_UNINSTALL = 1, IDC_HELP = 57670 };
    explicit CUninstallDialog(QWidget* parent = nullptr);
};
