/*
 * Keeps the registry of pixlore-cli commands and the helpers every command shares.
 * PIXLORE_CLI_COMMAND adds each command during static initialisation, and main() then finds
 * commands by name or lists them by order. The helpers report failures and usage errors as exit
 * statuses, take option values as catalogue texts, parse arguments with QCommandLineParser, write
 * raw bytes to standard output and read size numbers.
 */
#include "cli/CliCommand.h"

#include "app/FileNames.h"
#include "app/Log.h"
#include "app/Messages.h"
#include "cli/OutputText.h"

#include <QCommandLineParser>
#include <QFileDevice>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

std::vector<std::unique_ptr<CliCommand>>& registry()
{
    // A function-local static is built on first use, so registrations made by static initialisers
    // in other files never reach a vector that is not yet constructed.
    static std::vector<std::unique_ptr<CliCommand>> commands;
    return commands;
}

} // namespace

bool registerCliCommand(CliCommand command)
{
    registry().push_back(std::make_unique<CliCommand>(std::move(command)));
    // The result only gives PIXLORE_CLI_COMMAND a value for its static bool, which is what makes
    // the registration run.
    return true;
}

const CliCommand* findCliCommand(const QString& name)
{
    // A linear search in registration order, so when two commands share a name the first
    // registered one wins.
    for (const auto& command : registry()) {
        if (command->name == name)
            return command.get();
    }
    return nullptr;
}

QList<const CliCommand*> cliCommands()
{
    QList<const CliCommand*> list;
    for (const auto& command : registry())
        list.append(command.get());
    // A stable sort keeps registry order among commands with the same `order`, which defaults to
    // 100.
    std::stable_sort(list.begin(), list.end(),
                     [](const CliCommand* a, const CliCommand* b) { return a->order < b->order; });
    return list;
}

void reportCliFailure(const QString& message)
{
    WriteLog(message);
    ShowError(message);
}

int cliFailure(CliContext& ctx, const QString& message)
{
    // Flushed first so that text the command already wrote to stderr comes before the error
    // message from the sink.
    ctx.err.flush();
    reportCliFailure(message);
    return CliFailed;
}

int cliFileFailure(CliContext& ctx, const QString& message)
{
    WriteLog(message);
    ctx.err << "pixlore-cli: " << terminalText(message) << '\n';
    return CliFailed;
}

int cliUsageError(CliContext& ctx, const QString& command, const QString& message)
{
    ctx.err << "pixlore-cli: " << terminalText(message) << '\n';
    if (const CliCommand* c = findCliCommand(command))
        ctx.err << "usage: pixlore-cli [--home DIR] [--yes] " << c->usage << '\n';
    ctx.err.flush();
    return CliUsage;
}

QString cliText(const QString& argument)
{
    return hasUndecodedBytes(argument) ? fileNameText(argument) : argument;
}

bool CliContext::isSet(const QString& name) const
{
    // A context without a parser reports every option as unset and every value as empty.
    return options && options->isSet(name);
}

QString CliContext::value(const QString& name) const
{
    return options ? cliText(options->value(name)) : QString();
}

QCommandLineOption cliOption(const QString& name)
{
    // Giving a value name makes the option take a value, in both the `--name VALUE` and
    // `--name=VALUE` forms.
    return QCommandLineOption(name, QString(), QStringLiteral("value"));
}

QCommandLineOption cliFlag(const QString& name)
{
    return QCommandLineOption(name);
}

QString parseCliArguments(QCommandLineParser& parser, const QList<QCommandLineOption>& options,
                          const QStringList& args, bool stopAtFirstArgument)
{
    // Single-dash words are options too ("-x" is unknown unless declared); a lone "-" is an
    // argument.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(
        stopAtFirstArgument ? QCommandLineParser::ParseAsPositionalArguments
                            : QCommandLineParser::ParseAsOptions);
    parser.addOptions(options);
    if (parser.parse(args))
        return QString();
    const QStringList unknown = parser.unknownOptionNames();
    // Only the first unknown option is reported. A one-letter name gets one dash and longer names
    // get two, so "x" becomes "-x" and "size" becomes "--size".
    if (!unknown.isEmpty()) {
        const QString& name = unknown.first();
        return QStringLiteral("unknown option %1%2")
            .arg(name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), name);
    }
    // Qt's own texts for the rest: a missing value, a value given to a flag.
    QString error = parser.errorText();
    // Qt's text is reshaped to fit "pixlore-cli: <message>": its first letter is lowered and a
    // final period is dropped.
    if (!error.isEmpty())
        error[0] = error[0].toLower();
    if (error.endsWith(QLatin1Char('.')))
        error.chop(1);
    return error;
}

bool writeCliOutput(CliContext& ctx, const QByteArray& bytes)
{
    // The stream's buffered text is flushed first so the raw bytes follow it in order.
    ctx.out.flush();
    QIODevice* device = ctx.out.device();
    // With no device behind the stream, the bytes go in as UTF-8 text and count as written.
    if (!device) {
        ctx.out << QString::fromUtf8(bytes);
        return true;
    }
    // A short write counts as a failure.
    bool ok = device->write(bytes) == bytes.size();
    // The standard output's own buffer hides a failed write until it is flushed.
    if (ok)
        if (auto* file = qobject_cast<QFileDevice*>(device))
            ok = file->flush();
    if (!ok)
        ctx.outputError = device->errorString();
    return ok;
}

bool readNumberAndUnit(const QString& text, const QRegularExpression& pattern, qint64& number,
                       QString& unit)
{
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return false;
    bool ok = false;
    // If the digits overflow a qint64, the result is false, while `unit` is still filled.
    number = match.captured(1).toLongLong(&ok);
    unit = match.captured(2);
    return ok;
}
