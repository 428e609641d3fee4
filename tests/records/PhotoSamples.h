#pragma once

// Photos of the newer kinds, made by the tools a photo collection of today comes from
// (ImageMagick, exiftool, heif-enc, avifenc, cwebp, cjxl), once per test program. A tool
// that is missing fails the test that needs it, naming the package script that installs it.

#include "MediaTools.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace photo_samples
{

// Runs `program` with `arguments` in `dir`; false, with a test failure saying why, when the
// program is missing or fails.
inline bool runTool(const QString& dir, const QString& program, const QStringList& arguments)
{
    return media_tools::run(dir, program, arguments);
}

// The EXIF and XMP every sample carries: a CAMCO Z10 photo of 640 x 480 taken on 14 July
// 2024 at 48.8584 N, 2.2945 E, rated 4, with the keywords Paris and Tower and the title
// Eiffel. The EXIF data has no pixel size: the picture's own header gives it.
inline QStringList sampleTags()
{
    return {QStringLiteral("-q"),
            QStringLiteral("-overwrite_original"),
            QStringLiteral("-Make=CAMCO"),
            QStringLiteral("-Model=CAMCO Z10"),
            QStringLiteral("-DateTimeOriginal=2024:07:14 10:22:33"),
            QStringLiteral("-GPSLatitude=48.8584"),
            QStringLiteral("-GPSLatitudeRef=N"),
            QStringLiteral("-GPSLongitude=2.2945"),
            QStringLiteral("-GPSLongitudeRef=E"),
            QStringLiteral("-XMP-xmp:Rating=4"),
            QStringLiteral("-XMP-dc:Subject=Paris"),
            QStringLiteral("-XMP-dc:Subject=Tower"),
            QStringLiteral("-XMP-dc:Title=Eiffel")};
}

// The folder of the samples, made on first use: photo.jpg (the source of the others),
// photo.png, photo.webp, photo.heic (with a 160 x 120 thumbnail item), photo.avif (none),
// photo.jxl (the JPEG recompressed; its EXIF and XMP boxes Brotli-compressed) and
// plain.png (no metadata at all). Empty when a tool failed.
inline QString sampleDir()
{
    static QTemporaryDir dir;
    static bool made = false;
    static bool ok = false;
    if (made)
        return ok ? dir.path() : QString();
    made = true;
    const QString d = dir.path();
    QStringList tags = sampleTags();
    ok = runTool(d, "convert",
                 {"-size", "640x480", "gradient:red-blue", "-quality", "90", "photo.jpg"}) &&
         runTool(d, "exiftool", tags << "photo.jpg") &&
         runTool(d, "convert", {"-size", "640x480", "gradient:red-blue", "plain.png"}) &&
         runTool(d, "convert", {"photo.jpg", "photo.png"}) &&
         runTool(d, "exiftool",
                 {"-q", "-overwrite_original", "-tagsfromfile", "photo.jpg", "-all:all",
                  "photo.png"}) &&
         runTool(d, "cwebp", {"-quiet", "photo.jpg", "-o", "photo.webp"}) &&
         runTool(d, "exiftool",
                 {"-q", "-overwrite_original", "-tagsfromfile", "photo.jpg", "-all:all",
                  "photo.webp"}) &&
         runTool(d, "heif-enc", {"-t", "160", "-o", "photo.heic", "photo.jpg"}) &&
         runTool(d, "avifenc", {"photo.jpg", "photo.avif"}) &&
         runTool(d, "cjxl", {"photo.jpg", "photo.jxl"});
    return ok ? d : QString();
}

} // namespace photo_samples
