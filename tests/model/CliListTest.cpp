#include "ModelFixture.h"

using namespace testing_support;

TEST(CliListTest, ShowsTheTreeIndentedWithTheCountsOfEachVolume)
{
    TempHome home;
    ASSERT_EQ(runCli({"--home", home.path(), "init"}).status, 0);
    {
        DBConnection db;
        db.open(home.file("Data/Data.mdb"));
        db.exec("INSERT INTO Categories (CategoryID, ParentCategoryID, [Name], ImageIndex) VALUES "
                "(1, 0, 'Photos', 0), (2, 1, 'Trips', 0), (3, 0, 'Music', 1)");
        db.exec("INSERT INTO Volumns (VolumnID, CategoryID, VolumnName) VALUES "
                "(1, 1, 'Disc 1'), (2, 2, 'Ärger''s card'), (3, 3, 'Tape')");
        db.exec("INSERT INTO Folders (FolderID, VolumnID, ParentFolderID, FolderName) VALUES "
                "(1, 1, 0, 'A'), (2, 1, 1, 'B')");
        db.exec("INSERT INTO Files (VolumnID, FolderID, [Size], FileName) VALUES "
                "(1, 1, 1048576, 'a'), (1, 2, 1048576, 'b'), (1, 0, 1024, 'c'), "
                "(2, 0, 2048, 'd')");
    }
    const CliRun run = runCli({"--home", home.path(), "list"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "Categories\n"
                       "  Music [Music]\n"
                       "    #3 Tape: 0 Folders, 0 Files, 0 KB\n"
                       "  Photos [Image]\n"
                       "    Trips [Image]\n"
                       "      #2 Ärger's card: 0 Folders, 1 Files, 2 KB\n"
                       "    #1 Disc 1: 2 Folders, 3 Files, 2,049 KB\n");

    EXPECT_EQ(runCli({"--home", home.path(), "list", "extra"}).status, 2);
}

TEST(CliListTest, AnEmptyCatalogueShowsOnlyTheRoot)
{
    TempHome home;
    const CliRun run = runCli({"--home", home.path(), "list"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "Categories\n");
}
