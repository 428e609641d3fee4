/*
 * Tests the category dialog by driving TfrmCategory through its ui widgets and checking what it
 * shows and what it writes, both to the database and to the in-memory catalogue. Each test builds
 * categories, volumes, folders and files with the fixture's insert helpers and opens the dialog on
 * a TCategory with ShowCategory. When the catalogue root is also passed, a move updates the
 * catalogue's lists too. The tests then click or type, and read results back with value and
 * rowCount, while messages the dialog raises are checked through the fixture's sink.
 */
#include "DialogFixture.h"

#include "ui/Form_Category.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{

// Collects the text of every item of a combo box in list order, so a whole list can be compared in
// one expectation; an empty box gives an empty list.
QStringList itemTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

class CategoryDialog : public DialogTest
{
protected:
    // Builds an unsaved category on the fixture's connection with the given parent id, where 0
    // means top level. The caller owns it, and OK writes the new row's ID back into it.
    std::unique_ptr<TCategory> newCategory(int parent = 0)
    {
        auto category = std::make_unique<TCategory>(db);
        category->ParentCategoryID = parent;
        return category;
    }
};

TEST_F(CategoryDialog, NewCategoryStartsEmptyRefusesAnEmptyNameAndSavesWhatIsTyped)
{
    // One existing category, so the parent box has an entry besides None.
    insertCategory(0, "Trips");
    auto category = newCategory();
    TfrmCategory dialog;
    dialog.ShowCategory(*category);
    dialog.show();
    const auto& ui = dialog.ui();

    EXPECT_EQ(dialog.windowTitle(), "New Category");
    EXPECT_EQ(ui.cboType->currentText(), "Image");
    EXPECT_EQ(ui.cboParent->currentText(), "None");
    EXPECT_EQ(itemTexts(ui.cboParent), QStringList({"None", "Trips"}));
    EXPECT_EQ(itemTexts(ui.cboType), QStringList({"Image", "Music", "Video", "Other"}));
    EXPECT_TRUE(ui.edtName->text().isEmpty());
    EXPECT_EQ(ui.lblInfo->text(), "0 Volumns, 0 Folders, 0 Files");

    QTest::mouseClick(ui.btnOK, Qt::LeftButton);
    // An empty name gives exactly one error, the dialog stays open with focus on the name field,
    // and nothing is inserted: Trips is still the only row.
    ASSERT_EQ(sink().messages.size(), 1u);
    EXPECT_EQ(sink().messages[0].kind, "error");
    EXPECT_EQ(sink().messages[0].text, "Category name can not be empty.");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.focusWidget(), ui.edtName);
    EXPECT_EQ(rowCount("Categories"), 1);

    // A name of one blank is a name.
    QTest::keyClicks(ui.edtName, " ");
    // The enum value doubles as the box index, so the type box's items follow the enum order;
    // Music is stored as ImageIndex 1, as the query below checks.
    ui.cboType->setCurrentIndex(TCategory::Music);
    // Index 1 is Trips, the only entry after None.
    ui.cboParent->setCurrentIndex(1);
    QTest::mouseClick(ui.btnOK, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_GT(category->ID, 0);
    // Joins name, image index and parent into one string so all three are checked by one query;
    // the expected parent is read from the object, which OK has set to Trips's id.
    EXPECT_EQ(value("SELECT [Name] || '|' || ImageIndex || '|' || ParentCategoryID FROM "
                    "Categories WHERE CategoryID=?",
                    {category->ID})
                  .toString(),
              QStringLiteral(" |1|%1").arg(category->ParentCategoryID));
    EXPECT_GT(category->ParentCategoryID, 0);
}

