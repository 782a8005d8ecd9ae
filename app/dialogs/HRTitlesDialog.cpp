/*
 * Edits a hand record's titles and copies a chosen logo image into the logo folder. WriteControls
 * and ReadControls move the title fields between the controls and m_titles, and a handler that
 * works on those values reads the controls first. Page texts, centring, the statistics option and
 * the logo go to the document from their own handlers, outside m_titles. A logo path given to
 * OnChosen goes through OnAfterUpdate into CopyLogoIntoFolder, and the document gets the bare name
 * only after that has succeeded.
 */
#include "app/dialogs/HRTitlesDialog.h"

#include "app/dialogs/DatePicker.h"
#include "widgets/DialogControls.h"
#include "app/dialogs/EnterDialog.h"
#include "document/QuorvelDoc.h"
#include "document/ViewHost.h"
#include "platform/Profile.h"
#include "platform/Reporter.h"
#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"
#include "widgets/QVEdit.h"
#include "widgets/SizeBox.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

const QString kTitlesSection = QStringLiteral("HandRecordTitles");

bool CopyFileThroughTemporary(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    char buffer[64 * 1024];
    for (;;) {
        // Copies in blocks of 65536 bytes: a file of 150000 gives reads of 65536, 65536 and 18928,
        // then 0 for the end. A negative count is a read error and must be told from the end, or a
        // cut-off copy would be committed.
        const qint64 read = in.read(buffer, sizeof buffer);
        if (read < 0) {
            out.cancelWriting();
            return false;
        }
        if (read == 0)
            break;
        if (out.write(buffer, read) != read) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

} // namespace

bool CopyLogoIntoFolder(const QString& source, const QString& folder, QString& name)
{
    const QFileInfo info(source);
    const QString fileName = info.fileName();
    // The same folder by its canonical path; a name that differs only in
    // case is another folder here.
    const QString sourceFolder = info.canonicalPath();
    // canonicalPath is empty for a file that does not exist, and so is the folder's path before
    // the folder is made. Without the first test the two empty strings would match and a missing
    // file would count as already in place.
    if (!sourceFolder.isEmpty() && sourceFolder == QFileInfo(folder).canonicalFilePath()) {
        name = fileName;
        return true;
    }
    const QString target = QDir(folder).filePath(fileName);
    // The order matters: an empty file name, as a source ending in a slash has, fails before the
    // folder is made, and the folder must exist before the copy can open its temporary file in it.
    // On failure name is left alone.
    if (fileName.isEmpty() || !QDir().mkpath(folder) || !CopyFileThroughTemporary(source, target)) {
        CReporter::Current().MessageBox(QStringLiteral("Copy %1 to %2 failed").arg(source, target), MB_OK | MB_ICONERROR);
        return false;
    }
    name = fileName;
    return true;
}

// ---- The logo field ----

CLogoEditBrowseCtrl::CLogoEditBrowseCtrl(CQuorvelDoc& doc, const QString& logoFolder, QWidget* parent)
    : CQVEditBrowseCtrl(parent), m_doc(doc), m_strFolder(logoFolder)
{
    SetBrowseTitle(QStringLiteral("Open Logo Image File"));
}

std::optional<QString> CLogoEditBrowseCtrl::OnBrowse()
{
    // The dialog starts at the logo shown, which lies in the logo folder.
    const QString text = GetText().trimmed();
    QString start = m_strFolder;
    // A bare name is looked for in the logo folder, so club.png with the folder /logos starts the
    // dialog at /logos/club.png. An absolute path is used as it is, and an empty field starts in
    // the folder.
    if (!text.isEmpty())
        start = QFileInfo(text).isAbsolute() ? text : QDir(m_strFolder).filePath(text);
    QFileDialog dialog(this, GetBrowseTitle(), start,
                       QStringLiteral("Supported Image Files (*.png *.bmp *.gif *.tif *.tiff *.jpg *.jpeg)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (RunModalDialog(dialog) != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.size() != 1 || !QFileInfo(files.front()).isFile())
        return std::nullopt;
    return files.front();
}

void CLogoEditBrowseCtrl::OnChosen(const QString& path)
{
    // After a copy the field shows a bare name while the browse gives a full path, so choosing the
    // present logo again still goes through; CopyLogoIntoFolder then finds it in place and copies
    // nothing.
    if (path != GetText())
        OnAfterUpdate(path);
    if (QWidget* window = this->window())
        window->update();
    Edit().setFocus();
}

void CLogoEditBrowseCtrl::OnAfterUpdate(const QString& path)
{
    QString name;
    if (!CopyLogoIntoFolder(path, m_strFolder, name)) {
        SetText(m_doc.m_strTitleLogo);
        return;
    }
    SetText(name);
    Edit().setModified(true);
    // Taken before SetLogoPath replaces it, as the comparison below needs the old name. A first
    // logo, with nothing before it, makes no view update here.
    const QString before = m_doc.m_strTitleLogo;
    m_doc.SetLogoPath(name);
    // One logo in place of another: the document has the views load it, and
    // the title box shows it.
    if (!before.isEmpty() && !name.isEmpty() && name != before)
        CViewHost::Current().UpdateAllViews(m_doc, 0x400000);
}

// ---- The dialog ----

CHRTitlesDialog::CHRTitlesDialog(CQuorvelDoc& doc, const CHandRecordTitles& titles, bool showStatistics,
                                 const QString& logoFolder, QWidget* parent)
    : QDialog(parent), m_titles(titles), m_bShowStatistics(showStatistics), m_doc(doc)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Hand Record Titles"));
    setWindowIcon(QApplication::windowIcon());
    auto named = [](auto* control, int id) {
        control->setObjectName(QString::number(id));
        return control;
    };

    m_pSite = named(new QLineEdit(this), IDC_SITE);
    m_pEvent = named(new CQVEdit(this), IDC_EVENT);
    // The event field takes its height from the site field, which must therefore exist by now.
    MakeSingleLine(*m_pEvent, m_pSite->sizeHint().height());
    m_pDate = named(new CDatePicker(this), IDC_DATE);
    m_pSetIdPrefix = named(new QLineEdit(this), IDC_SET_ID_PREFIX);
    m_pSetId = named(new QLineEdit(this), IDC_SET_ID);
    QPushButton* generate = MakeDialogButton(*this, IDC_GENERATE, QStringLiteral("&Generate"), {});
    m_pLogo = named(new CLogoEditBrowseCtrl(doc, logoFolder, this), IDC_LOGO);
    auto* clearLogo = named(new QToolButton(this), IDC_CLEAR_LOGO);
    clearLogo->setText(QStringLiteral("\u00D7"));
    clearLogo->setToolTip(QStringLiteral("No logo"));
    m_pStatistics = named(new QCheckBox(QStringLiteral("Show deal set statistics"), this), IDC_STATISTICS);

    auto* rows = new QFormLayout;
    rows->addRow(QStringLiteral("&Site:"), m_pSite);
    rows->addRow(QStringLiteral("&Event:"), m_pEvent);
    rows->addRow(QStringLiteral("Date:"), m_pDate);
    rows->addRow(QStringLiteral("Set ID &prefix:"), m_pSetIdPrefix);
    auto* setId = new QHBoxLayout;
    setId->addWidget(m_pSetId, 1);
    setId->addWidget(generate);
    auto* setIdLabel = new QLabel(QStringLiteral("Set &ID:"), this);
    setIdLabel->setBuddy(m_pSetId);
    rows->addRow(setIdLabel, setId);
    auto* logo = new QHBoxLayout;
    logo->addWidget(m_pLogo, 1);
    logo->addWidget(clearLogo);
    auto* logoLabel = new QLabel(QStringLiteral("Logo image:"), this);
    logoLabel->setBuddy(&m_pLogo->Edit());
    rows->addRow(logoLabel, logo);
    rows->addRow(m_pStatistics);

    auto* texts = named(new QGroupBox(QStringLiteral("Text messages"), this), IDC_TEXT_MESSAGES);
    auto* textRows = new QGridLayout(texts);
    QPushButton* titleBox = MakeDialogButton(*this, IDC_TITLE_BOX, QStringLiteral("Title box"), {});
    QPushButton* lastPage = MakeDialogButton(*this, IDC_LAST_PAGE, QStringLiteral("Last page"), {});
    m_pTitleBoxCenter = named(new QCheckBox(QStringLiteral("Center"), texts), IDC_TITLE_BOX_CENTER);
    m_pLastPageCenter = named(new QCheckBox(QStringLiteral("Center"), texts), IDC_LAST_PAGE_CENTER);
    textRows->addWidget(titleBox, 0, 0);
    textRows->addWidget(m_pTitleBoxCenter, 0, 1);
    textRows->addWidget(lastPage, 1, 0);
    textRows->addWidget(m_pLastPageCenter, 1, 1);

    const CDialogButtonRow buttons = MakeDialogButtonRow(*this, QStringLiteral("OK"), ID_HELP);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(rows);
    layout->addWidget(texts);
    layout->addStretch(1);
    layout->addLayout(buttons.row);
    setTabOrder(m_pSetId, generate);

    // The check boxes are connected by clicked, which setChecked does not emit, so filling the
    // controls below changes nothing in the document.
    connect(generate, &QPushButton::clicked, this, [this] { OnGenerate(); });
    connect(clearLogo, &QToolButton::clicked, this, [this] { OnClearLogo(); });
    connect(m_pStatistics, &QCheckBox::clicked, this, [this] { OnStatistics(); });
    connect(titleBox, &QPushButton::clicked, this, [this] { OnPageText(PAGE_TEXT_TITLE_BOX); });
    connect(lastPage, &QPushButton::clicked, this, [this] { OnPageText(PAGE_TEXT_LAST_PAGE); });
    connect(m_pTitleBoxCenter, &QCheckBox::clicked, this, [this] { OnCenter(PAGE_TEXT_TITLE_BOX); });
    connect(m_pLastPageCenter, &QCheckBox::clicked, this, [this] { OnCenter(PAGE_TEXT_LAST_PAGE); });
    connect(buttons.first, &QPushButton::clicked, this, &CHRTitlesDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(buttons.help, &QPushButton::clicked, this, [] { Kit::ShowHelp(0x20000 + IDD); });

    WriteControls();
    // WriteControls covers only m_titles and the statistics box; the centring and the logo come
    // from the document itself.
    m_pTitleBoxCenter->setChecked(doc.m_bTitleBoxCenter != 0);
    m_pLastPageCenter->setChecked(doc.m_bLastPageCenter != 0);
    m_pLogo->SetText(doc.m_strTitleLogo);
    new CSizeBox(*this, {}, QStringLiteral("HandRecordTitles"), false);
    m_pEvent->setFocus();
    m_pEvent->selectAll();
}

CHRTitlesDialog::~CHRTitlesDialog() = default;

void CHRTitlesDialog::WriteControls()
{
    m_pSite->setText(m_titles.m_strSite);
    m_pEvent->setPlainText(m_titles.m_strEvent);
    m_pDate->SetTime(m_titles.m_tDate);
    m_pSetIdPrefix->setText(m_titles.m_strSetIdPrefix);
    m_pSetId->setText(m_titles.m_strSetId);
    // A long site name shows from its start, not scrolled to its end.
    for (QLineEdit* edit : {m_pSite, m_pSetIdPrefix, m_pSetId})
        edit->setCursorPosition(0);
    m_pStatistics->setChecked(m_bShowStatistics);
}

void CHRTitlesDialog::ReadControls()
{
    m_titles.m_strSite = m_pSite->text();
    m_titles.m_strEvent = m_pEvent->toPlainText();
    m_titles.m_tDate = m_pDate->GetTime();
    m_titles.m_strSetIdPrefix = m_pSetIdPrefix->text();
    m_titles.m_strSetId = m_pSetId->text();
    m_bShowStatistics = m_pStatistics->isChecked();
}

void CHRTitlesDialog::OnGenerate()
{
    // Takes in what was typed first: the new identifier is to use the prefix shown, and
    // WriteControls would otherwise put older values back over the other fields.
    ReadControls();
    m_doc.NextSetId(m_titles);
    WriteControls();
}

void CHRTitlesDialog::OnPageText(int which)
{
    const bool titleBox = which == PAGE_TEXT_TITLE_BOX;
    // The stored form is turned into lines for editing and back afterwards. The text is a local
    // copy, so Cancel in the Enter Text dialog leaves the document as it was. A value of which
    // other than PAGE_TEXT_TITLE_BOX counts as the last page.
    QString text = StoredToLines(titleBox ? m_doc.m_strTitleBoxText : m_doc.m_strLastPageText);
    if (!CEnterTextDialog::Run(titleBox ? QStringLiteral("Title Box") : QStringLiteral("Last Page"),
                               GetPageTextDirective(which, false), text, this))
        return;
    m_doc.SetPageText(which, LinesToStored(text));
}

void CHRTitlesDialog::OnCenter(int which)
{
    const bool titleBox = which == PAGE_TEXT_TITLE_BOX;
    (titleBox ? m_doc.m_bTitleBoxCenter : m_doc.m_bLastPageCenter) =
        (titleBox ? m_pTitleBoxCenter : m_pLastPageCenter)->isChecked() ? 1 : 0;
    CViewHost::Current().UpdateAllViews(m_doc, 0);
}

void CHRTitlesDialog::OnStatistics()
{
    ReadControls();
    // The option bit says the opposite of the box: a checked box clears QVO_NOHRSTATS, an
    // unchecked one sets it. The views are updated only when SetOptionBits returns true.
    if (m_doc.SetOptionBits(QVO_NOHRSTATS, !m_bShowStatistics))
        CViewHost::Current().UpdateAllViews(m_doc, 0);
}

void CHRTitlesDialog::OnClearLogo()
{
    // Does not go through OnAfterUpdate, where an empty path has no file name and would end in the
    // copy-failed message with the old logo back in the field.
    m_pLogo->SetText(QString());
    m_doc.SetLogoPath(QString());
}

void CHRTitlesDialog::accept()
{
    // The page texts used are remembered for the Enter Text dialog's Recent
    // Text.
    for (int which : {PAGE_TEXT_TITLE_BOX, PAGE_TEXT_LAST_PAGE}) {
        const QString& text = which == PAGE_TEXT_TITLE_BOX ? m_doc.m_strTitleBoxText : m_doc.m_strLastPageText;
        // An empty text is not written, so the one remembered earlier stays on offer. The texts
        // are stored as the document holds them, under the same name that OnPageText passes to the
        // Enter Text dialog; the two must agree.
        if (!text.isEmpty())
            CProfile::WriteString(kTitlesSection, GetPageTextDirective(which, false), text);
    }
    // Until here m_titles may lag behind the fields, so the caller should take the titles only
    // once the dialog is accepted.
    ReadControls();
    QDialog::accept();
}
