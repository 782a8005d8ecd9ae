#include "platform/CodePage.h"

#include <gtest/gtest.h>

TEST(CodePage, EveryByteDecodesAndEncodesBack)
{
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    const QString text = DecodeCp1252(all);
    ASSERT_EQ(text.size(), 256);
    const auto back = EncodeCp1252(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, all);
}

TEST(CodePage, HighControlRange)
{
    struct Case {
        unsigned char byte;
        char16_t ch;
    };
    // The defined characters of 0x80-0x9F and the five undefined bytes, which
    // stand for the C1 control of the same value.
    const Case cases[] = {
        {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A}, {0x85, 0x2026}, {0x8A, 0x0160},
        {0x8C, 0x0152}, {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F}, {0x90, 0x0090},
        {0x91, 0x2018}, {0x93, 0x201C}, {0x96, 0x2013}, {0x97, 0x2014}, {0x99, 0x2122},
        {0x9C, 0x0153}, {0x9D, 0x009D}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Cp1252ToChar(c.byte), c.ch) << int(c.byte);
        EXPECT_EQ(Cp1252FromChar(c.ch), c.byte) << int(c.byte);
    }
}

TEST(CodePage, StrictEncodingRefusesWhatDoesNotFit)
{
    // C1 controls that 1252 gives other characters have no byte of their own.
    for (char16_t ch : {char16_t(0x0080), char16_t(0x0099), char16_t(0x2660), char16_t(0x0100), char16_t(0xD83C)}) {
        EXPECT_EQ(Cp1252FromChar(ch), -1) << int(ch);
        EXPECT_FALSE(EncodeCp1252(QString(QChar(ch))).has_value());
    }
    EXPECT_FALSE(FitsCp1252(QStringLiteral("A\u2660")));
    EXPECT_TRUE(FitsCp1252(QStringLiteral("caf\u00e9 \u20ac")));
}