TEST_F(CategoryDialog, ParentListNeverOffersTheCategoryOrItsDescendants)
{
    const int trips = insertCategory(0, "Trips");
    const int alps = insertCategory(trips, "Alps");
    const int summits = insertCategory(alps, "Summits");
    const int music = insertCategory(0, "Music", TCategory::Music);
    insertCategory(music, "Jazz");
    TCatalog& root = catalog();
    // Returns a pointer into the loaded catalogue's tree, or null for an unknown id.
    TCategory* category = root.findCategory(alps);
    ASSERT_NE(category, nullptr);

    TfrmCategory dialog;
    dialog.ShowCategory(*category, &root);
    const auto& ui = dialog.ui();
    EXPECT_EQ(dialog.windowTitle(), "Category - Alps");
    // Alps and its child Summits are left out, and the rest follow None in alphabetical order
    // whatever their depth, so Jazz, which is under Music, comes first.
    EXPECT_EQ(itemTexts(ui.cboParent), QStringList({"None", "Jazz", "Music", "Trips"}));
    EXPECT_EQ(ui.cboParent->currentText(), "Trips");
    // Item 2 is Music, the only category here created with the Music type, and its entry carries
    // an icon.
    EXPECT_EQ(ui.cboParent->itemIcon(2).isNull(), false);

    // Moving it under Music moves it in the catalogue's lists, with its subtree.
    ui.cboParent->setCurrentIndex(ui.cboParent->findText("Music"));
    QTest::mouseClick(ui.btnOK, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(value("SELECT ParentCategoryID FROM Categories WHERE CategoryID=?", {alps}).toInt(),
              music);
    // Trips loses its only child, Music now holds Jazz and Alps, and Summits still has Alps as its
    // parent, so the subtree moved whole.
    EXPECT_TRUE(root.findCategory(trips)->SubCategories.empty());
    ASSERT_EQ(root.findCategory(music)->SubCategories.size(), 2u);
    EXPECT_EQ(root.findCategory(summits)->ParentCategoryID, alps);
}

TEST_F(CategoryDialog, MissingParentShowsNoneAndOkMakesItTopLevel)
{
    const int lost = insertCategory(0, "Lost");
    // Points the row at a parent id that no category has.
    db.exec("UPDATE Categories SET ParentCategoryID=999 WHERE CategoryID=?", {lost});
    auto category = std::make_unique<TCategory>(db);
    category->ID = lost;
    category->Name = "Lost";
    category->ParentCategoryID = 999;
    TfrmCategory dialog;
    dialog.ShowCategory(*category);
    EXPECT_EQ(dialog.ui().cboParent->currentText(), "None");
    QTest::mouseClick(dialog.ui().btnOK, Qt::LeftButton);
    // Saving with None selected stores 0 both in the object and in the row.
    EXPECT_EQ(category->ParentCategoryID, 0);
    EXPECT_EQ(value("SELECT ParentCategoryID FROM Categories WHERE CategoryID=?", {lost}).toInt(),
              0);
}

TEST_F(CategoryDialog, SummaryCountsOwnVolumesWithThousandsSeparators)
{
    const int photos = insertCategory(0, "Photos");
    const int sub = insertCategory(photos, "Sub");
    const int disc = insertVolume(photos, "Disc 1");
    const int folder = insertFolder(disc, 0, "DCIM");
    insertFolder(disc, folder, "100CANON");
    {
        // Wraps the 1234 inserts in one transaction, committed before the scope ends.
        Transaction transaction(db);
        for (int i = 0; i < 1234; ++i)
            insertFile(disc, folder, QStringLiteral("IMG_%1.JPG").arg(i), 1000);
        transaction.commit();
    }
    // A subcategory's volumes are not the category's own.
    const int other = insertVolume(sub, "Disc 2");
    insertFile(other, 0, "a.jpg", 10);

    TfrmCategory dialog;
    dialog.ShowCategory(*catalog().findCategory(photos));
    // Expected counts: one volume (Disc 1), two folders (DCIM and 100CANON) and 1234 files; Disc 2
    // and its file under Sub are not counted.
    EXPECT_EQ(dialog.ui().lblInfo->text(), localNumber("1 Volumns, 2 Folders, 1,234 Files"));
}

TEST_F(CategoryDialog, CancelAndEscapeLeaveTheCategoryUntouched)
{
    const int trips = insertCategory(0, "Trips");
    TCategory* category = catalog().findCategory(trips);
    // Runs once closing with Cancel and once with Escape, each on a fresh dialog over the same
    // category.
    for (const bool escape : {false, true}) {
        TfrmCategory dialog;
        dialog.ShowCategory(*category, &catalog());
        dialog.show();
        // Waits until the dialog is the active window, so the Escape key reaches it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        dialog.ui().edtName->setText("Changed");
        dialog.ui().cboType->setCurrentIndex(TCategory::Video);
        if (escape)
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.ui().btnCancel, Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        // After a rejection, both the object and the stored row keep the old name and type.
        EXPECT_EQ(category->Name, "Trips");
        EXPECT_EQ(category->ImageIndex, TCategory::Image);
        EXPECT_EQ(value("SELECT [Name] FROM Categories").toString(), "Trips");
    }
}

} // namespace
