/*
 * Checks how TCatalog turns the catalogue tables into its in-memory tree of categories, volumes,
 * folders and files, using the CatalogueTest fixture and a local LooseCatalogueTest fixture. The
 * loose fixture makes its own tables in a separate Loose.mdb, so rows with Null or dangling keys
 * can be inserted. Each test then builds a TCatalog over the connection, whose constructor loads
 * the tree. The tests cover name order at every level, a Load that rebuilds rather than appends,
 * unreachable rows left out, logged once and kept in the tables, Nulls loading as empty values,
 * and a folder chain 100000 deep.
 */
#include "ModelFixture.h"

#include <QFileInfo>

using namespace testing_support;

namespace
{

// Tables as an older version or a hand edit may leave them: no defaults, no NOT NULL, no
// relations, so keys can be Null or point nowhere.
const char* const kLooseTables =
    "CREATE TABLE Categories (CategoryID INTEGER PRIMARY KEY, ParentCategoryID INTEGER,"
    " [Name] TEXT, ImageIndex INTEGER);"
    "CREATE TABLE Volumns (VolumnID INTEGER PRIMARY KEY, CategoryID INTEGER, VolumnName TEXT,"
    " [Type] TEXT, SerialNumber TEXT, Path TEXT, Description TEXT);"
    "CREATE TABLE Folders (FolderID INTEGER PRIMARY KEY, VolumnID INTEGER,"
    " ParentFolderID INTEGER, FolderName TEXT, Path TEXT, DateModified TEXT, Description TEXT);"
    "CREATE TABLE Files (FileID INTEGER PRIMARY KEY, VolumnID INTEGER, FolderID INTEGER,"
    " [Size] INTEGER, FileName TEXT, DateModified TEXT, Description TEXT, FileType TEXT,"
    " FileInfo TEXT, ExtraInfo TEXT);"
    "CREATE TABLE Thumbnails (FileID INTEGER, Thumbnail BLOB, ExifInfo TEXT);"
    "CREATE TABLE Version (Major INTEGER, Minor INTEGER);";

class LooseCatalogueTest : public ::testing::Test
{
protected:
    // The tables must exist before a test body's inserts name them. CreateIfMissing lets this open
    // make the file.
    void SetUp() override
    {
        db.open(home.file("Loose.mdb"), DBConnection::OpenMode::CreateIfMissing);
        db.exec(QLatin1String(kLooseTables));
    }

    // Counts rows straight from a table, bypassing TCatalog, to show whether loading removed
    // anything. The name is pasted into the SQL, so it is only given the fixed table names used
    // below.
    qint64 rows(const char* table)
    {
        return QueryValue(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)))
            .toLongLong();
    }

    // home is declared before db, so it is built first and destroyed last, outliving the
    // connection to the file it names.
    TempHome home;
    DBConnection db;
};

} // namespace

TEST_F(CatalogueTest, AnEmptyCatalogueGivesARootWithoutCategories)
{
    // Construction alone loads the tree, so no Load call is needed before the checks.
    TCatalog catalog(db);
    EXPECT_TRUE(catalog.Categories.empty());
    EXPECT_FALSE(catalog.unreachableRows().any());
    EXPECT_EQ(catalog.DatabasePath, home.file("Data.mdb"));
    EXPECT_EQ(catalog.DatabaseSize, QFileInfo(home.file("Data.mdb")).size());
    EXPECT_GT(catalog.DatabaseSize, 0);
    // Even on an empty catalogue, the counts are taken with CountContents before CategoryCount and
    // VolumnCount are read.
    catalog.CountContents();
    EXPECT_EQ(catalog.CategoryCount, 0);
    EXPECT_EQ(catalog.VolumnCount, 0);
    EXPECT_EQ(logEntries(), 0);
}

