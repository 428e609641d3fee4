// The facts of XMP packets, and the containers' chunk walks that find them.
#include "metadata/Xmp.h"
#include "metadata/ContainerMetadata.h"
#include "metadata/PhotoFacts.h"
#include "metadata/TagEntry.h"

#include <QBuffer>
#include <QtEndian>

#include <gtest/gtest.h>

namespace
{

// Wraps a fragment in a full XMP packet whose rdf:Description declares the xmp, dc, lr and exif
// prefixes. Because the fragment supplies the closing bracket of the opening Description tag, it
// either adds attributes and ends with ">", or starts with ">" and then gives child elements.
QByteArray packet(const QByteArray& description)
{
    return R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
<rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/"
 xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:lr="http://ns.adobe.com/lightroom/1.0/"
 xmlns:exif="http://ns.adobe.com/exif/1.0/" )" +
           description + R"(</rdf:Description></rdf:RDF></x:xmpmeta>
<?xpacket end="w"?>)";
}

TEST(XmpTest, ReadsEachFactInTheFormsWritersUse)
{
    // Each case pairs a packet with the four facts parseXmp must return. An empty list, an empty
    // string or nullopt means the fact is absent.
    struct Case {
        const char* what;
        QByteArray xmp;
        std::optional<int> rating;
        QStringList keywords;
        QString title;
        QString description;
    };
    // A rating of 9 reads as absent, while -1 (the case named rejected) is kept. Keywords are
    // trimmed and repeats dropped, so Paris, " Tower ", Paris gives two. A hierarchical subject
    // gives only the text after its last '|'. A packet broken after the rating still yields the
    // rating. A Rating attribute counts only under the xmp namespace, not by its local name.
    const Case cases[] = {
        {"rating as attribute", packet(R"(xmp:Rating="4">)"), 4, {}, {}, {}},
        {"rating as element", packet(R"(><xmp:Rating>5</xmp:Rating>)"), 5, {}, {}, {}},
        {"rejected", packet(R"(xmp:Rating="-1">)"), -1, {}, {}, {}},
        {"rating out of range", packet(R"(xmp:Rating="9">)"), std::nullopt, {}, {}, {}},
        {"subjects in a bag",
         packet(R"(><dc:subject><rdf:Bag><rdf:li>Paris</rdf:li><rdf:li> Tower </rdf:li>
               <rdf:li>Paris</rdf:li></rdf:Bag></dc:subject>)"),
         std::nullopt,
         {"Paris", "Tower"},
         {},
         {}},
        {"hierarchical subjects give their last level, after the plain ones",
         packet(R"(><lr:hierarchicalSubject><rdf:Bag><rdf:li>Places|France|Paris</rdf:li>
               <rdf:li>Night</rdf:li></rdf:Bag></lr:hierarchicalSubject>
               <dc:subject><rdf:Bag><rdf:li>Paris</rdf:li></rdf:Bag></dc:subject>)"),
         std::nullopt,
         {"Paris", "Night"},
         {},
         {}},
        {"title and description, first alternative",
         packet(R"(><dc:title><rdf:Alt><rdf:li xml:lang="x-default">Eiffel</rdf:li>
               <rdf:li xml:lang="fr">Tour</rdf:li></rdf:Alt></dc:title>
               <dc:description><rdf:Alt><rdf:li xml:lang="x-default">At night</rdf:li>
               </rdf:Alt></dc:description>)"),
         std::nullopt,
         {},
         "Eiffel",
         "At night"},
        {"damaged after the rating",
         packet(R"(xmp:Rating="3"><dc:subject><rdf:Bag><rdf:li>A)"),
         3,
         {},
         {},
         {}},
        {"not XML at all", "\x01\x02 no xml <<<", std::nullopt, {}, {}, {}},
        {"another namespace's Rating",
         R"(<a xmlns:o="urn:other" o:Rating="3"/>)",
         std::nullopt,
         {},
         {},
         {}},
    };
    for (const Case& c : cases) {
        // Puts the case's name into any failure message, so one failing case among the ten can be
        // told apart.
        SCOPED_TRACE(c.what);
        const XmpFacts facts = parseXmp(c.xmp);
        EXPECT_EQ(facts.rating, c.rating);
        EXPECT_EQ(facts.keywords, c.keywords);
        EXPECT_EQ(facts.title, c.title);
        EXPECT_EQ(facts.description, c.description);
    }
}

