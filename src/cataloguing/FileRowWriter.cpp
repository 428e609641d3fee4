#include "cataloguing/FileRowWriter.h"

#include "app/DataProvider.h"
#include "app/Log.h"
#include "app/NameOrder.h"
#include "app/SqlDialect.h"
#include "cataloguing/Manage_Files.h"
#include "cataloguing/VolumeWalk.h"
#include "model/DigestStore.h"
#include "model/FactsStore.h"
#include "model/HeldDigests.h"
#include "model/TBaseFile.h"

#include <QStringEncoder>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace
{

constexpr int kColumns = 9;
// Plain file rows inserted by one statement. A statement on a server costs a round trip
// besides the work, so it takes more rows; its values go as literals in the statement's
// text, which bounds nothing but the text's length (a few hundred kilobytes here).
constexpr size_t kRowsPerStatement = 64;
constexpr size_t kRowsPerServerStatement = 500;

// Binds an encoded text; the row keeps the buffer alive until the statement has run.
void bindText(sqlite3_stmt* stmt, int pos, QByteArrayView utf8)
{
    // An empty text is stored as '', as a single save stores it.
    static const char kEmpty[] = "";
    sqlite3_bind_text64(stmt, pos, utf8.isEmpty() ? kEmpty : utf8.data(),
                        sqlite3_uint64(utf8.size()), SQLITE_STATIC, SQLITE_UTF8);
}

void bindRow(sqlite3_stmt* stmt, int base, const PreparedFileRow& row)
{
    sqlite3_bind_int64(stmt, base + 1, row.volumnID);
    sqlite3_bind_int64(stmt, base + 2, row.folderID);
    sqlite3_bind_int64(stmt, base + 3, row.size);
    bindText(stmt, base + 4, row.text(PreparedFileRow::Name));
    if (row.hasDate)
        bindText(stmt, base + 5, row.text(PreparedFileRow::Date));
    else
        sqlite3_bind_null(stmt, base + 5);
    bindText(stmt, base + 6, row.text(PreparedFileRow::Description));
    bindText(stmt, base + 7, row.text(PreparedFileRow::FileType));
    bindText(stmt, base + 8, row.text(PreparedFileRow::FileInfo));
    bindText(stmt, base + 9, row.text(PreparedFileRow::ExtraInfo));
}

// A text of the row as a parameter: an empty one is stored as '', as a single save stores it.
QVariant textValue(const PreparedFileRow& row, PreparedFileRow::Text which)
{
    const QByteArrayView utf8 = row.text(which);
    return utf8.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(QString::fromUtf8(utf8));
}

// The row's values in the statement's order, its name's order key last.
void appendServerRow(SqlParams& params, const PreparedFileRow& row)
{
    using Text = PreparedFileRow::Text;
    const QVariant name = textValue(row, Text::Name);
    params << row.volumnID << row.folderID << row.size << name
           << (row.hasDate ? textValue(row, Text::Date) : QVariant())
           << textValue(row, Text::Description) << textValue(row, Text::FileType)
           << textValue(row, Text::FileInfo) << textValue(row, Text::ExtraInfo)
           << nameOrderKey(name.toString());
}

} // namespace

PreparedFileRow prepareFileRow(const TBaseFile& file)
{
    PreparedFileRow row;
    row.volumnID = file.VolumnID;
    row.folderID = file.FolderID;
    row.size = file.Size;
    row.hasDate = file.DateModified.isValid();
    row.digest = file.digest;
    const QString date = row.hasDate ? dbDateText(file.DateModified) : QString();
    const QStringView texts[PreparedFileRow::TextCount] = {
        file.Name, date, file.Description, file.FileType, file.FileInfo, file.ExtraInfo};
    // UTF-8 takes at most three bytes for each UTF-16 unit.
    qsizetype most = 0;
    for (const QStringView text : texts)
        most += 3 * text.size();
    row.texts.resize(most);
    // Stateless: a lone surrogate at the end of one text is not carried into the next.
    QStringEncoder utf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    char* out = row.texts.data();
    for (int i = 0; i < PreparedFileRow::TextCount; ++i) {
        char* end = utf8.appendToBuffer(out, texts[i]);
        if (utf8.hasError()) {
            // A lone surrogate: encoded as QString::toUtf8 does it, as a record's own save
            // stores it (one byte where the encoder writes three).
            const QByteArray same = texts[i].toUtf8();
            std::memcpy(out, same.constData(), size_t(same.size()));
            end = out + same.size();
            utf8.resetState();
        }
        out = end;
        row.ends[size_t(i)] = quint32(out - row.texts.constData());
    }
    row.texts.truncate(out - row.texts.constData());
    row.texts.squeeze();
    return row;
}

