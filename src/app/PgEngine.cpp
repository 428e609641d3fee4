#include "app/PgEngine.h"

#include "app/DataProvider.h"

#include <QAtomicInteger>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlResult>
#include <QStringList>

#include <libpq-fe.h>

#include <dlfcn.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <type_traits>

namespace
{

// How often a running statement's cancel check is asked.
constexpr std::chrono::milliseconds kCancelInterval(20);

// The client library's calls that the driver does not offer (a statement's cancel, reading
// its rows in place, the transaction's and the connection's state), found in the process at
// run time: the SQL driver's plugin loads the library as it connects, so it is there whenever a
// server connection is. Linking it instead would load it, and the many libraries it needs, at
// every start of the programs, also for the catalogue files that never reach a server.
struct ClientCalls {
    decltype(&PQgetCancel) getCancel = nullptr;
    decltype(&PQcancel) cancel = nullptr;
    decltype(&PQfreeCancel) freeCancel = nullptr;
    decltype(&PQgetvalue) getValue = nullptr;
    decltype(&PQgetlength) getLength = nullptr;
    decltype(&PQgetisnull) getIsNull = nullptr;
    decltype(&PQntuples) rowCount = nullptr;
    decltype(&PQtransactionStatus) transactionStatus = nullptr;
    decltype(&PQstatus) status = nullptr;

    static const ClientCalls& inProcess()
    {
        static const ClientCalls calls = [] {
            ClientCalls found;
            // The plugin keeps the library's symbols to itself: ask for the loaded library by
            // name (RTLD_NOLOAD never loads it), then for the calls within it.
            void* library = dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD);
            if (!library)
                return found;
            const auto find = [library](auto& call, const char* name) {
                call =
                    reinterpret_cast<std::remove_reference_t<decltype(call)>>(dlsym(library, name));
            };
            find(found.getCancel, "PQgetCancel");
            find(found.cancel, "PQcancel");
            find(found.freeCancel, "PQfreeCancel");
            find(found.getValue, "PQgetvalue");
            find(found.getLength, "PQgetlength");
            find(found.getIsNull, "PQgetisnull");
            find(found.rowCount, "PQntuples");
            find(found.transactionStatus, "PQtransactionStatus");
            find(found.status, "PQstatus");
            return found;
        }();
        return calls;
    }
    bool canCancel() const { return getCancel && cancel && freeCancel; }
    bool canRead() const { return getValue && getLength && getIsNull && rowCount; }
};

// The driver's handle of a connection or a result, named by the struct's own name or by the
// library's typedef, as the client library's pointer.
template <typename Pointer>
Pointer* driverHandle(const QVariant& handle, const char* structName, const char* typedefName)
{
    if (qstrcmp(handle.typeName(), structName) != 0 && qstrcmp(handle.typeName(), typedefName) != 0)
        return nullptr;
    return *static_cast<Pointer* const*>(handle.constData());
}

// While it lives, asks the connection's cancel check every few milliseconds on a thread of
// its own, as the statement it guards runs on the connection's thread; when the check says
// so, asks the server to stop that statement, which then fails with the server's message.
class CancelWatch
{
public:
    CancelWatch(const QSqlDriver* driver, const CancelCheck& check)
    {
        if (!check)
            return;
        PGconn* connection = driverHandle<PGconn>(driver->handle(), "pg_conn*", "PGconn*");
        const ClientCalls& calls = ClientCalls::inProcess();
        if (!connection || !calls.canCancel())
            return;
        PGcancel* cancel = calls.getCancel(connection);
        if (!cancel)
            return;
        m_thread = std::thread([this, cancel, &check] { watch(cancel, check); });
    }
    ~CancelWatch()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    CancelWatch(const CancelWatch&) = delete;
    CancelWatch& operator=(const CancelWatch&) = delete;

private:
    void watch(PGcancel* cancel, const CancelCheck& check)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_wake.wait_for(lock, kCancelInterval, [this] { return m_finished; })) {
            if (check()) {
                char message[256];
                ClientCalls::inProcess().cancel(cancel, message, int(sizeof message));
                break;
            }
        }
        ClientCalls::inProcess().freeCancel(cancel);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_finished = false;
    std::thread m_thread;
};

