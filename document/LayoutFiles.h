#pragma once
// Layout files: the file dialogs the document asks for through its host,
// and the list of layout files used last, kept in the profile.

#include <QtCore/QString>
#include <QtCore/QStringList>

// What a file dialog is asked to show. The filter is in the
// "Description (*.ext)|*.ext|...||" form.
struct CFileDialogRequest
{
    // Options.
    enum : unsigned {
        FD_HIDE_READ_ONLY = 0x1,
        FD_OVERWRITE_PROMPT = 0x2,      // ask before replacing an existing file
        FD_PATH_MUST_EXIST = 0x4,
        FD_FILE_MUST_EXIST = 0x8,
        FD_RESIZABLE = 0x10,
        FD_NOT_RECENT = 0x20,           // not added to the system's recent documents
        FD_ALLOW_MULTI = 0x40,          // an open dialog where several files may be chosen
    };

    bool m_bOpen = true;                // open dialog, else save dialog
    QString m_strTitle;
    QString m_strFilter;
    QString m_strDefaultExtension;      // without the dot
    QString m_strInitialPath;           // folder, file name, or both
    unsigned m_nOptions = 0;
    int m_nFilterIndex = 0;             // the filter shown first, from 0
};

// How a file dialog ended: OK with a path, or cancelled; a dialog that
// failed gives its error code (0 when the user cancelled).
struct CFileDialogResult
{
    bool m_bOk = false;
    QString m_strPath;                  // the file chosen (the first of several)
    unsigned m_nError = 0;
    int m_nFilterIndex = 0;             // the filter in use when it ended, from 0
    QStringList m_paths;                // every file chosen, in order
};

// The layout files used last, newest first, kept in a profile section as
// numbered entries ("File1", "File2", ...).
class CRecentFileList
{
public:
    // entryFormat holds one "%d" for the entry number, counted from 1.
    CRecentFileList(const QString& section, const QString& entryFormat, int size, int maxDisplayLength);

    int GetSize() const { return m_nSize; }
    int GetCount() const { return static_cast<int>(m_paths.size()); }
    // The path of entry i; empty beyond the entries.
    QString GetEntry(int i) const;
    // Puts the path first; the same file further down goes, and the list
    // keeps at most its size.
    void Add(const QString& path);
    void Remove(int i);
    // Reads the entries from the profile, or writes them into it (entries
    // beyond the list are removed).
    void ReadList();
    void WriteList() const;
    // The menu text of entry i: "&n " and the path, shortened to the display
    // length with "..." in place of the folders in the middle.
    QString GetMenuText(int i) const;

private:
    QString m_strSection;
    QString m_strEntryFormat;
    int m_nSize;
    int m_nMaxDisplayLength;
    QStringList m_paths;
};

// A path shortened to at most maxLength characters: the whole path when it
// fits, else its first folder, "..." and the file name, else the file name.
QString AbbreviatePath(const QString& path, int maxLength);
