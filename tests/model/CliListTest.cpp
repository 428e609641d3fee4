#include "ModelFixture.h"

#include "model/DisplayText.h"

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

TEST(CliListTest, CountsADamagedCatalogueAsTheLoadedModelDoes)
{
    TempHome home;
    ASSERT_EQ(runCli({"--home", home.path(), "init"}).status, 0);
    QString expected = "Categories\n  Photos [Image]\n";
    {
        DBConnection db;
        db.open(home.file("Data/Data.mdb"));
        db.exec("INSERT INTO Categories (CategoryID, ParentCategoryID, [Name], ImageIndex) VALUES "
                "(1, 0, 'Photos', 0), (2, 9, 'Lost', 0)");
        db.exec("INSERT INTO Volumns (VolumnID, CategoryID, VolumnName) VALUES "
                "(1, 1, 'A'), (2, 1, 'B'), (3, 2, 'In a lost category')");
        // Volume A: a chain three deep, a folder whose VolumnID says B, a folder below a
        // missing parent and two folders that are each other's parent.
        db.exec("INSERT INTO Folders (FolderID, VolumnID, ParentFolderID, FolderName) VALUES "
                "(1, 1, 0, 'top'), (2, 1, 1, 'mid'), (3, 1, 2, 'deep'), (4, 2, 1, 'stray'), "
                "(5, 1, 99, 'orphan'), (6, 1, 7, 'loop1'), (7, 1, 6, 'loop2'), "
                "(8, 2, 0, 'btop')");
        // Files in each of them, in the roots, in a missing folder, one with its folder's
        // key but the other volume's, and an empty one.
        db.exec("INSERT INTO Files (VolumnID, FolderID, [Size], FileName) VALUES "
                "(1, 1, 1000, 'a'), (1, 3, 2000, 'b'), (2, 4, 4000, 'c'), (1, 5, 8000, 'd'), "
                "(1, 6, 16000, 'e'), (1, 0, 32000, 'f'), (2, 0, 64000, 'g'), "
                "(1, 42, 128000, 'h'), (2, 2, 256000, 'i'), (1, 8, 0, 'j'), "
                "(3, 0, 512000, 'k')");
        // The model, as the window loads it, is what the list must agree with.
        const TCatalog catalog(db);
        ASSERT_EQ(catalog.Categories.size(), 1u);
        for (const auto& volumn : catalog.Categories.front()->Volumns) {
            expected += QStringLiteral("    #%1 %2: %3, %4\n")
                            .arg(volumn->ID)
                            .arg(volumn->Name,
                                 folderFileCountText(volumn->FolderCount(), volumn->FileCount()),
                                 kilobyteText(volumn->TotalSize()));
        }
    }
    const CliRun run = runCli({"--home", home.path(), "list"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, expected);
    // The figures themselves: A has top, mid, deep, stray and the files a, b, c, f, i;
    // B has btop with j and its root's g.
    EXPECT_TRUE(run.out.contains("#1 A: 4 Folders, 5 Files, ")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("#2 B: 1 Folders, 2 Files, ")) << run.out.toStdString();
}
