// A catalogue moved from a file to the throwaway PostgreSQL server of the pg_server fixture
// and back with pixlore-cli's import-catalogue and export-catalogue: every table's rows come
// back byte for byte, keys and all.
#include "TestServer.h"
#include "TestSupport.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "app/FileNames.h"
#include "app/NameOrder.h"
#include "model/CatalogueCopy.h"
#include "model/VolumeMedium.h"

#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

// Every table that is compared, with the columns that order its rows. Ordering by key lets the
// rows from the file and from the server be compared one by one, whatever order each engine
// returns them in. FileKeywords and Version have two-column keys.
const char* const kOrder[][2] = {
    {"Categories", "CategoryID"},
    {"Volumns", "VolumnID"},
    {"Folders", "FolderID"},
    {"Files", "FileID"},
    {"Thumbnails", "FileID"},
    {"VolumeMedia", "VolumnID"},
    {"UnfinishedScans", "VolumnID"},
    {"FileFacts", "FileID"},
    {"FileKeywords", "FileID, Position"},
    {"VolumeFacts", "VolumnID"},
    {"FileDigests", "FileID"},
    {"Version", "Major, Minor"},
};

// A value with its kind, exactly: integers and texts as they are, a double by its bits,
// bytes in hex.
QString exactly(const QVariant& value)
{
    // Null is checked first, so a null of any type reads "null" and not the default value of its
    // type.
    if (value.isNull())
        return "null";
    switch (value.typeId()) {
    case QMetaType::LongLong:
        // Only a qint64 is shown as an integer here; any type not listed falls to the text case
        // below.
        return "int " + QString::number(value.toLongLong());
    case QMetaType::Double: {
        const double number = value.toDouble();
        // Copying the bits compares the double exactly. QString::number's default of six digits
        // would show both 0.1 + 0.2 and 0.3 as "0.3", although their last bits differ.
        quint64 bits = 0;
        std::memcpy(&bits, &number, sizeof bits);
        return "real " + QString::number(bits, 16);
    }
    case QMetaType::QByteArray:
        // Hex keeps every byte value, including zero, in a plain comparable string.
        return "bytes " + QString::fromLatin1(value.toByteArray().toHex());
    default:
        // Text is compared through its UTF-8 bytes, so any change in a character, such as the \r
        // in "two\r\nlines", shows.
        return "text " + QString::fromLatin1(value.toString().toUtf8().toHex());
    }
}

// Every row of the table in key order, each column named (letter case aside) and given
// exactly, the server's name keys aside. A table the catalogue does not have is empty.
QStringList rowsOf(DBConnection& db, const char* table, const char* order)
{
    QStringList rows;
    // A table missing on both sides compares as zero rows; a table missing on one side only shows
    // up as a difference in size.
    if (!db.hasTable(table))
        return rows;
    // table and order only ever come from kOrder, so they are pasted straight into the statement.
    SqlQuery row(db, QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, order));
    while (row.next()) {
        QStringList columns;
        for (int i = 0; i < row.columnCount(); ++i) {
            // NameKey is skipped on both sides, so the server's keys do not count here; the first
            // test checks them on their own.
            if (row.columnName(i).compare("NameKey", Qt::CaseInsensitive) != 0)
                columns << row.columnName(i).toLower() + "=" + exactly(row.value(i));
        }
        // Column names are lowercased and then sorted, so differences in column order or letter
        // case between the two engines do not matter.
        columns.sort();
        rows << columns.join(", ");
    }
    return rows;
}

void expectSameRows(DBConnection& expected, DBConnection& actual, const char* step)
{
    for (const auto& [table, order] : kOrder) {
        SCOPED_TRACE(std::string(step) + ": " + table);
        const QStringList want = rowsOf(expected, table, order);
        const QStringList got = rowsOf(actual, table, order);
        // The sizes are compared first, and the loop stops at the shorter list, so a missing row
        // never indexes past the end.
        EXPECT_EQ(got.size(), want.size());
        // ASSERT returns from expectSameRows at the first row that differs, which skips the tables
        // still to come.
        for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i)
            ASSERT_EQ(got.at(i), want.at(i)) << "row " << i;
    }
}

