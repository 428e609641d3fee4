/*
 * Checks how TSearch finds files by their stored facts (camera, date taken, artist, album, title,
 * rating, keywords, position, duration) and by media kind. Each test's SetUp writes seven Files
 * rows whose type texts come from QMimeDatabase and whose facts are stored through FactsStore.
 * Each case then sets criteria on a fresh TSearch and compares the names returned by Execute.
 * Further tests read the engine's EXPLAIN QUERY PLAN output for the indexes used and for gathering
 * done before the first row, compare keyword searches with a hand-written IN over FileKeywords,
 * and call the MediaKinds functions directly.
 */
#include "SearchFixture.h"

#include "model/FactsStore.h"
#include "search/Manage_Search.h"
#include "search/MediaKinds.h"

#include <QMimeDatabase>

#include <functional>

namespace
{

// The type text the scan stores for a file of this name.
QString typeTextOf(const char* fileName)
{
    // MatchExtension takes the type from the name alone, so no file needs to exist. comment() is
    // the readable description, the same text the CLI test expects as "JPEG image".
    return QMimeDatabase()
        .mimeTypeForFile(QString::fromLatin1(fileName), QMimeDatabase::MatchExtension)
        .comment();
}

// The only photo with a position and the top rating. Its keyword "Eiffel Tower" holds a blank and
// is used to show that keywords are matched whole.
MediaFacts nikonPhoto()
{
    MediaFacts facts;
    facts.cameraMake = "NIKON CORPORATION";
    facts.cameraModel = "NIKON D70";
    facts.dateTaken = "2008-05-01 10:00:00";
    facts.rating = 4;
    facts.keywords = QStringList{"Paris", "Eiffel Tower"};
    facts.latitude = 48.8584;
    facts.longitude = 2.2945;
    return facts;
}

MediaFacts canonPhoto()
{
    MediaFacts facts;
    facts.cameraMake = "Canon";
    facts.cameraModel = "Canon EOS 5D";
    facts.dateTaken = "2008-05-02 23:59:59";
    // -1 marks a rejected file, which "rating at least 0" must leave out while "at least -1" keeps
    // it.
    facts.rating = -1;
    // Two spellings of one word: the file is still found once.
    facts.keywords = QStringList{"paris", "PARIS"};
    return facts;
}

MediaFacts song()
{
    MediaFacts facts;
    facts.artist = "The Beatles";
    facts.album = "Abbey Road";
    facts.title = "Something";
    // A fractional duration, so "at least 182.5" tests an exact bound on a fraction.
    facts.durationSeconds = 182.5;
    facts.rating = 0;
    return facts;
}

MediaFacts clip()
{
    MediaFacts facts;
    facts.dateTaken = "2009-01-01 00:00:00";
    facts.durationSeconds = 30;
    // A southern and eastern position, so a negative latitude also counts as having a position.
    facts.latitude = -33.86;
    facts.longitude = 151.21;
    facts.title = "Harbour";
    return facts;
}

// A catalogue of a few files of each kind, some with facts and some without.
class FactSearchTest : public SearchFixture
{
protected:
    // The engine's plan for the search's statement, one step a line.
    QString planOf(TSearch& search)
    {
        // Execute is called for its side effect before the plan query, because that query reuses
        // the built SQL and parameters unchanged. Each plan row's detail text becomes one line.
        const TSearch::Statement statement = search.buildQuery();
        search.Execute(); // registers the pattern function the plan needs
        SqlQuery steps(db, "EXPLAIN QUERY PLAN " + statement.sql, statement.params);
        QString plan;
        while (steps.next())
            plan += steps.text("detail") + '\n';
        return plan;
    }

