// Layout files: a PBN header saved on its own and read into any document,
// the default layout QVSettings.pbn that every new or reset document reads,
// the list of layout files used last, and the save-file dialog of the
// exports.

#include "document/LayoutFiles.h"

#include "document/PBNReader.h"
#include "document/QuorvelDoc.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Profile.h"
#include "platform/Reporter.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

#include <cerrno>
#include <new>

namespace {

// The section holds two separate paths: the file last loaded, where the Load dialog starts, and
// the file last chosen in Save As, used there only while the document has no layout path.
const QString kBoardLayout = QStringLiteral("Board Layout");
const QString kLayoutLoadPath = QStringLiteral("LayoutLoadPath");
const QString kLayoutSavePath = QStringLiteral("LayoutSavePath");

// The longest error text a layout read hands back.
constexpr int kMaxErrorLength = 512;

// Stands in wherever an error carries no text of its own, so that a message box is never empty.
QString NoErrorMessage()
{
    return LoadDocString(IDS_NO_ERROR_MESSAGE);
}

// The message of a failed open, from errno when it says anything.
QString OpenErrorText(int err, const QString& path)
{
    // Callers set errno to 0 before the open; a 0 here therefore means the open failed without a
    // system reason, and the general message is used.
    QString text = err != 0 ? CFileException::FromErrno(err, path).GetErrorMessage() : QString();
    return text.isEmpty() ? NoErrorMessage() : text;
}

void ShowError(const QString& text)
{
    CReporter::Current().MessageBox(text.isEmpty() ? NoErrorMessage() : text, MB_OK | MB_ICONERROR);
}

// Two paths name the same file.
bool IsSameFile(const QString& a, const QString& b)
{
    // An empty path names no file, not even the same one as another empty path. SaveLayoutFile
    // relies on this when the document has no layout path.
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QFileInfo first(a);
    const QFileInfo second(b);
    // Comparing the absolute paths needs no file on disk, so it also matches an entry whose file
    // has since been deleted.
    if (first.absoluteFilePath() == second.absoluteFilePath())
        return true;
    // The canonical path resolves symbolic links, but is empty for a file that does not exist;
    // without the emptiness test two different missing files would count as the same.
    const QString canonical = first.canonicalFilePath();
    return !canonical.isEmpty() && canonical == second.canonicalFilePath();
}

// Keeps the document's DF_LAYOUT_HAD_BOARDS flag as it was for this scope:
// reads of other files than the one at m_strLayoutPath must not change what
// the flag says about that file.
class CKeepLayoutBoardsFlag
{
public:
    explicit CKeepLayoutBoardsFlag(CQuorvelDoc& doc)
        : m_doc(doc), m_bSet((doc.m_dwDocFlags & DF_LAYOUT_HAD_BOARDS) != 0)
    {
    }
    ~CKeepLayoutBoardsFlag()
    {
        // Restored in both directions, because ReadLayoutFile may set the flag as well as clear
        // it.
        if (m_bSet)
            m_doc.m_dwDocFlags |= DF_LAYOUT_HAD_BOARDS;
        else
            m_doc.m_dwDocFlags &= ~std::uint32_t(DF_LAYOUT_HAD_BOARDS);
    }
    CKeepLayoutBoardsFlag(const CKeepLayoutBoardsFlag&) = delete;
    CKeepLayoutBoardsFlag& operator=(const CKeepLayoutBoardsFlag&) = delete;

private:
    CQuorvelDoc& m_doc;
    bool m_bSet;
};

} // namespace

// ---- Recent file list ----------------------------------------------------------

CRecentFileList::CRecentFileList(const QString& section, const QString& entryFormat, int size,
                                 int maxDisplayLength)
    : m_strSection(section), m_strEntryFormat(entryFormat), m_nSize(size > 0 ? size : 1),
      m_nMaxDisplayLength(maxDisplayLength)
{
}

// Any index outside the list gives an empty string; OnRecentLayout depends on that, as it asks
// before it checks its command id.
QString CRecentFileList::GetEntry(int i) const
{
    return i >= 0 && i < GetCount() ? m_paths[i] : QString();
}

