// Test entry point: a Qt core application (for QStandardPaths, QSettings and
// event loops) in test mode, so that no test touches the user's real folders.

#include <QtCore/QCoreApplication>
#include <QtCore/QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvenna"));
    QCoreApplication::setApplicationName(QStringLiteral("Quorvel"));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