bool FileRowWriter::canBatch(const TBaseFile& file)
{
    // A record with a picture stores it under its key, which only a single insert learns.
    if (const TMediaFile* media = mediaRecord(file))
        return file.IsNew() && media->Thumbnail.isEmpty();
    return file.IsNew() && file.kind() != FileKind::Image;
}

size_t FileRowWriter::rowsPerStatement() const
{
    return m_connection.engine() == DBConnection::Engine::Sqlite ? kRowsPerStatement
                                                                 : kRowsPerServerStatement;
}

QString FileRowWriter::statementFor(int rows)
{
    auto it = m_statements.constFind(rows);
    if (it != m_statements.constEnd())
        return *it;
    const QString sql = insertFilesStatement(m_connection, rows);
    m_statements.insert(rows, sql);
    return sql;
}

void FileRowWriter::insert(std::vector<Row>& rows)
{
    if (rows.empty())
        return;
    for (Row& row : rows) {
        if (!row.file)
            continue;
        TBaseFile& file = *row.file;
        if (!file.infoRead())
            readWalkedFile(file);
        // Logged in scan order, whichever thread did the reading, as a single save does.
        for (const QString& message : file.readLog())
            WriteLog(message);
        if (!row.prepared) {
            row.prepared = prepareFileRow(file);
        } else {
            row.prepared->volumnID = file.VolumnID;
            row.prepared->folderID = file.FolderID;
            row.prepared->size = file.Size;
        }
    }
    std::vector<qint64> keys = m_connection.engine() == DBConnection::Engine::Sqlite
                                   ? insertRows(rows)
                                   : insertServerRows(rows);
    if (keys.size() != rows.size())
        throw SqlError(QStringLiteral("The insert returned %1 keys for %2 files.")
                           .arg(keys.size())
                           .arg(rows.size()),
                       statementFor(int(rows.size())));
    storeBesideRows(rows, keys);
}

std::vector<qint64> FileRowWriter::insertRows(const std::vector<Row>& rows)
{
    const QString sql = statementFor(int(rows.size()));
    bool owned = false;
    sqlite3_stmt* stmt = m_connection.prepare(sql, &owned);
    for (size_t i = 0; i < rows.size(); ++i)
        bindRow(stmt, int(i) * kColumns, *rows[i].prepared);
    std::vector<qint64> keys;
    keys.reserve(rows.size());
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        keys.push_back(sqlite3_column_int64(stmt, 0));
    const QString message =
        rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(m_connection.handle()));
    owned ? void(sqlite3_finalize(stmt))
          : (sqlite3_reset(stmt), void(sqlite3_clear_bindings(stmt)));
    if (rc != SQLITE_DONE)
        throw SqlError(message, sql);
    return keys;
}

std::vector<qint64> FileRowWriter::insertServerRows(const std::vector<Row>& rows)
{
    // One statement of many rows, as on the embedded engine: the server's driver would run a
    // batch as one round trip per row. The name's order key goes in with each row.
    SqlParams params;
    params.reserve(qsizetype(rows.size()) * (kColumns + 1));
    for (const Row& row : rows)
        appendServerRow(params, *row.prepared);
    std::vector<qint64> keys;
    keys.reserve(rows.size());
    SqlQuery inserted(m_connection, statementFor(int(rows.size())), params);
    while (inserted.next())
        keys.push_back(inserted.int64(0));
    return keys;
}

void FileRowWriter::storeBesideRows(std::vector<Row>& rows, std::vector<qint64>& keys)
{
    // Keys grow in the order of the rows within one statement, whatever order the engine
    // returns them in.
    std::sort(keys.begin(), keys.end());
    FactsStore facts(m_connection);
    std::vector<FileDigestRow> digests;
    digests.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const qint64 id = keys[i];
        if (rows[i].file) {
            rows[i].file->ID = id;
            facts.insert(id, rows[i].file->facts);
        }
        const ContentDigest& digest =
            rows[i].file ? rows[i].file->digest : rows[i].prepared->digest;
        if (digest.isEmpty())
            continue;
        if (m_heldDigests)
            m_heldDigests->add(id, rows[i].prepared->size, digest);
        else
            digests.push_back({id, rows[i].prepared->size, digest});
    }
    // Unless they are held, the digests of the rows go in with one statement too, in the
    // rows' transaction.
    DigestStore(m_connection).replaceMany(digests);
}
