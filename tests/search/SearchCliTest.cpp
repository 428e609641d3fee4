/*
 * Runs the pixlore-cli search command as a separate process against a catalogue that SetUp fills
 * with three files in a small folder tree. The tests then read the process's exit status and
 * output. Each test changes the search options, the environment or the stored rows, and checks the
 * tab-separated text rows or the JSON array that the command prints. The catalogue is closed
 * before any run. A test that adds rows reopens it and closes it again before calling search.
 */
#include "SearchFixture.h"

#include "search/ListTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <iterator>

using namespace testing_support;

namespace
{

// pixlore-cli search over a catalogue prepared in a home of its own.
class SearchCliTest : public SearchFixture
{
protected:
    void SetUp() override
    {
        SearchFixture::SetUp();
        // Folder 8 sits inside folder 7, which sits at the root (0), so a file in folder 8 shows
        // the path "2005/Sommer & Meer". The file with folder 0 has no folder path.
        db.exec("INSERT INTO Folders (FolderID, VolumnID, ParentFolderID, FolderName) "
                "VALUES (7, 1, 0, '2005'), (8, 1, 7, 'Sommer & Meer')");
        addFile({"Ärger.jpg", 1048576, "2005-07-01 10:11:12", QString("the sea"), 8});
        addFile({"root.txt", 0, "2005-07-02 00:00:00", QVariant(), 0});
        addFile({"other.jpg", 2048, "2006-01-01 08:00:00", QVariant(), 7});
        db.close();
    }

