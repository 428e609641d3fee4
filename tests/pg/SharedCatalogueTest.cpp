// Several desktops on one catalogue on the throwaway PostgreSQL server of the pg_server fixture:
// a failed statement inside a transaction, conflicts the server resolves by giving a
// transaction up, the marks of volumes being worked on, and two programs adding and deleting
// volumes at once. What also holds on a catalogue file runs on both.
#include "TestServer.h"
#include "TestSupport.h"

#include "app/DataProvider.h"
#include "app/VolumeMark.h"
#include "model/Manage_Objects.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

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

// Two folders of small files and a camera picture, which gets a thumbnail: 3 folders (the
// root's two and one below), 6 files.
constexpr int kTreeFolders = 3;
constexpr int kTreeFiles = 6;
void makeTree(const QString& root)
{
    QDir(root).mkpath("2008/Paris");
    QDir(root).mkpath("Notes");
    writeBytes(root + "/readme.txt", "a few words\n");
    writeBytes(root + "/2008/list.txt", "one\ntwo\n");
    writeBytes(root + "/2008/Paris/large.bin", QByteArray(200 * 1024, 'x'));
    writeBytes(root + "/Notes/a.txt", "a");
    writeBytes(root + "/Notes/b.txt", "b");
    ASSERT_TRUE(QFile::copy(testdataDir() + "/camera/jpg/Canon_40D.jpg",
                            root + "/2008/Paris/IMG_0001.JPG"));
}

// The key an `add` printed ("Volume 12: 3 folders, ..."), 0 when it printed none.
qint64 addedKey(const CliRun& run)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^Volume (\\d+):"), QRegularExpression::MultilineOption)
            .match(run.out);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

qint64 count(DBConnection& db, const QString& sql, const SqlParams& params = {})
{
    return QueryValue(db, sql, params).toLongLong();
}

// A catalogue on one engine, reached by pixlore-cli and by the test's own connections.
struct Catalogue {
    QString name;
    QString location; // the server's, or the catalogue file of the home
    TempHome home;

    QStringList args(const QStringList& command) const
    {
        QStringList all{"--home", home.path(), "--yes"};
        if (name == "server")
            all << "--catalogue" << location;
        return all + command;
    }
    bool onServer() const { return name == "server"; }
};

// An empty catalogue on the named engine ("file" or "server"), made by `init`; null when the
// test server does not run.
std::unique_ptr<Catalogue> emptyCatalogue(const QString& engine)
{
    auto catalogue = std::make_unique<Catalogue>();
    catalogue->name = engine;
    if (engine == "server") {
        catalogue->location = testServerUrl();
        if (catalogue->location.isEmpty())
            return nullptr;
        emptyTestServer(catalogue->location);
    } else {
        catalogue->location = catalogue->home.file("Data/Data.mdb");
    }
    const CliRun init = runCli(catalogue->args({"init"}));
    EXPECT_EQ(init.status, 0) << init.err.toStdString();
    return catalogue;
}

// Makes every thumbnail insert of the catalogue fail, as a full disk or a broken row would.
void refuseThumbnails(const Catalogue& catalogue)
{
    DBConnection db;
    db.open(catalogue.location);
    if (catalogue.onServer())
        db.exec("CREATE FUNCTION refuse_thumbnail() RETURNS trigger LANGUAGE plpgsql AS "
                "$$BEGIN RAISE EXCEPTION 'no room for thumbnails'; END$$; "
                "CREATE TRIGGER RefuseThumbnails BEFORE INSERT ON Thumbnails FOR EACH ROW "
                "EXECUTE FUNCTION refuse_thumbnail();");
    else
        db.exec("CREATE TRIGGER RefuseThumbnails BEFORE INSERT ON Thumbnails BEGIN "
                "SELECT RAISE(ABORT, 'no room for thumbnails'); END;");
}

class EngineTest : public ::testing::TestWithParam<const char*>
{
};

} // namespace

