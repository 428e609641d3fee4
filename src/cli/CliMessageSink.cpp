#include "cli/CliMessageSink.h"

#include <QTextStream>

#include <unistd.h>

bool CliMessageSink::confirmYesNo(const QString& question, const QString& caption)
{
    if (m_yes || !isatty(STDIN_FILENO))
        return StderrMessageSink::confirmYesNo(question, caption);
    {
        QTextStream err(stderr);
        err << caption << ": " << question << " [y/N] ";
    }
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}
