// The small media files shipped in tests/data/media: fuzzing seeds and every input a fuzz
// target ever crashed on. Each must go through the readers without harm, taken by the readers
// it is for and refused by the others.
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
    const QDir root(testing_support::testFile(QStringLiteral("media")));
    QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << root.relativeFilePath(it.next());
    files.sort();
    return files;
}

// What each reader makes of a sample: whether the ID3v1 reader finds a tag, the WMA reader
// reads a valid header, and a thumbnail is made from it.
struct Acceptance {
    const char* file; // below tests/data/media
    bool id3v1;
    bool wma;
    bool thumbnail;
};

constexpr Acceptance kSamples[] = {
    {"seeds/README", false, false, false},         {"seeds/bare.wma", false, true, false},
    {"seeds/cmyk.jpg", false, false, true},        {"seeds/gray.jpg", false, false, true},
    {"seeds/progressive.jpg", false, false, true}, {"seeds/s411.jpg", false, false, true},
    {"seeds/tagged.mp3", true, false, false},      {"seeds/tagged.wma", false, true, false},
    {"seeds/track.mp3", true, false, false},
};

const Acceptance* acceptanceOf(const QString& file)
{
    for (const Acceptance& sample : kSamples) {
        if (file == QLatin1String(sample.file))
            return &sample;
    }
    return nullptr;
}

// Whether a thumbnail is made from the bytes; a refusal must be a MediaError.
bool makesThumbnail(const QByteArray& bytes)
{
    if (!looksLikeJpeg(bytes))
        return false;
    try {
        const MadeThumbnail made = makeThumbnailFromBytes(bytes, 160, 70);
        EXPECT_EQ(ReadThumbnailBlob(made.jpeg).size(), made.size);
        return true;
    } catch (const MediaError&) {
        return false;
    }
}

TEST(MediaSamples, EachSampleIsTakenByTheReadersItIsFor)
{
    const QStringList files = sampleFiles();
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const Acceptance* expected = acceptanceOf(file);
        ASSERT_NE(expected, nullptr) << "a new sample: say in kSamples what the readers make of it";
        const QByteArray bytes =
            testing_support::readFile(testing_support::testFile(QStringLiteral("media/") + file));
        const auto tag = parseId3v1(bytes);
        EXPECT_EQ(bool(tag), expected->id3v1);
        if (tag) {
            EXPECT_FALSE(id3v1ExtraInfo(tag).isEmpty());
        }
        TWMA_File wma;
        const bool wmaRead = wma.ReadFromBytes(bytes);
        EXPECT_EQ(wmaRead && wma.Valid, expected->wma);
        if (wmaRead) {
            EXPECT_EQ(wmaExtraInfo(wma).count(QStringLiteral("\r\n")), 10);
        }
        EXPECT_EQ(makesThumbnail(bytes), expected->thumbnail);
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
