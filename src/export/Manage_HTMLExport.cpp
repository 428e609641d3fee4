#include "export/Manage_HTMLExport.h"

#include "app/Log.h"
#include "app/Manage_Utilities.h"
#include "app/Preferences.h"
#include "cataloguing/MediaError.h"
#include "cataloguing/Thumbnail.h"
#include "export/ExportNames.h"
#include "export/HtmlPage.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace
{

const char* const kImagesDir = "images";
const char* const kFolderPicture = "Folder.jpg";
const char* const kUpPicture = "Up.jpg";
const char* const kExistsQuestion =
    "Folder '%1' holds an earlier export. Move it to the trash and export again?";
const char* const kNotAnExport =
    "The folder %1 already exists and is not an export made by Pixlore, so it is left as it "
    "is. Choose another folder, or move that one away first.";
// Written into every export's folder: only a folder that carries it is ever replaced.
const char* const kExportMarker = ".pixlore-export";
const char* const kMarkerText = "This folder was written by Pixlore's HTML export.\n";
const char* const kConfirmCaption = "Confirm";

QString joinPath(const QString& directory, const QString& name)
{
    return directory + QLatin1Char('/') + name;
}

bool entryExists(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A real folder (not a link to one) with the export's marker file in it.
bool isEarlierExport(const QString& directory)
{
    const QFileInfo folder(directory);
    const QFileInfo marker(joinPath(directory, QLatin1String(kExportMarker)));
    return folder.isDir() && !folder.isSymLink() && marker.isFile() && !marker.isSymLink();
}

void writeMarker(const QString& directory)
{
    QFile marker(joinPath(directory, QLatin1String(kExportMarker)));
    if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        marker.write(kMarkerText) != qint64(qstrlen(kMarkerText)) || !marker.flush())
        throw ExportError(QStringLiteral("Cannot write the file %1.").arg(marker.fileName()));
}

// Everything below the volume's directory is made by the export itself, so a directory that
// is there already is one of ours.
void makeDirectory(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return;
    if (!QDir().mkdir(path))
        throw ExportError(QStringLiteral("Cannot create the folder %1.").arg(path));
}

// The folder and up pictures, from the program's resources. A picture that cannot be
// written leaves a broken image in the page, nothing worse, so failures are ignored.
QByteArray resourceBytes(const char* name)
{
    QFile resource(QStringLiteral(":/") + QLatin1String(name));
    return resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
}

void copyPicture(const char* name, const QString& directory)
{
    static const QByteArray folderPicture = resourceBytes(kFolderPicture);
    static const QByteArray upPicture = resourceBytes(kUpPicture);
    const QByteArray& bytes = qstrcmp(name, kFolderPicture) == 0 ? folderPicture : upPicture;
    if (bytes.isEmpty())
        return;
    QFile file(joinPath(directory, QLatin1String(name)));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace

void openPageInBrowser(const QString& pagePath)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(pagePath));
}

THTMLExport::THTMLExport(DBConnection& connection, const QString& outputDir, qint64 volumnId)
    : m_connection(connection), m_outputDir(outputDir), m_volumnId(volumnId),
      m_pageFileName(QLatin1String(PrefKeys::kDefaultHtmlFileName))
{
}

void THTMLExport::setDefaultFileName(const QString& fileName)
{
    // The setting names a file beside each page; it never leads anywhere else.
    m_pageFileName = fileName.isEmpty() ? QLatin1String(PrefKeys::kDefaultHtmlFileName)
                                        : safeEntryName(fileName);
}

QString THTMLExport::volumeName() const
{
    std::optional<QString> name = CatalogueStore(m_connection).volumeName(m_volumnId);
    if (!name)
        throw ExportError(QStringLiteral("There is no volume with the key %1.").arg(m_volumnId),
                          ErrorKind::Usage);
    return *name;
}

std::vector<THTMLExport::FolderRow> THTMLExport::childFolders(qint64 parentFolderId) const
{
    // Read in full before any subfolder is exported, so a deep tree holds no open
    // statement per level.
    return CatalogueStore(m_connection).subfoldersByName(m_volumnId, parentFolderId);
}

void THTMLExport::prepareVolumeDirectory(const QString& directory)
{
    if (!QDir().mkpath(m_outputDir))
        throw ExportError(QStringLiteral("Cannot create the folder %1.").arg(m_outputDir));
    if (entryExists(directory)) {
        // Qt 6.4 cannot set up the trash when the user's data folder does not exist yet and
        // then moves the item into the process's working directory instead; make sure the
        // folder is there first.
        QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    }
    if (entryExists(directory) && !DeleteToRecycleBin(directory))
        throw ExportError(
            QStringLiteral("The folder %1 could not be moved to the trash.").arg(directory));
    if (!QDir().mkdir(directory))
        throw ExportError(QStringLiteral("Cannot create the folder %1.").arg(directory));
    writeMarker(directory);
}

void THTMLExport::pageWritten()
{
    ++m_pages;
    if (m_progress && !m_progress(m_pages))
        throw CancelledError(); // unwinds the export to Execute
}

