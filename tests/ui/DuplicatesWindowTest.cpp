// Find Duplicates on a catalogue of two volumes that share files: the groups and their texts,
// the filters, the empty states, Show in Catalogue from the list, and the file dialog's
// copies on other volumes.
#include "DialogFixture.h"
#include "WindowFixture.h"

#include "model/DigestStore.h"
#include "search/DuplicatesJob.h"
#include "ui/DialogKit.h"
#include "ui/DuplicatesModel.h"
#include "ui/Form_Duplicates.h"
#include "ui/Form_File.h"
#include "ui/ListHint.h"
#include "ui/MainActions.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

#include <map>

namespace
{

// The window's catalogue (see WindowTest) with a second volume, "Archive" in "Sounds":
//
//   backup/Banana copy.txt   the Holiday Disc's Banana.txt (10 KB)
//   2008/Paris/IMG_0001.JPG, 2008/Paris/IMG_0002.JPG   its photo (505 bytes), twice
//   a/same.dat, b/same.dat   2,000 bytes, on this volume only
//   notes.txt                "sand", as the Holiday Disc's Photos/2004/Summer/beach.txt
//   empty.txt                0 bytes, as apple.txt: never a duplicate
//   other.txt                1,024 bytes, the size of Ärger.txt but other bytes
class DuplicatesWindowTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Archive lies inside the window's tree, so the folder walk in digestEveryFile finds its
        // files on disk.
        archive = tree.path() + QStringLiteral("/Archive");
        const QByteArray photo = testing_support::readFile(
            testing_support::testFile(QStringLiteral("media/seeds/gray.jpg")));
        const std::map<QString, QByteArray> files = {
            {"backup/Banana copy.txt", QByteArray(10 * 1024, 'b')},
            {"2008/Paris/IMG_0001.JPG", photo},
            {"2008/Paris/IMG_0002.JPG", photo},
            {"a/same.dat", QByteArray(2000, 'q')},
            {"b/same.dat", QByteArray(2000, 'q')},
            {"notes.txt", "sand"},
            {"empty.txt", QByteArray()},
            {"other.txt", QByteArray(1024, 'z')},
        };
        for (const auto& [relative, bytes] : files)
            testing_support::writeFile(archive + QLatin1Char('/') + relative, bytes);
        DBConnection db;
        db.open(AppHome::defaultDatabasePath());
        addVolume(db, archive, 2);
        // A fatal assertion inside addVolume only returns from that helper, so SetUp checks for
        // one before digesting.
        ASSERT_FALSE(HasFatalFailure());
        // Digests are written after both volumes exist, so every non-empty file of both has a
        // digest row.
        digestEveryFile(db);
    }

    // Gives every file of both volumes the digest of its content, keyed by its path.
    void digestEveryFile(DBConnection& db)
    {
        DigestStore store(db);
        SqlQuery query(db,
                       QStringLiteral("SELECT f.FileID, f.[Size], v.Path, f.FolderID, "
                                      "f.FileName FROM Files f JOIN Volumns v USING (VolumnID)"));
        while (query.next()) {
            const qint64 size = query.value(1).toLongLong();
            // Empty files get no digest, so they can never be grouped as duplicates.
            if (size == 0)
                continue;
            // Rebuilt from the volume's path and the file's folder chain, to read the bytes that
            // are on disk.
            const QString path = placeOf(db, query.value(2).toString(), query.value(3).toLongLong(),
                                         query.value(4).toString());
            const QByteArray bytes = testing_support::readFile(path);
            ContentDigest digest;
            // Only the fast digest is filled in, which is why every group later reads "probably
            // identical".
            digest.fast = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
            store.replace(query.value(0).toLongLong(), size, digest);
        }
    }
    // Walks the ParentFolderID chain up to folder 0, putting each folder name in front. For
    // IMG_0001.JPG in Paris, whose parent is 2008, the result is root + "2008/Paris/IMG_0001.JPG";
    // the root is joined without a slash, so the stored volume path must end with one.
    static QString placeOf(DBConnection& db, const QString& root, qint64 folderID,
                           const QString& name)
    {
        QStringList parts{name};
        while (folderID > 0) {
            SqlQuery up(db,
                        QStringLiteral("SELECT ParentFolderID, FolderName FROM Folders "
                                       "WHERE FolderID = ?"),
                        {folderID});
            // A folder ID missing from the table ends the walk with the names found so far.
            if (!up.next())
                break;
            parts.prepend(up.value(1).toString());
            folderID = up.value(0).toLongLong();
        }
        return root + parts.join(QLatin1Char('/'));
    }

    // Opens Find Duplicates from the Tools menu and waits for its first comparison.
    TfrmDuplicates* openDuplicates()
    {
        window->actions.Action_FindDuplicates->trigger();
        TfrmDuplicates* duplicates = window->duplicatesWindow();
        // Null when the action opened no Find Duplicates window.
        if (!duplicates)
            return nullptr;
        waitForFind(duplicates);
        return duplicates;
    }
    static void waitForFind(TfrmDuplicates* duplicates)
    {
        // The spy is made only while a search runs: a findEnded already sent would never reach it,
        // and it would wait the full 10 seconds.
        if (duplicates->isFinding()) {
            QSignalSpy ended(duplicates, &TfrmDuplicates::findEnded);
            EXPECT_TRUE(ended.wait(10000));
        }
        // Lets the queued updates of the ended search reach the view before the test reads it.
        QCoreApplication::processEvents();
    }
    static QStringList column(const TfrmDuplicates* duplicates, int column)
    {
        // Reads the group rows only, the top level of the model, in the order they are shown.
        const DuplicatesModel& model = *duplicates->model();
        QStringList texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts << model.data(model.index(row, column), Qt::DisplayRole).toString();
        return texts;
    }
    static QStringList filesOf(const TfrmDuplicates* duplicates, int group)
    {
        const DuplicatesModel& model = *duplicates->model();
        const QModelIndex parent = model.index(group, 0);
        QStringList texts;
        for (int row = 0; row < model.rowCount(parent); ++row) {
            // Each file row reads as "Location / Name", the form fileRow searches for and the
            // expectations use.
            texts << model.data(model.index(row, DuplicatesModel::LocationColumn, parent),
                                Qt::DisplayRole)
                             .toString() +
                         " / " +
                         model
                             .data(model.index(row, DuplicatesModel::NameColumn, parent),
                                   Qt::DisplayRole)
                             .toString();
        }
        return texts;
    }
    // The file row with this location and name.
    static QModelIndex fileRow(const TfrmDuplicates* duplicates, const QString& place)
    {
        const DuplicatesModel& model = *duplicates->model();
        for (int group = 0; group < model.rowCount(); ++group) {
            const QStringList files = filesOf(duplicates, group);
            // The first group holding that text wins; the index returned is for column 0 of the
            // file row.
            const int row = int(files.indexOf(place));
            if (row >= 0)
                return model.index(row, 0, model.index(group, 0));
        }
        return {};
    }

    QString archive;
};

} // namespace

