#pragma once

#include "ScanFixture.h"

#include "cataloguing/UpdateVolume.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>

// The scan's catalogue and tree, to catalogue, change and update. Every file written here
// gets the same old modification time, so that only what a test changes on purpose looks
// changed.
class UpdateTest : public ScanTest
{
protected:
    static QDateTime oldTime() { return QDateTime(QDate(2020, 6, 1), QTime(12, 0, 0)); }

    void file(const QString& relative, const QByteArray& content = "x",
              const QDateTime& when = oldTime())
    {
        testing_support::writeFile(root + "/" + relative, content);
        setTime(relative, when);
    }
    void setTime(const QString& relative, const QDateTime& when)
    {
        QFile f(root + "/" + relative);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    void remove(const QString& relative)
    {
        const QString path = root + "/" + relative;
        if (QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }

    static QByteArray jpeg(QColor colour, int width = 64, int height = 48)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG", 90);
        return bytes;
    }

    // Adds the tree as a volume, as the command line and the window do; returns its key.
    int addVolume()
    {
        TVolumn v(db);
        readVolumeMedium(v, root);
        v.CategoryID = 1;
        AddVolumeJob job(db, v);
        EXPECT_TRUE(job.start());
        const AddVolumeResult r = job.finish();
        EXPECT_FALSE(r.cancelled);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        return v.ID;
    }

    UpdateVolumeResult update(int volumnID, const QString& path = QString(), int readers = 2)
    {
        ScanSettings settings;
        settings.readerThreads = readers;
        UpdateVolumeJob job(db, volumnID, path, settings);
        EXPECT_TRUE(job.start());
        return job.finish();
    }

    QVariant value(const QString& sql, const SqlParams& params = {})
    {
        return QueryValue(db, sql, params);
    }

    // The key of the stored file or folder at a path below the root ("a/b/c.txt"); 0 if none.
    qint64 keyOf(int volumnID, const QString& relative, bool isFolder = false)
    {
        qint64 parent = 0;
        const QStringList parts = relative.split('/');
        for (int i = 0; i < parts.size(); ++i) {
            const bool last = i == parts.size() - 1;
            const QString sql =
                last && !isFolder
                    ? "SELECT FileID FROM Files WHERE VolumnID = ? AND FolderID = ? AND FileName = "
                      "?"
                    : "SELECT FolderID FROM Folders WHERE VolumnID = ? AND ParentFolderID = ? AND "
                      "FolderName = ?";
            parent = value(sql, {volumnID, parent, parts[i]}).toLongLong();
            if (parent == 0)
                return 0;
        }
        return parent;
    }

    // Every row of the volume's folders, files and thumbnails, for before-and-after checks.
    QStringList volumnRows(int volumnID)
    {
        QStringList rows;
        auto append = [&](const QString& sql) {
            SqlQuery q(db, sql, {volumnID});
            while (q.next()) {
                QStringList columns;
                for (int i = 0; i < q.columnCount(); ++i)
                    columns << (q.value(i).typeId() == QMetaType::QByteArray
                                    ? QString("bytes:%1").arg(qHash(q.bytes(i)))
                                    : q.value(i).toString());
                rows << columns.join('|');
            }
        };
        append("SELECT * FROM Folders WHERE VolumnID = ? ORDER BY FolderID");
        append("SELECT * FROM Files WHERE VolumnID = ? ORDER BY FileID");
        append("SELECT t.* FROM Thumbnails t JOIN Files f ON f.FileID = t.FileID WHERE "
               "f.VolumnID = ? ORDER BY t.FileID");
        return rows;
    }
};
