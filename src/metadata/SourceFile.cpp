#include "metadata/SourceFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr char16_t kEscapeBase = 0xDC00; // byte b is held as U+DC00 + b (b >= 0x80)

// The length of the well-formed UTF-8 sequence at `at` and its code point; 0 when the byte
// there does not start one (overlong forms, encoded surrogates and values past U+10FFFF
// are not well formed).
int utf8SequenceAt(const unsigned char* s, qsizetype at, qsizetype size, char32_t* codePoint)
{
    const unsigned char lead = s[at];
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (size - at < length)
        return 0;
    for (int i = 1; i < length; ++i) {
        const unsigned char next = s[at + i];
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    *codePoint = value;
    return length;
}

bool isEscapedByte(QChar c)
{
    return c.unicode() >= kEscapeBase + 0x80 && c.unicode() <= kEscapeBase + 0xFF;
}

thread_local const std::atomic<bool>* t_cancelRequest = nullptr;

// Slices of a chunked read: small enough that a cancel is seen at once.
constexpr qint64 kReadSlice = qint64(1) << 20;

} // namespace

QString decodeFileName(const QByteArray& bytes)
{
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (std::all_of(s, s + size, [](unsigned char c) { return c < 0x80; }))
        return QString::fromLatin1(bytes); // the common case, at a fraction of the cost
    QString text;
    text.reserve(size);
    for (qsizetype at = 0; at < size;) {
        char32_t codePoint = 0;
        const int length = utf8SequenceAt(s, at, size, &codePoint);
        if (length == 0) {
            text.append(QChar(char16_t(kEscapeBase + s[at])));
            ++at;
            continue;
        }
        if (QChar::requiresSurrogates(codePoint)) {
            text.append(QChar(QChar::highSurrogate(codePoint)));
            text.append(QChar(QChar::lowSurrogate(codePoint)));
        } else {
            text.append(QChar(char16_t(codePoint)));
        }
        at += length;
    }
    return text;
}

QByteArray encodeFileName(const QString& path)
{
    QByteArray bytes;
    bytes.reserve(path.size());
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        // A low surrogate right after a high one is half of an ordinary character.
        if (!isEscapedByte(c) || (i > 0 && path.at(i - 1).isHighSurrogate()))
            continue;
        bytes.append(QStringView(path).mid(runStart, i - runStart).toUtf8());
        bytes.append(char(c.unicode() - kEscapeBase));
        runStart = i + 1;
    }
    bytes.append(QStringView(path).mid(runStart).toUtf8());
    return bytes;
}

namespace
{

// The one entry of `folder` that Qt shows as `shown`; empty when none or several.
QByteArray entryShownAs(const QByteArray& folder, const QString& shown)
{
    DIR* dir = ::opendir(folder.isEmpty() ? "/" : folder.constData());
    if (!dir)
        return {};
    QByteArray found;
    int matches = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (QFile::decodeName(name) == shown) {
            found = name;
            ++matches;
        }
    }
    ::closedir(dir);
    return matches == 1 ? found : QByteArray();
}

} // namespace

QString fileNameFromQt(const QString& path)
{
    if (!path.startsWith(QLatin1Char('/')) || pathKindOf(path) != PathKind::Missing)
        return path;
    QByteArray resolved;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QByteArray next = resolved + '/' + QFile::encodeName(part);
        struct stat st {
        };
        if (::lstat(next.constData(), &st) != 0) {
            const QByteArray name = entryShownAs(resolved, part);
            if (name.isEmpty())
                return path;
            next = resolved + '/' + name;
        }
        resolved = next;
    }
    return decodeFileName(resolved);
}

PathKind pathKindOf(const QString& path)
{
    struct stat st {
    };
    if (::stat(encodeFileName(path).constData(), &st) != 0)
        return PathKind::Missing;
    return S_ISREG(st.st_mode)   ? PathKind::File
           : S_ISDIR(st.st_mode) ? PathKind::Folder
                                 : PathKind::Other;
}

