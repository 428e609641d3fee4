/*
 * Exercises THTMLExport end to end on catalogues built with the fixture. It checks the page tree
 * written for a volume, the markup of each page, the entry names chosen for folders and pictures,
 * and the thumbnails copied out as pictures. It also covers what happens when the volume's folder
 * already exists: ExistingFolderTest adds an earlier export and a private trash for that. The job
 * tests run the same export through ExportJob and answer its question from the test. The last
 * tests hand a progress callback and a turned thumbnail straight to the exporter.
 */
#include "ExportFixture.h"

#include "cataloguing/Thumbnail.h"
#include "cataloguing/ThumbnailOrientation.h"
#include "export/ExportJob.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

using namespace testing_support;

namespace
{

// Adds only the sample volume and two one-colour thumbnails to the fixture, and each test builds
// the rest of its rows itself.
class HtmlExportTest : public ExportFixture
{
protected:
    // Photos: folder 2005 with a.jpg, b.jpg (thumbnails) and notes.txt, inside it Deep with
    // c.jpg; in the root Tom & Jerry.jpg (thumbnail) and root.txt.
    void addPhotos()
    {
        addVolume(1, "Photos");
        addFolder(10, 1, 0, "2005");
        addFolder(11, 1, 10, "Deep");
        // b.jpg goes in before a.jpg, so the picture order on the page comes from the names, not
        // from the rows.
        addFile(1, 10, "b.jpg", blue);
        // Files with no thumbnail row, such as the two .txt files, appear on no page.
        addFile(1, 10, "notes.txt");
        addFile(1, 10, "a.jpg", red);
        addFile(1, 11, "c.jpg", red);
        addFile(1, 0, "Tom & Jerry.jpg", blue);
        addFile(1, 0, "root.txt");
    }