// The server's own words: its message with its DETAIL and HINT lines, without the driver's
// additions (the statement's echo, the caret line, the error code, "QPSQL: ...").
QString serverMessage(const QSqlError& error)
{
    const QString text =
        error.databaseText().isEmpty() ? error.text() : error.databaseText().trimmed();
    QStringList kept;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.startsWith(QLatin1String("LINE ")) ||
            line.trimmed().startsWith(QLatin1Char('^')) ||
            (line.startsWith(QLatin1Char('(')) && line.endsWith(QLatin1Char(')'))))
            continue;
        for (const char* prefix : {"ERROR:", "FATAL:"}) {
            if (line.startsWith(QLatin1String(prefix)))
                line = line.mid(int(qstrlen(prefix))).trimmed();
        }
        if (!line.trimmed().isEmpty())
            kept << line.trimmed();
    }
    return kept.isEmpty() ? error.text() : kept.join(QLatin1Char(' '));
}

// A failed statement's error, with the server's SQLSTATE (which the driver reports as the
// error's native code), so that a conflict with another desktop's work is told apart.
SqlError serverError(const QSqlError& error, const QString& sql)
{
    return SqlError(serverMessage(error), sql, 0, error.nativeErrorCode());
}

} // namespace

QString serverSessionName()
{
    static const QString name =
        QStringLiteral("pixlore-%1")
            .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return name;
}

namespace
{

// Each connection is a named one of Qt's: the name only has to be unique in the process.
QString newConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("pixlore-pg-%1").arg(++counter);
}

// The parameter as a literal of the statement: the driver escapes texts and byte arrays for
// the connection, so a value never changes what the statement does. Whole numbers of every
// width are BIGINT (the columns' type), byte arrays BYTEA and a date-time its stored text.
// Texts stay untyped literals, which take the type their place in the statement asks for.
QString literal(const QSqlDriver& driver, const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QStringLiteral("CAST(%1 AS BIGINT)").arg(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QStringLiteral("CAST(%1 AS BIGINT)").arg(qint64(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (!qIsFinite(number))
            return QStringLiteral("CAST('%1' AS DOUBLE PRECISION)")
                .arg(qIsNaN(number) ? QStringLiteral("NaN")
                     : number > 0   ? QStringLiteral("Infinity")
                                    : QStringLiteral("-Infinity"));
        return QStringLiteral("CAST(%1 AS DOUBLE PRECISION)").arg(number, 0, 'g', 17);
    }
    case QMetaType::QByteArray: {
        QSqlField field(QString(), QMetaType::fromType<QByteArray>());
        field.setValue(value);
        return QStringLiteral("CAST(%1 AS BYTEA)").arg(driver.formatValue(field));
    }
    default: {
        const QString text = value.typeId() == QMetaType::QDateTime ? dbDateText(value.toDateTime())
                                                                    : value.toString();
        QSqlField field(QString(), QMetaType::fromType<QString>());
        field.setValue(text);
        return driver.formatValue(field);
    }
    }
}

// Where the statement's text goes on from `i` when a quoted text, a quoted name, a
// dollar-quoted body ($$ ... $$ or $tag$ ... $tag$) or a comment starts there; `i` itself
// otherwise.
qsizetype skipQuotedOrComment(const QString& sql, qsizetype i)
{
    const QChar c = sql.at(i);
    if (c == QLatin1Char('$')) {
        qsizetype tagEnd = i + 1;
        while (tagEnd < sql.size() && (sql.at(tagEnd).isLetter() || sql.at(tagEnd) == '_'))
            ++tagEnd;
        if (tagEnd < sql.size() && sql.at(tagEnd) == QLatin1Char('$')) {
            const QString tag = sql.mid(i, tagEnd - i + 1);
            const qsizetype end = sql.indexOf(tag, tagEnd + 1);
            return end < 0 ? sql.size() : end + tag.size();
        }
        return i;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        // A doubled quote stands for itself and the quoted part goes on after it.
        qsizetype end = sql.indexOf(c, i + 1);
        while (end >= 0 && end + 1 < sql.size() && sql.at(end + 1) == c)
            end = sql.indexOf(c, end + 2);
        return end < 0 ? sql.size() : end + 1;
    }
    if (sql.mid(i, 2) == QLatin1String("--")) {
        const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
        return end < 0 ? sql.size() : end + 1;
    }
    if (sql.mid(i, 2) == QLatin1String("/*")) {
        const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
        return end < 0 ? sql.size() : end + 2;
    }
    return i;
}

// The statement with each `?` outside quotes and comments replaced by its parameter's
// literal. Throws SqlError when the numbers of places and parameters differ.
QString withLiterals(const QSqlDriver& driver, const QString& sql, const QVariantList& params)
{
    QString text;
    text.reserve(sql.size() + 16 * params.size());
    int used = 0;
    qsizetype i = 0;
    while (i < sql.size()) {
        const qsizetype after = skipQuotedOrComment(sql, i);
        if (after != i) {
            text += QStringView(sql).mid(i, after - i);
            i = after;
            continue;
        }
        if (sql.at(i) == QLatin1Char('?')) {
            if (used < params.size())
                text += literal(driver, params.at(used));
            ++used;
        } else {
            text += sql.at(i);
        }
        ++i;
    }
    if (used != params.size())
        throw SqlError(QStringLiteral("Statement expects %1 parameters, %2 given.")
                           .arg(used)
                           .arg(params.size()),
                       sql);
    return text;
}

// The statements of a script, each without its closing semicolon; empty ones left out.
QStringList splitStatements(const QString& sql)
{
    QStringList statements;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < sql.size()) {
        const qsizetype after = skipQuotedOrComment(sql, i);
        if (after != i) {
            i = after;
            continue;
        }
        if (sql.at(i) == QLatin1Char(';')) {
            statements << sql.mid(start, i - start);
            start = i + 1;
        }
        ++i;
    }
    statements << sql.mid(start);
    statements.removeIf([](const QString& statement) { return statement.trimmed().isEmpty(); });
    return statements;
}

} // namespace

