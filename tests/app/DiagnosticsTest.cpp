#include "TestSupport.h"

#include "app/AppHome.h"
#include "app/Log.h"
#include "app/Manage_Utilities.h"
#include "app/MountTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>

using namespace testing_support;

TEST(Log, EachEntryIsAHeaderTheMessageAndAnEmptyLine)
{
    TempHome home;
    ASSERT_TRUE(WriteLog("first problem"));
    ASSERT_TRUE(WriteLog("second\nwith two lines"));
    const QStringList lines = QString::fromUtf8(readFile(home.file("Log.txt"))).split('\n');
    ASSERT_EQ(lines.size(), 8); // 3 + 4 lines, and the text after the final newline
    EXPECT_TRUE(lines[0].startsWith("---------------------- "));
    EXPECT_TRUE(lines[0].endsWith(" ----------------------"));
    EXPECT_EQ(lines[1], "first problem");
    EXPECT_EQ(lines[2], "");
    EXPECT_TRUE(lines[3].startsWith("---------------------- "));
    EXPECT_EQ(lines[4], "second");
    EXPECT_EQ(lines[5], "with two lines");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "");
}

TEST(Log, TheHeaderLeavesOutTheTimeAtExactlyMidnight)
{
    const QString midnight = logHeaderLine(QDateTime(QDate(2005, 1, 1), QTime(0, 0)));
    const QString evening = logHeaderLine(QDateTime(QDate(2005, 1, 1), QTime(18, 5, 9)));
    const QString date = QLocale::system().toString(QDate(2005, 1, 1), QLocale::ShortFormat);
    EXPECT_EQ(midnight, "---------------------- " + date + " ----------------------");
    EXPECT_TRUE(evening.startsWith("---------------------- " + date + " "));
    EXPECT_GT(evening.size(), midnight.size());
}

TEST(Log, AFailedWriteIsReportedNotThrown)
{
    TempHome home;
    QDir().mkpath(home.file("Log.txt")); // a folder where the file should be
    EXPECT_FALSE(WriteLog("lost"));
}

TEST(Log, NothingIsWrittenBeforeTheHomeIsKnownOrThroughALink)
{
    {
        const QByteArray rootLog = readFile("/Log.txt");
        const bool rootLogExisted = QFileInfo::exists("/Log.txt");
        AppHome::setDir(QString());
        EXPECT_FALSE(WriteLog("before the home"));
        EXPECT_EQ(QFileInfo::exists("/Log.txt"), rootLogExisted);
        EXPECT_EQ(readFile("/Log.txt"), rootLog);
    }
    {
        TempHome home;
        writeFile(home.file("elsewhere.txt"), "someone else's file\n");
        ASSERT_TRUE(QFile::link(home.file("elsewhere.txt"), home.file("Log.txt")));
        EXPECT_FALSE(WriteLog("through the link"));
        EXPECT_EQ(readFile(home.file("elsewhere.txt")), "someone else's file\n");
        EXPECT_TRUE(QFileInfo(home.file("Log.txt")).isSymLink());
    }
}

TEST(Utilities, VersionText)
{
    EXPECT_EQ(GetVersionText(), "1.2");
    EXPECT_EQ(versionTextFrom("1.2.0.0"), "1.2");
    EXPECT_EQ(versionTextFrom(""), "No version information found");
}

TEST(Utilities, IncludeTrailingBackslashAddsOneSeparatorOnly)
{
    EXPECT_EQ(IncludeTrailingBackslash("/photos"), "/photos/");
    EXPECT_EQ(IncludeTrailingBackslash("/photos/"), "/photos/");
    EXPECT_EQ(IncludeTrailingBackslash("/"), "/");
    EXPECT_EQ(IncludeTrailingBackslash(""), "/");
}

TEST(MountTable, ParsesMountInfoAndDecodesEscapes)
{
    const QByteArray text = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                            "30 22 0:25 / /dev/shm rw,nosuid shared:3 - tmpfs tmpfs rw\n"
                            "41 22 8:17 / /media/My\\040Card rw,relatime - vfat /dev/sdb1 rw\n"
                            "42 22 11:0 / /media/cd ro - iso9660 /dev/sr0 ro\n"
                            "43 22 0:50 / /mnt/share rw - cifs //server/photos rw\n"
                            "broken line\n";
    const QVector<MountEntry> table = parseMountInfo(text);
    ASSERT_EQ(table.size(), 5);
    EXPECT_EQ(table[2].mountPoint, "/media/My Card");
    EXPECT_EQ(table[2].fsType, "vfat");
    EXPECT_EQ(table[2].source, "/dev/sdb1");

    ASSERT_NE(findMountPoint(table, "/media/My Card/"), nullptr);
    EXPECT_EQ(findMountPoint(table, "/media/My Card/DCIM"), nullptr);
    EXPECT_EQ(classifyMount(table[1]), DriveKind::RamDisk);
    EXPECT_EQ(classifyMount(table[3]), DriveKind::CdRom);
    EXPECT_EQ(classifyMount(table[4]), DriveKind::Remote);
}

