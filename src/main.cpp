// pixlore: the desktop program.
#include "app/AppSession.h"
#include "app/Manage_Utilities.h"
#include "ui/Form_Main.h"
#include "ui/GuiMessageSink.h"

#include <QApplication>

int main(int argc, char** argv)
{
    SetUpProcessTimeZone();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pixlore"));

    GuiMessageSink sink;
    setMessageSink(&sink);

    QString home;
    const QStringList args = app.arguments();
    const int homeAt = args.indexOf(QStringLiteral("--home"));
    if (homeAt > 0 && homeAt + 1 < args.size())
        home = args[homeAt + 1];

    AppSession session;
    if (!session.start(home))
        return 1;

    int status = 0;
    {
        TfrmMain window(session);
        window.showMaximized();
        status = app.exec();
    }
    session.shutdown();
    setMessageSink(nullptr);
    return status;
}
