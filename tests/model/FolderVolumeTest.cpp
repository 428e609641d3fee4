/*
 * Checks folders, volumes and the tree that TCatalog loads: subtree totals, name order, what Store
 * and Load write or read, key read-back for duplicates, failure reporting, cascading delete, and
 * moving a scanned tree onto another connection. The helpers build a volume the way a scan does:
 * the volume is stored first, each folder is added to its parent and stored before its contents,
 * and each file is added to its folder and saved. Tests then check the objects in memory, or build
 * a new TCatalog on the same database to see what a restart loads.
 */
#include "ModelFixture.h"
#include "app/NameOrder.h"

#include "cataloguing/Manage_Files.h"

using namespace testing_support;

namespace
{

// Every helper-made folder and file gets this date, which is stored as "2004-11-23 18:05:08".
const QDateTime kScanDate(QDate(2004, 11, 23), QTime(18, 5, 8));

class FolderVolumeTest : public CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        category = insertCategory(0, "Photos");
    }

    // A volume made the way the scan makes one: stored first, then each folder before its
    // contents, each file saved as it is found.
    std::unique_ptr<TVolumn> newVolume(const QString& name)
    {
        auto volumn = std::make_unique<TVolumn>(db);
        volumn->CategoryID = category;
        volumn->Name = name;
        volumn->Path = "/media/disc/";
        volumn->SerialNumber = "1234-ABCD";
        volumn->VolumnType = "Fixed Drive";
        // Store reports failure by returning false instead of throwing, so the result is checked
        // here.
        EXPECT_TRUE(volumn->Store());
        return volumn;
    }

    TFolder& newFolder(TVolumn& volumn, TFolder* parent, const QString& name)
    {
        auto folder = std::make_unique<TFolder>(db);
        folder->VolumnID = volumn.ID;
        folder->Name = name;
        folder->Path = volumn.Path;
        folder->DateModified = kScanDate;
        folder->ParentFolderID = parent ? parent->ID : 0;
        // addFolder and addSubFolder take ownership and return the held object; storing that
        // object puts the new key where the tree keeps it, ready for children built later.
        TFolder& added =
            parent ? parent->addSubFolder(std::move(folder)) : volumn.addFolder(std::move(folder));
        added.Store();
        return added;
    }

    TBaseFile& newFile(TVolumn& volumn, TFolder* folder, const QString& name, qint64 size)
    {
        // CreateFileObject picks the record class by extension, so IMG_1.JPG becomes an image
        // record.
        auto file = CreateFileObject(name, db);
        file->Name = name;
        file->Size = size;
        file->DateModified = kScanDate;
        file->VolumnID = volumn.ID;
        file->FolderID = folder ? folder->ID : 0;
        file->FullPath = volumn.Path + name;
        TBaseFile& added =
            folder ? folder->addFile(std::move(file)) : volumn.addFile(std::move(file));
        // Saved after it is placed in the tree, so the owned object carries the key; FolderID 0
        // means the volume root.
        added.Save();
        return added;
    }

    const TVolumn& onlyVolume(const TCatalog& catalog)
    {
        // Tests that use this create one category with one volume, so the first of each is the one
        // under test.
        return *catalog.Categories.at(0)->Volumns.at(0);
    }

    int category = 0;
};

} // namespace

