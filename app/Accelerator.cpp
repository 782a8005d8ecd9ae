/*
 * Converts keyboard shortcuts between three forms: the six-byte records of a stored value, CAccel
 * entries in a table, and Qt key sequences. Loading runs from hexadecimal text through bytes to a
 * table, and saving runs the same path backwards. The key code functions are used by the two key
 * sequence conversions and share the lookup tables below. The menu and toolbar filters first
 * gather command ids, then both hand them to FilterAccelerators. There is no shared mutable state,
 * so the conversions can be called in any order.
 */
#include "app/Accelerator.h"

#include "platform/Profile.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

// One byte of flags, one filler byte, two bytes of key and two of command, low byte first. The
// parser and the serializer both depend on this layout.
constexpr int kRecordSize = 6;

// Virtual-key codes and their Qt keys. Letters and top-row digits have the
// same codes as their upper-case characters and are handled apart.
constexpr std::pair<int, int> kKeyMap[] = {
    {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},      {0x0D, Qt::Key_Return},   {0x13, Qt::Key_Pause},
    {0x14, Qt::Key_CapsLock},  {0x1B, Qt::Key_Escape},   {0x20, Qt::Key_Space},    {0x21, Qt::Key_PageUp},
    {0x22, Qt::Key_PageDown},  {0x23, Qt::Key_End},      {0x24, Qt::Key_Home},     {0x25, Qt::Key_Left},
    {0x26, Qt::Key_Up},        {0x27, Qt::Key_Right},    {0x28, Qt::Key_Down},     {0x2C, Qt::Key_Print},
    {0x2D, Qt::Key_Insert},    {0x2E, Qt::Key_Delete},   {0x03, Qt::Key_Cancel},   {0x6A, Qt::Key_Asterisk},
    {0x6B, Qt::Key_Plus},      {0x6D, Qt::Key_Minus},    {0x6F, Qt::Key_Slash},    {0x70, Qt::Key_F1},
    {0x71, Qt::Key_F2},        {0x72, Qt::Key_F3},       {0x73, Qt::Key_F4},       {0x74, Qt::Key_F5},
    {0x75, Qt::Key_F6},        {0x76, Qt::Key_F7},       {0x77, Qt::Key_F8},       {0x78, Qt::Key_F9},
    {0x79, Qt::Key_F10},       {0x7A, Qt::Key_F11},      {0x7B, Qt::Key_F12},      {0x7C, Qt::Key_F13},
    {0x7D, Qt::Key_F14},       {0x7E, Qt::Key_F15},      {0x7F, Qt::Key_F16},      {0x80, Qt::Key_F17},
    {0x81, Qt::Key_F18},       {0x82, Qt::Key_F19},      {0x83, Qt::Key_F20},      {0x84, Qt::Key_F21},
    {0x85, Qt::Key_F22},       {0x86, Qt::Key_F23},      {0x87, Qt::Key_F24},      {0x90, Qt::Key_NumLock},
    {0x91, Qt::Key_ScrollLock}, {0xBA, Qt::Key_Semicolon}, {0xBB, Qt::Key_Equal},  {0xBC, Qt::Key_Comma},
    {0xBD, Qt::Key_Minus},     {0xBE, Qt::Key_Period},   {0xBF, Qt::Key_Slash},    {0xC0, Qt::Key_QuoteLeft},
    {0xDB, Qt::Key_BracketLeft}, {0xDC, Qt::Key_Backslash}, {0xDD, Qt::Key_BracketRight}, {0xDE, Qt::Key_Apostrophe},
};

// The OEM keys that share a Qt key with a keypad key map back to the main
// keyboard's code; the keypad codes are read but never written.
constexpr std::pair<int, int> kPreferredCodes[] = {
    {Qt::Key_Minus, 0xBD}, {Qt::Key_Slash, 0xBF}, {Qt::Key_Plus, 0xBB}, {Qt::Key_Asterisk, 0x6A},
};


