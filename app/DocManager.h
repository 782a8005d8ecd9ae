#pragma once
// The document manager and the file commands of the application: the Save As
// prompt, Save and Save As of the document, Open and Merge with their
// remembered folders and filter, the question before a modified document is
// closed, and the recent-file lists (the program's own, 15 entries in the
// profile, and the desktop's).

#include "document/LayoutFiles.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class CQuorvelApp;
class CQuorvelDoc;

// File > Merge.
enum : int { ID_FILE_MERGE = 33161 };


// The file dialogs' filters.
extern const char16_t kSaveAsFilter[];
extern const char16_t kOpenFilter[];

class CQVDocManager
{
public:
    explicit CQVDocManager(CQuorvelApp& app);
    ~CQVDocManager();
    CQVDocManager(const CQVDocManager&) = delete;
    CQVDocManager& operator=(const CQVDocManager&) = delete;

    // The Save As prompt: name holds the proposal (its extension becomes
    // ".pbn") and, on OK, the chosen path, which Settings / SaveAsPath
    // remembers. The dialog starts in the folder of the last Save As.
    bool DoPromptFileName(QString& name, const QString& title, unsigned flags, bool open);

    // File > Save: Save As for a new document, one read from a read-only
    // file or one read from another format; else a save to its path.
    bool DoFileSave(CQuorvelDoc& doc);
    // Saves to name, or (empty name) to a path asked for with a proposal; with
    // replace the document takes the new path. A failed save leaves the file
    // at the chosen path, the document's path, title and modified state as
    // they were.
    bool DoSave(CQuorvelDoc& doc, const QString& name, bool replace);
    // File > Save As.
    bool OnFileSaveAs(CQuorvelDoc& doc) { return DoSave(doc, QString(), true); }
    // What Save As proposes for a document without a name given.
    static QString ProposeSaveName(const CQuorvelDoc& doc, bool replace);

    // File > Open: the chosen file opened through the application; false
    // when cancelled or it did not open.
    bool OnFileOpen();
    // File > Merge: the boards of the chosen files after the current board.
    // Returns the boards inserted.
    int OnFileMerge(CQuorvelDoc& doc);

    // The recent-file list (File menu): 15 entries under "Recent File List".
    CRecentFileList& GetRecentFiles() { return *m_pRecentFiles; }
    // Puts a path first in the program's list (saved to the profile at once)
    // and, with desktop, in the desktop's list of recently used files.
    void AddToRecentFileList(const QString& path, bool desktop = true);

private:
    CQuorvelApp& m_app;
    std::unique_ptr<CRecentFileList> m_pRecentFiles;
};

// The document's title: its file name, "Untitled" without a path.
QString GetDocumentTitle(const CQuorvelDoc& doc);

// Adds a file to the desktop's list of recently used files
// ($XDG_DATA_HOME/recently-used.xbel), keeping every other entry; false when
// the list could not be read or written (it is then left as it was).
bool AddToDesktopRecentFiles(const QString& path, const QString& mimeType);
