#pragma once

#include <QList>
#include <QString>

// The window's layout as the user left it, kept in the [Window] section of Pixlore.ini
// beside the settings: the contents list's column widths, the widths of the tree and list
// panes, the heights of the list and the thumbnail frame. Sizes are pixels; an entry that is
// missing or does not read as a list of sizes is empty.
struct WindowLayout {
    QList<int> columnWidths;
    QList<int> paneSizes;
    QList<int> frameSizes;

    static WindowLayout load(const QString& iniPath);
    // Writes the non-empty entries, keeping every other line of the file; false when it
    // cannot be written (the layout is then simply not kept).
    bool save(const QString& iniPath) const;
};
