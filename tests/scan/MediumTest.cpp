// Recognising a disc that is already catalogued, with the mount information faked: a mount
// table text and by-uuid and by-label folders whose links name fake device files.
#include "UpdateFixture.h"

#include "app/MountTable.h"
#include "model/VolumeMedium.h"

using namespace testing_support;

namespace
{

// A card (device "card", UUID 1A2B-3C4D, labelled "HOLIDAY 2008") and a second disk
// ("other", UUID 5E6F-7A8B, no label); the system's root filesystem has no UUID link.
class FakeMounts
{
public:
    // Creates empty files under dev/ and symbolic links to them named by UUID and by label. These
    // are the by-uuid and by-label folders that mediumPlaceOf is given.
    FakeMounts()
    {
        for (const char* device : {"card", "other"})
            writeFile(m_dir.filePath(QString("dev/") + device), "");
        QDir().mkpath(m_dir.filePath("by-uuid"));
        QFile::link(m_dir.filePath("dev/card"), m_dir.filePath("by-uuid/1A2B-3C4D"));
        QFile::link(m_dir.filePath("dev/other"), m_dir.filePath("by-uuid/5E6F-7A8B"));
        // udev writes a blank of a label as \x20.
        QDir().mkpath(m_dir.filePath("by-label"));
        // The label's blank is written as the four characters \x20 in the link name; the expected
        // label 'HOLIDAY 2008' shows it is turned back into a space.
        QFile::link(m_dir.filePath("dev/card"), m_dir.filePath("by-label/HOLIDAY\\x202008"));
    }

    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    QString byUuid() const { return m_dir.filePath("by-uuid"); }
    QString byLabel() const { return m_dir.filePath("by-label"); }

    // A table with `device` mounted at `mountPoint` (below the fake folder), from `root`.
    QVector<MountEntry> table(const QString& device, const QString& mountPoint,
                              const QString& root = "/") const
    {
        QDir().mkpath(path(mountPoint));
        // Two lines in mountinfo form: the system root from /dev/root, which has no by-uuid link,
        // and the device mounted at the mount point. For that device, `root` is the folder of its
        // filesystem that the mount shows, which is how a bind mount appears.
        const QByteArray text = "1 0 8:1 / / rw - ext4 /dev/root rw\n"
                                "2 1 8:17 " +
                                root.toUtf8() + " " + path(mountPoint).toUtf8() + " rw - vfat " +
                                path("dev/" + device).toUtf8() + " rw\n";
        return parseMountInfo(text);
    }

    // Creates the folder so that the path exists, then asks mediumPlaceOf for its medium, using
    // this object's table folders.
    MediumPlace placeOf(const QString& relative, const QVector<MountEntry>& table) const
    {
        QDir().mkpath(path(relative));
        return mediumPlaceOf(path(relative), table, byUuid(), byLabel());
    }

private:
    // Everything made above lives below this folder and is deleted when the object goes.
    QTemporaryDir m_dir;
};

} // namespace

