#include "cataloguing/JpegCodec.h"
#include "cataloguing/MediaError.h"

#include "MediaFixtures.h"

#include <turbojpeg.h>

#include <gtest/gtest.h>

using namespace media_fixtures;

namespace
{

TEST(JpegDecode, ScalesByTheStrongestFactorThatKeepsTheTargetSize)
{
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
    ASSERT_EQ(tjCompress2(encoder, reinterpret_cast<const unsigned char*>(cmyk.constData()), w, 0,
                          h, TJPF_CMYK, &out, &length, TJSAMP_444, 95, 0),
              0);
    const QByteArray jpeg(reinterpret_cast<const char*>(out), qsizetype(length));
    tjFree(out);
    tjDestroy(encoder);

    const QColor pixel = decodeJpeg(jpeg).pixelColor(8, 8);
    EXPECT_GT(pixel.red(), 240);
    EXPECT_LT(pixel.green(), 15);
    EXPECT_LT(pixel.blue(), 15);
}

TEST(JpegDecode, BrokenStreamsAreErrors)
{
    const QByteArray jpeg = jpegOf(gradientImage(64, 48));
    EXPECT_THROW(decodeJpeg(QByteArray()), MediaError);
    EXPECT_THROW(decodeJpeg(jpeg.left(40)), MediaError);
    EXPECT_THROW(decodeJpeg(withDeclaredSize(jpeg, 30000, 30000)), MediaError);
    EXPECT_THROW(jpegImageSize(QByteArray("\xFF\xD8\xFF", 3)), MediaError);
    EXPECT_EQ(jpegImageSize(jpeg), QSize(64, 48));
}

TEST(JpegEncode, WritesBaselineThreeComponentStreamsOfAnyImage)
{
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
    EXPECT_THROW(encodeJpeg(QImage(), 80), MediaError);
}

} // namespace
