/*
 * Checks that the staged man pages, rendered by groff, and the staged bash completion cover what
 * the programs' --help prints. That means every command listed under "Commands:" and every option,
 * both in the CLI's general part and in each command's entry, plus the version the GUI reports.
 * Completions are obtained by sourcing the script in bash and calling its function with COMP_WORDS
 * set as if typed.
 */
#include "DesktopFixtures.h"
#include "TestSupport.h"

#include <QRegularExpression>
#include <QSet>

using namespace desktop_test;
using namespace testing_support;

namespace
{

QString manPage(const QString& program)
{
    return stagedShare() + "/man/man1/" + program + ".1";
}

// The page as man shows it, as plain text; groff's warnings fail the test.
QString renderedManPage(const QString& program)
{
    // -ww turns on every warning, and the test requires that none appear. -P-cbou makes grotty
    // emit plain characters without escapes or overstriking, so words can be matched as text.
    // LL=200n widens the line so entries are not wrapped.
    const ToolRun run =
        runTool("groff", {"-man", "-Tutf8", "-ww", "-P-cbou", "-rLL=200n", manPage(program)});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, "") << "groff warns about " << program.toStdString();
    return run.out;
}

bool hasEntryFor(const QString& page, const QString& word)
{
    // An entry is a line that begins with whitespace, then the word, then a space or the end of
    // the line, e.g. "       add PATH" for add.
    const QRegularExpression entry("^\\s+" + QRegularExpression::escape(word) + "(\\s|$)",
                                   QRegularExpression::MultilineOption);
    return entry.match(page).hasMatch();
}

bool namesOption(const QString& page, const QString& option)
{
    // Whole options only: "--min" does not match inside "--min-size".
    const QRegularExpression word("(?<![\\w-])" + QRegularExpression::escape(option) +
                                  "(?![\\w-])");
    return word.match(page).hasMatch();
}

QString cliHelp()
{
    const CliRun run = runCli({"--help"});
    EXPECT_EQ(run.status, 0);
    return run.out;
}

// What the bash completion offers for the words typed so far (the last one being
// completed).
QStringList completionsFor(const QStringList& words)
{
    // bash -c puts the completion file's path in $0 and the words in $@. COMP_CWORD is the index
    // of the last word, the one being completed, and COMPREPLY is printed one word per line.
    const QString script =
        QStringLiteral("source \"$0\"; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _pixlore_cli; "
                       "printf '%s\\n' \"${COMPREPLY[@]}\"");
    const ToolRun run =
        runTool("bash", QStringList{"-c", script,
                                    stagedShare() + "/bash-completion/completions/pixlore-cli"} +
                            words);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.err, "");
    return run.out.split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(ManPages, NameEveryCommandAndOptionThatTheHelpLists)
{
    const QString help = cliHelp();
    const QList<HelpCommand> commands = commandsListedBy(help);
    ASSERT_FALSE(commands.isEmpty()) << "pixlore-cli --help lists no commands under \"Commands:\"";

    const QString page = renderedManPage("pixlore-cli");
    for (const HelpCommand& command : commands) {
        EXPECT_TRUE(hasEntryFor(page, command.name)) << command.name.toStdString();
        for (const QString& option : optionsIn(command.text))
            EXPECT_TRUE(namesOption(page, option)) << option.toStdString();
    }
    // The help text before "Commands:" holds the general options.
    for (const QString& option : optionsIn(help.section("Commands:", 0, 0)))
        EXPECT_TRUE(namesOption(page, option)) << option.toStdString();
}

TEST(ManPages, DesktopProgramPageNamesEveryOptionOfItsHelp)
{
    const ToolRun help = runTool(guiProgram(), {"--help"});
    ASSERT_EQ(help.status, 0) << help.err.toStdString();
    const QStringList options = optionsIn(help.out);
    ASSERT_TRUE(options.contains("--home"));

    const QString page = renderedManPage("pixlore");
    for (const QString& option : options)
        EXPECT_TRUE(namesOption(page, option)) << option.toStdString();

    // The GUI's version, the last word of its --version output, must equal the CLI's.
    const ToolRun version = runTool(guiProgram(), {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.trimmed().section(' ', -1),
              runCli({"--version"}).out.trimmed().section(' ', -1));
}

TEST(BashCompletion, OffersTheCommandsOptionsAndValuesOfTheHelp)
{
    const QString help = cliHelp();
    const QList<HelpCommand> commands = commandsListedBy(help);
    ASSERT_FALSE(commands.isEmpty());

    QStringList names;
    for (const HelpCommand& command : commands)
        names << command.name;
    // Completing an empty first word offers every command name, in help order. After --home /tmp,
    // a two-letter prefix offers only the names that start with it.
    EXPECT_EQ(completionsFor({"pixlore-cli", ""}), names);
    EXPECT_EQ(completionsFor({"pixlore-cli", "--home", "/tmp", commands[0].name.left(2)}),
              names.filter(
                  QRegularExpression("^" + QRegularExpression::escape(commands[0].name.left(2)))));

    for (const QString& option : optionsIn(help.section("Commands:", 0, 0)))
        EXPECT_TRUE(completionsFor({"pixlore-cli", "--"}).contains(option)) << option.toStdString();

    // Each command's options, and the words an option such as --type a|b|c takes.
    static const QRegularExpression choices(
        R"((--[A-Za-z][A-Za-z0-9-]*)[ =]([a-z0-9]+(?:\|[a-z0-9]+)+))");
    // The choices pattern turns "--type a|b|c" into --type and "a|b|c"; completing the word after
    // that option must offer exactly a, b and c, in that order.
    for (const HelpCommand& command : commands) {
        SCOPED_TRACE(command.name.toStdString());
        const QStringList offered = completionsFor({"pixlore-cli", command.name, "--"});
        for (const QString& option : optionsIn(command.text))
            EXPECT_TRUE(offered.contains(option)) << option.toStdString();
        for (auto it = choices.globalMatch(command.text); it.hasNext();) {
            const auto match = it.next();
            EXPECT_EQ(completionsFor({"pixlore-cli", command.name, match.captured(1), ""}),
                      match.captured(2).split('|'));
        }
    }
}
