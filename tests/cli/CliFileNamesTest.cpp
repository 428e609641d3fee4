// File and folder names that are not UTF-8 reach the commands with their bytes.
#include "TestSupport.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace
{

// Runs pixlore-cli in <base> through the shell, which writes the bytes E9 and F6 into the
// arguments "@DIR@" (<base>/caf\xE9), "@FILE@" (<base>/caf\xE9/ph\xF6to.jpg), "@REL@" and
// "@RELFILE@" (the same relative to <base>), "@OUT@" (<base>/out\xE9), "@TEXT@" (n\xE9) and
// "@PATTERN@" (ph\xF6to%); "@HOME@" makes the home <base>/h\xE9. A QProcess would write its
// arguments as UTF-8.
CliRun runWithBytes(const QString& home, const QString& base, const QStringList& args)
{
    const QString script = QStringLiteral(
        R"sh(cli=$1 home=$2 base=$3; shift 3
rel=$(printf 'caf\351'); relfile=$(printf '%s/ph\366to.jpg' "$rel")
dir=$base/$rel; file=$base/$relfile; out=$(printf '%s/out\351' "$base"); text=$(printf 'n\351')
pattern=$(printf 'ph\366to%%')
for a in "$@"; do
    case $a in
    @DIR@) set -- "$@" "$dir" ;; @FILE@) set -- "$@" "$file" ;;
    @REL@) set -- "$@" "$rel" ;; @RELFILE@) set -- "$@" "$relfile" ;;
    @OUT@) set -- "$@" "$out" ;; @TEXT@) set -- "$@" "$text" ;;
    @PATTERN@) set -- "$@" "$pattern" ;; @HOME@) home=$(printf '%s/h\351' "$base") ;;
    *) set -- "$@" "$a" ;;
    esac
    shift
done
cd "$base" && exec "$cli" --home "$home" "$@")sh");
    return runProgram(QStringLiteral("/bin/sh"),
                      QStringList{QStringLiteral("-c"), script, QStringLiteral("sh"),
                                  QStringLiteral(PIXLORE_CLI_PATH), home, base} +
                          args);
}

// A temporary folder removed by its bytes: Qt's removal does not see the names that are
// not UTF-8 in it.
class ByteTree : public QTemporaryDir
{
public:
    ~ByteTree() { runProgram(QStringLiteral("/bin/rm"), {QStringLiteral("-rf"), path()}); }
};

} // namespace

