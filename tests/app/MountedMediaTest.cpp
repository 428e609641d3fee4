#include "TestSupport.h"

#include "app/Manage_Utilities.h"
#include "app/MountTable.h"

namespace
{

TEST(MountedMedia, OffersRemovableOpticalNetworkAndDesktopMountedDisksOnly)
{
    const QByteArray text =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/nonexistent1 rw\n"
        "23 22 8:2 / /home rw,relatime - ext4 /dev/nonexistent2 rw\n"
        "24 22 0:5 / /proc rw - proc proc rw\n"
        "30 22 0:25 / /dev/shm rw,nosuid shared:3 - tmpfs tmpfs rw\n"
        "41 22 8:17 / /media/anna/My\\040Card rw,relatime - vfat /dev/nonexistent3 rw\n"
        "42 22 11:0 / /run/media/anna/DISC ro - iso9660 /dev/sr0 ro\n"
        "43 22 0:50 / /mnt/share rw - cifs //server/photos rw\n"
        "44 22 0:51 / /srv/nas rw - nfs4 nas:/export/photos rw\n"
        // The same point mounted again: the later mount hides the earlier one.
        "45 22 0:52 / /mnt/share rw - fuse.sshfs anna@host:/pictures rw\n";
    const QVector<MountedMedium> media = pickableMedia(parseMountInfo(text));

    QStringList seen;
    for (const MountedMedium& m : media)
        seen << QStringLiteral("%1|%2|%3").arg(m.mountPoint, m.label, driveKindText(m.kind));
    EXPECT_EQ(seen, QStringList({
                        "/media/anna/My Card||Fixed Drive",
                        "/run/media/anna/DISC||CD-ROM Drive",
                        "/srv/nas|nas:/export/photos|Network Drive",
                        "/mnt/share|anna@host:/pictures|Network Drive",
                    }));
}

} // namespace