TEST_F(CatalogueTest, EveryLevelIsInNameOrderWithSubcategoriesAndVolumesInTheirLists)
{
    // Categories go in out of name order (Zoo before Apes, b before a, Disc 2 before Disc 1), so
    // the expected lists show each level sorted by name rather than by key.
    const int zoo = insertCategory(0, "Zoo", TCategory::Image);
    const int apes = insertCategory(0, "Apes", TCategory::Music);
    insertCategory(zoo, "b", TCategory::Video);
    const int a = insertCategory(zoo, "a", TCategory::Other);
    insertCategory(a, "deep", TCategory::Image);
    insertVolume(zoo, "Disc 2");
    insertVolume(zoo, "Disc 1");
    insertVolume(apes, "Tape");

    TCatalog catalog(db);
    EXPECT_EQ(namesOf(catalog.Categories), (QStringList{"Apes", "Zoo"}));
    // Index 1 is Zoo because Apes sorts first.
    const TCategory& zooObject = *catalog.Categories[1];
    EXPECT_EQ(zooObject.ID, zoo);
    EXPECT_EQ(zooObject.ImageIndex, TCategory::Image);
    EXPECT_EQ(namesOf(zooObject.SubCategories), (QStringList{"a", "b"}));
    EXPECT_EQ(namesOf(zooObject.SubCategories[0]->SubCategories), QStringList{"deep"});
    EXPECT_EQ(namesOf(zooObject.Volumns), (QStringList{"Disc 1", "Disc 2"}));
    EXPECT_EQ(namesOf(catalog.Categories[0]->Volumns), QStringList{"Tape"});
    const TVolumn& disc = *zooObject.Volumns[0];
    EXPECT_EQ(disc.CategoryID, zoo);
    // These volume fields are the values the fixture's insertVolume writes, read back through the
    // loader.
    EXPECT_EQ(disc.SerialNumber, "1234-ABCD");
    EXPECT_EQ(disc.Path, "/media/disc/");
    EXPECT_EQ(disc.VolumnType, "Fixed Drive");

    catalog.CountContents();
    // Five categories at every depth (Zoo, Apes, b, a, deep) and three volumes across all
    // categories.
    EXPECT_EQ(catalog.CategoryCount, 5);
    EXPECT_EQ(catalog.VolumnCount, 3);
}

TEST_F(CatalogueTest, ReloadingGivesTheSameTreeAndCounts)
{
    // B sits under A, file x is in A and file y is in the volume root (folder 0). The expected
    // counts are 2 folders, 2 files and 10 + 20 = 30 bytes.
    const int photos = insertCategory(0, "Photos");
    const int v = insertVolume(photos, "Disc");
    const int a = insertFolder(v, 0, "A");
    insertFolder(v, a, "B");
    insertFile(v, a, "x", 10);
    insertFile(v, 0, "y", 20);

    TCatalog catalog(db);
    const TVolumn& first = *catalog.Categories[0]->Volumns[0];
    const auto before = std::make_tuple(first.FolderCount(), first.FileCount(), first.TotalSize());
    // Load runs again on the same catalog. The single top-level category afterwards shows it
    // replaced the tree instead of adding a second copy.
    catalog.Load();
    const TVolumn& second = *catalog.Categories[0]->Volumns[0];
    EXPECT_EQ(std::make_tuple(second.FolderCount(), second.FileCount(), second.TotalSize()),
              before);
    EXPECT_EQ(before, std::make_tuple(2, 2, qint64(30)));
    EXPECT_EQ(catalog.Categories.size(), 1u);
}

