/*
 * Checks how file records are chosen by name, stored, read back and made to fail, against the
 * catalogue database, message sink and log that the CatalogueTest fixture provides. scanned()
 * builds records with the fields a scan fills in. Tests save them and compare the Files row column
 * by column through row() or rowTexts(). Two TFile subclasses count their ReadInfo calls, and one
 * also throws, so tests can see whether a read is repeated and where its error is reported.
 * failInsertsInto() adds an aborting trigger to drive the failure paths of Save.
 */
#include "ModelFixture.h"

#include "app/Manage_Utilities.h"
#include "cataloguing/FileRowWriter.h"
#include "cataloguing/Manage_Files.h"
#include "cataloguing/MediaError.h"

using namespace testing_support;

namespace
{

// One row of the extension table: the name as UTF-8 bytes and the kind that every classifier must
// agree on.
struct KindCase {
    const char* name;
    FileKind kind;
};

// A record whose reading fails after the basic texts, as a damaged image's would.
class UnreadableFile : public TFile
{
public:
    using TFile::TFile;
    // Runs the base read first so the basic texts exist, then throws, so Save has partial results
    // to store; reads counts the calls.
    void ReadInfo() override
    {
        ++reads;
        TBaseFile::ReadInfo();
        throw MediaError(QStringLiteral("Cannot read broken.txt: not a picture"));
    }
    int reads = 0;
};

class CountingFile : public TFile
{
public:
    using TFile::TFile;
    // Counts calls without changing the read, so a test can show that a read done ahead is not
    // done again by Save.
    void ReadInfo() override
    {
        ++reads;
        TBaseFile::ReadInfo();
    }
    int reads = 0;
};

class FileRecordTest : public CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        // Every record in these tests points at this volume; files default to folder 0, the volume
        // root.
        volumn = insertVolume(insertCategory(0, "Photos"), "Disc 1");
    }

    // A record as the scan fills it.
    template <typename Record = TFile>
    std::unique_ptr<Record> scanned(const QString& name, qint64 size, int folder = 0)
    {
        // Record picks the class, so tests can build UnreadableFile, CountingFile or TEXIFFile
        // with the same scanned fields.
        auto file = std::make_unique<Record>(db);
        file->Name = name;
        file->Size = size;
        file->DateModified = QDateTime(QDate(2005, 3, 1), QTime(10, 20, 30));
        file->VolumnID = volumn;
        file->FolderID = folder;
        file->FullPath = "/media/disc/" + name;
        return file;
    }

    QVariantList row(int fileID)
    {
        // Columns come back in a fixed order that tests index into: 0 VolumnID, 1 FolderID, 2
        // Size, 3 FileName, 4 DateModified, 5 Description, 6 FileType, 7 FileInfo, 8 ExtraInfo.
        return QueryValue(db,
                          "SELECT VolumnID, FolderID, [Size], FileName, DateModified, "
                          "Description, FileType, FileInfo, ExtraInfo FROM Files WHERE FileID = ?",
                          {fileID})
            .toList();
    }

    // The row's columns as texts, NULL as "(null)", for messages a reader can compare.
    QStringList rowTexts(int fileID)
    {
        QStringList texts;
        for (const QVariant& column : row(fileID))
            texts << (column.isNull() ? QStringLiteral("(null)") : column.toString());
        return texts;
    }

    void failInsertsInto(const QString& table)
    {
        // The trigger aborts every insert into the table with the text 'refused by the test',
        // which later tests look for in the log; the table name goes into the SQL as written.
        db.exec(QStringLiteral("CREATE TRIGGER Refuse%1 BEFORE INSERT ON %1 BEGIN "
                               "SELECT RAISE(ABORT, 'refused by the test'); END")
                    .arg(table));
    }

    int volumn = 0;
};

} // namespace

