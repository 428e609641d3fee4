// How pixlore-cli reads its options, the same for every command.
#include "TestSupport.h"

#include "app/DataProvider.h"

#include <QTemporaryDir>

using namespace testing_support;

namespace
{

// Each home in these tests gets one added volume, so the single value is "name|description" of
// that volume.
QString volumeRow(const QString& home)
{
    DBConnection db;
    db.open(home + "/Data/Data.mdb");
    return QueryValue(db, "SELECT VolumnName || '|' || Description FROM Volumns").toString();
}

} // namespace

// The three cases give the same values as separate words, after equals signs, or with options
// ahead of the path, and each must produce the same volume row and the same single search hit.
TEST(CliOptions, AValueAfterAnEqualsSignOrInTheNextWordIsTheSame)
{
    QTemporaryDir tree;
    writeFile(tree.filePath("a.txt"), "hello");
    // b.jpg.txt does not match "a*", so a.txt, at 5 bytes under the 1KB limit, is the one line the
    // search should print.
    writeFile(tree.filePath("b.jpg.txt"), "x");
    struct Case {
        const char* name;
        QStringList addOptions;
        QStringList searchOptions;
    };
    const Case cases[] = {
        {"separate words",
         {"--name", "Disc", "--description", "-starts with a dash", "--category", "Docs"},
         {"--name", "a*", "--at-most", "1KB"}},
        {"equals signs",
         {"--name=Disc", "--description=-starts with a dash", "--category=Docs"},
         {"--name=a*", "--at-most=1KB"}},
        {"options before the path",
         {"--category", "Docs", "--name=Disc", "--description", "-starts with a dash"},
         {"--at-most", "1KB", "--name", "a*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        // The global --home is given in its equals form here, while the search below uses the
        // separate form, so both spellings are exercised.
        const QStringList global = {"--home=" + home.path()};
        const CliRun added = runCli(global + QStringList{"add", tree.path()} + c.addOptions);
        ASSERT_EQ(added.status, 0) << added.err.toStdString();
        EXPECT_EQ(volumeRow(home.path()), "Disc|-starts with a dash");
        const CliRun found = runCli(QStringList{"--home", home.path(), "search"} + c.searchOptions);
        ASSERT_EQ(found.status, 0) << found.err.toStdString();
        EXPECT_TRUE(found.out.startsWith("a.txt\t")) << found.out.toStdString();
        EXPECT_EQ(found.out.count('\n'), 1) << found.out.toStdString();
    }
}

TEST(CliOptions, WrongOptionsAreUsageErrorsThatNameTheOption)
{
    QTemporaryDir home;
    struct Case {
        QStringList args;
        const char* message;
    };
    // Besides unknown options, the cases cover an option missing its value, a flag given a value,
    // a value outside the allowed set, and one option given twice in two spellings.
    const Case cases[] = {
        {{"search", "--bogus"}, "unknown option --bogus"},
        {{"search", "--bogus=1"}, "unknown option --bogus"},
        {{"list", "-x"}, "unknown option -x"},
        {{"search", "--name"}, "--name"},
        {{"search", "--json=yes"}, "--json"},
        {{"add", "--type=pictures", "/tmp"}, "--type takes image, music, video or other"},
        {{"search", "--at-least", "1KB", "--at-least=2KB"}, "give only one of"},
        {{"--bogus", "list"}, "unknown option --bogus"},
        {{"--home"}, "--home"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // Cases whose first word starts with "--" test the global options, so they run exactly as
        // written, without a --home added in front.
        const bool global = c.args.first().startsWith("--");
        const CliRun run = runCli(global ? c.args : QStringList{"--home", home.path()} + c.args);
        // Status 2 is a usage error, and each message must come with the usage line.
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("usage: pixlore-cli")) << run.err.toStdString();
    }
}

TEST(CliOptions, TwoDashesEndTheOptions)
{
    QTemporaryDir home;
    // "-x.jpg" is a file's name here, not an option: the file is missing, not the usage wrong.
    const CliRun run = runCli({"--home", home.path(), "info", "--", "-x.jpg"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("-x.jpg: no such file")) << run.err.toStdString();
}
