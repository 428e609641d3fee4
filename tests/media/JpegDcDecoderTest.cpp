// The block-mean decoder against libjpeg: its samples must be exactly the DC coefficients
// libjpeg reads from the same stream, its pictures those of libjpeg-turbo's 1/8 scaling,
// and every stream it does not take must come back as nothing (the codec then decodes it
// with libjpeg-turbo).
#include "cataloguing/JpegDcDecoder.h"
#include "cataloguing/JpegCodec.h"

#include "MediaFixtures.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <turbojpeg.h>

#include <gtest/gtest.h>

using namespace media_fixtures;

namespace
{

// libjpeg reports errors by calling error_exit, which must not return.
struct JpegErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jumpOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrorJump*>(info->err)->jump, 1);
}

enum class Model { YCbCr, Grey, Rgb };

struct EncodeOptions {
    int hSampling = 2; // of the luma; chroma is 1 x 1
    int vSampling = 2;
    int restartInterval = 0; // MCUs
    Model model = Model::YCbCr;
    bool progressive = false;
    bool arithmetic = false;
    int quality = 85;
};

// The image written by libjpeg with the options (which Qt's and TurboJPEG's writers lack).
QByteArray encodeWithLibjpeg(const QImage& source, const EncodeOptions& options)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info{};
    JpegErrorJump error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpOnError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        ADD_FAILURE() << "libjpeg could not encode the test image";
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(image.width());
    info.image_height = JDIMENSION(image.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    if (options.model == Model::Grey)
        jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    else if (options.model == Model::Rgb)
        jpeg_set_colorspace(&info, JCS_RGB);
    info.comp_info[0].h_samp_factor = options.hSampling;
    info.comp_info[0].v_samp_factor = options.vSampling;
    info.restart_interval = JDIMENSION(options.restartInterval);
    info.arith_code = options.arithmetic ? TRUE : FALSE;
    if (options.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto* row = const_cast<JSAMPROW>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray jpeg(reinterpret_cast<const char*>(buffer), qsizetype(size));
    std::free(buffer);
    return jpeg;
}

// Each component's block means computed from the DC coefficients libjpeg reads.
struct ReferencePlane {
    int width = 0;
    int height = 0;
    std::vector<quint8> samples;
};

std::vector<ReferencePlane> referencePlanes(const QByteArray& jpeg)
{
    jpeg_decompress_struct info{};
    JpegErrorJump error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpOnError;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        ADD_FAILURE() << "libjpeg could not read the coefficients";
        return {};
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                 static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&info);
    std::vector<ReferencePlane> planes;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const int quant = component.quant_table->quantval[0];
        ReferencePlane plane;
        plane.width = int(component.width_in_blocks);
        plane.height = int(component.height_in_blocks);
        for (int y = 0; y < plane.height; ++y) {
            JBLOCKARRAY row = info.mem->access_virt_barray(
                reinterpret_cast<j_common_ptr>(&info), coefficients[c], JDIMENSION(y), 1, FALSE);
            for (int x = 0; x < plane.width; ++x) {
                const int mean = ((row[0][x][0] * quant + 4) >> 3) + 128;
                plane.samples.push_back(quint8(qBound(0, mean, 255)));
            }
        }
        planes.push_back(std::move(plane));
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return planes;
}

// Where the decoder's planes differ from libjpeg's coefficients; empty when they agree.
QString planeDifference(const QByteArray& jpeg)
{
    const std::optional<JpegDcPlanes> planes = decodeJpegDcPlanes(jpeg);
    if (!planes)
        return QStringLiteral("not decoded");
    const std::vector<ReferencePlane> reference = referencePlanes(jpeg);
    if (reference.size() != planes->planes.size())
        return QStringLiteral("%1 planes, libjpeg %2")
            .arg(planes->planes.size())
            .arg(reference.size());
    for (size_t c = 0; c < reference.size(); ++c) {
        const JpegDcPlane& plane = planes->planes[c];
        const ReferencePlane& expected = reference[c];
        if (plane.width != expected.width || plane.height != expected.height)
            return QStringLiteral("plane %1 is %2 x %3 blocks, libjpeg %4 x %5")
                .arg(c)
                .arg(plane.width)
                .arg(plane.height)
                .arg(expected.width)
                .arg(expected.height);
        for (int y = 0; y < plane.height; ++y) {
            for (int x = 0; x < plane.width; ++x) {
                const int want = expected.samples[size_t(y * expected.width + x)];
                if (plane.at(x, y) != want)
                    return QStringLiteral("plane %1 block (%2, %3): %4, libjpeg %5")
                        .arg(c)
                        .arg(x)
                        .arg(y)
                        .arg(plane.at(x, y))
                        .arg(want);
            }
        }
    }
    return {};
}

