/*
 * Gives the catalogue one interface over two engines: an SQLite file held by a raw handle, or a
 * server catalogue held by a PgConnection. Each DBConnection method sends its work to whichever is
 * open. SqlQuery reads rows through a statement that the connection caches by its exact SQL text,
 * or through one of its own when the cached one is still stepping. Transaction, Savepoint and
 * runTransaction nest on top of the connection, and only the outermost guard begins and ends the
 * real transaction. Outside a transaction, work the server gives up for a conflict is run again
 * whole. ExecuteSQL and ExecuteInsert turn failures into a log entry and a report instead of an
 * exception.
 */
#include "app/DataProvider.h"

#include "app/Log.h"
#include "app/Messages.h"
#include "app/NameOrder.h"
#include "app/PgEngine.h"
#include "app/PrivateFiles.h"
#include "app/ServerLocation.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <thread>

#include <unistd.h>

namespace
{

// Runs of a transaction that the server gives up for another desktop's, at most.
constexpr int kConflictAttempts = 4;

// Runs `work`, a whole transaction, again while the server gives it up for a conflict (see
// runTransaction). The pause grows, and varies a little, so that two desktops that met once
// do not meet again at the same moment.
void retryConflicts(const std::function<void()>& work)
{
    // Attempts are counted from 1. A conflict on attempts 1 to 3 falls through to the pause. Any
    // other error, or a conflict on the fourth attempt, leaves through the rethrow.
    for (int attempt = 1;; ++attempt) {
        try {
            work();
            return;
        } catch (const SqlError& e) {
            if (!e.isConflict() || attempt >= kConflictAttempts)
                throw;
        }
        // The base doubles with each attempt and bounded(10) adds 0 to 9 ms. Attempt 1 waits 20–29
        // ms, attempt 2 waits 40–49 ms and attempt 3 waits 80–89 ms. The fourth failure is
        // rethrown without a pause.
        const int pauseMs = (10 << attempt) + int(QRandomGenerator::global()->bounded(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
}

// sqlite3_open_v2 leaves the handle null only when it could not allocate one, so there is no
// engine message to read in that case.
QString engineMessage(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

// Whether the catalogue can be written: the file itself, and its folder, where the engine
// keeps its journal beside it and the backup renames its copy over it.
bool isWritable(const QString& path)
{
    // access() takes the name in the local 8-bit file name encoding, not in UTF-8 from QString.
    const QByteArray file = QFile::encodeName(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::access(file.constData(), W_OK) == 0 && ::access(folder.constData(), W_OK) == 0;
}

// The name a read-only catalogue is opened by. Nothing may be created beside it, so it is
// read as it stands ("immutable"), unless a journal left beside it still holds committed
// changes: those are read through the journal, which the engine then needs.
QString readOnlyUri(const QString& path)
{
    // A -wal file that is missing has size 0, just like an empty one, so both lead to the
    // immutable form.
    const bool journalHoldsChanges = QFileInfo(path + QStringLiteral("-wal")).size() > 0;
    // The URI form needs an absolute file: URL with its special characters escaped. openHandle
    // uses it only when SQLITE_OPEN_URI is among the flags.
    return QString::fromLatin1(
               QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded()) +
           (journalHoldsChanges ? QStringLiteral("?mode=ro") : QStringLiteral("?immutable=1"));
}

} // namespace

// Besides the message, it keeps the failing SQL, the engine's extended result code and the
// server's SQLSTATE. Each of these is empty or zero when not known.
SqlError::SqlError(const QString& message, const QString& sql, int code, const QString& state)
    : PixloreError(ErrorKind::Catalogue, message), m_sql(sql), m_code(code), m_state(state)
{
}

bool SqlError::isConflict() const
{
    // These are PostgreSQL's SQLSTATEs for a serialization failure and a detected deadlock. Both
    // are conflicts that a whole transaction may be run again after.
    return m_state == QLatin1String("40001") || m_state == QLatin1String("40P01");
}

bool SqlError::isDamage() const
{
    // The low byte of an extended code is its primary code. For example, SQLITE_CORRUPT_INDEX
    // (779) masks to 11, which is SQLITE_CORRUPT.
    const int primary = m_code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Only damage gets the extra advice, placed on a line of its own under the engine's message.
QString catalogueErrorText(const SqlError& error)
{
    if (!error.isDamage())
        return error.message();
    return error.message() + QLatin1Char('\n') + damagedCatalogueAdvice();
}

DBConnection::DBConnection() = default;

DBConnection::~DBConnection()
{
    close();
}

// Even on failure, sqlite3_open_v2 usually hands back a handle that carries the error. The message
// and code are read from it first, and only then is it closed, so nothing leaks.
void DBConnection::openHandle(const QString& path, int flags, bool uri)
{
    const QString name = uri ? readOnlyUri(path) : path;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = engineMessage(db);
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        throw SqlError(QStringLiteral("Cannot open '%1': %2").arg(path, message), QString(), code);
    }
    m_db = db;
    m_path = path;
}

// The cancel check is passed on here because installCancelCheck, run before the open, had no
// server to give it to.
void DBConnection::openServer(const QString& location)
{
    const ServerLocation where = parseServerLocation(location);
    m_server = std::make_unique<PgConnection>(where, location);
    m_server->setCancelCheck(m_cancelCheck);
    m_path = location;
    m_readOnly = false;
}

QSqlDriver* DBConnection::serverDriver() const
{
    return m_server ? m_server->driver() : nullptr;
}

bool DBConnection::serverAlive() const
{
    // A file catalogue has no link to lose, so it always counts as alive.
    return !m_server || m_server->isAlive();
}

// Any earlier handle or server is closed first, so one DBConnection holds at most one catalogue.
void DBConnection::open(const QString& path, OpenMode mode)
{
    close();
    if (isServerLocation(path)) {
        openServer(path);
        return;
    }
    // Without CreateIfMissing, a missing file fails here, before the engine could make an empty
    // database in its place.
    const bool exists = QFileInfo(path).isFile();
    if (mode != OpenMode::CreateIfMissing && !exists)
        throw SqlError(QStringLiteral("Could not find file '%1'.").arg(path), QString());

    // A file that does not exist yet is never read-only, since it is about to be created. An
    // existing one is read-only when asked, or when the file or its folder cannot be written.
    m_readOnly = exists && (mode == OpenMode::ReadOnly || !isWritable(path));
    if (m_readOnly) {
        openHandle(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, true);
    } else {
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
        if (mode == OpenMode::CreateIfMissing) {
            flags |= SQLITE_OPEN_CREATE;
            // A new catalogue is private; the engine makes its journals with the same mode.
            if (!exists)
                PrivateFiles::createFile(path);
        }
        openHandle(path, flags, false);
    }
    // Extended codes are what isDamage and the foreign-key branch of exec test. Without them both
    // would see only primary codes.
    sqlite3_extended_result_codes(m_db, 1);
    // In SQLite a collation belongs to one connection, so each newly opened handle registers it
    // again.
    registerNameCollation(m_db);
    // A double-quoted name is always a column or table, never a text that stands in for a
    // name that is not there: a misspelt "Size" fails instead of reading as a string.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    // Another process holding the write lock is waited on for up to 5000 ms before a statement
    // fails as busy.
    sqlite3_busy_timeout(m_db, 5000);
    // The progress handler belongs to a handle, so the new handle needs the current check
    // installed on it.
    installCancelCheck();
    try {
        // Reading the schema is what tells a database from any other file.
        exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        if (!m_readOnly) {
            // Switching to WAL writes the file's header and makes files beside it, so a read-only
            // open keeps whatever journal mode it finds.
            exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        }
        // Foreign keys are off by default on every SQLite connection, and the cascades of the
        // catalogue rely on them.
        exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        // 32 MiB of page cache: a scan's index pages and a large catalogue's load stay in it.
        exec(QStringLiteral("PRAGMA cache_size=-32768"));
    } catch (const SqlError& e) {
        // The engine's code is kept, so a file that is not a database (SQLITE_NOTADB) still counts
        // as damage in catalogueErrorText.
        close();
        throw SqlError(QStringLiteral("Cannot open '%1': %2").arg(path, e.message()), e.sql(),
                       e.code());
    }
}

// Cached statements have to be finalized before the handle is closed. Otherwise sqlite3_close_v2
// only defers the close until they are gone.
void DBConnection::finalizeAll()
{
    for (sqlite3_stmt* stmt : std::as_const(m_statements))
        sqlite3_finalize(stmt);
    m_statements.clear();
}

void DBConnection::close()
{
    // The server is dropped even when no file handle is open, since the two are never open
    // together.
    m_server.reset();
    if (!m_db)
        return;
    finalizeAll();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void DBConnection::setCancelCheck(CancelCheck check, int steps)
{
    m_cancelCheck = std::move(check);
    // The step count is kept at 1 or more, so 0 or a negative count still installs a check.
    m_cancelSteps = std::max(1, steps);
    installCancelCheck();
}

void DBConnection::installCancelCheck()
{
    if (m_server)
        m_server->setCancelCheck(m_cancelCheck);
    if (!m_db)
        return;
    if (!m_cancelCheck) {
        // A handler set to null removes any earlier one, so clearing the check also stops the
        // engine from calling back.
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
        return;
    }
    // A non-zero answer makes the running statement fail with SQLITE_INTERRUPT.
    sqlite3_progress_handler(
        m_db, m_cancelSteps,
        [](void* self) { return static_cast<DBConnection*>(self)->m_cancelCheck() ? 1 : 0; }, this);
}

sqlite3_stmt* DBConnection::compile(const QString& sql)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = nullptr;
    // Cached statements live until close, and SQLITE_PREPARE_PERSISTENT tells the engine to expect
    // that.
    if (sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT,
                           &stmt, &tail) != SQLITE_OK)
        throw SqlError(engineMessage(m_db), sql, sqlite3_extended_errcode(m_db));
    // The engine compiles text with nothing but whitespace or comments to no statement and reports
    // success.
    if (!stmt)
        throw SqlError(QStringLiteral("Empty statement."), sql);
    return stmt;
}

// Work that needs the raw SQLite handle refuses a server catalogue. When nothing is open, it
// returns null.
sqlite3* DBConnection::handle() const
{
    if (m_server)
        throw SqlError(QStringLiteral("This work runs only on a catalogue file, not on the "
                                      "catalogue on a server."),
                       QString());
    return m_db;
}

// The cache is keyed by the exact SQL text. *owned tells the caller whether it must finalize the
// statement itself. A null owned means the caller cannot take a statement of its own.
sqlite3_stmt* DBConnection::prepare(const QString& sql, bool* owned)
{
    if (m_server)
        throw SqlError(QStringLiteral("This statement runs only on a catalogue file, not on "
                                      "the catalogue on a server."),
                       sql);
    if (!m_db)
        throw SqlError(QStringLiteral("The catalogue is not open."), sql);
    if (owned)
        *owned = false;
    auto it = m_statements.constFind(sql);
    if (it != m_statements.constEnd()) {
        if (sqlite3_stmt_busy(*it)) {
            // The same statement is still reading rows further up the stack (a loader
            // that recurses): this use gets a statement of its own.
            if (!owned)
                throw SqlError(QStringLiteral("The statement is in use."), sql);
            *owned = true;
            return compile(sql);
        }
        // A statement taken from the cache is rewound and cleared, so no row or parameter from its
        // last use remains.
        sqlite3_reset(*it);
        sqlite3_clear_bindings(*it);
        return *it;
    }
    sqlite3_stmt* stmt = compile(sql);
    m_statements.insert(sql, stmt);
    return stmt;
}

// This only probes whether the text compiles: the statement is never cached or run.
// sqlite3_finalize accepts the null left by a failed prepare.
bool DBConnection::compiles(const QString& sql)
{
    sqlite3* db = handle();
    if (!db)
        throw SqlError(QStringLiteral("The catalogue is not open."), sql);
    sqlite3_stmt* probe = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, utf8.constData(), int(utf8.size()), &probe, nullptr);
    sqlite3_finalize(probe);
    return rc == SQLITE_OK;
}

void DBConnection::exec(const QString& sql, const SqlParams& params)
{
    if (m_server) {
        // Outside a transaction the statement is one of its own, which may be run again whole.
        if (m_server->inTransaction())
            m_server->exec(sql, params);
        else
            retryConflicts([&] { m_server->exec(sql, params); });
        return;
    }
    if (!m_db)
        throw SqlError(QStringLiteral("The catalogue is not open."), sql);
    // Text with a semicolon and no parameters goes to sqlite3_exec, which runs each statement in
    // turn. An example is the Savepoint's two-statement "ROLLBACK TO …; RELEASE …" on a file
    // catalogue.
    if (params.isEmpty() && sql.contains(QLatin1Char(';'))) {
        // A script of several statements (schema creation): no caching, no parameters.
        char* err = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString message = err ? QString::fromUtf8(err) : engineMessage(m_db);
            sqlite3_free(err);
            throw SqlError(message, sql, sqlite3_extended_errcode(m_db));
        }
        return;
    }
    bool owned = false;
    sqlite3_stmt* stmt = prepare(sql, &owned);
    // keep owns the UTF-8 and byte buffers bound with SQLITE_STATIC until the statement is reset
    // below.
    std::vector<QByteArray> keep;
    int rc = SQLITE_OK;
    try {
        bindParams(stmt, params, sql, keep);
        // Any rows the statement yields are stepped past unread; only the final result code
        // counts.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
    } catch (const SqlError&) {
        // When binding fails, a statement of its own is freed, and a cached one is rewound so it
        // can be used again.
        owned ? void(sqlite3_finalize(stmt)) : void(sqlite3_reset(stmt));
        throw;
    }
    // The message and code are read before the reset, so they describe the step that failed.
    const QString message = rc == SQLITE_DONE ? QString() : engineMessage(m_db);
    const int code = rc == SQLITE_DONE ? 0 : sqlite3_extended_errcode(m_db);
    if (owned) {
        sqlite3_finalize(stmt);
    } else {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt); // the bound texts go with `keep`
    }
    if (rc == SQLITE_DONE)
        return;
    // The cascades keep a sound catalogue's relations whole, so a broken one means pages
    // the engine could not read as what they should be: say so, not the bare constraint.
    if (code == SQLITE_CONSTRAINT_FOREIGNKEY) {
        const QString finding = damageFinding();
        if (!finding.isEmpty())
            throw SqlError(QStringLiteral("%1 (%2)").arg(message, finding), sql, SQLITE_CORRUPT);
    }
    throw SqlError(message, sql, code);
}

// Only the file engine has this setting. DEFAULT returns to the engine's compiled-in choice.
void DBConnection::setTemporaryStoreInMemory(bool inMemory)
{
    if (m_server)
        return; // the server keeps its temporary data as it is set up to
    exec(inMemory ? QStringLiteral("PRAGMA temp_store=MEMORY")
                  : QStringLiteral("PRAGMA temp_store=DEFAULT"));
}

// The check returns empty for a sound file. Otherwise it returns quick_check's first finding, or
// the message of the check's own failure.
QString DBConnection::damageFinding()
{
    if (m_server)
        return QString(); // the server looks after its own storage
    try {
        // The argument 1 makes quick_check stop after its first problem, so a badly damaged file
        // answers quickly.
        SqlQuery check(*this, QStringLiteral("PRAGMA quick_check(1)"));
        const QString result = check.next() ? check.text(0) : QString();
        return result == QLatin1String("ok") ? QString() : result;
    } catch (const SqlError& e) {
        return e.message();
    }
}

// The SQL has to yield the new key as the first column of its first row, as an INSERT … RETURNING
// does. A missing or NULL key throws.
qint64 DBConnection::insertReturningKey(const QString& sql, const SqlParams& params)
{
    qint64 key = 0;
    auto insert = [&] {
        SqlQuery inserted(*this, sql, params);
        if (!inserted.next() || inserted.isNull(0))
            throw SqlError(QStringLiteral("The insert returned no key."), sql);
        key = inserted.int64(0);
    };
    // As exec: a statement outside a transaction may be run again whole.
    if (m_server && !inTransaction())
        retryConflicts(insert);
    else
        insert();
    return key;
}

// The server's schema, asked in the connection's schema; names compare letter case aside,
// as the server folds the unquoted names of the statements that made them.
namespace
{

// Each lookup casts its parameter to TEXT so that the server knows its type, and compares lower()
// on both sides.
const char* const kServerHasTable =
    "SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema() "
    "AND lower(table_name) = lower(CAST(? AS TEXT))";
const char* const kServerHasIndex =
    "SELECT count(*) FROM pg_indexes WHERE schemaname = current_schema() "
    "AND lower(indexname) = lower(CAST(? AS TEXT))";
const char* const kServerHasColumn =
    "SELECT count(*) FROM information_schema.columns WHERE table_schema = current_schema() "
    "AND lower(table_name) = lower(CAST(? AS TEXT)) "
    "AND lower(column_name) = lower(CAST(? AS TEXT))";
// The server has no number of its own for the schema's version: it lives in a table.
const char* const kServerVersionTable = "PixloreSchema";

} // namespace

// NOCASE folds only A to Z, which matches the case-folding of unquoted names described above.
bool DBConnection::hasTable(const QString& table)
{
    if (m_server)
        return QueryValue(*this, QLatin1String(kServerHasTable), {table}).toLongLong() > 0;
    return QueryValue(*this,
                      QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                     "AND name = ? COLLATE NOCASE"),
                      {table})
               .toLongLong() > 0;
}

