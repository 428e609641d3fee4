#pragma once

#include <QString>
#include <QStringList>

// Music and video samples made at test time by the tools scripts/install-deps.sh installs.
namespace media_tools
{

// Runs `program` with `arguments` in `dir`. Adds a test failure that names the tool, and the
// script that installs it, when it is missing or fails; true when it succeeded.
bool run(const QString& dir, const QString& program, const QStringList& arguments);

// Runs `ffmpeg -v error -y` with `arguments` (the last one the output file). Adds a test
// failure that names the tool when ffmpeg is missing or fails; true when it succeeded.
bool ffmpeg(const QStringList& arguments);

// Arguments for `seconds` of a 440 Hz tone as the first input.
QStringList toneInput(double seconds);
// Arguments for `seconds` of a moving test picture of width x height at `fps` as an input.
QStringList pictureInput(double seconds, int width, int height, int fps);

// Tags as ffmpeg's -metadata options: title, artist, album, date, genre, track, comment.
QStringList tagOptions(const QString& title, const QString& artist, const QString& album,
                       const QString& year, const QString& genre, int track,
                       const QString& comment);

} // namespace media_tools