// A picture with fine detail and noise, so that the blocks carry many AC codes of every
// length, long runs of zeros and large values.
QImage busyImage(int width, int height)
{
    QRandomGenerator random(width * 7919 + height);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int noise = int(random.bounded(64));
            const int stripes = ((x / 3 + y / 5) % 2) * 90;
            line[x] = qRgb((x * 255 / width + noise) % 256, (stripes + noise * 2) % 256,
                           (y * 255 / height + x % 17 * 9) % 256);
        }
    }
    return image;
}

// libjpeg-turbo's own 1/8 reduction of the stream, as the codec asks for it.
QImage turboJpegEighth(const QByteArray& jpeg)
{
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const auto length = static_cast<unsigned long>(jpeg.size());
    tjDecompressHeader3(handle, bytes, length, &width, &height, &subsampling, &colourspace);
    const tjscalingfactor eighth = {1, 8};
    QImage image(TJSCALED(width, eighth), TJSCALED(height, eighth), QImage::Format_RGB32);
    tjDecompress2(handle, bytes, length, image.bits(), image.width(), int(image.bytesPerLine()),
                  image.height(), TJPF_BGRX, 0);
    tjDestroy(handle);
    return image;
}

// The mean absolute difference per colour channel, and the largest.
struct ImageDifference {
    double mean = 0;
    int largest = 0;
};

ImageDifference differenceOf(const QImage& a, const QImage& b)
{
    ImageDifference difference;
    qint64 total = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                total += std::abs(d);
                difference.largest = std::max(difference.largest, std::abs(d));
            }
        }
    }
    difference.mean = double(total) / (3.0 * a.width() * a.height());
    return difference;
}

struct StreamCase {
    const char* name;
    int width;
    int height;
    EncodeOptions options;
};

// Sizes that end in part-filled MCUs and blocks, every sampling libjpeg writes, restart
// markers every MCU and every few, and grey.
const StreamCase kStreams[] = {
    {"4:2:0", 1283, 961, {2, 2}},
    {"4:2:2", 1283, 961, {2, 1}},
    {"4:4:0", 1283, 961, {1, 2}},
    {"4:4:4", 1283, 961, {1, 1}},
    {"4:2:0, 4 x 1 MCUs", 1001, 203, {4, 1}},
    {"4:2:0, restart every MCU", 1283, 961, {2, 2, 1}},
    {"4:2:2, restart every 7 MCUs", 1283, 961, {2, 1, 7}},
    {"4:4:4, restart every 100 MCUs", 1283, 961, {1, 1, 100}},
    {"grey", 1283, 961, {1, 1, 0, Model::Grey}},
    {"grey, restart every 3 blocks", 999, 333, {1, 1, 3, Model::Grey}},
    {"4:2:0 at quality 100", 640, 480, {2, 2, 0, Model::YCbCr, false, false, 100}},
    {"4:2:0 at quality 5", 640, 480, {2, 2, 0, Model::YCbCr, false, false, 5}},
    {"one block", 8, 8, {1, 1}},
    {"one pixel", 1, 1, {2, 2}},
};

TEST(JpegDcDecoder, BlockMeansAreLibjpegsDcCoefficients)
{
    for (const StreamCase& stream : kStreams) {
        const QByteArray jpeg =
            encodeWithLibjpeg(busyImage(stream.width, stream.height), stream.options);
        EXPECT_EQ(planeDifference(jpeg), QString()) << stream.name;
        const std::optional<JpegDcPlanes> planes = decodeJpegDcPlanes(jpeg);
        ASSERT_TRUE(planes) << stream.name;
        EXPECT_EQ(planes->imageSize, QSize(stream.width, stream.height)) << stream.name;
    }
}

