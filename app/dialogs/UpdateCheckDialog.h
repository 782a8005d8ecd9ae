#pragma once
// The "Check For Updates" window: a progress bar while the website is asked,
// the result, Update Now, the automatic-check switch and a link to the page
// of changes. It holds no rule of the check: the update check in app/ fills
// it and reads how it ended.

#include <QtWidgets/QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

class CUpdateCheckDialog : public QDialog
{
public:
    enum : int {
        IDD = 207,
        IDC_PROGRESS = 1249,
        IDC_MESSAGE = 1250,
        IDC_WHATS_NEW = 1251,
        IDC_AUTO_CHECK = 1252,
        IDC_UPDATE_NOW = 1285,
        IDC_HELP = 57670,
    };

    explicit CUpdateCheckDialog(QWidget* parent = nullptr);

    bool m_bAutomatic = false;          // stay hidden unless an update is found
    bool m_bTest = false;               // ask for the test version file
    bool m_bRunning = true;             // cleared by OK, Cancel and Update Now
    bool m_bUpdateRequested = false;    // set by Update Now
    // Cancel while the website is asked: the check stops at once.
    std::function<void()> m_onCancel;
    // The link to the page of changes.
    std::function<void()> m_onWhatsNew;

    void SetMessage(const QString& text);
    QString Message() const;
    // The marquee while the website is asked.
    void ShowProgress(bool show);
    void SetAutoCheck(bool on);

    void OnCancel();
    void OnOK();
    void OnUpdateNow();
    // Writes the switch as the automatic check's setting at once.
    void OnAutoUpdateCheck();

    QPushButton& UpdateNowButton() const { return *m_pUpdateNow; }
    QPushButton& CancelButton() const { return *m_pCancel; }
    QCheckBox& AutoCheckBox() const { return *m_pAutoCheck; }
    QProgressBar& ProgressBar() const { return *m_pProgress; }

protected:
    void reject() override { OnCancel(); }
    void accept() override { OnOK(); }

private:
    QLabel* m_pMessage = nullptr;
    QProgressBar* m_pProgress = nullptr;
    QCheckBox* m_pAutoCheck = nullptr;
    QPushButton* m_pUpdateNow = nullptr;
    QPushButton* m_pCancel = nullptr;
};
