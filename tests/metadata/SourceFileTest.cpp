#include "metadata/SourceFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

TEST(FileNames, EveryByteNameComesBackExactlyAndItsTextKeepsNamesApart)
{
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"na\xc3\xafve \xf0\x9f\x93\xb7.jpg",
         QString::fromUtf8("na\xc3\xafve \xf0\x9f\x93\xb7.jpg")},
        {"a\xe4.txt", "a\\xE4.txt"},
        {"a\xe5.txt", "a\\xE5.txt"},
        {"caf\xe9", "caf\\xE9"},
        {"cut-\xc3", "cut-\\xC3"},                    // a sequence cut short
        {"overlong-\xc0\xaf", "overlong-\\xC0\\xAF"}, // "/" spelled in two bytes
        {"surrogate-\xed\xa0\x80", "surrogate-\\xED\\xA0\\x80"},
        {"beyond-\xf4\x90\x80\x80", "beyond-\\xF4\\x90\\x80\\x80"},
        {"\xff\xfe", "\\xFF\\xFE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const QString decoded = decodeFileName(c.bytes);
        EXPECT_EQ(encodeFileName(decoded), c.bytes);
        EXPECT_EQ(fileNameText(decoded), c.text);
        EXPECT_EQ(fileNameText(c.bytes), c.text);
    }
}

TEST(SourceFile, OpensRegularFilesByTheirBytesAndRefusesEverythingElse)
{
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path());
    const QByteArray odd = base + "/caf\xe9.txt";
    FILE* out = fopen(odd.constData(), "w");
    ASSERT_NE(out, nullptr);
    fputs("hello", out);
    fclose(out);
    ASSERT_EQ(mkfifo((base + "/pipe").constData(), 0644), 0);

    SourceFile file;
    ASSERT_TRUE(file.openForReading(decodeFileName(odd)));
    EXPECT_EQ(file.readAll(), "hello");
    EXPECT_EQ(file.statusSize(), 5);

    // A FIFO without a writer would block an ordinary open for good.
    EXPECT_FALSE(file.openForReading(dir.path() + "/pipe"));
    EXPECT_FALSE(file.missing());
    EXPECT_EQ(file.errorString(), "Not a regular file");
    EXPECT_FALSE(file.openForReading(dir.path()));
    EXPECT_EQ(file.errorString(), "Not a regular file");
    EXPECT_FALSE(file.openForReading(dir.path() + "/missing"));
    EXPECT_TRUE(file.missing());

    // Once the reading on this thread is cancelled, nothing more is opened or read.
    std::atomic<bool> cancel{false};
    ReadCancelScope scope(&cancel);
    ASSERT_TRUE(file.openForReading(decodeFileName(odd)));
    cancel = true;
    EXPECT_EQ(file.read(5), QByteArray());
    EXPECT_EQ(file.errorString(), readCancelledText());
    EXPECT_FALSE(file.openForReading(decodeFileName(odd)));
    EXPECT_EQ(file.errorString(), readCancelledText());
    unlink(odd.constData());
}

} // namespace

TEST(FileNames, AQtNameOfAPathThatIsNotUtf8FindsItsBytesAgain)
{
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path());
    const QByteArray folder = base + "/caf\xE9";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    ASSERT_EQ(::mkdir((folder + "/ph\xF6tos").constData(), 0755), 0);
    // Two names that Qt shows alike cannot be told apart.
    ASSERT_EQ(::mkdir((base + "/twin\xE8").constData(), 0755), 0);
    ASSERT_EQ(::mkdir((base + "/twin\xE9").constData(), 0755), 0);
    const auto qtName = [](const QByteArray& bytes) { return QFile::decodeName(bytes); };

    const struct {
        const char* name;
        QString given;
        QString expected;
    } cases[] = {
        {"two parts that are not UTF-8", qtName(folder + "/ph\xF6tos"),
         decodeFileName(folder + "/ph\xF6tos")},
        {"a folder that is", dir.path(), dir.path()},
        {"already its bytes", decodeFileName(folder), decodeFileName(folder)},
        {"two names shown alike", qtName(base + "/twin\xE9"), qtName(base + "/twin\xE9")},
        {"nothing there", qtName(folder + "/gone\xE9"), qtName(folder + "/gone\xE9")},
        {"relative", QStringLiteral("caf") + QChar(0xFFFD), QStringLiteral("caf") + QChar(0xFFFD)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileNameFromQt(c.given), c.expected) << c.name;
    }
    EXPECT_EQ(pathKindOf(fileNameFromQt(qtName(folder))), PathKind::Folder);
}

TEST(FileNames, AStoredNameTextGivesItsBytesBack)
{
    const struct {
        const char* name;
        QString text;
        QByteArray bytes; // of the name read back
    } cases[] = {
        {"bytes written out", QStringLiteral("caf\\xE9/ph\\xF6to"), QByteArray("caf\xE9/ph\xF6to")},
        {"plain text", QStringLiteral("Ärger"), QByteArray("\xC3\x84rger")},
        {"below 80 stays text", QStringLiteral("a\\x41"), QByteArray("a\\x41")},
        {"lower-case digits stay text", QStringLiteral("a\\xe9"), QByteArray("a\\xe9")},
        {"not two hex digits", QStringLiteral("a\\xG9 b\\x9"), QByteArray("a\\xG9 b\\x9")},
    };
    for (const auto& c : cases) {
        const QString decoded = fileNameFromText(c.text);
        EXPECT_EQ(encodeFileName(decoded), c.bytes) << c.name;
        EXPECT_EQ(fileNameText(decoded), c.text) << c.name;
    }
}