// Walks the menu depth first, so the ids come out in the order a user reads them, and that order
// becomes the order of the filtered table. An action that opens a sub-menu contributes the
// sub-menu's ids, not its own data.
void CollectMenuCommands(const QMenu& menu, std::vector<int>& commands)
{
    for (QAction* action : menu.actions()) {
        if (action->isSeparator())
            continue;
        if (QMenu* sub = action->menu()) {
            CollectMenuCommands(*sub, commands);
            continue;
        }
        bool ok = false;
        const int id = action->data().toInt(&ok);
        // Zero has to stay out of the list: FilterAccelerators takes it as the end and would drop
        // every command after it, including the Escape command the callers append last.
        if (ok && id != 0)
            commands.push_back(id);
    }
}

} // namespace

CAccelTable ParseAcceleratorValue(const QByteArray& value)
{
    CAccelTable table;
    const qsizetype count = value.size() / kRecordSize;
    table.reserve(static_cast<std::size_t>(count));
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.constData());
    for (qsizetype i = 0; i < count; ++i) {
        // For example, the bytes 01 00 1B 00 AB 80 give flags 1, key 0x1B and command 0x80AB,
        // which is 32939. The second byte is skipped. Combining single bytes keeps the result
        // independent of the machine's byte order and alignment.
        const unsigned char* record = bytes + i * kRecordSize;
        CAccel accel;
        accel.fVirt = record[0];
        accel.key = static_cast<std::uint16_t>(record[2] | (record[3] << 8));
        accel.cmd = static_cast<std::uint16_t>(record[4] | (record[5] << 8));
        table.push_back(accel);
    }
    return table;
}

QByteArray SerializeAccelerators(const CAccelTable& table)
{
    QByteArray value;
    value.reserve(static_cast<qsizetype>(table.size()) * kRecordSize);
    for (const CAccel& accel : table) {
        value.append(static_cast<char>(accel.fVirt));
        // The filler byte that the parser skips; without it the key and command would land one
        // byte too early.
        value.append('\0');
        value.append(static_cast<char>(accel.key & 0xFF));
        value.append(static_cast<char>(accel.key >> 8));
        value.append(static_cast<char>(accel.cmd & 0xFF));
        value.append(static_cast<char>(accel.cmd >> 8));
    }
    return value;
}

int VirtualKeyToQtKey(int vk)
{
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return vk;   // Qt::Key_0 ... Key_9 and Key_A ... Key_Z have the same codes
    // Keypad digits become plain digits, so 0x65 gives Key_5. The way back gives 0x35, the top-row
    // code, so a round trip does not keep the keypad.
    if (vk >= 0x60 && vk <= 0x69)
        return Qt::Key_0 + (vk - 0x60);   // keypad digits
    for (const auto& [code, key] : kKeyMap) {
        if (code == vk)
            return key;
    }
    return 0;
}

int QtKeyToVirtualKey(int qtKey)
{
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey;
    // Qt tells the keypad's Enter from Return, but both have the one virtual-key code 0x0D.
    if (qtKey == Qt::Key_Enter)
        return 0x0D;
    // Must be searched before kKeyMap, where the keypad code comes first for some keys: Key_Minus
    // would be found there as 0x6D instead of 0xBD.
    for (const auto& [key, code] : kPreferredCodes) {
        if (key == qtKey)
            return code;
    }
    for (const auto& [code, key] : kKeyMap) {
        if (key == qtKey)
            return code;
    }
    return 0;
}

QKeySequence AccelToKeySequence(const CAccel& accel)
{
    int key = 0;
    int modifiers = 0;
    // Shift and Control flags count only for virtual keys. For a character record Shift comes from
    // the character's case, while Alt is applied to both kinds further down.
    if (accel.fVirt & FVIRTKEY) {
        key = VirtualKeyToQtKey(accel.key);
        if (accel.fVirt & FSHIFT)
            modifiers |= Qt::ShiftModifier;
        if (accel.fVirt & FCONTROL)
            modifiers |= Qt::ControlModifier;
    } else {
        // A character accelerator: the character typed, so an upper-case
        // letter means Shift with that letter.
        const QChar ch(accel.key);
        // 'A' gives Key_A with Shift and 'a' gives Key_A alone. Letters beyond ASCII fail both
        // tests, leave key at 0 and end as an empty sequence.
        if (ch.isLetter() && ch.unicode() < 0x80) {
            key = ch.toUpper().unicode();
            if (ch.isUpper())
                modifiers |= Qt::ShiftModifier;
        } else if (ch.unicode() >= 0x20 && ch.unicode() < 0x7F) {
            // Qt's key codes for printable ASCII equal the characters, so digits and punctuation
            // need no table.
            key = ch.unicode();
        }
    }
    if (key == 0)
        return QKeySequence();
    if (accel.fVirt & FALT)
        modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key)));
}

