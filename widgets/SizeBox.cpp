/*
 * Keeps a window's controls in place while it is resized, and stores its rectangle and list
 * columns through CProfile. The constructor records each control's starting rectangle, searches
 * for the smallest size that still works, then starts watching the window and restores what was
 * stored. From then on a resize event leads through LayOut and Compute to new control geometry,
 * and a hide event leads to Save. The static functions read and write the stored text and check
 * each value before it is used.
 */
#include "widgets/SizeBox.h"

#include "platform/Profile.h"

#include <QtCore/QEvent>
#include <QtCore/QVariant>
#include <QtGui/QGuiApplication>
#include <QtGui/QResizeEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListView>
#include <QtWidgets/QSizeGrip>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QWidget>

#include <limits>

namespace {

const QString kWindowRect = QStringLiteral("WindowRect");
const QString kWidth = QStringLiteral("Width");
const QString kOrder = QStringLiteral("Order");
const QString kType = QStringLiteral("Type");
// The property that holds the kind another view shows a list's rows in.
constexpr char kListTypeProperty[] = "qvListType";

// Stored values come from a file anyone may edit: a rectangle beyond these
// bounds is no window of ours, and arithmetic on it stays far from overflow.
constexpr int kMaxCoordinate = 1000000;
constexpr int kMaxExtent = 100000;
constexpr long long kMaxColumnWidth = 100000;

// CRect's right and bottom lie one past the last pixel, unlike QRect::right() and bottom(), so
// both conversions go through width and height: x 10 with width 5 gives 10 to 15, where
// QRect::right() says 14.
CRect ToCRect(const QRect& r)
{
    return CRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

QRect ToQRect(const CRect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// Both comparisons are strict, so rectangles that only share an edge, such as 0 to 50 and 50 to
// 100, do not collide.
bool Intersect(const CRect& a, const CRect& b)
{
    return std::max(a.left, b.left) < std::min(a.right, b.right)
           && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// The control's rectangle in the window's client coordinates.
CRect RectInWindow(QWidget& window, QWidget& control)
{
    const QPoint origin = control.parentWidget() == &window ? control.pos()
                                                            : control.mapTo(&window, QPoint(0, 0));
    return CRect{origin.x(), origin.y(), origin.x() + control.width(), origin.y() + control.height()};
}

QHeaderView* HeaderOf(QAbstractItemView& list)
{
    if (auto* tree = qobject_cast<QTreeView*>(&list))
        return tree->header();
    if (auto* table = qobject_cast<QTableView*>(&list))
        return table->horizontalHeader();
    return nullptr;
}

// The number written by C's "%d": no separators, the minus sign only.
QString Join(const std::vector<int>& values)
{
    QString text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            text += QLatin1Char(',');
        text += QString::number(values[i]);
    }
    return text;
}

} // namespace

CSizeBox::CSizeBox(QWidget& window, const std::vector<CRule>& rules, const QString& section, bool grip,
                   LayoutCallback callback)
    : QObject(&window), m_window(window), m_strSection(section), m_callback(std::move(callback))
{
    setObjectName(QStringLiteral("SizeBox"));
    // A window that was never sized takes the size its layout asks for.
    if (!m_window.testAttribute(Qt::WA_Resized) && m_window.isWindow())
        m_window.resize(m_window.sizeHint().expandedTo(m_window.minimumSizeHint()));
    // The reference for every later dx and dy, so it is measured only after the resize above has
    // settled the size.
    m_client = CRect{0, 0, m_window.width(), m_window.height()};

    if (grip) {
        m_pGrip = new QSizeGrip(&m_window);
        m_pGrip->setObjectName(QString::number(GRIP_ID));
        const QSize size = m_pGrip->sizeHint();
        m_pGrip->setGeometry(m_client.right - size.width(), m_client.bottom - size.height(), size.width(),
                             size.height());
        m_pGrip->show();
        CStretchEntry entry;
        entry.m_nId = GRIP_ID;
        entry.m_nFlags = SB_MOVE_X | SB_MOVE_Y;
        entry.m_initial = entry.m_computed = RectInWindow(m_window, *m_pGrip);
        entry.m_pControl = m_pGrip;
        m_entries.push_back(entry);
    }
    for (const CRule& rule : rules) {
        if (rule.id == 0)
            break;
        CStretchEntry entry;
        entry.m_nId = rule.id;
        entry.m_nFlags = rule.flags;
        if (QWidget* control = m_window.findChild<QWidget*>(QString::number(rule.id))) {
            entry.m_pControl = control;
            entry.m_initial = entry.m_computed = RectInWindow(m_window, *control);
        }
        m_entries.push_back(entry);
    }
    // The order matters: the minimum needs the recorded rectangles, and Restore comes last because
    // it lays the controls out from them.
    ComputeMinimum();
    m_window.installEventFilter(this);
    Restore();
}

CSizeBox::~CSizeBox() = default;

// Works from the initial rectangle only. With the half and move bits set and dx 5, a control from
// 100 to 180 goes to 102 to 183: the left edge takes 2 pixels, the right edge the other 3, so an
// odd change widens the control by one.
CRect CSizeBox::Stretch(const CRect& initial, unsigned flags, int dx, int dy)
{
    CRect r = initial;
    if (flags & SB_MOVE_X) {
        if (flags & SB_HALF_X) {
            r.left += dx / 2;
            r.right += dx - dx / 2;
        } else {
            r.left += dx;
            r.right += dx;
        }
    }
    // Stretching starts again from the initial edges, so it overrides a move bit on the same axis
    // instead of adding to it.
    if (flags & SB_STRETCH_X) {
        r.left = initial.left;
        r.right = initial.right + dx;
    }
    if (flags & SB_MOVE_Y) {
        if (flags & SB_HALF_Y) {
            r.top += dy / 2;
            r.bottom += dy - dy / 2;
        } else {
            r.top += dy;
            r.bottom += dy;
        }
    }
    if (flags & SB_STRETCH_Y) {
        r.top = initial.top;
        r.bottom = initial.bottom + dy;
    }
    return r;
}

// dx and dy are negative when the window is smaller than at attachment. Entries whose control is
// missing or has since been destroyed are skipped and keep the rectangle they had.
void CSizeBox::Compute(std::vector<CStretchEntry>& entries, int cx, int cy, bool placing) const
{
    const int dx = cx - m_client.Width();
    const int dy = cy - m_client.Height();
    for (CStretchEntry& entry : entries) {
        if (!entry.m_pControl)
            continue;
        // The trial sizes of ComputeMinimum don't reach the callback, which is handed the real
        // control and could act on it; a plain stretch stands in.
        if ((entry.m_nFlags & SB_CUSTOM) && !placing) {
            entry.m_computed = Stretch(entry.m_initial, SB_STRETCH_X | SB_STRETCH_Y, dx, dy);
            continue;
        }
        entry.m_computed = Stretch(entry.m_initial, entry.m_nFlags, dx, dy);
        if ((entry.m_nFlags & SB_CUSTOM) && m_callback)
            m_callback(*entry.m_pControl, entry.m_computed);
    }
}

// A layout is valid when every rectangle is non-empty, lies inside the client area and overlaps no
// other; each pair is compared once.
bool CSizeBox::IsValid(const std::vector<CStretchEntry>& entries, int cx, int cy)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const CRect& r = entries[i].m_computed;
        if (r.left < 0 || r.right > cx || r.top < 0 || r.bottom > cy || r.IsEmpty())
            return false;
        for (std::size_t j = i + 1; j < entries.size(); ++j) {
            if (Intersect(r, entries[j].m_computed))
                return false;
        }
    }
    return true;
}

