#pragma once

#include "app/DataProvider.h"
#include "metadata/MediaFacts.h"

#include <QString>

#include <optional>

// Which readings a volume's stored facts come from. A volume whose facts were read by an
// earlier version (or never, as in catalogues made before facts were kept) has the facts of
// its unchanged files read once by its next update. Raise it when a reader starts finding
// facts it did not find before.
constexpr int kFactsVersion = 2;

// A keyword in the form it is matched by: letter case folded, so that a search for "paris"
// finds "Paris" through the keywords' index.
QString keywordMatchText(const QString& keyword);

// The typed facts of files (FileFacts, and their keywords in FileKeywords, one row per
// keyword), beside the files' rows and removed with them; and which facts version each
// volume's facts were read by (VolumeFacts). The statements live here; each is compiled once
// per connection and takes its values as bound parameters. A file without facts has no row.
// Errors of the engine reach the caller as SqlError.
//
// Threads: a store is a view of one connection and is used on that connection's thread.
class FactsStore
{
public:
    explicit FactsStore(DBConnection& connection) : m_connection(connection) {}

    // Stores the facts of a file that has none stored; nothing when they are empty.
    void insert(qint64 fileID, const MediaFacts& facts);
    // Replaces whatever is stored of a file's facts.
    void replace(qint64 fileID, const MediaFacts& facts);
    // A file's facts; none when nothing is stored for it (also in a catalogue that has no
    // facts tables, opened read-only before it was upgraded).
    std::optional<MediaFacts> read(qint64 fileID);

    // The facts version a volume's facts were read by; 0 when none is recorded.
    int volumeVersion(qint64 volumnID);
    void setVolumeVersion(qint64 volumnID, int version);

    // Whether the catalogue has the tables of facts and keywords (a catalogue opened
    // read-only before its upgrade has not).
    bool hasTables();

private:
    DBConnection& m_connection;
};