bool DBConnection::hasIndex(const QString& index)
{
    if (m_server)
        return QueryValue(*this, QLatin1String(kServerHasIndex), {index}).toLongLong() > 0;
    return QueryValue(*this,
                      QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' "
                                     "AND name = ? COLLATE NOCASE"),
                      {index})
               .toLongLong() > 0;
}

bool DBConnection::hasColumn(const QString& table, const QString& column)
{
    if (m_server)
        return QueryValue(*this, QLatin1String(kServerHasColumn), {table, column}).toLongLong() > 0;
    return QueryValue(*this,
                      QStringLiteral("SELECT count(*) FROM pragma_table_info(?) WHERE name = ? "
                                     "COLLATE NOCASE"),
                      {table, column})
               .toLongLong() > 0;
}

// A server without the version table reads as version 0. An empty table gives max() = NULL, which
// toInt also turns into 0.
int DBConnection::schemaVersion()
{
    if (m_server) {
        if (!hasTable(QLatin1String(kServerVersionTable)))
            return 0;
        return QueryValue(*this, QStringLiteral("SELECT max(Version) FROM %1")
                                     .arg(QLatin1String(kServerVersionTable)))
            .toInt();
    }
    // user_version is an integer in the file's header, and a new database has it at 0.
    return QueryValue(*this, QStringLiteral("PRAGMA user_version")).toInt();
}