    void SetUp() override
    {
        SearchFixture::SetUp();
        addTyped("d70.nef", typeTextOf("d70.nef"), nikonPhoto());
        addTyped("canon.jpg", typeTextOf("canon.jpg"), canonPhoto());
        // bare.jpg and notes.txt have no facts, and untyped has a NULL FileType that kind Other
        // must still match.
        addTyped("bare.jpg", typeTextOf("bare.jpg"), {});
        addTyped("song.mp3", typeTextOf("song.mp3"), song());
        addTyped("clip.mp4", typeTextOf("clip.mp4"), clip());
        addTyped("notes.txt", typeTextOf("notes.txt"), {});
        addTyped("untyped", QVariant(), {});
    }

    qint64 addTyped(const QString& name, const QVariant& type, const MediaFacts& facts)
    {
        // Every row has volume 1, folder 0 and size 10, so size "at most 0" excludes all of them
        // and "at least 0" keeps all of them.
        db.exec("INSERT INTO Files (VolumnID, FolderID, [Size], FileName, DateModified, "
                "FileType, FileInfo) VALUES (1, 0, 10, ?, '2010-01-01 00:00:00', ?, '')",
                {name, type});
        const qint64 id = db.lastInsertId();
        FactsStore(db).insert(id, facts);
        return id;
    }

    QStringList find(TSearch& search)
    {
        FileRows rows = search.Execute();
        return names(rows);
    }

    // The list is taken by value, so the caller's list keeps its order.
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }
};

using Setter = std::function<void(TSearch&)>;

// what labels the failure message, set applies the criteria, and found holds the expected names.
struct Case {
    const char* what;
    Setter set;
    QStringList found;
};

// The time defaults to midnight, the start of the given day.
QDateTime day(int y, int m, int d, QTime time = QTime(0, 0))
{
    return QDateTime(QDate(y, m, d), time);
}

// The last millisecond of a day, so a TakenTo of 2008-05-02 still includes canon.jpg, taken at
// 23:59:59.
const QTime kEndOfDay(23, 59, 59, 999);

