#include "CatalogueFixture.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"

#include <QDateTime>

using namespace testing_support;

namespace
{

using DatabaseTest = CatalogueFixture;

} // namespace

TEST_F(DatabaseTest, TextsWithApostrophesAndNonAsciiLettersAreStoredAsGiven)
{
    const QStringList names = {"O'Brien", "Ärger über Ölfässer", "日本の写真", "a'';--",
                               "semi; DROP TABLE Files"};
    for (const QString& name : names) {
        ASSERT_TRUE(ExecuteSQL(db,
                               "INSERT INTO Categories (ParentCategoryID, [Name], ImageIndex) "
                               "VALUES (?, ?, ?)",
                               {0, name, 3}));
        const QVariant key = QueryValue(
            db, "SELECT MAX(CategoryID) FROM Categories WHERE ParentCategoryID = ? AND [Name] = ?",
            {0, name});
        EXPECT_GT(VariantToInt(key), 0) << name.toStdString();
        EXPECT_EQ(
            QueryValue(db, "SELECT [Name] FROM Categories WHERE CategoryID = ?", {key}).toString(),
            name);
    }
    EXPECT_EQ(QueryValue(db, "SELECT COUNT(*) FROM Categories").toInt(), names.size());
    EXPECT_TRUE(home.sink.messages.empty());
}

TEST_F(DatabaseTest, QueryValueGivesNullOneValueOrAnArray)
{
    EXPECT_TRUE(
        QueryValue(db, "SELECT CategoryID FROM Categories WHERE [Name] = ?", {"none"}).isNull());
    // An aggregate over no rows is one row holding Null.
    const QVariant max = QueryValue(db, "SELECT MAX(CategoryID) FROM Categories");
    EXPECT_TRUE(max.isNull());
    EXPECT_EQ(VariantToInt(max), 0);
    EXPECT_EQ(QueryValue(db, "SELECT COUNT(*) FROM Categories").toInt(), 0);

    const QVariant pair = QueryValue(db, "SELECT 7, 'x'");
    ASSERT_EQ(pair.typeId(), QMetaType::QVariantList);
    EXPECT_EQ(pair.toList().size(), 2);
    EXPECT_EQ(pair.toList().at(0).toInt(), 7);
    EXPECT_EQ(pair.toList().at(1).toString(), "x");
}

TEST_F(DatabaseTest, QueryErrorsReachTheCallerUnloggedAndUnshown)
{
    EXPECT_THROW(QueryValue(db, "SELECT * FROM NoSuchTable"), SqlError);
    EXPECT_TRUE(home.sink.messages.empty());
    EXPECT_TRUE(logText().isEmpty());
}

TEST_F(DatabaseTest, ADoubleQuotedNameIsAColumnAndAMissingOneFailsInsteadOfReadingAsText)
{
    db.exec("INSERT INTO Volumns (CategoryID, VolumnName) VALUES (1, 'v')");
    db.exec("INSERT INTO Files (VolumnID, \"Size\", FileName) VALUES (1, ?, ?)", {1234, "a.jpg"});
    EXPECT_EQ(QueryValue(db, "SELECT SUM(\"Size\") FROM Files").toLongLong(), 1234);
    EXPECT_THROW(QueryValue(db, "SELECT SUM(\"Sise\") FROM Files"), SqlError);
    EXPECT_THROW(db.exec("UPDATE Files SET FileName = \"b.jpg\""), SqlError);
}

