/*
 * Builds three dialogs in code and turns their buttons into results for the caller. The autofill
 * one copies its fields to its public members only on OK, so Cancel leaves those as they were,
 * while its log viewer uses the path as it stands in the field. The start-up one ends through
 * done() with a code for each of its three buttons and shows a text that BuildInformation can
 * prepare. The uninstall one removes nothing itself: it only reports whether the user agreed.
 */
#include "app/dialogs/DebugDialogs.h"

#include "platform/Reporter.h"
#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcessEnvironment>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <cerrno>

#include <pwd.h>
#include <unistd.h>

namespace {

// The id becomes the object name, by which the button can be found. With autoDefault off, a button
// does not become the default by taking the focus, so Enter still goes to the dialog's default
// button.
QPushButton* AddButton(QDialogButtonBox& box, const QString& text, int id, QDialogButtonBox::ButtonRole role)
{
    QPushButton* button = box.addButton(text, role);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    return button;
}

} // namespace

// ---- Autofill Logging ----

CAutofillDialog::CAutofillDialog(const QString& path, bool enabled, QWidget* parent)
    : QDialog(parent), m_strPath(path), m_bEnabled(enabled)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Autofill Logging"));
    auto* layout = new QVBoxLayout(this);
    m_pEnable = new QCheckBox(QStringLiteral("&Log autofill results"), this);
    m_pEnable->setObjectName(QString::number(IDC_ENABLE));
    m_pEnable->setChecked(enabled);
    layout->addWidget(m_pEnable);
    auto* label = new QLabel(QStringLiteral("Log &file:"), this);
    layout->addWidget(label);
    auto* row = new QHBoxLayout;
    m_pPath = new QLineEdit(path, this);
    m_pPath->setObjectName(QString::number(IDC_PATH));
    m_pPath->setMinimumWidth(320);
    label->setBuddy(m_pPath);
    row->addWidget(m_pPath, 1);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setObjectName(QString::number(IDC_BROWSE));
    browse->setAutoDefault(false);
    row->addWidget(browse);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    // The action role emits neither accepted nor rejected, so viewing the log leaves the dialog
    // open.
    QPushButton* view = AddButton(*buttons, QStringLiteral("&View Log"), IDC_VIEW_LOG, QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &CAutofillDialog::OnBrowse);
    connect(view, &QPushButton::clicked, this, &CAutofillDialog::OnViewLog);
}

void CAutofillDialog::OnBrowse()
{
    QFileDialog dialog(this, QStringLiteral("Autofill Log"), m_pPath->text());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilters({QStringLiteral("Text Documents (*.txt)"), QStringLiteral("All Documents (*)")});
    if (!m_pPath->text().isEmpty())
        dialog.selectFile(m_pPath->text());
    if (RunModalDialog(dialog) == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        m_pPath->setText(dialog.selectedFiles().front());
}

// Works on the path in the edit field, even before OK has confirmed it. Each check that fails
// shows one message and stops; only a text that was read and is not empty goes to m_showLog.
void CAutofillDialog::OnViewLog()
{
    const QString path = m_pPath->text();
    const QFileInfo info(path);
    // A missing file gets the same message as an empty one. Size 0 counts only for a regular file,
    // so a directory is not called empty here.
    if (!info.exists() || (info.isFile() && info.size() == 0)) {
        CReporter::Current().MessageBox(QStringLiteral("The log file is empty."), MB_ICONINFORMATION);
        return;
    }
    // Tested before the file is opened, so an oversized log is refused without being loaded. The
    // limit itself passes: by default 67108864 bytes are accepted and 67108865 are not.
    if (info.size() > m_nMaxLogBytes) {
        CReporter::Current().MessageBox(QStringLiteral("The log file is too large."), MB_ICONERROR);
        return;
    }
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        // The code is derived from the file's state, not from errno: a directory gives EISDIR, a
        // file without read permission EACCES, and any other failed open EIO.
        const int error = info.isDir() ? EISDIR : (info.isReadable() ? EIO : EACCES);
        CReporter::Current().MessageBox(path + QStringLiteral("\r\n") + GetSystemErrorText(error), MB_ICONERROR);
        return;
    }
    // The logger writes one byte per character.
    const QString text = QString::fromLatin1(file.read(m_nMaxLogBytes));
    // The file may have shrunk since its size was taken, or the read may have failed; both leave
    // no text.
    if (text.isEmpty()) {
        CReporter::Current().MessageBox(QStringLiteral("The log file is empty."), MB_ICONINFORMATION);
        return;
    }
    // Calling an empty std::function would throw, so without a handler nothing is shown.
    if (m_showLog)
        m_showLog(text);
}

