#pragma once

// Small helpers shared by the catalogue objects and the file records for binding and
// reading values.

#include "app/DataProvider.h"
#include "app/SqlDialect.h"
#include "model/TBaseObject.h"

#include <QDateTime>
#include <QVariant>

#include <optional>

// One write of a record's row. WriteErrors::Throw: a failure throws its SqlError unreported.
// WriteErrors::Report: a failure is logged and shown in the database's error box
// (ExecuteSQL) and false is returned. True when the row was written.
bool writeRecordRow(DBConnection& connection, const QString& sql, const SqlParams& params,
                    WriteErrors errors);

// Inserts a record's row by an INSERT ... RETURNING <key> and returns its new key. A failure throws
// either way: under WriteErrors::Report after it was reported, as SqlError "The <kind> <name> was
// not stored." with the statement, so that no caller goes on without the key.
qint64 insertRecordRow(DBConnection& connection, const QString& sql, const SqlParams& params,
                       WriteErrors errors, const char* kind, const QString& name);

// A date-time as it is bound: its stored text, or Null when it is not valid.
inline QVariant dateParam(const QDateTime& when)
{
    return when.isValid() ? QVariant(dbDateText(when)) : QVariant();
}

// A text as it is bound: never Null, so an empty text is stored as ''.
inline QVariant textParam(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

// A key column: none when it holds Null. Keys are 64-bit, as the engine gives them.
inline std::optional<qint64> keyColumn(const SqlQuery& query, int column)
{
    if (query.isNull(column))
        return std::nullopt;
    return query.int64(column);
}
