// pixlore-cli duplicates over a real catalogue of two volumes that share files, and how
// adding and updating volumes keep the files' digests.
#include "TestSupport.h"

#include "app/DataProvider.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace testing_support;

namespace
{

// Larger than both ends a fast digest reads, so that only a full digest sees its middle.
constexpr int kPictureSize = 300000;

// Builds kPictureSize bytes of a fixed repeating pattern and sets the byte at 150000 to middle.
// Two calls with the same argument therefore give equal files, and calls with different arguments
// differ only at that byte.
QByteArray picture(char middle = 'm')
{
    QByteArray bytes(kPictureSize, Qt::Uninitialized);
    for (int i = 0; i < kPictureSize; ++i)
        bytes[i] = char((i * 7) % 251);
    bytes[kPictureSize / 2] = middle;
    return bytes;
}

// Gives a file a modification time of its own, so that an update sees it changed however
// soon after the last one it runs.
void setModified(const QString& path, int year)
{
    // setFileTime needs an open file, hence the ReadWrite open. A failed ASSERT here leaves only
    // this helper; the failure is still recorded for the test.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(year, 1, 1), QTime(12, 0)),
                                 QFileDevice::FileModificationTime));
}

// A group as "size count probably|certain: volume/folder/name, ..." from the JSON output.
QStringList groupsOf(const QString& json)
{
    // A parse failure is recorded but not fatal: an invalid document yields an empty array, so the
    // caller then sees no groups.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    QStringList groups;
    for (const QJsonValue& value : document.array()) {
        const QJsonObject group = value.toObject();
        QStringList files;
        for (const QJsonValue& file : group["files"].toArray()) {
            const QJsonObject f = file.toObject();
            // Files at a volume's root have an empty folder and come out as "Backup/b.txt"; others
            // come out as "Backup/old/a.jpg".
            files << f["volume"].toString() + "/" +
                         (f["folder"].toString().isEmpty() ? "" : f["folder"].toString() + "/") +
                         f["name"].toString();
            EXPECT_GT(f["fileId"].toInteger(), 0);
            EXPECT_GT(f["volumeId"].toInteger(), 0);
        }
        // Waste is the size times every copy but one, e.g. 9 bytes in 3 files gives 18.
        EXPECT_EQ(group["count"].toInteger(), files.size());
        EXPECT_EQ(group["waste"].toInteger(), group["size"].toInteger() * (files.size() - 1));
        // One string per group, in output order, e.g. "9 certain: Backup/b.txt, Backup/b2.txt,
        // Photos/b.txt".
        groups << QString("%1 %2: %3")
                      .arg(group["size"].toInteger())
                      .arg(group["probablyIdentical"].toBool() ? "probably" : "certain",
                           files.join(", "));
    }
    return groups;
}

// Two volumes sharing a picture and a text, with files that must not be taken for copies.
class DuplicatesCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // All files are written before either add, since adding catalogues what is on disk at that
        // moment. Photos is added first, and the tests treat it as volume 1 and Backup as volume
        // 2. The zero-byte files and unique.txt must never appear in a group.
        writeFile(photos + "/2008/a.jpg", picture());
        writeFile(photos + "/b.txt", "same text");
        writeFile(photos + "/unique.txt", "only here");
        writeFile(photos + "/empty", "");
        writeFile(backup + "/old/a.jpg", picture());
        writeFile(backup + "/b.txt", "same text");
        writeFile(backup + "/b2.txt", "same text");
        writeFile(backup + "/empty", "");
        add(photos, "Photos");
        add(backup, "Backup");
    }

    void add(const QString& path, const QString& name, const QStringList& more = {})
    {
        // more appends extra flags such as --full-digests. A failed ASSERT leaves only this
        // helper, not the calling test.
        const CliRun run =
            cli(QStringList{"add", path, "--category", "Discs", "--name", name, "--new"} + more);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
    }

    CliRun cli(const QStringList& args)
    {
        // Every run gets --home, so the catalogue lives in the temporary home, where
        // catalogueValue reads Data/Data.mdb.
        return runCli(QStringList{"--home", home.path()} + args);
    }

    QStringList duplicates(const QStringList& args = {})
    {
        // JSON output is parsed so that groupsOf can check the count, waste and ids as well as
        // list the files.
        const CliRun run = cli(QStringList{"duplicates", "--json"} + args);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        return groupsOf(run.out);
    }

    QVariant catalogueValue(const QString& sql)
    {
        // A fresh connection is opened for each query.
        DBConnection db;
        db.open(home.filePath("Data/Data.mdb"));
        return QueryValue(db, sql);
    }

    // home and tree are declared before photos and backup, whose initialisers call tree.filePath.
    // Members are built in declaration order, so moving these two below them would use an unbuilt
    // tree.
    QTemporaryDir home, tree;
    const QString photos = tree.filePath("photos");
    const QString backup = tree.filePath("backup");
    // After a plain add the pictures are only "probably" identical, while the 9-byte texts are
    // "certain".
    const QString pictures = "300000 probably: Backup/old/a.jpg, Photos/2008/a.jpg";
    const QString texts = "9 certain: Backup/b.txt, Backup/b2.txt, Photos/b.txt";
};

} // namespace