TEST(XmpTest, CoordinatesInDegreesMinutesAndSecondsOrDecimals)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // Trace: "48,51.504N" is 48 plus 51.504/60 = 0.8584, and "48,51,30.24N" is 48 + 51/60 +
    // 30.24/3600, the same 48.8584. S and W negate the value, and a bare decimal is taken as
    // signed degrees. Minutes of 75, a longitude of 200, a word, empty text and four parts all
    // give no value.
    const Case cases[] = {
        {"48,51.504N", 48.8584},    {"48,51,30.24N", 48.8584},  {"33,52.2S", -33.87},
        {"151,12.6E", 151.21},      {"2,17.67W", -2.2945},      {"-12.5", -12.5},
        {"48,75.0N", std::nullopt}, {"200,0E", std::nullopt},   {"north", std::nullopt},
        {"", std::nullopt},         {"1,2,3,4N", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = xmpCoordinate(QString::fromLatin1(c.text));
        // Asserting first means a missing value never reaches the dereference of c.value below.
        ASSERT_EQ(value.has_value(), c.value.has_value());
        if (value) {
            // The small tolerance absorbs rounding in the minute and second divisions, since the
            // expected values are written as short decimals.
            EXPECT_NEAR(*value, *c.value, 1e-9);
        }
    }
    // The longitude here is valid on its own, yet the out-of-range latitude is enough for the
    // whole position to be dropped.
    const XmpFacts facts =
        parseXmp(packet(R"(exif:GPSLatitude="95,0N" exif:GPSLongitude="2,17.67E">)"));
    EXPECT_FALSE(facts.hasPosition()); // a latitude beyond the pole
}

TEST(XmpTest, FactLinesFollowTheirOrderAndForms)
{
    MediaFacts facts;
    // A default MediaFacts has nothing set, so no line is produced.
    EXPECT_TRUE(photoFactLines(facts).isEmpty());
    // A rating of 0 still gives a "Rating: 0" line, so it is whether the rating is set that
    // decides, not its value.
    facts.rating = 0;
    facts.keywords = QStringList{"Paris", "Tower"};
    // The GPS line prints absolute values with six decimals and a hemisphere letter: -33.87
    // becomes "33.870000 S" and -0.5 becomes "0.500000 W".
    facts.latitude = -33.87;
    facts.longitude = -0.5;
    EXPECT_EQ(photoFactLines(facts),
              QStringList({"Rating: 0", "Keywords: Paris, Tower", "GPS: 33.870000 S, 0.500000 W"}));
    // The XMP position counts only where the EXIF data has none.
    XmpFacts xmp;
    xmp.latitude = 1;
    xmp.longitude = 2;
    xmp.description = "Only a description";
    // The XMP carries no title, and afterwards the title equals its description. The EXIF latitude
    // of -33.87 survives the XMP's 1.
    addXmpFacts(facts, xmp);
    EXPECT_EQ(*facts.latitude, -33.87);
    EXPECT_EQ(facts.title, "Only a description");
}

// Builds a PNG chunk: a 4-byte big-endian data length, the 4-byte type, the data, then the 4-byte
// CRC field written as zeros. The reads expected to succeed below pass with those zero CRCs.
QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    return out + type + data + QByteArray(4, '\0');
}

