// The JPEG marker walk, the TIFF window and the reader's status texts.
#include "ExifBuilder.h"
#include "MetadataTestHelpers.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Builds a TIFF whose main directory holds only the camera make tag, then wraps it as an EXIF APP1
// section. Passing a different make lets a test tell two EXIF segments apart.
QByteArray minimalExif(const QByteArray& make = "CAMCO")
{
    TiffBuilder tiff;
    tiff.addAscii(0, 0x010F, make);
    return exifApp1(tiff.build());
}

// Builds an APP0 section with a fixed payload. The explicit length of 14 keeps the embedded zero
// bytes, which a plain string literal would cut off at the first zero.
QByteArray app0()
{
    return jpegSection(0xE0, QByteArray("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
}

// Builds a table section that is neither EXIF, comment nor IPTC. It is used as filler to push the
// EXIF segment further down the section list.
QByteArray dqt()
{
    return jpegSection(0xDB, QByteArray(65, '\0'));
}

// The APP0, EXIF and table sections sit in the first three slots, so the walk meets the EXIF
// segment early and the JFIF pointer can be checked against slot 0.
TEST(ContainerTest, ReadsAJpegWithApp0ExifAndTables)
{
    auto data = readBytes(jpegFile({app0(), minimalExif(), dqt()}));
    EXPECT_TRUE(data->HasExifSegment());
    EXPECT_EQ(data->StatusText, QStringLiteral("<none>"));
    EXPECT_EQ(data->Exif()->CameraMake, QStringLiteral("CAMCO"));
    // JfifSection points into the Sections list itself, so it is compared by address with the
    // first stored section.
    EXPECT_EQ(data->JfifSection, &data->Sections[0]);
    EXPECT_EQ(data->SectionCount, 4); // APP0, APP1, DQT and the SOS that ended the walk
}

TEST(ContainerTest, ChoosesTheKindByExtensionWithoutRegardToCase)
{
    const QByteArray jpeg = jpegFile({minimalExif()});
    // Only the last suffix counts, and its case is ignored. So "a.jpg.txt" and a name with no
    // suffix are both rejected, even though the bytes are a valid JPEG.
    const std::pair<const char*, bool> cases[] = {
        {"a.JPG", true},  {"a.Jpeg", true}, {"a.jpe", true},
        {"a.png", false}, {"a", false},     {"a.jpg.txt", false},
    };
    for (const auto& [name, expected] : cases) {
        auto data = readBytes(jpeg, QLatin1String(name));
        EXPECT_EQ(data->HasExifSegment(), expected) << name;
        // A rejected name leaves SectionCount at 0, so the kind is chosen from the name before any
        // bytes are walked.
        if (!expected) {
            EXPECT_EQ(data->StatusText, QStringLiteral("Not an EXIF file")) << name;
            EXPECT_EQ(data->SectionCount, 0) << name;
        }
    }
}

TEST(ContainerTest, AMissingFileLeavesStatusAndFactsEmpty)
{
    auto data = newReader();
    // A path that cannot be opened makes the read fail before any status text or file fact is set,
    // so all of them keep their empty defaults.
    EXPECT_FALSE(data->ReadImageFile(QStringLiteral("/nonexistent/dir/photo.jpg")));
    EXPECT_TRUE(data->StatusText.isEmpty());
    EXPECT_TRUE(data->SourcePath.isEmpty());
    EXPECT_EQ(data->SourceSize, 0);
}

TEST(ContainerTest, ReadsFileFactsFromTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.jpg"));
    const QByteArray bytes = jpegFile({minimalExif()});
    testing_support::writeFile(path, bytes);
    auto data = newReader();
    // The path, the byte count and a valid date all come from the written file.
    EXPECT_TRUE(data->ReadImageFile(path));
    EXPECT_EQ(data->SourcePath, path);
    EXPECT_EQ(data->SourceSize, bytes.size());
    EXPECT_TRUE(data->SourceDate.isValid());
}

TEST(ContainerTest, AFolderWithAnImageNameCannotBeOpened)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("folder.jpg"));
    QDir().mkpath(path);
    auto data = newReader();
    // Unlike a missing path, a directory that exists does set a status: "Illegal Exif
    // construction".
    EXPECT_FALSE(data->ReadImageFile(path));
    EXPECT_EQ(data->StatusText, QStringLiteral("Illegal Exif construction"));
}

TEST(ContainerTest, AJpegWithoutStartOfImageIsNotRead)
{
    // mid(2) drops the leading start-of-image marker, and the reader rejects the bytes without
    // keeping an EXIF segment.
    auto data = readBytes(jpegFile({minimalExif()}).mid(2));
    EXPECT_FALSE(data->HasExifSegment());
    EXPECT_EQ(data->StatusText, QStringLiteral("Not an EXIF file"));
}

