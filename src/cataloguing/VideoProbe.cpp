// Video files' headers and one frame each through libavformat and libavcodec; part of the
// media module, loaded when the first video file is read.
#include "cataloguing/VideoProbe.h"

#include "cataloguing/JpegCodec.h"
#include "cataloguing/MediaError.h"
#include "cataloguing/MediaTexts.h"
#include "cataloguing/Thumbnail.h"
#include "metadata/SourceFile.h"

#include <QDateTime>
#include <QImage>
#include <QRegularExpression>
#include <QStringList>
#include <QTransform>

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace
{

// The demuxers a video file may be opened with; nothing else is even tried.
constexpr const char* kVideoFormats = "mov,matroska,avi,mpegts";
// How much the whole reading may read from the file, seeks included, so that a file whose
// index sends the demuxer around in circles still ends.
constexpr qint64 kReadBudget = 256 * 1024 * 1024;
// Packets read after the seek while looking for a keyframe to decode, and keyframes tried
// when the first ones are black.
constexpr int kMaxPackets = 3000;
constexpr int kMaxFramesTried = 4;
// Size of the buffer libavformat reads through, made in openContainer and freed by IoCloser.
constexpr int kIoBufferSize = 64 * 1024;

// Where libavformat's reads come from: a file through SourceFile (cancel-aware) or bytes
// in memory, with the read budget.
struct Source {
    // Exactly one of file and bytes is set; size() and read() go by whether file is null.
    SourceFile* file = nullptr;
    const QByteArray* bytes = nullptr;
    qint64 position = 0; // for bytes
    // Each byte handed to libavformat is taken from this; seeks cost nothing themselves, only the
    // reads after them.
    qint64 budget = kReadBudget;

    qint64 size() const { return file ? file->size() : bytes->size(); }
    // Caps each read at the budget left: with 1000 bytes left and 65536 wanted it gives 1000
    // bytes, then AVERROR_EOF for every later call. A failed file read (negative count) also ends
    // as AVERROR_EOF, never as 0.
    int read(uint8_t* buffer, int wanted)
    {
        const qint64 count = std::min<qint64>(wanted, budget);
        if (count <= 0)
            return AVERROR_EOF;
        qint64 got = 0;
        if (file) {
            got = std::max<qint64>(file->readChunked(reinterpret_cast<char*>(buffer), count), 0);
        } else {
            got = std::clamp<qint64>(bytes->size() - position, 0, count);
            std::memcpy(buffer, bytes->constData() + position, size_t(got));
            position += got;
        }
        budget -= got;
        return got > 0 ? int(got) : AVERROR_EOF;
    }
    // AVSEEK_SIZE asks only for the total size without moving; SEEK_SET, SEEK_CUR and SEEK_END are
    // made into an absolute target, and a negative target is refused with EINVAL.
    int64_t seek(int64_t offset, int whence)
    {
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE)
            return size();
        qint64 base = 0;
        if (whence == SEEK_CUR)
            base = file ? file->pos() : position;
        else if (whence == SEEK_END)
            base = size();
        const qint64 target = base + offset;
        if (target < 0)
            return AVERROR(EINVAL);
        if (file)
            return file->seek(target) ? target : AVERROR(EIO);
        position = target;
        return target;
    }
};

// libavformat calls these with the Source that openContainer gave avio_alloc_context as its opaque
// pointer.
int readPacket(void* opaque, uint8_t* buffer, int size)
{
    return static_cast<Source*>(opaque)->read(buffer, size);
}

int64_t seekSource(void* opaque, int64_t offset, int whence)
{
    return static_cast<Source*>(opaque)->seek(offset, whence);
}

// Polled by libavformat while it reads; a nonzero answer makes the open, probe or read under way
// return an error, which the callers then turn into a Cancelled MediaError.
int interrupted(void*)
{
    return readCancelled() ? 1 : 0;
}

