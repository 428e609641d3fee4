/*
 * Opens a HEIF file with libheif, reading straight from a QIODevice, and gives the primary
 * picture's size and its metadata blocks. The constructor does the whole parse. It allocates a
 * context, caps the picture size, reads the boxes through four device hooks and takes the primary
 * image handle, raising ParseError on any failure. The hooks receive the address of the held
 * device as their user pointer.
 */
#include "metadata/HeifSource.h"

#include "metadata/TagEntry.h"

#include <libheif/heif.h>

#include <cstring>
#include <vector>

namespace
{

// libheif's reading hooks over the device.
int64_t devicePosition(void* device)
{
    return static_cast<QIODevice*>(device)->pos();
}

int deviceRead(void* data, size_t size, void* device)
{
    auto* io = static_cast<QIODevice*>(device);
    // A short read counts as a failure, so libheif never sees a partly filled buffer. It returns 0
    // for success and -1 for failure.
    return io->read(static_cast<char*>(data), qint64(size)) == qint64(size) ? 0 : -1;
}

int deviceSeek(int64_t position, void* device)
{
    auto* io = static_cast<QIODevice*>(device);
    // Positions below 0 or past the end are refused before seek is tried. Seeking exactly to
    // size() is allowed.
    return position >= 0 && position <= io->size() && io->seek(position) ? 0 : -1;
}

heif_reader_grow_status deviceWait(int64_t size, void* device)
{
    // The whole device is taken as already present. The hook never waits: it either reports the
    // asked size as reached or as lying past the end.
    return size <= static_cast<QIODevice*>(device)->size()
               ? heif_reader_grow_status_size_reached
               : heif_reader_grow_status_size_beyond_eof;
}

// The leading 1 is the reader API version that libheif expects in this struct.
const heif_reader kDeviceReader = {1, devicePosition, deviceRead, deviceSeek, deviceWait};

// The widest picture libheif is let to describe; a larger one is refused while the boxes
// are read, before any pixel memory is asked for.
constexpr int kMaxHeifSide = 65535;

[[noreturn]] void refuse(const heif_error& error)
{
    throw ParseError(QStringLiteral("HEIF: %1").arg(QString::fromUtf8(error.message)));
}

} // namespace

void HeifSource::ContextFree::operator()(heif_context* context) const
{
    heif_context_free(context);
}

void HeifSource::HandleFree::operator()(heif_image_handle* handle) const
{
    heif_image_handle_release(handle);
}

// If a later step throws, m_context has already been built, so its deleter frees the context
// during unwinding.
HeifSource::HeifSource(QIODevice& device) : m_device(device), m_context(heif_context_alloc())
{
    if (!m_context)
        throw ParseError(QStringLiteral("HEIF: out of memory"));
    heif_context_set_maximum_image_size_limit(m_context.get(), kMaxHeifSide);
    heif_error error =
        heif_context_read_from_reader(m_context.get(), &kDeviceReader, &m_device, nullptr);
    if (error.code != heif_error_Ok)
        refuse(error);
    heif_image_handle* primary = nullptr;
    error = heif_context_get_primary_image_handle(m_context.get(), &primary);
    if (error.code != heif_error_Ok)
        refuse(error);
    // The handle goes into m_primary only after the call has succeeded, so HandleFree never
    // receives a null handle from a failed call.
    m_primary.reset(primary);
}

HeifSource::~HeifSource() = default;

QSize HeifSource::primarySize() const
{
    return QSize(heif_image_handle_get_width(m_primary.get()),
                 heif_image_handle_get_height(m_primary.get()));
}

// Returns the first block of the given type that matches contentType (when that is set), has a
// size of 1 to limit bytes, and reads without error. Blocks that fail any test are skipped, and an
// empty array means none was found.
QByteArray HeifSource::metadata(const char* type, const char* contentType, qsizetype limit) const
{
    const int count = heif_image_handle_get_number_of_metadata_blocks(m_primary.get(), type);
    if (count <= 0)
        return {};
    // The count was checked to be positive above, so the ID list is never empty here.
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    heif_image_handle_get_list_of_metadata_block_IDs(m_primary.get(), type, ids.data(), count);
    for (const heif_item_id id : ids) {
        if (contentType) {
            const char* itemType = heif_image_handle_get_metadata_content_type(m_primary.get(), id);
            if (!itemType || std::strcmp(itemType, contentType) != 0)
                continue;
        }
        const size_t size = heif_image_handle_get_metadata_size(m_primary.get(), id);
        if (size == 0 || size > size_t(limit))
            continue;
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        if (heif_image_handle_get_metadata(m_primary.get(), id, bytes.data()).code == heif_error_Ok)
            return bytes;
    }
    return {};
}
