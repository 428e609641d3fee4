/*
 * Tests the folder and file property dialogs. The FolderDialog fixture builds a volume Disc with
 * the chain DCIM, 100CANON and EDITED, two files directly in DCIM and one in each lower folder. It
 * then opens TfrmFolder on DCIM, taken from a freshly loaded TCatalog as the window would hold it.
 * FileDialog tests size formatting, the record shown, saving a description that search then finds,
 * and that OK without edits writes nothing.
 */
#include "DialogFixture.h"

#include "search/Manage_Search.h"
#include "ui/DialogKit.h"
#include "ui/Form_File.h"
#include "ui/Form_Folder.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace
{

class FolderDialog : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        disc = insertVolume(insertCategory(0, "Photos"), "Disc");
        dcim = insertFolder(disc, 0, "DCIM");
        canon = insertFolder(disc, dcim, "100CANON");
        deeper = insertFolder(disc, canon, "EDITED");
        // Ids of the two files lying directly in DCIM; a.jpg has the description kept, and b.jpg
        // has none.
        own = {insertFile(disc, dcim, "a.jpg", 1024, "kept"),
               insertFile(disc, dcim, "b.jpg", 1024)};
        insertFile(disc, canon, "c.jpg", 2048, "sub");
        insertFile(disc, deeper, "d.jpg", 1024 * 1024, "deep");
        ShowFolderOf(dcim);
    }
    // The folder as the window holds it: in a catalogue loaded afresh.
    void ShowFolderOf(int id)
    {
        // The previous dialog goes first because it was shown on a folder of the catalogue that is
        // about to be replaced.
        dialog.reset();
        root = std::make_unique<TCatalog>(db);
        TFolder* found = nullptr;
        // Walks folders and subfolders depth first and keeps the last match; std::function lets
        // the lambda call itself.
        std::function<void(TFolderList&)> search = [&](TFolderList& folders) {
            for (auto& f : folders) {
                if (f->ID == id)
                    found = f.get();
                search(f->SubFolders);
            }
        };
        search(root->findVolume(disc)->Folders);
        // ASSERT in a helper returns only from the helper, leaving dialog null for the test that
        // called it.
        ASSERT_NE(found, nullptr);
        dialog = std::make_unique<TfrmFolder>();
        dialog->ShowFolder(*found);
    }
    QStringList fileDescriptions()
    {
        QStringList texts;
        // FileID order is insertion order: a, b, c, d.
        SqlQuery query(db, "SELECT Description FROM Files ORDER BY FileID");
        while (query.next())
            texts << query.text(0);
        return texts;
    }
    QString folderDescription()
    {
        return value("SELECT Description FROM Folders WHERE FolderID=?", {dcim}).toString();
    }

    int disc = 0, dcim = 0, canon = 0, deeper = 0;
    QList<int> own;
    std::unique_ptr<TCatalog> root;
    std::unique_ptr<TfrmFolder> dialog;
};

TEST_F(FolderDialog, ShowsNameCountsAndSizeOverTheWholeSubtree)
{
    const auto& ui = dialog->ui();
    EXPECT_EQ(dialog->windowTitle(), "Folder");
    EXPECT_EQ(ui.lblName->fullText(), "DCIM");
    // Counts cover the whole subtree: two subfolders and four files, totalling 1024 + 1024 + 2048
    // + 1048576 = 1052672 bytes, which is 1028 KB.
    EXPECT_EQ(ui.lblSubordinate->text(), "2 Folders, 4 Files");
    EXPECT_EQ(ui.lblSize->text(), localNumber("1,028 KB"));
    EXPECT_FALSE(ui.chkApplyToAll->isChecked());
}

TEST_F(FolderDialog, ApplyToAllGivesTheNewDescriptionToTheFilesLyingDirectlyInIt)
{
    const auto& ui = dialog->ui();
    ui.edtDesc->setPlainText("Summer\nat the lake");
    ui.chkApplyToAll->setChecked(true);
    QTest::mouseClick(ui.btnOK, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The line break is stored as CR LF.
    const QString stored = "Summer\r\nat the lake";
    EXPECT_EQ(folderDescription(), stored);
    // Only a.jpg and b.jpg take the text; c.jpg and d.jpg lie in subfolders and keep theirs.
    EXPECT_EQ(fileDescriptions(), QStringList({stored, stored, "sub", "deep"}));
}

TEST_F(FolderDialog, WritesNothingWhenTheDescriptionIsUnchangedOrOnCancel)
{
    // An empty text equals the folder's stored empty description, so OK writes nothing even with
    // the box ticked, and Cancel drops a changed text.
    struct Case {
        const char* name;
        const char* description;
        bool applyToAll;
        bool cancel;
    } cases[] = {
        {"unchanged, box ticked", "", true, false},
        {"changed, then Cancel", "new", true, true},
    };
    for (const Case& c : cases) {
        ShowFolderOf(dcim);
        dialog->ui().edtDesc->setPlainText(QString::fromUtf8(c.description));
        dialog->ui().chkApplyToAll->setChecked(c.applyToAll);
        QTest::mouseClick(c.cancel ? dialog->ui().btnCancel : dialog->ui().btnOK, Qt::LeftButton);
        EXPECT_EQ(folderDescription(), "") << c.name;
        EXPECT_EQ(fileDescriptions(), QStringList({"kept", "", "sub", "deep"})) << c.name;
    }
}

TEST_F(FolderDialog, WithoutTheBoxOnlyTheFolderChanges)
{
    dialog->ui().edtDesc->setPlainText("Only me");
    QTest::mouseClick(dialog->ui().btnOK, Qt::LeftButton);
    EXPECT_EQ(folderDescription(), "Only me");
    EXPECT_EQ(fileDescriptions(), QStringList({"kept", "", "sub", "deep"}));
}

class FileDialog : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        disc = insertVolume(insertCategory(0, "Photos"), "Disc 1");
    }
    int disc = 0;
};

