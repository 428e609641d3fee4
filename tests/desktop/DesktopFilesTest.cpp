/*
 * Checks the desktop files staged under build/share. The launcher and metainfo go through their
 * external validators, then their contents are compared with the launcher's keys, the CLI's
 * version and the README. Each themed PNG icon is checked for size and transparency, the help
 * pages for links, and every non-image staged file for unreplaced @NAME@ placeholders. The help
 * pages are checked in two passes: first ids and links are collected per page, then each link is
 * resolved and the page graph is walked from index.html.
 */
#include "DesktopFixtures.h"
#include "TestSupport.h"

#include "app/AppDataDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QQueue>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>

using namespace desktop_test;
using namespace testing_support;

namespace
{

QString readText(const QString& path)
{
    return QString::fromUtf8(readFile(path));
}

// The keys of a desktop file's [Desktop Entry] group.
QMap<QString, QString> desktopEntry(const QString& path)
{
    // Lines before any group header are ignored, and each header line switches inEntry, so keys of
    // later groups do not mix in. A key is the text before the first '=' and the value is
    // everything after it, e.g. "K=a=b" gives K → "a=b". A repeated key keeps its last value.
    QMap<QString, QString> keys;
    bool inEntry = false;
    for (const QString& line : readText(path).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.contains(QLatin1Char('=')))
            keys.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    }
    return keys;
}

QString launcherPath()
{
    return stagedShare() + "/applications/" + appId() + ".desktop";
}

QString metainfoPath()
{
    return stagedShare() + "/metainfo/" + appId() + ".metainfo.xml";
}

} // namespace

TEST(Launcher, ValidatesAndStartsPixloreUnderGraphicsAndAudioVideo)
{
    const ToolRun run = runTool("desktop-file-validate", {launcherPath()});
    ASSERT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    // Hints (such as the two main categories) are fine; errors and warnings are not.
    const QString report = run.out + run.err;
    EXPECT_FALSE(report.contains("error:")) << report.toStdString();
    EXPECT_FALSE(report.contains("warning:")) << report.toStdString();

    const QMap<QString, QString> entry = desktopEntry(launcherPath());
    // The program is the first word of Exec and is compared by file name only with the built GUI.
    const QString program = entry.value("Exec").section(' ', 0, 0);
    EXPECT_EQ(program, QFileInfo(guiProgram()).fileName());
    EXPECT_EQ(entry.value("Icon"), appId());
    const QStringList categories = entry.value("Categories").split(';', Qt::SkipEmptyParts);
    EXPECT_TRUE(categories.contains("Graphics"));
    EXPECT_TRUE(categories.contains("AudioVideo"));
}

TEST(Metainfo, ValidatesOfflineAndDescribesThisVersion)
{
    const ToolRun run = runTool("appstreamcli", {"validate", "--no-net", metainfoPath()});
    ASSERT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();

    QString launchable, icon, newestRelease;
    QStringList screenshots;
    QXmlStreamReader xml(readFile(metainfoPath()));
    // Only start elements are examined. The first release element's version is taken as the
    // newest, so releases must be listed newest first. Image elements keep only the file name of
    // their URL.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("launchable"))
            launchable = xml.readElementText();
        else if (name == QLatin1String("icon"))
            icon = xml.readElementText();
        else if (name == QLatin1String("image"))
            screenshots << QUrl(xml.readElementText()).fileName();
        else if (name == QLatin1String("release") && newestRelease.isEmpty())
            newestRelease = xml.attributes().value("version").toString();
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();

    EXPECT_EQ(launchable, appId() + ".desktop");
    EXPECT_TRUE(QFileInfo(stagedShare() + "/applications/" + launchable).isFile());
    EXPECT_EQ(icon, desktopEntry(launcherPath()).value("Icon"));

    const CliRun version = runCli({"--version"});
    ASSERT_EQ(version.status, 0);
    // The version is the last space-separated word of the CLI's --version output.
    EXPECT_EQ(newestRelease, version.out.trimmed().section(' ', -1))
        << "the metainfo needs the release notes of this version";

    // The screenshots are the README's, every one of them, led by the one it shows first.
    static const QRegularExpression readmeShot(R"(\]\(docs/screenshots/([^)]+\.png)\))");
    // The pattern matches markdown links into docs/screenshots and captures the PNG's file name;
    // the first match is the screenshot the README shows first. If the README has none, only the
    // full-set check below applies.
    const auto first = readmeShot.match(readText(sourceDir() + "/README.md"));
    if (first.hasMatch()) {
        ASSERT_FALSE(screenshots.isEmpty());
        EXPECT_EQ(screenshots.first(), first.captured(1));
    }
    QStringList shown =
        QDir(sourceDir() + "/docs/screenshots").entryList({"*.png"}, QDir::Files, QDir::Name);
    // Once sorted, the metainfo's screenshots must equal every PNG in docs/screenshots, with none
    // missing or extra.
    screenshots.sort();
    EXPECT_EQ(screenshots, shown);
}

