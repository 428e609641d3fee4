// Keys beyond 32 bits: the catalogue's keys only grow, and a long-used catalogue (or one
// whose numbering was moved on) hands out keys above 2^31 - 1.
#include "RecordsFixture.h"

#include "cataloguing/Manage_Files.h"
#include "cataloguing/UpdateVolume.h"

using namespace media_fixtures;

namespace
{

// 3 and 4 billion are above 2^31 - 1 (2147483647) but below 2^32; 5 and 6 billion are above 2^32.
// Between them they catch both signed and unsigned 32-bit truncation.
constexpr qint64 kVolumeKeys = 3'000'000'000;
constexpr qint64 kFolderKeys = 4'000'000'000;
constexpr qint64 kFileKeys = 5'000'000'000;
constexpr qint64 kCategoryKey = 6'000'000'000;

} // namespace

TEST_F(RecordsTest, KeysBeyondThirtyTwoBitsKeepTheirRowsTheirLinksAndTheirThumbnails)
{
    // Deleting first leaves a single sequence row per table. SQLite's AUTOINCREMENT then hands out
    // keys starting just above each value.
    db.exec("DELETE FROM sqlite_sequence WHERE name IN ('Volumns', 'Folders', 'Files')");
    db.exec("INSERT INTO sqlite_sequence (name, seq) VALUES ('Volumns', ?), ('Folders', ?), "
            "('Files', ?)",
            {kVolumeKeys, kFolderKeys, kFileKeys});
    // The category gets an explicit wide key, since the fixture's own category has key 1.
    db.exec("INSERT INTO Categories (CategoryID, ParentCategoryID, [Name], ImageIndex) "
            "VALUES (?, 0, 'Wide', 0)",
            {kCategoryKey});
    put("photo.jpg", jpegOf(gradientImage(64, 48)));
    put("sub/inner.jpg", jpegOf(gradientImage(48, 64)));
    put("sub/notes.txt", "text");

    // The scan is run by hand rather than through scan(), which always sets CategoryID to 1.
    volumn = std::make_unique<TVolumn>(db);
    readVolumeMedium(*volumn, root);
    volumn->CategoryID = kCategoryKey;
    AddVolumeJob job(db, *volumn);
    ASSERT_TRUE(job.start());
    const AddVolumeResult r = job.finish();
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.counts.errors, 0);
    // A key cut to 32 bits would name a missing row, which would show up as a foreign key failure
    // in the log.
    EXPECT_FALSE(logText().contains("FOREIGN KEY")) << logText().toStdString();

    // In memory, the keys the rows were given.
    EXPECT_GT(volumn->ID, kVolumeKeys);
    ASSERT_EQ(volumn->Folders.size(), 1u);
    const TFolder& sub = *volumn->Folders.front();
    EXPECT_GT(sub.ID, kFolderKeys);
    EXPECT_EQ(sub.VolumnID, volumn->ID);

    // In the catalogue, every row names its volume, folder and category, and both pictures
    // kept their thumbnails.
    EXPECT_EQ(QueryValue(db, "SELECT CategoryID FROM Volumns WHERE VolumnID = ?", {volumn->ID})
                  .toLongLong(),
              kCategoryKey);
    // The three files are photo.jpg, sub/inner.jpg and sub/notes.txt.
    EXPECT_EQ(QueryValue(db, "SELECT COUNT(*) FROM Files WHERE VolumnID = ?", {volumn->ID}).toInt(),
              3);
    for (const char* name : {"photo.jpg", "inner.jpg"}) {
        SCOPED_TRACE(name);
        const StoredFile file = stored(name);
        EXPECT_GT(file.id, kFileKeys);
        EXPECT_TRUE(file.hasThumbnail);
    }
    EXPECT_EQ(
        QueryValue(db, "SELECT FolderID FROM Files WHERE FileName = 'inner.jpg'").toLongLong(),
        sub.ID);

    // Loaded again, the tree finds its volume, folder and files by those keys.
    TCatalog catalog(db);
    const TVolumn* loaded = catalog.findVolume(volumn->ID);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->CategoryID, kCategoryKey);
    ASSERT_EQ(loaded->Folders.size(), 1u);
    EXPECT_EQ(loaded->Folders.front()->ID, sub.ID);
    TFolder& loadedSub = *loaded->Folders.front();
    // The two files are inner.jpg and notes.txt.
    ASSERT_EQ(loadedSub.Files().size(), 2u);
    for (const auto& file : loadedSub.Files())
        EXPECT_GT(file->ID, kFileKeys);

    QString fileInfo, extraInfo, description;
    GetFileTexts(db, stored("photo.jpg").id, fileInfo, extraInfo, description);
    EXPECT_TRUE(fileInfo.startsWith("Dimensions: 64 x 48")) << fileInfo.toStdString();
}

TEST_F(RecordsTest, AnUpdateLinksItsNewRowsByKeysBeyondThirtyTwoBits)
{
    // 2^32 + 1: cut to 32 bits, the new rows would name the folder 1.
    constexpr qint64 kFolderBase = (qint64(1) << 32);
    put("sub/kept.txt", "kept");
    ASSERT_TRUE(scan().error.isEmpty());
    // The rows from the first scan guarantee that both sequence rows exist, so an UPDATE is enough
    // here.
    db.exec("UPDATE sqlite_sequence SET seq = ? WHERE name = 'Folders'", {kFolderBase});
    db.exec("UPDATE sqlite_sequence SET seq = ? WHERE name = 'Files'", {kFileKeys});
    put("sub/new/deeper/photo.jpg", jpegOf(gradientImage(64, 48)));
    put("sub/new/notes.txt", "new");

    UpdateVolumeJob job(db, volumn->ID);
    ASSERT_TRUE(job.start());
    const UpdateVolumeResult r = job.finish();
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    // The four added items are the folders new and deeper plus notes.txt and photo.jpg; kept.txt
    // was already stored.
    EXPECT_EQ(r.counts.added, 4);

    auto key = [&](const QString& sql, const QString& name) {
        return QueryValue(db, sql, {name}).toLongLong();
    };
    const QString folder = "SELECT FolderID FROM Folders WHERE FolderName = ?";
    const qint64 added = key(folder, "new"), deeper = key(folder, "deeper");
    EXPECT_GT(added, kFolderBase);
    // Each new row must link to its parent by the wide key, not just receive one.
    EXPECT_EQ(key("SELECT ParentFolderID FROM Folders WHERE FolderName = ?", "new"),
              key(folder, "sub"));
    EXPECT_EQ(key("SELECT ParentFolderID FROM Folders WHERE FolderName = ?", "deeper"), added);
    EXPECT_EQ(key("SELECT FolderID FROM Files WHERE FileName = ?", "notes.txt"), added);
    EXPECT_EQ(key("SELECT FolderID FROM Files WHERE FileName = ?", "photo.jpg"), deeper);
    EXPECT_TRUE(stored("photo.jpg").hasThumbnail);
    // No row is left that the tree cannot reach.
    EXPECT_EQ(QueryValue(db, "SELECT COUNT(*) FROM Files WHERE FolderID <> 0 AND FolderID NOT IN "
                             "(SELECT FolderID FROM Folders)")
                  .toInt(),
              0);
    EXPECT_EQ(QueryValue(db, "SELECT COUNT(*) FROM Folders WHERE ParentFolderID <> 0 AND "
                             "ParentFolderID NOT IN (SELECT FolderID FROM Folders)")
                  .toInt(),
              0);
}
