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

// Whether the rows of the named tables keep their name's order key in NameKey: only on a
// server, where the program writes it with the row (withNameKey).
bool keepsNameKeys(const DBConnection& connection);

// A statement writing one row of a named table (Categories, Volumns, Folders, Files) with
// its name, made to write the name's order key (nameOrderKey) in the same statement where the
// engine keeps the keys: `sql` holds "%1" at the end of the columns it writes and "%2" at the
// end of their values, which become ",NameKey" and ",?" there and nothing elsewhere; the
// key's bytes go among `params` where the "?" stands. An UPDATE names its columns in the
// list form: SET (A,B%1)=(?,?%2). The row and its key are therefore never apart, not even
// for a moment.
QString withNameKey(const DBConnection& connection, const QString& sql, const QString& name,
                    SqlParams& params);
// `sql` as withNameKey makes it, for a statement that binds the keys itself (an insert of
// many rows, whose "%2" stands in each row's values).
QString withNameKeyColumn(const DBConnection& connection, const QString& sql);

// The "?,?,...,?" of an IN list with one parameter per value (at least one), and the values
// appended to `params`.
QString inListParams(const QStringList& values, SqlParams& params);

// The last key the engine has handed out for the identity column `column` of `table` (0 when
// none): the embedded engine's AUTOINCREMENT counter, which stays above the keys of rows
// deleted since, or a server's sequence. Throws SqlError.
qint64 lastIdentityKey(DBConnection& connection, QLatin1String table, QLatin1String column);
// Moves that counter on, never back, so that the next key handed out is above `last`.
// Throws SqlError.
void keepIdentityKeysAbove(DBConnection& connection, QLatin1String table, QLatin1String column,
                           qint64 last);
