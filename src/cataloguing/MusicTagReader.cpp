// Music files' tags and audio properties through TagLib; part of the media module, loaded
// when the first music file is read.
#include "cataloguing/MusicTags.h"

#include "cataloguing/MediaError.h"
#include "cataloguing/MediaTexts.h"
#include "cataloguing/Mp3Tag.h"
#include "metadata/SourceFile.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/tbytevectorstream.h>
#include <taglib/tiostream.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <QStringList>

#include <algorithm>
#include <array>
#include <memory>

namespace
{

// The text is converted through UTF-8 and trimmed. A field holding only blanks therefore becomes
// empty and stays open for a later tag in takeTag.
QString text(const TagLib::String& value)
{
    return QString::fromUtf8(value.toCString(true)).trimmed();
}

// Fills the fields of `tags` that are still empty from `tag`.
void takeTag(const TagLib::Tag* tag, MusicTags& tags)
{
    // A null or empty tag leaves `tags` unchanged.
    if (!tag || tag->isEmpty())
        return;
    const auto fill = [](QString& field, const TagLib::String& value) {
        if (field.isEmpty())
            field = text(value);
    };
    // The first tag passed wins each field, so the order of takeTag calls in readContainer decides
    // which tag takes precedence.
    fill(tags.title, tag->title());
    fill(tags.artist, tag->artist());
    fill(tags.album, tag->album());
    fill(tags.comment, tag->comment());
    fill(tags.genre, tag->genre());
    // TagLib reports 0 for a missing year, so only positive years are written.
    if (tags.year.isEmpty() && tag->year() > 0)
        tags.year = QString::number(tag->year());
    // The track is clamped to 9999 before the int cast. A tag with track 0 leaves the field open
    // for the next tag.
    if (tags.track == 0)
        tags.track = int(std::min(tag->track(), 9999u));
}

QByteArray pictureBytes(const TagLib::ByteVector& data)
{
    // Empty pictures and pictures over kMaxCoverBytes both give an empty array, which the cover
    // pickers treat as no picture.
    if (data.isEmpty() || data.size() > unsigned(kMaxCoverBytes))
        return {};
    return QByteArray(data.data(), int(data.size()));
}

QByteArray id3v2Cover(TagLib::ID3v2::Tag* tag)
{
    if (!tag)
        return {};
    QByteArray first;
    // The first front cover with usable bytes wins. Otherwise `first` holds the first usable
    // picture of any type. For frames [back cover, oversized front cover, front cover] this
    // returns the last frame; without that last frame it returns the back cover.
    for (TagLib::ID3v2::Frame* frame : tag->frameList("APIC")) {
        auto* picture = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame*>(frame);
        if (!picture)
            continue;
        QByteArray bytes = pictureBytes(picture->picture());
        if (picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover && !bytes.isEmpty())
            return bytes;
        if (first.isEmpty())
            first = std::move(bytes);
    }
    return first;
}

// This uses the same rule as id3v2Cover: the first usable front cover, or else the first usable
// picture of any kind.
QByteArray flacCover(const TagLib::List<TagLib::FLAC::Picture*>& pictures)
{
    QByteArray first;
    for (TagLib::FLAC::Picture* picture : pictures) {
        QByteArray bytes = pictureBytes(picture->data());
        if (picture->type() == TagLib::FLAC::Picture::FrontCover && !bytes.isEmpty())
            return bytes;
        if (first.isEmpty())
            first = std::move(bytes);
    }
    return first;
}

QByteArray mp4Cover(TagLib::MP4::Tag* tag)
{
    if (!tag || !tag->contains("covr"))
        return {};
    // Only the first cover item is tried. If it is empty or oversized, the result is empty even
    // when later items exist.
    const TagLib::MP4::CoverArtList covers = tag->item("covr").toCoverArtList();
    return covers.isEmpty() ? QByteArray() : pictureBytes(covers.front().data());
}

QByteArray apeCover(TagLib::APE::Tag* tag)
{
    // A binary item: the picture's file name, a NUL, then the picture.
    if (!tag)
        return {};
    const TagLib::APE::ItemListMap& items = tag->itemListMap();
    const auto item = items.find("COVER ART (FRONT)");
    if (item == items.end())
        return {};
    const TagLib::ByteVector data = item->second.binaryData();
    // An item without a NUL is taken to hold no picture. Otherwise the picture starts one byte
    // past the first NUL.
    const int nul = data.find('\0');
    return nul < 0 ? QByteArray() : pictureBytes(data.mid(unsigned(nul) + 1));
}

// Serves the three Ogg kinds. Each one's tag() carries pictures in the FLAC picture form, so
// flacCover picks among them.
template <typename Ogg> void readOgg(Ogg& file, MusicTags& tags)
{
    takeTag(file.tag(), tags);
    if (file.tag())
        tags.cover = flacCover(file.tag()->pictureList());
}

// Reads the container's tags and cover into `tags`; the audio properties are the caller's.
// Returns the opened file, or null for an unknown container.
std::unique_ptr<TagLib::File> readContainer(TagLib::IOStream* stream, MusicContainer container,
                                            MusicTags& tags)
{
    using ReadStyle = TagLib::AudioProperties::ReadStyle;
    // This is TagLib's middle read style for length and bit rate, between Fast and Accurate.
    constexpr ReadStyle kStyle = TagLib::AudioProperties::Average;
    switch (container) {
    case MusicContainer::Mpeg: {
        // Every case builds its file on the same stream, with tags read. Tags and cover are taken
        // only when TagLib accepts the file, but an invalid file is still returned so that
        // readStream can report it as damaged. Here only the ID3v2 tag is consulted.
        auto file = std::make_unique<TagLib::MPEG::File>(
            stream, TagLib::ID3v2::FrameFactory::instance(), true, kStyle);
        if (file->isValid()) {
            takeTag(file->ID3v2Tag(), tags);
            tags.cover = id3v2Cover(file->ID3v2Tag());
        }
        return file;
    }
    case MusicContainer::Flac: {
        auto file = std::make_unique<TagLib::FLAC::File>(
            stream, TagLib::ID3v2::FrameFactory::instance(), true, kStyle);
        if (file->isValid()) {
            // The Xiph comment goes first, so its fields win over an ID3v2 tag's. The cover comes
            // from the FLAC picture blocks.
            takeTag(file->xiphComment(), tags);
            takeTag(file->ID3v2Tag(), tags);
            tags.cover = flacCover(file->pictureList());
        }
        return file;
    }
    case MusicContainer::OggVorbis: {
        auto file = std::make_unique<TagLib::Ogg::Vorbis::File>(stream, true, kStyle);
        if (file->isValid())
            readOgg(*file, tags);
        return file;
    }
    case MusicContainer::OggOpus: {
        auto file = std::make_unique<TagLib::Ogg::Opus::File>(stream, true, kStyle);
        if (file->isValid())
            readOgg(*file, tags);
        return file;
    }
    case MusicContainer::OggFlac: {
        auto file = std::make_unique<TagLib::Ogg::FLAC::File>(stream, true, kStyle);
        if (file->isValid())
            readOgg(*file, tags);
        return file;
    }
    case MusicContainer::Mp4: {
        auto file = std::make_unique<TagLib::MP4::File>(stream, true, kStyle);
        if (file->isValid()) {
            takeTag(file->tag(), tags);
            tags.cover = mp4Cover(file->tag());
        }
        return file;
    }
    case MusicContainer::Wav: {
        auto file = std::make_unique<TagLib::RIFF::WAV::File>(stream, true, kStyle);
        if (file->isValid()) {
            // ID3v2 goes before the RIFF INFO chunk, so ID3v2 fields win. The cover comes from
            // ID3v2 only.
            takeTag(file->ID3v2Tag(), tags);
            takeTag(file->InfoTag(), tags);
            tags.cover = id3v2Cover(file->ID3v2Tag());
        }
        return file;
    }
    case MusicContainer::Aiff: {
        auto file = std::make_unique<TagLib::RIFF::AIFF::File>(stream, true, kStyle);
        if (file->isValid()) {
            // AIFF keeps its tag as ID3v2, so the same cover rule as MPEG applies.
            takeTag(file->tag(), tags);
            tags.cover = id3v2Cover(file->tag());
        }
        return file;
    }
    case MusicContainer::Ape: {
        auto file = std::make_unique<TagLib::APE::File>(stream, true, kStyle);
        if (file->isValid()) {
            // Text fields come from tag(), but the cover is sought only in the APE tag. WavPack
            // and Musepack below follow the same pattern.
            takeTag(file->tag(), tags);
            tags.cover = apeCover(file->APETag());
        }
        return file;
    }
    case MusicContainer::WavPack: {
        auto file = std::make_unique<TagLib::WavPack::File>(stream, true, kStyle);
        if (file->isValid()) {
            takeTag(file->tag(), tags);
            tags.cover = apeCover(file->APETag());
        }
        return file;
    }
    case MusicContainer::Musepack: {
        auto file = std::make_unique<TagLib::MPC::File>(stream, true, kStyle);
        if (file->isValid()) {
            takeTag(file->tag(), tags);
            tags.cover = apeCover(file->APETag());
        }
        return file;
    }
    // Unknown falls through to return null, which readStream reports as not a known kind.
    case MusicContainer::Unknown:
        break;
    }
    return nullptr;
}

// TagLib's view of a file open for reading: reads go through SourceFile (so that a cancel
// stops them) and end once the read budget is spent; every write is refused.
class SourceFileStream : public TagLib::IOStream
{
public:
    SourceFileStream(SourceFile& file, QByteArray name) : m_file(file), m_name(std::move(name)) {}

