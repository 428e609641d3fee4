/*
 * Tells a music container from the first bytes of a file and builds the music ExtraInfo text.
 * musicContainerOf tries fixed signatures first, then looks behind an ID3v2 tag whose size
 * id3v2TagSize decodes, and last checks for an MPEG frame sync. Ogg streams are told apart by
 * their first packet. mergeMp3Tags folds an ID3v1 record into tags read from ID3v2, and
 * musicExtraInfo lays the result out as CR LF separated lines.
 */
#include "cataloguing/MusicTags.h"

#include "cataloguing/MediaTexts.h"
#include "cataloguing/Mp3Tag.h"

#include <QStringList>

#include <algorithm>

namespace
{

bool startsWithAt(const QByteArray& bytes, int offset, const char* magic)
{
    // A negative offset, or a signature running past the array, gives false instead of reading out
    // of bounds.
    const int length = int(qstrlen(magic));
    return offset >= 0 && bytes.size() >= offset + length &&
           std::equal(magic, magic + length, bytes.constData() + offset);
}

bool isMpegFrameSync(const QByteArray& head)
{
    // Eleven set bits, a layer other than the reserved one.
    return head.size() >= 2 && quint8(head[0]) == 0xFF && (quint8(head[1]) & 0xE0) == 0xE0 &&
           (quint8(head[1]) & 0x06) != 0;
}

MusicContainer oggContainerOf(const QByteArray& head)
{
    // The first page's header is 27 bytes plus one lacing value per segment; the first
    // packet starts right after.
    if (head.size() < 28)
        return MusicContainer::Unknown;
    // Byte 26 is the page's segment count, so a page with one segment puts the first packet at
    // offset 28. startsWithAt returns false if the head does not reach that far.
    const int packet = 27 + quint8(head[26]);
    if (startsWithAt(head, packet, "\x01vorbis"))
        return MusicContainer::OggVorbis;
    if (startsWithAt(head, packet, "OpusHead"))
        return MusicContainer::OggOpus;
    if (startsWithAt(head, packet,
                     "\x7f"
                     "FLAC"))
        return MusicContainer::OggFlac;
    return MusicContainer::Unknown;
}

struct Magic {
    int offset;
    const char* bytes;
    MusicContainer container;
};

// Containers told by a fixed signature, tried in order.
constexpr std::array<Magic, 7> kMagics{{
    {0, "fLaC", MusicContainer::Flac},
    {0, "MAC ", MusicContainer::Ape},
    {0, "wvpk", MusicContainer::WavPack},
    {0, "MPCK", MusicContainer::Musepack},
    {0, "MP+", MusicContainer::Musepack},
    {4, "ftyp", MusicContainer::Mp4},
    {0, "OggS", MusicContainer::Unknown}, // told apart by its first packet
}};

MusicContainer containerBySignature(const QByteArray& head)
{
    // The first matching signature wins. An OggS head returns whatever oggContainerOf finds,
    // Unknown included, without trying RIFF or FORM.
    for (const Magic& magic : kMagics) {
        if (!startsWithAt(head, magic.offset, magic.bytes))
            continue;
        return magic.container == MusicContainer::Unknown ? oggContainerOf(head) : magic.container;
    }
    // RIFF and FORM need two checks each, because their form type sits at offset 8.
    if (startsWithAt(head, 0, "RIFF") && startsWithAt(head, 8, "WAVE"))
        return MusicContainer::Wav;
    if (startsWithAt(head, 0, "FORM") &&
        (startsWithAt(head, 8, "AIFF") || startsWithAt(head, 8, "AIFC")))
        return MusicContainer::Aiff;
    return MusicContainer::Unknown;
}

} // namespace

int id3v2TagSize(const QByteArray& head)
{
    if (!startsWithAt(head, 0, "ID3") || head.size() < 10)
        return 0;
    // Bytes 6 to 9 hold seven bits each. For 00 00 02 01 the size is 2·128 + 1 = 257, so the tag
    // is 10 + 257 = 267 bytes, or 277 with the footer flag (bit 4 of byte 5).
    int size = 0;
    for (int i = 6; i < 10; ++i) {
        const auto byte = quint8(head[i]);
        if (byte & 0x80)
            return 0; // not a syncsafe size: not a tag
        size = (size << 7) | byte;
    }
    const bool footer = (quint8(head[5]) & 0x10) != 0;
    return 10 + size + (footer ? 10 : 0);
}

MusicContainer musicContainerOf(const QByteArray& head)
{
    const MusicContainer bySignature = containerBySignature(head);
    if (bySignature != MusicContainer::Unknown)
        return bySignature;
    // Any head with an ID3v2 tag that hides neither FLAC nor APE is taken as MPEG. That includes a
    // head too short to reach past the tag, since mid then gives an empty array.
    if (const int skip = id3v2TagSize(head)) {
        // FLAC and APE streams may carry an ID3v2 tag in front; an MPEG stream usually does.
        const MusicContainer behind = containerBySignature(head.mid(skip));
        if (behind == MusicContainer::Flac || behind == MusicContainer::Ape)
            return behind;
        return MusicContainer::Mpeg;
    }
    return isMpegFrameSync(head) ? MusicContainer::Mpeg : MusicContainer::Unknown;
}

MusicTags mergeMp3Tags(const std::optional<Id3v1Tag>& id3v1, const MusicTags& id3v2)
{
    MusicTags merged = id3v2;
    if (!id3v1)
        return merged;
    const auto keep = [](QString& field, const QString& fromV1) {
        // The ID3v1 value replaces the ID3v2 one when it is at least as long, so ID3v1 wins ties
        // and always fills an empty field. For example, "Song" from ID3v2 gives way to "Song
        // (Live)".
        if (fromV1.size() >= field.size())
            field = fromV1;
    };
    keep(merged.title, id3v1->title);
    keep(merged.artist, id3v1->artist);
    keep(merged.album, id3v1->album);
    keep(merged.year, id3v1->year);
    keep(merged.comment, id3v1->comment);
    keep(merged.genre, id3v1GenreName(id3v1->genre));
    if (merged.track == 0)
        merged.track = id3v1->track;
    // hasTag is set whenever an ID3v1 record exists, even one whose fields are all blank.
    merged.hasTag = true;
    return merged;
}

QString musicExtraInfo(const MusicTags& tags)
{
    QStringList lines;
    // With a tag, the five text lines are always written, even when empty. Without one, only the
    // track, duration and bit rate lines can appear.
    if (tags.hasTag) {
        lines << QStringLiteral("Title: ") + tags.title << QStringLiteral("Artist: ") + tags.artist
              << QStringLiteral("Album: ") + tags.album << QStringLiteral("Year: ") + tags.year
              << QStringLiteral("Comment: ") + tags.comment;
        if (!tags.genre.isEmpty())
            lines << QStringLiteral("Genre: ") + tags.genre;
    }
    if (tags.track > 0)
        lines << QStringLiteral("Track: %1").arg(tags.track);
    // This tests whether a duration is present, not its value, so a set duration of 0 still prints
    // "Duration: 0:00".
    if (tags.durationSeconds)
        lines << QStringLiteral("Duration: ") + durationText(*tags.durationSeconds);
    if (tags.bitrateKbps > 0)
        lines << QStringLiteral("Bit Rate: %1 kbps").arg(tags.bitrateKbps);
    return lines.join(QLatin1String("\r\n"));
}
