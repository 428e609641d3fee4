#include "TestSupport.h"

#include "app/AppHome.h"
#include "app/IniFile.h"
#include "app/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace testing_support;

namespace
{

QString loadSave(const QString& home, const QByteArray& ini)
{
    writeFile(home + "/Pixlore.ini", ini);
    TPixlorePreferences prefs;
    prefs.Load(home);
    prefs.Save(home);
    return QString::fromUtf8(readFile(home + "/Pixlore.ini"));
}

} // namespace

TEST(Settings, MissingFileGivesDefaultsAndSaveWritesTheFiveKeysInOrder)
{
    TempHome home;
    TPixlorePreferences prefs;
    ASSERT_TRUE(prefs.Load(home.path()));
    EXPECT_EQ(prefs.DatabasePath, home.path() + "/Data/Data.mdb");
    EXPECT_FALSE(prefs.DatabaseFromSettings);
    EXPECT_FALSE(prefs.CreateThumbnail);
    EXPECT_EQ(prefs.ThumbnailSize, 160);
    EXPECT_EQ(prefs.CompressionQuality, 70);
    EXPECT_EQ(prefs.DefaultFileName, "index.htm");
    EXPECT_EQ(prefs.LastOpenedFolder, home.path() + "/");

    ASSERT_TRUE(prefs.Save(home.path()));
    EXPECT_EQ(QString::fromUtf8(readFile(home.file("Pixlore.ini"))),
              "[Main]\nLastOpenedFolder=" + home.path() +
                  "/\n[Thumbnail]\nCreateThumbnail=0\nThumbnailSize=160\n"
                  "CompressionQuality=70\n[HTML]\nDefaultFileName=index.htm\n");
}

TEST(Settings, IntegersAcceptDecimalAndHexAndFallBackOnAnythingElse)
{
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {"200", 200},
        {" 96 ", 96},
        {"0x20", 32},
        {"$FF", 255},
        {"0X1a", 26},
        {"-5", -5},
        {"abc", 160},
        {"", 160},
        {"12abc", 160},
        {"0x", 160},
        {"$", 160},
        {"1.5", 160},
        {"99999999999", 160},
        {"--3", 160},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483648LL},
        {"2147483648", 160},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseIniInteger(QString::fromLatin1(c.text), 160), c.expected) << c.text;
}

TEST(Settings, ValuesAreReadFromTheirSectionsWhateverTheLetterCase)
{
    TempHome home;
    writeFile(home.file("Pixlore.ini"),
              "[thumbnail]\nthumbnailsize=abc\nCompressionQuality=0x50\nCreateThumbnail=1\n"
              "[HTML]\nDefaultFileName = start.html \n[Main]\nDatabase1=Catalogs\\Photos.mdb\n");
    TPixlorePreferences prefs;
    ASSERT_TRUE(prefs.Load(home.path()));
    EXPECT_EQ(prefs.ThumbnailSize, 160);
    EXPECT_EQ(prefs.CompressionQuality, 80);
    EXPECT_TRUE(prefs.CreateThumbnail);
    EXPECT_EQ(prefs.DefaultFileName, "start.html");
    EXPECT_EQ(prefs.DatabasePath, home.path() + "/Catalogs/Photos.mdb");
    EXPECT_TRUE(prefs.DatabaseFromSettings);
}

TEST(Settings, AnAbsoluteDatabasePathIsStillTakenBelowTheHome)
{
    TempHome home;
    writeFile(home.file("Pixlore.ini"), "[Main]\nDatabase1=/var/lib/other.mdb\n");
    TPixlorePreferences prefs;
    prefs.Load(home.path());
    EXPECT_EQ(prefs.DatabasePath, home.path() + "/var/lib/other.mdb");
}

