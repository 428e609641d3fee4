/*
 * Tests the JPEG codec's decoder, size probe and encoder on streams made by the fixtures, by
 * TurboJPEG and by libjpeg directly. decodeJpeg is checked for the scale it picks for a requested
 * minimum size, for turning inverted CMYK into RGB, and for refusing broken, oversized and
 * coefficient-heavy streams with MediaError. It is also checked against Qt's reader on unusual
 * chroma samplings. encodeJpeg must write a baseline three-component stream for every source
 * format tried. progressiveGradient builds a large progressive stream one row at a time, so no
 * full-size image is ever held.
 */
#include "cataloguing/JpegCodec.h"
#include "cataloguing/MediaError.h"

#include "MediaFixtures.h"

#include <QFile>

#include <cstdio>
#include <vector>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <turbojpeg.h>

#include <gtest/gtest.h>

using namespace media_fixtures;

namespace
{

TEST(JpegDecode, ScalesByTheStrongestFactorThatKeepsTheTargetSize)
{
    // Each row gives the source size, the size the result must still cover, and the decoded size
    // expected. Take 1000 x 750 asked for at least 160 x 120: 1/8 gives 125 x 94, which is too
    // small, so 1/4 is used and gives 250 x 188, with 187.5 rounded up. Take 600 x 400 asked for
    // 160 x 107: 1/4 gives 150 x 100, so 3/8 is used and gives 225 x 150.
    const struct {
        int w, h;
        QSize atLeast;
        QSize decoded;
    } cases[] = {
        {4000, 3000, {180, 135}, {500, 375}}, // 1/8
        {1000, 750, {160, 120}, {250, 188}},  // 1/4: 1/8 would give 125 x 94
        {600, 400, {160, 107}, {225, 150}},   // 3/8
        {1000, 1000, {160, 160}, {250, 250}}, {100, 50, {100, 50}, {100, 50}}, // no reduction
        {1600, 1200, {}, {1600, 1200}}, // nothing asked: full size
    };
    for (const auto& c : cases) {
        QSize full;
        // full receives the stream's own size whatever scale is chosen.
        const QImage image = decodeJpeg(jpegOf(gradientImage(c.w, c.h), 80), c.atLeast, &full);
        EXPECT_EQ(full, QSize(c.w, c.h));
        EXPECT_EQ(image.size(), c.decoded) << c.w << "x" << c.h;
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
    }
}

TEST(JpegDecode, AdobeCmykStreamsBecomeRgb)
{
    // Inverted CMYK as Adobe applications write it: no cyan, full magenta and yellow, no
    // black is stored as 255, 0, 0, 255 and shows red.
    const int w = 16, h = 16;
    QByteArray cmyk;
    for (int i = 0; i < w * h; ++i)
        cmyk += QByteArray("\xFF\x00\x00\xFF", 4);
    tjhandle encoder = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long length = 0;
    // A pitch of 0 tells TurboJPEG that the rows are packed, at width times 4 bytes each.
    ASSERT_EQ(tjCompress2(encoder, reinterpret_cast<const unsigned char*>(cmyk.constData()), w, 0,
                          h, TJPF_CMYK, &out, &length, TJSAMP_444, 95, 0),
              0);
    const QByteArray jpeg(reinterpret_cast<const char*>(out), qsizetype(length));
    // out was allocated by TurboJPEG, so it is released with tjFree once its bytes are copied.
    tjFree(out);
    tjDestroy(encoder);

    const QColor pixel = decodeJpeg(jpeg).pixelColor(8, 8);
    // The colour is checked within a tolerance because quality 95 is still lossy.
    EXPECT_GT(pixel.red(), 240);
    EXPECT_LT(pixel.green(), 15);
    EXPECT_LT(pixel.blue(), 15);
}

TEST(JpegDecode, BrokenStreamsAreErrors)
{
    const QByteArray jpeg = jpegOf(gradientImage(64, 48));
    // The cases are an empty stream, a stream cut after 40 bytes, a header declaring 30000 x
    // 30000, and a start marker with no frame header behind it.
    EXPECT_THROW(decodeJpeg(QByteArray()), MediaError);
    EXPECT_THROW(decodeJpeg(jpeg.left(40)), MediaError);
    EXPECT_THROW(decodeJpeg(withDeclaredSize(jpeg, 30000, 30000)), MediaError);
    EXPECT_THROW(jpegImageSize(QByteArray("\xFF\xD8\xFF", 3)), MediaError);
    EXPECT_EQ(jpegImageSize(jpeg), QSize(64, 48));
}

// A progressive stream written by libjpeg row by row, with no picture in memory: a smooth
// gradient with full-resolution chroma, the most coefficients a picture of its size can have.
QByteArray progressiveGradient(int width, int height)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows this buffer itself, which is why it is released with std::free
    // at the end.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 75, TRUE);
    // jpeg_set_defaults gives luma 2 x 2 sampling; setting it to 1 x 1 puts the chroma at full
    // resolution.
    info.comp_info[0].h_samp_factor = 1;
    info.comp_info[0].v_samp_factor = 1;
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // One RGB row is reused for every scanline, so memory stays at one row whatever the height.
    std::vector<JSAMPLE> row(size_t(width) * 3);
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (size_t x = 0; x < size_t(width); ++x) {
            // Red rises across the row, green rises down the rows, and blue stays at 128. This is
            // what makes the middle pixel about 127, 127, 128 in the 50-megapixel test.
            row[3 * x] = JSAMPLE(x * 255 / size_t(width));
            row[3 * x + 1] = JSAMPLE(y * 255 / height);
            row[3 * x + 2] = 128;
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    const QByteArray jpeg(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return jpeg;
}

TEST(JpegDecode, RefusesProgressiveStreamsWhoseCoefficientsWouldNotFitTheBound)
{
    // A few hundred bytes declaring 14000 x 14000 pixels (under the pixel limit): decoding
    // them would hold some 600 MB of coefficients in colour, 374 MiB in grey.
    const QImage colour = gradientImage(64, 48);
    for (const QImage& picture : {colour, colour.convertToFormat(QImage::Format_Grayscale8)}) {
        const QByteArray bomb = withDeclaredSize(jpegOf(picture, 90, true), 14000, 14000);
        // The stream stays under 4 KiB while its header declares 14000 x 14000 pixels.
        ASSERT_LT(bomb.size(), 4096);
        EXPECT_EQ(jpegImageSize(bomb), QSize(14000, 14000));
        try {
            // Even a small requested size does not let the stream through.
            decodeJpeg(bomb, QSize(160, 160));
            ADD_FAILURE() << "decoded " << picture.format();
        } catch (const MediaError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("JPEG error: decoding the picture would need "
                                                  "more than 320 MB of memory"));
        }
    }
}

TEST(JpegDecode, DecodesA50MegapixelProgressivePicture)
{
    const QByteArray jpeg = progressiveGradient(8660, 5774);
    QSize full;
    // Asked for 160 x 160, the decoder takes 1/8: 8660 / 8 = 1082.5 is rounded up to 1083, and
    // 5774 / 8 = 721.75 is rounded up to 722. Both still cover 160.
    const QImage image = decodeJpeg(jpeg, QSize(160, 160), &full);
    EXPECT_EQ(full, QSize(8660, 5774));
    ASSERT_EQ(image.size(), QSize(1083, 722));
    // This pixel maps to about x 4330 and y 2888 in the source. The gradient gives red 4330 * 255
    // / 8660 = 127 and green 2888 * 255 / 5774 ≈ 127 there.
    const QColor middle = image.pixelColor(541, 361);
    EXPECT_NEAR(middle.red(), 127, 3);
    EXPECT_NEAR(middle.green(), 127, 3);
    EXPECT_NEAR(middle.blue(), 128, 3);
}

TEST(JpegDecode, DecodesEverySamplingTheStandardAllows)
{
    // Luma 3 x 1 and chroma finer than luma: TurboJPEG's own interface refuses both. The
    // reference is Qt's reader, another libjpeg decode.
    for (const char* name : {"311.jpg", "chroma22_luma11.jpg", "411.jpg"}) {
        // The corpus directory is a string macro pasted in front of the file name.
        QFile file(QStringLiteral(PIXLORE_FUZZ_CORPUS_DIR "/fuzz_thumbnail/") +
                   QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray jpeg = file.readAll();
        const QImage expected =
            QImage::fromData(jpeg, "JPEG").convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(expected.isNull()) << name;
        EXPECT_EQ(jpegImageSize(jpeg), expected.size()) << name;
        const QImage decoded = decodeJpeg(jpeg);
        // The full-size decode must equal Qt's decode pixel for pixel.
        EXPECT_EQ(decoded, expected) << name;
        EXPECT_EQ(decodeJpeg(jpeg, QSize(10, 8)).size(), QSize(10, 8)) << name; // 1/4
    }
}

TEST(JpegEncode, WritesBaselineThreeComponentStreamsOfAnyImage)
{
    // The sources are colour, grey, colour with alpha and an indexed palette; each must still be
    // written with three components.
    const QImage sources[] = {
        gradientImage(33, 17),
        gradientImage(20, 20).convertToFormat(QImage::Format_Grayscale8),
        gradientImage(9, 5).convertToFormat(QImage::Format_ARGB32),
        gradientImage(7, 3).convertToFormat(QImage::Format_Indexed8),
    };
    for (const QImage& source : sources) {
        const QByteArray jpeg = encodeJpeg(source, 80);
        EXPECT_TRUE(isBaselineThreeComponent(jpeg)) << source.format();
        EXPECT_EQ(jpegImageSize(jpeg), source.size());
    }
    // A null image cannot be encoded, so encodeJpeg throws.
    EXPECT_THROW(encodeJpeg(QImage(), 80), MediaError);
}

} // namespace