// A statement that fails inside a transaction: on the server the transaction is spoilt and
// its COMMIT is an error that keeps nothing, never a quiet rollback taken for a success;
// within a savepoint the failure costs only itself, as each statement on a catalogue file.
TEST_P(EngineTest, AFailedStatementSpoilsItsTransactionUnlessASavepointHoldsIt)
{
    const std::unique_ptr<Catalogue> catalogue = emptyCatalogue(GetParam());
    SKIP_WITHOUT_TEST_SERVER(catalogue ? catalogue->location : QString());
    DBConnection db;
    db.open(catalogue->location);
    db.exec("CREATE TABLE Rows (A BIGINT PRIMARY KEY)");
    const QString insert = "INSERT INTO Rows (A) VALUES (?)";

    {
        Transaction transaction(db);
        db.exec(insert, {1});
        EXPECT_THROW(db.exec(insert, {1}), SqlError);
        if (catalogue->onServer()) {
            EXPECT_THROW(transaction.commit(), SqlError);
            EXPECT_EQ(count(db, "SELECT count(*) FROM Rows"), 0);
        } else {
            transaction.commit();
            EXPECT_EQ(count(db, "SELECT count(*) FROM Rows"), 1);
        }
    }
    EXPECT_FALSE(db.inTransaction());

    db.exec("DELETE FROM Rows");
    {
        Transaction transaction(db);
        db.exec(insert, {1});
        try {
            Savepoint alone(db);
            db.exec(insert, {1});
            alone.release();
            ADD_FAILURE() << "the second row of one key was stored";
        } catch (const SqlError&) {
        }
        db.exec(insert, {2});
        transaction.commit();
    }
    EXPECT_EQ(count(db, "SELECT count(*) FROM Rows"), 2);
}

// A thumbnail that cannot be stored costs only the picture: the add and the update of a volume
// go through with every file's row, on the server as on a catalogue file.
TEST_P(EngineTest, AThumbnailThatCannotBeStoredCostsOnlyThePicture)
{
    SKIP_WITHOUT_TESTDATA();
    const std::unique_ptr<Catalogue> catalogue = emptyCatalogue(GetParam());
    SKIP_WITHOUT_TEST_SERVER(catalogue ? catalogue->location : QString());
    QTemporaryDir tree;
    makeTree(tree.path());
    refuseThumbnails(*catalogue);

    const CliRun add = runCli(catalogue->args({"add", tree.path(), "--category", "Discs"}));
    ASSERT_EQ(add.status, 0) << add.err.toStdString();
    const qint64 key = addedKey(add);
    ASSERT_GT(key, 0) << add.out.toStdString();

    // A changed picture is read again and a new one added; both thumbnails are refused.
    QFile::remove(tree.path() + "/2008/Paris/IMG_0001.JPG");
    ASSERT_TRUE(QFile::copy(testdataDir() + "/camera/jpg/Canon_DIGITAL_IXUS_400.jpg",
                            tree.path() + "/2008/Paris/IMG_0001.JPG"));
    ASSERT_TRUE(QFile::copy(testdataDir() + "/camera/jpg/Canon_40D.jpg",
                            tree.path() + "/Notes/IMG_0002.JPG"));
    writeBytes(tree.path() + "/Notes/c.txt", "c");
    const CliRun update = runCli(catalogue->args({"update", QString::number(key)}));
    ASSERT_EQ(update.status, 0) << update.err.toStdString();
    EXPECT_TRUE(update.out.contains("2 added, 1 changed, 0 removed")) << update.out.toStdString();

    DBConnection db;
    db.open(catalogue->location);
    EXPECT_EQ(count(db, "SELECT count(*) FROM Files WHERE VolumnID = ?", {key}), kTreeFiles + 2);
    EXPECT_EQ(count(db, "SELECT count(*) FROM Files WHERE FileName = ?", {"IMG_0002.JPG"}), 1);
    EXPECT_EQ(count(db, "SELECT count(*) FROM Thumbnails"), 0);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, EngineTest, ::testing::Values("file", "server"),
                         [](const auto& info) { return std::string(info.param); });

