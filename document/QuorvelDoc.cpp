#include "document/QuorvelDoc.h"

#include "model/LegalScores.h"
#include "model/MeasuredSizes.h"
#include "model/Translate.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"
#include "platform/Profile.h"
#include "platform/Reporter.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>

CQuorvelDoc* g_pDoc = nullptr;

namespace {

const QString kSettings = QStringLiteral("Settings");

// "%d,%d,%d,%d" as left, top, right, bottom; false unless four numbers.
bool ParseMargins(const QString& text, CInchRect& rect)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    int values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = QLocale::c().toInt(parts[i].trimmed(), &ok);
        if (!ok)
            return false;
    }
    rect = CInchRect{values[0], values[1], values[2], values[3]};
    return true;
}

} // namespace

QString LoadDocString(int id)
{
    switch (id) {
    case IDS_UNEXPECTED_FORMAT: return QStringLiteral("%1\nUnexpected file format.");
    case IDS_FAILED_TO_OPEN_DOC: return QStringLiteral("Failed to open document.");
    case IDS_FAILED_TO_SAVE_DOC: return QStringLiteral("Failed to save document.");
    case IDS_FAILED_INVALID_PATH:
        return QStringLiteral("%1\nCannot find this file.\nCheck that the path and file name are correct.");
    case IDS_FAILED_DISK_FULL: return QStringLiteral("The destination disk is full.");
    case IDS_FAILED_ACCESS_READ: return QStringLiteral("Unable to read from %1, it is opened by someone else.");
    case IDS_FAILED_ACCESS_WRITE:
        return QStringLiteral("Unable to write to %1, it is read-only or opened by someone else.");
    case IDS_NO_ERROR_MESSAGE: return QStringLiteral("No error message is available.");
    default: return QString();
    }
}

CQuorvelDoc::CQuorvelDoc()
{
    if (!g_pDoc)
        g_pDoc = this;
    else
        m_dwDocFlags |= DF_SECONDARY;
    ReadProfileSettings();
    // The main document resolves inherited tag values for the boards, unless
    // the program has installed a host of its own.
    if (!IsSecondary() && !CPBNGameHost::Current())
        CPBNGameHost::SetCurrent(this);
    m_pHtmlOptions = std::make_unique<CHtmlOptions>();
    for (CFontSpec& font : m_fonts)
        font.SetOwner(this);
    ResetDocument();
}

CQuorvelDoc::~CQuorvelDoc()
{
    if (CPBNGameHost::Current() == this)
        CPBNGameHost::SetCurrent(nullptr);
    ClearGames();
    m_nCurGame = -1;
    m_pCurGame = nullptr;
    // The boards' items went to the spare list with their boards.
    CPBNGame::FreeSpareServerItems(this);
    if (g_pDoc == this)
        g_pDoc = nullptr;
    RemoveEngineTempFile();
}

void CQuorvelDoc::ReadProfileSettings()
{
    if (CProfile::GetInt(QStringLiteral("Debug"), QStringLiteral("ParseAlert"), 0))
        m_dwDocFlags |= DF_PARSE_ALERTS;
    m_dwDocFlags &= ~DF_TITLES_COMPAT;
    if (CProfile::GetInt(QStringLiteral("HandRecordTitles"), QStringLiteral("Compatibility"), 0))
        m_dwDocFlags |= DF_TITLES_COMPAT;
    if (IsSecondary())
        return;
    CLegalScores::Build();
    const QString find = QStringLiteral("FindDialog");
    m_strFindString = CProfile::GetString(find, QStringLiteral("FindString"));
    m_nFindFlags = CProfile::GetInt(find, QStringLiteral("FindFlags"), 1);
    m_nFindFlagsQV = CProfile::GetInt(find, QStringLiteral("FindFlagsQV"), 0);
    if (CProfile::GetInt(kSettings, QStringLiteral("HidePlayedCards"), 0))
        m_dwDocFlags |= DF_HIDE_PLAYED;
}

CPBNGame* CQuorvelDoc::GetGame(int i) const
{
    if (i < 0 || i >= GetGameCount())
        return nullptr;
    return m_games[static_cast<std::size_t>(i)].get();
}

