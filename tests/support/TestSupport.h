#pragma once

#include "app/DataProvider.h"
#include "app/Messages.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Failure messages show texts as texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace testing_support
{

// The shared camera images (the build's PIXLORE_TESTDATA_DIR); tests that read them call
// SKIP_WITHOUT_TESTDATA() first. Where the build requires them (CI), a missing folder fails
// the test instead of skipping it.
QString testdataDir();
bool haveTestdata();
bool testdataRequired();
std::string missingTestdataText();
#define SKIP_WITHOUT_TESTDATA()                                                                    \
    do {                                                                                           \
        if (!::testing_support::haveTestdata()) {                                                  \
            if (::testing_support::testdataRequired())                                             \
                FAIL() << ::testing_support::missingTestdataText();                                \
            GTEST_SKIP() << ::testing_support::missingTestdataText();                              \
        }                                                                                          \
    } while (0)

// A number text written with "," and "." as in the English locale, in the separators the
// program shows numbers with.
QString localNumber(const QString& english);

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
    // Failed commands on `db` reach the sink, as a front end shows them in its box.
    void reportCommandErrors(DBConnection& db);
    RecordingSink sink;

private:
    QTemporaryDir m_dir;
};

// A program's run: its exit status (-1 when it could not be started, did not finish in time
// or crashed) and its standard output and error.
struct CliRun {
    int status = -1;
    QString out;
    QString err;
};

struct RunOptions {
    QByteArray input;                   // written to its standard input, which is then closed
    QString stdoutFile;                 // standard output goes to this file instead
    QStringList environment;            // NAME=value entries added to the inherited ones
    std::function<void()> prepareChild; // called in the child process before the program starts
    int timeoutMs = 120000;
};
// Runs a program; when it cannot be started or does not finish in time, `err` says so.
CliRun runProgram(const QString& program, const QStringList& args, const RunOptions& options = {});

// Runs the built pixlore-cli.
CliRun runCli(const QStringList& args, const QByteArray& input = {}, int timeoutMs = 120000);
CliRun runCli(const QStringList& args, const RunOptions& options);

// While it lives, the scans this process starts from the preferences (and the programs it
// starts) stop once they have counted `files` files and wait there until they are
// cancelled: a cancel then always comes while the scan runs.
class HoldScansAtFile
{
public:
    explicit HoldScansAtFile(int files);
    ~HoldScansAtFile();
    HoldScansAtFile(const HoldScansAtFile&) = delete;
    HoldScansAtFile& operator=(const HoldScansAtFile&) = delete;
};

} // namespace testing_support
