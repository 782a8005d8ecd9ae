// Insert > Character: the names file read as it comes, the recent list read
// from settings anyone may have written, the grid's cells and keys (also
// when it is empty), what the window says of a character, searching, the
// recent list's order and inserting at the caret.

#include "EditingFixture.h"

#include "editing/CharMapDialog.h"
#include "platform/Profile.h"

#include <QtCore/QtMath>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextLayout>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace {

TEST(UnicodeNames, LinesAsTheyComeAndNamesEndAtTheirField)
{
    CUnicodeNames names;
    names.Load(QByteArrayView(
        "0041;LATIN CAPITAL LETTER A;Lu;0;L;;;;;N;;;;0061;\n"
        "00A9;COPYRIGHT SIGN;So;0;ON;;;;;N;COPYRIGHT;;;;\r\n"
        "2665;BLACK HEART SUIT\n"                 // no field after the name: it ends at the line's end
        "0042;B\n"
        "1F600;GRINNING FACE;So;0;ON;;;;;N;;;;;\n"  // beyond UTF-16 units
        "not a line\n"
        ";NO CODE;\n"
        "0043;LATIN CAPITAL LETTER C;Lu"));         // no line feed at the end
    const struct
    {
        char16_t code;
        const char* name;
    } cases[] = {
        {0x41, "Latin Capital Letter A"}, {0xA9, "Copyright Sign"}, {0x2665, "Black Heart Suit"},
        {0x42, "B"}, {0x43, "Latin Capital Letter C"}, {0x44, ""}, {0xF600, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names.Find(c.code), QString::fromLatin1(c.name)) << int(c.code);
    EXPECT_EQ(names.GetCount(), 5u);

    QString name = QStringLiteral("LATIN SMALL LETTER A WITH DOT-ABOVE <control>");
    CUnicodeNames::TitleCase(name);
    EXPECT_EQ(name, QStringLiteral("Latin Small Letter A With Dot-Above <control>"));
}

TEST(CharMapRecent, StoredRecordsAreCheckedBeforeUse)
{
    auto record = [](unsigned code, unsigned kind) {
        QByteArray bytes;
        bytes.append(static_cast<char>(code & 0xFF));
        bytes.append(static_cast<char>(code >> 8));
        bytes.append(static_cast<char>(kind));
        return bytes;
    };
    QByteArray stored = record(0xA9, 0) + record(0, 0) + record(0xD800, 0) + record(0xDC00, 2) + record(0xA9, 1)
        + record(0xAB, 1) + record(0x0100, 2) + record(0x5C, 0) + record(0xA9, 0) + QByteArray("\x41\x00", 2);
    const std::vector<CCharMapEntry> recent = CCharMapDialog::ParseRecentChars(stored);
    // Kept: the copyright sign, the heart (Symbol code 0xA9), U+0100 without
    // a 1252 form, the backslash; dropped: code 0, surrogates, an unknown
    // suit code, a repeat and the two bytes of a record cut short.
    ASSERT_EQ(recent.size(), 4u);
    EXPECT_EQ(recent[0].m_code, u'\u00A9');
    EXPECT_EQ(recent[0].m_byte, 0xA9);
    EXPECT_EQ(recent[1].m_code, u'\u2665');
    EXPECT_EQ(recent[1].m_kind, CCharMapEntry::KIND_SUIT);
    EXPECT_EQ(recent[1].m_strName, QStringLiteral("Heart Suit"));
    EXPECT_EQ(recent[2].m_code, u'\u0100');
    EXPECT_EQ(recent[2].m_kind, CCharMapEntry::KIND_NO_ANSI);
    EXPECT_EQ(recent[3].m_code, u'\\');
    // Written back, read again: the same list.
    const std::vector<CCharMapEntry> again = CCharMapDialog::ParseRecentChars(CCharMapDialog::FormatRecentChars(recent));
    ASSERT_EQ(again.size(), recent.size());
    for (std::size_t i = 0; i < again.size(); ++i)
        EXPECT_EQ(again[i].m_code, recent[i].m_code);
    // At most twenty records are read.
    QByteArray many;
    for (unsigned c = 0x41; c < 0x41 + 30; ++c)
        many += record(c, 0);
    EXPECT_EQ(CCharMapDialog::ParseRecentChars(many).size(), 20u);
}

TEST(CharMapText, CodeAndKeystroke)
{
    auto entry = [](char16_t code, std::uint8_t byte, std::uint8_t kind, const char* name) {
        CCharMapEntry e;
        e.m_code = code;
        e.m_byte = byte;
        e.m_kind = kind;
        e.m_strName = QString::fromLatin1(name);
        return e;
    };
    const struct
    {
        CCharMapEntry entry;
        const char* text;
    } cases[] = {
        {entry(0xA9, 0xA9, 0, "Copyright Sign"), "Copyright Sign\nU+00A9\n\nKeystroke: Alt+0169"},
        {entry(u'\\', 0x5C, 0, "Reverse Solidus"), "Reverse Solidus\nU+005C\n\nKeystroke: \\\\"},
        {entry(u'A', 0x41, 0, "Latin Capital Letter A"), "Latin Capital Letter A\nU+0041\n"},
        {entry(0x20AC, 0x80, 0, "Euro Sign"), "Euro Sign\nU+20AC\n\nKeystroke: Alt+0128"},
        {entry(0x0100, 0, CCharMapEntry::KIND_NO_ANSI, "Latin Capital Letter A With Macron"),
         "Latin Capital Letter A With Macron\nU+0100\n"},
        {CCharMapDialog::SuitEntry(2), "Heart Suit\nSymbol code A9\n\nKeystroke: \\h"},
        {CCharMapDialog::SuitEntry(0), "Club Suit\nSymbol code A7\n\nKeystroke: \\c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCharMapDialog::DescribeEntry(c.entry), QString::fromUtf8(c.text));
}

class CharMapDialogTest : public EditingFixture
{
protected:
    void SetUp() override
    {
        CProfile::DeleteSection(QStringLiteral("CharMap"));
        EditingFixture::SetUp();
        if (HasFatalFailure())
            return;
        view.OnInsertCharacter();
        dialog = view.GetCharMapDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        QApplication::processEvents();
    }

    void Search(const QString& text) { dialog->GetSearchEdit()->setText(text); }
    int IndexOf(const std::vector<CCharMapEntry>& entries, char16_t code)
    {
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].m_code == code)
                return static_cast<int>(i);
        }
        return -1;
    }

    CCharMapDialog* dialog = nullptr;
};