TEST(FileKindTest, TheExtensionAloneChoosesTheRecordClass)
{
    // Comparison ignores case and looks only at the last suffix of the last path part, so
    // "archive.jpg.zip" and "photos.jpg/README" are Plain while ".jpg" is an image; a trailing
    // space or dot leaves no known extension.
    const KindCase cases[] = {
        {"PHOTO.JPG", FileKind::Image},
        {"a.Jpeg", FileKind::Image},
        {"x.NEF", FileKind::Image},
        {"scan.tif", FileKind::Image},
        {"scan.TIFF", FileKind::Image},
        {"old.jpe", FileKind::Image},
        {"anim.gif", FileKind::Image},
        {"Ärger.JPG", FileKind::Image},
        {"/media/disc/IMG_1.jpg", FileKind::Image},
        {".jpg", FileKind::Image},
        {"song.MP3", FileKind::MP3},
        {"clip.WMA", FileKind::WMA},
        {"archive.jpg.zip", FileKind::Plain},
        {"README", FileKind::Plain},
        {"movie.avi", FileKind::Video},
        {"clip.MOV", FileKind::Video},
        {"stream.m2ts", FileKind::Video},
        {"song.flac", FileKind::Music},
        {"voice.Opus", FileKind::Music},
        {"take.wv", FileKind::Music},
        {"movie.avi.txt", FileKind::Plain},
        {"photos.jpg/README", FileKind::Plain},
        {"photo.jpg ", FileKind::Plain},
        {"photo.", FileKind::Plain},
        {"", FileKind::Plain},
    };
    // Never opened: choosing and binding the record class must not need the database.
    DBConnection unopened;
    for (const KindCase& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fileKindOf(name), c.kind);
        EXPECT_EQ(IsImageFile(name), c.kind == FileKind::Image);
        EXPECT_EQ(IsMP3File(name), c.kind == FileKind::MP3);
        EXPECT_EQ(IsWMAFile(name), c.kind == FileKind::WMA);
        EXPECT_EQ(IsMusicFile(name), c.kind == FileKind::Music);
        EXPECT_EQ(IsVideoFile(name), c.kind == FileKind::Video);

        // CreateFileObject must return the subclass for the kind, still new and bound to the
        // connection it was given.
        const std::unique_ptr<TBaseFile> record = CreateFileObject(name, unopened);
        const TBaseFile* object = record.get();
        switch (c.kind) {
        case FileKind::Image:
            EXPECT_NE(dynamic_cast<const TEXIFFile*>(object), nullptr);
            break;
        case FileKind::MP3:
            EXPECT_NE(dynamic_cast<const TMP3File*>(object), nullptr);
            break;
        case FileKind::WMA:
            EXPECT_NE(dynamic_cast<const TWMAFile*>(object), nullptr);
            break;
        case FileKind::Music:
            EXPECT_NE(dynamic_cast<const TMusicFile*>(object), nullptr);
            break;
        case FileKind::Video:
            EXPECT_NE(dynamic_cast<const TVideoFile*>(object), nullptr);
            break;
        case FileKind::Plain:
            EXPECT_NE(dynamic_cast<const TFile*>(object), nullptr);
            break;
        }
        EXPECT_TRUE(record->IsNew());
        EXPECT_EQ(&record->connection(), &unopened);
    }
}

