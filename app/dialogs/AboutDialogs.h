#pragma once
// The two windows that show the program's version: the About box of
// Help > About and the splash window that start-up shows while it loads.

#include <QtWidgets/QDialog>

#include <functional>

class QLabel;

class CAboutDlg : public QDialog
{
public:
    enum : int { IDD = 100, IDC_SOFTWARE_CREDITS = 1094, IDC_VERSION = 1151, IDC_WEBSITE = 1251 };
    // The help context of the credits page.
    static constexpr int kCreditsHelpContext = 0xF0000;

    CAboutDlg(const QString& versionTitle, QWidget* parent = nullptr);

    // Opens the maker's website; set by the application.
    std::function<void()> m_openWebsite;

    void OnClickWebsite();
    void OnSoftwareCredits();
};

// A caption-less window with a border, centred on the screen, without a
// taskbar entry: the version and a progress line.
class CSplashDialog : public QDialog
{
public:
    enum : int { IDD = 186, IDC_VERSION = 1151, IDC_PROGRESS = 1188 };

    CSplashDialog(const QString& versionTitle, const QString& progress, QWidget* parent = nullptr);

    // Shows the text at once (start-up is busy and dispatches no events).
    void SetProgressText(const QString& text);
    QString ProgressText() const;
    QString VersionText() const;

private:
    QLabel* m_pVersion = nullptr;
    QLabel* m_pProgress = nullptr;
};
