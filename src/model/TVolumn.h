#pragma once

#include "model/TFolder.h"

#include <QString>

#include <memory>
#include <vector>

class TVolumn;

using TVolumnList = std::vector<std::unique_ptr<TVolumn>>;

// One catalogued disk or folder: its top-level folders and the files in its root.
class TVolumn : public TBaseObject
{
public:
    explicit TVolumn(DBConnection& connection);
    ~TVolumn() override;

    // Sets the key and loads the volume's folders at every depth with their totals.
    void SetID(qint64 id);
    // Inserts the row when new (true and the key set on success; false and the key left 0
    // when the insert failed, which has been reported), otherwise updates name, description
    // and category. Path, type and serial number are never updated.
    bool Store(WriteErrors errors = WriteErrors::Report);
    // Store, its failure reported.
    void Save() override { Store(); }
    // Deletes the volume's row; the catalogue deletes its folders, files and thumbnails with it.
    // While another desktop works on the volume (VolumeMark) it is refused: throws
    // PixloreError saying so. False when the delete failed (reported).
    bool Delete();

    // All folders under the root; all files in the volume; their total size in bytes.
    int FolderCount() const;
    int FileCount() const;
    qint64 TotalSize() const;

    // The file records in the volume's root, read on first use (see TFolder::Files).
    TFileList& Files();
    bool filesLoaded() const { return m_files.isLoaded(); }
    void LoadFiles();
    TBaseFile& addFile(std::unique_ptr<TBaseFile> file);
    TFolder& addFolder(std::unique_ptr<TFolder> folder);

    void rebindConnection(DBConnection& connection) override;

    qint64 CategoryID = 0;
    QString SerialNumber;
    QString Path; // with its bytes (decodeFileName); stored as fileNameText writes it
    QString VolumnType;
    QString Description;
    TFolderList Folders;

    // The holder of the file records, for the loader.
    TOwnFiles& ownFiles() { return m_files; }

private:
    TOwnFiles m_files;
};

// Data-provider routines of the volume row. InsertVolumn returns the new key, or 0 when the
// insert failed (reported as `errors` says; with Throw the SqlError is thrown instead).
qint64 InsertVolumn(DBConnection& connection, qint64 categoryID, const QString& name,
                    const QString& type, const QString& serialNumber, const QString& path,
                    const QString& description, WriteErrors errors = WriteErrors::Report);
void UpdateVolumn(DBConnection& connection, qint64 volumnID, qint64 categoryID, const QString& name,
                  const QString& description);
// Deletes a volume's row, and with it its folders, files and thumbnails; false when that
// failed (reported as `errors` says; with Throw the SqlError is thrown instead).
bool deleteVolumn(DBConnection& connection, qint64 volumnID, WriteErrors errors);