TEST_F(FolderVolumeTest, FolderTotalsCoverTheWholeSubtreeBeforeAndAfterARestart)
{
    // A holds files of 100 and 200 bytes and subfolder B with one of 50 bytes; the root holds
    // a file of 1000 bytes and an empty folder.
    auto volumn = newVolume("Disc 1");
    TFolder& a = newFolder(*volumn, nullptr, "A");
    newFile(*volumn, &a, "one.txt", 100);
    newFile(*volumn, &a, "two.txt", 200);
    TFolder& b = newFolder(*volumn, &a, "B");
    newFile(*volumn, &b, "three.txt", 50);
    TFolder& empty = newFolder(*volumn, nullptr, "Empty");
    newFile(*volumn, nullptr, "root.txt", 1000);

    // Totals cover the subtree: A holds 100 + 200 + B's 50 = 350 bytes in 3 files but has 1
    // subfolder; the volume has folders A, B and Empty and 100 + 200 + 50 + 1000 = 1350 bytes in 4
    // files.
    auto check = [](const TVolumn& v, const TFolder& folderA, const TFolder& folderEmpty) {
        EXPECT_EQ(folderA.TotalSize(), 350);
        EXPECT_EQ(folderA.FileCount(), 3);
        EXPECT_EQ(folderA.SubFolderCount(), 1);
        EXPECT_EQ(folderEmpty.TotalSize(), 0);
        EXPECT_EQ(folderEmpty.FileCount(), 0);
        EXPECT_EQ(folderEmpty.SubFolderCount(), 0);
        EXPECT_EQ(v.FolderCount(), 3);
        EXPECT_EQ(v.FileCount(), 4);
        EXPECT_EQ(v.TotalSize(), 1350);
    };
    {
        SCOPED_TRACE("right after the scan");
        check(*volumn, a, empty);
    }

    // A new TCatalog reads the same database, as after a restart.
    TCatalog catalog(db);
    const TVolumn& loaded = onlyVolume(catalog);
    ASSERT_EQ(namesOf(loaded.Folders), (QStringList{"A", "Empty"}));
    const TFolder& loadedA = *loaded.Folders[0];
    {
        SCOPED_TRACE("after a restart");
        check(loaded, loadedA, *loaded.Folders[1]);
    }
    // The counts were right before any file record was read.
    EXPECT_FALSE(loadedA.filesLoaded());
    EXPECT_FALSE(loaded.filesLoaded());

    TFolder& folderA = *catalog.Categories[0]->Volumns[0]->Folders[0];
    // Files() lists only a folder's own files, so B's three.txt is absent here even though A's
    // FileCount includes it.
    EXPECT_EQ(namesOf(folderA.Files()), (QStringList{"one.txt", "two.txt"}));
    EXPECT_EQ(namesOf(catalog.Categories[0]->Volumns[0]->Files()), QStringList{"root.txt"});
    EXPECT_EQ(folderA.TotalSize(), 350);
    EXPECT_EQ(catalog.Categories[0]->Volumns[0]->TotalSize(), 1350);
}

TEST_F(FolderVolumeTest, LoadedFileRecordsCarryKeyNameFolderSizeAndDate)
{
    auto volumn = newVolume("Disc 1");
    TFolder& a = newFolder(*volumn, nullptr, "A");
    const TBaseFile& saved = newFile(*volumn, &a, "IMG_1.JPG", 4096);

    TCatalog catalog(db);
    TFolder& folder = *catalog.Categories[0]->Volumns[0]->Folders[0];
    ASSERT_EQ(folder.Files().size(), 1u);
    const TBaseFile& file = *folder.Files()[0];
    // A loaded file record is checked only as a TFile, whatever class created its row.
    EXPECT_NE(dynamic_cast<const TFile*>(&file), nullptr);
    EXPECT_EQ(file.ID, saved.ID);
    EXPECT_EQ(file.Name, "IMG_1.JPG");
    EXPECT_EQ(file.FolderID, a.ID);
    EXPECT_EQ(file.Size, 4096);
    EXPECT_EQ(file.DateModified, kScanDate);
}

TEST_F(FolderVolumeTest, SumsOfLargeFilesDoNotOverflow)
{
    // 3 GiB is 3221225472 bytes, above the 32-bit signed limit of 2147483647, so the sums
    // 6442450944 and 9663676416 need 64-bit arithmetic both in memory and when read from the
    // database.
    const qint64 threeGiB = 3LL * 1024 * 1024 * 1024;
    auto volumn = newVolume("Video");
    TFolder& a = newFolder(*volumn, nullptr, "Films");
    newFile(*volumn, &a, "one.avi", threeGiB);
    newFile(*volumn, &a, "two.avi", threeGiB);
    newFile(*volumn, nullptr, "three.avi", threeGiB);

    EXPECT_EQ(a.TotalSize(), 2 * threeGiB);
    TCatalog catalog(db);
    EXPECT_EQ(onlyVolume(catalog).Folders[0]->TotalSize(), 2 * threeGiB);
    EXPECT_EQ(onlyVolume(catalog).TotalSize(), 3 * threeGiB);
    EXPECT_EQ(QueryValue(db, "SELECT [Size] FROM Files WHERE FileName = 'one.avi'").toLongLong(),
              threeGiB);
}

