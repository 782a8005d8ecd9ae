// Opening a document as a batch run does: memory running out while a file
// loads.

#include "AppTestSupport.h"

#include "document/DocumentHost.h"
#include "document/QuorvelDoc.h"

#include <gtest/gtest.h>

#include <new>

namespace {

// Memory runs out once every board of the file has been read: the source
// text is the last thing a load hands over.
class CExhaustedHost : public CDocumentHost
{
public:
    void SetSourceText(const QString&, const std::vector<int>&, const QStringList&, const QString&) override
    {
        throw std::bad_alloc();
    }

private:
    ScopedDocumentHost m_scope{*this};
};

// Records each message with the number of boards the document still held
// when it was shown.
class CBoardCountingReporter : public CReporter
{
public:
    explicit CBoardCountingReporter(const CQuorvelDoc& doc) : m_doc(doc) {}

    int MessageBox(const QString& text, unsigned type) override
    {
        messages.emplace_back(text, m_doc.GetGameCount());
        return DefaultMessageBoxAnswer(type);
    }
    void LogEvent(int, unsigned, const QStringList&) override {}

    std::vector<std::pair<QString, int>> messages;

private:
    const CQuorvelDoc& m_doc;
    ScopedReporter m_scope{*this};
};

} // namespace

TEST(OpenDocument, OutOfMemoryFreesTheBoardsReadThenSaysSo)
{
    for (const char* file : {"formats/big-deal.pbn", "formats/big-deal.dup", "lin/club-boards.lin"}) {
        CQuorvelDoc doc;
        CExhaustedHost host;
        CBoardCountingReporter reporter(doc);
        EXPECT_FALSE(doc.OnOpenDocument(TestDataPath(QString::fromLatin1(file)))) << file;
        ASSERT_EQ(reporter.messages.size(), 1u) << file;
        EXPECT_EQ(reporter.messages[0].first, QStringLiteral("Out of memory.")) << file;
        EXPECT_EQ(reporter.messages[0].second, 0) << "boards still held while reporting: " << file;
        EXPECT_EQ(doc.GetGameCount(), 0) << file;
    }
}