TEST_F(FactSearchTest, EachCriterionOnFactsFindsTheFilesThatSayIt)
{
    // TakenFrom 2008-05-02 finds canon (that day) and clip (2009) but not d70 (05-01). A camera
    // value without * must equal a whole make or model, so "d70" finds nothing. Ratings 0 and -1
    // are ordinary values, and files with no rating match no rating bound. "Eiffel" finds nothing
    // because the keyword "Eiffel Tower" is compared whole. Both duration bounds include 30.
    const Case cases[] = {
        {"kind image",
         [](TSearch& s) { s.SetKind(MediaKind::Image); },
         {"bare.jpg", "canon.jpg", "d70.nef"}},
        {"kind music", [](TSearch& s) { s.SetKind(MediaKind::Music); }, {"song.mp3"}},
        {"kind video", [](TSearch& s) { s.SetKind(MediaKind::Video); }, {"clip.mp4"}},
        {"kind other, with or without a type text",
         [](TSearch& s) { s.SetKind(MediaKind::Other); },
         {"notes.txt", "untyped"}},
        {"camera by make and model", [](TSearch& s) { s.SetCamera("nikon*"); }, {"d70.nef"}},
        {"camera by model", [](TSearch& s) { s.SetCamera("canon eos*"); }, {"canon.jpg"}},
        {"camera by make only", [](TSearch& s) { s.SetCamera("*corporation"); }, {"d70.nef"}},
        {"camera, whole value", [](TSearch& s) { s.SetCamera("d70"); }, {}},
        {"camera, inner part", [](TSearch& s) { s.SetCamera("*d70"); }, {"d70.nef"}},
        {"camera, any", [](TSearch& s) { s.SetCamera("*"); }, {"canon.jpg", "d70.nef"}},
        {"taken from a day on",
         [](TSearch& s) { s.SetTakenFrom(day(2008, 5, 2)); },
         {"canon.jpg", "clip.mp4"}},
        {"taken up to the end of a day",
         [](TSearch& s) { s.SetTakenTo(day(2008, 5, 2, kEndOfDay)); },
         {"canon.jpg", "d70.nef"}},
        {"taken within one day",
         [](TSearch& s) {
             s.SetTakenFrom(day(2008, 5, 2));
             s.SetTakenTo(day(2008, 5, 2, kEndOfDay));
         },
         {"canon.jpg"}},
        {"taken, the bounds crossed",
         [](TSearch& s) {
             // From after To finds nothing; the bounds are neither swapped nor refused.
             s.SetTakenFrom(day(2009, 1, 1));
             s.SetTakenTo(day(2008, 1, 1));
         },
         {}},
        {"artist", [](TSearch& s) { s.SetArtist("the beatles"); }, {"song.mp3"}},
        {"artist, a part only", [](TSearch& s) { s.SetArtist("beatles"); }, {}},
        {"album", [](TSearch& s) { s.SetAlbum("ABBEY*"); }, {"song.mp3"}},
        {"title", [](TSearch& s) { s.SetTitle("*thing"); }, {"song.mp3"}},
        {"title of a video", [](TSearch& s) { s.SetTitle("harbour"); }, {"clip.mp4"}},
        {"rating at least 4", [](TSearch& s) { s.SetRatingAtLeast(4); }, {"d70.nef"}},
        {"rating at least 0 leaves out the rejected",
         [](TSearch& s) { s.SetRatingAtLeast(0); },
         {"d70.nef", "song.mp3"}},
        {"rating at least -1",
         [](TSearch& s) { s.SetRatingAtLeast(-1); },
         {"canon.jpg", "d70.nef", "song.mp3"}},
        {"keyword, letter case aside",
         [](TSearch& s) { s.SetKeyword("PARIS"); },
         {"canon.jpg", "d70.nef"}},
        {"keyword, whole", [](TSearch& s) { s.SetKeyword("Eiffel"); }, {}},
        {"keyword with a blank", [](TSearch& s) { s.SetKeyword("eiffel tower"); }, {"d70.nef"}},
        {"keyword, no wildcard", [](TSearch& s) { s.SetKeyword("par*"); }, {}},
        {"has position", [](TSearch& s) { s.SetHasPosition(true); }, {"clip.mp4", "d70.nef"}},
        {"duration at least",
         [](TSearch& s) { s.SetDurationAtLeast(30); },
         {"clip.mp4", "song.mp3"}},
        {"duration at least, fractions",
         [](TSearch& s) { s.SetDurationAtLeast(182.5); },
         {"song.mp3"}},
        {"duration at most", [](TSearch& s) { s.SetDurationAtMost(30); }, {"clip.mp4"}},
        {"duration between",
         [](TSearch& s) {
             s.SetDurationAtLeast(31);
             s.SetDurationAtMost(200);
         },
         {"song.mp3"}},
        {"unset criteria ask nothing",
         [](TSearch& s) {
             // Any, false, nullopt and a null QDateTime each leave their criterion out, so all
             // seven files are found.
             s.SetKind(MediaKind::Any);
             s.SetHasPosition(false);
             s.SetRatingAtLeast(std::nullopt);
             s.SetTakenFrom(QDateTime());
         },
         {"bare.jpg", "canon.jpg", "clip.mp4", "d70.nef", "notes.txt", "song.mp3", "untyped"}},
    };
    for (const Case& c : cases) {
        // A fresh TSearch for each case, so criteria never carry over from one case to the next.
        TSearch search(db);
        c.set(search);
        EXPECT_EQ(find(search), sorted(c.found)) << c.what;
    }
}

