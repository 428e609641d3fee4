// pixlore-cli: the catalogue's core without a display, for scripts, servers and tests.
#include "app/AppHome.h"
#include "app/AppSession.h"
#include "app/Manage_Utilities.h"
#include "app/PixloreError.h"
#include "app/SystemError.h"
#include "cli/CliCommand.h"
#include "cli/CliMessageSink.h"
#include "metadata/SourceFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileDevice>
#include <QFileInfo>
#include <QTextStream>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{

void printHelp(QTextStream& out)
{
    out << "usage: pixlore-cli [--home DIR] [--catalogue URL] [--yes] COMMAND [options]\n\n"
           "  --home DIR      the home holding Pixlore.ini, Log.txt and Data/ (else "
           "$PIXLORE_HOME,\n"
           "                  else the executable's folder when it holds a Pixlore.ini, else\n"
           "                  $XDG_DATA_HOME/Pixlore)\n"
           "  --catalogue URL the catalogue on a PostgreSQL server\n"
           "                  (postgresql://[user@]host[:port]/database, the password from\n"
           "                  ~/.pgpass) in place of the settings' one, for this run\n"
           "  --yes           answer Yes to every confirmation\n"
           "  --help, --version\n\nCommands:\n";
    for (const CliCommand* command : cliCommands())
        out << "  " << command->usage << '\n';
}

struct GlobalOptions {
    QString home;
    QString catalogue;
    bool yes = false;
    bool help = false;
    bool version = false;
    QString command;
    QStringList commandArgs;
    QString error;
};

// The options before the command; the command's own are parsed by the command's options.
GlobalOptions parseGlobalOptions(const QStringList& args)
{
    QCommandLineParser parser;
    GlobalOptions options;
    options.error = parseCliArguments(
        parser,
        {cliOption(QStringLiteral("home")), cliOption(QStringLiteral("catalogue")),
         cliFlag(QStringLiteral("yes")),
         QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}),
         cliFlag(QStringLiteral("version"))},
        args, true);
    if (!options.error.isEmpty())
        return options;
    options.home = parser.value(QStringLiteral("home"));
    // An empty folder would silently fall back to the default home.
    if (parser.isSet(QStringLiteral("home")) && options.home.isEmpty()) {
        options.error = QStringLiteral("--home needs a folder");
        return options;
    }
    // The home's files are reached through Qt, whose file names are UTF-8.
    if (hasUndecodedBytes(options.home)) {
        options.error = QStringLiteral("--home must name a folder whose name is UTF-8");
        return options;
    }
    options.catalogue = parser.value(QStringLiteral("catalogue"));
    if (parser.isSet(QStringLiteral("catalogue")) && options.catalogue.isEmpty()) {
        options.error = QStringLiteral("--catalogue needs a location");
        return options;
    }
    options.yes = parser.isSet(QStringLiteral("yes"));
    options.help = parser.isSet(QStringLiteral("help"));
    options.version = parser.isSet(QStringLiteral("version"));
    const QStringList rest = parser.positionalArguments();
    if (!rest.isEmpty()) {
        options.command = rest.first();
        options.commandArgs = rest.mid(1);
    }
    return options;
}

// QStandardPaths warns about a missing XDG_RUNTIME_DIR on servers; that says
// nothing to a user of the command line.
void quietMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtDebugMsg || type == QtInfoMsg ||
        text.startsWith(QLatin1String("QStandardPaths: ")))
        return;
    QTextStream(stderr) << qFormatLogMessage(type, context, text) << '\n';
}

// Runs the command; whatever it throws ends it with a message and status 1, never with an
// abort.
int runCommand(const CliCommand& command, CliContext& ctx)
{
    if (ctx.session.isReadOnly() && command.changesCatalogueFile())
        return cliFailure(ctx, ctx.session.readOnlyRefusal(command.name));
    try {
        return command.run(ctx);
    } catch (const SqlError& e) {
        return cliFailure(ctx, catalogueErrorText(e));
    } catch (const std::exception& e) {
        return cliFailure(ctx, errorText(e));
    } catch (...) {
        return cliFailure(ctx,
                          QStringLiteral("%1 failed with an unexpected error.").arg(command.name));
    }
}

