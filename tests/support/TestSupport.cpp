/*
 * Gathers the helpers the test suites share: where test data lives, file reading and writing, a
 * sink that records messages, a temporary application home, and running child programs under a
 * time limit. Folder paths and the CLI path come from build-time macros. TempHome points AppHome
 * at its temporary folder and installs its sink for its lifetime, so the messages the code under
 * test shows can be counted by kind. runProgram is the one path for child processes; runCli and
 * the folder helpers build RunOptions and call it.
 */
#include "TestSupport.h"

#include "app/AppHome.h"
#include "model/DisplayText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace testing_support
{

QString testdataDir()
{
    return QDir::cleanPath(QStringLiteral(PIXLORE_TESTDATA_DIR));
}

bool haveTestdata()
{
    // Only the camera subfolder is looked for; its presence stands for the whole data set.
    return QDir(testdataDir() + QStringLiteral("/camera")).exists();
}

bool testdataRequired()
{
    return PIXLORE_REQUIRE_TESTDATA != 0;
}

std::string missingTestdataText()
{
    return "the camera samples are missing: no folder " + testdataDir().toStdString() +
           "/camera (PIXLORE_TESTDATA_DIR names the folder that holds camera/)";
}

QString localNumber(const QString& english)
{
    // Each English separator is swapped for the display locale's: with "." for groups and "," for
    // decimals, "1,234.5" becomes "1.234,5"; other characters pass unchanged.
    QString text;
    for (const QChar c : english) {
        if (c == QLatin1Char(','))
            text += displayLocale().groupSeparator();
        else if (c == QLatin1Char('.'))
            text += displayLocale().decimalPoint();
        else
            text += c;
    }
    return text;
}

QString testFile(const QString& relativePath)
{
    return QStringLiteral(PIXLORE_TEST_FILES_DIR) + QLatin1Char('/') + relativePath;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first so nested paths work. The ASSERT macros return only from this
    // void function, so a caller that must stop checks HasFatalFailure.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

int RecordingSink::count(const QString& kind) const
{
    int n = 0;
    for (const Message& m : messages)
        n += m.kind == kind ? 1 : 0;
    return n;
}

TempHome::TempHome()
{
    // m_dir already exists when the body runs, so the home is set before any code under test reads
    // it.
    AppHome::setDir(m_dir.path());
    setMessageSink(&sink);
}

TempHome::~TempHome()
{
    // The sink is removed before the members are destroyed, so no message reaches a destroyed
    // sink.
    setMessageSink(nullptr);
}

void TempHome::reportCommandErrors(DBConnection& db)
{
    // The lambda captures this, so the TempHome must outlive db's use of the report.
    db.setCommandErrorReport(
        [this](const QString& message, const QString& sql) { sink.commandError(message, sql); });
}

CliRun runProgram(const QString& program, const QStringList& args, const RunOptions& options)
{
    QProcess process;
    // The modifier runs in the child after the fork and before the program is executed.
    if (options.prepareChild)
        process.setChildProcessModifier(options.prepareChild);
    if (!options.stdoutFile.isEmpty())
        process.setStandardOutputFile(options.stdoutFile);
    // Extra entries are appended to a copy of the system environment; an empty list keeps the
    // default inheritance.
    if (!options.environment.isEmpty())
        process.setEnvironment(QProcess::systemEnvironment() + options.environment);
    process.start(program, args);
    CliRun run;
    // One timeout bounds the start and, separately, the finish, so a run can last up to twice
    // timeoutMs.
    if (!process.waitForStarted(options.timeoutMs)) {
        run.err = program + QStringLiteral(" could not be started");
        return run;
    }
    if (!options.input.isEmpty())
        process.write(options.input);
    // Standard input is closed even with no input, so a program that reads it sees end of file
    // instead of waiting.
    process.closeWriteChannel();
    if (!process.waitForFinished(options.timeoutMs)) {
        process.kill();
        // The killed child is reaped before returning; status stays -1 and err says it did not
        // finish.
        process.waitForFinished();
        run.err = program + QStringLiteral(" did not finish");
        return run;
    }
    // A crash gives -1, like a failed start, so only a normal exit carries the program's own code.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // When stdoutFile is set, the output went to that file and out stays empty.
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

CliRun runCli(const QStringList& args, const RunOptions& options)
{
    return runProgram(QStringLiteral(PIXLORE_CLI_PATH), args, options);
}

HoldScansAtFile::HoldScansAtFile(int files)
{
    // Child processes inherit this variable, so programs started while it is set hold too.
    qputenv("PIXLORE_HOLD_SCAN_AT_FILE", QByteArray::number(files));
}

HoldScansAtFile::~HoldScansAtFile()
{
    qunsetenv("PIXLORE_HOLD_SCAN_AT_FILE");
}

CliRun runCli(const QStringList& args, const QByteArray& input, int timeoutMs)
{
    RunOptions options;
    options.input = input;
    options.timeoutMs = timeoutMs;
    return runCli(args, options);
}

} // namespace testing_support
