#include "model/ModelSql.h"

namespace
{

// Digits at [from, from + count) of the text as a number; -1 when one is not a digit.
int digitsAt(const QString& text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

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
    if (!writeRecordRow(connection, sql, params, errors))
        throw SqlError(QStringLiteral("The %1 %2 was not stored.").arg(QLatin1String(kind), name),
                       sql);
    return connection.lastInsertId();
}

QDateTime parseStoredDate(const SqlQuery& query, int column)
{
    if (query.isNull(column))
        return QDateTime();
    const QString text = query.text(column);
    if (text.size() >= 19 && text.at(4) == u'-' && text.at(7) == u'-' && text.at(10) == u' ' &&
        text.at(13) == u':' && text.at(16) == u':') {
        const QDate date(digitsAt(text, 0, 4), digitsAt(text, 5, 2), digitsAt(text, 8, 2));
        const QTime time(digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2));
        if (date.isValid() && time.isValid())
            return QDateTime(date, time);
    }
    return DbDateFromText(text);
}
