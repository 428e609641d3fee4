/*
 * Loads, stores and deletes one volume row and gives totals over its folders and root files. The
 * free functions InsertVolumn, UpdateVolumn and deleteVolumn run the row's SQL on any connection;
 * TVolumn's Store and Delete reuse them or the same statements on its own connection. Delete first
 * takes a VolumeMark and refuses while it is not held. Root files live in a TOwnFiles holder, read
 * lazily as in TFolder.
 */
#include "model/TVolumn.h"

#include "app/DataProvider.h"
#include "app/Log.h"
#include "app/VolumeMark.h"
#include "metadata/SourceFile.h"
#include "model/CatalogueLoader.h"
#include "model/ModelSql.h"

namespace
{

const char* const kInsertVolumn =
    "INSERT INTO Volumns(CategoryID,VolumnName,\"Type\",SerialNumber,Path,Description%1) "
    "VALUES(?,?,?,?,?,?%2) RETURNING VolumnID";
// Path, type and serial number are left out, so an update can never change them.
const char* const kUpdateVolumn =
    "UPDATE Volumns SET (VolumnName,Description,CategoryID%1)=(?,?,?%2) WHERE VolumnID=?";
const char* const kDeleteVolumn = "DELETE FROM Volumns WHERE VolumnID = ?";

} // namespace

// With Throw the key comes from insertReturningKey; otherwise an empty result from ExecuteInsert
// becomes 0, the key a new object has.
qint64 InsertVolumn(DBConnection& connection, qint64 categoryID, const QString& name,
                    const QString& type, const QString& serialNumber, const QString& path,
                    const QString& description, WriteErrors errors)
{
    SqlParams params{categoryID,      textParam(name),
                     textParam(type), textParam(serialNumber),
                     textParam(path), textParam(description)};
    const QString sql = withNameKey(connection, QLatin1String(kInsertVolumn), name, params);
    return errors == WriteErrors::Throw ? connection.insertReturningKey(sql, params)
                                        : ExecuteInsert(connection, sql, params).value_or(0);
}

// The outcome of ExecuteSQL is not returned to the caller.
void UpdateVolumn(DBConnection& connection, qint64 volumnID, qint64 categoryID, const QString& name,
                  const QString& description)
{
    SqlParams params{textParam(name), textParam(description), categoryID, volumnID};
    ExecuteSQL(connection, withNameKey(connection, QLatin1String(kUpdateVolumn), name, params),
               params);
}

TVolumn::TVolumn(DBConnection& connection) : TBaseObject(connection) {}

TVolumn::~TVolumn() = default;

void TVolumn::SetID(qint64 id)
{
    ID = id;
    if (id > 0)
        CatalogueLoader(connection()).loadVolumeSubtree(*this);
}

bool TVolumn::Store(WriteErrors errors)
{
    if (IsNew()) {
        // A path that is not UTF-8 is stored as names are ("caf\xE9").
        ID = InsertVolumn(connection(), CategoryID, Name, VolumnType, SerialNumber,
                          fileNameText(Path), Description, errors);
        // A failed insert leaves the key at 0, so IsNew is still true and the result is false.
        return !IsNew();
    }
    SqlParams params{textParam(Name), textParam(Description), CategoryID, ID};
    const QString sql = withNameKey(connection(), QLatin1String(kUpdateVolumn), Name, params);
    return writeRecordRow(connection(), sql, params, errors);
}

// The mark lives until the try block ends, so it is held for the whole delete. A PixloreError from
// the refusal is not caught here and reaches the caller.
bool TVolumn::Delete()
{
    try {
        const VolumeMark mark(connection(), ID);
        if (!mark.held()) {
            const QString refusal = volumeBusyText(Name);
            WriteLog(refusal);
            throw PixloreError(ErrorKind::Catalogue, refusal);
        }
        // The refusal message is logged before it is thrown.
        return deleteVolumn(connection(), ID, WriteErrors::Report);
    } catch (const SqlError& e) {
        // The mark could not be asked for: reported as a failed delete would be.
        const QString message = catalogueErrorText(e);
        WriteLog(message);
        connection().reportCommandError(message, e.sql());
        return false;
    }
}

// Top-level folders plus everything under each: 2 top-level folders, one holding 3 below, give 2 +
// 3 = 5.
int TVolumn::FolderCount() const
{
    int count = int(Folders.size());
    for (const auto& folder : Folders)
        count += folder->SubFolderCount();
    return count;
}

// Root files plus the files in every folder at every depth.
int TVolumn::FileCount() const
{
    int count = m_files.count();
    for (const auto& folder : Folders)
        count += folder->FileCount();
    return count;
}

qint64 TVolumn::TotalSize() const
{
    qint64 total = m_files.totalSize();
    for (const auto& folder : Folders)
        total += folder->TotalSize();
    return total;
}

void TVolumn::LoadFiles()
{
    m_files.setLoaded(CatalogueLoader(connection()).loadRootFiles(*this));
}

// Reads the root records on the volume's own connection the first time they are asked for.
TFileList& TVolumn::Files()
{
    if (!m_files.isLoaded())
        LoadFiles();
    return m_files.items();
}

TBaseFile& TVolumn::addFile(std::unique_ptr<TBaseFile> file)
{
    TFileList& files = Files();
    files.push_back(std::move(file));
    return *files.back();
}

TFolder& TVolumn::addFolder(std::unique_ptr<TFolder> folder)
{
    Folders.push_back(std::move(folder));
    return *Folders.back();
}

void TVolumn::rebindConnection(DBConnection& connection)
{
    TBaseObject::rebindConnection(connection);
    m_files.rebindConnection(connection);
    for (auto& folder : Folders)
        folder->rebindConnection(connection);
}

// Uses the same statement as TVolumn::Delete, but without asking for a VolumeMark.
bool deleteVolumn(DBConnection& connection, qint64 volumnID, WriteErrors errors)
{
    return writeRecordRow(connection, QLatin1String(kDeleteVolumn), {volumnID}, errors);
}
