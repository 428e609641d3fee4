#pragma once

#include "model/TBaseFile.h"
#include "model/TBaseObject.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

class TFolder;

using TFileList = std::vector<std::unique_ptr<TBaseFile>>;
using TFolderList = std::vector<std::unique_ptr<TFolder>>;

// The files lying directly in a folder or in a volume's root. A holder loaded from the
// catalogue knows their number and total size from the start but reads the records on first
// use; a holder filled by a scan has them all from the start.
class TOwnFiles
{
public:
    bool isLoaded() const { return m_loaded; }
    // The saved records (key not 0): the list's when it is loaded, else the stored totals.
    int count() const;
    qint64 totalSize() const;

    TFileList& items() { return m_items; }
    const TFileList& items() const { return m_items; }
    // The list as read from the catalogue; replaces whatever was held.
    void setLoaded(TFileList items);
    // Adds to the totals of records not read yet; drops the list.
    void addStored(int count, qint64 totalSize);
    void rebindConnection(DBConnection& connection);

private:
    TFileList m_items;
    bool m_loaded = true;
    int m_storedCount = 0;
    qint64 m_storedSize = 0;
};

// One catalogued directory: its subfolders and files, and totals over its whole subtree.
class TFolder : public TBaseObject
{
public:
    explicit TFolder(DBConnection& connection);
    ~TFolder() override;

    // Sets the key and loads the folder's subtree: subfolders at every depth and their totals.
    void SetID(qint64 id);
    // Rereads the totals of the folder's own files and the file records (replacing them).
    void Load() override;
    // Inserts the row when new (the key is read back), otherwise updates it. A failed insert
    // is reported as `errors` says and thrown; a failed update is reported only.
    void Store(WriteErrors errors = WriteErrors::Report);
    // Store, its failure reported.
    void Save() override { Store(); }

    // Folders below this one at every depth.
    int SubFolderCount() const;
    // Files in this folder and every folder below it, and their total size in bytes.
    int FileCount() const;
    qint64 TotalSize() const;

    // The file records directly in the folder; a folder loaded from the catalogue reads them
    // here on first use, on its own connection (so the first call belongs on that connection's
    // thread). The counts above never need them.
    TFileList& Files();
    bool filesLoaded() const { return m_files.isLoaded(); }
    void LoadFiles();
    // Appends a record (the scan's way); returns it.
    TBaseFile& addFile(std::unique_ptr<TBaseFile> file);
    // Appends a subfolder; returns it.
    TFolder& addSubFolder(std::unique_ptr<TFolder> folder);

    void rebindConnection(DBConnection& connection) override;

    qint64 VolumnID = 0;
    QString Path; // with its bytes (decodeFileName); stored as fileNameText writes it
    QString Description;
    QDateTime DateModified;
    TFolderList SubFolders;
    qint64 ParentFolderID = 0; // 0 for a folder directly in the volume's root

    // The holder of the file records, for the loader.
    TOwnFiles& ownFiles() { return m_files; }

private:
    TOwnFiles m_files;
};
