// Damaged, misnamed and hostile files: each is stored with the texts it allows, an error is
// logged where the reading failed, and the scan goes on.
#include "RecordsFixture.h"

#include "app/Manage_Utilities.h"
#include "cataloguing/Thumbnail.h"

#include <QtEndian>

using namespace media_fixtures;

namespace
{

// The eleven lines of an ASF header that was read but whose values fail the validity test.
const char kZeroWmaText[] = "Title: \r\nArtist: \r\nAlbum: \r\nTrack: 0\r\nYear: \r\nGenre: \r\n"
                            "Comment: \r\nChannel Mode: Unknown\r\nSample Rate: 0 hz\r\n"
                            "Duration: .000 sec.\r\nBit Rate:0 kbit";

// An MP3-looking file: an ID3v2 header, some frame bytes and an ID3v1 tag at the end.
QByteArray mp3Bytes()
{
    QByteArray tag(128, '\0');
    tag.replace(0, 3, "TAG");
    tag.replace(3, 5, "Intro");
    tag[127] = char(17);
    return QByteArray("ID3\x03\x00\x00\x00\x00\x00\x00", 10) + QByteArray(400, '\xFF') + tag;
}

// A header object whose low size word is replaced.
QByteArray withObjectSize(QByteArray object, quint32 size)
{
    qToLittleEndian<quint32>(size, object.data() + 16);
    return object;
}

struct DamagedCase {
    const char* name;
    QByteArray bytes;
    enum Texts { Basic, Dimensions, ReaderTexts } texts;
    const char* extraInfo; // exact, for the basic texts; null: not checked here
    bool thumbnail;
    const char* logged; // a part of the log entry naming the failure; null: nothing logged
};

} // namespace

TEST_F(RecordsTest, DamagedAndMisnamedFilesAreStoredWithTheTextsTheyAllowAndTheScanGoesOn)
{
    const QByteArray smallJpeg = jpegOf(gradientImage(64, 48));
    const QByteArray photo = jpegOf(gradientImage(800, 600));
    const QByteArray wma =
        asfHeader({filePropertiesObject(128000), streamPropertiesObject(2, 44100, 16000)});
    const DamagedCase cases[] = {
        // Declares 65500 x 65500 pixels: refused before any pixel is decoded.
        {"huge.jpg", withDeclaredSize(smallJpeg, 65500, 65500), DamagedCase::Basic, "", false,
         "too large"},
        {"notes.jpg", "just some text\n", DamagedCase::Basic, "", false, "notes.jpg"},
        // The second half is missing: what was read still makes a picture.
        {"cut.jpg", photo.left(photo.size() / 2), DamagedCase::Dimensions, nullptr, true, nullptr},
        // The strip lies far beyond the end of the file: the picture cannot be loaded.
        {"bogus-strip.tif", grayTiffOf(64, 48, 1 << 30), DamagedCase::ReaderTexts, nullptr, false,
         "bogus-strip.tif"},
        {"empty.gif", QByteArray(), DamagedCase::Basic, "", false, "empty.gif"},
        {"short.mp3", QByteArray(100, 'x'), DamagedCase::Basic, "", false, nullptr},
        {"no-tag.mp3", QByteArray(1000, '\xFF'), DamagedCase::Basic, "", false, nullptr},
        {"really-an-mp3.wma", mp3Bytes(), DamagedCase::Basic, kZeroWmaText, false, nullptr},
        // WMA headers that cannot be read are logged as MP3 files that cannot be read are.
        // One object but a count of two billion: the walk stops at the header's end.
        {"wild-count.wma", asfHeader({filePropertiesObject(128000)}, 0x7FFFFFFF),
         DamagedCase::Basic, "", false, "declares more objects than it holds"},
        // An object claiming 4 GB: the next one is looked for far past the end.
        {"wild-size.wma",
         asfHeader({withObjectSize(filePropertiesObject(128000), 0xFFFFFFF0),
                    streamPropertiesObject(2, 44100, 16000)}),
         DamagedCase::Basic, "", false, "ends early"},
        // Objects of one byte, two billion of them: refused at the first, not crept through.
        {"creeping.wma", asfHeader({withObjectSize(filePropertiesObject(128000), 1)}, 0x7FFFFFFF),
         DamagedCase::Basic, "", false, "smaller than its own header"},
        {"tiny.wma", QByteArray(10, '\0'), DamagedCase::Basic, "", false, "ends early"},
        {"zero-count.wma", asfHeader({}, 0), DamagedCase::Basic, kZeroWmaText, false, nullptr},
        {"good.wma", wma, DamagedCase::Basic, nullptr, false, nullptr},
    };
    // One modification time for every file, so that the basic texts can be written out.
    for (const DamagedCase& c : cases) {
        QFile file(put(c.name, c.bytes));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2005, 3, 1), QTime(10, 20, 30)),
                                     QFileDevice::FileModificationTime));
    }
    put("zz-after.txt", "the scan goes on");

    const AddVolumeResult r = scan();
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.counts.files, int(std::size(cases)) + 1);
    EXPECT_EQ(r.counts.errors, 0);
    const QString log = logText();

    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = root + "/" + c.name;
        const StoredFile f = stored(c.name);
        EXPECT_EQ(f.fileType, ShellTypeName(c.name));
        // The size in kilobytes plus one, with two decimals.
        const QString basic =
            "Type: " + f.fileType + " Date Modified: 2005-03-01 10:20:30 Size: " +
            testing_support::localNumber(QString::number(c.bytes.size() / 1024.0 + 1, 'f', 2)) +
            " KB";
        switch (c.texts) {
        case DamagedCase::Basic:
            EXPECT_EQ(f.fileInfo, basic);
            break;
        case DamagedCase::Dimensions:
            EXPECT_TRUE(f.fileInfo.startsWith("Dimensions: ")) << f.fileInfo.toStdString();
            break;
        case DamagedCase::ReaderTexts:
            EXPECT_NE(f.fileInfo, basic);
            EXPECT_TRUE(f.fileInfo.startsWith(c.name)) << f.fileInfo.toStdString();
            break;
        }
        if (c.extraInfo) {
            EXPECT_EQ(f.extraInfo, QString::fromLatin1(c.extraInfo));
        }
        EXPECT_EQ(f.hasThumbnail, c.thumbnail);
        if (c.logged) {
            EXPECT_TRUE(log.contains(QStringLiteral("%1: ").arg(path)) ||
                        log.contains(QStringLiteral("\"%1\"").arg(path)))
                << log.toStdString();
            EXPECT_TRUE(log.contains(QLatin1String(c.logged)));
        } else {
            EXPECT_FALSE(log.contains(c.name)) << log.toStdString();
        }
    }
    const QString good = stored("good.wma").extraInfo;
    EXPECT_TRUE(good.contains("\r\nChannel Mode: Stereo\r\nSample Rate: 44100 hz\r\n"));
    EXPECT_TRUE(good.endsWith(" sec.\r\nBit Rate:128 kbit")) << good.toStdString();
    EXPECT_GT(stored("zz-after.txt").id, 0);
}

