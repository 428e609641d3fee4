#pragma once

// Where the throwaway PostgreSQL server of the pg_server fixture listens.

#include "app/DataProvider.h"

#include <QFile>
#include <QString>

// Skips the test when the fixture runs no server, pointing to where it said why.
#define SKIP_WITHOUT_TEST_SERVER(url)                                                              \
    if ((url).isEmpty())                                                                           \
    GTEST_SKIP() << "no test server runs (see the pg_server_start test's output)"

namespace testing_support
{

// The location the fixture wrote, "" when no server runs (its setup was skipped).
inline QString testServerUrl()
{
    QFile file(QStringLiteral(PIXLORE_PG_TEST_DIR "/url"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

// Drops everything in the server's database, so that a test starts on an empty one.
inline void emptyTestServer(const QString& url)
{
    DBConnection db;
    db.open(url);
    db.exec("DROP SCHEMA public CASCADE; CREATE SCHEMA public;");
}

} // namespace testing_support