TEST(CliFileNames, NamesThatAreNotUtf8AreFoundAndShownWithTheirBytes)
{
    SKIP_WITHOUT_TESTDATA();
    ByteTree tree;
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

// A folder really named "caf\xE9" beside the volume's folder caf + E9 is another place: the
// volume is updated from its own folder, and adding the other one adds a new volume.
TEST(CliFileNames, AFolderSpellingTheStoredPathIsAnotherPlace)
{
    ByteTree tree;
    QTemporaryDir home;
    const QByteArray base = QFile::encodeName(tree.path());
    const QByteArray spelled = base + "/caf\\xE9";
    for (const QByteArray& folder : {base + "/caf\xE9", spelled})
        ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    writeFile(QFile::decodeName(spelled) + "/other.txt", "other");
    std::FILE* file = std::fopen((base + "/caf\xE9/mine.txt").constData(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);

    const CliRun added =
        runWithBytes(home.path(), tree.path(), {"add", "@DIR@", "--category", "X"});
    ASSERT_EQ(added.status, 0) << added.err.toStdString();
    const CliRun updated = runCli({"--home", home.path(), "update", "1"});
    EXPECT_EQ(updated.status, 0) << updated.err.toStdString();
    EXPECT_EQ(updated.out, "0 added, 0 changed, 0 removed, 1 unchanged\n");
    // A folder the update adds is stored with the volume's path as it stands.
    ASSERT_EQ(::mkdir((base + "/caf\xE9/sub").constData(), 0755), 0);
    EXPECT_EQ(runCli({"--home", home.path(), "update", "1"}).status, 0);

    const CliRun other = runCli(
        {"--home", home.path(), "--yes", "add", QFile::decodeName(spelled), "--category", "X"});
    EXPECT_EQ(other.status, 0) << other.err.toStdString();
    EXPECT_EQ(other.out, "Volume 2: 0 folders, 1 files, 0 errors\n");
    DBConnection db;
    db.open(home.path() + "/Data/Data.mdb");
    EXPECT_EQ(QueryValue(db, "SELECT FileName FROM Files WHERE VolumnID = 1").toString(),
              "mine.txt");
    EXPECT_EQ(QueryValue(db, "SELECT Path FROM Volumns WHERE VolumnID = 2").toString(),
              tree.path() + "/caf\\\\xE9/");
    EXPECT_EQ(QueryValue(db, "SELECT Path FROM Folders WHERE FolderName = 'sub'").toString(),
              tree.path() + "/caf\\xE9/");
}

// Paths given relative to a working folder, texts and the export's folder keep their bytes
// that are not UTF-8, or are refused where they cannot be kept.
TEST(CliFileNames, ArgumentsThatAreNotUtf8KeepTheirBytesOrAreRefused)
{
    ByteTree tree;
    QTemporaryDir home;
    const QByteArray folder = QFile::encodeName(tree.path()) + "/caf\xE9";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    std::FILE* file = std::fopen((folder + "/ph\xF6to.jpg").constData(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);

    const CliRun added = runWithBytes(
        home.path(), tree.path(),
        {"add", "@REL@", "--category", "@TEXT@", "--name", "@TEXT@", "--description", "@TEXT@"});
    ASSERT_EQ(added.status, 0) << added.err.toStdString();
    EXPECT_EQ(added.out, "Volume 1: 0 folders, 1 files, 0 errors\n");
    {
        DBConnection db;
        db.open(home.path() + "/Data/Data.mdb");
        const QVariantList volume =
            QueryValue(db, "SELECT Path, VolumnName, Description FROM Volumns").toList();
        EXPECT_EQ(volume, QVariantList({tree.path() + "/caf\\xE9/", "n\\xE9", "n\\xE9"}));
        EXPECT_EQ(QueryValue(db, "SELECT [Name] FROM Categories").toString(), "n\\xE9");
    }

    const CliRun info = runWithBytes(home.path(), tree.path(), {"info", "@RELFILE@"});
    EXPECT_EQ(info.status, 0) << info.err.toStdString();
    EXPECT_TRUE(info.out.contains("File: caf\\xE9/ph\\xF6to.jpg\n")) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains("Date Modified: 20")) << info.out.toStdString();
    EXPECT_FALSE(info.out.contains("1970")) << info.out.toStdString();

    const CliRun found = runWithBytes(home.path(), tree.path(), {"search", "--name", "@PATTERN@"});
    EXPECT_EQ(found.status, 0) << found.err.toStdString();
    EXPECT_TRUE(found.out.startsWith("ph\\\\xF6to.jpg\t")) << found.out.toStdString();
    EXPECT_EQ(runWithBytes(home.path(), tree.path(), {"update", "@TEXT@", "@REL@"}).out,
              "0 added, 0 changed, 0 removed, 1 unchanged\n");

    const CliRun exported = runWithBytes(home.path(), tree.path(), {"export", "1", "@OUT@"});
    EXPECT_EQ(exported.status, 1);
    EXPECT_TRUE(exported.err.contains("out\\xE9")) << exported.err.toStdString();
    for (const QByteArray& name : {QByteArray("/out\xE9"), QByteArray("/out\xEF\xBF\xBD")})
        EXPECT_NE(::access((QFile::encodeName(tree.path()) + name).constData(), F_OK), 0);

    EXPECT_EQ(runWithBytes(home.path(), tree.path(), {"@HOME@", "list"}).status, 2);
}
