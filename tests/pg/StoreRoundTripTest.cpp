// The catalogue's store on both of its engines: a catalogue file of the embedded engine in a
// temporary folder, and a database on the throwaway PostgreSQL server of the pg_server fixture
// (skipped, with the reason, where no server runs). Each case writes through the store's own
// calls and reads back what was stored.
#include "TestServer.h"

#include "TestSupport.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "app/FileNames.h"
#include "app/NameOrder.h"
#include "cataloguing/Manage_Files.h"
#include "model/CatalogueStore.h"
#include "model/DigestStore.h"
#include "model/FactsStore.h"
#include "model/Manage_Objects.h"
#include "model/UpdateStore.h"
#include "search/Manage_Search.h"
#include "search/NamePattern.h"

#include <QFile>

#include <algorithm>
#include <atomic>

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

enum class Engine { Sqlite, PostgreSql };

// Names each instantiated case after its engine, so a reported test ends in Sqlite or PostgreSql
// rather than in a parameter index.
std::string engineName(const testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::Sqlite ? "Sqlite" : "PostgreSql";
}

// One fixed modification time for every folder and file the helpers create, so a case can compare
// the stored date text exactly, as the UpdateStore case does.
const QDateTime kScanDate(QDate(2004, 11, 23), QTime(18, 5, 8));

// Each case runs once per engine. SetUp hands it an open connection on a freshly created
// catalogue. The helpers add categories, volumes, folders and files through the model's own save
// calls rather than raw SQL, so every case goes through the store's write path as well as its
// reads.
class StoreRoundTripTest : public testing::TestWithParam<Engine>
{
protected:
    // The embedded engine gets a new catalogue file in the temporary home. On the server the case
    // is skipped when no URL is set; otherwise the database is emptied first. Command errors are
    // routed to the home's sink before the catalogue is created, so a case can later count
    // reported failures.
    void SetUp() override
    {
        if (GetParam() == Engine::Sqlite) {
            db.open(home.file("Data.mdb"), DBConnection::OpenMode::CreateIfMissing);
        } else {
            const QString url = testServerUrl();
            SKIP_WITHOUT_TEST_SERVER(url);
            // Each case starts on an empty database.
            emptyTestServer(url);
            db.open(url);
        }
        home.reportCommandErrors(db);
        createCatalogue(db);
    }

    bool onServer() const { return GetParam() == Engine::PostgreSql; }

    // The table name is pasted into the SQL text unquoted, so only the fixed table names the cases
    // use belong here. The count is read as a 64-bit integer.
    qint64 count(const QString& table)
    {
        return QueryValue(db, "SELECT count(*) FROM " + table).toLongLong();
    }

    // The category is saved before it is returned, so its ID is already set. A parent of 0 makes a
    // top-level category.
    std::unique_ptr<TCategory> newCategory(qint64 parent, const QString& name)
    {
        auto category = std::make_unique<TCategory>(db);
        category->ParentCategoryID = int(parent);
        category->Name = name;
        category->ImageIndex = TCategory::Image;
        category->Save();
        return category;
    }

    // A failing Store() marks the case as failed but does not stop it. The fixed path, serial
    // number and type fill the columns a volume is written with.
    std::unique_ptr<TVolumn> newVolume(qint64 category, const QString& name)
    {
        auto volumn = std::make_unique<TVolumn>(db);
        volumn->CategoryID = int(category);
        volumn->Name = name;
        volumn->Path = "/media/disc/";
        volumn->SerialNumber = "1234-ABCD";
        volumn->VolumnType = "Fixed Drive";
        EXPECT_TRUE(volumn->Store());
        return volumn;
    }

    // ParentFolderID is 0 at the volume's root, otherwise the parent's ID, so the parent must be
    // stored first. The new folder is handed to the parent folder or the volume, and Store() runs
    // on the reference that owner returns, so the ID lands on the object the owner keeps. The
    // reference lives as long as the volume the case holds.
    TFolder& newFolder(TVolumn& volumn, TFolder* parent, const QString& name)
    {
        auto folder = std::make_unique<TFolder>(db);
        folder->VolumnID = volumn.ID;
        folder->Name = name;
        folder->Path = volumn.Path;
        folder->DateModified = kScanDate;
        folder->ParentFolderID = parent ? parent->ID : 0;
        TFolder& added =
            parent ? parent->addSubFolder(std::move(folder)) : volumn.addFolder(std::move(folder));
        added.Store();
        return added;
    }

