#include "cli/CliVolume.h"

#include "app/DataProvider.h"

int resolveVolumnArgument(DBConnection& connection, const QString& argument, QString& error)
{
    bool isNumber = false;
    const int key = argument.toInt(&isNumber);
    if (isNumber && key > 0 &&
        !QueryValue(connection, QStringLiteral("SELECT VolumnID FROM Volumns WHERE VolumnID = ?"),
                    {key})
             .isNull())
        return key;

    SqlQuery query(connection,
                   QStringLiteral("SELECT VolumnID FROM Volumns WHERE VolumnName = ? ORDER BY VolumnID"),
                   {argument});
    int found = 0;
    int matches = 0;
    while (query.next()) {
        if (++matches == 1)
            found = int(query.int64(0));
    }
    if (matches == 1)
        return found;
    error = matches == 0
                ? QStringLiteral("No volume is named %1.").arg(argument)
                : QStringLiteral("%1 volumes are named %2: give the key of the one you mean.")
                      .arg(matches)
                      .arg(argument);
    return 0;
}
