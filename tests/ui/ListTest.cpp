/*
 * Tests of the window's contents list on the fixture's catalogue. They cover the texts, icons and
 * alignment each row carries, sorting by header clicks, a sort that carries over to the next
 * folder, filling from a search result in batches, and the info tip. Each test calls start() and
 * selects or opens a tree node before reading the list through list(), rowOf() and names().
 */
#include "WindowFixture.h"

#include "search/ListTexts.h"
#include "search/Manage_Search.h"

#include <QCollator>
#include <QMimeDatabase>
#include <QToolTip>

TEST_F(WindowTest, ListRowsCarryTheirTexts)
{
    start();
    select(volumeNode());
    const QLocale locale = displayLocale();
    struct Case {
        const char* name;
        QString size;
        QString date;
        bool folder;
    } cases[] = {
        {"Photos", "", "", true},
        {"apple.txt", "1 KB  ", locale.toString(QDate(2004, 5, 6), QLocale::ShortFormat), false},
        {"Ärger.txt", "2 KB  ", dateTimeText(QDateTime(QDate(2004, 5, 7), QTime(10, 20, 30))),
         false},
        {"Banana.txt", "11 KB  ", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = rowOf(c.name);
        ASSERT_GE(row, 0);
        EXPECT_EQ(list().isFolderRow(row), c.folder);
        EXPECT_EQ(list().text(row, ContentsModel::SizeColumn), c.size);
        // The date is compared only where the case gives one, or on a folder row, whose date must
        // be empty; Banana.txt's date is left unchecked.
        if (!c.date.isEmpty() || c.folder) {
            EXPECT_EQ(list().text(row, ContentsModel::DateColumn), c.date);
        }
        // Only a folder row reads "File Folder" as its type; apple.txt's type is checked below
        // against the MIME comment found from its extension alone.
        EXPECT_EQ(list().text(row, ContentsModel::TypeColumn) == "File Folder", c.folder);
        EXPECT_FALSE(list().data(list().index(row, 0), Qt::DecorationRole).value<QIcon>().isNull());
    }
    EXPECT_EQ(
        list().text(rowOf("apple.txt"), ContentsModel::TypeColumn),
        QMimeDatabase().mimeTypeForFile("apple.txt", QMimeDatabase::MatchExtension).comment());
    // Column 1 is headed Size, and its cells are right aligned, checked here on the first row.
    EXPECT_EQ(list().headerData(1, Qt::Horizontal, Qt::DisplayRole), "Size");
    EXPECT_EQ(list().data(list().index(0, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
              Qt::AlignRight);
}

// Each column sorted by a first header click (ascending) and a second (descending). Folders
// come first ascending and last descending, and always by name.
TEST_F(WindowTest, HeaderClicksSortEachColumnBothWays)
{
    const QStringList folders{"Empty", "Music", "Photos"};
    struct Case {
        int column;
        QStringList files; // ascending
    } cases[] = {
        {ContentsModel::NameColumn, {"apple.txt", "Ärger.txt", "Banana.txt", "cherry.csv"}},
        {ContentsModel::SizeColumn, {"apple.txt", "Ärger.txt", "cherry.csv", "Banana.txt"}},
        {ContentsModel::DateColumn, {"Banana.txt", "apple.txt", "Ärger.txt", "cherry.csv"}},
    };
    start();
    select(volumeNode());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // Every click flips the direction, whichever column: bring it back to descending
        // first so the next click sorts ascending.
        if (list().isSorted() && list().sortAscending())
            clickHeader(c.column == 0 ? 1 : 0);
        clickHeader(c.column);
        EXPECT_TRUE(list().sortAscending());
        // Ascending puts the three folders first by name, then the files in the case's order;
        // sorted by size, for example, Banana.txt at 11 KB comes last.
        EXPECT_EQ(names(), folders + c.files);
        EXPECT_EQ(window->ListView->header()->sortIndicatorSection(), c.column);
        EXPECT_EQ(window->ListView->header()->sortIndicatorOrder(), Qt::AscendingOrder);
        clickHeader(c.column);
        QStringList descending = folders + c.files;
        // Descending is the exact reverse of ascending, so the folders come last and in reverse
        // name order.
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(names(), descending);
        EXPECT_EQ(window->ListView->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    }
}

TEST_F(WindowTest, TypeSortOrdersFilesByTheirTypeText)
{
    start();
    select(volumeNode());
    clickHeader(ContentsModel::TypeColumn);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Rows 0 to 2 are the three folders, so the check starts at row 3; each pair of neighbouring
    // file rows must not decrease under a case-insensitive collator.
    for (int row = 3; row + 1 < list().rowCount(); ++row)
        EXPECT_LE(collator.compare(list().text(row, 3), list().text(row + 1, 3)), 0) << row;
    EXPECT_EQ(names().mid(0, 3), (QStringList{"Empty", "Music", "Photos"}));
}

TEST_F(WindowTest, TheSortStaysForTheNextFolderAndTheSelectionFollowsItsRow)
{
    start();
    select(volumeNode());
    selectRow("cherry.csv");
    // The sort moves cherry.csv's row, but the current index goes with it.
    clickHeader(ContentsModel::SizeColumn);
    EXPECT_EQ(list().rowName(window->ListView->currentIndex().row()), "cherry.csv");
    clickHeader(ContentsModel::SizeColumn); // descending
    // The descending Size sort still holds in the Photos folder, so the file IMG_0001.JPG comes
    // before the folder 2004.
    select(node({"Pictures", "Holiday Disc", "Photos"}));
    EXPECT_EQ(names(), (QStringList{"IMG_0001.JPG", "2004"}));
}

TEST_F(WindowTest, ASearchResultFillsTheListInBatches)
{
    {
        DBConnection db;
        db.open(AppHome::defaultDatabasePath());
        // Inserts 5000 file rows, i running from 0 to 4999, before start(); the scope closes this
        // connection before the window opens its own.
        db.exec(QStringLiteral(
            "INSERT INTO Files (VolumnID, FolderID, [Size], FileName, DateModified, FileType) "
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999) "
            "SELECT 1, 0, i, printf('bulk%05d.dat', i), '2006-01-01 10:00:00', 'data' FROM n"));
    }
    start();
    TSearch search(session.connection());
    list().showFileRows(session.connection(), search.Execute());
    // Only the first kBatchRows rows are loaded, and canFetchMore reports that more remain.
    EXPECT_EQ(list().rowCount(), ContentsModel::kBatchRows);
    EXPECT_TRUE(list().canFetchMore({}));
    EXPECT_FALSE(list().isFolderRow(0));
    // A name sort loads every row, so afterwards nothing remains to fetch: 5000 bulk rows plus the
    // 8 other files the search finds. apple.txt sorts ahead of the bulk names.
    clickHeader(ContentsModel::NameColumn);
    EXPECT_FALSE(list().canFetchMore({}));
    EXPECT_EQ(list().rowCount(), 5000 + 8);
    EXPECT_EQ(list().rowName(0), "apple.txt");
}

TEST_F(WindowTest, InfoTipsShowAFileExtraInfoAndPutItsInfoInTheStatusBar)
{
    start();
    open({"Pictures", "Holiday Disc", "Music"});
    const int row = rowOf("track.mp3");
    const QPoint at = window->ListView->viewport()->mapToGlobal(
        window->ListView->visualRect(list().index(row, 0)).center());
    // On a file row the tip shows the extra info with CRLF turned to LF, and status pane 0 shows
    // the file info that GetFileTexts reads for that row.
    window->ListViewInfoTip(row, at);
    QString fileInfo, extraInfo, description;
    GetFileTexts(session.connection(), list().rowKey(row), fileInfo, extraInfo, description);
    ASSERT_FALSE(extraInfo.isEmpty());
    EXPECT_EQ(QToolTip::text(), QString(extraInfo).replace("\r\n", "\n"));
    EXPECT_EQ(window->statusText(0), fileInfo);

    select(node({"Pictures", "Holiday Disc"}));
    // A folder row gets no tip: status pane 0 is left empty, and any tip shown earlier is hidden.
    window->ListViewInfoTip(rowOf("Music"), at);
    EXPECT_TRUE(window->statusText(0).isEmpty()) << "a folder row has no tip";
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
}
