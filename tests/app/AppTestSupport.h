#pragma once
// Shared pieces of the application tests: a recording event log, a fresh
// settings file per test, and an application object without a user
// interface whose messages land in the recording log.

#include "TestSupport.h"

#include "app/EventLog.h"
#include "app/QuorvelApp.h"
#include "platform/Profile.h"

#include <QtCore/QFile>
#include <gtest/gtest.h>

#include <vector>

class CRecordingEventSink : public CEventLogSink
{
public:
    void Write(const CEventLogEntry& entry) override { entries.push_back(entry); }

    // The texts of the message boxes logged so far.
    QStringList MessageTexts() const
    {
        QStringList texts;
        for (const CEventLogEntry& entry : entries) {
            if (entry.id == EVENT_MESSAGE_BOX && entry.strings.size() == 4)
                texts.append(entry.strings[1]);
        }
        return texts;
    }

    std::vector<CEventLogEntry> entries;

private:
    ScopedEventLogSink m_scope{*this};
};

// Each test starts with no settings file.
class CAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(CProfile::GetFilePath());
        app.m_dwAppFlags = AF_NO_UI;
    }
    void TearDown() override { QFile::remove(CProfile::GetFilePath()); }

    CRecordingEventSink sink;
    CQuorvelApp app;
};
