#include "metadata/ContentDigest.h"

#include "metadata/SourceFile.h"

#include <xxhash.h>

#include <QtEndian>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// What a full reading reads at a time: large enough for the disc, small enough that a
// cancel is seen at once.
constexpr qint64 kFullSlice = qint64(1024) * 1024;

QByteArray digestBytes(XXH128_hash_t hash)
{
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    return QByteArray(reinterpret_cast<const char*>(canonical.digest), sizeof canonical.digest);
}

struct HashState {
    std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state{XXH3_createState(),
                                                                   &XXH3_freeState};
    HashState()
    {
        if (!state || XXH3_128bits_reset(state.get()) != XXH_OK)
            throw std::bad_alloc();
    }
    void add(const char* data, qint64 count)
    {
        XXH3_128bits_update(state.get(), data, size_t(count));
    }
    QByteArray digest() const { return digestBytes(XXH3_128bits_digest(state.get())); }
};

// The file a digest reads, opened as the readers open theirs: a FIFO or device put in the
// file's place since the walk is refused, never waited on. Reads go by position, so that
// the file's two edges cost one system call each and a small file one in all.
class DigestSource
{
public:
    explicit DigestSource(const QString& path)
        : m_fd(::open(encodeFileName(path).constData(),
                      O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))
    {
    }
    ~DigestSource()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    DigestSource(const DigestSource&) = delete;
    DigestSource& operator=(const DigestSource&) = delete;

    // Whether a regular file of `size` bytes was opened: one that changed since the walk took
    // its size has no digest of that size.
    bool isFileOf(qint64 size) const
    {
        struct stat st;
        return m_fd >= 0 && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size == size;
    }

    // Reads exactly `count` bytes at `offset`; false for an error or a file that ends first.
    bool readAt(qint64 offset, char* data, qint64 count) const
    {
        while (count > 0) {
            const ssize_t got = ::pread(m_fd, data, size_t(count), off_t(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            data += got;
            offset += got;
            count -= got;
        }
        return true;
    }

private:
    int m_fd;
};

// The fast digest from the file's two edges; `head` holds the first edge already.
QByteArray fastDigest(qint64 size, const QByteArray& head, const QByteArray& tail)
{
    HashState hash;
    const quint64 sizeBytes = qToLittleEndian(quint64(size));
    hash.add(reinterpret_cast<const char*>(&sizeBytes), sizeof sizeBytes);
    hash.add(head.constData(), head.size());
    hash.add(tail.constData(), tail.size());
    return hash.digest();
}

// A file no larger than its two edges: one read gives both digests.
ContentDigest smallFileDigest(const DigestSource& file, qint64 size)
{
    QByteArray content(size, Qt::Uninitialized);
    if (!file.readAt(0, content.data(), size))
        return {};
    const qint64 edge = qMin(size, kDigestEdgeBytes);
    return {fastDigest(size, content.left(edge), content.right(edge)),
            digestBytes(XXH3_128bits(content.constData(), size_t(size)))};
}

QByteArray wholeFileDigest(const DigestSource& file, qint64 size)
{
    HashState hash;
    QByteArray slice(kFullSlice, Qt::Uninitialized);
    for (qint64 done = 0; done < size;) {
        const qint64 count = qMin(kFullSlice, size - done);
        if (readCancelled() || !file.readAt(done, slice.data(), count))
            return {};
        hash.add(slice.constData(), count);
        done += count;
    }
    return hash.digest();
}

} // namespace

ContentDigest readContentDigest(const QString& path, qint64 size, DigestReading how)
{
    if (how == DigestReading::None || size <= 0 || readCancelled())
        return {};
    const DigestSource file(path);
    if (!file.isFileOf(size))
        return {};
    if (size <= 2 * kDigestEdgeBytes)
        return smallFileDigest(file, size);
    QByteArray head(kDigestEdgeBytes, Qt::Uninitialized);
    QByteArray tail(kDigestEdgeBytes, Qt::Uninitialized);
    if (!file.readAt(0, head.data(), kDigestEdgeBytes) ||
        !file.readAt(size - kDigestEdgeBytes, tail.data(), kDigestEdgeBytes))
        return {};
    ContentDigest digest{fastDigest(size, head, tail), QByteArray()};
    if (how == DigestReading::Full) {
        digest.full = wholeFileDigest(file, size);
        if (digest.full.isEmpty())
            return {};
    }
    return digest;
}
