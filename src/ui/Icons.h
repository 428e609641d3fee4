#pragma once

#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QString>

// The tree's nine icons, drawn for Pixlore and compiled in: the index is the one the
// tree's nodes carry (0 to 3 the category types, 4 a volume, 5 and 6 a folder closed and
// open, 7 a page, 8 the catalogue).
enum class TreeIcon { Image, Music, Video, Other, Volume, Folder, FolderOpen, Page, Catalogue };
QIcon treeIcon(TreeIcon which);
QIcon treeIcon(int imageIndex); // a category's ImageIndex; unknown values give Other

// The contents list's icons: for a file the desktop's icon for its MIME type, looked up by
// the name's extension alone and cached per extension; the theme's folder icon for folders.
// Where the machine has no icon theme, the bundled page and folder icons stand in.
class FileIcons
{
public:
    FileIcons();
    QIcon folderIcon();
    QIcon fileIcon(const QString& fileName);

private:
    QIcon themed(const QString& name, const QString& generic, TreeIcon fallback) const;

    QMimeDatabase m_mime;
    QHash<QString, QIcon> m_byExtension;
    QIcon m_folder;
};