    // Member initialisers, so both streams exist before SetUp and can be compared with the written
    // pictures.
    const QByteArray red = jpeg(Qt::red);
    const QByteArray blue = jpeg(Qt::blue);
};

TEST_F(HtmlExportTest, WritesOnePagePerFolderWithItsLinksAndPictures)
{
    addPhotos();
    ASSERT_TRUE(exportVolume(1));

    // The top page lists a folder entry per subfolder and then one picture paragraph. src is
    // percent-encoded, and the alt of a picture without info text is its images path,
    // HTML-escaped.
    EXPECT_EQ(page("Photos/index.htm"),
              pageHead("Photos") + folderEntry("2005/index.htm", "2005") + "<p>\r\n" +
                  picture("images/Tom%20%26%20Jerry.jpg", "images/Tom &amp; Jerry.jpg") +
                  "</p>\r\n" + kPageEnd);
    EXPECT_EQ(page("Photos/2005/index.htm"),
              pageHead("2005", upLinkTo("index.htm")) + folderEntry("Deep/index.htm", "Deep") +
                  "<p>\r\n" + picture("images/a.jpg", "images/a.jpg") +
                  picture("images/b.jpg", "images/b.jpg") + "</p>\r\n" + kPageEnd);
    EXPECT_EQ(page("Photos/2005/Deep/index.htm"),
              pageHead("Deep", upLinkTo("index.htm")) + "<p>\r\n" +
                  picture("images/c.jpg", "images/c.jpg") + "</p>\r\n" + kPageEnd);

    // Each folder's directory gets Folder.jpg and an images directory. Up.jpg appears only where
    // there is a parent page, and .pixlore-export appears only at the top.
    EXPECT_EQ(filesBelow(outDir),
              QStringList({"Photos/.pixlore-export", "Photos/2005/Deep/Folder.jpg",
                           "Photos/2005/Deep/Up.jpg", "Photos/2005/Deep/images/c.jpg",
                           "Photos/2005/Deep/index.htm", "Photos/2005/Folder.jpg",
                           "Photos/2005/Up.jpg", "Photos/2005/images/a.jpg",
                           "Photos/2005/images/b.jpg", "Photos/2005/index.htm", "Photos/Folder.jpg",
                           "Photos/images/Tom & Jerry.jpg", "Photos/index.htm"}));
    // The pictures hold the stored JPEG streams; the icons come from the program.
    EXPECT_EQ(readFile(out("Photos/2005/images/a.jpg")), red);
    EXPECT_EQ(readFile(out("Photos/images/Tom & Jerry.jpg")), blue);
    EXPECT_EQ(readFile(out("Photos/2005/Up.jpg")), readFile(":/Up.jpg"));
    EXPECT_EQ(readFile(out("Photos/Folder.jpg")), readFile(":/Folder.jpg"));
    EXPECT_FALSE(QImage(":/Folder.jpg").isNull());
    EXPECT_FALSE(QImage(":/Up.jpg").isNull());

    // Three pages for Photos, 2005 and Deep, and four pictures for a, b, c and Tom & Jerry.
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(pictures, 4);
    // Only the top page is handed to the opener, and nothing reaches the message sink.
    EXPECT_EQ(opened, QStringList({out("Photos/index.htm")}));
    EXPECT_TRUE(home.sink.messages.empty());
}

TEST_F(HtmlExportTest, EveryPageAndLinkTakesTheDefaultFileName)
{
    addPhotos();
    ASSERT_TRUE(exportVolume(1, "default.html"));
    // The chosen name replaces index.htm in the folder links and up links as well as in the file
    // names.
    EXPECT_TRUE(page("Photos/default.html").contains("<a href=\"2005/default.html\">2005</a>"));
    EXPECT_EQ(page("Photos/2005/Deep/default.html"),
              pageHead("Deep", upLinkTo("default.html")) + "<p>\r\n" +
                  picture("images/c.jpg", "images/c.jpg") + "</p>\r\n" + kPageEnd);
    for (const QString& file : filesBelow(outDir))
        EXPECT_FALSE(file.endsWith("index.htm")) << file.toStdString();
    EXPECT_EQ(opened, QStringList({out("Photos/default.html")}));
}

TEST_F(HtmlExportTest, FoldersAndFilesFollowTheirNamesAndDeepFoldersNest)
{
    addVolume(1, "Photos");
    addFolder(20, 1, 0, "b");
    addFolder(21, 1, 0, "A");
    addFolder(22, 1, 0, "c");
    addFolder(23, 1, 21, "B");
    addFolder(24, 1, 23, "C");
    addFile(1, 24, "z.jpg", red);
    addFile(1, 24, "m.jpg", red);
    addFile(1, 24, "Q.jpg", red);
    ASSERT_TRUE(exportVolume(1));
    const QString top = page("Photos/index.htm");
    // Folders are sorted without regard to letter case, giving A, b, c.
    EXPECT_LT(top.indexOf("A</a>"), top.indexOf("b</a>"));
    EXPECT_LT(top.indexOf("b</a>"), top.indexOf("c</a>"));
    EXPECT_TRUE(page("Photos/A/B/index.htm").contains(folderEntry("C/index.htm", "C")));
    // Letter case aside: m, Q, z.
    EXPECT_EQ(page("Photos/A/B/C/index.htm"), pageHead("C", upLinkTo("index.htm")) + "<p>\r\n" +
                                                  picture("images/m.jpg", "images/m.jpg") +
                                                  picture("images/Q.jpg", "images/Q.jpg") +
                                                  picture("images/z.jpg", "images/z.jpg") +
                                                  "</p>\r\n" + kPageEnd);
    // Six pages: the top, A, b, c, A/B and A/B/C.
    EXPECT_EQ(pages, 6);
}

TEST_F(HtmlExportTest, AVolumeWithoutFoldersAndImagesGetsTheHeadAndTheEndOnly)
{
    addVolume(1, "Empty");
    addFile(1, 0, "readme.txt");
    ASSERT_TRUE(exportVolume(1));
    // readme.txt has no thumbnail row, so there is neither a folder list nor a picture paragraph
    // between head and end.
    EXPECT_EQ(page("Empty/index.htm"), pageHead("Empty") + kPageEnd);
    EXPECT_EQ(filesBelow(outDir),
              QStringList({"Empty/.pixlore-export", "Empty/Folder.jpg", "Empty/index.htm"}));
    // The images directory is made even with nothing to put in it.
    EXPECT_TRUE(QFileInfo(out("Empty/images")).isDir());
}

TEST_F(HtmlExportTest, InfoTextsAndNamesAreEscapedAndLinksPercentEncoded)
{
    addVolume(1, "Fotos \"2005\" <alt>");
    addFolder(30, 1, 0, "Ärger & Co");
    addFile(1, 30, "Übersee 😀.jpg", red, QString("1/125s f/8 <\"sharp\"> & more"));
    addFile(1, 30, "plain.jpg", red, QString("Canon\r\nISO 100"));
    ASSERT_TRUE(exportVolume(1));
    // The volume's directory name goes through safeEntryName, so the quotes and angle brackets
    // become underscores.
    const QString dir = "Fotos _2005_ _alt_";
    EXPECT_TRUE(
        page(dir + "/index.htm").startsWith(pageHead("Fotos &quot;2005&quot; &lt;alt&gt;")));
    EXPECT_TRUE(
        page(dir + "/index.htm")
            .contains(folderEntry("%C3%84rger%20%26%20Co/index.htm", "&#196;rger &amp; Co")));
    // On disk the folder keeps its own name, since only the link is encoded.
    const QString folderPage = page(dir + "/Ärger & Co/index.htm");
    EXPECT_TRUE(folderPage.startsWith(pageHead("&#196;rger &amp; Co", upLinkTo("index.htm"))));
    // The info text stored beside the thumbnail becomes the alt text, escaped, instead of the
    // images path.
    EXPECT_TRUE(folderPage.contains(picture("images/%C3%9Cbersee%20%F0%9F%98%80.jpg",
                                            "1/125s f/8 &lt;&quot;sharp&quot;&gt; &amp; more")));
    // CR and LF in the info text pass through unchanged.
    EXPECT_TRUE(folderPage.contains(picture("images/plain.jpg", "Canon\r\nISO 100")));
    EXPECT_TRUE(QFile::exists(out(dir + "/Ärger & Co/images/Übersee 😀.jpg")));
    // The pages are plain ASCII, whatever the names hold.
    for (char c : readFile(out(dir + "/Ärger & Co/index.htm")))
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

TEST_F(HtmlExportTest, UnsafeNamesStayInsideTheChosenFolder)
{
    struct Case {
        const char* volume;
        const char* directory;
    };
    // Each volume name goes through safeEntryName, and the folder .. and the file and page names
    // holding ../ are turned into plain entries the same way.
    const Case cases[] = {{"../x", ".._x"}, {"a/b", "a_b"}, {"", "_"},
                          {".", "_"},       {"..", "__"},   {"/", "_"}};
    const QString exports = outDir;
    qint64 id = 0;
    for (const Case& c : cases) {
        ++id;
        // Each case exports into a numbered folder of its own so the listings do not mix.
        outDir = exports + QStringLiteral("/%1").arg(id);
        addVolume(id, QString::fromUtf8(c.volume));
        addFolder(100 + id, id, 0, "..");
        addFile(id, 100 + id, "../../evil.jpg", red);
        ASSERT_TRUE(exportVolume(id, "../../page.htm")) << c.volume;
        const QString dir = QString::fromUtf8(c.directory);
        // The page name ../../page.htm becomes .._.._page.htm in every directory, and the folder
        // .. becomes __.
        EXPECT_EQ(
            filesBelow(outDir),
            QStringList({dir + "/.._.._page.htm", dir + "/.pixlore-export", dir + "/Folder.jpg",
                         dir + "/__/.._.._page.htm", dir + "/__/Folder.jpg", dir + "/__/Up.jpg",
                         dir + "/__/images/.._.._evil.jpg"}))
            << c.volume;
        EXPECT_TRUE(page(dir + "/.._.._page.htm").contains(folderEntry("__/.._.._page.htm", "..")))
            << c.volume;
        // The alt keeps the catalogue's name, images/../../evil.jpg, and only the file name and
        // the link change.
        EXPECT_TRUE(page(dir + "/__/.._.._page.htm")
                        .contains(picture("images/.._.._evil.jpg", "images/../../evil.jpg")));
        EXPECT_EQ(opened.last(), out(dir + "/.._.._page.htm"));
    }
    // Nothing was written beside the export folder.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"Data", "out"}));
}

TEST_F(HtmlExportTest, NamesThatComeOutTheSameGetEntriesOfTheirOwn)
{
    addVolume(1, "V");
    // a/b sorts before a_b and takes a_b, so the real a_b gets a_b_2.
    addFolder(40, 1, 0, "a/b");
    addFolder(41, 1, 0, "a_b");
    // Folders named like the page or like the Folder.jpg icon get a number, so the icon and the
    // page keep their names.
    addFolder(42, 1, 0, "index.htm");
    addFolder(43, 1, 0, "Folder.jpg");
    // Both pictures share the images directory: x/y.jpg takes x_y.jpg and the real x_y.jpg gets
    // x_y_2.jpg.
    addFile(1, 0, "x/y.jpg", red);
    addFile(1, 0, "x_y.jpg", blue);
    ASSERT_TRUE(exportVolume(1));
    const QString page = this->page("V/index.htm");
    EXPECT_TRUE(page.contains(folderEntry("a_b/index.htm", "a/b")));
    EXPECT_TRUE(page.contains(folderEntry("a_b_2/index.htm", "a_b")));
    EXPECT_TRUE(page.contains(folderEntry("index_2.htm/index.htm", "index.htm")));
    EXPECT_TRUE(page.contains(folderEntry("Folder_2.jpg/index.htm", "Folder.jpg")));
    EXPECT_TRUE(page.contains(picture("images/x_y.jpg", "images/x/y.jpg")));
    EXPECT_TRUE(page.contains(picture("images/x_y_2.jpg", "images/x_y.jpg")));
    EXPECT_EQ(readFile(out("V/images/x_y.jpg")), red);
    EXPECT_EQ(readFile(out("V/images/x_y_2.jpg")), blue);
    EXPECT_EQ(readFile(out("V/Folder.jpg")), readFile(":/Folder.jpg"));
    EXPECT_TRUE(QFile::exists(out("V/a_b_2/index.htm")));
    EXPECT_TRUE(QFile::exists(out("V/index_2.htm/index.htm")));
}

TEST_F(HtmlExportTest, ThumbnailsAreWrittenFromTheirJpegStartAndAMissingOneLeavesNoFile)
{
    addVolume(1, "V");
    // 78 bytes of junk come before the JPEG, and only the bytes from its start are written, so the
    // file equals red.
    addFile(1, 0, "wrapped.jpg", QByteArray(78, 'w') + red);
    addFile(1, 0, "null.jpg", QByteArray()); // a thumbnail row holding NULL
    ASSERT_TRUE(exportVolume(1));
    EXPECT_EQ(readFile(out("V/images/wrapped.jpg")), red);
    EXPECT_FALSE(QFile::exists(out("V/images/null.jpg")));
    // The picture stays on the page although no file was written, and only wrapped.jpg counts as a
    // picture.
    EXPECT_TRUE(page("V/index.htm").contains(picture("images/null.jpg", "images/null.jpg")));
    EXPECT_EQ(pictures, 1);
}

TEST_F(HtmlExportTest, AThumbnailThatDoesNotDecodeIsLoggedAndLeftOut)
{
    addPhotos();
    // This stream begins with the JPEG start marker but does not decode, and the next one lacks
    // the marker altogether.
    addFile(1, 10, "broken.jpg", QByteArray("\xFF\xD8 this is no picture", 22));
    addFile(1, 10, "no-start.jpg", QByteArray("no start marker at all"));
    ASSERT_TRUE(exportVolume(1));
    // The log in the home names each broken thumbnail by its volume path, Photos/2005/broken.jpg
    // for the first.
    const QString log = QString::fromUtf8(readFile(home.file("Log.txt")));
    for (const char* file : {"Photos/2005/broken.jpg", "Photos/2005/no-start.jpg"})
        EXPECT_TRUE(log.contains(QStringLiteral("The thumbnail of %1 cannot be decoded").arg(file)))
            << log.toStdString();
    // The other pictures and every page are written; the broken ones appear nowhere.
    EXPECT_EQ(page("Photos/2005/index.htm"),
              pageHead("2005", upLinkTo("index.htm")) + folderEntry("Deep/index.htm", "Deep") +
                  "<p>\r\n" + picture("images/a.jpg", "images/a.jpg") +
                  picture("images/b.jpg", "images/b.jpg") + "</p>\r\n" + kPageEnd);
    EXPECT_EQ(readFile(out("Photos/2005/images/a.jpg")), red);
    EXPECT_FALSE(QFile::exists(out("Photos/2005/images/broken.jpg")));
    EXPECT_TRUE(page("Photos/index.htm").endsWith(kPageEnd));
    // Still four pictures, since the two broken thumbnails count for nothing, and the top page is
    // still opened once.
    EXPECT_EQ(pictures, 4);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(HtmlExportTest, PicturesAndFoldersNeverShareAnEntryWhateverTheirCase)
{
    // A folder "images" holding a folder "a.jpg", beside a picture a.jpg; folders Photos and
    // photos, and pictures X.jpg and x.jpg, which FAT and exFAT would merge.
    addVolume(1, "V");
    addFolder(50, 1, 0, "images");
    addFolder(51, 1, 50, "a.jpg");
    addFile(1, 51, "inner.jpg", red);
    addFolder(52, 1, 0, "Photos");
    addFolder(53, 1, 0, "photos");
    addFile(1, 0, "a.jpg", blue);
    addFile(1, 0, "X.jpg", red);
    addFile(1, 0, "x.jpg", blue);
    ASSERT_TRUE(exportVolume(1));
    const QString top = page("V/index.htm");
    // A folder named images would share the pictures' directory, so it becomes images_2.
    EXPECT_TRUE(top.contains(folderEntry("images_2/index.htm", "images")));
    EXPECT_TRUE(top.contains(folderEntry("Photos/index.htm", "Photos")));
    EXPECT_TRUE(top.contains(folderEntry("photos_2/index.htm", "photos")));
    EXPECT_TRUE(top.contains(picture("images/X.jpg", "images/X.jpg")));
    // X.jpg and x.jpg differ only in case, so the second one gets x_2.jpg.
    EXPECT_TRUE(top.contains(picture("images/x_2.jpg", "images/x.jpg")));
    EXPECT_EQ(readFile(out("V/images/a.jpg")), blue);
    EXPECT_EQ(readFile(out("V/images/X.jpg")), red);
    EXPECT_EQ(readFile(out("V/images/x_2.jpg")), blue);
    // Inside images_2 the folder a.jpg is a directory with an images directory of its own, so it
    // never meets the picture a.jpg.
    EXPECT_EQ(readFile(out("V/images_2/a.jpg/images/inner.jpg")), red);
    EXPECT_TRUE(QFile::exists(out("V/photos_2/index.htm")));
}

TEST_F(HtmlExportTest, AVolumeThatIsNotInTheCatalogueIsAnError)
{
    // Volume 5 has no row, and the error comes before anything is written.
    EXPECT_THROW(exportVolume(5), ExportError);
    EXPECT_TRUE(filesBelow(outDir).isEmpty());
}

TEST_F(HtmlExportTest, AFolderOfTheVolumesNameThatIsNoExportIsNeverReplaced)
{
    addPhotos();
    writeFile(out("Photos/originals/IMG_0001.JPG"), "the user's own picture");
    const QStringList before = filesBelow(outDir);
    try {
        exportVolume(1);
        ADD_FAILURE() << "the export went ahead";
    } catch (const ExportError& e) {
        // The refusal is a usage error naming the folder, and the confirm hook is never called.
        EXPECT_EQ(e.errorKind(), ErrorKind::Usage);
        EXPECT_TRUE(e.message().contains(out("Photos"))) << e.message().toStdString();
    }
    EXPECT_EQ(home.sink.count("confirm"), 0) << "nothing is offered for the trash";
    EXPECT_EQ(filesBelow(outDir), before);
    EXPECT_TRUE(opened.isEmpty());
}

// The trash of a home of its own, so the test never touches the user's.
class ExistingFolderTest : public HtmlExportTest
{
protected:
    // HOME and XDG_DATA_HOME are swapped first, so a move to the trash lands under share/Trash in
    // the temporary home. A first export is made and marker.txt is added to it to tell the old
    // folder from a fresh one. opened is cleared so each test sees only its own run.
    void SetUp() override
    {
        HtmlExportTest::SetUp();
        m_oldHome = qgetenv("HOME");
        m_oldData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", home.file("share").toUtf8());
        addPhotos();
        ASSERT_TRUE(exportVolume(1));
        writeFile(out("Photos/marker.txt"), "mine");
        opened.clear();
    }
    void TearDown() override
    {
        qputenv("HOME", m_oldHome);
        qputenv("XDG_DATA_HOME", m_oldData);
    }

private:
    QByteArray m_oldHome;
    QByteArray m_oldData;
};

TEST_F(ExistingFolderTest, AnsweringNoLeavesEverythingAsItWas)
{
    answer = false;
    const QStringList before = filesBelow(outDir);
    // The question comes once through the confirm hook and is answered no: Execute returns false
    // and the old folder, marker and all, is left as it was.
    EXPECT_FALSE(exportVolume(1));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].text,
              "Folder 'Photos' holds an earlier export. Move it to the trash and export again?");
    EXPECT_EQ(questions[0].caption, "Confirm");
    EXPECT_TRUE(home.sink.messages.empty()) << "the export asks its caller, not the user";
    EXPECT_EQ(filesBelow(outDir), before);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ExistingFolderTest, AnsweringYesMovesTheOldFolderToTheTrashAndWritesAFreshOne)
{
    answer = true;
    ASSERT_TRUE(exportVolume(1));
    EXPECT_EQ(questions.size(), 1);
    EXPECT_FALSE(QFile::exists(out("Photos/marker.txt")));
    EXPECT_TRUE(page("Photos/index.htm").endsWith(kPageEnd));
    // The old folder turns up in the trash with its marker.
    EXPECT_TRUE(filesBelow(home.file("share/Trash/files")).contains("Photos/marker.txt"));
    EXPECT_EQ(opened, QStringList({out("Photos/index.htm")}));
}

// The export as a job: it stops at its question with its owner's thread serving no events
// (as a GUI thread busy in a slot would), and goes on or ends by the answer or a cancel.
TEST_F(ExistingFolderTest, AJobStopsAtItsQuestionWithoutItsOwnerAndGoesOnWhenAnswered)
{
    // The job takes the catalogue's path rather than the fixture's open connection.
    ExportJob job(db.path(), 1, outDir, QString());
    job.start();
    // wait returns false while the job stands at its question, and true only once the job has
    // ended.
    ASSERT_FALSE(job.wait(60000));
    const std::optional<JobQuestion> question = job.pendingQuestion();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->text,
              "Folder 'Photos' holds an earlier export. Move it to the trash and export again?");
    EXPECT_EQ(question->caption, "Confirm");
    job.answer(true);
    ASSERT_TRUE(job.wait(60000));
    // finish gives the outcome once the job has ended: written, not cancelled, three pages and the
    // path of the top page.
    const ExportOutcome outcome = job.finish();
    EXPECT_TRUE(outcome.written);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.pages, 3);
    EXPECT_EQ(outcome.topPage, out("Photos/index.htm"));
    EXPECT_FALSE(QFile::exists(out("Photos/marker.txt")));
    EXPECT_TRUE(page("Photos/index.htm").endsWith(kPageEnd));
    EXPECT_TRUE(home.sink.messages.empty());
}

