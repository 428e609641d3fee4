// How a catalogue location that names a PostgreSQL server is read, and which ones are refused
// before any connection is tried.
#include "app/ServerLocation.h"
#include "app/DataProvider.h"

#include <gtest/gtest.h>

namespace
{

struct GoodLocation {
    const char* text;
    const char* host;
    int port;
    const char* user;
    const char* database;
};

const GoodLocation kGoodLocations[] = {
    {"postgresql://anna@db.example.org:5433/pixlore", "db.example.org", 5433, "anna", "pixlore"},
    {"postgresql://db.example.org/pixlore", "db.example.org", 0, "", "pixlore"},
    {"postgres://anna@localhost/photos", "localhost", 0, "anna", "photos"},
    {"POSTGRESQL://anna@localhost/photos", "localhost", 0, "anna", "photos"},
    // The local socket form: the socket's folder as the host option.
    {"postgresql://pixlore@/pixlore_test?host=/tmp/pg%20dir&port=5432", "/tmp/pg dir", 5432,
     "pixlore", "pixlore_test"},
    {"postgresql:///pixlore?host=/run/postgresql", "/run/postgresql", 0, "", "pixlore"},
};

// A location that is refused, and a piece of the reason the message must give.
struct BadLocation {
    const char* text;
    const char* reason;
};

const BadLocation kBadLocations[] = {
    {"postgresql://anna:secret@db.example.org/pixlore", "password"},
    {"postgresql://anna@db.example.org/pixlore?password=secret", "password"},
    {"postgresql://anna@db.example.org/", "no database"},
    {"postgresql://anna@db.example.org", "no database"},
    {"postgresql://anna@db.example.org/a/b", "no database"},
    {"postgresql://anna@db.example.org/pixlore?options=-c%20x=1", "'options' is not supported"},
    {"postgresql://anna@db.example.org/pixlore?port=none", "port must be a positive number"},
    {"postgresql://anna@db.example.org:99999/pixlore", "not of the form"},
};

} // namespace

TEST(ServerLocationTest, OnlyPostgresqlSchemesNameAServer)
{
    EXPECT_TRUE(isServerLocation("postgresql://h/d"));
    EXPECT_TRUE(isServerLocation("postgres://h/d"));
    EXPECT_FALSE(isServerLocation("/home/anna/.pixlore/Data.mdb"));
    EXPECT_FALSE(isServerLocation("postgresql.mdb"));
    EXPECT_FALSE(isServerLocation("file:///home/anna/Data.mdb"));
}

TEST(ServerLocationTest, TheServerTheUserAndTheDatabaseAreReadFromEachForm)
{
    for (const GoodLocation& c : kGoodLocations) {
        SCOPED_TRACE(c.text);
        const ServerLocation where = parseServerLocation(QString::fromUtf8(c.text));
        EXPECT_EQ(where.host, QString::fromUtf8(c.host));
        EXPECT_EQ(where.port, c.port);
        EXPECT_EQ(where.user, QString::fromUtf8(c.user));
        EXPECT_EQ(where.database, QString::fromUtf8(c.database));
    }
}

TEST(ServerLocationTest, ALocationWithAPasswordOrAnUnknownOptionIsRefusedWithoutRepeatingTheSecret)
{
    for (const BadLocation& c : kBadLocations) {
        SCOPED_TRACE(c.text);
        try {
            parseServerLocation(QString::fromUtf8(c.text));
            ADD_FAILURE() << "accepted";
        } catch (const SqlError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.what();
            EXPECT_FALSE(e.message().contains(QStringLiteral("secret"))) << e.what();
        }
    }
}

TEST(ServerLocationTest, OpeningALocationWithAPasswordFailsBeforeAnyConnection)
{
    DBConnection db;
    try {
        db.open(QStringLiteral("postgresql://anna:secret@127.0.0.1:1/pixlore"));
        ADD_FAILURE() << "opened";
    } catch (const SqlError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("~/.pgpass"))) << e.what();
        EXPECT_FALSE(e.message().contains(QStringLiteral("secret"))) << e.what();
    }
    EXPECT_FALSE(db.isOpen());
}
