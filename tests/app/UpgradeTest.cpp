#include "TestSupport.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"

using namespace testing_support;

namespace {

const char* const kNotice = "Your existing database has been upgraded.";

class UpgradeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.open(home.file("Old.mdb"), DBConnection::OpenMode::CreateIfMissing);
        CreateOlderLayoutCatalogue(db);
        db.exec("INSERT INTO Volumns (CategoryID, VolumnName) VALUES (1, 'v')");
        db.exec("INSERT INTO Files (VolumnID, FolderID, FileName) VALUES (1, 0, 'a.jpg')");
        db.exec("INSERT INTO Files (VolumnID, FolderID, FileName) VALUES (1, 0, 'b.txt')");
        db.exec("INSERT INTO Thumbnails (FileID, Thumbnail, ExifInfo) "
                "VALUES (1, x'FFD8', 'Camera: X')");
    }

    int notices() const
    {
        int n = 0;
        for (const auto& m : home.sink.messages)
            n += m.kind == "information" && m.text == kNotice ? 1 : 0;
        return n;
    }

    TempHome home;
    DBConnection db;
};

} // namespace

TEST_F(UpgradeTest, AnOlderCatalogueIsUpgradedOnceWithItsNotice)
{
    UpgradeDatabase(db);
    EXPECT_EQ(notices(), 1);
    EXPECT_EQ(home.sink.count("command"), 0);
    const QVariantList version = QueryValue(db, "SELECT Major, Minor FROM Version").toList();
    ASSERT_EQ(version.size(), 2);
    EXPECT_EQ(version[0].toInt(), 1);
    EXPECT_EQ(version[1].toInt(), 2);
    EXPECT_EQ(QueryValue(db, "SELECT COUNT(*) FROM Version").toInt(), 1);
    EXPECT_EQ(QueryValue(db, "SELECT ExtraInfo FROM Files WHERE FileID = 1").toString(),
              "Camera: X");
    EXPECT_TRUE(QueryValue(db, "SELECT ExtraInfo FROM Files WHERE FileID = 2").isNull());

    UpgradeDatabase(db);
    EXPECT_EQ(notices(), 1);
}

TEST_F(UpgradeTest, AnyVersionTableEvenEmptyMeansNoUpgrade)
{
    db.exec("CREATE TABLE Version (Major INTEGER, Minor INTEGER)");
    UpgradeDatabase(db);
    EXPECT_TRUE(home.sink.messages.empty());
}

TEST_F(UpgradeTest, AnInterruptedUpgradeStillCopiesTheTextsAndShowsTheNotice)
{
    db.exec("ALTER TABLE Files ADD ExtraInfo TEXT");
    UpgradeDatabase(db);
    ASSERT_EQ(home.sink.count("command"), 1);   // the column exists already
    EXPECT_TRUE(home.sink.messages[0].sql.startsWith("ALTER TABLE Files ADD ExtraInfo"));
    EXPECT_EQ(notices(), 1);
    EXPECT_EQ(QueryValue(db, "SELECT ExtraInfo FROM Files WHERE FileID = 1").toString(),
              "Camera: X");
}

TEST_F(UpgradeTest, MissingTablesAreNamed)
{
    EXPECT_EQ(MissingCatalogueTables(db), "");
    db.exec("DROP TABLE Thumbnails");
    db.exec("DROP TABLE Folders");
    EXPECT_EQ(MissingCatalogueTables(db), "Folders, Thumbnails");
}