TEST_F(ExistingFolderTest, AJobEndsWithNothingWrittenOnNoOrACancelWhileItsQuestionWaits)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "cancelled" : "answered No");
        const QStringList before = filesBelow(outDir);
        // A fresh job each pass, and each one meets the same earlier export made in SetUp.
        auto job = std::make_unique<ExportJob>(db.path(), 1, outDir, QString());
        job->start();
        ASSERT_FALSE(job->wait(60000));
        ASSERT_TRUE(job->pendingQuestion());
        if (cancel)
            job->cancel();
        else
            job->answer(false);
        ASSERT_TRUE(job->wait(60000));
        // Either way the question is gone and the outcome is neither written nor an error.
        EXPECT_FALSE(job->pendingQuestion());
        const ExportOutcome outcome = job->finish();
        EXPECT_FALSE(outcome.written);
        EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
        EXPECT_EQ(filesBelow(outDir), before);
    }
    // A job dropped while its question waits is cancelled and joined: its owner waits for
    // nothing else.
    const QStringList before = filesBelow(outDir);
    {
        // The job is destroyed at the end of this block with its question still pending.
        ExportJob job(db.path(), 1, outDir, QString());
        job.start();
        ASSERT_FALSE(job.wait(60000));
        ASSERT_TRUE(job.pendingQuestion());
    }
    EXPECT_EQ(filesBelow(outDir), before);
}

} // namespace

