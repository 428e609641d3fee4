/*
 * Tests CatalogueStore's direct queries against the catalogue database, without building a
 * TCatalog. These cover volume and category lookups, the subfolders and files of one folder,
 * pictures with thumbnails, one stored thumbnail, and the parameters a search statement binds.
 * File lists come back as FileRows, a cursor whose next() moves to the next row and whose
 * accessors read the current one, so each test calls next() before reading columns. The store is a
 * fixture member over the fixture's db, so rows inserted by the helpers are visible to it at once.
 */
#include "ModelFixture.h"

#include "model/CatalogueStore.h"

#include <vector>

namespace
{

class CatalogueStoreTest : public CatalogueTest
{
protected:
    // The default QVariant binds as Null, which the picture test reads back as no ExifInfo.
    void addThumbnail(int file, const QByteArray& jpeg, const QVariant& exifInfo = QVariant())
    {
        db.exec("INSERT INTO Thumbnails (FileID, Thumbnail, ExifInfo) VALUES (?, ?, ?)",
                {file, jpeg, exifInfo});
    }

    static QStringList folderNames(const std::vector<FolderEntry>& folders)
    {
        QStringList names;
        for (const FolderEntry& folder : folders)
            names << folder.name;
        return names;
    }

    // Takes the FileRows by value and drains it, so the rows passed in cannot be read again.
    static QStringList fileNames(FileRows rows)
    {
        QStringList names;
        while (rows.next())
            names << rows.name();
        return names;
    }

    // Base classes are built before members, so the fixture's db exists when the store is
    // constructed over it.
    CatalogueStore store{db};
};

TEST_F(CatalogueStoreTest, VolumesAreFoundByKeyAndByName)
{
    const int photos = insertVolume(0, "Photos");
    const int first = insertVolume(0, "Backup");
    // Two volumes share a name, and volumesNamed returns both keys, first then second. The match
    // is case sensitive, since "photos" finds none.
    const int second = insertVolume(0, "Backup");
    EXPECT_EQ(store.volumeName(photos), QString("Photos"));
    EXPECT_EQ(store.volumeName(999), std::nullopt);
    EXPECT_TRUE(store.hasVolume(first));
    EXPECT_FALSE(store.hasVolume(999));
    EXPECT_EQ(store.volumesNamed("Backup"), (std::vector<qint64>{first, second}));
    EXPECT_EQ(store.volumesNamed("Photos"), (std::vector<qint64>{photos}));
    EXPECT_TRUE(store.volumesNamed("photos").empty());
}

TEST_F(CatalogueStoreTest, CategoriesAreFoundByNameTopLevelFirst)
{
    // On an empty table both lookups give 0.
    EXPECT_EQ(store.firstCategory(), 0);
    EXPECT_EQ(store.categoryNamed("Music"), 0);
    const int top = insertCategory(0, "Zoo");
    EXPECT_EQ(store.firstCategory(), top);
    const int nested = insertCategory(top, "Music");
    // The nested Music is returned once it exists, so firstCategory is not limited to top-level
    // rows.
    EXPECT_EQ(store.firstCategory(), nested);
    EXPECT_EQ(store.categoryNamed("Music"), nested);
    const int topMusic = insertCategory(0, "Music");
    // With two categories of the same name, the top-level one is chosen over the nested one.
    EXPECT_EQ(store.categoryNamed("Music"), topMusic);
}

TEST_F(CatalogueStoreTest, SubfoldersAreThoseOfTheVolumeAndParent)
{
    const int disc = insertVolume(0, "Disc");
    const int other = insertVolume(0, "Other");
    const int b = insertFolder(disc, 0, "b");
    insertFolder(disc, 0, "A");
    insertFolder(disc, b, "inner");
    insertFolder(other, 0, "elsewhere");
    // subfoldersByName gives A before b. subfolders promises no order, so its names are sorted
    // before comparing.
    EXPECT_EQ(folderNames(store.subfoldersByName(disc, 0)), QStringList({"A", "b"}));
    QStringList unordered = folderNames(store.subfolders(disc, 0));
    unordered.sort(Qt::CaseInsensitive);
    EXPECT_EQ(unordered, QStringList({"A", "b"}));
    EXPECT_EQ(folderNames(store.subfolders(disc, b)), QStringList({"inner"}));
    // Folder b belongs to disc, so asking for it under other finds nothing; volume and parent must
    // both match.
    EXPECT_TRUE(store.subfolders(other, b).empty());
}

TEST_F(CatalogueStoreTest, AFolderLinkNamesTheFolderAndItsParent)
{
    const int disc = insertVolume(0, "Disc");
    const int outer = insertFolder(disc, 0, "outer");
    const int inner = insertFolder(disc, outer, "inner");
    const std::optional<FolderLink> link = store.folderLink(inner);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->name, "inner");
    EXPECT_EQ(link->parentID, outer);
    // A top-level folder links to parent 0, and an unknown key gives nullopt.
    EXPECT_EQ(store.folderLink(outer)->parentID, 0);
    EXPECT_FALSE(store.folderLink(999));
}

