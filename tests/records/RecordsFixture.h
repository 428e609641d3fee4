#pragma once

#include "CatalogueFixture.h"
#include "MediaFixtures.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "cataloguing/AddVolume.h"
#include "cataloguing/Manage_Files.h"
#include "model/Manage_Objects.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

// A file's stored row and thumbnail, looked up by name.
struct StoredFile {
    qint64 id = 0;
    QString fileType;
    QString fileInfo;
    QString extraInfo;
    bool hasThumbnail = false;
    QByteArray thumbnail;
};

// A catalogue with one category, a folder to fill with files, and a scan of that folder
// as pixlore-cli add runs it.
class RecordsTest : public testing_support::CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        db.exec("INSERT INTO Categories (ParentCategoryID, [Name], ImageIndex) VALUES (0, 'C', 0)");
        root = tree.path() + "/vol";
        QDir().mkpath(root);
    }

    QString put(const QString& name, const QByteArray& bytes)
    {
        const QString path = root + "/" + name;
        QDir().mkpath(QFileInfo(path).path());
        testing_support::writeFile(path, bytes);
        return path;
    }

    QString copyTestdata(const QString& relative, const QString& as = QString())
    {
        const QString source = testing_support::testdataDir() + "/camera/" + relative;
        const QString target = root + "/" + (as.isEmpty() ? QFileInfo(source).fileName() : as);
        QFile::copy(source, target);
        return target;
    }

    AddVolumeResult scan(int thumbnailSize = 160, int compressionQuality = 70)
    {
        volumn = std::make_unique<TVolumn>(db);
        readVolumeMedium(*volumn, root);
        volumn->CategoryID = 1;
        ScanSettings settings;
        settings.thumbnailSize = thumbnailSize;
        settings.compressionQuality = compressionQuality;
        AddVolumeJob job(db, *volumn, settings);
        EXPECT_TRUE(job.start());
        return job.finish();
    }

    StoredFile stored(const QString& name)
    {
        StoredFile file;
        SqlQuery row(db,
                     "SELECT FileID, FileType, FileInfo, ExtraInfo FROM Files "
                     "WHERE FileName = ?",
                     {name});
        if (!row.next()) {
            ADD_FAILURE() << "no row for " << name.toStdString();
            return file;
        }
        file.id = row.int64(0);
        file.fileType = row.text(1);
        file.fileInfo = row.text(2);
        file.extraInfo = row.text(3);
        SqlQuery thumb(db, "SELECT Thumbnail FROM Thumbnails WHERE FileID = ?", {file.id});
        if (thumb.next()) {
            file.hasThumbnail = true;
            file.thumbnail = thumb.value(0).toByteArray();
        }
        return file;
    }

    // The file `name` of the scanned folder was kept as a plain file: a type text and the
    // plain FileInfo, no ExtraInfo, thumbnail or facts, and its name in the log `log`; read
    // again, its record reports the failure.
    void expectReadAsPlainFile(const QString& name, const QString& log)
    {
        SCOPED_TRACE(name.toStdString());
        const StoredFile f = stored(name);
        EXPECT_TRUE(f.fileInfo.startsWith("Type: ")) << f.fileInfo.toStdString();
        EXPECT_TRUE(f.extraInfo.isEmpty()) << f.extraInfo.toStdString();
        EXPECT_FALSE(f.hasThumbnail);
        EXPECT_TRUE(log.contains(name));
        auto record = createFileRecordFor(root + "/" + name, db, 160, 70);
        EXPECT_FALSE(record->readInfoGuarded());
        EXPECT_TRUE(record->facts.isEmpty());
    }

    QTemporaryDir tree;
    QString root;
    std::unique_ptr<TVolumn> volumn;
};
