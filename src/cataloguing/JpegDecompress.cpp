#include "cataloguing/JpegDecompress.h"

#include "cataloguing/MediaError.h"

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first, jerror.h jpeglib.h.
#include <jpeglib.h>
// (after jpeglib.h)
#include <jerror.h>

namespace
{

constexpr int kMaxScans = 500;

// The output that matches QImage::Format_RGB32 (0xffRRGGBB words).
constexpr J_COLOR_SPACE kRgb32ColourSpace =
    Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

} // namespace

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back
// to the setjmp of the call in progress (see run()), which throws. Between the two only C
// frames and trivially destructible locals stand.
struct JpegDecompress::State {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    bool tooManyScans = false;

    static State& of(j_common_ptr info) { return *static_cast<State*>(info->client_data); }

    [[noreturn]] static void jumpBack(j_common_ptr info) { std::longjmp(of(info).jump, 1); }

    // Warnings are not printed: the picture decodes with what could be read.
    static void stayQuiet(j_common_ptr) {}

    static void countScans(j_common_ptr info)
    {
        const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
        if (decompress->input_scan_number > kMaxScans) {
            of(info).tooManyScans = true;
            jumpBack(info);
        }
    }

    ~State() { jpeg_destroy_decompress(&info); }

    MediaError failure()
    {
        if (tooManyScans)
            return MediaError(
                QStringLiteral("JPEG error: the stream has more than %1 scans").arg(kMaxScans));
        if (error.msg_code == JERR_NO_BACKING_STORE)
            return MediaError(QStringLiteral("JPEG error: decoding the picture would need more "
                                             "than %1 MB of memory")
                                  .arg(kMaxJpegDecoderMemory >> 20));
        char text[JMSG_LENGTH_MAX] = {};
        error.format_message(reinterpret_cast<j_common_ptr>(&info), text);
        return MediaError(QStringLiteral("JPEG error: %1").arg(QString::fromLocal8Bit(text)));
    }

    // Runs libjpeg calls; a fatal error among them throws MediaError.
    template <typename Calls> void run(Calls calls)
    {
        if (setjmp(jump))
            throw failure();
        calls();
    }
};

JpegDecompress::JpegDecompress(const QByteArray& jpeg) : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.info.err = jpeg_std_error(&s.error);
    s.error.error_exit = State::jumpBack;
    s.error.output_message = State::stayQuiet;
    s.info.client_data = &s;
    s.progress.progress_monitor = State::countScans;
    s.run([&] {
        jpeg_create_decompress(&s.info);
        s.info.progress = &s.progress;
        s.info.mem->max_memory_to_use = kMaxJpegDecoderMemory;
        jpeg_mem_src(&s.info, reinterpret_cast<const unsigned char*>(jpeg.constData()),
                     static_cast<unsigned long>(jpeg.size()));
        jpeg_read_header(&s.info, TRUE);
    });
}

JpegDecompress::~JpegDecompress() = default;

QSize JpegDecompress::size() const
{
    return QSize(int(m_state->info.image_width), int(m_state->info.image_height));
}

bool JpegDecompress::isCmyk() const
{
    return m_state->info.jpeg_color_space == JCS_CMYK || m_state->info.jpeg_color_space == JCS_YCCK;
}

void JpegDecompress::decode(int eighths, QImage& image)
{
    State& s = *m_state;
    s.info.scale_num = unsigned(eighths);
    s.info.scale_denom = 8;
    s.info.out_color_space = isCmyk() ? JCS_CMYK : kRgb32ColourSpace;
    s.run([&] {
        jpeg_start_decompress(&s.info);
        if (int(s.info.output_width) != image.width() ||
            int(s.info.output_height) != image.height())
            throw MediaError(QStringLiteral("JPEG error: the picture scales to another size"));
        while (s.info.output_scanline < s.info.output_height) {
            JSAMPROW row = image.scanLine(int(s.info.output_scanline));
            jpeg_read_scanlines(&s.info, &row, 1);
        }
    });
}
