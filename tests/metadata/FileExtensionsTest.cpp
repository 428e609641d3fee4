// Picture formats told by the file name.
#include "metadata/FileExtensions.h"

#include <gtest/gtest.h>

namespace
{

// Each row checks two functions on one name: fileExtensionOf gives the lower-cased text from the
// last dot of the final path segment, and imageFormatOf maps that extension to a format, or None
// when it is not listed.
TEST(ImageFormatTest, TheExtensionAloneChoosesTheFormatInAnyLetterCase)
{
    struct Case {
        const char* name;
        const char* extension;
        ImageFormat format;
    };
    // Only the last dot counts: "archive.jpg.zip" gives ".zip" and "x.jxl.txt" gives ".txt", so
    // neither is a picture. A dot in a directory name is ignored, and "photos.jpg/README" has no
    // extension at all.
    const Case cases[] = {
        {"IMG_0001.JPG", ".jpg", ImageFormat::Jpeg},
        {"a.Jpeg", ".jpeg", ImageFormat::Jpeg},
        {"old.jpe", ".jpe", ImageFormat::Jpeg},
        {"scan.TIF", ".tif", ImageFormat::Tiff},
        {"scan.tiff", ".tiff", ImageFormat::Tiff},
        {"DSC_0001.NEF", ".nef", ImageFormat::Raw},
        {"DSC_0001.nrw", ".nrw", ImageFormat::Raw},
        {"IMG_0001.CR2", ".cr2", ImageFormat::Raw},
        {"DSC01.ARW", ".arw", ImageFormat::Raw},
        {"x.dng", ".dng", ImageFormat::Raw},
        {"P1.ORF", ".orf", ImageFormat::Raw},
        {"P1.RW2", ".rw2", ImageFormat::Raw},
        {"IMGP1.PEF", ".pef", ImageFormat::Raw},
        {"SAM1.SRW", ".srw", ImageFormat::Raw},
        {"IMG_0001.CR3", ".cr3", ImageFormat::OtherRaw},
        {"DSCF0001.RAF", ".raf", ImageFormat::OtherRaw},
        {"x.crw", ".crw", ImageFormat::None},
        {"anim.GIF", ".gif", ImageFormat::Gif},
        {"/media/disc/photos.d/x.jpg", ".jpg", ImageFormat::Jpeg},
        {".jpg", ".jpg", ImageFormat::Jpeg},
        {"archive.jpg.zip", ".zip", ImageFormat::None},
        {"photos.jpg/README", "", ImageFormat::None},
        {"photo.jpg ", ".jpg ", ImageFormat::None},
        {"photo.", ".", ImageFormat::None},
        {"song.mp3", ".mp3", ImageFormat::None},
        {"picture.png", ".png", ImageFormat::Png},
        {"picture.WebP", ".webp", ImageFormat::Webp},
        {"IMG_0001.HEIC", ".heic", ImageFormat::Heif},
        {"x.heif", ".heif", ImageFormat::Heif},
        {"x.hif", ".hif", ImageFormat::Heif},
        {"x.avif", ".avif", ImageFormat::Heif},
        {"x.jxl", ".jxl", ImageFormat::Jxl},
        {"x.jxl.txt", ".txt", ImageFormat::None},
        // Only A to Z are folded: a dotted capital I is not an i.
        {"x.T\xC4\xB0"
         "F",
         ".t\xC4\xB0"
         "f",
         ImageFormat::None},
        {"", "", ImageFormat::None},
    };
    // SCOPED_TRACE tags every failed expectation in the loop with the row's name, so one bad row
    // in the table can be found.
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(c.name);
        // The expected extension is always lower case, so "scan.TIF" gives ".tif". A trailing
        // blank stays part of it, so ".jpg " is no known format. A bare "." and an empty name also
        // give no format.
        EXPECT_EQ(fileExtensionOf(name), QString::fromUtf8(c.extension));
        EXPECT_EQ(imageFormatOf(name), c.format);
    }
}

} // namespace
