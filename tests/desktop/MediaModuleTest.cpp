// The media readers live in a module the programs load when a file first needs one: the
// programs themselves start without the media libraries, a program finds its module through
// a link to it, and a program whose module is missing says so for each file it cannot read.
#include "MediaFixtures.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace testing_support;

namespace
{

const QRegularExpression kMediaLibraries(
    QStringLiteral("lib(avformat|avcodec|avutil|swscale|heif|jxl|raw|raw_r|tag)\\.so"));

// The shared libraries an ELF file names as needed.
QStringList neededLibraries(const QString& file)
{
    const CliRun run = runProgram(QStringLiteral("readelf"), {"-d", file});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    QStringList needed;
    static const QRegularExpression line(QStringLiteral(R"(\(NEEDED\).*\[(.*)\])"));
    for (auto match = line.globalMatch(run.out); match.hasNext();)
        needed << match.next().captured(1);
    return needed;
}

QString builtFile(const QString& relative)
{
    return QStringLiteral(PIXLORE_BINARY_DIR) + QLatin1Char('/') + relative;
}

// A HEIF photo, a FLAC song and a JPEG, which needs no module.
QString makeSamples(const QTemporaryDir& dir)
{
    const QString corpus = QStringLiteral(PIXLORE_SOURCE_DIR "/fuzz/corpus");
    const QString samples = dir.filePath("samples");
    QDir().mkpath(samples);
    EXPECT_TRUE(
        QFile::copy(corpus + "/fuzz_image_heif/exif-xmp-thumbnail.heic", samples + "/photo.heic"));
    EXPECT_TRUE(QFile::copy(corpus + "/fuzz_music_tags/cover.flac", samples + "/song.flac"));
    writeFile(samples + "/plain.jpg",
              media_fixtures::jpegOf(media_fixtures::gradientImage(32, 24)));
    return samples;
}

CliRun infoBy(const QString& program, const QString& home, const QString& samples)
{
    return runProgram(program, {"--home", home, "info", samples + "/photo.heic",
                                samples + "/song.flac", samples + "/plain.jpg"});
}

} // namespace

TEST(MediaModule, TheProgramsStartWithoutTheMediaLibrariesTheModuleLinks)
{
    for (const QString program : {"bin/pixlore", "bin/pixlore-cli"}) {
        const QStringList needed = neededLibraries(builtFile(program));
        ASSERT_FALSE(needed.isEmpty()) << program.toStdString();
        EXPECT_TRUE(needed.filter(kMediaLibraries).isEmpty())
            << program.toStdString() << ": " << needed.join(' ').toStdString();
    }
    const QStringList module = neededLibraries(
        QDir::cleanPath(builtFile("bin/" PIXLORE_MEDIA_MODULE_RELATIVE "/libpixlore-media.so")));
    // libheif, libjxl, LibRaw, TagLib and FFmpeg's four.
    EXPECT_EQ(module.filter(kMediaLibraries).size(), 8) << module.join(' ').toStdString();
}

TEST(MediaModule, AProgramStartedThroughALinkLoadsTheModuleBesideTheRealProgram)
{
    QTemporaryDir dir;
    const QString samples = makeSamples(dir);
    const QString link = dir.filePath("pixlore-cli");
    ASSERT_TRUE(QFile::link(QStringLiteral(PIXLORE_CLI_PATH), link));

    const CliRun run = infoBy(link, dir.filePath("home"), samples);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Camera Model: Z10\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Artist: A\n")) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("Logged:")) << run.out.toStdString();
}

TEST(MediaModule, ACopyWithoutItsModuleNamesTheMissingModuleForEachMediaFile)
{
    QTemporaryDir dir;
    const QString samples = makeSamples(dir);
    const QString copy = dir.filePath("bin/pixlore-cli");
    QDir().mkpath(dir.filePath("bin"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PIXLORE_CLI_PATH), copy));

    const CliRun run = infoBy(copy, dir.filePath("home"), samples);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QString missing =
        QStringLiteral("The media readers cannot be loaded: ") +
        QDir::cleanPath(dir.filePath("bin/" PIXLORE_MEDIA_MODULE_RELATIVE "/libpixlore-media.so"));
    // The photo and the song each get the reason, in the form cataloguing would log it.
    EXPECT_EQ(run.out.count("Logged: "), 2) << run.out.toStdString();
    EXPECT_EQ(run.out.count(missing), 2) << run.out.toStdString();
    EXPECT_FALSE(run.out.contains("Camera Model: Z10")) << run.out.toStdString();
    // The JPEG needs no module and reads as ever.
    EXPECT_TRUE(run.out.contains("File: " + samples + "/plain.jpg\nType: JPEG image\n"))
        << run.out.toStdString();
}
