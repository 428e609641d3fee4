#pragma once

#include "app/DataProvider.h"
#include "app/Job.h"
#include "app/PixloreError.h"
#include "model/CatalogueStore.h"

#include <QString>

#include <functional>
#include <vector>

class PageWriter;

// An export that could not go on: a directory or file that could not be made or written, a
// volume that does not exist. The message names
// the path or the catalogued file.
class ExportError : public PixloreError
{
public:
    explicit ExportError(const QString& message, ErrorKind kind = ErrorKind::Io)
        : PixloreError(kind, message)
    {
    }
};

// Opens the finished export's top page. The desktop shows it in the default browser; the
// command line and the tests put in one that does nothing.
using PageOpener = std::function<void(const QString& pagePath)>;
void openPageInBrowser(const QString& pagePath);

// Writes one catalogued volume as linked HTML pages: under the chosen folder a directory
// named after the volume with its page, and one directory and page per folder, nested as
// the folders are; each page links to its subfolders' pages and shows the thumbnails of the
// folder's files, written beside it into "images". It reads the catalogue directly and
// writes only inside the chosen folder: catalogue names become safe directory and file
// names, links are percent-encoded and texts escaped.
//
// Threads: the export belongs to the thread that owns its connection, which runs Execute
// (the window's export runs it as an ExportJob with a connection of its own). The progress
// and confirm callbacks are called on that thread. What crosses back is the counts and the
// top page's path, read after Execute has returned.
class THTMLExport
{
public:
    THTMLExport(DBConnection& connection, const QString& outputDir, qint64 volumnId);

    // The name of every page file ("index.htm" unless the settings say otherwise).
    void setDefaultFileName(const QString& fileName);
    void setOpener(PageOpener opener) { m_opener = std::move(opener); }
    // Called after each page is written, with the number written so far; returning false
    // stops the export there: the pages written stay, the top page is not opened and
    // Execute returns false with cancelled() true. Called on the thread running Execute.
    using Progress = std::function<bool(int pagesWritten)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    bool cancelled() const { return m_cancelled; }
    // Asks the user whether to replace the volume's directory when it exists already; true
    // for Yes. Called on the thread running Execute. Without one the directory is kept.
    using Confirm = std::function<bool(const JobQuestion& question)>;
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

    // Writes the export and opens its top page. Each export's directory carries a marker
    // file. When the volume's directory exists already and carries it, the user is asked
    // whether to move it to the trash (see setConfirm); returns false when the user keeps it
    // (nothing is written). A directory without the marker is never replaced: ExportError (Usage)
    // names it. Throws ExportError or SqlError; whatever was written before the error stays.
    bool Execute();

    QString topPagePath() const { return m_topPage; }
    int pageCount() const { return m_pages; }
    int pictureCount() const { return m_pictures; }
    // Thumbnails left out because they did not decode (each one is logged).
    int skippedCount() const { return m_skipped; }

private:
    using FolderRow = FolderEntry;
    QString volumeName() const;
    std::vector<FolderRow> childFolders(qint64 parentFolderId) const;
    // Makes the volume's directory afresh, moving one that is there to the trash.
    void prepareVolumeDirectory(const QString& directory);
    // Writes the subfolder entries of a page and exports each subfolder.
    void exportSubfolders(qint64 parentFolderId, const QString& directory,
                          const QString& cataloguePath, PageWriter& page);
    void ExportFolder(const FolderRow& folder, const QString& directory,
                      const QString& cataloguePath);
    void WriteFileBlock(FileRows rows, const QString& directory, const QString& cataloguePath,
                        PageWriter& page);
    // Whether stored thumbnail bytes decode; logs the catalogued `file` when they do not.
    bool decodes(const QByteArray& stored, const QString& file);
    void writeThumbnail(const QByteArray& stored, const QString& path);
    // Writes the volume's pages below its directory.
    void writeVolume(const QString& name, const QString& directory);
    // Counts a finished page and asks the progress callback whether to go on.
    void pageWritten();

    DBConnection& m_connection;
    QString m_outputDir;
    qint64 m_volumnId;
    QString m_pageFileName;
    PageOpener m_opener = openPageInBrowser;
    Progress m_progress;
    Confirm m_confirm;
    bool m_cancelled = false;
    QString m_topPage;
    int m_pages = 0;
    int m_pictures = 0;
    int m_skipped = 0;
};