TEST_F(FactSearchTest, FactsCombineWithTheOtherCriteriaByAnd)
{
    // Every condition must hold. Music and camera "*" find nothing because song.mp3 has no camera,
    // and size "at most 0" excludes every file because each row is 10 bytes.
    const Case cases[] = {
        {"name and keyword",
         [](TSearch& s) {
             s.SetFileName("*.jpg");
             s.SetKeyword("paris");
         },
         {"canon.jpg"}},
        {"kind and position",
         [](TSearch& s) {
             s.SetKind(MediaKind::Image);
             s.SetHasPosition(true);
         },
         {"d70.nef"}},
        {"kind and a fact of another kind",
         [](TSearch& s) {
             s.SetKind(MediaKind::Music);
             s.SetCamera("*");
         },
         {}},
        {"size and duration",
         [](TSearch& s) {
             s.SetSizeCondition(SizeCondition::AtMost);
             s.SetSizeValue(0);
             s.SetDurationAtLeast(1);
         },
         {}},
        {"camera, date taken, rating and keyword",
         [](TSearch& s) {
             s.SetCamera("nikon*");
             s.SetTakenFrom(day(2008, 5, 1));
             s.SetRatingAtLeast(3);
             s.SetKeyword("paris");
             s.SetHasPosition(true);
         },
         {"d70.nef"}},
    };
    for (const Case& c : cases) {
        TSearch search(db);
        c.set(search);
        EXPECT_EQ(find(search), sorted(c.found)) << c.what;
    }
}

// The files a keyword search gives, in the order given, against those of the same search
// whose keyword is a list of the files that hold it: the same files, each once, in the same
// order, alone and with every other kind of criterion.
TEST_F(FactSearchTest, AKeywordSearchGivesTheFilesOfTheListOfHoldersInTheirOrder)
{
    // Later files whose name order is not their catalogue order; one holds the word in
    // three spellings, one only at its second position.
    addTyped("zz.jpg", typeTextOf("zz.jpg"), [] {
        // zz.jpg holds "Paris" only as its second keyword.
        MediaFacts facts = nikonPhoto();
        facts.keywords = QStringList{"Louvre", "Paris"};
        return facts;
    }());
    addTyped("aa.jpg", typeTextOf("aa.jpg"), [] {
        // aa.jpg holds the word three times, yet it must appear in the results once.
        MediaFacts facts = canonPhoto();
        facts.keywords = QStringList{"PARIS", "Louvre", "paris", "Paris"};
        return facts;
    }());
    // Keeps rows in the order the engine gives them, unlike find, so order itself can be compared.
    const auto inOrder = [](FileRows rows) {
        QStringList found;
        while (rows.next())
            found << rows.name();
        return found;
    };
    const Case cases[] = {
        {"keyword alone", [](TSearch&) {}, {"d70.nef", "canon.jpg", "zz.jpg", "aa.jpg"}},
        {"name pattern", [](TSearch& s) { s.SetFileName("*.jpg"); }, {}},
        {"name prefix", [](TSearch& s) { s.SetFileName("a*"); }, {}},
        {"kind", [](TSearch& s) { s.SetKind(MediaKind::Image); }, {}},
        {"camera prefix", [](TSearch& s) { s.SetCamera("nikon*"); }, {}},
        {"camera inner part", [](TSearch& s) { s.SetCamera("*eos*"); }, {}},
        {"date taken", [](TSearch& s) { s.SetTakenFrom(day(2008, 5, 2)); }, {}},
        {"rating", [](TSearch& s) { s.SetRatingAtLeast(0); }, {}},
        {"position", [](TSearch& s) { s.SetHasPosition(true); }, {}},
        {"size",
         [](TSearch& s) {
             s.SetSizeCondition(SizeCondition::AtLeast);
             s.SetSizeValue(0);
         },
         {}},
    };
    // "LOUVRE" checks case folding, and "rome", held by no file, must give empty results on both
    // sides.
    for (const char* keyword : {"paris", "LOUVRE", "rome"}) {
        for (const Case& c : cases) {
            TSearch search(db);
            c.set(search);
            search.SetKeyword(keyword);
            const QStringList found = inOrder(search.Execute());

            TSearch holders(db);
            c.set(holders);
            // The holder query is the same built statement narrowed by an IN over
            // FileKeywords.Folded, with the keyword case-folded the same way. The two runs
            // therefore differ only in how the keyword is matched.
            TSearch::Statement listed = holders.buildQuery();
            listed.sql += " AND Files.FileID IN (SELECT FileID FROM FileKeywords WHERE Folded = ?)";
            listed.params << QString::fromLatin1(keyword).toCaseFolded();
            const QStringList expected = inOrder(FileRows(db, listed.sql, listed.params));

            EXPECT_EQ(found, expected) << c.what << ", " << keyword;
            // Only with "paris" and a written list is the exact order also checked against that
            // list.
            if (!c.found.isEmpty() && keyword == std::string("paris")) {
                EXPECT_EQ(found, c.found) << c.what;
            }
        }
    }
}