TEST_F(FolderVolumeTest, ListsAreInNameOrderAndDuplicateNamesKeepTheirOwnRows)
{
    const int v = insertVolume(category, "Disc");
    const int parent = insertFolder(v, 0, "Parent");
    // Inserted out of name order, so the lists below show that loading sorts them.
    insertFolder(v, parent, "b");
    insertFolder(v, parent, "a");
    insertFolder(v, parent, "a");
    insertFolder(v, 0, "Alpha");
    insertFile(v, parent, "z.txt", 1);
    insertFile(v, parent, "m.txt", 1);
    insertFile(v, 0, "root b", 1);
    insertFile(v, 0, "root a", 1);

    TCatalog catalog(db);
    TVolumn& volumn = *catalog.Categories[0]->Volumns[0];
    EXPECT_EQ(namesOf(volumn.Folders), (QStringList{"Alpha", "Parent"}));
    TFolder& p = *volumn.Folders[1];
    EXPECT_EQ(namesOf(p.SubFolders), (QStringList{"a", "a", "b"}));
    // The two folders named a keep separate rows and come back in key order.
    EXPECT_LT(p.SubFolders[0]->ID, p.SubFolders[1]->ID);
    EXPECT_EQ(namesOf(p.Files()), (QStringList{"m.txt", "z.txt"}));
    EXPECT_EQ(namesOf(volumn.Files()), (QStringList{"root a", "root b"}));
}

TEST_F(FolderVolumeTest, NamesThatDifferInCaseAndAccentsStandSideBySide)
{
    // Inserted in an order that binary comparison would keep apart: capitals before every
    // small letter, accented letters after z.
    const QStringList inserted = {"zebra",  "Éclair", "apple", "eclair", "Banana",      "Zebra",
                                  "éclair", "banana", "Äpfel", "Apple",  "e\u0301clair"};
    // Names compare first without case or accents, so Äpfel sorts before Apple (f before p); names
    // equal at that level fall in the listed order, with capitals before small letters.
    const QStringList expected = {"Äpfel",        "Apple",  "apple",  "Banana", "banana", "eclair",
                                  "e\u0301clair", "Éclair", "éclair", "Zebra",  "zebra"};
    const int v = insertVolume(category, "Disc");
    const int parent = insertFolder(v, 0, "Parent");
    // Each name becomes a subfolder, a file inside it with .txt added, and a file at the volume
    // root, so all three lists are checked against one order.
    for (const QString& name : inserted) {
        insertFolder(v, parent, name);
        insertFile(v, parent, name + ".txt", 1);
        insertFile(v, 0, name, 1);
    }
    TCatalog catalog(db);
    TVolumn& volumn = *catalog.Categories[0]->Volumns[0];
    TFolder& p = *volumn.Folders[0];
    EXPECT_EQ(namesOf(p.SubFolders), expected);
    QStringList files = expected;
    for (QString& name : files)
        name += ".txt";
    EXPECT_EQ(namesOf(p.Files()), files);
    EXPECT_EQ(namesOf(volumn.Files()), expected);
    // The window sorts with the same order in memory.
    for (int i = 1; i < expected.size(); ++i)
        EXPECT_LT(compareNames(expected[i - 1], expected[i]), 0) << expected[i].toStdString();
}

