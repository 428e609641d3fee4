/*
 * Wraps a libjxl decoder that reads a QIODevice in 1 MiB pieces. The constructor subscribes the
 * decoder to events, and next() runs it until the next event, topping up its input whenever it
 * asks and closing the input once the device is exhausted.
 */
#include "metadata/JxlSource.h"

#include "metadata/TagEntry.h"

namespace
{

// How much of the file is handed to the decoder at a time.
constexpr qint64 kInputPiece = qint64(1) << 20;

} // namespace

JxlSource::JxlSource(QIODevice& device, int events, bool decompressBoxes)
    : m_device(device), m_decoder(JxlDecoderCreate(nullptr))
{
    if (!m_decoder)
        throw ParseError(QStringLiteral("JPEG XL: out of memory"));
    if (JxlDecoderSubscribeEvents(m_decoder, events) != JXL_DEC_SUCCESS ||
        (decompressBoxes && JxlDecoderSetDecompressBoxes(m_decoder, JXL_TRUE) != JXL_DEC_SUCCESS)) {
        // The destructor does not run when a constructor throws, so the decoder is freed here.
        JxlDecoderDestroy(m_decoder);
        throw ParseError(QStringLiteral("JPEG XL: the decoder cannot be set up"));
    }
}

JxlSource::~JxlSource()
{
    JxlDecoderDestroy(m_decoder);
}

JxlDecoderStatus JxlSource::next()
{
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(m_decoder);
        if (status == JXL_DEC_ERROR)
            throw ParseError(QStringLiteral("JPEG XL: damaged file"));
        if (status != JXL_DEC_NEED_MORE_INPUT)
            return status;
        if (m_closed)
            throw ParseError(QStringLiteral("JPEG XL: the file ends early"));
        // The decoder keeps what it has not used yet; it is handed over again with more.
        const size_t unused = JxlDecoderReleaseInput(m_decoder);
        // m_input must outlive the decoder's use of it. For example, 300 unused bytes are kept and
        // up to 1 MiB more is appended after them.
        m_input = m_input.right(qsizetype(unused)) + m_device.read(kInputPiece);
        JxlDecoderSetInput(m_decoder, reinterpret_cast<const uint8_t*>(m_input.constData()),
                           size_t(m_input.size()));
        // Once the input is closed, another request for input means the file is truncated.
        if (m_device.atEnd()) {
            JxlDecoderCloseInput(m_decoder);
            m_closed = true;
        }
    }
}
