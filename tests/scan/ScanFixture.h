/*
 * Shared setup for scan tests: a catalogue fixture with one category 'C' and an empty 'vol' folder
 * in a temporary tree. Its helpers create files and folders below that folder and run a whole add
 * through AddVolumeJob. storedPaths rebuilds the stored tree from the catalogue, and findPaths
 * lists the disk with find. Both return sorted relative paths with folders ending in '/', so a
 * test can compare the two lists directly.
 */
#pragma once

#include "CatalogueFixture.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "cataloguing/AddVolume.h"
#include "cataloguing/Manage_Volumn.h"
#include "model/Manage_Objects.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

// Every stored file as "folder path/name" built from the stored parent keys, sorted.
inline QStringList storedPaths(DBConnection& db, int volumnID)
{
    // Maps each folder id to its parent id and its name.
    QHash<qint64, QPair<qint64, QString>> folders;
    SqlQuery f(db, "SELECT FolderID, ParentFolderID, FolderName FROM Folders WHERE VolumnID = ?",
               {volumnID});
    while (f.next())
        folders.insert(f.int64(0), {f.int64(1), f.text(2)});
    auto pathOf = [&](qint64 id) {
        QStringList parts;
        // Walks up the parent links until id 0, the volume's root; the guard of 1000 steps stops
        // on a cycle. For example, b with parent a, whose parent is 0, gives 'a/b'.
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
        // A file whose FolderID is 0 gets an empty dir and so no leading slash.
        paths << (dir.isEmpty() ? q.text(1) : dir + "/" + q.text(1));
    }
    paths.sort();
    return paths;
}

inline QStringList findPaths(const QString& root)
{
    QProcess find;
    find.setWorkingDirectory(root);
    // %P prints the path without the leading './' and %y the type letter; paths with a dot-named
    // part are excluded. A trailing 'd' marks a folder and is replaced by '/'.
    find.start("find", {".", "-mindepth", "1", "-not", "-path", "*/.*", "-printf", "%P%y\\n"});
    find.waitForFinished();
    QStringList paths;
    for (const QString& line : QString::fromUtf8(find.readAllStandardOutput()).split('\n')) {
        if (line.isEmpty())
            continue;
        paths << (line.endsWith('d') ? line.chopped(1) + "/" : line.chopped(1));
    }
    paths.sort();
    return paths;
}

// A catalogue with one category, and a folder to build trees in.
class ScanTest : public testing_support::CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        db.exec("INSERT INTO Categories (ParentCategoryID, [Name], ImageIndex) VALUES (0, 'C', 3)");
        root = tree.path() + "/vol";
        QDir().mkpath(root);
    }

    void file(const QString& relative, const QByteArray& content = "x")
    {
        testing_support::writeFile(root + "/" + relative, content);
    }
    void folder(const QString& relative) { QDir().mkpath(root + "/" + relative); }

    // The volume is read from the root folder and placed in category 1.
    std::unique_ptr<TVolumn> newVolume()
    {
        auto v = std::make_unique<TVolumn>(db);
        readVolumeMedium(*v, root);
        v->CategoryID = 1;
        return v;
    }

    // Runs a whole add on the job, as the CLI and the desktop do.
    AddVolumeResult add(TVolumn& v, int readerThreads = 2)
    {
        ScanSettings settings;
        settings.readerThreads = readerThreads;
        AddVolumeJob job(db, v, settings);
        // EXPECT rather than ASSERT, since an ASSERT cannot return from a function that returns a
        // value; finish() still runs after a failed start.
        EXPECT_TRUE(job.start());
        return job.finish();
    }

    int count(const QString& sql, const SqlParams& params = {})
    {
        return QueryValue(db, sql, params).toInt();
    }

    QTemporaryDir tree;
    QString root;
};
