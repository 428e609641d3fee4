#include "ModelFixture.h"

#include "model/DigestStore.h"
#include "model/HeldDigests.h"

#include <vector>

namespace
{

// A digest of 16 bytes made of one letter, so that equal letters are equal digests.
QByteArray digestOf(char letter)
{
    return QByteArray(16, letter);
}

ContentDigest fastOnly(char letter)
{
    return ContentDigest{digestOf(letter), QByteArray()};
}

ContentDigest withFull(char letter, char full)
{
    return ContentDigest{digestOf(letter), digestOf(full)};
}

// A group as "size: place/name, place/name (probably)" for comparing whole lists.
QStringList describe(const std::vector<DuplicateGroup>& groups)
{
    QStringList texts;
    for (const DuplicateGroup& group : groups) {
        QStringList files;
        for (const DuplicateFile& file : group.files)
            files << file.location + " / " + file.name;
        texts << QString::number(group.size) + ": " + files.join(", ") +
                     (group.probablyIdentical ? " (probably)" : "");
    }
    return texts;
}

// Two volumes that share files: "Archive" with a folder 2008, "Backup" with a folder old.
class DigestStoreTest : public CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        archive = insertVolume(0, "Archive");
        backup = insertVolume(0, "Backup");
        year = insertFolder(archive, 0, "2008");
        old = insertFolder(backup, 0, "old");
    }

    qint64 fileWith(int volume, int folder, const QString& name, qint64 size,
                    const ContentDigest& digest)
    {
        const int file = insertFile(volume, folder, name, size);
        store.replace(file, size, digest);
        return file;
    }

    // The shared files of the two volumes, and files that must not be taken for copies.
    void addSharedFiles()
    {
        fileWith(archive, year, "a.jpg", 1000, fastOnly('a'));
        fileWith(backup, 0, "a.jpg", 1000, fastOnly('a'));
        fileWith(backup, old, "A copy.jpg", 1000, fastOnly('a'));
        fileWith(archive, 0, "big.iso", 5000, fastOnly('b'));
        fileWith(backup, old, "big.iso", 5000, fastOnly('b'));
        fileWith(archive, 0, "one.txt", 300, fastOnly('c'));
        fileWith(archive, year, "two.txt", 300, fastOnly('c'));
        // Alone; equal size other digest; equal digest other size.
        fileWith(archive, 0, "single.txt", 1000, fastOnly('d'));
        fileWith(backup, 0, "same size.txt", 1000, fastOnly('e'));
        fileWith(backup, 0, "other size.txt", 999, fastOnly('a'));
    }

    int archive = 0;
    int backup = 0;
    int year = 0;
    int old = 0;
    DigestStore store{db};
};

} // namespace

TEST_F(DigestStoreTest, FilesOfEqualSizeAndDigestAreGroupedAcrossAndWithinVolumes)
{
    addSharedFiles();
    EXPECT_EQ(describe(store.duplicateGroups({})),
              (QStringList{
                  "5000: Archive / big.iso, Backup / old / big.iso (probably)",
                  "1000: Archive / 2008 / a.jpg, Backup / a.jpg, Backup / old / A copy.jpg "
                  "(probably)",
                  "300: Archive / one.txt, Archive / 2008 / two.txt (probably)",
              }));
    const std::vector<DuplicateGroup> groups = store.duplicateGroups({});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[1].waste(), 2000);
    EXPECT_EQ(groups[1].files[0].volumnID, archive);
    EXPECT_EQ(groups[1].files[0].folderID, year);
    EXPECT_EQ(groups[1].files[1].folderID, 0);
}