TEST_F(DuplicatesWindowTest, GroupsListLargestWasteFirstWithTheirFilesAndWhereTheyLie)
{
    start();
    TfrmDuplicates* duplicates = openDuplicates();
    ASSERT_TRUE(duplicates);
    EXPECT_TRUE(duplicates->isVisible());
    EXPECT_EQ(duplicates->windowTitle(), "Find Duplicates");
    // Warning mode reports model inconsistencies as warnings instead of failing the test at once.
    QAbstractItemModelTester tester(duplicates->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);

    // Groups sort by waste, size × (copies − 1): 10,240 × 1, 2,000 × 1, 505 × 2 = 1,010, 4 × 1.
    // empty.txt and other.txt form no group.
    EXPECT_EQ(column(duplicates, DuplicatesModel::SizeColumn),
              (QStringList{"10.0 KB", "2.0 KB", "505 bytes", "4 bytes"}));
    EXPECT_EQ(column(duplicates, DuplicatesModel::CopiesColumn), (QStringList{"2", "2", "3", "2"}));
    EXPECT_EQ(column(duplicates, DuplicatesModel::WasteColumn),
              (QStringList{"10.0 KB", "2.0 KB", "1,010 bytes", "4 bytes"}));
    EXPECT_EQ(column(duplicates, DuplicatesModel::MatchColumn),
              QStringList(4, QStringLiteral("probably identical")))
        << "only fast digests were stored";
    EXPECT_EQ(filesOf(duplicates, 0),
              (QStringList{"Archive / backup / Banana copy.txt", "Holiday Disc / Banana.txt"}));
    EXPECT_EQ(filesOf(duplicates, 1),
              (QStringList{"Archive / a / same.dat", "Archive / b / same.dat"}));
    EXPECT_EQ(filesOf(duplicates, 2), (QStringList{"Archive / 2008 / Paris / IMG_0001.JPG",
                                                   "Archive / 2008 / Paris / IMG_0002.JPG",
                                                   "Holiday Disc / Photos / IMG_0001.JPG"}));
    EXPECT_EQ(filesOf(duplicates, 3),
              (QStringList{"Archive / notes.txt", "Holiday Disc / Photos / 2004 / Summer / "
                                                  "beach.txt"}));
    EXPECT_TRUE(duplicates->ui().lvwGroups->isExpanded(duplicates->model()->index(0, 0)))
        << "the files of a group show at once";
    // 10,240 + 2,000 + 1,010 + 4 = 13,254 bytes, which is 12.9 KB.
    EXPECT_EQ(duplicates->ui().lblSummary->text(), "4 groups, 12.9 KB wasted");
    EXPECT_FALSE(duplicates->hint()->isVisible());
    EXPECT_FALSE(duplicates->ui().prgBusy->isVisible());
    EXPECT_FALSE(duplicates->ui().btnCancel->isVisible());

    // A file row's size; the group row's texts for screen readers too.
    const QModelIndex photo =
        fileRow(duplicates, QStringLiteral("Holiday Disc / Photos / IMG_0001.JPG"));
    ASSERT_TRUE(photo.isValid());
    EXPECT_EQ(photo.siblingAtColumn(DuplicatesModel::SizeColumn).data().toString(), "505 bytes");
    // A file row leaves the copies column empty; only its group row carries a count.
    EXPECT_TRUE(photo.siblingAtColumn(DuplicatesModel::CopiesColumn).data().toString().isEmpty());
    EXPECT_EQ(duplicates->model()
                  ->index(0, DuplicatesModel::WasteColumn)
                  .data(Qt::AccessibleTextRole)
                  .toString(),
              "10.0 KB");
}

