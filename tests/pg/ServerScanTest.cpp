// Cataloguing a tree into a catalogue on the throwaway PostgreSQL server of the pg_server
// fixture stores what cataloguing the same tree into a catalogue file stores: the same
// folders, files, facts, digests and thumbnails, after an add and after an update.
#include "TestServer.h"
#include "TestSupport.h"

#include "app/DataProvider.h"
#include "app/NameOrder.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A tree of each kind of row: folders two deep, empty and small files (read whole), a large
// one (a fast digest only), two of equal content, a camera picture (facts and a thumbnail)
// and a name that is not UTF-8.
void makeTree(const QString& root)
{
    QDir(root).mkpath("2008/Paris");
    QDir(root).mkpath("Empty");
    writeBytes(root + "/empty.txt", {});
    writeBytes(root + "/notes.txt", "a few words\n");
    writeBytes(root + "/2008/copy.txt", "a few words\n");
    writeBytes(root + "/2008/Paris/large.bin", QByteArray(300 * 1024, 'x'));
    ASSERT_TRUE(QFile::copy(testdataDir() + "/camera/jpg/Canon_40D.jpg",
                            root + "/2008/Paris/IMG_0001.JPG"));
    const QByteArray odd = QFile::encodeName(root) + "/caf\xE9.txt";
    const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "bytes", 5), 5);
    ::close(fd);
}

// A value as one text that reads the same from both engines.
QString shown(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(value.toByteArray().toHex());
    return value.toString();
}

// What the catalogue holds, keyed by the places of the rows instead of their keys (which the
// engines number apart), in a fixed order.
QStringList catalogueRows(DBConnection& db)
{
    QStringList rows;
    SqlQuery volumes(db, "SELECT Categories.\"Name\", VolumnName, \"Type\", SerialNumber, Path, "
                         "Volumns.Description FROM Volumns JOIN Categories ON "
                         "Categories.CategoryID = Volumns.CategoryID");
    while (volumes.next()) {
        QStringList columns{"volume"};
        for (int i = 0; i < volumes.columnCount(); ++i)
            columns << shown(volumes.value(i));
        rows << columns.join(" | ");
    }
    QMap<qint64, QString> folderPaths{{0, QString()}};
    {
        // Parents are inserted before their children, so their keys are lower.
        SqlQuery folders(db, "SELECT FolderID, ParentFolderID, FolderName, Path, DateModified "
                             "FROM Folders ORDER BY FolderID");
        while (folders.next()) {
            const QString path = folderPaths.value(folders.int64(1)) + "/" + folders.text(2);
            folderPaths.insert(folders.int64(0), path);
            rows << QStringList{"folder " + path, folders.text(3), shown(folders.value(4))}.join(
                " | ");
        }
    }
    QMap<qint64, QString> filePaths;
    SqlQuery files(db, "SELECT FileID, FolderID, FileName, \"Size\", DateModified, Description, "
                       "FileType, FileInfo, ExtraInfo FROM Files");
    while (files.next()) {
        const QString path = folderPaths.value(files.int64(1)) + "/" + files.text(2);
        filePaths.insert(files.int64(0), path);
        QStringList columns{"file " + path};
        for (int i = 3; i < files.columnCount(); ++i)
            columns << shown(files.value(i));
        rows << columns.join(" | ");
    }
    SqlQuery facts(db, "SELECT * FROM FileFacts");
    while (facts.next()) {
        QStringList columns{"facts " + filePaths.value(facts.int64("FileID"))};
        for (int i = 0; i < facts.columnCount(); ++i) {
            if (facts.columnName(i).compare("FileID", Qt::CaseInsensitive) != 0)
                columns << facts.columnName(i).toLower() + "=" + shown(facts.value(i));
        }
        rows << columns.join(" | ");
    }
    SqlQuery digests(db, "SELECT FileID, \"Size\", Fast, \"full\" FROM FileDigests");
    while (digests.next())
        rows << QStringList{"digest " + filePaths.value(digests.int64(0)), shown(digests.value(1)),
                            shown(digests.value(2)), shown(digests.value(3))}
                    .join(" | ");
    SqlQuery thumbnails(db, "SELECT FileID, Thumbnail FROM Thumbnails");
    while (thumbnails.next())
        rows << "thumbnail " + filePaths.value(thumbnails.int64(0)) + " | " +
                    QString::number(thumbnails.bytes(1).size());
    rows.sort();
    return rows;
}

