#include "DialogFixture.h"

#include "cataloguing/AddVolume.h"
#include "cataloguing/UpdateVolume.h"
#include "metadata/SourceFile.h"
#include "model/DigestStore.h"
#include "model/VolumeMedium.h"
#include "ui/DialogKit.h"
#include "ui/Form_AddingVolumn.h"
#include "ui/Form_Volumn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <cstdio>

#include <sys/stat.h>

namespace
{

class VolumeDialog : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        root = QDir(tree.path()).filePath("Holiday 2004");
        QDir().mkpath(root + "/DCIM/100CANON");
        testing_support::writeFile(root + "/DCIM/100CANON/a.txt", "a");
        testing_support::writeFile(root + "/DCIM/b.txt", "bb");
        testing_support::writeFile(root + "/notes.txt", "ccc");
    }

    // A dialog on a new volume whose folder browser answers `picked`.
    std::unique_ptr<TfrmVolumn> newDialog(TVolumn& volumn, const QString& picked = QString())
    {
        auto dialog = std::make_unique<TfrmVolumn>(preferences);
        dialog->browseForFolder = [this, picked](QWidget*, const QString& startIn) {
            browsedFrom = startIn;
            return picked;
        };
        dialog->listMedia = [this] { return media; };
        dialog->ShowVolumn(volumn, true, &catalog());
        return dialog;
    }

    QTemporaryDir tree;
    QString root;
    QVector<MountedMedium> media;
    QString browsedFrom; // where the last folder chooser opened
};