TEST_F(FactSearchTest, TypedValuesReachTheEngineAsParametersOnly)
{
    // Text shaped like SQL is set in every text criterion. It must not appear in the statement,
    // must match nothing, and must leave all seven Files rows in place.
    const QString hostile = "x'); DROP TABLE Files; --";
    TSearch search(db);
    search.SetFileName(hostile);
    search.SetCamera(hostile);
    search.SetArtist(hostile);
    search.SetAlbum(hostile);
    search.SetTitle(hostile);
    search.SetKeyword(hostile);
    const TSearch::Statement statement = search.buildQuery();
    EXPECT_FALSE(statement.sql.contains("DROP")) << statement.sql.toStdString();
    EXPECT_TRUE(find(search).isEmpty());
    EXPECT_EQ(rowCount("Files"), 7);

    // A title that holds the text is found as data.
    addTyped("quoted", QVariant(), [&] {
        MediaFacts facts;
        facts.title = hostile;
        facts.keywords = QStringList{hostile};
        return facts;
    }());
    // The same text stored as a title and a keyword is then matched as plain data.
    TSearch quoted(db);
    quoted.SetTitle(hostile);
    quoted.SetKeyword(hostile);
    EXPECT_EQ(find(quoted), QStringList{"quoted"});
}

TEST_F(FactSearchTest, PatternsWithAFixedBeginningAndKeywordsReadTheirIndexes)
{
    struct IndexCase {
        const char* what;
        Setter set;
        QStringList indexes;
    };
    // A camera prefix reads both FactsByCamera and FactsByMake because a camera pattern matches
    // either the make or the model. Only patterns with a fixed beginning are expected to use an
    // index.
    const IndexCase cases[] = {
        {"camera", [](TSearch& s) { s.SetCamera("Nikon*"); }, {"FactsByCamera", "FactsByMake"}},
        {"artist", [](TSearch& s) { s.SetArtist("Beat*"); }, {"FactsByArtist"}},
        {"album", [](TSearch& s) { s.SetAlbum("Abbey*"); }, {"FactsByAlbum"}},
        {"title", [](TSearch& s) { s.SetTitle("Harb*"); }, {"FactsByTitle"}},
        {"keyword", [](TSearch& s) { s.SetKeyword("Paris"); }, {"KeywordsByWord"}},
        {"date taken", [](TSearch& s) { s.SetTakenFrom(day(2008, 1, 1)); }, {"FactsByDateTaken"}},
    };
    for (const IndexCase& c : cases) {
        TSearch search(db);
        c.set(search);
        const QString plan = planOf(search);
        for (const QString& index : c.indexes)
            EXPECT_TRUE(plan.contains(index)) << c.what << ":\n" << plan.toStdString();
    }
}

// A keyword search's rows come as the index is read: nothing is gathered or sorted before
// the first one.
TEST_F(FactSearchTest, AKeywordSearchBuildsNoListBeforeItsFirstRow)
{
    // The keyword search runs alone, with a kind and with a rating. In none of the plans may the
    // engine build an IN list or a temporary sort tree.
    for (const Setter& set : std::initializer_list<Setter>{
             [](TSearch&) {}, [](TSearch& s) { s.SetKind(MediaKind::Image); },
             [](TSearch& s) { s.SetRatingAtLeast(1); }}) {
        TSearch search(db);
        set(search);
        search.SetKeyword("Paris");
        const QString plan = planOf(search);
        EXPECT_FALSE(plan.contains("LIST SUBQUERY")) << plan.toStdString();
        EXPECT_FALSE(plan.contains("TEMP B-TREE")) << plan.toStdString();
    }
}

