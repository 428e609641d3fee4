#pragma once

#include "app/DataProvider.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The rows of Files that one call of the catalogue store selects (a folder's contents, a
// search, an export's pictures), read one by one as the engine finds them: nothing is
// loaded ahead. Each accessor reads its column of the current row; a column the call does
// not select reads as empty (0, "", a null array). The *Utf8 accessors give the text as the
// engine holds it, without a copy, valid until the next row.
//
// Threads: the rows belong to the thread of the connection they were read from, and must
// not outlive that connection.
class FileRows
{
public:
    FileRows(DBConnection& connection, const QString& sql, const SqlParams& params);
    FileRows(FileRows&&) noexcept;
    FileRows& operator=(FileRows&&) noexcept;
    ~FileRows();

    // Moves to the next row the test keeps (keepOnly); false after the last.
    bool next();
    // From now on the rows `test` returns false for are passed over: a test the engine cannot
    // make (a server runs none of the program's functions). It reads the row's columns.
    using RowTest = std::function<bool(const SqlQuery& row)>;
    void keepOnly(RowTest test) { m_test = std::move(test); }

    qint64 fileID() const;
    qint64 folderID() const;
    qint64 volumnID() const;
    qint64 size() const;
    QString name() const;
    QString type() const;
    QString info() const;
    QString description() const;
    // The stored modification date, "yyyy-mm-dd hh:mm:ss"; "" when none is stored.
    QString dateText() const;
    QDateTime dateModified() const;
    QByteArrayView nameUtf8() const;
    QByteArrayView typeUtf8() const;
    QByteArrayView infoUtf8() const;
    QByteArrayView descriptionUtf8() const;
    QByteArrayView dateUtf8() const;
    // An export's rows: the stored thumbnail (null when the file has none) and its info text
    // (none when none is stored).
    QByteArray thumbnail() const;
    std::optional<QString> exifInfo() const;

private:
    enum Column {
        FileID,
        FolderID,
        VolumnID,
        Size,
        Name,
        Type,
        Info,
        Description,
        Date,
        Thumbnail,
        ExifInfo,
        ColumnCount
    };
    qint64 int64At(Column column) const;
    QString textAt(Column column) const;
    QByteArrayView utf8At(Column column) const;

    std::unique_ptr<SqlQuery> m_query;
    int m_columns[ColumnCount];
    RowTest m_test;
};