// Below 1048576 bytes the size is shown in KB and below 2^30 in MB, otherwise in GB, rounded to
// one decimal: 500 / 1024 = 0.49 gives 0.5, 1048575 / 1024 = 1023.999 gives 1,024.0, and 3 × 2^30
// + 2^29 gives 3.5 GB.
TEST_F(FileDialog, SizeIsShownInKilobytesMegabytesOrGigabytesWithOneDecimal)
{
    struct Case {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {0, "0.0 KB"},
        {500, "0.5 KB"},
        {1048575, "1,024.0 KB"},
        {1048576, "1.0 MB"},
        {1073741823, "1,024.0 MB"},
        {1073741824, "1.0 GB"},
        {qint64(3) << 30 | (qint64(1) << 29), "3.5 GB"},
    };
    for (const Case& c : cases) {
        TFile file(db);
        file.Size = c.bytes;
        TfrmFile dialog;
        dialog.ShowFile(file);
        EXPECT_EQ(dialog.ui().lblSize->text(), localNumber(QString::fromUtf8(c.text))) << c.bytes;
    }
}

TEST_F(FileDialog, ShowsTheFullRecordAndOkSavesAChangedDescriptionThatSearchFinds)
{
    const int id = insertFile(disc, 0, "IMG_0001.JPG", 2 * 1024 * 1024, "old");
    TFile file(db);
    file.SetID(id);
    file.Load();
    TfrmFile dialog;
    // Before ShowFile the title reads New File; afterwards it names the file.
    EXPECT_EQ(dialog.windowTitle(), "New File");
    dialog.ShowFile(file);
    const auto& ui = dialog.ui();
    EXPECT_EQ(dialog.windowTitle(), "File - IMG_0001.JPG");
    EXPECT_EQ(ui.lblVolumn->fullText(), "Disc 1");
    EXPECT_EQ(ui.lblSerialNumber->text(), "1234-ABCD");
    EXPECT_EQ(ui.lblName->fullText(), "IMG_0001.JPG");
    EXPECT_EQ(ui.lblType->text(), "JPEG image");
    EXPECT_EQ(ui.lblSize->text(), localNumber("2.0 MB"));
    EXPECT_EQ(ui.lblInfo->toPlainText(), "Canon EOS 300D 1/60s f/5.6");
    EXPECT_EQ(ui.lblExtra->toPlainText(), "Make: Canon\nModel: Canon EOS 300D");
    EXPECT_TRUE(ui.lblInfo->isReadOnly());
    // Focus starts on OK.
    EXPECT_EQ(dialog.focusWidget(), ui.btnOK);

    ui.edtDesc->setPlainText("Sunset over the lake");
    QTest::mouseClick(ui.btnOK, Qt::LeftButton);
    EXPECT_EQ(value("SELECT Description FROM Files WHERE FileID=?", {id}).toString(),
              "Sunset over the lake");
    TSearch search(db);
    // The wildcard pattern matches any description containing lake.
    search.SetDescription("*lake*");
    FileRows found = search.Execute();
    ASSERT_TRUE(found.next());
    EXPECT_EQ(found.name(), "IMG_0001.JPG");
}

TEST_F(FileDialog, OkWithoutEditingWritesNothing)
{
    const int id = insertFile(disc, 0, "a.jpg", 10, "same");
    // The trigger aborts any update of Files, so a write would fail; the test then expects no
    // message and the description unchanged.
    db.exec("CREATE TRIGGER no_updates BEFORE UPDATE ON Files "
            "BEGIN SELECT RAISE(ABORT, 'written'); END");
    // Clicks OK on the dialog once it is shown as modal.
    whenModal([](QWidget* modal) {
        QTest::mouseClick(static_cast<TfrmFile*>(modal)->ui().btnOK, Qt::LeftButton);
    });
    // Returns false here, since nothing was changed.
    EXPECT_FALSE(ShowFileProperties(db, id, nullptr));
    EXPECT_TRUE(sink().messages.empty());
    EXPECT_EQ(value("SELECT Description FROM Files WHERE FileID=?", {id}).toString(), "same");
}

} // namespace
