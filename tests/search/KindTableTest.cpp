// The kind table kept between runs: the same texts as the MIME database gives, made anew when
// the database or the languages change or the kept file is damaged.
#include "search/KindTable.h"
#include "search/MediaKinds.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

const KindTable& freshTable()
{
    static const KindTable table = kindTableFromMimeDatabase();
    return table;
}

// A table no MIME database gives, to tell a kept file's table from a fresh one.
KindTable madeUpTable()
{
    KindTable table;
    table.image = QStringList{"Made-up picture"};
    table.music = QStringList{"Made-up song"};
    table.video = QStringList{};
    return table;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray keptFile(const QByteArray& stamp, const KindTable& table, int format = 1)
{
    QJsonObject object;
    object.insert("format", format);
    object.insert("stamp", QString::fromUtf8(stamp));
    object.insert("image", QJsonArray::fromStringList(table.image));
    object.insert("music", QJsonArray::fromStringList(table.music));
    object.insert("video", QJsonArray::fromStringList(table.video));
    return QJsonDocument(object).toJson();
}

// Sets an environment variable while it lives.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

TEST(KindTableTest, TheProgramsTextsOfEachKindAreTheMimeDatabases)
{
    const KindTable& fresh = freshTable();
    EXPECT_FALSE(fresh.image.isEmpty());
    EXPECT_FALSE(fresh.music.isEmpty());
    EXPECT_FALSE(fresh.video.isEmpty());
    EXPECT_EQ(typeTextsOfKind(MediaKind::Image), fresh.image);
    EXPECT_EQ(typeTextsOfKind(MediaKind::Music), fresh.music);
    EXPECT_EQ(typeTextsOfKind(MediaKind::Video), fresh.video);
    QStringList media = fresh.image + fresh.music + fresh.video;
    media.sort();
    EXPECT_EQ(typeTextsOfKind(MediaKind::Other), media);
}

TEST(KindTableTest, AKeptTableIsReadBackWhileItsStampHolds)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("cache/Pixlore/mime-kinds.json");

    // The first run makes the table and keeps it, making the folders on the way.
    EXPECT_EQ(cachedKindTable(file, "stamp 1"), freshTable());
    ASSERT_TRUE(QFile::exists(file));
    // The next reads the kept file, not the database: a doctored file shows it.
    EXPECT_EQ(cachedKindTable(file, "stamp 1"), freshTable());
    ASSERT_TRUE(writeFile(file, keptFile("stamp 1", madeUpTable())));
    EXPECT_EQ(cachedKindTable(file, "stamp 1"), madeUpTable());
}

TEST(KindTableTest, AStaleOrDamagedFileIsMadeAnew)
{
    const QByteArray good = keptFile("stamp 2", madeUpTable());
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"another stamp", keptFile("stamp 1", madeUpTable())},
        {"another format", keptFile("stamp 2", madeUpTable(), 2)},
        {"empty", ""},
        {"cut short", good.left(good.size() / 2)},
        {"not JSON", "\xff\xfe garbage"},
        {"a list that is not",
         R"({"format":1,"stamp":"stamp 2","image":"x","music":[],"video":[]})"},
        {"a text that is a number",
         R"({"format":1,"stamp":"stamp 2","image":[1],"music":[],"video":[]})"},
        {"a list missing", R"({"format":1,"stamp":"stamp 2","image":[],"music":[]})"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath("mime-kinds.json");
        ASSERT_TRUE(writeFile(file, c.bytes));
        EXPECT_EQ(cachedKindTable(file, "stamp 2"), freshTable()) << c.what;
        // Kept anew for the stamp of now.
        QFile kept(file);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << c.what;
        const QJsonObject object = QJsonDocument::fromJson(kept.readAll()).object();
        EXPECT_EQ(object.value("stamp").toString(), "stamp 2") << c.what;
    }
}

TEST(KindTableTest, ATableThatCannotBeKeptIsStillGiven)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeFile(dir.filePath("plain"), "a file, not a folder"));
    EXPECT_EQ(cachedKindTable(dir.filePath("plain/mime-kinds.json"), "stamp"), freshTable());
    EXPECT_EQ(cachedKindTable(QString(), "stamp"), freshTable());
}

TEST(KindTableTest, TheStampFollowsTheMimeDatabasesFilesAndTheLanguages)
{
    QTemporaryDir data;
    const ScopedEnv dataHome("XDG_DATA_HOME", data.path().toUtf8());
    const QString mime = data.filePath("mime");
    ASSERT_TRUE(QDir().mkpath(mime + "/packages"));
    const QByteArray none = mimeDatabaseStamp();
    EXPECT_EQ(mimeDatabaseStamp(), none);

    ASSERT_TRUE(writeFile(mime + "/mime.cache", "cache one"));
    const QByteArray withCache = mimeDatabaseStamp();
    EXPECT_NE(withCache, none);
    ASSERT_TRUE(writeFile(mime + "/mime.cache", "cache number two"));
    const QByteArray changedCache = mimeDatabaseStamp();
    EXPECT_NE(changedCache, withCache);

    ASSERT_TRUE(writeFile(mime + "/packages/Override.xml", "<mime-info/>"));
    const QByteArray withPackage = mimeDatabaseStamp();
    EXPECT_NE(withPackage, changedCache);
    ASSERT_TRUE(writeFile(mime + "/packages/Override.xml", "<mime-info></mime-info>"));
    EXPECT_NE(mimeDatabaseStamp(), withPackage);

    const QByteArray english = mimeDatabaseStamp();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray german = mimeDatabaseStamp();
    QLocale::setDefault(QLocale::system());
    EXPECT_NE(german, english);
}

} // namespace
