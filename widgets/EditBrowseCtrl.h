#pragma once
// A text field with a browse button beside it, for the folders of the
// Options sheet (BigDeal, GIB, hand-record logos) and the logo field of the
// titles dialog.
//
// The button asks for a choice through OnBrowse (by default a folder dialog,
// CFolderDialog, run through the modal runner, so a test's hook answers it);
// a choice goes to OnChosen, which puts the path into the field (caret at
// the end, field marked modified) and calls the change handler. A control
// that browses for something else (a logo file) overrides OnBrowse; one that
// does more with a choice overrides OnChosen.
//
// A field may name a program file that a chosen folder must hold
// ("Binaries/bigdealx" below the BigDeal folder): the folder dialog then
// refuses a folder without it, readable, and stays open.

#include <QtWidgets/QFileDialog>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;

class CQVEditBrowseCtrl : public QWidget
{
public:
    explicit CQVEditBrowseCtrl(QWidget* parent = nullptr);

    QLineEdit& Edit() const { return *m_pEdit; }
    QToolButton& BrowseButton() const { return *m_pButton; }
    QString GetText() const;
    void SetText(const QString& text);

    // The program file a chosen folder must hold, relative to it; empty: the
    // folder itself must exist.
    void SetProgramFile(const QString& programFile) { m_strProgramFile = programFile; }
    QString GetProgramFile() const { return m_strProgramFile; }
    // The title of the browser (the caption of the group around the field).
    void SetBrowseTitle(const QString& title) { m_strTitle = title; }
    QString GetBrowseTitle() const { return m_strTitle; }
    // Called after each choice made with the browse button.
    void SetChangeHandler(std::function<void()> handler) { m_onChange = std::move(handler); }

    // The browse button's click.
    void OnBrowseClicked();

    // Whether a folder may be chosen: it exists and, with a program file,
    // holds that file, readable.
    static bool IsAcceptableFolder(const QString& folder, const QString& programFile);

protected:
    // Asks for a choice; nothing when the user cancels.
    virtual std::optional<QString> OnBrowse();
    // Takes a choice into the field.
    virtual void OnChosen(const QString& path);

private:
    QLineEdit* m_pEdit = nullptr;
    QToolButton* m_pButton = nullptr;
    QString m_strProgramFile;
    QString m_strTitle;
    std::function<void()> m_onChange;
};

// The folder browser of a browse field: Qt's own folder dialog (folders
// only), starting in the field's folder, that refuses a folder without the
// field's program file.
class CFolderDialog : public QFileDialog
{
public:
    CFolderDialog(QWidget* parent, const QString& title, const QString& folder, const QString& programFile);
    QString GetProgramFile() const { return m_strProgramFile; }
    // The folder chosen (after OK).
    QString GetFolder() const;
    void accept() override;

private:
    QString m_strProgramFile;
};
