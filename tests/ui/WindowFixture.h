#pragma once

#include "TestSupport.h"

#include "app/AppHome.h"
#include "app/AppSession.h"
#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "cataloguing/AddVolume.h"
#include "model/Manage_Objects.h"
#include "ui/ContentsModel.h"
#include "ui/DesktopStart.h"
#include "ui/Form_Main.h"
#include "ui/Frame_Thumbnail.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>

#include <memory>

// A home whose catalogue holds one volume made by scanning a small tree:
//
//   apple.txt (0 bytes, modified at midnight)   Ärger.txt (1024 bytes)
//   Banana.txt (10 KB)   cherry.csv (9 KB)
//   Empty/   Music/track.mp3   Photos/IMG_0001.JPG   Photos/2004/winter.txt
//   Photos/2004/Summer/beach.txt
//
// in the category "Pictures" (Image), beside an empty category "Sounds" (Music).
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = tree.path() + QStringLiteral("/Holiday Disc");
        file(QStringLiteral("apple.txt"), QByteArray(), QDateTime(QDate(2004, 5, 6), QTime(0, 0)));
        file(QStringLiteral("Ärger.txt"), QByteArray(1024, 'a'),
             QDateTime(QDate(2004, 5, 7), QTime(10, 20, 30)));
        file(QStringLiteral("Banana.txt"), QByteArray(10 * 1024, 'b'),
             QDateTime(QDate(2003, 1, 1), QTime(12, 0)));
        file(QStringLiteral("cherry.csv"), QByteArray(9 * 1024, 'c'),
             QDateTime(QDate(2005, 1, 1), QTime(12, 0)));
        QDir().mkpath(root + QStringLiteral("/Empty"));
        copy(testing_support::testFile(QStringLiteral("media/seeds/tagged.mp3")),
             QStringLiteral("Music/track.mp3"));
        copy(testing_support::testFile(QStringLiteral("media/seeds/gray.jpg")),
             QStringLiteral("Photos/IMG_0001.JPG"));
        file(QStringLiteral("Photos/2004/winter.txt"), "snow");
        file(QStringLiteral("Photos/2004/Summer/beach.txt"), "sand");
        catalogue();
    }

    void TearDown() override
    {
        if (window)
            finishDesktop(session, std::move(window));
    }

    void file(const QString& relative, const QByteArray& bytes, const QDateTime& modified = {})
    {
        const QString path = root + QLatin1Char('/') + relative;
        testing_support::writeFile(path, bytes);
        if (modified.isValid()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
        }
    }

    void copy(const QString& from, const QString& relative)
    {
        file(relative, testing_support::readFile(from));
    }

    // Scans the tree into the home's catalogue, as Add Volumn does.
    void catalogue()
    {
        DBConnection db;
        const QString path = AppHome::defaultDatabasePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        db.open(path, DBConnection::OpenMode::CreateIfMissing);
        createCatalogue(db);
        db.exec(QStringLiteral("INSERT INTO Categories (ParentCategoryID, [Name], ImageIndex) "
                               "VALUES (0, 'Pictures', 0), (0, 'Sounds', 1)"));
        addVolume(db, root, 1);
    }

    // Catalogues the folder `path` as a new volume of the category `categoryID` (1 Pictures,
    // 2 Sounds), as Add Volumn does.
    static void addVolume(DBConnection& db, const QString& path, qint64 categoryID)
    {
        TVolumn volumn(db);
        readVolumeMedium(volumn, path);
        volumn.CategoryID = categoryID;
        AddVolumeJob job(db, volumn);
        ASSERT_TRUE(job.start());
        job.wait();
        const AddVolumeResult result = job.finish();
        ASSERT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    }
    // The same into the home's catalogue.
    static void addVolume(const QString& path, qint64 categoryID)
    {
        DBConnection db;
        db.open(AppHome::defaultDatabasePath());
        addVolume(db, path, categoryID);
    }

    // Starts the program on the home, as the desktop does, and shows the window.
    void start()
    {
        window = startDesktop(session, home.path());
        ASSERT_TRUE(window);
        window->resize(1200, 800);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    QTreeWidgetItem* node(const QStringList& path) const
    {
        QTreeWidgetItem* at = window->rootNode();
        for (const QString& text : path) {
            QTreeWidgetItem* next = nullptr;
            for (int i = 0; at && i < at->childCount(); ++i) {
                if (at->child(i)->text(0) == text)
                    next = at->child(i);
            }
            at = next;
        }
        return at;
    }
    QTreeWidgetItem* volumeNode() const
    {
        return node({QStringLiteral("Pictures"), QStringLiteral("Holiday Disc")});
    }
    void select(QTreeWidgetItem* item) { window->TreeView->setCurrentItem(item); }
    // Gives `pane` the keyboard focus, as a click into it does.
    void focus(QWidget* pane)
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        pane->setFocus();
        QTRY_VERIFY(pane->hasFocus());
    }
    // Selects each node along the path, as a user opens the tree.
    void open(const QStringList& path)
    {
        for (int depth = 0; depth <= path.size(); ++depth) {
            QTreeWidgetItem* item = node(path.mid(0, depth));
            ASSERT_TRUE(item) << path.mid(0, depth).join('/').toStdString();
            select(item);
        }
    }

    // Starts and selects the photo's row; the frame that shows it.
    TThumbnailFrame* startOnThePhoto()
    {
        start();
        open(
            {QStringLiteral("Pictures"), QStringLiteral("Holiday Disc"), QStringLiteral("Photos")});
        selectRow(QStringLiteral("IMG_0001.JPG"));
        return window ? window->thumbnailFrame() : nullptr;
    }

    ContentsModel& list() const { return *window->contents(); }
    QStringList names() const
    {
        QStringList result;
        for (int row = 0; row < list().rowCount(); ++row)
            result << list().rowName(row);
        return result;
    }
    int rowOf(const QString& name) const { return int(names().indexOf(name)); }
    void selectRow(const QString& name)
    {
        const int row = rowOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        window->ListView->setCurrentIndex(list().index(row, 0));
    }
    void clickHeader(int column)
    {
        QHeaderView* header = window->ListView->header();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    }

    testing_support::TempHome home;
    QTemporaryDir tree;
    QString root;
    AppSession session;
    std::unique_ptr<TfrmMain> window;
};