namespace
{

// A catalogue on the server with one volume of the tree, and a trigger that makes the server
// give up the first `conflicts` updates of a volume's row as a serialization failure would
// (a sequence counts the tries: it is not rolled back with them).
class ConflictTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_TESTDATA();
        catalogue = emptyCatalogue("server");
        SKIP_WITHOUT_TEST_SERVER(catalogue ? catalogue->location : QString());
        makeTree(tree.path());
        const CliRun add = runCli(catalogue->args({"add", tree.path(), "--category", "Discs"}));
        ASSERT_EQ(add.status, 0) << add.err.toStdString();
        key = addedKey(add);
        db.open(catalogue->location);
        db.setCommandErrorReport(
            [this](const QString& message, const QString&) { reported << message; });
        db.exec("CREATE TABLE Conflicts (n BIGINT); INSERT INTO Conflicts VALUES (0); "
                "CREATE SEQUENCE Tries; "
                "CREATE FUNCTION give_up() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN "
                "IF nextval('Tries') <= (SELECT n FROM Conflicts) THEN RAISE EXCEPTION "
                "'could not serialize access due to concurrent update' USING ERRCODE = "
                "'serialization_failure'; END IF; RETURN NEW; END$$; "
                "CREATE TRIGGER GiveUp BEFORE UPDATE ON Volumns FOR EACH ROW "
                "EXECUTE FUNCTION give_up();");
    }
    void conflicts(int n) { db.exec("UPDATE Conflicts SET n = ?", {n}); }
    qint64 tries() { return count(db, "SELECT last_value FROM Tries"); }
    QString volumeName() { return QueryValue(db, "SELECT VolumnName FROM Volumns").toString(); }

    std::unique_ptr<Catalogue> catalogue;
    QTemporaryDir tree;
    qint64 key = 0;
    DBConnection db;
    QStringList reported;
};

} // namespace

// A statement of its own (a rename) and a transaction of several are run again when the
// server gives them up, and go through; past a few tries the server's message is reported and
// nothing of them stays.
TEST_F(ConflictTest, AWriteTheServerGivesUpIsRunAgainAFewTimesThenReported)
{
    conflicts(2);
    UpdateVolumn(db, key, 1, "Renamed", "");
    EXPECT_EQ(volumeName(), "Renamed");
    EXPECT_EQ(tries(), 3);
    EXPECT_TRUE(reported.isEmpty()) << reported.join('\n').toStdString();

    conflicts(100);
    UpdateVolumn(db, key, 1, "Never", "");
    EXPECT_EQ(volumeName(), "Renamed");
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].contains("could not serialize access")) << reported[0].toStdString();
    const qint64 triesOfOne = tries() - 3;
    EXPECT_GT(triesOfOne, 1);
    EXPECT_LT(triesOfOne, 10);

    // Several statements: the category added before the conflict is added once, or not at
    // all.
    const auto addCategoryAndRename = [&](const QString& name) {
        db.exec("INSERT INTO Categories (\"Name\") VALUES (?)", {name});
        db.exec("UPDATE Volumns SET VolumnName = ? WHERE VolumnID = ?", {name, key});
    };
    conflicts(int(tries()) + 2);
    runTransaction(db, [&] { addCategoryAndRename("Twice"); });
    EXPECT_EQ(count(db, "SELECT count(*) FROM Categories WHERE \"Name\" = ?", {"Twice"}), 1);
    EXPECT_EQ(volumeName(), "Twice");

    conflicts(int(tries()) + 100);
    try {
        runTransaction(db, [&] { addCategoryAndRename("Lost"); });
        ADD_FAILURE() << "a transaction the server always gave up went through";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.isConflict());
        EXPECT_TRUE(e.message().contains("could not serialize access"));
    }
    EXPECT_EQ(count(db, "SELECT count(*) FROM Categories WHERE \"Name\" = ?", {"Lost"}), 0);
    EXPECT_EQ(volumeName(), "Twice");
    EXPECT_FALSE(db.inTransaction());
}

namespace
{

class VolumeMarkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_TESTDATA();
        catalogue = emptyCatalogue("server");
        SKIP_WITHOUT_TEST_SERVER(catalogue ? catalogue->location : QString());
        makeTree(tree.path());
    }
    qint64 volumes()
    {
        DBConnection db;
        db.open(catalogue->location);
        return count(db, "SELECT count(*) FROM Volumns");
    }

    std::unique_ptr<Catalogue> catalogue;
    QTemporaryDir tree;
};

const char* const kBusy = "is being added, updated or deleted on another desktop";

} // namespace