TEST_F(VolumeDialog, PickingAFolderReadsItAndOkCataloguesIt)
{
    insertCategory(0, "Albums");
    const int photos = insertCategory(0, "Photos");
    TVolumn volumn(db);
    volumn.CategoryID = photos;
    auto dialog = newDialog(volumn, root);
    const auto& ui = dialog->ui();
    EXPECT_EQ(dialog->windowTitle(), "New Volumn");
    EXPECT_EQ(ui.cboCategory->currentText(), "Photos");
    EXPECT_TRUE(ui.edtPath->text().isEmpty());

    QTest::mouseClick(ui.btnBrowse, Qt::LeftButton);
    EXPECT_EQ(ui.edtPath->text(), root + "/");
    EXPECT_EQ(ui.edtName->text(), "Holiday 2004");
    EXPECT_EQ(ui.lblType->text(), "Folder");
    EXPECT_EQ(ui.lblSerialNumber->text(), "");
    EXPECT_EQ(ui.lblSubordinate->text(), "0 Folders, 0 Files");
    EXPECT_EQ(ui.lblSize->text(), "0 KB");
    EXPECT_EQ(preferences.LastOpenedFolder, root);

    ui.edtName->selectAll();
    QTest::keyClicks(ui.edtName, QString(120, 'n'));
    EXPECT_EQ(ui.edtName->text(), QString(TfrmVolumn::kMaxNameLength, 'n'));
    QTest::keyClicks(ui.edtDescription, QString(300, 'd'));
    EXPECT_EQ(ui.edtDescription->toPlainText(), QString(TfrmVolumn::kMaxDescriptionLength, 'd'));
    ui.edtName->setText("Summer");
    ui.edtDescription->setPlainText("line one\nline two");

    QTest::mouseClick(ui.btnOK, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    ASSERT_GT(volumn.ID, 0);
    EXPECT_EQ(value("SELECT VolumnName || '|' || Description || '|' || CategoryID || '|' || Path "
                    "FROM Volumns")
                  .toString(),
              QStringLiteral("Summer|line one\r\nline two|%1|%2/").arg(photos).arg(root));
    EXPECT_EQ(rowCount("Folders"), 2);
    EXPECT_EQ(rowCount("Files"), 3);
    EXPECT_EQ(volumn.FolderCount(), 2);
    EXPECT_EQ(volumn.FileCount(), 3);
    EXPECT_TRUE(sink().messages.empty());
}

TEST_F(VolumeDialog, AFolderWhoseNameIsNotUtf8IsCataloguedByItsBytes)
{
    // Qt's folder dialog decodes names as UTF-8 and shows other bytes replaced.
    const int photos = insertCategory(0, "Photos");
    const QByteArray folder = QFile::encodeName(tree.path()) + "/caf\xE9";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    std::FILE* file = std::fopen((folder + "/a.txt").constData(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("a", file);
    std::fclose(file);
    TVolumn volumn(db);
    volumn.CategoryID = photos;
    auto dialog = newDialog(volumn, QFile::decodeName(folder));
    const auto& ui = dialog->ui();

    QTest::mouseClick(ui.btnBrowse, Qt::LeftButton);
    EXPECT_EQ(ui.edtPath->text(), tree.path() + "/caf\\xE9/");
    EXPECT_EQ(ui.edtName->text(), "caf\\xE9");
    QTest::mouseClick(ui.btnOK, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(rowCount("Files"), 1);
    EXPECT_TRUE(sink().messages.empty());

    // Update Volumn on the volume as the catalogue holds it walks the stored path.
    file = std::fopen((folder + "/b.txt").constData(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    TVolumn stored(db);
    stored.SetID(volumn.ID);
    stored.Name = volumn.Name;
    const QString storedPath = value("SELECT Path FROM Volumns").toString();
    EXPECT_EQ(storedPath, tree.path() + "/caf\\xE9/");
    stored.Path = fileNameFromText(storedPath); // as the catalogue loads it
    const UpdateVolumeResult updated = showUpdatingVolumn(stored, QString(), preferences, nullptr);
    EXPECT_TRUE(updated.error.isEmpty()) << updated.error.toStdString();
    EXPECT_EQ(updated.counts.added, 1);
    EXPECT_EQ(updated.counts.unchanged, 1);
}

// "Compute full digests" reaches the scan: ticked, a file larger than the two ends the fast
// digest reads gets its whole content digested too; the choice is kept for the next volume.
TEST_F(VolumeDialog, ComputeFullDigestsReachesTheScanAndIsKept)
{
    const int photos = insertCategory(0, "Photos");
    const QString second = QDir(tree.path()).filePath("Holiday 2005");
    const QByteArray large(300 * 1024, 'x');
    testing_support::writeFile(root + "/large.bin", large);
    testing_support::writeFile(second + "/large.bin", large);
    for (const bool ticked : {true, false}) {
        SCOPED_TRACE(ticked ? "ticked" : "not ticked");
        TVolumn volumn(db);
        volumn.CategoryID = photos;
        auto dialog = newDialog(volumn, ticked ? root : second);
        const auto& ui = dialog->ui();
        EXPECT_EQ(ui.chkFullDigests->isChecked(), !ticked) << "as the last dialog left it";
        EXPECT_EQ(ui.chkFullDigests->text().remove('&'), "Compute full digests");
        ui.chkFullDigests->setChecked(ticked);
        QTest::mouseClick(ui.btnBrowse, Qt::LeftButton);
        QTest::mouseClick(ui.btnOK, Qt::LeftButton);
        ASSERT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(preferences.FullDigests, ticked);
        const qint64 file = value("SELECT FileID FROM Files WHERE FileName = 'large.bin' AND "
                                  "VolumnID = ?",
                                  {volumn.ID})
                                .toLongLong();
        const std::optional<ContentDigest> digest = DigestStore(db).read(file);
        ASSERT_TRUE(digest);
        EXPECT_EQ(digest->fast.size(), 16);
        EXPECT_EQ(digest->full.size(), ticked ? 16 : 0);
    }
}

TEST_F(VolumeDialog, StartsWithTheFolderPickedLastWhileItExists)
{
    insertCategory(0, "Photos");
    struct Case {
        QString last;
        QString expectedPath;
    } cases[] = {{root, root + "/"}, {root + "/gone", ""}, {"", ""}};
    for (const Case& c : cases) {
        preferences.LastOpenedFolder = c.last;
        TVolumn volumn(db);
        auto dialog = newDialog(volumn);
        EXPECT_EQ(dialog->ui().edtPath->text(), c.expectedPath) << c.last.toStdString();
    }
}

TEST_F(VolumeDialog, TheChooserOpensInTheFolderPickedLastElseInTheHomeFolder)
{
    insertCategory(0, "Photos");
    struct Case {
        QString last;
        QString startIn;
    } cases[] = {{root, root}, {root + "/gone", QDir::homePath()}, {"", QDir::homePath()}};
    for (const Case& c : cases) {
        preferences.LastOpenedFolder = c.last;
        TVolumn volumn(db);
        auto dialog = newDialog(volumn);
        browsedFrom.clear();
        QTest::mouseClick(dialog->ui().btnBrowse, Qt::LeftButton);
        EXPECT_EQ(browsedFrom, c.startIn) << c.last.toStdString();
    }
}

TEST_F(VolumeDialog, ThePathReadsAsALabelAndComesBeforeItsButtonInTheTabOrder)
{
    insertCategory(0, "Photos");
    TVolumn volumn(db);
    auto dialog = newDialog(volumn);
    const auto& ui = dialog->ui();
    EXPECT_TRUE(ui.edtPath->isReadOnly());
    EXPECT_FALSE(ui.edtPath->hasFrame());
    EXPECT_EQ(ui.edtPath->palette().color(QPalette::Base),
              ui.edtPath->palette().color(QPalette::Window));
    EXPECT_EQ(ui.edtPath->nextInFocusChain(), ui.btnBrowse);
}

TEST_F(VolumeDialog, OkIsRefusedWithoutAPathOrAnExistingFolder)
{
    insertCategory(0, "Photos");
    TVolumn volumn(db);
    auto dialog = newDialog(volumn);
    QTest::mouseClick(dialog->ui().btnOK, Qt::LeftButton);
    ASSERT_EQ(sink().count("error"), 1);
    EXPECT_FALSE(dialog->result() == QDialog::Accepted);

    QTemporaryDir vanishing;
    dialog->ReadPath(vanishing.path());
    vanishing.remove();
    QTest::mouseClick(dialog->ui().btnOK, Qt::LeftButton);
    EXPECT_EQ(sink().count("error"), 2);
    EXPECT_EQ(rowCount("Volumns"), 0);
}

TEST_F(VolumeDialog, WithoutACategoryOkOffersToCreateOne)
{
    TVolumn volumn(db);
    auto dialog = newDialog(volumn, root);
    QTest::mouseClick(dialog->ui().btnBrowse, Qt::LeftButton);
    int created = 0;
    dialog->createCategory = [&] {
        created = insertCategory(0, "Made Here");
        return created;
    };

    sink().answer = false;
    QTest::mouseClick(dialog->ui().btnOK, Qt::LeftButton);
    ASSERT_EQ(sink().count("confirm"), 1);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(dialog->ui().cboCategory->count(), 0);

    sink().answer = true;
    QTest::mouseClick(dialog->ui().btnOK, Qt::LeftButton);
    EXPECT_EQ(sink().count("confirm"), 2);
    EXPECT_EQ(dialog->ui().cboCategory->currentText(), "Made Here");
    // Nothing was scanned yet: the user sees the category first.
    EXPECT_EQ(rowCount("Volumns"), 0);
    EXPECT_NE(dialog->result(), QDialog::Accepted);

    QTest::mouseClick(dialog->ui().btnOK, Qt::LeftButton);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(value("SELECT CategoryID FROM Volumns").toInt(), created);
}

TEST_F(VolumeDialog, ExistingVolumeShowsWhatIsStoredAndOkSavesWithoutScanning)
{
    const int photos = insertCategory(0, "Photos");
    const int archive = insertCategory(0, "Archive");
    const int disc = insertVolume(photos, "Disc 1");
    const int dcim = insertFolder(disc, 0, "DCIM");
    insertFile(disc, dcim, "a.jpg", 2048);
    insertFile(disc, 0, "b.jpg", 4096);
    TVolumn* volumn = catalog().findVolume(disc);
    ASSERT_NE(volumn, nullptr);

    TfrmVolumn dialog(preferences);
    dialog.browseForFolder = [](QWidget*, const QString&) -> QString {
        ADD_FAILURE() << "an existing volume has no folder browser";
        return {};
    };
    dialog.ShowVolumn(*volumn, false, &catalog());
    dialog.show();
    const auto& ui = dialog.ui();
    EXPECT_EQ(dialog.windowTitle(), "Volumn - Disc 1");
    EXPECT_FALSE(ui.edtPath->isVisible());
    EXPECT_FALSE(ui.cboMedia->isVisible());
    EXPECT_TRUE(ui.lblPath->isVisible());
    EXPECT_EQ(ui.lblPath->fullText(), "/media/disc/");
    EXPECT_EQ(ui.lblSerialNumber->text(), "1234-ABCD");
    // No label was stored: no empty row for it.
    EXPECT_FALSE(ui.lblLabel->isVisible());
    EXPECT_EQ(ui.lblType->text(), "CD-ROM Drive");
    EXPECT_EQ(ui.lblSubordinate->text(), "1 Folders, 2 Files");
    EXPECT_EQ(ui.lblSize->text(), "6 KB");
    EXPECT_EQ(ui.edtDescription->toPlainText(), "old disc");

    ui.edtName->setText("Disc One");
    ui.cboCategory->setCurrentIndex(ui.cboCategory->findText("Archive"));
    QTest::mouseClick(ui.btnOK, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(value("SELECT VolumnName || '|' || CategoryID FROM Volumns").toString(),
              QStringLiteral("Disc One|%1").arg(archive));
    EXPECT_EQ(rowCount("Folders"), 1);
    EXPECT_EQ(rowCount("Files"), 2);
    EXPECT_TRUE(catalog().findCategory(photos)->Volumns.empty());
    EXPECT_EQ(catalog().findCategory(archive)->Volumns.size(), 1u);
}

TEST_F(VolumeDialog, AVolumesPropertiesShowTheLabelOfItsMedium)
{
    const int disc = insertVolume(insertCategory(0, "Photos"), "Disc 1");
    MediumPlace place;
    place.serial = QStringLiteral("1234-ABCD");
    place.pathInMedium = QStringLiteral("/");
    place.label = QStringLiteral("HOLIDAY 2008");
    recordVolumeMedium(db, disc, place);

    TfrmVolumn dialog(preferences);
    dialog.ShowVolumn(*catalog().findVolume(disc), false, &catalog());
    dialog.show();
    EXPECT_TRUE(dialog.ui().lblLabel->isVisible());
    EXPECT_EQ(dialog.ui().lblLabel->text(), "HOLIDAY 2008");
}

TEST_F(VolumeDialog, MountedMediaAreOfferedAndPickingOneReadsIt)
{
    insertCategory(0, "Photos");
    TVolumn volumn(db);
    {
        auto dialog = newDialog(volumn);
        EXPECT_FALSE(dialog->ui().cboMedia->isEnabled());
    }
    media = {{root, "CAMERA_SD", DriveKind::Removable},
             {"/mnt/share", "nas:/photos", DriveKind::Remote}};
    auto dialog = newDialog(volumn);
    QComboBox* combo = dialog->ui().cboMedia;
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), QStringLiteral("CAMERA_SD - %1 (Removable Drive)").arg(root));
    EXPECT_EQ(combo->itemText(1), "nas:/photos - /mnt/share (Network Drive)");
    EXPECT_EQ(combo->currentIndex(), -1);

    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down); // picks the first medium from the keyboard
    combo->activated(combo->currentIndex());
    EXPECT_EQ(dialog->ui().edtPath->text(), root + "/");
    EXPECT_EQ(preferences.LastOpenedFolder, root);
}

TEST_F(VolumeDialog, AddingAPlaceAlreadyCataloguedOffersToUpdateItInstead)
{
    const int photos = insertCategory(0, "Photos");
    auto addThroughDialog = [&](TVolumn& volumn) {
        volumn.CategoryID = photos;
        auto dialog = newDialog(volumn, root);
        QTest::mouseClick(dialog->ui().btnBrowse, Qt::LeftButton);
        QTest::mouseClick(dialog->ui().btnOK, Qt::LeftButton);
        return dialog;
    };
    TVolumn first(db);
    ASSERT_EQ(addThroughDialog(first)->result(), QDialog::Accepted);
    const QString question =
        "This disc is already catalogued as Holiday 2004 (category Photos). Update it instead?";

    // No: a second volume of the same place, as before.
    testing_support::writeFile(root + "/new.txt", "n");
    TVolumn second(db);
    auto declined = addThroughDialog(second);
    EXPECT_EQ(declined->result(), QDialog::Accepted);
    EXPECT_EQ(declined->updatedVolumnID(), 0);
    EXPECT_EQ(rowCount("Volumns"), 2);
    ASSERT_EQ(sink().messages.size(), 1u);
    EXPECT_EQ(sink().messages[0].kind, "confirm");
    EXPECT_EQ(sink().messages[0].text, question);
    EXPECT_EQ(sink().messages[0].sql, "Confirm");

    // Yes: the latest volume of that place is updated under the progress dialog, keeping its
    // descriptions, and nothing is added.
    db.exec("UPDATE Files SET Description = 'mine'");
    testing_support::writeFile(root + "/newer.txt", "n");
    sink().messages.clear();
    sink().answer = true;
    TVolumn third(db);
    auto accepted = addThroughDialog(third);
    EXPECT_EQ(accepted->result(), QDialog::Rejected);
    EXPECT_EQ(accepted->updatedVolumnID(), second.ID);
    EXPECT_EQ(third.ID, 0);
    EXPECT_EQ(rowCount("Volumns"), 2);
    EXPECT_EQ(value("SELECT COUNT(*) FROM Files WHERE VolumnID = ?", {second.ID}).toInt(), 5);
    EXPECT_EQ(value("SELECT COUNT(*) FROM Files WHERE Description = 'mine'").toInt(), 3 + 4);
    ASSERT_EQ(sink().messages.size(), 2u);
    EXPECT_EQ(sink().messages[1].kind, "information");
    EXPECT_EQ(sink().messages[1].text, "1 added, 0 changed, 0 removed, 6 unchanged");
}

// The progress dialog while a larger tree is walked.
class ScanProgressDialog : public VolumeDialog
{
protected:
    void makeTree(int folders, int filesPerFolder)
    {
        for (int f = 0; f < folders; ++f) {
            const QString dir = QStringLiteral("%1/big/f%2").arg(root).arg(f);
            QDir().mkpath(dir);
            for (int i = 0; i < filesPerFolder; ++i)
                testing_support::writeFile(QStringLiteral("%1/%2.txt").arg(dir).arg(i), "x");
        }
    }
    std::unique_ptr<TVolumn> newVolume(int category)
    {
        auto volumn = std::make_unique<TVolumn>(db);
        readVolumeMedium(*volumn, root);
        volumn->CategoryID = category;
        return volumn;
    }
};

TEST_F(ScanProgressDialog, ShowsCountersWhileTheWalkRunsAndCancelRemovesTheVolume)
{
    const int photos = insertCategory(0, "Photos");
    makeTree(4, 25);
    // The walk stops at its 50th file until it is cancelled.
    const testing_support::HoldScansAtFile hold(50);
    auto volumn = newVolume(photos);
    QStringList seenFiles;
    bool busyWhileRunning = false;
    whenModal([&](QWidget* modal) {
        auto* progress = qobject_cast<TfrmAddingVolumn*>(modal);
        ASSERT_NE(progress, nullptr);
        EXPECT_EQ(progress->windowTitle(), "Adding Volumn");
        // The volume's path, cut in the middle to 52 characters when it is longer.
        const QString path = root + "/";
        const QString shown = progress->ui().lblVolumn->fullText();
        if (path.size() <= 52) {
            EXPECT_EQ(shown, path);
        } else {
            EXPECT_EQ(shown.size(), 52);
            EXPECT_TRUE(path.startsWith(shown.left(17))) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith("..." + path.right(32))) << shown.toStdString();
        }
        // Cancel once the counters show that the walk is under way.
        auto* poll = new QTimer(progress);
        QObject::connect(poll, &QTimer::timeout, progress, [&, progress, poll] {
            const QString files = progress->ui().txtFiles->text();
            seenFiles << files;
            if (files.toInt() > 0) {
                busyWhileRunning = progress->ui().Animate1->isRunning();
                poll->stop();
                QTest::mouseClick(progress->ui().btnCancel, Qt::LeftButton);
            }
        });
        poll->start(2);
    });
    EXPECT_EQ(ShowAddingVolumn(*volumn, preferences, nullptr), AddVolumnOutcome::Cancelled);
    EXPECT_TRUE(busyWhileRunning);
    ASSERT_FALSE(seenFiles.isEmpty());
    EXPECT_EQ(rowCount("Volumns"), 0);
    EXPECT_EQ(rowCount("Folders"), 0);
    EXPECT_EQ(rowCount("Files"), 0);
    EXPECT_TRUE(sink().messages.empty());
}

TEST_F(ScanProgressDialog, EscapeAndTheCloseBoxCancelInsteadOfClosing)
{
    const int photos = insertCategory(0, "Photos");
    makeTree(4, 25);
    const testing_support::HoldScansAtFile hold(50);
    for (const bool escape : {true, false}) {
        auto volumn = newVolume(photos);
        whenModal([escape](QWidget* modal) {
            if (escape)
                QTest::keyClick(modal, Qt::Key_Escape);
            else
                modal->close();
            // The dialog stays until the walk has unwound.
            EXPECT_TRUE(modal->isVisible());
        });
        EXPECT_EQ(ShowAddingVolumn(*volumn, preferences, nullptr), AddVolumnOutcome::Cancelled);
    }
    EXPECT_EQ(rowCount("Volumns"), 0);
}

TEST_F(ScanProgressDialog, AFailedWriteEndsTheScanWithOneMessageAndLeavesNoVolume)
{
    const int photos = insertCategory(0, "Photos");
    makeTree(3, 50);
    db.exec("CREATE TRIGGER refuse_files BEFORE INSERT ON Files "
            "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END");
    auto volumn = newVolume(photos);
    // A part of the volume could pass for all of it: nothing is added.
    EXPECT_EQ(ShowAddingVolumn(*volumn, preferences, nullptr), AddVolumnOutcome::Cancelled);
    ASSERT_EQ(sink().messages.size(), 1u);
    EXPECT_EQ(sink().messages[0].kind, "error");
    EXPECT_TRUE(sink().messages[0].text.contains("the disk is full"));
    EXPECT_EQ(rowCount("Volumns"), 0);
    EXPECT_EQ(rowCount("Folders"), 0);
}

TEST_F(ScanProgressDialog, CameraFolderIsCataloguedThroughTheVolumeDialog)
{
    SKIP_WITHOUT_TESTDATA();
    const int photos = insertCategory(0, "Photos");
    const QString camera = testing_support::testdataDir() + "/camera";
    TVolumn volumn(db);
    volumn.CategoryID = photos;
    auto dialog = newDialog(volumn, camera);
    QTest::mouseClick(dialog->ui().btnBrowse, Qt::LeftButton);
    QTest::mouseClick(dialog->ui().btnOK, Qt::LeftButton);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);

    int files = 0;
    int folders = 0;
    QDirIterator it(camera, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        if (info.fileName().startsWith('.'))
            continue;
        (info.isDir() ? folders : files) += 1;
    }
    EXPECT_EQ(rowCount("Files"), files);
    EXPECT_EQ(rowCount("Folders"), folders);
    EXPECT_GT(rowCount("Thumbnails"), 0);
    EXPECT_EQ(value("SELECT VolumnName FROM Volumns").toString(), "camera");
}

} // namespace

TEST_F(ScanProgressDialog, AnUpdateShowsItsOwnCaptionAndACancelLeavesTheVolumeAsItWas)
{
    const int photos = insertCategory(0, "Photos");
    makeTree(60, 100);
    auto volumn = newVolume(photos);
    ASSERT_EQ(ShowAddingVolumn(*volumn, preferences, nullptr), AddVolumnOutcome::Added);
    QDir(root + "/big/f0").removeRecursively();
    testing_support::writeFile(root + "/big/f1/more.txt", "m");
    testing_support::writeFile(root + "/big/new/more.txt", "m");
    const qint64 files = rowCount("Files");

    whenModal([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), "Updating Volumn");
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    {
        const testing_support::HoldScansAtFile hold(100);
        const UpdateVolumeResult cancelled =
            showUpdatingVolumn(*volumn, QString(), preferences, nullptr);
        EXPECT_TRUE(cancelled.cancelled);
    }
    EXPECT_EQ(rowCount("Files"), files);
    EXPECT_TRUE(sink().messages.empty());

    const UpdateVolumeResult done = showUpdatingVolumn(*volumn, QString(), preferences, nullptr);
    EXPECT_FALSE(done.cancelled);
    EXPECT_EQ(done.counts.added, 3);
    EXPECT_EQ(done.counts.changed, 0);
    EXPECT_EQ(done.counts.removed, 101);
    EXPECT_EQ(done.counts.unchanged, 5965);
    ASSERT_EQ(sink().messages.size(), 1u);
    EXPECT_EQ(sink().messages[0].text, "3 added, 0 changed, 101 removed, 5965 unchanged");
    // The volume object was read again: its counts are the catalogue's.
    EXPECT_EQ(volumn->FileCount(), int(rowCount("Files")));
}

TEST_F(ScanProgressDialog, WhatCannotBeSeenIsNeitherAddedNorTakenForDeleted)
{
    const int photos = insertCategory(0, "Photos");
    auto volumn = newVolume(photos);
    ASSERT_EQ(ShowAddingVolumn(*volumn, preferences, nullptr), AddVolumnOutcome::Added);
    const qint64 files = rowCount("Files");

    // Catalogued from the root of a mount that is gone now (an empty mount point).
    db.exec("UPDATE VolumeMedia SET MountRoot = 1, Device = '//nas/photos', FsType = 'cifs'");
    const UpdateVolumeResult refused = showUpdatingVolumn(*volumn, QString(), preferences, nullptr);
    EXPECT_TRUE(refused.error.contains("Nothing is mounted at")) << refused.error.toStdString();
    ASSERT_EQ(sink().messages.size(), 1u);
    EXPECT_EQ(sink().messages[0].kind, "error");
    EXPECT_EQ(sink().messages[0].text, refused.error);
    EXPECT_EQ(rowCount("Files"), files);

    // A root that cannot be opened: an empty volume would pass for the disc's contents.
    auto unreadable = newVolume(photos);
    unreadable->Path = tree.path() + "/gone/";
    EXPECT_EQ(ShowAddingVolumn(*unreadable, preferences, nullptr), AddVolumnOutcome::Cancelled);
    ASSERT_EQ(sink().messages.size(), 2u);
    EXPECT_EQ(sink().messages[1].kind, "error");
    EXPECT_TRUE(sink().messages[1].text.contains("gone/ cannot be read"))
        << sink().messages[1].text.toStdString();
    EXPECT_EQ(rowCount("Volumns"), 1);
}