TEST(Settings, SaveKeepsTheUsersOtherLinesAndChangesValuesInPlace)
{
    TempHome home;
    const QString result =
        loadSave(home.path(), "; my settings\n[Main]\nDatabase1=Data\\Data.mdb\n"
                              "Custom=keep me\n\n[Thumbnail]\nCreateThumbnail=1\n"
                              "ThumbnailSize=200\n[Extra]\nx=1\n");
    EXPECT_EQ(result, "; my settings\n[Main]\nDatabase1=Data\\Data.mdb\nCustom=keep me\n"
                      "LastOpenedFolder=" +
                          home.path() +
                          "/\n\n[Thumbnail]\nCreateThumbnail=1\nThumbnailSize=200\n"
                          "CompressionQuality=70\n[Extra]\nx=1\n[HTML]\n"
                          "DefaultFileName=index.htm\n");
}

// A server location in Database1 is the catalogue as it stands, never below the home;
// Database1 is written only when the location was changed, and emptying it goes back to the
// catalogue file.
TEST(Settings, AServerCatalogueIsReadAsItIsAndWrittenOnlyWhenChanged)
{
    TempHome home;
    const QString url = "postgresql://ann@db.example:5433/pixlore";
    writeFile(home.file("Pixlore.ini"), ("[Main]\nDatabase1=" + url + "\nCustom=1\n").toUtf8());
    TPixlorePreferences prefs;
    prefs.Load(home.path());
    EXPECT_EQ(prefs.ServerCatalogue, url);
    EXPECT_EQ(prefs.DatabasePath, url);
    ASSERT_TRUE(prefs.Save(home.path()));
    EXPECT_TRUE(QString::fromUtf8(readFile(home.file("Pixlore.ini"))).contains("Database1=" + url));

    prefs.ServerCatalogue.clear();
    ASSERT_TRUE(prefs.Save(home.path()));
    const QString cleared = QString::fromUtf8(readFile(home.file("Pixlore.ini")));
    EXPECT_FALSE(cleared.contains("Database1")) << cleared.toStdString();
    EXPECT_TRUE(cleared.contains("Custom=1"));
    TPixlorePreferences fileAgain;
    fileAgain.Load(home.path());
    EXPECT_EQ(fileAgain.ServerCatalogue, QString());
    EXPECT_EQ(fileAgain.DatabasePath, home.path() + "/Data/Data.mdb");

    // A catalogue file named by the user stays named until a server is chosen.
    TempHome other;
    writeFile(other.file("Pixlore.ini"), "[Main]\nDatabase1=Catalogs\\Photos.mdb\n");
    TPixlorePreferences named;
    named.Load(other.path());
    ASSERT_TRUE(named.Save(other.path()));
    EXPECT_TRUE(QString::fromUtf8(readFile(other.file("Pixlore.ini")))
                    .contains("Database1=Catalogs\\Photos.mdb\n"));
    named.ServerCatalogue = "postgres://db.example/shared";
    ASSERT_TRUE(named.Save(other.path()));
    TPixlorePreferences server;
    server.Load(other.path());
    EXPECT_EQ(server.DatabasePath, "postgres://db.example/shared");
}

TEST(Settings, AServerLocationWithAPasswordIsNeverWritten)
{
    TempHome home;
    TPixlorePreferences prefs;
    prefs.Load(home.path());
    ASSERT_TRUE(prefs.Save(home.path()));
    const QByteArray before = readFile(home.file("Pixlore.ini"));
    for (const QString& secretive :
         {QStringLiteral("postgresql://ann:s3cret@db.example/pixlore"),
          QStringLiteral("postgresql://db.example/pixlore?password=s3cret")}) {
        prefs.ServerCatalogue = secretive;
        QString error;
        EXPECT_FALSE(prefs.Save(home.path(), &error)) << secretive.toStdString();
        EXPECT_TRUE(error.contains("~/.pgpass")) << error.toStdString();
        EXPECT_FALSE(error.contains("s3cret")) << error.toStdString();
        EXPECT_EQ(readFile(home.file("Pixlore.ini")), before);
    }
}

