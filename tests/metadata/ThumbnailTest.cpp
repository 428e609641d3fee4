// The JPEG preview in IFD1 of a camera file's EXIF segment.
#include "ExifBuilder.h"
#include "MetadataTestHelpers.h"

#include <gtest/gtest.h>

namespace
{

// The defaults give a preview that can be found: compression 6, the test preview JPEG, and 300
// filler bytes before it. Each case changes one field.
struct Preview {
    uint16_t compression = 6;
    QByteArray bytes = previewJpeg();
    int padding = 300; // bytes of filler so the preview's span is large enough
};

QByteArray jpegWithPreview(const Preview& p)
{
    // No offset or length tag points at the preview, so extraction has to find it by its markers
    // in the bytes after the directories, where the 0x55 filler comes first.
    TiffBuilder tiff;
    const int ifd1 = tiff.addIfd();
    tiff.addAscii(0, 0x010F, "CAMCO");
    tiff.addLong(0, 0x0100, 2048);
    tiff.setNext(0, ifd1);
    tiff.addShort(ifd1, 0x0103, p.compression);
    tiff.addLong(ifd1, 0x0100, 160);
    tiff.appendTail(QByteArray(p.padding, '\x55') + p.bytes);
    return jpegFile({exifApp1(tiff.build())});
}

TEST(ThumbnailTest, ExtractsACompressedPreviewBetweenItsMarkers)
{
    auto data = readBytes(jpegWithPreview({}));
    ASSERT_TRUE(data->HasEmbeddedThumbnail());
    const QString shortText = data->Exif()->ShortInfoText();
    data->Exif()->ReadThumbnailDirectory();
    EXPECT_EQ(data->Exif()->ThumbCompression, 6);
    EXPECT_EQ(data->ExtractEmbeddedThumbnail(), previewJpeg());
    // The thumbnail directory's width replaces the captured one; the texts were taken first.
    EXPECT_TRUE(shortText.contains(" 2048w "));
    EXPECT_EQ(data->Exif()->ImageWidth, 160);
    // The thumbnail directory's entries come in the order stored, so the first is compression 6,
    // shown as Jpeg.
    ASSERT_EQ(data->Exif()->ThumbEntries().size(), 2u);
    EXPECT_EQ(data->Exif()->ThumbEntries()[0].Text, QStringLiteral("Jpeg"));
}

TEST(ThumbnailTest, FindsNoPreviewInTheseCases)
{
    const QByteArray app0First("\xFF\xD8\xFF\xE0\x00\x02\xFF\xD9", 8);
    const QByteArray huffmanFirst("\xFF\xD8\xFF\xC4\x00\x02\xFF\xD9", 8);
    struct Case {
        const char* what;
        Preview preview;
        bool readDirectory;
        bool found;
    };
    // A preview may start with a Huffman table but not with APP0. Compression 1, a preview missing
    // its last two bytes, or an unread thumbnail directory each give nothing.
    const Case cases[] = {
        {"preview found", {}, true, true},
        {"starting with a Huffman table", {6, huffmanFirst, 300}, true, true},
        {"starting with APP0", {6, app0First, 300}, true, false},
        {"uncompressed", {1, previewJpeg(), 300}, true, false},
        {"cut before its end", {6, previewJpeg().chopped(2), 300}, true, false},
        {"directory not read", {}, false, false},
    };
    for (const Case& c : cases) {
        auto data = readBytes(jpegWithPreview(c.preview));
        ASSERT_TRUE(data->HasEmbeddedThumbnail()) << c.what;
        if (c.readDirectory)
            data->Exif()->ReadThumbnailDirectory();
        EXPECT_EQ(data->ExtractEmbeddedThumbnail().isEmpty(), !c.found) << c.what;
    }
}

TEST(ThumbnailTest, NeedsADirectoryPastOffset21AndMoreThan256BytesFromIt)
{
    // With no filler, the span from the thumbnail directory is at most 256 bytes.
    auto small = readBytes(jpegWithPreview({6, previewJpeg(), 0}));
    const TImageInfo& info = *small->Exif();
    EXPECT_LE(info.ThumbSpan, 256);
    EXPECT_FALSE(small->HasEmbeddedThumbnail());
    EXPECT_TRUE(small->ThumbnailBytes().isEmpty());

    // IFD1 at TIFF offset 20: the main directory has one entry and links straight on.
    TiffBuilder tiff;
    const int ifd1 = tiff.addIfd();
    tiff.addShort(0, 0x0112, 1);
    tiff.setNext(0, ifd1);
    tiff.addShort(ifd1, 0x0103, 6);
    tiff.appendTail(QByteArray(400, '\0') + previewJpeg());
    ASSERT_EQ(tiff.offsetOf(ifd1), 26u);
    QByteArray bytes = tiff.build();
    // IFD0's next link sits after its 2-byte count and one 12-byte entry, at 8 + 2 + 12 = 22.
    // Pointing it at 20 places IFD1 below 21, even though 400 bytes follow.
    bytes.replace(8 + 2 + 12, 4, tiff.u32(20));
    auto early = readBytes(jpegFile({exifApp1(bytes)}));
    EXPECT_EQ(early->Exif()->ThumbDirOffset, 20);
    EXPECT_FALSE(early->HasEmbeddedThumbnail());
}

TEST(ThumbnailTest, TiffFilesNeverOfferAPreview)
{
    TiffBuilder tiff;
    const int ifd1 = tiff.addIfd();
    tiff.addShort(0, 0x0112, 1);
    tiff.setNext(0, ifd1);
    tiff.addShort(ifd1, 0x0103, 6);
    tiff.appendTail(QByteArray(400, '\0') + previewJpeg());
    // Read as a.tif, the same IFD1 and preview bytes that a JPEG's EXIF segment would offer give
    // no thumbnail.
    auto data = readBytes(tiff.build(), QStringLiteral("a.tif"));
    EXPECT_TRUE(data->HasExifSegment());
    EXPECT_FALSE(data->HasEmbeddedThumbnail());
    EXPECT_TRUE(data->ExtractEmbeddedThumbnail().isEmpty());
}

} // namespace
