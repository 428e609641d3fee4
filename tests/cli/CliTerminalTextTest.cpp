// Texts read from a medium meet the terminal with their control codes escaped, and every
// question answered No ends the command as cancelled.
#include "TestSupport.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"

#include <QDir>
#include <QTemporaryDir>

using namespace testing_support;

namespace
{

// A name that would set the terminal's title and start a new line of the listing.
const char kCrafted[] = "evil\x1b]0;owned\x07\nsecond line";
// The same name as kCrafted, with ESC, BEL and the newline written out as backslash escapes, which
// is the form expected in the output.
const char kCraftedShown[] = "evil\\x1b]0;owned\\x07\\nsecond line";

bool hasControlCodes(const QString& text)
{
    // Only ESC and BEL are checked, since the output legitimately contains newlines of its own.
    return text.contains(QChar(0x1b)) || text.contains(QChar(0x07));
}

// Each test gets a fresh home whose category 1 and volume 1 are both named kCrafted, stored raw
// through bound parameters.
class CliTerminalTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(runCli({"--home", home.path(), "init"}).status, 0);
        DBConnection db;
        db.open(home.file("Data/Data.mdb"));
        QueryValue(db,
                   "INSERT INTO Categories (CategoryID, ParentCategoryID, [Name], ImageIndex) "
                   "VALUES (1, 0, ?, 0)",
                   {QString::fromUtf8(kCrafted)});
        QueryValue(db, "INSERT INTO Volumns (VolumnID, CategoryID, VolumnName) VALUES (1, 1, ?)",
                   {QString::fromUtf8(kCrafted)});
    }
    QStringList homeArgs(const QStringList& args) const
    {
        return QStringList{"--home", home.path()} + args;
    }
    TempHome home;
};

} // namespace

TEST_F(CliTerminalTextTest, ListShowsEachNameEscapedOnItsOwnLine)
{
    const CliRun run = runCli(homeArgs({"list"}));
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_FALSE(hasControlCodes(run.out));
    // The exact text shows the name escaped on both the category and the volume line, so its
    // embedded newline starts no extra line.
    EXPECT_EQ(run.out,
              QStringLiteral("Categories\n  %1 [Image]\n    #1 %1: 0 Folders, 0 Files, 0 KB\n")
                  .arg(QLatin1String(kCraftedShown)));
}

TEST_F(CliTerminalTextTest, ADeclinedDeletionIsCancelledAndItsQuestionEscaped)
{
    // Without --yes and with no terminal the question is answered No; the command ends with status
    // 130, and the volume must still be listed afterwards.
    const CliRun declined = runCli(homeArgs({"delete-volume", "1"}));
    EXPECT_EQ(declined.status, 130);
    EXPECT_FALSE(hasControlCodes(declined.err));
    EXPECT_TRUE(declined.err.contains(
        QStringLiteral("Delete volumn - %1? No").arg(QLatin1String(kCraftedShown))))
        << declined.err.toStdString();
    EXPECT_TRUE(runCli(homeArgs({"list"})).out.contains("#1 "));

    // With --yes the same deletion goes through, and its report names the volume in escaped form.
    const CliRun deleted = runCli(homeArgs({"--yes", "delete-volume", "1"}));
    EXPECT_EQ(deleted.status, 0) << deleted.err.toStdString();
    EXPECT_FALSE(hasControlCodes(deleted.out + deleted.err));
    EXPECT_EQ(deleted.out,
              QStringLiteral("Deleted volume 1: %1\n").arg(QLatin1String(kCraftedShown)));
}

TEST_F(CliTerminalTextTest, InfoShowsAFileNameEscaped)
{
    QTemporaryDir tree;
    // The name holds an ESC-started colour sequence and is written to disk as is.
    const QString path = tree.filePath(QString::fromUtf8("a\x1b[31mred.txt"));
    writeFile(path, "text");
    const CliRun run = runCli(homeArgs({"info", path}));
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_FALSE(hasControlCodes(run.out));
    EXPECT_TRUE(run.out.contains("File: " + tree.path() + "/a\\x1b[31mred.txt\n"))
        << run.out.toStdString();

    // A missing file's error message also names the path, and it too must reach stderr with no raw
    // control codes.
    const CliRun missing = runCli(homeArgs({"info", path + "x"}));
    EXPECT_NE(missing.status, 0);
    EXPECT_FALSE(hasControlCodes(missing.err));
}
