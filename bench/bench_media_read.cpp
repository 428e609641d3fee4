// Reads every music and video file below a folder the way a scan's readers do, without a
// catalogue, and prints the time: the texts alone (tags and audio properties; a video's
// headers) or, with --thumbnails, the pictures too.
//
//   bench_media_read FOLDER [--thumbnails]
#include "cataloguing/MediaError.h"
#include "cataloguing/MusicTags.h"
#include "cataloguing/VideoProbe.h"
#include "model/TBaseFile.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_media_read FOLDER [--thumbnails]\n");
        return 2;
    }
    const int thumbnailSize = args.contains(QStringLiteral("--thumbnails")) ? 160 : 0;
    int music = 0;
    int videos = 0;
    int errors = 0;
    QElapsedTimer timer;
    timer.start();
    QDirIterator it(args[1], QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        try {
            switch (fileKindOf(path)) {
            case FileKind::MP3:
            case FileKind::Music:
                readMusicFile(path);
                ++music;
                break;
            case FileKind::Video:
                readVideoFile(path, {thumbnailSize, 70});
                ++videos;
                break;
            default:
                break;
            }
        } catch (const MediaError&) {
            ++errors;
        }
    }
    std::printf("music %d  videos %d  errors %d  %.3f s (%s)\n", music, videos, errors,
                timer.elapsed() / 1000.0, thumbnailSize ? "with thumbnails" : "texts only");
    return 0;
}
