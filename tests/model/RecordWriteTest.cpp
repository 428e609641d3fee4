/*
 * Checks insertRecordRow and writeRecordRow in both WriteErrors modes against the fixture's
 * catalogue. A write that succeeds leaves no message and no log entry. Under Report, a failure is
 * logged and sent once to the sink together with its statement; an insert that fails also throws a
 * catalogue SqlError that names the record. Under Throw, the engine's own error is thrown and
 * nothing is reported. The failures come from a trigger that aborts every insert into Categories.
 */
#include "ModelFixture.h"

#include "model/ModelSql.h"

namespace
{

// The statement returns the new key, and the tests compare that key with the connection's
// lastInsertId.
const QString kInsertCategory = QStringLiteral("INSERT INTO Categories (ParentCategoryID, [Name], "
                                               "ImageIndex) VALUES (?, ?, ?) RETURNING CategoryID");

class RecordWriteTest : public CatalogueTest
{
protected:
    void refuseCategoryInserts()
    {
        // RAISE(ABORT) makes every insert into Categories fail with this text, which the tests
        // then look for in the message, the log and the exception.
        db.exec("CREATE TRIGGER Refuse BEFORE INSERT ON Categories BEGIN "
                "SELECT RAISE(ABORT, 'refused by the test'); END");
    }
};

} // namespace

TEST_F(RecordWriteTest, AWrittenRowIsNeitherReportedNorThrownInEitherMode)
{
    // Each pass inserts one row and then renames every row, so two Categories rows remain after
    // both passes.
    for (const WriteErrors errors : {WriteErrors::Report, WriteErrors::Throw}) {
        const qint64 id = insertRecordRow(db, kInsertCategory, {0, "Photos", 0}, errors, "category",
                                          QStringLiteral("Photos"));
        EXPECT_EQ(id, db.lastInsertId());
        EXPECT_TRUE(writeRecordRow(db, QStringLiteral("UPDATE Categories SET [Name] = ?"),
                                   {"Pictures"}, errors));
    }
    EXPECT_EQ(rowCount("Categories"), 2);
    EXPECT_TRUE(home.sink.messages.empty());
    EXPECT_EQ(logEntries(), 0);
}

TEST_F(RecordWriteTest, AReportedFailureIsLoggedAndShownOnceWithItsStatement)
{
    refuseCategoryInserts();
    // Under Report, a failed plain write answers false instead of throwing.
    EXPECT_FALSE(writeRecordRow(db, kInsertCategory, {0, "A", 0}, WriteErrors::Report));
    ASSERT_EQ(home.sink.messages.size(), 1u);
    EXPECT_EQ(home.sink.messages[0].kind, "command");
    EXPECT_TRUE(home.sink.messages[0].text.contains("refused by the test"));
    EXPECT_EQ(home.sink.messages[0].sql, kInsertCategory);
    EXPECT_EQ(logEntries(), 1);
    EXPECT_TRUE(logText().contains("refused by the test"));

    // An insert that was reported still throws: its caller has no key to go on with.
    try {
        // A name holding "%2" must appear in the message as written, so it is not taken as a
        // placeholder.
        insertRecordRow(db, kInsertCategory, {0, "B%2", 0}, WriteErrors::Report, "category",
                        QStringLiteral("B%2"));
        ADD_FAILURE() << "the failed insert was not thrown";
    } catch (const SqlError& e) {
        EXPECT_EQ(e.message(), "The category B%2 was not stored.");
        EXPECT_EQ(e.sql(), kInsertCategory);
        EXPECT_EQ(e.errorKind(), ErrorKind::Catalogue);
    }
    // Two commands are counted: the earlier write and this insert. The insert both reports and
    // throws.
    EXPECT_EQ(home.sink.count("command"), 2);
    EXPECT_EQ(logEntries(), 2);
    EXPECT_EQ(rowCount("Categories"), 0);
}

TEST_F(RecordWriteTest, UnderThrowTheEngineErrorGoesOutUnreported)
{
    refuseCategoryInserts();
    for (const bool insert : {false, true}) {
        try {
            if (insert)
                insertRecordRow(db, kInsertCategory, {0, "A", 0}, WriteErrors::Throw, "category",
                                QStringLiteral("A"));
            else
                writeRecordRow(db, kInsertCategory, {0, "A", 0}, WriteErrors::Throw);
            ADD_FAILURE() << "the failed write was not thrown";
        } catch (const SqlError& e) {
            // The message carries the engine's text, not the catalogue-level wording that Report
            // gives.
            EXPECT_TRUE(e.message().contains("refused by the test")) << e.message().toStdString();
            EXPECT_EQ(e.sql(), kInsertCategory);
        }
    }
    EXPECT_TRUE(home.sink.messages.empty());
    EXPECT_EQ(logEntries(), 0);
}