CPBNGame* CQuorvelDoc::NewGame(int* insertAt)
{
    auto game = std::make_unique<CPBNGame>();
    CPBNGame* result = game.get();
    if (!insertAt) {
        m_games.push_back(std::move(game));
        return result;
    }
    const int at = std::clamp(*insertAt, 0, GetGameCount());
    m_games.insert(m_games.begin() + at, std::move(game));
    *insertAt = at + 1;
    // The current board keeps its place in the list.
    if (m_pCurGame && at <= m_nCurGame)
        ++m_nCurGame;
    return result;
}

int CQuorvelDoc::IndexOfGame(const CPBNGame* game)
{
    if (!game)
        return -1;
    const int count = GetGameCount();
    // Callers walk the boards in order: try the last position found, then
    // the next one, before searching.
    if (m_nIndexCache >= 0 && m_nIndexCache < count && m_games[m_nIndexCache].get() == game)
        return m_nIndexCache;
    const int next = m_nIndexCache + 1;
    if (next >= 0 && next < count && m_games[next].get() == game) {
        m_nIndexCache = next;
        return next;
    }
    for (int i = 0; i < count; ++i) {
        if (m_games[i].get() == game) {
            m_nIndexCache = i;
            return i;
        }
    }
    return -1;
}

void CQuorvelDoc::ClearGames()
{
    m_pInsertRun.reset();
    while (!m_games.empty())
        m_games.pop_back();
    m_nIndexCache = 0;
}

void CQuorvelDoc::ResetDocument()
{
    ClearGames();
    if (!IsSecondary() && FrameHost().FindBoardSelector())
        FrameHost().FillBoardSelector(QStringList(), -1);
    SetCurrentBoard(-1, SCB_INDEX_ONLY);
    m_selection = CTextSelection();
    m_selection.m_nAnchor = -1;
    m_selection.m_nCaret = -1;
    m_titles.Clear();
    m_strTitleBoxText.clear();
    m_strLastPageText.clear();
    m_bTitleBoxCenter = 0;
    m_bLastPageCenter = 0;
    m_nBidCardSpacing = 2;
    LoadLayoutDefaults(true, true);
    m_dwDocFlags &= ~(DF_ITEM_RECTS | DF_STATS_CURRENT | 0x40u | DF_ST_ANALYSIS);
}

void CQuorvelDoc::LoadLayoutDefaults(bool fromProfile, bool withDefaultLayoutFile)
{
    m_dwOptions = QVO_CENTER;
    // The printer and the colour table serve the whole program: a secondary
    // document (a paste, an embedding) never carries its own, so resetting
    // one must not undo what the main document's file set.
    const bool ownsProgramSettings = !IsSecondary();
    if (ownsProgramSettings)
        PrinterHost().RestoreStoredPaper();

    m_rcMargins = CInchRect{1000, 1000, 1000, 1000};
    if (fromProfile && !ParseMargins(CProfile::GetString(kSettings, QStringLiteral("Margins")), m_rcMargins))
        m_rcMargins = CInchRect{1000, 1000, 1000, 1000};
    m_rcDefaultMargins = m_rcMargins;

    // The font slots; slot 3's user default is stored as "Font:Commenatry".
    const CProfile profile;
    for (int slot = 0; slot < CFontSpec::SLOT_COUNT; ++slot)
        m_fonts[std::size_t(slot)].InitDefault(fromProfile ? &profile : nullptr, slot);

    // The translations are the program's: like the printer and the colours,
    // only the main document resets them.
    if (ownsProgramSettings)
        CTranslate::GetTranslate().ClearTranslations();
    m_pipFont.SetDefault();
    m_nShowBoardLabels = 2;
    m_nShowCardTable = 2;
    if (ownsProgramSettings)
        PrinterHost().SetLandscape(false);
    m_nLayoutKind = 1;
    m_nGutterWidth = 500;
    m_nGutterHeight = 500;
    m_strTitleLogo.clear();

    if (fromProfile) {
        if (CProfile::GetInt(kSettings, QStringLiteral("GutterLines"), 0))
            m_dwOptions |= QVO_GUTTERH | QVO_GUTTERV;
        else
            m_dwOptions &= ~(QVO_GUTTERH | QVO_GUTTERV);
        m_nParaIndent = 0;
        m_nEventSpacing = CProfile::GetInt(kSettings, QStringLiteral("EventSpacing"), 0);
        const QString scoreTable = QStringLiteral("ScoreTable");
        if (CProfile::GetInt(scoreTable, QStringLiteral("FixedPitch"), 0))
            m_dwOptions |= QVO_STFIXEDPITCH;
        if (CProfile::GetInt(scoreTable, QStringLiteral("Border"), 1))
            m_dwOptions |= QVO_STBORDER;
        if (CProfile::GetInt(scoreTable, QStringLiteral("Shade"), 1))
            m_dwOptions |= QVO_STSHADE;
    } else {
        m_nParaIndent = 0;
        m_nEventSpacing = 0;
        m_dwOptions |= QVO_STBORDER | QVO_STSHADE;
    }

    if (ownsProgramSettings)
        AppServices().LoadColorSettings(fromProfile);
    if (fromProfile)
        m_pHtmlOptions->Load();
    else
        m_pHtmlOptions->SetDefaults();
    m_pageFooter.Clear();
    // The user's default layout. A secondary document reads no header, and
    // must not set the program's colours and printer from the file.
    if (withDefaultLayoutFile && ownsProgramSettings)
        ReadDefaultLayoutFile(false);
    SavePageLayouts();
}