// A result read in place: each value is the library's text of it (the driver asks for text),
// so a text column's UTF-8 and an integer column's digits are there as they came.
struct PgResultView {
    const PGresult* result = nullptr;
    const ClientCalls* calls = nullptr;
    // Per column: how its values are read in place (others go through the driver).
    std::vector<bool> integer;
    std::vector<bool> text;

    bool isNull(int row, int column) const { return calls->getIsNull(result, row, column) != 0; }
    QByteArrayView bytes(int row, int column) const
    {
        return QByteArrayView(calls->getValue(result, row, column),
                              calls->getLength(result, row, column));
    }
};

PgStatement::~PgStatement() = default;

PgStatement::PgStatement(const QSqlDatabase& db, const QString& sql, const CancelCheck& cancelCheck)
    : m_query(db), m_sql(sql), m_cancelCheck(cancelCheck),
      m_readsOnly(sql.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive))
{
}

void PgStatement::run(const QVariantList& params)
{
    // The parameters go in as literals rather than through a server-side PREPARE: the
    // server then types each value where it stands (a bare `SELECT ?` or `? IS NULL` has no
    // type to prepare with), and the driver would send them as literals to EXECUTE anyway.
    const QString text = withLiterals(*m_query.driver(), m_sql, params);
    bool done = false;
    {
        const CancelWatch watch(m_query.driver(), m_cancelCheck);
        done = m_query.exec(text);
    }
    if (!done)
        throw serverError(m_query.lastError(), m_sql);
    m_record = m_query.record();
    m_utf8.assign(size_t(m_record.count()), QByteArray());
    m_row = -1;
    viewResult();
}

