/*
 * Locates what the desktop tests read: build-tree paths from PIXLORE_BINARY_DIR, and the source
 * folder from PIXLORE_TEST_FILES_DIR. It runs external tools with a one-minute limit. It also
 * parses --help text: commandsListedBy cuts out the "Commands:" section and splits it into entries
 * by indentation, and optionsIn collects the --options a text names.
 */
#include "DesktopFixtures.h"

#include <QDir>
#include <QRegularExpression>

namespace desktop_test
{

QString stagedShare()
{
    return QStringLiteral(PIXLORE_BINARY_DIR) + QStringLiteral("/share");
}

QString appId()
{
    return QStringLiteral("org.pixlore.Pixlore");
}

QString sourceDir()
{
    // The test files live in <source>/tests/data.
    return QDir::cleanPath(QStringLiteral(PIXLORE_TEST_FILES_DIR) + QStringLiteral("/../.."));
}

QString guiProgram()
{
    return QStringLiteral(PIXLORE_BINARY_DIR) + QStringLiteral("/bin/pixlore");
}

ToolRun runTool(const QString& program, const QStringList& args)
{
    testing_support::RunOptions options;
    options.timeoutMs = 60000;
    return testing_support::runProgram(program, args, options);
}

namespace
{

int indentOf(const QString& line)
{
    int n = 0;
    while (n < line.size() && line[n] == QLatin1Char(' '))
        ++n;
    return n;
}

} // namespace

QList<HelpCommand> commandsListedBy(const QString& helpText)
{
    const QStringList lines = helpText.split(QLatin1Char('\n'));
    // If no line reads "Commands:", ignoring case and surrounding spaces, at reaches lines.size(),
    // the loops below do nothing, and the list is empty.
    int at = 0;
    while (at < lines.size() &&
           lines[at].trimmed().compare(QLatin1String("Commands:"), Qt::CaseInsensitive) != 0)
        ++at;
    QStringList section;
    // The section ends at the first non-empty line with no indent; blank lines inside it are
    // dropped.
    for (++at; at < lines.size(); ++at) {
        const QString& line = lines[at];
        if (!line.trimmed().isEmpty() && indentOf(line) == 0)
            break;
        if (!line.trimmed().isEmpty())
            section << line;
    }
    // base is the least indent, taken to be that of command lines; deeper lines continue the entry
    // above. E.g. "  add PATH" followed by "      Adds it" gives name "add" and text "add PATH
    // Adds it ". Lines before the first one at base indent belong to no entry and are dropped.
    int base = -1;
    for (const QString& line : section)
        base = base < 0 ? indentOf(line) : qMin(base, indentOf(line));

    QList<HelpCommand> commands;
    for (const QString& line : section) {
        if (indentOf(line) == base)
            commands.append({line.trimmed().section(QLatin1Char(' '), 0, 0), QString()});
        if (!commands.isEmpty())
            commands.last().text += line.trimmed() + QLatin1Char(' ');
    }
    return commands;
}

QStringList optionsIn(const QString& text)
{
    // The lookbehind stops matches inside "a--b" or "---x". A repeated option is kept once, at its
    // first place.
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--[A-Za-z][A-Za-z0-9-]*"));
    QStringList options;
    auto it = option.globalMatch(text);
    while (it.hasNext()) {
        const QString name = it.next().captured();
        if (!options.contains(name))
            options << name;
    }
    return options;
}

} // namespace desktop_test