TEST_F(DigestStoreTest, TheVolumeAndTheLeastSizeChooseTheGroups)
{
    addSharedFiles();
    const struct {
        const char* label;
        DuplicateQuery query;
        QList<qint64> sizes;
    } cases[] = {
        {"everything", {0, 1}, {5000, 1000, 300}},
        {"a size below every file", {0, 0}, {5000, 1000, 300}},
        {"at least the size of a group", {0, 1000}, {5000, 1000}},
        {"just above it", {0, 1001}, {5000}},
        {"above every file", {0, 5001}, {}},
        {"a volume sharing two groups", {backup, 1}, {5000, 1000}},
        {"a volume with a group of its own", {archive, 1}, {5000, 1000, 300}},
        {"a volume and a size", {archive, 2000}, {5000}},
        {"a volume not in the catalogue", {9999, 1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        QList<qint64> sizes;
        for (const DuplicateGroup& group : store.duplicateGroups(c.query))
            sizes << group.size;
        EXPECT_EQ(sizes, c.sizes);
    }
    // A volume's groups list every member, those on other volumes too.
    const std::vector<DuplicateGroup> ofBackup = store.duplicateGroups({backup, 1000});
    ASSERT_EQ(ofBackup.size(), 2u);
    EXPECT_EQ(ofBackup[1].files.size(), 3u);
}

TEST_F(DigestStoreTest, FullDigestsSplitAGroupAndTellItIsIdentical)
{
    // Equal beginnings and ends, two different contents, one file read only fast.
    fileWith(archive, 0, "x1.img", 800, withFull('g', 'X'));
    fileWith(backup, 0, "x2.img", 800, withFull('g', 'X'));
    fileWith(archive, 0, "y1.img", 800, withFull('g', 'Y'));
    fileWith(backup, 0, "y2.img", 800, withFull('g', 'Y'));
    fileWith(backup, old, "unread.img", 800, fastOnly('g'));
    // Every member read whole and alike.
    fileWith(archive, 0, "same1.bin", 700, withFull('h', 'Z'));
    fileWith(backup, 0, "same2.bin", 700, withFull('h', 'Z'));
    // Read whole, alike at both ends only: no group.
    fileWith(archive, 0, "differs1.bin", 600, withFull('i', 'P'));
    fileWith(backup, 0, "differs2.bin", 600, withFull('i', 'Q'));
    // Fast and full beside each other: probably.
    fileWith(archive, 0, "half1.bin", 500, withFull('j', 'R'));
    fileWith(backup, 0, "half2.bin", 500, fastOnly('j'));

    EXPECT_EQ(describe(store.duplicateGroups({})),
              (QStringList{
                  "800: Archive / x1.img, Backup / x2.img, Backup / old / unread.img (probably)",
                  "800: Archive / y1.img, Backup / y2.img, Backup / old / unread.img (probably)",
                  "700: Archive / same1.bin, Backup / same2.bin",
                  "500: Archive / half1.bin, Backup / half2.bin (probably)",
              }));
}

TEST_F(DigestStoreTest, CopiesOnOtherVolumesLeaveOutTheFilesOwnVolumeAndOtherContents)
{
    addSharedFiles();
    const qint64 mine = fileWith(archive, year, "mine.raw", 400, withFull('k', 'S'));
    fileWith(archive, 0, "same volume.raw", 400, withFull('k', 'S'));
    fileWith(backup, old, "copy.raw", 400, withFull('k', 'S'));
    fileWith(backup, 0, "fast only.raw", 400, fastOnly('k'));
    fileWith(backup, 0, "other content.raw", 400, withFull('k', 'T'));

    QStringList places;
    for (const DuplicateFile& copy : store.copiesOnOtherVolumes(mine))
        places << copy.location + " / " + copy.name;
    EXPECT_EQ(places, (QStringList{"Backup / fast only.raw", "Backup / old / copy.raw"}));

    const qint64 alone = fileWith(archive, 0, "alone.txt", 10, fastOnly('l'));
    EXPECT_TRUE(store.copiesOnOtherVolumes(alone).empty());
    EXPECT_TRUE(store.copiesOnOtherVolumes(9999).empty());
}

TEST_F(DigestStoreTest, DigestsAreReadBackReplacedAndGoWithTheirFiles)
{
    const qint64 a = fileWith(archive, 0, "a", 100, fastOnly('m'));
    const qint64 b = fileWith(backup, 0, "b", 100, withFull('m', 'U'));
    EXPECT_EQ(store.read(a), fastOnly('m'));
    EXPECT_EQ(store.read(b), withFull('m', 'U'));
    EXPECT_EQ(QueryValue(db, "SELECT count(*) FROM FileDigests WHERE Full IS NULL").toInt(), 1);
    EXPECT_EQ(store.duplicateGroups({}).size(), 1u);

    // A file whose size changed in its row but whose digest was not renewed is no copy.
    db.exec("UPDATE Files SET [Size] = 101 WHERE FileID = ?", {a});
    EXPECT_TRUE(store.duplicateGroups({}).empty());
    EXPECT_TRUE(store.copiesOnOtherVolumes(b).empty());
    EXPECT_TRUE(store.copiesOnOtherVolumes(a).empty());
    store.replace(a, 101, withFull('n', 'V'));
    EXPECT_EQ(store.read(a), withFull('n', 'V'));
    EXPECT_EQ(QueryValue(db, "SELECT count(*) FROM FileDigests").toInt(), 2);

    // An empty digest removes the row, as does removing the file or its volume.
    store.replace(a, 101, ContentDigest());
    EXPECT_EQ(store.read(a), std::nullopt);
    store.replace(a, 101, fastOnly('n'));
    db.exec("DELETE FROM Files WHERE FileID = ?", {a});
    EXPECT_EQ(store.read(a), std::nullopt);
    db.exec("DELETE FROM Volumns WHERE VolumnID = ?", {backup});
    EXPECT_EQ(rowCount("FileDigests"), 0);
}

// Many digests in one statement, as a scan stores them: each lands on its own file, replaces
// what that file had, and a statement that fails stores none of its rows and leaves the
// next one working.
TEST_F(DigestStoreTest, ManyDigestsAtOnceLandOnTheirOwnFiles)
{
    std::vector<qint64> files;
    for (int i = 0; i < 70; ++i)
        files.push_back(insertFile(i % 2 ? archive : backup, 0, QString("f%1").arg(i), 100 + i));
    store.replace(files[3], 103, withFull('z', 'z'));
    const auto digestFor = [](size_t i) {
        const char letter = char('A' + i % 50);
        return i % 3 ? fastOnly(letter) : withFull(letter, char('a' + i % 26));
    };
    std::vector<FileDigestRow> rows;
    for (size_t i = 0; i < files.size(); ++i)
        rows.push_back({files[i], qint64(100 + i), digestFor(i)});
    store.replaceMany(rows);
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(store.read(files[i]), digestFor(i)) << i;
    EXPECT_EQ(rowCount("FileDigests"), int(files.size()));

    // A digest for no file breaks the files' reference: none of the statement's rows stays.
    const std::vector<FileDigestRow> broken = {{files[0], 100, fastOnly('q')},
                                               {999999, 100, fastOnly('r')}};
    EXPECT_THROW(store.replaceMany(broken), SqlError);
    EXPECT_EQ(store.read(files[0]), digestFor(0));
    store.replaceMany({{files[0], 100, withFull('s', 't')}, {files[1], 101, fastOnly('u')}});
    EXPECT_EQ(store.read(files[0]), withFull('s', 't'));
    EXPECT_EQ(store.read(files[1]), fastOnly('u'));
}

// Digests held for a new volume are stored a run at a time: a full run goes at once, the
// rest when told, each digest on its own file; what is held when the holder goes is not stored.
TEST_F(DigestStoreTest, HeldDigestsAreStoredARunAtATimeEachOnItsOwnFile)
{
    std::vector<qint64> files;
    for (int i = 0; i < 8; ++i)
        files.push_back(insertFile(archive, 0, QString("f%1").arg(i), 100 + i));
    const auto digestFor = [](size_t i) {
        return i % 2 ? fastOnly(char('A' + i)) : withFull(char('A' + i), char('a' + i));
    };
    {
        HeldDigests held(db, 3);
        for (size_t i = 0; i < 7; ++i) {
            held.add(files[i], qint64(100 + i), digestFor(i));
            EXPECT_EQ(rowCount("FileDigests"), qint64(i + 1) / 3 * 3) << i;
        }
        EXPECT_EQ(held.held(), 1u);
        held.store();
        EXPECT_EQ(held.held(), 0u);
        EXPECT_EQ(rowCount("FileDigests"), 7);
        held.add(files[7], 107, digestFor(7)); // dropped with the holder
    }
    EXPECT_EQ(rowCount("FileDigests"), 7);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(store.read(files[i]), digestFor(i)) << i;
    EXPECT_EQ(store.read(files[7]), std::nullopt);
    EXPECT_EQ(QueryValue(db, "SELECT \"Size\" FROM FileDigests WHERE FileID = ?", {files[6]})
                  .toLongLong(),
              106);

    // A digest not of the readers' width is stored at once; a run that fails is let go.
    HeldDigests held(db, 10);
    const ContentDigest odd{QByteArray("short"), QByteArray()};
    held.add(files[7], 107, odd);
    EXPECT_EQ(store.read(files[7]), odd);
    held.add(999999, 1, fastOnly('x')); // no such file
    EXPECT_THROW(held.store(), SqlError);
    EXPECT_EQ(held.held(), 0u);
    EXPECT_NO_THROW(held.store());
}

TEST_F(DigestStoreTest, TheGroupingReadsTheIndexOfSizesAndDigests)
{
    addSharedFiles();
    db.exec("ANALYZE");
    SqlQuery plan(db,
                  "EXPLAIN QUERY PLAN SELECT [Size], Fast FROM FileDigests WHERE [Size] >= ? "
                  "GROUP BY [Size], Fast HAVING count(*) > 1",
                  {1});
    QString steps;
    while (plan.next())
        steps += plan.text("detail") + '\n';
    EXPECT_TRUE(steps.contains("COVERING INDEX DigestsBySize")) << steps.toStdString();
    EXPECT_FALSE(steps.contains("TEMP B-TREE")) << steps.toStdString();
}

// A catalogue opened read-only before its upgrade has no digests table: no digests, no
// duplicates, no error.
TEST_F(DigestStoreTest, ACatalogueWithoutTheTableHasNoDuplicates)
{
    const qint64 a = insertFile(archive, 0, "a", 100);
    insertFile(backup, 0, "a", 100);
    db.exec("DROP TABLE FileDigests");
    EXPECT_FALSE(store.hasTable());
    EXPECT_EQ(store.read(a), std::nullopt);
    EXPECT_TRUE(store.duplicateGroups({}).empty());
    EXPECT_TRUE(store.duplicateGroups({archive, 1}).empty());
    EXPECT_TRUE(store.copiesOnOtherVolumes(a).empty());
}