class ServerScanTest : public testing::Test
{
protected:
    void SetUp() override
    {
        url = testServerUrl();
        SKIP_WITHOUT_TEST_SERVER(url);
        SKIP_WITHOUT_TESTDATA();
        emptyTestServer(url);
        makeTree(tree.path());
    }

    // Runs the command on the catalogue file and on the server; both must succeed and print
    // the same, line for line or (`anyOrder`, rows the engine gives in no defined order) the
    // same lines.
    void runOnBoth(const QStringList& args, bool anyOrder = false)
    {
        const CliRun onFile = runCli(QStringList{"--home", fileHome.path(), "--yes"} + args);
        ASSERT_EQ(onFile.status, 0) << onFile.err.toStdString();
        const CliRun onServer =
            runCli(QStringList{"--home", serverHome.path(), "--catalogue", url, "--yes"} + args);
        ASSERT_EQ(onServer.status, 0) << onServer.err.toStdString();
        QStringList fileLines = onFile.out.split('\n');
        QStringList serverLines = onServer.out.split('\n');
        if (anyOrder) {
            fileLines.sort();
            serverLines.sort();
        }
        EXPECT_EQ(serverLines.join('\n').toStdString(), fileLines.join('\n').toStdString())
            << args.join(' ').toStdString();
    }

    void expectSameRows()
    {
        DBConnection file;
        file.open(fileHome.file("Data/Data.mdb"));
        DBConnection server;
        server.open(url);
        const QStringList expected = catalogueRows(file);
        EXPECT_GT(expected.size(), 10);
        EXPECT_EQ(catalogueRows(server).join('\n').toStdString(),
                  expected.join('\n').toStdString());
        // Each row of the server keeps its name's order key from its insert on.
        for (const char* table : {"Categories", "Volumns", "Folders", "Files"}) {
            EXPECT_EQ(QueryValue(server, QString("SELECT count(*) FROM %1 WHERE NameKey IS NULL")
                                             .arg(QLatin1String(table)))
                          .toLongLong(),
                      0)
                << table;
        }
        SqlQuery keys(server, "SELECT FileName, NameKey FROM Files");
        while (keys.next())
            EXPECT_EQ(keys.bytes(1), nameOrderKey(keys.text(0))) << keys.text(0).toStdString();
    }

    QString url;
    QTemporaryDir tree;
    TempHome fileHome;
    QTemporaryDir serverHome;
};

} // namespace

TEST_F(ServerScanTest, AddAndUpdateStoreTheRowsACatalogueFileStores)
{
    runOnBoth({"add", tree.path(), "--category", "Discs", "--name", "Disc"});
    expectSameRows();

    // Changed, added and removed files, and a folder gone.
    writeBytes(tree.path() + "/notes.txt", "other words, and more of them\n");
    writeBytes(tree.path() + "/2008/new.txt", "new\n");
    ASSERT_TRUE(QFile::remove(tree.path() + "/2008/copy.txt"));
    ASSERT_TRUE(QDir(tree.path() + "/Empty").removeRecursively());
    runOnBoth({"update", "Disc", tree.path()});
    expectSameRows();
}

TEST_F(ServerScanTest, TheCommandsThatReadTheCataloguePrintWhatTheyPrintOnACatalogueFile)
{
    runOnBoth({"add", tree.path(), "--category", "Discs", "--name", "Disc"});
    writeBytes(tree.path() + "/2008/Paris/copy of large.bin", QByteArray(300 * 1024, 'x'));
    runOnBoth({"add", tree.path() + "/2008", "--category", "Discs", "--name", "Second", "--new"});
    runOnBoth({"list"});
    runOnBoth({"duplicates"});
    for (const QStringList& search : {QStringList{"search"},
                                      {"search", "--name", "*.TXT"},
                                      {"search", "--name", "CAF*"},
                                      {"search", "--name", "img_0001.jpg", "--json"},
                                      {"search", "--camera", "canon*"},
                                      {"search", "--at-least", "100KB"}})
        runOnBoth(search, true);
    runOnBoth({"info", tree.path() + "/2008/Paris/IMG_0001.JPG"});
}
