/*
 * Checks AppDataDir::find, which takes an executable's folder and a relative path and returns the
 * data folder holding help/index.html, or an empty string if there is none. The first tests build
 * throwaway layouts in temporary folders and call find directly. The later ones use the build tree
 * and the built pixlore-cli: copied, linked and started from an unrelated current directory, with
 * the help path read from the "Help:" line that init prints. CurrentDirGuard puts back the working
 * directory for the two tests that change it.
 */
#include "TestSupport.h"

#include "app/AppDataDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

using namespace testing_support;

namespace
{

// Only the presence of the help index marks a folder as a data folder, so its content is
// irrelevant.
void makeHelp(const QString& dataDir)
{
    writeFile(dataDir + "/help/index.html", "<html></html>");
}

// Restores the current directory when the test ends.
class CurrentDirGuard
{
public:
    // The path is captured on construction, so the guard must exist before the test changes
    // directory, as both tests that use it do.
    CurrentDirGuard() : m_saved(QDir::currentPath()) {}
    ~CurrentDirGuard() { QDir::setCurrent(m_saved); }

private:
    QString m_saved;
};

} // namespace

TEST(DataDir, IsFoundBesideTheExecutableInEveryLayout)
{
    struct Case {
        const char* name;
        QStringList helpIn; // data folders that hold the help pages
        const char* exeDir;
        const char* relative;
        const char* expected; // "" when none is found
    };
    // The relative path is taken from exeDir, e.g. usr/bin with ../share/pixlore gives
    // usr/share/pixlore. In the portable case no such folder exists and the program's own folder
    // is expected instead. In the third case help beside the program loses to the folder the
    // relative path reaches.
    const Case cases[] = {
        {"installed under a prefix",
         {"usr/share/pixlore"},
         "usr/bin",
         "../share/pixlore",
         "usr/share/pixlore"},
        {"portable folder", {"Pixlore"}, "Pixlore", "../share/pixlore", "Pixlore"},
        {"installed wins over a stray folder beside the program",
         {"opt/share/pixlore", "opt/bin"},
         "opt/bin",
         "../share/pixlore",
         "opt/share/pixlore"},
        {"another data directory configured",
         {"prefix/lib/pixlore-data"},
         "prefix/bin",
         "../lib/pixlore-data",
         "prefix/lib/pixlore-data"},
        {"no help anywhere", {}, "usr/bin", "../share/pixlore", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        for (const QString& dir : c.helpIn)
            makeHelp(root.filePath(dir));
        QDir().mkpath(root.filePath(c.exeDir));
        // An empty expected string stands for "nothing found" and is compared as a null QString.
        const QString expected = *c.expected ? root.filePath(c.expected) : QString();
        EXPECT_EQ(AppDataDir::find(root.filePath(c.exeDir), c.relative), expected);
    }
}

TEST(DataDir, AFolderWithoutTheHelpPagesDoesNotCount)
{
    QTemporaryDir root;
    // share/pixlore exists (left over from an uninstall, say) but holds no help.
    writeFile(root.filePath("usr/share/pixlore/Folder.jpg"), "jpeg");
    QDir().mkpath(root.filePath("usr/bin"));
    EXPECT_EQ(AppDataDir::find(root.filePath("usr/bin"), "../share/pixlore"), "");
}

TEST(DataDir, TheCurrentDirectoryIsNeverConsulted)
{
    CurrentDirGuard guard;
    QTemporaryDir root;
    makeHelp(root.filePath("cwd"));
    makeHelp(root.filePath("cwd/share/pixlore"));
    QDir().mkpath(root.filePath("elsewhere/bin"));
    ASSERT_TRUE(QDir::setCurrent(root.filePath("cwd")));

    // The help in cwd and in cwd/share/pixlore is reachable only through the current directory.
    // From elsewhere/bin it is not found, and neither "." nor "" may resolve against cwd to find
    // it.
    EXPECT_EQ(AppDataDir::find(root.filePath("elsewhere/bin"), "../share/pixlore"), "");
    // A relative executable folder would be read against the current directory.
    EXPECT_EQ(AppDataDir::find(".", "share/pixlore"), "");
    EXPECT_EQ(AppDataDir::find("", "share/pixlore"), "");
}

TEST(DataDir, TheBuildTreeHoldsTheDataAsAnInstallationDoes)
{
    // With one argument find uses its default relative path; the build tree must hold the help and
    // both images as an installation does.
    const QString bin = QStringLiteral(PIXLORE_BINARY_DIR) + "/bin";
    const QString data = AppDataDir::find(bin);
    ASSERT_FALSE(data.isEmpty()) << "no data folder for " << bin.toStdString();
    EXPECT_TRUE(QFileInfo(data + "/help/index.html").isFile());
    EXPECT_TRUE(QFileInfo(data + "/Folder.jpg").isFile());
    EXPECT_TRUE(QFileInfo(data + "/Up.jpg").isFile());
}

namespace
{

// Runs pixlore-cli init from `program` (a copy or a link of the built one) and returns the
// path it prints for the help.
QString helpPrintedBy(const QString& program, const QString& home)
{
    // Waits up to a minute. A failure returns stderr prefixed with "failed: ", so the mismatch in
    // the caller shows why; otherwise it returns what follows "Help: " on its own line, or an
    // empty string if no such line exists.
    QProcess process;
    process.start(program, {"--home", home, "init"});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return "failed: " + QString::fromUtf8(process.readAllStandardError());
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression helpLine("^Help: (.*)$", QRegularExpression::MultilineOption);
    return helpLine.match(out).captured(1);
}

} // namespace

TEST(DataDir, APortableCopyUsesItsOwnFolderAndALinkTheRealOne)
{
    QTemporaryDir root;
    const QString built = QStringLiteral(PIXLORE_CLI_PATH);

    // A portable folder: the program with its help beside it.
    const QString portable = root.filePath("Pixlore");
    makeHelp(portable);
    // The copy's own folder holds help, so it is expected to print that folder's index rather than
    // the build tree's.
    ASSERT_TRUE(QFile::copy(built, portable + "/pixlore-cli"));
    EXPECT_EQ(helpPrintedBy(portable + "/pixlore-cli", root.filePath("home")),
              portable + "/help/index.html");

    // A link in a folder that holds help of its own leads to the linked program's data.
    const QString linkDir = root.filePath("links");
    makeHelp(linkDir);
    // The link's folder also holds help, but the expected path is the one found beside the real
    // program, so the link must be followed to its target.
    ASSERT_TRUE(QFile::link(built, linkDir + "/pixlore-cli"));
    const QString data = AppDataDir::find(QFileInfo(built).absolutePath());
    EXPECT_EQ(helpPrintedBy(linkDir + "/pixlore-cli", root.filePath("home")),
              data + "/help/index.html");
}

TEST(DataDir, TheCommandLineFindsItsHelpFromWhereverItIsStarted)
{
    CurrentDirGuard guard;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
    // Started from a temporary current directory, the CLI must still print the build tree's help,
    // found from where the program lies.
    const CliRun run = runCli({"--home", elsewhere.filePath("home"), "init"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QString data = AppDataDir::find(QStringLiteral(PIXLORE_BINARY_DIR) + "/bin");
    EXPECT_TRUE(run.out.contains("Help: " + data + "/help/index.html\n")) << run.out.toStdString();
}
