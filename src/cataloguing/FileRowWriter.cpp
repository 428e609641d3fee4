#include "cataloguing/FileRowWriter.h"

#include "app/DataProvider.h"
#include "app/Log.h"
#include "cataloguing/Manage_Files.h"

#include <sqlite3.h>

namespace {

constexpr int kColumns = 9;

// Binds a text from a buffer kept alive by the caller; a null text is stored as ''.
int bindText(sqlite3_stmt* stmt, int pos, const QString& text, std::vector<QByteArray>& keep)
{
    const QByteArray& utf8 = keep.emplace_back(text.toUtf8());
    return sqlite3_bind_text64(stmt, pos, utf8.constData(), sqlite3_uint64(utf8.size()),
                               SQLITE_STATIC, SQLITE_UTF8);
}

void bindRow(sqlite3_stmt* stmt, int base, const TBaseFile& file, std::vector<QByteArray>& keep)
{
    sqlite3_bind_int64(stmt, base + 1, file.VolumnID);
    sqlite3_bind_int64(stmt, base + 2, file.FolderID);
    sqlite3_bind_int64(stmt, base + 3, file.Size);
    bindText(stmt, base + 4, file.Name, keep);
    if (file.DateModified.isValid())
        bindText(stmt, base + 5, DbDateText(file.DateModified), keep);
    else
        sqlite3_bind_null(stmt, base + 5);
    bindText(stmt, base + 6, file.Description, keep);
    bindText(stmt, base + 7, file.FileType, keep);
    bindText(stmt, base + 8, file.FileInfo, keep);
    bindText(stmt, base + 9, file.ExtraInfo, keep);
}

} // namespace

bool FileRowWriter::canBatch(const TBaseFile& file)
{
    return file.IsNew() && !dynamic_cast<const TEXIFFile*>(&file);
}

QString FileRowWriter::statementFor(int rows)
{
    auto it = m_statements.constFind(rows);
    if (it != m_statements.constEnd())
        return *it;
    QString sql = QStringLiteral(
        "INSERT INTO Files(VolumnID,FolderID,[Size],FileName,DateModified,[Description],FileType,"
        "FileInfo,ExtraInfo) VALUES");
    for (int i = 0; i < rows; ++i)
        sql += (i ? QStringLiteral(",") : QString()) + QStringLiteral("(?,?,?,?,?,?,?,?,?)");
    m_statements.insert(rows, sql);
    return sql;
}

void FileRowWriter::insert(const std::vector<TBaseFile*>& files)
{
    if (files.empty())
        return;
    for (TBaseFile* file : files) {
        if (!file->infoRead())
            file->readInfoGuarded();
        // Logged in scan order, whichever thread did the reading, as a single save does.
        for (const QString& message : file->readLog())
            WriteLog(message);
    }
    const QString sql = statementFor(int(files.size()));
    bool owned = false;
    sqlite3_stmt* stmt = m_connection.prepare(sql, &owned);
    std::vector<QByteArray> keep;
    keep.reserve(files.size() * 6);
    for (size_t i = 0; i < files.size(); ++i)
        bindRow(stmt, int(i) * kColumns, *files[i], keep);
    const int rc = sqlite3_step(stmt);
    const QString message =
        rc == SQLITE_DONE ? QString() : QString::fromUtf8(sqlite3_errmsg(m_connection.handle()));
    owned ? void(sqlite3_finalize(stmt)) : (sqlite3_reset(stmt), void(sqlite3_clear_bindings(stmt)));
    if (rc != SQLITE_DONE)
        throw SqlError(message, sql);

    // One writer inside its own transaction: the rows took consecutive keys, the last one
    // being the connection's last insert.
    const qint64 last = m_connection.lastInsertId();
    const qint64 first = last - qint64(files.size()) + 1;
    for (size_t i = 0; i < files.size(); ++i)
        files[i]->ID = int(first + qint64(i));
}
