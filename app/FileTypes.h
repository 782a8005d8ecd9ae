#pragma once
// The .pbn file type on the desktop. The install gives the program a desktop
// entry (quorvel.desktop) and a shared-mime-info entry that names *.pbn
// files text/x-pbn; which program opens them is the desktop's choice, kept
// in the mimeapps.list files of the XDG folders. Here: finding the default
// application of a MIME type as the desktops do, telling our entry and an
// older install's from another program's, and making our entry the user's
// default or taking it away again.
//
// The user's mimeapps.list is shared with the desktop and every other
// program: it is rewritten only when its whole text could be read, every
// line but the one changed is kept byte for byte, and the new file replaces
// the old one in one step (a failed write leaves it as it was).

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

// The MIME type of PBN documents.
QString PbnMimeType();
// The program's desktop entry, as the install names it.
QString OwnDesktopId();
// The program file an older install's desktop entry runs.
QString OwnProgramName();

// The XDG folders, from the environment with the base directory defaults.
QString XdgConfigHome();
QStringList XdgConfigDirs();
QString XdgDataHome();
QStringList XdgDataDirs();

// The mimeapps.list files in the order the desktop reads them: the
// desktop-specific ones (XDG_CURRENT_DESKTOP) before the common one, the
// user's configuration, the system's, then the applications folders of the
// data folders.
QStringList MimeAppsListPaths();

// The file of an installed desktop entry (first in the data folders, a
// dash of the id standing also for a subfolder); empty when it is not
// installed or its first file is marked hidden (deleted by the user).
QString FindDesktopFile(const QString& desktopId);

// The program a desktop entry's Exec line runs (its first word, quotes
// and escapes removed); empty when the entry has none.
QString DesktopEntryProgram(const QString& desktopFile);

// The command line an installed entry's Exec line runs to open the URL:
// program first, the field codes filled in (%u %U the URL, %f %F its local
// file; the URL is added last when the line names no place for it); empty
// when the entry has no Exec line.
QStringList DesktopEntryCommand(const QString& desktopFile, const QUrl& url);

// The default application of the MIME type: the first installed entry of
// the first list that names the type under [Default Applications]; empty
// when none.
QString DefaultDesktopId(const QString& mimeType);

// Whether an installed entry runs a program named as ours: a desktop entry
// left by an older install of the program.
bool IsOwnOpenCommandRegistered(const QString& desktopId);

// The desktop ids of the type's default list in a mimeapps.list text; false
// when the text has no such entry (the last one counts when it has several).
bool ReadDefaultApplications(const QByteArray& text, const QString& mimeType, QStringList& ids);

// The text with the type's default list set to ids (the entry removed when
// ids is empty, added to [Default Applications] when missing); every other
// line is kept as it was.
QByteArray WithDefaultApplications(const QByteArray& text, const QString& mimeType, const QStringList& ids);

// Makes the entry the user's default for the type: first in the type's list
// of the user's most important mimeapps.list that has one, else of
// XDG_CONFIG_HOME/mimeapps.list. False with a message when a file could
// not be read or written.
bool SetUserDefaultApplication(const QString& mimeType, const QString& desktopId, QString* error);

// Takes the entry out of the type's lists in the user's mimeapps.list files
// (an empty list goes). False with a message when a file could not be read
// or written; nothing is written where nothing changes.
bool RemoveUserDefaultApplication(const QString& mimeType, const QString& desktopId, QString* error);
