#include "model/CatalogueCopy.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "app/NameOrder.h"
#include "app/SqlDialect.h"
#include "model/VolumeMedium.h"

#include <algorithm>

namespace
{

struct CatalogueTable {
    const char* name;
    const char* order;    // the key the rows are read in
    const char* identity; // the key the engine counts up for new rows; null for none
    const char* named;    // the name column behind a server's NameKey; null for none
};

const CatalogueTable kTables[] = {
    {"Categories", "CategoryID", "CategoryID", "Name"},
    {"Volumns", "VolumnID", "VolumnID", "VolumnName"},
    {"Folders", "FolderID", "FolderID", "FolderName"},
    {"Files", "FileID", "FileID", "FileName"},
    {"Thumbnails", "FileID", nullptr, nullptr},
    {"VolumeMedia", "VolumnID", nullptr, nullptr},
    {"UnfinishedScans", "VolumnID", nullptr, nullptr},
    {"FileFacts", "FileID", nullptr, nullptr},
    {"FileKeywords", "FileID, Position", nullptr, nullptr},
    {"VolumeFacts", "VolumnID", nullptr, nullptr},
    {"FileDigests", "FileID", nullptr, nullptr},
    {"Version", "Major, Minor", nullptr, nullptr},
};

const char* const kNameKey = "NameKey";

// A server's rows are fetched this many at a time, so that a large table is never held whole.
constexpr int kFetchRows = 2000;
// A statement of the copy carries at most about this many values, and about this many bytes
// once a batch of large values (thumbnails) has come together.
constexpr int kValuesPerStatement = 4000;
constexpr int kRowsPerStatement = 256;
constexpr qsizetype kBytesPerStatement = qsizetype(4) * 1024 * 1024;

bool onServer(const DBConnection& connection)
{
    return connection.engine() == DBConnection::Engine::PostgreSql;
}

QString quotedName(QString name)
{
    name.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// The table's columns as the engine names them (a server folds the unquoted ones to lower
// case).
QStringList columnsOf(DBConnection& connection, const char* table)
{
    SqlQuery none(connection,
                  QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(QLatin1String(table)));
    QStringList names;
    for (int i = 0; i < none.columnCount(); ++i)
        names << none.columnName(i);
    return names;
}

qsizetype indexIgnoringCase(const QStringList& names, const QString& name)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// How a table's rows go across: the columns read from `from`, and for each written column of
// `to` the read column it takes (-1: the name key, made from the name column).
struct ColumnMap {
    QStringList read;
    QStringList written;
    QList<int> source;
    int nameColumn = -1; // among `read`
};

ColumnMap mapColumns(DBConnection& from, DBConnection& to, const CatalogueTable& table)
{
    const QStringList fromColumns = columnsOf(from, table.name);
    const QStringList toColumns = columnsOf(to, table.name);
    ColumnMap map;
    for (const QString& column : fromColumns) {
        if (column.compare(QLatin1String(kNameKey), Qt::CaseInsensitive) == 0)
            continue; // made again for the copy where it is kept
        if (indexIgnoringCase(toColumns, column) < 0)
            throw SqlError(QStringLiteral("The column %1 of the table %2 has no place in the "
                                          "catalogue %3: its values would be lost.")
                               .arg(column, QLatin1String(table.name), to.path()),
                           QString());
        map.read << column;
    }
    if (table.named)
        map.nameColumn = int(indexIgnoringCase(map.read, QLatin1String(table.named)));
    for (const QString& column : toColumns) {
        const bool nameKey = column.compare(QLatin1String(kNameKey), Qt::CaseInsensitive) == 0;
        if (nameKey && keepsNameKeys(to) && map.nameColumn >= 0) {
            map.written << column;
            map.source << -1;
            continue;
        }
        const qsizetype at = indexIgnoringCase(map.read, column);
        if (at >= 0) {
            map.written << column;
            map.source << int(at);
        }
    }
    return map;
}

QString columnList(const QStringList& columns)
{
    QStringList quoted;
    for (const QString& column : columns)
        quoted << quotedName(column);
    return quoted.join(QLatin1String(", "));
}

// Gathers rows and writes them many to an INSERT: a server would otherwise take one round
// trip per row.
class RowWriter
{
public:
    RowWriter(DBConnection& to, const char* table, const QStringList& columns)
        : m_to(to), m_columns(int(columns.size())),
          m_head(QStringLiteral("INSERT INTO %1 (%2) VALUES ")
                     .arg(QLatin1String(table), columnList(columns))),
          m_rowsPerStatement(
              std::clamp(kValuesPerStatement / std::max(m_columns, 1), 1, kRowsPerStatement))
    {
    }

    void add(const QVariant& value)
    {
        m_values << value;
        if (value.typeId() == QMetaType::QByteArray)
            m_bytes += value.toByteArray().size();
        else if (value.typeId() == QMetaType::QString)
            m_bytes += value.toString().size() * 2;
    }
    void endRow()
    {
        ++m_rows;
        ++m_written;
        if (m_rows >= m_rowsPerStatement || m_bytes >= kBytesPerStatement)
            flush();
    }
    void flush()
    {
        if (m_rows == 0)
            return;
        const QString row =
            QLatin1Char('(') + QStringLiteral("?, ").repeated(m_columns - 1) + QLatin1String("?)");
        QStringList rows;
        for (int i = 0; i < m_rows; ++i)
            rows << row;
        m_to.exec(m_head + rows.join(QLatin1String(", ")), m_values);
        m_values.clear();
        m_rows = 0;
        m_bytes = 0;
    }
    qint64 written() const { return m_written; }

private:
    DBConnection& m_to;
    int m_columns;
    QString m_head;
    int m_rowsPerStatement;
    SqlParams m_values;
    int m_rows = 0;
    qsizetype m_bytes = 0;
    qint64 m_written = 0;
};

// Calls visit(row) for each row of `select`. A server hands its rows over through a cursor,
// a batch at a time; the embedded engine steps through them.
template <typename Visit> void forEachRow(DBConnection& from, const QString& select, Visit visit)
{
    if (!onServer(from)) {
        SqlQuery rows(from, select);
        while (rows.next())
            visit(rows);
        return;
    }
    from.exec(QStringLiteral("DECLARE pixlore_copy NO SCROLL CURSOR FOR ") + select);
    for (;;) {
        SqlQuery rows(from, QStringLiteral("FETCH FORWARD %1 FROM pixlore_copy").arg(kFetchRows));
        int count = 0;
        while (rows.next()) {
            ++count;
            visit(rows);
        }
        if (count < kFetchRows)
            break;
    }
    from.exec(QStringLiteral("CLOSE pixlore_copy"));
}

qint64 copyTable(DBConnection& from, DBConnection& to, const CatalogueTable& table)
{
    const ColumnMap map = mapColumns(from, to, table);
    if (map.written.isEmpty())
        return 0;
    RowWriter writer(to, table.name, map.written);
    const QString select =
        QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
            .arg(columnList(map.read), QLatin1String(table.name), QLatin1String(table.order));
    forEachRow(from, select, [&](const SqlQuery& row) {
        for (const int source : map.source) {
            if (source >= 0)
                writer.add(row.value(source));
            else
                writer.add(nameOrderKey(row.text(map.nameColumn)));
        }
        writer.endRow();
    });
    writer.flush();
    return writer.written();
}

// Keys handed out once are not handed out again after the move: the copy's counter goes on
// after the largest key copied and after the source's own counter, which stays above the
// keys of rows deleted at the top.
void carryKeyCounter(DBConnection& from, DBConnection& to, const CatalogueTable& table)
{
    const QLatin1String name(table.name);
    const QLatin1String identity(table.identity);
    const qint64 largest =
        QueryValue(to, QStringLiteral("SELECT max(%1) FROM %2").arg(identity, name)).toLongLong();
    keepIdentityKeysAbove(to, name, identity,
                          std::max(largest, lastIdentityKey(from, name, identity)));
}

// One consistent view of the catalogue being read. A server's reads are taken in one
// snapshot; the embedded engine's file is held by this program's catalogue lock, and a
// deferred transaction keeps its view while taking no write lock (the file may be read-only).
class ReadView
{
public:
    explicit ReadView(DBConnection& from) : m_from(from)
    {
        if (onServer(from)) {
            from.beginTransaction();
            from.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
        } else {
            from.exec(QStringLiteral("BEGIN"));
        }
    }
    ~ReadView()
    {
        try {
            m_from.rollbackTransaction();
        } catch (const SqlError&) {
            // Nothing was written in it: the view ends with the connection anyway.
        }
    }
    ReadView(const ReadView&) = delete;
    ReadView& operator=(const ReadView&) = delete;

private:
    DBConnection& m_from;
};

// The tables of `from` that `to` does not have yet are made in `to` (those made on first
// use).
void makeMissingTables(DBConnection& from, DBConnection& to)
{
    if (from.hasTable(QStringLiteral("VolumeMedia")) && !to.hasTable(QStringLiteral("VolumeMedia")))
        ensureVolumeMediaTable(to);
    if (from.hasTable(QStringLiteral("UnfinishedScans")) &&
        !to.hasTable(QStringLiteral("UnfinishedScans")))
        ensureUnfinishedScansTable(to);
}

} // namespace

QStringList catalogueTables()
{
    QStringList names;
    for (const CatalogueTable& table : kTables)
        names << QLatin1String(table.name);
    return names;
}

QString firstTableWithRows(DBConnection& connection)
{
    for (const CatalogueTable& table : kTables) {
        const QLatin1String name(table.name);
        if (name == QLatin1String("Version") || !connection.hasTable(name))
            continue;
        if (!QueryValue(connection, QStringLiteral("SELECT 1 FROM %1 LIMIT 1").arg(name)).isNull())
            return name;
    }
    return QString();
}

void copyCatalogueRows(DBConnection& from, DBConnection& to, const CopyProgress& progress)
{
    const ReadView view(from);
    Transaction transaction(to);
    makeMissingTables(from, to);
    // The copy's layout row is the one it was made with until the source's own comes.
    to.exec(QStringLiteral("DELETE FROM Version"));
    for (const CatalogueTable& table : kTables) {
        const QLatin1String name(table.name);
        if (!from.hasTable(name))
            continue;
        const qint64 rows = copyTable(from, to, table);
        if (table.identity)
            carryKeyCounter(from, to, table);
        if (progress)
            progress(name, rows);
    }
    transaction.commit();
}
