// Undo and redo: before a command changes the document it writes the part it
// will change as PBN text into a memory store; Undo and Redo write the same
// part of the current document into the opposite snapshot and read the old
// text back with the reader's undo mode.
//
// A step is applied all or nothing. Everything the read may change is kept
// aside before it starts (the boards it replaces are moved out, not copied)
// and put back when anything fails, and the stacks change only once the
// document has been restored, so a failure leaves the document, the
// program's colours, paper and translations, and both stacks as they were.

#include "document/QuorvelDoc.h"

#include "document/PBNReader.h"
#include "model/BoardItem.h"
#include "model/MeasuredSizes.h"
#include "model/Translate.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"

#include <QtCore/QByteArray>

#include <algorithm>
#include <array>
#include <optional>
#include <tuple>
#include <utility>

namespace {

constexpr std::uint32_t kRestoringSnapshot = 0x800;     // the source window is not refreshed meanwhile
constexpr std::uint32_t kSourceWindowState = 0x2000;    // the source window's own state, stale after a restore
constexpr unsigned kHintUndoRedo = 0x100;
constexpr unsigned kHintHeaderRestored = 0xA000;
constexpr int kPurposeUndo = 0x1;
constexpr int kPurposeStacked = 0x8;
constexpr int kMaxMenuText = 1024;

// The selection a snapshot records when its board is not the current one.
CTextSelection EmptySnapshotSelection()
{
    CTextSelection selection;
    selection.m_nAnchor = 0;
    selection.m_nCaret = 0;
    selection.m_nNote = -1;
    selection.m_nHeadingSeat = -1;
    return selection;
}

bool IsSnapshotKind(int kind)
{
    return kind >= CQuorvelDoc::SNAP_DOCUMENT && kind <= CQuorvelDoc::SNAP_HEADER;
}

// The text of a snapshot, without its terminator, viewed in place in the
// store's buffer (which the caller keeps). Only a closed memory store in
// UTF-16 is one that MakeSnapshot wrote; anything else is refused before the
// document is touched.
QStringView SnapshotText(const CTextStore& store, const QByteArray& bytes)
{
    if (!IsSnapshotKind(store.GetKind()) || store.GetCodePage() != CP_UTF16LE || bytes.isNull()
        || bytes.size() % 2 != 0)
        ThrowArchiveException(CArchiveException::badIndex);
    qsizetype units = bytes.size() / 2;
    const auto* data = reinterpret_cast<const char16_t*>(bytes.constData());
    while (units > 0 && data[units - 1] == 0)
        --units;
    return QStringView(data, units);
}

// Tells the views and the board selector that the document is what it was,
// after a failed restore had already shown them part of the new state. They
// only display; the restore's own failure is what the caller must see.
void ResyncAfterFailure(CQuorvelDoc& doc, CViewHost& host)
{
    try {
        if (!doc.IsSecondary())
            doc.RefillBoardCombo();
        host.UpdateAllViews(doc, 0);
    } catch (...) {
    }
}

} // namespace

