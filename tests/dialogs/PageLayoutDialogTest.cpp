// File > Page Layout on a virtual 8.5 by 11 inch printer at 600 dpi: what
// typing applies at once, what OK refuses and where it puts the focus, the
// layout radios that load their family's saved layout, the columns list and
// the margin presets.

#include "FakeDocumentHost.h"
#include "TestSupport.h"

#include "app/dialogs/PageLayoutDialog.h"
#include "document/QuorvelDoc.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <gtest/gtest.h>

namespace {

class PageLayoutDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Letter paper at 600 dpi; the printable area leaves 0.1 inch left
        // and top, 0.3 inch right and bottom.
        m_host.usePrinterMetrics = true;
        m_host.printerMetrics.physWidth = 5100;
        m_host.printerMetrics.physHeight = 6600;
        m_host.printerMetrics.physOffsetX = 60;
        m_host.printerMetrics.physOffsetY = 60;
        m_host.printerMetrics.printableWidth = 5100 - 240;
        m_host.printerMetrics.printableHeight = 6600 - 240;
        m_dialog = std::make_unique<CPageLayoutDialog>(m_doc, m_doc.SavePageLayoutState());
        m_dialog->show();
    }

    // Types into a field over its whole text, key by key.
    void Type(int field, const QString& text)
    {
        QLineEdit& edit = m_dialog->Field(field);
        edit.setFocus();
        edit.selectAll();
        if (text.isEmpty())
            QTest::keyClick(&edit, Qt::Key_Delete);
        QTest::keyClicks(&edit, text);
    }
    // Pastes a text over a field's whole text, as one change.
    void Paste(int field, const QString& text)
    {
        QLineEdit& edit = m_dialog->Field(field);
        edit.setText(text);
        emit edit.textEdited(text);
    }
    // OK; the messages it gave.
    QStringList ClickOk()
    {
        m_reporter.messages.clear();
        QTest::mouseClick(m_dialog->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        QStringList texts;
        for (const CRecordingReporter::Message& message : m_reporter.messages)
            texts.append(message.text);
        return texts;
    }
    void Choose(QComboBox& list, int index)
    {
        list.setCurrentIndex(index);
        emit list.activated(index);
    }

    CFakeDocumentHost m_host;
    CRecordingReporter m_reporter;
    CQuorvelDoc m_doc;
    std::unique_ptr<CPageLayoutDialog> m_dialog;
};

const QString kOverlap = QStringLiteral("The margins overlap or they are off the paper.\r\nEnter a different margin size.");

TEST(PageLayoutInches, ShowAtMostThreeDecimalsWithoutTrailingZeros)
{
    const std::pair<int, const char*> cases[] = {{1000, "1"}, {250, "0.25"}, {0, "0"}, {1125, "1.125"}, {62, "0.062"}};
    for (const auto& [thousandths, text] : cases)
        EXPECT_EQ(FormatInches(thousandths), QString::fromLatin1(text)) << thousandths;
}

