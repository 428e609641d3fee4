#include "app/DataProvider.h"
#include "app/Log.h"
#include "cataloguing/Manage_Files.h"

void TEXIFFile::ReadInfo()
{
    // The image metadata reader and the thumbnail maker plug in here; until then an image
    // carries the basic texts of every file and no thumbnail.
    TBaseFile::ReadInfo();
}

void TEXIFFile::releaseReaderData()
{
    TBaseFile::releaseReaderData();
    Thumbnail = QByteArray();
}

void TEXIFFile::SaveThumbnail()
{
    if (Thumbnail.isEmpty())
        return;
    connection().exec(QStringLiteral("INSERT INTO Thumbnails (FileID, Thumbnail) VALUES (?, ?)"),
                      {ID, Thumbnail});
}

void TEXIFFile::afterInsert()
{
    // A thumbnail that cannot be stored costs the picture, not the file's row.
    try {
        SaveThumbnail();
    } catch (const std::exception& e) {
        WriteLog(QString::fromUtf8(e.what()));
    }
}