// Results that could not be written (a full disk, a closed pipe, /dev/full) are a failure,
// not a success with half the output.
bool outputWritten(QTextStream& out, const QString& commandError)
{
    out.flush();
    const auto* device = qobject_cast<const QFileDevice*>(out.device());
    QString reason = !commandError.isEmpty()                             ? commandError
                     : device && device->error() != QFileDevice::NoError ? device->errorString()
                                                                         : QString();
    errno = 0;
    const bool written = out.status() == QTextStream::Ok && reason.isEmpty() &&
                         std::fflush(stdout) == 0 && !std::ferror(stdout);
    if (!written) {
        if (reason.isEmpty())
            reason = errno ? systemErrorText(errno) : QStringLiteral("write error");
        reportCliFailure(QStringLiteral("The output could not be written: %1").arg(reason));
    }
    return written;
}

// The arguments Qt left, with their bytes kept: a file name that is not UTF-8 keeps its
// other bytes (decodeFileName) where Qt's own list would replace them.
QStringList decodedArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << decodeFileName(QByteArray(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char** argv)
{
    setUpProcessTimeZone();
    qInstallMessageHandler(quietMessageHandler);
    // No command draws text or shows a window: images are read, scaled and written through
    // QImage and its format plugins, which need no platform. A Gui application would load a
    // platform plugin and the font configuration at every start, for nothing.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Pixlore"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    const GlobalOptions options = parseGlobalOptions(decodedArguments(argc, argv));
    if (!options.error.isEmpty()) {
        err << "pixlore-cli: " << options.error << "\n";
        printHelp(err);
        return CliUsage;
    }
    if (options.help) {
        printHelp(out);
        return CliOk;
    }
    if (options.version) {
        out << "pixlore-cli " << PIXLORE_FILE_VERSION << "\n";
        return CliOk;
    }
    const CliCommand* command = findCliCommand(options.command);
    if (!command) {
        err << "pixlore-cli: "
            << (options.command.isEmpty()
                    ? QStringLiteral("no command given")
                    : QStringLiteral("unknown command %1").arg(options.command))
            << "\n";
        printHelp(err);
        return CliUsage;
    }

    CliMessageSink sink(options.yes);
    setMessageSink(&sink);
    setRestoreCommandText(QStringLiteral("pixlore-cli restore"));
    AppSession session;
    // A command that fails is written to standard error with its statement.
    session.connection().setCommandErrorReport(
        [&sink](const QString& message, const QString& sql) { sink.commandError(message, sql); });
    const bool started = session.start(options.home, options.catalogue);
    showNotices(session.takeNotices());
    if (!started) {
        setMessageSink(nullptr);
        return CliFailed;
    }
    const bool hadSettings = QFileInfo::exists(AppHome::iniPath());
    QCommandLineParser commandOptions;
    const QString usage =
        parseCliArguments(commandOptions, command->options,
                          QStringList{QStringLiteral("pixlore-cli")} + options.commandArgs);
    CliContext ctx{
        session,  commandOptions.positionalArguments(), options.yes, out, err, &commandOptions,
        QString()};
    int status =
        usage.isEmpty() ? runCommand(*command, ctx) : cliUsageError(ctx, command->name, usage);
    if (!outputWritten(out, ctx.outputError) && status == CliOk)
        status = CliFailed;
    err.flush();

    AppSession::ShutdownOptions shutdown;
    shutdown.backup = command->changesCatalogue && status != CliUsage;
    // A read-only catalogue is only looked at: nothing of the home is written for it.
    shutdown.savePreferences =
        !session.isReadOnly() &&
        (!hadSettings || command->changesCatalogue || command->name == "init");
    const bool saved = session.shutdown(shutdown);
    showNotices(session.takeNotices());
    setMessageSink(nullptr);
    return status == CliOk && !saved ? CliFailed : status;
}