TEST_F(CharMapDialogTest, TheSuitsComeFirstAndTheSearchFindsByName)
{
    EXPECT_EQ(dialog->GetFaceName(), doc.m_fonts[3].GetFaceName());
    const auto& entries = dialog->GetEntries();
    ASSERT_GE(entries.size(), 4u + 95u);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(entries[static_cast<std::size_t>(row)].m_code, CCharMapDialog::SuitEntry(row).m_code);
    EXPECT_GE(IndexOf(entries, u'A'), 4);
    EXPECT_GE(IndexOf(entries, u'\u00A9'), 4);
    // Without the extended set only characters with a 1252 form.
    EXPECT_EQ(IndexOf(entries, u'\u0100'), -1);
    dialog->GetExtendedCheck()->setChecked(true);
    EXPECT_GT(IndexOf(dialog->GetEntries(), u'\u0100'), 4);
    EXPECT_EQ(dialog->GetEntries()[static_cast<std::size_t>(IndexOf(dialog->GetEntries(), u'\u0100'))].m_kind,
              CCharMapEntry::KIND_NO_ANSI);

    Search(QStringLiteral("suit"));
    const auto& found = dialog->GetEntries();
    ASSERT_GE(found.size(), 4u);
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_TRUE(found[i].m_strName.contains(QStringLiteral("suit"), Qt::CaseInsensitive)) << i;
        EXPECT_EQ((found[i].m_kind & CCharMapEntry::KIND_SUIT) != 0, i < 4) << i;
    }
    // The names come from the program's UnicodeData.zip.
    Search(QStringLiteral("COPYRIGHT sign"));
    ASSERT_EQ(dialog->GetEntries().size(), 1u);
    EXPECT_EQ(dialog->GetEntries()[0].m_code, u'\u00A9');
    EXPECT_EQ(dialog->GetEntries()[0].m_strName, QStringLiteral("Copyright Sign"));
    // A search text outside 1252 is searched like any other.
    Search(QStringLiteral("\u0160\u20AC\U0001F600"));
    EXPECT_TRUE(dialog->GetEntries().empty());
}

