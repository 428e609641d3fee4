// What a reading leaves for the log: problems it got past, then the error that ended it,
// written by Save in that order, once.
#include "RecordsFixture.h"

#include "metadata/SourceFile.h"

#include <atomic>

namespace
{

// Gets past one problem, then fails, as an image whose preview and pixels are both broken.
class TwiceTroubledFile : public TFile
{
public:
    using TFile::TFile;
    void ReadInfo() override
    {
        TBaseFile::ReadInfo();
        logAtSave(QStringLiteral("the preview of x.jpg could not be taken"));
        throw std::runtime_error("x.jpg: the pixels could not be loaded");
    }
};

} // namespace

TEST_F(RecordsTest, SaveLogsWhatTheReadingGotPastBeforeTheErrorThatEndedIt)
{
    db.exec("INSERT INTO Volumns (CategoryID, VolumnName, [Type], SerialNumber, Path, "
            "Description) VALUES (1, 'V', 'Folder', '', '/v/', '')");
    TwiceTroubledFile file(db);
    file.Name = "x.jpg";
    file.VolumnID = 1;
    file.FullPath = root + "/x.jpg";

    EXPECT_FALSE(file.readInfoGuarded());
    EXPECT_EQ(file.readLog(), (QStringList{"the preview of x.jpg could not be taken",
                                           "x.jpg: the pixels could not be loaded"}));
    EXPECT_TRUE(logText().isEmpty()); // a worker's reading logs nothing itself

    file.Save();
    EXPECT_GT(file.ID, 0);
    const QString log = logText();
    const int preview = log.indexOf("the preview of x.jpg");
    EXPECT_GE(preview, 0);
    EXPECT_GT(log.indexOf("the pixels could not be loaded"), preview);
    EXPECT_EQ(log.count("---------------------- "), 2);

    // Saved again (a description change), nothing is logged twice.
    file.SetDescription("d");
    file.Save();
    EXPECT_EQ(logText().count("---------------------- "), 2);
}

TEST_F(RecordsTest, AReadingEndedByTheScansCancelLeavesNothingToLog)
{
    TwiceTroubledFile file(db);
    file.Name = "x.jpg";
    file.FullPath = root + "/x.jpg";
    std::atomic<bool> cancel{true};
    {
        // The reader thread's view: the scan was cancelled while the file was read.
        ReadCancelScope scope(&cancel);
        EXPECT_FALSE(file.readInfoGuarded());
    }
    // The writer, on another thread, finds nothing to log for it.
    EXPECT_TRUE(file.readLog().isEmpty());

    EXPECT_FALSE(file.readInfoGuarded());
    EXPECT_EQ(file.readLog().size(), 2) << "read again without a cancel, it reports as before";
}
