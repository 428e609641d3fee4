// The thread contract of jobs on the desktop: a job's question waits for the window's answer,
// and the GUI thread waits on nothing: not for the answer, not for the job.
#include "DialogFixture.h"

#include "export/ExportJob.h"
#include "ui/Form_Exporting.h"

#include <QAbstractButton>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace
{

// A volume "Photos" with two folders, exported into <home>/out where an earlier export of it
// (its marker file and a file of the user's) is there already: the export asks whether to
// replace it.
class ExportQuestionTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        const int category = insertCategory(0, "Pictures");
        volume = insertVolume(category, "Photos");
        const int folder = insertFolder(volume, 0, "2005");
        insertFile(volume, folder, "a.jpg", 1000);
        insertFolder(volume, folder, "Deep");
        outDir = home.file("out");
        testing_support::writeFile(outDir + "/Photos/.pixlore-export", "earlier");
        testing_support::writeFile(outDir + "/Photos/marker.txt", "mine");
        before = filesBelowOut();
    }
    std::unique_ptr<ExportJob> newJob()
    {
        return std::make_unique<ExportJob>(db.path(), volume, outDir, QString());
    }
    QStringList filesBelowOut() const
    {
        return QDir(outDir + "/Photos")
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    int volume = 0;
    QString outDir;
    QStringList before; // what the earlier export's folder holds
};

TEST_F(ExportQuestionTest, TheWindowCancelsAnExportThatWaitsForItsAnswer)
{
    bool askedOverTheDialog = false;
    whenModal(
        [&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "Confirm");
            EXPECT_EQ(box->text(), "Folder 'Photos' holds an earlier export. Move it to the trash "
                                   "and export again?");
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            auto* progress = qobject_cast<TfrmExporting*>(box->parentWidget());
            ASSERT_NE(progress, nullptr);
            askedOverTheDialog = progress->questionBox() == box;
            // The user leaves the question open and cancels the export in the window.
            progress->findChild<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)->click();
        },
        "QMessageBox");
    const ExportOutcome outcome =
        runExportWithProgress(db.path(), volume, outDir, QString(), nullptr);
    EXPECT_TRUE(askedOverTheDialog);
    EXPECT_FALSE(outcome.written);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    EXPECT_EQ(filesBelowOut(), before);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the question went with the export";
}

TEST_F(ExportQuestionTest, AnsweringNoInTheWindowEndsTheExportWithNothingWritten)
{
    whenModal(
        [](QWidget* modal) {
            QTest::keyClick(modal, Qt::Key_Return); // No is the default
        },
        "QMessageBox");
    const ExportOutcome outcome =
        runExportWithProgress(db.path(), volume, outDir, QString(), nullptr);
    EXPECT_FALSE(outcome.written);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(filesBelowOut(), before);
}

// The GUI thread is held in a slot the whole time: the job reaches its question, takes the
// answer and ends without that thread serving a single event.
TEST_F(ExportQuestionTest, AJobAsksAndEndsWhileTheGuiThreadIsBlockedInASlot)
{
    auto job = newJob();
    bool ranInTheSlot = false;
    QTimer::singleShot(0, [&] {
        job->start();
        ASSERT_FALSE(job->wait(60000));
        ASSERT_TRUE(job->pendingQuestion());
        job->answer(false);
        ASSERT_TRUE(job->wait(60000));
        EXPECT_FALSE(job->isRunning());
        ranInTheSlot = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ranInTheSlot; }, 60000));
    EXPECT_FALSE(job->finish().written);
    EXPECT_EQ(filesBelowOut(), before);
}

} // namespace