void CQuorvelDoc::DeleteContents()
{
    // A read that stopped reads the text emptied here.
    m_pPendingRead.reset();
    m_unknownHeaderLines.clear();
    if (!IsSecondary())
        FrameHost().ClearSourceWindows();
    m_strLoadedText.clear();
    m_nLoadedLength = 0;
    m_gameData.clear();
    m_strRecoveryState.clear();
    ClearUndoStacks();
    ResetDocument();
    // No undo step can give an item back any more.
    CPBNGame::FreeSpareServerItems(this);
    m_nModCount = 0;
    m_nModStamp = 0;
    m_nSavedModStamp = 0;
}

bool CQuorvelDoc::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    m_bModified = false;
    CPBNGame* game = NewGame();
    game->SetTagValue(TAG_DEAL, QStringLiteral("N:... ... ... ..."), true);
    ParseGameFlags(*game, 4);
    RefillBoardCombo();
    SetCurrentBoard(0, SCB_SELECT, HINT_LOADED);
    if (!IsSecondary())
        AppServices().SaveRecoveryFile(true);
    return true;
}

bool CQuorvelDoc::OnOpenDocument(const QString& path)
{
    QFile file;
    return OnOpenDocument(path, file);
}

bool CQuorvelDoc::OnOpenDocument(const QString& path, QFile& file)
{
    const std::uint32_t oldFlags = m_dwDocFlags & ~DF_NOT_PBN;
    m_dwDocFlags &= ~DF_NOT_PBN;
    DeleteContents();
    m_bModified = false;
    m_dwDocFlags |= DF_OPENING;
    const auto fail = [&] {
        DeleteContents();
        m_dwDocFlags = oldFlags;
        return false;
    };
    if (!ReadForOpen(path, [&] { LoadText(file, path); }, [&] { fail(); }))
        return false;
    // An imported file that gave no board is not a document to go on with:
    // saving it would put an empty file in place of the output.
    if ((m_dwDocFlags & DF_NOT_PBN) && m_games.empty()) {
        CReporter::Current().MessageBox(QStringLiteral("No boards were found in %1.").arg(path), MB_ICONERROR);
        return fail();
    }
    m_dwDocFlags &= ~DF_OPENING;
    m_strPathName = path;
    KeepDiskStamp(path);
    // What the file said is the saved state, also when reading it counted
    // changes (older directives mark the document modified).
    m_nSavedModStamp = m_nModStamp;
    m_bModified = false;
    return true;
}

bool CQuorvelDoc::ReadForOpen(const QString& path, const std::function<void()>& read,
                              const std::function<void()>& clear)
{
    try {
        read();
        return true;
    } catch (const std::bad_alloc&) {
        clear();
        CReporter::Current().MessageBox(QStringLiteral("Out of memory."), MB_ICONERROR);
    } catch (const std::exception& e) {
        clear();
        ReportSaveLoadException(path, e, false, IDS_FAILED_TO_OPEN_DOC);
    }
    return false;
}

