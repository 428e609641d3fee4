/*
 * Wraps one SqlQuery over rows of Files. The constructor looks up each column's index in the
 * result by name, once. The accessors read the current row through those indexes and give 0, an
 * empty text or view, a null array or none for a column the statement does not select. next
 * advances the query and, when keepOnly has set a test, passes over the rows the test rejects.
 */
#include "model/FileRows.h"

namespace
{

// The engine's name of each column FileRows reads, in the order of its Column enum.
const char* const kColumnNames[] = {"FileID",       "FolderID",  "VolumnID", "Size",
                                    "FileName",     "FileType",  "FileInfo", "Description",
                                    "DateModified", "Thumbnail", "ExifInfo"};

} // namespace

FileRows::FileRows(DBConnection& connection, const QString& sql, const SqlParams& params)
    : m_query(std::make_unique<SqlQuery>(connection, sql, params))
{
    // Ties the name table to the Column enum: a column added to one and not the other stops the
    // build.
    static_assert(std::size(kColumnNames) == ColumnCount);
    for (int column = 0; column < ColumnCount; ++column)
        m_columns[column] = m_query->columnIndex(kColumnNames[column]);
}

FileRows::FileRows(FileRows&&) noexcept = default;
FileRows& FileRows::operator=(FileRows&&) noexcept = default;
FileRows::~FileRows() = default;

bool FileRows::next()
{
    while (m_query->next()) {
        // With no test every row is kept. A rejected row is used up, so a later next never comes
        // back to it.
        if (!m_test || m_test(*m_query))
            return true;
    }
    return false;
}

qint64 FileRows::int64At(Column column) const
{
    const int index = m_columns[column];
    return index < 0 ? 0 : m_query->int64(index);
}

QString FileRows::textAt(Column column) const
{
    const int index = m_columns[column];
    return index < 0 ? QString() : m_query->text(index);
}

QByteArrayView FileRows::utf8At(Column column) const
{
    const int index = m_columns[column];
    return index < 0 ? QByteArrayView() : m_query->utf8(index);
}

qint64 FileRows::fileID() const
{
    return int64At(FileID);
}

qint64 FileRows::folderID() const
{
    return int64At(FolderID);
}

qint64 FileRows::volumnID() const
{
    return int64At(VolumnID);
}

qint64 FileRows::size() const
{
    return int64At(Size);
}

QString FileRows::name() const
{
    return textAt(Name);
}

QString FileRows::type() const
{
    return textAt(Type);
}

QString FileRows::info() const
{
    return textAt(Info);
}

QString FileRows::description() const
{
    return textAt(Description);
}

QString FileRows::dateText() const
{
    return textAt(Date);
}

QDateTime FileRows::dateModified() const
{
    const int index = m_columns[Date];
    return index < 0 ? QDateTime() : m_query->dateTime(index);
}

QByteArrayView FileRows::nameUtf8() const
{
    return utf8At(Name);
}

QByteArrayView FileRows::typeUtf8() const
{
    return utf8At(Type);
}

QByteArrayView FileRows::infoUtf8() const
{
    return utf8At(Info);
}

QByteArrayView FileRows::descriptionUtf8() const
{
    return utf8At(Description);
}

QByteArrayView FileRows::dateUtf8() const
{
    return utf8At(Date);
}

QByteArray FileRows::thumbnail() const
{
    const int index = m_columns[Thumbnail];
    // Null is checked before reading, so a file without a thumbnail gives a null array rather than
    // whatever bytes() gives for a Null column.
    return index < 0 || m_query->isNull(index) ? QByteArray() : m_query->bytes(index);
}

std::optional<QString> FileRows::exifInfo() const
{
    const int index = m_columns[ExifInfo];
    // Unlike the text accessors, a Null or unselected column gives none, so an empty stored text
    // and a missing one stay distinct.
    if (index < 0 || m_query->isNull(index))
        return std::nullopt;
    return m_query->text(index);
}