TEST(JpegDcDecoder, BlockMeansOfCameraFilesAreLibjpegsDcCoefficients)
{
    SKIP_WITHOUT_TESTDATA();
    int decoded = 0;
    QStringList left;
    QDirIterator files(testing_support::testdataDir() + QStringLiteral("/camera"),
                       {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.JPG")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
        const QByteArray jpeg = file.readAll();
        if (!decodeJpegDcPlanes(jpeg)) {
            left << QFileInfo(path).fileName();
            continue;
        }
        ++decoded;
        EXPECT_EQ(planeDifference(jpeg), QString()) << qPrintable(path);
    }
    // Cameras write baseline YCbCr, many with restart markers: nearly all are taken.
    EXPECT_GT(decoded, 50) << "left to libjpeg-turbo: " << qPrintable(left.join(u' '));
}

TEST(JpegDcDecoder, PicturesMatchLibjpegTurbosEighthScale)
{
    // With every component at full resolution the one-pixel inverse transform is the block
    // mean, so the pictures agree exactly; libjpeg-turbo widens subsampled chroma with a
    // 2-point transform where this decoder repeats the mean, so those differ a little.
    const struct {
        const char* name;
        EncodeOptions options;
        QImage picture;
        double meanLimit;
    } cases[] = {
        {"4:4:4", {1, 1}, busyImage(1283, 961), 0.0},
        {"grey", {1, 1, 0, Model::Grey}, busyImage(1283, 961), 0.0},
        {"4:2:2", {2, 1}, gradientImage(1600, 1200), 1.0},
        {"4:2:0", {2, 2}, gradientImage(1600, 1200), 1.0},
    };
    for (const auto& c : cases) {
        const QByteArray jpeg = encodeWithLibjpeg(c.picture, c.options);
        const QImage decoded = decodeJpegDcOnly(jpeg);
        const QImage expected = turboJpegEighth(jpeg);
        ASSERT_EQ(decoded.size(), expected.size()) << c.name;
        EXPECT_EQ(decoded.format(), QImage::Format_RGB32);
        const ImageDifference difference = differenceOf(decoded, expected);
        EXPECT_LE(difference.mean, c.meanLimit) << c.name << " largest " << difference.largest;
        // And the codec takes this path for thumbnails of large pictures.
        EXPECT_EQ(decodeJpeg(jpeg, decoded.size()), decoded) << c.name;
    }
}

// The stream with the first `from` after `after` replaced.
QByteArray replacedFirst(QByteArray bytes, const QByteArray& from, const QByteArray& to,
                         const QByteArray& after = QByteArray("\xFF\xD8"))
{
    const qsizetype at = bytes.indexOf(from, bytes.indexOf(after));
    EXPECT_GE(at, 0) << from.toHex().constData();
    return at < 0 ? bytes : bytes.replace(at, from.size(), to);
}

// The stream with three more codes of length 1 in its first Huffman table than fit there,
// taken from a longer length so that the segment keeps its size.
QByteArray overfullHuffmanTable(QByteArray jpeg)
{
    const qsizetype counts = jpeg.indexOf("\xFF\xC4") + 5;
    for (qsizetype length = 1; length < 16; ++length) {
        if (quint8(jpeg[counts + length]) >= 3) {
            jpeg[counts + length] = char(quint8(jpeg[counts + length]) - 3);
            jpeg[counts] = char(quint8(jpeg[counts]) + 3);
            return jpeg;
        }
    }
    ADD_FAILURE() << "no code length with three codes";
    return jpeg;
}

TEST(JpegDcDecoder, LeavesOtherStreamsToTheGeneralDecoder)
{
    const QImage picture = busyImage(960, 720);
    const QByteArray plain = encodeWithLibjpeg(picture, {});
    const QByteArray restarts = encodeWithLibjpeg(picture, {2, 2, 4});
    const QByteArray rgb = encodeWithLibjpeg(picture, {1, 1, 0, Model::Rgb});
    const QByteArray frameHeader("\xFF\xC0\x00\x11\x08", 5);
    const struct {
        const char* name;
        QByteArray jpeg;
        bool generalDecodes; // libjpeg-turbo still gives a picture (perhaps with a warning)
    } cases[] = {
        {"progressive", encodeWithLibjpeg(picture, {2, 2, 0, Model::YCbCr, true}), true},
        {"arithmetic coding", encodeWithLibjpeg(picture, {2, 2, 0, Model::YCbCr, false, true}),
         true},
        {"RGB components", rgb, true},
        {"cut in the middle of the scan", plain.left(plain.size() / 2), true},
        {"cut before the last MCU row", plain.left(plain.size() - 200), true},
        {"bytes between the last block and the end", plain.chopped(2) + "\x12\x34\xFF\xD9", true},
        {"no end of image", plain.chopped(2), true},
        {"a stray marker after the last block", plain.chopped(2) + "\xFF\x0E\xFF\xD9", false},
        {"restart marker out of order", replacedFirst(restarts, "\xFF\xD0", "\xFF\xD3", "\xFF\xDA"),
         true},
        {"lossless frame", replacedFirst(plain, frameHeader, QByteArray("\xFF\xC3\x00\x11\x08", 5)),
         false},
        {"12-bit samples", replacedFirst(plain, frameHeader, QByteArray("\xFF\xC0\x00\x11\x0C", 5)),
         false},
        {"no frame header",
         replacedFirst(plain, frameHeader, QByteArray("\xFF\xFE\x00\x11\x08", 5)), false},
        {"Huffman table with more codes than fit", overfullHuffmanTable(plain), false},
        {"not a JPEG", QByteArray("GIF89a"), false},
        {"nothing", QByteArray(), false},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(decodeJpegDcPlanes(c.jpeg)) << c.name;
        EXPECT_TRUE(decodeJpegDcOnly(c.jpeg).isNull()) << c.name;
        if (c.generalDecodes) {
            EXPECT_EQ(decodeJpeg(c.jpeg, QSize(120, 90)).size(), QSize(120, 90)) << c.name;
        }
    }
    // The Adobe colour transforms: YCbCr (1) is taken, none (RGB, 0) and YCCK (2) are not.
    QByteArray adobe("\xFF\xEE\x00\x0E"
                     "Adobe\x00\x64\x00\x00\x00\x00\x01",
                     16);
    for (const char transform : {'\x00', '\x01', '\x02'}) {
        adobe[15] = transform;
        const QByteArray jpeg = plain.left(2) + adobe + plain.mid(2);
        EXPECT_EQ(bool(decodeJpegDcPlanes(jpeg)), transform == 1) << int(transform);
    }
}

// An Adobe segment declaring the colour transform (0 none, 1 YCbCr).
QByteArray adobeSegment(char transform)
{
    return QByteArray("\xFF\xEE\x00\x0E"
                      "Adobe\x00\x64\x00\x00\x00\x00",
                      15) +
           transform;
}

TEST(JpegDcDecoder, FollowsTheLastAdobeSegmentAsLibjpegDoes)
{
    // Without a JFIF segment the Adobe segment decides between RGB and YCbCr; of two, the
    // last one counts. The codec's eighth-size picture must be libjpeg-turbo's either way.
    const QByteArray plain = encodeWithLibjpeg(busyImage(960, 720), {1, 1});
    ASSERT_EQ(plain.mid(2, 2), QByteArray("\xFF\xE0"));
    const QByteArray withoutJfif = plain.mid(4 + (quint8(plain[4]) << 8 | quint8(plain[5])));
    const struct {
        char first;
        char last;
    } cases[] = {{0, 1}, {1, 0}, {1, 1}, {0, 0}};
    for (const auto& c : cases) {
        const QByteArray jpeg =
            plain.left(2) + adobeSegment(c.first) + adobeSegment(c.last) + withoutJfif;
        EXPECT_EQ(bool(decodeJpegDcPlanes(jpeg)), c.last == 1) << int(c.first) << int(c.last);
        const QImage expected = turboJpegEighth(jpeg);
        const QImage decoded = decodeJpeg(jpeg, expected.size());
        ASSERT_EQ(decoded.size(), expected.size());
        EXPECT_EQ(differenceOf(decoded, expected).mean, 0.0) << int(c.first) << int(c.last);
    }
}

TEST(JpegDcDecoder, RefusesPicturesBeyondTheLimitBeforeDecoding)
{
    // 20,000 x 20,000 pixels declared in front of a small picture's data.
    const QByteArray jpeg =
        withDeclaredSize(encodeWithLibjpeg(busyImage(64, 64), {}), 20000, 20000);
    EXPECT_FALSE(decodeJpegDcPlanes(jpeg));
}

} // namespace
