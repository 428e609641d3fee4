#include "WindowFixture.h"

#include "ui/MainActions.h"

#include <QLineEdit>

#include <algorithm>

namespace
{

// The window's catalogue with a second volume, "Archive" in "Sounds", beside the Holiday
// Disc of WindowTest:
//
//   notes.txt   2008/Paris/beach.txt   alpha/x.txt   Beta/y.txt   zoo/z.txt
//
// so that a search finds files of the same name in two volumes, and folders whose names
// differ in letter case.
class SearchResultTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        const QString archive = tree.path() + QStringLiteral("/Archive");
        for (const char* relative :
             {"notes.txt", "2008/Paris/beach.txt", "alpha/x.txt", "Beta/y.txt", "zoo/z.txt"})
            testing_support::writeFile(archive + QLatin1Char('/') + QLatin1String(relative), "x");
        DBConnection db;
        db.open(AppHome::defaultDatabasePath());
        TVolumn volumn(db);
        readVolumeMedium(volumn, archive);
        volumn.CategoryID = 2;
        AddVolumeJob job(db, volumn);
        ASSERT_TRUE(job.start());
        job.wait();
        ASSERT_TRUE(job.finish().error.isEmpty());
    }

    // Runs the Search page's search for a file-name pattern and reads every row found.
    void search(const QString& pattern)
    {
        window->edtFileName->setText(pattern);
        window->actions.Action_Search->trigger();
        list().fetchAll();
    }
    QStringList locations() const
    {
        QStringList result;
        for (int row = 0; row < list().rowCount(); ++row)
            result << list().text(row, ContentsModel::LocationColumn);
        return result;
    }
    QStringList locationsOf(const QString& name) const
    {
        QStringList result;
        for (int row = 0; row < list().rowCount(); ++row) {
            if (list().rowName(row) == name)
                result << list().text(row, ContentsModel::LocationColumn);
        }
        result.sort();
        return result;
    }
    bool locationShown() const
    {
        return !window->ListView->isColumnHidden(ContentsModel::LocationColumn);
    }
};

TEST_F(SearchResultTest, FoundFilesSayWhichVolumeAndFolderHoldThem)
{
    start();
    EXPECT_FALSE(locationShown()) << "a folder's contents have no Location column";
    search(QStringLiteral("*"));
    EXPECT_TRUE(locationShown());
    EXPECT_EQ(list().headerData(ContentsModel::LocationColumn, Qt::Horizontal, Qt::DisplayRole),
              "Location");
    const struct {
        const char* name;
        QStringList locations;
    } cases[] = {
        {"beach.txt", {"Archive / 2008 / Paris", "Holiday Disc / Photos / 2004 / Summer"}},
        {"apple.txt", {"Holiday Disc"}},
        {"notes.txt", {"Archive"}},
        {"IMG_0001.JPG", {"Holiday Disc / Photos"}},
        {"y.txt", {"Archive / Beta"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(locationsOf(QLatin1String(c.name)), c.locations) << c.name;
    const int row = rowOf(QStringLiteral("notes.txt"));
    EXPECT_EQ(list().data(list().index(row, ContentsModel::LocationColumn), Qt::AccessibleTextRole),
              "Archive")
        << "the accessibility tree reads the location too";

    // Back to a folder: its rows have no location and the column goes.
    open({"Pictures", "Holiday Disc"});
    EXPECT_FALSE(locationShown());
    EXPECT_TRUE(
        list().text(rowOf(QStringLiteral("apple.txt")), ContentsModel::LocationColumn).isEmpty());
    search(QStringLiteral("beach.txt"));
    EXPECT_TRUE(locationShown());
    EXPECT_EQ(locations().size(), 2);
}

TEST_F(SearchResultTest, TheLocationColumnSortsLetterCaseAsideBothWays)
{
    start();
    search(QStringLiteral("*.txt"));
    clickHeader(ContentsModel::LocationColumn);
    QStringList ascending = locations();
    QStringList expected = ascending;
    std::stable_sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(ascending, expected);
    ascending.removeDuplicates();
    EXPECT_EQ(ascending.mid(0, 5),
              (QStringList{"Archive", "Archive / 2008 / Paris", "Archive / alpha", "Archive / Beta",
                           "Archive / zoo"}))
        << "case-blind: alpha, Beta, zoo";
    EXPECT_TRUE(window->ListView->header()->isSortIndicatorShown());
    EXPECT_EQ(window->ListView->header()->sortIndicatorSection(), ContentsModel::LocationColumn);

    clickHeader(ContentsModel::LocationColumn);
    QStringList descending = locations();
    std::reverse(expected.begin(), expected.end());
    descending.removeDuplicates();
    expected.removeDuplicates();
    EXPECT_EQ(descending, expected);
}

TEST_F(SearchResultTest, TheLocationColumnKeepsItsWidthWhileHiddenAndBetweenRuns)
{
    start();
    search(QStringLiteral("*"));
    window->ListView->setColumnWidth(ContentsModel::LocationColumn, 222);
    open({"Pictures"});
    search(QStringLiteral("*"));
    EXPECT_EQ(window->ListView->columnWidth(ContentsModel::LocationColumn), 222);
    open({"Pictures"});
    finishDesktop(session, std::move(window));

    start();
    search(QStringLiteral("*"));
    EXPECT_EQ(window->ListView->columnWidth(ContentsModel::LocationColumn), 222);
}

} // namespace