// Puts the path first and drops every older entry for the same file, so a file appears once:
// adding C to A, B, C gives C, A, B. The oldest entries beyond m_nSize fall off the end. Only the
// list in memory changes until WriteList is called.
void CRecentFileList::Add(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Runs from the end because removeAt moves the later entries down; those have been checked
    // already, so none is skipped.
    for (int i = GetCount() - 1; i >= 0; --i) {
        if (IsSameFile(m_paths[i], absolute))
            m_paths.removeAt(i);
    }
    m_paths.prepend(absolute);
    while (GetCount() > m_nSize)
        m_paths.removeLast();
}

void CRecentFileList::Remove(int i)
{
    if (i >= 0 && i < GetCount())
        m_paths.removeAt(i);
}

// Value names count from 1 while indexes count from 0. Empty values are passed over, so gaps close
// up: with only File1 and File3 stored, they become entries 0 and 1, and the next WriteList stores
// them as File1 and File2.
void CRecentFileList::ReadList()
{
    m_paths.clear();
    for (int i = 0; i < m_nSize; ++i) {
        const QString path = CProfile::GetString(m_strSection, FormatString(m_strEntryFormat, i + 1));
        if (!path.isEmpty())
            m_paths.append(path);
    }
}

void CRecentFileList::WriteList() const
{
    // Covers all m_nSize names, not just the entries in use: a value left over from a longer list
    // would come back at the next ReadList.
    for (int i = 0; i < m_nSize; ++i) {
        const QString name = FormatString(m_strEntryFormat, i + 1);
        if (i < GetCount())
            CProfile::WriteString(m_strSection, name, m_paths[i]);
        else
            CProfile::DeleteValue(m_strSection, name);
    }
}

// The path is abbreviated before each '&' is doubled, so the doubled characters do not use up the
// display length. Entry 0 is shown with the number 1, which is also its mnemonic.
QString CRecentFileList::GetMenuText(int i) const
{
    if (i < 0 || i >= GetCount())
        return QString();
    QString name = AbbreviatePath(m_paths[i], m_nMaxDisplayLength);
    // A '&' in a file name is shown, not taken as a mnemonic.
    name.replace(QLatin1Char('&'), QLatin1String("&&"));
    return FormatString("&%d ", i + 1) + name;
}

// Tries ever shorter forms: the whole path, first folder with the file name, dots with the file
// name, the bare file name. With a maximum of 30, "/home/user/bridge/layouts/club.pbn" (34
// characters) becomes "/home/.../club.pbn" (18). The file name itself is never cut, so the result
// can still exceed the maximum; a maximum of 0 or less turns shortening off.
QString AbbreviatePath(const QString& path, int maxLength)
{
    if (maxLength <= 0 || path.size() <= maxLength)
        return path;
    const QString fileName = QFileInfo(path).fileName();
    // The first folder of the path ("/home") stays as the anchor.
    const qsizetype firstSlash = path.indexOf(QLatin1Char('/'), 1);
    // The search started at index 1 to pass over the root slash. A file directly under the root,
    // or a bare name, has no such folder and goes on to the next form.
    if (firstSlash > 0) {
        const QString shortened = path.first(firstSlash) + QLatin1String("/.../") + fileName;
        if (shortened.size() <= maxLength)
            return shortened;
    }
    const QString dots = QLatin1String(".../") + fileName;
    return dots.size() <= maxLength ? dots : fileName;
}

// ---- Layout files ----------------------------------------------------------------

bool CQuorvelDoc::ReadLayoutFile(QFile& file, QString* error)
{
    QString message;
    // CException and a lack of memory end here as a false result with a message, so callers need
    // no handlers of their own for them.
    try {
        QString text;
        ReadFileText(file, text);
        // A byte order mark left in the text would become part of the first header line.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        // Starts as 1 so that, unless ReadPbn says otherwise, the file counts as one with boards
        // and saving over it warns.
        int boardsFollow = 1;
        ReadPbn(text, nullptr, PBN_READ_LAYOUT, &boardsFollow);
        if (boardsFollow)
            m_dwDocFlags |= DF_LAYOUT_HAD_BOARDS;
        else
            m_dwDocFlags &= ~std::uint32_t(DF_LAYOUT_HAD_BOARDS);
        return true;
    } catch (const CException& e) {
        message = e.GetErrorMessage();
    } catch (const std::bad_alloc&) {
        message = QStringLiteral("Out of memory.");
    }
    // A file that could not be read may hold anything: saving over it must warn.
    m_dwDocFlags |= DF_LAYOUT_HAD_BOARDS;
    if (error)
        *error = message.left(kMaxErrorLength);
    return false;
}