// While another connection holds a volume's mark, its update and its delete are refused with a
// message naming it; once the mark is let go, or its connection ends without letting go, they
// go through.
TEST_F(VolumeMarkTest, AVolumeMarkedElsewhereIsNeitherUpdatedNorDeleted)
{
    const CliRun add =
        runCli(catalogue->args({"add", tree.path(), "--category", "Discs", "--name", "Holiday"}));
    ASSERT_EQ(add.status, 0) << add.err.toStdString();
    const QString key = QString::number(addedKey(add));

    auto other = std::make_unique<DBConnection>();
    other->open(catalogue->location);
    auto mark = std::make_unique<VolumeMark>(*other, key.toLongLong());
    ASSERT_TRUE(mark->held());
    {
        DBConnection third;
        third.open(catalogue->location);
        EXPECT_FALSE(VolumeMark(third, key.toLongLong()).held());
    }
    for (const QStringList& command :
         {QStringList{"update", key}, QStringList{"delete-volume", key}}) {
        SCOPED_TRACE(command.join(' ').toStdString());
        const CliRun refused = runCli(catalogue->args(command));
        EXPECT_EQ(refused.status, 1);
        EXPECT_TRUE(refused.err.contains(QString("The volume Holiday ") + kBusy))
            << refused.err.toStdString();
    }
    EXPECT_EQ(volumes(), 1);

    mark.reset();
    const CliRun update = runCli(catalogue->args({"update", key}));
    EXPECT_EQ(update.status, 0) << update.err.toStdString();

    mark = std::make_unique<VolumeMark>(*other, key.toLongLong());
    ASSERT_TRUE(mark->held());
    other->close(); // as a desktop that crashed or lost the network
    const CliRun deleted = runCli(catalogue->args({"delete-volume", key}));
    EXPECT_EQ(deleted.status, 0) << deleted.err.toStdString();
    EXPECT_EQ(volumes(), 0);
}

// A volume being added is marked by the program adding it: another program's start leaves its
// unfinished scan alone and its delete is refused. When that program dies, the mark goes with
// its connection, and the next start removes what the scan had stored.
TEST_F(VolumeMarkTest, AVolumeBeingAddedIsMarkedUntilItsProgramEnds)
{
    QProcess adding;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PIXLORE_HOLD_SCAN_AT_FILE", "2");
    adding.setProcessEnvironment(environment);
    adding.start(PIXLORE_CLI_PATH,
                 catalogue->args({"add", tree.path(), "--category", "Discs", "--name", "Growing"}));
    ASSERT_TRUE(adding.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&] { return volumes() == 1; }, 30000));
    DBConnection db;
    db.open(catalogue->location);
    const QString key = QueryValue(db, "SELECT VolumnID FROM Volumns").toString();

    const CliRun list = runCli(catalogue->args({"list"}));
    EXPECT_EQ(list.status, 0) << list.err.toStdString();
    const CliRun refused = runCli(catalogue->args({"delete-volume", key}));
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(kBusy)) << refused.err.toStdString();
    EXPECT_EQ(volumes(), 1);
    EXPECT_EQ(count(db, "SELECT count(*) FROM UnfinishedScans"), 1);

    adding.kill();
    ASSERT_TRUE(adding.waitForFinished());
    // The server notices the connection gone at once, or a moment later.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return runCli(catalogue->args({"list"})).status == 0 && volumes() == 0; }, 30000));
    EXPECT_EQ(count(db, "SELECT count(*) FROM UnfinishedScans"), 0);
    EXPECT_EQ(count(db, "SELECT count(*) FROM Files"), 0);
}