std::optional<CAccel> KeySequenceToAccel(const QKeySequence& keys, int command)
{
    if (keys.count() != 1)
        return std::nullopt;
    const QKeyCombination combination = keys[0];
    const int vk = QtKeyToVirtualKey(combination.key());
    if (vk == 0)
        return std::nullopt;
    CAccel accel;
    // Records made here always hold a virtual-key code, never a character. Ctrl+Shift+S becomes
    // flags 0x0D (1 + 4 + 8) with key 0x53. Modifiers other than Shift, Control and Alt are
    // dropped.
    accel.fVirt = FVIRTKEY;
    const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
    if (modifiers & Qt::ShiftModifier)
        accel.fVirt |= FSHIFT;
    if (modifiers & Qt::ControlModifier)
        accel.fVirt |= FCONTROL;
    if (modifiers & Qt::AltModifier)
        accel.fVirt |= FALT;
    accel.key = static_cast<std::uint16_t>(vk);
    accel.cmd = static_cast<std::uint16_t>(command);
    return accel;
}

std::optional<CAccelTable> FilterAccelerators(const CAccelTable& table, const std::vector<int>& commands)
{
    CAccelTable kept;
    for (int command : commands) {
        if (command == 0)
            break;
        if (command == ID_ACCEL_HELP)
            continue;
        // A command a menu holds twice is copied once.
        if (std::any_of(kept.begin(), kept.end(), [&](const CAccel& a) { return a.cmd == command; }))
            continue;
        // Copies all records of the command in one pass, which is why finding one of them in kept
        // is enough to skip a repeat. Commands 7, 5, 7 over a table with 5, 7, 5 give 7, 5, 5.
        for (const CAccel& accel : table) {
            if (accel.cmd == command)
                kept.push_back(accel);
        }
    }
    if (kept.empty())
        return std::nullopt;
    return kept;
}

std::optional<CAccelTable> FilterAcceleratorsByMenu(const CAccelTable& table, const QMenu& menu)
{
    std::vector<int> commands;
    CollectMenuCommands(menu, commands);
    // Added last, so its records follow those of the menu unless the menu itself holds the
    // command.
    commands.push_back(ID_ACCEL_CANCEL_EDIT_SRVR);
    return FilterAccelerators(table, commands);
}

std::optional<CAccelTable> FilterAcceleratorsByToolbar(const CAccelTable& table, const QToolBar& toolbar)
{
    std::vector<int> commands;
    // Only the toolbar's own actions are read; menus attached to its buttons are not followed.
    for (QAction* action : toolbar.actions()) {
        bool ok = false;
        const int id = action->data().toInt(&ok);
        if (!action->isSeparator() && ok && id != 0)
            commands.push_back(id);
    }
    commands.push_back(ID_ACCEL_CANCEL_EDIT_SRVR);
    return FilterAccelerators(table, commands);
}

// The value is kept as hexadecimal text of the records' bytes: the settings
// file is text, and this form reads back byte for byte.
std::optional<CAccelTable> LoadCustomAccelerators()
{
    const QString text = CProfile::GetString(QStringLiteral("Settings"), QStringLiteral("Accelerator"));
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray hex = text.trimmed().toLatin1();
    // QByteArray::fromHex skips characters that are not hexadecimal, which would shift all later
    // digits into the wrong fields, so one bad character rejects the whole value. The cast matters
    // because isxdigit is undefined for negative values.
    for (char c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    }
    CAccelTable table = ParseAcceleratorValue(QByteArray::fromHex(hex));
    // Fewer than twelve digits make no whole record, and the caller gets nothing rather than an
    // empty table.
    if (table.empty())
        return std::nullopt;
    return table;
}

bool SaveCustomAccelerators(const CAccelTable& table)
{
    // Each record takes twelve digits. An empty table is written as empty text, which
    // LoadCustomAccelerators reports as no table.
    return CProfile::WriteString(QStringLiteral("Settings"), QStringLiteral("Accelerator"),
                                 QString::fromLatin1(SerializeAccelerators(table).toHex()));
}