// IHDR data is 13 bytes, with width and height as the first two big-endian 32-bit words. The
// remaining fields stay zero, and the reads below succeed with them so.
QByteArray ihdr(quint32 width, quint32 height)
{
    QByteArray data(13, '\0');
    qToBigEndian(width, data.data());
    qToBigEndian(height, data.data() + 4);
    return pngChunk("IHDR", data);
}

// readPngMetadata reads from a device, so the bytes go into a QBuffer opened read-only.
ContainerMetadata readPng(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readPngMetadata(buffer);
}

TEST(ContainerMetadataTest, PngChunksGiveTheSizeTheExifBlockAndTheXmpPacket)
{
    const QByteArray signature("\x89PNG\r\n\x1A\n", 8);
    const QByteArray tiff("II*\0\x08\0\0\0\0\0", 10);
    const QByteArray xmp = packet(R"(xmp:Rating="2">)");
    // iTXt data: the keyword, its terminating zero, compression flag 0, method 0, then an empty
    // language tag and an empty translated keyword, each ended by a zero. That makes 22 bytes
    // before the packet text.
    const QByteArray itxt = QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 22) + xmp;
    // The IDAT chunk comes before eXIf and iTXt, so the walk must carry on past image data to
    // reach metadata chunks placed after it.
    const ContainerMetadata m =
        readPng(signature + ihdr(640, 480) + pngChunk("IDAT", "xx") + pngChunk("eXIf", tiff) +
                pngChunk("iTXt", itxt) + pngChunk("IEND", {}));
    EXPECT_EQ(m.frameSize, QSize(640, 480));
    EXPECT_EQ(m.exif, tiff);
    EXPECT_EQ(m.xmp, xmp);

    // Compressed XMP, other text chunks and an EXIF block that is no TIFF are passed by.
    const ContainerMetadata other =
        readPng(signature + ihdr(1, 2) + pngChunk("eXIf", "nonsense") +
                pngChunk("iTXt", QByteArray("XML:com.adobe.xmp\0\1\0\0\0xx", 24)) +
                pngChunk("iTXt", QByteArray("Comment\0\0\0\0\0hi", 14)) + pngChunk("IEND", {}));
    // The first iTXt has compression flag 1 and the second has another keyword, so neither fills
    // xmp. The eXIf data is not TIFF, so exif stays empty. The header still gives 1 x 2.
    EXPECT_EQ(other.frameSize, QSize(1, 2));
    EXPECT_TRUE(other.exif.isEmpty());
    EXPECT_TRUE(other.xmp.isEmpty());

    // Each of these must throw ParseError rather than return partial metadata. The last one
    // declares a length of almost 4 GiB that runs past the data.
    const QByteArray damaged[] = {
        QByteArray("\x89PNX\r\n\x1A\n", 8) + ihdr(1, 1),                // not PNG
        signature + pngChunk("IDAT", "x") + pngChunk("IEND", {}),       // no header first
        signature + ihdr(1, 1),                                         // ends without IEND
        signature + ihdr(1, 1) + QByteArray("\xFF\xFF\xFF\xF0IDAT", 8), // length past the end
    };
    for (const QByteArray& bytes : damaged)
        EXPECT_THROW(readPng(bytes), ParseError);
}

// Prepends "RIFF", a size field and "WEBP". The size is patched in afterwards as the little-endian
// count of bytes after the first 8, so it always agrees with the chunks given.
ContainerMetadata readWebp(const QByteArray& chunks)
{
    QByteArray bytes = "RIFF" + QByteArray(4, '\0') + "WEBP" + chunks;
    qToLittleEndian<quint32>(quint32(bytes.size() - 8), bytes.data() + 4);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readWebpMetadata(buffer);
}

