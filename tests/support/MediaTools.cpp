/*
 * Starts command-line tools as child processes and builds ffmpeg argument lists for samples made
 * at test time. run and ffmpeg each block until the child ends or two minutes pass, and report
 * trouble as a non-fatal gtest failure that carries the tool's output, so the test goes on and can
 * act on the returned bool. toneInput and pictureInput give lavfi source inputs and tagOptions
 * gives -metadata pairs; callers join these with their output arguments and pass the list to
 * ffmpeg.
 */
#include "MediaTools.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace media_tools
{

bool run(const QString& dir, const QString& program, const QStringList& arguments)
{
    // findExecutable searches PATH before anything starts, so a missing tool is reported with the
    // install script rather than as a failed start.
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        ADD_FAILURE() << program.toStdString()
                      << " is missing: scripts/install-deps.sh installs it";
        return false;
    }
    QProcess process;
    process.setWorkingDirectory(dir);
    // With merged channels, readAll below returns standard error together with standard output, so
    // the failure message includes the diagnostics a tool writes to stderr.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // A timeout, a crash and a non-zero exit code all count as failure.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAll().toStdString();
        return false;
    }
    return true;
}

bool ffmpeg(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // -nostdin stops ffmpeg reading the test's standard input, -v error keeps only errors, and -y
    // overwrites an existing output; these go before the caller's arguments.
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{"-nostdin", "-v", "error", "-y"} + arguments);
    // No PATH lookup is done here: a missing ffmpeg shows as a start that fails within ten
    // seconds, and errorString tells why.
    if (!process.waitForStarted(10000)) {
        ADD_FAILURE() << "ffmpeg is missing (scripts/install-deps.sh installs it): "
                      << process.errorString().toStdString();
        return false;
    }
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg " << arguments.join(' ').toStdString() << " failed:\n"
                      << process.readAll().toStdString();
        return false;
    }
    return true;
}

QStringList toneInput(double seconds)
{
    return {"-f", "lavfi", "-i",
            QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds)};
}

QStringList pictureInput(double seconds, int width, int height, int fps)
{
    // The chained arg calls fill %1 to %4 in order: pictureInput(2, 320, 240, 25) gives
    // testsrc=duration=2:size=320x240:rate=25.
    return {"-f", "lavfi", "-i",
            QStringLiteral("testsrc=duration=%1:size=%2x%3:rate=%4")
                .arg(seconds)
                .arg(width)
                .arg(height)
                .arg(fps)};
}

QStringList tagOptions(const QString& title, const QString& artist, const QString& album,
                       const QString& year, const QString& genre, int track, const QString& comment)
{
    // The year goes in under ffmpeg's date key, and the track is written as a plain integer, e.g.
    // track=3.
    return {"-metadata", "title=" + title,    "-metadata", "artist=" + artist,
            "-metadata", "album=" + album,    "-metadata", "date=" + year,
            "-metadata", "genre=" + genre,    "-metadata", QStringLiteral("track=%1").arg(track),
            "-metadata", "comment=" + comment};
}

} // namespace media_tools
