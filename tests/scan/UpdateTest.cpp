/*
 * Tests the volume update through the UpdateTest fixture. Each test writes a tree whose files all
 * share one old modification time, catalogues it with addVolume, and changes the tree or the
 * catalogue. It then runs update, or a TVolumeUpdater configured by hand, and checks the summary
 * counts, the stored rows and the log. A successful update must leave the stored paths equal to
 * those on disk, keep the keys and descriptions of rows it does not change, and read again only
 * files whose size or time changed. A failed or cancelled update must leave volumnRows exactly as
 * it was. PlaceOf sets the medium the updater sees at a path, so stored and current mounts can be
 * compared.
 */
#include "ExifBuilder.h"
#include "UpdateFixture.h"

#include "model/CatalogueStore.h"
#include "model/FactsStore.h"
#include "model/VolumeMedium.h"

#include <atomic>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

TEST_F(UpdateTest, EachKindOfChangeIsBroughtInLine)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* summary;
    };
    // There are twelve rows to start: nine files and the folders swap, sub and sub/deep. A rename
    // counts as one removal and one addition. Removing sub takes four rows with it: sub, deep,
    // d.txt and pic.jpg.
    const Case cases[] = {
        {"nothing", [] {}, "0 added, 0 changed, 0 removed, 12 unchanged"},
        {"a file and a folder tree added",
         [&] {
             // Worked: new.txt, fresh, fresh/inner and n.txt are four added rows, and all twelve
             // old rows are unchanged.
             file("new.txt");
             file("fresh/inner/n.txt");
         },
         "4 added, 0 changed, 0 removed, 12 unchanged"},
        {"changed by size", [&] { file("grow.txt", "abcdef"); },
         "0 added, 1 changed, 0 removed, 11 unchanged"},
        {"changed by date only", [&] { setTime("touched.txt", oldTime().addSecs(3600)); },
         "0 added, 1 changed, 0 removed, 11 unchanged"},
        {"removed", [&] { remove("gone.txt"); }, "0 added, 0 changed, 1 removed, 11 unchanged"},
        {"renamed", [&] { QFile::rename(root + "/old-name.txt", root + "/new-name.txt"); },
         "1 added, 0 changed, 1 removed, 11 unchanged"},
        {"a folder replaced by a file of the same name",
         [&] {
             // Worked: swap and swap/inner.txt go (2 removed) and the file swap comes (1 added),
             // which leaves 10 of the 12 unchanged.
             remove("swap");
             file("swap", "now a file");
         },
         "1 added, 0 changed, 2 removed, 10 unchanged"},
        {"a file replaced by a folder of the same name",
         [&] {
             // Worked: the file becomes-dir goes (1 removed) and the folder with x.txt comes (2
             // added), which leaves 11 unchanged.
             remove("becomes-dir");
             file("becomes-dir/x.txt");
         },
         "2 added, 0 changed, 1 removed, 11 unchanged"},
        {"a folder removed with an image inside", [&] { remove("sub"); },
         "0 added, 0 changed, 4 removed, 8 unchanged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty root and a new volume, so no case sees another's changes.
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        // 9 files (one an image) in the root and in 3 folders.
        file("keep.txt", "keep");
        file("grow.txt", "abc");
        file("touched.txt", "same");
        file("gone.txt", "gone");
        file("old-name.txt", "renamed");
        file("swap/inner.txt", "inner");
        file("becomes-dir", "a file for now");
        file("sub/deep/d.txt", "deep");
        file("sub/deep/pic.jpg", jpeg(Qt::red));
        const int v = addVolume();
        c.change();

        const UpdateVolumeResult r = update(v);
        EXPECT_FALSE(r.cancelled);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(updateSummaryText(r.counts), QString(c.summary));
        EXPECT_EQ(storedPaths(db, v), findPaths(root));
        // Thumbnails go with their files; nothing is left without its parent.
        EXPECT_EQ(count("SELECT COUNT(*) FROM Thumbnails t JOIN Files f ON f.FileID = t.FileID "
                        "WHERE f.VolumnID = ?",
                        {v}),
                  QFile::exists(root + "/sub/deep/pic.jpg") ? 1 : 0);
        EXPECT_EQ(
            count("SELECT COUNT(*) FROM Thumbnails WHERE FileID NOT IN (SELECT FileID FROM Files)"),
            0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Files WHERE FolderID <> 0 AND FolderID NOT IN "
                        "(SELECT FolderID FROM Folders)"),
                  0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM Folders WHERE ParentFolderID <> 0 AND ParentFolderID "
                        "NOT IN (SELECT FolderID FROM Folders)"),
                  0);
        // A second update finds everything in line.
        const UpdateVolumeResult again = update(v);
        EXPECT_EQ(again.counts.added + again.counts.changed + again.counts.removed, 0);
    }
}

