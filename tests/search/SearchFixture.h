/*
 * Gives each search test an empty catalogue whose single volume row, ID 1, is inserted in SetUp.
 * addFile then writes Files rows directly. Tests add rows, run a search and pass its FileRows to
 * names.
 */
#pragma once

#include "CatalogueFixture.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "model/FileRows.h"

#include <QDateTime>
#include <QDir>
#include <QStringList>

// A fresh catalogue with one volume, and rows added straight into Files.
class SearchFixture : public testing_support::CatalogueFixture
{
protected:
    SearchFixture() : CatalogueFixture(QStringLiteral("Data/Data.mdb")) {}

    void SetUp() override
    {
        CatalogueFixture::SetUp();
        // Every row from addFile uses VolumnID 1, so with foreign keys on this row must exist
        // before any file is added.
        db.exec("INSERT INTO Volumns (VolumnID, CategoryID, VolumnName) VALUES (1, 0, 'Photos')");
    }

    struct File {
        QString name;
        qint64 size = 0;
        QString modified = QStringLiteral("2005-06-15 12:00:00");
        QVariant description = {};
        qint64 folderId = 0;
    };

    qint64 addFile(const File& file)
    {
        // FileType and FileInfo are always 'type' and 'info'. The row-reading test checks exactly
        // those values.
        db.exec("INSERT INTO Files (VolumnID, FolderID, [Size], FileName, DateModified, "
                "Description, FileType, FileInfo) VALUES (1, ?, ?, ?, ?, ?, 'type', 'info')",
                {file.folderId, file.size, file.name, file.modified, file.description});
        return db.lastInsertId();
    }
    qint64 addFile(const QString& name) { return addFile(File{name}); }

    // The names the rows give, sorted, for comparing regardless of the engine's order.
    static QStringList names(FileRows& rows)
    {
        QStringList found;
        while (rows.next())
            found << rows.name();
        found.sort();
        return found;
    }
};
