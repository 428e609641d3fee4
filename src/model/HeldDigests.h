#pragma once

#include "metadata/ContentDigest.h"

#include <array>
#include <cstddef>
#include <vector>

class DBConnection;

// The digests of new files held back and stored a run at a time, in one transaction. Stored
// with each batch of file rows, their random keys in the index by size and fast digest
// dirty most of that index's pages at every commit, and every commit writes those pages
// again; stored a run at a time, each page is written about once per run. They go in the
// order they came, the order of the files' keys, which appends to the table of digests
// (sorted for the index, they would scatter the table's rows instead, which costs more).
// The rows stored are the same either way, only later.
//
// For files whose digests nobody reads before they are stored: a volume being added, which
// is discarded as a whole when its scan fails or is cancelled. Digests still held when the
// object goes are dropped.
//
// Threads: used on the thread of the connection it stores on.
class HeldDigests
{
public:
    // Rows held at most before they are stored: about 6 MB.
    static constexpr size_t kRunRows = 100000;

    explicit HeldDigests(DBConnection& connection, size_t runRows = kRunRows);

    // Holds the digest (not empty) of the stored file `fileID`; stores the run once it is full.
    void add(qint64 fileID, qint64 size, const ContentDigest& digest);
    // Stores every digest held, in the caller's transaction. Throws SqlError; the held rows
    // are let go either way.
    void store();
    size_t held() const { return m_rows.size(); }

private:
    static constexpr size_t kDigestBytes = 16;
    // A digest as the readers make it, without an allocation of its own.
    struct Row {
        qint64 fileID = 0;
        qint64 size = 0;
        std::array<char, kDigestBytes> fast{};
        std::array<char, kDigestBytes> full{};
        bool hasFull = false;
    };

    DBConnection& m_connection;
    const size_t m_runRows;
    std::vector<Row> m_rows;
};
