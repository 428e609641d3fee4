// pixlore-cli: the catalogue's core without a display, for scripts, servers and tests.
#include "app/AppHome.h"
#include "app/AppSession.h"
#include "app/Manage_Utilities.h"
#include "cli/CliCommand.h"
#include "cli/CliMessageSink.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

namespace {

void printHelp(QTextStream& out)
{
    out << "usage: pixlore-cli [--home DIR] [--yes] COMMAND [options]\n\n"
           "  --home DIR      the home holding Pixlore.ini, Log.txt and Data/ (else $PIXLORE_HOME,\n"
           "                  else the executable's folder when it holds a Pixlore.ini, else\n"
           "                  $XDG_DATA_HOME/Pixlore)\n"
           "  --yes           answer Yes to every confirmation\n"
           "  --help, --version\n\nCommands:\n";
    for (const CliCommand* command : cliCommands())
        out << "  " << command->usage << '\n';
}

struct GlobalOptions
{
    QString home;
    bool yes = false;
    bool help = false;
    bool version = false;
    QString command;
    QStringList commandArgs;
    QString error;
};

GlobalOptions parseGlobalOptions(const QStringList& args)
{
    GlobalOptions options;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--home")) {
            if (i + 1 >= args.size()) {
                options.error = QStringLiteral("--home needs a folder");
                return options;
            }
            options.home = args[++i];
        } else if (arg.startsWith(QLatin1String("--home="))) {
            options.home = arg.mid(7);
        } else if (arg == QLatin1String("--yes")) {
            options.yes = true;
        } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            options.help = true;
        } else if (arg == QLatin1String("--version")) {
            options.version = true;
        } else if (arg.startsWith(QLatin1Char('-'))) {
            options.error = QStringLiteral("unknown option %1").arg(arg);
            return options;
        } else {
            options.command = arg;
            options.commandArgs = args.mid(i + 1);
            return options;
        }
    }
    return options;
}

// Qt's platform layer warns about a missing XDG_RUNTIME_DIR on servers; that says
// nothing to a user of the command line.
void quietMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtDebugMsg || type == QtInfoMsg ||
        text.startsWith(QLatin1String("QStandardPaths: ")))
        return;
    QTextStream(stderr) << qFormatLogMessage(type, context, text) << '\n';
}

} // namespace

int main(int argc, char** argv)
{
    // The command line never shows a window; the offscreen platform still gives fonts and
    // image plugins to the export and the thumbnails.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    SetUpProcessTimeZone();
    qInstallMessageHandler(quietMessageHandler);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Pixlore"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    const GlobalOptions options = parseGlobalOptions(app.arguments());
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
            << (options.command.isEmpty() ? QStringLiteral("no command given")
                                          : QStringLiteral("unknown command %1").arg(options.command))
            << "\n";
        printHelp(err);
        return CliUsage;
    }

    CliMessageSink sink(options.yes);
    setMessageSink(&sink);
    AppSession session;
    if (!session.start(options.home)) {
        setMessageSink(nullptr);
        return CliFailed;
    }
    const bool hadSettings = QFileInfo::exists(AppHome::iniPath());
    CliContext ctx{session, options.commandArgs, options.yes, out, err};
    const int status = command->run(ctx);
    out.flush();
    err.flush();

    AppSession::ShutdownOptions shutdown;
    shutdown.backup = command->changesCatalogue && status != CliUsage;
    shutdown.savePreferences = !hadSettings || command->changesCatalogue || command->name == "init";
    const bool saved = session.shutdown(shutdown);
    setMessageSink(nullptr);
    return status == CliOk && !saved ? CliFailed : status;
}