TEST_F(RecordsTest, BrokenCameraFilesAreEachStoredAndNeverStopTheScan)
{
    SKIP_WITHOUT_TESTDATA();
    const QDir invalid(testing_support::testdataDir() + "/camera/jpg/invalid");
    QStringList names = invalid.entryList({"*.jpg"}, QDir::Files);
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names)
        copyTestdata("jpg/invalid/" + name);
    copyTestdata("jpg/corrupted.jpg");
    names << "corrupted.jpg";
    put("zz-after.txt", "the scan goes on");

    const AddVolumeResult r = scan();
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.counts.files, names.size() + 1);
    EXPECT_EQ(r.counts.errors, 0);
    const QString log = logText();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const StoredFile f = stored(name);
        EXPECT_FALSE(f.fileInfo.isEmpty());
        // A file either has its thumbnail or its reading failure in the log.
        EXPECT_NE(f.hasThumbnail, log.contains(name));
        if (f.hasThumbnail) {
            EXPECT_GE(FindJpegStart(f.thumbnail), 0);
        }
    }
    EXPECT_GT(stored("zz-after.txt").id, 0);
}

TEST_F(RecordsTest, MusicFilesCarryTheirTagsAsExtraInfo)
{
    put("song.mp3", mp3Bytes());
    // 16,000 bytes at a maximum of 128,000 bits per second: one second.
    QByteArray wma =
        asfHeader({filePropertiesObject(128000), streamPropertiesObject(1, 22050, 8000),
                   contentDescriptionObject(utf16("Intro"), utf16("Band"), {}, utf16("live"), {}),
                   extendedDescriptionObject(
                       {{utf16(QStringLiteral("WM/AlbumTitle") + QChar(0)), 0, utf16("First")},
                        {utf16("WM/Track"), 0, utf16("07")}})});
    wma += QByteArray(16000 - wma.size(), '\0');
    put("clip.WMA", wma);
    const AddVolumeResult r = scan();
    EXPECT_EQ(r.counts.errors, 0);

    const StoredFile mp3 = stored("song.mp3");
    EXPECT_EQ(mp3.extraInfo,
              "Title: Intro\r\nArtist: \r\nAlbum: \r\nYear: \r\nComment: \r\nGenre: Rock");
    EXPECT_TRUE(mp3.fileInfo.startsWith("Type: " + ShellTypeName("song.mp3") + " Date Modified: "));
    EXPECT_EQ(stored("clip.WMA").extraInfo,
              "Title: Intro\r\nArtist: Band\r\nAlbum: First\r\nTrack: 7\r\nYear: \r\nGenre: \r\n"
              "Comment: live\r\nChannel Mode: Mono\r\nSample Rate: 22050 hz\r\n"
              "Duration: 1.000 sec.\r\nBit Rate:64 kbit");
    EXPECT_TRUE(logText().isEmpty()) << logText().toStdString();
}
