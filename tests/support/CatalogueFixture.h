#pragma once

#include "TestSupport.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"

#include <QDir>
#include <QFileInfo>

namespace testing_support
{

// A fresh, empty catalogue in a temporary home: `db` is open on <home>/Data.mdb, or on
// the file the fixture names, created with the current layout.
class CatalogueFixture : public ::testing::Test
{
protected:
    explicit CatalogueFixture(const QString& relativePath = QStringLiteral("Data.mdb"))
        : m_relativePath(relativePath)
    {
    }

    void SetUp() override
    {
        const QString path = home.file(m_relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        db.open(path, DBConnection::OpenMode::CreateIfMissing);
        home.reportCommandErrors(db);
        createCatalogue(db);
    }

    qint64 rowCount(const QString& table)
    {
        return QueryValue(db, QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    }
    // What the program has logged in the home's Log.txt so far.
    QString logText() const { return QString::fromUtf8(readFile(home.file("Log.txt"))); }

    TempHome home;
    DBConnection db;

private:
    QString m_relativePath;
};

} // namespace testing_support
