/*
 * Joins a line edit and a browse button into one control, with a folder dialog behind the button.
 * A click asks OnBrowse for a path and passes it to OnChosen, which fills the field and tells the
 * change handler; both steps are virtual. The dialog and the control apply the same folder test,
 * IsAcceptableFolder.
 */
#include "widgets/EditBrowseCtrl.h"

#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>

CQVEditBrowseCtrl::CQVEditBrowseCtrl(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_pEdit = new QLineEdit(this);
    m_pButton = new QToolButton(this);
    m_pButton->setText(QStringLiteral("..."));
    m_pButton->setToolTip(QStringLiteral("Browse"));
    layout->addWidget(m_pEdit, 1);
    layout->addWidget(m_pButton);
    // Focus given to the whole control lands in the text field.
    setFocusProxy(m_pEdit);
    connect(m_pButton, &QToolButton::clicked, this, &CQVEditBrowseCtrl::OnBrowseClicked);
}

QString CQVEditBrowseCtrl::GetText() const
{
    return m_pEdit->text();
}

void CQVEditBrowseCtrl::SetText(const QString& text)
{
    m_pEdit->setText(text);
}

// An empty folder is refused first, since QDir would take it as the current directory. The program
// file must be a relative path: filePath returns an absolute one unchanged, and the folder would
// no longer matter.
bool CQVEditBrowseCtrl::IsAcceptableFolder(const QString& folder, const QString& programFile)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    if (programFile.isEmpty())
        return QFileInfo(folder).isReadable();
    const QFileInfo program(QDir(folder).filePath(programFile));
    return program.exists() && program.isReadable();
}

void CQVEditBrowseCtrl::OnBrowseClicked()
{
    if (const std::optional<QString> chosen = OnBrowse())
        OnChosen(*chosen);
}

std::optional<QString> CQVEditBrowseCtrl::OnBrowse()
{
    CFolderDialog dialog(this, m_strTitle, m_pEdit->text(), m_strProgramFile);
    if (RunModalDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    const QString folder = dialog.GetFolder();
    // A hook may answer OK without the dialog's own check.
    if (!IsAcceptableFolder(folder, m_strProgramFile))
        return std::nullopt;
    return folder;
}

void CQVEditBrowseCtrl::OnChosen(const QString& path)
{
    // The order matters: setText clears the modified mark, so it is set afterwards, and the
    // handler runs last to find the new path in place. SetText does not call the handler.
    m_pEdit->setText(QDir::toNativeSeparators(path));
    m_pEdit->end(false);
    m_pEdit->setModified(true);
    if (m_onChange)
        m_onChange();
}

// ---- Folder dialog ----

CFolderDialog::CFolderDialog(QWidget* parent, const QString& title, const QString& folder,
                             const QString& programFile)
    : QFileDialog(parent, title), m_strProgramFile(programFile)
{
    // Qt's own dialog is needed because the check in accept() has to be able to keep it open.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::ShowDirsOnly);
    setFileMode(QFileDialog::Directory);
    // A field that names no existing folder leaves the dialog at its default start.
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        setDirectory(folder);
}

QString CFolderDialog::GetFolder() const
{
    const QStringList files = selectedFiles();
    // No selection or several give an empty text, which accept() then refuses.
    return files.size() == 1 ? files.front() : QString();
}

void CFolderDialog::accept()
{
    const QString folder = GetFolder();
    if (!CQVEditBrowseCtrl::IsAcceptableFolder(folder, m_strProgramFile)) {
        Kit::Beep();
        // Returning without the base class's accept() leaves the dialog open for another choice.
        return;
    }
    QFileDialog::accept();
}
