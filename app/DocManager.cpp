/*
 * Chooses file names for opening, merging and saving a document, and records the files used. Save
 * goes through DoFileSave, which either writes to the document's own path or has DoSave ask for a
 * name; DoSave in turn checks for changes made by other programs, writes the file, and only then
 * moves the document to its new path. Open and Merge run their own dialogs and share one
 * remembered folder and filter, while Save As remembers its folder apart. A path that is saved or
 * opened can go into the program's recent list and from there into the desktop's shared list, an
 * XML file that is rewritten whole with the other entries kept.
 */
#include "app/DocManager.h"

#include "app/QuorvelApp.h"
#include "document/QuorvelDoc.h"
#include "platform/FileAccess.h"
#include "platform/Format.h"
#include "platform/PathFunctions.h"
#include "platform/Profile.h"
#include "platform/Reporter.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

// Labels and patterns alternate between the bars, and a double bar ends the list. A label without
// its pattern would shift all the pairs after it.
const char16_t kSaveAsFilter[] = u"Portable Bridge Notation (*.pbn)|*.pbn||";
const char16_t kOpenFilter[] =
    u"All Supported Bridge Documents (*.pbn; *.lin; *.dup; *.dlm; *.bri)|*.pbn; *.lin; *.dup; *.dlm; *.bri|"
    u"Portable Bridge Notation Documents (*.pbn)|*.pbn|Bridge Base Online Documents (*.lin)|*.lin|"
    u"DOS Duplimate Documents (*.dup)|*.dup|Windows Duplimate Documents (*.dlm)|*.dlm|"
    u"BRI Format Documents (*.bri)|*.bri|All Documents (*.*)|*.*||";

namespace {

// The section of the remembered dialog paths and filter index. Open and Merge use the same keys in
// it, so each starts where the other left off.
const QString kSettings = QStringLiteral("Settings");
// Both the title shown for a document without a path and the value ProposeSaveName compares with,
// so the two must stay one constant.
const QString kUntitled = QStringLiteral("Untitled");

// The folder part of a remembered path; empty when none is remembered.
QString FolderOf(const QString& path)
{
    if (path.isEmpty())
        return QString();
    // Works on a copy because the path function cuts the string in place. A path it cannot cut
    // gives an empty folder, which callers treat as nothing remembered.
    QString folder = path;
    if (!PathRemoveFileSpecCS(folder))
        return QString();
    return folder;
}

} // namespace

// The title is the last part of the path, extension handling left to PathStripPathStr, or
// "Untitled" for a document that was never saved.
QString GetDocumentTitle(const CQuorvelDoc& doc)
{
    const QString path = doc.GetPathName();
    if (path.isEmpty())
        return kUntitled;
    QString title = path;
    PathStripPathStr(title);
    return title;
}

CQVDocManager::CQVDocManager(CQuorvelApp& app)
    : m_app(app),
      m_pRecentFiles(std::make_unique<CRecentFileList>(QStringLiteral("Recent File List"), QStringLiteral("File%d"),
                                                       15, 40))
{
    // Read at once, so that a file added later joins the stored entries instead of replacing them
    // when the list is written.
    m_pRecentFiles->ReadList();
}

CQVDocManager::~CQVDocManager() = default;

// On success name holds the chosen path; on cancel or an empty path it is left as it came, and
// false is returned.
bool CQVDocManager::DoPromptFileName(QString& name, const QString& title, unsigned flags, bool open)
{
    CFileDialogRequest request;
    request.m_bOpen = open;
    request.m_strTitle = title;
    request.m_strFilter = QString::fromUtf16(kSaveAsFilter);
    request.m_strDefaultExtension = QStringLiteral("pbn");
    request.m_nOptions = CFileDialogRequest::FD_HIDE_READ_ONLY | CFileDialogRequest::FD_OVERWRITE_PROMPT
        | CFileDialogRequest::FD_RESIZABLE | flags;
    // The proposal keeps its whole name, however long, with ".pbn" for its
    // extension; the dialog starts in the folder of the last Save As.
    QString proposal = name;
    if (!proposal.isEmpty())
        PathRenameExtensionStr(proposal, u".pbn");
    // With /a/match.lin proposed and /b/old.pbn remembered, the proposal becomes /a/match.pbn, its
    // file part match.pbn is joined to /b, and the dialog starts at /b/match.pbn.
    const QString folder = FolderOf(CProfile::GetString(kSettings, QStringLiteral("SaveAsPath")));
    if (!folder.isEmpty()) {
        QString file = proposal;
        PathStripPathStr(file);
        QString initial = folder;
        // Without a file name the dialog gets the folder alone. If the join fails, the proposal
        // stays as it was, with its own folder.
        if (file.isEmpty() || PathAppendCS(initial, file))
            proposal = initial;
    }
    request.m_strInitialPath = proposal;
    const CFileDialogResult result = CDialogHost::Current().RunFileDialog(request);
    if (!result.m_bOk || result.m_strPath.isEmpty())
        return false;
    name = result.m_strPath;
    // Remembered as soon as the dialog is accepted, so the folder is kept even when the save that
    // follows fails.
    CProfile::WriteString(kSettings, QStringLiteral("SaveAsPath"), name);
    return true;
}