TEST_F(FolderVolumeTest, DuplicateFoldersAreStoredTwiceAndEachKeyIsReadBack)
{
    auto volumn = newVolume("Disc 1");
    TFolder& first = newFolder(*volumn, nullptr, "Same");
    TFolder& second = newFolder(*volumn, nullptr, "Same");
    EXPECT_GT(second.ID, first.ID);
    EXPECT_EQ(QueryValue(db,
                         "SELECT MAX(FolderID) FROM Folders WHERE VolumnID=? AND "
                         "FolderName=? AND Path=?",
                         {volumn->ID, "Same", "/media/disc/"})
                  .toInt(),
              second.ID);
}

TEST_F(FolderVolumeTest, DescriptionsAndDatesOfFoldersAtEveryDepthSurviveASave)
{
    const int v = insertVolume(category, "Disc");
    const int top = insertFolder(v, 0, "Top", "top text", "2001-02-03 04:05:06");
    insertFolder(v, top, "Sub", "Ärger's sub text", "2002-03-04 05:06:08");
    // insertFolder needs a date text, so the date is set to NULL directly afterwards.
    const int undated = insertFolder(v, top, "Undated", QVariant(), "x");
    db.exec("UPDATE Folders SET DateModified = NULL WHERE FolderID = ?", {undated});

    TCatalog catalog(db);
    TFolder& topObject = *catalog.Categories[0]->Volumns[0]->Folders[0];
    TFolder& sub = *topObject.SubFolders[0];
    EXPECT_EQ(topObject.Description, "top text");
    EXPECT_EQ(sub.Description, "Ärger's sub text");
    EXPECT_EQ(sub.DateModified, QDateTime(QDate(2002, 3, 4), QTime(5, 6, 8)));

    // The folder dialog changes a description and stores the folder: nothing else moves.
    sub.Description = "new text";
    // Storing a loaded folder writes its new description; the query below shows date, name and
    // parent key unchanged.
    sub.Store();
    TFolder& undatedObject = *topObject.SubFolders[1];
    EXPECT_FALSE(undatedObject.DateModified.isValid());
    undatedObject.Description = "still no date";
    // A folder with an invalid date leaves the stored NULL as it is.
    undatedObject.Store();
    EXPECT_EQ(QueryValue(db,
                         "SELECT Description, DateModified, FolderName, ParentFolderID FROM "
                         "Folders WHERE FolderID = ?",
                         {sub.ID})
                  .toList(),
              (QVariantList{"new text", "2002-03-04 05:06:08", "Sub", top}));
    EXPECT_TRUE(
        QueryValue(db, "SELECT DateModified FROM Folders WHERE FolderID = ?", {undated}).isNull());

    // An object that does not know the date keeps the stored one.
    TFolder blind(db);
    // blind never sets DateModified, so its date is invalid, and Store must keep the date already
    // stored.
    blind.ID = sub.ID;
    blind.VolumnID = v;
    blind.ParentFolderID = top;
    blind.Name = "Sub";
    blind.Store();
    EXPECT_EQ(
        QueryValue(db, "SELECT DateModified FROM Folders WHERE FolderID = ?", {sub.ID}).toString(),
        "2002-03-04 05:06:08");
}

TEST_F(FolderVolumeTest, ANewFolderRowHoldsNoDescription)
{
    auto volumn = newVolume("Disc 1");
    TFolder& folder = newFolder(*volumn, nullptr, "A");
    EXPECT_EQ(QueryValue(db,
                         "SELECT FolderName, Path, DateModified, ParentFolderID, VolumnID "
                         "FROM Folders WHERE FolderID = ?",
                         {folder.ID})
                  .toList(),
              (QVariantList{"A", "/media/disc/", "2004-11-23 18:05:08", 0, volumn->ID}));
    // A new row's Description is NULL, not an empty text.
    EXPECT_TRUE(
        QueryValue(db, "SELECT Description FROM Folders WHERE FolderID = ?", {folder.ID}).isNull());
}

