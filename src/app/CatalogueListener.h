#pragma once

#include <QObject>
#include <QSet>
#include <QSqlDriver>
#include <QString>
#include <QTimer>

#include <memory>

class DBConnection;

// What another writer changed in a catalogue on a server, as its notices told it.
struct CatalogueChanges {
    // A category was added, renamed, moved or deleted: the tree is read again whole.
    bool categories = false;
    // The volumes added, renamed, moved, updated or deleted.
    QSet<qint64> volumes;

    bool isEmpty() const { return !categories && volumes.isEmpty(); }
    void merge(const CatalogueChanges& other)
    {
        categories = categories || other.categories;
        volumes.unite(other.volumes);
    }
};

// Reads one notice of the catalogue's channel ("category 12 writer", "volume 42 writer")
// into `changes`, unless `ownWriter` made it. False, with nothing added, for a notice it does
// not understand.
bool readChangeNotice(const QString& payload, const QString& ownWriter, CatalogueChanges& changes);

// Listens to a catalogue on a server for the changes other writers make to its categories
// and volumes, on a connection of its own (which runs no other statement, so no notice waits
// behind one). A burst of notices, such as the rows of one transaction, is announced once.
// It belongs to the thread that made it, which must run an event loop.
class CatalogueListener : public QObject
{
    Q_OBJECT
public:
    // Connects to the server location and listens; throws SqlError when either fails.
    explicit CatalogueListener(const QString& location, QObject* parent = nullptr);
    ~CatalogueListener() override;

    // The changes heard since the last call; emptied.
    CatalogueChanges take();
    // Whether the connection is still there to listen on.
    bool isListening() const;

Q_SIGNALS:
    // Other writers changed the catalogue; take() says what.
    void changed();
    // The connection to the server went away: nothing more is heard.
    void lost();

private:
    void heard(const QString& channel, QSqlDriver::NotificationSource source,
               const QVariant& payload);
    void checkConnection();

    std::unique_ptr<DBConnection> m_connection;
    CatalogueChanges m_pending;
    QTimer m_burst;
    QTimer m_watch;
};