// A document with a path proposes that path. Without one, a Save Copy As proposes nothing, and a
// Save As builds a name from the title or the document's date.
QString CQVDocManager::ProposeSaveName(const CQuorvelDoc& doc, bool replace)
{
    QString name = doc.GetPathName();
    if (!name.isEmpty() || !replace)
        return name;
    name = GetDocumentTitle(doc);
    // A date of 0 means none is set. Otherwise the name is six digits, two each for year, month
    // and day in local time, and the extension is added at the end.
    if (name == kUntitled && doc.m_titles.m_tDate != 0)
        name = QDateTime::fromSecsSinceEpoch(doc.m_titles.m_tDate).toString(QStringLiteral("yyMMdd"));
    // A title is no path: what follows a colon or a slash goes.
    const qsizetype cut = name.indexOf(QRegularExpression(QStringLiteral("[:/\\\\]")));
    if (cut >= 0)
        name.truncate(cut);
    if (!name.isEmpty())
        PathAddExtensionCS(name, u".pbn");
    return name;
}

// An empty name means ask the user. With replace the document moves to the new path; without it a
// copy is written and the document keeps its own path. False means that nothing was saved.
bool CQVDocManager::DoSave(CQuorvelDoc& doc, const QString& name, bool replace)
{
    QString path = name;
    if (path.isEmpty()) {
        path = ProposeSaveName(doc, replace);
        const QString title = replace ? QStringLiteral("Save As") : QStringLiteral("Save Copy As");
        if (!DoPromptFileName(path, title, CFileDialogRequest::FD_PATH_MUST_EXIST, false))
            return false;
    }
    // Another program (another copy of this one among them) changed the file
    // since this document read or wrote it: it is not overwritten unasked.
    if (doc.IsChangedOnDisk(path)) {
        // The third button, Cancel, is the default, so pressing Enter without reading overwrites
        // nothing.
        const int answer = CReporter::Current().MessageBox(
            CQuorvelDoc::ChangedOnDiskText(path)
                + QStringLiteral("\n\nYes overwrites it with this document and loses the other program's changes."
                                 "\nNo saves this document under another name."
                                 "\nCancel saves nothing."),
            MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3);
        if (answer == IDCANCEL)
            return false;
        // Starts over with an empty name, which brings up the dialog again. The name chosen there
        // passes the same check, so a second changed file is asked about too.
        if (answer == IDNO)
            return DoSave(doc, QString(), replace);
    }
    // The save is atomic: when it fails, the file at the path is as it was
    // (or absent), and it stays so; the document keeps its path and state.
    if (!doc.OnSaveDocument(path))
        return false;
    // Reached only after the file is written, so a failed save never leaves the document pointing
    // at a path it was not saved to. Files saved during start-up or without a user interface stay
    // out of the recent list.
    if (replace) {
        doc.SetPathName(path);
        if ((m_app.m_dwAppFlags & AF_STARTUP_OVER) && !(m_app.m_dwAppFlags & AF_NO_UI))
            AddToRecentFileList(path);
    }
    return true;
}

bool CQVDocManager::DoFileSave(CQuorvelDoc& doc)
{
    const QString path = doc.GetPathName();
    const QFileInfo info(path);
    // A new document, one read from a read-only file and one read from
    // another format are saved under a name the user chooses.
    const bool readOnly = !path.isEmpty() && info.exists() && !info.isWritable();
    // A path whose file has since been deleted is not read-only here, since the test needs an
    // existing file; it is saved again at the same path without a prompt.
    if (path.isEmpty() || readOnly || (doc.m_dwDocFlags & DF_NOT_PBN)) {
        if (!DoSave(doc, QString(), true))
            return false;
        // Cleared only after a successful save. If the user cancels, the flag stays and the next
        // Save asks for a name again instead of writing PBN over a file of another format.
        doc.m_dwDocFlags &= ~std::uint32_t(DF_NOT_PBN);
        return true;
    }
    return DoSave(doc, path, true);
}