// On a server the table keeps exactly one row. Because the delete and the insert share a
// transaction, no reader sees it empty. When an outer transaction is running, this one joins it.
void DBConnection::setSchemaVersion(int version)
{
    if (m_server) {
        const QLatin1String table(kServerVersionTable);
        Transaction transaction(*this);
        exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Version BIGINT NOT NULL)").arg(table));
        exec(QStringLiteral("DELETE FROM %1").arg(table));
        exec(QStringLiteral("INSERT INTO %1 (Version) VALUES (?)").arg(table), {version});
        transaction.commit();
        return;
    }
    exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

qint64 DBConnection::lastInsertId() const
{
    if (m_server)
        return m_server->lastGeneratedKey();
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

void DBConnection::reportCommandError(const QString& message, const QString& sql) const
{
    if (m_commandErrorReport)
        m_commandErrorReport(message, sql);
}

int DBConnection::changes() const
{
    if (m_server)
        return m_server->changes();
    return m_db ? sqlite3_changes(m_db) : 0;
}

bool DBConnection::inTransaction() const
{
    if (m_server)
        return m_server->inTransaction();
    // SQLite leaves autocommit mode while a transaction is open, so its absence means one is
    // running.
    return m_db && !sqlite3_get_autocommit(m_db);
}

// BEGIN IMMEDIATE takes the write lock at once. Any wait for another writer then happens here
// under the busy timeout, not at a write partway through the work.
void DBConnection::beginTransaction()
{
    if (m_server)
        m_server->begin();
    else
        exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void DBConnection::commitTransaction()
{
    if (m_server)
        m_server->commit();
    else
        exec(QStringLiteral("COMMIT"));
}

void DBConnection::rollbackTransaction()
{
    if (m_server)
        m_server->rollback();
    else
        exec(QStringLiteral("ROLLBACK"));
}

// The count of values has to match the statement's placeholders exactly. Value i is bound to
// position i + 1, since the engine counts from 1.
void bindParams(sqlite3_stmt* stmt, const SqlParams& params, const QString& sql,
                std::vector<QByteArray>& keep)
{
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != params.size())
        throw SqlError(QStringLiteral("Statement expects %1 parameters, %2 given.")
                           .arg(expected)
                           .arg(params.size()),
                       sql);
    keep.clear();
    keep.reserve(size_t(params.size()));
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        const int pos = i + 1;
        int rc = SQLITE_OK;
        // A null QVariant of any type is stored as SQL NULL.
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, pos);
        } else {
            switch (v.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                rc = sqlite3_bind_int64(stmt, pos, v.toLongLong());
                break;
            case QMetaType::ULongLong:
            case QMetaType::ULong:
                // Unsigned values are stored bit for bit, so 2^64 − 1 is stored as −1 and reads
                // back as −1.
                rc = sqlite3_bind_int64(stmt, pos, qint64(v.toULongLong()));
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, pos, v.toDouble());
                break;
            // Texts and bytes stay alive in `keep` until the statement is done with them, so
            // the engine need not copy them.
            case QMetaType::QByteArray: {
                const QByteArray& bytes = keep.emplace_back(v.toByteArray());
                rc = sqlite3_bind_blob64(stmt, pos, bytes.constData(), sqlite3_uint64(bytes.size()),
                                         SQLITE_STATIC);
                break;
            }
            case QMetaType::QDateTime: {
                const QByteArray& text = keep.emplace_back(dbDateText(v.toDateTime()).toUtf8());
                rc =
                    sqlite3_bind_text(stmt, pos, text.constData(), int(text.size()), SQLITE_STATIC);
                break;
            }
            case QMetaType::QString: {
                const QByteArray& text = keep.emplace_back(v.toString().toUtf8());
                rc = sqlite3_bind_text64(stmt, pos, text.constData(), sqlite3_uint64(text.size()),
                                         SQLITE_STATIC, SQLITE_UTF8);
                break;
            }
            // Any other type goes in as the text QVariant::toString gives it.
            default: {
                const QByteArray& text = keep.emplace_back(v.toString().toUtf8());
                rc = sqlite3_bind_text64(stmt, pos, text.constData(), sqlite3_uint64(text.size()),
                                         SQLITE_STATIC, SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            throw SqlError(QString::fromUtf8(sqlite3_errstr(rc)), sql);
    }
}

// On a server the statement runs here and its rows are held until next() is called. On a file it
// is only bound here, and its first step runs on the first next().
SqlQuery::SqlQuery(DBConnection& connection, const QString& sql, const SqlParams& params)
    : m_connection(connection), m_sql(sql)
{
    if (PgConnection* server = connection.m_server.get()) {
        // The server runs the statement now and hands its rows over whole.
        m_server = server->statement(sql, &m_owned);
        try {
            m_server->run(params);
            server->noteRun(*m_server);
        } catch (...) {
            // A constructor that throws gets no destructor, so the statement is released here.
            release();
            throw;
        }
        return;
    }
    m_stmt = connection.prepare(sql, &m_owned);
    try {
        bindParams(m_stmt, params, sql, m_keep);
    } catch (...) {
        release();
        throw;
    }
}

SqlQuery::~SqlQuery()
{
    release();
}

// Either a server statement or a file statement is held, never both. m_owned decides whether
// release frees it or hands it back to the cache.
void SqlQuery::release()
{
    if (m_server) {
        m_server->finish();
        if (m_owned)
            delete m_server;
        return;
    }
    if (m_owned) {
        sqlite3_finalize(m_stmt);
        return;
    }
    // The statement stays cached on the connection; reset releases its read lock.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

bool SqlQuery::next()
{
    if (m_server)
        return m_server->next();
    // Each call steps one row. Errors are reported from the connection's handle.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString message = engineMessage(m_connection.handle());
    const int code = sqlite3_extended_errcode(m_connection.handle());
    // The failed statement is rewound so the cached copy can be used again after the throw.
    sqlite3_reset(m_stmt);
    throw SqlError(message, m_sql, code);
}

int SqlQuery::columnCount() const
{
    if (m_server)
        return m_server->columnCount();
    return sqlite3_column_count(m_stmt);
}

QString SqlQuery::columnName(int index) const
{
    if (m_server)
        return m_server->columnName(index);
    return QString::fromUtf8(sqlite3_column_name(m_stmt, index));
}

// sqlite3_stricmp matches names with ASCII case ignored. The first matching column wins, and -1
// means none matched.
int SqlQuery::columnIndex(const char* name) const
{
    if (m_server)
        return m_server->columnIndex(name);
    const int count = sqlite3_column_count(m_stmt);
    for (int i = 0; i < count; ++i) {
        if (sqlite3_stricmp(sqlite3_column_name(m_stmt, i), name) == 0)
            return i;
    }
    return -1;
}

int SqlQuery::requireColumn(const char* name) const
{
    const int index = columnIndex(name);
    if (index < 0)
        throw SqlError(QStringLiteral("Item cannot be found: column %1.").arg(QLatin1String(name)),
                       m_sql);
    return index;
}

// Integers come back as qint64, reals as double, text as QString and blobs as QByteArray. NULL
// becomes an invalid QVariant.
QVariant SqlQuery::value(int index) const
{
    if (m_server)
        return m_server->value(index);
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, index));
    case SQLITE_TEXT:
        return QVariant(text(index));
    case SQLITE_BLOB:
        return QVariant(bytes(index));
    default:
        return QVariant();
    }
}

