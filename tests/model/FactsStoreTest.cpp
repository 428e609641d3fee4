/*
 * Checks that a file's media facts come back field by field after FactsStore writes them and
 * CatalogueStore reads them, for photos, songs and values easily taken for absent. Keywords are
 * also stored one per row in FileKeywords with a folded form, so the tests query that table
 * directly and read SQLite's query plan to see its index used. Other tests replace and clear
 * facts, let deleting a file or volume take its facts along, and store facts through both
 * TFile::Save and FileRowWriter's batch insert.
 */
#include "ModelFixture.h"

#include "cataloguing/FileRowWriter.h"
#include "model/CatalogueStore.h"
#include "model/FactsStore.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{

// Sets camera, picture size, rating, position and keywords but no song field, so the Null-column
// checks can tell a photo from a song.
MediaFacts photoFacts()
{
    MediaFacts facts;
    facts.dateTaken = QStringLiteral("2024-07-14 10:22:33");
    facts.cameraMake = QStringLiteral("Canon");
    facts.cameraModel = QStringLiteral("Canon EOS 40D");
    facts.width = 3888;
    facts.height = 2592;
    facts.rating = 4;
    facts.keywords = QStringList{QStringLiteral("Paris"), QStringLiteral("Tower")};
    facts.latitude = 48.8584;
    facts.longitude = -2.2945;
    return facts;
}

MediaFacts songFacts()
{
    MediaFacts facts;
    facts.title = QStringLiteral("Été");
    facts.artist = QStringLiteral("Ärzte");
    facts.album = QStringLiteral("Live");
    facts.genre = QStringLiteral("Rock");
    facts.year = 1999;
    facts.track = 3;
    facts.durationSeconds = 187.25;
    return facts;
}

// Values that are easily taken for "not said": a rating of 0, the rejected -1, a position on
// the equator at the meridian, keywords alone.
MediaFacts edgeFacts()
{
    MediaFacts facts;
    facts.rating = 0;
    facts.latitude = 0.0;
    facts.longitude = 0.0;
    facts.durationSeconds = 0.0;
    facts.keywords = QStringList{QStringLiteral("a")};
    return facts;
}

MediaFacts keywordsOnly()
{
    MediaFacts facts;
    facts.keywords = QStringList{QStringLiteral("Zeta"), QStringLiteral("alpha")};
    return facts;
}

MediaFacts rejected()
{
    MediaFacts facts;
    facts.rating = -1;
    return facts;
}

// Compares each field with its own EXPECT_EQ, so a failure names the field and carries the label
// through SCOPED_TRACE.
void expectSameFacts(const MediaFacts& got, const MediaFacts& want, const char* label)
{
    SCOPED_TRACE(label);
    EXPECT_EQ(got.dateTaken, want.dateTaken);
    EXPECT_EQ(got.cameraMake, want.cameraMake);
    EXPECT_EQ(got.cameraModel, want.cameraModel);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.durationSeconds, want.durationSeconds);
    EXPECT_EQ(got.rating, want.rating);
    EXPECT_EQ(got.keywords, want.keywords);
    EXPECT_EQ(got.latitude, want.latitude);
    EXPECT_EQ(got.longitude, want.longitude);
    EXPECT_EQ(got.title, want.title);
    EXPECT_EQ(got.artist, want.artist);
    EXPECT_EQ(got.album, want.album);
    EXPECT_EQ(got.genre, want.genre);
    EXPECT_EQ(got.year, want.year);
    EXPECT_EQ(got.track, want.track);
}

class FactsStoreTest : public CatalogueTest
{
protected:
    // The word is folded by keywordMatchText before comparing with the Folded column, so a match
    // is a whole keyword with letter case set aside; results come sorted by FileID.
    QList<qint64> filesWithKeyword(const QString& word)
    {
        QList<qint64> ids;
        SqlQuery rows(db, "SELECT FileID FROM FileKeywords WHERE Folded = ? ORDER BY FileID",
                      {keywordMatchText(word)});
        while (rows.next())
            ids << rows.int64(0);
        return ids;
    }
};

} // namespace

