#include "TestSupport.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "model/DigestStore.h"
#include "model/FactsStore.h"

using namespace testing_support;

namespace
{

class UpgradeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.open(home.file("Old.mdb"), DBConnection::OpenMode::CreateIfMissing);
        home.reportCommandErrors(db);
        createOlderLayoutCatalogue(db);
        db.exec("INSERT INTO Volumns (CategoryID, VolumnName) VALUES (1, 'v')");
        db.exec("INSERT INTO Files (VolumnID, FolderID, FileName) VALUES (1, 0, 'a.jpg')");
        db.exec("INSERT INTO Files (VolumnID, FolderID, FileName) VALUES (1, 0, 'b.txt')");
        db.exec("INSERT INTO Thumbnails (FileID, Thumbnail, ExifInfo) "
                "VALUES (1, x'FFD8', 'Camera: X')");
    }

    TempHome home;
    DBConnection db;
};

} // namespace

TEST_F(UpgradeTest, AnOlderCatalogueIsUpgradedOnceWithItsNotice)
{
    EXPECT_TRUE(UpgradeDatabase(db));
    EXPECT_EQ(home.sink.count("command"), 0);
    const QVariantList version = QueryValue(db, "SELECT Major, Minor FROM Version").toList();
    ASSERT_EQ(version.size(), 2);
    EXPECT_EQ(version[0].toInt(), 1);
    EXPECT_EQ(version[1].toInt(), 2);
    EXPECT_EQ(QueryValue(db, "SELECT COUNT(*) FROM Version").toInt(), 1);
    EXPECT_EQ(QueryValue(db, "SELECT ExtraInfo FROM Files WHERE FileID = 1").toString(),
              "Camera: X");
    EXPECT_TRUE(QueryValue(db, "SELECT ExtraInfo FROM Files WHERE FileID = 2").isNull());

    EXPECT_FALSE(UpgradeDatabase(db));
}

// The layout is recognised by what the catalogue holds: the Version table and the column
// Files.ExtraInfo. Whatever part of an upgrade an older program left undone is done now.
TEST(UpgradeLayout, IsToldByTheVersionTableAndTheExtraInfoColumn)
{
    const struct {
        const char* name;
        bool versionTable;
        bool versionRow;
        bool extraInfo;
        bool upgraded;
    } cases[] = {
        {"older layout", false, false, false, true},
        {"upgrade stopped after creating Version", true, true, false, true},
        {"upgrade stopped after adding the column", false, false, true, true},
        {"current layout", true, true, true, false},
        {"current layout with an empty Version table", true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome caseHome;
        DBConnection old;
        old.open(caseHome.file("Old.mdb"), DBConnection::OpenMode::CreateIfMissing);
        caseHome.reportCommandErrors(old);
        createOlderLayoutCatalogue(old);
        old.exec("INSERT INTO Volumns (CategoryID, VolumnName) VALUES (1, 'v')");
        old.exec("INSERT INTO Files (VolumnID, FolderID, FileName) VALUES (1, 0, 'a.jpg')");
        old.exec("INSERT INTO Files (VolumnID, FolderID, FileName) VALUES (1, 0, 'b.txt')");
        old.exec("INSERT INTO Thumbnails (FileID, Thumbnail, ExifInfo) "
                 "VALUES (1, x'FFD8', 'Camera: X')");
        if (c.versionTable)
            old.exec("CREATE TABLE Version (Major INTEGER, Minor INTEGER)");
        if (c.versionRow)
            old.exec("INSERT INTO Version VALUES (1, 2)");
        if (c.extraInfo) {
            old.exec("ALTER TABLE Files ADD ExtraInfo TEXT");
            // A text a scan wrote is kept.
            old.exec("UPDATE Files SET ExtraInfo = 'Written by a scan' WHERE FileID = 2");
        }

        EXPECT_EQ(UpgradeDatabase(old), c.upgraded);
        EXPECT_FALSE(UpgradeDatabase(old)); // a second start finds nothing to do

        EXPECT_EQ(caseHome.sink.count("command"), 0);
        EXPECT_EQ(caseHome.sink.count("error"), 0);
        EXPECT_EQ(QueryValue(old, "SELECT count(*) FROM Version").toInt(),
                  c.upgraded || c.versionRow ? 1 : 0);
        if (c.upgraded || c.versionRow) {
            EXPECT_EQ(QueryValue(old, "SELECT Major || '.' || Minor FROM Version").toString(),
                      "1.2");
        }
        if (c.upgraded) {
            EXPECT_EQ(QueryValue(old, "SELECT ExtraInfo FROM Files WHERE FileID = 1").toString(),
                      "Camera: X");
        }
        EXPECT_EQ(QueryValue(old, "SELECT ExtraInfo FROM Files WHERE FileID = 2"),
                  c.extraInfo ? QVariant("Written by a scan") : QVariant());
    }
}

TEST_F(UpgradeTest, AnUpgradeThatFailsLeavesTheCatalogueAsItWas)
{
    // The last step cannot run: every change of a Files row is refused.
    db.exec("CREATE TRIGGER NoChanges BEFORE UPDATE ON Files "
            "BEGIN SELECT RAISE(ABORT, 'the catalogue refuses changes'); END");
    try {
        UpgradeDatabase(db);
        ADD_FAILURE() << "the upgrade went through";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.message().contains("refuses changes")) << e.message().toStdString();
    }
    EXPECT_EQ(QueryValue(db, "SELECT count(*) FROM sqlite_master WHERE name = 'Version'").toInt(),
              0);
    EXPECT_THROW(QueryValue(db, "SELECT ExtraInfo FROM Files"), SqlError);
    EXPECT_FALSE(db.inTransaction());
}

