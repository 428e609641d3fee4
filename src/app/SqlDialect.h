#pragma once

#include "app/DataProvider.h"

#include <QLatin1String>
#include <QString>

// The few statement forms that differ between the catalogue's engines, chosen here by the
// connection's engine so that the store writes each statement once.

// The ORDER BY term that lists `column` (a name column of Categories, Volumns, Folders or
// Files) in the catalogue's name order (compareNames): the embedded engine compares the
// names with the program's collation; a server orders the row's NameKey, the name's order
// key (nameOrderKey) stored beside it.
QString nameOrderBy(const DBConnection& connection, QLatin1String column);

// `sql` with its "%1" replaced by nameOrderBy(connection, column).
QString inNameOrder(const DBConnection& connection, const char* sql, const char* column);

// The named rows whose NameKey the program keeps.
enum class NamedTable { Categories, Volumns, Folders, Files };

// Whether the rows of the named tables keep their name's order key in NameKey: only on a
// server, where the program writes it after each insert or rename (nameKeyUpdate).
bool keepsNameKeys(const DBConnection& connection);
// The UPDATE that stores a row's name key; its parameters are the key bytes
// (nameOrderKey(name)) and the row's key.
QLatin1String nameKeyUpdate(NamedTable table);

// The "?,?,...,?" of an IN list with one parameter per value (at least one), and the values
// appended to `params`.
QString inListParams(const QStringList& values, SqlParams& params);