    // Like newFolder, but the file object comes from CreateFileObject given its name. FolderID 0
    // puts the file at the volume's root. FullPath is the volume path joined to the name, even for
    // a file inside a folder.
    TBaseFile& newFile(TVolumn& volumn, TFolder* folder, const QString& name, qint64 size)
    {
        auto file = CreateFileObject(name, db);
        file->Name = name;
        file->Size = size;
        file->DateModified = kScanDate;
        file->VolumnID = volumn.ID;
        file->FolderID = folder ? folder->ID : 0;
        file->FullPath = volumn.Path + name;
        TBaseFile& added =
            folder ? folder->addFile(std::move(file)) : volumn.addFile(std::move(file));
        added.Save();
        return added;
    }

    // The home is declared before the connection, and members are destroyed in reverse order, so
    // the connection closes before the temporary home is removed.
    TempHome home;
    DBConnection db;
};

} // namespace

// Checks that a new catalogue is complete and current. It also checks that the lookups for tables,
// columns and indexes answer by name on both engines, both for names that exist and for names that
// do not.
TEST_P(StoreRoundTripTest, ANewCatalogueHasEveryTableAtTheNewestVersion)
{
    // An empty string means no catalogue table is missing.
    EXPECT_EQ(missingCatalogueTables(db), QString());
    EXPECT_EQ(db.engine(),
              onServer() ? DBConnection::Engine::PostgreSql : DBConnection::Engine::Sqlite);
    const int version = db.schemaVersion();
    EXPECT_GT(version, 0);
    // Nothing is left for an upgrade to do, and it does nothing.
    EXPECT_FALSE(UpgradeDatabase(db));
    EXPECT_EQ(db.schemaVersion(), version);
    // Names are found letter case aside, as the engines fold them differently.
    for (const char* table : {"FileFacts", "filekeywords", "VOLUMEFACTS", "FileDigests"})
        EXPECT_TRUE(db.hasTable(QString::fromLatin1(table))) << table;
    EXPECT_FALSE(db.hasTable("NoSuchTable"));
    EXPECT_TRUE(db.hasColumn("Files", "extrainfo"));
    EXPECT_FALSE(db.hasColumn("Files", "NoSuchColumn"));
    EXPECT_TRUE(db.hasIndex("FilesByNameNoCase"));
    EXPECT_FALSE(db.hasIndex("NoSuchIndex"));
    // The server's lists are ordered by a key the program fills.
    if (onServer()) {
        for (const char* table : {"Categories", "Volumns", "Folders", "Files"})
            EXPECT_TRUE(db.hasColumn(QString::fromLatin1(table), "NameKey")) << table;
    }
}

// The apostrophes and the non-ASCII letters in the names check that text survives the write and
// the read unchanged. The second category's larger ID shows that IDs rise in insert order.
TEST_P(StoreRoundTripTest, ACategoryIsAddedRenamedAndDeleted)
{
    auto photos = newCategory(0, "Photos");
    auto music = newCategory(0, "Rock 'n' Roll – Ärger");
    ASSERT_GT(photos->ID, 0);
    EXPECT_GT(music->ID, photos->ID);

    photos->Name = "東京 '84";
    photos->ParentCategoryID = music->ID;
    photos->Save();
    // The parent comes back as a 64-bit integer, so the expected list holds music->ID as qint64
    // for the QVariant comparison to match.
    EXPECT_EQ(QueryValue(db,
                         "SELECT ParentCategoryID, \"Name\" FROM Categories WHERE "
                         "CategoryID = ?",
                         {photos->ID})
                  .toList(),
              (QVariantList{qint64(music->ID), "東京 '84"}));

    // Deleting one category leaves exactly the other, found by its name.
    photos->Delete();
    EXPECT_EQ(count("Categories"), 1);
    EXPECT_EQ(QueryValue(db, "SELECT \"Name\" FROM Categories").toString(),
              "Rock 'n' Roll – Ärger");
}