bool THTMLExport::Execute()
{
    m_cancelled = false;
    m_pages = 0;
    m_pictures = 0;
    m_skipped = 0;
    m_topPage.clear();
    const QString name = volumeName();
    const QString directoryName = safeEntryName(name);
    const QString directory = joinPath(QDir(m_outputDir).absolutePath(), directoryName);
    if (entryExists(directory)) {
        if (!isEarlierExport(directory))
            throw ExportError(QLatin1String(kNotAnExport).arg(directory), ErrorKind::Usage);
        if (!(m_confirm && m_confirm(JobQuestion{QLatin1String(kExistsQuestion).arg(directoryName),
                                                 QLatin1String(kConfirmCaption)})))
            return false;
    }
    prepareVolumeDirectory(directory);
    try {
        writeVolume(name, directory);
    } catch (const CancelledError&) {
        m_cancelled = true;
        return false;
    }
    m_topPage = joinPath(directory, m_pageFileName);
    if (m_opener)
        m_opener(m_topPage);
    return true;
}

void THTMLExport::writeVolume(const QString& name, const QString& directory)
{
    copyPicture(kFolderPicture, directory);
    makeDirectory(joinPath(directory, QLatin1String(kImagesDir)));
    const QString pagePath = joinPath(directory, m_pageFileName);
    PageWriter page(pagePath);
    page.write(HtmlPage::head(name, QString()));
    exportSubfolders(0, directory, name, page);
    WriteFileBlock(CatalogueStore(m_connection).folderPictures(m_volumnId, 0), directory, name,
                   page);
    page.write(HtmlPage::end());
    page.finish();
    pageWritten();
}

void THTMLExport::exportSubfolders(qint64 parentFolderId, const QString& directory,
                                   const QString& cataloguePath, PageWriter& page)
{
    // A folder named "images" gets a directory of its own: the thumbnails' directory holds
    // pictures only, so a picture never meets a folder of the same name there.
    EntryNames names{m_pageFileName, QLatin1String(kFolderPicture), QLatin1String(kUpPicture),
                     QLatin1String(kImagesDir)};
    for (const FolderRow& folder : childFolders(parentFolderId)) {
        const QString subdirectory = names.claim(safeEntryName(folder.name));
        page.write(HtmlPage::subfolderLines(folder.name, subdirectory, m_pageFileName));
        ExportFolder(folder, joinPath(directory, subdirectory),
                     joinPath(cataloguePath, folder.name));
    }
}

void THTMLExport::ExportFolder(const FolderRow& folder, const QString& directory,
                               const QString& cataloguePath)
{
    makeDirectory(directory);
    copyPicture(kFolderPicture, directory);
    copyPicture(kUpPicture, directory);
    makeDirectory(joinPath(directory, QLatin1String(kImagesDir)));
    PageWriter page(joinPath(directory, m_pageFileName));
    page.write(HtmlPage::head(folder.name, HtmlPage::upLink(m_pageFileName)));
    exportSubfolders(folder.id, directory, cataloguePath, page);
    WriteFileBlock(CatalogueStore(m_connection).folderPictures(m_volumnId, folder.id), directory,
                   cataloguePath, page);
    page.write(HtmlPage::end());
    page.finish();
    pageWritten();
}

void THTMLExport::WriteFileBlock(FileRows rows, const QString& directory,
                                 const QString& cataloguePath, PageWriter& page)
{
    const QString imagesDirectory = joinPath(directory, QLatin1String(kImagesDir));
    const QString imagesPrefix = QLatin1String(kImagesDir) + QLatin1Char('/');
    EntryNames names;
    bool any = false;
    while (rows.next()) {
        const QString fileName = rows.name();
        const QByteArray stored = rows.thumbnail();
        // One damaged thumbnail costs its picture, not the export.
        if (!stored.isNull() && !decodes(stored, joinPath(cataloguePath, fileName)))
            continue;
        if (!any)
            page.write(HtmlPage::fileBlockStart());
        any = true;
        const QString imageFile = names.claim(safeEntryName(fileName));
        const QString altText = rows.exifInfo().value_or(imagesPrefix + fileName);
        page.write(HtmlPage::pictureLine(imageFile, altText));
        if (!stored.isNull())
            writeThumbnail(stored, joinPath(imagesDirectory, imageFile));
        page.write(HtmlPage::pictureSpacer());
    }
    if (any)
        page.write(HtmlPage::fileBlockEnd());
}

bool THTMLExport::decodes(const QByteArray& stored, const QString& file)
{
    try {
        ReadThumbnailBlob(stored);
        return true;
    } catch (const MediaError& e) {
        WriteLog(QStringLiteral("The thumbnail of %1 cannot be decoded and was left out: %2")
                     .arg(file, e.message()));
        ++m_skipped;
        return false;
    }
}

void THTMLExport::writeThumbnail(const QByteArray& stored, const QString& path)
{
    // The file holds the stored JPEG stream itself (it decodes), from its start marker on,
    // so nothing is lost to a second encoding.
    const int start = FindJpegStart(stored);
    QFile out(path);
    const qint64 size = stored.size() - start;
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(stored.constData() + start, size) != size || !out.flush())
        throw ExportError(QStringLiteral("Cannot write the picture %1.").arg(path));
    ++m_pictures;
}
