// The small media files shipped in tests/data/media: fuzzing seeds and every input a fuzz
// target ever crashed on. Each must go through the readers without harm.
#include "cataloguing/JpegCodec.h"
#include "cataloguing/MediaError.h"
#include "cataloguing/Mp3Tag.h"
#include "cataloguing/Thumbnail.h"
#include "cataloguing/WmaReader.h"

#include "TestSupport.h"

#include <QDirIterator>

#include <gtest/gtest.h>

namespace
{

QStringList sampleFiles()
{
    QStringList files;
    QDirIterator it(testing_support::testFile(QStringLiteral("media")), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

TEST(MediaSamples, EverySampleGoesThroughEveryReader)
{
    const QStringList files = sampleFiles();
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray bytes = testing_support::readFile(file);
        const auto tag = parseId3v1(bytes);
        if (tag) {
            EXPECT_FALSE(id3v1ExtraInfo(tag).isEmpty());
        }
        TWMA_File wma;
        if (wma.ReadFromBytes(bytes)) {
            EXPECT_EQ(wmaExtraInfo(wma).count(QStringLiteral("\r\n")), 10);
        }
        if (looksLikeJpeg(bytes)) {
            try {
                const MadeThumbnail made = makeThumbnailFromBytes(bytes, 160, 70);
                EXPECT_EQ(ReadThumbnailBlob(made.jpeg).size(), made.size);
            } catch (const MediaError&) {
            }
        }
    }
}

TEST(MediaSamples, SeedsReadAsTheyWereMade)
{
    const QString seeds = testing_support::testFile(QStringLiteral("media/seeds/"));
    TWMA_File wma;
    ASSERT_TRUE(wma.ReadFromFile(seeds + "tagged.wma"));
    EXPECT_TRUE(wma.Valid);
    EXPECT_EQ(wma.Title, QStringLiteral("Seed title"));
    EXPECT_EQ(wma.Album, QStringLiteral("Album"));
    EXPECT_EQ(wma.Track, 7); // WM/TrackNumber holds a number and is not read

    const auto tag = readId3v1(seeds + "track.mp3");
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->title, QString::fromUtf8("Café"));
    EXPECT_EQ(tag->track, 5);
    EXPECT_EQ(tag->genre, 255);

    const MadeThumbnail cmyk = MakeThumbnail(seeds + "cmyk.jpg", 160, 70);
    EXPECT_EQ(cmyk.size, QSize(48, 32));
}

} // namespace