TEST_F(FolderVolumeTest, LoadingAFolderAgainRecountsWithoutDoublingItsFiles)
{
    const int v = insertVolume(category, "Disc");
    const int a = insertFolder(v, 0, "A");
    insertFile(v, a, "one", 100);
    insertFile(v, a, "two", 200);

    TCatalog catalog(db);
    TFolder& folder = *catalog.Categories[0]->Volumns[0]->Folders[0];
    // Loading twice must replace the file list, not append to it.
    folder.Load();
    folder.Load();
    EXPECT_EQ(folder.Files().size(), 2u);
    EXPECT_EQ(folder.FileCount(), 2);
    EXPECT_EQ(folder.TotalSize(), 300);
    EXPECT_TRUE(folder.Loaded);

    insertFile(v, a, "three", 50);
    // A row added outside the object is counted on the next Load: 3 files and 100 + 200 + 50 = 350
    // bytes.
    folder.Load();
    EXPECT_EQ(folder.FileCount(), 3);
    EXPECT_EQ(folder.TotalSize(), 350);
}

TEST_F(FolderVolumeTest, SettingAKeyLoadsThatObjectsSubtree)
{
    const int v = insertVolume(category, "Disc");
    const int a = insertFolder(v, 0, "A");
    const int b = insertFolder(v, a, "B");
    insertFolder(v, b, "C");
    insertFolder(v, 0, "Other");
    insertFile(v, a, "one", 100);
    insertFile(v, b, "two", 200);
    insertFile(v, 0, "root", 7);

    TFolder folder(db);
    // SetID loads the subtree: SubFolderCount 2 counts B and C, though SubFolders lists only the
    // direct child B; files one and two give 300 bytes.
    folder.SetID(a);
    EXPECT_EQ(folder.SubFolderCount(), 2);
    EXPECT_EQ(folder.FileCount(), 2);
    EXPECT_EQ(folder.TotalSize(), 300);
    EXPECT_EQ(namesOf(folder.SubFolders), QStringList{"B"});

    TVolumn volumn(db);
    volumn.SetID(v);
    EXPECT_EQ(namesOf(volumn.Folders), (QStringList{"A", "Other"}));
    // Folders A, B, C and Other make 4; files one, two and root give 100 + 200 + 7 = 307 bytes.
    EXPECT_EQ(volumn.FolderCount(), 4);
    EXPECT_EQ(volumn.FileCount(), 3);
    EXPECT_EQ(volumn.TotalSize(), 307);

    TCategory cat(db);
    cat.SetID(category);
    ASSERT_EQ(cat.Volumns.size(), 1u);
    EXPECT_EQ(cat.FolderCount(), 4);
    cat.SetID(category); // loading again replaces, never doubles
    EXPECT_EQ(cat.Volumns.size(), 1u);
    EXPECT_EQ(cat.FileCount(), 3);
}

TEST_F(FolderVolumeTest, StoringAVolumeInsertsOnceThenUpdatesOnlyNameDescriptionAndCategory)
{
    auto volumn = newVolume("Disc 1");
    const int other = insertCategory(0, "Other");
    // Every field changes, but only name, description and category may reach the row; type, serial
    // number and path keep their first values.
    volumn->Name = "Disc One's";
    volumn->Description = "Ärger";
    volumn->CategoryID = other;
    volumn->Path = "/elsewhere/";
    volumn->SerialNumber = "FFFF-0000";
    volumn->VolumnType = "CD-ROM Drive";
    EXPECT_TRUE(volumn->Store());

    EXPECT_EQ(rowCount("Volumns"), 1);
    EXPECT_EQ(
        QueryValue(db,
                   "SELECT CategoryID, VolumnName, [Type], SerialNumber, Path, "
                   "Description FROM Volumns WHERE VolumnID = ?",
                   {volumn->ID})
            .toList(),
        (QVariantList{other, "Disc One's", "Fixed Drive", "1234-ABCD", "/media/disc/", "Ärger"}));

    // The same name and serial number twice: the second key is read back.
    auto twin = newVolume("Disc One's");
    EXPECT_GT(twin->ID, volumn->ID);
}