bool CQVDocManager::OnFileOpen()
{
    CFileDialogRequest request;
    request.m_bOpen = true;
    request.m_strFilter = QString::fromUtf16(kOpenFilter);
    request.m_strDefaultExtension = QStringLiteral("pbn");
    request.m_nOptions = CFileDialogRequest::FD_HIDE_READ_ONLY | CFileDialogRequest::FD_PATH_MUST_EXIST
        | CFileDialogRequest::FD_FILE_MUST_EXIST | CFileDialogRequest::FD_RESIZABLE;
    // Only the folder is proposed, not the last file itself.
    request.m_strInitialPath = FolderOf(CProfile::GetString(kSettings, QStringLiteral("OpenPath")));
    request.m_nFilterIndex = CProfile::GetInt(kSettings, QStringLiteral("OpenFilterIndex"), 0);
    const CFileDialogResult result = CDialogHost::Current().RunFileDialog(request);
    if (!result.m_bOk || result.m_strPath.isEmpty())
        return false;
    // Stored before the file is opened, so the dialog returns to this folder even when the opening
    // fails.
    CProfile::WriteString(kSettings, QStringLiteral("OpenPath"), result.m_strPath);
    CProfile::WriteInt(kSettings, QStringLiteral("OpenFilterIndex"), result.m_nFilterIndex);
    return m_app.OpenDocumentFile(result.m_strPath);
}

// Passes the chosen files to InsertBoards at the current board and returns its result; 0 when the
// dialog is cancelled or gives no files.
int CQVDocManager::OnFileMerge(CQuorvelDoc& doc)
{
    CFileDialogRequest request;
    request.m_bOpen = true;
    request.m_strTitle = QStringLiteral("Merge");
    request.m_strFilter = QString::fromUtf16(kOpenFilter);
    request.m_strDefaultExtension = QStringLiteral("pbn");
    request.m_nOptions = CFileDialogRequest::FD_HIDE_READ_ONLY | CFileDialogRequest::FD_PATH_MUST_EXIST
        | CFileDialogRequest::FD_FILE_MUST_EXIST | CFileDialogRequest::FD_RESIZABLE
        | CFileDialogRequest::FD_ALLOW_MULTI;
    request.m_strInitialPath = FolderOf(CProfile::GetString(kSettings, QStringLiteral("OpenPath")));
    request.m_nFilterIndex = CProfile::GetInt(kSettings, QStringLiteral("OpenFilterIndex"), 0);
    const CFileDialogResult result = CDialogHost::Current().RunFileDialog(request);
    if (!result.m_bOk)
        return 0;
    // The filter is kept once the dialog is accepted. The folder needs at least one path, and with
    // several files the last one is remembered, so the empty test must come before back() is
    // called.
    CProfile::WriteInt(kSettings, QStringLiteral("OpenFilterIndex"), result.m_nFilterIndex);
    const QStringList paths = result.m_paths;
    if (paths.isEmpty())
        return 0;
    CProfile::WriteString(kSettings, QStringLiteral("OpenPath"), paths.back());
    return doc.InsertBoards(doc.m_nCurGame, nullptr, paths, QStringLiteral("Merge"));
}

void CQVDocManager::AddToRecentFileList(const QString& path, bool desktop)
{
    // Made absolute first, because a relative path would point elsewhere once the program runs
    // from another working directory.
    const QString full = QFileInfo(path).absoluteFilePath();
    // The list is written after each addition, so the entry does not depend on an orderly exit.
    m_pRecentFiles->Add(full);
    m_pRecentFiles->WriteList();
    if (desktop)
        AddToDesktopRecentFiles(full, QStringLiteral("text/x-pbn"));
}

// ---- The desktop's recently used files ----

