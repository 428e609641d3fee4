// Music files of every kind we read through the tag reader: their texts, typed facts and
// covers, made at test time with ffmpeg.
#include "RecordsFixture.h"

#include "MediaTools.h"

#include "app/Manage_Utilities.h"
#include "cataloguing/Thumbnail.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace
{

using media_fixtures::gradientImage;
using media_tools::ffmpeg;
using media_tools::tagOptions;
using media_tools::toneInput;

// ffmpeg's options that attach the second input (a JPEG) as the cover.
const QStringList kAttachCover{"-map", "0",    "-map",           "1",
                               "-c:v", "copy", "-disposition:v", "attached_pic"};

struct MusicCase {
    const char* name;
    QStringList codec;     // ffmpeg's options for the audio and the container
    bool embeddedCover;    // the cover picture goes into the file
    QString extraInfo;     // exact up to the bit rate line
    const char* bitRateRe; // the last line's form
    bool thumbnail;
};

// An ID3v2.2 tag (three-letter frames) with a title and an artist.
QByteArray id3v22Tag()
{
    const auto frame = [](const char* id, const QByteArray& text) {
        const QByteArray body = '\0' + text; // ISO-8859-1
        return QByteArray(id) + char(0) + char(body.size() >> 8) + char(body.size() & 0xFF) + body;
    };
    const QByteArray frames = frame("TT2", "Old Song") + frame("TP1", "Old Band");
    return QByteArray("ID3\x02\x00\x00", 6) + char(0) + char(0) + char(frames.size() >> 7) +
           char(frames.size() & 0x7F) + frames;
}

class MusicRecords : public RecordsTest
{
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        cover = tree.path() + "/cover-art.jpg";
        ASSERT_TRUE(gradientImage(300, 200).save(cover, "JPEG"));
    }

    // Makes root/<name> from a one-second tone with the song's tags.
    bool make(const QString& name, const QStringList& codec, bool withCover,
              const QStringList& tags)
    {
        QStringList arguments = toneInput(1.0);
        if (withCover)
            arguments << "-i" << cover << kAttachCover;
        const QString path = root + "/" + name;
        QDir().mkpath(QFileInfo(path).path());
        return ffmpeg(arguments + codec + tags + QStringList{path});
    }

    QString cover;
};

const QStringList kSongTags = tagOptions("Song", "Band", "Disc", "2021", "Jazz", 3, "Note");
constexpr const char* kSongText =
    "Title: Song\r\nArtist: Band\r\nAlbum: Disc\r\nYear: 2021\r\nComment: Note\r\nGenre: Jazz\r\n"
    "Track: 3\r\nDuration: 0:01\r\n";

} // namespace

