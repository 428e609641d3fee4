#pragma once

#include "metadata/ContentDigest.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class DBConnection;
class HeldDigests;
class TBaseFile;

// A file record's row with its texts already encoded for the engine, so that the encoding
// can be done on another thread than the one that writes, and the record let go before.
// prepareFileRow reads only the record, on whichever thread has it at the time. The texts
// lie one after another in one block: a scan may hold a hundred thousand of these rows
// queued behind the pictures being read.
struct PreparedFileRow {
    enum Text { Name, Date, Description, FileType, FileInfo, ExtraInfo, TextCount };

    qint64 volumnID = 0, folderID = 0, size = 0;
    bool hasDate = false;
    QByteArray texts;                         // UTF-8
    std::array<quint32, TextCount> ends = {}; // where each text ends in `texts`
    ContentDigest digest;                     // stored beside the row when not empty

    QByteArrayView text(Text which) const
    {
        const quint32 begin = which == Name ? 0 : ends[which - 1];
        return QByteArrayView(texts.constData() + begin, qsizetype(ends[which] - begin));
    }
};
PreparedFileRow prepareFileRow(const TBaseFile& file);

// Inserts the rows of several new file records with one statement, for the scan's writer:
// a catalogue of a million files spends much of its cataloguing time on the engine's work
// per statement. The rows are the ones TBaseFile::Save writes, in the order given, and
// every record gets its key. Records that store more than their row (an image's thumbnail)
// are saved one by one instead.
//
// Threads: used only on the thread that owns the connection (the scan's writer thread).
class FileRowWriter
{
public:
    struct Row {
        TBaseFile* file = nullptr;               // none for a row prepared without its record
        std::optional<PreparedFileRow> prepared; // made from the record when absent
    };

    explicit FileRowWriter(DBConnection& connection) : m_connection(connection) {}

    // Reads records not read yet, logs what their reading reported, inserts their rows (the
    // keys, folder and size a record has now) with their facts and digests and sets the
    // records' keys.
    // Throws SqlError with no row inserted when the statement fails.
    void insert(std::vector<Row>& rows);

    // Whether `file` can go through insert(): a new record with nothing stored after its row.
    static bool canBatch(const TBaseFile& file);
    // Hands the rows' digests to `held` instead of storing them with the rows (none: with the
    // rows again).
    void holdDigestsIn(HeldDigests* held) { m_heldDigests = held; }
    // How many rows insert() is best given at once: a server takes more per statement, as
    // each statement costs it a round trip.
    size_t rowsPerStatement() const;

private:
    QString statementFor(int rows);
    // The rows' keys, in the order the engine returns them.
    std::vector<qint64> insertRows(const std::vector<Row>& rows);
    std::vector<qint64> insertServerRows(const std::vector<Row>& rows);
    // Sets the records' keys and stores their facts and digests.
    void storeBesideRows(std::vector<Row>& rows, std::vector<qint64>& keys);

    DBConnection& m_connection;
    QHash<int, QString> m_statements;
    HeldDigests* m_heldDigests = nullptr;
};
