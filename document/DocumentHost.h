#pragma once
// What the document needs from the layers above it: the views, the board
// selector, the program's colour table, the printer, the version title, the
// settings file, the recovery save and the source windows. The app installs
// the real host; tests install fakes. The base class is the host of a
// document that runs alone (batch runs, tests): it keeps the colours and a
// virtual printer record so that what a file says is never lost, and does
// nothing where there is nothing to show.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class CQuorvelDoc;
class CTextLayout;

// The paper of the printer: size code (1 letter, 9 A4, ...), width and length
// in tenths of a millimetre (0 when the size code says it all).
struct CPaperInfo
{
    bool operator==(const CPaperInfo&) const = default;

    int m_nSize = 1;
    int m_nWidth = 0;
    int m_nLength = 0;
};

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

class CDocumentHost
{
public:
    CDocumentHost();
    virtual ~CDocumentHost();
    CDocumentHost(const CDocumentHost&) = delete;
    CDocumentHost& operator=(const CDocumentHost&) = delete;

    // Views: update every view of the document with a hint (0 means
    // everything may have changed).
    virtual void UpdateAllViews(CQuorvelDoc& doc, unsigned hint);
    // The main view rebuilds its card-rank texts from the translations.
    virtual void BuildRankStrings();
    // The layout the main view is editing in place, null when none.
    virtual CTextLayout* GetEditingLayout();
    // Lays one commentary layout out again for the current printer.
    virtual void RefreshCommentaryField(CTextLayout& layout);

    // The toolbar's board selector. FindBoardSelector is false when the
    // selector cannot be found (the base host has none).
    virtual bool FindBoardSelector();
    virtual void FillBoardSelector(const QStringList& labels, int current);
    virtual void SelectBoardInSelector(int index);

    // The program's colour table (16 entries). Reloading takes the profile's
    // colours when fromProfile, else the defaults.
    virtual std::uint32_t GetColor(int index);
    virtual void SetColor(int index, std::uint32_t rgb);
    virtual void LoadColorSettings(bool fromProfile);

    // The printer's paper and orientation. Without a real printer the host
    // keeps a virtual record, so a document's paper survives batch runs.
    // SetPaperInfo changes only the non-zero fields and says whether anything
    // changed; RestoreStoredPaper goes back to the paper of the printer saved
    // at start-up (letter without one).
    virtual CPaperInfo GetPaperInfo();
    virtual bool SetPaperInfo(const CPaperInfo& paper);
    virtual void RestoreStoredPaper();
    virtual bool IsLandscape();
    virtual bool SetLandscape(bool landscape);

    // "Quorvel Version %s" with the program's version.
    virtual QString GetVersionTitle();
    // The default layout file QVSettings.pbn in the user's settings folder.
    virtual QString GetSettingsFilePath();

    // The recovery save: arm its timer (after a change or a caret move) and
    // save now (forced: even when nothing changed since the last one).
    virtual void ScheduleRecoverySave();
    virtual void SaveRecoveryFile(bool forced);

    // Source windows: show the loaded text with each board's first-line
    // offset and label, and refresh the visible one after a change.
    virtual void SetSourceText(const QString& text, const std::vector<int>& offsets,
                               const QStringList& labels, const QString& path);
    virtual void ClearSourceWindows();
    virtual void RefreshSourceWindows();

    // The installed host; the built-in base host when none is installed.
    static CDocumentHost& Current();
    // Installs a host (not owned); null goes back to the built-in one.
    static void SetCurrent(CDocumentHost* host);

private:
    std::array<std::uint32_t, COLOR_COUNT> m_colors;
    CPaperInfo m_paper;
    bool m_bLandscape = false;
};

// Installs a host for the lifetime of this object.
class ScopedDocumentHost
{
public:
    explicit ScopedDocumentHost(CDocumentHost& host);
    ~ScopedDocumentHost();
    ScopedDocumentHost(const ScopedDocumentHost&) = delete;
    ScopedDocumentHost& operator=(const ScopedDocumentHost&) = delete;

private:
    CDocumentHost* m_previous;
};
