#pragma once

// What the window's dialogs change in the catalogue, apart from the objects' own Save and
// Store: the lists they offer and the descriptions they hand down.

#include <QString>

#include <vector>

class DBConnection;
class TBaseFile;
class TFolder;

// One category as a dialog offers it: key, name and type (its icon).
struct CategoryChoice {
    qint64 id = 0;
    QString name;
    int imageIndex = 0;
};

// Every category of the catalogue at every depth, by name. With `excludeSubtreeOf` set, the
// category with that key and every category below it are left out: none of them can become
// its parent. Errors of the query reach the caller.
std::vector<CategoryChoice> categoryChoices(DBConnection& connection, qint64 excludeSubtreeOf = 0);

// Gives the folder a new description and stores the folder; with `applyToFiles`, every file
// lying directly in the folder gets it too (files of subfolders keep theirs). Nothing is
// written when the description is the one the folder has. True when something changed.
bool changeFolderDescription(TFolder& folder, const QString& description, bool applyToFiles);

// Gives a stored file record a new description and writes only that. Nothing is written when
// the description is the one it has. True when it changed.
bool changeFileDescription(TBaseFile& file, const QString& description);