TEST_P(StoreRoundTripTest, AVolumeIsAddedRenamedAndDeletedWithEverythingOnIt)
{
    auto category = newCategory(0, "Photos");
    auto volumn = newVolume(category->ID, "Disc 1");
    ASSERT_GT(volumn->ID, 0);
    TFolder& folder = newFolder(*volumn, nullptr, "2008");
    const TBaseFile& file = newFile(*volumn, &folder, "notes.txt", 100);
    // The thumbnail blob's length is given explicitly because it holds a zero byte, which would
    // otherwise end the array at its third byte.
    insertThumbnailRow(db, file.ID, QByteArray("\xff\xd8\x00\xff\xd9", 5));

    // Renames the volume and sets its description, keeping it in the same category.
    UpdateVolumn(db, volumn->ID, category->ID, "Disc One", "the first");
    EXPECT_EQ(QueryValue(db, "SELECT VolumnName, Description FROM Volumns WHERE VolumnID = ?",
                         {volumn->ID})
                  .toList(),
              (QVariantList{"Disc One", "the first"}));

    // A second volume with a file at its root shows that the delete touches only the chosen
    // volume's rows.
    auto other = newVolume(category->ID, "Disc 2");
    newFile(*other, nullptr, "kept.txt", 5);
    ASSERT_TRUE(deleteVolumn(db, volumn->ID, WriteErrors::Throw));
    EXPECT_EQ(count("Volumns"), 1);
    EXPECT_EQ(count("Folders"), 0);
    EXPECT_EQ(count("Thumbnails"), 0);
    EXPECT_EQ(QueryValue(db, "SELECT FileName FROM Files").toString(), "kept.txt");
}