QVariant SqlQuery::value(const char* name) const
{
    return value(requireColumn(name));
}

bool SqlQuery::isNull(int index) const
{
    if (m_server)
        return m_server->isNull(index);
    return sqlite3_column_type(m_stmt, index) == SQLITE_NULL;
}

qint64 SqlQuery::int64(int index) const
{
    if (m_server)
        return m_server->int64(index);
    return sqlite3_column_int64(m_stmt, index);
}

QString SqlQuery::text(int index) const
{
    if (m_server)
        return m_server->text(index);
    // The bytes are counted after the text is fetched, so the count is of its UTF-8 form. SQL NULL
    // gives a null QString.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
    const int size = sqlite3_column_bytes(m_stmt, index);
    return data ? QString::fromUtf8(data, size) : QString();
}

QByteArray SqlQuery::bytes(int index) const
{
    if (m_server)
        return m_server->value(index).toByteArray();
    const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, index));
    const int size = sqlite3_column_bytes(m_stmt, index);
    return data ? QByteArray(data, size) : QByteArray();
}

// The view points into the statement's own row, so it lasts only until the next step or release.
QByteArrayView SqlQuery::utf8(int index) const
{
    if (m_server)
        return m_server->utf8(index);
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
    return data ? QByteArrayView(data, sqlite3_column_bytes(m_stmt, index)) : QByteArrayView();
}

