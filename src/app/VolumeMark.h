#pragma once

#include <QString>
#include <QtGlobal>

class DBConnection;

// The mark of a volume that this program is adding, updating or deleting, so that another
// desktop sharing the catalogue does not update or delete it meanwhile.
//
// On a server the mark is a session advisory lock of the connection that takes it, which
// must live as long as the work (the owner's connection of a scan, not its walk's): the server
// lets it go when the mark ends, and also when that connection ends however it ends (a crash,
// a lost network), so a mark never outlives the program that set it. A catalogue file is
// worked on by one program at a time (its lock file): there every mark is taken at once.
// The same connection may take one volume's mark more than once; each mark lets go of its own.
//
// Threads: the connection's.
class VolumeMark
{
public:
    // Tries to take the mark, without waiting; held() says whether it was taken. Throws
    // SqlError when the server cannot be asked.
    VolumeMark(DBConnection& connection, qint64 volumnID);
    ~VolumeMark();
    VolumeMark(const VolumeMark&) = delete;
    VolumeMark& operator=(const VolumeMark&) = delete;

    bool held() const { return m_held; }
    qint64 volumnID() const { return m_volumnID; }
    // Lets go of the mark now; nothing when it is not held. Throws SqlError.
    void release();

private:
    DBConnection& m_connection;
    qint64 m_volumnID;
    bool m_held = false;
};

// Why a volume marked by another desktop is refused: "The volume NAME is being added, updated
// or deleted on another desktop. Try again when that is done."
QString volumeBusyText(const QString& name);
