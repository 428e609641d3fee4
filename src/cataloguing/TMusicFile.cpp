#include "cataloguing/Manage_Files.h"
#include "cataloguing/MediaError.h"
#include "cataloguing/Mp3Tag.h"
#include "cataloguing/MusicTags.h"

namespace
{

// The typed facts of a music file, beside its texts.
void fillMusicFacts(const MusicTags& tags, MediaFacts& facts)
{
    facts.title = tags.title.trimmed();
    facts.artist = tags.artist.trimmed();
    facts.album = tags.album.trimmed();
    facts.genre = tags.genre.trimmed();
    facts.year = tags.year.trimmed().left(4).toInt();
    facts.track = tags.track;
    facts.durationSeconds = tags.durationSeconds;
}

} // namespace

void TMusicFile::ReadInfo()
{
    TBaseFile::ReadInfo();
    // Bytes that are no music container of ours end the reading here: the row keeps its
    // type text and basic FileInfo.
    const MusicTags tags = readMusicFile(FullPath);
    ExtraInfo = musicExtraInfo(tags);
    facts = MediaFacts();
    fillMusicFacts(tags, facts);
    if (!factsOnly)
        takeCover(tags.cover);
}

void TMP3File::ReadInfo()
{
    TBaseFile::ReadInfo();
    // A file that cannot be read throws here and keeps an empty ExtraInfo. The ID3v1 tag is
    // read as always; the rest of the file only when its first bytes are an MPEG stream (or
    // an ID3v2 tag), and damage there costs only what it would have added.
    const std::optional<Id3v1Tag> id3v1 = readId3v1(FullPath);
    MusicTags id3v2;
    try {
        id3v2 = readMusicFile(FullPath);
    } catch (const MediaError& e) {
        if (e.errorKind() == ErrorKind::Io || e.errorKind() == ErrorKind::Cancelled)
            throw;
    }
    const MusicTags tags = mergeMp3Tags(id3v1, id3v2);
    ExtraInfo = musicExtraInfo(tags);
    facts = MediaFacts();
    fillMusicFacts(tags, facts);
    if (!factsOnly)
        takeCover(tags.cover);
}
