/*
 * Runs the command-line program against a fixture catalogue that holds three volumes. Two of them
 * are both named Twin, and Photos has one picture in folder 2005. SetUp fills the catalogue and
 * closes its connection before any run. Every run is pointed at the temporary home with --home.
 */
#include "ExportFixture.h"

#include <QFile>

using namespace testing_support;

namespace
{

class ExportCliTest : public ExportFixture
{
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        addVolume(1, "Photos");
        addVolume(2, "Twin");
        addVolume(3, "Twin");
        addFolder(10, 1, 0, "2005");
        addFile(1, 10, "a.jpg", jpeg(Qt::green));
        // The fixture's connection is closed once the rows are in, and from here on the catalogue
        // is reached only through the program.
        db.close();
    }
    CliRun exportCli(const QStringList& args)
    {
        return runCli(QStringList{"--home", home.path()} + args);
    }
};

TEST_F(ExportCliTest, ExportsAVolumeByNameOrKeyAndPrintsTheTopPage)
{
    CliRun run = exportCli({"export", "Photos", outDir});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, out("Photos/index.htm") + "\n");
    // Two pages, one for the volume and one for 2005, and the single thumbnail of a.jpg.
    EXPECT_TRUE(run.err.contains("Exported 2 pages and 1 pictures."));
    EXPECT_TRUE(page("Photos/2005/index.htm").contains("images/a.jpg"));

    // A bare number is taken as the volume key, and key 2 is the first of the two Twin volumes.
    run = exportCli({"export", "2", outDir});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(out("Twin/index.htm")));
}

TEST_F(ExportCliTest, AnExistingFolderIsKeptUnlessTheAnswerIsYes)
{
    ASSERT_EQ(exportCli({"export", "1", outDir}).status, 0);
    writeFile(out("Photos/marker.txt"), "mine");
    CliRun run = exportCli({"export", "1", outDir});
    // Without --yes the question counts as answered no: the run ends with 130 and the earlier
    // export, marker included, stays.
    EXPECT_EQ(run.status, 130);
    EXPECT_TRUE(run.err.contains(
        "Folder 'Photos' holds an earlier export. Move it to the trash and export again?"));
    EXPECT_TRUE(QFile::exists(out("Photos/marker.txt")));

    // HOME and XDG_DATA_HOME point into the temporary home for this run only, so the trash the old
    // folder is moved to lies there, and both are restored right after.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", home.file("share").toUtf8());
    run = exportCli({"--yes", "export", "1", outDir});
    qputenv("HOME", oldHome);
    qputenv("XDG_DATA_HOME", oldData);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(out("Photos/marker.txt")));
}

TEST_F(ExportCliTest, UnknownOrAmbiguousVolumesAndWrongArgumentsFail)
{
    CliRun run = exportCli({"export", "Nothing", outDir});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("There is no volume 'Nothing'."));
    run = exportCli({"export", "Twin", outDir});
    EXPECT_EQ(run.status, 1);
    // Twin names volumes 2 and 3, so the name is refused and both keys are listed.
    EXPECT_TRUE(run.err.contains("keys 2, 3")) << run.err.toStdString();
    // Leaving out the output folder is an argument error with status 2, and nothing is written.
    EXPECT_EQ(exportCli({"export", "Photos"}).status, 2);
    EXPECT_FALSE(QFile::exists(outDir));
}

} // namespace

TEST_F(ExportCliTest, AFolderThatIsNoExportIsRefusedEvenWithYes)
{
    // The volume's folder holds the user's own files rather than an earlier export, so even --yes
    // does not replace it: the run ends with status 1 and the file is untouched.
    writeFile(out("Photos/originals/IMG_0001.JPG"), "mine");
    const CliRun run = exportCli({"--yes", "export", "1", outDir});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(out("Photos"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("not an export")) << run.err.toStdString();
    EXPECT_EQ(testing_support::readFile(out("Photos/originals/IMG_0001.JPG")), "mine");
}
