#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What a file's content is known by.
struct ContentDigest {
    QByteArray fast; // XXH3-128 (16 bytes) of the size, the first 64 KiB and the last 64 KiB
    QByteArray full; // XXH3-128 of the whole content; empty when it was not computed

    bool isEmpty() const { return fast.isEmpty(); }
    bool operator==(const ContentDigest& other) const
    {
        return fast == other.fast && full == other.full;
    }
    bool operator!=(const ContentDigest& other) const { return !(*this == other); }
};

// How much of a file's content a reading digests.
enum class DigestReading { None, Fast, Full };

// The bytes at each end of a file that its fast digest covers.
constexpr qint64 kDigestEdgeBytes = qint64(64) * 1024;

// The digest of the file at `path` (bytes as encodeFileName gives them), whose size the
// walk found to be `size` (at least 1 byte). The fast digest hashes the size as 8 bytes,
// little end first, then the first and the last kDigestEdgeBytes (the whole file twice when
// it is smaller). A file no larger than both edges is read whole for its fast digest, so it
// gets its full digest too; a larger one only with `how` Full, read in slices so that a
// cancel of the reading on this thread (ReadCancelScope) stops it between them. Empty when
// the file cannot be read, is no longer `size` bytes long, or the reading was cancelled.
ContentDigest readContentDigest(const QString& path, qint64 size, DigestReading how);
// The same for the file `name` in the open directory `dirFd` (AT_FDCWD: the working
// folder), so that a walk that holds the directory open spares the lookup of its path.
ContentDigest readContentDigestAt(int dirFd, const QByteArray& name, qint64 size,
                                  DigestReading how);
// The same for a regular file open as `fd`, read by position only (the owner's own reads go
// on from where they were); the descriptor stays open.
ContentDigest readContentDigestOf(int fd, qint64 size, DigestReading how);

// While it lasts, the first opening of the file at `path` (bytes as encodeFileName gives
// them) by a reader on this thread (SourceFile) digests that file through the reader's own
// descriptor, as readContentDigestOf does, before the reader reads: a media file is then
// opened once for its metadata and its digest. A reader that never opens the file that way
// leaves the digest untaken, and the caller reads it by path. Scopes nest; only the
// innermost is served.
class DigestOnOpen
{
public:
    DigestOnOpen(QByteArray path, qint64 size, DigestReading how);
    ~DigestOnOpen();
    DigestOnOpen(const DigestOnOpen&) = delete;
    DigestOnOpen& operator=(const DigestOnOpen&) = delete;

    // The digest taken when a reader opened the file (empty if the file could not be read
    // as the walk found it); none when no reader opened it.
    std::optional<ContentDigest> taken() const
    {
        return m_taken ? std::optional<ContentDigest>(m_digest) : std::nullopt;
    }

    // Told by SourceFile of every regular file it opened on this thread.
    static void opened(const QByteArray& path, int fd);

private:
    QByteArray m_path;
    qint64 m_size;
    DigestReading m_how;
    DigestOnOpen* m_previous;
    bool m_taken = false;
    ContentDigest m_digest;
};
