/*
 * Reads the ID3v1 record from the last 128 bytes of an MP3 file and turns it into the file's
 * ExtraInfo text. parseId3v1 works on bytes already in memory. readId3v1 opens the file, seeks to
 * its last 128 bytes and hands that block to parseId3v1. id3v1ExtraInfo lays out the fields and
 * names the genre from the table of 148 names. mp3ExtraInfo chains the read and the layout, and it
 * lets the read's errors through.
 */
#include "cataloguing/Mp3Tag.h"

#include "cataloguing/MediaError.h"
#include "metadata/SourceFile.h"
#include "metadata/TextHelpers.h"

#include <array>

namespace
{

// Genre names by number: 0 to 79 as the ID3v1 list publishes them, 80 to 147 as its
// Winamp extension does, with this program's spellings of 123, 144 and 146.
constexpr std::array<const char*, kId3v1GenreCount> kGenreNames = {
    "Blues", "Classic Rock", "Country", "Dance", "Disco", "Funk", "Grunge", "Hip-Hop", "Jazz",
    "Metal", "New Age", "Oldies", "Other", "Pop", "R&B", "Rap", "Reggae", "Rock", "Techno",
    "Industrial", "Alternative", "Ska", "Death Metal", "Pranks", "Soundtrack", "Euro-Techno",
    "Ambient", "Trip-Hop", "Vocal", "Jazz+Funk", "Fusion", "Trance", "Classical", "Instrumental",
    "Acid", "House", "Game", "Sound Clip", "Gospel", "Noise", "AlternRock", "Bass", "Soul", "Punk",
    "Space", "Meditative", "Instrumental Pop", "Instrumental Rock", "Ethnic", "Gothic", "Darkwave",
    "Techno-Industrial", "Electronic", "Pop-Folk", "Eurodance", "Dream", "Southern Rock", "Comedy",
    "Cult", "Gangsta", "Top 40", "Christian Rap", "Pop/Funk", "Jungle", "Native American",
    "Cabaret", "New Wave", "Psychadelic", "Rave", "Showtunes", "Trailer", "Lo-Fi", "Tribal",
    "Acid Punk", "Acid Jazz", "Polka", "Retro", "Musical", "Rock & Roll", "Hard Rock",
    // 80: the Winamp extension
    "Folk", "Folk-Rock", "National Folk", "Swing", "Fast Fusion", "Bebob", "Latin", "Revival",
    "Celtic", "Bluegrass", "Avantgarde", "Gothic Rock", "Progressive Rock", "Psychedelic Rock",
    "Symphonic Rock", "Slow Rock", "Big Band", "Chorus", "Easy Listening", "Acoustic", "Humour",
    "Speech", "Chanson", "Opera", "Chamber Music", "Sonata", "Symphony", "Booty Bass", "Primus",
    "Porn Groove", "Satire", "Slow Jam", "Club", "Tango", "Samba", "Folklore", "Ballad",
    "Power Ballad", "Rhythmic Soul", "Freestyle", "Duet", "Punk Rock", "Drum Solo", "Acapella",
    "Euro-House", "Dance Hall", "Goa", "Drum & Bass", "Club-House", "Hardcore", "Terror", "Indie",
    "BritPop", "Negerpunk", "Polsk Punk", "Beat", "Christian Gangsta Rap", "Heavy Metal",
    "Black Metal", "Crossover", "Contemporary Christian", "Christian Rock", "Merengue", "Salsa",
    "Trash Metal", "Anime", "Jpop", "Synthpop"};

// A text slot: its bytes up to the first NUL (or all of them), as Windows-1252.
QString slotText(const char* slot, int length)
{
    // The scan stops at the first NUL or after `length` bytes, whichever comes first. A slot that
    // fills all 30 bytes with no terminator is therefore still read within its bounds.
    int end = 0;
    while (end < length && slot[end] != '\0')
        ++end;
    return ansiToString(QByteArray(slot, end));
}

// Offsets inside the 128-byte record.
constexpr int kTitleAt = 3;
// Each slot follows the one before it: 3 + 30 = 33, 33 + 30 = 63, 63 + 30 = 93, 93 + 4 = 97, and
// 97 + 30 = 127. That leaves the last byte for the genre.
constexpr int kArtistAt = 33;
constexpr int kAlbumAt = 63;
constexpr int kYearAt = 93;
constexpr int kCommentAt = 97;
constexpr int kGenreAt = 127;
constexpr int kTextLength = 30;
constexpr int kYearLength = 4;

} // namespace

