#include "metadata/ContentDigest.h"

#include "metadata/SourceFile.h"

#include <xxhash.h>

#include <QtEndian>

#include <cerrno>
#include <memory>
#include <vector>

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

// The hashing state of the calling thread, started afresh: a scan digests one file after
// another on few threads, and a state costs an allocation of its own.
struct HashState {
    XXH3_state_t* state;
    HashState() : state(threadState())
    {
        if (!state || XXH3_128bits_reset(state) != XXH_OK)
            throw std::bad_alloc();
    }
    static XXH3_state_t* threadState()
    {
        thread_local const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> kept{
            XXH3_createState(), &XXH3_freeState};
        return kept.get();
    }
    void add(const char* data, qint64 count) { XXH3_128bits_update(state, data, size_t(count)); }
    QByteArray digest() const { return digestBytes(XXH3_128bits_digest(state)); }
};

// The file a digest reads, opened as the readers open theirs: a FIFO or device put in the
// file's place since the walk is refused, never waited on. Reads go by position, so that
// the file's two edges cost one system call each and a small file one in all.
class DigestSource
{
public:
    DigestSource(int dirFd, const char* name)
        : m_fd(::openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)), m_owned(true)
    {
    }
    // A file someone else has open and closes: only read by position, so that its own
    // reads go on from where they were.
    explicit DigestSource(int fd) : m_fd(fd), m_owned(false) {}
    ~DigestSource()
    {
        if (m_owned && m_fd >= 0)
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
        return readUpTo(offset, data, count) == count;
    }

    // Reads at most `count` bytes at `offset`, fewer only where the file ends; -1 for an
    // error (also for what is not a regular file: a FIFO cannot be read by position, a
    // directory not at all).
    qint64 readUpTo(qint64 offset, char* data, qint64 count) const
    {
        qint64 done = 0;
        while (done < count) {
            const ssize_t got =
                ::pread(m_fd, data + done, size_t(count - done), off_t(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return -1;
            if (got == 0)
                break;
            done += got;
        }
        return done;
    }

private:
    int m_fd;
    bool m_owned;
};

// The fast digest from the file's two edges of `edge` bytes each.
QByteArray fastDigest(qint64 size, const char* head, const char* tail, qint64 edge)
{
    HashState hash;
    const quint64 sizeBytes = qToLittleEndian(quint64(size));
    hash.add(reinterpret_cast<const char*>(&sizeBytes), sizeof sizeBytes);
    hash.add(head, edge);
    hash.add(tail, edge);
    return hash.digest();
}

// A file no larger than its two edges: one read gives both digests. It asks for a byte more
// than the walk found, so that the read alone shows the file to have that size still, without
// asking for its status (a scan of many small files spends most of its time on system calls).
// The bytes go to a buffer the thread keeps for the next such file.
ContentDigest smallFileDigest(const DigestSource& file, qint64 size)
{
    thread_local std::vector<char> buffer;
    if (buffer.size() <= size_t(size))
        buffer.resize(size_t(size) + 1);
    const char* content = buffer.data();
    if (file.readUpTo(0, buffer.data(), size + 1) != size)
        return {};
    const qint64 edge = qMin(size, kDigestEdgeBytes);
    return {fastDigest(size, content, content + size - edge, edge),
            digestBytes(XXH3_128bits(content, size_t(size)))};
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
    return readContentDigestAt(AT_FDCWD, encodeFileName(path), size, how);
}

namespace
{

// The digest of an open source whose size, taken by the walk, is `size`.
ContentDigest digestOf(const DigestSource& file, qint64 size, DigestReading how)
{
    if (size <= 2 * kDigestEdgeBytes)
        return smallFileDigest(file, size);
    if (!file.isFileOf(size))
        return {};
    QByteArray head(kDigestEdgeBytes, Qt::Uninitialized);
    QByteArray tail(kDigestEdgeBytes, Qt::Uninitialized);
    if (!file.readAt(0, head.data(), kDigestEdgeBytes) ||
        !file.readAt(size - kDigestEdgeBytes, tail.data(), kDigestEdgeBytes))
        return {};
    ContentDigest digest{fastDigest(size, head.constData(), tail.constData(), kDigestEdgeBytes),
                         QByteArray()};
    if (how == DigestReading::Full) {
        digest.full = wholeFileDigest(file, size);
        if (digest.full.isEmpty())
            return {};
    }
    return digest;
}

thread_local DigestOnOpen* t_digestOnOpen = nullptr;

} // namespace

ContentDigest readContentDigestAt(int dirFd, const QByteArray& name, qint64 size, DigestReading how)
{
    if (how == DigestReading::None || size <= 0 || readCancelled())
        return {};
    return digestOf(DigestSource(dirFd, name.constData()), size, how);
}

ContentDigest readContentDigestOf(int fd, qint64 size, DigestReading how)
{
    if (how == DigestReading::None || size <= 0 || readCancelled())
        return {};
    return digestOf(DigestSource(fd), size, how);
}

DigestOnOpen::DigestOnOpen(QByteArray path, qint64 size, DigestReading how)
    : m_path(std::move(path)), m_size(size), m_how(how), m_previous(t_digestOnOpen)
{
    t_digestOnOpen = this;
}

DigestOnOpen::~DigestOnOpen()
{
    t_digestOnOpen = m_previous;
}

void DigestOnOpen::opened(const QByteArray& path, int fd)
{
    DigestOnOpen* wanted = t_digestOnOpen;
    if (!wanted || wanted->m_taken || path != wanted->m_path)
        return;
    wanted->m_taken = true;
    wanted->m_digest = readContentDigestOf(fd, wanted->m_size, wanted->m_how);
}