QString fileNameText(const QString& decoded)
{
    if (std::none_of(decoded.begin(), decoded.end(), isEscapedByte))
        return decoded;
    QString text;
    text.reserve(decoded.size());
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        const QChar c = decoded.at(i);
        if (isEscapedByte(c) && !(i > 0 && decoded.at(i - 1).isHighSurrogate()))
            text.append(QLatin1String("\\x") +
                        QString::number(c.unicode() - kEscapeBase, 16).toUpper());
        else
            text.append(c);
    }
    return text;
}

namespace
{

// The byte that fileNameText wrote as \xHH at `at` (two upper-case hex digits, 80 to FF),
// or -1.
int escapedByteAt(const QString& text, qsizetype at)
{
    if (at + 3 >= text.size() || text.at(at) != QLatin1Char('\\') ||
        text.at(at + 1) != QLatin1Char('x'))
        return -1;
    int byte = 0;
    for (const QChar digit : {text.at(at + 2), text.at(at + 3)}) {
        const char16_t c = digit.unicode();
        const int value = c >= u'0' && c <= u'9'   ? c - u'0'
                          : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                   : -1;
        if (value < 0)
            return -1;
        byte = byte * 16 + value;
    }
    return byte >= 0x80 ? byte : -1;
}

} // namespace

QString fileNameFromText(const QString& text)
{
    if (!text.contains(QLatin1String("\\x")))
        return text;
    QString decoded;
    decoded.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = escapedByteAt(text, i);
        if (byte < 0) {
            decoded.append(text.at(i));
            continue;
        }
        decoded.append(QChar(char16_t(kEscapeBase + byte)));
        i += 3;
    }
    return decoded;
}

ReadCancelScope::ReadCancelScope(const std::atomic<bool>* request) : m_previous(t_cancelRequest)
{
    t_cancelRequest = request;
}

ReadCancelScope::~ReadCancelScope()
{
    t_cancelRequest = m_previous;
}

bool readCancelled()
{
    return t_cancelRequest && t_cancelRequest->load(std::memory_order_relaxed);
}

QString readCancelledText()
{
    return QStringLiteral("The reading was cancelled");
}

ErrorKind readFailureKind()
{
    return readCancelled() ? ErrorKind::Cancelled : ErrorKind::Io;
}

SourceFile::~SourceFile() = default;

bool SourceFile::openForReading(const QString& path)
{
    close();
    m_missing = false;
    m_hasStatus = false;
    if (readCancelled()) {
        setErrorString(readCancelledText());
        return false;
    }
    const QByteArray bytes = encodeFileName(path);
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    const int fd = ::open(bytes.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd < 0) {
        const int error = errno;
        m_missing = error == ENOENT || error == ENOTDIR;
        if (!m_missing && ::stat(bytes.constData(), &st) == 0) {
            m_hasStatus = true;
            m_size = st.st_size;
            m_modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
        }
        setErrorString(QString::fromLocal8Bit(std::strerror(error)));
        return false;
    }
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        setErrorString(QString::fromLocal8Bit(std::strerror(error)));
        return false;
    }
    m_hasStatus = true;
    m_size = st.st_size;
    m_modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    // What was opened is what counts: the name may have been given to something else
    // since it was listed.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        setErrorString(QStringLiteral("Not a regular file"));
        return false;
    }
    if (!QFile::open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

QDateTime SourceFile::lastModified() const
{
    return m_hasStatus ? QDateTime::fromMSecsSinceEpoch(m_modifiedMs, Qt::LocalTime) : QDateTime();
}

qint64 SourceFile::readChunked(char* data, qint64 count)
{
    qint64 done = 0;
    while (done < count) {
        const qint64 slice = qMin(count - done, kReadSlice);
        const qint64 got = read(data + done, slice);
        if (got > 0)
            done += got;
        if (got < slice)
            break;
    }
    return done;
}

QString SourceFile::shortReadReason() const
{
    if (error() != QFileDevice::NoError || readCancelled())
        return errorString();
    return QStringLiteral("It became shorter while it was read.");
}

qint64 SourceFile::readData(char* data, qint64 maxSize)
{
    if (readCancelled()) {
        setErrorString(readCancelledText());
        return -1;
    }
    return QFile::readData(data, maxSize);
}
