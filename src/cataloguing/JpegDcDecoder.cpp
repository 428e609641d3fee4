#include "cataloguing/JpegDcDecoder.h"

#include "cataloguing/ImageDecode.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace
{

// Codes up to this long are found with one table look-up; longer ones bit by bit.
constexpr int kLookBits = 11;
constexpr int kLookSize = 1 << kLookBits;

// How stepping over AC symbols moves through the stream and the block: the bits of the
// codes and of the values that follow them, and how far the coefficient index moves
// (0: the block ends). Where the look-up bits hold two whole codes, one step covers both;
// `firstBits`/`firstAdvance` are the first symbol alone, for a block that it completes.
struct AcStep {
    quint8 bits = 0; // 0: the code is longer than kLookBits
    quint8 advance = 0;
    quint8 firstBits = 0;
    quint8 firstAdvance = 0;
};

// One Huffman table, with a look-up over the next kLookBits bits for short codes and the
// standard's largest code per length for the others.
struct HuffmanTable {
    bool defined = false;
    std::array<quint8, kLookSize> length{}; // 0: the code is longer than kLookBits
    std::array<quint8, kLookSize> symbol{};
    std::array<AcStep, kLookSize> steps{}; // AC tables only
    std::array<int, 17> maxCode{};         // largest code of each length, -1 when none
    std::array<int, 17> valueBase{};       // index in `values` of a code of each length, minus it
    std::array<quint8, 256> values{};
};

// One AC symbol's bits and advance: a zero-size symbol other than ZRL (fifteen zeros and
// one more) ends the block, as in every decoder of the standard's streams.
void stepFor(int codeLength, int symbol, int& bits, int& advance)
{
    const int run = symbol >> 4;
    const int size = symbol & 15;
    bits = codeLength + size;
    advance = size ? run + 1 : (run == 15 ? 16 : 0);
}

// The steps of an AC table, once its short codes are known.
void buildAcSteps(HuffmanTable& table)
{
    for (int look = 0; look < kLookSize; ++look) {
        AcStep& step = table.steps[size_t(look)];
        if (!table.length[size_t(look)])
            continue;
        int bits = 0;
        int advance = 0;
        stepFor(table.length[size_t(look)], table.symbol[size_t(look)], bits, advance);
        step = {quint8(bits), quint8(advance), quint8(bits), quint8(advance)};
        if (!advance || bits >= kLookBits)
            continue;
        // A second code that starts and ends within the look-up bits.
        const int next = (look << bits) & (kLookSize - 1);
        const int nextLength = table.length[size_t(next)];
        if (!nextLength || bits + nextLength > kLookBits)
            continue;
        int nextBits = 0;
        int nextAdvance = 0;
        stepFor(nextLength, table.symbol[size_t(next)], nextBits, nextAdvance);
        step.bits = quint8(bits + nextBits);
        step.advance = quint8(nextAdvance ? advance + nextAdvance : 0);
    }
}

// Builds the table from a DHT segment's 16 counts and its symbols; false for a table the
// standard does not allow (more codes of a length than fit in it).
bool buildTable(HuffmanTable& table, const quint8* counts, const quint8* symbols, bool isDc)
{
    table = HuffmanTable();
    int code = 0;
    int index = 0;
    for (int length = 1; length <= 16; ++length) {
        const int count = counts[length - 1];
        // No code may be all ones, so the codes of each length must leave one unused.
        if (code + count >= (1 << length))
            return false;
        table.maxCode[size_t(length)] = count ? code + count - 1 : -1;
        table.valueBase[size_t(length)] = index - code;
        for (int i = 0; i < count; ++i, ++code, ++index) {
            const quint8 symbol = symbols[index];
            if (isDc && symbol > 15)
                return false;
            table.values[size_t(index)] = symbol;
            if (length > kLookBits)
                continue;
            const int first = code << (kLookBits - length);
            const int last = (code + 1) << (kLookBits - length);
            std::fill(table.length.begin() + first, table.length.begin() + last, quint8(length));
            std::fill(table.symbol.begin() + first, table.symbol.begin() + last, symbol);
        }
        code <<= 1;
    }
    if (!isDc)
        buildAcSteps(table);
    table.defined = true;
    return true;
}

// True when one of the eight bytes is FF (stuffed data or a marker).
inline bool hasFFByte(quint64 word)
{
    constexpr quint64 kOnes = 0x0101010101010101ULL;
    constexpr quint64 kHighs = 0x8080808080808080ULL;
    const quint64 inverted = ~word;
    return ((inverted - kOnes) & word & kHighs) != 0;
}

// The entropy-coded bits, most significant first, with stuffed zero bytes removed. At a
// marker or the end of the data it supplies zero bits and counts them, so that running
// into them can be found afterwards.
class BitReader
{
public:
    BitReader(const uchar* data, const uchar* end) : m_data(data), m_end(end) {}

    // At least 32 bits are buffered afterwards: any symbol with its value (31 bits at most).
    Q_ALWAYS_INLINE void ensure()
    {
        if (m_count < 32)
            fill();
    }

    quint32 peek(int count) const { return quint32(m_bits >> (64 - count)); }
    void drop(int count)
    {
        m_bits <<= count;
        m_count -= count;
    }
    int take(int count)
    {
        const int value = int(peek(count));
        drop(count);
        return value;
    }

    // Bits buffered past the end of the data or a marker were used.
    bool ranOut() const { return m_count < m_padding; }
    // At a restart: only the bits that fill up the last byte are left, and the marker RSTn
    // comes next; the reader then continues after it.
    bool restart(int number)
    {
        if (!atMarker(0xD0 + (number & 7)))
            return false;
        m_data += 2;
        m_bits = 0;
        m_count = 0;
        m_padding = 0;
        return true;
    }

    // After the last block: the image ends there, as a whole stream does. Anything else
    // (more data, another segment, no end at all) is the general decoder's to judge.
    bool atEndOfImage() const { return atMarker(0xD9); }

private:
    // Only the bits that fill up the last byte are left, and `marker` comes next.
    bool atMarker(int marker) const
    {
        return !ranOut() && m_count - m_padding < 8 && m_end - m_data >= 2 && m_data[0] == 0xFF &&
               m_data[1] == marker;
    }

    // Tops the buffer up to at least 57 bits: eight bytes at once where none of them is FF.
    Q_ALWAYS_INLINE void fill()
    {
        if (m_end - m_data >= 8) {
            const quint64 word = qFromBigEndian<quint64>(m_data);
            if (!hasFFByte(word)) {
                // The bits below the buffered ones are the stream's next bits, so loading
                // them again later changes nothing.
                m_bits |= word >> m_count;
                const int bytes = (64 - m_count) >> 3;
                m_data += bytes;
                m_count += bytes * 8;
                return;
            }
        }
        fillByBytes();
    }

    Q_NEVER_INLINE void fillByBytes()
    {
        while (m_count <= 56)
            addByte();
    }

    void addByte()
    {
        int byte = 0;
        if (m_end - m_data >= 2 && m_data[0] == 0xFF && m_data[1] == 0x00) {
            byte = 0xFF;
            m_data += 2;
        } else if (m_data < m_end && m_data[0] != 0xFF) {
            byte = m_data[0];
            ++m_data;
        } else {
            m_padding += 8;
        }
        m_bits &= m_count ? ~quint64(0) << (64 - m_count) : 0;
        m_bits |= quint64(byte) << (56 - m_count);
        m_count += 8;
    }

    const uchar* m_data;
    const uchar* m_end;
    quint64 m_bits = 0;
    int m_count = 0;
    int m_padding = 0;
};

// A code longer than kLookBits, by the standard's procedure; -1 for a code not in the table.
int decodeLong(const HuffmanTable& table, BitReader& reader)
{
    for (int length = kLookBits + 1; length <= 16; ++length) {
        const int code = int(reader.peek(length));
        if (code <= table.maxCode[length]) {
            reader.drop(length);
            return table.values[table.valueBase[length] + code];
        }
    }
    return -1;
}

int decodeSymbol(const HuffmanTable& table, BitReader& reader)
{
    const quint32 look = reader.peek(kLookBits);
    if (const int length = table.length[look]) {
        reader.drop(length);
        return table.symbol[look];
    }
    return decodeLong(table, reader);
}

// The difference coded by a value of `size` bits (the standard's EXTEND).
inline int extend(int value, int size)
{
    return value < (1 << (size - 1)) ? value - (1 << size) + 1 : value;
}

constexpr int kNoAdobeSegment = -2;

struct Component {
    int id = 0;
    int h = 1;
    int v = 1;
    int quantTable = 0;
    int dcTable = 0;
    int acTable = 0;
    int dcQuant = 0;
    int predictor = 0;
    JpegDcPlane plane;
};

struct Frame {
    int width = 0;
    int height = 0;
    std::vector<Component> components;
    std::vector<int> scanOrder; // indexes of `components` in the scan's order
    int maxH = 1;
    int maxV = 1;
    int restartInterval = 0;
    int adobeTransform = kNoAdobeSegment;
    std::array<HuffmanTable, 4> dc;
    std::array<HuffmanTable, 4> ac;
    std::array<std::optional<int>, 4> dcQuant;
    const uchar* entropy = nullptr;
};

// The bytes of a stream or of one segment, read from the front. No read goes past the end:
// one that would gives zeros (or no bytes) and marks the reader overrun, so a parser reads
// a header's fields in turn and asks once whether they were all there.
class SegmentReader
{
public:
    SegmentReader(const uchar* begin, const uchar* end) : m_p(begin), m_end(end) {}

    int byte()
    {
        if (m_p == m_end) {
            m_overrun = true;
            return 0;
        }
        return *m_p++;
    }

    int word()
    {
        const int high = byte();
        return high << 8 | byte();
    }

    // The next `count` bytes; nullptr when fewer are left.
    const uchar* take(qsizetype count)
    {
        if (count < 0 || m_end - m_p < count) {
            m_overrun = true;
            m_p = m_end;
            return nullptr;
        }
        const uchar* at = m_p;
        m_p += count;
        return at;
    }

    bool atEnd() const { return m_p == m_end; }
    bool overrun() const { return m_overrun; }
    // Every byte read, and no read past the end.
    bool finished() const { return atEnd() && !m_overrun; }

private:
    const uchar* m_p;
    const uchar* m_end;
    bool m_overrun = false;
};

bool readHuffmanTables(Frame& frame, SegmentReader& segment)
{
    while (!segment.atEnd()) {
        // One byte holds the table's class (DC or AC) and its slot.
        const int classAndSlot = segment.byte();
        const int tableClass = classAndSlot >> 4;
        const int id = classAndSlot & 15;
        const uchar* counts = segment.take(16);
        if (tableClass > 1 || id > 3 || !counts)
            return false;
        int total = 0;
        for (int i = 0; i < 16; ++i)
            total += counts[i];
        const uchar* symbols = segment.take(total);
        if (total > 256 || !symbols)
            return false;
        HuffmanTable& table = tableClass == 0 ? frame.dc[size_t(id)] : frame.ac[size_t(id)];
        if (!buildTable(table, counts, symbols, tableClass == 0))
            return false;
    }
    return true;
}

bool readQuantTables(Frame& frame, SegmentReader& segment)
{
    while (!segment.atEnd()) {
        // One byte holds the table's sample precision and its slot.
        const int precisionAndSlot = segment.byte();
        const int precision = precisionAndSlot >> 4;
        const int id = precisionAndSlot & 15;
        if (precision > 1 || id > 3)
            return false;
        // Only the first entry, the DC step, matters here.
        const int dcStep = precision == 0 ? segment.byte() : segment.word();
        if (!segment.take(precision == 0 ? 63 : 126))
            return false;
        frame.dcQuant[size_t(id)] = dcStep;
    }
    return true;
}

bool readFrameHeader(Frame& frame, SegmentReader& segment)
{
    const int precision = segment.byte();
    frame.height = segment.word();
    frame.width = segment.word();
    const int count = segment.byte();
    if (segment.overrun() || precision != 8 || !frame.components.empty() || frame.width < 1 ||
        frame.height < 1 || (count != 1 && count != 3))
        return false;
    for (int i = 0; i < count; ++i) {
        Component component;
        component.id = segment.byte();
        const int sampling = segment.byte();
        component.h = sampling >> 4;
        component.v = sampling & 15;
        component.quantTable = segment.byte();
        if (segment.overrun() || component.h < 1 || component.h > 4 || component.v < 1 ||
            component.v > 4 || component.quantTable > 3)
            return false;
        frame.maxH = std::max(frame.maxH, component.h);
        frame.maxV = std::max(frame.maxV, component.v);
        frame.components.push_back(component);
    }
    return true;
}

bool readScanHeader(Frame& frame, SegmentReader& segment)
{
    const int count = segment.byte();
    if (frame.components.empty() || count != int(frame.components.size()))
        return false;
    for (int i = 0; i < count; ++i) {
        const int id = segment.byte();
        const int tables = segment.byte();
        if (segment.overrun())
            return false;
        auto found = std::find_if(frame.components.begin(), frame.components.end(),
                                  [id](const Component& c) { return c.id == id; });
        if (found == frame.components.end())
            return false;
        const int index = int(found - frame.components.begin());
        if (std::find(frame.scanOrder.begin(), frame.scanOrder.end(), index) !=
            frame.scanOrder.end())
            return false;
        found->dcTable = tables >> 4;
        found->acTable = tables & 15;
        if (found->dcTable > 3 || found->acTable > 3 || !frame.dc[size_t(found->dcTable)].defined ||
            !frame.ac[size_t(found->acTable)].defined || !frame.dcQuant[size_t(found->quantTable)])
            return false;
        found->dcQuant = *frame.dcQuant[size_t(found->quantTable)];
        frame.scanOrder.push_back(index);
    }
    const int spectralStart = segment.byte();
    const int spectralEnd = segment.byte();
    const int approximation = segment.byte();
    // A sequential scan.
    return segment.finished() && spectralStart == 0 && spectralEnd == 63 && approximation == 0;
}

// The colour transform an Adobe segment declares: 0 none (RGB or CMYK), 1 YCbCr, 2 YCCK;
// -1 for one too short to declare any.
int adobeTransform(SegmentReader& segment)
{
    const uchar* signature = segment.take(5);
    if (!signature || std::memcmp(signature, "Adobe", 5) != 0)
        return kNoAdobeSegment;
    segment.take(6); // version and flags
    const int transform = segment.byte();
    return segment.overrun() ? -1 : transform;
}

// One segment's body by its marker; false for a segment this decoder does not take.
bool readSegment(Frame& frame, int marker, SegmentReader& segment)
{
    switch (marker) {
    case 0xC0: // baseline
    case 0xC1: // extended sequential, Huffman
        return readFrameHeader(frame, segment);
    case 0xC4:
        return readHuffmanTables(frame, segment);
    case 0xDB:
        return readQuantTables(frame, segment);
    case 0xDD:
        frame.restartInterval = segment.word();
        return segment.finished();
    case 0xEE: {
        // As in libjpeg, the last Adobe segment is the one that counts.
        const int transform = adobeTransform(segment);
        if (transform != kNoAdobeSegment)
            frame.adobeTransform = transform;
        return true;
    }
    default:
        // Other application segments and comments are skipped; every other frame type
        // (progressive, lossless, arithmetic) and any stray marker is not taken.
        return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
    }
}

// Reads the segments up to the first scan; false for any stream this decoder leaves to the
// general one.
bool readHeaders(Frame& frame, const uchar* begin, const uchar* end)
{
    SegmentReader stream(begin, end);
    if (stream.byte() != 0xFF || stream.byte() != 0xD8)
        return false;
    for (;;) {
        if (stream.byte() != 0xFF)
            return false;
        int marker = stream.byte();
        while (marker == 0xFF)
            marker = stream.byte();
        const int length = stream.word();
        const uchar* body = stream.take(length - 2);
        if (!body)
            return false;
        SegmentReader segment(body, body + (length - 2));
        if (marker == 0xDA) {
            frame.entropy = body + (length - 2);
            return readScanHeader(frame, segment);
        }
        if (!readSegment(frame, marker, segment))
            return false;
    }
}

// Grey, or three components that are surely YCbCr: an Adobe segment says so or says
// nothing, and they are not numbered R, G, B (which may mean RGB).
bool isTakenColourModel(const Frame& frame)
{
    if (frame.components.size() == 1)
        return true;
    if (frame.adobeTransform != kNoAdobeSegment)
        return frame.adobeTransform == 1;
    return !(frame.components[0].id == 'R' && frame.components[1].id == 'G' &&
             frame.components[2].id == 'B');
}

int ceilDiv(int value, int divisor)
{
    return (value + divisor - 1) / divisor;
}

// The block's mean sample, as the standard's inverse transform gives it at one pixel.
inline quint8 blockSample(int dc, int quant)
{
    const qint64 mean = ((qint64(dc) * quant + 4) >> 3) + 128;
    return quint8(std::clamp<qint64>(mean, 0, 255));
}

// Decodes one block: its DC difference, then steps over the AC coefficients. False for a
// code missing from its table or a DC value beyond any 8-bit stream's.
inline bool decodeBlock(Component& component, const HuffmanTable& dcTable,
                        const HuffmanTable& acTable, BitReader& reader, quint8& sample)
{
    reader.ensure();
    const int size = decodeSymbol(dcTable, reader);
    if (size < 0)
        return false;
    if (size) {
        component.predictor += extend(reader.take(size), size);
        if (component.predictor < -32768 || component.predictor > 32767)
            return false;
    }
    sample = blockSample(component.predictor, component.dcQuant);

    for (int k = 1; k < 64;) {
        reader.ensure();
        const AcStep step = acTable.steps[reader.peek(kLookBits)];
        if (step.bits) {
            if (step.firstAdvance && k + step.firstAdvance >= 64) {
                reader.drop(step.firstBits); // the block's last coefficient
                return true;
            }
            reader.drop(step.bits);
            if (!step.advance)
                return true;
            k += step.advance;
            continue;
        }
        const int symbol = decodeLong(acTable, reader);
        if (symbol < 0)
            return false;
        int bits = 0;
        int advance = 0;
        stepFor(0, symbol, bits, advance);
        if (!advance)
            return true;
        reader.drop(bits);
        k += advance;
    }
    return true;
}

class ScanDecoder
{
public:
    ScanDecoder(Frame& frame, const uchar* end) : m_frame(frame), m_reader(frame.entropy, end) {}

    bool run()
    {
        for (Component& component : m_frame.components) {
            JpegDcPlane& plane = component.plane;
            plane.hSampling = component.h;
            plane.vSampling = component.v;
            plane.width = ceilDiv(ceilDiv(m_frame.width * component.h, m_frame.maxH), 8);
            plane.height = ceilDiv(ceilDiv(m_frame.height * component.v, m_frame.maxV), 8);
        }
        const bool decoded = m_frame.scanOrder.size() == 1
                                 ? runSingle(m_frame.components[size_t(m_frame.scanOrder[0])])
                                 : runInterleaved();
        return decoded && m_reader.atEndOfImage();
    }

private:
    // Restart markers come every `restartInterval` units (MCUs): the predictors start again.
    bool beforeUnit(long long unit)
    {
        if (m_frame.restartInterval == 0 || unit == 0 || unit % m_frame.restartInterval != 0)
            return true;
        if (!m_reader.restart(m_nextRestart++))
            return false;
        for (Component& component : m_frame.components)
            component.predictor = 0;
        return true;
    }

    bool decodeInto(Component& component, size_t index)
    {
        return decodeBlock(component, m_frame.dc[size_t(component.dcTable)],
                           m_frame.ac[size_t(component.acTable)], m_reader,
                           component.plane.samples[index]);
    }

    // One component alone: its blocks in rows, each block a unit of its own.
    bool runSingle(Component& component)
    {
        JpegDcPlane& plane = component.plane;
        plane.stride = plane.width;
        plane.samples.assign(size_t(plane.width) * size_t(plane.height), 0);
        long long unit = 0;
        for (int y = 0; y < plane.height; ++y) {
            for (int x = 0; x < plane.width; ++x, ++unit) {
                if (!beforeUnit(unit) ||
                    !decodeInto(component, size_t(y) * size_t(plane.stride) + size_t(x)))
                    return false;
            }
            if (m_reader.ranOut())
                return false;
        }
        return true;
    }

    // Every component in each MCU, h x v blocks of each in turn. The planes hold whole MCUs,
    // so their edges may have a few blocks more than the image needs.
    bool runInterleaved()
    {
        int blocksInUnit = 0;
        for (const Component& component : m_frame.components)
            blocksInUnit += component.h * component.v;
        if (blocksInUnit > 10)
            return false;
        const int unitsX = ceilDiv(m_frame.width, 8 * m_frame.maxH);
        const int unitsY = ceilDiv(m_frame.height, 8 * m_frame.maxV);
        for (Component& component : m_frame.components) {
            JpegDcPlane& plane = component.plane;
            plane.stride = unitsX * component.h;
            plane.samples.assign(size_t(plane.stride) * size_t(unitsY * component.v), 0);
        }
        long long unit = 0;
        for (int uy = 0; uy < unitsY; ++uy) {
            for (int ux = 0; ux < unitsX; ++ux, ++unit) {
                if (!beforeUnit(unit) || !decodeUnit(ux, uy))
                    return false;
            }
            if (m_reader.ranOut())
                return false;
        }
        return true;
    }

    bool decodeUnit(int ux, int uy)
    {
        for (const int index : m_frame.scanOrder) {
            Component& component = m_frame.components[size_t(index)];
            for (int v = 0; v < component.v; ++v) {
                const size_t row = size_t(uy * component.v + v) * size_t(component.plane.stride);
                for (int h = 0; h < component.h; ++h) {
                    if (!decodeInto(component, row + size_t(ux * component.h + h)))
                        return false;
                }
            }
        }
        return true;
    }

    Frame& m_frame;
    BitReader m_reader;
    int m_nextRestart = 0;
};

inline quint8 clampSample(int value)
{
    return quint8(std::clamp(value, 0, 255));
}

// The JFIF conversion, in 16-bit fixed point.
inline QRgb ycbcrToRgb(int y, int cb, int cr)
{
    cb -= 128;
    cr -= 128;
    const int r = y + ((91881 * cr + 32768) >> 16);
    const int g = y + ((-22554 * cb - 46802 * cr + 32768) >> 16);
    const int b = y + ((116130 * cb + 32768) >> 16);
    return qRgb(clampSample(r), clampSample(g), clampSample(b));
}

// Which sample of a plane each pixel column takes: a plane with fewer samples than the
// widest has each repeated.
std::vector<int> sampleColumns(const JpegDcPlane& plane, int maxH, int width)
{
    std::vector<int> columns(size_t(width), 0);
    for (int x = 0; x < width; ++x)
        columns[size_t(x)] = x * plane.hSampling / maxH;
    return columns;
}

QImage toImage(const JpegDcPlanes& planes)
{
    const int width = ceilDiv(planes.imageSize.width(), 8);
    const int height = ceilDiv(planes.imageSize.height(), 8);
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    int maxH = 1;
    int maxV = 1;
    for (const JpegDcPlane& plane : planes.planes) {
        maxH = std::max(maxH, plane.hSampling);
        maxV = std::max(maxV, plane.vSampling);
    }
    const size_t count = planes.planes.size();
    std::vector<int> columns[3];
    for (size_t c = 0; c < count; ++c)
        columns[c] = sampleColumns(planes.planes[c], maxH, width);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const quint8* rows[3] = {};
        for (size_t c = 0; c < count; ++c) {
            const JpegDcPlane& plane = planes.planes[c];
            rows[c] =
                plane.samples.data() + size_t(y * plane.vSampling / maxV) * size_t(plane.stride);
        }
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(x);
            const int luma = rows[0][columns[0][i]];
            line[x] = count == 1 ? qRgb(luma, luma, luma)
                                 : ycbcrToRgb(luma, rows[1][columns[1][i]], rows[2][columns[2][i]]);
        }
    }
    return image;
}

} // namespace

std::optional<JpegDcPlanes> decodeJpegDcPlanes(const QByteArray& jpeg)
{
    const auto* begin = reinterpret_cast<const uchar*>(jpeg.constData());
    const uchar* end = begin + jpeg.size();
    // About 100 KB of tables: on the heap, not on a reader thread's stack.
    auto frame = std::make_unique<Frame>();
    if (!readHeaders(*frame, begin, end) || !isTakenColourModel(*frame) ||
        qint64(frame->width) * frame->height > kMaxImagePixels)
        return std::nullopt;
    for (const Component& component : frame->components) {
        if (frame->maxH % component.h != 0 || frame->maxV % component.v != 0)
            return std::nullopt;
    }
    if (!ScanDecoder(*frame, end).run())
        return std::nullopt;
    JpegDcPlanes planes;
    planes.imageSize = QSize(frame->width, frame->height);
    for (Component& component : frame->components)
        planes.planes.push_back(std::move(component.plane));
    return planes;
}

QImage decodeJpegDcOnly(const QByteArray& jpeg)
{
    const std::optional<JpegDcPlanes> planes = decodeJpegDcPlanes(jpeg);
    return planes ? toImage(*planes) : QImage();
}
