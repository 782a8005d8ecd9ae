/*
 * Keeps a font choice in step with its quoted text form, its slot default and its owner.
 * InitDefault fills a slot from the built-in table or from the user's setting, which it reads
 * through Parse. Later changes go through Set, which uses the two smaller setters and reports to
 * the owner through NotifyOwner; InitDefault and Parse write the fields directly and stay silent.
 * Sizes are held in tenths of a point, while the text form and Set work in whole points. The
 * generic family is a cache that is dropped when the face changes and filled again on demand.
 */
#include "document/FontSpec.h"

#include "document/ScanText.h"

#include "platform/FontService.h"
#include "platform/Profile.h"

#include <climits>
#include <cstdint>

namespace {

// Rows are looked up by slot number, so their order must follow the SLOT_ constants.
struct SlotDefault {
    const char* key;
    const char* profileName;    // value in "Settings" with the user's default; null: none
};

// Slot 3's settings value has always been spelled "Commenatry"; the
// document's key is spelled correctly.
constexpr SlotDefault kSlots[CFontSpec::SLOT_COUNT] = {
    {"Event", "Font:Event"},
    {"Diagram", "Font:Diagram"},
    {"CardTable", nullptr},
    {"Commentary", "Font:Commenatry"},
    {"FixedPitch", nullptr},
    {"HandRecord", nullptr},
};

// Reads a decimal number at pos (leading blanks and a sign allowed). A value
// beyond the int range is clamped, so the caller's range check rejects it.
bool ReadDecimal(QStringView text, qsizetype& pos, int& value)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    // Taken after the sign, so a sign with no digit behind it counts as no number.
    const qsizetype start = pos;
    std::int64_t number = 0;
    while (pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9') {
        // Once past the int range the value stops growing, which keeps the 64-bit sum from
        // overflowing on long input. The remaining digits are still consumed, so pos ends behind
        // the whole number.
        if (number <= INT_MAX)
            number = number * 10 + (text[pos].unicode() - u'0');
        ++pos;
    }
    if (pos == start)
        return false;
    if (number > INT_MAX)
        number = INT_MAX;
    value = static_cast<int>(negative ? -number : number);
    return true;
}

// Tenths of a point for a size in points, kept inside the int range.
int TenthsFromPoints(std::int64_t points)
{
    // Multiplied in 64 bits, since ten times a large int would overflow before it could be
    // clamped.
    const std::int64_t tenths = points * 10;
    if (tenths > INT_MAX)
        return INT_MAX;
    if (tenths < INT_MIN)
        return INT_MIN;
    return static_cast<int>(tenths);
}

} // namespace

QString CFontSpec::SlotKey(int slot)
{
    if (slot < 0 || slot >= SLOT_COUNT)
        return QString();
    return QString::fromLatin1(kSlots[slot].key);
}

QString CFontSpec::ProfileValueName(int slot)
{
    if (slot < 0 || slot >= SLOT_COUNT || kSlots[slot].profileName == nullptr)
        return QString();
    return QString::fromLatin1(kSlots[slot].profileName);
}

void CFontSpec::InitDefault(const CProfile* profile, int slot)
{
    // A document slot always carries its key: it names the font in the header.
    const QString key = SlotKey(slot);
    // An out-of-range slot has no key and leaves the present one in place.
    if (!key.isEmpty())
        m_strKey = key;
    m_nSlot = slot;

    switch (slot) {
    case SLOT_CARDTABLE:
    case SLOT_HANDRECORD:
        m_strFaceName = QStringLiteral("Arial");
        m_nSize = 110;
        m_nFamily = FAMILY_SANS_SERIF;
        break;
    case SLOT_FIXEDPITCH:
        m_strFaceName = QStringLiteral("Courier New");
        m_nSize = 100;
        m_nFamily = FAMILY_MONOSPACE;
        break;
    default: {
        const QString valueName = ProfileValueName(slot);
        if (profile != nullptr && !valueName.isEmpty()) {
            const QString text = CProfile::GetString(QStringLiteral("Settings"), valueName);
            // Parse on a copy: a half-read value must not leave a half-changed font.
            CFontSpec parsed;
            if (!text.isEmpty() && parsed.Parse(text)) {
                m_strFaceName = parsed.m_strFaceName;
                m_nSize = parsed.m_nSize;
                m_nWeight = parsed.m_nWeight;
                m_nStyle = parsed.m_nStyle;
                m_nFamily = FAMILY_UNKNOWN;
                // Leaves before the shared reset below, which would overwrite the weight and style
                // just read.
                return;
            }
        }
        m_strFaceName = QStringLiteral("Times New Roman");
        m_nSize = 120;
        m_nFamily = FAMILY_UNKNOWN;
        break;
    }
    }
    m_nStyle = 0;
    m_nWeight = 400;
}

void CFontSpec::NotifyOwner()
{
    if (m_pOwner != nullptr)
        m_pOwner->OnFontChanged(m_nSlot);
}

// Zero points or weight means keep the present value, but style has no such value: 0 clears the
// italic bit. Each changed attribute notifies separately, so one call can tell the owner up to
// four times, the earlier times with later attributes not yet applied.
bool CFontSpec::Set(const QString& face, int points, int weight, int style)
{
    bool changed = SetFaceName(face);
    if (points != 0) {
        const int tenths = TenthsFromPoints(points);
        if (tenths != m_nSize) {
            m_nSize = tenths;
            NotifyOwner();
            changed = true;
        }
    }
    if (weight != 0 && SetWeight(weight))
        changed = true;
    if (style != m_nStyle) {
        m_nStyle = style;
        NotifyOwner();
        changed = true;
    }
    return changed;
}

