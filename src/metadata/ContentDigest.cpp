#include "metadata/ContentDigest.h"

#include "metadata/SourceFile.h"

#include <xxhash.h>

#include <QtEndian>

#include <memory>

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

bool readAt(SourceFile& file, qint64 offset, char* data, qint64 count)
{
    return file.seek(offset) && file.readChunked(data, count) == count;
}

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
ContentDigest smallFileDigest(SourceFile& file, qint64 size)
{
    QByteArray content(size, Qt::Uninitialized);
    if (!readAt(file, 0, content.data(), size))
        return {};
    const qint64 edge = qMin(size, kDigestEdgeBytes);
    return {fastDigest(size, content.left(edge), content.right(edge)),
            digestBytes(XXH3_128bits(content.constData(), size_t(size)))};
}

QByteArray wholeFileDigest(SourceFile& file, qint64 size)
{
    if (!file.seek(0))
        return {};
    HashState hash;
    QByteArray slice(kFullSlice, Qt::Uninitialized);
    for (qint64 done = 0; done < size;) {
        const qint64 count = qMin(kFullSlice, size - done);
        if (readCancelled() || file.readChunked(slice.data(), count) != count)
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
    SourceFile file;
    if (!file.openForReading(path) || file.statusSize() != size)
        return {};
    if (size <= 2 * kDigestEdgeBytes)
        return smallFileDigest(file, size);
    QByteArray head(kDigestEdgeBytes, Qt::Uninitialized);
    QByteArray tail(kDigestEdgeBytes, Qt::Uninitialized);
    if (!readAt(file, 0, head.data(), kDigestEdgeBytes) ||
        !readAt(file, size - kDigestEdgeBytes, tail.data(), kDigestEdgeBytes))
        return {};
    ContentDigest digest{fastDigest(size, head, tail), QByteArray()};
    if (how == DigestReading::Full) {
        digest.full = wholeFileDigest(file, size);
        if (digest.full.isEmpty())
            return {};
    }
    return digest;
}
