/*
 * Renders each dialog filled with sample data and saves a PNG of it to the folder named by
 * PIXLORE_DIALOG_SHOTS; the fixture skips when that variable or the camera samples are missing.
 * SetUp writes three categories and catalogues the camera sample folder as a volume through
 * AddVolumeJob. EachDialog then builds the dialogs one at a time, each in its own scope, so each
 * is destroyed before the next is shown.
 */
#include "DialogFixture.h"

#include "cataloguing/AddVolume.h"
#include "ui/DialogKit.h"
#include "ui/Form_About.h"
#include "ui/Form_AddingVolumn.h"
#include "ui/Form_Catalog.h"
#include "ui/Form_Category.h"
#include "ui/Form_File.h"
#include "ui/Form_Folder.h"
#include "ui/Form_Preferences.h"
#include "ui/Form_Volumn.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace
{

// Not a test: the pictures of the dialogs for README.md, made by scripts/screenshots.sh
// (PIXLORE_DIALOG_SHOTS names the folder they go to). Skipped in the suite.
class DialogPictures : public DialogTest
{
protected:
    void SetUp() override
    {
        // Both skips come before DialogTest::SetUp, so a skipped run creates no catalogue at all.
        out = qEnvironmentVariable("PIXLORE_DIALOG_SHOTS");
        if (out.isEmpty())
            GTEST_SKIP() << "PIXLORE_DIALOG_SHOTS names no folder";
        if (!testing_support::haveTestdata())
            GTEST_SKIP() << "no camera samples";
        DialogTest::SetUp();
        QDir().mkpath(out);
        photos = insertCategory(0, "Photos");
        // Music at the top and Scans under Photos give the category dialog's parent list more than
        // one level.
        insertCategory(0, "Music", TCategory::Music);
        insertCategory(photos, "Scans", TCategory::Other);
        camera = testing_support::testdataDir() + "/camera";
        TVolumn volumn(db);
        readVolumeMedium(volumn, camera);
        volumn.Name = "Camera samples";
        volumn.CategoryID = photos;
        AddVolumeJob job(db, volumn);
        ASSERT_TRUE(job.start());
        job.finish();
        // The job has written the volume's rows by now, so volumn.ID is the key that findVolume
        // looks up below.
        volumnID = volumn.ID;
    }
    void save(QWidget* dialog, const QString& name)
    {
        dialog->show();
        // A 200 ms wait lets the dialog lay itself out and paint before grab() copies it.
        QTest::qWait(200); // let the dialog lay itself out and paint
        ASSERT_TRUE(dialog->grab().save(out + "/" + name + ".png"));
    }

    QString out;
    QString camera;
    int photos = 0;
    int volumnID = 0;
};

TEST_F(DialogPictures, EachDialog)
{
    TCatalog& root = catalog();
    {
        TfrmCategory dialog;
        dialog.ShowCategory(*root.findCategory(photos), &root);
        save(&dialog, "dialog-category");
    }
    {
        TVolumn volumn(db);
        volumn.CategoryID = photos;
        TfrmVolumn dialog(preferences);
        // A single fixed removable medium replaces the media really mounted, so the picture is the
        // same on every machine.
        dialog.listMedia = [] {
            return QVector<MountedMedium>{
                {"/media/anna/EOS_DIGITAL", "EOS_DIGITAL", DriveKind::Removable}};
        };
        dialog.ShowVolumn(volumn, true, &root);
        dialog.ReadPath(camera + "/jpg");
        dialog.ui().edtName->setText("Camera samples, JPEG");
        dialog.ui().edtDescription->setPlainText("Sample pictures of many camera makes");
        save(&dialog, "dialog-volume");
    }
    {
        QTemporaryDir tree;
        // 40 folders of 150 files each, 6,000 files in all, keep the progress dialog open long
        // enough to be photographed.
        for (int f = 0; f < 40; ++f) {
            const QString dir = QStringLiteral("%1/Holiday 2008/Day %2").arg(tree.path()).arg(f);
            QDir().mkpath(dir);
            for (int i = 0; i < 150; ++i)
                testing_support::writeFile(QStringLiteral("%1/IMG_%2.txt").arg(dir).arg(i), "x");
        }
        TVolumn volumn(db);
        readVolumeMedium(volumn, tree.path() + "/Holiday 2008");
        volumn.CategoryID = photos;
        // ShowAddingVolumn blocks in the progress dialog's exec(), so the picture is taken from a
        // step that runs inside it.
        whenModal(
            [this](QWidget* modal) {
                auto* progress = static_cast<TfrmAddingVolumn*>(modal);
                // Waits until more than 1,000 files are counted, so the picture shows the work
                // under way rather than an empty counter.
                QTRY_VERIFY(progress->ui().txtFiles->text().toInt() > 1000);
                ASSERT_TRUE(progress->grab().save(out + "/dialog-progress.png"));
                // Rejecting cancels the adding, which lets ShowAddingVolumn return.
                progress->reject();
            },
            "TfrmAddingVolumn");
        ShowAddingVolumn(volumn, preferences, nullptr);
    }
    {
        TVolumn* volumn = root.findVolume(volumnID);
        ASSERT_NE(volumn, nullptr);
        TFolder* jpg = nullptr;
        // Keeps the last folder named jpg; the assert below requires that one exists.
        for (const auto& folder : volumn->Folders)
            jpg = folder->Name == "jpg" ? folder.get() : jpg;
        ASSERT_NE(jpg, nullptr);
        TfrmFolder dialog;
        dialog.ShowFolder(*jpg);
        dialog.ui().edtDesc->setPlainText("JPEG pictures straight from the cameras");
        save(&dialog, "dialog-folder");

        // The folder's files are loaded before Files() is read, and the first file's ID is
        // reloaded as a full TFile for the file dialog.
        jpg->LoadFiles();
        ASSERT_FALSE(jpg->Files().empty());
        TFile file(db);
        file.SetID(jpg->Files().front()->ID);
        file.Load();
        TfrmFile fileDialog;
        fileDialog.ShowFile(file);
        save(&fileDialog, "dialog-file");
    }
    {
        TfrmCatalog dialog;
        dialog.ShowCatalog(root);
        save(&dialog, "dialog-catalog");
    }
    {
        TfrmPreferences dialog(preferences);
        save(&dialog, "dialog-preferences");
        auto* pages = dialog.findChild<QTabWidget*>();
        ASSERT_NE(pages, nullptr);
        // Turns to the last tab so the second picture shows the catalogue preferences page.
        pages->setCurrentIndex(pages->count() - 1);
        save(&dialog, "dialog-preferences-catalogue");
    }
    {
        TfrmAbout dialog;
        save(&dialog, "dialog-about");
    }
}

} // namespace