TEST_F(PageLayoutDialog, TypingAppliesAtOnceAndOkRefusesWhatTypingIgnored)
{
    Type(CPageLayoutDialog::IDC_LEFT, QStringLiteral("1.5"));
    EXPECT_EQ(m_doc.m_rcMargins.left, 1500);
    // A wrong text keeps the last value applied, and OK names it.
    Type(CPageLayoutDialog::IDC_LEFT, QStringLiteral("1.5x"));
    EXPECT_EQ(m_doc.m_rcMargins.left, 1500);
    m_dialog->Field(CPageLayoutDialog::IDC_TOP).setFocus();
    EXPECT_EQ(ClickOk(), QStringList{QStringLiteral("Invalid margin value")});
    EXPECT_EQ(m_dialog->focusWidget(), &m_dialog->Field(CPageLayoutDialog::IDC_LEFT));
    EXPECT_EQ(m_dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(m_dialog->isVisible());

    // Numbers that are no length: ignored while typing, refused on OK.
    for (const char* text : {"nan", "inf", "-1", "1e9", "100.001", "1 ", ""}) {
        SCOPED_TRACE(text);
        Type(CPageLayoutDialog::IDC_LEFT, QStringLiteral("1"));
        Paste(CPageLayoutDialog::IDC_BOTTOM, QString::fromLatin1(text));
        EXPECT_EQ(m_doc.m_rcMargins.bottom, 1000);
        EXPECT_EQ(ClickOk(), QStringList{QStringLiteral("Invalid margin value")});
        EXPECT_EQ(m_dialog->focusWidget(), &m_dialog->Field(CPageLayoutDialog::IDC_BOTTOM));
    }
    // Leading blanks are taken.
    Type(CPageLayoutDialog::IDC_BOTTOM, QStringLiteral(" 0.5"));
    EXPECT_EQ(m_doc.m_rcMargins.bottom, 500);
    Type(CPageLayoutDialog::IDC_GUTTER_WIDTH, QStringLiteral("x"));
    EXPECT_EQ(ClickOk(), QStringList{QStringLiteral("Invalid gutter size value")});
    EXPECT_EQ(m_dialog->focusWidget(), &m_dialog->Field(CPageLayoutDialog::IDC_GUTTER_WIDTH));

    // A gutter keeps whole thousandths.
    Type(CPageLayoutDialog::IDC_GUTTER_WIDTH, QStringLiteral("0.0625"));
    EXPECT_EQ(m_doc.m_nGutterWidth, 62);
    EXPECT_TRUE(ClickOk().isEmpty());
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_EQ(m_doc.m_rcMargins.bottom, 500);
}

TEST_F(PageLayoutDialog, MarginsMayFillThePageButNotPassIt)
{
    Type(CPageLayoutDialog::IDC_LEFT, QStringLiteral("4.25"));
    Type(CPageLayoutDialog::IDC_RIGHT, QStringLiteral("4.25"));
    EXPECT_EQ(m_doc.m_rcMargins.left, 4250);
    EXPECT_EQ(m_doc.m_rcMargins.right, 4250);
    Type(CPageLayoutDialog::IDC_RIGHT, QStringLiteral("4.26"));
    // Past the paper while typing: the last margins that fitted ("4.2" on
    // the way) stay.
    EXPECT_EQ(m_doc.m_rcMargins.right, 4200);
    EXPECT_EQ(ClickOk(), QStringList{kOverlap});
    EXPECT_EQ(m_dialog->focusWidget(), &m_dialog->Field(CPageLayoutDialog::IDC_RIGHT));

    Type(CPageLayoutDialog::IDC_RIGHT, QStringLiteral("1"));
    Type(CPageLayoutDialog::IDC_TOP, QStringLiteral("11.001"));
    EXPECT_EQ(ClickOk(), QStringList{kOverlap});
    EXPECT_EQ(m_dialog->focusWidget(), &m_dialog->Field(CPageLayoutDialog::IDC_TOP));
    // Top and bottom that fit alone but not together name Bottom.
    Type(CPageLayoutDialog::IDC_TOP, QStringLiteral("6"));
    Type(CPageLayoutDialog::IDC_BOTTOM, QStringLiteral("5.5"));
    EXPECT_EQ(ClickOk(), QStringList{kOverlap});
    EXPECT_EQ(m_dialog->focusWidget(), &m_dialog->Field(CPageLayoutDialog::IDC_BOTTOM));
}

TEST_F(PageLayoutDialog, LayoutRadiosLoadTheirFamilysSavedLayout)
{
    CPageLayoutSettings handRecord;
    handRecord.SetHandRecordDefaults(300, 400, 250, 250, 250, 250);
    handRecord.m_nLeft = 375;
    handRecord.m_bLandscape = 1;
    handRecord.m_bGutterH = 0;
    m_doc.m_pLayouts[LAYOUT_SLOT_HAND_RECORD] = std::make_unique<CPageLayoutSettings>(handRecord);

    m_dialog->Radio(CPageLayoutDialog::IDC_HAND_RECORD).click();
    EXPECT_EQ(m_dialog->Record(), handRecord);
    EXPECT_EQ(m_doc.m_nLayoutKind, LAYOUT_HAND_RECORD);
    EXPECT_EQ(m_doc.m_rcMargins.left, 375);
    EXPECT_EQ(m_doc.m_nGutterWidth, 300);
    EXPECT_EQ(m_dialog->Field(CPageLayoutDialog::IDC_LEFT).text(), QStringLiteral("0.375"));
    EXPECT_TRUE(m_dialog->Radio(CPageLayoutDialog::IDC_LANDSCAPE).isChecked());

    // Back to the normal family, then "3" columns: as many as will fit.
    m_dialog->Radio(CPageLayoutDialog::IDC_TWO).click();
    EXPECT_EQ(m_doc.m_nLayoutKind, LAYOUT_TWO);
    EXPECT_EQ(m_doc.m_rcMargins.left, 1000);
    Choose(m_dialog->Columns(), 2);
    EXPECT_TRUE(m_dialog->Radio(CPageLayoutDialog::IDC_FIT).isChecked());
    EXPECT_EQ(m_doc.m_nLayoutKind, 10);
}

TEST_F(PageLayoutDialog, PresetsApplyAndThePromptReturns)
{
    QComboBox& presets = m_dialog->Presets();
    EXPECT_EQ(presets.currentIndex(), -1);
    EXPECT_EQ(presets.placeholderText(), QStringLiteral("Select Margin Preset..."));

    Choose(presets, CPageLayoutDialog::PRESET_ZERO);
    EXPECT_EQ(m_doc.m_rcMargins, (CInchRect{0, 0, 0, 0}));
    EXPECT_EQ(presets.currentIndex(), -1);
    // The same preset twice running.
    Type(CPageLayoutDialog::IDC_LEFT, QStringLiteral("2"));
    EXPECT_EQ(m_doc.m_rcMargins.left, 2000);
    Choose(presets, CPageLayoutDialog::PRESET_ZERO);
    EXPECT_EQ(m_doc.m_rcMargins.left, 0);
    EXPECT_EQ(m_dialog->Field(CPageLayoutDialog::IDC_LEFT).text(), QStringLiteral("0"));

    Choose(presets, CPageLayoutDialog::PRESET_MINIMUM);
    EXPECT_EQ(m_doc.m_rcMargins, (CInchRect{100, 100, 300, 300}));
    // Hand-record margins are never below a quarter inch.
    Choose(presets, CPageLayoutDialog::PRESET_HAND_RECORD);
    EXPECT_EQ(m_doc.m_rcMargins, (CInchRect{250, 250, 300, 300}));
    m_doc.m_rcDefaultMargins = CInchRect{500, 600, 700, 800};
    Choose(presets, CPageLayoutDialog::PRESET_DEFAULT_LAYOUT);
    EXPECT_EQ(m_doc.m_rcMargins, (CInchRect{500, 600, 700, 800}));
    EXPECT_EQ(presets.currentIndex(), -1);
}

} // namespace
