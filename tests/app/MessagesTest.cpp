/*
 * Sends message boxes, exceptions and failed opens through the application without a user
 * interface and checks what reaches the event log. The fixture tests share an app and a sink; a
 * call on app leaves an entry in the sink, and the test reads back its id, category, type and
 * strings. Entries pile up in call order, so loops empty the sink before the next case. The plain
 * event log tests need no app object: they check how an identifier maps to category and type, and
 * how system error numbers become text.
 */
#include "AppTestSupport.h"

#include "document/QuorvelDoc.h"
#include "platform/Exceptions.h"

#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <new>

using MessageBoxTest = CAppTest;

// The low bits of the type choose the buttons, the icon bits choose the event type, and the
// default-button bits choose the answer. MB_YESNOCANCEL with MB_DEFBUTTON2 takes the second of
// Yes, No, Cancel, so the call returns IDNO and logs "No".
TEST_F(MessageBoxTest, NoUserInterfaceLogsTheBoxAndTakesItsDefault)
{
    struct Case {
        unsigned type;
        int answer;
        int eventType;
        // In logged order: the icon's word, the message text, the button labels in one string, and
        // the label of the button taken.
        QStringList strings;
    };
    const QString text = QStringLiteral("Save changes?");
    const Case cases[] = {
        {MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, IDNO, EVENTLOG_INFORMATION_TYPE,
         {"Question", text, "Yes No Cancel", "No"}},
        {MB_OK | MB_ICONERROR, IDOK, EVENTLOG_ERROR_TYPE, {"Stop", text, "OK", "OK"}},
        {MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, IDCANCEL, EVENTLOG_WARNING_TYPE,
         {"Warning", text, "OK Cancel", "Cancel"}},
        {MB_RETRYCANCEL | MB_ICONINFORMATION, IDRETRY, EVENTLOG_INFORMATION_TYPE,
         {"Information", text, "Retry Cancel", "Retry"}},
        {static_cast<unsigned>(MB_CANCELTRYCONTINUE) | MB_DEFBUTTON3, IDCONTINUE, EVENTLOG_INFORMATION_TYPE,
         {"(none)", text, "Cancel Try Again Continue", "Continue"}},
        // Icon field 7 counts as none; a default beyond the set is the first
        // button; a button field of 7 or more is OK alone.
        {0x70 | MB_YESNO, IDYES, EVENTLOG_INFORMATION_TYPE, {"(none)", text, "Yes No", "Yes"}},
        {MB_YESNO | MB_DEFBUTTON3, IDYES, EVENTLOG_INFORMATION_TYPE, {"(none)", text, "Yes No", "Yes"}},
        {0x9 | MB_ICONERROR, IDOK, EVENTLOG_ERROR_TYPE, {"Stop", text, "OK", "OK"}},
    };
    for (const Case& c : cases) {
        // Without this the second case would find two entries and fail the size check.
        sink.entries.clear();
        EXPECT_EQ(app.AppMessageBox(text, c.type), c.answer) << c.type;
        // ASSERT ends the test here, because front() on an empty container is undefined.
        ASSERT_EQ(sink.entries.size(), 1u) << c.type;
        const CEventLogEntry& entry = sink.entries.front();
        // The id stays the same for every row, even those logged as errors or warnings, so the
        // event type has to come from the icon and not from the id.
        EXPECT_EQ(entry.id, 0x400003EFu);
        EXPECT_EQ(entry.category, 7);
        EXPECT_EQ(entry.type, c.eventType) << c.type;
        EXPECT_EQ(entry.strings, c.strings) << c.type;
    }
}

TEST_F(MessageBoxTest, ContinuationLinesAreMarked)
{
    app.AppMessageBox(QStringLiteral("first\nsecond\r\nthird"), MB_OK);
    ASSERT_EQ(sink.entries.size(), 1u);
    // Index 1 is the message text. The marker goes in after the line feed, so a carriage return
    // before it stays where it was.
    EXPECT_EQ(sink.entries[0].strings[1], QStringLiteral("first\n| second\r\n| third"));
}

TEST_F(MessageBoxTest, WithoutAScreenABatchAnswersWithTheDefaultAndLogsNothing)
{
    // With the flags at zero the box is neither shown nor logged, yet the caller still gets the
    // default: the second of Yes and No, which is IDNO.
    app.m_dwAppFlags = 0;
    EXPECT_EQ(app.AppMessageBox(QStringLiteral("Replace it?"), MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_TRUE(sink.entries.empty());
}

TEST_F(MessageBoxTest, StringIdsAndTheirFallbacks)
{
    app.AppMessageBoxId(61705, MB_OK);
    app.AppMessageBoxId(4242, MB_OK);
    // An id without a string still logs a box, with empty text, so the caller's message is not
    // lost silently.
    EXPECT_EQ(sink.MessageTexts(), QStringList({"Command failed.", ""}));
}

TEST_F(MessageBoxTest, ExceptionsAreReportedByKind)
{
    // A file exception shows its own text.
    app.ReportException(CFileException(CFileException::fileNotFound, ENOENT, QStringLiteral("/x/a.pbn")), MB_ICONERROR, 0);
    // An exception without text of its own falls back to the given string,
    // or to "No error message is available.".
    app.ReportException(std::runtime_error(""), MB_ICONERROR, 61704);
    app.ReportException(std::runtime_error(""), MB_ICONERROR, 0);
    // The sink is not cleared between the three reports, so the texts line up with the order of
    // the calls above.
    const QStringList texts = sink.MessageTexts();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("/x/a.pbn was not found."))) << texts[0].toStdString();
    EXPECT_EQ(texts[1], QStringLiteral("Internal application error."));
    EXPECT_EQ(texts[2], QStringLiteral("No error message is available."));
}

