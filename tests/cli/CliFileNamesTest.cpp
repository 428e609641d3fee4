// File and folder names that are not UTF-8 reach the commands with their bytes.
#include "TestSupport.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/stat.h>

using namespace testing_support;

namespace
{

// Runs pixlore-cli through the shell, which writes the bytes E9 and F6 into the arguments
// "@DIR@" (<base>/caf\xE9) and "@FILE@" (<base>/caf\xE9/ph\xF6to.jpg): a QProcess would
// write its arguments as UTF-8.
CliRun runWithBytes(const QString& home, const QString& base, const QStringList& args)
{
    const QString script = QStringLiteral(
        R"(cli=$1 home=$2 base=$3; shift 3
dir=$(printf '%s/caf\351' "$base"); file=$(printf '%s/ph\366to.jpg' "$dir")
for a in "$@"; do
    case $a in @DIR@) set -- "$@" "$dir" ;; @FILE@) set -- "$@" "$file" ;; *) set -- "$@" "$a" ;; esac
    shift
done
exec "$cli" --home "$home" "$@")");
    return runProgram(QStringLiteral("/bin/sh"),
                      QStringList{QStringLiteral("-c"), script, QStringLiteral("sh"),
                                  QStringLiteral(PIXLORE_CLI_PATH), home, base} +
                          args);
}

} // namespace

TEST(CliFileNames, NamesThatAreNotUtf8AreFoundAndShownWithTheirBytes)
{
    SKIP_WITHOUT_TESTDATA();
    QTemporaryDir tree;
    QTemporaryDir home;
    const QByteArray folder = QFile::encodeName(tree.path()) + "/caf\xE9";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QByteArray photo =
        readFile(testdataDir() + QStringLiteral("/camera/jpg/Canon_PowerShot_S40.jpg"));
    ASSERT_FALSE(photo.isEmpty());
    std::FILE* file = std::fopen((folder + "/ph\xF6to.jpg").constData(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(photo.constData(), 1, size_t(photo.size()), file), size_t(photo.size()));
    std::fclose(file);
    const QString shownFolder = tree.path() + QStringLiteral("/caf\\xE9");

    const CliRun tags = runWithBytes(home.path(), tree.path(), {"tags", "@FILE@"});
    EXPECT_EQ(tags.status, 0) << tags.err.toStdString();
    EXPECT_TRUE(tags.out.contains("Canon PowerShot S40")) << tags.out.toStdString();

    const CliRun info = runWithBytes(home.path(), tree.path(), {"info", "@FILE@"});
    EXPECT_EQ(info.status, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains("File: " + shownFolder + "/ph\\xF6to.jpg"))
        << info.out.toStdString();

    const QString thumbnail = tree.filePath("thumbnail.jpg");
    const CliRun made = runWithBytes(home.path(), tree.path(), {"thumbnail", "@FILE@", thumbnail});
    EXPECT_EQ(made.status, 0) << made.err.toStdString();
    EXPECT_GT(QFileInfo(thumbnail).size(), 0);

    const CliRun added =
        runWithBytes(home.path(), tree.path(), {"add", "@DIR@", "--category", "X"});
    EXPECT_EQ(added.status, 0) << added.err.toStdString();
    EXPECT_TRUE(added.out.contains("0 folders, 1 files, 0 errors")) << added.out.toStdString();
    const CliRun listed = runCli({"--home", home.path(), "list"});
    EXPECT_TRUE(listed.out.contains("caf\\xE9: 0 Folders, 1 Files")) << listed.out.toStdString();

    const CliRun updated = runWithBytes(home.path(), tree.path(), {"update", "1", "@DIR@"});
    EXPECT_EQ(updated.status, 0) << updated.err.toStdString();
    EXPECT_TRUE(updated.out.contains("0 added, 0 changed, 0 removed, 1 unchanged"))
        << updated.out.toStdString();

    // The stored path writes the byte out, and the volume is found again by it.
    DBConnection db;
    db.open(home.path() + "/Data/Data.mdb");
    EXPECT_EQ(QueryValue(db, "SELECT Path FROM Volumns").toString(), shownFolder + "/");
    db.close();
    const CliRun again = runCli({"--home", home.path(), "update", "1"});
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains("0 added, 0 changed, 0 removed, 1 unchanged"))
        << again.out.toStdString();
    const CliRun readded =
        runWithBytes(home.path(), tree.path(), {"--yes", "add", "@DIR@", "--category", "X"});
    EXPECT_EQ(readded.status, 0) << readded.err.toStdString();
    EXPECT_TRUE(readded.out.contains("1 unchanged")) << readded.out.toStdString();

    // A folder where a file is wanted is named with its bytes written out.
    const CliRun refused = runWithBytes(home.path(), tree.path(), {"tags", "@DIR@"});
    EXPECT_NE(refused.status, 0);
    EXPECT_TRUE(refused.err.contains(shownFolder + ": no such file")) << refused.err.toStdString();
}
