// The thread contract of a volume job on the desktop: the walk's questions go to the GUI
// thread through the message sink while the GUI thread waits for the walk.
#include "app/Messages.h"
#include "cataloguing/VolumeJob.h"
#include "ui/GuiMessageSink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace
{

// A walk that asks one question through the message sink and keeps the answer.
class AskingJob : public VolumeJob
{
public:
    AskingJob() : VolumeJob(ScanSettings(), nullptr) {}
    ~AskingJob() override { stopWalk(); }
    bool start() override
    {
        startWalk(QStringLiteral("asking walk"));
        return true;
    }
    std::atomic<int> answer{-1};

protected:
    void walk() override
    {
        answer = ConfirmYesNo(QStringLiteral("Go on?"), QStringLiteral("Question")) ? 1 : 0;
    }
};

// Clicks Yes in whichever question box comes up, as a user would.
class YesClicker
{
public:
    YesClicker()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->button(QMessageBox::Yes)) {
                ++clicks;
                box->button(QMessageBox::Yes)->click();
            }
        });
        m_timer.start(10);
    }
    int clicks = 0;

private:
    QTimer m_timer;
};

} // namespace

TEST(JobThreadTest, AWalksQuestionIsAnsweredWhileTheGuiThreadWaitsForTheWalk)
{
    GuiMessageSink sink;
    setMessageSink(&sink);
    struct Case {
        const char* name;
        // How the GUI thread waits for the walk that is asking it something.
        std::function<void(std::unique_ptr<AskingJob>&)> waitForWalk;
    };
    const Case cases[] = {
        {"wait", [](std::unique_ptr<AskingJob>& job) { EXPECT_TRUE(job->wait(60000)); }},
        {"destructor", [](std::unique_ptr<AskingJob>& job) { job.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        YesClicker clicker;
        auto job = std::make_unique<AskingJob>();
        ASSERT_TRUE(job->start());
        c.waitForWalk(job);
        // The destructor leaves no job to look at; the click shows the question was answered.
        if (job) {
            EXPECT_FALSE(job->isRunning());
            EXPECT_EQ(job->answer.load(), 1) << "the walk got the user's Yes";
        }
        EXPECT_EQ(clicker.clicks, 1);
    }
    setMessageSink(nullptr);
}
