// The throwaway PostgreSQL server of the tests (scripts/pg-test-server.sh, started by the
// pg_server fixture) answers through Qt's PostgreSQL driver on its socket, as the store's
// tests on that engine reach it.
#include "TestServer.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

using testing_support::testServerUrl;

TEST(PgServerTest, TheTestServerAnswersOnItsSocketAsVersion15)
{
    const QString text = testServerUrl();
    SKIP_WITHOUT_TEST_SERVER(text);
    // Without the QPSQL plugin, nothing below could connect, so the test stops with a hint.
    ASSERT_TRUE(QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        << "Qt's PostgreSQL driver is missing (libqt6sql6-psql)";

    const QUrl url(text);
    // Host and port come from the URL's query items; user and database come from its userinfo and
    // path.
    const QUrlQuery options(url);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("pg"));
        db.setHostName(options.queryItemValue(QStringLiteral("host")));
        db.setPort(options.queryItemValue(QStringLiteral("port")).toInt());
        db.setUserName(url.userName());
        // mid(1) drops the path's leading slash to leave the database name.
        db.setDatabaseName(url.path().mid(1));
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT current_setting('server_version_num')::int, "
                                              "current_user, current_database()")));
        ASSERT_TRUE(query.next());
        // server_version_num is 150000 to 159999 for every release of version 15.
        EXPECT_GE(query.value(0).toInt(), 150000);
        EXPECT_LT(query.value(0).toInt(), 160000);
        EXPECT_EQ(query.value(1).toString(), "pixlore");
        EXPECT_EQ(query.value(2).toString(), "pixlore_test");
    }
    QSqlDatabase::removeDatabase(QStringLiteral("pg"));
}