TEST(MountTable, SerialsFromFilesystemIdentifiers)
{
    struct Case {
        const char* uuid;
        const char* serial;
    };
    const Case cases[] = {
        {"0a0b-0c0d", "0A0B-0C0D"},                            // FAT: leading zeros kept
        {"1A2B-3C4D", "1A2B-3C4D"},                            // exFAT
        {"01D2F3A4B5C6D7E8", "B5C6-D7E8"},                     // NTFS: the low 32 bits
        {"3e6be9de-8139-11d1-9106-a43f08d823a6", "3E6B-E9DE"}, // ext4 and the like
        {"", ""},
        {"12-34", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(serialFromUuid(c.uuid), c.serial) << c.uuid;
}

TEST(MountTable, UuidsAndLabelsAreFoundThroughTheUdevLinks)
{
    QTemporaryDir dir;
    const QString device = dir.filePath("sdz1");
    writeFile(device, "");
    QDir().mkpath(dir.filePath("by-uuid"));
    QDir().mkpath(dir.filePath("by-label"));
    QFile::link(device, dir.filePath("by-uuid/ABCD-1234"));
    QFile::link(device, dir.filePath("by-label/HOLIDAY\\x202005"));
    EXPECT_EQ(deviceUuid(device, dir.filePath("by-uuid")), "ABCD-1234");
    EXPECT_EQ(deviceLabel(device, dir.filePath("by-label")), "HOLIDAY 2005");
    EXPECT_EQ(deviceLabel(dir.filePath("other"), dir.filePath("by-label")), "");
}

TEST(Utilities, DriveTypesOfThisMachinesMounts)
{
    QTemporaryDir folder;
    EXPECT_EQ(DriveTypeText(folder.path()), "Folder");
    EXPECT_EQ(VolumeSerialText(folder.path()), "");
    EXPECT_EQ(VolumeLabel(folder.path()), "");

    const QVector<MountEntry> table = readMountTable();
    ASSERT_NE(findMountPoint(table, "/"), nullptr);
    const QString rootType = DriveTypeText("/");
    EXPECT_TRUE(rootType == "Fixed Drive" || rootType == "Removable Drive" ||
                rootType == "Network Drive" || rootType == "RAM Disk Drive")
        << rootType.toStdString();
    const QString serial = VolumeSerialText("/");
    EXPECT_TRUE(serial.isEmpty() ||
                QRegularExpression("^[0-9A-F]{4}-[0-9A-F]{4}$").match(serial).hasMatch())
        << serial.toStdString();

    const MountEntry* shm = findMountPoint(table, "/dev/shm");
    if (shm && shm->fsType == "tmpfs") {
        EXPECT_EQ(DriveTypeText("/dev/shm"), "RAM Disk Drive");
    }
}

TEST(Utilities, TypeNamesComeFromTheMimeDatabaseByNameAlone)
{
    EXPECT_EQ(ShellTypeName("/no/such/folder/Holiday.JPG"), ShellTypeName("x.jpg"));
    EXPECT_FALSE(ShellTypeName("x.jpg").isEmpty());
    EXPECT_NE(ShellTypeName("x.jpg"), ShellTypeName("x.mp3"));
    EXPECT_EQ(shellIconName("x.jpg"), "image-jpeg");
    EXPECT_EQ(shellGenericIconName("x.jpg"), "image-x-generic");
}

TEST(Utilities, DeleteToRecycleBinMovesAFolderToTheTrash)
{
    // A data folder that does not exist yet: the trash must still be the home trash, never
    // a folder beside the current directory.
    QTemporaryDir scratch;
    const QString dataHome = scratch.filePath("not/yet/there");
    qputenv("XDG_DATA_HOME", dataHome.toUtf8());
    QTemporaryDir dir;
    const QString victim = dir.filePath("old export");
    writeFile(victim + "/index.htm", "<html></html>");
    EXPECT_TRUE(DeleteToRecycleBin(victim));
    EXPECT_FALSE(QFileInfo::exists(victim));
    EXPECT_TRUE(QFileInfo::exists(dataHome + "/Trash/files/old export/index.htm"));
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/files/old export"));
    EXPECT_FALSE(DeleteToRecycleBin(victim));
    qunsetenv("XDG_DATA_HOME");
}