// Builds the whole header in memory and then copies it to the device. Nothing is caught here:
// SaveLayoutFile handles the exceptions and abandons its temporary file.
void CQuorvelDoc::WriteLayoutFile(QFileDevice& file)
{
    CTextStore store;
    store.SetCodePage(65001);
    store.OpenMemory();
    WriteHeader(store, true, nullptr, 65001);
    store.Close();
    store.CopyToFile(file);
}

// Created and filled from the profile at first use. Whoever changes the list must call WriteList
// to store it.
CRecentFileList& CQuorvelDoc::GetRecentLayouts()
{
    if (!m_pRecentLayouts) {
        m_pRecentLayouts =
            std::make_unique<CRecentFileList>(QStringLiteral("Recent Layout List"), QStringLiteral("File%d"), 15, 30);
        m_pRecentLayouts->ReadList();
    }
    return *m_pRecentLayouts;
}

// An empty path asks the user; cancelling returns before anything in the document has changed. The
// result tells whether the file was read, but after a failed read the header has already been set
// to its defaults.
bool CQuorvelDoc::LoadLayoutFile(const QString& pathGiven)
{
    QString path = pathGiven;
    if (path.isEmpty()) {
        CFileDialogRequest request;
        request.m_bOpen = true;
        request.m_strTitle = QStringLiteral("Load Layout...");
        request.m_strFilter = QStringLiteral("PBN Files (*.pbn)|*.pbn|All Files (*.*)|*.*||");
        request.m_strInitialPath = CProfile::GetString(kBoardLayout, kLayoutLoadPath);
        request.m_nOptions = CFileDialogRequest::FD_HIDE_READ_ONLY | CFileDialogRequest::FD_PATH_MUST_EXIST
            | CFileDialogRequest::FD_FILE_MUST_EXIST | CFileDialogRequest::FD_RESIZABLE
            | CFileDialogRequest::FD_NOT_RECENT;
        const CFileDialogResult result = DialogHost().RunFileDialog(request);
        if (!result.m_bOk || result.m_strPath.isEmpty())
            return false;
        path = result.m_strPath;
    }

    QFile file(path);
    errno = 0;
    // A folder is refused without trying to open it, so errno says nothing about it and EISDIR is
    // supplied instead.
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly)) {
        const int err = QFileInfo(path).isDir() ? EISDIR : errno;
        ShowError(OpenErrorText(err, path));
        return false;
    }

    // Taken once the file is open and before the defaults replace the header: a file that cannot
    // be opened adds no undo step, while a failed read can still be undone.
    CTextStore snapshot;
    MakeSnapshot(snapshot, QStringLiteral("Load Layout"), SNAP_HEADER, m_nCurGame);
    PushUndo(snapshot);

    // What the file does not set takes its default, not the old value.
    const std::uint32_t boardsFlag = m_dwDocFlags & DF_LAYOUT_HAD_BOARDS;
    LoadLayoutDefaults(true, false);
    QString error;
    const bool read = ReadLayoutFile(file, &error);
    if (read) {
        m_strLayoutPath = path;
        // Loads during startup leave the profile and the recent list alone. The base host always
        // answers false, so batch runs do not touch them either.
        if (AppServices().IsStartupFinished()) {
            CProfile::WriteString(kBoardLayout, kLayoutLoadPath, path);
            CRecentFileList& recent = GetRecentLayouts();
            recent.Add(path);
            recent.WriteList();
        }
    } else {
        // The flag speaks of the file at m_strLayoutPath, which stays.
        m_dwDocFlags = (m_dwDocFlags & ~std::uint32_t(DF_LAYOUT_HAD_BOARDS)) | boardsFlag;
        ShowError(error);
    }
    // Needed after a failed read too, since the defaults have already changed the header and the
    // views must follow.
    SetDefaultMargins();
    return read;
}

