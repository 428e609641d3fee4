/*
 * Tests of the thumbnail frame in the main window. The frame is created on the first picture
 * selection and shows image or music details depending on the selected row, and it hides for other
 * files and for tree nodes. Further tests check how the picture view scales pictures, that Save As
 * writes the stored thumbnail bytes exactly, and that closing drops the picture while Ctrl+T
 * brings the frame back with its text. Some tests edit the database before start() so the window
 * reads the changed rows.
 */
#include "WindowFixture.h"

#include "ui/Frame_Thumbnail.h"

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

namespace
{

// Fetches the thumbnail bytes stored for the named file by joining Thumbnails to Files on FileID.
// It returns an empty array when no row matches, which the save test rejects before comparing.
QByteArray storedThumbnail(DBConnection& db, const QString& name)
{
    SqlQuery query(db,
                   "SELECT Thumbnail FROM Thumbnails JOIN Files ON Files.FileID = "
                   "Thumbnails.FileID WHERE FileName = ?",
                   {name});
    return query.next() ? query.bytes(0) : QByteArray();
}

} // namespace

TEST_F(WindowTest, TheFrameShowsAnImageAMusicFileAndHidesForOthers)
{
    start();
    open({"Pictures", "Holiday Disc", "Photos"});
    EXPECT_EQ(window->thumbnailFrame(), nullptr) << "made on first use";

    selectRow("IMG_0001.JPG");
    TThumbnailFrame* frame = window->thumbnailFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->lblExtraInfo->text(), "Image Info");
    EXPECT_TRUE(frame->lblThumbnail->isVisible());
    EXPECT_TRUE(frame->Thumbnail->isVisible());
    EXPECT_TRUE(frame->hasPicture());
    EXPECT_FALSE(frame->lblDescription->isVisible()) << "no description";
    EXPECT_FALSE(frame->edtExtraInfo->toPlainText().isEmpty());
    EXPECT_TRUE(window->statusText(0).startsWith("Dimensions:") ||
                window->statusText(0).contains("Type:"))
        << window->statusText(0).toStdString();

    // Opening another folder selects a tree node, which hides the frame. The same frame object is
    // reused for the music row below.
    open({"Pictures", "Holiday Disc", "Music"});
    EXPECT_FALSE(frame->isVisible()) << "selecting a node hides the frame";
    selectRow("track.mp3");
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->lblExtraInfo->text(), "Music Info");
    EXPECT_FALSE(frame->lblThumbnail->isVisible());
    EXPECT_FALSE(frame->Thumbnail->isVisible());
    EXPECT_FALSE(frame->hasPicture());
    EXPECT_EQ(frame->FileName, "IMG_0001.JPG") << "a music file keeps the name";
    EXPECT_FALSE(window->statusText(0).isEmpty());

    // The frame is shown by force before each selection, so its hiding comes from the selected
    // row's type and not from an earlier state.
    select(volumeNode());
    window->ShowThumbnailFrame();
    selectRow("apple.txt");
    EXPECT_FALSE(frame->isVisible());
    // A plain text file also clears status field 0.
    EXPECT_TRUE(window->statusText(0).isEmpty());
    window->ShowThumbnailFrame();
    selectRow("Photos");
    EXPECT_FALSE(frame->isVisible());
}

TEST_F(WindowTest, ThePictureIsScaledDownKeepingItsProportionsOrShownAtItsSize)
{
    start();
    window->ShowThumbnailFrame();
    ThumbnailView* view = window->thumbnailFrame()->Thumbnail;
    // The view is 248 by 177. A picture is shrunk only when it is larger than the view, keeps its
    // proportions and sits at the top-left. For 496x177 the scale is 248/496 = 0.5, giving 248x88.
    // For 160x354 the height limits it: 177/354 = 0.5 gives 80x177. For 1000x1000 the height also
    // limits it, giving 177x177, and 100x50 stays as it is.
    view->resize(248, 177);
    struct Case {
        QSize picture;
        QSize shown;
    } cases[] = {
        {{100, 50}, {100, 50}},  {{248, 177}, {248, 177}},   {{496, 177}, {248, 88}},
        {{160, 354}, {80, 177}}, {{1000, 1000}, {177, 177}},
    };
    for (const Case& c : cases) {
        QImage picture(c.picture, QImage::Format_RGB32);
        picture.fill(Qt::red);
        view->setPicture(picture);
        EXPECT_EQ(view->pictureRect(), QRect(QPoint(0, 0), c.shown)) << c.picture.width();
        view->grab(); // paints without trouble at this size
    }
}