TEST_F(CatalogueStoreTest, FolderFilesAreThoseOfTheRootOrOfTheFolder)
{
    const int disc = insertVolume(0, "Disc");
    const int other = insertVolume(0, "Other");
    const int folder = insertFolder(disc, 0, "f");
    insertFile(disc, 0, "root.txt", 5);
    insertFile(other, 0, "other.txt", 5);
    insertFile(disc, folder, "inside.txt", 7);
    // Folder 0 is the volume root; other.txt, in another volume's root, is not listed.
    EXPECT_EQ(fileNames(store.folderFiles(disc, 0)), QStringList({"root.txt"}));
    EXPECT_EQ(fileNames(store.folderFiles(disc, folder)), QStringList({"inside.txt"}));

    FileRows rows = store.folderFiles(disc, folder);
    ASSERT_TRUE(rows.next());
    EXPECT_GT(rows.fileID(), 0);
    EXPECT_EQ(rows.size(), 7);
    // The type and date are the values the fixture's insertFile writes.
    EXPECT_EQ(rows.type(), "Text");
    EXPECT_EQ(rows.dateText(), "2005-03-01 10:20:30");
    // Columns the contents do not select read as empty.
    EXPECT_EQ(rows.folderID(), 0);
    EXPECT_TRUE(rows.description().isEmpty());
    EXPECT_TRUE(rows.nameUtf8() == QByteArrayView("inside.txt"));
    EXPECT_TRUE(rows.infoUtf8().isEmpty());
    EXPECT_FALSE(rows.next());
}

TEST_F(CatalogueStoreTest, PicturesAreTheFilesWithAThumbnailByName)
{
    const int disc = insertVolume(0, "Disc");
    const int folder = insertFolder(disc, 0, "f");
    addThumbnail(insertFile(disc, folder, "b.jpg", 1), "jpeg-b", "ISO 100");
    insertFile(disc, folder, "no-thumbnail.jpg", 1);
    addThumbnail(insertFile(disc, folder, "A.jpg", 1), "jpeg-a");
    addThumbnail(insertFile(disc, 0, "root.jpg", 1), "jpeg-root");
    EXPECT_EQ(fileNames(store.folderPictures(disc, folder)), QStringList({"A.jpg", "b.jpg"}));
    EXPECT_EQ(fileNames(store.folderPictures(disc, 0)), QStringList({"root.jpg"}));

    // A.jpg comes first though inserted after b.jpg, and no-thumbnail.jpg is left out of the
    // pictures.
    FileRows rows = store.folderPictures(disc, folder);
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.thumbnail(), "jpeg-a");
    EXPECT_EQ(rows.exifInfo(), std::nullopt); // stored as Null
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.thumbnail(), "jpeg-b");
    EXPECT_EQ(rows.exifInfo(), QString("ISO 100"));
}

TEST_F(CatalogueStoreTest, AThumbnailComesWithTheFilesInfo)
{
    const int disc = insertVolume(0, "Disc");
    const int file = insertFile(disc, 0, "a.jpg", 1);
    const int bare = insertFile(disc, 0, "b.jpg", 1);
    addThumbnail(file, "jpeg");
    const std::optional<StoredThumbnail> stored = store.thumbnail(file);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->jpeg, "jpeg");
    // fileInfo is the FileInfo column the fixture writes, returned together with the thumbnail.
    EXPECT_EQ(stored->fileInfo, "info");
    EXPECT_FALSE(store.thumbnail(bare));
}

TEST_F(CatalogueStoreTest, ASearchStatementAsksOnlyWhatTheCriteriaName)
{
    SearchCriteria none;
    // With no criteria set, the statement binds nothing.
    EXPECT_TRUE(searchStatement(none).params.isEmpty());

    SearchCriteria all;
    all.namePattern = "ab%";
    all.namesFrom = "ab";
    all.namesBefore = "ac";
    all.descriptionPattern = "%sea%";
    all.atLeastBytes = 10;
    all.atMostBytes = 20;
    all.datesFrom = "2005-01-01 00:00:00";
    all.datesTo = "2005-12-31 23:59:59";
    // Parameters follow the order the statement uses them: the name range first, then the name and
    // description patterns, sizes and dates, not the order the fields were set.
    EXPECT_EQ(searchStatement(all).params,
              SqlParams({"ab", "ac", "ab%", "%sea%", qint64(10), qint64(20), "2005-01-01 00:00:00",
                         "2005-12-31 23:59:59"}));
}

} // namespace
