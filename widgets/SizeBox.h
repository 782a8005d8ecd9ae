#pragma once
// Makes a dialog (or a form view) resizable and gives it a memory.
//
// Attached once to a window after its controls exist, a size box
//  - moves and stretches the window's controls by per-control rules whenever
//    the window changes size, always from their rectangles at attachment, so
//    repeated resizing accumulates no error;
//  - finds once, from those rules, the smallest size at which no two controls
//    collide, and refuses smaller sizes;
//  - optionally shows a size grip in the bottom-right corner;
//  - keeps the window's rectangle and the columns of its list in the profile,
//    under a section of its own, and puts them back on the next attachment.
// Controls are found by their object name, which is their control id ("1191").
// A window laid out by a Qt layout passes no rules: the layout moves its
// controls and sets its minimum, and the size box keeps its memory.
//
// The size box is a child of its window and goes with it.

#include "view/Geometry.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>

#include <functional>
#include <optional>
#include <vector>

class QAbstractItemView;
class QSizeGrip;
class QWidget;

class CSizeBox : public QObject
{
public:
    // Stretch bits; dx and dy are the change of the client size since attachment.
    enum : unsigned {
        SB_HALF_X = 0x0001,     // with SB_MOVE_X: move by dx/2 (truncated), the right edge by dx - dx/2
        SB_STRETCH_X = 0x0002,  // right += dx
        SB_MOVE_X = 0x0004,     // left and right += dx
        SB_MOVE_Y = 0x0010,     // top and bottom += dy
        SB_STRETCH_Y = 0x0020,  // bottom += dy
        SB_HALF_Y = 0x0040,     // with SB_MOVE_Y: move by dy/2, the bottom by dy - dy/2
        SB_CUSTOM = 0x8000,     // the layout callback places it; stretched both ways for the minimum
    };
    // The bottom row of buttons kept centred, and a control that fills.
    static constexpr unsigned SB_CENTRED = SB_HALF_X | SB_MOVE_X | SB_MOVE_Y;
    static constexpr unsigned SB_FILL = SB_STRETCH_X | SB_STRETCH_Y;
    // The control id of the size grip.
    static constexpr int GRIP_ID = 1949;

    struct CRule
    {
        int id;
        unsigned flags;
    };
    struct CStretchEntry
    {
        int m_nId = 0;
        unsigned m_nFlags = 0;
        CRect m_initial;    // in the window's client coordinates; empty when the control is missing
        CRect m_computed;   // of the last layout
        QPointer<QWidget> m_pControl;
    };
    // Places a custom control: its computed rectangle may be changed.
    using LayoutCallback = std::function<void(QWidget& control, CRect& rect)>;

    // Attaches to the window and restores its saved state. An empty section
    // neither saves nor restores anything.
    CSizeBox(QWidget& window, const std::vector<CRule>& rules, const QString& section, bool grip,
             LayoutCallback callback = {});
    ~CSizeBox() override;

    // The smallest client size the rules allow (the window's minimum size).
    QSize GetMinimumClientSize() const { return m_minimum; }
    const std::vector<CStretchEntry>& GetEntries() const { return m_entries; }
    QSizeGrip* GetGrip() const { return m_pGrip; }
    // Whether the window took a stored rectangle when attached; without one
    // it keeps the size its window gave it.
    bool HasRestoredRect() const { return m_bRestoredRect; }
    // Lays the controls out for a client size and moves them.
    void LayOut(QSize client);
    // Stores the window's rectangle (not of a child window) and its list's
    // columns under the section; what the window does when it is hidden.
    void Save();

    // ---- The stored values, also for windows without a size box ----
    // Stores a window's normal rectangle as "left:right:top:bottom" (not for
    // a child window), then the list columns of the window.
    static void SaveWindowRect(QWidget& window, const QString& section, const QString& valueName);
    // A stored rectangle, checked and clamped to the work area; nothing when
    // the section is empty, the value is missing or is not four numbers that
    // make a rectangle.
    static std::optional<QRect> LoadWindowRect(const QString& section, const QString& valueName);
    // "Width", "Order" and "Type" of a list.
    static void SaveListColumns(const QString& section, QAbstractItemView& list);
    static void LoadListColumns(const QString& section, QAbstractItemView& list);
    // The kinds of view a list is stored as ("Type").
    enum : int { LIST_ICON = 0, LIST_DETAILS = 1, LIST_SMALL_ICON = 2, LIST_LIST = 3 };
    // The stored kind, -1 when it is missing or no kind of list.
    static int LoadListType(const QString& section);
    // The kind a list is stored as when another view shows its rows in that
    // kind (a table whose icon kinds are a list view of their own).
    static void SetListType(QAbstractItemView& list, int type);
    // Moves a rectangle so that at least a 100-pixel corner of it lies on the
    // work area of the screen nearest to it; it keeps its size.
    static QRect ClampToWorkArea(const QRect& rect);
    // The remembered list of a window: its first direct child list.
    static QAbstractItemView* FindList(QWidget& window);

    // ---- The rules, for the window and its tests ----
    // Applies stretch bits to a rectangle for a change of (dx, dy).
    static CRect Stretch(const CRect& initial, unsigned flags, int dx, int dy);
    // "left:right:top:bottom" as stored; nothing unless exactly four whole
    // numbers that make a non-empty rectangle of a believable size.
    static std::optional<QRect> ParseWindowRect(const QString& text);
    // Numbers joined by one separator character, each read as C reads
    // integers with automatic base ("0x1f", "017", "12"); reading stops at
    // the first one that is not a number or does not fit.
    static std::vector<long long> ParseNumberList(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Computes each entry's rectangle for a client size; custom entries go
    // through the callback when placing, else are stretched both ways.
    void Compute(std::vector<CStretchEntry>& entries, int cx, int cy, bool placing) const;
    static bool IsValid(const std::vector<CStretchEntry>& entries, int cx, int cy);
    void ComputeMinimum();
    void Restore();

    QWidget& m_window;
    std::vector<CStretchEntry> m_entries;
    CRect m_client;                 // the client rectangle at attachment
    QString m_strSection;
    QSizeGrip* m_pGrip = nullptr;
    QSize m_minimum;
    int m_nRestoreDepth = 0;
    bool m_bRestoredRect = false;
    LayoutCallback m_callback;
};
