/*
 * Implements the helpers the backup tests share. These fill a catalogue with a volume of rows,
 * dump catalogues as comparable text, check integrity, list files left behind, identify a file on
 * disk, and run the command-line program in a child under a file-size limit or as another user.
 * Row dumps go through rowText, which turns each column into text and blobs into length and MD5,
 * so two catalogues compare as plain string lists. Thumbnail bytes come from a generator seeded
 * with the file's key, so the same key and size always give the same blob.
 */
#include "BackupFixtures.h"

#include "app/DataProvider.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace backup_testing
{

namespace
{

// catalogueRows dumps these tables in this order, so a table not listed is left out of every
// comparison.
constexpr const char* kTables[] = {"Categories", "Volumns",    "Folders",
                                   "Files",      "Thumbnails", "Version"};

// Deterministic bytes: the same seed and size always give the same array, so a catalogue and a
// rebuilt copy of it get equal thumbnails.
QByteArray thumbnailBytes(quint32 seed, int size)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// Joins one row's columns with '|'. A byte array becomes blob:<length>:<md5 hex>, so a 4000-byte
// thumbnail adds one short field instead of its bytes. A null column becomes NULL, which keeps it
// apart from empty text.
QString rowText(SqlQuery& query)
{
    QStringList values;
    for (int i = 0; i < query.columnCount(); ++i) {
        const QVariant v = query.value(i);
        if (v.typeId() == QMetaType::QByteArray) {
            const QByteArray bytes = v.toByteArray();
            values << QStringLiteral("blob:%1:%2")
                          .arg(bytes.size())
                          .arg(QString::fromLatin1(
                              QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex()));
        } else {
            values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        }
    }
    return values.join(QLatin1Char('|'));
}

// Prefixes every row with its table label, so rows of different tables never compare equal.
void appendRows(DBConnection& db, const QString& label, const QString& sql, const SqlParams& params,
                QStringList& rows)
{
    SqlQuery query(db, sql, params);
    while (query.next())
        rows << label + QLatin1Char(':') + rowText(query);
}

} // namespace

// Each insert uses the previous one's lastInsertId as its parent key: category, then volume, then
// each folder, then each file. Sizes are 1000 + i, and names IMG_i.JPG restart at 0 in every
// folder. A thumbnail byte count of 0 or less adds no thumbnails. For 2 folders of 20 files with
// 1000 bytes, that is 40 files and 40000 thumbnail bytes.
qint64 addVolumeRows(DBConnection& db, const QString& name, int folders, int filesPerFolder,
                     int thumbnailBytesPerFile)
{
    Transaction transaction(db);
    db.exec("INSERT INTO Categories (ParentCategoryID, [Name], ImageIndex) VALUES (0, ?, 0)",
            {name + QStringLiteral(" photos")});
    const qint64 category = db.lastInsertId();
    db.exec("INSERT INTO Volumns (CategoryID, VolumnName, [Type], SerialNumber, Path, "
            "Description) VALUES (?, ?, 'Folder', '1234-ABCD', ?, 'test volume')",
            {category, name, QStringLiteral("/media/") + name + QLatin1Char('/')});
    const qint64 volume = db.lastInsertId();
    for (int f = 0; f < folders; ++f) {
        const QString folderName = QStringLiteral("folder %1").arg(f);
        db.exec("INSERT INTO Folders (VolumnID, ParentFolderID, FolderName, Path, DateModified) "
                "VALUES (?, 0, ?, ?, '2024-05-01 10:00:00')",
                {volume, folderName, folderName + QLatin1Char('/')});
        const qint64 folder = db.lastInsertId();
        for (int i = 0; i < filesPerFolder; ++i) {
            db.exec("INSERT INTO Files (VolumnID, FolderID, [Size], FileName, DateModified, "
                    "FileType, FileInfo, ExtraInfo) VALUES (?, ?, ?, ?, '2024-05-01 10:00:00', "
                    "'JPEG image', '640 x 480', 'Make: Test')",
                    {volume, folder, qint64(1000 + i), QStringLiteral("IMG_%1.JPG").arg(i)});
            const qint64 file = db.lastInsertId();
            if (thumbnailBytesPerFile > 0)
                db.exec("INSERT INTO Thumbnails (FileID, Thumbnail) VALUES (?, ?)",
                        {file, thumbnailBytes(quint32(file), thumbnailBytesPerFile)});
        }
    }
    // Commits only after every row. The returned volume key is what tests pass to volumeRows or
    // delete by.
    transaction.commit();
    return volume;
}

qint64 addVolumeRows(const QString& cataloguePath, const QString& name, int folders,
                     int filesPerFolder, int thumbnailBytesPerFile)
{
    DBConnection db;
    db.open(cataloguePath);
    return addVolumeRows(db, name, folders, filesPerFolder, thumbnailBytesPerFile);
}

QStringList catalogueRows(const QString& cataloguePath)
{
    DBConnection db;
    db.open(cataloguePath);
    QStringList rows;
    for (const char* table : kTables) {
        const QString name = QLatin1String(table);
        // rowid order makes the dump independent of how the engine chooses to scan each table.
        appendRows(db, name, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(name), {}, rows);
    }
    return rows;
}

QStringList volumeRows(const QString& cataloguePath, qint64 volumeId)
{
    DBConnection db;
    db.open(cataloguePath);
    QStringList rows;
    appendRows(db, "Volumns", "SELECT * FROM Volumns WHERE VolumnID = ?", {volumeId}, rows);
    appendRows(db, "Folders", "SELECT * FROM Folders WHERE VolumnID = ? ORDER BY FolderID",
               {volumeId}, rows);
    appendRows(db, "Files", "SELECT * FROM Files WHERE VolumnID = ? ORDER BY FileID", {volumeId},
               rows);
    // Thumbnails carry no volume key, so they are reached through a join on Files. Ordering by
    // Thumbnails.rowid matches the order catalogueRows uses.
    appendRows(db, "Thumbnails",
               "SELECT Thumbnails.* FROM Thumbnails JOIN Files ON Files.FileID = "
               "Thumbnails.FileID WHERE Files.VolumnID = ? ORDER BY Thumbnails.rowid",
               {volumeId}, rows);
    return rows;
}

// An error opening or reading the file comes back as its message instead of being thrown, so a
// test compares the result with "ok" either way. integrity_check yields the single row "ok" for a
// sound file.
QString integrityCheck(const QString& cataloguePath)
{
    try {
        DBConnection db;
        db.open(cataloguePath);
        QStringList findings;
        SqlQuery query(db, "PRAGMA integrity_check");
        while (query.next())
            findings << query.text(0);
        return findings.join(QLatin1Char('\n'));
    } catch (const SqlError& e) {
        return e.message();
    }
}

QStringList leftoverFiles(const QString& folder)
{
    // Hidden is included so dot-files count too. The -wal, -shm and -journal patterns are SQLite's
    // journal suffixes, and *.partial* also catches journals of a partial file.
    return QDir(folder).entryList({"*.partial*", "*-wal", "*-shm", "*-journal"},
                                  QDir::Files | QDir::Hidden);
}

qint64 fileSize(const QString& path)
{
    return QFileInfo(path).size();
}

// Returns "missing" when stat fails. A file replaced through a rename gets a new inode, and one
// written in place gets a new modification time. Tests use this to tell a kept backup from a
// rewritten one.
QString fileIdentity(const QString& path)
{
    struct stat st {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    return QStringLiteral("%1:%2.%3")
        .arg(quint64(st.st_ino))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec));
}

