#pragma once
// What the document needs from the application: the colour table, the
// version title, the settings file, the recovery save, the start-up state,
// the keyboard, the clock, the warning sound and the spelling checker's user
// words. The app installs the real services; tests install fakes. The base
// class serves a document that runs alone (batch runs, tests): it keeps its
// own colour table and does nothing where there is nothing to do.

#include "document/HostRole.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <cstdint>
#include <memory>

class QDateTime;
class QMimeData;

// Colour table entries; colours are RGB values with red in the low byte.
enum : int {
    COLOR_MARGIN = 0,
    COLOR_SPADE = 6,
    COLOR_HEART = 7,
    COLOR_DIAMOND = 8,
    COLOR_CLUB = 9,
    COLOR_CARD_TABLE_FILL = 10,
    COLOR_CARD_TABLE_TEXT = 11,
    COLOR_CARD_TABLE_BORDER = 12,
    COLOR_SCORE_SHADE_BACK = 13,
    COLOR_SCORE_SHADE_TEXT = 14,
    COLOR_NAVBAR_BACK = 15,
    COLOR_COUNT = 16,
};

// The defaults of the colour table and the names the profile stores them under.
std::uint32_t GetDefaultColor(int index);
QString GetColorName(int index);

class CAppServices : public THostRole<CAppServices>
{
public:
    CAppServices();
    virtual ~CAppServices();
    CAppServices(const CAppServices&) = delete;
    CAppServices& operator=(const CAppServices&) = delete;

    // The program's colour table (16 entries). Reloading takes the profile's
    // colours when fromProfile, else the defaults.
    virtual std::uint32_t GetColor(int index);
    virtual void SetColor(int index, std::uint32_t rgb);
    virtual void LoadColorSettings(bool fromProfile);

    // "Quorvel Version %s" with the program's version.
    virtual QString GetVersionTitle();
    // The default layout file QVSettings.pbn in the user's settings folder.
    virtual QString GetSettingsFilePath();

    // The recovery save: arm its timer (after a change or a caret move) and
    // save now (forced: even when nothing changed since the last one).
    virtual void ScheduleRecoverySave();
    virtual void SaveRecoveryFile(bool forced);

    // ---- Undo and redo ----
    // Adds (add) or removes the words of an undo step to or from the
    // spelling checker's user list; nothing without a spelling checker.
    virtual void ApplyUserWords(const QStringList& words, bool add);

    // ---- Find, validation, board list ----
    // The warning sound.
    virtual void WarningBeep();

    // ---- Layout files, page layout commands, hand-record titles ----
    // (Base implementations in LayoutFiles.cpp.)
    // Whether start-up is over, so that settings the user chooses are
    // remembered in the profile; values given by command-line switches during
    // start-up are not. The base host (batch runs, tests) never finishes an
    // interactive start-up: false.
    virtual bool IsStartupFinished();
    // Whether Shift is held down now. The base host has no keyboard: false.
    virtual bool IsShiftKeyDown();
    // Opens a file as the document through the application (files dropped
    // with Shift held). The base host has no application: false.
    virtual bool OpenDocumentFile(const QString& path);
    // The local date and time now (set identifiers, today's title date).
    virtual QDateTime GetCurrentDateTime();

    // ---- Child processes, GIB and random boards ----
    // The GIB folder and the BigDeal folder (withProgram: the dealer program
    // in it; empty when none is set). The base host knows no outside
    // programs: empty.
    virtual QString GetGibDirectory();
    virtual QString GetBigDealPath(bool withProgram);
    // Recovery saving stops while random boards are made and starts again
    // after; the base host saves no recovery files.
    virtual void SuspendRecoverySave();
    virtual void ResumeRecoverySave();

    // ---- Clipboard (base implementations in Clipboard.cpp) ----
    // Puts data on the clipboard, which takes it; the data must hold bytes
    // only (the system clipboard may hand them to another program after the
    // document has gone). The base host keeps it for this process.
    virtual void SetClipboardData(std::unique_ptr<QMimeData> data);
    // What the clipboard holds, null when nothing; valid until it changes.
    virtual const QMimeData* GetClipboardData();
    // Whether the clipboard offers boards: PBN text or local files. Answered
    // from the formats remembered when the clipboard last changed, so that
    // it never waits on another program.
    virtual bool ClipboardOffersBoards();
    // Whether the clipboard holds the format (a MIME type); answered like
    // ClipboardOffersBoards, for the commands' enabled state.
    virtual bool ClipboardHasFormat(const QString& format);

private:
    std::array<std::uint32_t, COLOR_COUNT> m_colors;
    std::unique_ptr<QMimeData> m_pClipboard;
};

// Installs application services for the lifetime of this object.
class ScopedAppServices
{
public:
    explicit ScopedAppServices(CAppServices& services) : m_previous(CAppServices::SetCurrent(&services)) {}
    ~ScopedAppServices() { CAppServices::SetCurrent(m_previous); }
    ScopedAppServices(const ScopedAppServices&) = delete;
    ScopedAppServices& operator=(const ScopedAppServices&) = delete;

private:
    CAppServices* m_previous;
};
