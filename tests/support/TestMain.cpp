#include <QGuiApplication>

#include <gtest/gtest.h>

// Every suite runs inside a QGuiApplication on the offscreen platform, so image readers,
// fonts and the MIME database behave as in the program, with no display needed.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