void PgStatement::viewResult()
{
    m_rows.reset();
    const ClientCalls& calls = ClientCalls::inProcess();
    const PGresult* result = m_query.result() ? driverHandle<PGresult>(m_query.result()->handle(),
                                                                       "pg_result*", "PGresult*")
                                              : nullptr;
    if (!result || !calls.canRead() || calls.rowCount(result) != m_query.size())
        return;
    auto view = std::make_unique<PgResultView>();
    view->result = result;
    view->calls = &calls;
    for (int i = 0; i < m_record.count(); ++i) {
        const int type = m_record.field(i).metaType().id();
        view->integer.push_back(type == QMetaType::LongLong || type == QMetaType::Int);
        view->text.push_back(type == QMetaType::QString);
    }
    m_rows = std::move(view);
}

bool PgStatement::next()
{
    for (QByteArray& text : m_utf8)
        text.clear();
    const bool found = m_query.next();
    m_row = found ? m_query.at() : -1;
    return found;
}

void PgStatement::finish()
{
    m_rows.reset();
    m_row = -1;
    m_query.finish();
    inUse = false;
}

bool PgStatement::isNull(int index) const
{
    if (m_rows && m_row >= 0 && index >= 0 && index < m_record.count())
        return m_rows->isNull(m_row, index);
    return m_query.isNull(index);
}

qint64 PgStatement::int64(int index) const
{
    if (m_rows && m_row >= 0 && index >= 0 && index < m_record.count() &&
        m_rows->integer[size_t(index)]) {
        if (m_rows->isNull(m_row, index))
            return 0;
        const QByteArrayView digits = m_rows->bytes(m_row, index);
        qint64 number = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error == std::errc() && end == digits.data() + digits.size())
            return number;
    }
    return value(index).toLongLong();
}

QString PgStatement::text(int index) const
{
    if (m_rows && m_row >= 0 && index >= 0 && index < m_record.count() &&
        m_rows->text[size_t(index)]) {
        if (m_rows->isNull(m_row, index))
            return QString();
        return QString::fromUtf8(m_rows->bytes(m_row, index));
    }
    return value(index).toString();
}

int PgStatement::columnIndex(const char* name) const
{
    const QLatin1String wanted(name);
    for (int i = 0; i < m_record.count(); ++i) {
        if (m_record.fieldName(i).compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant PgStatement::value(int index) const
{
    const QVariant v = m_query.value(index);
    if (v.isNull())
        return QVariant();
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return QVariant(qint64(v.toLongLong()));
    case QMetaType::ULongLong:
        // The driver hands non-negative BIGINTs over as unsigned.
        return QVariant(qint64(v.toULongLong()));
    default:
        return v;
    }
}

QByteArrayView PgStatement::utf8(int index) const
{
    if (index < 0 || size_t(index) >= m_utf8.size() || isNull(index))
        return QByteArrayView();
    if (m_rows && m_row >= 0 && m_rows->text[size_t(index)])
        return m_rows->bytes(m_row, index);
    QByteArray& text = m_utf8[size_t(index)];
    if (text.isNull())
        text = m_query.value(index).toString().toUtf8();
    return text;
}

PgConnection::PgConnection(const ServerLocation& location, const QString& shownLocation)
    : m_name(newConnectionName())
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
    if (!m_db.isValid()) {
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw SqlError(QStringLiteral("Cannot open '%1': Qt's PostgreSQL driver is not installed "
                                      "(libqt6sql6-psql).")
                           .arg(shownLocation),
                       QString());
    }
    m_db.setHostName(location.host);
    if (location.port > 0)
        m_db.setPort(location.port);
    m_db.setUserName(location.user);
    m_db.setDatabaseName(location.database);
    QStringList options;
    if (!location.sslMode.isEmpty())
        options << QStringLiteral("sslmode=%1").arg(location.sslMode);
    if (location.connectTimeout > 0)
        options << QStringLiteral("connect_timeout=%1").arg(location.connectTimeout);
    options << QStringLiteral("application_name=%1").arg(serverSessionName());
    m_db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!m_db.open()) {
        const QString message = serverMessage(m_db.lastError());
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw SqlError(QStringLiteral("Cannot open '%1': %2").arg(shownLocation, message),
                       QString());
    }
    // The server's notices (an index that exists already, ...) are not the user's business:
    // the client library would print each on the standard error.
    execPlain(QStringLiteral("SET client_min_messages TO warning"));
}

