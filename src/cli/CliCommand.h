#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class AppSession;
class QTextStream;

// What a command gets: the started session (home, settings, open catalogue), its own
// arguments (after the command name), and the two output streams.
struct CliContext
{
    AppSession& session;
    QStringList args;
    bool yes = false;          // --yes: every confirmation answered Yes
    QTextStream& out;          // results
    QTextStream& err;          // progress and errors
};

// Exit statuses of pixlore-cli.
enum CliStatus { CliOk = 0, CliFailed = 1, CliUsage = 2, CliCancelled = 130 };

// A command of pixlore-cli. Each cli/cmd_*.cpp registers its own with
// PIXLORE_CLI_COMMAND; main() looks them up by name and lists them in `order`.
struct CliCommand
{
    QString name;
    QString usage;             // the synopsis lines shown by --help
    int order = 100;
    bool changesCatalogue = false;   // ends with the backup, as the desktop's exit does
    std::function<int(CliContext&)> run;
};

bool registerCliCommand(CliCommand command);
const CliCommand* findCliCommand(const QString& name);
QList<const CliCommand*> cliCommands();

// Prints "pixlore-cli: <message>" and the command's usage to ctx.err; returns CliUsage.
int cliUsageError(CliContext& ctx, const QString& command, const QString& message);

#define PIXLORE_CLI_CONCAT_(a, b) a##b
#define PIXLORE_CLI_CONCAT(a, b) PIXLORE_CLI_CONCAT_(a, b)
#define PIXLORE_CLI_COMMAND(...)                                                                  \
    static const bool PIXLORE_CLI_CONCAT(pixloreCliRegistered_, __LINE__) =                       \
        registerCliCommand(CliCommand{__VA_ARGS__})