TEST_F(UpdateTest, KeysDescriptionsAndThumbnailsSurviveAndUnchangedFilesAreNotOpened)
{
    file("keep.txt", "keep");
    file("grow.txt", "abc");
    file("pic.jpg", jpeg(Qt::red));
    file("photos/shot.jpg", jpeg(Qt::blue));
    const int v = addVolume();
    // Every file's description is 'about ' followed by its name, and the one folder's is
    // 'holiday'; the loop below expects both back.
    db.exec("UPDATE Files SET Description = 'about ' || FileName");
    db.exec("UPDATE Folders SET Description = 'holiday'");
    const QStringList names{"keep.txt", "grow.txt", "pic.jpg", "photos/shot.jpg"};
    // The keys are recorded before the update, to show that changed and unchanged files keep them.
    QHash<QString, qint64> keys;
    for (const QString& name : names)
        keys.insert(name, keyOf(v, name));
    auto thumbnail = [&](const QString& name) {
        return value("SELECT Thumbnail FROM Thumbnails WHERE FileID = ?", {keyOf(v, name)})
            .toByteArray();
    };
    auto info = [&](const QString& name) {
        return value("SELECT FileInfo FROM Files WHERE FileID = ?", {keyOf(v, name)}).toString();
    };
    const QByteArray picThumbnail = thumbnail("pic.jpg");
    const QByteArray shotThumbnail = thumbnail("photos/shot.jpg");
    const QString picInfo = info("pic.jpg");
    const QString shotInfo = info("photos/shot.jpg");
    const QString growInfo = info("grow.txt");
    ASSERT_FALSE(picThumbnail.isEmpty());

    // Grows from 3 to 5000 bytes under the same old time, so it changes by size alone.
    file("grow.txt", QByteArray(5000, 'g'));
    // A new picture dated a day later changes, so it is read again and gets a new thumbnail.
    file("photos/shot.jpg", jpeg(Qt::green, 120, 90), oldTime().addDays(1));
    // Same size and time, other bytes: a file that is opened would now fail to read.
    file("pic.jpg", QByteArray(QFileInfo(root + "/pic.jpg").size(), '\0'));

    TVolumn volumn(db);
    volumn.SetID(v);
    UpdateVolumeJob job(db, v);
    ASSERT_TRUE(job.start());
    const UpdateVolumeResult r = job.finish(&volumn);
    // Worked: there are five rows, four files and photos. grow.txt and shot.jpg changed; keep.txt,
    // pic.jpg and photos are unchanged.
    EXPECT_EQ(updateSummaryText(r.counts), "0 added, 2 changed, 0 removed, 3 unchanged");

    for (const QString& name : names) {
        EXPECT_EQ(keyOf(v, name), keys.value(name)) << name.toStdString();
        EXPECT_EQ(
            value("SELECT Description FROM Files WHERE FileID = ?", {keys.value(name)}).toString(),
            "about " + name.section('/', -1));
    }
    EXPECT_EQ(value("SELECT Description FROM Folders WHERE FolderName = 'photos'").toString(),
              "holiday");
    // Unchanged: not opened, so its texts and thumbnail are those of the first reading.
    EXPECT_EQ(thumbnail("pic.jpg"), picThumbnail);
    EXPECT_EQ(info("pic.jpg"), picInfo);
    // Changed: read again.
    EXPECT_EQ(value("SELECT [Size] FROM Files WHERE FileID = ?", {keys.value("grow.txt")}).toInt(),
              5000);
    EXPECT_NE(info("grow.txt"), growInfo);
    EXPECT_NE(info("photos/shot.jpg"), shotInfo);
    EXPECT_NE(thumbnail("photos/shot.jpg"), shotThumbnail);
    EXPECT_FALSE(thumbnail("photos/shot.jpg").isEmpty());
    // Two thumbnails, those of pic.jpg and shot.jpg: shot's old thumbnail was replaced, not joined
    // by a second one.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Thumbnails"), 2);
    // The log has the summary and no reading error.
    const QString log = QString::fromUtf8(readFile(home.file("Log.txt")));
    EXPECT_TRUE(log.contains("vol updated: 0 added, 2 changed, 0 removed, 3 unchanged"))
        << log.toStdString();
    // pic.jpg does not appear in the log, which confirms its zeroed bytes were never read.
    EXPECT_FALSE(log.contains("pic.jpg")) << log.toStdString();
    // The volume object given to finish() was read again.
    EXPECT_EQ(volumn.FileCount(), 4);
    // The reloaded total matches the sum of the sizes now stored, including the 5000 bytes of
    // grow.txt.
    EXPECT_EQ(volumn.TotalSize(),
              value("SELECT SUM([Size]) FROM Files WHERE VolumnID = ?", {v}).toLongLong());
}

