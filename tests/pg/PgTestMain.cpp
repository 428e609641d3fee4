#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The suites on the test server include the window's, so they run inside a QApplication on
// the offscreen platform; what the programs they start keep in the user's cache folder goes
// to a folder of this run.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir cache;
    if (cache.isValid())
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