TEST_F(DuplicatesWindowTest, TheFiltersKeepTheGroupsOfOneVolumeAndOfAMinimumSize)
{
    start();
    TfrmDuplicates* duplicates = openDuplicates();
    ASSERT_TRUE(duplicates);
    const auto& ui = duplicates->ui();
    // One entry for all volumes, then one per volume, sorted by name.
    EXPECT_EQ(ui.cboVolumn->count(), 3);
    EXPECT_EQ(ui.cboVolumn->itemText(0), "All volumes");
    EXPECT_EQ(ui.cboVolumn->itemText(1), "Archive");
    EXPECT_EQ(ui.cboVolumn->itemText(2), "Holiday Disc");
    const struct {
        const char* volume;
        int minimum;
        const char* unit;
        QStringList sizes;
    } cases[] = {
        {"All volumes", 0, "KB", {"10.0 KB", "2.0 KB", "505 bytes", "4 bytes"}},
        {"Archive", 0, "KB", {"10.0 KB", "2.0 KB", "505 bytes", "4 bytes"}},
        {"Holiday Disc", 0, "KB", {"10.0 KB", "505 bytes", "4 bytes"}},
        {"All volumes", 1, "KB", {"10.0 KB", "2.0 KB"}},
        {"All volumes", 10, "KB", {"10.0 KB"}},
        {"Holiday Disc", 1, "KB", {"10.0 KB"}},
        {"All volumes", 11, "KB", {}},
        {"All volumes", 1, "MB", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1, %2 %3").arg(c.volume).arg(c.minimum).arg(c.unit).toStdString());
        ui.cboVolumn->setCurrentIndex(ui.cboVolumn->findText(QLatin1String(c.volume)));
        ui.cboSizeUnit->setCurrentIndex(ui.cboSizeUnit->findText(QLatin1String(c.unit)));
        ui.edtMinSize->setValue(c.minimum);
        QTest::mouseClick(ui.btnFind, Qt::LeftButton);
        waitForFind(duplicates);
        EXPECT_EQ(column(duplicates, DuplicatesModel::SizeColumn), c.sizes);
        EXPECT_EQ(duplicates->hint()->isVisible(), c.sizes.isEmpty());
        if (c.sizes.isEmpty()) {
            EXPECT_EQ(duplicates->hint()->text(), "No duplicates found.");
            // With no groups, the summary line is blank and the hint takes its place.
            EXPECT_TRUE(ui.lblSummary->text().isEmpty());
        }
    }

    // Enter in the size field finds again; so does picking another volume.
    ui.edtMinSize->setValue(0);
    ui.edtMinSize->setFocus();
    // Enter in the size field starts a new search, which must give all four groups again after the
    // minimum was set back to 0.
    QTest::keyClick(ui.edtMinSize, Qt::Key_Return);
    waitForFind(duplicates);
    EXPECT_EQ(duplicates->model()->rowCount(), 4);
    ui.cboVolumn->setCurrentIndex(ui.cboVolumn->findText("Holiday Disc"));
    // setCurrentIndex does not send activated, which only a user's pick sends, so the signal is
    // sent by hand.
    Q_EMIT ui.cboVolumn->activated(ui.cboVolumn->currentIndex());
    waitForFind(duplicates);
    EXPECT_EQ(duplicates->model()->rowCount(), 3);
}

TEST_F(DuplicatesWindowTest, ShowInCatalogueTakesTheMainWindowToTheFileFromEachWayIn)
{
    start();
    TfrmDuplicates* duplicates = openDuplicates();
    ASSERT_TRUE(duplicates);
    QTreeView* view = duplicates->ui().lvwGroups;
    const struct {
        const char* way;
        const char* place;
        QStringList folderPath; // the tree node that ends selected
        const char* name;
    } cases[] = {
        {"popup",
         "Archive / 2008 / Paris / IMG_0002.JPG",
         {"Sounds", "Archive", "2008", "Paris"},
         "IMG_0002.JPG"},
        {"double click",
         "Holiday Disc / Photos / IMG_0001.JPG",
         {"Pictures", "Holiday Disc", "Photos"},
         "IMG_0001.JPG"},
        {"Enter",
         "Archive / backup / Banana copy.txt",
         {"Sounds", "Archive", "backup"},
         "Banana copy.txt"},
        {"Enter", "Holiday Disc / Banana.txt", {"Pictures", "Holiday Disc"}, "Banana.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1: %2").arg(c.way, c.place).toStdString());
        // Each case starts on the search page with the root selected, so the checks show that the
        // window moved to the file.
        window->PageControl->setCurrentWidget(window->tstSearch);
        select(window->rootNode());
        const QModelIndex row = fileRow(duplicates, QLatin1String(c.place));
        ASSERT_TRUE(row.isValid());
        view->scrollTo(row);
        const QPoint at = view->visualRect(row).center();
        const QString way = QLatin1String(c.way);
        if (way == "popup") {
            // The popup is requested through its signal at the row's centre, instead of a right
            // click.
            Q_EMIT view->customContextMenuRequested(at);
            QMenu* menu = duplicates->ui().FilePopMenu;
            QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
            EXPECT_EQ(menu->actions().front()->text().remove('&'), "Show in Catalogue");
            menu->actions().front()->trigger();
            menu->hide();
        } else if (way == "double click") {
            // A double click is a click, then the second press that the view takes as one.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        } else {
            view->setCurrentIndex(row);
            view->setFocus();
            QTest::keyClick(view, Qt::Key_Return);
        }
        EXPECT_EQ(window->PageControl->currentWidget(), window->tstBrowse);
        // The tree ends on the file's folder; for Banana.txt, at the volume's root, that is the
        // volume node itself.
        EXPECT_EQ(window->TreeView->currentItem(), node(c.folderPath));
        const int selected = window->ListView->currentIndex().row();
        ASSERT_GE(selected, 0);
        // The list row that ends current must be the file itself.
        EXPECT_EQ(list().rowName(selected), c.name);
    }
    // A group row's popup offers nothing; Enter on it shows nothing in the catalogue.
    select(window->rootNode());
    view->setCurrentIndex(duplicates->model()->index(0, 0));
    // The view still has the focus from the last Enter case, so the key reaches it on a group row.
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(window->TreeView->currentItem(), window->rootNode());
}