// A catalogue file with a row in every table: nested categories, keys with gaps, a name with
// a byte that is not UTF-8, a 5 GB file, dates, empty and Null texts, a thumbnail holding
// every byte value, facts with 17-digit doubles, keywords, digests, a medium and enough files
// that the copy takes several statements and, from a server, several fetches.
void fillCatalogue(DBConnection& db)
{
    createCatalogue(db);
    // These calls make sure the VolumeMedia and UnfinishedScans tables exist, so they can be
    // filled and compared too.
    ensureVolumeMediaTable(db);
    ensureUnfinishedScansTable(db);
    // Explicit keys 1, 4 and 7 leave gaps. A copy that renumbered its rows would break the parent
    // links and fail the comparison.
    db.exec("INSERT INTO Categories (CategoryID, ParentCategoryID, \"Name\", ImageIndex) VALUES "
            "(1, 0, 'Photos', 0), (4, 1, 'Ärger & Söhne 旅行', 1), (7, 0, '', 3)");
    db.exec("INSERT INTO Volumns (VolumnID, CategoryID, VolumnName, \"Type\", SerialNumber, "
            "Path, Description) VALUES (2, 1, 'Holiday', 'CD-ROM Drive', '1234-ABCD', "
            "'/media/disc/', 'two\r\nlines'), (9, 4, 'Card', NULL, NULL, '/media/card/', '')");
    // The name mixes a raw 0xE9 byte, which is not UTF-8, with the literal characters \xE9.
    // Whatever text fileNameText makes of the two must come back unchanged.
    const QString escaped = fileNameText(QByteArray("caf\xE9 \\xE9"));
    db.exec("INSERT INTO Folders (FolderID, VolumnID, ParentFolderID, FolderName, Path, "
            "DateModified, Description) VALUES (3, 2, 0, ?, '/media/disc/', "
            "'2004-11-23 18:05:09', NULL), (5, 9, 0, 'DCIM', '/media/card/', "
            "'2023-01-02 03:04:05', 'card')",
            {escaped});
    // A size of 5000000000 does not fit in 32 bits.
    db.exec("INSERT INTO Files (FileID, VolumnID, FolderID, \"Size\", FileName, DateModified, "
            "Description, FileType, FileInfo, ExtraInfo) VALUES (10, 2, 3, 5000000000, ?, "
            "'2005-03-01 10:20:30', '', 'JPEG image', '1/60s f/5.6', 'Make: Canon'), "
            "(11, 9, 5, 0, 'IMG_0001.JPG', NULL, NULL, NULL, NULL, NULL)",
            {escaped + ".jpg"});
    // One transaction around the 2100 inserts keeps filling the file quick. Their keys run 100,
    // 102, … 4298, a gap at every step. With files 10 and 11 that gives the 2102 files reported at
    // import.
    Transaction many(db);
    for (int i = 0; i < 2100; ++i)
        db.exec("INSERT INTO Files (FileID, VolumnID, FolderID, \"Size\", FileName) "
                "VALUES (?, 9, 5, ?, ?)",
                {100 + 2 * i, i, QString("n%1.txt").arg(i)});
    many.commit();
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte.append(char(b));
    // Thumbnail 10 holds all 256 byte values; thumbnail 11 is 5 MiB, a large value to copy.
    db.exec("INSERT INTO Thumbnails (FileID, Thumbnail, ExifInfo) VALUES (10, ?, 'Exif'), "
            "(11, ?, NULL)",
            {everyByte, QByteArray(5 * 1024 * 1024, 'x')});
    // The coordinates have 17 significant digits, and 0.1 + 0.2 is not 0.3. Only a bit-exact copy
    // passes exactly().
    db.exec("INSERT INTO FileFacts (FileID, DateTaken, CameraMake, CameraModel, Width, Height, "
            "Duration, Rating, Latitude, Longitude, Title, Artist, Album, Genre, \"Year\", "
            "Track) VALUES (10, '2005-03-01 10:20:30', 'Canon', 'EOS 300D', 3072, 2048, NULL, "
            "4, ?, ?, NULL, NULL, NULL, NULL, 2005, NULL), (11, NULL, NULL, NULL, NULL, NULL, "
            "?, NULL, NULL, NULL, 'Song', 'Band', 'Album', 'Rock', NULL, 7)",
            {48.858370123456789, -2.2944813098765432, 0.1 + 0.2});
    db.exec("INSERT INTO FileKeywords (FileID, Position, Keyword, Folded) VALUES "
            "(10, 0, 'Paris', 'paris'), (10, 1, 'Été', 'été')");
    db.exec("INSERT INTO VolumeFacts (VolumnID, Version) VALUES (2, 3)");
    // The full digest is 32 zero bytes, so a copy must not cut bytes values at a zero.
    db.exec("INSERT INTO FileDigests (FileID, \"Size\", Fast, \"full\") VALUES "
            "(10, 5000000000, ?, NULL), (11, 0, ?, ?)",
            {QByteArray::fromHex("00ff10"), QByteArray("\x01\x02", 2), QByteArray(32, '\0')});
    db.exec("INSERT INTO VolumeMedia (VolumnID, Uuid, Serial, PathInMedium, MountRoot, Device, "
            "FsType, Label) VALUES (9, 'abcd-ef', NULL, '/', 1, '/dev/sdb1', 'vfat', 'CARD')");
}

} // namespace

