/*
 * Builds the statement pieces that differ between the embedded SQLite engine and a PostgreSQL
 * server, choosing each by the connection's engine(). Name order and name keys go together: where
 * keepsNameKeys() holds, rows carry a NameKey column that nameOrderBy() sorts on and that
 * withNameKey() fills in the row's own statement. The identity helpers read and advance the
 * engine's key counter, sqlite_sequence or the column's sequence.
 */
#include "app/SqlDialect.h"

#include "app/NameOrder.h"

#include <QStringList>

// On a server the result is the bare NameKey whatever `column` is, so the statement must read from
// a single table of the named kind.
QString nameOrderBy(const DBConnection& connection, QLatin1String column)
{
    if (connection.engine() == DBConnection::Engine::Sqlite)
        return column + QLatin1String(" COLLATE ") + QLatin1String(kNameCollation);
    return QStringLiteral("NameKey");
}

QString inNameOrder(const DBConnection& connection, const char* sql, const char* column)
{
    return QLatin1String(sql).arg(nameOrderBy(connection, QLatin1String(column)));
}

bool keepsNameKeys(const DBConnection& connection)
{
    return connection.engine() != DBConnection::Engine::Sqlite;
}

QString withNameKeyColumn(const DBConnection& connection, const QString& sql)
{
    if (keepsNameKeys(connection))
        return sql.arg(QLatin1String(",NameKey"), QLatin1String(",?"));
    return sql.arg(QLatin1String(), QLatin1String());
}

QString withNameKey(const DBConnection& connection, const QString& sql, const QString& name,
                    SqlParams& params)
{
    // Example: for "INSERT INTO Files (Name,Size%1) VALUES (?,?%2)" two "?" come before "%2", so
    // the key goes in at index 2. That is exactly where the ",?" put in by withNameKeyColumn ends
    // up, so the parameters stay in order.
    if (keepsNameKeys(connection)) {
        // The store's own statements hold no "?" other than their parameters.
        const qsizetype valueAt = sql.indexOf(QLatin1String("%2"));
        Q_ASSERT(valueAt >= 0);
        params.insert(QStringView(sql).left(valueAt).count(QLatin1Char('?')), nameOrderKey(name));
    }
    return withNameKeyColumn(connection, sql);
}

QString inListParams(const QStringList& values, SqlParams& params)
{
    // Values ["a","b","c"] give "?,?,?" and add three parameters in the same order; an empty list
    // gives "".
    QString list;
    list.reserve(values.size() * 2);
    for (const QString& value : values) {
        list += list.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        params << value;
    }
    return list;
}

qint64 lastIdentityKey(DBConnection& connection, QLatin1String table, QLatin1String column)
{
    if (connection.engine() == DBConnection::Engine::PostgreSql) {
        // The server names the column's sequence; its last value is null until it is used.
        // The table is named as an identifier (folded), the column as it is stored.
        return QueryValue(connection,
                          QStringLiteral("SELECT last_value FROM pg_sequences WHERE "
                                         "format('%I.%I', schemaname, sequencename)::regclass = "
                                         "pg_get_serial_sequence(?, ?)::regclass"),
                          {QString(table), QString(column).toLower()})
            .toLongLong();
    }
    // SQLite makes this table only once an AUTOINCREMENT table exists, so a catalogue without one
    // has handed out no key yet.
    if (!connection.hasTable(QStringLiteral("sqlite_sequence")))
        return 0;
    return QueryValue(connection,
                      QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ? COLLATE "
                                     "NOCASE"),
                      {QString(table)})
        .toLongLong();
}

void keepIdentityKeysAbove(DBConnection& connection, QLatin1String table, QLatin1String column,
                           qint64 last)
{
    // The counter only ever moves forward: a `last` at or below what has already been handed out
    // leaves it alone.
    if (last <= lastIdentityKey(connection, table, column))
        return;
    if (connection.engine() == DBConnection::Engine::PostgreSql) {
        // Example: with last 500 the column restarts at 501, the next key the server hands out.
        connection.exec(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 RESTART WITH %3")
                            .arg(table, column)
                            .arg(last + 1));
        return;
    }
    // The engine keeps one row per AUTOINCREMENT table, made at its first insert.
    connection.exec(
        QStringLiteral("UPDATE sqlite_sequence SET seq = ? WHERE name = ? COLLATE NOCASE"),
        {last, QString(table)});
    // The UPDATE changes nothing when the table has had no insert yet and so has no counter row;
    // the row is then made with `last`.
    if (connection.changes() == 0)
        connection.exec(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
                        {QString(table), last});
}