// Everything besides the boards that restoring a snapshot may change: the
// document's header values, counters, current board and selection, and the
// program-wide colours, paper, orientation and translations its header
// directives set. Taken before a restore, put back when it fails.
struct CQuorvelDoc::CRestoreState
{
    explicit CRestoreState(CQuorvelDoc& doc)
        : docFlags(doc.m_dwDocFlags), options(doc.m_dwOptions), layoutKind(doc.m_nLayoutKind),
          margins(doc.m_rcMargins), defaultMargins(doc.m_rcDefaultMargins), gutterWidth(doc.m_nGutterWidth),
          gutterHeight(doc.m_nGutterHeight), bidCardSpacing(doc.m_nBidCardSpacing),
          showBoardLabels(doc.m_nShowBoardLabels), showCardTable(doc.m_nShowCardTable),
          eventSpacing(doc.m_nEventSpacing), paraIndent(doc.m_nParaIndent), fonts(doc.m_fonts),
          pipFont(doc.m_pipFont), titles(doc.m_titles), pageFooter(doc.m_pageFooter),
          recoveryState(doc.m_strRecoveryState), titleLogo(doc.m_strTitleLogo),
          titleBoxText(doc.m_strTitleBoxText), lastPageText(doc.m_strLastPageText),
          titleBoxCenter(doc.m_bTitleBoxCenter), lastPageCenter(doc.m_bLastPageCenter),
          selection(doc.m_selection), unknownHeaderLines(doc.m_unknownHeaderLines),
          layoutPath(doc.m_strLayoutPath), modCount(doc.m_nModCount), modStamp(doc.m_nModStamp),
          savedModStamp(doc.m_nSavedModStamp), modified(doc.m_bModified), loadedLength(doc.m_nLoadedLength),
          curGame(doc.m_nCurGame), curGamePtr(doc.m_pCurGame), indexByPosition(doc.m_nIndexByPosition)
    {
        if (doc.m_pHtmlOptions) {
            htmlOptions.emplace(*doc.m_pHtmlOptions);
            htmlModified = doc.m_pHtmlOptions->m_bModified;
        }
        for (std::size_t i = 0; i < layouts.size(); ++i)
            if (doc.m_pLayouts[i])
                layouts[i] = *doc.m_pLayouts[i];
        CAppServices& services = doc.AppServices();
        for (int i = 0; i < COLOR_COUNT; ++i)
            colors[std::size_t(i)] = services.GetColor(i);
        CPrinterHost& printer = doc.PrinterHost();
        paper = printer.GetPaperInfo();
        landscape = printer.IsLandscape();
        const CTranslate& translate = CTranslate::GetTranslate();
        for (int i = 0; i < CTranslate::PHRASE_COUNT; ++i)
            translations[std::size_t(i)] = translate.GetTranslation(i);
    }

    // Puts every value back; the boards must already be back in place.
    // Nothing here allocates beyond what the values held before.
    void PutBack(CQuorvelDoc& doc) const
    {
        doc.m_dwDocFlags = docFlags;
        doc.m_dwOptions = options;
        doc.m_nLayoutKind = layoutKind;
        doc.m_rcMargins = margins;
        doc.m_rcDefaultMargins = defaultMargins;
        doc.m_nGutterWidth = gutterWidth;
        doc.m_nGutterHeight = gutterHeight;
        doc.m_nBidCardSpacing = bidCardSpacing;
        doc.m_nShowBoardLabels = showBoardLabels;
        doc.m_nShowCardTable = showCardTable;
        doc.m_nEventSpacing = eventSpacing;
        doc.m_nParaIndent = paraIndent;
        doc.m_fonts = fonts;
        doc.m_pipFont = pipFont;
        doc.m_titles = titles;
        doc.m_pageFooter = pageFooter;
        doc.m_strRecoveryState = recoveryState;
        doc.m_strTitleLogo = titleLogo;
        doc.m_strTitleBoxText = titleBoxText;
        doc.m_strLastPageText = lastPageText;
        doc.m_bTitleBoxCenter = titleBoxCenter;
        doc.m_bLastPageCenter = lastPageCenter;
        doc.m_selection = selection;
        doc.m_unknownHeaderLines = unknownHeaderLines;
        doc.m_strLayoutPath = layoutPath;
        doc.m_nModCount = modCount;
        doc.m_nModStamp = modStamp;
        doc.m_nSavedModStamp = savedModStamp;
        doc.m_bModified = modified;
        doc.m_nLoadedLength = loadedLength;
        doc.m_nCurGame = curGame;
        doc.m_pCurGame = curGamePtr;
        doc.m_nIndexByPosition = indexByPosition;
        doc.m_nIndexCache = 0;
        if (htmlOptions && doc.m_pHtmlOptions) {
            *doc.m_pHtmlOptions = *htmlOptions;
            doc.m_pHtmlOptions->m_bModified = htmlModified;
        }
        for (std::size_t i = 0; i < layouts.size(); ++i) {
            if (!layouts[i])
                doc.m_pLayouts[i].reset();
            else if (doc.m_pLayouts[i])
                *doc.m_pLayouts[i] = *layouts[i];
            else
                doc.m_pLayouts[i] = std::make_unique<CPageLayoutSettings>(*layouts[i]);
        }
        CAppServices& services = doc.AppServices();
        for (int i = 0; i < COLOR_COUNT; ++i)
            services.SetColor(i, colors[std::size_t(i)]);
        CPrinterHost& printer = doc.PrinterHost();
        printer.SetPaperInfo(paper);
        printer.SetLandscape(landscape);
        CTranslate& translate = CTranslate::GetTranslate();
        translate.ClearTranslations();
        for (int i = 0; i < CTranslate::PHRASE_COUNT; ++i)
            if (!translations[std::size_t(i)].isEmpty())
                translate.SetTranslation(CTranslate::BuiltInPhrase(i), translations[std::size_t(i)]);
    }