bool CQuorvelDoc::SaveFile(const QString& path)
{
    // Only the whole document is written.
    if (!FinishPendingRead())
        return false;
    try {
        // The file store writes beside the file and replaces it only when
        // everything was written; a document that has to go out in UTF-8
        // after all is written into it again from the start. The text goes
        // to the file through the store's small buffer, not through a copy
        // of the whole document in memory.
        CTextStore file;
        CFileException error;
        if (!file.OpenFile(path, &error))
            throw error;
        WriteDocumentSafe(file);
        file.Close();
    } catch (const std::exception& e) {
        ReportSaveLoadException(path, e, true, IDS_FAILED_TO_SAVE_DOC);
        return false;
    }
    KeepDiskStamp(path);
    SetModifiedFlag(false);
    return true;
}

void CQuorvelDoc::KeepDiskStamp(const QString& path)
{
    // A pipe or a device read on the command line is no file to save over.
    const std::optional<CFileStamp> stamp = FileStampOf(path);
    const QFileInfo info(path);
    if (!stamp || !info.isFile()) {
        m_strStampPath.clear();
        return;
    }
    m_strStampPath = info.absoluteFilePath();
    m_diskStamp = *stamp;
}

bool CQuorvelDoc::IsChangedOnDisk(const QString& path) const
{
    if (m_strStampPath.isEmpty() || QFileInfo(path).absoluteFilePath() != m_strStampPath)
        return false;
    // A file that is gone loses nothing when it is written again.
    const std::optional<CFileStamp> now = FileStampOf(path);
    return now && *now != m_diskStamp;
}

QString CQuorvelDoc::ChangedOnDiskText(const QString& path)
{
    return QStringLiteral("%1 was changed by another program after this document was opened or last saved.")
        .arg(path);
}

bool CQuorvelDoc::OnSaveDocument(const QString& path)
{
    if (!SaveFile(path))
        return false;
    if (!IsSecondary())
        AppServices().SaveRecoveryFile(false);
    ViewHost().UpdateAllViews(*this, HINT_SAVED);
    return true;
}

bool CQuorvelDoc::LoadFile(const QString& path, QString* failure)
{
    // The failure goes to the caller when it collects them, else to the user.
    const auto fail = [failure](QString text) {
        if (text.isEmpty())
            text = LoadDocString(IDS_NO_ERROR_MESSAGE);
        if (failure)
            *failure = text;
        else
            CReporter::Current().MessageBox(text, MB_ICONERROR);
        return false;
    };
    QFile file;
    try {
        OpenRegularFileForReading(file, path);
        LoadText(file, path);
    } catch (const CUserException&) {
        return false;
    } catch (const CException& e) {
        return fail(e.GetErrorMessage());
    } catch (const std::bad_alloc&) {
        return fail(QStringLiteral("Out of memory."));
    }
    return true;
}

void CQuorvelDoc::ReportSaveLoadException(const QString& path, const std::exception& e, bool saving,
                                          int defaultId)
{
    if (dynamic_cast<const CUserException*>(&e))
        return;
    QString text;
    int id = 0;
    if (const auto* archive = dynamic_cast<const CArchiveException*>(&e)) {
        switch (archive->m_cause) {
        case CArchiveException::endOfFile:
        case CArchiveException::badIndex:
        case CArchiveException::badClass:
        case CArchiveException::badSchema:
            id = IDS_UNEXPECTED_FORMAT;
            break;
        default:
            break;
        }
    } else if (const auto* file = dynamic_cast<const CFileException*>(&e)) {
        text = file->GetErrorMessage();
        if (text.isEmpty()) {
            switch (file->m_cause) {
            case CFileException::fileNotFound:
            case CFileException::badPath:
                id = IDS_FAILED_INVALID_PATH;
                break;
            case CFileException::accessDenied:
                id = saving ? IDS_FAILED_ACCESS_WRITE : IDS_FAILED_ACCESS_READ;
                break;
            case CFileException::diskFull:
                id = IDS_FAILED_DISK_FULL;
                break;
            default:
                break;
            }
        }
    }
    if (text.isEmpty()) {
        if (id == 0)
            id = defaultId;
        text = LoadDocString(id);
        if (text.isEmpty())
            text = LoadDocString(saving ? IDS_FAILED_TO_SAVE_DOC : IDS_FAILED_TO_OPEN_DOC);
        if (text.contains(QLatin1String("%1")))
            text = text.arg(QFileInfo(path).fileName());
    }
    CReporter::Current().MessageBox(text, MB_ICONERROR);
}

