// The Search page on a catalogue kept on the throwaway PostgreSQL server of the pg_server
// fixture finds and counts what it finds on the same catalogue in a file: the count of the
// rows the list reads at once, and the count made in the background when there are more.
#include "TestServer.h"
#include "TestSupport.h"

#include "app/AppSession.h"
#include "app/DataProvider.h"
#include "ui/ContentsModel.h"
#include "ui/DesktopStart.h"
#include "ui/Form_Main.h"
#include "ui/MainActions.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{

// What the window shows for one search: the status line and the names found, sorted.
struct Found {
    QString status;
    QStringList names;
};

// A home whose catalogue file holds one volume with more files than the list reads at once,
// their names in two letter cases.
void homeWithManyFiles(const TempHome& home)
{
    ASSERT_EQ(runCli({"--home", home.path(), "init"}).status, 0);
    DBConnection db;
    db.open(home.file("Data/Data.mdb"));
    db.exec("INSERT INTO Categories (CategoryID, ParentCategoryID, \"Name\", ImageIndex) VALUES "
            "(1, 0, 'Photos', 0)");
    db.exec("INSERT INTO Volumns (VolumnID, CategoryID, VolumnName, \"Type\", Path) VALUES "
            "(1, 1, 'Disc', 'CD-ROM Drive', '/media/disc/')");
    db.exec("INSERT INTO Folders (FolderID, VolumnID, ParentFolderID, FolderName, Path) VALUES "
            "(1, 1, 0, 'Logs', '/media/disc/')");
    Transaction transaction(db);
    for (int i = 0; i < ContentsModel::kBatchRows + 500; ++i)
        db.exec("INSERT INTO Files (VolumnID, FolderID, \"Size\", FileName, DateModified, "
                "FileType) VALUES (1, ?, ?, ?, '2005-01-01 00:00:00', 'Text')",
                {i % 2, i, QString(i % 3 == 0 ? "Many%1.LOG" : "many%1.log").arg(i)});
    transaction.commit();
}

// Runs each search on the Search page of the window on the home's catalogue and reads what it
// shows once the count is done.
std::vector<Found> searchesIn(const TempHome& home, const QStringList& patterns)
{
    std::vector<Found> found;
    AppSession session;
    std::unique_ptr<TfrmMain> window = startDesktop(session, home.path());
    if (!window) {
        ADD_FAILURE() << "the window did not start";
        return found;
    }
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (const QString& pattern : patterns) {
        window->edtFileName->setText(pattern);
        window->actions.Action_Search->trigger();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return window->statusText(0) != "Counting the files found..."; }, 20000))
            << pattern.toStdString();
        ContentsModel& list = *window->contents();
        list.fetchAll();
        Found shown{window->statusText(0), {}};
        for (int row = 0; row < list.rowCount(); ++row)
            shown.names << list.rowName(row);
        shown.names.sort();
        found.push_back(shown);
    }
    finishDesktop(session, std::move(window));
    EXPECT_TRUE(home.sink.messages.empty()) << home.sink.messages.front().text.toStdString();
    return found;
}

} // namespace

TEST(ServerSearchWindowTest, TheSearchPageFindsAndCountsOnAServerWhatItDoesInAFile)
{
    const QString url = testServerUrl();
    SKIP_WITHOUT_TEST_SERVER(url);
    emptyTestServer(url);
    TempHome inFile;
    homeWithManyFiles(inFile);
    TempHome onServer;
    const CliRun imported = runCli({"--home", onServer.path(), "--catalogue", url,
                                    "import-catalogue", inFile.file("Data/Data.mdb")});
    ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    writeFile(onServer.file("Pixlore.ini"), ("[Main]\nDatabase1=" + url + "\n").toUtf8());

    // More rows than the list reads at once (counted in the background), fewer, one, none;
    // letter case aside, with ? and *.
    const QStringList patterns{"*.log", "many1*", "*5.LOG", "MANY2?99.log", "many7.log", "none*"};
    const std::vector<Found> file = searchesIn(inFile, patterns);
    const std::vector<Found> server = searchesIn(onServer, patterns);
    ASSERT_EQ(file.size(), size_t(patterns.size()));
    ASSERT_EQ(server.size(), size_t(patterns.size()));
    EXPECT_EQ(file[0].status, localNumber("2,500") + " files found");
    EXPECT_EQ(file[1].status, localNumber("1,111") + " files found");
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        SCOPED_TRACE(patterns.at(i).toStdString());
        EXPECT_EQ(server[size_t(i)].status, file[size_t(i)].status);
        EXPECT_EQ(server[size_t(i)].names, file[size_t(i)].names);
    }
}
