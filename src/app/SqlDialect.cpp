#include "app/SqlDialect.h"

#include "app/NameOrder.h"

#include <QStringList>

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
    QString list;
    list.reserve(values.size() * 2);
    for (const QString& value : values) {
        list += list.isEmpty() ? QStringLiteral("?") : QStringLiteral(",?");
        params << value;
    }
    return list;
}
