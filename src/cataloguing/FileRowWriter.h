#pragma once

#include <QHash>
#include <QString>

#include <vector>

class DBConnection;
class TBaseFile;

// Inserts the rows of several new file records with one statement, for the scan's writer:
// a catalogue of a million files spends much of its cataloguing time on the engine's work
// per statement. The rows are the ones TBaseFile::Save writes, in the order given, and
// every record gets its key. Records that store more than their row (an image's thumbnail)
// are saved one by one instead.
class FileRowWriter
{
public:
    explicit FileRowWriter(DBConnection& connection) : m_connection(connection) {}

    // Reads records not read yet, logs what their reading reported, inserts their rows and
    // sets their keys. Throws SqlError with no row inserted when the statement fails.
    void insert(const std::vector<TBaseFile*>& files);

    // Whether `file` can go through insert(): a new record with nothing stored after its row.
    static bool canBatch(const TBaseFile& file);

private:
    QString statementFor(int rows);

    DBConnection& m_connection;
    QHash<int, QString> m_statements;
};