TEST_F(DuplicatesWindowTest, ShowsBusyWhileComparingAndACancelEndsWithNothing)
{
    start();
    TfrmDuplicates* duplicates = openDuplicates();
    ASSERT_TRUE(duplicates);
    // Find again at once, so the busy state can be seen before the search ends.
    duplicates->Find();
    EXPECT_TRUE(duplicates->isFinding());
    EXPECT_TRUE(duplicates->ui().prgBusy->isVisible());
    EXPECT_TRUE(duplicates->ui().btnCancel->isVisible());
    EXPECT_EQ(duplicates->model()->rowCount(), 0) << "the old rows go while it compares";
    waitForFind(duplicates);
    EXPECT_FALSE(duplicates->ui().prgBusy->isVisible());
    EXPECT_EQ(duplicates->model()->rowCount(), 4);

    // Cancelled, the job ends without rows and without an error, also when its query runs.
    DuplicatesJob job(AppHome::defaultDatabasePath(), DuplicateQuery());
    // Cancelled before it starts, the job must still end with the cancelled flag and no error.
    job.cancel();
    job.start();
    const DuplicatesOutcome outcome = job.finish();
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    EXPECT_TRUE(outcome.groups.empty());
}

TEST_F(DuplicatesWindowTest, ACatalogueWithoutDigestsSaysSoAndHowToGetThem)
{
    {
        DBConnection db;
        db.open(AppHome::defaultDatabasePath());
        // The digest table is removed before the window opens, so the search finds nothing to
        // compare.
        db.exec(QStringLiteral("DROP TABLE FileDigests"));
    }
    // Built straight on the database path, without the main window, as is the one for a missing
    // file below.
    TfrmDuplicates duplicates(AppHome::defaultDatabasePath());
    duplicates.show();
    duplicates.Find();
    waitForFind(&duplicates);
    EXPECT_EQ(duplicates.model()->rowCount(), 0);
    ASSERT_TRUE(duplicates.hint()->isVisible());
    EXPECT_TRUE(duplicates.hint()->text().startsWith("No duplicates: this catalogue keeps no "
                                                     "content digests yet."));
    EXPECT_TRUE(duplicates.hint()->text().contains("Update its volumes"));

    // A catalogue that cannot be read says why instead.
    TfrmDuplicates missing(home.path() + QStringLiteral("/none.mdb"));
    missing.show();
    missing.Find();
    waitForFind(&missing);
    EXPECT_TRUE(missing.hint()->text().startsWith("The duplicates could not be found:"));
}

