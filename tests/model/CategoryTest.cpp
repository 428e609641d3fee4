/*
 * Tests TCategory persistence and the catalogue's in-memory edits on top of the CatalogueTest
 * fixture. Categories come either from TCategory::Save, through the local newCategory helper, or
 * from the fixture's insert helpers before a TCatalog is built. The row helper reads the stored
 * columns straight from the table, so checks compare memory against the database. The tests cover
 * saving, updating and deleting one row, refusing cycles, the parents offered for a category,
 * moving categories and volumes between lists, hanging new objects into the tree, removing from
 * memory only, and the counts.
 */
#include "ModelFixture.h"

#include "model/ObjectEdits.h"

using namespace testing_support;

namespace
{

class CategoryTest : public CatalogueTest
{
protected:
    // Saves at once, so the returned object already holds the ID the database assigned.
    std::unique_ptr<TCategory> newCategory(int parent, const QString& name, int type)
    {
        auto category = std::make_unique<TCategory>(db);
        category->ParentCategoryID = parent;
        category->Name = name;
        category->ImageIndex = type;
        category->Save();
        return category;
    }

    // Reads one row's stored parent, name and type, in that order, as a list.
    QVariantList row(int id)
    {
        return QueryValue(db,
                          "SELECT ParentCategoryID, [Name], ImageIndex FROM Categories "
                          "WHERE CategoryID = ?",
                          {id})
            .toList();
    }
};

} // namespace

TEST_F(CategoryTest, SiblingsOfTheSameNameAreBothStoredAndTheKeyReadBackIsTheNewOne)
{
    auto first = newCategory(0, "Holidays", TCategory::Image);
    // The same parent and name twice: both rows are written, and the second gets the larger key,
    // which is also the largest stored under that parent and name.
    auto second = newCategory(0, "Holidays", TCategory::Image);
    EXPECT_GT(first->ID, 0);
    EXPECT_GT(second->ID, first->ID);
    EXPECT_EQ(QueryValue(db,
                         "SELECT MAX(CategoryID) FROM Categories WHERE ParentCategoryID=? "
                         "AND [Name]=?",
                         {0, "Holidays"})
                  .toInt(),
              second->ID);
    EXPECT_EQ(rowCount("Categories"), 2);
}

TEST_F(CategoryTest, NamesAndTypesComeBackUnchangedAfterARestart)
{
    // Quotes, a dash and non-ASCII letters check that names come back unchanged after going
    // through the database.
    auto music = newCategory(0, "Rock 'n' Roll – Ärger", TCategory::Music);
    auto sub = newCategory(music->ID, "東京 '84", TCategory::Video);

    TCatalog catalog(db);
    ASSERT_EQ(catalog.Categories.size(), 1u);
    const TCategory& top = *catalog.Categories[0];
    EXPECT_EQ(top.Name, "Rock 'n' Roll – Ärger");
    EXPECT_EQ(top.ImageIndex, TCategory::Music);
    ASSERT_EQ(top.SubCategories.size(), 1u);
    EXPECT_EQ(top.SubCategories[0]->Name, "東京 '84");
    EXPECT_EQ(top.SubCategories[0]->ImageIndex, TCategory::Video);
    EXPECT_EQ(top.SubCategories[0]->ParentCategoryID, music->ID);
}

TEST_F(CategoryTest, AnUpdateWritesParentNameAndTypeOfTheOneRow)
{
    auto a = newCategory(0, "A", TCategory::Image);
    auto b = newCategory(0, "B", TCategory::Image);
    b->Name = "B renamed";
    b->ImageIndex = TCategory::Other;
    b->ParentCategoryID = a->ID;
    b->Save();
    // Only b's row takes the new parent, name and type; a's row keeps its values.
    EXPECT_EQ(row(b->ID), (QVariantList{a->ID, "B renamed", TCategory::Other}));
    EXPECT_EQ(row(a->ID), (QVariantList{0, "A", TCategory::Image}));
}

TEST_F(CategoryTest, DeletingRemovesExactlyItsRow)
{
    auto a = newCategory(0, "A", TCategory::Image);
    auto b = newCategory(0, "B", TCategory::Image);
    // Deleting b leaves one row, and a's row still reads back with its three columns.
    b->Delete();
    EXPECT_EQ(rowCount("Categories"), 1);
    EXPECT_EQ(row(a->ID).size(), 3);
}