TEST_F(DuplicatesCli, GroupsAreChosenByVolumeAndLeastSize)
{
    // 292K keeps the 300000-byte picture and 293k drops it, which holds only with 1024-byte units:
    // 292×1024 = 299008 ≤ 300000 < 300032 = 293×1024. "9" keeps the 9-byte texts and "10" drops
    // them, so the bound is inclusive. --volume Photos keeps both groups whole, Backup files
    // included, because each holds a Photos file. "2" selects Backup by its number.
    const struct {
        QStringList args;
        QStringList groups;
    } cases[] = {
        {{}, {pictures, texts}},
        {{"--min-size", "0"}, {pictures, texts}},
        {{"--min-size", "9"}, {pictures, texts}},
        {{"--min-size", "10"}, {pictures}},
        {{"--min-size", "292K"}, {pictures}},
        {{"--min-size", "293k"}, {}},
        {{"--min-size=1M"}, {}},
        {{"--min-size", "1 G"}, {}},
        {{"--volume", "Photos"}, {pictures, texts}},
        {{"--volume", "2", "--min-size", "300000"}, {pictures}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(duplicates(c.args), c.groups);
    }
    // A volume that shares nothing has no groups.
    writeFile(tree.filePath("alone/x.txt"), "nothing like it");
    add(tree.filePath("alone"), "Alone");
    EXPECT_TRUE(duplicates({"--volume", "Alone"}).isEmpty());
}

TEST_F(DuplicatesCli, TheTextSaysEachGroupsSizeAndCountAndListsItsFilesAsSearchDoes)
{
    // Plain text gives a header per group and one tab-separated line per file, with name, volume
    // and folder in fields 0, 2 and 3, and a blank line between groups. The headers' waste is
    // 300000×(2−1) = 300,000 and 9×(3−1) = 18.
    const CliRun run = cli({"duplicates"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n');
    ASSERT_GE(lines.size(), 7) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("2 files of 300,000 bytes (")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("), 300,000 bytes wasted, probably identical"))
        << lines[0].toStdString();
    const QStringList first = lines[1].split('\t');
    ASSERT_EQ(first.size(), 4);
    EXPECT_EQ(first[0], "a.jpg");
    EXPECT_EQ(first[2], "Backup");
    EXPECT_EQ(first[3], "old");
    EXPECT_EQ(lines[2].split('\t').value(3), "2008");
    EXPECT_EQ(lines[3], "");
    EXPECT_TRUE(lines[4].startsWith("3 files of 9 bytes (")) << lines[4].toStdString();
    EXPECT_TRUE(lines[4].endsWith("), 18 bytes wasted")) << lines[4].toStdString();
    EXPECT_EQ(lines[5].split('\t').value(2), "Backup");
    EXPECT_EQ(lines[5].split('\t').value(3), "");
}

TEST_F(DuplicatesCli, BadValuesAreUsageErrors)
{
    // Each must be refused with status 2 and nothing on stdout: an empty, non-numeric, negative or
    // fractional size, an unknown unit, a "KB" suffix, the two overlong sizes, an empty volume, a
    // stray argument and an unknown option.
    const QStringList bad[] = {
        {"--min-size", ""},
        {"--min-size", "abc"},
        {"--min-size", "-5"},
        {"--min-size", "1.5K"},
        {"--min-size", "5T"},
        {"--min-size", "2KB"},
        {"--min-size", "99999999999999999999"},
        {"--min-size", "9999999999G"},
        {"--volume", ""},
        {"extra"},
        {"--size", "5"},
    };
    for (const QStringList& args : bad) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun run = cli(QStringList{"duplicates"} + args);
        EXPECT_EQ(run.status, 2) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    // A well-formed volume name that matches no volume is a different failure: status 1, with the
    // name in the message.
    const CliRun unknown = cli({"duplicates", "--volume", "Nowhere"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_TRUE(unknown.err.contains("Nowhere")) << unknown.err.toStdString();
}

TEST_F(DuplicatesCli, AGroupSurvivesAnUpdateAndAChangedFileLeavesIt)
{
    // An update that changes nothing must keep the picture's row, which is checked through its
    // unchanged FileID.
    const QVariant pictureKey =
        catalogueValue("SELECT FileID FROM Files WHERE FileName = 'a.jpg' AND VolumnID = 1");
    CliRun run = cli({"update", "Photos"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(duplicates(), (QStringList{pictures, texts}));
    EXPECT_EQ(catalogueValue("SELECT FileID FROM Files WHERE FileName = 'a.jpg' AND VolumnID = 1"),
              pictureKey);

    // Changed content of the same size, and a changed size.
    writeFile(photos + "/2008/a.jpg", picture().replace(0, 4, "JPEG"));
    // The picture keeps its size but gets new first bytes, and a distinct time so the update
    // notices it. b.txt changes size, to 18 bytes.
    setModified(photos + "/2008/a.jpg", 2010);
    writeFile(photos + "/b.txt", "other text, longer");
    run = cli({"update", "Photos"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Both edits count as changed. a.jpg now differs in its first four bytes, which the fast
    // digest reads, so it leaves the picture group, and the longer Photos b.txt leaves the texts.
    EXPECT_TRUE(run.out.contains("2 changed")) << run.out.toStdString();
    EXPECT_EQ(duplicates(), (QStringList{"9 certain: Backup/b.txt, Backup/b2.txt"}));

    // Back as it was: it joins its group again.
    writeFile(photos + "/2008/a.jpg", picture());
    // The restored bytes get yet another time, 2012, so the update re-reads the file. "1" selects
    // Photos by its number.
    setModified(photos + "/2008/a.jpg", 2012);
    ASSERT_EQ(cli({"update", "1"}).status, 0);
    EXPECT_EQ(duplicates(), (QStringList{pictures, "9 certain: Backup/b.txt, Backup/b2.txt"}));
}

TEST_F(DuplicatesCli, AVolumeCataloguedBeforeDigestsGetsThemAtItsNextUpdate)
{
    {
        // Deleting Photos' digests stands for a catalogue made before digests were recorded; until
        // they are back, its files join no group.
        DBConnection db;
        db.open(home.filePath("Data/Data.mdb"));
        db.exec("DELETE FROM FileDigests WHERE FileID IN (SELECT FileID FROM Files WHERE "
                "VolumnID = 1)");
    }
    EXPECT_EQ(duplicates(), (QStringList{"9 certain: Backup/b.txt, Backup/b2.txt"}));
    const CliRun run = cli({"update", "Photos"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // No file changed on disk, so the update reports "0 changed", yet it must still fill in the
    // missing digests.
    EXPECT_TRUE(run.out.contains("0 changed")) << run.out.toStdString();
    // Six digests: a.jpg, b.txt and unique.txt of Photos plus a.jpg, b.txt and b2.txt of Backup;
    // the two empty files get none.
    EXPECT_EQ(duplicates(), (QStringList{pictures, texts}));
    // Every file of a byte or more, and none of the empty ones.
    EXPECT_EQ(catalogueValue("SELECT count(*) FROM FileDigests").toInt(), 6);
    EXPECT_EQ(catalogueValue("SELECT count(*) FROM FileDigests d JOIN Files f USING (FileID) "
                             "WHERE f.FileName = 'empty'")
                  .toInt(),
              0);
}

TEST_F(DuplicatesCli, FullDigestsTellEqualEndsFromEqualFiles)
{
    // Equal at both ends, different in the middle: alike to the fast digest.
    writeFile(tree.filePath("edited/a.jpg"), picture('x'));
    add(tree.filePath("edited"), "Edited");
    // --min-size 1000 leaves out the 9-byte texts, so only the picture group is compared.
    EXPECT_EQ(duplicates({"--min-size", "1000"}),
              (QStringList{"300000 probably: Backup/old/a.jpg, Edited/a.jpg, Photos/2008/a.jpg"}));

    // Read whole, the edited file stands apart, and the others are certain.
    for (const char* volume : {"Photos", "Backup", "Edited"}) {
        // Each volume is re-read whole. The middle byte then splits Edited/a.jpg off, and the
        // remaining two become certain.
        const CliRun run = cli({"update", volume, "--full-digests"});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
    }
    EXPECT_EQ(duplicates({"--min-size", "1000"}),
              (QStringList{"300000 certain: Backup/old/a.jpg, Photos/2008/a.jpg"}));

    // A volume added with full digests has them from the start.
    writeFile(tree.filePath("more/a.jpg"), picture());
    // Passed through add's extra arguments, --full-digests gives the new file a full digest
    // straight away.
    add(tree.filePath("more"), "More", {"--full-digests"});
    EXPECT_EQ(duplicates({"--min-size", "1000"}),
              (QStringList{"300000 certain: Backup/old/a.jpg, More/a.jpg, Photos/2008/a.jpg"}));
}