TEST_F(FileRecordTest, ANewRecordIsReadAndInsertedWithEveryColumn)
{
    // The apostrophe in the name must survive both the insert and the key lookup unchanged.
    auto file = scanned("a'b.txt", 5000);
    file->Save();

    ASSERT_GT(file->ID, 0);
    // The key read back must be the newest row for this volume, folder and name.
    EXPECT_EQ(QueryValue(db,
                         "SELECT MAX(FileID) FROM Files WHERE VolumnID=? AND FolderID=? AND "
                         "FileName=?",
                         {volumn, 0, "a'b.txt"})
                  .toInt(),
              file->ID);
    const QString type = ShellTypeName("/media/disc/a'b.txt");
    // For 5000 bytes FileInfo expects 5.88 KB, which equals 5000/1024 + 1 rounded to two places;
    // comparing through toString makes a NULL column match an empty text.
    const QVariantList expected{volumn,
                                0,
                                5000,
                                "a'b.txt",
                                "2005-03-01 10:20:30",
                                "",
                                type,
                                "Type: " + type + " Date Modified: 2005-03-01 10:20:30 Size: " +
                                    localNumber("5.88") + " KB",
                                ""};
    const QVariantList stored = row(file->ID);
    ASSERT_EQ(stored.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(stored[i].toString(), expected[i].toString()) << "column " << i;
    // A successful save leaves the message sink empty.
    EXPECT_TRUE(home.sink.messages.empty());
}

TEST_F(FileRecordTest, DuplicateNamesAreStoredTwiceAndEachKeyIsReadBack)
{
    const int folder = insertFolder(volumn, 0, "Holiday");
    // Same folder and name but different sizes, so the size column tells the two rows apart.
    auto first = scanned("IMG_0001.JPG", 10, folder);
    auto second = scanned("IMG_0001.JPG", 20, folder);
    first->Save();
    second->Save();

    // The later save gets the larger key, and the MAX lookup returns the second row, not the
    // first.
    EXPECT_GT(second->ID, first->ID);
    EXPECT_EQ(QueryValue(db,
                         "SELECT MAX(FileID) FROM Files WHERE VolumnID=? AND FolderID=? AND "
                         "FileName=?",
                         {volumn, folder, "IMG_0001.JPG"})
                  .toInt(),
              second->ID);
    EXPECT_EQ(row(first->ID).at(2).toInt(), 10);
    EXPECT_EQ(row(second->ID).at(2).toInt(), 20);
}

TEST_F(FileRecordTest, NamesWithApostrophesAndNonAsciiLettersComeBackUnchanged)
{
    // Quotes, a semicolon with an SQL comment marker, a dash and non-ASCII letters, each of which
    // must round-trip through save and Load.
    const QStringList names = {"O'Brien's \"best\".mp3", "Fotos – Ärger 東京.jpg", "a'';--.txt"};
    for (const QString& name : names) {
        auto file = scanned(name, 1234);
        file->Description = "Große Reise; it's done";
        file->Save();

        // Load fills the record from its key alone, including VolumnName and SerialNumber from the
        // fixture's volume row.
        TFile loaded(db);
        loaded.SetID(file->ID);
        loaded.Load();
        EXPECT_EQ(loaded.Name, name);
        EXPECT_EQ(loaded.Description, "Große Reise; it's done");
        EXPECT_EQ(loaded.Size, 1234);
        EXPECT_EQ(loaded.VolumnName, "Disc 1");
        EXPECT_EQ(loaded.SerialNumber, "1234-ABCD");
        EXPECT_EQ(loaded.DateModified, QDateTime(QDate(2005, 3, 1), QTime(10, 20, 30)));
        EXPECT_EQ(loaded.FileInfo, file->FileInfo);
    }
    EXPECT_EQ(rowCount("Files"), names.size());
}

TEST_F(FileRecordTest, RowsStoredTogetherAreTheRowsEachRecordStoresAlone)
{
    // The scan's writer stores plain files many rows to a statement, from texts encoded
    // into one block per row; the rows must be what a record's own save writes.
    const QString loneSurrogate = QStringLiteral("half ") + QChar(0xD83C) + QStringLiteral(".txt");
    // The cases include a high surrogate with no low half, an undated record whose date is a null
    // QDateTime, and an empty name.
    const struct {
        QString name;
        QString description;
        bool dated;
    } cases[] = {
        {"plain.txt", "", true},
        {"Fotos – Ärger 東京.txt", "Große Reise; it's done", true},
        {QStringLiteral("song \U0001F3B5.mp3"), "🎵 and more", true},
        {loneSurrogate, loneSurrogate, true},
        {"undated.txt", "", false},
        {"", "", true},
    };
    // Pairs sit side by side: index i is the record saved alone and i + 1 is its twin handed to
    // the writer.
    std::vector<std::unique_ptr<TFile>> together;
    std::vector<FileRowWriter::Row> rows;
    for (const auto& c : cases) {
        auto single = scanned(c.name, 77);
        auto batched = scanned(c.name, 77);
        for (TFile* file : {single.get(), batched.get()}) {
            file->Description = c.description;
            if (!c.dated)
                file->DateModified = QDateTime();
        }
        single->Save();
        ASSERT_GT(single->ID, 0);
        rows.push_back({batched.get(), std::nullopt});
        together.push_back(std::move(single));
        together.push_back(std::move(batched));
    }
    // One insert call stores every twin, and each twin must receive its own key.
    FileRowWriter(db).insert(rows);
    for (size_t i = 0; i < together.size(); i += 2) {
        ASSERT_GT(together[i + 1]->ID, 0);
        // rowTexts shows NULL and empty text differently, so a column that one path writes as NULL
        // and the other as empty fails here.
        EXPECT_EQ(rowTexts(together[i + 1]->ID), rowTexts(together[i]->ID)) << i / 2;
    }
}

TEST_F(FileRecordTest, SavingAStoredRecordWritesOnlyItsDescription)
{
    auto file = scanned("notes.txt", 100);
    file->Save();
    const QVariantList before = row(file->ID);

    file->Name = "renamed.txt";
    file->Size = 999;
    file->FileInfo = "changed";
    // Name, Size and FileInfo change only in memory; the second save must write the description
    // alone and add no row.
    file->SetDescription("my notes");
    file->Save();

    QVariantList after = row(file->ID);
    EXPECT_EQ(after[5].toString(), "my notes");
    // The old description is put back so the remaining columns compare in one step.
    after[5] = before[5];
    EXPECT_EQ(after, before);
    EXPECT_EQ(rowCount("Files"), 1);
}

TEST_F(FileRecordTest, AFailedInsertIsReportedOnceAndThrownAndTheKeyStaysZero)
{
    // The default Save reports the failure once to the sink under "command", logs it once, throws
    // SqlError and leaves ID at 0.
    failInsertsInto("Files");
    auto file = scanned("a.txt", 1);
    EXPECT_THROW(file->Save(), SqlError);
    EXPECT_EQ(file->ID, 0);
    EXPECT_EQ(home.sink.count("command"), 1);
    EXPECT_EQ(logEntries(), 1);

    // The scan's writer gets the error unreported and ends the scan with one message.
    auto quiet = scanned("b.txt", 1);
    // With WriteErrors::Throw the error is only thrown, so the sink and log counts stay where the
    // first failure left them.
    EXPECT_THROW(quiet->Save(WriteErrors::Throw), SqlError);
    EXPECT_EQ(quiet->ID, 0);
    EXPECT_EQ(home.sink.messages.size(), 1u);
    EXPECT_EQ(logEntries(), 1);
}

TEST_F(FileRecordTest, AReadingErrorIsLoggedAndTheRowIsStoredWithWhatWasRead)
{
    // Save catches the MediaError, logs it once and still inserts the row with the texts the base
    // read produced.
    auto file = scanned<UnreadableFile>("broken.txt", 2048);
    file->Save();

    ASSERT_GT(file->ID, 0);
    const QVariantList stored = row(file->ID);
    // 2048 bytes shows as 3.00 KB, the same sum as above: 2048/1024 + 1.
    EXPECT_EQ(stored[6].toString(), ShellTypeName("broken.txt"));
    EXPECT_TRUE(stored[7].toString().endsWith("Size: 3.00 KB"))
        << stored[7].toString().toStdString();
    EXPECT_TRUE(logText().contains("Cannot read broken.txt: not a picture"));
    EXPECT_EQ(logEntries(), 1);
    EXPECT_TRUE(home.sink.messages.empty());
}

TEST_F(FileRecordTest, ReadingAheadOnAWorkerIsNotRepeatedAndItsErrorIsLoggedAtTheSave)
{
    auto counted = scanned<CountingFile>("a.txt", 1);
    // readInfoGuarded reads ahead and returns true on success; Save uses that result, so ReadInfo
    // runs once in all.
    ASSERT_TRUE(counted->readInfoGuarded());
    counted->Save();
    EXPECT_EQ(counted->reads, 1);

    auto broken = scanned<UnreadableFile>("b.txt", 1);
    // On failure readInfoGuarded returns false and keeps the message in readError without logging;
    // the log entry comes only at Save, which does not read again and still stores the row.
    EXPECT_FALSE(broken->readInfoGuarded());
    EXPECT_EQ(broken->readError(), "Cannot read broken.txt: not a picture");
    EXPECT_EQ(logEntries(), 0);
    broken->Save();
    EXPECT_EQ(broken->reads, 1);
    EXPECT_EQ(logEntries(), 1);
    EXPECT_GT(broken->ID, 0);
}

TEST_F(FileRecordTest, AnImageStoresItsThumbnailAfterItsRowAndCanReleaseItAfterwards)
{
    const QByteArray jpeg = QByteArray::fromHex("ffd8ffe000104a464946ffd9");
    auto image = scanned<TEXIFFile>("IMG_1.JPG", 4096);
    image->readInfoGuarded();
    image->Thumbnail = jpeg;
    image->ExtraInfo = "Camera: test";
    // The thumbnail row is keyed by the ID this save assigns and is compared byte for byte below.
    image->Save();

    EXPECT_EQ(QueryValue(db, "SELECT Thumbnail FROM Thumbnails WHERE FileID = ?", {image->ID})
                  .toByteArray(),
              jpeg);
    // releaseReaderData empties Thumbnail, FileInfo and ExtraInfo but keeps the key, size and
    // name.
    image->releaseReaderData();
    EXPECT_TRUE(image->Thumbnail.isEmpty());
    EXPECT_TRUE(image->FileInfo.isEmpty());
    EXPECT_TRUE(image->ExtraInfo.isEmpty());
    EXPECT_GT(image->ID, 0);
    EXPECT_EQ(image->Size, 4096);
    EXPECT_EQ(image->Name, "IMG_1.JPG");

    // A later save writes the description only; the thumbnail row is written once.
    image->SetDescription("beach");
    image->Save();
    EXPECT_EQ(rowCount("Thumbnails"), 1);

    // An image saved with an empty Thumbnail adds no thumbnail row.
    auto without = scanned<TEXIFFile>("IMG_2.JPG", 10);
    without->Save();
    EXPECT_EQ(rowCount("Thumbnails"), 1);
}

TEST_F(FileRecordTest, AThumbnailThatCannotBeStoredCostsOnlyThePicture)
{
    failInsertsInto("Thumbnails");
    auto image = scanned<TEXIFFile>("IMG_1.JPG", 4096);
    image->Thumbnail = QByteArray::fromHex("ffd8ffd9");
    // Even in throwing mode a refused thumbnail insert is not thrown: the file row stays, the
    // error goes only to the log and the sink stays empty.
    EXPECT_NO_THROW(image->Save(WriteErrors::Throw));

    EXPECT_GT(image->ID, 0);
    EXPECT_EQ(rowCount("Files"), 1);
    EXPECT_EQ(rowCount("Thumbnails"), 0);
    EXPECT_TRUE(logText().contains("refused by the test"));
    EXPECT_TRUE(home.sink.messages.empty());
}

TEST_F(FileRecordTest, LoadOfAMissingKeyLeavesEveryFieldAsItWas)
{
    TFile file(db);
    // No row has this key, so Load must leave every field alone; VolumnName stays empty because
    // nothing was read.
    file.SetID(4711);
    file.Name = "kept.txt";
    file.Size = 7;
    file.Description = "kept";
    file.Load();
    EXPECT_EQ(file.Name, "kept.txt");
    EXPECT_EQ(file.Size, 7);
    EXPECT_EQ(file.Description, "kept");
    EXPECT_TRUE(file.VolumnName.isEmpty());

    // A file row whose volume row is gone does not load either.
    const int orphan = insertFile(volumn, 0, "orphan.txt", 5);
    // With foreign keys off the volume rows can go while the file row stays, so Load finds no
    // volume for it.
    db.exec("PRAGMA foreign_keys=OFF");
    db.exec("DELETE FROM Volumns");
    file.SetID(orphan);
    file.Load();
    EXPECT_EQ(file.Name, "kept.txt");
    EXPECT_TRUE(home.sink.messages.empty());
}

TEST_F(FileRecordTest, GetFileTextsGivesTheThreeTextsOrEmptyInfoForAMissingKey)
{
    const int id = insertFile(volumn, 0, "a.txt", 5);
    db.exec("UPDATE Files SET FileInfo = 'short', ExtraInfo = NULL, Description = 'mine' "
            "WHERE FileID = ?",
            {id});
    // Sentinel values show which outputs GetFileTexts overwrites.
    QString info = "x", extra = "y", description = "passed in";
    GetFileTexts(db, id, info, extra, description);
    EXPECT_EQ(info, "short");
    EXPECT_EQ(extra, "");
    EXPECT_EQ(description, "mine");

    info = "x";
    extra = "y";
    description = "passed in";
    // For a missing key, info and extra are cleared while description keeps what was passed in.
    GetFileTexts(db, id + 100, info, extra, description);
    EXPECT_EQ(info, "");
    EXPECT_EQ(extra, "");
    EXPECT_EQ(description, "passed in");
}

TEST(StoredFileTimeTest, OddSecondsRoundDownToTheEvenSecondBefore)
{
    struct Case {
        qint64 seconds;
        qint64 stored;
    };
    // Each case maps to the even second at or below it, for example 1999 to 1998 and -3 to -4.
    const Case cases[] = {
        {0, 0},
        {1, 0},
        {2, 2},
        {1999, 1998},
        {1104537599, 1104537598}, // 23:59:59 UTC stays on its day
        {-1, -2},                 // before 1970: down, not toward zero
        {-2, -2},
        {-3, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(storedFileSeconds(c.seconds), c.stored);
        // storedFileTime gives a local-time QDateTime for the same rounded instant.
        const QDateTime local = storedFileTime(c.seconds);
        EXPECT_EQ(local.timeSpec(), Qt::LocalTime);
        EXPECT_EQ(local.toSecsSinceEpoch(), c.stored);
    }
}
