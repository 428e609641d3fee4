/*
 * Tests the WMA reader by building ASF files in memory from fixture objects, reading them with
 * TWMA_File::ReadFromBytes or ReadFromFile, and checking the parsed fields and the eleven-line
 * text from wmaExtraInfo. HeaderParts holds one well-formed stereo header, asfFile turns it into
 * bytes, and each test changes one field or adds objects. Durations are checked in the C locale
 * that the fixture sets, and one test switches to German to see the separator change. Bad object
 * counts, bad sizes and cut-off bytes must fail with a set ErrorText, while input that is not ASF
 * reads as the zero text.
 */
#include "cataloguing/WmaReader.h"
#include "cataloguing/MediaError.h"

#include "MediaFixtures.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace media_fixtures;

namespace
{

// A well-formed stereo header; tests change one thing at a time.
struct HeaderParts {
    // Bits per second, used with fileSize for Duration: 4000000 bytes * 8 / 128000 = 250 seconds.
    // The header is valid only when this is above 0 and below 320000.
    qint32 maxBitRate = 128000;
    // One or two channels are valid and show as Mono or Stereo; 0 and 3 are not.
    quint16 channels = 2;
    // Valid from 8000 to 96000 inclusive.
    qint32 sampleRate = 44100;
    // Bytes per second for the Bit Rate line: 16000 * 8 = 128000, shown as 128 kbit. Zero, or a
    // value whose bit rate reaches 320000 (40000 bytes), makes the header invalid.
    qint32 byteRate = 16000;
    // Appended in order after the file and stream properties, so later objects can overwrite
    // fields that earlier ones set.
    QList<QByteArray> extraObjects;
    qint64 fileSize = 0; // padded with audio bytes up to this size when larger
};

// File properties come first, then stream properties, then the extras; the audio padding goes
// after the header, outside the objects that are walked.
QByteArray asfFile(const HeaderParts& header)
{
    QList<QByteArray> objects = {
        filePropertiesObject(header.maxBitRate),
        streamPropertiesObject(header.channels, header.sampleRate, header.byteRate)};
    objects += header.extraObjects;
    QByteArray bytes = asfHeader(objects);
    // With the default fileSize of 0 the header is already larger, so nothing is padded and the
    // file is just the header.
    if (header.fileSize > bytes.size())
        bytes += QByteArray(header.fileSize - bytes.size(), '\x7F');
    return bytes;
}

// Expects the read to report success, which also holds for input that is not ASF; the zero text
// then comes from the invalid result.
QString extraInfoOf(const QByteArray& bytes)
{
    TWMA_File wma;
    EXPECT_TRUE(wma.ReadFromBytes(bytes));
    return wmaExtraInfo(wma);
}

// The text of an invalid read: empty tags, track 0, Unknown mode, zero rates, and a duration of
// .000 with no leading zero.
const QString kZeroText = QStringLiteral(
    "Title: \r\nArtist: \r\nAlbum: \r\nTrack: 0\r\nYear: \r\nGenre: \r\nComment: \r\n"
    "Channel Mode: Unknown\r\nSample Rate: 0 hz\r\nDuration: .000 sec.\r\nBit Rate:0 kbit");

class WmaReader : public ::testing::Test
{
protected:
    // The C locale gives the duration a decimal point; TearDown restores the system locale because
    // one test changes the default.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(WmaReader, StereoExampleGivesTheElevenLines)
{
    HeaderParts header;
    header.fileSize = 4000000;
    // The title carries a trailing NUL that is trimmed; the third string does not appear in the
    // text and the fourth becomes Comment.
    header.extraObjects = {contentDescriptionObject(utf16(QStringLiteral("Song") + QChar(0)),
                                                    utf16("Singer"), utf16("(c) me"), utf16("Nice"),
                                                    QByteArray()),
                           extendedDescriptionObject({{utf16("WM/AlbumTitle"), 0, utf16("Record")},
                                                      {utf16("WM/TrackNumber"), 0, utf16("99")},
                                                      {utf16("WM/Track"), 0, utf16("07")},
                                                      {utf16("WM/Year"), 0, utf16("2001")},
                                                      {utf16("WM/Genre"), 0, utf16("Pop")}})};
    TWMA_File wma;
    // Track ends as 7: the WM/Track value "07" follows the WM/TrackNumber value "99" and is read
    // as a decimal number.
    ASSERT_TRUE(wma.ReadFromBytes(asfFile(header)));
    EXPECT_TRUE(wma.Valid);
    EXPECT_EQ(wma.FileSize, 4000000);
    // 4000000 bytes * 8 bits / 128000 bit/s = 250 seconds.
    EXPECT_DOUBLE_EQ(wma.Duration, 250.0);
    EXPECT_EQ(wmaExtraInfo(wma),
              QStringLiteral("Title: Song\r\nArtist: Singer\r\nAlbum: Record\r\nTrack: 7\r\n"
                             "Year: 2001\r\nGenre: Pop\r\nComment: Nice\r\n"
                             "Channel Mode: Stereo\r\nSample Rate: 44100 hz\r\n"
                             "Duration: 250.000 sec.\r\nBit Rate:128 kbit"));
}

TEST_F(WmaReader, DurationBelowOneSecondHasNoLeadingZeroAndUsesTheLocaleSeparator)
{
    HeaderParts header;
    header.channels = 1;
    header.byteRate = 12345; // 98.76 kbit: the fraction is dropped
    header.fileSize = 8000;  // 64000 bits at 128000 bit/s
    // Eleven CRLF-separated lines: index 7 is the channel mode, 9 the duration and 10 the bit
    // rate.
    const QStringList lines = extraInfoOf(asfFile(header)).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[7], QStringLiteral("Channel Mode: Mono"));
    EXPECT_EQ(lines[9], QStringLiteral("Duration: .500 sec."));
    EXPECT_EQ(lines[10], QStringLiteral("Bit Rate:98 kbit"));