    std::uint32_t docFlags, options;
    int layoutKind;
    CInchRect margins, defaultMargins;
    int gutterWidth, gutterHeight, bidCardSpacing, showBoardLabels, showCardTable, eventSpacing, paraIndent;
    std::array<CFontSpec, CFontSpec::SLOT_COUNT> fonts;
    CPipFont pipFont;
    CHandRecordTitles titles;
    CPageFooterData pageFooter;
    QString recoveryState, titleLogo, titleBoxText, lastPageText;
    int titleBoxCenter, lastPageCenter;
    CTextSelection selection;
    QStringList unknownHeaderLines;
    QString layoutPath;
    int modCount, modStamp, savedModStamp;
    bool modified;
    int loadedLength;
    int curGame;
    CPBNGame* curGamePtr;
    int indexByPosition;
    std::optional<CHtmlOptions> htmlOptions;
    int htmlModified = 0;
    std::array<std::optional<CPageLayoutSettings>, LAYOUT_SLOT_COUNT> layouts;
    std::array<std::uint32_t, COLOR_COUNT> colors{};
    CPaperInfo paper;
    bool landscape = false;
    std::array<QString, CTranslate::PHRASE_COUNT> translations;
};

namespace {

// The label, board, selections and stamp every step holds.
void SetStepValues(CQuorvelDoc& doc, CTextStore& store, const QString& label, int kind, int boardIndex)
{
    store.SetKind(kind);
    store.SetPurposeFlags(store.GetPurposeFlags() | kPurposeUndo);
    store.SetLabel(label);
    store.SetModStamp(doc.m_nModStamp);
    store.SetBoardIndex(boardIndex);
    store.SetRedoBoardIndex(-1);

    const CTextSelection selection =
        boardIndex == doc.m_nCurGame && boardIndex >= 0 ? doc.m_selection : EmptySnapshotSelection();
    store.SetSelectionBefore(selection);
    store.SetSelection(selection);
}

} // namespace

void CQuorvelDoc::MakeTextStep(CTextStore& store, const QString& label, int boardIndex)
{
    SetStepValues(*this, store, label, SNAP_TEXT, boardIndex);
}

bool CQuorvelDoc::MergeTextChange(const CTextChange& change, QStringView textNow)
{
    if (m_undo.empty())
        return false;
    CTextStore& newest = m_undo.back();
    const CTextChange& first = newest.GetTextChange();
    if (newest.GetKind() != SNAP_TEXT || newest.GetBoardIndex() != m_nCurGame || first.tag != change.tag)
        return false;
    CTextChange both = ComposeTextChanges(first, change, textNow);
    m_nUndoCharsTaken += std::uint64_t(both.removed.size());
    newest.SetTextChange(std::move(both));
    return true;
}

void CQuorvelDoc::MakeSnapshot(CTextStore& store, const QString& label, int kind, int boardIndex)
{
    if (!IsSnapshotKind(kind))
        ThrowInvalidArgException();
    SetStepValues(*this, store, label, kind, boardIndex);
    store.SetCodePage(CP_UTF16LE);
    if (kind == SNAP_DOCUMENT) {
        WriteDocument(store);
    } else {
        store.OpenMemory();
        WriteHeader(store, false, nullptr, -1);
        if (kind == SNAP_BOARD) {
            if (CPBNGame* game = GetGame(boardIndex))
                WriteGame(store, *game, true);
        }
        store.Close();
    }
    m_nUndoCharsTaken += std::uint64_t(store.GetLength() / 2);
}

