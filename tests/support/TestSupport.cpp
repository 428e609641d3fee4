#include "TestSupport.h"

#include "app/AppHome.h"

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
    return QDir(testdataDir() + QStringLiteral("/camera")).exists();
}

QString testFile(const QString& relativePath)
{
    return QStringLiteral(PIXLORE_TEST_FILES_DIR) + QLatin1Char('/') + relativePath;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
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
    AppHome::setDir(m_dir.path());
    setMessageSink(&sink);
}

TempHome::~TempHome()
{
    setMessageSink(nullptr);
}

CliRun runCli(const QStringList& args, const QByteArray& input, int timeoutMs)
{
    QProcess process;
    process.start(QStringLiteral(PIXLORE_CLI_PATH), args);
    CliRun run;
    if (!process.waitForStarted(timeoutMs))
        return run;
    if (!input.isEmpty())
        process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace testing_support
