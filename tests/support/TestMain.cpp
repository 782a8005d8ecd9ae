// Test entry point: a Qt core application (for QStandardPaths, QSettings and
// event loops) in the test process set-up every test program shares.

#include "TestProcess.h"

#include <QtCore/QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const CTestProcess process;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
