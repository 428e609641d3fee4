#include "cli/CliVolume.h"

#include "app/DataProvider.h"
#include "cli/CliCommand.h"

#include <QStringList>

qint64 resolveVolumeArgument(DBConnection& connection, const QString& argument, QString& error)
{
    bool isNumber = false;
    const qint64 key = argument.toLongLong(&isNumber);
    if (isNumber && key > 0 &&
        !QueryValue(connection, QStringLiteral("SELECT VolumnID FROM Volumns WHERE VolumnID = ?"),
                    {key})
             .isNull())
        return key;

    const QString name = cliText(argument);
    SqlQuery query(
        connection,
        QStringLiteral("SELECT VolumnID FROM Volumns WHERE VolumnName = ? ORDER BY VolumnID"),
        {name});
    QStringList keys;
    qint64 found = 0;
    while (query.next()) {
        if (keys.isEmpty())
            found = query.int64(0);
        keys << QString::number(query.int64(0));
    }
    if (keys.size() == 1)
        return found;
    error = keys.isEmpty()
                ? QStringLiteral("There is no volume '%1'.").arg(name)
                : QStringLiteral("Several volumes are named '%1' (keys %2); give the key.")
                      .arg(name, keys.join(QStringLiteral(", ")));
    return 0;
}