QDateTime SqlQuery::dateTime(int index) const
{
    return isNull(index) ? QDateTime() : dbDateFromText(text(index));
}

// Only a guard that found no transaction running begins one and owns it. Nested guards join the
// outer transaction.
Transaction::Transaction(DBConnection& connection) : m_connection(connection)
{
    if (!connection.inTransaction()) {
        connection.beginTransaction();
        m_owner = true;
    }
}

Transaction::~Transaction()
{
    // An owner that was not committed rolls back, for example when an exception unwinds past it.
    // If the transaction has already ended, there is nothing to roll back.
    if (m_owner && !m_done && m_connection.inTransaction()) {
        try {
            m_connection.rollbackTransaction();
        } catch (const SqlError&) {
            // Nothing more can be done in a destructor; the engine rolls back on close.
        }
    }
}

// A nested guard only marks itself done. The work becomes permanent only when the owner commits.
void Transaction::commit()
{
    if (m_owner && !m_done)
        m_connection.commitTransaction();
    m_done = true;
}

// Inside a running transaction the work runs once and is not retried, since only the outermost
// caller can run the whole transaction again.
void runTransaction(DBConnection& connection, const std::function<void()>& work)
{
    if (connection.inTransaction()) {
        work();
        return;
    }
    retryConflicts([&] {
        Transaction transaction(connection);
        work();
        transaction.commit();
    });
}