void CQuorvelDoc::PushUndo(const CTextStore& store)
{
    // A store MakeSnapshot did not finish could never be undone, and would
    // block every step below it.
    const bool textStep = store.GetKind() == SNAP_TEXT;
    if (textStep ? store.GetTextChange().tag == TAG_NONE
                 : !IsSnapshotKind(store.GetKind()) || store.GetBuffer().isNull())
        ThrowInvalidArgException();
    if (textStep)
        m_nUndoCharsTaken += std::uint64_t(store.GetTextChange().removed.size());
    // Make room first, so that a failure leaves both stacks as they were.
    m_undo.reserve(m_undo.size() + 1);
    CTextStore entry(store);
    entry.SetPurposeFlags(entry.GetPurposeFlags() | kPurposeStacked);
    m_redo.clear();
    m_undo.push_back(std::move(entry));
}

void CQuorvelDoc::ClearUndoStacks()
{
    m_undo.clear();
    m_redo.clear();
}

// Undo and Redo differ only in which stack they take from and which they fill.
// The opposite snapshot is written and room is made for it before anything
// changes; the restore is all or nothing, and the stacks change only after it
// succeeded.
void CQuorvelDoc::ApplyUndoStep(bool isRedo)
{
    std::vector<CTextStore>& from = isRedo ? m_redo : m_undo;
    std::vector<CTextStore>& to = isRedo ? m_undo : m_redo;
    if (from.empty())
        return;
    const CTextStore step = from.back();
    const bool textStep = step.GetKind() == SNAP_TEXT;
    CTextStore opposite;
    if (textStep)
        MakeTextStep(opposite, step.GetLabel(), step.GetBoardIndex());
    else
        MakeSnapshot(opposite, step.GetLabel(), step.GetKind(), step.GetBoardIndex());
    opposite.SetRedoBoardIndex(step.GetRedoBoardIndex());
    opposite.SetSelectionBefore(step.GetSelectionBefore());
    opposite.SetSelection(step.GetSelectionAfter());
    opposite.SetUserWords(step.GetUserWords());
    opposite.SetPurposeFlags(opposite.GetPurposeFlags() | kPurposeStacked);
    to.reserve(to.size() + 1);

    if (textStep)
        opposite.SetTextChange(RestoreTextChange(step, isRedo));
    else
        RestoreSnapshot(step, isRedo);

    to.push_back(std::move(opposite));
    from.pop_back();
    if (!from.empty())
        FrameHost().ShowUndoRedoTip(isRedo ? ID_EDIT_REDO : ID_EDIT_UNDO);
}

void CQuorvelDoc::OnEditUndo()
{
    ApplyUndoStep(false);
}

void CQuorvelDoc::OnEditRedo()
{
    ApplyUndoStep(true);
}

namespace {

// What every restore does once the document holds the step's text: the
// step's stamp, the views, the document's flags as they were (statistics
// and the source window's state stale), the source windows and the
// recovery copy. Redo adds the words the step added to the user list, Undo
// removes them; last, so that nothing can fail once the list has changed.
void AnnounceRestore(CQuorvelDoc& doc, CViewHost& view, const CTextStore& store, unsigned hint,
                     std::uint32_t docFlags, bool isRedo)
{
    doc.RestoreModStamp(store.GetModStamp());
    view.UpdateAllViews(doc, hint);
    doc.m_dwDocFlags = docFlags & ~(DF_STATS_CURRENT | DF_ST_ANALYSIS | kSourceWindowState);
    if (!doc.IsSecondary())
        CFrameHost::Current().RefreshSourceWindows();
    CAppServices::Current().ScheduleRecoverySave();
    const QStringList userWords = store.GetUserWords();
    if (!userWords.isEmpty())
        CAppServices::Current().ApplyUserWords(userWords, isRedo);
}

} // namespace

