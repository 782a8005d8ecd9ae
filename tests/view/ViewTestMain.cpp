// Test entry point of the view tests: a Qt GUI application (glyphs are drawn
// through QRawFont), otherwise as every test program.

#include "TestProcess.h"

#include <QtGui/QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    const CTestProcess process;
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
