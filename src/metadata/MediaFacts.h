#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What a file is, as typed values for searching: the facts its reader found in its EXIF,
// XMP, container headers or tags. Every field is empty (or unset) when the file does not say;
// the information texts stay the record's display form, these are what a search compares.
struct MediaFacts {
    QString dateTaken;   // local date and time the picture or video was taken, stored form
                         // "yyyy-MM-dd hh:mm:ss"
    QString cameraMake;  // EXIF Make, trimmed
    QString cameraModel; // EXIF Model, trimmed
    int width = 0;       // pixels; 0 when unknown
    int height = 0;
    std::optional<double> durationSeconds; // videos and music
    std::optional<int> rating;             // XMP rating: -1 (rejected) to 5
    QStringList keywords;                  // in the file's order, without repeats
    std::optional<double> latitude;        // degrees, north positive
    std::optional<double> longitude;       // degrees, east positive
    QString title;
    QString artist;
    QString album;
    QString genre;
    int year = 0;  // 0 when unknown
    int track = 0; // 0 when unknown

    bool hasPosition() const { return latitude.has_value() && longitude.has_value(); }
    bool isEmpty() const
    {
        return dateTaken.isEmpty() && cameraMake.isEmpty() && cameraModel.isEmpty() && width == 0 &&
               height == 0 && !durationSeconds && !rating && keywords.isEmpty() && !hasPosition() &&
               title.isEmpty() && artist.isEmpty() && album.isEmpty() && genre.isEmpty() &&
               year == 0 && track == 0;
    }
};
