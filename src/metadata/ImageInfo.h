#pragma once

#include "metadata/ByteReader.h"
#include "metadata/ExifTagTables.h"
#include "metadata/TagEntry.h"
#include "metadata/ValueFormat.h"

#include <QString>

#include <cstdint>
#include <set>
#include <vector>

class TimgData;

// The decoded EXIF data of one image: walks the TIFF-structured directories that TimgData
// hands it, keeps every known entry in a tag list in depth-first reading order, captures the
// values the information texts print, decodes the maker note, and makes the two texts.
// One object belongs to one TimgData and one read; it shares nothing with other readers.
class TImageInfo : public tEndInd
{
public:
    // Directory kinds: the main, EXIF and interoperability directories; GPS; thumbnail.
    enum { KindMain = 1, KindGps = 2, KindThumbnail = 4 };

    TImageInfo(TimgData& owner, int listMode);

    TimgData& Owner() const { return m_owner; }

    // Decodes one directory and everything that hangs from it. Positions are 1-based in
    // Buffer; a TIFF offset X lies at X + offsetBase. Read errors raise ParseError and end
    // this directory; a loop of directory pointers of any length ends silently.
    void ReadDirectory(int64_t dirPos, int64_t offsetBase, int64_t span, int kind);

    int IndexOfEntry(const QString& name) const;
    QString EntryText(const QString& name) const;
    double EntryNumber(const QString& name) const;
    int32_t EntryInteger(const QString& name) const;

    int AddEntry(const TTagEntry& entry);
    int AddThumbEntry(const TTagEntry& entry);
    // An entry made by a maker-note decoder (the Canon items): it enters the list under the
    // maker-note tag it came from, with Origin 1 and format ASCII.
    int AddDerivedEntry(const QString& name, const QString& text, int format);

    const std::vector<TTagEntry>& Entries() const { return m_entries; }
    const std::vector<TTagEntry>& ThumbEntries() const { return m_thumbEntries; }

    // Adds "FocalLengthin35mmFilm" estimated from the focal length and the sensor size
    // when the file has no such tag.
    void AddEstimated35mm();

    // The one-line and the multi-line information text (lines joined by "\r\n").
    QString ShortInfoText() const;
    QString LongInfoText() const;

    // Reads the thumbnail directory (IFD1) into ThumbEntries and ThumbCompression.
    // Take the information texts first: a width tag in IFD1 replaces ImageWidth.
    void ReadThumbnailDirectory();

    // The maker-note walk: positions are 1-based in makerBytes.
    void ReadMakerDirectory(const QByteArray& makerBytes, const TagTable& table, int64_t dirPos,
                            int64_t valueBase, int64_t fallbackBase);

    DecoderContext& decoderContext() { return m_decoderContext; }

    // Captured values and state, by the names the rest of the program knows them by.
    int ListMode = 255;
    QString ExifVersionText;
    QString CameraMake;
    QString CameraModel;
    QString PhotoDateTime;
    int32_t ImageWidth = 0;
    int32_t ImageHeight = 0;
    int32_t FlashValue = 0;
    QByteArray MakerNoteBytes;
    int64_t MakerNotePos = 0;
    bool FromTiff = false;
    QString UserCommentText;
    int64_t ThumbDirOffset = 0;
    int64_t ThumbSpan = 0;
    int32_t ThumbCompression = 0;
    QString TraceText;
    QString ThumbTraceText;
    QString MakerTraceText;

private:
    // One walk of a directory tree: the directories read so far, which ends pointer loops,
    // and how deep the walk now is, which ends chains of sub-directories.
    struct Visited {
        std::set<int64_t> directories;
        int depth = 0;
    };

    void walkDirectory(int64_t dirPos, int64_t offsetBase, int64_t span, int kind,
                       Visited& visited);
    void readEntry(int64_t e, int64_t dirPos, int64_t offsetBase, int64_t span, int kind,
                   Visited& visited);
    void followDirectory(int64_t valuePos, int64_t dirPos, int64_t offsetBase, int64_t span,
                         int kind, Visited& visited);
    void captureValue(uint16_t tag, int format, const QByteArray& raw, const QString& text,
                      int64_t valuePos, int kind);
    void readMakerEntry(const QByteArray& makerBytes, const TagTable& table, int64_t e,
                        int64_t valueBase, int64_t fallbackBase);
    void decodeMakerNote();
    QByteArray copyValue(const QByteArray& bytes, int64_t pos, int64_t size);
    bool spendEntry();
    bool buildsList() const { return ListMode == 4 || ListMode == 255; }
    bool buildsTrace() const { return ListMode == 2 || ListMode == 255; }
    ValueContext valueContext() const { return {BigEndian, m_decoderContext.decimalPoint}; }

    TimgData& m_owner;
    std::vector<TTagEntry> m_entries;
    std::vector<TTagEntry> m_thumbEntries;
    DecoderContext m_decoderContext;
    int64_t m_entriesLeft;  // directory entries this read may still visit
    int64_t m_rawBytesLeft; // value bytes this read may still copy
};