// Shrinks a copy of the entries pixel by pixel, first the width at full height, then the height at
// the width found, each until a size fails. Take a fixed control from 0 to 50 and, beside it, a
// moving one from 80 to 130 in a window 140 wide: width 110 puts the second at 50 to 100, which is
// still valid, but 109 makes them overlap, so the minimum is 110.
void CSizeBox::ComputeMinimum()
{
    // Without rules the window's own layout answers for its minimum.
    if (m_entries.empty())
        return;
    std::vector<CStretchEntry> trial = m_entries;
    int w = m_client.Width();
    const int h0 = m_client.Height();
    while (w > 0) {
        Compute(trial, w - 1, h0, false);
        if (!IsValid(trial, w - 1, h0))
            break;
        --w;
    }
    int h = h0;
    while (h > 0) {
        Compute(trial, w, h - 1, false);
        if (!IsValid(trial, w, h - 1))
            break;
        --h;
    }
    m_minimum = QSize(w, h);
    m_window.setMinimumSize(m_minimum);
}

void CSizeBox::LayOut(QSize client)
{
    if (m_entries.empty())
        return;
    Compute(m_entries, client.width(), client.height(), true);
    for (const CStretchEntry& entry : m_entries) {
        QWidget* control = entry.m_pControl;
        if (!control)
            continue;
        QRect rect = ToQRect(entry.m_computed);
        // setGeometry wants parent coordinates, but the computed rectangle is in the window's, so
        // a nested control's is shifted back by its parent's offset.
        if (control->parentWidget() != &m_window && control->parentWidget())
            rect.translate(-control->parentWidget()->mapTo(&m_window, QPoint(0, 0)));
        control->setGeometry(rect);
    }
}

