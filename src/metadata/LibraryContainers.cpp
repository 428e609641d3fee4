// The HEIF, AVIF and JPEG XL containers' headers and metadata, read through libheif and
// libjxl; part of the media module, loaded when the first such file is read.
#include "metadata/ContainerMetadata.h"

#include "metadata/ContainerSignatures.h"
#include "metadata/HeifSource.h"
#include "metadata/JxlSource.h"
#include "metadata/TagEntry.h"
#include "metadata/Xmp.h"

namespace
{

[[noreturn]] void damaged(const char* what)
{
    throw ParseError(QString::fromLatin1(what));
}

} // namespace

ContainerMetadata readHeifMetadata(QIODevice& device)
{
    const HeifSource heif(device);
    ContainerMetadata result;
    result.frameSize = heif.primarySize();
    result.exif = tiffFromExifItem(heif.metadata("Exif", nullptr, kMaxContainerExifBytes));
    result.xmp = heif.metadata("mime", "application/rdf+xml", kMaxXmpBytes);
    return result;
}

namespace
{

// Collects the "Exif" and "xml " boxes of a JPEG XL container as the decoder gives them.
class JxlBoxes
{
public:
    explicit JxlBoxes(JxlDecoder* decoder) : m_decoder(decoder) {}

    void start()
    {
        finish();
        JxlBoxType type{};
        if (JxlDecoderGetBoxType(m_decoder, type, JXL_TRUE) != JXL_DEC_SUCCESS)
            return;
        const QByteArray name(type, 4);
        if (name == "Exif" && m_exif.isEmpty())
            m_target = &m_exif;
        else if (name == "xml " && m_xmp.isEmpty())
            m_target = &m_xmp;
        else
            return;
        m_limit = m_target == &m_exif ? kMaxContainerExifBytes : kMaxXmpBytes;
        m_target->resize(qMin<qsizetype>(m_limit, 64 << 10));
        m_filled = 0;
        setBuffer();
    }

    // The box is larger than the buffer: grow it, up to the limit.
    void grow()
    {
        m_filled = m_target->size() - qsizetype(JxlDecoderReleaseBoxBuffer(m_decoder));
        if (m_target->size() >= m_limit) {
            m_target->clear(); // too large: left out
            m_target = nullptr;
            return;
        }
        m_target->resize(qMin(m_limit, m_target->size() * 2));
        setBuffer();
    }

    void finish()
    {
        if (!m_target)
            return;
        m_target->truncate(m_target->size() - qsizetype(JxlDecoderReleaseBoxBuffer(m_decoder)));
        m_target = nullptr;
    }

    QByteArray exif() const { return m_exif; }
    QByteArray xmp() const { return m_xmp; }

private:
    void setBuffer()
    {
        JxlDecoderSetBoxBuffer(m_decoder, reinterpret_cast<uint8_t*>(m_target->data()) + m_filled,
                               size_t(m_target->size() - m_filled));
    }

    JxlDecoder* m_decoder;
    QByteArray m_exif;
    QByteArray m_xmp;
    QByteArray* m_target = nullptr;
    qsizetype m_limit = 0;
    qsizetype m_filled = 0;
};

} // namespace

ContainerMetadata readJxlMetadata(QIODevice& device)
{
    if (!looksLikeJxl(device.peek(12)))
        damaged("Not a JPEG XL file");
    // A bare codestream has no boxes: its header is all there is to read.
    const bool boxed = !device.peek(2).startsWith(QByteArray("\xFF\x0A", 2));
    JxlSource source(device, JXL_DEC_BASIC_INFO | JXL_DEC_BOX, true);
    JxlBoxes boxes(source.decoder());
    ContainerMetadata result;
    for (;;) {
        const JxlDecoderStatus status = source.next();
        if (status == JXL_DEC_BASIC_INFO) {
            JxlBasicInfo info{};
            if (JxlDecoderGetBasicInfo(source.decoder(), &info) != JXL_DEC_SUCCESS)
                damaged("JPEG XL: damaged header");
            // Orientations 5 to 8 turn the picture a quarter.
            result.frameSize = info.orientation > 4 ? QSize(int(info.ysize), int(info.xsize))
                                                    : QSize(int(info.xsize), int(info.ysize));
            if (!boxed)
                return result;
        } else if (status == JXL_DEC_BOX) {
            boxes.start();
        } else if (status == JXL_DEC_BOX_NEED_MORE_OUTPUT) {
            boxes.grow();
        } else if (status == JXL_DEC_SUCCESS) {
            break;
        }
    }
    boxes.finish();
    result.exif = tiffFromExifItem(boxes.exif());
    result.xmp = boxes.xmp();
    return result;
}