namespace
{

// Savepoints nest, and each guard names the latest of this name: one name serves them all.
const char* const kSavepoint = "pixlore_guard";

} // namespace

// Only a PostgreSQL transaction gets a savepoint, because there a failed statement spoils the
// whole transaction until rolled back to one. On a file, or outside a transaction, the guard does
// nothing.
Savepoint::Savepoint(DBConnection& connection) : m_connection(connection)
{
    if (connection.engine() != DBConnection::Engine::PostgreSql || !connection.inTransaction())
        return;
    connection.exec(QStringLiteral("SAVEPOINT %1").arg(QLatin1String(kSavepoint)));
    m_set = true;
}

// A guard that was not released undoes the work done since it was set and drops the savepoint, so
// the transaction can go on.
Savepoint::~Savepoint()
{
    if (!m_set || !m_connection.inTransaction())
        return;
    try {
        m_connection.exec(QStringLiteral("ROLLBACK TO SAVEPOINT %1; RELEASE SAVEPOINT %1")
                              .arg(QLatin1String(kSavepoint)));
    } catch (const SqlError&) {
        // The transaction stays spoilt, and its commit says so.
    }
}

// m_set is cleared before the release, so a release that throws does not make the destructor roll
// the work back afterwards.
void Savepoint::release()
{
    if (!m_set)
        return;
    m_set = false;
    m_connection.exec(QStringLiteral("RELEASE SAVEPOINT %1").arg(QLatin1String(kSavepoint)));
}