bool AddToDesktopRecentFiles(const QString& path, const QString& mimeType)
{
    static const QString kBookmarkNs = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
    static const QString kMimeNs = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without a data folder, or for a path that HasKeptBytes reports, there is no entry to write
    // and the list is not touched.
    if (folder.isEmpty() || HasKeptBytes(path))
        return false;
    const QString listPath = QDir(folder).filePath(QStringLiteral("recently-used.xbel"));
    // The encoded form is both what is written and what old entries are compared with. A space
    // becomes %20, for example, so comparing the plain path would miss the old entry and leave a
    // duplicate.
    const QString href = QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded());
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);

    QByteArray old;
    {
        QFile file(listPath);
        if (file.open(QIODevice::ReadOnly)) {
            // A list beyond this is not one to rewrite.
            if (file.size() > (qint64(64) << 20))
                return false;
            old = file.readAll();
        } else if (file.exists()) {
            // A list that exists but cannot be opened must not be taken for a missing one, or it
            // would be replaced by a list with this entry alone. A missing file leaves old empty
            // and starts a new list.
            return false;
        }
    }

    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    // Attributes go to the element written last, also after writeEmptyElement, so each must follow
    // its element directly. The empty elements close themselves; the four end calls close the
    // other four, innermost first.
    auto writeEntry = [&] {
        writer.writeStartElement(QStringLiteral("bookmark"));
        writer.writeAttribute(QStringLiteral("href"), href);
        writer.writeAttribute(QStringLiteral("added"), now);
        writer.writeAttribute(QStringLiteral("modified"), now);
        writer.writeAttribute(QStringLiteral("visited"), now);
        writer.writeStartElement(QStringLiteral("info"));
        writer.writeStartElement(QStringLiteral("metadata"));
        writer.writeAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
        writer.writeEmptyElement(kMimeNs, QStringLiteral("mime-type"));
        writer.writeAttribute(QStringLiteral("type"), mimeType);
        writer.writeStartElement(kBookmarkNs, QStringLiteral("applications"));
        writer.writeEmptyElement(kBookmarkNs, QStringLiteral("application"));
        writer.writeAttribute(QStringLiteral("name"), QStringLiteral("Quorvel"));
        writer.writeAttribute(QStringLiteral("exec"), QStringLiteral("'quorvel %u'"));
        writer.writeAttribute(QStringLiteral("modified"), now);
        writer.writeAttribute(QStringLiteral("count"), QStringLiteral("1"));
        writer.writeEndElement();   // applications
        writer.writeEndElement();   // metadata
        writer.writeEndElement();   // info
        writer.writeEndElement();   // bookmark
    };

    if (old.trimmed().isEmpty()) {
        writer.writeStartDocument();
        // Namespaces written before a start element are declared on that element, so both prefixes
        // stand on the root and hold for the entry inside it.
        writer.writeNamespace(kBookmarkNs, QStringLiteral("bookmark"));
        writer.writeNamespace(kMimeNs, QStringLiteral("mime"));
        writer.writeStartElement(QStringLiteral("xbel"));
        writer.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        writeEntry();
        writer.writeEndElement();
        writer.writeEndDocument();
    } else {
        // Every entry of other programs is copied as it is; this file's old
        // entry goes, the new one closes the list.
        QXmlStreamReader reader(old);
        // The root is at depth 1 and its bookmarks at depth 2. skipDepth is -1 while copying, and
        // the depth of the dropped bookmark while inside it.
        int depth = 0;
        int skipDepth = -1;
        bool wroteEntry = false;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.hasError())
                return false;
            if (reader.isStartElement()) {
                ++depth;
                if (skipDepth < 0 && depth == 2 && reader.name() == QLatin1String("bookmark")
                    && reader.attributes().value(QLatin1String("href")) == href)
                    skipDepth = depth;
            }
            // The root's end tag is met at depth 1, before the depth is lowered, and the new entry
            // must be written ahead of it to stay inside the root.
            if (reader.isEndElement() && depth == 1 && !wroteEntry && skipDepth < 0) {
                writeEntry();
                wroteEntry = true;
            }
            // Taken before skipDepth is reset below, so the end tag of the dropped bookmark is
            // dropped as well. Otherwise a stray end tag would close the root too early.
            const bool skipping = skipDepth >= 0;
            if (reader.isEndElement()) {
                if (skipDepth == depth)
                    skipDepth = -1;
                --depth;
            }
            // Text of whitespace alone is left out because the writer indents by itself; copying
            // it would add blank space at every rewrite.
            if (!skipping && !(reader.tokenType() == QXmlStreamReader::Characters && reader.isWhitespace()))
                writer.writeCurrentToken(reader);
        }
        if (!wroteEntry)
            return false;
    }

    // QSaveFile does not create missing folders, so the data folder must exist before it opens.
    QDir().mkpath(folder);
    QSaveFile file(listPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(out);
    // The data goes to a temporary file that replaces the list only here. An earlier write error
    // makes commit return false and leaves the old list in place, which is why the write's own
    // result needs no test.
    return file.commit();
}
