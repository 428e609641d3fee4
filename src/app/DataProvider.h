#pragma once

#include "app/PixloreError.h"
#include "app/StoredDate.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class PgConnection;
class PgStatement;
class QSqlDriver;

// A failed statement: the engine's message, the statement's text, the embedded engine's
// result code (0 when the failure is not its own) and a server's SQLSTATE ("" when none).
class SqlError : public PixloreError
{
public:
    SqlError(const QString& message, const QString& sql, int code = 0,
             const QString& state = QString());
    QString sql() const { return m_sql; }
    int code() const { return m_code; }
    QString state() const { return m_state; }
    // The engine found the file damaged (malformed pages, not a database at all).
    bool isDamage() const;
    // The server gave the transaction up for another one's sake (a serialization failure or a
    // deadlock): run again whole, it may well go through.
    bool isConflict() const;

private:
    QString m_sql;
    int m_code = 0;
    QString m_state;
};

// The error's message as the user is shown it: a damaged catalogue's errors say how to go
// back to its last good backup.
QString catalogueErrorText(const SqlError& error);

using SqlParams = QVariantList;

// One connection to a catalogue: a SQLite file, or a database on a PostgreSQL server when the
// location is a postgresql:// one (ServerLocation.h). Prepared statements are cached by their
// text, so a statement run once per file is compiled once per scan.
//
// Threads: a connection belongs to one thread at a time, the one that opened it unless it
// was handed over whole (the scan's writer thread takes its walk's connection until it
// finishes); every call, and every SqlQuery and Transaction on it, is made on that thread.
// A worker opens a connection of its own on the same file and closes it before it ends;
// what crosses back to the owner's thread is values, never the worker's connection.
class DBConnection
{
public:
    DBConnection();
    ~DBConnection();
    DBConnection(const DBConnection&) = delete;
    DBConnection& operator=(const DBConnection&) = delete;

    enum class OpenMode { ExistingOnly, CreateIfMissing, ReadOnly };
    // Opens the file and sets the catalogue's pragmas (WAL journal, foreign keys, busy
    // timeout). A file that cannot be written (its own rights, a read-only folder or
    // filesystem, a disc) is opened read-only, without touching it, and so is every file
    // opened ReadOnly: one that is only read from must stay as it is. Throws SqlError when
    // the file cannot be opened or is not a database.
    // A server location connects to its database, which must exist (the mode does not
    // matter); a location with a password in it is refused. Throws SqlError with the
    // server's message.
    void open(const QString& path, OpenMode mode = OpenMode::ExistingOnly);
    void close();
    bool isOpen() const { return m_db != nullptr || m_server != nullptr; }
    // Opened read-only because the file cannot be written: every write fails.
    bool isReadOnly() const { return m_readOnly; }
    // The file's path or the server location, as given to open().
    QString path() const { return m_path; }

    // The engine behind the connection, for the few statements whose form differs between
    // them; everything else is written once for both.
    enum class Engine { Sqlite, PostgreSql };
    Engine engine() const { return m_server ? Engine::PostgreSql : Engine::Sqlite; }

    // The server connection's SQL driver, through which the server's notices arrive (see
    // CatalogueListener); null on a file.
    QSqlDriver* serverDriver() const;
    // False once a server connection was found broken (the server went away); true on a file.
    bool serverAlive() const;

    // The embedded engine's own connection, for the code that drives it directly (the scan's
    // batch insert, the backup); throws SqlError on a server's catalogue.
    sqlite3* handle() const;

    // Makes the statements run on this connection stop with an error soon after `check`
    // returns true: it is asked about every `steps` steps of the engine's work, on the
    // connection's thread. It stays set across statements until cleared or replaced, and
    // across a reopen. On a server's catalogue it is asked every few milliseconds while a
    // statement runs, on a thread of its own (so it must be safe to call from there, as a
    // read of an atomic flag is), and the server is asked to cancel the statement.
    using CancelCheck = std::function<bool()>;
    void setCancelCheck(CancelCheck check, int steps = 10000);
    void clearCancelCheck() { setCancelCheck({}); }

    // Runs a statement (one or more for an empty parameter list); throws SqlError.
    void exec(const QString& sql, const SqlParams& params = {});
    // Where the engine keeps its temporary tables and indexes: in memory, or where it
    // decides by default (files). Outside a transaction only; throws SqlError.
    void setTemporaryStoreInMemory(bool inMemory);
    // What the engine's quick page check finds wrong with the file, "" when it is sound.
    QString damageFinding();
    // Runs an INSERT ... RETURNING <key> of one row and gives the key it returns; throws
    // SqlError when the statement fails or returns no row.
    qint64 insertReturningKey(const QString& sql, const SqlParams& params = {});
    // Key of the row inserted last on this connection (tests and one-off tools; the store
    // reads new keys through RETURNING).
    qint64 lastInsertId() const;

    // What the open catalogue holds, asked of the engine's own schema (names letter case
    // aside), so that the store's statements never name the engine's catalogue tables.
    bool hasTable(const QString& table);
    bool hasIndex(const QString& index);
    bool hasColumn(const QString& table, const QString& column);
    // The number of the catalogue's last upgrade step (0 for a catalogue none has run on).
    int schemaVersion();
    void setSchemaVersion(int version);
    int changes() const;
    bool inTransaction() const;
    // Transaction control (Transaction uses these): the embedded engine takes its write lock
    // at BEGIN, so that two writers wait for each other instead of failing half-way.
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();

    // A cached prepared statement of the embedded engine, reset and with its bindings
    // cleared. When the cached one is still in use and `owned` is given, a new statement is
    // compiled, *owned is set and the caller finalizes it; without `owned` that case throws.
    // Throws SqlError on a server's catalogue.
    sqlite3_stmt* prepare(const QString& sql, bool* owned = nullptr);
    // Whether the statement compiles on this connection (every table and function it names is
    // known); it is not kept or run. Throws SqlError on a server's catalogue.
    bool compiles(const QString& sql);

