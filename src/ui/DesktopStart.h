#pragma once

#include <QString>

#include <memory>

class AppSession;
class TfrmMain;

// Brings the desktop program up in order: settings, the catalogue with its lock (a second
// Pixlore on the same catalogue is told it is in use and ends), the upgrade notice, the
// window, the catalogue root, the tree, the search dates. Null when a step failed: its
// message has been logged and shown, and what had started is taken down again (without a
// backup: a catalogue that could not be loaded must not replace a good backup).
std::unique_ptr<TfrmMain> startDesktop(AppSession& session, const QString& explicitHome);

// Takes it down in order, under the busy cursor: the frame's picture, the list and the
// model, the connection, the backup, the settings.
void finishDesktop(AppSession& session, std::unique_ptr<TfrmMain> window);
