/*
 * Holds the 16-byte digests of new files in fixed arrays and writes them through DigestStore in
 * batches. add stores a digest of any other length at once. Otherwise it queues a row and calls
 * store when the run is full. store hands the run to replaceMany in statements of at most 128
 * rows.
 */
#include "model/HeldDigests.h"

#include "model/DigestStore.h"

#include <algorithm>
#include <cstring>

namespace
{

// Digest rows stored by one statement.
constexpr size_t kRowsPerStatement = 128;

} // namespace

HeldDigests::HeldDigests(DBConnection& connection, size_t runRows)
    : m_connection(connection), m_runRows(std::max<size_t>(runRows, 1))
{
}

void HeldDigests::add(qint64 fileID, qint64 size, const ContentDigest& digest)
{
    const bool packable = size_t(digest.fast.size()) == kDigestBytes &&
                          (digest.full.isEmpty() || size_t(digest.full.size()) == kDigestBytes);
    if (!packable) {
        // Not a digest the readers make: stored at once, as it comes.
        DigestStore(m_connection).replace(fileID, size, digest);
        return;
    }
    // The run's capacity is reserved on the first add after each store, because store swaps the
    // vector away and leaves it empty.
    if (m_rows.capacity() == 0)
        m_rows.reserve(m_runRows);
    Row row;
    row.fileID = fileID;
    row.size = size;
    std::memcpy(row.fast.data(), digest.fast.constData(), kDigestBytes);
    row.hasFull = !digest.full.isEmpty();
    if (row.hasFull)
        std::memcpy(row.full.data(), digest.full.constData(), kDigestBytes);
    m_rows.push_back(row);
    if (m_rows.size() >= m_runRows)
        store();
}

void HeldDigests::store()
{
    std::vector<Row> rows;
    // Swapping first empties the held rows before any write, so they are let go even when
    // replaceMany throws.
    rows.swap(m_rows);
    DigestStore store(m_connection);
    std::vector<FileDigestRow> statement;
    statement.reserve(kRowsPerStatement);
    // Example: 300 held rows go out as three statements of 128, 128 and 44 rows.
    for (size_t first = 0; first < rows.size(); first += kRowsPerStatement) {
        statement.clear();
        const size_t end = std::min(rows.size(), first + kRowsPerStatement);
        for (size_t i = first; i < end; ++i) {
            const Row& row = rows[i];
            // Views of the held bytes, which outlive the statement.
            ContentDigest digest{QByteArray::fromRawData(row.fast.data(), kDigestBytes),
                                 row.hasFull
                                     ? QByteArray::fromRawData(row.full.data(), kDigestBytes)
                                     : QByteArray()};
            statement.push_back({row.fileID, row.size, std::move(digest)});
        }
        store.replaceMany(statement);
    }
}
