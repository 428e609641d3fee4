/*
 * Tests of the drawn tree icons and of the file icons taken from the desktop theme. treeIcon must
 * give a distinct, non-empty 16-pixel icon for each TreeIcon value up to Catalogue, and it also
 * accepts plain ints. FileIcons falls back on the drawn icons when no theme can be found. Icons
 * are compared by their rendered images.
 */
#include "ui/Icons.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Two icons count as the same when their 16 by 16 renderings are pixel-equal, so icons built
// separately can still match.
bool sameIcon(const QIcon& a, const QIcon& b)
{
    return a.pixmap(16, 16).toImage() == b.pixmap(16, 16).toImage();
}

} // namespace

TEST(FileIcons, TheNineTreeIconsAreDrawnAndDistinct)
{
    for (int i = 0; i <= int(TreeIcon::Catalogue); ++i) {
        EXPECT_FALSE(treeIcon(TreeIcon(i)).pixmap(16, 16).isNull()) << i;
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(sameIcon(treeIcon(TreeIcon(i)), treeIcon(TreeIcon(j)))) << i << " " << j;
    }
    // The int overload maps onto the enum: index 2 draws the same as Video.
    EXPECT_TRUE(sameIcon(treeIcon(2), treeIcon(TreeIcon::Video)));
    EXPECT_TRUE(sameIcon(treeIcon(7), treeIcon(TreeIcon::Other))) << "unknown types show Other";
}

TEST(FileIcons, WithoutAnIconThemeTheBundledIconsStandIn)
{
    // The theme paths, theme name and XDG variables are saved here and restored at the end. The
    // changes below apply to the whole process and would reach later tests.
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    // A machine without icon themes: nothing where the desktop keeps them.
    QTemporaryDir empty;
    qputenv("XDG_DATA_DIRS", empty.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", empty.path().toLocal8Bit());
    QIcon::setThemeSearchPaths({empty.path()});
    QIcon::setThemeName(QStringLiteral("none"));
    {
        // FileIcons is built after the environment change, so it finds no theme. A name with an
        // image extension and a name without any extension both fall back on the Page icon.
        FileIcons icons;
        EXPECT_TRUE(sameIcon(icons.folderIcon(), treeIcon(TreeIcon::Folder)));
        EXPECT_TRUE(
            sameIcon(icons.fileIcon(QStringLiteral("photo.JPG")), treeIcon(TreeIcon::Page)));
        EXPECT_TRUE(sameIcon(icons.fileIcon(QStringLiteral("README")), treeIcon(TreeIcon::Page)));
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(theme);
    qputenv("XDG_DATA_DIRS", dataDirs);
    qputenv("XDG_DATA_HOME", dataHome);
}

TEST(FileIcons, FileIconsComeFromTheThemeByExtension)
{
    FileIcons icons;
    if (!QIcon::hasThemeIcon(QStringLiteral("folder")))
        GTEST_SKIP() << "no icon theme installed";
    // With a theme installed, the folder icon must differ from the drawn fallback.
    EXPECT_FALSE(sameIcon(icons.folderIcon(), treeIcon(TreeIcon::Folder)));
    // One icon per extension, letter case aside.
    EXPECT_EQ(icons.fileIcon(QStringLiteral("a.JPG")).cacheKey(),
              icons.fileIcon(QStringLiteral("b.jpg")).cacheKey());
}