TEST_F(UpdateTest, ACancelledOrFailedUpdateLeavesTheVolumeAsItWas)
{
    // Thirty folders of twenty files give 630 rows, enough for a cancel to land part-way through.
    for (int d = 0; d < 30; ++d)
        for (int f = 0; f < 20; ++f)
            file(QString("d%1/f%2.txt").arg(d).arg(f), "x");
    const int v = addVolume();
    db.exec("UPDATE Files SET Description = 'kept'");
    // Something of every kind to do: removals, changes, additions.
    for (int d = 0; d < 10; ++d)
        remove(QString("d%1").arg(d));
    // Ten files grow and count as changed.
    for (int d = 10; d < 20; ++d)
        file(QString("d%1/f0.txt").arg(d), "longer now");
    // Ten new folders, each holding one file, make 20 added rows.
    for (int d = 30; d < 40; ++d)
        file(QString("d%1/new.txt").arg(d));
    // Placed in an existing folder; it is the one insert the trigger below refuses.
    file("d29/boom.txt");
    // The snapshot that every cancelled or failed run must leave untouched.
    const QStringList before = volumnRows(v);

    struct Case {
        const char* name;
        bool cancel;
        bool trigger;
        TVolumeUpdater::Outcome outcome;
    };
    const Case cases[] = {
        {"cancelled half-way", true, false, TVolumeUpdater::Outcome::Cancelled},
        {"a write failing late", false, true, TVolumeUpdater::Outcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The trigger makes the insert of boom.txt abort, so the update fails at that write, and
        // everything it did before must be undone.
        if (c.trigger)
            db.exec("CREATE TRIGGER refuse BEFORE INSERT ON Files WHEN NEW.FileName = 'boom.txt' "
                    "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
        std::atomic<bool> cancel{false};
        TVolumeUpdater updater(db, v);
        updater.CancelRequest = &cancel;
        // A zero interval passes each progress step on to OnProgress, so the cancel is raised once
        // 300 files have been counted.
        updater.ProgressInterval = std::chrono::milliseconds(0);
        updater.OnProgress = [&](const ScanProgress& p) {
            if (c.cancel && p.files >= 300)
                cancel.store(true);
        };
        EXPECT_EQ(updater.Execute(), c.outcome);
        EXPECT_EQ(volumnRows(v), before);
        if (c.trigger) {
            EXPECT_TRUE(updater.Error.contains("refused by the test"))
                << updater.Error.toStdString();
            db.exec("DROP TRIGGER refuse");
        }
    }
    // The catalogue is free again and the update goes through.
    const UpdateVolumeResult r = update(v);
    // Worked: d0 to d9 are 10 folders and 200 files, 210 removed. Ten files changed. d30 to d39
    // with their new.txt, plus boom.txt, are 21 added. That leaves 630 - 210 - 10 = 410 unchanged.
    EXPECT_EQ(updateSummaryText(r.counts), "21 added, 10 changed, 210 removed, 410 unchanged");
    EXPECT_EQ(storedPaths(db, v), findPaths(root));
    // The 11 are the added files, ten new.txt and boom.txt; the ten changed files keep 'kept'.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Files WHERE VolumnID = ? AND Description <> 'kept'", {v}),
              11);
}

TEST_F(UpdateTest, AnUpdateThatCannotStartChangesNothing)
{
    file("a/b.txt");
    const int v = addVolume();
    // Stores an identity for the volume's medium, with the volume at the medium's root.
    recordVolumeMedium(db, v, MediumPlace{"1111-2222", "1111-2222", "/"});
    const QStringList before = volumnRows(v);
    struct Case {
        const char* name;
        QString path;
        MediumPlace place;
        const char* error;
    };
    // The missing path is refused as unreadable. The other disc's identity differs from the stored
    // one, so the volume is refused as another disc.
    const Case cases[] = {
        {"a path that is not there", root + "/missing", {}, "is not a folder that can be read"},
        {"another disc", root, MediumPlace{"3333-4444", "3333-4444", "/"},
         "is not the one catalogued as vol"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TVolumeUpdater updater(db, v);
        updater.RootPath = c.path;
        // PlaceOf decides which medium the updater finds at the path it checks.
        updater.PlaceOf = [&](const QString&) { return c.place; };
        EXPECT_EQ(updater.Execute(), TVolumeUpdater::Outcome::Failed);
        EXPECT_TRUE(updater.Error.contains(c.error)) << updater.Error.toStdString();
        EXPECT_EQ(volumnRows(v), before);
    }
    // A key with no volume fails as well.
    TVolumeUpdater missing(db, v + 100);
    EXPECT_EQ(missing.Execute(), TVolumeUpdater::Outcome::Failed);
    // The same disc mounted elsewhere is updated.
    TVolumeUpdater same(db, v);
    // With the stored identity and no RootPath, the updater uses the stored path and the update
    // goes through.
    same.PlaceOf = [](const QString&) { return MediumPlace{"1111-2222", "1111-2222", "/"}; };
    EXPECT_EQ(same.Execute(), TVolumeUpdater::Outcome::Done);
}

TEST_F(UpdateTest, AnEmptyMountPointOrAnotherMountIsNotTakenForTheMedium)
{
    file("a/b.txt");
    const int v = addVolume();
    const QStringList before = volumnRows(v);
    // How the root was mounted when catalogued, and how it is now.
    auto mounted = [](bool root, const char* device, const char* type, const char* uuid = "") {
        return MediumPlace{uuid, serialFromUuid(uuid), "/", true, root, device, type};
    };
    const MediumPlace share = mounted(true, "//nas/photos", "cifs");
    const MediumPlace stick = mounted(true, "/dev/sdb1", "vfat", "1111-2222");
    struct Case {
        const char* name;
        MediumPlace stored, here;
        const char* error; // none: updated
    };
    // A place stored as a mount root but now found as a plain folder means the mount is gone, and
    // the update refuses instead of reading the empty mount point. The stick is recognised by its
    // identity, whatever its device name.
    const Case cases[] = {
        {"a share no longer mounted", share, mounted(false, "/dev/sda2", "ext4"),
         "Nothing is mounted at"},
        {"a RAM disk no longer mounted, on a RAM disk", mounted(true, "tmpfs", "tmpfs"),
         mounted(false, "tmpfs", "tmpfs"), "Nothing is mounted at"},
        {"a stick no longer mounted", stick, mounted(false, "/dev/sda2", "ext4"),
         "Nothing is mounted at"},
        {"another filesystem type", share, mounted(true, "//nas/photos", "nfs"),
         "is now on a nfs filesystem: vol was catalogued from a cifs filesystem"},
        {"another share", share, mounted(true, "//nas/music", "cifs"),
         "is now on //nas/music: vol was catalogued from //nas/photos"},
        {"a folder now on another disk", mounted(false, "/dev/sda2", "ext4"),
         mounted(false, "/dev/sdc1", "ext4"), "is now on /dev/sdc1"},
        {"the same share", share, share, nullptr},
        {"the same stick under another device name", stick,
         mounted(true, "/dev/sdc1", "vfat", "1111-2222"), nullptr},
        // Stored before mounts were: only the medium itself is compared.
        {"a place stored without its mount", MediumPlace{"1111-2222", "1111-2222", "/"},
         mounted(false, "/dev/sda2", "ext4", "1111-2222"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recordVolumeMedium(db, v, c.stored);
        TVolumeUpdater updater(db, v);
        updater.PlaceOf = [&](const QString&) { return c.here; };
        const TVolumeUpdater::Outcome outcome = updater.Execute();
        // A case with no error expected must be updated.
        if (!c.error) {
            EXPECT_EQ(outcome, TVolumeUpdater::Outcome::Done) << updater.Error.toStdString();
            continue;
        }
        EXPECT_EQ(outcome, TVolumeUpdater::Outcome::Failed);
        EXPECT_TRUE(updater.Error.contains(c.error)) << updater.Error.toStdString();
        // Each refusal leaves every row of the volume as it was.
        EXPECT_EQ(volumnRows(v), before);
    }
    // Worked: the last case succeeded with the place on /dev/sda2, so a successful update stores
    // the mount it found.
    EXPECT_EQ(storedVolumeMedium(db, v).device, "/dev/sda2");
}

TEST_F(UpdateTest, ACatalogueWhosePlacesHaveNoMountsIsUpdatedAndGainsThem)
{
    file("a/b.txt");
    const int v = addVolume();
    // The table as catalogues made before the mounts were recorded have it.
    db.exec("DROP TABLE VolumeMedia");
    // The table as it was before mounts were recorded, without the mount columns.
    db.exec("CREATE TABLE VolumeMedia (VolumnID INTEGER PRIMARY KEY REFERENCES Volumns(VolumnID) "
            "ON DELETE CASCADE, Uuid TEXT, Serial TEXT, PathInMedium TEXT)");
    db.exec("INSERT INTO VolumeMedia VALUES (?, '', '', '/')", {v});
    EXPECT_FALSE(storedVolumeMedium(db, v).mountKnown);
    EXPECT_TRUE(storedVolumeMedium(db, v).label.isEmpty());
    // A mount root on a share, with the label PHOTOS.
    const MediumPlace share{"", "", "/", true, true, "//nas/photos", "cifs", "PHOTOS"};
    TVolumeUpdater updater(db, v);
    updater.PlaceOf = [&](const QString&) { return share; };
    EXPECT_EQ(updater.Execute(), TVolumeUpdater::Outcome::Done) << updater.Error.toStdString();
    // The update wrote the mount it found into the new columns, label included.
    const MediumPlace stored = storedVolumeMedium(db, v);
    EXPECT_TRUE(stored.mountKnown && stored.mountRoot);
    EXPECT_EQ(stored.device, "//nas/photos");
    EXPECT_EQ(stored.fsType, "cifs");
    EXPECT_EQ(stored.label, "PHOTOS");
}

TEST_F(UpdateTest, NamesThatAreNotUtf8AreMatchedByTheirExactBytes)
{
    // The root's bytes on disk, so names can be joined to it as raw bytes.
    const QByteArray base = QFile::encodeName(root) + '/';
    auto create = [&](const QByteArray& name) {
        // A raw open, so the name's bytes reach the filesystem unconverted.
        const int fd = ::open((base + name).constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    };
    // Two names that differ in one byte, which is not valid UTF-8 on its own.
    create("caf\xE9.txt");
    create("caf\xE8.txt");
    file("plain.txt");
    const int v = addVolume();
    // All three files are found again under their stored names, so none looks removed and added.
    EXPECT_EQ(updateSummaryText(update(v).counts), "0 added, 0 changed, 0 removed, 3 unchanged");
    // Renaming one name to a third byte must look like a removal and an addition, not like an
    // unchanged file.
    ASSERT_EQ(::rename((base + "caf\xE8.txt").constData(), (base + "caf\xE7.txt").constData()), 0);
    EXPECT_EQ(updateSummaryText(update(v).counts), "1 added, 0 changed, 1 removed, 2 unchanged");
    // In this SQL text the name is written with a single backslash escape, which is how the byte
    // is stored.
    EXPECT_EQ(
        count("SELECT COUNT(*) FROM Files WHERE VolumnID = ? AND FileName = 'caf\\xE7.txt'", {v}),
        1);
}

// A folder that is really named "d\xE9" and one named "d" and the byte E9 are two folders,
// each keeping its description through an update.
TEST_F(UpdateTest, AFolderSpellingAByteEscapeIsNotTakenForThatByte)
{
    const QByteArray base = QFile::encodeName(root) + '/';
    // A folder whose name holds a real backslash, and one whose name holds the byte itself.
    for (const QByteArray& name : {QByteArray("d\\xE9"), QByteArray("d\xE9")}) {
        ASSERT_EQ(::mkdir((base + name).constData(), 0755), 0);
        const int fd = ::open((base + name + "/a.txt").constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const int v = addVolume();
    // The two folder names are stored distinctly.
    EXPECT_EQ(count("SELECT COUNT(DISTINCT FolderName) FROM Folders WHERE VolumnID = ?", {v}), 2);
    db.exec("UPDATE Folders SET Description = 'kept ' || FolderName");
    db.exec("UPDATE Files SET Description = 'kept'");
    EXPECT_EQ(updateSummaryText(update(v).counts), "0 added, 0 changed, 0 removed, 4 unchanged");
    // The second update must also find nothing to do, so the stored names survive being matched
    // again.
    EXPECT_EQ(updateSummaryText(update(v).counts), "0 added, 0 changed, 0 removed, 4 unchanged");
    EXPECT_EQ(count("SELECT COUNT(*) FROM Folders WHERE Description = 'kept ' || FolderName"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Files WHERE Description = 'kept'"), 2);
    // In SQL this reads 'd\\xE9': the real backslash is stored doubled, which keeps it apart from
    // the single-backslash escape of the byte.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Folders WHERE FolderName = 'd\\\\xE9'"), 1);
}

namespace
{

// An MP3 file's bytes: some frames' worth of filler and an ID3v1.1 tag.
QByteArray mp3WithTag(const char* title, const char* artist, int year, int track)
{
    // Pads the text with zero bytes to its field size, or cuts it to that size.
    auto slot = [](const char* text, int size) {
        QByteArray bytes(text);
        bytes.resize(size, '\0');
        return bytes;
    };
    QByteArray bytes(400, '\x55');
    // Worked: 3 + 30 + 30 + 30 + 4 + 28 + 1 + 1 + 1 = 128 bytes for the tag. The year is written
    // as decimal digits, so it fills its four bytes only when it has four digits.
    bytes += "TAG" + slot(title, 30) + slot(artist, 30) + slot("Album   ", 30) +
             QByteArray::number(year) + slot("", 28) + '\0' + char(track) + char(17);
    return bytes;
}

} // namespace

// A volume catalogued before facts were kept has them read by its next update, once: the
// unchanged files keep their rows, and only the kinds that are read for their contents are
// opened again.
TEST_F(UpdateTest, UnchangedFilesGetTheirFactsOnceFromTheNextUpdate)
{
    // The trailing spaces of the artist are trimmed when the facts are read.
    file("song.mp3", mp3WithTag("Song", "Band  ", 1999, 7));
    file("note.txt", "note");
    file("pic.jpg", jpeg(Qt::red));
    const int v = addVolume();
    const qint64 song = keyOf(v, "song.mp3");
    ASSERT_TRUE(CatalogueStore(db).facts(song).has_value()); // a new file's facts are stored
    // As a catalogue made before facts were kept has it.
    db.exec("DELETE FROM FileFacts; DELETE FROM VolumeFacts");
    const QStringList rows = volumnRows(v);

    // Worked: all three files are unchanged, and the rows of folders, files and thumbnails are
    // identical; only the facts tables are written.
    UpdateVolumeResult r = update(v);
    EXPECT_EQ(updateSummaryText(r.counts), "0 added, 0 changed, 0 removed, 3 unchanged");
    EXPECT_EQ(volumnRows(v), rows);
    std::optional<MediaFacts> facts = CatalogueStore(db).facts(song);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->title, "Song");
    EXPECT_EQ(facts->artist, "Band");
    EXPECT_EQ(facts->album, "Album");
    EXPECT_EQ(facts->year, 1999);
    EXPECT_EQ(facts->track, 7);
    EXPECT_EQ(facts->genre, "Rock");
    // The text file gets no facts row.
    EXPECT_EQ(CatalogueStore(db).facts(keyOf(v, "note.txt")), std::nullopt);
    // The volume's facts version is now the current one, so the next update does not read the
    // facts again.
    EXPECT_EQ(FactsStore(db).volumeVersion(v), kFactsVersion);
    // The two files are song.mp3 and pic.jpg, whose facts are its pixel size.
    EXPECT_EQ(logText().count("The facts of 2 unchanged files of volume vol were read"), 1)
        << logText().toStdString();

    // Read once: the next update leaves them as they are.
    db.exec("UPDATE FileFacts SET Artist = 'Kept'");
    r = update(v);
    EXPECT_EQ(updateSummaryText(r.counts), "0 added, 0 changed, 0 removed, 3 unchanged");
    EXPECT_EQ(CatalogueStore(db).facts(song)->artist, "Kept");
    EXPECT_EQ(logText().count("unchanged files of volume"), 1);

    // A changed file's facts are those of its new reading; a removed file's go with it.
    file("song.mp3", mp3WithTag("Song", "Other", 2001, 8), oldTime().addDays(1));
    r = update(v);
    EXPECT_EQ(updateSummaryText(r.counts), "0 added, 1 changed, 0 removed, 2 unchanged");
    EXPECT_EQ(CatalogueStore(db).facts(song)->artist, "Other");
    EXPECT_EQ(CatalogueStore(db).facts(song)->year, 2001);
    remove("song.mp3");
    update(v);
    EXPECT_EQ(CatalogueStore(db).facts(song), std::nullopt);
    EXPECT_EQ(rowCount("FileFacts"), 1); // the picture's: its pixel size
}

// A volume whose facts were read before the photo and raw readers (facts version 1) gets
// theirs at its next update. That reading is for the facts alone: it makes no thumbnail, so
// a photo whose pixels cannot be decoded logs nothing, and the stored thumbnails stay.
TEST_F(UpdateTest, AVolumeReadByEarlierReadersGetsTheFactsOfTodaysWithoutNewThumbnails)
{
    TiffBuilder tiff;
    // The second directory, pointed to from the first, holds the date taken; the first holds the
    // strings read back below as the camera model.
    const int exif = tiff.addIfd();
    tiff.addAscii(0, 0x010F, "CAMCO");
    tiff.addAscii(0, 0x0110, "CAMCO Z10");
    tiff.addPointer(0, 0x8769, exif);
    tiff.addAscii(exif, 0x9003, "2024:07:14 10:22:33");
    file("undecodable.jpg", jpegFile({exifApp1(tiff.build())})); // no frame: no pixels
    file("pic.jpg", jpeg(Qt::red));
    const int v = addVolume();
    const qint64 photo = keyOf(v, "undecodable.jpg");
    const qint64 pic = keyOf(v, "pic.jpg");
    // Removes the facts and sets the version back to 1. The thumbnails are overwritten with marker
    // bytes, so any thumbnail made again would show.
    db.exec("DELETE FROM FileFacts");
    db.exec("UPDATE VolumeFacts SET Version = 1");
    db.exec("UPDATE Thumbnails SET Thumbnail = x'FFD8FFD9'");
    const int thumbnails = rowCount("Thumbnails");
    const QString logBefore = logText();

    const UpdateVolumeResult r = update(v);
    EXPECT_EQ(updateSummaryText(r.counts), "0 added, 0 changed, 0 removed, 2 unchanged");
    const std::optional<MediaFacts> facts = CatalogueStore(db).facts(photo);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->cameraModel, "CAMCO Z10");
    EXPECT_EQ(facts->dateTaken, "2024-07-14 10:22:33");
    // 64 is the default width of jpeg().
    EXPECT_EQ(CatalogueStore(db).facts(pic)->width, 64);
    EXPECT_EQ(FactsStore(db).volumeVersion(v), kFactsVersion);
    const QString logged = logText().mid(logBefore.size());
    // No thumbnail is attempted for the photo, so its missing pixels produce no log line.
    EXPECT_FALSE(logged.contains("undecodable.jpg")) << logged.toStdString();
    EXPECT_EQ(rowCount("Thumbnails"), thumbnails);
    // Every thumbnail still holds the marker bytes, so none was remade.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Thumbnails WHERE Thumbnail = x'FFD8FFD9'"), thumbnails);
}

// A cancelled reading of facts changes nothing, and is done by the next update instead.
TEST_F(UpdateTest, AFactsReadingThatIsCancelledIsDoneByTheNextUpdate)
{
    file("song.mp3", mp3WithTag("Song", "Band", 1999, 7));
    const int v = addVolume();
    db.exec("DELETE FROM FileFacts; DELETE FROM VolumeFacts");
    // Cancel is already requested at the start, so the update stops before reading any facts.
    std::atomic<bool> cancel{true};
    TVolumeUpdater updater(db, v);
    updater.CancelRequest = &cancel;
    EXPECT_EQ(updater.Execute(), TVolumeUpdater::Outcome::Cancelled);
    EXPECT_EQ(rowCount("FileFacts"), 0);
    // No facts version is stored for the volume, which leaves the reading to the next update.
    EXPECT_EQ(FactsStore(db).volumeVersion(v), 0);
    update(v);
    // The next update reads the facts of song.mp3.
    EXPECT_EQ(rowCount("FileFacts"), 1);
}
