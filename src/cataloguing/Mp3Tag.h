#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The ID3 version 1 record: a fixed 128-byte block at the very end of an MP3 file.
// Text fields are decoded from Windows-1252 and kept exactly as stored up to their
// first NUL (blanks are not trimmed).
struct Id3v1Tag {
    QString title;
    QString artist;
    QString album;
    QString year;
    QString comment;
    int track = 0;   // ID3v1.1: a NUL and a track number in the comment's last two bytes
    int genre = 255; // genre number as stored, 0 to 255
};

constexpr int kId3v1RecordSize = 128;
constexpr int kId3v1GenreCount = 148;

// The tag in the last 128 bytes of `fileBytes` (the whole file or any tail of it of at
// least 128 bytes). None when there are fewer than 128 bytes or the block does not start
// with the upper-case identifier "TAG".
std::optional<Id3v1Tag> parseId3v1(const QByteArray& fileBytes);

// Reads the tag at the end of the file at `path`. None for a file shorter than 128 bytes
// or without a tag. Throws MediaError when the file cannot be opened or read.
std::optional<Id3v1Tag> readId3v1(const QString& path);

// The genre's name for numbers 0 to 147; empty for any other number.
QString id3v1GenreName(int genre);

// The ExtraInfo text of an MP3 file: "Title: ...\r\nArtist: ...\r\nAlbum: ...\r\nYear: ...
// \r\nComment: ..." and, for a genre below 148, "\r\nGenre: <name>". Empty without a tag.
QString id3v1ExtraInfo(const std::optional<Id3v1Tag>& tag);

// id3v1ExtraInfo(readId3v1(path)): the ExtraInfo of the MP3 file at `path`. Throws
// MediaError when the file cannot be opened or read. (Its FileInfo is the common one of
// every file record.)
QString mp3ExtraInfo(const QString& path);