    TagLib::FileName name() const override { return m_name.constData(); }
    TagLib::ByteVector readBlock(unsigned long length) override
    {
        // Never asks for more than the budget that remains. Once the budget is spent, every read
        // returns an empty block, which TagLib sees as the end of data.
        const qint64 wanted = std::min<qint64>(qint64(length), m_budget);
        if (wanted <= 0)
            return {};
        TagLib::ByteVector block(unsigned(wanted), '\0');
        // A negative result counts as nothing read. The block is shrunk to what arrived, so TagLib
        // sees a short read, and the budget falls only by bytes actually read.
        const qint64 got = std::max<qint64>(m_file.readChunked(block.data(), wanted), 0);
        block.resize(unsigned(got));
        m_budget -= got;
        return block;
    }
    // Writes, inserts, removals and truncation all do nothing, and readOnly says true, so TagLib
    // cannot change the file through this stream.
    void writeBlock(const TagLib::ByteVector&) override {}
    void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
    void removeBlock(unsigned long, unsigned long) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return m_file.isOpen(); }
    void seek(long offset, Position from) override
    {
        qint64 base = 0;
        if (from == Current)
            base = m_file.pos();
        else if (from == End)
            base = m_file.size();
        // Offsets are measured from the start, the current position or the end, then clamped at 0.
        // For example, seeking End - 128 on a 100-byte file lands on byte 0.
        m_file.seek(std::max<qint64>(base + offset, 0));
    }
    long tell() const override { return long(m_file.pos()); }
    long length() override { return long(m_file.size()); }
    void truncate(long) override {}

private:
    SourceFile& m_file;
    QByteArray m_name;
    // Each stream starts with the full budget, so the limit applies per file read.
    qint64 m_budget = kMusicReadBudget;
};

