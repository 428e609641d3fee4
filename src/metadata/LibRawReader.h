#pragma once

// Camera raw files that are no TIFF structure (Canon's CR3, an ISO base media file, and
// Fujifilm's RAF), read through LibRaw: what the camera recorded about the shot, and the
// JPEG preview it embedded. LibRaw reads through the device given, in bounded amounts, and
// stops when the reading on this thread is cancelled; the sensor data is never unpacked.

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QSize>
#include <QString>

struct RawShotFacts {
    QString make;
    QString model;
    QDateTime taken;     // local time; invalid when the file gives none
    QSize size;          // of the developed picture, before any turn
    int orientation = 1; // as EXIF numbers it
    double exposureSeconds = 0;
    double fNumber = 0;
    double focalLength = 0; // millimetres
    int iso = 0;
};

// Throws ParseError when LibRaw does not take the file (damaged, cut short, not a raw
// file), or when the reading is cancelled.
RawShotFacts readRawShotFacts(QIODevice& device);

// The camera's JPEG preview: complete JPEG bytes, or empty when the file holds none (or
// only one in another form). Throws ParseError as above.
QByteArray readLibRawPreview(QIODevice& device);

// The facts as an EXIF block (a TIFF structure), so that the EXIF reader makes the same
// texts and facts of them as of a JPEG whose camera wrote them.
QByteArray exifBlockOf(const RawShotFacts& facts);