TEST_F(DuplicatesWindowTest, TheFileDialogListsTheCopiesOnOtherVolumes)
{
    start();
    DBConnection& db = session.connection();
    const auto fileID = [&](const QString& volume, const QString& name) {
        return QueryValue(db,
                          QStringLiteral("SELECT f.FileID FROM Files f JOIN Volumns v USING "
                                         "(VolumnID) WHERE v.VolumnName = ? AND f.FileName = ?"),
                          {volume, name})
            .toLongLong();
    };
    const qint64 forgotten = fileID("Holiday Disc", "cherry.csv");
    // Without its digest, cherry.csv cannot be compared, which the last case checks.
    DigestStore(db).remove(forgotten);
    const struct {
        const char* volume;
        const char* name;
        const char* copies;
    } cases[] = {
        {"Holiday Disc", "Banana.txt", "Archive / backup / Banana copy.txt"},
        {"Holiday Disc", "IMG_0001.JPG",
         "Archive / 2008 / Paris / IMG_0001.JPG\nArchive / 2008 / Paris / IMG_0002.JPG"},
        {"Archive", "IMG_0002.JPG", "Holiday Disc / Photos / IMG_0001.JPG"},
        {"Archive", "same.dat", "None"},       // its copy lies on the same volume
        {"Holiday Disc", "Ärger.txt", "None"}, // the same size, other bytes
        {"Holiday Disc", "apple.txt", "None"}, // empty
        {"Holiday Disc", "cherry.csv", "Not known: update the volume to compare its files."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString shown;
        // The file dialog runs modally, so its copies text is read from inside it and the dialog
        // is then closed.
        whenModal(
            [&shown](QWidget* modal) {
                auto* dialog = static_cast<TfrmFile*>(modal);
                shown = dialog->ui().lblCopies->toPlainText();
                dialog->reject();
            },
            "TfrmFile");
        window->ShowFileProperties(fileID(QString::fromUtf8(c.volume), QString::fromUtf8(c.name)));
        EXPECT_EQ(shown, QString::fromUtf8(c.copies));
    }
}
