/*
 * Reads a byte buffer by 1-based, 64-bit positions. tEndInd's reads pass through requireInside and
 * throw ParseError when they would leave the buffer, while boundedCopy and findBytes clip their
 * reach or answer 0 instead of throwing.
 */
#include "metadata/ByteReader.h"

#include "metadata/TagEntry.h"

#include <QString>

namespace
{

void requireInside(const QByteArray& bytes, int64_t pos, int64_t length)
{
    // The last start a read may have is size - length + 1: with 10 bytes, a 4-byte read may start
    // at 1 to 7. The sums stay in int64_t, so they cannot wrap.
    if (pos < 1 || pos > static_cast<int64_t>(bytes.size()) - length + 1)
        throw ParseError(QStringLiteral("Read outside the data at position %1").arg(pos));
}

uint8_t byteAt(const QByteArray& bytes, int64_t index)
{
    return static_cast<uint8_t>(bytes.at(static_cast<qsizetype>(index)));
}

} // namespace

uint16_t tEndInd::Read16(int64_t pos) const
{
    requireInside(Buffer, pos, 2);
    const auto b0 = byteAt(Buffer, pos - 1);
    const auto b1 = byteAt(Buffer, pos);
    return BigEndian ? static_cast<uint16_t>(b0 << 8 | b1) : static_cast<uint16_t>(b1 << 8 | b0);
}

int32_t tEndInd::Read32(int64_t pos) const
{
    requireInside(Buffer, pos, 4);
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // Little end first walks the indexes 3, 2, 1, 0, so bytes 01 02 03 04 give 0x04030201.
        const int index = BigEndian ? i : 3 - i;
        value = value << 8 | byteAt(Buffer, pos - 1 + index);
    }
    return static_cast<int32_t>(value);
}

QByteArray boundedCopy(const QByteArray& bytes, int64_t pos, int64_t count)
{
    const int64_t size = bytes.size();
    if (pos < 1 || pos > size || count <= 0)
        return {};
    const int64_t available = size - pos + 1;
    return bytes.mid(static_cast<qsizetype>(pos - 1),
                     static_cast<qsizetype>(count < available ? count : available));
}

int64_t findBytes(const QByteArray& bytes, const QByteArray& needle, int64_t from)
{
    if (from < 1)
        from = 1;
    if (from > bytes.size())
        return 0;
    const qsizetype index = bytes.indexOf(needle, static_cast<qsizetype>(from - 1));
    return index < 0 ? 0 : index + 1;
}
