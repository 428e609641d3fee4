#pragma once

#include <QByteArray>
#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class AppSession;
class QCommandLineParser;
class QRegularExpression;
class QTextStream;

// What a command gets: the started session (home, settings, open catalogue), its own
// arguments (after the command name, its options taken out), its options, and the two output
// streams.
struct CliContext {
    AppSession& session;
    QStringList args;
    bool yes = false; // --yes: every confirmation answered Yes
    QTextStream& out; // results
    QTextStream& err; // progress and errors
    const QCommandLineParser* options = nullptr;
    // Why a command's own write to the standard output failed ("" when none did); the
    // command line reports it as output that could not be written.
    QString outputError;

    // Whether the command's option `name` was given, and its value (the last one given, as
    // cliText takes it).
    bool isSet(const QString& name) const;
    QString value(const QString& name) const;
};

// A text given on the command line (an option's value, a volume's name) as the catalogue
// holds texts: one with bytes that are not UTF-8 in the stored form of names ("caf\xE9"),
// every other as it was typed. CliContext::value gives its values so.
QString cliText(const QString& argument);

// Exit statuses of pixlore-cli.
enum CliStatus { CliOk = 0, CliFailed = 1, CliUsage = 2, CliCancelled = 130 };

// A command of pixlore-cli. Each cli/cmd_*.cpp registers its own with
// PIXLORE_CLI_COMMAND; main() looks them up by name and lists them in `order`.
struct CliCommand {
    QString name;
    QString usage; // the synopsis lines shown by --help
    int order = 100;
    bool changesCatalogue = false; // ends with the backup, as the desktop's exit does
    std::function<int(CliContext&)> run;
    // The command's options, made with cliOption or cliFlag; every option takes the forms
    // `--name VALUE` and `--name=VALUE` alike, and `--` ends the options.
    QList<QCommandLineOption> options = {};
    // Writes the catalogue file or its backup: refused on a catalogue opened read-only.
    // True for every command that changes the catalogue.
    bool writesCatalogueFiles = false;
    bool changesCatalogueFile() const { return changesCatalogue || writesCatalogueFiles; }
};

// Writes `bytes` to the command's standard output as they are, after what the stream holds,
// and flushes them. False when they could not all be written; ctx.outputError then says why,
// and the command line reports it as output that could not be written.
bool writeCliOutput(CliContext& ctx, const QByteArray& bytes);

// A size option's number and unit, read by `pattern`: its first group the digits, its second
// the unit (as typed). False when the text does not match or the number does not fit.
bool readNumberAndUnit(const QString& text, const QRegularExpression& pattern, qint64& number,
                       QString& unit);

// An option that takes a value, and one that does not.
QCommandLineOption cliOption(const QString& name);
QCommandLineOption cliFlag(const QString& name);

// Parses `args` (the program's name first) by `options` into `parser`: options anywhere,
// or only before the first other argument when `stopAtFirstArgument`. Returns an error text
// ("unknown option --x", "--name needs a value"), empty when the arguments are fine.
QString parseCliArguments(QCommandLineParser& parser, const QList<QCommandLineOption>& options,
                          const QStringList& args, bool stopAtFirstArgument = false);

bool registerCliCommand(CliCommand command);
const CliCommand* findCliCommand(const QString& name);
QList<const CliCommand*> cliCommands();

// A failure that ends a command: the message goes to the log, as the desktop logs the errors it
// shows, and through the message sink to stderr ("Error: <message>").
void reportCliFailure(const QString& message);
// The same after what the command has already written to ctx.err; returns CliFailed.
int cliFailure(CliContext& ctx, const QString& message);
// A file named on the command line that cannot be used: logged, and "pixlore-cli: <message>"
// on ctx.err; returns CliFailed.
int cliFileFailure(CliContext& ctx, const QString& message);

// Prints "pixlore-cli: <message>" and the command's usage to ctx.err; returns CliUsage.
int cliUsageError(CliContext& ctx, const QString& command, const QString& message);

#define PIXLORE_CLI_CONCAT_(a, b) a##b
#define PIXLORE_CLI_CONCAT(a, b) PIXLORE_CLI_CONCAT_(a, b)
#define PIXLORE_CLI_COMMAND(...)                                                                   \
    static const bool PIXLORE_CLI_CONCAT(pixloreCliRegistered_, __LINE__) =                        \
        registerCliCommand(CliCommand{__VA_ARGS__})