TEST_F(CategoryTest, ACategoryCannotBeSavedBelowItselfOrItsDescendants)
{
    auto top = newCategory(0, "Top", TCategory::Image);
    auto child = newCategory(top->ID, "Child", TCategory::Image);
    auto grandchild = newCategory(child->ID, "Grandchild", TCategory::Image);

    // Saving top under itself, its child or its grandchild must each throw CategoryCycleError
    // before writing, so the stored parent stays 0.
    for (int parent : {top->ID, child->ID, grandchild->ID}) {
        top->ParentCategoryID = parent;
        EXPECT_THROW(top->Save(), CategoryCycleError) << parent;
    }
    EXPECT_EQ(row(top->ID).at(0).toInt(), 0);

    // Moving a leaf elsewhere is fine, also when the stored tree already holds a loop.
    db.exec("INSERT INTO Categories (CategoryID, ParentCategoryID, [Name], ImageIndex) VALUES "
            "(100, 101, 'Loop A', 3), (101, 100, 'Loop B', 3)");
    // Moving the grandchild under 100 must succeed although 100 and 101 point at each other, so
    // the cycle check has to end on a stored loop rather than walk it forever.
    grandchild->ParentCategoryID = 100;
    // Save with WriteErrors::Report returns true when the write succeeds.
    EXPECT_TRUE(grandchild->Save(WriteErrors::Report));
    EXPECT_EQ(row(grandchild->ID).at(0).toInt(), 100);
}

TEST_F(CategoryTest, TheParentsOfferedLeaveOutExactlyTheSubtreeAlsoWithKeysBeyondThirtyTwoBits)
{
    // 2^32 + 2 cut to 32 bits is 2, the key of an unrelated category.
    db.exec("INSERT INTO Categories (CategoryID, ParentCategoryID, [Name], ImageIndex) VALUES "
            "(4294967297, 0, 'Top', 3), (4294967298, 4294967297, 'Child', 3), "
            "(4294967299, 4294967298, 'Grandchild', 3), (2, 0, 'Other', 3)");
    QStringList offered;
    // Asking for the choices for Top leaves out Top, Child and Grandchild and offers only Other.
    for (const CategoryChoice& choice : categoryChoices(db, 4294967297LL))
        offered << choice.name;
    EXPECT_EQ(offered, QStringList{"Other"});
}

TEST_F(CategoryTest, MovesInTheCatalogueCarryTheObjectToItsNewList)
{
    const int photos = insertCategory(0, "Photos", TCategory::Image);
    const int music = insertCategory(0, "Music", TCategory::Music);
    const int trips = insertCategory(photos, "Trips", TCategory::Image);
    const int disc = insertVolume(photos, "Disc 1");
    TCatalog catalog(db);

    TCategory* tripsObject = catalog.findCategory(trips);
    ASSERT_NE(tripsObject, nullptr);
    // Photos cannot go under its own child Trips, and canMoveCategory and MoveCategory agree on
    // that. MoveCategory also refuses the category itself and an unknown key.
    EXPECT_FALSE(catalog.canMoveCategory(*catalog.findCategory(photos), trips));
    EXPECT_FALSE(catalog.MoveCategory(*catalog.findCategory(photos), trips));
    EXPECT_FALSE(catalog.MoveCategory(*catalog.findCategory(photos), photos));
    EXPECT_FALSE(catalog.MoveCategory(*tripsObject, 9999)); // no such category
    // The refused moves wrote nothing: Photos still has parent 0.
    EXPECT_EQ(row(photos).at(0).toInt(), 0);

    // The move keeps the same object: the pointer held before is now the one in Music's list, and
    // Photos' list is empty.
    ASSERT_TRUE(catalog.MoveCategory(*tripsObject, music));
    EXPECT_TRUE(catalog.findCategory(photos)->SubCategories.empty());
    ASSERT_EQ(catalog.findCategory(music)->SubCategories.size(), 1u);
    EXPECT_EQ(catalog.findCategory(music)->SubCategories[0].get(), tripsObject);
    EXPECT_EQ(tripsObject->ImageIndex, TCategory::Image);
    ASSERT_TRUE(catalog.MoveCategory(*tripsObject, 0));
    // Moving to 0 makes Trips top-level, and the top-level list stays in name order.
    EXPECT_EQ(namesOf(catalog.Categories), (QStringList{"Music", "Photos", "Trips"}));

    TVolumn* discObject = catalog.findVolume(disc);
    // MoveVolume moves the same object from Photos to Music, and refuses an unknown category.
    ASSERT_TRUE(catalog.MoveVolume(*discObject, music));
    EXPECT_TRUE(catalog.findCategory(photos)->Volumns.empty());
    EXPECT_EQ(catalog.findCategory(music)->Volumns.at(0).get(), discObject);
    EXPECT_FALSE(catalog.MoveVolume(*discObject, 9999));

    // What the moves wrote is what the next start shows.
    TCatalog reloaded(db);
    // A fresh TCatalog over the same db shows the moves were written, not only made in memory.
    EXPECT_EQ(namesOf(reloaded.Categories), (QStringList{"Music", "Photos", "Trips"}));
    EXPECT_EQ(namesOf(reloaded.findCategory(music)->Volumns), QStringList{"Disc 1"});
    EXPECT_EQ(reloaded.findCategory(trips)->ImageIndex, TCategory::Image);
}