TEST_F(UpgradeTest, MissingTablesAreNamed)
{
    EXPECT_EQ(missingCatalogueTables(db), "");
    db.exec("DROP TABLE Thumbnails");
    db.exec("DROP TABLE Folders");
    EXPECT_EQ(missingCatalogueTables(db), "Folders, Thumbnails");
}

TEST_F(UpgradeTest, TheNameIndexIsMadeWhereMissingAndLeftOutWhereRefused)
{
    const auto nameIndexes = [this] {
        return QueryValue(db, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                              "tbl_name = 'Files' AND sql LIKE '%FileName COLLATE NOCASE%'")
            .toInt();
    };
    EXPECT_EQ(nameIndexes(), 1); // made with the catalogue
    db.exec("DROP INDEX FilesByNameNoCase");
    // A catalogue that refuses every change is searched without it; nothing is thrown.
    db.exec("PRAGMA query_only = ON");
    EXPECT_NO_THROW(ensureFileNameIndex(db));
    EXPECT_EQ(nameIndexes(), 0);
    db.exec("PRAGMA query_only = OFF");
    ensureFileNameIndex(db);
    ensureFileNameIndex(db);
    EXPECT_EQ(nameIndexes(), 1);
    ensureCatalogueIndexes(db);
    EXPECT_EQ(nameIndexes(), 1);
}

// Earlier versions wrote a byte that is not UTF-8 as \xHH and every real name as it stood,
// so a real backslash before an escape read as a backslash and a byte. The upgrade keeps
// that reading in today's form, where such a backslash is doubled, and does so only once.
TEST_F(UpgradeTest, NamesAndPathsOfTheEarlierFormKeepTheirReading)
{
    const struct {
        const char* table;
        const char* column;
        const char* earlier;
        const char* today;
    } cases[] = {
        {"Folders", "FolderName", "caf\\xE9", "caf\\xE9"},
        {"Folders", "FolderName", "a\\\\xE9", "a\\\\\\xE9"},
        {"Folders", "Path", "/m/a\\\\xE9/", "/m/a\\\\\\xE9/"},
        {"Files", "FileName", "x\\\\xFF.txt", "x\\\\\\xFF.txt"},
        {"Files", "FileName", "a\\b\\\\x41", "a\\b\\\\x41"},
        {"Volumns", "Path", "/m/a\\\\xE9/", "/m/a\\\\\\xE9/"},
    };
    for (const auto& c : cases) {
        // Folders and files belong to the fixture's volume 1.
        const bool ofVolume = QLatin1String(c.table) != QLatin1String("Volumns");
        db.exec(QStringLiteral("INSERT INTO %1 (%2%3) VALUES (%4?)")
                    .arg(QLatin1String(c.table), QLatin1String(ofVolume ? "VolumnID, " : ""),
                         QLatin1String(c.column), QLatin1String(ofVolume ? "1, " : "")),
                {QString::fromLatin1(c.earlier)});
    }
    UpgradeDatabase(db);
    UpgradeDatabase(db);
    for (const auto& c : cases) {
        EXPECT_EQ(QueryValue(db,
                             QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?")
                                 .arg(QLatin1String(c.table), QLatin1String(c.column)),
                             {QString::fromLatin1(c.today)})
                      .toInt(),
                  1)
            << c.earlier;
    }
}

