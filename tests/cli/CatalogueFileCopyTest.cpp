// export-catalogue and import-catalogue between catalogue files: the copy holds the same
// rows; a file in the way is replaced only when the user says so; a catalogue that holds rows
// takes no import; the file imported is not changed; keys handed out once are not handed out
// again by the copy; the copy knows every table of the layout.
#include "TestSupport.h"

#include "app/AppHome.h"
#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "model/CatalogueCopy.h"
#include "model/VolumeMedium.h"

#include <QDir>
#include <QDirIterator>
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

// Every file in the folder with its bytes.
QMap<QString, QByteArray> filesIn(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files.insert(name, readFile(folder + "/" + name));
    return files;
}

// The key the catalogue gives the next row of each table that counts its keys, found by
// adding a row (the caller's copy is thrown away).
QList<qint64> nextKeys(const QString& file)
{
    DBConnection db;
    db.open(file);
    Transaction thrownAway(db);
    return {db.insertReturningKey("INSERT INTO Categories (\"Name\") VALUES ('n') "
                                  "RETURNING CategoryID"),
            db.insertReturningKey("INSERT INTO Volumns (CategoryID, VolumnName) VALUES (1, 'n') "
                                  "RETURNING VolumnID"),
            db.insertReturningKey("INSERT INTO Folders (VolumnID, ParentFolderID, FolderName) "
                                  "VALUES (1, 0, 'n') RETURNING FolderID"),
            db.insertReturningKey("INSERT INTO Files (VolumnID, FolderID, FileName) VALUES (1, "
                                  "0, 'n') RETURNING FileID")};
}

// A catalogue whose rows with the largest keys were deleted: its counters stand at 4
// categories, 3 volumes, 2 folders and 9 files, above the keys left (2, 1, 1 and 6).
void catalogueWithDeletedRows(const QString& file)
{
    DBConnection db;
    db.open(file, DBConnection::OpenMode::CreateIfMissing);
    createCatalogue(db);
    db.exec("INSERT INTO Categories (\"Name\") VALUES ('a'), ('b'), ('c'), ('d')");
    db.exec("INSERT INTO Volumns (CategoryID, VolumnName) VALUES (1, 'a'), (1, 'b'), (1, 'c')");
    db.exec("INSERT INTO Folders (VolumnID, ParentFolderID, FolderName) VALUES (1, 0, 'a'), "
            "(1, 0, 'b')");
    for (int i = 0; i < 9; ++i)
        db.exec("INSERT INTO Files (VolumnID, FolderID, FileName) VALUES (1, 1, ?)",
                {QString("f%1").arg(i)});
    db.exec("DELETE FROM Categories WHERE CategoryID > 2");
    db.exec("DELETE FROM Volumns WHERE VolumnID > 1");
    db.exec("DELETE FROM Folders WHERE FolderID > 1");
    db.exec("DELETE FROM Files WHERE FileID > 6");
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

TEST(CatalogueFileCopy, ImportReadsTheFileWithoutChangingIt)
{
    // A catalogue of today's layout kept with a rollback journal (the program's own files use
    // the write-ahead one), and one of the older layout, which is read through an upgraded
    // copy: each imported, the folder holding it the same to the byte.
    struct Case {
        const char* what;
        bool olderLayout;
    };
    for (const Case& c : {Case{"current layout", false}, Case{"older layout", true}}) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString file = folder.filePath("old.mdb");
        {
            DBConnection db;
            db.open(file, DBConnection::OpenMode::CreateIfMissing);
            if (c.olderLayout)
                createOlderLayoutCatalogue(db);
            else
                createCatalogue(db);
            db.exec("INSERT INTO Categories (CategoryID, ParentCategoryID, \"Name\", "
                    "ImageIndex) VALUES (3, 0, 'Photos', 0)");
            db.exec("INSERT INTO Volumns (VolumnID, CategoryID, VolumnName) VALUES (4, 3, 'CD')");
            db.exec("INSERT INTO Files (FileID, VolumnID, FolderID, FileName) VALUES "
                    "(5, 4, 0, 'a.jpg')");
            db.exec("INSERT INTO Thumbnails (FileID, Thumbnail, ExifInfo) VALUES (5, x'ff', "
                    "'Make: Canon')");
            if (!c.olderLayout) // the older layout keeps this text with the thumbnail only
                db.exec("UPDATE Files SET ExtraInfo = 'Make: Canon'");
            db.exec("PRAGMA journal_mode=DELETE");
        }
        const QMap<QString, QByteArray> before = filesIn(folder.path());
        ASSERT_EQ(before.keys(), QStringList({"old.mdb"}));

        TempHome target;
        const CliRun run = runCli({"--home", target.path(), "import-catalogue", file});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(filesIn(folder.path()) == before)
            << filesIn(folder.path()).keys().join(' ').toStdString();

        DBConnection copy;
        copy.open(target.file("Data/Data.mdb"));
        EXPECT_EQ(QueryValue(copy, "SELECT FileName || ' ' || ExtraInfo FROM Files").toString(),
                  "a.jpg Make: Canon");
        EXPECT_FALSE(catalogueNeedsUpgrade(copy));
    }
}

TEST(CatalogueFileCopy, KeysOfDeletedRowsAreNotHandedOutAgainByTheCopy)
{
    QTemporaryDir folder;
    const QString original = folder.filePath("original.mdb");
    catalogueWithDeletedRows(original);
    const QList<qint64> expected{5, 4, 3, 10};
    ASSERT_EQ(nextKeys(original), expected);

    TempHome imported;
    ASSERT_EQ(runCli({"--home", imported.path(), "import-catalogue", original}).status, 0);
    EXPECT_EQ(nextKeys(imported.file("Data/Data.mdb")), expected);

    TempHome source;
    ASSERT_EQ(runCli({"--home", source.path(), "import-catalogue", original}).status, 0);
    const QString exported = folder.filePath("exported.mdb");
    ASSERT_EQ(runCli({"--home", source.path(), "export-catalogue", exported}).status, 0);
    EXPECT_EQ(nextKeys(exported), expected);
}

TEST(CatalogueFileCopy, TheCopyTakesEveryTableOfTheLayoutEachAfterTheTablesItNames)
{
    // Every table a catalogue can hold, those made on first use among them.
    QTemporaryDir folder;
    DBConnection db;
    db.open(folder.filePath("all.mdb"), DBConnection::OpenMode::CreateIfMissing);
    createCatalogue(db);
    ensureVolumeMediaTable(db);
    ensureUnfinishedScansTable(db);
    QStringList tables;
    {
        SqlQuery row(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                         "'sqlite%' ORDER BY name");
        while (row.next())
            tables << row.text(0);
    }
    const QStringList copied = catalogueTables();
    QStringList sorted = copied;
    sorted.sort();
    EXPECT_EQ(sorted, tables);

    // A row's parent is copied before the row, so that its reference holds when it comes.
    for (qsizetype i = 0; i < copied.size(); ++i) {
        SqlQuery parent(db, "SELECT \"table\" FROM pragma_foreign_key_list(?)", {copied.at(i)});
        while (parent.next()) {
            const qsizetype at = copied.indexOf(parent.text(0));
            EXPECT_TRUE(at >= 0 && at < i)
                << copied.at(i).toStdString() << " names " << parent.text(0).toStdString();
        }
    }
}