// Reads over the values already in place, so callers wanting a clean start load the defaults
// first. Without report every failure is silent.
void CQuorvelDoc::ReadDefaultLayoutFile(bool report)
{
    const QString path = AppServices().GetSettingsFilePath();
    if (path.isEmpty())
        return;
    QFile file(path);
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        // Copied at once, because the file check that follows may change errno.
        const int err = errno;
        // A missing settings file is a normal state and is not reported; only a file that exists
        // but cannot be opened is.
        if (report && err != ENOENT && QFileInfo::exists(path))
            ShowError(OpenErrorText(err, path));
        return;
    }
    CKeepLayoutBoardsFlag keep(*this);
    QString error;
    if (!ReadLayoutFile(file, &error) && report)
        ShowError(error);
}

// An empty path asks the user and makes the chosen file the document's layout file. A path passed
// in leaves m_strLayoutPath as it is, which lets SaveLayoutAsDefault write the settings file
// without tying the document to it.
bool CQuorvelDoc::SaveLayoutFile(const QString& pathGiven)
{
    FrameHost().ShowFrameMessage(QString(), 1);
    QString path = pathGiven;
    const bool fromDialog = path.isEmpty();
    if (fromDialog) {
        CFileDialogRequest request;
        request.m_bOpen = false;
        request.m_strTitle = QStringLiteral("Save Layout As");
        request.m_strDefaultExtension = QStringLiteral("pbn");
        request.m_strFilter = QStringLiteral("PBN Files (*.pbn)|*.pbn||");
        request.m_strInitialPath =
            !m_strLayoutPath.isEmpty() ? m_strLayoutPath : CProfile::GetString(kBoardLayout, kLayoutSavePath);
        request.m_nOptions = CFileDialogRequest::FD_HIDE_READ_ONLY | CFileDialogRequest::FD_OVERWRITE_PROMPT
            | CFileDialogRequest::FD_PATH_MUST_EXIST | CFileDialogRequest::FD_RESIZABLE
            | CFileDialogRequest::FD_NOT_RECENT;
        const CFileDialogResult result = DialogHost().RunFileDialog(request);
        if (!result.m_bOk || result.m_strPath.isEmpty())
            return false;
        path = result.m_strPath;
        // Stored before the write, so the next dialog can start from this choice even if the save
        // fails.
        CProfile::WriteString(kBoardLayout, kLayoutSavePath, path);
    }

    // Written beside the target and put in its place only when complete: a
    // failed save leaves the old file as it was.
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        ShowError(OpenErrorText(errno, path));
        return false;
    }
    try {
        WriteLayoutFile(file);
        // Cleared again because writing may have set errno; a commit that fails without a reason
        // is then reported as EIO.
        errno = 0;
        if (!file.commit())
            throw CFileException::FromErrno(errno != 0 ? errno : EIO, path);
    } catch (const CException& e) {
        // Discards the temporary file; the target keeps its old content.
        file.cancelWriting();
        ShowError(e.GetErrorMessage());
        return false;
    } catch (const std::bad_alloc&) {
        file.cancelWriting();
        ShowError(QStringLiteral("Out of memory."));
        return false;
    }

    // m_strLayoutPath is set before the comparison below, so a newly chosen file also gets its
    // boards flag cleared.
    if (fromDialog) {
        // The chosen file is the layout file from now on.
        m_strLayoutPath = path;
        CRecentFileList& recent = GetRecentLayouts();
        recent.Add(path);
        recent.WriteList();
    }
    // The layout file now holds no boards. Another file (the default layout)
    // says nothing about it.
    if (IsSameFile(path, m_strLayoutPath))
        m_dwDocFlags &= ~std::uint32_t(DF_LAYOUT_HAD_BOARDS);
    FrameHost().ShowFrameMessage(QStringLiteral("Layout Saved"), 1);
    return true;
}

// The common last step of the layout loads: it must run after the margins have their final values,
// because it copies them as the defaults. Layouts are invalidated before the views update, so that
// no view draws from an old one.
void CQuorvelDoc::SetDefaultMargins()
{
    m_rcDefaultMargins = m_rcMargins;
    SetModifiedFlag();
    InvalidateAllLayouts();
    ViewHost().UpdateAllViews(*this, 0);
}

