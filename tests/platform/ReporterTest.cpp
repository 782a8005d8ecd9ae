/*
 * Checks the replaceable process-wide services, the message reporter and the random source, and
 * the text for system errors. A test double takes over Current() for as long as it is in scope,
 * and the previous object returns afterwards, so the inner blocks below matter.
 */
#include "TestSupport.h"

#include "platform/RandomSource.h"
#include "platform/Reporter.h"

#include <cerrno>
#include <gtest/gtest.h>

TEST(Reporter, DefaultAnswerFollowsStyleAndDefaultButton)
{
    // MB_DEFBUTTON2 and 3 count positions within the box's own buttons: the second of Abort,
    // Retry, Ignore is Retry, while the second of Yes, No is No.
    const std::pair<unsigned, int> cases[] = {
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL, IDRETRY},
    };
    for (auto [type, answer] : cases)
        EXPECT_EQ(DefaultMessageBoxAnswer(type), answer) << type;
}

TEST(Reporter, InstalledReporterReceivesMessagesUntilItGoes)
{
    CReporter* before = &CReporter::Current();
    {
        CRecordingReporter rec;
        rec.answers.push_back(IDNO);
        EXPECT_EQ(CReporter::Current().MessageBox(QStringLiteral("Save?"), MB_YESNO), IDNO);
        // The one queued answer is used up, so this falls back to the default button of MB_YESNO.
        EXPECT_EQ(CReporter::Current().MessageBox(QStringLiteral("Again?"), MB_YESNO), IDYES);
        CReporter::Current().LogEvent(0x400003EF, QStringLiteral("logged"));
        ASSERT_EQ(rec.messages.size(), 2u);
        EXPECT_EQ(rec.messages[0].text, QStringLiteral("Save?"));
        CReporter::Current().LogEvent(EVENT_ERROR_TYPE, 0x800003E9, {QStringLiteral("a"), QStringLiteral("b")});
        ASSERT_EQ(rec.events.size(), 2u);
        EXPECT_EQ(rec.events[0].id, 0x400003EFu);
        // This call passed no type, so it came from the identifier: the top two bits of 0x400003EF
        // are 01, informational. 0x800003E9 has 10, a warning, yet stays an error below.
        EXPECT_EQ(rec.events[0].type, EVENT_INFORMATION_TYPE);
        // The type is the caller's, not the identifier's severity.
        EXPECT_EQ(rec.events[1].type, EVENT_ERROR_TYPE);
        EXPECT_EQ(rec.events[1].strings, (QStringList{"a", "b"}));
    }
    EXPECT_EQ(&CReporter::Current(), before);
}

TEST(RandomSourceTest, SystemSourceAndScriptedOverride)
{
    std::uint32_t a = 0, b = 0;
    // Only the status is checked, as two random values may happen to be equal.
    ASSERT_EQ(RandomSource::Current().Next32(a), 0);
    ASSERT_EQ(RandomSource::Current().Next32(b), 0);
    {
        CScriptedRandomSource script({7u});
        // An entry pairs a value with an error code. The script gives 7, then EIO, and once
        // exhausted EAGAIN.
        script.script.push_back({0, EIO});
        std::uint32_t v = 0;
        EXPECT_EQ(RandomSource::Current().Next32(v), 0);
        EXPECT_EQ(v, 7u);
        EXPECT_EQ(RandomSource::Current().Next32(v), EIO);
        EXPECT_EQ(RandomSource::Current().Next32(v), EAGAIN);
    }
    EXPECT_EQ(RandomSource::Current().Next32(a), 0);
}

TEST(Reporter, SystemErrorTextIsTrimmed)
{
    const QString text = GetSystemErrorText(ENOENT);
    EXPECT_FALSE(text.isEmpty());
    // Comparing the text with its trimmed self avoids depending on its wording, which varies by
    // locale.
    EXPECT_EQ(text, text.trimmed());
}