bool CSizeBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window) {
        // A spontaneous hide comes from the window system, as when minimising, and is not saved.
        // The base class returns false, so the window still handles both events itself.
        if (event->type() == QEvent::Resize)
            LayOut(static_cast<QResizeEvent*>(event)->size());
        else if (event->type() == QEvent::Hide && !event->spontaneous())
            Save();
    }
    return QObject::eventFilter(watched, event);
}

void CSizeBox::Restore()
{
    if (m_strSection.isEmpty())
        return;
    // While this is above zero Save does nothing, so a hide in the middle of restoring can't
    // overwrite the stored values with half-restored ones.
    ++m_nRestoreDepth;
    if (QAbstractItemView* list = FindList(m_window))
        LoadListColumns(m_strSection, *list);
    if (m_window.isWindow()) {
        if (const std::optional<QRect> rect = LoadWindowRect(m_strSection, kWindowRect)) {
            // Without a grip the window keeps its own size and takes the place.
            m_window.setGeometry(m_pGrip ? *rect : QRect(rect->topLeft(), m_window.size()));
            m_bRestoredRect = true;
            // A hidden window hears of its new size only when shown.
            LayOut(m_window.size());
        }
    }
    --m_nRestoreDepth;
}

void CSizeBox::Save()
{
    if (m_strSection.isEmpty() || m_nRestoreDepth != 0)
        return;
    if (m_window.isWindow()) {
        SaveWindowRect(m_window, m_strSection, kWindowRect);
    } else if (QAbstractItemView* list = FindList(m_window)) {
        SaveListColumns(m_strSection, *list);
    }
}

// ---- Stored values -------------------------------------------------------------------

void CSizeBox::SaveWindowRect(QWidget& window, const QString& section, const QString& valueName)
{
    if (section.isEmpty())
        return;
    if (window.isWindow()) {
        // The window manager owns the frame: what is kept is the window's own
        // rectangle, as it was before a maximise or minimise.
        const bool normal = !(window.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
        const QRect rect = normal ? window.geometry() : window.normalGeometry();
        if (rect.isValid()) {
            // The stored order is left, right, top, bottom: a 640 by 480 window at (100, 50) gives
            // "100:740:50:530".
            const CRect r = ToCRect(rect);
            CProfile::WriteString(section, valueName,
                                  QStringLiteral("%1:%2:%3:%4").arg(r.left).arg(r.right).arg(r.top).arg(r.bottom));
        }
    }
    if (QAbstractItemView* list = FindList(window))
        SaveListColumns(section, *list);
}

// The first bad field rejects the whole text; an empty text splits into a single field and fails
// the count. The bound on each number also keeps the subtractions below within int, as two such
// values differ by at most 2000000.
std::optional<QRect> CSizeBox::ParseWindowRect(const QString& text)
{
    const QStringList fields = text.split(QLatin1Char(':'));
    if (fields.size() != 4)
        return std::nullopt;
    int values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = fields[i].trimmed().toInt(&ok, 10);
        if (!ok || values[i] < -kMaxCoordinate || values[i] > kMaxCoordinate)
            return std::nullopt;
    }
    const int left = values[0], right = values[1], top = values[2], bottom = values[3];
    if (right <= left || bottom <= top || right - left > kMaxExtent || bottom - top > kMaxExtent)
        return std::nullopt;
    return ToQRect(CRect{left, top, right, bottom});
}