TEST_F(CharMapDialogTest, AnEmptyGridHasNoCells)
{
    Search(QStringLiteral("no character is called this"));
    CCharMapListBox* grid = dialog->GetGrid();
    ASSERT_EQ(grid->GetEntryCount(), 0);
    EXPECT_EQ(grid->GetRows(), 0);
    EXPECT_EQ(grid->GetLastRowCount(), 0);
    grid->setFocus();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    for (int key : {Qt::Key_End, Qt::Key_Left, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down, Qt::Key_Home, Qt::Key_PageDown})
        QTest::keyClick(grid, static_cast<Qt::Key>(key));
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->GetSelectedIndex(), -1);
    EXPECT_EQ(dialog->GetRecentGrid()->GetEntryCount(), 0);
    EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("1104"))->isEnabled());
}

TEST_F(CharMapDialogTest, KeysMoveTheSelectionWithinTheGrid)
{
    CCharMapListBox* grid = dialog->GetGrid();
    const int count = grid->GetEntryCount();
    const int columns = grid->GetColumns();
    ASSERT_GT(count, columns * 2);
    grid->setFocus();
    // Nothing selected: Right takes the first visible cell, Left the last.
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->GetSelectedIndex(), 0);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->GetSelectedIndex(), columns);
    QTest::keyClick(grid, Qt::Key_End);
    EXPECT_EQ(grid->GetSelectedIndex(), columns * 2 - 1);
    QTest::keyClick(grid, Qt::Key_Home);
    EXPECT_EQ(grid->GetSelectedIndex(), columns);
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->GetSelectedIndex(), count - 1);
    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->GetSelectedIndex(), count - 1);
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->GetSelectedIndex(), count - 1);
    // The last cell was scrolled into view.
    const int row = (count - 1) / columns;
    EXPECT_GE(row, grid->GetTopRow());
    EXPECT_LT(row, grid->GetTopRow() + std::max(1, grid->GetVisibleRows()));
}

TEST_F(CharMapDialogTest, InsertingMovesTheCharacterToTheFrontOfTheRecentList)
{
    Place(SECTION_FINAL_COMMENTARY, 0);
    CCharMapListBox* grid = dialog->GetGrid();
    const auto& entries = dialog->GetEntries();
    auto insert = [&](char16_t code) {
        const int index = IndexOf(entries, code);
        ASSERT_GE(index, 0);
        grid->SelectIndex(index, true);
        ASSERT_TRUE(dialog->InsertSelected());
    };
    insert(u'\u00A9');
    insert(u'\\');
    insert(CCharMapDialog::SuitEntry(2).m_code);
    EXPECT_TRUE(Stored(SECTION_FINAL_COMMENTARY).startsWith(QStringLiteral("\u00A9\\\\\\HFinal")))
        << Stored(SECTION_FINAL_COMMENTARY).toStdString();
    ASSERT_EQ(dialog->GetRecent().size(), 3u);
    EXPECT_EQ(dialog->GetRecent()[0].m_code, u'\u2665');
    EXPECT_EQ(dialog->GetRecent()[2].m_code, u'\u00A9');
    // Again from the main grid: to the front, no duplicate.
    insert(u'\u00A9');
    ASSERT_EQ(dialog->GetRecent().size(), 3u);
    EXPECT_EQ(dialog->GetRecent()[0].m_code, u'\u00A9');
    // From the recent grid: inserted, the order stays.
    dialog->GetRecentGrid()->SelectIndex(2, true);
    EXPECT_EQ(grid->GetSelectedIndex(), -1);
    ASSERT_TRUE(dialog->InsertSelected());
    EXPECT_EQ(dialog->GetRecent()[0].m_code, u'\u00A9');
    EXPECT_EQ(dialog->GetRecent()[1].m_code, u'\u2665');
    EXPECT_EQ(dialog->GetRecent()[2].m_code, u'\\');
    // Twenty at most, the oldest dropped.
    for (char16_t c = u'A'; c < u'A' + 25; ++c)
        insert(c);
    EXPECT_EQ(dialog->GetRecent().size(), 20u);
    EXPECT_EQ(dialog->GetRecent()[0].m_code, u'A' + 24);
    // The list is saved and read back by the next window.
    dialog->SaveRecentChars();
    CCharMapDialog second(view, nullptr);
    ASSERT_EQ(second.GetRecent().size(), 20u);
    EXPECT_EQ(second.GetRecent()[0].m_code, u'A' + 24);
}

TEST_F(CharMapDialogTest, WhereNothingCanBeEditedInsertingOnlyBeeps)
{
    CTextSelection selection;
    selection.m_nSection = SECTION_DIAGRAM;
    view.SelectText(selection, CEditingView::UNHIDE_NONE);
    dialog->GetGrid()->SelectIndex(0, true);
    dialog->UpdateButtons();
    EXPECT_FALSE(dialog->findChild<QPushButton*>(QStringLiteral("1104"))->isEnabled());
    const QString stored = Stored(SECTION_FINAL_COMMENTARY);
    EXPECT_FALSE(dialog->InsertSelected());
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(Stored(SECTION_FINAL_COMMENTARY), stored);
    EXPECT_TRUE(dialog->GetRecent().empty());
}

