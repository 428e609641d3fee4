// pixlore: the desktop program.
#include "app/AppSession.h"
#include "app/Manage_Utilities.h"
#include "ui/DesktopStart.h"
#include "ui/Form_Main.h"
#include "ui/GuiMessageSink.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstring>

namespace
{

// What `pixlore --help` prints; the manual page is made from it.
const char kUsage[] =
    "usage: pixlore [--home DIR]\n\n"
    "  --home DIR      the home holding Pixlore.ini, Log.txt and Data/ (else $PIXLORE_HOME,\n"
    "                  else the executable's folder when it holds a Pixlore.ini, else\n"
    "                  $XDG_DATA_HOME/Pixlore)\n"
    "  --help, --version\n";

// --help and --version are answered before the window system is touched, so that they
// work in a terminal without a display.
bool answeredInfoOption(int argc, char** argv, int* status)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            *status = std::fputs(kUsage, stdout) < 0 ? 1 : 0;
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            *status = std::printf("pixlore %s\n", PIXLORE_FILE_VERSION) < 0 ? 1 : 0;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    int infoStatus = 0;
    if (answeredInfoOption(argc, argv, &infoStatus))
        return infoStatus;

    setUpProcessTimeZone();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pixlore"));
    // The launcher's name: desktops match the window to the launcher and its icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.pixlore.Pixlore"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("org.pixlore.Pixlore")));

    GuiMessageSink sink;
    setMessageSink(&sink);

    QString home;
    const QStringList args = app.arguments();
    const qsizetype homeAt = args.indexOf(QStringLiteral("--home"));
    if (homeAt > 0 && homeAt + 1 < args.size())
        home = args[homeAt + 1];

    AppSession session;
    // A command of the window's own connection that fails is shown in the database's box.
    session.connection().setCommandErrorReport(
        [&sink](const QString& message, const QString& sql) { sink.commandError(message, sql); });
    std::unique_ptr<TfrmMain> window = startDesktop(session, home);
    if (!window) {
        setMessageSink(nullptr);
        return 1;
    }
    window->showMaximized();
    const int status = app.exec();
    finishDesktop(session, std::move(window));
    setMessageSink(nullptr);
    return status;
}
