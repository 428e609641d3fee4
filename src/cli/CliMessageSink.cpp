#include "cli/CliMessageSink.h"

#include "cli/OutputText.h"

#include <QStringList>
#include <QTextStream>

#include <unistd.h>

namespace
{

// A message with its own line breaks kept, everything else that could reach the terminal
// as a control code (a name read from a medium) escaped.
QString terminalLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = terminalText(line);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void CliMessageSink::error(const QString& text)
{
    StderrMessageSink::error(terminalLines(text));
}

void CliMessageSink::information(const QString& text)
{
    StderrMessageSink::information(terminalLines(text));
}

bool CliMessageSink::confirmYesNo(const QString& question, const QString& caption)
{
    // A question holds no line breaks of its own: a name in it stays on its line.
    const QString shown = terminalText(question);
    if (m_yes || !isatty(STDIN_FILENO))
        return StderrMessageSink::confirmYesNo(shown, caption);
    {
        QTextStream err(stderr);
        err << caption << ": " << shown << " [y/N] ";
    }
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}
