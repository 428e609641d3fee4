/*
 * Routes a record's write by WriteErrors. Throw makes the connection's own call and lets SqlError
 * escape. Report goes through the reporting helpers and turns their failure into false or, for an
 * insert, a thrown SqlError.
 */
#include "model/ModelSql.h"

bool writeRecordRow(DBConnection& connection, const QString& sql, const SqlParams& params,
                    WriteErrors errors)
{
    if (errors == WriteErrors::Throw) {
        connection.exec(sql, params);
        return true;
    }
    return ExecuteSQL(connection, sql, params);
}

qint64 insertRecordRow(DBConnection& connection, const QString& sql, const SqlParams& params,
                       WriteErrors errors, const char* kind, const QString& name)
{
    if (errors == WriteErrors::Throw)
        return connection.insertReturningKey(sql, params);
    if (const std::optional<qint64> key = ExecuteInsert(connection, sql, params))
        return *key;
    throw SqlError(QStringLiteral("The %1 %2 was not stored.").arg(QLatin1String(kind), name), sql);
}
