#pragma once

#include "TestSupport.h"

#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "cataloguing/AddVolumn.h"
#include "cataloguing/Manage_Volumn.h"
#include "model/Manage_Objects.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

// A catalogue with one category, and a folder to build trees in.
class ScanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db.open(home.file("Data.mdb"), DBConnection::OpenMode::CreateIfMissing);
        CreateCatalogue(db);
        db.exec("INSERT INTO Categories (ParentCategoryID, [Name], ImageIndex) VALUES (0, 'C', 3)");
        root = tree.path() + "/vol";
        QDir().mkpath(root);
    }

    void file(const QString& relative, const QByteArray& content = "x")
    {
        testing_support::writeFile(root + "/" + relative, content);
    }
    void folder(const QString& relative) { QDir().mkpath(root + "/" + relative); }

    std::unique_ptr<TVolumn> newVolumn()
    {
        auto v = std::make_unique<TVolumn>(db);
        ReadVolumnMedium(*v, root);
        v->CategoryID = 1;
        return v;
    }

    // Runs a whole add on the job, as the CLI and the desktop do.
    AddVolumnResult add(TVolumn& v, int readerThreads = 2)
    {
        AddVolumnJob job(db, v);
        job.readerThreads = readerThreads;
        EXPECT_TRUE(job.start());
        return job.finish();
    }

    int count(const QString& sql, const SqlParams& params = {})
    {
        return QueryValue(db, sql, params).toInt();
    }

    testing_support::TempHome home;
    DBConnection db;
    QTemporaryDir tree;
    QString root;
};