// A RIFF chunk is the type, a little-endian data length, the data, and one zero pad byte when the
// length is odd. The length field keeps the unpadded size, so a 3-byte payload gets length 3 and
// 12 bytes in all.
QByteArray riffChunk(const QByteArray& type, const QByteArray& data)
{
    QByteArray out = type + QByteArray(4, '\0');
    qToLittleEndian<quint32>(quint32(data.size()), out.data() + 4);
    return out + data + (data.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

TEST(ContainerMetadataTest, WebpHeadersGiveTheSizeOfEachKindOfPicture)
{
    // VP8X: canvas width - 1 and height - 1 in 24 bits each.
    const QByteArray vp8x("\x08\0\0\0\x7F\x02\0\xDF\x01\0", 10);
    // VP8L: 0x2F, then 14 bits of width - 1 and 14 of height - 1.
    QByteArray vp8l("\x2F\0\0\0\0", 5);
    // Puts 639 in the low 14 bits and 479 in the next 14 of the four bytes after 0x2F. Adding one
    // to each gives the expected 640 x 480.
    qToLittleEndian<quint32>(quint32(639 | 479 << 14), vp8l.data() + 1);
    // VP8: frame tag, start code, width and height in 14 bits.
    const QByteArray vp8("\0\0\0\x9D\x01\x2A\x80\x02\xE0\x01", 10);
    const QByteArray tiff("MM\0*\0\0\0\x08\0\0", 10);
    // The size comes from the VP8X canvas fields even with an EXIF chunk beside them.
    EXPECT_EQ(readWebp(riffChunk("VP8X", vp8x) + riffChunk("EXIF", tiff)).frameSize,
              QSize(640, 480));
    // An EXIF chunk that begins with "Exif\0\0" has those six bytes dropped, so exif equals the
    // bare TIFF.
    EXPECT_EQ(
        readWebp(riffChunk("VP8X", vp8x) + riffChunk("EXIF", QByteArray("Exif\0\0", 6) + tiff))
            .exif,
        tiff);
    EXPECT_EQ(readWebp(riffChunk("VP8L", vp8l)).frameSize, QSize(640, 480));
    EXPECT_EQ(readWebp(riffChunk("VP8 ", vp8) + riffChunk("XMP ", "<x/>")).frameSize,
              QSize(640, 480));
    EXPECT_EQ(readWebp(riffChunk("VP8 ", vp8) + riffChunk("XMP ", "<x/>")).xmp, "<x/>");
    // Only an ICCP chunk is present, with no VP8X, VP8L or "VP8 " chunk to take a size from.
    EXPECT_THROW(readWebp(riffChunk("ICCP", "abcd")), ParseError);        // no picture
    // left(12) keeps the chunk header and 4 of its 10 data bytes. readWebp computes the RIFF size
    // from the cut bytes, so only the chunk's own length runs past the end.
    EXPECT_THROW(readWebp(riffChunk("VP8X", vp8x).left(12)), ParseError); // cut short
}

// The first 4 bytes are a big-endian count of bytes to skip before the TIFF: 0 gives it at once,
// and 6 steps over "Exif\0\0". A count of 64 or 0xFFFFFFFF passes the 8 TIFF bytes, and "ab" is
// shorter than the count itself; each gives empty.
TEST(ContainerMetadataTest, ExifItemsStartWithTheOffsetOfTheirTiffHeader)
{
    const QByteArray tiff("II*\0\x08\0\0\0", 8);
    EXPECT_EQ(tiffFromExifItem(QByteArray("\0\0\0\0", 4) + tiff), tiff);
    EXPECT_EQ(tiffFromExifItem(QByteArray("\0\0\0\x06", 4) + QByteArray("Exif\0\0", 6) + tiff),
              tiff);
    EXPECT_TRUE(tiffFromExifItem(QByteArray("\0\0\0\x40", 4) + tiff).isEmpty());
    EXPECT_TRUE(tiffFromExifItem(QByteArray("\xFF\xFF\xFF\xFF", 4) + tiff).isEmpty());
    EXPECT_TRUE(tiffFromExifItem("ab").isEmpty());
}

} // namespace
