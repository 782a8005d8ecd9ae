#pragma once
// What the fuzz targets share: the check that stops a run on a broken
// invariant, text held in a heap block of exactly its size, and (for the
// document targets) one quiet document for the whole run.

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

// Stops the run with the target's name and the broken invariant.
inline void FuzzCheck(bool ok, const char* target, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "%s: %s\n", target, what);
        std::abort();
    }
}

// The text in a heap block of exactly its size, so that a read past the end is
// reported by AddressSanitizer (a QString keeps a NUL after its characters).
class CExactText
{
public:
    explicit CExactText(const QString& text)
        : m_size(text.size()), m_data(std::make_unique<char16_t[]>(std::max<qsizetype>(m_size, 1)))
    {
        std::copy(text.utf16(), text.utf16() + m_size, m_data.get());
    }
    QStringView View() const { return QStringView(m_data.get(), m_size); }

private:
    qsizetype m_size;
    std::unique_ptr<char16_t[]> m_data;
};

#ifdef QV_FUZZ_DOCUMENT
#include "document/QuorvelDoc.h"
#include "platform/Reporter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStandardPaths>

// Messages and parse alerts go nowhere: their code paths run, nobody waits.
class CQuietReporter : public CReporter
{
public:
    int MessageBox(const QString&, unsigned type) override { return DefaultMessageBoxAnswer(type); }
    void LogEvent(int, unsigned, const QStringList&) override {}
};

// One document for the whole run, emptied for each input, in test mode so
// that the user's settings are never read or written.
inline CQuorvelDoc& FuzzDocument()
{
    static CQuorvelDoc* doc = [] {
        QStandardPaths::setTestModeEnabled(true);
        QCoreApplication::setOrganizationName(QStringLiteral("Orvenna"));
        QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
        static CQuietReporter reporter;
        CReporter::SetCurrent(&reporter);
        return new CQuorvelDoc;
    }();
    doc->DeleteContents();
    return *doc;
}
#endif