TEST_F(FactsStoreTest, WhatIsWrittenIsReadBackAsItWas)
{
    const struct {
        const char* label;
        MediaFacts facts;
    } cases[] = {
        {"photo", photoFacts()},           {"song", songFacts()},    {"edge values", edgeFacts()},
        {"keywords only", keywordsOnly()}, {"rejected", rejected()},
    };
    const int volume = insertVolume(0, "v");
    FactsStore store(db);
    CatalogueStore catalogue(db);
    // Each case gets its own file named by its label, written through FactsStore but read through
    // CatalogueStore, so the two must agree on every column.
    for (const auto& c : cases) {
        const int file = insertFile(volume, 0, QString::fromLatin1(c.label), 1);
        store.insert(file, c.facts);
        const std::optional<MediaFacts> read = catalogue.facts(file);
        ASSERT_TRUE(read.has_value()) << c.label;
        expectSameFacts(*read, c.facts, c.label);
    }
    // A file that says nothing has no row, and reads as none.
    const int plain = insertFile(volume, 0, "plain.txt", 1);
    store.insert(plain, MediaFacts());
    EXPECT_EQ(catalogue.facts(plain), std::nullopt);
    // Five rows: every case says something, even keywords alone or a rating of -1, while the plain
    // file added none.
    EXPECT_EQ(rowCount("FileFacts"), qint64(std::size(cases)));
    // What a file does not say is Null, so that the partial indexes leave it out.
    EXPECT_EQ(QueryValue(db, "SELECT count(*) FROM FileFacts WHERE Artist IS NOT NULL").toInt(), 1);
    EXPECT_EQ(QueryValue(db, "SELECT count(*) FROM FileFacts WHERE CameraModel = ''").toInt(), 0);
}

TEST_F(FactsStoreTest, AKeywordIsMatchedExactlyLetterCaseAsideThroughItsIndex)
{
    const int volume = insertVolume(0, "v");
    FactsStore store(db);
    const int paris = insertFile(volume, 0, "paris.jpg", 1);
    const int summer = insertFile(volume, 0, "summer.jpg", 1);
    MediaFacts a;
    a.keywords = QStringList{"Paris", "Tower"};
    MediaFacts b;
    b.keywords = QStringList{"ÉTÉ", "paris"};
    store.insert(paris, a);
    store.insert(summer, b);

    // PARIS finds both spellings, Paris and paris, and été finds ÉTÉ, so the folding reaches
    // letters beyond ASCII.
    EXPECT_EQ(filesWithKeyword("PARIS"), (QList<qint64>{paris, summer}));
    EXPECT_EQ(filesWithKeyword("été"), (QList<qint64>{summer}));
    EXPECT_EQ(filesWithKeyword("tower"), (QList<qint64>{paris}));
    // A prefix, or two keywords joined by a space, matches nothing, because each keyword is a row
    // of its own.
    EXPECT_TRUE(filesWithKeyword("Tow").isEmpty());
    EXPECT_TRUE(filesWithKeyword("Paris Tower").isEmpty());
    // Each file keeps its own spelling and order.
    EXPECT_EQ(store.read(summer)->keywords, (QStringList{"ÉTÉ", "paris"}));

    SqlQuery plan(db, "EXPLAIN QUERY PLAN SELECT FileID FROM FileKeywords WHERE Folded = ?",
                  {QString("paris")});
    QString steps;
    while (plan.next())
        steps += plan.text(3) + '\n';
    EXPECT_TRUE(steps.contains("KeywordsByWord")) << steps.toStdString();
}