TEST_F(LooseCatalogueTest, RowsThatCannotBeReachedAreLeftOutReportedOnceAndKept)
{
    // A row is reachable only through a chain ending at key 0: categories with parent 0, their
    // volumes, folders with parent 0 in those volumes, and files in folder 0 or a reachable
    // folder. A Null key never counts as 0.
    db.exec(
        // Reachable: category 1 with volume 1, its folders 1 (root) and 2 (below 1).
        "INSERT INTO Categories VALUES (1, 0, 'Good', 0);"
        "INSERT INTO Volumns VALUES (1, 1, 'Disc', '', '', '/m/', '');"
        "INSERT INTO Folders VALUES (1, 1, 0, 'Root', '/m/', NULL, NULL);"
        "INSERT INTO Folders VALUES (2, 1, 1, 'Below', '/m/', NULL, NULL);"
        "INSERT INTO Files VALUES (1, 1, 2, 10, 'kept', NULL, '', '', '', '');"
        "INSERT INTO Files VALUES (2, 1, 0, 5, 'root file', NULL, '', '', '', '');"
        // A loop of categories, a category under a missing parent, one with a Null parent,
        // and one that is its own parent.
        "INSERT INTO Categories VALUES (2, 3, 'Loop A', 0);"
        "INSERT INTO Categories VALUES (3, 2, 'Loop B', 0);"
        "INSERT INTO Categories VALUES (4, 99, 'Orphan', 0);"
        "INSERT INTO Categories VALUES (5, NULL, 'Null parent', 0);"
        "INSERT INTO Categories VALUES (6, 6, 'Self', 0);"
        // Volumes in the loop, under a missing category, with a Null category.
        "INSERT INTO Volumns VALUES (2, 2, 'In loop', '', '', '', '');"
        "INSERT INTO Volumns VALUES (3, 99, 'Lost', '', '', '', '');"
        "INSERT INTO Volumns VALUES (4, NULL, 'Null category', '', '', '', '');"
        // Folders: of an unreachable volume, under a missing parent, with Null keys, in a
        // loop of their own.
        "INSERT INTO Folders VALUES (3, 2, 0, 'In lost volume', '', NULL, NULL);"
        "INSERT INTO Folders VALUES (4, 1, 99, 'Missing parent', '', NULL, NULL);"
        "INSERT INTO Folders VALUES (5, 1, NULL, 'Null parent', '', NULL, NULL);"
        "INSERT INTO Folders VALUES (6, NULL, 0, 'Null volume', '', NULL, NULL);"
        "INSERT INTO Folders VALUES (7, 1, 8, 'Loop A', '', NULL, NULL);"
        "INSERT INTO Folders VALUES (8, 1, 7, 'Loop B', '', NULL, NULL);"
        // Files in unreachable folders, with a Null folder, in the root of a lost volume.
        "INSERT INTO Files VALUES (3, 1, 4, 1, 'a', NULL, '', '', '', '');"
        "INSERT INTO Files VALUES (4, 1, 7, 1, 'b', NULL, '', '', '', '');"
        "INSERT INTO Files VALUES (5, 1, NULL, 1, 'c', NULL, '', '', '', '');"
        "INSERT INTO Files VALUES (6, 3, 0, 1, 'd', NULL, '', '', '', '');"
        "INSERT INTO Files VALUES (7, NULL, 0, 1, 'e', NULL, '', '', '', '');");

    TCatalog catalog(db);
    ASSERT_EQ(namesOf(catalog.Categories), QStringList{"Good"});
    const TCategory& good = *catalog.Categories[0];
    EXPECT_TRUE(good.SubCategories.empty());
    ASSERT_EQ(namesOf(good.Volumns), QStringList{"Disc"});
    // Folders lists only the top-level Root, while the volume's counts cover the reachable
    // subtree: folders 1 and 2, and files 'kept' (10) and 'root file' (5), 15 bytes.
    const TVolumn& disc = *good.Volumns[0];
    EXPECT_EQ(namesOf(disc.Folders), QStringList{"Root"});
    EXPECT_EQ(disc.FolderCount(), 2);
    EXPECT_EQ(disc.FileCount(), 2);
    EXPECT_EQ(disc.TotalSize(), 15);

    // The tally: categories 2 to 6, volumes 2 to 4, folders 3 to 8 and files 3 to 7.
    const UnreachableRows& left = catalog.unreachableRows();
    EXPECT_EQ(left.categories, 5);
    EXPECT_EQ(left.volumes, 3);
    EXPECT_EQ(left.folders, 6);
    EXPECT_EQ(left.files, 5);

    // The dashed header appears once, so the whole load gives one report block, whose totals line
    // matches the tally.
    const QString log = QString::fromUtf8(readFile(home.file("Log.txt")));
    EXPECT_EQ(log.count(QStringLiteral("---------------------- ")), 1);
    EXPECT_TRUE(log.contains("5 categories, 3 volumns, 6 folders, 5 files")) << log.toStdString();
    // The report goes to the log file only; the home's message sink stays empty.
    EXPECT_TRUE(home.sink.messages.empty());
    // The table counts equal everything inserted, so unreachable rows are skipped in memory but
    // never deleted.
    EXPECT_EQ(rows("Categories"), 6);
    EXPECT_EQ(rows("Volumns"), 4);
    EXPECT_EQ(rows("Folders"), 8);
    EXPECT_EQ(rows("Files"), 7);
}