MusicTags readStream(TagLib::IOStream& stream, const QByteArray& head, const QString& name)
{
    // The container is chosen from the head bytes alone; the file name plays no part.
    const MusicContainer container = musicContainerOf(head);
    MusicTags tags;
    std::unique_ptr<TagLib::File> file = readContainer(&stream, container, tags);
    // A null file means an unknown container. A file TagLib refused means damaged data, and both
    // throw with the kind Format.
    if (!file)
        throw MediaError(QStringLiteral("%1: not a music file of a known kind").arg(name));
    if (!file->isValid())
        throw MediaError(QStringLiteral("%1: damaged music file").arg(name));
    // Any filled text field or a track above 0 counts as a tag. A cover alone does not.
    tags.hasTag = !tags.title.isEmpty() || !tags.artist.isEmpty() || !tags.album.isEmpty() ||
                  !tags.year.isEmpty() || !tags.comment.isEmpty() || !tags.genre.isEmpty() ||
                  tags.track > 0;
    if (const TagLib::AudioProperties* audio = file->audioProperties()) {
        // A length of 0 leaves durationSeconds unset; 1500 ms gives 1.5 s.
        if (audio->lengthInMilliseconds() > 0)
            tags.durationSeconds = audio->lengthInMilliseconds() / 1000.0;
        // A negative bit rate is stored as 0, which musicExtraInfo then leaves out.
        tags.bitrateKbps = std::max(audio->bitrate(), 0);
    }
    return tags;
}

} // namespace

MusicTags readMusicFile(const QString& path)
{
    SourceFile file;
    if (!file.openForReading(path))
        throw MediaError(QStringLiteral("Cannot open file \"%1\". %2")
                             .arg(fileNameText(path), file.errorString()),
                         readFailureKind());
    // An ID3v2 tag in front of a FLAC stream can be large (it may hold pictures): look past
    // it with a second read of the head.
    QByteArray head(kMusicMagicBytes, '\0');
    // The head is cut to the bytes actually read, so a short file gives a short head. The
    // signature checks handle that through their length tests.
    head.resize(int(std::max<qint64>(file.readChunked(head.data(), head.size()), 0)));
    // With an ID3v2 tag of `skip` bytes in front, 16 bytes behind it are read into a rebuilt head.
    // The head becomes the 10 header bytes, NULs up to `skip`, then those 16 bytes.
    // musicContainerOf then finds the stream's signature at offset `skip`. A failed seek keeps the
    // plain head.
    if (const int skip = id3v2TagSize(head); skip > 0 && file.seek(skip)) {
        QByteArray behind(16, '\0');
        behind.resize(int(std::max<qint64>(file.readChunked(behind.data(), behind.size()), 0)));
        head = head.left(10) + QByteArray(skip - 10, '\0') + behind;
    }
    // Cancellation is checked before and after the TagLib pass. A cancelled read then throws with
    // kind Cancelled instead of returning partial tags.
    if (readCancelled())
        throw MediaError(readCancelledText(), ErrorKind::Cancelled);
    // Rewinds after the head reads, so the stream's positions start at byte 0.
    file.seek(0);
    SourceFileStream stream(file, encodeFileName(path));
    MusicTags tags = readStream(stream, head, fileNameText(path));
    if (readCancelled())
        throw MediaError(readCancelledText(), ErrorKind::Cancelled);
    return tags;
}

MusicTags readMusicBytes(const QByteArray& bytes, const QString& name)
{
    // This path reads from memory, with no read budget and no cancel checks. Its head is just the
    // first kMusicMagicBytes bytes, with no look past an ID3v2 tag.
    const TagLib::ByteVector data(bytes.constData(), unsigned(bytes.size()));
    TagLib::ByteVectorStream stream(data);
    return readStream(stream, bytes.left(kMusicMagicBytes), name);
}