TEST(MediumPlace, APathsPlaceIsItsMediumAndItsPathFromTheMediumsRoot)
{
    FakeMounts mounts;
    struct Case {
        const char* name;
        QVector<MountEntry> table;
        QString path;
        QString serial;
        QString pathInMedium;
        QString label;
    };
    // The bind-mount case shows /archive at mnt/photos, so mnt/photos/2005 is /archive/2005 in its
    // medium. 'cardigan' shares the text prefix media/card but lies outside that mount, so it
    // falls on the root filesystem with no serial.
    const Case cases[] = {
        {"the card's root", mounts.table("card", "media/card"), "media/card", "1A2B-3C4D", "/",
         "HOLIDAY 2008"},
        {"a folder of the card", mounts.table("card", "media/card"), "media/card/DCIM/100",
         "1A2B-3C4D", "/DCIM/100", "HOLIDAY 2008"},
        {"a bind mount of a folder", mounts.table("other", "mnt/photos", "/archive"),
         "mnt/photos/2005", "5E6F-7A8B", "/archive/2005", ""},
        {"a folder beside the card, on the root filesystem", mounts.table("card", "media/card"),
         "media/cardigan", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MediumPlace place = mounts.placeOf(c.path, c.table);
        EXPECT_EQ(place.serial, c.serial);
        EXPECT_EQ(place.label, c.label);
        // The path in the medium is compared only where a serial is expected.
        if (!c.serial.isEmpty()) {
            EXPECT_EQ(place.pathInMedium, c.pathInMedium);
        }
        // identified() must match whether a serial was found.
        EXPECT_EQ(place.identified(), !c.serial.isEmpty());
    }
}

// Adds volumes as 'Removable Drive' rows in category 1 and records their medium place through
// recordVolumeMedium, so findCataloguedVolume has both a serial and a place to match against.
class Recognition : public UpdateTest
{
protected:
    // The SerialNumber column takes the place's serial unless a non-null serial is passed.
    int volumnAt(const QString& name, const QString& path, const MediumPlace& place,
                 const QString& serial = QString())
    {
        db.exec("INSERT INTO Volumns (CategoryID, VolumnName, [Type], SerialNumber, Path) VALUES "
                "(1, ?, 'Removable Drive', ?, ?)",
                {name, serial.isNull() ? place.serial : serial, path});
        const int id = int(db.lastInsertId());
        recordVolumeMedium(db, id, place);
        return id;
    }

    FakeMounts mounts;
};

TEST_F(Recognition, ADiscIsRecognisedBySerialAndPathWhereverItIsMounted)
{
    // The card at media/card, the same card at another mount point, and another disk at
    // media/card.
    const QVector<MountEntry> atCard = mounts.table("card", "media/card");
    const QVector<MountEntry> elsewhere = mounts.table("card", "run/media/elsewhere");
    const QVector<MountEntry> otherDisk = mounts.table("other", "media/card");
    const int dcim = volumnAt("Holiday", mounts.path("media/card/DCIM"),
                              mounts.placeOf("media/card/DCIM", atCard));
    const int whole =
        volumnAt("Whole card", mounts.path("media/card"), mounts.placeOf("media/card", atCard));

    struct Case {
        const char* name;
        QString path;
        const QVector<MountEntry>* table;
        int expected;
    };
    // A volume is found only when both the medium's serial and the path from the medium's root
    // match. DCIM is found at either mount point. MUSIC on the same card is not found, nor is the
    // same mount path on the other disk.
    const Case cases[] = {
        {"the same folder of the card", "media/card/DCIM", &atCard, dcim},
        {"the card mounted elsewhere", "run/media/elsewhere/DCIM", &elsewhere, dcim},
        {"the card's root mounted elsewhere", "run/media/elsewhere", &elsewhere, whole},
        {"another folder of the same card", "run/media/elsewhere/MUSIC", &elsewhere, 0},
        {"the same path on another disk", "media/card/DCIM", &otherDisk, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MediumPlace place = mounts.placeOf(c.path, *c.table);
        const CataloguedVolume found = findCataloguedVolume(db, mounts.path(c.path), place);
        EXPECT_EQ(found.id, c.expected);
        if (c.expected != 0) {
            EXPECT_EQ(found.category, "C");
        }
    }
    const CataloguedVolume found = findCataloguedVolume(db, mounts.path("media/card/DCIM"),
                                                        mounts.placeOf("media/card/DCIM", atCard));
    // The question names the found volume and its category.
    EXPECT_EQ(alreadyCataloguedQuestion(found),
              "This disc is already catalogued as Holiday (category C). Update it instead?");
}

TEST_F(Recognition, VolumesWithoutARecordedPlaceAndMediaWithoutSerials)
{
    const QVector<MountEntry> elsewhere = mounts.table("card", "run/media/elsewhere");
    // Catalogued before places were recorded: only the serial number of the card's root.
    db.exec("INSERT INTO Volumns (CategoryID, VolumnName, SerialNumber, Path) VALUES "
            "(1, 'Old card', '1A2B-3C4D', '/media/OLD/')");
    const int old = int(db.lastInsertId());
    // A folder of a filesystem that cannot be told apart: recognised by its path alone.
    const int plain = volumnAt("Plain", root + "/", MediumPlace{});

    // 'Old card' has a serial but no VolumeMedia row. The card's root is matched to it by serial
    // alone, but a folder below that root (DCIM) is not.
    EXPECT_EQ(findCataloguedVolume(db, mounts.path("run/media/elsewhere"),
                                   mounts.placeOf("run/media/elsewhere", elsewhere))
                  .id,
              old);
    EXPECT_EQ(findCataloguedVolume(db, mounts.path("run/media/elsewhere/DCIM"),
                                   mounts.placeOf("run/media/elsewhere/DCIM", elsewhere))
                  .id,
              0);
    // With an empty MediumPlace only the path is compared: the stored path ends in '/' and the
    // lookup's does not, yet root matches, while root/sub does not.
    EXPECT_EQ(findCataloguedVolume(db, root, MediumPlace{}).id, plain);
    EXPECT_EQ(findCataloguedVolume(db, root + "/sub", MediumPlace{}).id, 0);
    // Deleting a volume takes its recorded place along.
    const int card = volumnAt("Card", mounts.path("run/media/elsewhere"),
                              mounts.placeOf("run/media/elsewhere", elsewhere));
    // recordVolumeMedium wrote one VolumeMedia row for the volume, and Delete on its id removes
    // that row too.
    EXPECT_EQ(count("SELECT COUNT(*) FROM VolumeMedia WHERE VolumnID = ?", {card}), 1);
    TVolumn v(db);
    v.ID = card;
    v.Delete();
    EXPECT_EQ(count("SELECT COUNT(*) FROM VolumeMedia WHERE VolumnID = ?", {card}), 0);
}
