#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// What a video file's headers say of it, and one picture from it, read through libavformat
// and libavcodec. Only the container kinds we catalogue are opened (MP4/MOV/3GP, Matroska
// and WebM, AVI, MPEG transport streams); a file may not open any other file.
struct VideoInfo {
    std::optional<double> durationSeconds;
    int width = 0; // as shown: a quarter turn of the display matrix swaps them
    int height = 0;
    QString videoCodec; // the codec's short name: "h264"
    double framesPerSecond = 0;
    QString audioCodec;
    int sampleRate = 0;
    int channels = 0;
    QString createdLocal; // creation time in local time, "yyyy-MM-dd hh:mm:ss"; empty if none
    QString title;
    std::optional<double> latitude; // from the ISO 6709 location tag
    std::optional<double> longitude;
    QByteArray thumbnail;   // a JPEG, empty when none was asked for or none could be made
    QString thumbnailError; // why none could be made, when one was asked for
};

// The largest video frame decoded for a thumbnail: 40 megapixels (8K is 33). A larger
// declared frame gets no thumbnail, and an error says why.
constexpr qint64 kMaxVideoFramePixels = 40'000'000;
// How much of the file the headers' probe reads at most.
constexpr qint64 kVideoProbeBytes = 8 * 1024 * 1024;

// How a reading goes: with a thumbnail whose longest side is `thumbnailSize` (0: texts
// only), encoded with `compressionQuality`.
struct VideoReadOptions {
    int thumbnailSize = 0;
    int compressionQuality = 70;
};

// Reads the video file at `path`. The texts come from the headers alone; the thumbnail
// is made from one keyframe about a tenth of the way in (a later keyframe when that one is
// black, a few at most). Throws MediaError when the file cannot be opened or read
// (ErrorKind::Io), is not a container of ours or holds no video stream; a picture that
// cannot be made only sets thumbnailError. Stops when the reading on this thread is
// cancelled (ErrorKind::Cancelled).
VideoInfo readVideoFile(const QString& path, const VideoReadOptions& options);
// The same for a file's bytes in memory; `name` only labels the error texts.
VideoInfo readVideoBytes(const QByteArray& bytes, const QString& name,
                         const VideoReadOptions& options);

// An ISO 6709 position ("+48.8584+002.2945+035.000/", degrees, degrees and minutes, or
// degrees, minutes and seconds). None when the text is not one.
std::optional<std::pair<double, double>> parseIso6709(const QString& text);

// The texts of a video file: FileInfo "<name> <size div 1024>k <yyyy:MM:dd> <w>w <h>h
// <duration>", and ExtraInfo's lines "Duration: 0:05", "Dimensions: 640 x 480", "Video:
// h264, 25 fps", "Audio: aac, 44.1 kHz, 2 channels", "Date: 2024-07-14 10:22:33" and "GPS:
// 48.858400 N, 2.294500 E", each when known.
QString videoFileInfo(const VideoInfo& info, const QString& fileName, qint64 size);
QString videoExtraInfo(const VideoInfo& info);