TEST(CatalogueMoveTest, AFileCatalogueGoesToTheServerAndBackByteForByte)
{
    const QString url = testServerUrl();
    SKIP_WITHOUT_TEST_SERVER(url);
    // Every test starts from an empty server database, whatever an earlier test left in it.
    emptyTestServer(url);
    TempHome home;
    QTemporaryDir files;
    const QString original = files.filePath("original.mdb");
    {
        DBConnection db;
        db.open(original, DBConnection::OpenMode::CreateIfMissing);
        fillCatalogue(db);
    }
    const QStringList onServer{"--home", home.path(), "--catalogue", url};

    const CliRun imported = runCli(onServer + QStringList{"import-catalogue", original});
    ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    // 3 categories, 2 volumes, 2 folders and 2 + 2100 files, as fillCatalogue wrote them.
    EXPECT_EQ(imported.out,
              "Imported 3 categories, 2 volumes, 2 folders, 2102 files from " + original + "\n");
    DBConnection source;
    source.open(original);
    {
        DBConnection server;
        server.open(url);
        expectSameRows(source, server, "file to server");
        // Names have their order keys, and new rows get keys after the largest copied.
        EXPECT_EQ(QueryValue(server, "SELECT count(*) FROM Files WHERE NameKey IS NULL").toInt(),
                  0);
        EXPECT_EQ(
            QueryValue(server, "SELECT NameKey FROM Folders WHERE FolderID = 3").toByteArray(),
            nameOrderKey(fileNameText(QByteArray("caf\xE9 \\xE9"))));
        // 8 is one above the largest copied category key, 7.
        EXPECT_EQ(server.insertReturningKey(
                      "INSERT INTO Categories (\"Name\") VALUES ('New') RETURNING CategoryID"),
                  8);
        // The largest copied file key is 100 + 2 × 2099 = 4298, so the server hands out 4299 next.
        EXPECT_EQ(server.insertReturningKey("INSERT INTO Files (VolumnID, FileName) VALUES (2, "
                                            "'new') RETURNING FileID"),
                  100 + 2 * 2099 + 1);
        // The two new rows are removed again, so the export still matches the source row for row.
        server.exec("DELETE FROM Categories WHERE CategoryID = 8");
        server.exec("DELETE FROM Files WHERE FileID = ?", {100 + 2 * 2099 + 1});
    }

    const QString exported = files.filePath("exported.mdb");
    const CliRun back = runCli(onServer + QStringList{"export-catalogue", exported});
    ASSERT_EQ(back.status, 0) << back.err.toStdString();
    {
        DBConnection file;
        file.open(exported);
        expectSameRows(source, file, "server to file");
        // The exported file carries the same schema version as the file it came from.
        EXPECT_EQ(file.schemaVersion(), source.schemaVersion());
    }

    // And from the exported file into a new, empty server catalogue once more.
    emptyTestServer(url);
    const CliRun again = runCli(onServer + QStringList{"import-catalogue", exported});
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    DBConnection server;
    server.open(url);
    expectSameRows(source, server, "file to server again");
}

TEST(CatalogueMoveTest, ACatalogueIsImportedOnlyIntoAnEmptyOne)
{
    const QString url = testServerUrl();
    SKIP_WITHOUT_TEST_SERVER(url);
    emptyTestServer(url);
    TempHome home;
    QTemporaryDir files;
    const QString file = files.filePath("one.mdb");
    {
        DBConnection db;
        db.open(file, DBConnection::OpenMode::CreateIfMissing);
        createCatalogue(db);
        db.exec("INSERT INTO Categories (\"Name\") VALUES ('From the file')");
    }
    {
        DBConnection server;
        server.open(url);
        createCatalogue(server);
        server.exec("INSERT INTO Categories (\"Name\") VALUES ('Already here')");
    }
    const CliRun run =
        runCli({"--home", home.path(), "--catalogue", url, "import-catalogue", file});
    // The import fails with status 1 and names the table that already holds rows.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("is not empty (Categories holds rows)")) << run.err.toStdString();
    DBConnection server;
    server.open(url);
    // The server's one row is kept as it was, and nothing from the file was added.
    EXPECT_EQ(QueryValue(server, "SELECT count(*) FROM Categories").toInt(), 1);
    EXPECT_EQ(QueryValue(server, "SELECT \"Name\" FROM Categories").toString(), "Already here");
}