    // Who tells the user of a command that failed on this connection (ExecuteSQL): the front
    // end that owns the connection sets it, and it runs on the connection's thread. Without
    // one the failure is only logged, so a worker's connection never reaches a window.
    using CommandErrorReport = std::function<void(const QString& message, const QString& sql)>;
    void setCommandErrorReport(CommandErrorReport report)
    {
        m_commandErrorReport = std::move(report);
    }
    void reportCommandError(const QString& message, const QString& sql) const;

private:
    friend class SqlQuery;

    sqlite3_stmt* compile(const QString& sql);
    void openServer(const QString& location);

    void finalizeAll();

    void openHandle(const QString& path, int flags, bool uri);
    void installCancelCheck();

    sqlite3* m_db = nullptr;
    QString m_path;
    bool m_readOnly = false;
    QHash<QString, sqlite3_stmt*> m_statements;
    std::unique_ptr<PgConnection> m_server;
    CommandErrorReport m_commandErrorReport;
    CancelCheck m_cancelCheck;
    int m_cancelSteps = 0;
};

// Binds positional parameters (?) from variants: integers, texts, byte arrays (BLOBs),
// date-times in the stored form "yyyy-mm-dd hh:mm:ss", null variants as NULL.
// `keep` holds the bound texts and bytes, which must outlive the statement's use of them.
void bindParams(sqlite3_stmt* stmt, const SqlParams& params, const QString& sql,
                std::vector<QByteArray>& keep);

// Reads the rows of a SELECT one by one; columns by name or index. Throws SqlError.
class SqlQuery
{
public:
    SqlQuery(DBConnection& connection, const QString& sql, const SqlParams& params = {});
    ~SqlQuery();
    SqlQuery(const SqlQuery&) = delete;
    SqlQuery& operator=(const SqlQuery&) = delete;

    bool next();
    int columnCount() const;
    QString columnName(int index) const;
    int columnIndex(const char* name) const; // -1 when absent

    QVariant value(int index) const;
    QVariant value(const char* name) const;
    bool isNull(int index) const;
    qint64 int64(int index) const;
    qint64 int64(const char* name) const { return int64(requireColumn(name)); }
    QString text(int index) const;
    QString text(const char* name) const { return text(requireColumn(name)); }
    QByteArray bytes(int index) const;
    // The text as the engine holds it (UTF-8), without a copy; valid until the next row.
    QByteArrayView utf8(int index) const;
    QByteArray bytes(const char* name) const { return bytes(requireColumn(name)); }
    QDateTime dateTime(int index) const;
    QDateTime dateTime(const char* name) const { return dateTime(requireColumn(name)); }

private:
    int requireColumn(const char* name) const;
    void release();

    DBConnection& m_connection;
    bool m_owned = false;
    sqlite3_stmt* m_stmt = nullptr;
    PgStatement* m_server = nullptr; // instead of m_stmt on a server's catalogue
    QString m_sql;
    std::vector<QByteArray> m_keep;
};

// A transaction that rolls back unless committed. Nested use joins the outer one.
class Transaction
{
public:
    explicit Transaction(DBConnection& connection);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    DBConnection& m_connection;
    bool m_owner = false;
    bool m_done = false;
};

// Runs `work` in a transaction of its own and commits it. When the server gives the
// transaction up for another desktop's (SqlError::isConflict), nothing of it stays and it is
// run again, a few times after a short and growing pause; then that error, with the server's
// message, reaches the caller, as every other failure does at once (rolled back). Inside a
// transaction that is already open, `work` joins it and the failure goes to the outer one's
// owner. `work` may thus run more than once and must start from the same state each time.
// A statement run on a server outside any transaction is retried alike (DBConnection::exec,
// insertReturningKey).
void runTransaction(DBConnection& connection, const std::function<void()>& work);

// Lets the work done while it lives fail without spoiling the transaction around it, for the
// writes whose failure costs only themselves (a thumbnail that cannot be stored). The embedded
// engine undoes a failed statement alone by itself; a server spoils the whole transaction
// instead, so there a savepoint is set, and rolled back to when the guard ends without
// release(). Outside a transaction it does nothing.
class Savepoint
{
public:
    explicit Savepoint(DBConnection& connection);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    // The work went through: it stays part of the transaction.
    void release();

private:
    DBConnection& m_connection;
    bool m_set = false;
};

// Runs a command; a failure is logged with its header line and handed, with the message and
// the statement, to the connection's command error report (the front end's database error
// box), and the caller goes on. Returns whether
// the command succeeded, for callers that must not go on blindly.
bool ExecuteSQL(DBConnection& connection, const QString& commandText, const SqlParams& params = {});

// Runs an INSERT ... RETURNING <key> of one row as ExecuteSQL runs a command: the new key, or,
// when it fails, nothing after the failure was logged and reported.
std::optional<qint64> ExecuteInsert(DBConnection& connection, const QString& commandText,
                                    const SqlParams& params = {});

// The first row of a query: a null variant when there is no row, the value when the row
// has one column, otherwise a QVariantList of the columns. Errors reach the caller.
QVariant QueryValue(DBConnection& connection, const QString& sql, const SqlParams& params = {});

// Null gives 0; anything else converts to a 32-bit integer; a value that does not convert
// throws PixloreError (Catalogue).
int VariantToInt(const QVariant& value);

// "#yyyy-mm-dd hh:mm:ss#": the date-literal form, kept for texts that show a date.
QString JetDateLiteral(const QDateTime& when);
