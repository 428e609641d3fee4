/*
 * Checks that FolderPlaces joins the volume name and the chain of folder names into a file's
 * place, and that chain lookups stop at a missing or repeated parent rather than looping. The
 * fixture stores one volume holding 2008 and, inside it, Paris.
 */
#include "ModelFixture.h"

#include "model/FolderPlaces.h"

#include <vector>

namespace
{

class FolderPlacesTest : public CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        disc = insertVolume(0, "Holiday discs");
        year = insertFolder(disc, 0, "2008");
        paris = insertFolder(disc, year, "Paris");
    }
    void setParent(int folder, int parent)
    {
        // Rewrites a parent key directly, so the test can build a cycle.
        db.exec("UPDATE Folders SET ParentFolderID = ? WHERE FolderID = ?", {parent, folder});
    }

    int disc = 0;
    int year = 0;
    int paris = 0;
    FolderPlaces places{db};
};

TEST_F(FolderPlacesTest, APlaceIsTheVolumeAndTheFoldersDownToTheFile)
{
    EXPECT_EQ(places.placeText(disc, paris), "Holiday discs / 2008 / Paris");
    EXPECT_EQ(places.placeText(disc, year), "Holiday discs / 2008");
    EXPECT_EQ(places.placeText(disc, 0), "Holiday discs");
    // The chain runs from the top folder down to the folder itself; key 0 and an unknown key both
    // give an empty chain.
    EXPECT_EQ(places.folderChain(paris), (std::vector<qint64>{year, paris}));
    EXPECT_TRUE(places.folderChain(0).empty());
    EXPECT_TRUE(places.folderChain(9999).empty());
}

// A damaged Folders table must not hang or crash the search that asks where a file lies:
// the place ends where the chain of parents breaks.
TEST_F(FolderPlacesTest, ABrokenChainOfParentsEndsThePlaceWhereItBreaks)
{
    // Parent 7777 has no row, so the chain holds only the folder itself.
    const int lost = insertFolder(disc, 7777, "Lost");
    EXPECT_EQ(places.placeText(disc, lost), "Holiday discs / Lost");
    EXPECT_EQ(places.folderChain(lost), (std::vector<qint64>{lost}));

    const int a = insertFolder(disc, 0, "a");
    const int b = insertFolder(disc, a, "b");
    setParent(a, b);
    // Asked after the cycle is made, b's chain stops once a would repeat.
    FolderPlaces fresh(db);
    EXPECT_EQ(fresh.folderChain(b), (std::vector<qint64>{a, b}));
    EXPECT_EQ(fresh.placeText(disc, b), "Holiday discs / a / b");
    EXPECT_EQ(fresh.placeText(9999, 0), "") << "a volume not in the catalogue";
}

} // namespace