TEST(ContainerTest, ANonExifApp1BeforeTheExifOneBecomesTheExifSegment)
{
    // This APP1 section is not EXIF, yet it comes first. It becomes the EXIF section, no make is
    // parsed from it, and the real EXIF section after it goes unused.
    const QByteArray xmp = jpegSection(0xE1, "http://ns.example.com/xap/1.0/\0<x/>");
    auto data = newReader();
    EXPECT_TRUE(data->ReadImageBytes(jpegFile({xmp, minimalExif()}), QStringLiteral("a.jpg")));
    EXPECT_TRUE(data->HasExifSegment());
    EXPECT_EQ(data->StatusText, QStringLiteral("<none>"));
    EXPECT_TRUE(data->Exif()->CameraMake.isEmpty());
    EXPECT_TRUE(data->ExifSection->SectionBytes.contains("xap"));
}

TEST(ContainerTest, KeepsAnExifSegmentOnlyWithinTheFirstFiveSections)
{
    struct Case {
        const char* what;
        std::vector<QByteArray> sections;
        bool read;
        bool exif;
    };
    const QByteArray com = jpegSection(0xFE, "comment");
    // A fifth-place EXIF segment with only tables before it fails the whole read. With a comment
    // earlier the fifth place is kept, while a sixth-place segment is dropped even though the read
    // still succeeds.
    const Case cases[] = {
        {"fourth", {app0(), dqt(), dqt(), minimalExif()}, true, true},
        {"fifth without a key section before",
         {app0(), dqt(), dqt(), dqt(), minimalExif()},
         false,
         false},
        {"fifth after a comment", {app0(), com, dqt(), dqt(), minimalExif()}, true, true},
        {"sixth after a comment", {app0(), com, dqt(), dqt(), dqt(), minimalExif()}, true, false},
    };
    for (const Case& c : cases) {
        auto data = newReader();
        EXPECT_EQ(data->ReadImageBytes(jpegFile(c.sections), QStringLiteral("a.jpg")), c.read)
            << c.what;
        EXPECT_EQ(data->HasExifSegment(), c.exif) << c.what;
    }
}

TEST(ContainerTest, ADroppedExifSegmentFreesItsSlot)
{
    const QByteArray com = jpegSection(0xFE, "comment");
    // The second EXIF segment is discarded and its slot reused, so the table section lands at
    // index 2 rather than 3, and the make comes from the first segment.
    auto data = readBytes(jpegFile({com, minimalExif("ONE"), minimalExif("TWO"), dqt()}));
    EXPECT_EQ(data->Exif()->CameraMake, QStringLiteral("ONE"));
    EXPECT_EQ(data->Sections[2].Marker, 0xDB);
}

TEST(ContainerTest, ReadsAJpegWithOnlyACommentWithoutExif)
{
    auto data = newReader();
    // A comment-only JPEG still counts as read. Exif() is null and only CommentSection is set.
    EXPECT_TRUE(
        data->ReadImageBytes(jpegFile({jpegSection(0xFE, "hello")}), QStringLiteral("a.jpg")));
    EXPECT_FALSE(data->HasExifSegment());
    EXPECT_EQ(data->Exif(), nullptr);
    ASSERT_NE(data->CommentSection, nullptr);
}

TEST(ContainerTest, KeepsTheLastCommentAndTheFirstIptcSection)
{
    // Each later comment replaces the stored one, while only the first IPTC section is kept and
    // parsed.
    auto data = readBytes(jpegFile({jpegSection(0xFE, "first"), jpegSection(0xED, "iptc one"),
                                    jpegSection(0xFE, "second"), jpegSection(0xED, "iptc two")}));
    ASSERT_NE(data->CommentSection, nullptr);
    EXPECT_TRUE(data->CommentSection->SectionBytes.endsWith("second"));
    ASSERT_NE(data->IptcSection, nullptr);
    EXPECT_TRUE(data->IptcSection->SectionBytes.endsWith("iptc one"));
    EXPECT_NE(data->Iptc(), nullptr);
}

TEST(ContainerTest, StopsAtTheEndOfAFileWithoutScan)
{
    // The bytes end after the EXIF section with no scan marker, and the walk stops at the end of
    // the data without failing.
    const QByteArray bytes = QByteArray("\xFF\xD8", 2) + minimalExif() + QByteArray("\xFF\xFF");
    auto data = newReader();
    EXPECT_TRUE(data->ReadImageBytes(bytes, QStringLiteral("a.jpg")));
    EXPECT_TRUE(data->HasExifSegment());
    // A section cut short by the end of the file is zero-filled.
    auto cut = newReader();
    // left(7) keeps the marker, the length bytes (declaring 8) and only "abc". The stored section
    // still spans the declared 8 bytes from its length field, with the missing three bytes as
    // zeros.
    EXPECT_TRUE(cut->ReadImageBytes(QByteArray("\xFF\xD8", 2) + jpegSection(0xFE, "abcdef").left(7),
                                    QStringLiteral("a.jpg")));
    EXPECT_EQ(cut->CommentSection->SectionBytes, QByteArray("\x00\x08"
                                                            "abc\0\0\0",
                                                            8));
}

