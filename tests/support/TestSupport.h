#pragma once

#include "app/Messages.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace testing_support
{

// The shared camera images; tests call SKIP_WITHOUT_TESTDATA() first.
QString testdataDir();
bool haveTestdata();
#define SKIP_WITHOUT_TESTDATA()                                                                    \
    do {                                                                                           \
        if (!::testing_support::haveTestdata())                                                    \
            GTEST_SKIP() << "shared testdata folder not found at "                                 \
                         << ::testing_support::testdataDir().toStdString();                        \
    } while (0)

// Small files shipped with the tests (tests/data).
QString testFile(const QString& relativePath);

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

// Records what the core would have shown; answers questions with a preset answer.
class RecordingSink : public MessageSink
{
public:
    struct Message {
        QString kind; // "error", "information", "command", "confirm"
        QString text;
        QString sql; // command errors: the statement; confirmations: the caption
    };

    void error(const QString& text) override { messages.push_back({"error", text, {}}); }
    void information(const QString& text) override
    {
        messages.push_back({"information", text, {}});
    }
    void commandError(const QString& message, const QString& sql) override
    {
        messages.push_back({"command", message, sql});
    }
    bool confirmYesNo(const QString& question, const QString& caption) override
    {
        messages.push_back({"confirm", question, caption});
        return answer;
    }

    int count(const QString& kind) const;
    bool answer = false;
    std::vector<Message> messages;
};

// A temporary home folder installed as the process's home, with a recording sink
// installed for the test's life.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return m_dir.filePath(relative); }
    RecordingSink sink;

private:
    QTemporaryDir m_dir;
};

// Runs the built pixlore-cli; returns its exit status and fills stdout/stderr.
struct CliRun {
    int status = -1;
    QString out;
    QString err;
};
CliRun runCli(const QStringList& args, const QByteArray& input = {}, int timeoutMs = 120000);

} // namespace testing_support