TEST_F(DatabaseTest, AnInsertGivesItsKeyOrReportsItsFailure)
{
    const QString sql =
        "INSERT INTO Folders (VolumnID, FolderName) VALUES (?, ?) RETURNING FolderID";
    db.exec("INSERT INTO Volumns (CategoryID, VolumnName) VALUES (1, 'v')");
    const int volume = 1;
    const std::optional<qint64> first = ExecuteInsert(db, sql, {volume, "one"});
    ASSERT_TRUE(first);
    EXPECT_EQ(db.insertReturningKey(sql, {volume, "two"}), *first + 1);
    EXPECT_TRUE(home.sink.messages.empty());

    EXPECT_FALSE(ExecuteInsert(db, sql, {999, "orphan"})); // no such volume
    ASSERT_EQ(home.sink.messages.size(), 1u);
    EXPECT_EQ(home.sink.messages[0].sql, sql);
    EXPECT_TRUE(logText().contains("FOREIGN KEY"));
    EXPECT_THROW(db.insertReturningKey("INSERT INTO Folders (VolumnID) SELECT ? WHERE 1 = 0 "
                                       "RETURNING FolderID",
                                       {volume}),
                 SqlError);
}

TEST_F(DatabaseTest, AFailingCommandIsLoggedAndShownWithItsStatementAndTheCallerGoesOn)
{
    const QString sql = "INSERT INTO Files (VolumnID, FileName) VALUES (?, ?)";
    EXPECT_FALSE(ExecuteSQL(db, sql, {999, "orphan.txt"})); // no such volume
    ASSERT_EQ(home.sink.messages.size(), 1u);
    EXPECT_EQ(home.sink.messages[0].kind, "command");
    EXPECT_EQ(home.sink.messages[0].sql, sql);
    EXPECT_TRUE(home.sink.messages[0].text.contains("FOREIGN KEY"));
    const QStringList lines = logText().split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("---------------------- "));
    EXPECT_EQ(lines[1], home.sink.messages[0].text);
}

TEST_F(DatabaseTest, AFailingCommandOnAConnectionNoFrontEndWatchesIsOnlyLogged)
{
    // A worker's connection: nobody has set its report, so nothing may reach the process's
    // message sink (a window's box would block the worker on the GUI thread).
    DBConnection worker;
    worker.open(home.file("Data.mdb"));
    const QString sql = "INSERT INTO Files (VolumnID, FileName) VALUES (?, ?)";
    EXPECT_FALSE(ExecuteSQL(worker, sql, {999, "orphan.txt"}));
    EXPECT_TRUE(home.sink.messages.empty());
    EXPECT_TRUE(logText().contains("FOREIGN KEY"));
}

TEST_F(DatabaseTest, TheSameQueryCanRunAgainWhileItIsStillReadingRows)
{
    for (const char* name : {"a", "b", "c"})
        db.exec("INSERT INTO Categories ([Name]) VALUES (?)", {QString(name)});
    const QString sql = "SELECT [Name] FROM Categories WHERE CategoryID >= ? ORDER BY CategoryID";
    QStringList pairs;
    SqlQuery outer(db, sql, {1});
    while (outer.next()) {
        SqlQuery inner(db, sql, {2}); // a loader recursing into the same statement
        while (inner.next())
            pairs << outer.text(0) + inner.text(0);
        EXPECT_EQ(QueryValue(db, sql, {3}).toString(), "c");
    }
    EXPECT_EQ(pairs, QStringList({"ab", "ac", "bb", "bc", "cb", "cc"}));
}

TEST_F(DatabaseTest, ALongQueryStopsWhenTheCancelCheckSaysSoAndRunsWholeOnceCleared)
{
    // Counts to a million: far more steps than the check lets through.
    const QString longQuery = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                              "WHERE i < 1000000) SELECT count(*) FROM n";
    int asked = 0;
    db.setCancelCheck([&asked] { return ++asked >= 3; }, 1000);
    EXPECT_THROW(QueryValue(db, longQuery), SqlError);
    EXPECT_EQ(asked, 3);

    // The check holds for the statements that follow, and a fresh one starts answering anew.
    bool cancel = false;
    db.setCancelCheck([&cancel] { return cancel; }, 1000);
    EXPECT_EQ(QueryValue(db, "SELECT count(*) FROM Volumns").toInt(), 0);
    cancel = true;
    EXPECT_THROW(QueryValue(db, longQuery), SqlError);

    db.clearCancelCheck();
    EXPECT_EQ(QueryValue(db, longQuery).toLongLong(), 1000000);
}