    // The options follow "--home <test home> search". Each environment entry has the form
    // "NAME=value", such as "LC_ALL=de_DE.UTF-8".
    CliRun search(const QStringList& options, const QStringList& environment = {})
    {
        RunOptions run;
        run.environment = environment;
        return runCli(QStringList{"--home", home.path(), "search"} + options, run);
    }
};

TEST_F(SearchCliTest, PrintsOneTabSeparatedRowPerFileWithTheListTexts)
{
    // The size and the date are written as the user's locale writes them.
    const CliRun run = search({"--name", "ärger*"}, {"LC_ALL=de_DE.UTF-8"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList fields = run.out.trimmed().split('\t');
    ASSERT_EQ(fields.size(), 6) << run.out.toStdString();
    EXPECT_EQ(fields[0], "Ärger.jpg");
    EXPECT_EQ(fields[1], "1.025 KB  ");
    EXPECT_EQ(fields[2], "01.07.05 10:11:12");
    EXPECT_EQ(fields[3], "type");
    EXPECT_EQ(fields[4], "Photos");
    EXPECT_EQ(fields[5], "2005/Sommer & Meer");
}

TEST_F(SearchCliTest, CombinesCriteriaAndWritesJson)
{
    // Both bounds are inclusive. Ärger.jpg at exactly 1048576 bytes passes "--at-most 1MB", and
    // root.txt dated 2005-07-02 passes "--to=2005-07-02". This also shows that the "--to=value"
    // form is accepted.
    const CliRun run =
        search({"--at-most", "1MB", "--from", "2005-07-01", "--to=2005-07-02", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(run.out.toUtf8()).array();
    ASSERT_EQ(rows.size(), 2) << run.out.toStdString();
    QStringList names;
    for (const QJsonValue& row : rows)
        names << row.toObject().value("name").toString();
    names.sort();
    EXPECT_EQ(names, QStringList({"root.txt", "Ärger.jpg"}));
    for (const QJsonValue& row : rows) {
        const QJsonObject file = row.toObject();
        // In JSON a root-level file has an empty folder, the date is the stored text rather than
        // the locale text, and the size is a whole byte count.
        if (file.value("name") == "root.txt") {
            EXPECT_EQ(file.value("folder").toString(), "");
            EXPECT_EQ(file.value("dateModified").toString(), "2005-07-02 00:00:00");
            EXPECT_EQ(file.value("size").toInteger(), 0);
        }
    }
    // An empty result still prints an empty JSON array followed by a line break.
    const CliRun none = search({"--name", "nothing", "--json"});
    EXPECT_EQ(none.out, "[]\n");
}

TEST_F(SearchCliTest, NamesWithTabsLineBreaksAndTerminalCodesStayOnOneRowAndReadBackInJson)
{
    // Names as a hostile tree can hold them, in a folder named just as badly.
    db.open(home.file("Data/Data.mdb"));
    db.exec("INSERT INTO Folders (FolderID, VolumnID, ParentFolderID, FolderName) "
            "VALUES (9, 1, 0, 'in\tfolder')");
    struct Case {
        QString name;
        const char* shown;
    };
    const Case cases[] = {
        {"odd\tname.txt", "odd\\tname.txt"},
        {"two\nlines\r.txt", "two\\nlines\\r.txt"},
        {QString("\x1b]0;owned\x07\x1b[2J.txt"), "\\x1b]0;owned\\x07\\x1b[2J.txt"},
        {QString("c1-") + QChar(0x9b) + "31m.txt", "c1-\\u009b31m.txt"},
        {"back\\slash \"quoted\".txt", "back\\\\slash \"quoted\".txt"},
    };
    for (const Case& c : cases)
        addFile({c.name, 10, "2005-07-01 10:11:12", QVariant(), 9});
    db.close();

    const CliRun text = search({"--at-most", "1KB"});
    ASSERT_EQ(text.status, 0) << text.err.toStdString();
    const QStringList lines = text.out.split('\n', Qt::SkipEmptyParts);
    // "--at-most 1KB" keeps the five 10-byte names and the empty root.txt, which makes six rows.
    // It leaves out other.jpg (2048 bytes) and Ärger.jpg (1 MB).
    ASSERT_EQ(lines.size(), int(std::size(cases)) + 1) << text.out.toStdString(); // and root.txt
    EXPECT_FALSE(text.out.contains(QChar(0x1b)));
    EXPECT_FALSE(text.out.contains(QChar(0x9b)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        // A row is found by its escaped name followed by a tab, because the output order is not
        // relied on.
        const auto row = std::find_if(lines.begin(), lines.end(), [&](const QString& line) {
            return line.startsWith(QString(c.shown) + '\t');
        });
        ASSERT_NE(row, lines.end()) << text.out.toStdString();
        const QStringList fields = row->split('\t');
        ASSERT_EQ(fields.size(), 6);
        // The folder name "in\tfolder" must come out escaped too, so that its tab does not split
        // the row into a seventh field.
        EXPECT_EQ(fields[5], "in\\tfolder");
    }

    const CliRun json = search({"--at-most", "1KB", "--json"});
    ASSERT_EQ(json.status, 0);
    QJsonParseError error;
    const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8(), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out.toStdString();
    QStringList names;
    for (const QJsonValue& row : rows)
        names << row.toObject().value("name").toString();
    // JSON must carry the names exactly as stored, with none of the escaping used in the text
    // rows.
    for (const Case& c : cases)
        EXPECT_TRUE(names.contains(c.name)) << c.shown;
}

TEST_F(SearchCliTest, SizeAndDateOptionsSelectTheirCriteria)
{
    // Ärger.jpg: 1 MB, 2005-07-01; root.txt: empty, 2005-07-02; other.jpg: 2 KB, 2006-01-01.
    const struct {
        QStringList options;
        QStringList found;
    } cases[] = {
        {{}, {"other.jpg", "root.txt", "Ärger.jpg"}},
        {{"--at-least", "2KB"}, {"other.jpg", "Ärger.jpg"}},
        {{"--at-least", "3 kb"}, {"Ärger.jpg"}},
        {{"--at-most", "2kB"}, {"other.jpg", "root.txt"}},
        {{"--at-most", "1MB"}, {"other.jpg", "root.txt", "Ärger.jpg"}},
        {{"--at-least=1mb"}, {"Ärger.jpg"}},
        {{"--at-most", "0MB"}, {"root.txt"}},
        {{"--from", "2005-07-02"}, {"other.jpg", "root.txt"}},
        {{"--to", "2005-07-01"}, {"Ärger.jpg"}},
        {{"--from", "2005-07-01", "--to", "2005-07-01"}, {"Ärger.jpg"}},
        {{"--from", "2006-01-02", "--to", "2005-01-01"}, {}},
    };
    for (const auto& c : cases) {
        const CliRun run = search(c.options);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        QStringList found;
        for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts))
            found << line.section('\t', 0, 0);
        found.sort();
        EXPECT_EQ(found, c.found) << c.options.join(' ').toStdString();
    }
}

TEST_F(SearchCliTest, WrongOptionsAreUsageErrors)
{
    // These cases cover an unknown option, a size with no unit, a "GB" unit, both size bounds
    // given together, a date not in year-month-day form, and "--name" with no value. Each must
    // exit with status 2 and print nothing on standard output.
    const QList<QStringList> wrong = {
        {"--size", "1"},          {"--at-least", "12"},
        {"--at-least", "1GB"},    {"--at-least", "1MB", "--at-most", "2MB"},
        {"--from", "14.12.2026"}, {"--name"}};
    for (const QStringList& options : wrong) {
        const CliRun run = search(options);
        EXPECT_EQ(run.status, 2) << options.join(' ').toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
}

} // namespace
