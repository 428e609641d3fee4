#include "ui/Icons.h"

#include "cataloguing/Manage_Files.h"

#include <QDir>
#include <QStandardPaths>

#include <array>

namespace
{

constexpr std::array<const char*, 9> kTreeIconFiles = {
    ":/icons/category-image.svg", ":/icons/category-music.svg", ":/icons/category-video.svg",
    ":/icons/category-other.svg", ":/icons/volume.svg",         ":/icons/folder-closed.svg",
    ":/icons/folder-open.svg",    ":/icons/page.svg",           ":/icons/catalogue.svg"};

// A desktop without a session (a bare X server, the offscreen platform) may report no icon
// theme, or no place to look for one, though themes are installed: then the desktop's
// standard icon folders are searched and the first installed theme of a known name is used,
// so the list still shows the desktop's file icons.
void chooseInstalledTheme()
{
    if (!QIcon::fromTheme(QStringLiteral("folder")).isNull())
        return;
    QStringList roots = QIcon::themeSearchPaths();
    for (const QString& dir :
         QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                   QStandardPaths::LocateDirectory)) {
        if (!roots.contains(dir))
            roots << dir;
    }
    for (const char* name : {"Adwaita", "breeze", "oxygen", "Tango", "gnome"}) {
        for (const QString& root : roots) {
            if (QFileInfo::exists(root + QLatin1Char('/') + QLatin1String(name) +
                                  QStringLiteral("/index.theme"))) {
                QIcon::setThemeSearchPaths(roots);
                QIcon::setThemeName(QLatin1String(name));
                return;
            }
        }
    }
}

} // namespace

QIcon treeIcon(TreeIcon which)
{
    static std::array<QIcon, kTreeIconFiles.size()> icons;
    QIcon& icon = icons[size_t(which)];
    if (icon.isNull())
        icon = QIcon(QLatin1String(kTreeIconFiles[size_t(which)]));
    return icon;
}

QIcon treeIcon(int imageIndex)
{
    if (imageIndex < 0 || imageIndex > int(TreeIcon::Other))
        return treeIcon(TreeIcon::Other);
    return treeIcon(TreeIcon(imageIndex));
}

FileIcons::FileIcons()
{
    chooseInstalledTheme();
}

QIcon FileIcons::themed(const QString& name, const QString& generic, TreeIcon fallback) const
{
    // An unknown type has no icon name, and the theme would answer for the empty one.
    if (!name.isEmpty() && QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    if (!generic.isEmpty() && QIcon::hasThemeIcon(generic))
        return QIcon::fromTheme(generic);
    return treeIcon(fallback);
}

QIcon FileIcons::folderIcon()
{
    if (m_folder.isNull())
        m_folder = themed(QStringLiteral("folder"), QString(), TreeIcon::Folder);
    return m_folder;
}

QIcon FileIcons::fileIcon(const QString& fileName)
{
    const QString extension = fileExtensionOf(fileName);
    auto found = m_byExtension.constFind(extension);
    if (found != m_byExtension.constEnd())
        return *found;
    const QMimeType type = m_mime.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    const QIcon icon = themed(type.iconName(), type.genericIconName(), TreeIcon::Page);
    m_byExtension.insert(extension, icon);
    return icon;
}
