#pragma once

#include <QString>

class DBConnection;

// What a failed write does. Report: the way of every interactive command: the error is logged
// and shown in the database's error box, then thrown. Throw: the SqlError is thrown unreported,
// for the scan's writer, which ends the scan with one logged message instead of one box per row.
enum class WriteErrors { Report, Throw };

// Base of every catalogue object and file record: the connection it reads and writes through,
// its key and its display name. Objects are owned explicitly (std::unique_ptr in their parent's
// list); nothing here is shared or global.
//
// Threads: an object lives on the thread that owns its connection, and everything that reads
// or writes the catalogue through it (Load, Save, Store, a first Files()) is called there.
// An object may be built or filled on another thread only while that thread has it alone (a
// scan's walk filling a new volume, a reader thread reading a file record); whatever the
// owner keeps of it refers to the owner's connection, never to a worker's, which closes
// when the worker ends (see rebindConnection).
class TBaseObject
{
public:
    explicit TBaseObject(DBConnection& connection);
    virtual ~TBaseObject();
    TBaseObject(const TBaseObject&) = delete;
    TBaseObject& operator=(const TBaseObject&) = delete;

    // Writes the object's row (inserted when new, otherwise updated); every kind has its own.
    virtual void Save() = 0;
    // Loads the object's children (a file record loads its full row instead).
    virtual void Load();

    bool IsNew() const { return ID == 0; }
    void SetName(const QString& name) { Name = name; }

    // The connection every read and write of this object uses (never a global one). A scan
    // builds its objects on its own connection; rebindConnection() hands an object, with
    // everything it owns, over to another connection afterwards.
    DBConnection& connection() const { return *m_connection; }
    virtual void rebindConnection(DBConnection& connection) { m_connection = &connection; }

    qint64 ID = 0;
    QString Name;
    bool Loaded = false;

private:
    DBConnection* m_connection;
};