TEST_F(FolderVolumeTest, AFailedVolumeInsertLeavesTheVolumeNew)
{
    db.exec("CREATE TRIGGER Refuse BEFORE INSERT ON Volumns BEGIN "
            "SELECT RAISE(ABORT, 'refused by the test'); END");
    TVolumn volumn(db);
    volumn.CategoryID = category;
    volumn.Name = "Disc";
    // Store returns false and reports once under "command", and the volume stays new.
    EXPECT_FALSE(volumn.Store());
    EXPECT_TRUE(volumn.IsNew());
    EXPECT_EQ(home.sink.count("command"), 1);
    // In throwing mode the same failure is thrown and nothing more is reported.
    EXPECT_THROW(volumn.Store(WriteErrors::Throw), SqlError);
    EXPECT_EQ(home.sink.count("command"), 1);
}

TEST_F(FolderVolumeTest, AFailedFolderInsertIsThrownAndTheKeyStaysZero)
{
    auto volumn = newVolume("Disc 1");
    db.exec("CREATE TRIGGER Refuse BEFORE INSERT ON Folders BEGIN "
            "SELECT RAISE(ABORT, 'refused by the test'); END");
    TFolder folder(db);
    folder.VolumnID = volumn->ID;
    folder.Name = "A";
    // A folder's default Store both reports once and throws, and the key stays 0.
    EXPECT_THROW(folder.Store(), SqlError);
    EXPECT_EQ(folder.ID, 0);
    EXPECT_EQ(home.sink.count("command"), 1);
    EXPECT_THROW(folder.Store(WriteErrors::Throw), SqlError);
    EXPECT_EQ(home.sink.count("command"), 1);
}

TEST_F(FolderVolumeTest, DeletingAVolumeTakesItsFoldersFilesAndThumbnailsAlong)
{
    auto volumn = newVolume("Disc 1");
    auto keep = newVolume("Disc 2");
    TFolder& a = newFolder(*volumn, nullptr, "A");
    TBaseFile& image = newFile(*volumn, &a, "x.jpg", 10);
    // The thumbnail row is inserted directly, keyed by the file's ID.
    db.exec("INSERT INTO Thumbnails (FileID, Thumbnail) VALUES (?, x'ffd8ffd9')", {image.ID});
    newFile(*keep, nullptr, "kept.txt", 1);

    // Delete removes the volume's folders, files and thumbnails; the other volume and its file
    // stay.
    volumn->Delete();
    EXPECT_EQ(rowCount("Volumns"), 1);
    EXPECT_EQ(rowCount("Folders"), 0);
    EXPECT_EQ(rowCount("Files"), 1);
    EXPECT_EQ(rowCount("Thumbnails"), 0);
}

TEST_F(FolderVolumeTest, AScannedVolumeCanBeHandedToAnotherConnection)
{
    DBConnection scanConnection;
    // A second connection is opened on the same database file the fixture uses.
    scanConnection.open(home.file("Data.mdb"));
    auto volumn = std::make_unique<TVolumn>(scanConnection);
    volumn->CategoryID = category;
    volumn->Name = "Disc";
    ASSERT_TRUE(volumn->Store());
    auto folder = std::make_unique<TFolder>(scanConnection);
    folder->VolumnID = volumn->ID;
    folder->Name = "A";
    TFolder& a = volumn->addFolder(std::move(folder));
    a.Store();
    auto file = CreateFileObject("x.txt", scanConnection);
    file->Name = "x.txt";
    file->VolumnID = volumn->ID;
    file->FolderID = a.ID;
    a.addFile(std::move(file)).Save();

    // rebindConnection moves the volume's folders and files onto db, so they keep working after
    // the scan connection closes, and later stores and saves go through db.
    volumn->rebindConnection(db);
    scanConnection.close();
    EXPECT_EQ(&a.connection(), &db);
    EXPECT_EQ(&a.Files()[0]->connection(), &db);
    a.Description = "after the scan";
    a.Store();
    a.Files()[0]->SetDescription("file text");
    a.Files()[0]->Save();
    EXPECT_EQ(QueryValue(db, "SELECT Description FROM Folders").toString(), "after the scan");
    EXPECT_EQ(QueryValue(db, "SELECT Description FROM Files").toString(), "file text");
    EXPECT_TRUE(home.sink.messages.empty());
}