// Builds a two-level tree and reads it back through an UpdateStore bound to one volume, in the
// form the update compares against.
TEST_P(StoreRoundTripTest, FoldersAndFilesComeBackAsTheUpdateReadsThem)
{
    auto category = newCategory(0, "Photos");
    auto volumn = newVolume(category->ID, "Disc 1");
    TFolder& a = newFolder(*volumn, nullptr, "A");
    TFolder& b = newFolder(*volumn, &a, "B");
    // A size past 32 bits.
    newFile(*volumn, &a, "big.iso", 5'000'000'000LL);
    const TBaseFile& small = newFile(*volumn, &b, "small.txt", 7);

    UpdateStore store(db, volumn->ID);
    const std::vector<StoredEntry> files = store.files(a.ID);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "big.iso");
    EXPECT_EQ(files[0].size, 5'000'000'000LL);
    // The modification time comes back as text, with a space between the date and the time, not as
    // a QDateTime.
    EXPECT_EQ(files[0].date, "2004-11-23 18:05:08");
    const std::vector<StoredEntry> folders = store.folders(a.ID);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(folders[0].name, "B");
    // Only the direct files of b are counted; b holds exactly one.
    EXPECT_EQ(store.fileCount(b.ID), 1);
    // The subtree includes the starting folder itself. It is sorted before comparing because no
    // order is promised.
    std::vector<qint64> subtree = store.subtree(a.ID);
    std::sort(subtree.begin(), subtree.end());
    EXPECT_EQ(subtree, (std::vector<qint64>{a.ID, b.ID}));

    // The braces fill the rewrite in order: file ID, new size, date as text, then three text
    // fields. changes() then reports one row even after the read in between, so exactly one row
    // was rewritten.
    store.rewriteFile({small.ID, 9, QVariant("2020-01-02 03:04:05"), "Text", "info", "extra"});
    EXPECT_EQ(store.files(b.ID).at(0).size, 9);
    EXPECT_EQ(db.changes(), 1);
    // Dropping b removes b and its file, leaving folder a and big.iso as the only rows.
    store.dropFolder(b.ID);
    EXPECT_EQ(count("Files"), 1);
    EXPECT_EQ(count("Folders"), 1);
}

// Bytes that are not valid UTF-8 go through fileNameText into stored text, then back through
// fileNameFromText and encodeFileName, and must yield the original bytes. The literal backslash
// sequence in the same name must also come back unchanged.
TEST_P(StoreRoundTripTest, NamesThatAreNotUtf8ComeBackByteForByte)
{
    const QByteArray raw("caf\xe9 \\xE9 \xff.jpg");
    const QString stored = fileNameText(raw);
    auto category = newCategory(0, "Photos");
    auto volumn = newVolume(category->ID, "Disc 1");
    TFolder& folder = newFolder(*volumn, nullptr, stored);
    newFile(*volumn, &folder, stored, 1);

    UpdateStore store(db, volumn->ID);
    // The folder sits at the volume's root, so it is listed under parent 0.
    ASSERT_EQ(store.folders(0).size(), 1u);
    EXPECT_EQ(encodeFileName(fileNameFromText(store.folders(0)[0].name)), raw);
    ASSERT_EQ(store.files(folder.ID).size(), 1u);
    EXPECT_EQ(encodeFileName(fileNameFromText(store.files(folder.ID)[0].name)), raw);
}

// Facts and digests are keyed by file ID. Each is written, replaced and read back, then removed
// along with the file.
TEST_P(StoreRoundTripTest, FactsAndDigestsAreStoredReplacedAndGoWithTheirFile)
{
    auto category = newCategory(0, "Photos");
    auto volumn = newVolume(category->ID, "Disc 1");
    const TBaseFile& file = newFile(*volumn, nullptr, "IMG_1.JPG", 4096);

    MediaFacts facts;
    facts.dateTaken = "2008-07-01 12:30:00";
    facts.cameraMake = "Maker";
    facts.cameraModel = "Model 5";
    facts.width = 4000;
    facts.height = 3000;
    // A negative rating must be kept as it is.
    facts.rating = -1;
    facts.latitude = 48.858370123456;
    facts.longitude = -2.294481987654;
    facts.keywords = QStringList{"Paris", "été"};
    FactsStore factsStore(db);
    factsStore.insert(file.ID, facts);
    const std::optional<MediaFacts> read = factsStore.read(file.ID);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->cameraModel, "Model 5");
    EXPECT_EQ(read->width, 4000);
    EXPECT_EQ(read->rating, -1);
    // Positions keep their double precision.
    EXPECT_EQ(read->latitude, 48.858370123456);
    EXPECT_EQ(read->longitude, -2.294481987654);
    EXPECT_EQ(read->keywords, (QStringList{"Paris", "été"}));
    facts.keywords = QStringList{"Lyon"};
    // replace swaps the whole keyword list rather than adding to it.
    factsStore.replace(file.ID, facts);
    EXPECT_EQ(factsStore.read(file.ID)->keywords, QStringList{"Lyon"});
    // Setting the volume's version twice leaves only the latest value.
    factsStore.setVolumeVersion(volumn->ID, 3);
    factsStore.setVolumeVersion(volumn->ID, 4);
    EXPECT_EQ(factsStore.volumeVersion(volumn->ID), 4);

    DigestStore digests(db);
    // The second part's length is given so that its embedded zero byte is stored too.
    const ContentDigest digest{QByteArray(16, '\0'), QByteArray("\x01\xff\x00\x7f", 4)};
    digests.replace(file.ID, 4096, digest);
    EXPECT_EQ(digests.read(file.ID), digest);
    // A digest with an empty second part replaces one that had both parts; the read returns the
    // empty part, not the old bytes.
    const ContentDigest fastOnly{QByteArray(16, 'a'), QByteArray()};
    digests.replace(file.ID, 4096, fastOnly);
    EXPECT_EQ(digests.read(file.ID), fastOnly);

    // A temporary UpdateStore is enough to drop the file. Afterwards, reading its facts and digest
    // finds nothing.
    UpdateStore(db, volumn->ID).dropFile(file.ID);
    EXPECT_FALSE(factsStore.read(file.ID));
    EXPECT_FALSE(digests.read(file.ID));
}