void CQuorvelDoc::SetModifiedFlag(bool modified)
{
    if (m_dwDocFlags & DF_NO_TRACKING)
        return;
    if (modified) {
        // The counter only grows; at its limit every later change shares the
        // last stamp rather than wrapping into stamps already used.
        if (m_nModCount < INT_MAX)
            ++m_nModCount;
        m_nModStamp = m_nModCount;
        // Whatever was worked out from the boards no longer holds.
        m_dwDocFlags &= ~(DF_STATS_CURRENT | DF_ST_ANALYSIS);
        AppServices().ScheduleRecoverySave();
    } else {
        m_nSavedModStamp = m_nModStamp;
    }
    if (!IsSecondary())
        FrameHost().RefreshSourceWindows();
    m_bModified = modified;
}

void CQuorvelDoc::RestoreModStamp(int stamp)
{
    m_nModStamp = stamp;
    m_bModified = m_nModStamp != m_nSavedModStamp;
}

CTextSelection CQuorvelDoc::EndOfBoardSelection()
{
    CTextSelection selection;
    selection.m_nAnchor = INT_MAX;
    selection.m_nCaret = INT_MAX;
    selection.m_nOrigin = INT_MAX;
    selection.m_nSection = 8;
    return selection;
}

int CQuorvelDoc::SetCurrentBoard(int index, int mode, unsigned extraHint, const CTextSelection* selection)
{
    const int previous = m_nCurGame;
    if (index >= GetGameCount())
        index = GetGameCount() - 1;
    if (index < -1)
        index = -1;
    m_nCurGame = index;
    m_pCurGame = GetGame(index);

    const int kind = mode & 0xFFFF;
    if (kind != SCB_INDEX_ONLY) {
        if (!IsSecondary()) {
            if (FrameHost().FindBoardSelector())
                FrameHost().SelectBoardInSelector(index);
            else
                m_dwDocFlags |= DF_NO_SELECTOR;
        }
        if (kind == SCB_SELECT || kind == SCB_NAVIGATE) {
            FrameHost().ShowFrameMessage(QString(), 3);
            CTextSelection next;
            if (!m_pCurGame) {
                next.m_nAnchor = -1;
                next.m_nCaret = -1;
            } else if (selection) {
                next = *selection;
            } else {
                next = EndOfBoardSelection();
            }
            SetSelection(next);
            FrameHost().CloseBoardValidationReport();
            m_dwDocFlags &= ~DF_VALIDATING_ALL;
            unsigned hint = extraHint | 0x2000u | (kind == SCB_NAVIGATE ? HINT_NAVIGATED : 0x8000u);
            if (!(static_cast<unsigned>(mode) & 0x80000000u))
                hint |= 0x4000u;
            ViewHost().UpdateAllViews(*this, hint);
            // Toolbar and menu states follow the new board at once.
            FrameHost().UpdateCommandStates();
        }
    }
    AppServices().ScheduleRecoverySave();
    return previous;
}

void CQuorvelDoc::RefillBoardCombo()
{
    // The boards may have changed anywhere: a run of inserted boards starts again.
    m_pInsertRun.reset();
    // Without a selector to fill (a secondary document, a batch run) the
    // labels are built when something reads them; the Debug setting they
    // follow is read now, as it would be for the selector.
    const bool selector = !IsSecondary() && FrameHost().FindBoardSelector();
    if (!selector) {
        m_nIndexByPosition = CProfile::GetInt(QStringLiteral("Debug"), QStringLiteral("IndexByPosition"), 0);
        m_bBoardLabelsStale = true;
        if (!IsSecondary())
            m_dwDocFlags |= DF_NO_SELECTOR;
        return;
    }
    // Many boards take a moment: show the wait cursor until done.
    const CScopedWaitCursor wait(FrameHost(), GetGameCount() > 100);
    QStringList labels;
    GetBoardLabels(labels);
    FrameHost().FillBoardSelector(labels, m_nCurGame);
    m_dwDocFlags &= ~DF_NO_SELECTOR;
}

