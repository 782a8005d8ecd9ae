/*
 * Checks how file, archive and argument errors are built, worded and thrown. System error numbers
 * are mapped to file causes, messages must name the file concerned, and the throw helpers must
 * raise their own class.
 */
#include "platform/Exceptions.h"

#include <cerrno>
#include <gtest/gtest.h>

TEST(Exceptions, FileCauseFromErrno)
{
    // EINVAL stands for the numbers without a cause of their own, which become genericException.
    const std::pair<int, int> cases[] = {
        {ENOENT, CFileException::fileNotFound}, {EACCES, CFileException::accessDenied},
        {ENOSPC, CFileException::diskFull},     {EMFILE, CFileException::tooManyOpenFiles},
        {ENOTDIR, CFileException::badPath},     {EIO, CFileException::hardIO},
        {EINVAL, CFileException::genericException},
    };
    for (auto [err, cause] : cases)
        EXPECT_EQ(CFileException::CauseFromErrno(err), cause) << err;
}

TEST(Exceptions, MessagesNameTheFile)
{
    const CFileException e = CFileException::FromErrno(ENOENT, QStringLiteral("/tmp/x.pbn"));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_TRUE(e.GetErrorMessage().contains(QStringLiteral("/tmp/x.pbn")));
    // The narrow text from what() must name the file as well, for handlers that know only the
    // standard exception.
    EXPECT_NE(std::string(e.what()).find("/tmp/x.pbn"), std::string::npos);

    const CArchiveException a(CArchiveException::endOfFile, QStringLiteral("deals.dup"));
    EXPECT_TRUE(a.GetErrorMessage().contains(QStringLiteral("deals.dup")));
}

TEST(Exceptions, ThrowHelpersThrowTheirClass)
{
    EXPECT_THROW(ThrowUserException(), CUserException);
    EXPECT_THROW(ThrowInvalidArgException(), CInvalidArgException);
    try {
        ThrowArchiveException(CArchiveException::badIndex);
        FAIL();
    } catch (const CException& e) {
        // Casting a reference throws std::bad_cast for any other class, so a wrong type fails the
        // test too.
        EXPECT_EQ(dynamic_cast<const CArchiveException&>(e).m_cause, CArchiveException::badIndex);
    }
}