// A password a user wrote into the settings by hand stops the start with the same message
// as on the command line, without repeating it and before anything is made for the catalogue.
TEST(Settings, AStartOnASettingsLocationWithAPasswordIsRefused)
{
    TempHome home;
    writeFile(home.file("Pixlore.ini"),
              "[Main]\nDatabase1=postgresql://ann:s3cret@db.example/pixlore\n");
    const CliRun run = runCli({"--home", home.path(), "list"});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("a password must not be part of it")) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("s3cret")) << run.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(home.file("Data")));
}

// Full digests are written once chosen, and then kept either way; a file that never had
// them keeps its five keys alone.
TEST(Settings, FullDigestsAreKeptOnceChosen)
{
    TempHome home;
    TPixlorePreferences prefs;
    prefs.Load(home.path());
    EXPECT_FALSE(prefs.FullDigests);
    prefs.FullDigests = true;
    ASSERT_TRUE(prefs.Save(home.path()));
    EXPECT_TRUE(QString::fromUtf8(readFile(home.file("Pixlore.ini"))).contains("FullDigests=1\n"));
    TPixlorePreferences again;
    again.Load(home.path());
    EXPECT_TRUE(again.FullDigests);
    again.FullDigests = false;
    ASSERT_TRUE(again.Save(home.path()));
    EXPECT_TRUE(QString::fromUtf8(readFile(home.file("Pixlore.ini"))).contains("FullDigests=0\n"));
    TPixlorePreferences third;
    third.Load(home.path());
    EXPECT_FALSE(third.FullDigests);
}

TEST(Settings, AFileThatIsNotTextIsReportedAndNeverRewritten)
{
    TempHome home;
    const QByteArray garbage("\x00\xff\xfe[Main]\x00", 9);
    writeFile(home.file("Pixlore.ini"), garbage);
    TPixlorePreferences prefs;
    EXPECT_FALSE(prefs.Load(home.path()));
    EXPECT_EQ(prefs.ThumbnailSize, 160);
    QString error;
    EXPECT_FALSE(prefs.Save(home.path(), &error));
    EXPECT_EQ(readFile(home.file("Pixlore.ini")), garbage);
}

TEST(Settings, SaveIntoAFolderThatCannotBeWrittenSaysUnableToWrite)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root can write into read-only folders";
    TempHome home;
    QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    TPixlorePreferences prefs;
    prefs.Load(home.path());
    QString error;
    EXPECT_FALSE(prefs.Save(home.path(), &error));
    EXPECT_EQ(error, "Unable to write to " + home.path() + "/Pixlore.ini");
    QFile::setPermissions(home.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(Settings, SaveIntoAMissingFolderSaysUnableToWrite)
{
    TPixlorePreferences prefs;
    prefs.Load("/nonexistent/pixlore-home");
    QString error;
    EXPECT_FALSE(prefs.Save("/nonexistent/pixlore-home", &error));
    EXPECT_EQ(error, "Unable to write to /nonexistent/pixlore-home/Pixlore.ini");
}

TEST(HomeResolution, FollowsTheOrderOfPrecedence)
{
    QTemporaryDir exeWithIni, exeWithout;
    writeFile(exeWithIni.filePath("Pixlore.ini"), "");
    struct Case {
        QString explicitHome, env, exeDir, xdg, expected;
    };
    const Case cases[] = {
        {"/a/b", "/env", exeWithIni.path(), "/xdg", "/a/b"},
        {"", "/env/", exeWithIni.path(), "/xdg", "/env"},
        {"", "", exeWithIni.path(), "/xdg", exeWithIni.path()},
        {"", "", exeWithout.path(), "/xdg", "/xdg/Pixlore"},
        {"", "", exeWithout.path(), "", QDir::homePath() + "/.local/share/Pixlore"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppHome::resolve(c.explicitHome, c.env, c.exeDir, c.xdg), c.expected);
}
