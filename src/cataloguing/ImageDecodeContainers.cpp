// Thumbnail pictures of HEIF, AVIF and JPEG XL files: the file's own small picture when it
// has one large enough (a HEIF thumbnail item, a JPEG XL preview frame), else the whole
// picture, after its declared size has passed the pixel limit.
#include "cataloguing/ImageDecode.h"

#include "cataloguing/MediaError.h"
#include "cataloguing/Thumbnail.h"
#include "metadata/HeifSource.h"
#include "metadata/JxlSource.h"
#include "metadata/SourceFile.h"
#include "metadata/TagEntry.h"

#include <libheif/heif.h>

#include <memory>
#include <vector>

namespace
{

// Every failure in this file, including ParseError from the HEIF and JPEG XL sources, ends up as
// this one message, with the file's name first.
MediaError loadError(const QString& name, const QString& why)
{
    return MediaError(QStringLiteral("Cannot load image \"%1\": %2").arg(name, why));
}

// Whether a picture of `size` can stand for an image of `fullSize` in a thumbnail whose
// longest side is `thumbnailSize`, without being enlarged.
bool bigEnoughFor(QSize size, QSize fullSize, int thumbnailSize)
{
    // Both sides must reach the wanted size. A picture short on either side would have to be
    // enlarged, so the caller decodes the whole picture instead.
    const QSize wanted = thumbnailSizeFor(fullSize, thumbnailSize);
    return size.width() >= wanted.width() && size.height() >= wanted.height();
}

// These deleters let unique_ptr release the libheif objects on every exit, including the throws
// from loadError.
struct HeifImageFree {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct HeifHandleFree {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
using HeifHandle = std::unique_ptr<heif_image_handle, HeifHandleFree>;

QSize handleSize(const heif_image_handle* handle)
{
    return QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
}

// The thumbnail item of the primary image that is large enough, the smallest such one.
HeifHandle heifThumbnail(const HeifSource& heif, int thumbnailSize)
{
    // A count of zero or below gives an empty handle, and decodeHeif then falls back to the
    // primary image.
    const int count = heif_image_handle_get_number_of_thumbnails(heif.primary());
    if (count <= 0)
        return nullptr;
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    heif_image_handle_get_list_of_thumbnail_IDs(heif.primary(), ids.data(), count);
    HeifHandle best;
    for (const heif_item_id id : ids) {
        heif_image_handle* thumbnail = nullptr;
        // A thumbnail item libheif cannot open is skipped; it does not fail the file.
        if (heif_image_handle_get_thumbnail(heif.primary(), id, &thumbnail).code != heif_error_Ok)
            continue;
        // The handle is wrapped before the size test, so a rejected or replaced candidate is
        // released when the loop moves on.
        HeifHandle candidate(thumbnail);
        const QSize size = handleSize(thumbnail);
        if (!bigEnoughFor(size, heif.primarySize(), thumbnailSize))
            continue;
        // Widths alone pick the smallest. With two large-enough items 160 and 320 wide, the
        // 160-wide one is kept; on a tie the first stays.
        if (!best || size.width() < handleSize(best.get()).width())
            best = std::move(candidate);
    }
    return best;
}

QImage decodeHeifHandle(const heif_image_handle* handle, const QString& name)
{
    heif_image* decoded = nullptr;
    // Interleaved RGBA maps straight onto QImage::Format_RGBA8888, and its alpha is kept for
    // opaqueOnWhite to flatten.
    const heif_error error = heif_decode_image(handle, &decoded, heif_colorspace_RGB,
                                               heif_chroma_interleaved_RGBA, nullptr);
    if (error.code != heif_error_Ok)
        throw loadError(name, QString::fromUtf8(error.message));
    // Ownership is taken only once decoding succeeded. From here the image is released on every
    // exit, including the throw below.
    const std::unique_ptr<heif_image, HeifImageFree> image(decoded);
    int stride = 0;
    const uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!plane || width <= 0 || height <= 0)
        throw loadError(name, QStringLiteral("the HEIF picture has no pixels"));
    // A QImage built on a const buffer does not copy it. copy() makes an owned copy before the
    // heif_image is released on return.
    return QImage(plane, width, height, stride, QImage::Format_RGBA8888).copy();
}

} // namespace

DecodedImage decodeHeif(QIODevice& device, const QString& name, int thumbnailSize)
{
    std::unique_ptr<HeifSource> heif;
    try {
        heif = std::make_unique<HeifSource>(device);
    } catch (const ParseError& e) {
        throw loadError(name, e.message());
    }
    const QSize fullSize = heif->primarySize();
    // The primary's declared size is checked before anything is decoded, even when a small
    // thumbnail will be used.
    checkImageDimensions(fullSize);
    const HeifHandle thumbnail = heifThumbnail(*heif, thumbnailSize);
    const QImage image = decodeHeifHandle(thumbnail ? thumbnail.get() : heif->primary(), name);
    // The returned full size is always the primary's, not that of the thumbnail decoded.
    return {opaqueOnWhite(image), fullSize};
}

namespace
{

// The four fields are 4 channels, 8-bit, native endianness and no row alignment, so rows are
// packed: 640 x 480 needs 640 * 4 * 480 = 1,228,800 bytes.
constexpr JxlPixelFormat kRgba8 = {4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};

// A picture whose rows the decoder fills: four bytes a pixel, rows without padding.
QImage jxlBuffer(JxlDecoder* decoder, QSize size, bool preview, const QString& name)
{
    // Preview sizes pass the pixel limit too, before the buffer is allocated.
    checkImageDimensions(size);
    QImage image(size, QImage::Format_RGBA8888);
    size_t needed = 0;
    const JxlDecoderStatus status = preview
                                        ? JxlDecoderPreviewOutBufferSize(decoder, &kRgba8, &needed)
                                        : JxlDecoderImageOutBufferSize(decoder, &kRgba8, &needed);
    // A null image from a failed allocation, or any size the decoder asks for other than the
    // QImage's byte count, is refused before the decoder is given the pixels.
    if (image.isNull() || status != JXL_DEC_SUCCESS || needed != size_t(image.sizeInBytes()))
        throw loadError(name, QStringLiteral("the JPEG XL picture cannot be laid out"));
    const JxlDecoderStatus set =
        preview ? JxlDecoderSetPreviewOutBuffer(decoder, &kRgba8, image.bits(), needed)
                : JxlDecoderSetImageOutBuffer(decoder, &kRgba8, image.bits(), needed);
    if (set != JXL_DEC_SUCCESS)
        throw loadError(name, QStringLiteral("the JPEG XL picture cannot be laid out"));
    // The decoder writes into this image's pixels, so the caller holds it in `image` until the
    // matching PREVIEW_IMAGE or FULL_IMAGE event.
    return image;
}

QSize oriented(uint32_t width, uint32_t height, JxlOrientation orientation)
{
    // Orientations 5 to 8 swap the axes, so 4000 x 3000 with orientation 6 gives 3000 x 4000.
    return orientation > 4 ? QSize(int(height), int(width)) : QSize(int(width), int(height));
}

} // namespace

DecodedImage decodeJxl(QIODevice& device, const QString& name, int thumbnailSize)
{
    try {
        JxlSource source(device, JXL_DEC_BASIC_INFO | JXL_DEC_PREVIEW_IMAGE | JXL_DEC_FULL_IMAGE);
        JxlDecoder* decoder = source.decoder();
        JxlBasicInfo info{};
        QImage image;
        for (;;) {
            switch (source.next()) {
            case JXL_DEC_BASIC_INFO:
                if (JxlDecoderGetBasicInfo(decoder, &info) != JXL_DEC_SUCCESS)
                    throw loadError(name, QStringLiteral("damaged JPEG XL header"));
                // The limit is checked at the first event, before any buffer is requested.
                checkImageDimensions(oriented(info.xsize, info.ysize, info.orientation));
                break;
            case JXL_DEC_NEED_PREVIEW_OUT_BUFFER:
                image = jxlBuffer(
                    decoder, oriented(info.preview.xsize, info.preview.ysize, info.orientation),
                    true, name);
                break;
            case JXL_DEC_PREVIEW_IMAGE: {
                const QSize full = oriented(info.xsize, info.ysize, info.orientation);
                // A large-enough preview ends decoding early. Otherwise the loop goes on, and the
                // full image replaces this buffer.
                if (bigEnoughFor(image.size(), full, thumbnailSize))
                    return {opaqueOnWhite(image), full};
                break;
            }
            case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
                image = jxlBuffer(decoder, oriented(info.xsize, info.ysize, info.orientation),
                                  false, name);
                break;
            case JXL_DEC_FULL_IMAGE:
                return {opaqueOnWhite(image), image.size()};
            case JXL_DEC_SUCCESS:
                // Reaching success without a full-image event means the stream ended with no
                // picture.
                throw loadError(name, QStringLiteral("the JPEG XL file holds no picture"));
            default:
                break;
            }
        }
    } catch (const ParseError& e) {
        // Parse failures become MediaError, so callers see one exception type for every failure.
        throw loadError(name, e.message());
    }
}