namespace
{

// The text logged and reported is the same one catalogueErrorText gives, including the advice for
// a damaged catalogue.
void reportCommandFailure(DBConnection& connection, const SqlError& error,
                          const QString& commandText)
{
    const QString message = catalogueErrorText(error);
    WriteLog(message);
    connection.reportCommandError(message, commandText);
}

} // namespace

// Empty text counts as success without running anything. A failure is logged, reported and
// answered with false.
bool ExecuteSQL(DBConnection& connection, const QString& commandText, const SqlParams& params)
{
    if (commandText.isEmpty())
        return true;
    try {
        connection.exec(commandText, params);
        return true;
    } catch (const SqlError& e) {
        reportCommandFailure(connection, e, commandText);
        return false;
    }
}

// An empty optional means the insert failed and has already been logged and reported.
std::optional<qint64> ExecuteInsert(DBConnection& connection, const QString& commandText,
                                    const SqlParams& params)
{
    try {
        return connection.insertReturningKey(commandText, params);
    } catch (const SqlError& e) {
        reportCommandFailure(connection, e, commandText);
        return std::nullopt;
    }
}

// No row gives an invalid QVariant. A row with one column gives that value; a row with several
// gives a QVariantList of them in column order.
QVariant QueryValue(DBConnection& connection, const QString& sql, const SqlParams& params)
{
    SqlQuery query(connection, sql, params);
    if (!query.next())
        return QVariant();
    const int columns = query.columnCount();
    if (columns == 1)
        return query.value(0);
    QVariantList values;
    values.reserve(columns);
    for (int i = 0; i < columns; ++i)
        values.append(query.value(i));
    return values;
}

// Null reads as 0. Anything that is not a number, or lies outside int's range, throws: for
// example, 3000000000 does not fit.
int VariantToInt(const QVariant& value)
{
    if (value.isNull())
        return 0;
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        throw PixloreError(ErrorKind::Catalogue,
                           QStringLiteral("Could not convert variant to an integer"));
    return int(n);
}

// The date is written in dbDateText's form between '#' marks.
QString JetDateLiteral(const QDateTime& when)
{
    return QLatin1Char('#') + dbDateText(when) + QLatin1Char('#');
}