void CAutofillDialog::accept()
{
    m_strPath = m_pPath->text();
    m_bEnabled = m_pEnable->isChecked();
    QDialog::accept();
}

// ---- Diagnostic start-up dialog ----

CDebugSplashDialog::CDebugSplashDialog(const QString& versionTitle, const QString& information,
                                       const QString& debugger, bool debuggerAttached, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Quorvel Startup"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("%1 is starting up").arg(versionTitle), this);
    title->setObjectName(QString::number(IDC_TITLE));
    title->setTextFormat(Qt::PlainText);
    layout->addWidget(title);
    auto* info = new QPlainTextEdit(this);
    info->setObjectName(QString::number(IDC_INFO));
    info->setReadOnly(true);
    info->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The replacement works in place, hence a copy of the const argument.
    QString shown = information;
    info->setPlainText(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    info->setMinimumSize(520, 260);
    layout->addWidget(info, 1);
    m_pDontShow = new QCheckBox(QStringLiteral("Do not show this message again"), this);
    m_pDontShow->setObjectName(QString::number(IDC_DONT_SHOW));
    layout->addWidget(m_pDontShow);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* abort = AddButton(*buttons, QStringLiteral("&Abort"), 1, QDialogButtonBox::DestructiveRole);
    m_pContinue = AddButton(*buttons, QStringLiteral("&Continue"), 2, QDialogButtonBox::RejectRole);
    m_pDebug = AddButton(*buttons, QStringLiteral("&Debug"), IDC_DEBUG, QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    // The box's accepted and rejected signals are not connected here, so these handlers alone
    // decide the result, whatever role a button has.
    connect(abort, &QPushButton::clicked, this, [this] { done(RESULT_ABORT); });
    connect(m_pContinue, &QPushButton::clicked, this, [this] { done(RESULT_CONTINUE); });
    connect(m_pDebug, &QPushButton::clicked, this, [this] { done(RESULT_DEBUG); });
    // Without a debugger to start, or with one attached already, Continue is
    // the way on.
    const bool canDebug = !debugger.isEmpty() && !debuggerAttached;
    m_pDebug->setEnabled(canDebug);
    (canDebug ? m_pDebug : m_pContinue)->setDefault(true);
    // Changing a window flag hides a window that is already visible, so this belongs before the
    // dialog is shown.
    setWindowFlag(Qt::WindowStaysOnTopHint);
}

bool CDebugSplashDialog::DontShowAgain() const
{
    return m_pDontShow->isChecked();
}

// Static, so the text can be built before the dialog exists; the constructor then turns the CR LF
// line ends into LF.
QString CDebugSplashDialog::BuildInformation(const QStringList& arguments, int showCommand)
{
    QString text = arguments.join(QLatin1Char(' ')) + QStringLiteral("\r\n");
    QString user;
    // A user id without an entry in the user database gives null, and the name stays empty.
    if (const passwd* entry = ::getpwuid(::geteuid()))
        user = QString::fromLocal8Bit(entry->pw_name);
    text += QStringLiteral("User=%1 ").arg(user);
    // Administrator means effective user id 0: a run as root shows 1, an ordinary user's run 0.
    text += QStringLiteral("IsUserAnAdmin=%1\r\n").arg(::geteuid() == 0 ? 1 : 0);
    text += QStringLiteral("m_nCmdShow=%1\r\n").arg(showCommand);
    text += QStringLiteral("\r\nEnvironment strings:\r\n");
    for (const QString& entry : QProcessEnvironment::systemEnvironment().toStringList())
        text += entry + QStringLiteral("\r\n");
    return text;
}

// ---- Uninstall ----

CUninstallDialog::CUninstallDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Uninstall"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("Click \"Uninstall\" to remove Quorvel from your computer"), this);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(this);
    // With the accept role, the box would make this button the default on showing if the dialog
    // had none; setDefault on Cancel prevents that.
    QPushButton* uninstall = AddButton(*buttons, QStringLiteral("Uninstall"), IDC_UNINSTALL, QDialogButtonBox::AcceptRole);
    QPushButton* cancel = AddButton(*buttons, QStringLiteral("Cancel"), 2, QDialogButtonBox::RejectRole);
    QPushButton* help = AddButton(*buttons, QStringLiteral("Help"), IDC_HELP, QDialogButtonBox::HelpRole);
    layout->addWidget(buttons);
    connect(uninstall, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { Kit::ShowHelp(0x20000 + IDD); });
    // Removing the program is never the default.
    cancel->setDefault(true);
    // Space presses the focused button, so that key cancels too.
    cancel->setFocus();
}