// A video file names no other file that we would open.
int refuseOtherFiles(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

// The log level is global to the libraries, so it is set once per process, whichever thread reads
// first.
void quietLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// avformat_close_input frees the context and sets it to null; with AVFMT_FLAG_CUSTOM_IO it leaves
// pb alone, which is why the I/O context has a closer of its own.
struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct IoCloser {
    // The buffer is freed from io->buffer, not from the pointer first given, because libavformat
    // may replace it while reading; avio_context_free does not free it.
    void operator()(AVIOContext* io) const
    {
        if (io)
            av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameCloser {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketCloser {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using IoPtr = std::unique_ptr<AVIOContext, IoCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketCloser>;

void throwIfCancelled()
{
    if (readCancelled())
        throw MediaError(readCancelledText(), ErrorKind::Cancelled);
}

// The container opened on `source`, its header read (and its streams probed where the
// header does not give a video's size). Throws MediaError.
FormatPtr openContainer(Source& source, IoPtr& io, const QString& name)
{
    // Allocated with av_malloc because the I/O context takes it and IoCloser frees it with
    // av_freep.
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (!buffer)
        throw MediaError(QStringLiteral("%1: out of memory").arg(name));
    io.reset(
        avio_alloc_context(buffer, kIoBufferSize, 0, &source, readPacket, nullptr, seekSource));
    // When the context could not be made nothing owns the buffer yet, so it is freed here.
    if (!io) {
        av_free(buffer);
        throw MediaError(QStringLiteral("%1: out of memory").arg(name));
    }
    // From here on io holds the buffer, so a throw frees both through the caller's IoPtr.
    AVFormatContext* context = avformat_alloc_context();
    if (!context)
        throw MediaError(QStringLiteral("%1: out of memory").arg(name));
    context->pb = io.get();
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
    // Without the opaque pointer the callback just asks readCancelled() for the current thread.
    context->interrupt_callback = {interrupted, nullptr};
    context->io_open = refuseOtherFiles;
    // The context owns this copy and frees it with the rest on close.
    context->format_whitelist = av_strdup(kVideoFormats);
    context->probesize = kVideoProbeBytes;
    context->max_analyze_duration = 5 * AV_TIME_BASE;
    // On failure avformat_open_input frees the context itself, so nothing is wrapped until it
    // succeeds. A cancel is checked first so that it throws as Cancelled rather than as an unknown
    // kind of file.
    if (avformat_open_input(&context, nullptr, nullptr, nullptr) < 0) {
        throwIfCancelled();
        throw MediaError(QStringLiteral("%1: not a video file of a known kind").arg(name));
    }
    FormatPtr format(context);
    // MP4, Matroska and AVI headers give every stream's size and rate; a transport stream's
    // come from probing its first packets, within probesize.
    bool needsProbe = false;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* codec = format->streams[i]->codecpar;
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO && (codec->width <= 0 || codec->height <= 0))
            needsProbe = true;
        if (codec->codec_type == AVMEDIA_TYPE_AUDIO && codec->sample_rate <= 0)
            needsProbe = true;
    }
    // avformat_find_stream_info reads packets and is slow, so it runs only when a video has no
    // size or an audio stream no sample rate.
    if (needsProbe && avformat_find_stream_info(format.get(), nullptr) < 0) {
        throwIfCancelled();
        throw MediaError(QStringLiteral("%1: damaged video file").arg(name));
    }
    throwIfCancelled();
    return format;
}

// Empty both when the key is missing and when its value is only spaces.
QString metadataText(const AVDictionary* dictionary, const char* key)
{
    const AVDictionaryEntry* entry = av_dict_get(dictionary, key, nullptr, 0);
    return entry ? QString::fromUtf8(entry->value).trimmed() : QString();
}

// The first of `keys` found in the container's metadata or the stream's.
QString metadataOf(const AVFormatContext* format, const AVStream* stream,
                   std::initializer_list<const char*> keys)
{
    // Keys are tried in the given order, and for each the container's tag comes before the
    // stream's: with {"creation_time", "date"} the stream's creation_time wins over the
    // container's date.
    for (const char* key : keys) {
        QString value = metadataText(format->metadata, key);
        if (value.isEmpty() && stream)
            value = metadataText(stream->metadata, key);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// The display matrix's turn, in degrees clockwise, rounded to a quarter turn.
int rotationOf(const AVStream* stream)
{
    // av_display_rotation_get gives the turn counterclockwise, so it is negated. A matrix of 270
    // degrees counterclockwise gives quarter -3, ((-3 % 4) + 4) % 4 = 1, hence 90 clockwise.
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix)
        return 0;
    const double counterClockwise =
        av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (!std::isfinite(counterClockwise))
        return 0;
    const int quarter = int(std::lround(-counterClockwise / 90.0));
    return ((quarter % 4) + 4) % 4 * 90;
}

// A stamp with a zone is taken as it is; one without is read as UTC. "2024-07-14T08:22:33Z" shows
// as "2024-07-14 10:22:33" where local time is two hours ahead. Empty when neither form parses.
QString localTimeText(const QString& stored)
{
    QDateTime moment = QDateTime::fromString(stored, Qt::ISODateWithMs);
    if (!moment.isValid())
        moment = QDateTime::fromString(stored, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!moment.isValid())
        return {};
    if (moment.timeSpec() == Qt::LocalTime && !stored.endsWith(QLatin1Char('Z')))
        moment.setTimeSpec(Qt::UTC); // container times are UTC
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// Unknown rates (0/0, or a negative part) count as 0, which readHeaders then treats as no rate.
double rateOf(AVRational rate)
{
    return rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
}

void readHeaders(const AVFormatContext* format, const AVStream* video, VideoInfo& info)
{
    // The container's duration, in AV_TIME_BASE units, is preferred; the stream's is in its time
    // base: 900000 ticks at 1/90000 is 10 seconds.
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        info.durationSeconds = double(format->duration) / AV_TIME_BASE;
    else if (video->duration != AV_NOPTS_VALUE && video->duration > 0)
        info.durationSeconds = double(video->duration) * av_q2d(video->time_base);
    const AVCodecParameters* codec = video->codecpar;
    // A frame size with one side missing is no size: both stay 0, so the list and the
    // texts never show "640w 0h".
    if (codec->width > 0 && codec->height > 0) {
        info.width = codec->width;
        info.height = codec->height;
    }
    // Swapped after the size is set, so width and height are as shown: a 1920 x 1080 stream turned
    // 90 degrees gives 1080 x 1920.
    if (rotationOf(video) % 180 != 0)
        std::swap(info.width, info.height);
    info.videoCodec = QString::fromLatin1(avcodec_get_name(codec->codec_id));
    // avg_frame_rate is used unless unknown or above 1000, then r_frame_rate; a value still above
    // 1000 becomes 0 and no rate is shown.
    info.framesPerSecond = rateOf(video->avg_frame_rate);
    if (info.framesPerSecond <= 0 || info.framesPerSecond > 1000)
        info.framesPerSecond = rateOf(video->r_frame_rate);
    if (info.framesPerSecond > 1000)
        info.framesPerSecond = 0;
    // Only the best audio stream is described; without one the audio fields keep their defaults.
    const int audio = av_find_best_stream(const_cast<AVFormatContext*>(format), AVMEDIA_TYPE_AUDIO,
                                          -1, -1, nullptr, 0);
    if (audio >= 0) {
        const AVCodecParameters* sound = format->streams[audio]->codecpar;
        info.audioCodec = QString::fromLatin1(avcodec_get_name(sound->codec_id));
        info.sampleRate = std::max(sound->sample_rate, 0);
        info.channels = std::max(sound->ch_layout.nb_channels, 0);
    }
    info.createdLocal = localTimeText(metadataOf(format, video, {"creation_time", "date"}));
    // The title is taken only from the container's tags.
    info.title = metadataOf(format, nullptr, {"title"});
    const QString location =
        metadataOf(format, video, {"location", "com.apple.quicktime.location.ISO6709"});
    if (const auto position = parseIso6709(location)) {
        info.latitude = position->first;
        info.longitude = position->second;
    }
}

CodecPtr openDecoder(const AVStream* video)
{
    const AVCodec* decoder = avcodec_find_decoder(video->codecpar->codec_id);
    if (!decoder)
        throw MediaError(
            QStringLiteral("no decoder for %1")
                .arg(QString::fromLatin1(avcodec_get_name(video->codecpar->codec_id))));
    CodecPtr context(avcodec_alloc_context3(decoder));
    if (!context || avcodec_parameters_to_context(context.get(), video->codecpar) < 0)
        throw MediaError(QStringLiteral("cannot set up the decoder"));
    context->thread_count = 1; // one frame, decoded here; no frame threads holding others
    // Makes the decoder refuse frames above the same pixel limit that thumbnailFrame checks
    // against the declared size.
    context->max_pixels = kMaxVideoFramePixels;
    if (avcodec_open2(context.get(), decoder, nullptr) < 0)
        throw MediaError(QStringLiteral("cannot open the decoder"));
    return context;
}

// The decoded frame scaled to the thumbnail's size as shown (sample aspect and turn).
QImage scaledFrame(const AVFrame* frame, const AVStream* video, int thumbnailSize)
{
    // The decoded size is checked again, since it may differ from the one the header declared.
    if (frame->width <= 0 || frame->height <= 0 ||
        qint64(frame->width) * frame->height > kMaxVideoFramePixels)
        throw MediaError(QStringLiteral("a decoded frame of %1 x %2 pixels")
                             .arg(frame->width)
                             .arg(frame->height));
    QSize shown(frame->width, frame->height);
    const AVRational aspect = frame->sample_aspect_ratio;
    // Non-square pixels change only the shown width: 720 x 576 with aspect 16/15 shows as 768 x
    // 576.
    if (aspect.num > 0 && aspect.den > 0 && aspect.num != aspect.den)
        shown.setWidth(std::max(1, int(std::lround(frame->width * av_q2d(aspect)))));
    const int rotation = rotationOf(video);
    // The thumbnail size is worked out for the picture as shown, then transposed back to the
    // frame's orientation for the scaler; the rotation at the end turns it to the shown one.
    const QSize turned = rotation % 180 ? shown.transposed() : shown;
    QSize size = thumbnailSizeFor(turned, thumbnailSize);
    if (rotation % 180)
        size.transpose();
    SwsContext* scaler =
        sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), size.width(),
                       size.height(), AV_PIX_FMT_RGB24, SWS_AREA, nullptr, nullptr, nullptr);
    if (!scaler)
        throw MediaError(QStringLiteral("the frame's pixel format cannot be converted"));
    QImage image(size, QImage::Format_RGB888);
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    // QImage pads its rows, so its own bytesPerLine is given as the stride rather than width * 3.
    int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
    sws_freeContext(scaler);
    if (rotation != 0)
        image = image.transformed(QTransform().rotate(rotation));
    return image;
}

// Averages every byte of the RGB888 image's pixels, skipping the row padding; below 20 of 255 it
// counts as black, and an empty image counts as black too.
bool isMostlyBlack(const QImage& image)
{
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < image.width() * 3; ++x)
            sum += line[x];
    }
    const qint64 samples = qint64(image.width()) * image.height() * 3;
    return samples == 0 || sum / samples < 20;
}

// Seeks to the keyframe at or before a tenth of the video; at the start when that fails.
void seekToTenth(AVFormatContext* format, int streamIndex, const VideoInfo& info)
{
    const AVStream* video = format->streams[streamIndex];
    // Without a duration the read goes on from where the open left it.
    if (!info.durationSeconds)
        return;
    const int64_t start = video->start_time != AV_NOPTS_VALUE ? video->start_time : 0;
    // A 60-second video gives 6 seconds, 6000000 in AV_TIME_BASE units, rescaled to 540000 in a
    // 1/90000 time base, then offset by the stream's start.
    const int64_t offset = av_rescale_q(int64_t(*info.durationSeconds * AV_TIME_BASE / 10),
                                        AV_TIME_BASE_Q, video->time_base);
    if (av_seek_frame(format, streamIndex, start + offset, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format, streamIndex, start, AVSEEK_FLAG_BACKWARD);
}

// Decodes the keyframe in `packet` alone: sent, then the decoder drained for its frame.
bool decodeKeyframe(AVCodecContext* decoder, const AVPacket* packet, AVFrame* frame)
{
    // Flushed first so that no frame from an earlier packet comes out, and so that a decoder
    // drained by the last call takes packets again.
    avcodec_flush_buffers(decoder);
    if (avcodec_send_packet(decoder, packet) < 0)
        return false;
    if (avcodec_receive_frame(decoder, frame) == 0)
        return true;
    // Decoders that hold a frame back for later packets give it up only when drained with a null
    // packet.
    avcodec_send_packet(decoder, nullptr);
    return avcodec_receive_frame(decoder, frame) == 0;
}

// The first keyframe from the current position on that is not black (or the first of
// the black ones), decoding at most kMaxFramesTried of them; null when none was found.
QImage keyframeFrom(AVFormatContext* format, int streamIndex, AVCodecContext* decoder,
                    int thumbnailSize)
{
    const AVStream* video = format->streams[streamIndex];
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame)
        throw MediaError(QStringLiteral("out of memory"));
    QImage first;
    int tried = 0;
    for (int read = 0; read < kMaxPackets && tried < kMaxFramesTried; ++read) {
        if (av_read_frame(format, packet.get()) < 0)
            break;
        const bool keyframe =
            packet->stream_index == streamIndex && (packet->flags & AV_PKT_FLAG_KEY) != 0;
        if (keyframe && decodeKeyframe(decoder, packet.get(), frame.get())) {
            ++tried;
            QImage image = scaledFrame(frame.get(), video, thumbnailSize);
            // The frame is released once scaled, so the next decode fills it afresh.
            av_frame_unref(frame.get());
            if (!isMostlyBlack(image))
                return image;
            if (first.isNull())
                first = std::move(image);
        }
        // Each packet is released before the next read; on the early return PacketPtr frees it.
        av_packet_unref(packet.get());
        throwIfCancelled();
    }
    throwIfCancelled();
    return first;
}

QImage thumbnailFrame(AVFormatContext* format, int streamIndex, const VideoInfo& info,
                      int thumbnailSize)
{
    const AVStream* video = format->streams[streamIndex];
    const AVCodecParameters* codec = video->codecpar;
    // Checks the declared size before a decoder is opened, so an oversized stream fails at once
    // with its size in the text.
    if (qint64(codec->width) * codec->height > kMaxVideoFramePixels)
        throw MediaError(QStringLiteral("frames of %1 x %2 pixels are too large to decode")
                             .arg(codec->width)
                             .arg(codec->height));
    CodecPtr decoder = openDecoder(video);
    seekToTenth(format, streamIndex, info);
    QImage image = keyframeFrom(format, streamIndex, decoder.get(), thumbnailSize);
    if (image.isNull()) {
        // Without an index (a transport stream) the seek may land past the only keyframe
        // before the tenth: the stream's start has one.
        const int64_t start = video->start_time != AV_NOPTS_VALUE ? video->start_time : 0;
        if (av_seek_frame(format, streamIndex, start, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(format, -1, 0, AVSEEK_FLAG_BYTE);
        image = keyframeFrom(format, streamIndex, decoder.get(), thumbnailSize);
    }
    if (image.isNull())
        throw MediaError(QStringLiteral("no video frame could be decoded"));
    return image;
}

VideoInfo readSource(Source& source, const QString& name, const VideoReadOptions& options)
{
    quietLibraries();
    // Declared before format, so when an exception unwinds, the format context goes first and the
    // I/O context it reads through after.
    IoPtr io;
    FormatPtr format = openContainer(source, io, name);
    const int streamIndex =
        av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // av_find_best_stream returns a negative error when no video stream exists.
    if (streamIndex < 0)
        throw MediaError(QStringLiteral("%1: holds no video stream").arg(name));
    VideoInfo info;
    readHeaders(format.get(), format->streams[streamIndex], info);
    if (options.thumbnailSize > 0) {
        try {
            const QImage image =
                thumbnailFrame(format.get(), streamIndex, info, options.thumbnailSize);
            info.thumbnail = encodeJpeg(image, options.compressionQuality);
        } catch (const MediaError& e) {
            // A cancel must end the whole reading; any other picture failure only sets
            // thumbnailError, so the header facts are still returned.
            if (e.errorKind() == ErrorKind::Cancelled)
                throw;
            info.thumbnailError = QStringLiteral("%1: %2").arg(name, e.message());
        }
    }
    format.reset(); // before the I/O context it reads through
    return info;
}

} // namespace

VideoInfo readVideoFile(const QString& path, const VideoReadOptions& options)
{
    SourceFile file;
    // The error keeps readFailureKind()'s kind, so callers can tell a file that cannot be opened
    // from one that is not a video.
    if (!file.openForReading(path))
        throw MediaError(QStringLiteral("Cannot open file \"%1\". %2")
                             .arg(fileNameText(path), file.errorString()),
                         readFailureKind());
    Source source;
    source.file = &file;
    return readSource(source, fileNameText(path), options);
}

// Only a pointer to bytes is kept, and only for the call, so the array must not change until
// readVideoBytes returns.
VideoInfo readVideoBytes(const QByteArray& bytes, const QString& name,
                         const VideoReadOptions& options)
{
    Source source;
    source.bytes = &bytes;
    return readSource(source, name, options);
}