bool CFontSpec::SetFaceName(const QString& face)
{
    if (face.isEmpty() || face == m_strFaceName)
        return false;
    m_strFaceName = face;
    // The cached family described the old face; clearing it makes GetGenericFamily look again.
    m_nFamily = FAMILY_UNKNOWN;
    NotifyOwner();
    return true;
}

bool CFontSpec::SetWeight(int weight)
{
    if (weight == m_nWeight)
        return false;
    m_nWeight = weight;
    NotifyOwner();
    return true;
}

bool CFontSpec::SetFromLogFont(const QString& face, int height, int weight, bool italic,
                               int screenDpiY)
{
    std::int64_t points = height;
    if (height < 0) {
        // Pixels to points, rounded half away from zero.
        const std::int64_t dpi = screenDpiY > 0 ? screenDpiY : 96;
        // Adding half the divisor before dividing does the rounding: height -14 at 96 dpi gives
        // (2016 + 96) / 192 = 11, from an exact 10.5.
        points = (-static_cast<std::int64_t>(height) * 72 * 2 + dpi) / (2 * dpi);
    }
    // Keeps the size small enough that its tenths still fit an int.
    const int clamped = points > INT_MAX / 10 ? INT_MAX / 10 : static_cast<int>(points);
    return Set(face, clamped, weight, italic ? STYLE_ITALIC : 0);
}

QString CFontSpec::Format() const
{
    // Whole points only: the division drops tenths, so a size of 115 is written as 11. The style
    // goes out as unsigned because hexadecimal digits carry no sign.
    return u'"' + m_strFaceName + QStringLiteral("\",") + QString::number(m_nSize / 10) + u','
        + QString::number(m_nWeight) + u',' + QString::number(static_cast<unsigned>(m_nStyle), 16);
}

// Works from left to right and stores each field as it is accepted. Blanks may precede a number,
// but one between a number and the next comma fails. The cached family is cleared even when the
// text is then rejected.
bool CFontSpec::Parse(QStringView text)
{
    m_nFamily = FAMILY_UNKNOWN;
    if (text.isEmpty() || text[0] != u'"')
        return false;
    const qsizetype close = text.indexOf(u'"', 1);
    if (close < 0)
        return false;
    m_strFaceName = text.mid(1, close - 1).toString();
    qsizetype pos = close + 1;

    if (pos >= text.size() || text[pos] != u',')
        return false;
    ++pos;
    int points = 0;
    if (!ReadDecimal(text, pos, points) || points < MIN_POINTS || points > MAX_POINTS)
        return false;
    m_nSize = points * 10;

    if (pos >= text.size() || text[pos] != u',')
        return false;
    ++pos;
    int weight = 0;
    if (!ReadDecimal(text, pos, weight))
        return false;
    m_nWeight = weight;
    if (weight <= 0)
        return false;

    // Blanks after the last field are tolerated.
    qsizetype end = text.size();
    while (end > pos && IsBlank(text[end - 1]))
        --end;
    // Text ending after the weight, such as "Arial",12,400, resets the style to 0.
    if (pos == end) {
        m_nStyle = 0;
        return true;
    }
    if (text[pos] != u',')
        return false;
    ++pos;
    while (pos < end && IsBlank(text[pos]))
        ++pos;
    // A comma promises a style, so nothing after it is an error.
    if (pos == end)
        return false;
    std::uint32_t style = 0;
    for (; pos < end; ++pos) {
        const int digit = HexDigit(text[pos]);
        // Checked before the shift: a value above this limit already fills the top four of 32
        // bits, and another digit would push them out. Leading zeros do not count towards the
        // limit.
        if (digit < 0 || style > 0x0FFFFFFFu)
            return false;
        style = style << 4 | static_cast<std::uint32_t>(digit);
    }
    m_nStyle = static_cast<int>(style);
    return true;
}

bool CFontSpec::IsDifferent(const CFontSpec& other) const
{
    // Key, slot, owner and cached family are left out, so equal fonts in two slots do not differ.
    return m_nSize != other.m_nSize || m_nWeight != other.m_nWeight
        || m_strFaceName != other.m_strFaceName || m_nStyle != other.m_nStyle;
}

QString CFontSpec::GenericFamilyName(int family)
{
    switch (family) {
    case FAMILY_SERIF: return QStringLiteral("serif");
    case FAMILY_SANS_SERIF: return QStringLiteral("sans-serif");
    case FAMILY_MONOSPACE: return QStringLiteral("monospace");
    case FAMILY_CURSIVE: return QStringLiteral("cursive");
    case FAMILY_FANTASY: return QStringLiteral("fantasy");
    default: return QString();
    }
}

QString CFontSpec::GetGenericFamily()
{
    if (m_nFamily == FAMILY_UNKNOWN && !m_strFaceName.isEmpty()) {
        const CFontMatch match = ResolveFontFace(m_strFaceName, m_nWeight, IsItalic());
        if (const auto file = CFontFileMetrics::ForMatch(match)) {
            const int family = file->GetGenericFamily();
            // A result outside the known families is not cached, so the family stays unknown and
            // the name comes back empty.
            if (family >= FAMILY_SERIF && family <= FAMILY_FANTASY)
                m_nFamily = family;
        }
    }
    return GenericFamilyName(m_nFamily);
}

bool IsSymbolFontName(QStringView face)
{
    // The comparison is case-sensitive, so "gillsans bridge" is not recognised.
    return face == u"GillSans Bridge" || face == u"ITC Souvenir";
}
