// Every failure of a pixlore-cli command is logged, as the desktop logs the errors it shows.
#include "TestSupport.h"

#include "app/DataProvider.h"

#include <QTemporaryDir>

#include <functional>

using namespace testing_support;

namespace
{

// The text after `prefix` on the first line of `err` that starts with it.
QString messageAfter(const QString& err, const QString& prefix)
{
    // Splitting on '\n' and taking the first matching line means that for err "Error: no such
    // volume\n" and prefix "Error: " the result is "no such volume"; no matching line gives an
    // empty string, which the test treats as a failure.
    for (const QString& line : err.split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return QString();
}

} // namespace

// For every case the command must fail with status 1, and the message it printed after its prefix
// must appear in the text that run added to the log.
TEST(CliFailureLog, EachCommandsFailureStandsInTheLogAsItIsShown)
{
    QTemporaryDir home;
    QTemporaryDir files;
    ASSERT_EQ(runCli({"--home", home.path(), "init"}).status, 0);
    const QString missing = files.filePath("missing");
    // Log.txt in the home folder is the file whose growth is compared with each run's stderr.
    const QString log = home.filePath("Log.txt");

    // A catalogue without its files table: the search's statement fails.
    const auto dropFiles = [&] {
        DBConnection db;
        db.open(home.filePath("Data/Data.mdb"));
        db.exec("DROP TABLE Files");
    };
    // before, when set, runs just ahead of the command; the nullptr default means nothing runs.
    struct Case {
        QStringList args;
        const char* prefix;
        std::function<void()> before = nullptr;
    };
    // The cases are run in order, so dropFiles sits last: once Files is dropped the catalogue
    // stays broken, and no earlier case should see it.
    const Case cases[] = {
        {{"add", missing}, "Error: "},
        {{"update", "VolumeToUpdate"}, "Error: "},
        {{"delete-volume", "VolumeToDelete"}, "Error: "},
        {{"export", "VolumeToExport", files.path()}, "Error: "},
        {{"info", missing}, "pixlore-cli: "},
        {{"tags", missing}, "pixlore-cli: "},
        {{"thumbnail", missing, files.filePath("small.jpg")}, "pixlore-cli: "},
        {{"search", "--name", "*"}, "Error: ", dropFiles},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        if (c.before)
            c.before();
        // The log's size before the run lets only the text this run appended be compared, not
        // earlier cases' entries.
        const qsizetype logged = readFile(log).size();
        const CliRun run = runCli(QStringList{"--home", home.path()} + c.args);
        EXPECT_EQ(run.status, 1) << run.err.toStdString();
        const QString message = messageAfter(run.err, QLatin1String(c.prefix));
        ASSERT_FALSE(message.isEmpty()) << run.err.toStdString();
        const QString added = QString::fromUtf8(readFile(log).mid(logged));
        EXPECT_TRUE(added.contains(message))
            << "shown: " << message.toStdString() << "\nlogged: " << added.toStdString();
    }
}
