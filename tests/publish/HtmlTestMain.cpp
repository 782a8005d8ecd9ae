// Entry point of the XHTML writer tests: a Qt GUI application (the view and
// its fonts need one), offscreen.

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
