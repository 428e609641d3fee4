/*
 * Tests the ID3v1 reader on 128-byte records built in memory. parseId3v1 finds and decodes a
 * record, id3v1ExtraInfo turns it into CRLF-separated "Field: value" lines, id3v1GenreName maps
 * the genre byte to a name, and mp3ExtraInfo does the same work starting from a file on disk.
 * RecordSpec describes one record, slot pads or cuts each text field, record joins the fields in
 * tag order, and linesOf splits the text back so single lines can be checked. The Mp3File fixture
 * writes its files into a temporary folder that lives only as long as each test.
 */
#include "cataloguing/Mp3Tag.h"
#include "cataloguing/MediaError.h"

#include "MediaFixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// A 128-byte ID3v1 record; every slot is written as given, NULs filling the rest.
struct RecordSpec {
    // Defaults to the upper-case identifier; tests replace it to check that other identifiers are
    // refused, and record() keeps only its first three bytes.
    QByteArray id = "TAG";
    QByteArray title;
    QByteArray artist;
    QByteArray album;
    QByteArray year;
    QByteArray comment;
    // Stored as one byte; the default 12 gives every record a genre line ("Genre: Other" in the
    // table test) unless a test sets another value.
    int genre = 12;
};

QByteArray slot(const QByteArray& text, int length)
{
    // Each slot comes out exactly length bytes: "Band" at 30 becomes "Band" plus 26 NULs, and
    // "2004Some comment" at 4 becomes "2004" with no NUL at all.
    return text.left(length).leftJustified(length, '\0');
}

QByteArray record(const RecordSpec& r)
{
    // 3 + 30 + 30 + 30 + 4 + 30 = 127 bytes, so the genre byte below makes the 128 a record needs.
    QByteArray bytes = r.id.left(3) + slot(r.title, 30) + slot(r.artist, 30) + slot(r.album, 30) +
                       slot(r.year, 4) + slot(r.comment, 30);
    // char() keeps the low eight bits, so 255 is stored as 0xFF and the tests expect it back as
    // 255.
    bytes += char(r.genre);
    return bytes;
}

QStringList linesOf(const QString& text)
{
    // The extra-info text has no trailing separator, so six fields split into exactly six items.
    return text.split(QStringLiteral("\r\n"));
}

TEST(Id3v1, ExtraInfoListsTheFiveFieldsAndTheGenreName)
{
    RecordSpec r;
    r.title = "Intro";
    r.artist = "Band";
    r.year = "1999";
    r.genre = 17;
    // Album and comment are empty, yet their lines stay in the text with nothing after the colon.
    EXPECT_EQ(id3v1ExtraInfo(parseId3v1(record(r))),
              QStringLiteral("Title: Intro\r\nArtist: Band\r\nAlbum: \r\nYear: 1999\r\n"
                             "Comment: \r\nGenre: Rock"));
}

TEST(Id3v1, GenreLineOnlyForNumbersInTheTable)
{
    const struct {
        int genre;
        const char* lastLine;
    } cases[] = {
        {0, "Genre: Blues"},        {12, "Genre: Other"},     {40, "Genre: AlternRock"},
        {67, "Genre: Psychadelic"}, {79, "Genre: Hard Rock"}, {80, "Genre: Folk"},
        {85, "Genre: Bebob"},       {123, "Genre: Acapella"}, {144, "Genre: Trash Metal"},
        {146, "Genre: Jpop"},       {147, "Genre: Synthpop"}, {148, "Comment: c"},
        {255, "Comment: c"},
    };
    // Genres 0 to 147 add a sixth line with the name; 148 and 255 have no name, so the text ends
    // at the comment line and has five lines.
    for (const auto& c : cases) {
        RecordSpec r;
        r.comment = "c";
        r.genre = c.genre;
        const QStringList lines = linesOf(id3v1ExtraInfo(parseId3v1(record(r))));
        EXPECT_EQ(lines.last(), QLatin1String(c.lastLine)) << "genre " << c.genre;
        EXPECT_EQ(lines.size(), c.genre < 148 ? 6 : 5) << "genre " << c.genre;
    }
}

TEST(Id3v1, EveryGenreBelow148HasANameAndNoneAbove)
{
    // Both ends of the name table are checked; an empty name is what drops the genre line in
    // id3v1ExtraInfo.
    for (int genre = 0; genre < 148; ++genre)
        EXPECT_FALSE(id3v1GenreName(genre).isEmpty()) << genre;
    EXPECT_TRUE(id3v1GenreName(148).isEmpty());
    EXPECT_TRUE(id3v1GenreName(-1).isEmpty());
}

