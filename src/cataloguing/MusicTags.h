#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct Id3v1Tag;

// The containers of music files whose tags and audio properties we read, known by their
// first bytes (never by the file's name).
enum class MusicContainer {
    Unknown,
    Mpeg,      // "ID3" or an MPEG audio frame sync
    Flac,      // "fLaC", possibly after an ID3v2 tag
    OggVorbis, // "OggS" whose first packet is a Vorbis header
    OggOpus,
    OggFlac,
    Mp4,      // an ISO media file ("ftyp" at 4)
    Wav,      // "RIFF" ... "WAVE"
    Aiff,     // "FORM" ... "AIFF" / "AIFC"
    Ape,      // "MAC "
    WavPack,  // "wvpk"
    Musepack, // "MPCK" or "MP+"
};

// How many leading bytes musicContainerOf looks at.
constexpr int kMusicMagicBytes = 64;

// The size of an ID3v2 tag at the start of `head` (header, body and footer), or 0.
int id3v2TagSize(const QByteArray& head);

// The container the file's first bytes announce (a shorter head is fine). An ID3v2 tag in
// front of a FLAC or APE stream is looked past when `head` reaches beyond it.
MusicContainer musicContainerOf(const QByteArray& head);

// What a music file says of itself. Texts are empty and numbers 0 when it does not say.
struct MusicTags {
    bool hasTag = false; // any title, artist, album, year, comment, genre or track
    QString title;
    QString artist;
    QString album;
    QString year; // as the tag holds it (ID3v1 keeps four characters of text)
    QString comment;
    QString genre;
    int track = 0;
    std::optional<double> durationSeconds;
    int bitrateKbps = 0;
    QByteArray cover; // the embedded picture's bytes (front cover first), as stored
};

// The largest embedded picture taken as cover; a bigger one is passed over.
constexpr int kMaxCoverBytes = 16 * 1024 * 1024;
// How many bytes the tag reader may read from one file, so that a file whose structure
// sends it around in circles still ends; a longer read gives what was found until then.
constexpr qint64 kMusicReadBudget = 64 * 1024 * 1024;

// The tags and audio properties of the music file at `path`, read through TagLib after its
// first bytes named its container. Throws MediaError when the file cannot be opened or read
// (ErrorKind::Io), when its bytes announce no known container, or when the container's
// reader finds it damaged. Stops when the reading on this thread is cancelled.
MusicTags readMusicFile(const QString& path);
// The same for a file's bytes in memory; `name` only labels the error texts.
MusicTags readMusicBytes(const QByteArray& bytes, const QString& name);

// An MP3 file's tags: its ID3v1 tag as before, each field completed from the ID3v2 tag
// where the ID3v1 tag lacks it or holds a shorter text (ID3v1 cuts texts at 30 bytes).
// `id3v2` holds what the tag reader found (or nothing when it found no MPEG stream).
MusicTags mergeMp3Tags(const std::optional<Id3v1Tag>& id3v1, const MusicTags& id3v2);

// The ExtraInfo of a music file: with a tag, "Title: ...\r\nArtist: ...\r\nAlbum: ...
// \r\nYear: ...\r\nComment: ..." and "\r\nGenre: ..." when there is a genre; then
// "Track: 3", "Duration: 0:03" and "Bit Rate: 128 kbps" lines for what is known. Empty when
// nothing is known.
QString musicExtraInfo(const MusicTags& tags);
