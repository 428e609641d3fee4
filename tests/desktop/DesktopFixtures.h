#pragma once

#include "TestSupport.h"

#include <QList>
#include <QString>
#include <QStringList>

// The desktop files staged in the build tree (build/share/...) as they are installed, and
// what the programs' --help says about themselves.
namespace desktop_test
{

QString stagedShare(); // build/share
QString appId();       // the launcher's, icon's and metainfo's name
QString sourceDir();   // the project's source folder
QString guiProgram();  // the built pixlore

using ToolRun = testing_support::CliRun;
// Runs a program with a time limit; status -1 when it could not be run.
ToolRun runTool(const QString& program, const QStringList& args);

// A command listed by pixlore-cli --help under its "Commands:" heading: its name and the
// whole text of its entry (synopsis and description).
struct HelpCommand {
    QString name;
    QString text;
};
QList<HelpCommand> commandsListedBy(const QString& helpText);
// Every --option named in a text, once each, in order.
QStringList optionsIn(const QString& text);

} // namespace desktop_test