TEST(Icons, EveryThemeSizeIsRenderedFromTheDrawing)
{
    const QString hicolor = stagedShare() + "/icons/hicolor";
    const QString svg = readText(hicolor + "/scalable/apps/" + appId() + ".svg");
    EXPECT_TRUE(svg.contains("<svg")) << "no scalable icon";
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        // Each size is read from a path such as hicolor/48x48/apps/<id>.png; a null image means
        // the file is missing or unreadable.
        const QImage icon(
            QStringLiteral("%1/%2x%2/apps/%3.png").arg(hicolor).arg(size).arg(appId()));
        ASSERT_FALSE(icon.isNull());
        EXPECT_EQ(icon.size(), QSize(size, size));
        // The tile has rounded corners: the corner is see-through, the middle is not.
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
        EXPECT_GT(qAlpha(icon.pixel(size / 2, size / 2)), 0);
    }
}

TEST(HelpPages, LinkToEachOtherAndResolveOffline)
{
    const QString data = AppDataDir::find(QStringLiteral(PIXLORE_BINARY_DIR) + "/bin");
    ASSERT_FALSE(data.isEmpty());
    const QDir help(data + "/help");
    const QStringList pages = help.entryList({"*.html"}, QDir::Files, QDir::Name);
    for (const char* topic : {"index.html", "getting-started.html", "searching.html", "export.html",
                              "backup.html", "data.html", "settings.html", "command-line.html"})
        EXPECT_TRUE(pages.contains(topic)) << "no help page " << topic;

    // Any href or src value in any letter case; ids are matched case-sensitively.
    static const QRegularExpression linkPattern(R"re(\b(?:href|src)\s*=\s*"([^"]*)")re",
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression idPattern(R"re(\bid\s*=\s*"([^"]*)")re");
    QMap<QString, QSet<QString>> idsOf;
    QMap<QString, QStringList> linksOf;
    for (const QString& page : pages) {
        const QString text = readText(help.filePath(page));
        EXPECT_FALSE(text.contains("<script", Qt::CaseInsensitive)) << page.toStdString();
        for (auto it = idPattern.globalMatch(text); it.hasNext();)
            idsOf[page].insert(it.next().captured(1));
        for (auto it = linkPattern.globalMatch(text); it.hasNext();)
            linksOf[page] << it.next().captured(1);
    }

    QMap<QString, QStringList> pageLinks;
    for (const QString& page : pages) {
        for (const QString& link : linksOf[page]) {
            SCOPED_TRACE((page + " -> " + link).toStdString());
            // Absolute, protocol-relative and mail links are all refused.
            ASSERT_FALSE(link.contains("://") || link.startsWith("//") ||
                         link.startsWith("mailto:"))
                << "the help must be readable offline";
            // A link is split at '#'. An empty path such as "#top" points at the page itself; any
            // other path is resolved against the help folder, where every checked page sits.
            const QString path = link.section('#', 0, 0);
            const QString fragment = link.section('#', 1);
            const QString target =
                path.isEmpty() ? help.filePath(page) : QDir::cleanPath(help.filePath(path));
            ASSERT_TRUE(QFileInfo(target).isFile());
            EXPECT_TRUE(target.startsWith(data + "/")) << "outside the data folder";
            const QString targetPage = QFileInfo(target).fileName();
            if (!fragment.isEmpty()) {
                // A fragment is looked up among the ids of the target page, keyed by file name
                // alone.
                EXPECT_TRUE(idsOf[targetPage].contains(fragment));
            }
            // Only .html targets become edges for the walk below; images and other files only have
            // to exist inside the data folder.
            if (target.endsWith(".html"))
                pageLinks[page] << targetPage;
        }
    }

    // From the index every page can be reached, and every page leads back to the index.
    QSet<QString> reached{"index.html"};
    // Breadth-first walk over pageLinks: each page is queued once, when first reached, so cycles
    // between pages end.
    QQueue<QString> queue;
    queue.enqueue("index.html");
    while (!queue.isEmpty()) {
        for (const QString& next : pageLinks[queue.dequeue()]) {
            if (!reached.contains(next)) {
                reached.insert(next);
                queue.enqueue(next);
            }
        }
    }
    // Each page must both be reached and link straight back to index.html.
    for (const QString& page : pages) {
        EXPECT_TRUE(reached.contains(page)) << page.toStdString() << " is not linked";
        EXPECT_TRUE(pageLinks[page].contains("index.html")) << page.toStdString();
    }
}

TEST(StagedFiles, HoldNoUnfilledPlaceholders)
{
    // An @, a capital, then one or more capitals or underscores, then @, e.g. @APP_ID@.
    static const QRegularExpression placeholder(R"(@[A-Z][A-Z_]+@)");
    int files = 0;
    for (QDirIterator it(stagedShare(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        // Images are binary and are skipped, so they don't count in files.
        if (path.endsWith(".png") || path.endsWith(".jpg"))
            continue;
        ++files;
        const auto match = placeholder.match(readText(path));
        EXPECT_FALSE(match.hasMatch())
            << path.toStdString() << ": " << match.captured().toStdString();
    }
    // Keeps an empty or missing staged folder from passing with nothing checked.
    EXPECT_GT(files, 0);
}