TEST(ContainerTest, ASectionLengthBelowTwoFailsTheRead)
{
    // A declared length of 1 is shorter than the two length bytes themselves, which makes the walk
    // fail.
    const QByteArray bad("\xFF\xFE\x00\x01", 4);
    auto data = newReader();
    EXPECT_FALSE(data->ReadImageBytes(QByteArray("\xFF\xD8", 2) + minimalExif() + bad,
                                      QStringLiteral("a.jpg")));
    // The EXIF segment read before the error stays, and the texts report the failure.
    EXPECT_TRUE(data->HasExifSegment());
    EXPECT_EQ(data->StatusText, QStringLiteral("Not an EXIF file"));
    EXPECT_EQ(data->Exif()->ShortInfoText(), QStringLiteral("a.jpg Exif Error: Not an EXIF file"));
    EXPECT_EQ(data->Exif()->LongInfoText(),
              QStringLiteral("File Name: a.jpg\r\nExif Error: Not an EXIF file"));
}

TEST(ContainerTest, ExifHeaderChecksSetTheirStatusWhenTheReadThenFails)
{
    // A declared length of 0 fails the read after the APP1 section has been checked.
    const QByteArray bad("\xFF\xFE\x00\x00", 4);
    // The first case spoils the byte-order mark and the second the header word. Each check leaves
    // its own status, which stays only because the read then fails.
    const std::pair<QByteArray, const char*> cases[] = {
        {jpegSection(0xE1, QByteArray("Exif\0\0XX*\0\x08\0\0\0", 14)),
         "Invalid Exif alignment marker"},
        {jpegSection(0xE1, QByteArray("Exig\0\0II*\0\x08\0\0\0", 14)), "Incorrect Exif header"},
    };
    for (const auto& [app1, status] : cases) {
        auto data = newReader();
        EXPECT_FALSE(
            data->ReadImageBytes(QByteArray("\xFF\xD8", 2) + app1 + bad, QStringLiteral("a.jpg")));
        EXPECT_EQ(data->StatusText, QLatin1String(status));
        // A successful read ends with "<none>" whatever the checks said.
        auto good = readBytes(jpegFile({app1}));
        EXPECT_EQ(good->StatusText, QStringLiteral("<none>"));
        EXPECT_TRUE(good->HasExifSegment());
    }
}

TEST(ContainerTest, ReadsATiffWindowAfterTheHeaderWhateverItsFirstOffsetSays)
{
    for (bool bigEndian : {false, true}) {
        TiffBuilder tiff(bigEndian);
        tiff.addAscii(0, 0x010F, "NIKON CORPORATION");
        tiff.addLong(0, 0x0100, 3008);
        QByteArray bytes = tiff.build();
        // u32 writes in the builder's byte order, so the header's first-directory offset is
        // overwritten in place for both orders.
        bytes.replace(4, 4, tiff.u32(12345)); // the header's offset is not used
        auto data = readBytes(bytes, QStringLiteral("photo.NEF"));
        EXPECT_EQ(data->StatusText, QStringLiteral("<none>"));
        EXPECT_EQ(data->Exif()->CameraMake, QStringLiteral("NIKON CORPORATION"));
        EXPECT_EQ(data->Exif()->ImageWidth, 3008);
        // The EXIF section is a fixed window of TiffReadLength bytes. The reader's own BigEndian
        // stays false while the parsed info follows the file's order.
        EXPECT_EQ(data->ExifSection->SectionBytes.size(), TimgData::TiffReadLength);
        EXPECT_FALSE(data->BigEndian);
        EXPECT_EQ(data->Exif()->BigEndian, bigEndian);
        EXPECT_FALSE(data->HasEmbeddedThumbnail());
        EXPECT_FALSE(data->FromTiff);
    }
}

TEST(ContainerTest, ATiffWithoutByteOrderIsNotRead)
{
    auto data = newReader();
    // Without a byte-order mark the TIFF path rejects the bytes and keeps no EXIF segment.
    EXPECT_FALSE(data->ReadImageBytes(QByteArray("XX*\0\x08\0\0\0", 8), QStringLiteral("a.tif")));
    EXPECT_FALSE(data->HasExifSegment());
}

TEST(ContainerTest, AReaderReusedForAnotherFileStartsClean)
{
    auto data = readBytes(jpegFile({minimalExif()}));
    ASSERT_TRUE(data->HasExifSegment());
    // A second read on the same reader clears the earlier EXIF segment and replaces the source
    // path.
    EXPECT_TRUE(data->ReadImageBytes(jpegFile({jpegSection(0xFE, "x")}), QStringLiteral("b.jpg")));
    EXPECT_FALSE(data->HasExifSegment());
    EXPECT_EQ(data->Exif(), nullptr);
    EXPECT_EQ(data->SourcePath, QStringLiteral("b.jpg"));
}

} // namespace
