/*
 * Brings the session and its main window up and down together: start opens the session and then
 * builds the window, and shuts the session down again without a backup when the window cannot be
 * created; finish destroys the window before the session.
 */
#include "ui/DesktopStart.h"

#include "app/AppSession.h"
#include "app/Messages.h"
#include "ui/Form_Main.h"

#include <QApplication>

std::unique_ptr<TfrmMain> startDesktop(AppSession& session, const QString& explicitHome)
{
    const bool started = session.start(explicitHome);
    showNotices(session.takeNotices());
    if (!started)
        return nullptr;
    auto window = std::make_unique<TfrmMain>(session);
    if (!window->FormCreate()) {
        // The window goes before the session it was built on.
        window.reset();
        AppSession::ShutdownOptions options;
        options.backup = false;
        session.shutdown(options);
        showNotices(session.takeNotices());
        return nullptr;
    }
    return window;
}

void finishDesktop(AppSession& session, std::unique_ptr<TfrmMain> window)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (window) {
        window->FormDestroy();
        window.reset();
    }
    session.shutdown();
    QApplication::restoreOverrideCursor();
    showNotices(session.takeNotices());
}