TEST_F(FactSearchTest, ACatalogueWithoutFactsTablesFindsNoFileByFacts)
{
    // With both facts tables gone, keyword and camera searches must return no rows rather than
    // throw, since a throw fails the test.
    db.exec("DROP TABLE FileKeywords");
    db.exec("DROP TABLE FileFacts");
    TSearch byKeyword(db);
    byKeyword.SetKeyword("paris");
    EXPECT_TRUE(find(byKeyword).isEmpty());
    TSearch byCamera(db);
    byCamera.SetCamera("*");
    EXPECT_TRUE(find(byCamera).isEmpty());
    // The kind is the type text's: it needs no facts.
    TSearch byKind(db);
    byKind.SetKind(MediaKind::Music);
    EXPECT_EQ(find(byKind), QStringList{"song.mp3"});
}

TEST_F(FactSearchTest, AnInvalidDateTakenIsRefused)
{
    TSearch search(db);
    // A date-less QDateTime with a time is invalid but not null, unlike the QDateTime() that
    // leaves the criterion out. Execute rejects it with PixloreError.
    search.SetTakenFrom(QDateTime(QDate(), QTime(10, 0)));
    EXPECT_THROW(search.Execute(), PixloreError);
}

TEST(MediaKindsTest, TypeTextsFollowTheMimeNamesAndNoTextHasTwoKinds)
{
    struct KindCase {
        const char* file;
        MediaKind kind;
    };
    const KindCase cases[] = {
        {"a.jpg", MediaKind::Image}, {"a.nef", MediaKind::Image},  {"a.heic", MediaKind::Image},
        {"a.mp3", MediaKind::Music}, {"a.flac", MediaKind::Music}, {"a.m4a", MediaKind::Music},
        {"a.mkv", MediaKind::Video}, {"a.mp4", MediaKind::Video},  {"a.avi", MediaKind::Video},
    };
    // Each extension's type text must be listed under its kind. Other lists no text, not even
    // a.txt's, and Any's list is empty.
    for (const KindCase& c : cases)
        EXPECT_TRUE(typeTextsOfKind(c.kind).contains(typeTextOf(c.file))) << c.file;
    EXPECT_FALSE(typeTextsOfKind(MediaKind::Other).contains(typeTextOf("a.txt")));
    EXPECT_TRUE(typeTextsOfKind(MediaKind::Any).isEmpty());

    // A playlist's type text is shared by an audio/ and an application/ type: it tells
    // neither kind, so a playlist is not music.
    const QString playlist = typeTextOf("a.m3u");
    for (MediaKind kind : {MediaKind::Image, MediaKind::Music, MediaKind::Video, MediaKind::Other})
        EXPECT_FALSE(typeTextsOfKind(kind).contains(playlist)) << playlist.toStdString();
}

TEST(MediaKindsTest, KindNamesReadBackLetterCaseAside)
{
    // Every named kind reads back from its name, in its own and in upper case. An unknown or empty
    // name gives Any.
    for (MediaKind kind :
         {MediaKind::Image, MediaKind::Music, MediaKind::Video, MediaKind::Other}) {
        EXPECT_EQ(mediaKindNamed(mediaKindName(kind)), kind);
        EXPECT_EQ(mediaKindNamed(mediaKindName(kind).toUpper()), kind);
    }
    EXPECT_EQ(mediaKindNamed("photo"), MediaKind::Any);
    EXPECT_EQ(mediaKindNamed(""), MediaKind::Any);
}

} // namespace
