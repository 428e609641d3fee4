#include <QApplication>

#include <gtest/gtest.h>

// The window's suites run inside a QApplication (widgets need one) on the offscreen platform.
// Defining main here keeps the support library's QGuiApplication main out of these suites.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
