#include "cataloguing/ImageDecode.h"

#include "cataloguing/MediaError.h"
#include "metadata/SourceFile.h"

#include <libraw/libraw.h>

#include <memory>
#include <mutex>

namespace
{

// With the thread-safe LibRaw build every reader thread develops its own raw file; with the
// other build raw files are developed one at a time.
#ifndef PIXLORE_LIBRAW_THREAD_SAFE
std::mutex rawDecoderMutex;
#endif

struct ProcessedImageFree {
    void operator()(libraw_processed_image_t* image) const { LibRaw::dcraw_clear_mem(image); }
};

void check(int code, const QString& path)
{
    if (code == LIBRAW_CANCELLED_BY_CALLBACK)
        throw MediaError(readCancelledText());
    if (code != LIBRAW_SUCCESS)
        throw MediaError(QStringLiteral("Cannot load raw image \"%1\": %2")
                             .arg(fileNameText(path), QString::fromLatin1(libraw_strerror(code))));
}

// LibRaw asks at each stage whether to go on; a cancelled reading stops it there.
int stopWhenCancelled(void*, LibRaw_progress, int, int)
{
    return readCancelled() ? 1 : 0;
}

} // namespace

DecodedImage decodeRawFile(SourceFile& file, const QString& path)
{
#ifndef PIXLORE_LIBRAW_THREAD_SAFE
    std::lock_guard<std::mutex> lock(rawDecoderMutex);
#endif
    auto raw = std::make_unique<LibRaw>();
    raw->set_progress_handler(stopWhenCancelled, nullptr);
    // LibRaw opens by name: it is given the file already open (checked to be a regular
    // file), not the path, which may name something else by now.
    const QByteArray openFile = "/proc/self/fd/" + QByteArray::number(file.handle());
    check(raw->open_file(openFile.constData()), path);

    const libraw_image_sizes_t& sizes = raw->imgdata.sizes;
    checkImageDimensions(QSize(sizes.raw_width, sizes.raw_height));
    QSize fullSize(sizes.width, sizes.height);
    if (sizes.flip & 4) // developed turned by a quarter
        fullSize.transpose();
    checkImageDimensions(fullSize);

    // Half size is plenty for a thumbnail and four times less work.
    raw->imgdata.params.half_size = 1;
    raw->imgdata.params.use_camera_wb = 1;
    raw->imgdata.params.output_bps = 8;
    check(raw->unpack(), path);
    check(raw->dcraw_process(), path);
    int code = LIBRAW_SUCCESS;
    std::unique_ptr<libraw_processed_image_t, ProcessedImageFree> developed(
        raw->dcraw_make_mem_image(&code));
    check(code, path);
    if (!developed || developed->type != LIBRAW_IMAGE_BITMAP || developed->colors != 3 ||
        developed->bits != 8)
        throw MediaError(QStringLiteral("Cannot load raw image \"%1\"").arg(path));

    const QImage view(developed->data, developed->width, developed->height,
                      qsizetype(developed->width) * 3, QImage::Format_RGB888);
    return {view.convertToFormat(QImage::Format_RGB32), fullSize};
}