void CQuorvelDoc::SetSelection(const CTextSelection& selection)
{
    m_selection = selection;
    AppServices().ScheduleRecoverySave();
}

CTextLayout* CQuorvelDoc::GetEditingLayout()
{
    return ViewHost().GetEditingLayout();
}

void CQuorvelDoc::RefreshCommentaryField(CTextLayout& layout)
{
    ViewHost().RefreshCommentaryField(layout);
}

CTextLayout* CQuorvelDoc::GetPageHeaderLayout(const CPBNGame* game)
{
    return ViewHost().GetPageHeaderLayout(game);
}

QString CQuorvelDoc::GetNonBreakingSpaceText()
{
    return ViewHost().GetNonBreakingSpaceText();
}

QString CQuorvelDoc::GetMinusText()
{
    return ViewHost().GetMinusText();
}

bool CQuorvelDoc::GetLayoutMetrics(CLayoutContext& context, int& fontSizeTenths, int& pixelsPerInch, double& zoom)
{
    return ViewHost().GetLayoutMetrics(context, fontSizeTenths, pixelsPerInch, zoom);
}

void CQuorvelDoc::ClearCachedLayoutSizes()
{
    for (const auto& game : m_games) {
        DropMeasuredSizes(*game);
    }
}

void CQuorvelDoc::InvalidateFontLayouts(int fontSlot, CPBNGame& game)
{
    switch (fontSlot) {
    case 0:
        if (game.HasLayouts())
            game.EventLayout().m_nLaidOut = 0;
        break;
    case 1:
        if (game.HasLayouts())
            game.DiagramLayout().m_nLaidOut = 0;
        for (int tag : {TAG_AUCTION, TAG_PLAY}) {
            if (const CPBNTag* record = std::as_const(game).GetTagRecord(tag)) {
                for (auto& note : record->m_notes)
                    note->m_layout.m_nLaidOut = 0;
            }
        }
        break;
    case 3:
        if (!game.HasLayouts())
            break;
        for (auto& layout : game.CommentaryLayouts())
            layout.m_nLaidOut = 0;
        break;
    default:
        break;
    }
    DropMeasuredSizes(game);
}

void CQuorvelDoc::InvalidateGameLayout(CPBNGame& game)
{
    for (int slot : {0, 1, 3})
        InvalidateFontLayouts(slot, game);
}

void CQuorvelDoc::InvalidateOtherLayouts(int fontSlot, const CPBNGame* game)
{
    for (const auto& other : m_games) {
        if (other.get() != game)
            InvalidateFontLayouts(fontSlot, *other);
    }
}

void CQuorvelDoc::InvalidateAllLayouts()
{
    for (const auto& game : m_games)
        InvalidateGameLayout(*game);
}

void CQuorvelDoc::OnFontChanged(int /*slot*/)
{
    SetModifiedFlag();
}

bool CQuorvelDoc::SetCenter(bool on)
{
    const std::uint32_t options = on ? (m_dwOptions | QVO_CENTER) : (m_dwOptions & ~std::uint32_t(QVO_CENTER));
    if (options == m_dwOptions)
        return false;
    m_dwOptions = options;
    SetModifiedFlag();
    InvalidateAllLayouts();
    ViewHost().UpdateAllViews(*this, 0);
    return true;
}

bool CQuorvelDoc::SetLandscape(bool on)
{
    const std::uint32_t options = on ? (m_dwOptions | QVO_LANDSCAPE) : (m_dwOptions & ~std::uint32_t(QVO_LANDSCAPE));
    if (options == m_dwOptions)
        return false;
    m_dwOptions = options;
    SetModifiedFlag();
    PrinterHost().SetLandscape(on);
    InvalidateAllLayouts();
    return true;
}
