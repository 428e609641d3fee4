#pragma once

#include "CatalogueFixture.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "model/Manage_Objects.h"

#include <QDateTime>

// A fresh catalogue in a temporary home, with helpers that write rows straight with SQL, so
// that what the model loads is checked against rows it did not write itself.
class CatalogueTest : public testing_support::CatalogueFixture
{
protected:
    int insertCategory(int parent, const QString& name, int imageIndex = TCategory::Other)
    {
        db.exec("INSERT INTO Categories (ParentCategoryID, [Name], ImageIndex) VALUES (?, ?, ?)",
                {parent, name, imageIndex});
        return int(db.lastInsertId());
    }

    int insertVolume(int category, const QString& name)
    {
        db.exec("INSERT INTO Volumns (CategoryID, VolumnName, [Type], SerialNumber, Path, "
                "Description) VALUES (?, ?, 'Fixed Drive', '1234-ABCD', '/media/disc/', '')",
                {category, name});
        return int(db.lastInsertId());
    }

    int insertFolder(int volumn, int parent, const QString& name,
                     const QVariant& description = QVariant(),
                     const QString& date = QStringLiteral("2004-11-23 18:05:09"))
    {
        db.exec("INSERT INTO Folders (VolumnID, ParentFolderID, FolderName, Path, DateModified, "
                "Description) VALUES (?, ?, ?, '/media/disc/', ?, ?)",
                {volumn, parent, name, date, description});
        return int(db.lastInsertId());
    }

    int insertFile(int volumn, int folder, const QString& name, qint64 size)
    {
        db.exec("INSERT INTO Files (VolumnID, FolderID, [Size], FileName, DateModified, "
                "Description, FileType, FileInfo, ExtraInfo) VALUES (?, ?, ?, ?, "
                "'2005-03-01 10:20:30', '', 'Text', 'info', '')",
                {volumn, folder, size, name});
        return int(db.lastInsertId());
    }

    // Each entry opens with its header line.
    int logEntries() const
    {
        return int(logText().count(QStringLiteral("---------------------- ")));
    }
};

// The names of a list's objects, in list order.
template <typename List> QStringList namesOf(const List& list)
{
    QStringList names;
    for (const auto& object : list)
        names << object->Name;
    return names;
}