void CQuorvelDoc::RestoreSnapshot(const CTextStore& store, bool isRedo)
{
    // Refuses a store that is no snapshot before anything changes.
    const QByteArray bytes = store.GetBuffer();
    const QStringView text = SnapshotText(store, bytes);
    const int kind = store.GetKind();
    const int index = store.GetBoardIndex();
    const int redoIndex = store.GetRedoBoardIndex();
    const int select = isRedo && redoIndex >= 0 ? redoIndex : index;
    const CTextSelection selection = isRedo ? store.GetSelectionAfter() : store.GetSelectionBefore();
    const unsigned hint = kHintUndoRedo | (kind == SNAP_HEADER ? kHintHeaderRestored : 0u);

    CViewHost& view = ViewHost();
    const CRestoreState saved(*this);

    // Kind 1: every board, moved out. Kind 2: the one board replaced. Kinds
    // 2 and 3: where the boards read were inserted or appended.
    std::vector<std::unique_ptr<CPBNGame>> oldGames;
    std::unique_ptr<CPBNGame> oldBoard;
    const bool replacesBoard = kind == SNAP_BOARD && index >= 0 && index < GetGameCount();
    const int countBefore = GetGameCount();
    const int readStart = replacesBoard ? index : countBefore;

    // The items of the boards that go wait in the spare list, where the
    // boards read take back the items the snapshot names; a failed restore
    // gives every board its own item again.
    std::vector<std::pair<CPBNGame*, CBoardItem*>> items;
    const auto releaseItem = [&items](CPBNGame& game) {
        if (CBoardItem* item = game.GetServerItem()) {
            items.emplace_back(&game, item);
            game.DetachServerItem();
        }
    };

    m_dwDocFlags |= kRestoringSnapshot;
    try {
        if (kind == SNAP_DOCUMENT) {
            for (const auto& game : m_games)
                releaseItem(*game);
            m_games.swap(oldGames);
            m_pCurGame = nullptr;
            m_nCurGame = -1;
            ResetDocument();
            ReadPbn(text, nullptr, PBN_READ_SNAPSHOT);
            m_nLoadedLength = store.GetLength();
            InvalidateAllLayouts();
            SetCurrentBoard(select, SCB_SELECT, 0, &selection);
        } else if (kind == SNAP_BOARD) {
            // No board is current while the list changes under the reader.
            m_pCurGame = nullptr;
            m_nCurGame = -1;
            if (replacesBoard) {
                releaseItem(*m_games[std::size_t(index)]);
                oldBoard = m_games.Take(std::size_t(index));
            }
            int insertAt = readStart;
            if (ReadPbn(text, &insertAt, PBN_READ_SNAPSHOT) != (replacesBoard ? 1 : 0)) {
                // A board only replaces the board at a valid index, and only
                // with the one board that was written for it.
                ThrowArchiveException(CArchiveException::badIndex);
            }
            InvalidateAllLayouts();
            SetCurrentBoard(select, SCB_SELECT, 0, &selection);
        } else {
            LoadLayoutDefaults(true, true);
            if (ReadPbn(text, nullptr, PBN_READ_SNAPSHOT) != 0)     // the header alone was written
                ThrowArchiveException(CArchiveException::badIndex);
            InvalidateAllLayouts();
        }
        AnnounceRestore(*this, view, store, hint, saved.docFlags, isRedo);
    } catch (...) {
        // Put the boards back exactly as they were, then every other value.
        if (kind == SNAP_DOCUMENT) {
            m_games.swap(oldGames);
            for (const auto& game : oldGames)
                game->DetachServerItem();
        } else {
            const int count = GetGameCount();
            const int readCount = std::max(0, count - (countBefore - (oldBoard ? 1 : 0)));
            if (readCount > 0 && readStart >= 0 && readStart + readCount <= count)
                m_games.erase(m_games.begin() + readStart, m_games.begin() + readStart + readCount);
            if (oldBoard)
                m_games.insert(m_games.begin() + index, std::move(oldBoard));
        }
        for (const auto& [game, item] : items)
            game->ReclaimServerItem(item);
        saved.PutBack(*this);
        InvalidateAllLayouts();
        ResyncAfterFailure(*this, view);
        throw;
    }
}