// A failed statement raises SqlError carrying the engine's message and the statement text exactly
// as it was passed.
TEST_P(StoreRoundTripTest, AFailedStatementRaisesTheEnginesMessage)
{
    try {
        db.exec("INSERT INTO NoSuchTable (A) VALUES (?)", {1});
        // Reached only if exec returned normally.
        ADD_FAILURE() << "ran";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.message().contains("NoSuchTable", Qt::CaseInsensitive)) << e.what();
        EXPECT_EQ(e.sql(), "INSERT INTO NoSuchTable (A) VALUES (?)");
    }
    // A folder on no volume breaks the catalogue's relation.
    const QString orphan = "INSERT INTO Folders (VolumnID, ParentFolderID, FolderName) "
                           "VALUES (?, 0, 'lost')";
    // There is no volume 999, so the insert breaks the relation and db.exec throws.
    EXPECT_THROW(db.exec(orphan, {qint64(999)}), SqlError);
    // ExecuteSQL reports the failure to the front end and goes on.
    EXPECT_FALSE(ExecuteSQL(db, orphan, {qint64(999)}));
    EXPECT_EQ(home.sink.count("command"), 1);
    EXPECT_EQ(count("Folders"), 0);
    // The connection goes on serving after the failures.
    newCategory(0, "After");
    EXPECT_EQ(count("Categories"), 1);
}

// Leaving a Transaction's scope without commit rolls it back. A Transaction opened while another
// is active joins it, so only the outermost one decides.
TEST_P(StoreRoundTripTest, ATransactionRolledBackLeavesNothingAndNestedOnesJoinIt)
{
    auto kept = newCategory(0, "Kept");
    {
        Transaction outer(db);
        EXPECT_TRUE(db.inTransaction());
        newCategory(0, "Gone");
        {
            Transaction inner(db);
            InsertVolumn(db, kept->ID, "Gone too", "Fixed Drive", "", "/", "", WriteErrors::Throw);
            inner.commit(); // joins the outer one: nothing is committed yet
        }
        // A failing statement inside the transaction does not keep the rollback from working.
        EXPECT_THROW(db.exec("INSERT INTO NoSuchTable (A) VALUES (?)", {1}), SqlError);
    }
    // Leaving the outer block uncommitted rolled back both the category and the volume added
    // inside it, so only the category made before remains.
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(count("Categories"), 1);
    EXPECT_EQ(count("Volumns"), 0);

    {
        // Committing before the scope ends keeps the row, making two categories.
        Transaction transaction(db);
        newCategory(0, "Committed");
        transaction.commit();
    }
    EXPECT_EQ(count("Categories"), 2);
}

// Columns are looked up by name regardless of letter case. A second query on the same connection
// can be opened and read while the first is partway through its rows.
TEST_P(StoreRoundTripTest, RowsAreReadByColumnNameLetterCaseAsideAndWhileAnotherIsRead)
{
    auto category = newCategory(0, "Photos");
    auto first = newVolume(category->ID, "Disc 1");
    auto second = newVolume(category->ID, "Disc 2");
    const QString byCategory =
        "SELECT VolumnID, VolumnName, \"Type\", Description FROM Volumns WHERE CategoryID = ? "
        "ORDER BY VolumnID";
    SqlQuery outer(db, byCategory, {category->ID});
    QStringList names;
    while (outer.next()) {
        names << outer.text("volumnname");
        EXPECT_EQ(outer.text("Type"), "Fixed Drive");
        // The byte and text accessors agree on the same column.
        EXPECT_EQ(outer.utf8(1), outer.text(1).toUtf8());
        EXPECT_FALSE(outer.isNull(0));
        // The same statement again while the first is still being read.
        SqlQuery inner(db, byCategory, {category->ID});
        ASSERT_TRUE(inner.next());
        EXPECT_EQ(inner.int64("VOLUMNID"), first->ID);
    }
    EXPECT_EQ(names, (QStringList{"Disc 1", "Disc 2"}));
    // columnIndex answers -1 for an unknown name, while the text accessor throws for one.
    EXPECT_EQ(outer.columnIndex("NoSuchColumn"), -1);
    EXPECT_THROW(outer.text("NoSuchColumn"), SqlError);

    // No folders exist in this case, so the query finds no row and QueryValue gives a null
    // QVariant.
    const QVariant null =
        QueryValue(db, "SELECT Description FROM Folders WHERE FolderID = ?", {second->ID});
    EXPECT_TRUE(null.isNull());
    // count(*) comes back as a 64-bit integer on both engines.
    EXPECT_EQ(QueryValue(db, "SELECT count(*) FROM Volumns").typeId(), QMetaType::LongLong);
}