TEST_F(CategoryTest, NewObjectsHangIntoTheListOfTheirParent)
{
    const int photos = insertCategory(0, "Photos", TCategory::Image);
    TCatalog catalog(db);

    // The new category is saved first so it has an ID. addCategory then takes ownership and
    // returns a reference to the object now in Photos' list.
    auto sub = std::make_unique<TCategory>(db);
    sub->ParentCategoryID = photos;
    sub->Name = "New";
    sub->Save();
    TCategory& added = catalog.addCategory(std::move(sub));
    EXPECT_EQ(catalog.findCategory(photos)->SubCategories.at(0).get(), &added);

    auto volumn = std::make_unique<TVolumn>(db);
    volumn->CategoryID = added.ID;
    volumn->Name = "Disc";
    // Store returns true once the volume is written, and addVolume then makes it findable by its
    // key.
    ASSERT_TRUE(volumn->Store());
    TVolumn& hung = catalog.addVolume(std::move(volumn));
    EXPECT_EQ(catalog.findVolume(hung.ID), &hung);

    auto stray = std::make_unique<TCategory>(db);
    stray->ParentCategoryID = 4711;
    // A parent key with no category in the tree makes addCategory throw PixloreError.
    EXPECT_THROW(catalog.addCategory(std::move(stray)), PixloreError);
}

TEST_F(CategoryTest, RemovingFreesTheFirstObjectWithTheKeyOnly)
{
    const int photos = insertCategory(0, "Photos", TCategory::Image);
    const int trips = insertCategory(photos, "Trips", TCategory::Image);
    const int disc = insertVolume(photos, "Disc 1");
    TCatalog catalog(db);
    TCategory& category = *catalog.findCategory(photos);

    // Unknown keys change nothing, and RemoveCategory does not reach Trips, which is not
    // top-level, so both lists keep their one entry.
    category.RemoveVolumn(4711);
    category.RemoveSubCategory(4711);
    catalog.RemoveCategory(trips); // not a top-level one
    EXPECT_EQ(category.Volumns.size(), 1u);
    EXPECT_EQ(category.SubCategories.size(), 1u);

    category.RemoveVolumn(disc);
    category.RemoveSubCategory(trips);
    EXPECT_TRUE(category.Volumns.empty());
    EXPECT_TRUE(category.SubCategories.empty());
    catalog.RemoveCategory(photos);
    EXPECT_TRUE(catalog.Categories.empty());
    EXPECT_EQ(rowCount("Categories"), 2); // the model never deletes rows by itself
}

TEST_F(CategoryTest, TheCountsCoverTheCategorysOwnVolumesAtEveryDepth)
{
    const int photos = insertCategory(0, "Photos");
    const int sub = insertCategory(photos, "Sub");
    const int v1 = insertVolume(photos, "V1");
    const int v2 = insertVolume(photos, "V2");
    const int other = insertVolume(sub, "Other");
    const int f1 = insertFolder(v1, 0, "F1");
    insertFolder(v1, f1, "F1a");
    insertFolder(v2, 0, "F2");
    insertFolder(other, 0, "Elsewhere");
    insertFile(v1, f1, "a", 1);
    insertFile(v2, 0, "root", 1);
    insertFile(other, 0, "x", 1);

    TCatalog catalog(db);
    // The counts cover only Photos' own volumes V1 and V2: folders F1, F1a and F2, and files a and
    // root. Sub's volume Other is not included.
    const TCategory& category = *catalog.findCategory(photos);
    EXPECT_EQ(category.VolumnCount(), 2);
    EXPECT_EQ(category.FolderCount(), 3);
    EXPECT_EQ(category.FileCount(), 2);

    // The catalogue-wide counts include every category and volume, Sub and Other among them.
    catalog.CountContents();
    EXPECT_EQ(catalog.CategoryCount, 2);
    EXPECT_EQ(catalog.VolumnCount, 3);
    EXPECT_TRUE(catalog.Counted);
    // Counted afresh: a category added in the same run shows.
    auto added = std::make_unique<TCategory>(db);
    added->Name = "Added";
    added->Save();
    catalog.addCategory(std::move(added));
    // CountContents recounts on each call rather than keeping its first result, so the added
    // category raises CategoryCount to 3.
    catalog.CountContents();
    EXPECT_EQ(catalog.CategoryCount, 3);
}
