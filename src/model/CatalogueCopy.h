#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class DBConnection;

// Moving a catalogue between a file and a server: every row of every catalogue table is
// copied, table by table, keeping its keys, so that the copy holds the same catalogue.

// The catalogue's tables, in the order they are copied (a row's parent before the row).
QStringList catalogueTables();

// The first of the catalogue's tables that holds a row (the layout's Version row aside), ""
// when it holds none: an empty catalogue, which a copy may be loaded into.
QString firstTableWithRows(DBConnection& connection);

// Copies the rows of the catalogue `from` into the catalogue `to`, which has the current
// layout (createCatalogue) and no rows but its Version row. `from` is read as one consistent
// view; `to` is written in one transaction, so a failure leaves it as it was. Keys are kept,
// and the key counters of `to` are moved past the largest key copied and past the counters
// of `from`, so that no key `from` ever handed out is handed out again; a server's name
// order keys are filled from the names. A column of
// `from` that `to` has no place for is an error rather than a loss. Many rows go in each
// statement. `progress` hears of each table once copied (its rows). Throws SqlError.
using CopyProgress = std::function<void(const QString& table, qint64 rows)>;
void copyCatalogueRows(DBConnection& from, DBConnection& to, const CopyProgress& progress = {});