TEST_F(DatabaseTest, AnEmptyCommandDoesNothing)
{
    EXPECT_TRUE(ExecuteSQL(db, QString()));
    EXPECT_TRUE(home.sink.messages.empty());
}

TEST_F(DatabaseTest, LargeSizesAndDatesRoundTrip)
{
    const QDateTime when(QDate(2004, 11, 23), QTime(18, 5, 9, 750));
    ExecuteSQL(db, "INSERT INTO Volumns (CategoryID, VolumnName) VALUES (1, 'v')");
    ExecuteSQL(db,
               "INSERT INTO Files (VolumnID, FolderID, [Size], FileName, DateModified) "
               "VALUES (1, 0, ?, 'big', ?)",
               {qint64(3) << 40, when});
    SqlQuery query(db, "SELECT [Size], DateModified FROM Files");
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.int64("Size"), qint64(3) << 40);
    EXPECT_EQ(query.text("DateModified"), "2004-11-23 18:05:09");
    EXPECT_EQ(query.dateTime("DateModified"), QDateTime(QDate(2004, 11, 23), QTime(18, 5, 9)));
    EXPECT_FALSE(query.next());
}

TEST_F(DatabaseTest, ATransactionRollsBackUnlessCommitted)
{
    {
        Transaction t(db);
        db.exec("INSERT INTO Categories ([Name]) VALUES ('gone')");
    }
    EXPECT_EQ(QueryValue(db, "SELECT COUNT(*) FROM Categories").toInt(), 0);
    {
        Transaction t(db);
        db.exec("INSERT INTO Categories ([Name]) VALUES ('kept')");
        t.commit();
    }
    EXPECT_EQ(QueryValue(db, "SELECT COUNT(*) FROM Categories").toInt(), 1);
}

TEST_F(DatabaseTest, DeletingAVolumeDeletesItsFoldersFilesAndThumbnails)
{
    db.exec("INSERT INTO Volumns (CategoryID, VolumnName) VALUES (1, 'v')");
    db.exec("INSERT INTO Folders (VolumnID, ParentFolderID, FolderName) VALUES (1, 0, 'f')");
    db.exec("INSERT INTO Files (VolumnID, FolderID, FileName) VALUES (1, 1, 'a.jpg')");
    db.exec("INSERT INTO Thumbnails (FileID, Thumbnail) VALUES (1, x'FFD8')");
    db.exec("DELETE FROM Volumns WHERE VolumnID = 1");
    for (const char* table : {"Folders", "Files", "Thumbnails"})
        EXPECT_EQ(QueryValue(db, QString("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0)
            << table;
}

TEST(DatabaseHelpers, VariantToIntAndDateLiteral)
{
    EXPECT_EQ(VariantToInt(QVariant()), 0);
    EXPECT_EQ(VariantToInt(QVariant(qint64(42))), 42);
    EXPECT_EQ(VariantToInt(QVariant(QString("17"))), 17);
    EXPECT_THROW(VariantToInt(QVariant(QString("x"))), PixloreError);
    EXPECT_THROW(VariantToInt(QVariant(qint64(1) << 40)), PixloreError);
    EXPECT_EQ(JetDateLiteral(QDateTime(QDate(2005, 1, 1), QTime(0, 0))), "#2005-01-01 00:00:00#");
    EXPECT_EQ(JetDateLiteral(QDateTime(QDate(2004, 11, 23), QTime(18, 5, 9, 999))),
              "#2004-11-23 18:05:09#");
}

TEST(DatabaseOpen, AFileThatIsNotADatabaseIsRefusedAndLeftAlone)
{
    TempHome home;
    const QByteArray text = "this is not a catalogue\n";
    writeFile(home.file("notes.mdb"), text);
    DBConnection db;
    EXPECT_THROW(db.open(home.file("notes.mdb")), SqlError);
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(readFile(home.file("notes.mdb")), text);
    EXPECT_THROW(db.open(home.file("missing.mdb")), SqlError);
    EXPECT_FALSE(QFileInfo::exists(home.file("missing.mdb")));
}