TEST_F(FactsStoreTest, ReplacedAndDeletedFilesLeaveNoFactsBehind)
{
    const int volume = insertVolume(0, "v");
    const int other = insertVolume(0, "w");
    FactsStore store(db);
    const int file = insertFile(volume, 0, "a.jpg", 1);
    const int kept = insertFile(other, 0, "b.jpg", 1);
    store.insert(file, photoFacts());
    store.insert(kept, photoFacts());
    // Both volumes carry the current facts version, so deleting one can be seen to take only its
    // own version.
    store.setVolumeVersion(volume, kFactsVersion);
    store.setVolumeVersion(other, kFactsVersion);

    MediaFacts fewer;
    fewer.keywords = QStringList{"Louvre"};
    // Replacing with a single keyword leaves one keyword row, so the earlier Paris and Tower rows
    // are removed, not added to.
    store.replace(file, fewer);
    expectSameFacts(*store.read(file), fewer, "replaced");
    EXPECT_EQ(QueryValue(db, "SELECT count(*) FROM FileKeywords WHERE FileID = ?", {file}).toInt(),
              1);
    // Empty facts remove both the facts row and the keyword rows, as insert stores no row for
    // them.
    store.replace(file, MediaFacts());
    EXPECT_EQ(store.read(file), std::nullopt);
    EXPECT_EQ(QueryValue(db, "SELECT count(*) FROM FileKeywords WHERE FileID = ?", {file}).toInt(),
              0);

    // Removing a file removes its facts; removing a volume its files' facts and its version.
    store.replace(file, photoFacts());
    db.exec("DELETE FROM Files WHERE FileID = ?", {file});
    EXPECT_EQ(QueryValue(db, "SELECT count(*) FROM FileFacts WHERE FileID = ?", {file}).toInt(), 0);
    EXPECT_EQ(QueryValue(db, "SELECT count(*) FROM FileKeywords WHERE FileID = ?", {file}).toInt(),
              0);
    // file is already gone, so only kept's facts remain; deleting its volume leaves both tables
    // empty and its version reading 0, while volume keeps its own.
    db.exec("DELETE FROM Volumns WHERE VolumnID = ?", {other});
    EXPECT_EQ(rowCount("FileFacts"), 0);
    EXPECT_EQ(rowCount("FileKeywords"), 0);
    EXPECT_EQ(store.volumeVersion(other), 0);
    EXPECT_EQ(store.volumeVersion(volume), kFactsVersion);
}

// Both ways a scan stores a new file: a record's own save, and the batch of plain rows (where
// a file without facts costs nothing more).
TEST_F(FactsStoreTest, NewFilesStoreTheirFactsBesideTheirRows)
{
    const int volume = insertVolume(0, "v");
    TFile saved(db);
    saved.VolumnID = volume;
    saved.Name = "saved.mp3";
    saved.facts = songFacts();
    // Save with WriteErrors::Throw stores the record and gives it an ID, under which the facts are
    // then read.
    saved.Save(WriteErrors::Throw);
    ASSERT_GT(saved.ID, 0);
    expectSameFacts(*CatalogueStore(db).facts(saved.ID), songFacts(), "saved");

    std::vector<std::unique_ptr<TFile>> records;
    std::vector<FileRowWriter::Row> rows;
    // Three records, only the middle one with facts, so the batch must write a facts row for that
    // file alone.
    for (int i = 0; i < 3; ++i) {
        auto file = std::make_unique<TFile>(db);
        file->VolumnID = volume;
        file->Name = QStringLiteral("batch%1").arg(i);
        if (i == 1)
            file->facts = photoFacts();
        rows.push_back({file.get(), std::nullopt});
        records.push_back(std::move(file));
    }
    FileRowWriter writer(db);
    writer.insert(rows);
    EXPECT_EQ(CatalogueStore(db).facts(records[0]->ID), std::nullopt);
    expectSameFacts(*CatalogueStore(db).facts(records[1]->ID), photoFacts(), "batch");
    EXPECT_EQ(CatalogueStore(db).facts(records[2]->ID), std::nullopt);
    // One row from the saved record and one from batch1.
    EXPECT_EQ(rowCount("FileFacts"), 2);
}