// On the embedded engine the raw handle is available. On a server, the calls that need that handle
// throw, the damage check reports an empty string, and setting the temporary store does not throw.
TEST_P(StoreRoundTripTest, TheEmbeddedEnginesOwnCallsAreRefusedOnAServer)
{
    if (!onServer()) {
        EXPECT_NE(db.handle(), nullptr);
        return;
    }
    EXPECT_THROW(db.handle(), SqlError);
    EXPECT_THROW(db.prepare("SELECT 1"), SqlError);
    EXPECT_EQ(db.damageFinding(), QString());
    EXPECT_NO_THROW(db.setTemporaryStoreInMemory(true));
}

// Root folders must be listed in the order compareNames gives, on both engines and also after a
// rename, so the order the engine returns has to agree with the program's comparator.
TEST_P(StoreRoundTripTest, FoldersAreListedInTheCatalogueNameOrderAlsoAfterARename)
{
    // Letter case, accents, the sharp s, Greek, CJK, a character beyond the BMP and a byte
    // that is not UTF-8, each next to a name it is easily confused with.
    const QStringList names = {"banana",
                               "Äpfel",
                               "apple",
                               "Banana2",
                               "é",
                               "e",
                               "E",
                               "straße",
                               "strasse",
                               "Strasse",
                               "ωmega",
                               "Ωmega",
                               "日本",
                               "😀 smile",
                               "café",
                               "Cafe",
                               fileNameText(QByteArray("caf\xE9")),
                               fileNameText(QByteArray("Caf\xC9"))};
    auto category = newCategory(0, "Photos");
    auto volumn = newVolume(category->ID, "Disc");
    std::vector<TFolder*> folders;
    for (const QString& name : names)
        folders.push_back(&newFolder(*volumn, nullptr, name));
    // Renaming the first folder to a name that sorts last checks that the order follows the new
    // name, not the one it was inserted with.
    TFolder& renamed = *folders.front();
    renamed.Name = "zz last";
    renamed.Store();

    QStringList expected = names;
    expected.front() = "zz last";
    // The expected list is the inserted names with the renamed entry replaced, sorted by the
    // program's own comparator.
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return compareNames(a, b) < 0; });
    QStringList listed;
    // Parent 0 lists the volume's root folders.
    for (const FolderEntry& folder : CatalogueStore(db).subfoldersByName(volumn->ID, 0))
        listed << folder.name;
    EXPECT_EQ(listed, expected);

    // A server keeps each name's order key beside it, also of categories, volumes and files,
    // from the insert on and through a rename.
    if (onServer()) {
        auto named = newCategory(category->ID, "Äpfel");
        auto disc = newVolume(category->ID, "straße");
        TBaseFile& file = newFile(*disc, nullptr, "Ωmega.txt", 1);
        // Reads one row's stored NameKey bytes. The table and key column names are pasted into the
        // SQL, and the ID is bound.
        const auto storedKey = [&](const char* table, const char* keyColumn, qint64 key) {
            return QueryValue(db,
                              QString("SELECT NameKey FROM %1 WHERE %2 = ?")
                                  .arg(QLatin1String(table), QLatin1String(keyColumn)),
                              {key})
                .toByteArray();
        };
        // Each stored key must equal the key the program computes for the same name.
        EXPECT_EQ(storedKey("Categories", "CategoryID", named->ID), nameOrderKey(u"Äpfel"));
        EXPECT_EQ(storedKey("Volumns", "VolumnID", disc->ID), nameOrderKey(u"straße"));
        EXPECT_EQ(storedKey("Files", "FileID", file.ID), nameOrderKey(u"Ωmega.txt"));
        named->Name = "Birnen";
        named->Save();
        disc->Name = "Disc 2";
        disc->Store();
        EXPECT_EQ(storedKey("Categories", "CategoryID", named->ID), nameOrderKey(u"Birnen"));
        EXPECT_EQ(storedKey("Volumns", "VolumnID", disc->ID), nameOrderKey(u"Disc 2"));
        // The folder renamed earlier also had its key rewritten by Store.
        EXPECT_EQ(storedKey("Folders", "FolderID", renamed.ID), nameOrderKey(u"zz last"));
    }
}

