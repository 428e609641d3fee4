#include "metadata/LibRawReader.h"

#include "metadata/RawLayout.h"
#include "metadata/SourceFile.h"
#include "metadata/TagEntry.h"

#include <libraw/libraw.h>

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace
{

// LibRaw reads a CR3's boxes and a RAF's header and directories to identify a file: a few
// hundred kilobytes. The preview comes on top. Beyond this budget every read fails, and a
// crafted file cannot make LibRaw read gigabytes.
constexpr qint64 kMetadataReadBudget = qint64(16) << 20;
constexpr qint64 kReadAhead = 64 << 10;

#ifndef PIXLORE_LIBRAW_THREAD_SAFE
// The LibRaw build without thread safety shares its state: one file at a time.
std::mutex libRawMutex;
#endif

// LibRaw's file interface over a QIODevice, with a read-ahead window (LibRaw's parsers take
// many values a byte or two at a time) and a budget on what it may read.
class DeviceStream : public LibRaw_abstract_datastream
{
public:
    DeviceStream(QIODevice& device, qint64 budget)
        : m_device(device), m_size(device.size()), m_budget(budget)
    {
    }

    int valid() override { return m_device.isReadable() ? 1 : 0; }

    int read(void* data, size_t size, size_t count) override
    {
        if (size == 0 || count == 0 || count > size_t(m_size) / size + 1)
            return 0;
        const qint64 wanted = qint64(size) * qint64(count);
        qint64 done = 0;
        auto* out = static_cast<char*>(data);
        while (done < wanted) {
            const qint64 available = fill();
            if (available <= 0)
                break;
            const qint64 n = std::min(available, wanted - done);
            std::memcpy(out + done, m_window.constData() + (m_pos - m_windowStart), size_t(n));
            m_pos += n;
            done += n;
        }
        return int(done / qint64(size));
    }

    int seek(INT64 offset, int whence) override
    {
        qint64 base = 0;
        if (whence == SEEK_CUR)
            base = m_pos;
        else if (whence == SEEK_END)
            base = m_size;
        else if (whence != SEEK_SET)
            return -1;
        if ((offset > 0 && base > m_size - offset) || base + offset < 0)
            return -1;
        m_pos = std::min<qint64>(base + offset, m_size);
        return 0;
    }

    INT64 tell() override { return m_pos; }
    INT64 size() override { return m_size; }

    int get_char() override
    {
        if (fill() <= 0)
            return -1;
        return quint8(m_window.at(m_pos++ - m_windowStart));
    }

    char* gets(char* line, int capacity) override
    {
        if (capacity <= 0)
            return nullptr;
        int n = 0;
        while (n < capacity - 1) {
            const int c = get_char();
            if (c < 0)
                break;
            line[n++] = char(c);
            if (c == '\n')
                break;
        }
        line[n] = '\0';
        return n == 0 ? nullptr : line;
    }

    // One number in text, as fscanf reads it: blanks skipped, then the characters up to the
    // next blank.
    int scanf_one(const char* format, void* value) override
    {
        char text[32] = {};
        int c = get_char();
        while (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            c = get_char();
        int n = 0;
        while (c >= 0 && c != ' ' && c != '\t' && c != '\n' && c != '\r' &&
               n < int(sizeof text) - 1) {
            text[n++] = char(c);
            c = get_char();
        }
        if (n == 0)
            return -1;
        return std::sscanf(text, format, value); // NOLINT: LibRaw passes "%d" or "%f"
    }

    int eof() override { return m_pos >= m_size ? 1 : 0; }
    void* make_jas_stream() override { return nullptr; }

private:
    // Bytes available at m_pos in the window, reading the window around it when needed; 0
    // at the end, on a failed read, past the budget or once the reading is cancelled.
    // Windows start at multiples of their size: LibRaw's parsers seek back and forth, and a
    // window starting wherever the last read was would be read again and again.
    qint64 fill()
    {
        if (m_pos >= m_windowStart && m_pos < m_windowStart + m_window.size())
            return m_windowStart + m_window.size() - m_pos;
        const qint64 start = m_pos - m_pos % kReadAhead;
        if (m_pos >= m_size || readCancelled() || m_spent >= m_budget || !m_device.seek(start))
            return 0;
        const qint64 count = std::min({kReadAhead, m_size - start, m_budget - m_spent});
        m_window = m_device.read(count);
        m_windowStart = start;
        m_spent += m_window.size();
        return std::max<qint64>(0, m_windowStart + m_window.size() - m_pos);
    }

    QIODevice& m_device;
    qint64 m_size;
    qint64 m_budget;
    qint64 m_spent = 0;
    qint64 m_pos = 0;
    QByteArray m_window;
    qint64 m_windowStart = 0;
};

// The camera's own Make and Model texts. LibRaw shortens them for its camera tables
// ("Canon EOS R5" becomes "EOS R5"); the texts show them as the camera wrote them, as they
// are for a JPEG from the same camera.
struct CameraTexts {
    QString make;
    QString model;
};

void takeCameraText(void* context, int tag, int type, int length, unsigned int, void* stream, INT64)
{
    auto* texts = static_cast<CameraTexts*>(context);
    const int number = tag & 0xFFFF;
    QString* target = number == 0x010F ? &texts->make : number == 0x0110 ? &texts->model : nullptr;
    if (!target || !target->isEmpty() || type != 2 || length <= 0 || length > 64)
        return;
    auto* input = static_cast<LibRaw_abstract_datastream*>(stream);
    char text[65] = {};
    const INT64 at = input->tell();
    const int read = input->read(text, 1, size_t(length));
    input->seek(at, SEEK_SET);
    *target =
        QString::fromLatin1(text, qsizetype(strnlen(text, size_t(std::max(read, 0))))).trimmed();
}

int stopWhenCancelled(void*, LibRaw_progress, int, int)
{
    return readCancelled() ? 1 : 0;
}

void check(int code)
{
    if (code == LIBRAW_SUCCESS)
        return;
    if (code == LIBRAW_CANCELLED_BY_CALLBACK || readCancelled())
        throw ParseError(readCancelledText());
    throw ParseError(QStringLiteral("LibRaw: %1").arg(QString::fromLatin1(libraw_strerror(code))));
}

// LibRaw takes any raw file it knows, whatever its name; these readers take only the
// kinds they are for, as every reader refuses content that is not of its file's kind.
QIODevice& checkedKind(QIODevice& device)
{
    if (!device.seek(0))
        throw ParseError(QStringLiteral("Cannot read the raw file"));
    const QByteArray head = device.peek(16);
    const bool cr3 = head.mid(4, 4) == "ftyp" && head.mid(8, 4) == "crx ";
    const bool raf = head.startsWith("FUJIFILMCCD-RAW ");
    if (!cr3 && !raf)
        throw ParseError(QStringLiteral("Not a CR3 or RAF raw file"));
    return device;
}

// One opened raw file. LibRaw keeps large tables in its object: it lives on the heap.
class OpenRaw
{
public:
    OpenRaw(QIODevice& device, qint64 budget)
        : m_stream(checkedKind(device), budget), m_raw(std::make_unique<LibRaw>())
    {
        m_raw->set_progress_handler(stopWhenCancelled, nullptr);
        m_raw->set_exifparser_handler(takeCameraText, &m_cameraTexts);
        check(m_raw->open_datastream(&m_stream));
    }
    ~OpenRaw() { m_raw->recycle(); }
    OpenRaw(const OpenRaw&) = delete;
    OpenRaw& operator=(const OpenRaw&) = delete;

    LibRaw& raw() { return *m_raw; }
    const CameraTexts& cameraTexts() const { return m_cameraTexts; }

private:
#ifndef PIXLORE_LIBRAW_THREAD_SAFE
    std::lock_guard<std::mutex> m_lock{libRawMutex};
#endif
    DeviceStream m_stream;
    CameraTexts m_cameraTexts;
    std::unique_ptr<LibRaw> m_raw;
};

QString fixedText(const char* text, std::size_t capacity)
{
    return QString::fromLatin1(text, qsizetype(strnlen(text, capacity))).trimmed();
}

// LibRaw's turn of the developed picture as EXIF numbers it.
int exifOrientation(int flip)
{
    switch (flip) {
    case 3:
        return 3;
    case 5:
        return 8;
    case 6:
        return 6;
    default:
        return 1;
    }
}

} // namespace

RawShotFacts readRawShotFacts(QIODevice& device)
{
    OpenRaw open(device, kMetadataReadBudget);
    const libraw_data_t& data = open.raw().imgdata;
    RawShotFacts facts;
    const CameraTexts& camera = open.cameraTexts();
    facts.make =
        camera.make.isEmpty() ? fixedText(data.idata.make, sizeof data.idata.make) : camera.make;
    facts.model = camera.model.isEmpty() ? fixedText(data.idata.model, sizeof data.idata.model)
                                         : camera.model;
    if (data.other.timestamp > 0)
        facts.taken = QDateTime::fromSecsSinceEpoch(qint64(data.other.timestamp));
    facts.size = QSize(data.sizes.width, data.sizes.height);
    facts.orientation = exifOrientation(data.sizes.flip);
    const auto finite = [](float v) { return std::isfinite(v) && v > 0 ? double(v) : 0.0; };
    facts.exposureSeconds = finite(data.other.shutter);
    facts.fNumber = finite(data.other.aperture);
    facts.focalLength = finite(data.other.focal_len);
    facts.iso = int(std::min(finite(data.other.iso_speed), 1e6));
    return facts;
}

QByteArray readLibRawPreview(QIODevice& device)
{
    OpenRaw open(device, kMetadataReadBudget + kMaxRawPreviewBytes);
    const libraw_thumbnail_t& thumbnail = open.raw().imgdata.thumbnail;
    // The preview's form is known once it is unpacked; its length before.
    if (thumbnail.tlength == 0 || qint64(thumbnail.tlength) > kMaxRawPreviewBytes)
        return {};
    check(open.raw().unpack_thumb());
    if (thumbnail.tformat != LIBRAW_THUMBNAIL_JPEG || !thumbnail.thumb || thumbnail.tlength < 2)
        return {};
    const QByteArray bytes(thumbnail.thumb, qsizetype(thumbnail.tlength));
    return bytes.startsWith(QByteArray("\xFF\xD8", 2)) ? bytes : QByteArray();
}