std::optional<QRect> CSizeBox::LoadWindowRect(const QString& section, const QString& valueName)
{
    if (section.isEmpty())
        return std::nullopt;
    const std::optional<QRect> rect = ParseWindowRect(CProfile::GetString(section, valueName));
    if (!rect)
        return std::nullopt;
    return ClampToWorkArea(*rect);
}

QRect CSizeBox::ClampToWorkArea(const QRect& rect)
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty())
        return rect;
    // The screen that holds the rectangle's centre, else the nearest one.
    const QPoint centre = rect.center();
    QScreen* nearest = nullptr;
    long long best = std::numeric_limits<long long>::max();
    // The squared distance from the centre to the screen is 0 when the centre lies inside, so that
    // screen wins; on a tie the earlier one stays. The squares can exceed an int, hence long long.
    for (QScreen* screen : screens) {
        const QRect g = screen->geometry();
        const long long dx = centre.x() < g.left() ? g.left() - centre.x() : centre.x() > g.right() ? centre.x() - g.right() : 0;
        const long long dy = centre.y() < g.top() ? g.top() - centre.y() : centre.y() > g.bottom() ? centre.y() - g.bottom() : 0;
        const long long distance = dx * dx + dy * dy;
        if (distance < best) {
            best = distance;
            nearest = screen;
        }
    }
    const CRect work = ToCRect(nearest->availableGeometry());
    CRect r = ToCRect(rect);
    // A size saved on a larger desktop is cut to this screen's work area and
    // the window fills it in that direction, so that its buttons can be reached.
    if (r.right - r.left > work.right - work.left) {
        r.left = work.left;
        r.right = work.right;
    }
    if (r.bottom - r.top > work.bottom - work.top) {
        r.top = work.top;
        r.bottom = work.bottom;
    }
    // The far edge moves first, because its shift is worked out from the old near edge.
    auto shiftX = [&r](int left) { r.right += left - r.left; r.left = left; };
    auto shiftY = [&r](int top) { r.bottom += top - r.top; r.top = top; };
    // With a work area from 0 to 1920, a window from 1900 to 2500 moves to 1820 to 2420, so 100
    // pixels show. A window that starts left of the area is brought to its left edge.
    if (r.left > work.right - 100)
        shiftX(work.right - 100);
    if (r.left < work.left)
        shiftX(work.left);
    if (r.top < work.top)
        shiftY(work.top);
    if (r.top > work.bottom - 100)
        shiftY(work.bottom - 100);
    return ToQRect(r);
}

QAbstractItemView* CSizeBox::FindList(QWidget& window)
{
    for (QObject* child : window.children()) {
        auto* list = qobject_cast<QAbstractItemView*>(child);
        // A header is itself a QAbstractItemView, so it is passed over to keep it from being taken
        // for the list.
        if (list && !qobject_cast<QHeaderView*>(list))
            return list;
    }
    return nullptr;
}

// Each round reads blanks, a sign, a base prefix and digits, then skips one character, whatever it
// is. "80,0x1f,017" gives 80, 31 and 15. An empty item ends the list, so "80,,90" gives only 80,
// and an empty text gives an empty list.
std::vector<long long> CSizeBox::ParseNumberList(const QString& text)
{
    std::vector<long long> numbers;
    const qsizetype n = text.size();
    qsizetype p = 0;
    auto digit = [](QChar c, int base) -> int {
        const char16_t u = c.unicode();
        int v = -1;
        if (u >= u'0' && u <= u'9')
            v = u - u'0';
        else if (u >= u'a' && u <= u'f')
            v = u - u'a' + 10;
        else if (u >= u'A' && u <= u'F')
            v = u - u'A' + 10;
        return v >= 0 && v < base ? v : -1;
    };
    while (p < n) {
        while (p < n && text[p].isSpace())
            ++p;
        bool negative = false;
        if (p < n && (text[p] == QLatin1Char('-') || text[p] == QLatin1Char('+')))
            negative = text[p++] == QLatin1Char('-');
        int base = 10;
        // The leading 0 of an octal number is left to be read as a digit, which lets a lone "0"
        // count as a number. The prefix "0x" is skipped only when a hexadecimal digit follows.
        if (p < n && text[p] == QLatin1Char('0')) {
            base = 8;
            if (p + 2 < n && (text[p + 1] == QLatin1Char('x') || text[p + 1] == QLatin1Char('X'))
                && digit(text[p + 2], 16) >= 0) {
                base = 16;
                p += 2;
            }
        }
        const qsizetype start = p;
        long long value = 0;
        while (p < n) {
            const int d = digit(text[p], base);
            if (d < 0)
                break;
            // Tested before multiplying, so value never leaves the int range: in base 10 with
            // digit 8 the limit is 214748363, which refuses 2147483648.
            if (value > (std::numeric_limits<int>::max() - d) / base)
                return numbers;     // does not fit: the list ends here
            value = value * base + d;
            ++p;
        }
        if (p == start)
            break;
        numbers.push_back(negative ? -value : value);
        ++p;    // one separator character
    }
    return numbers;
}