TEST_F(MessageBoxTest, EscapedExceptionsByMessageKind)
{
    // The table below holds pointers to these three objects, so they must outlive the loop.
    const CFileException file(CFileException::accessDenied, EACCES, QStringLiteral("/x/b.pbn"));
    const std::bad_alloc memory;
    const CUserException cancelled;
    struct Case {
        const std::exception* e;
        EWndMessage message;
        // The value handed back for the failed message: 1 for the commands, -1 for Create, which
        // in Windows makes window creation fail, and 0 for Other and Paint.
        int result;
        int eventType;      // 0: nothing reported
        QString text;       // empty: the exception's own text
    };
    const Case cases[] = {
        {nullptr, EWndMessage::MenuCommand, 1, EVENTLOG_ERROR_TYPE, "Command failed."},
        {nullptr, EWndMessage::ControlCommand, 1, EVENTLOG_ERROR_TYPE, "Internal application error."},
        {nullptr, EWndMessage::Other, 0, EVENTLOG_ERROR_TYPE, "Internal application error."},
        {nullptr, EWndMessage::Create, -1, EVENTLOG_ERROR_TYPE, "Internal application error."},
        {&file, EWndMessage::MenuCommand, 1, EVENTLOG_ERROR_TYPE, ""},
        {&memory, EWndMessage::Paint, 0, EVENTLOG_WARNING_TYPE, "Out of memory."},
        {&cancelled, EWndMessage::MenuCommand, 1, 0, ""},
    };
    for (const Case& c : cases) {
        sink.entries.clear();
        EXPECT_EQ(app.ProcessWndProcException(c.e, c.message), c.result);
        // A cancelled operation is answered but not reported, so there is no entry for the checks
        // below to read.
        if (c.eventType == 0) {
            EXPECT_TRUE(sink.entries.empty());
            continue;
        }
        ASSERT_EQ(sink.entries.size(), 1u);
        EXPECT_EQ(sink.entries[0].type, c.eventType);
        // The file exception is the one row that gets here with an empty text. A new row with
        // another exception must give its text, or it would be compared with the file's message.
        const QString expected = c.text.isEmpty() ? file.GetErrorMessage() : c.text;
        EXPECT_EQ(sink.entries[0].strings[1], expected);
    }
}

TEST(EventLog, CategoriesAndTypesFollowTheIdentifier)
{
    // The top two bits give the type: 01 information, 10 warning, 11 error. In these rows the
    // category is the low word less 1000: 0x03EA is 1002, hence 2.
    const std::tuple<unsigned, int, int> cases[] = {
        {0x800003E9, 1, EVENTLOG_WARNING_TYPE},
        {0xC00003EA, 2, EVENTLOG_ERROR_TYPE},
        {0xC00003EB, 3, EVENTLOG_ERROR_TYPE},
        {0x800003EE, 6, EVENTLOG_WARNING_TYPE},
        {0x400003EF, 7, EVENTLOG_INFORMATION_TYPE},
        {0x400003F0, 8, EVENTLOG_INFORMATION_TYPE},
        {0x400003F1, 9, EVENTLOG_INFORMATION_TYPE},
    };
    // ReportToEventLog is not handed the sink, so the sink has to exist before the first report.
    CRecordingEventSink sink;
    for (auto [id, category, type] : cases) {
        sink.entries.clear();
        ReportToEventLog(EventTypeFromId(id), id, {QStringLiteral("text")});
        ASSERT_EQ(sink.entries.size(), 1u);
        EXPECT_EQ(sink.entries[0].category, category) << id;
        EXPECT_EQ(sink.entries[0].type, type) << id;
        EXPECT_FALSE(sink.entries[0].user.isEmpty());
    }
    // Clearing happens at the top of the loop, so the entry of the last row is still here to
    // format.
    EXPECT_EQ(FormatEventLogEntry(sink.entries[0]),
              QStringLiteral("event 0x400003F1, category 9, information: text"));
}

TEST(EventLog, SystemErrorTexts)
{
    // The expected text is computed, since strerror may word it differently from one system to
    // another.
    EXPECT_EQ(CQuorvelApp::GetSystemErrorText(ENOENT), QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_EQ(CQuorvelApp::GetSystemErrorText(0x80070002LL), QStringLiteral("Error code 0x80070002"));
    // Large codes print as eight hexadecimal digits with leading zeros, while 5000 below prints in
    // decimal.
    EXPECT_EQ(CQuorvelApp::GetSystemErrorText(0x1ABCD), QStringLiteral("Error code 0x0001ABCD"));
    EXPECT_EQ(CQuorvelApp::GetSystemErrorText(5000), QStringLiteral("Error number 5000"));
}

TEST_F(MessageBoxTest, AFailedOpenWithoutUserInterfaceIsLoggedNotShown)
{
    CRecordingReporter reporter;
    QTemporaryDir dir;
    // The folder exists and the file is not created, so a missing file is what makes the open
    // fail.
    const QString path = dir.filePath(QStringLiteral("absent.pbn"));
    EXPECT_FALSE(app.OpenDocumentFile(path));
    ASSERT_EQ(sink.entries.size(), 1u);
    const CEventLogEntry& entry = sink.entries[0];
    EXPECT_EQ(entry.id, 0xC00003EAu);
    EXPECT_EQ(entry.category, 2);
    EXPECT_EQ(entry.type, EVENTLOG_ERROR_TYPE);
    ASSERT_EQ(entry.strings.size(), 2);
    EXPECT_EQ(entry.strings[0], path);
    EXPECT_TRUE(entry.strings[1].contains(QStringLiteral("was not found"))) << entry.strings[1].toStdString();
    // The reporter stands ready during the open, so a box shown in addition to the log entry would
    // turn up here.
    EXPECT_TRUE(reporter.messages.empty());
}