CTextChange CQuorvelDoc::RestoreTextChange(const CTextStore& store, bool isRedo)
{
    const CTextChange& change = store.GetTextChange();
    const int index = store.GetBoardIndex();
    CPBNGame* game = GetGame(index);
    const CPBNTag* record = game ? std::as_const(*game).GetTagRecord(change.tag) : nullptr;
    const QStringView now = record ? record->m_strCommentary.View() : QStringView();
    // A step that holds no change (another kind of store relabelled) is
    // refused before anything changes.
    if (!game || change.tag < TAG_COMMENT || !record || change.at < 0 || change.inserted < 0 || change.at + change.inserted > now.size())
        ThrowArchiveException(CArchiveException::badIndex);

    // The opposite change and the text put back are made before anything
    // changes.
    CTextChange opposite;
    opposite.tag = change.tag;
    opposite.at = change.at;
    opposite.removed = now.sliced(change.at, change.inserted).toString();
    opposite.inserted = change.removed.size();
    opposite.tagFlags = record->m_dwFlags;
    opposite.boardFlags = game->m_dwFlags;
    m_nUndoCharsTaken += std::uint64_t(opposite.removed.size());
    QString text;
    text.reserve(now.size() - change.inserted + change.removed.size());
    text += now.first(change.at);
    text += change.removed;
    text += now.sliced(change.at + change.inserted);

    const int redoIndex = store.GetRedoBoardIndex();
    const int select = isRedo && redoIndex >= 0 ? redoIndex : index;
    const CTextSelection selection = isRedo ? store.GetSelectionAfter() : store.GetSelectionBefore();
    CViewHost& view = ViewHost();
    const CRestoreState saved(*this);
    const QString oldText = record->m_strCommentary;
    const auto putText = [game](const CTextChange& values, const QString& stored) {
        game->SetCommentary(values.tag, stored, (values.tagFlags & TF_LINE_COMMENT) != 0);
        if (CPBNTag* tag = game->GetTagRecord(values.tag))
            tag->m_dwFlags = values.tagFlags;
        game->m_dwFlags = values.boardFlags;
    };

    m_dwDocFlags |= kRestoringSnapshot;
    try {
        putText(change, text);
        DropMeasuredSizes(*game);
        InvalidateAllLayouts();
        // The board is made current again, as a board read back would be.
        m_pCurGame = nullptr;
        m_nCurGame = -1;
        SetCurrentBoard(select, SCB_SELECT, 0, &selection);
        AnnounceRestore(*this, view, store, kHintUndoRedo, saved.docFlags, isRedo);
    } catch (...) {
        putText(opposite, oldText);
        DropMeasuredSizes(*game);
        saved.PutBack(*this);
        InvalidateAllLayouts();
        ResyncAfterFailure(*this, view);
        throw;
    }
    return opposite;
}

QString CQuorvelDoc::GetUndoRedoLabel(int command) const
{
    const std::vector<CTextStore>* stack = command == ID_EDIT_UNDO ? &m_undo
        : command == ID_EDIT_REDO                                  ? &m_redo
                                                                   : nullptr;
    if (!stack || stack->empty())
        return QString();
    QString label = stack->back().GetLabel();
    if (label.isNull())
        label = QLatin1String("");
    return label;
}

void CQuorvelDoc::OnUpdateEditUndoRedo(CCmdUI& cmdUI)
{
    const int command = cmdUI.m_nID;
    if (command != ID_EDIT_UNDO && command != ID_EDIT_REDO) {
        cmdUI.Enable(false);
        return;
    }
    cmdUI.Enable(!(command == ID_EDIT_UNDO ? m_undo : m_redo).empty());
    if (!cmdUI.m_bIsMenuItem)
        return;

    // The base: the menu text's first word ("&Undo" of "&Undo\tCtrl+Z"),
    // or the word after a leading "Edit".
    const QString menuText = cmdUI.m_strText.left(kMaxMenuText);
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    const auto wordAt = [&](qsizetype from) {
        qsizetype end = from;
        while (end < menuText.size() && !isBlank(menuText.at(end)))
            ++end;
        return std::pair(from, end);
    };
    auto [start, end] = wordAt(0);
    QString text = menuText.mid(start, end - start);
    if (text == QLatin1String("Edit")) {
        qsizetype next = end;
        while (next < menuText.size() && isBlank(menuText.at(next)))
            ++next;
        std::tie(start, end) = wordAt(next);
        text = menuText.mid(start, end - start);
    }

    const QString label = GetUndoRedoLabel(command);
    if (!label.isEmpty()) {
        text += QLatin1Char(' ');
        text += label;
    }
    // In place the container's menu shows no accelerators of its own.
    if (FrameHost().IsInPlaceActive() && menuText.indexOf(QLatin1Char('\t'), 1) > 0) {
        text += QStringLiteral("\tCtrl+");
        text += QLatin1Char(command == ID_EDIT_UNDO ? 'Z' : 'Y');
    }
    cmdUI.SetText(text);
}

void CQuorvelDoc::RefreshUndoSelection(const QString& label)
{
    if (!m_undo.empty() && m_undo.back().GetLabel() == label)
        m_undo.back().SetSelection(m_selection);
}
