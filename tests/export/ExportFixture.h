/*
 * Gives the export tests a catalogue with SQL helpers for volumes, folders and files, and a way to
 * run THTMLExport on one volume with its opener and confirm hooks recorded. It also holds the HTML
 * pieces every exported page is built from. A test adds rows and calls exportVolume. It then
 * checks the files under outDir through out, page and filesBelow, and what was asked or opened
 * through questions and opened. The page helpers hold the fixed markup with CRLF line ends, so a
 * test can compose a whole expected page from them.
 */
#pragma once

#include "CatalogueFixture.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "cataloguing/JpegCodec.h"
#include "export/Manage_HTMLExport.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QStringList>

// A catalogue in a temporary home, volumes, folders and files added with SQL, and an
// export into <home>/out whose opener only records what it was given.
class ExportFixture : public testing_support::CatalogueFixture
{
protected:
    ExportFixture() : CatalogueFixture(QStringLiteral("Data/Data.mdb")) {}

    void SetUp() override
    {
        CatalogueFixture::SetUp();
        // Only the path is set here, below the temporary home.
        outDir = home.file("out");
    }

    void addVolume(qint64 id, const QString& name)
    {
        // CategoryID is fixed at 0 for every volume.
        db.exec("INSERT INTO Volumns (VolumnID, CategoryID, VolumnName) VALUES (?, 0, ?)",
                {id, name});
    }
    void addFolder(qint64 id, qint64 volume, qint64 parent, const QString& name)
    {
        // A parent of 0 puts the folder at the top of the volume.
        db.exec("INSERT INTO Folders (FolderID, VolumnID, ParentFolderID, FolderName) "
                "VALUES (?, ?, ?, ?)",
                {id, volume, parent, name});
    }
    // A file; with a thumbnail row when `thumbnail` is valid (a null byte array stores
    // NULL), with `exifInfo` in that row.
    qint64 addFile(qint64 volume, qint64 folder, const QString& name,
                   const QVariant& thumbnail = QVariant(), const QVariant& exifInfo = QVariant())
    {
        // Every file gets the same size, date and type 'JPEG image' whatever its name, and FileID
        // is left to the database and read back next.
        db.exec("INSERT INTO Files (VolumnID, FolderID, [Size], FileName, DateModified, "
                "FileType) VALUES (?, ?, 1000, ?, '2005-06-15 12:00:00', 'JPEG image')",
                {volume, folder, name});
        const qint64 id = db.lastInsertId();
        if (thumbnail.isValid()) {
            // A null QByteArray stores SQL NULL, giving a thumbnail row with no picture; an empty
            // but non-null array is not null and goes in as bytes.
            const bool null = thumbnail.toByteArray().isNull();
            db.exec("INSERT INTO Thumbnails (FileID, Thumbnail, ExifInfo) VALUES (?, ?, ?)",
                    {id, null ? QVariant() : thumbnail, exifInfo});
        }
        return id;
    }

    static QByteArray jpeg(QColor colour)
    {
        // An 8 by 6 picture of one colour at quality 80, and the tests compare written pictures
        // with exactly these bytes.
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(colour);
        return encodeJpeg(image, 80);
    }

    // Runs the export of the volume; the page file name is left at its default when empty.
    bool exportVolume(qint64 volume, const QString& pageFileName = QString())
    {
        // Any ExportError thrown by Execute passes straight to the test, leaving pages and
        // pictures as they were.
        THTMLExport exporter(db, outDir, volume);
        if (!pageFileName.isEmpty())
            exporter.setDefaultFileName(pageFileName);
        // Records each page handed over instead of opening it.
        exporter.setOpener([this](const QString& page) { opened << page; });
        // Every question is kept and given the same answer, which stays false unless a test sets
        // it.
        exporter.setConfirm([this](const JobQuestion& question) {
            questions << question;
            return answer;
        });
        const bool done = exporter.Execute();
        pages = exporter.pageCount();
        pictures = exporter.pictureCount();
        return done;
    }

    QString out(const QString& relative) const { return outDir + '/' + relative; }
    QString page(const QString& relative) const
    {
        // Read as Latin-1, which loses nothing because the exported pages are plain ASCII.
        return QString::fromLatin1(testing_support::readFile(out(relative)));
    }
    // Every file below `dir`, relative to it, sorted.
    static QStringList filesBelow(const QString& dir)
    {
        QStringList files;
        // Hidden files are included so the export's .pixlore-export file shows, and the paths come
        // out like Photos/2005/index.htm.
        QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(dir).relativeFilePath(it.next());
        files.sort();
        return files;
    }

    QString outDir;
    QStringList opened;
    QList<JobQuestion> questions; // what the export asked, answered with `answer`
    bool answer = false;
    int pages = 0;
    int pictures = 0;
};

// The fixed parts of every page.
inline QString pageHead(const QString& title, const QString& upLink = QString())
{
    // The title appears twice, in the title element and in the title paragraph, and in the
    // paragraph it is followed by the up link if one is given.
    return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
           "<html>\r\n"
           "<head><title>" +
           title +
           "</title></head>\r\n"
           "<style><!--\r\n"
           ".title{font-size: 24pt; color:maroon; font-weight:bold; font-family: "
           "arial,sans-serif}\r\n"
           "//-->\r\n"
           "</style>\r\n"
           "<body>\r\n"
           "<p class=\"title\">" +
           title + upLink + "</p>\r\n\r\n";
}
inline QString upLinkTo(const QString& page)
{
    // The link goes one directory up to the parent folder's page, so a page name of default.html
    // gives ../default.html.
    return "&nbsp;&nbsp;<a href=\"../" + page +
           "\"><img src=\"Up.jpg\" border=\"0\" align=\"absmiddle\" alt=\"Up\"></a>";
}
inline QString folderEntry(const QString& href, const QString& text)
{
    return "<img src=\"Folder.jpg\" border=\"0\" align=\"absmiddle\" alt=\"Click to open\">\r\n"
           "<a href=\"" +
           href + "\">" + text + "</a>&nbsp;\r\n";
}
inline QString picture(const QString& src, const QString& alt)
{
    // src is the link as it stands in the page and alt its text, and the entry ends with a
    // non-breaking space line.
    return "<img src=\"" + src + "\" border=\"0\" align=\"absmiddle\" alt=\"" + alt +
           "\"></td>\r\n&nbsp;\r\n";
}
inline const char* const kPageEnd = "</body>\r\n</html>\r\n";