TEST_F(WindowTest, SaveAsWritesTheStoredJpegUnchanged)
{
    TThumbnailFrame* frame = startOnThePhoto();
    ASSERT_TRUE(frame);
    // The proposed name keeps the stored base name but writes the extension in lower case, so
    // IMG_0001.JPG becomes IMG_0001.jpg.
    EXPECT_EQ(frame->proposedFileName(), "IMG_0001.jpg");
    EXPECT_TRUE(frame->miSaveAs->isEnabled());

    const QString target = tree.filePath("saved/thumb.jpg");
    QDir().mkpath(tree.filePath("saved"));
    QString error;
    ASSERT_TRUE(frame->savePictureTo(target, &error)) << error.toStdString();
    const QByteArray stored = storedThumbnail(session.connection(), "IMG_0001.JPG");
    ASSERT_FALSE(stored.isEmpty());
    // The saved file must equal the stored bytes exactly, so the picture may not be re-encoded on
    // save.
    EXPECT_EQ(testing_support::readFile(target), stored);

    // A folder that cannot be written: an error, and nothing left behind.
    EXPECT_FALSE(frame->savePictureTo(tree.filePath("missing/thumb.jpg"), &error));
    EXPECT_FALSE(error.isEmpty());
    // The failed save must not create the missing folder.
    EXPECT_FALSE(QFileInfo::exists(tree.filePath("missing")));
}

TEST_F(WindowTest, ClosingTheFrameDropsThePictureAndCtrlTBringsItBack)
{
    TThumbnailFrame* frame = startOnThePhoto();
    ASSERT_TRUE(frame);
    const QString extra = frame->edtExtraInfo->toPlainText();
    QTest::mouseClick(frame->btnClose, Qt::LeftButton);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_FALSE(frame->hasPicture());
    QTest::keyClick(window.get(), Qt::Key_T, Qt::ControlModifier);
    EXPECT_TRUE(frame->isVisible());
    // Ctrl+T shows the frame again without reloading the picture, while the extra info text and
    // its heading stay as they were before closing.
    EXPECT_FALSE(frame->hasPicture());
    EXPECT_EQ(frame->edtExtraInfo->toPlainText(), extra);
    EXPECT_EQ(frame->lblExtraInfo->text(), "Image Info");
}

TEST_F(WindowTest, ADescriptionShowsWithItsHeading)
{
    {
        DBConnection db;
        db.open(AppHome::defaultDatabasePath());
        // The description is written into the default database before start(). Its CRLF line break
        // is expected in the editor as a single newline.
        db.exec("UPDATE Files SET Description = 'Our first\r\nholiday' WHERE FileName = ?",
                {QStringLiteral("track.mp3")});
    }
    start();
    open({"Pictures", "Holiday Disc", "Music"});
    selectRow("track.mp3");
    TThumbnailFrame* frame = window->thumbnailFrame();
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->lblDescription->isVisible());
    EXPECT_EQ(frame->edtDescription->toPlainText(), "Our first\nholiday");
}

TEST_F(WindowTest, AnImageWithoutAStoredThumbnailLeavesTheFrameAsItWas)
{
    {
        DBConnection db;
        db.open(AppHome::defaultDatabasePath());
        // Adds a JPEG row named cover.jpg in the same volume and folder as track.mp3 by copying
        // that row's ids, but with no Thumbnails row.
        db.exec("INSERT INTO Files (VolumnID, FolderID, [Size], FileName, DateModified, FileType) "
                "SELECT VolumnID, FolderID, 5, 'cover.jpg', DateModified, 'JPEG image' FROM Files "
                "WHERE FileName = 'track.mp3'");
    }
    start();
    open({"Pictures", "Holiday Disc", "Music"});
    selectRow("track.mp3");
    TThumbnailFrame* frame = window->thumbnailFrame();
    ASSERT_TRUE(frame);
    selectRow("cover.jpg");
    EXPECT_TRUE(frame->isVisible());
    // With no stored thumbnail, the frame keeps the music heading left by track.mp3 and status
    // field 0 stays empty.
    EXPECT_EQ(frame->lblExtraInfo->text(), "Music Info");
    EXPECT_TRUE(window->statusText(0).isEmpty());
}
