/*
 * Writes and reads a file's typed media facts: one FileFacts row per file, one FileKeywords row
 * per non-empty keyword numbered by position, and the facts version of each volume in VolumeFacts.
 * Values a file lacks are bound as Null. read maps Null back to an empty optional for the optional
 * fields. replace deletes both tables' rows and then inserts, so it works whether or not the file
 * had facts. read and hasTables check for the tables first, so a catalogue without them reports no
 * facts.
 */
#include "model/FactsStore.h"

namespace
{

const char* const kInsertFacts =
    "INSERT INTO FileFacts (FileID, DateTaken, CameraMake, CameraModel, Width, Height, Duration, "
    "Rating, Latitude, Longitude, Title, Artist, Album, Genre, \"Year\", Track) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char* const kInsertKeyword =
    "INSERT INTO FileKeywords (FileID, Position, Keyword, Folded) VALUES (?, ?, ?, ?)";
const char* const kDropFacts = "DELETE FROM FileFacts WHERE FileID = ?";
const char* const kDropKeywords = "DELETE FROM FileKeywords WHERE FileID = ?";
const char* const kReadFacts =
    "SELECT DateTaken, CameraMake, CameraModel, Width, Height, Duration, Rating, Latitude, "
    "Longitude, Title, Artist, Album, Genre, \"Year\", Track FROM FileFacts WHERE FileID = ?";
const char* const kReadKeywords =
    "SELECT Keyword FROM FileKeywords WHERE FileID = ? ORDER BY Position";
const char* const kVolumeVersion = "SELECT Version FROM VolumeFacts WHERE VolumnID = ?";
// An upsert: the first call for a volume inserts its row, and later calls overwrite Version in
// place.
const char* const kSetVolumeVersion =
    "INSERT INTO VolumeFacts (VolumnID, Version) VALUES (?, ?) "
    "ON CONFLICT (VolumnID) DO UPDATE SET Version = excluded.Version";

// What a file does not say is stored as Null, so that the partial indexes leave it out.
QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant countOrNull(int value)
{
    // A width, height, year or track of zero is stored as Null, so zero and unknown are stored
    // alike.
    return value == 0 ? QVariant() : QVariant(value);
}

template <typename T> QVariant optionalOrNull(const std::optional<T>& value)
{
    // Unlike the counts, an optional keeps zero: a rating or latitude of 0 is stored as 0, and
    // only an absent value becomes Null.
    return value ? QVariant(*value) : QVariant();
}

// Declared only. The two specializations below are the only types read, so asking for another type
// fails to link.
template <typename T> std::optional<T> optionalColumn(const SqlQuery& row, int column);

template <> std::optional<double> optionalColumn(const SqlQuery& row, int column)
{
    if (row.isNull(column))
        return std::nullopt;
    return row.value(column).toDouble();
}

template <> std::optional<int> optionalColumn(const SqlQuery& row, int column)
{
    if (row.isNull(column))
        return std::nullopt;
    return int(row.int64(column));
}

} // namespace

QString keywordMatchText(const QString& keyword)
{
    // Keywords that differ only in letter case, such as Paris and PARIS, get the same Folded
    // value.
    return keyword.toCaseFolded();
}

void FactsStore::insert(qint64 fileID, const MediaFacts& facts)
{
    // Returning before any write keeps empty facts without a row, so read gives none for them.
    if (facts.isEmpty())
        return;
    m_connection.exec(QLatin1String(kInsertFacts),
                      {fileID, textOrNull(facts.dateTaken), textOrNull(facts.cameraMake),
                       textOrNull(facts.cameraModel), countOrNull(facts.width),
                       countOrNull(facts.height), optionalOrNull(facts.durationSeconds),
                       optionalOrNull(facts.rating), optionalOrNull(facts.latitude),
                       optionalOrNull(facts.longitude), textOrNull(facts.title),
                       textOrNull(facts.artist), textOrNull(facts.album), textOrNull(facts.genre),
                       countOrNull(facts.year), countOrNull(facts.track)});
    // Positions count only the keywords that are stored: keywords "a", "", "b" get positions 0 and
    // 1, so read's ORDER BY Position returns them in their order, with no gap.
    int position = 0;
    for (const QString& keyword : facts.keywords) {
        if (keyword.isEmpty())
            continue;
        m_connection.exec(QLatin1String(kInsertKeyword),
                          {fileID, position++, keyword, keywordMatchText(keyword)});
    }
}

void FactsStore::replace(qint64 fileID, const MediaFacts& facts)
{
    // Both deletes run even when nothing is stored, so replace also serves a file's first facts;
    // empty facts leave the file with none.
    m_connection.exec(QLatin1String(kDropKeywords), {fileID});
    m_connection.exec(QLatin1String(kDropFacts), {fileID});
    insert(fileID, facts);
}

std::optional<MediaFacts> FactsStore::read(qint64 fileID)
{
    // Checking first makes a catalogue without the tables read as having no facts, instead of an
    // SqlError from a missing table.
    if (!hasTables())
        return std::nullopt;
    SqlQuery row(m_connection, QLatin1String(kReadFacts), {fileID});
    if (!row.next())
        return std::nullopt;
    MediaFacts facts;
    facts.dateTaken = row.text(0);
    facts.cameraMake = row.text(1);
    facts.cameraModel = row.text(2);
    facts.width = int(row.int64(3));
    facts.height = int(row.int64(4));
    facts.durationSeconds = optionalColumn<double>(row, 5);
    facts.rating = optionalColumn<int>(row, 6);
    facts.latitude = optionalColumn<double>(row, 7);
    facts.longitude = optionalColumn<double>(row, 8);
    facts.title = row.text(9);
    facts.artist = row.text(10);
    facts.album = row.text(11);
    facts.genre = row.text(12);
    facts.year = int(row.int64(13));
    facts.track = int(row.int64(14));
    // Keywords are read only once a facts row was found; insert never writes keywords without one.
    SqlQuery keywords(m_connection, QLatin1String(kReadKeywords), {fileID});
    while (keywords.next())
        facts.keywords.append(keywords.text(0));
    return facts;
}

int FactsStore::volumeVersion(qint64 volumnID)
{
    // toLongLong gives 0 for an empty or null value, which is the answer for a volume with no
    // version recorded.
    return int(QueryValue(m_connection, QLatin1String(kVolumeVersion), {volumnID}).toLongLong());
}

void FactsStore::setVolumeVersion(qint64 volumnID, int version)
{
    m_connection.exec(QLatin1String(kSetVolumeVersion), {volumnID, version});
}

bool FactsStore::hasTables()
{
    // Both tables are needed; a catalogue that has only one of them is treated as having no facts.
    return m_connection.hasTable(QStringLiteral("FileFacts")) &&
           m_connection.hasTable(QStringLiteral("FileKeywords"));
}