// However tall the user makes the window, the grid shows whole rows: its
// height is whole cells and the pixel of the bottom line, and no character
// shows cut off below the last full row.
TEST_F(CharMapDialogTest, TheGridShowsWholeRowsAtAnyHeight)
{
    CCharMapListBox* grid = dialog->GetGrid();
    ASSERT_GT(grid->GetRows(), 10);
    constexpr int cell = CCharMapListBox::kCell;
    for (int extra = 0; extra < cell; extra += 5) {
        SCOPED_TRACE(extra);
        dialog->resize(560, 380 + extra);
        QApplication::processEvents();
        const int height = grid->viewport()->height();
        EXPECT_EQ(height % cell, 1);
        EXPECT_EQ(grid->GetVisibleRows() * cell + 1, height);
        // Nothing of a further row is drawn under the last one.
        const QImage image = grid->viewport()->grab().toImage();
        const QColor text = grid->palette().color(QPalette::Text);
        int below = 0;
        for (int y = grid->GetVisibleRows() * cell + 1; y < image.height() - 1; ++y) {
            for (int x = 1; x < grid->GetColumns() * cell; ++x)
                below += image.pixelColor(x, y) == text;
        }
        EXPECT_EQ(below, 0);
        // The room the window gives the grid is used but for less than a row.
        const int room = grid->parentWidget()->height();
        EXPECT_GE(room, grid->height());
        EXPECT_LT(room - grid->height(), cell);
    }
}

TEST_F(CharMapDialogTest, TheSelectedCellIsHighlightedAndHeartsAreRed)
{
    Search(QStringLiteral("heart suit"));
    CCharMapListBox* grid = dialog->GetGrid();
    ASSERT_GE(grid->GetEntryCount(), 1);
    ASSERT_EQ(dialog->GetEntries()[0].m_code, u'\u2665');
    dialog->SetTextFont(dialog->GetFaceName(), 1);
    auto redPixels = [](const QImage& image, const QRect& cell) {
        int red = 0;
        for (int y = cell.top() + 1; y < cell.bottom(); ++y) {
            for (int x = cell.left() + 1; x < cell.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
            }
        }
        return red;
    };
    QImage image = grid->viewport()->grab().toImage();
    const QRect cell = grid->CellRect(0).intersected(QRect(QPoint(0, 0), image.size() / image.devicePixelRatio()));
    EXPECT_GT(redPixels(image, cell), 5);
    grid->SelectIndex(0, true);
    EXPECT_EQ(dialog->GetInfo()->toPlainText(), QStringLiteral("Heart Suit\nSymbol code A9\n\nKeystroke: \\h"));
    image = grid->viewport()->grab().toImage();
    const QColor highlight = grid->palette().color(QPalette::Highlight);
    EXPECT_EQ(image.pixelColor(cell.left() + 2, cell.top() + 2), highlight);
    EXPECT_NE(grid->viewport()->grab().toImage().pixelColor(CCharMapListBox::kCell + 2, 2), highlight);
}

TEST_F(CharMapDialogTest, ABridgeSymbolFaceHasNoBracketsAndTheSymbolFaceItsGlyphNames)
{
    // A bridge symbol font shows the suits where the brackets and braces are.
    dialog->SetTextFont(QStringLiteral("GillSans Bridge"), 0);
    EXPECT_TRUE(dialog->IsSymbolFace());
    for (char16_t bracket : {u'[', u']', u'{', u'}'})
        EXPECT_EQ(IndexOf(dialog->GetEntries(), bracket), -1);
    EXPECT_GE(IndexOf(dialog->GetEntries(), u'A'), 4);
    const QImage image = dialog->GetGrid()->viewport()->grab().toImage();
    EXPECT_FALSE(image.isNull());

    // The Symbol face: its codes named by the Symbol encoding's glyph names.
    dialog->SetTextFont(QStringLiteral("Symbol"), 0);
    EXPECT_FALSE(dialog->IsSymbolFace());
    const auto& entries = dialog->GetEntries();
    const int alpha = IndexOf(entries, u'a');
    ASSERT_GE(alpha, 4);
    EXPECT_EQ(entries[static_cast<std::size_t>(alpha)].m_strName, QStringLiteral("alpha"));
    EXPECT_GE(IndexOf(entries, u'['), 4);
    for (const CCharMapEntry& entry : entries)
        EXPECT_GE(entry.m_code, 0x20);
    dialog->GetSearchEdit()->setText(QStringLiteral("alpha"));
    ASSERT_EQ(dialog->GetEntries().size(), 2u);    // alpha and Alpha
}