TEST_F(MusicRecords, EachKindGetsItsTagsLengthFactsAndCover)
{
    // ffmpeg writes an MP3's comment as a user text frame, not as the comment frame, and a
    // WavPack file's year under a key of its own: those lines stay empty.
    const QString mp3Text = QString(kSongText).replace("Comment: Note", "Comment: ");
    const QString wavPackText = QString(kSongText).replace("Year: 2021", "Year: ");
    const MusicCase cases[] = {
        {"id3v24.mp3",
         {"-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "4", "-write_id3v1", "0"},
         true,
         mp3Text,
         "Bit Rate: 1[23]\\d kbps",
         true},
        {"id3v23.mp3",
         {"-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "3", "-write_id3v1", "0"},
         false,
         mp3Text,
         "Bit Rate: 1[23]\\d kbps",
         false},
        {"song.flac", {"-c:a", "flac"}, true, kSongText, "Bit Rate: \\d+ kbps", true},
        {"song.ogg", {"-c:a", "libvorbis"}, false, kSongText, "Bit Rate: \\d+ kbps", false},
        {"song.opus", {"-c:a", "libopus"}, false, kSongText, "Bit Rate: \\d+ kbps", false},
        {"song.m4a", {"-c:a", "aac", "-b:a", "96k"}, true, kSongText, "Bit Rate: \\d+ kbps", true},
        // WAV keeps its tags in a RIFF INFO list, AIFF in an ID3v2 chunk, WavPack in APEv2.
        // 44,100 16-bit samples a second are 705.6 kbit/s.
        {"song.wav", {"-c:a", "pcm_s16le"}, false, kSongText, "Bit Rate: 70[56] kbps", false},
        {"song.aiff",
         {"-c:a", "pcm_s16be", "-write_id3v2", "1"},
         false,
         mp3Text,
         "Bit Rate: 70[56] kbps",
         false},
        {"song.wv", {"-c:a", "wavpack"}, false, wavPackText, "Bit Rate: \\d+ kbps", false},
    };
    for (const MusicCase& c : cases)
        ASSERT_TRUE(make(c.name, c.codec, c.embeddedCover, kSongTags)) << c.name;

    const AddVolumeResult r = scan();
    EXPECT_EQ(r.counts.errors, 0);
    const QString log = logText();
    for (const MusicCase& c : cases) {
        SCOPED_TRACE(c.name);
        const StoredFile f = stored(c.name);
        EXPECT_EQ(f.fileType, ShellTypeName(c.name));
        EXPECT_TRUE(f.fileInfo.startsWith("Type: " + f.fileType + " Date Modified: "))
            << f.fileInfo.toStdString();
        EXPECT_TRUE(f.extraInfo.startsWith(c.extraInfo)) << f.extraInfo.toStdString();
        const QString lastLine = f.extraInfo.section("\r\n", -1);
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("^%1$").arg(c.bitRateRe)).match(lastLine).hasMatch())
            << lastLine.toStdString();
        EXPECT_EQ(f.hasThumbnail, c.thumbnail);
        if (c.thumbnail) {
            // Made by the image thumbnails' rule: 300 x 200 at 160 is 160 x 107.
            EXPECT_EQ(ReadThumbnailBlob(f.thumbnail).size(), QSize(160, 107));
        }
        EXPECT_FALSE(log.contains(c.name)) << log.toStdString();

        // The typed facts beside the texts.
        std::unique_ptr<TBaseFile> record = createFileRecordFor(root + "/" + c.name, db, 160, 70);
        ASSERT_TRUE(record->readInfoGuarded()) << record->readError().toStdString();
        const MediaFacts& facts = record->facts;
        EXPECT_EQ(facts.title, "Song");
        EXPECT_EQ(facts.artist, "Band");
        EXPECT_EQ(facts.album, "Disc");
        EXPECT_EQ(facts.genre, "Jazz");
        EXPECT_EQ(facts.year, c.extraInfo.contains("Year: 2021") ? 2021 : 0);
        EXPECT_EQ(facts.track, 3);
        ASSERT_TRUE(facts.durationSeconds.has_value());
        EXPECT_NEAR(*facts.durationSeconds, 1.0, 0.1);
    }
}

TEST_F(MusicRecords, AnMp3KeepsItsId3v1TagAndTakesFromId3v2WhatTheOldTagLacks)
{
    const QStringList mp3{"-c:a", "libmp3lame", "-b:a", "128k"};
    const QString longTitle = "A Title Longer Than Thirty Bytes Can Hold";
    // Both tags: ID3v1 cuts the title at 30 bytes and has no room for the genre "Jazz Funk
    // Fusion"; ID3v2 has both whole.
    ASSERT_TRUE(make("both.mp3", mp3 + QStringList{"-id3v2_version", "3", "-write_id3v1", "1"},
                     false,
                     tagOptions(longTitle, "Band", "Disc", "1999", "Jazz Funk Fusion", 5, "")));
    // No tag at all: nothing to show but what the stream says.
    ASSERT_TRUE(
        make("bare.mp3", mp3 + QStringList{"-id3v2_version", "0", "-write_id3v1", "0"}, false, {}));
    QByteArray old = testing_support::readFile(root + "/bare.mp3");
    put("v22.mp3", id3v22Tag() + old);
    scan();
    // The average over the whole stream: 128 kbit/s frames and the stream's header frame.
    const QString bitRate = stored("bare.mp3").extraInfo.section("Bit Rate: ", 1);
    EXPECT_TRUE(bitRate == "128 kbps" || bitRate == "131 kbps") << bitRate.toStdString();

    EXPECT_EQ(stored("both.mp3").extraInfo,
              "Title: " + longTitle +
                  "\r\nArtist: Band\r\nAlbum: Disc\r\nYear: 1999\r\nComment: \r\n"
                  "Genre: Jazz Funk Fusion\r\nTrack: 5\r\nDuration: 0:01\r\nBit Rate: " +
                  bitRate);
    EXPECT_EQ(stored("bare.mp3").extraInfo, "Duration: 0:01\r\nBit Rate: " + bitRate);
    EXPECT_TRUE(stored("v22.mp3").extraInfo.startsWith(
        "Title: Old Song\r\nArtist: Old Band\r\nAlbum: \r\nYear: \r\nComment: \r\nDuration: "))
        << stored("v22.mp3").extraInfo.toStdString();
}

