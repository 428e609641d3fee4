#include "TestSupport.h"

#include <QTemporaryDir>

using namespace testing_support;

namespace
{

// pixlore-cli with its standard output sent to `path`.
CliRun runCliInto(const QStringList& args, const QString& path)
{
    RunOptions options;
    options.stdoutFile = path;
    return runCli(args, options);
}

} // namespace

// Results that could not be written are a failure, whatever the command.
TEST(CliOutput, OutputThatCannotBeWrittenFailsWithAMessage)
{
    QTemporaryDir home;
    QTemporaryDir files;
    writeFile(files.filePath("tree/notes.txt"), "a few words");
    ASSERT_EQ(runCli({"--home", home.path(), "add", files.filePath("tree"), "--category", "Texts"})
                  .status,
              0);
    const QStringList commands[] = {
        {"list"},
        {"search", "--name", "*"},
        {"search", "--name", "*", "--json"},
        {"info", files.filePath("tree/notes.txt")},
        {"init"},
    };
    for (const QStringList& command : commands) {
        SCOPED_TRACE(command.join(' ').toStdString());
        const QStringList args = QStringList{"--home", home.path()} + command;
        const CliRun full = runCliInto(args, "/dev/full");
        EXPECT_EQ(full.status, 1);
        EXPECT_TRUE(full.err.contains("The output could not be written: No space left on device"))
            << full.err.toStdString();

        const QString written = files.filePath("out.txt");
        const CliRun fine = runCliInto(args, written);
        EXPECT_EQ(fine.status, 0) << fine.err.toStdString();
        EXPECT_FALSE(readFile(written).isEmpty());
    }
    EXPECT_TRUE(readFile(home.filePath("Log.txt")).contains("The output could not be written"));
}