TEST_F(HtmlExportTest, ProgressCountsEachPageAndAStopKeepsThePagesWrittenSoFar)
{
    addPhotos();
    {
        THTMLExport exporter(db, outDir, 1);
        exporter.setOpener([this](const QString& page) { opened << page; });
        QList<int> counts;
        // Called once per page written with the running count, and returning true lets the export
        // go on.
        exporter.setProgress([&](int written) {
            counts << written;
            return true;
        });
        ASSERT_TRUE(exporter.Execute());
        // One call for each of the three pages, counting 1, 2, 3.
        EXPECT_EQ(counts, QList<int>({1, 2, 3}));
        EXPECT_FALSE(exporter.cancelled());
        EXPECT_EQ(opened, QStringList({out("Photos/index.htm")}));
    }

    // Stopped after the deepest page: it stays whole, the pages above it stop where they
    // were and nothing is opened.
    const QString stoppedDir = home.file("stopped");
    THTMLExport exporter(db, stoppedDir, 1);
    exporter.setOpener([this](const QString& page) { opened << page; });
    // Returning false stops the export after the first page is written.
    exporter.setProgress([](int) { return false; });
    EXPECT_FALSE(exporter.Execute());
    EXPECT_TRUE(exporter.cancelled());
    // Only Deep, the deepest page, is complete, while its parents were begun but have no page end.
    EXPECT_EQ(exporter.pageCount(), 1);
    EXPECT_TRUE(exporter.topPagePath().isEmpty());
    // The opener was not called for this run, so opened still holds only the first run's page.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(readFile(stoppedDir + "/Photos/2005/Deep/index.htm").endsWith(kPageEnd));
    EXPECT_FALSE(readFile(stoppedDir + "/Photos/2005/index.htm").endsWith(kPageEnd));
    EXPECT_FALSE(readFile(stoppedDir + "/Photos/index.htm").endsWith(kPageEnd));
    EXPECT_TRUE(home.sink.messages.empty());
}

TEST_F(HtmlExportTest, AThumbnailOfATurnedPhotoIsWrittenWithItsOrientation)
{
    addVolume(1, "Photos");
    // The thumbnail carries orientation 6 on its 8 by 6 picture.
    addFile(1, 0, "portrait.jpg", withOrientation(jpeg(Qt::red), 6));
    ASSERT_TRUE(exportVolume(1));
    // A browser, as any viewer, turns the picture by the orientation the file carries.
    QImageReader reader(out("Photos/images/portrait.jpg"));
    reader.setAutoTransform(true);
    // Read with its orientation applied, the picture comes out 6 by 8, so the orientation survived
    // the copy.
    EXPECT_EQ(reader.read().size(), QSize(6, 8));
}
