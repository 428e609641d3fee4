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

QLatin1String nameKeyUpdate(NamedTable table)
{
    static const char* const kUpdates[] = {
        "UPDATE Categories SET NameKey = ? WHERE CategoryID = ?",
        "UPDATE Volumns SET NameKey = ? WHERE VolumnID = ?",
        "UPDATE Folders SET NameKey = ? WHERE FolderID = ?",
        "UPDATE Files SET NameKey = ? WHERE FileID = ?",
    };
    return QLatin1String(kUpdates[static_cast<int>(table)]);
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