TEST_F(LooseCatalogueTest, NullTextsAndIndexesLoadAsEmptyAndZero)
{
    // Every non-key column is Null, except the folder's date, which is text that does not parse.
    db.exec("INSERT INTO Categories VALUES (1, 0, NULL, NULL);"
            "INSERT INTO Volumns VALUES (1, 1, NULL, NULL, NULL, NULL, NULL);"
            "INSERT INTO Folders VALUES (1, 1, 0, NULL, NULL, 'not a date', NULL);"
            "INSERT INTO Files VALUES (1, 1, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL);");
    TCatalog catalog(db);
    ASSERT_EQ(catalog.Categories.size(), 1u);
    EXPECT_TRUE(catalog.Categories[0]->Name.isEmpty());
    EXPECT_EQ(catalog.Categories[0]->ImageIndex, 0);
    TVolumn& volumn = *catalog.Categories[0]->Volumns.at(0);
    EXPECT_TRUE(volumn.Name.isEmpty());
    TFolder& folder = *volumn.Folders.at(0);
    EXPECT_TRUE(folder.Name.isEmpty());
    // An unparsable date loads as an invalid DateModified rather than failing the load.
    EXPECT_FALSE(folder.DateModified.isValid());
    EXPECT_EQ(folder.FileCount(), 1);
    // A Null Size loads as 0, so the folder totals 0 bytes while still counting its one file.
    EXPECT_EQ(folder.TotalSize(), 0);
    ASSERT_EQ(folder.Files().size(), 1u);
    EXPECT_EQ(folder.Files()[0]->Size, 0);
    // Null texts and numbers are no reason to report a row as unreachable.
    EXPECT_FALSE(catalog.unreachableRows().any());
}

TEST_F(CatalogueTest, AChainOfFoldersManyThousandsDeepLoadsCountsAndFrees)
{
    const int photos = insertCategory(0, "Photos");
    const int v = insertVolume(photos, "Deep");
    // The recursive CTE makes folders 1 to 100000, each with parent i - 1, so folder 1 hangs from
    // the root (0) and all form one chain. The volume key is bound to the ?.
    db.exec("INSERT INTO Folders (FolderID, VolumnID, ParentFolderID, FolderName) "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) "
            "SELECT i, ?, i - 1, 'level' FROM n",
            {v});
    // The file is at the bottom, in folder 100000, so counting it needs the whole chain.
    insertFile(v, 100000, "bottom.txt", 42);

    // Held in a unique_ptr so that reset frees the tree inside the test body, making the teardown
    // of the 100000-level chain part of what the test runs.
    auto catalog = std::make_unique<TCatalog>(db);
    const TVolumn& volumn = *catalog->Categories.at(0)->Volumns.at(0);
    EXPECT_EQ(volumn.FolderCount(), 100000);
    EXPECT_EQ(volumn.FileCount(), 1);
    EXPECT_EQ(volumn.TotalSize(), 42);
    catalog.reset();
}