    // With German as the default locale, the same 250-second duration uses a comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    header.fileSize = 4000000;
    EXPECT_EQ(extraInfoOf(asfFile(header)).split(QStringLiteral("\r\n"))[9],
              QStringLiteral("Duration: 250,000 sec."));
}

TEST_F(WmaReader, DescriptorNamesMatchInAnyCaseWithTrailingNulsAndBlanks)
{
    const QChar nul(0);
    // The names differ in case or carry a trailing NUL or blanks on both sides; each must still
    // map to Album, and the value's trailing NUL is trimmed.
    const QString names[] = {QStringLiteral("WM/ALBUMTITLE"), QStringLiteral("wm/albumtitle"),
                             QStringLiteral("WM/AlbumTitle") + nul,
                             QStringLiteral(" WM/AlbumTitle ") + nul + nul};
    for (const QString& name : names) {
        HeaderParts header;
        header.extraObjects = {
            extendedDescriptionObject({{utf16(name), 0, utf16(QStringLiteral("Album") + nul)}})};
        TWMA_File wma;
        ASSERT_TRUE(wma.ReadFromBytes(asfFile(header)));
        EXPECT_EQ(wma.Album, QStringLiteral("Album")) << name.toStdString();
    }
}

TEST_F(WmaReader, LaterDescriptorsOverwriteAndNonTextValuesAreSkipped)
{
    HeaderParts header;
    QByteArray dword(4, '\0');
    dword[0] = 5;
    // Type 0 holds text; the type 3 value with a 4-byte number is skipped, so Track stays 0, and
    // the unknown WM/Composer name is ignored.
    header.extraObjects = {extendedDescriptionObject({
        {utf16("WM/Year"), 0, utf16("1990")},
        {utf16("WM/Track"), 3, dword}, // a number, not text: skipped
        {utf16("WM/Year"), 0, utf16("1991")},
        {utf16("WM/Composer"), 0, utf16("Someone")},
    })};
    TWMA_File wma;
    ASSERT_TRUE(wma.ReadFromBytes(asfFile(header)));
    // The second WM/Year overwrites the first.
    EXPECT_EQ(wma.Year, QStringLiteral("1991"));
    EXPECT_EQ(wma.Track, 0);
}

TEST_F(WmaReader, ContentDescriptionWithEmptyStringsLeavesFieldsAlone)
{
    HeaderParts header;
    // The extended title is read first; the content description's empty title then leaves it, its
    // non-empty author fills Artist, and its fifth string does not reach Comment.
    header.extraObjects = {
        extendedDescriptionObject({{utf16("WM/Title"), 0, utf16("From extended")}}),
        contentDescriptionObject(QByteArray(), utf16("Author"), QByteArray(), QByteArray(),
                                 utf16("R")),
    };
    TWMA_File wma;
    ASSERT_TRUE(wma.ReadFromBytes(asfFile(header)));
    EXPECT_EQ(wma.Title, QStringLiteral("From extended"));
    EXPECT_EQ(wma.Artist, QStringLiteral("Author"));
    EXPECT_EQ(wma.Comment, QString());
}

TEST_F(WmaReader, LongStringsAreCutAt250CharactersAndTheRestSkipped)
{
    HeaderParts header;
    // Of the 300 characters, the first 250 are kept and the other 50 are skipped in the data, so
    // the next descriptor is read from its own start.
    const QString longTitle(300, QLatin1Char('t'));
    header.extraObjects = {
        extendedDescriptionObject(
            {{utf16("WM/Title"), 0, utf16(longTitle)}, {utf16("WM/Genre"), 0, utf16("After")}}),
    };
    TWMA_File wma;
    ASSERT_TRUE(wma.ReadFromBytes(asfFile(header)));
    EXPECT_EQ(wma.Title, QString(250, QLatin1Char('t')));
    EXPECT_EQ(wma.Genre, QStringLiteral("After"));
}

TEST_F(WmaReader, ValuesOutsideTheValidRangesGiveTheZeroText)
{
    // Each pair of cases sits on both sides of a range boundary; valid says whether the reader
    // accepts the header.
    const struct {
        qint32 maxBitRate;
        quint16 channels;
        qint32 sampleRate;
        qint32 byteRate;
        bool valid;
    } cases[] = {
        {128000, 2, 44100, 40000, false}, {128000, 2, 44100, 39999, true},
        {128000, 2, 7999, 16000, false},  {128000, 2, 8000, 16000, true},
        {128000, 2, 96001, 16000, false}, {128000, 2, 96000, 16000, true},
        {128000, 3, 44100, 16000, false}, {128000, 0, 44100, 16000, false},
        {0, 2, 44100, 16000, false},      {320000, 2, 44100, 16000, false},
        {319999, 1, 44100, 16000, true},  {-5, 2, 44100, 16000, false},
        {128000, 2, 44100, 0, false},
    };
    for (const auto& c : cases) {
        HeaderParts header;
        header.maxBitRate = c.maxBitRate;
        header.channels = c.channels;
        header.sampleRate = c.sampleRate;
        header.byteRate = c.byteRate;
        // A title is added so the zero text check shows that an invalid header also hides tags
        // that were read.
        header.extraObjects = {contentDescriptionObject(utf16("T"), {}, {}, {}, {})};
        TWMA_File wma;
        ASSERT_TRUE(wma.ReadFromBytes(asfFile(header)));
        EXPECT_EQ(wma.Valid, c.valid)
            << c.maxBitRate << " " << c.channels << " " << c.sampleRate << " " << c.byteRate;
        if (!c.valid) {
            EXPECT_EQ(wmaExtraInfo(wma), kZeroText);
        }
    }
}

TEST(WmaTrackNumber, ReadsWholeDecimalNumbersOnly)
{
    const struct {
        const char* text;
        // A leading sign is accepted; "3/10", inner blanks, a lone sign, a prefix and values
        // beyond qint32 give 0, and 2147483647 is the largest value kept.
        qint32 track;
    } cases[] = {{"07", 7},
                 {"12", 12},
                 {"-3", -3},
                 {"+4", 4},
                 {"3/10", 0},
                 {"", 0},
                 {"x", 0},
                 {"1 2", 0},
                 {"-", 0},
                 {"99999999999", 0},
                 {"2147483647", 2147483647},
                 {"$10", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(TrackNumberOf(QString::fromLatin1(c.text)), c.track) << c.text;
}

TEST_F(WmaReader, FilesThatAreNotAsfReadAsTheZeroText)
{
    // Bytes starting with an ID3 tag, and headers declaring zero or a negative object count, all
    // read successfully but give the zero text.
    EXPECT_EQ(extraInfoOf(QByteArray("ID3\x03\x00") + QByteArray(5000, '\xFF')), kZeroText);
    EXPECT_EQ(extraInfoOf(asfHeader({filePropertiesObject(128000)}, 0)), kZeroText); // count 0
    EXPECT_EQ(extraInfoOf(asfHeader({}, -7)), kZeroText);
}

TEST_F(WmaReader, ReadingPastTheEndIsAFailure)
{
    TWMA_File wma;
    // Input too short for an ASF header, or empty, is reported as a failure rather than read as
    // the zero text.
    EXPECT_FALSE(wma.ReadFromBytes(QByteArray("0123456789"))); // a 10-byte file
    EXPECT_FALSE(wma.ReadFromBytes(QByteArray()));
    // The first 100 bytes end inside the file properties object.
    EXPECT_FALSE(wma.ReadFromBytes(asfFile({}).left(100))); // inside File Properties

    HeaderParts header;
    header.extraObjects = {contentDescriptionObject(utf16("Title"), {}, {}, {}, {})};
    const QByteArray whole = asfFile(header);
    // Dropping the last two bytes cuts the title mid-character; after the failure Valid is false
    // and Title keeps nothing of the partial read.
    EXPECT_FALSE(wma.ReadFromBytes(whole.left(whole.size() - 2))); // inside the title
    EXPECT_FALSE(wma.Valid);
    EXPECT_TRUE(wma.Title.isEmpty());
}

TEST_F(WmaReader, WildObjectCountsAndSizesStayInsideTheFile)
{
    TWMA_File wma;
    // More objects declared than present: the walk stops at the end of the header.
    QByteArray bytes = asfHeader(
        {filePropertiesObject(128000), streamPropertiesObject(2, 44100, 16000)}, 0x7FFFFFFF);
    // Two objects against a count of 0x7FFFFFFF: the walk stops at the header's end and reports
    // the shortfall.
    EXPECT_FALSE(wma.ReadFromBytes(bytes));
    EXPECT_EQ(wma.ErrorText, "The ASF header declares more objects than it holds");

    // Objects smaller than their own GUID and size: an error, not a walk that stands
    // still (size 0) or creeps through the file a byte at a time.
    for (const quint64 size : {0, 1, 23}) {
        QByteArray small = streamPropertiesObject(2, 44100, 16000);
        // Bytes 16 to 23 of an object hold its size after the 16-byte GUID; sizes 0, 1 and 23 are
        // below the 24-byte object header.
        memcpy(small.data() + 16, &size, 8);
        bytes = asfHeader({filePropertiesObject(128000), small}, 0x7FFFFFFF);
        // A megabyte of zeros after the header would give a byte-by-byte walk room to run, so the
        // check is that the size is rejected outright.
        bytes += QByteArray(1 << 20, '\0');
        EXPECT_FALSE(wma.ReadFromBytes(bytes)) << size;
        EXPECT_FALSE(wma.Valid);
        EXPECT_EQ(wma.ErrorText, "An ASF header object is smaller than its own header");
    }

    // A size pointing far beyond the end: the next object cannot be read.
    QByteArray huge = filePropertiesObject(128000);
    // Sets the first four bytes of the size to 0xFF, which gives a size far past the end of the
    // bytes.
    memset(huge.data() + 16, 0xFF, 4);
    EXPECT_FALSE(wma.ReadFromBytes(asfHeader({huge, streamPropertiesObject(2, 44100, 16000)})));
    // ...unless it was the last one.
    EXPECT_TRUE(wma.ReadFromBytes(asfHeader({streamPropertiesObject(2, 44100, 16000), huge})));

    // Thousands of unknown objects and a count of two billion: the walk ends at the end.
    const QByteArray unknown = asfObject("0123456789abcdef", QByteArray());
    // 5000 GUID-only objects with an unrecognized GUID are skipped one by one until the header
    // ends short of its declared count.
    EXPECT_FALSE(wma.ReadFromBytes(asfHeader(QList<QByteArray>(5000, unknown), 0x7FFFFFFF)));
    // The objects lie inside the header object: what follows it is not walked as objects.
    EXPECT_FALSE(wma.ReadFromBytes(asfHeader({unknown}, 2) + unknown + unknown));
    EXPECT_EQ(wma.ErrorText, "The ASF header declares more objects than it holds");

    // Descriptor and string counts larger than the object: a read past the end.
    QByteArray descriptors = extendedDescriptionObject({});
    // Bytes 24 and 25 follow the object's GUID and size; set to 0xFF, they declare 65535
    // descriptors in an object that holds none.
    descriptors[24] = '\xFF';
    descriptors[25] = '\xFF';
    EXPECT_FALSE(wma.ReadFromBytes(asfHeader({descriptors})));
}

class WmaFileOnDisk : public ::testing::Test
{
protected:
    // Each test gets a fresh directory, which is removed along with the fixture.
    QTemporaryDir m_dir;
};

TEST_F(WmaFileOnDisk, ExtraInfoOfFiles)
{
    // This fixture does not set the locale, so the test sets C itself and restores the system
    // locale at its end.
    QLocale::setDefault(QLocale::c());
    HeaderParts header;
    header.fileSize = 4000000;
    const QString good = writeTo(m_dir.path(), "a.wma", asfFile(header));
    EXPECT_TRUE(
        wmaExtraInfo(good).endsWith(QStringLiteral("Duration: 250.000 sec.\r\nBit Rate:128 kbit")));

    // A header that cannot be read is an error with the file's name, as an MP3 file's is.
    const QString ten = writeTo(m_dir.path(), "ten.wma", "0123456789");
    const QString missing = m_dir.filePath("missing.wma");
    // ReadFromFile returns false with the message as ErrorText, while wmaExtraInfo(path) throws a
    // MediaError carrying the same message; "read" or "open" tells a short header from a missing
    // file.
    const struct {
        QString path;
        QString message;
    } failures[] = {
        {ten, "Cannot read file \"" + ten + "\". The ASF header ends early"},
        {missing, "Cannot open file \"" + missing + "\". No such file or directory"},
    };
    for (const auto& failure : failures) {
        TWMA_File wma;
        EXPECT_FALSE(wma.ReadFromFile(failure.path));
        EXPECT_EQ(wma.ErrorText, failure.message);
        try {
            wmaExtraInfo(failure.path);
            ADD_FAILURE() << "no error for " << failure.path.toStdString();
        } catch (const MediaError& e) {
            EXPECT_EQ(e.message(), failure.message);
        }
    }

    // An MP3 renamed to .wma: read, but not ASF.
    QByteArray mp3 = QByteArray("\xFF\xFB\x90\x64", 4) + QByteArray(3000, '\0');
    mp3 += "TAG" + QByteArray(125, '\0');
    // The bytes read without error and, because they are not ASF, give the zero text instead of a
    // throw.
    EXPECT_EQ(wmaExtraInfo(writeTo(m_dir.path(), "song.wma", mp3)), kZeroText);
    QLocale::setDefault(QLocale::system());
}

} // namespace