void CQuorvelDoc::OnLoadLayout()
{
    LoadLayoutFile(QString());
}

void CQuorvelDoc::OnLoadDefaultLayout()
{
    CTextStore snapshot;
    MakeSnapshot(snapshot, QStringLiteral("Load Default Layout"), SNAP_HEADER, m_nCurGame);
    PushUndo(snapshot);
    LoadLayoutDefaults(true, false);
    // With no layout path, the next Save Layout asks for a file instead of overwriting the one
    // loaded earlier.
    m_strLayoutPath.clear();
    ReadDefaultLayoutFile(true);
    SetDefaultMargins();
}

// Unlike OnLoadDefaultLayout, passes false to LoadLayoutDefaults and does not call
// ReadDefaultLayoutFile afterwards.
void CQuorvelDoc::OnLoadFactoryDefaultLayout()
{
    CTextStore snapshot;
    MakeSnapshot(snapshot, QStringLiteral("Load Factory Default Layout"), SNAP_HEADER, m_nCurGame);
    PushUndo(snapshot);
    LoadLayoutDefaults(false, false);
    m_strLayoutPath.clear();
    SetDefaultMargins();
}

void CQuorvelDoc::OnSaveLayout()
{
    // Without a layout path no warning is needed: SaveLayoutFile opens its dialog, which has its
    // own overwrite prompt.
    if (!m_strLayoutPath.isEmpty() && (m_dwDocFlags & DF_LAYOUT_HAD_BOARDS)) {
        const QString text = FormatString("The loaded layout file, %s, contains one or more boards.\r\n\r\n"
                                          "If the layout is re-saved to this file, those boards will be lost.\r\n",
                                          m_strLayoutPath);
        // Its help is the topic of this command.
        constexpr int kSaveLayoutWarningHelpId = -98014;
        if (CReporter::Current().HelpMessageBox(text, MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2 | MB_HELP,
                                                kSaveLayoutWarningHelpId)
            != IDOK)
            return;
    }
    SaveLayoutFile(m_strLayoutPath);
}

void CQuorvelDoc::OnSaveLayoutAs()
{
    SaveLayoutFile(QString());
}

void CQuorvelDoc::SaveLayoutAsDefault()
{
    const QString path = AppServices().GetSettingsFilePath();
    // Reset after the path was fetched, so an empty path is reported without an unrelated system
    // error.
    errno = 0;
    if (path.isEmpty() || !QDir().mkpath(QFileInfo(path).absolutePath())) {
        const int err = errno;
        ShowError(QStringLiteral("Cannot create settings file:\r\n") + (err != 0 ? GetSystemErrorText(err) : QString()));
        return;
    }
    // The profile values below are deleted only after a successful save; otherwise the settings
    // would be lost with nothing to replace them.
    if (!SaveLayoutFile(path))
        return;
    // Older versions kept layout defaults in the profile; the file replaces them.
    const QString settings = QStringLiteral("Settings");
    for (const char* name : {"GutterLines", "Margins", "EventSpacing", "Font:Event", "Font:Diagram",
                             "Font:Commenatry", "SuitImages", "HtmlFlags", "HtmlBPPath"})
        CProfile::DeleteValue(settings, QString::fromLatin1(name));
    // CHtmlOptions::Load reads these same per-suit values, 0 to 3; once they are gone it falls
    // back to its default mode and image sources.
    for (int i = 0; i < 4; ++i) {
        CProfile::DeleteValue(settings, FormatString("SuitRender%d", i));
        CProfile::DeleteValue(settings, FormatString("SuitImgSrc%d", i));
    }
    const QString scoreTable = QStringLiteral("ScoreTable");
    for (const char* name : {"ShadeBack", "ShadeText", "FixedPitch", "Border", "Shade"})
        CProfile::DeleteValue(scoreTable, QString::fromLatin1(name));
}

void CQuorvelDoc::OnRecentLayout(int id)
{
    // Held as a copy, because LoadLayoutFile reorders the recent list while it still uses the
    // path.
    const QString path = GetRecentLayouts().GetEntry(id - ID_RECENT_LAYOUT_FIRST);
    if (id < ID_RECENT_LAYOUT_FIRST || id > ID_RECENT_LAYOUT_LAST || path.isEmpty())
        return;
    LoadLayoutFile(path);
}