testing_support::CliRun runCliWithFileSizeLimit(const QStringList& args, qint64 limitBytes)
{
    testing_support::RunOptions options;
    options.prepareChild = [limitBytes] {
        // Writes past the limit then fail with EFBIG instead of killing the process.
        ::signal(SIGXFSZ, SIG_IGN);
        // The soft and hard limits are equal, so the unprivileged program cannot raise the limit
        // again.
        const rlimit limit{rlim_t(limitBytes), rlim_t(limitBytes)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    return testing_support::runCli(args, options);
}

testing_support::CliRun runCliAsNobody(const QStringList& args)
{
    testing_support::RunOptions options;
    options.prepareChild = [] {
        // Supplementary groups go first and the group before the user, because after setuid to
        // nobody the process may no longer change its groups. Any failure ends the child through
        // _exit with status 126, skipping exit handlers.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(126);
    };
    return testing_support::runCli(args, options);
}

int killIterations(int fallback)
{
    bool ok = false;
    // Unset, unparsable, zero or negative values give `fallback`, e.g. PIXLORE_KILL_ITERATIONS=0
    // returns `fallback`.
    const int n = qEnvironmentVariableIntValue("PIXLORE_KILL_ITERATIONS", &ok);
    return ok && n > 0 ? n : fallback;
}

} // namespace backup_testing