std::optional<Id3v1Tag> parseId3v1(const QByteArray& fileBytes)
{
    if (fileBytes.size() < kId3v1RecordSize)
        return std::nullopt;
    // The record is always the last 128 bytes, whatever the array's length. For a 500-byte tail it
    // starts at offset 372.
    const char* record = fileBytes.constData() + (fileBytes.size() - kId3v1RecordSize);
    if (record[0] != 'T' || record[1] != 'A' || record[2] != 'G')
        return std::nullopt;

    Id3v1Tag tag;
    tag.title = slotText(record + kTitleAt, kTextLength);
    tag.artist = slotText(record + kArtistAt, kTextLength);
    tag.album = slotText(record + kAlbumAt, kTextLength);
    tag.year = slotText(record + kYearAt, kYearLength);
    tag.comment = slotText(record + kCommentAt, kTextLength);
    const char* commentEnd = record + kCommentAt + kTextLength;
    // This is the ID3v1.1 case: comment byte 28 is NUL and byte 29 is not. The comment's slotText
    // already stopped at that NUL, so the track byte never shows in the comment. A track read this
    // way is 1 to 255.
    if (commentEnd[-2] == '\0' && commentEnd[-1] != '\0')
        tag.track = static_cast<unsigned char>(commentEnd[-1]);
    // The genre is kept unsigned, 0 to 255. Numbers from 148 up have no name and get no Genre
    // line.
    tag.genre = static_cast<unsigned char>(record[kGenreAt]);
    return tag;
}

std::optional<Id3v1Tag> readId3v1(const QString& path)
{
    SourceFile file;
    // Only an open failure or a read failure throws. A short file or a block without "TAG" returns
    // none.
    if (!file.openForReading(path))
        throw MediaError(QStringLiteral("Cannot open file \"%1\". %2")
                             .arg(fileNameText(path), file.errorString()),
                         readFailureKind());
    const qint64 size = file.size();
    // A file under 128 bytes cannot hold a record, so it returns none rather than raising an
    // error.
    if (size < kId3v1RecordSize)
        return std::nullopt;
    QByteArray record;
    // A failed seek leaves `record` empty, so the same size check below reports it as a read
    // failure.
    if (file.seek(size - kId3v1RecordSize))
        record = file.read(kId3v1RecordSize);
    if (record.size() != kId3v1RecordSize)
        throw MediaError(QStringLiteral("Cannot read file \"%1\". %2")
                             .arg(fileNameText(path), file.shortReadReason()),
                         readFailureKind());
    return parseId3v1(record);
}

QString id3v1GenreName(int genre)
{
    // Rejects negative numbers as well as those past the table, so the index stays inside its 148
    // entries.
    if (genre < 0 || genre >= kId3v1GenreCount)
        return QString();
    return QString::fromLatin1(kGenreNames[static_cast<size_t>(genre)]);
}

QString id3v1ExtraInfo(const std::optional<Id3v1Tag>& tag)
{
    if (!tag)
        return QString();
    // Fields go in as stored, without trimming, and all five lines appear even when empty. Lines
    // are separated by CR LF.
    QString text = QStringLiteral("Title: %1\r\nArtist: %2\r\nAlbum: %3\r\nYear: %4\r\nComment: %5")
                       .arg(tag->title, tag->artist, tag->album, tag->year, tag->comment);
    // The default genre of 255, and any number from 148 up, leaves the Genre line out entirely.
    if (tag->genre >= 0 && tag->genre < kId3v1GenreCount)
        text += QStringLiteral("\r\nGenre: ") + id3v1GenreName(tag->genre);
    return text;
}

QString mp3ExtraInfo(const QString& path)
{
    return id3v1ExtraInfo(readId3v1(path));
}
