// export-catalogue and import-catalogue between catalogue files: the copy holds the same
// rows; a file in the way is replaced only when the user says so; a catalogue that holds rows
// takes no import.
#include "TestSupport.h"

#include "app/AppHome.h"
#include "app/DBUtils.h"
#include "app/DataProvider.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace testing_support;

namespace
{

QStringList categoriesOf(const QString& file)
{
    DBConnection db;
    db.open(file);
    QStringList names;
    SqlQuery row(db, "SELECT CategoryID, \"Name\" FROM Categories ORDER BY CategoryID");
    while (row.next())
        names << QString::number(row.int64(0)) + " " + row.text(1);
    return names;
}

// A home whose catalogue holds two categories, the first key left unused.
void homeWithCategories(const TempHome& home)
{
    ASSERT_EQ(runCli({"--home", home.path(), "init"}).status, 0);
    DBConnection db;
    db.open(home.file("Data/Data.mdb"));
    db.exec("INSERT INTO Categories (CategoryID, \"Name\") VALUES (2, 'Photos'), (5, 'Música')");
}

} // namespace

TEST(CatalogueFileCopy, ExportWritesTheSameRowsAndReplacesAFileOnlyWhenTold)
{
    TempHome home;
    homeWithCategories(home);
    QTemporaryDir out;
    const QString target = out.filePath("copy.mdb");
    const CliRun first = runCli({"--home", home.path(), "export-catalogue", target});
    ASSERT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_EQ(first.out,
              "Exported 2 categories, 0 volumes, 0 folders, 0 files to " + target + "\n");
    EXPECT_EQ(categoriesOf(target), QStringList({"2 Photos", "5 Música"}));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList({"copy.mdb"}));

    // A file in the way: with no terminal to ask on the answer is No; --yes replaces it.
    writeFile(target, "mine");
    const CliRun declined = runCli({"--home", home.path(), "export-catalogue", target});
    EXPECT_EQ(declined.status, 130);
    EXPECT_EQ(readFile(target), QByteArray("mine"));
    const CliRun replaced = runCli({"--home", home.path(), "--yes", "export-catalogue", target});
    ASSERT_EQ(replaced.status, 0) << replaced.err.toStdString();
    EXPECT_EQ(categoriesOf(target), QStringList({"2 Photos", "5 Música"}));

    // Never over the catalogue itself, nor over a folder.
    const CliRun itself =
        runCli({"--home", home.path(), "--yes", "export-catalogue", home.file("Data/Data.mdb")});
    EXPECT_EQ(itself.status, 1);
    EXPECT_TRUE(itself.err.contains("is the catalogue being exported")) << itself.err.toStdString();
    const CliRun folder = runCli({"--home", home.path(), "--yes", "export-catalogue", out.path()});
    EXPECT_EQ(folder.status, 1);
    EXPECT_TRUE(folder.err.contains("is not a regular file")) << folder.err.toStdString();
}

TEST(CatalogueFileCopy, ImportFillsAnEmptyCatalogueAndRefusesEverythingElse)
{
    TempHome source;
    homeWithCategories(source);
    QTemporaryDir other;
    writeFile(other.filePath("notes.txt"), "not a catalogue");

    TempHome target;
    const QStringList import{"--home", target.path(), "import-catalogue"};
    const CliRun missing = runCli(import + QStringList{other.filePath("none.mdb")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains("no such file")) << missing.err.toStdString();
    const CliRun notCatalogue = runCli(import + QStringList{other.filePath("notes.txt")});
    EXPECT_EQ(notCatalogue.status, 1);

    const CliRun done = runCli(import + QStringList{source.file("Data/Data.mdb")});
    ASSERT_EQ(done.status, 0) << done.err.toStdString();
    EXPECT_EQ(categoriesOf(target.file("Data/Data.mdb")), QStringList({"2 Photos", "5 Música"}));

    // Now it holds rows: a second import is refused and changes nothing.
    const CliRun twice = runCli(import + QStringList{source.file("Data/Data.mdb")});
    EXPECT_EQ(twice.status, 1);
    EXPECT_TRUE(twice.err.contains("is not empty (Categories holds rows)"))
        << twice.err.toStdString();
    EXPECT_EQ(categoriesOf(target.file("Data/Data.mdb")), QStringList({"2 Photos", "5 Música"}));
}
