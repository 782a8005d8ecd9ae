#pragma once
// Keyboard accelerators as the program stores them: records of flags,
// Windows virtual-key code (or character code) and command, six bytes each
// in the Settings / Accelerator value. This file reads and writes that form,
// maps the key codes to Qt keys and back, and filters tables by command.

#include <QtCore/QByteArray>
#include <QtGui/QKeySequence>

#include <cstdint>
#include <optional>
#include <vector>

class QMenu;
class QToolBar;

// Accelerator flags.
enum : std::uint8_t {
    FVIRTKEY = 0x01,    // the key is a virtual-key code (else a character code)
    FNOINVERT = 0x02,   // no menu flash
    FSHIFT = 0x04,
    FCONTROL = 0x08,
    FALT = 0x10,
};

// Commands the filters treat specially.
enum : int {
    ID_ACCEL_HELP = 57670,           // Help (F1): never kept by a filter
    ID_ACCEL_CANCEL_EDIT_SRVR = 32939,   // Esc of the in-place accelerators: always kept
};

struct CAccel
{
    bool operator==(const CAccel&) const = default;

    std::uint8_t fVirt = 0;
    std::uint16_t key = 0;
    std::uint16_t cmd = 0;
};

using CAccelTable = std::vector<CAccel>;

// The records of a stored value: size / 6 whole records in order; bytes of
// an incomplete last record are ignored.
CAccelTable ParseAcceleratorValue(const QByteArray& value);
// The stored form of a table: six little-endian bytes per record.
QByteArray SerializeAccelerators(const CAccelTable& table);

// A Windows virtual-key code as a Qt key; 0 for a code without one.
int VirtualKeyToQtKey(int vk);
// A Qt key as a virtual-key code; 0 for a key without one.
int QtKeyToVirtualKey(int qtKey);

// The key combination of a record; empty when its key is unknown.
QKeySequence AccelToKeySequence(const CAccel& accel);
// The record of a one-key combination for a command; nothing when the key
// has no virtual-key code.
std::optional<CAccel> KeySequenceToAccel(const QKeySequence& keys, int command);

// Every record of the table whose command is in the list, command by command
// in list order and, within a command, in table order. Help (57670) is never
// kept. Nothing when no record is kept.
std::optional<CAccelTable> FilterAccelerators(const CAccelTable& table, const std::vector<int>& commands);
// The same over the commands of a menu and its sub-menus (the actions'
// data holds their command ids), with the in-place Escape command added.
std::optional<CAccelTable> FilterAcceleratorsByMenu(const CAccelTable& table, const QMenu& menu);
// The same over the buttons of a toolbar.
std::optional<CAccelTable> FilterAcceleratorsByToolbar(const CAccelTable& table, const QToolBar& toolbar);

// Settings / Accelerator: the stored table when present and not empty.
std::optional<CAccelTable> LoadCustomAccelerators();
// Stores a table in Settings / Accelerator; false when it could not be written.
bool SaveCustomAccelerators(const CAccelTable& table);
