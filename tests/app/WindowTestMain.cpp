// Test entry point of the test programs that need widgets (main window,
// printing, printers, file types, help): a Qt widget application on the
// offscreen platform, otherwise as every test program.

#include "TestProcess.h"

#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const CTestProcess process;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