TEST(Id3v1, TextFillingItsWholeSlotIsKeptAndEndsAtTheSlot)
{
    RecordSpec r;
    // A title filling all 30 bytes has no NUL, so the reader must stop at the slot's end and not
    // run on into the artist slot.
    r.title = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"; // 30 bytes, no NUL
    r.artist = "Next";
    r.year = "2004Some comment"; // the year slot holds only four bytes
    const auto tag = parseId3v1(record(r));
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->title, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"));
    const QStringList lines = linesOf(id3v1ExtraInfo(tag));
    EXPECT_EQ(lines[0], QStringLiteral("Title: ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"));
    EXPECT_EQ(lines[1], QStringLiteral("Artist: Next"));
    EXPECT_EQ(lines[3], QStringLiteral("Year: 2004"));
}

TEST(Id3v1, YearFollowedDirectlyByCommentTextShowsFourDigits)
{
    // The year slot has no NUL; the comment slot starts right after it.
    RecordSpec r;
    // "1987" fills the four-byte year slot exactly, leaving no NUL between it and the comment's
    // "Live".
    r.year = "1987";
    r.comment = "Live";
    const auto tag = parseId3v1(record(r));
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->year, QStringLiteral("1987"));
    EXPECT_EQ(tag->comment, QStringLiteral("Live"));
}

TEST(Id3v1, TextStopsAtTheFirstNulAndKeepsBlanks)
{
    RecordSpec r;
    // The explicit length 17 keeps the embedded NUL; the title ends there, and the spaces on both
    // sides survive.
    r.title = QByteArray("  Padded  \0hidden", 17);
    const auto tag = parseId3v1(record(r));
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->title, QStringLiteral("  Padded  "));
}

TEST(Id3v1, Version11TrackIsNotPartOfTheComment)
{
    RecordSpec r;
    // The ID3v1.1 layout: 28 comment bytes, a zero byte at offset 28, then the track number 5 in
    // the last byte.
    r.comment = QByteArray("Nice one").leftJustified(28, '\0') + '\0' + '\x05';
    const auto tag = parseId3v1(record(r));
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->comment, QStringLiteral("Nice one"));
    EXPECT_EQ(tag->track, 5);
    EXPECT_EQ(linesOf(id3v1ExtraInfo(tag))[4], QStringLiteral("Comment: Nice one"));

    // Without that zero byte at offset 28, all 30 bytes are comment text and the track reads as 0.
    r.comment = QByteArray(30, 'x'); // a full ID3v1.0 comment carries no track
    EXPECT_EQ(parseId3v1(record(r))->track, 0);
}

TEST(Id3v1, TextIsDecodedAsWindows1252)
{
    RecordSpec r;
    // 0x80, 0x93 and 0x94 have no printable Latin-1 meaning but are the euro sign and curly quotes
    // in Windows-1252; 0xE9 is é in both.
    r.title = "Caf\xE9 \x80 \x93x\x94";
    const auto tag = parseId3v1(record(r));
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->title, QString::fromUtf8("Café € “x”"));
}

TEST(Id3v1, OnlyAnUpperCaseTagIdentifierAtTheVeryEndCounts)
{
    RecordSpec r;
    r.title = "T";
    r.id = "tag";
    EXPECT_FALSE(parseId3v1(record(r)));
    r.id = "TAG";
    // Leading bytes of any value are ignored; only a record of 128 bytes that ends the data
    // counts.
    EXPECT_FALSE(parseId3v1(record(r).left(127)));            // 127 bytes: no record
    EXPECT_FALSE(parseId3v1(record(r) + QByteArray(1, 'x'))); // tag not at the end
    const auto tag = parseId3v1(QByteArray(5000, '\xFF') + record(r));
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->title, QStringLiteral("T"));
}

class Mp3File : public ::testing::Test
{
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        return media_fixtures::writeTo(m_dir.path(), name, bytes);
    }
    QTemporaryDir m_dir;
};

TEST_F(Mp3File, ReadsTheTagAtTheEndOfTheFile)
{
    RecordSpec r;
    r.title = "Song";
    r.genre = 0;
    const QString path = write("song.mp3", QByteArray(4096, '\x55') + record(r));
    EXPECT_EQ(mp3ExtraInfo(path),
              QStringLiteral("Title: Song\r\nArtist: \r\nAlbum: \r\nYear: \r\nComment: \r\n"
                             "Genre: Blues"));
}

TEST_F(Mp3File, NoTagOrAShortFileGivesAnEmptyText)
{
    // A file with no tag, a 10-byte file starting with "TAG", and an empty file all give an empty
    // text, not an error.
    EXPECT_EQ(mp3ExtraInfo(write("plain.mp3", QByteArray(4096, '\x55'))), QString());
    EXPECT_EQ(mp3ExtraInfo(write("ten.mp3", QByteArray("TAG4567890"))), QString());
    EXPECT_EQ(mp3ExtraInfo(write("empty.mp3", QByteArray())), QString());
}

TEST_F(Mp3File, AnUnreadableFileIsAnError)
{
    // Unlike a readable file without a tag, a missing path or a folder throws MediaError.
    EXPECT_THROW(mp3ExtraInfo(m_dir.filePath("missing.mp3")), MediaError);
    EXPECT_THROW(mp3ExtraInfo(m_dir.path()), MediaError); // a folder
}

} // namespace