// For each case, the rows the search returns must be exactly the files that NamePattern accepts
// for all four fields. The engine's SQL only narrows the rows down, and the row count of the built
// query must agree.
TEST_P(StoreRoundTripTest, SearchPatternsFindTheFilesTheProgramsMatchingFindsOnBothEngines)
{
    // Letter case, accents, the sharp s, Greek, CJK, a character beyond the BMP, names that
    // are not UTF-8 and names that hold the search's own wildcard characters.
    const QStringList names = {"banana.txt",
                               "Äpfel.jpg",
                               "apple.JPG",
                               "Banana2.txt",
                               "é",
                               "e",
                               "E",
                               "straße.mp3",
                               "strasse.mp3",
                               "STRASSE.MP3",
                               "ωmega",
                               "Ωmega",
                               "日本.txt",
                               "😀 smile.png",
                               "café.txt",
                               "Cafe.TXT",
                               fileNameText(QByteArray("caf\xE9.txt")),
                               fileNameText(QByteArray("Caf\xC9.TXT")),
                               "100%.txt",
                               "a?b"};
    auto category = newCategory(0, "Photos");
    auto volumn = newVolume(category->ID, "Disc");
    TFolder& folder = newFolder(*volumn, nullptr, "All");
    // File i has size 10 + i. Odd i get the description. Each i divisible by 3 gets the first
    // camera make and model, the rest get the second. The artist is the next file's name, wrapping
    // round, so the last file's artist is the first name. For i = 0 that means no description, the
    // first make and model, and "Äpfel.jpg" as artist.
    for (int i = 0; i < names.size(); ++i) {
        TBaseFile& file = newFile(*volumn, &folder, names[i], 10 + i);
        file.SetDescription(i % 2 ? "Holiday in Zürich" : "");
        file.Save();
        MediaFacts facts;
        facts.cameraMake = i % 3 == 0 ? "Canon" : "NIKON CORPORATION";
        facts.cameraModel = i % 3 == 0 ? "Canon EOS 40D" : "ÉOS-like";
        facts.artist = names[(i + 1) % names.size()];
        FactsStore(db).insert(file.ID, facts);
    }

    // An empty field puts no condition on that part. Aggregate initialisation fills the leading
    // fields, so {"", "", "canon*"} sets only the camera.
    struct Case {
        const char* name = "";
        const char* description = "";
        const char* camera = "";
        const char* artist = "";
    };
    const Case cases[] = {
        {"*"},
        {"*.txt"},
        {"B*"},
        {"b*"},
        {"äpfel*"},
        {"ÄPFEL.JPG"},
        {"e"},
        {"É"},
        {"STRAßE*"},
        {"strasse*"},
        {"Ω*"},
        {"ωMEGA"},
        {"日*"},
        {"*😀*"},
        {"caf*"},
        {"CAFÉ*"},
        {"?"},
        {"a?b"},
        {"100%*"},
        {"*%*"},
        {"x*"},
        {"", "*zürich"},
        {"", "*ZÜRICH*"},
        {"", "*"},
        {"*a*", "*holiday*"},
        {"", "", "canon*"},
        {"", "", "*éos*"},
        {"", "", "NIKON*"},
        {"", "", "", "b*"},
        {"*.mp3", "", "", "s*"},
    };
    for (const Case& wanted : cases) {
        // Labels any failure with the case's four patterns.
        SCOPED_TRACE(std::string(wanted.name) + " / " + wanted.description + " / " + wanted.camera +
                     " / " + wanted.artist);
        TSearch search(db);
        search.SetFileName(QString::fromUtf8(wanted.name));
        search.SetDescription(QString::fromUtf8(wanted.description));
        search.SetCamera(QString::fromUtf8(wanted.camera));
        search.SetArtist(QString::fromUtf8(wanted.artist));
        QStringList found;
        FileRows rows = search.Execute();
        while (rows.next())
            found << rows.name();
        found.sort();

        // The program's own matching decides: the engine only narrows the rows down.
        const auto matches = [](const char* pattern, const QString& value) {
            return !*pattern ||
                   NamePattern(searchPattern(QString::fromUtf8(pattern))).matches(value);
        };
        QStringList expected;
        for (int i = 0; i < names.size(); ++i) {
            const QString description = i % 2 ? "Holiday in Zürich" : "";
            const bool canon = i % 3 == 0;
            if (matches(wanted.name, names[i]) && matches(wanted.description, description) &&
                (matches(wanted.camera, canon ? "Canon" : "NIKON CORPORATION") ||
                 matches(wanted.camera, canon ? "Canon EOS 40D" : "ÉOS-like")) &&
                matches(wanted.artist, names[(i + 1) % names.size()]))
                expected << names[i];
        }
        expected.sort();
        EXPECT_EQ(found, expected);
        EXPECT_EQ(countSearchRows(db, search.buildQuery()), expected.size());
    }
}

