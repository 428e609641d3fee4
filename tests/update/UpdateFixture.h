/*
 * Builds a fresh catalogue database with one category and an empty folder tree in temporary
 * places. Tests then shape the tree with the file helpers, catalogue it with add(), change it, and
 * run update() with the key add() returned. The query helpers turn the stored rows into sorted
 * path lists, or raw row snapshots, to compare with the tree as find sees it. SetUp must run
 * first, since every helper uses the open database and the root folder.
 */
#pragma once

#include "TestSupport.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "cataloguing/AddVolumn.h"
#include "cataloguing/UpdateVolumn.h"
#include "model/Manage_Objects.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

// Failure messages show texts as texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// A catalogue with one category and a tree to catalogue, change and update. Every file
// written here gets the same old modification time, so that only what a test changes on
// purpose looks changed.
class UpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The catalogue tables have to exist before the category insert below and before any job
        // runs.
        db.open(home.file("Data.mdb"), DBConnection::OpenMode::CreateIfMissing);
        CreateCatalogue(db);
        // add() sets CategoryID to 1, the key this first row is expected to get in a fresh table.
        db.exec("INSERT INTO Categories (ParentCategoryID, [Name], ImageIndex) VALUES (0, 'C', 3)");
        root = tree.path() + "/vol";
        QDir().mkpath(root);
    }

    // Every file gets this same old time, so an update only sees as changed what a test alters on
    // purpose.
    static QDateTime oldTime() { return QDateTime(QDate(2020, 6, 1), QTime(12, 0, 0)); }

    void file(const QString& relative, const QByteArray& content = "x",
              const QDateTime& when = oldTime())
    {
        testing_support::writeFile(root + "/" + relative, content);
        // The time is set after writing, because writing the file would itself move its
        // modification time to now.
        setTime(relative, when);
    }
    void setTime(const QString& relative, const QDateTime& when)
    {
        QFile f(root + "/" + relative);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    void folder(const QString& relative) { QDir().mkpath(root + "/" + relative); }
    void remove(const QString& relative)
    {
        const QString path = root + "/" + relative;
        // Folders go with all their contents; a plain file is removed alone, and a failed removal
        // is ignored.
        if (QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }

    // Encodes a solid-colour image in memory at quality 90, so two colours give different JPEG
    // bytes for a file whose content changes.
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
    int add()
    {
        TVolumn v(db);
        ReadVolumnMedium(v, root);
        v.CategoryID = 1;
        AddVolumnJob job(db, v);
        // EXPECT rather than ASSERT is used because the function returns a value, so a failure
        // still returns v.ID.
        EXPECT_TRUE(job.start());
        const AddVolumnResult r = job.finish();
        EXPECT_FALSE(r.cancelled);
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        return v.ID;
    }

    UpdateVolumnResult update(int volumnID, const QString& path = QString(), int readers = 2)
    {
        UpdateVolumnJob job(db, volumnID, path);
        job.readerThreads = readers;
        EXPECT_TRUE(job.start());
        return job.finish();
    }

    QVariant value(const QString& sql, const SqlParams& params = {})
    {
        return QueryValue(db, sql, params);
    }
    int count(const QString& sql, const SqlParams& params = {})
    {
        return value(sql, params).toInt();
    }

    // The key of the stored file or folder at a path below the root ("a/b/c.txt"); 0 if none.
    qint64 keyOf(int volumnID, const QString& relative, bool isFolder = false)
    {
        // Walks the path one part at a time from parent key 0. For "a/b/c.txt" it finds folder a
        // under 0, then b under a's key, then file c.txt in b's folder. It returns 0 at the first
        // missing part, which relies on an empty query result converting to 0.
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

    // Every stored file and folder as its path below the root (folders with a trailing
    // "/"), sorted.
    QStringList storedPaths(int volumnID)
    {
        QHash<qint64, QPair<qint64, QString>> folders;
        SqlQuery f(db,
                   "SELECT FolderID, ParentFolderID, FolderName FROM Folders WHERE VolumnID = ?",
                   {volumnID});
        while (f.next())
            folders.insert(f.int64(0), {f.int64(1), f.text(2)});
        auto pathOf = [&](qint64 id) {
            QStringList parts;
            // The guard caps the walk at 1000 steps, so a cycle in the parent keys cannot loop
            // forever.
            for (int guard = 0; id != 0 && guard < 1000; ++guard) {
                parts.prepend(folders.value(id).second);
                id = folders.value(id).first;
            }
            return parts.join('/');
        };
        QStringList paths;
        for (auto it = folders.begin(); it != folders.end(); ++it)
            paths << pathOf(it.key()) + "/";
        SqlQuery q(db, "SELECT FolderID, FileName FROM Files WHERE VolumnID = ?", {volumnID});
        while (q.next()) {
            const QString dir = pathOf(q.int64(0));
            paths << (dir.isEmpty() ? q.text(1) : dir + "/" + q.text(1));
        }
        paths.sort();
        return paths;
    }

    // What find sees below the root, in the same form.
    QStringList treePaths()
    {
        QProcess find;
        find.setWorkingDirectory(root);
        // -printf "%P%y" prints each path relative to the root followed by its type letter.
        // -mindepth 1 leaves out the root itself, and hidden paths are skipped.
        find.start("find", {".", "-mindepth", "1", "-not", "-path", "*/.*", "-printf", "%P%y\\n"});
        find.waitForFinished();
        QStringList paths;
        for (const QString& line : QString::fromUtf8(find.readAllStandardOutput()).split('\n')) {
            if (!line.isEmpty())
                paths << (line.endsWith('d') ? line.chopped(1) + "/" : line.chopped(1));
        }
        paths.sort();
        return paths;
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
        // Ordering by key makes the lists taken before and after an update line up row for row.
        append("SELECT * FROM Folders WHERE VolumnID = ? ORDER BY FolderID");
        append("SELECT * FROM Files WHERE VolumnID = ? ORDER BY FileID");
        append("SELECT t.* FROM Thumbnails t JOIN Files f ON f.FileID = t.FileID WHERE "
               "f.VolumnID = ? ORDER BY t.FileID");
        return rows;
    }

    testing_support::TempHome home;
    DBConnection db;
    QTemporaryDir tree;
    QString root;
};
