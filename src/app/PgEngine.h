#pragma once

#include "app/ServerLocation.h"

#include <QByteArrayView>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

// The catalogue on a PostgreSQL server, reached through Qt's PostgreSQL driver. DBConnection
// and SqlQuery hand their work to these when the catalogue's location names a server; the
// statements are the same `?`-parameter SQL the embedded engine runs.

// The application name that every server connection of this process gives itself,
// "pixlore-" and a random tag made once per process: the server lists it among its sessions,
// and the catalogue's change notices carry it (DBUtils.h), so that a window tells the changes
// of its own process, whichever connection made them, from those of other desktops.
QString serverSessionName();

// Asked while a statement runs; true stops it (DBConnection::setCancelCheck).
using CancelCheck = std::function<bool()>;

// The rows of a result as the client library holds them (the driver's PGresult), read
// without the driver's conversion of every value to a QVariant.
struct PgResultView;

// One statement and the rows of its last run. The rows are read into the client
// whole, so that another statement may run on the connection while these are still read
// (the loaders read children while walking their parents).
class PgStatement
{
public:
    // `cancelCheck` is the connection's, asked while the statement runs.
    PgStatement(const QSqlDatabase& db, const QString& sql, const CancelCheck& cancelCheck);
    ~PgStatement();
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    // Binds the parameters (integers as BIGINT, texts, byte arrays as BYTEA, null) and runs
    // the statement; throws SqlError.
    void run(const QVariantList& params);
    bool next();
    // Lets go of the rows; the statement can run again.
    void finish();

    int columnCount() const { return m_record.count(); }
    QString columnName(int index) const { return m_record.fieldName(index); }
    // The column's index, letter case aside (the server folds unquoted names to lower case),
    // -1 when absent.
    int columnIndex(const char* name) const;
    // Integers as qint64, texts as QString, BYTEA as QByteArray, null as a null variant.
    QVariant value(int index) const;
    bool isNull(int index) const;
    // A whole number (a BIGINT or INTEGER column); 0 for null.
    qint64 int64(int index) const;
    QString text(int index) const;
    // The text in UTF-8, valid until the next row.
    QByteArrayView utf8(int index) const;
    int rowsAffected() const { return m_query.numRowsAffected(); }
    // A SELECT, which touches no rows.
    bool readsOnly() const { return m_readsOnly; }

    bool inUse = false;

private:
    void viewResult();

    QSqlQuery m_query;
    QString m_sql;
    const CancelCheck& m_cancelCheck;
    bool m_readsOnly = false;
    QSqlRecord m_record;
    // The result's rows read in place; null when the driver does not hand its result over,
    // and then the values come through the driver.
    std::unique_ptr<PgResultView> m_rows;
    int m_row = -1;
    mutable std::vector<QByteArray> m_utf8;
};

// A connection to the catalogue's database on a server. Statements are kept by their text, as
// the embedded engine's are.
class PgConnection
{
public:
    // Connects; the password, if the server asks one, comes from ~/.pgpass (PGPASSFILE).
    // Throws SqlError with the server's message and `shownLocation`.
    PgConnection(const ServerLocation& location, const QString& shownLocation);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs a command; without parameters the text may hold several statements. Throws
    // SqlError.
    void exec(const QString& sql, const QVariantList& params = {});
    // A cached statement that is not in use, or, when the cached one is still being read, a
    // new one that *owned says the caller deletes. Throws SqlError.
    PgStatement* statement(const QString& sql, bool* owned);
    // Notes the rows a command touched, for changes().
    void noteRun(const PgStatement& statement);

    void begin();
    // Throws SqlError, and rolls back, when a statement of the transaction had failed: the
    // server keeps nothing of it then.
    void commit();
    void rollback();
    // A statement of the open transaction failed, so the server refuses every other one until
    // it is rolled back (whole, or to a savepoint set before the failure).
    bool transactionFailed() const;
    bool inTransaction() const { return m_inTransaction; }
    int changes() const { return m_changes; }
    // The key an identity column gave last in this session (0 when none).
    qint64 lastGeneratedKey();
    // Stops the statements that run on the connection soon after `check` returns true (it
    // fails with the server's message): while a statement runs, a thread of its own asks the
    // check every few milliseconds and has the server cancel the statement. No check: none.
    void setCancelCheck(CancelCheck check) { m_cancelCheck = std::move(check); }
    // False once the client library has found the connection broken (the server went away);
    // it learns that when it next reads from the connection.
    bool isAlive() const;
    // The connection's driver, which delivers the server's notices.
    QSqlDriver* driver() const { return m_db.driver(); }

private:
    void execPlain(const QString& sql);
    void execOne(const QString& sql);

    QString m_name;
    QSqlDatabase m_db;
    CancelCheck m_cancelCheck; // before the statements, which refer to it
    std::unordered_map<QString, std::unique_ptr<PgStatement>> m_statements;
    bool m_inTransaction = false;
    int m_changes = 0;
};