TEST(UpgradeNames, ANewCatalogueKeepsItsNamesAsTheyAre)
{
    TempHome home;
    DBConnection db;
    db.open(home.file("New.mdb"), DBConnection::OpenMode::CreateIfMissing);
    createCatalogue(db);
    db.exec("INSERT INTO Volumns (VolumnName) VALUES ('v')");
    db.exec("INSERT INTO Folders (VolumnID, FolderName) VALUES (1, 'a\\\\xE9')");
    UpgradeDatabase(db);
    EXPECT_EQ(QueryValue(db, "SELECT FolderName FROM Folders").toString(), "a\\\\xE9");
}

namespace
{

bool hasTable(DBConnection& db, const char* name)
{
    return QueryValue(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?",
                      {QString::fromLatin1(name)})
               .toInt() == 1;
}

} // namespace

// Catalogues of the older layout and of today's layout made before facts or digests were kept
// gain the facts and digests tables once, keep every row, and show no notice for it; a new
// catalogue has them.
TEST_F(UpgradeTest, CataloguesGainTheFactsAndDigestsTablesOnceAndKeepTheirRows)
{
    DBConnection earlier;
    earlier.open(home.file("Earlier.mdb"), DBConnection::OpenMode::CreateIfMissing);
    createCatalogue(earlier);
    earlier.exec("DROP TABLE FileKeywords; DROP TABLE FileFacts; DROP TABLE VolumeFacts;"
                 "DROP TABLE FileDigests; PRAGMA user_version = 1");
    DBConnection withFacts;
    withFacts.open(home.file("Facts.mdb"), DBConnection::OpenMode::CreateIfMissing);
    createCatalogue(withFacts);
    withFacts.exec("DROP TABLE FileDigests; PRAGMA user_version = 2");
    withFacts.exec("INSERT INTO Volumns (VolumnName) VALUES ('v')");
    withFacts.exec("INSERT INTO Files (VolumnID, FolderID, FileName) VALUES (1, 0, 'c.mp3')");
    earlier.exec("INSERT INTO Volumns (VolumnName) VALUES ('v')");
    earlier.exec("INSERT INTO Files (VolumnID, FolderID, FileName) VALUES (1, 0, 'c.mp3')");

    const struct {
        const char* label;
        DBConnection* db;
        int files;
        bool layoutUpgraded; // the only step the user is told of
    } cases[] = {{"older layout", &db, 2, true},
                 {"before facts", &earlier, 1, false},
                 {"before digests", &withFacts, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(hasTable(*c.db, "FileDigests"));
        EXPECT_EQ(FactsStore(*c.db).read(1), std::nullopt); // read without the tables
        EXPECT_EQ(DigestStore(*c.db).read(1), std::nullopt);
        EXPECT_EQ(UpgradeDatabase(*c.db), c.layoutUpgraded);
        EXPECT_FALSE(UpgradeDatabase(*c.db));
        for (const char* table : {"FileFacts", "FileKeywords", "VolumeFacts", "FileDigests"})
            EXPECT_TRUE(hasTable(*c.db, table)) << table;
        EXPECT_EQ(QueryValue(*c.db, "PRAGMA user_version").toInt(), 4);
        EXPECT_EQ(QueryValue(*c.db, "SELECT count(*) FROM Files").toInt(), c.files);
        // The files catalogued before have no facts until an update reads them.
        EXPECT_EQ(FactsStore(*c.db).read(1), std::nullopt);
        EXPECT_EQ(FactsStore(*c.db).volumeVersion(1), 0);
        EXPECT_EQ(DigestStore(*c.db).read(1), std::nullopt);
    }

    DBConnection made;
    made.open(home.file("New.mdb"), DBConnection::OpenMode::CreateIfMissing);
    createCatalogue(made);
    EXPECT_TRUE(hasTable(made, "FileFacts"));
    EXPECT_TRUE(hasTable(made, "FileDigests"));
    EXPECT_EQ(QueryValue(made, "PRAGMA user_version").toInt(), 4);
}