bool PgConnection::isAlive() const
{
    const auto status = ClientCalls::inProcess().status;
    PGconn* connection = driverHandle<PGconn>(m_db.driver()->handle(), "pg_conn*", "PGconn*");
    return !status || !connection || status(connection) == CONNECTION_OK;
}

PgConnection::~PgConnection()
{
    m_statements.clear();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void PgConnection::execPlain(const QString& sql)
{
    // The driver reads the first result of a script only, so that a later statement's failure
    // would pass unseen: each goes on its own, and outside a transaction all in one, as the
    // server runs a script.
    const QStringList statements = splitStatements(sql);
    if (statements.size() > 1) {
        const bool ownTransaction = !m_inTransaction;
        if (ownTransaction)
            begin();
        try {
            for (const QString& statement : statements)
                execOne(statement);
            if (ownTransaction)
                commit();
        } catch (const SqlError&) {
            if (ownTransaction && m_inTransaction)
                rollback();
            throw;
        }
        return;
    }
    execOne(sql);
}

void PgConnection::execOne(const QString& sql)
{
    QSqlQuery query(m_db);
    bool done = false;
    {
        const CancelWatch watch(m_db.driver(), m_cancelCheck);
        done = query.exec(sql);
    }
    if (!done)
        throw serverError(query.lastError(), sql);
    if (!query.isSelect())
        m_changes = query.numRowsAffected();
}

void PgConnection::exec(const QString& sql, const QVariantList& params)
{
    // The driver prepares only single statements that take parameters; commands without
    // them (the schema, transaction control) go to the server as they are.
    if (params.isEmpty()) {
        execPlain(sql);
        return;
    }
    bool owned = false;
    PgStatement* stmt = statement(sql, &owned);
    const std::unique_ptr<PgStatement> ownedStatement(owned ? stmt : nullptr);
    try {
        stmt->run(params);
    } catch (const SqlError&) {
        stmt->finish();
        throw;
    }
    noteRun(*stmt);
    stmt->finish();
}

PgStatement* PgConnection::statement(const QString& sql, bool* owned)
{
    *owned = false;
    auto it = m_statements.find(sql);
    if (it != m_statements.end()) {
        if (!it->second->inUse) {
            it->second->inUse = true;
            return it->second.get();
        }
        // The same statement is still being read further up the stack.
        *owned = true;
        return new PgStatement(m_db, sql, m_cancelCheck);
    }
    auto stmt = std::make_unique<PgStatement>(m_db, sql, m_cancelCheck);
    stmt->inUse = true;
    return m_statements.emplace(sql, std::move(stmt)).first->second.get();
}

void PgConnection::noteRun(const PgStatement& statement)
{
    if (!statement.readsOnly())
        m_changes = statement.rowsAffected();
}

void PgConnection::begin()
{
    execOne(QStringLiteral("BEGIN"));
    m_inTransaction = true;
}

void PgConnection::commit()
{
    // A COMMIT that fails ends the transaction too: the server rolls it back.
    m_inTransaction = false;
    // After a failed statement the server takes a COMMIT as a ROLLBACK and says nothing of
    // it: the caller would take work that is gone for stored.
    if (transactionFailed()) {
        execOne(QStringLiteral("ROLLBACK"));
        throw SqlError(QStringLiteral("Nothing of the transaction was stored: a statement in it "
                                      "had failed, and the server rolled it back."),
                       QStringLiteral("COMMIT"));
    }
    execOne(QStringLiteral("COMMIT"));
}

bool PgConnection::transactionFailed() const
{
    const ClientCalls& calls = ClientCalls::inProcess();
    PGconn* connection = driverHandle<PGconn>(m_db.driver()->handle(), "pg_conn*", "PGconn*");
    return calls.transactionStatus && connection &&
           calls.transactionStatus(connection) == PQTRANS_INERROR;
}

void PgConnection::rollback()
{
    m_inTransaction = false;
    execOne(QStringLiteral("ROLLBACK"));
}

qint64 PgConnection::lastGeneratedKey()
{
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("SELECT lastval()")) || !query.next())
        return 0;
    return query.value(0).toLongLong();
}
