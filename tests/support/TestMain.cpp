#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Every suite runs inside a QGuiApplication on the offscreen platform, so image readers,
// fonts and the MIME database behave as in the program, with no display needed.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // What the program keeps in the user's cache folder (and so what the programs the tests
    // start keep there) goes to a folder of this run, not to the user's own.
    QTemporaryDir cache;
    if (cache.isValid())
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