void CSizeBox::SaveListColumns(const QString& section, QAbstractItemView& list)
{
    if (section.isEmpty())
        return;
    std::vector<int> widths;
    std::vector<int> order;
    int type = LIST_DETAILS;
    if (QHeaderView* header = HeaderOf(list)) {
        // Both lists run by logical index: a column's width, and the place it is shown at. Columns
        // A, B, C shown as C, A, B are stored with the order "1,2,0".
        for (int i = 0; i < header->count(); ++i) {
            widths.push_back(header->sectionSize(i));
            order.push_back(header->visualIndex(i));
        }
    } else if (auto* view = qobject_cast<QListView*>(&list)) {
        type = view->viewMode() == QListView::IconMode ? LIST_ICON : LIST_LIST;
    }
    CProfile::WriteString(section, kWidth, Join(widths));
    CProfile::WriteString(section, kOrder, Join(order));
    const QVariant shownAs = list.property(kListTypeProperty);
    if (shownAs.isValid())
        type = shownAs.toInt();
    CProfile::WriteString(section, kType, QString::number(type));
}

void CSizeBox::SetListType(QAbstractItemView& list, int type)
{
    list.setProperty(kListTypeProperty, type);
}

int CSizeBox::LoadListType(const QString& section)
{
    if (section.isEmpty())
        return -1;
    bool ok = false;
    const int type = CProfile::GetString(section, kType).trimmed().toInt(&ok);
    return ok && type >= LIST_ICON && type <= LIST_LIST ? type : -1;
}

void CSizeBox::LoadListColumns(const QString& section, QAbstractItemView& list)
{
    if (section.isEmpty())
        return;
    if (QHeaderView* header = HeaderOf(list)) {
        const int count = header->count();
        const std::vector<long long> widths = ParseNumberList(CProfile::GetString(section, kWidth));
        // Extra stored widths are ignored, columns without one keep theirs, and a width out of
        // range is skipped alone.
        for (int i = 0; i < count && i < static_cast<int>(widths.size()); ++i) {
            if (widths[i] >= 0 && widths[i] <= kMaxColumnWidth)
                header->resizeSection(i, static_cast<int>(widths[i]));
        }
        // The order is taken only as a whole permutation of the columns.
        const std::vector<long long> order = ParseNumberList(CProfile::GetString(section, kOrder));
        if (static_cast<int>(order.size()) == count) {
            // Turns "column i is at place v" into "place v holds column i": the order 1,2,0
            // becomes 2,0,1. A place that is already filled is a duplicate and voids the whole
            // order.
            std::vector<int> logicalAt(static_cast<std::size_t>(count), -1);
            bool permutation = true;
            for (int i = 0; i < count && permutation; ++i) {
                const long long v = order[static_cast<std::size_t>(i)];
                permutation = v >= 0 && v < count && logicalAt[static_cast<std::size_t>(v)] < 0;
                if (permutation)
                    logicalAt[static_cast<std::size_t>(v)] = i;
            }
            if (permutation) {
                // Places are filled from the left. The column to move is at its target or to the
                // right of it, so those already placed stay put.
                for (int visual = 0; visual < count; ++visual)
                    header->moveSection(header->visualIndex(logicalAt[static_cast<std::size_t>(visual)]), visual);
            }
        }
    }
    if (auto* view = qobject_cast<QListView*>(&list)) {
        const int type = LoadListType(section);
        if (type == LIST_ICON)
            view->setViewMode(QListView::IconMode);
        else if (type == LIST_SMALL_ICON || type == LIST_LIST)
            view->setViewMode(QListView::ListMode);
    }
}