// A set cancel check stops a running statement with SqlError. After it is cleared, a shorter form
// of the same statement runs to completion.
TEST_P(StoreRoundTripTest, ALongStatementStopsWhenTheCancelCheckSaysSoAndRunsWholeOnceCleared)
{
    // Counts far beyond what either engine does before the check is asked.
    const QString longQuery = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < 30000000) SELECT count(*) FROM n";
    // A server asks the check on a thread of its own.
    std::atomic<int> asked{0};
    // asked counts the calls and turns true from the third one on, so at least three calls happen
    // before the statement stops.
    db.setCancelCheck([&asked] { return ++asked >= 3; }, 1000);
    EXPECT_THROW(QueryValue(db, longQuery), SqlError);
    EXPECT_GE(asked.load(), 3);

    // The check holds for the statements that follow, also for commands, and the connection
    // goes on after a stopped statement.
    std::atomic<bool> cancel{false};
    // A new check replaces the old one. While it answers false, short statements run normally.
    db.setCancelCheck([&cancel] { return cancel.load(); }, 1000);
    EXPECT_EQ(QueryValue(db, "SELECT count(*) FROM Volumns").toInt(), 0);
    cancel = true;
    EXPECT_THROW(QueryValue(db, longQuery), SqlError);
    // A CREATE TABLE AS stopped partway leaves no table behind.
    EXPECT_THROW(db.exec("CREATE TABLE Counted AS " + longQuery), SqlError);
    EXPECT_FALSE(db.hasTable("Counted"));

    db.clearCancelCheck();
    // The shorter recursion counts from 1 to 100000, so the result is exactly 100000.
    const QString shorter = QString(longQuery).replace("30000000", "100000");
    EXPECT_EQ(QueryValue(db, shorter).toLongLong(), 100000);
}

// Runs every parameterised case once per engine. Server cases skip in SetUp when no server runs.
INSTANTIATE_TEST_SUITE_P(BothEngines, StoreRoundTripTest,
                         testing::Values(Engine::Sqlite, Engine::PostgreSql), engineName);

// Opening a database name the running server does not have must fail. The message must include
// both the server's own text and the location that was tried, and the connection must stay closed.
TEST(ServerConnectionTest, AFailedConnectionGivesTheServersMessageAndTheLocation)
{
    const QString url = testServerUrl();
    SKIP_WITHOUT_TEST_SERVER(url);
    QString missing = url;
    // Only the database name in the URL is swapped; the rest of the URL stays the same.
    missing.replace("/pixlore_test?", "/no_such_catalogue?");
    DBConnection db;
    try {
        db.open(missing);
        ADD_FAILURE() << "opened";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.message().contains(missing)) << e.what();
        EXPECT_TRUE(e.message().contains("does not exist")) << e.what();
    }
    EXPECT_FALSE(db.isOpen());
}