TEST_F(CharMapDialogTest, AltWithKeypadDigitsTypesTheCharacterItsKeystrokeNames)
{
    Place(SECTION_FINAL_COMMENTARY, 0);
    // Alt is held down over the digits, as on a keyboard; typed when released.
    auto altDigits = [&](std::initializer_list<Qt::Key> keys) {
        const Qt::KeyboardModifiers altPad = Qt::AltModifier | Qt::KeypadModifier;
        QKeyEvent alt(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QApplication::sendEvent(&widget, &alt);
        for (Qt::Key key : keys) {
            QKeyEvent press(QEvent::KeyPress, key, altPad);
            QApplication::sendEvent(&widget, &press);
            QKeyEvent release(QEvent::KeyRelease, key, altPad);
            QApplication::sendEvent(&widget, &release);
        }
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QApplication::sendEvent(&widget, &up);
    };
    auto text = [&] { return State(SECTION_FINAL_COMMENTARY).GetPlainText(); };
    altDigits({Qt::Key_0, Qt::Key_1, Qt::Key_6, Qt::Key_9});
    EXPECT_TRUE(text().startsWith(QStringLiteral("\u00A9Final"))) << text().toStdString();
    // Num Lock off: the keypad's other keys count as their digits (0128: the euro sign).
    altDigits({Qt::Key_Insert, Qt::Key_End, Qt::Key_Down, Qt::Key_Up});
    EXPECT_TRUE(text().startsWith(QStringLiteral("\u00A9\u20ACFinal"))) << text().toStdString();
    // A control character types nothing, Alt alone nothing, digits off the keypad nothing.
    altDigits({Qt::Key_9});
    altDigits({});
    QKeyEvent press(QEvent::KeyPress, Qt::Key_6, Qt::AltModifier);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QApplication::sendEvent(&widget, &up);
    EXPECT_TRUE(text().startsWith(QStringLiteral("\u00A9\u20ACFinal"))) << text().toStdString();
}

TEST_F(CharMapDialogTest, TheDefaultSizeShowsTheKeystrokeLineWhole)
{
    // With the program's font and with a larger one, as a user may choose;
    // each time a new window at its default size.
    const QFont original = QApplication::font();
    for (const qreal scale : {1.0, 1.5}) {
        delete dialog;
        QFont font = original;
        font.setPointSizeF(original.pointSizeF() * scale);
        QApplication::setFont(font);
        CProfile::DeleteSection(QStringLiteral("CharMap"));
        view.OnInsertCharacter();
        dialog = view.GetCharMapDialog();
        ASSERT_NE(dialog, nullptr);
        QApplication::processEvents();

        // The longest keystroke there is: Alt with four digits.
        Search(QStringLiteral("copyright sign"));
        CCharMapListBox* grid = dialog->GetGrid();
        ASSERT_GE(grid->GetEntryCount(), 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(0).center());
        QPlainTextEdit* info = dialog->GetInfo();
        ASSERT_EQ(info->toPlainText(), QStringLiteral("Copyright Sign\nU+00A9\n\nKeystroke: Alt+0169"));
        QApplication::processEvents();

        const QTextBlock line = info->document()->lastBlock();
        ASSERT_EQ(line.text(), QStringLiteral("Keystroke: Alt+0169"));
        const QFontMetrics metrics(info->font());
        const int margin = qCeil(info->document()->documentMargin());
        EXPECT_GE(info->viewport()->width() - 2 * margin, metrics.horizontalAdvance(line.text())) << scale;
        EXPECT_EQ(line.layout()->lineCount(), 1) << scale;
        // The line lies wholly in sight, below the name and the code.
        QTextCursor end(line);
        end.movePosition(QTextCursor::EndOfBlock);
        const QRect shown = info->cursorRect(QTextCursor(line)).united(info->cursorRect(end));
        EXPECT_TRUE(info->viewport()->rect().contains(shown)) << scale << " " << shown.bottom();
        EXPECT_TRUE(dialog->rect().contains(info->geometry())) << scale;
    }
    QApplication::setFont(original);
}

} // namespace