void CQuorvelDoc::OnUpdateRecentLayout(CCmdUI& cmdUI)
{
    const CRecentFileList& recent = GetRecentLayouts();
    const int index = cmdUI.m_nID - ID_RECENT_LAYOUT_FIRST;
    // Indexes from the list's capacity upwards are only disabled; the capacity, not the number of
    // entries, bounds the menu range.
    if (index < 0 || index >= recent.GetSize()) {
        cmdUI.Enable(false);
        return;
    }
    // The first item stands as the disabled placeholder while the list is empty.
    if (index < recent.GetCount()) {
        cmdUI.SetText(recent.GetMenuText(index));
        cmdUI.Enable(true);
    } else {
        cmdUI.Enable(false);
    }
}

// On success path holds the chosen file; on cancel or error it is cleared, so an earlier value
// does not survive the call.
bool CQuorvelDoc::PromptForFile(QString& path, const QString& title, const QString& extension,
                                const QString& description)
{
    // The document's title with the format's extension.
    QString name = m_strPathName.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(m_strPathName).fileName();
    // Only the last extension goes: "club.night.pbn" exported as "html" suggests
    // "club.night.html". A dot in first place is part of the name and stays.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    name += QLatin1Char('.') + extension;

    // The last path is kept per extension, for example under "Pathhtml", so each format returns to
    // its own folder.
    const QString formatValue = QStringLiteral("Path") + extension;
    bool documentFolder = CProfile::GetInt(QStringLiteral("Settings"), QStringLiteral("InitDocFolder"), 0) != 0;
    // Shift reverses the stored folder choice for this one call.
    if (AppServices().IsShiftKeyDown())
        documentFolder = !documentFolder;
    QString folder;
    if (documentFolder) {
        if (!m_strPathName.isEmpty())
            folder = QFileInfo(m_strPathName).absolutePath();
    } else {
        const QString last = CProfile::GetString(QStringLiteral("Format"), formatValue);
        if (!last.isEmpty())
            folder = QFileInfo(last).absolutePath();
    }

    CFileDialogRequest request;
    request.m_bOpen = false;
    request.m_strTitle = title;
    request.m_strDefaultExtension = extension;
    request.m_strFilter = FormatString("%s (*.%s)|*.%s|", description, extension, extension)
        + QStringLiteral("All Files (*.*)|*.*||");
    // With no folder known, because the document is unsaved or the format was never exported, the
    // dialog gets the bare name.
    request.m_strInitialPath = folder.isEmpty() ? name : QDir(folder).filePath(name);
    request.m_nOptions =
        CFileDialogRequest::FD_HIDE_READ_ONLY | CFileDialogRequest::FD_OVERWRITE_PROMPT | CFileDialogRequest::FD_RESIZABLE;
    const CFileDialogResult result = DialogHost().RunFileDialog(request);
    if (result.m_bOk && !result.m_strPath.isEmpty()) {
        path = result.m_strPath;
        CProfile::WriteString(QStringLiteral("Format"), formatValue, path);
        return true;
    }
    // An error code of 0 means the user cancelled, which needs no message.
    if (result.m_nError != 0)
        ShowError(FormatString("Common dialog error 0x%08X", result.m_nError));
    path.clear();
    return false;
}

// ---- The base host: no user interface ----------------------------------------------

bool CAppServices::IsStartupFinished()
{
    return false;
}

// With this answer InsertBoards inserts dropped files instead of opening them, and PromptForFile
// follows the stored folder setting.
bool CAppServices::IsShiftKeyDown()
{
    return false;
}

bool CAppServices::OpenDocumentFile(const QString&)
{
    return false;
}

QDateTime CAppServices::GetCurrentDateTime()
{
    return QDateTime::currentDateTime();
}

CFileDialogResult CDialogHost::RunFileDialog(const CFileDialogRequest& /*request*/)
{
    return CFileDialogResult();
}

// Leaves the text untouched and reports that nothing was entered.
bool CDialogHost::EnterText(const QString& /*prompt*/, QString& /*text*/)
{
    return false;
}
