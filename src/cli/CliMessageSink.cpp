#include "cli/CliMessageSink.h"

#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {

void printErr(const QString& text)
{
    QTextStream err(stderr);
    err << text << '\n';
}

} // namespace

void CliMessageSink::error(const QString& text)
{
    printErr(QStringLiteral("Error: ") + text);
}

void CliMessageSink::information(const QString& text)
{
    printErr(text);
}

void CliMessageSink::commandError(const QString& message, const QString& sql)
{
    printErr(QStringLiteral("Error: ") + message + QLatin1Char('\n') + sql);
}

bool CliMessageSink::confirmYesNo(const QString& question, const QString& caption)
{
    if (m_yes)
        return true;
    if (!isatty(STDIN_FILENO)) {
        printErr(caption + QStringLiteral(": ") + question + QStringLiteral(" [y/N] No"));
        return false;
    }
    {
        QTextStream err(stderr);
        err << caption << ": " << question << " [y/N] ";
    }
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}
