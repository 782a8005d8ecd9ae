// Stored accelerator records: whole records only, key codes to Qt keys and
// back, and the filters that keep the commands of a menu.

#include "TestSupport.h"

#include "app/Accelerator.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <gtest/gtest.h>

TEST(Accelerator, StoredValueReadsWholeRecords)
{
    const CAccelTable table{{FVIRTKEY | FCONTROL, 'S', 57603}, {FVIRTKEY | FSHIFT, 0x75, 32772}, {FVIRTKEY, 0x2E, 32850}};
    const QByteArray value = SerializeAccelerators(table);
    ASSERT_EQ(value.size(), 18);
    // Little-endian key and command after the flags and a zero byte.
    EXPECT_EQ(value.left(6), QByteArray("\x09\x00\x53\x00\x03\xE1", 6));
    EXPECT_EQ(ParseAcceleratorValue(value), table);
    // A cut-off last record is not read; nothing at all reads as no records.
    EXPECT_EQ(ParseAcceleratorValue(value + QByteArray("\x01\x00\x70", 3)), table);
    EXPECT_EQ(ParseAcceleratorValue(value.left(17)).size(), 2u);
    EXPECT_TRUE(ParseAcceleratorValue(QByteArray()).empty());
}

TEST(Accelerator, KeyCodesMapToQtKeys)
{
    struct Case
    {
        CAccel accel;
        const char* keys;   // PortableText; "" for a key without a Qt key
    };
    const Case cases[] = {
        {{FVIRTKEY, 0x75, 1}, "F6"},
        {{FVIRTKEY | FCONTROL | FSHIFT, 0x75, 1}, "Ctrl+Shift+F6"},
        {{FVIRTKEY | FCONTROL, 'Z', 1}, "Ctrl+Z"},
        {{FVIRTKEY | FALT, '5', 1}, "Alt+5"},
        {{FVIRTKEY, 0x2E, 1}, "Del"},
        {{FVIRTKEY | FSHIFT, 0x2D, 1}, "Shift+Ins"},
        {{FVIRTKEY | FCONTROL, 0x20, 1}, "Ctrl+Space"},
        {{FVIRTKEY, 0x1B, 1}, "Esc"},
        {{FVIRTKEY, 0x7A, 1}, "F11"},
        {{FVIRTKEY, 0x21, 1}, "PgUp"},
        {{FVIRTKEY, 0xBD, 1}, "-"},
        {{FVIRTKEY, 0xFF, 1}, ""},     // no such key
        {{FVIRTKEY, 0x00, 1}, ""},
        {{0, 'e', 1}, "E"},            // a character: the letter typed
        {{0, 'E', 1}, "Shift+E"},
    };
    for (const Case& c : cases) {
        const QKeySequence keys = AccelToKeySequence(c.accel);
        EXPECT_EQ(keys.toString(QKeySequence::PortableText), QString::fromLatin1(c.keys)) << c.keys;
        // Keys written back give the same virtual-key record.
        if (!keys.isEmpty() && (c.accel.fVirt & FVIRTKEY)) {
            const std::optional<CAccel> back = KeySequenceToAccel(keys, 1);
            ASSERT_TRUE(back.has_value()) << c.keys;
            EXPECT_EQ(*back, c.accel) << c.keys;
        }
    }
    EXPECT_FALSE(KeySequenceToAccel(QKeySequence(Qt::Key_VolumeUp), 1).has_value());
    EXPECT_FALSE(KeySequenceToAccel(QKeySequence(QStringLiteral("Ctrl+K, Ctrl+L")), 1).has_value());
}

TEST(Accelerator, FiltersKeepTheListedCommandsInListOrderButNeverHelp)
{
    const CAccelTable table{{FVIRTKEY, 0x70, 57670},       // F1 Help
                            {FVIRTKEY, 0x75, 32771},       // F6 Next
                            {FVIRTKEY, 0x20, 32771},       // Space Next
                            {FVIRTKEY | FCONTROL, 'Z', 57643},
                            {FVIRTKEY, 0x1B, 32939},       // Esc of the in-place frame
                            {FVIRTKEY, 0x77, 32820}};
    const std::optional<CAccelTable> kept = FilterAccelerators(table, {57643, 32771, 57670, 0, 32820});
    ASSERT_TRUE(kept.has_value());
    const CAccelTable expected{table[3], table[1], table[2]};
    EXPECT_EQ(*kept, expected);
    EXPECT_FALSE(FilterAccelerators(table, {57670, 4242}).has_value());

    // A menu's commands, sub-menus included, and the Escape command.
    QMenu menu;
    QMenu* sub = menu.addMenu(QStringLiteral("Sub"));
    menu.addAction(QStringLiteral("Rotate"))->setData(32820);
    menu.addSeparator();
    sub->addAction(QStringLiteral("Help"))->setData(57670);
    sub->addAction(QStringLiteral("Undo"))->setData(57643);
    const std::optional<CAccelTable> byMenu = FilterAcceleratorsByMenu(table, menu);
    ASSERT_TRUE(byMenu.has_value());
    const CAccelTable expectedMenu{table[3], table[5], table[4]};
    EXPECT_EQ(*byMenu, expectedMenu);
}