// Two programs adding and deleting volumes at once, round after round: afterwards the
// catalogue holds every volume whose add succeeded and was not deleted, each whole, and
// nothing of the others.
TEST(TwoDesktopsTest, AddsAndDeletesAtOnceKeepEveryCommittedChange)
{
    SKIP_WITHOUT_TESTDATA();
    const std::unique_ptr<Catalogue> catalogue = emptyCatalogue("server");
    SKIP_WITHOUT_TEST_SERVER(catalogue ? catalogue->location : QString());
    QTemporaryDir tree;
    makeTree(tree.path());
    QTemporaryDir otherHome; // the other desktop's own settings and log
    const auto argsIn = [&](const QString& home, const QStringList& command) {
        return QStringList{"--home", home, "--yes", "--catalogue", catalogue->location} + command;
    };
    const auto addOf = [&](const QString& name) {
        return QStringList{"add", tree.path(), "--new", "--category", "Discs", "--name", name};
    };
    ASSERT_EQ(runCli(catalogue->args(addOf("First"))).status, 0);

    QSet<qint64> expected;
    QList<qint64> deletable;
    {
        DBConnection db;
        db.open(catalogue->location);
        deletable << QueryValue(db, "SELECT VolumnID FROM Volumns").toLongLong();
        expected << deletable.first();
    }
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // One program adds while the other deletes the oldest volume left, or adds too.
        const bool bothAdd = round % 3 == 2 || deletable.isEmpty();
        const qint64 doomed = bothAdd ? 0 : deletable.takeFirst();
        QStringList commands[2] = {
            argsIn(catalogue->home.path(), addOf(QString("A%1").arg(round))),
            argsIn(otherHome.path(), bothAdd
                                         ? addOf(QString("B%1").arg(round))
                                         : QStringList{"delete-volume", QString::number(doomed)})};
        QProcess programs[2];
        for (int i = 0; i < 2; ++i)
            programs[i].start(PIXLORE_CLI_PATH, commands[i]);
        for (QProcess& program : programs)
            ASSERT_TRUE(program.waitForFinished(120000));
        for (int i = 0; i < 2; ++i) {
            const CliRun run{programs[i].exitCode(),
                             QString::fromUtf8(programs[i].readAllStandardOutput()),
                             QString::fromUtf8(programs[i].readAllStandardError())};
            if (run.status != 0) {
                // A failure must be a clean one; none is expected here.
                ADD_FAILURE() << commands[i].join(' ').toStdString() << ": "
                              << run.err.toStdString() << "\nLog:\n"
                              << readFile(commands[i][1] + "/Log.txt").toStdString();
                continue;
            }
            if (i == 1 && !bothAdd) {
                expected.remove(doomed);
                continue;
            }
            const qint64 key = addedKey(run);
            EXPECT_GT(key, 0) << run.out.toStdString();
            expected << key;
            deletable << key;
        }
    }

    DBConnection db;
    db.open(catalogue->location);
    QSet<qint64> stored;
    {
        SqlQuery volumes(db, "SELECT VolumnID FROM Volumns");
        while (volumes.next())
            stored << volumes.int64(0);
    }
    EXPECT_EQ(stored, expected);
    for (const qint64 key : std::as_const(stored)) {
        SCOPED_TRACE(key);
        EXPECT_EQ(count(db, "SELECT count(*) FROM Folders WHERE VolumnID = ?", {key}),
                  kTreeFolders);
        EXPECT_EQ(count(db, "SELECT count(*) FROM Files WHERE VolumnID = ?", {key}), kTreeFiles);
        EXPECT_EQ(count(db,
                        "SELECT count(*) FROM Thumbnails t JOIN Files f ON f.FileID = t.FileID "
                        "WHERE f.VolumnID = ?",
                        {key}),
                  1);
    }
    EXPECT_EQ(count(db, "SELECT count(*) FROM UnfinishedScans"), 0);
    EXPECT_EQ(count(db, "SELECT count(*) FROM Categories"), 1);
    // Nothing refers to a row that is gone.
    EXPECT_EQ(count(db, "SELECT count(*) FROM Folders d WHERE d.ParentFolderID <> 0 AND NOT "
                        "EXISTS (SELECT 1 FROM Folders p WHERE p.FolderID = d.ParentFolderID)"),
              0);
    EXPECT_EQ(count(db, "SELECT count(*) FROM Files f WHERE f.FolderID <> 0 AND NOT EXISTS "
                        "(SELECT 1 FROM Folders d WHERE d.FolderID = f.FolderID AND "
                        "d.VolumnID = f.VolumnID)"),
              0);
    EXPECT_EQ(count(db, "SELECT count(*) FROM Volumns v WHERE NOT EXISTS "
                        "(SELECT 1 FROM Categories c WHERE c.CategoryID = v.CategoryID)"),
              0);
}
