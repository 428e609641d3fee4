/*
 * Turns a command argument into a volume key. A number that is an existing key is used first;
 * otherwise the text is matched as a name. For example, "12" gives key 12 when that volume exists,
 * and otherwise gives the single volume named "12".
 */
#include "cli/CliVolume.h"

#include "app/DataProvider.h"
#include "cli/CliCommand.h"
#include "model/CatalogueStore.h"

#include <QStringList>

qint64 resolveVolumeArgument(DBConnection& connection, const QString& argument, QString& error)
{
    CatalogueStore store(connection);
    bool isNumber = false;
    const qint64 key = argument.toLongLong(&isNumber);
    if (isNumber && key > 0 && store.hasVolume(key))
        return key;

    const QString name = cliText(argument);
    const std::vector<qint64> found = store.volumesNamed(name);
    if (found.size() == 1)
        return found.front();
    QStringList keys;
    for (const qint64 each : found)
        keys << QString::number(each);
    // When several volumes share the name, the message lists all their keys, as in "keys 3, 7".
    error = keys.isEmpty()
                ? QStringLiteral("There is no volume '%1'.").arg(name)
                : QStringLiteral("Several volumes are named '%1' (keys %2); give the key.")
                      .arg(name, keys.join(QStringLiteral(", ")));
    return 0;
}