TEST(CatalogueMoveTest, KeysHandedOutOnceAreNotHandedOutAgainAfterAMove)
{
    const QString url = testServerUrl();
    SKIP_WITHOUT_TEST_SERVER(url);
    emptyTestServer(url);
    TempHome home;
    QTemporaryDir files;
    // The rows with the largest keys were deleted: the counters stand above the keys left.
    const QString original = files.filePath("original.mdb");
    {
        DBConnection db;
        db.open(original, DBConnection::OpenMode::CreateIfMissing);
        createCatalogue(db);
        // Categories 1 to 4 are written and 3 and 4 deleted, yet the file still gives 5 next, not
        // 3; the other tables do the same.
        db.exec("INSERT INTO Categories (\"Name\") VALUES ('a'), ('b'), ('c'), ('d')");
        db.exec("INSERT INTO Volumns (CategoryID, VolumnName) VALUES (1, 'a'), (1, 'b')");
        db.exec("INSERT INTO Folders (VolumnID, ParentFolderID, FolderName) VALUES (1, 0, 'a'), "
                "(1, 0, 'b'), (1, 0, 'c')");
        db.exec("INSERT INTO Files (VolumnID, FolderID, FileName) VALUES (1, 1, 'a'), "
                "(1, 1, 'b'), (1, 1, 'c'), (1, 1, 'd'), (1, 1, 'e')");
        db.exec("DELETE FROM Categories WHERE CategoryID > 2");
        db.exec("DELETE FROM Volumns WHERE VolumnID > 1");
        db.exec("DELETE FROM Folders WHERE FolderID > 1");
        db.exec("DELETE FROM Files WHERE FileID > 3");
    }
    const struct {
        const char* insert;
        // The next key differs from the largest key left, because deleted keys are not given out
        // again.
        qint64 next; // the key the file gives next
    } tables[] = {
        {"INSERT INTO Categories (\"Name\") VALUES ('n') RETURNING CategoryID", 5},
        {"INSERT INTO Volumns (CategoryID, VolumnName) VALUES (1, 'n') RETURNING VolumnID", 3},
        {"INSERT INTO Folders (VolumnID, ParentFolderID, FolderName) VALUES (1, 0, 'n') "
         "RETURNING FolderID",
         4},
        {"INSERT INTO Files (VolumnID, FolderID, FileName) VALUES (1, 0, 'n') RETURNING FileID", 6},
    };
    const QStringList onServer{"--home", home.path(), "--catalogue", url};
    const CliRun imported = runCli(onServer + QStringList{"import-catalogue", original});
    ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    {
        // The server goes on from the file's counters; the rows it adds here are deleted
        // again, so its counters stand one above the file's.
        DBConnection server;
        server.open(url);
        for (const auto& table : tables) {
            SCOPED_TRACE(table.insert);
            // After import, the server gives the same next key as the file, e.g. 5 for Categories.
            EXPECT_EQ(server.insertReturningKey(table.insert), table.next);
        }
        server.exec("DELETE FROM Files WHERE FileName = 'n'");
        server.exec("DELETE FROM Folders WHERE FolderName = 'n'");
        server.exec("DELETE FROM Volumns WHERE VolumnName = 'n'");
        server.exec("DELETE FROM Categories WHERE \"Name\" = 'n'");
    }
    const QString exported = files.filePath("exported.mdb");
    const CliRun back = runCli(onServer + QStringList{"export-catalogue", exported});
    ASSERT_EQ(back.status, 0) << back.err.toStdString();
    DBConnection file;
    file.open(exported);
    for (const auto& table : tables) {
        SCOPED_TRACE(table.insert);
        // The server handed out each next key and deleted the row again, so the exported file goes
        // on from the server's counter. For Categories that is 5 + 1 = 6.
        EXPECT_EQ(file.insertReturningKey(table.insert), table.next + 1);
    }
}