TEST_F(MusicRecords, AFileWithoutAPictureTakesItsFoldersCover)
{
    ASSERT_TRUE(make("album/one.ogg", {"-c:a", "libvorbis"}, false, kSongTags));
    ASSERT_TRUE(make("album/two.flac", {"-c:a", "flac"}, true, kSongTags));
    ASSERT_TRUE(gradientImage(100, 400).save(root + "/album/folder.jpg", "JPEG"));
    ASSERT_TRUE(make("single/three.ogg", {"-c:a", "libvorbis"}, false, kSongTags));
    scan();

    // The folder's picture for the file without one; the file's own before the folder's.
    EXPECT_EQ(ReadThumbnailBlob(stored("one.ogg").thumbnail).size(), QSize(40, 160));
    EXPECT_EQ(ReadThumbnailBlob(stored("two.flac").thumbnail).size(), QSize(160, 107));
    EXPECT_FALSE(stored("three.ogg").hasThumbnail);
}

TEST_F(MusicRecords, TruncatedAndMisnamedFilesGiveAnErrorAndTheBasicTextsOnly)
{
    ASSERT_TRUE(make("whole.flac", {"-c:a", "flac"}, true, kSongTags));
    ASSERT_TRUE(make("whole.m4a", {"-c:a", "aac"}, true, kSongTags));
    const QByteArray flac = testing_support::readFile(root + "/whole.flac");
    const QByteArray m4a = testing_support::readFile(root + "/whole.m4a");
    QFile::remove(root + "/whole.flac");
    QFile::remove(root + "/whole.m4a");
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut.flac", flac.left(30)},
        {"cut.m4a", m4a.left(40)},
        {"photo.flac", media_fixtures::jpegOf(gradientImage(64, 48))},
        {"text.ogg", "OggS but then nothing of a stream"},
        {"text.wav", "RIFF\x10\0\0\0WAVE and no chunks"},
        {"empty.opus", {}},
        {"flac-named.m4a", QByteArray("just text, no box at all")},
    };
    for (const auto& c : cases)
        put(c.name, c.bytes);
    const AddVolumeResult r = scan();
    EXPECT_TRUE(r.error.isEmpty());
    const QString log = logText();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StoredFile f = stored(c.name);
        EXPECT_TRUE(f.fileInfo.startsWith("Type: ")) << f.fileInfo.toStdString();
        EXPECT_EQ(f.extraInfo, "");
        EXPECT_FALSE(f.hasThumbnail);
        EXPECT_TRUE(log.contains(QLatin1String(c.name))) << log.toStdString();
    }
}

TEST_F(MusicRecords, ACoverMadeOnceServesTheSameSettingsOnlyAndAChangedFolderPictureIsMadeAgain)
{
    ASSERT_TRUE(make("album/one.flac", {"-c:a", "flac"}, true, kSongTags));
    ASSERT_TRUE(make("album/two.ogg", {"-c:a", "libvorbis"}, false, kSongTags));
    ASSERT_TRUE(gradientImage(100, 400).save(root + "/album/folder.jpg", "JPEG"));
    const auto thumbnailOf = [this](const QString& name, int size) {
        std::unique_ptr<TBaseFile> record =
            createFileRecordFor(root + "/album/" + name, db, size, 70);
        EXPECT_TRUE(record->readInfoGuarded()) << record->readError().toStdString();
        const TMediaFile* media = mediaRecord(*record);
        return media ? ReadThumbnailBlob(media->Thumbnail).size() : QSize();
    };
    EXPECT_EQ(thumbnailOf("one.flac", 160), QSize(160, 107));
    EXPECT_EQ(thumbnailOf("one.flac", 64), QSize(64, 43));
    EXPECT_EQ(thumbnailOf("two.ogg", 160), QSize(40, 160));
    // The folder's picture replaced by one of another shape: the new one is shown.
    ASSERT_TRUE(gradientImage(400, 100).save(root + "/album/folder.jpg", "JPEG"));
    EXPECT_EQ(thumbnailOf("two.ogg", 160), QSize(160, 40));
}
