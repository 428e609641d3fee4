/*
 * Checks that file names are kept as raw bytes. decodeFileName turns any byte name into a QString
 * that encodeFileName turns back exactly. fileNameText writes a stored text in which bytes that
 * are not valid UTF-8 appear as upper-case \xHH escapes, and fileNameFromText reads such a text
 * back. fileNameFromQt recovers the bytes behind a name Qt has already decoded, and SourceFile
 * opens only regular files and stops once reading on its thread is cancelled.
 */
#include "metadata/SourceFile.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

TEST(FileNames, EveryByteNameComesBackExactlyAndItsTextKeepsNamesApart)
{
    // Valid UTF-8, an emoji included, stays as text. Each byte of an invalid sequence gets its own
    // escape: a lone high byte, a cut sequence, an overlong or surrogate form, or a code point
    // past the Unicode range. In d, backslash, E9 the real backslash now stands before the escape
    // of E9, so it is doubled, giving d, three backslashes, xE9.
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
        // A real backslash stays unless it would read as the start of an escape.
        {"a\\b \\x41 \\xe9 end\\", "a\\b \\x41 \\xe9 end\\"},
        {"d\\xE9", "d\\\\xE9"},        // spells the escape of "d" + E9
        {"d\\\\xE9", "d\\\\\\\\xE9"},  // a doubled backslash doubled again
        {"d\\\xE9", "d\\\\\\xE9"},     // a real backslash, then the byte E9
        {"\xE9\\xE9", "\\xE9\\\\xE9"}, // the byte, then its spelling
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const QString decoded = decodeFileName(c.bytes);
        // The decoded string must encode back to the same bytes, and the texts made from the
        // string and from the bytes must agree.
        EXPECT_EQ(encodeFileName(decoded), c.bytes);
        EXPECT_EQ(fileNameText(decoded), c.text);
        EXPECT_EQ(fileNameText(c.bytes), c.text);
    }
}

// Every name over the characters that make an escape, and the byte E9, up to five long:
// no two share a stored text, and each text reads back as its own name.
TEST(FileNames, NoTwoNamesShareAStoredText)
{
    const char alphabet[] = {'\\', 'x', 'E', '9', '\xE9'};
    QHash<QString, QByteArray> seen;
    QList<QByteArray> names{QByteArray()};
    // Builds every name of length 1 to 5 from the five characters: 5 + 25 + 125 + 625 + 3125 =
    // 3905 names. The empty starting name is never checked.
    for (int length = 1; length <= 5; ++length) {
        QList<QByteArray> longer;
        for (const QByteArray& name : std::as_const(names)) {
            for (const char c : alphabet)
                longer.append(name + c);
        }
        names = longer;
        for (const QByteArray& name : std::as_const(names)) {
            const QString text = fileNameText(name);
            // ASSERT stops at the first shared text and prints both names in hex.
            ASSERT_FALSE(seen.contains(text))
                << name.toHex().toStdString() << " and " << seen.value(text).toHex().toStdString();
            seen.insert(text, name);
            ASSERT_EQ(encodeFileName(fileNameFromText(text)), name) << name.toHex().toStdString();
        }
    }
}

TEST(FileNames, TextsOfTheEarlierFormReadEveryEscapeAsAByte)
{
    const struct {
        QString earlier;
        QString today;
    } cases[] = {
        {"plain", "plain"},
        {"caf\\xE9", "caf\\xE9"},
        {"a\\b\\x41", "a\\b\\x41"},
        {"a\\\\xE9", "a\\\\\\xE9"}, // a real backslash before the byte
    };
    // An earlier-form text is rewritten to today's form. A plain escape stays as it is, and a real
    // backslash directly before an escape is doubled, so a, two backslashes, xE9 becomes a, three
    // backslashes, xE9.
    for (const auto& c : cases)
        EXPECT_EQ(fileNameTextFromEarlierForm(c.earlier), c.today) << c.earlier.toStdString();
}

TEST(SourceFile, OpensRegularFilesByTheirBytesAndRefusesEverythingElse)
{
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path());
    const QByteArray odd = base + "/caf\xe9.txt";
    // Made with fopen on the raw bytes, so the name on disk holds the single byte E9, which is not
    // UTF-8.
    FILE* out = fopen(odd.constData(), "w");
    ASSERT_NE(out, nullptr);
    fputs("hello", out);
    fclose(out);
    ASSERT_EQ(mkfifo((base + "/pipe").constData(), 0644), 0);

    SourceFile file;
    // Opening works from the decoded name, and statusSize reports the 5 bytes written.
    ASSERT_TRUE(file.openForReading(decodeFileName(odd)));
    EXPECT_EQ(file.readAll(), "hello");
    EXPECT_EQ(file.statusSize(), 5);

    // A FIFO without a writer would block an ordinary open for good.
    EXPECT_FALSE(file.openForReading(dir.path() + "/pipe"));
    // A refused FIFO is not reported as missing; only the path that does not exist sets missing.
    EXPECT_FALSE(file.missing());
    EXPECT_EQ(file.errorString(), "Not a regular file");
    EXPECT_FALSE(file.openForReading(dir.path()));
    EXPECT_EQ(file.errorString(), "Not a regular file");
    EXPECT_FALSE(file.openForReading(dir.path() + "/missing"));
    EXPECT_TRUE(file.missing());

    // Once the reading on this thread is cancelled, nothing more is opened or read.
    std::atomic<bool> cancel{false};
    // The scope links the flag to reading on this thread. Once the flag is set, a read returns
    // nothing and a new open fails, both reporting readCancelledText.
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
    // What Qt's own name decoding makes of the bytes, which is the form fileNameFromQt is given.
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
    // A Qt-decoded name gets its bytes back when exactly one entry on disk matches it, here across
    // two non-UTF-8 parts. An ambiguous, absent or relative name, or one already right, comes back
    // unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(fileNameFromQt(c.given), c.expected) << c.name;
    }
    // The recovered name leads to the real folder on disk.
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
        {"a doubled backslash is one", QStringLiteral("d\\\\xE9"), QByteArray("d\\xE9")},
        {"an odd one starts the escape", QStringLiteral("d\\\\\\xE9"), QByteArray("d\\\xE9")},
        {"other backslashes stay", QStringLiteral("a\\\\b\\"), QByteArray("a\\\\b\\")},
    };
    // Only a backslash, x, and two upper-case hex digits of 80 or above make a byte. In a
    // backslash run before such an escape each pair reads as one backslash, and an odd last one
    // starts the escape; backslashes elsewhere are kept as written.
    for (const auto& c : cases) {
        const QString decoded = fileNameFromText(c.text);
        EXPECT_EQ(encodeFileName(decoded), c.bytes) << c.name;
        // The text of the name read back must equal the text given, so each case is already in the
        // stored form.
        EXPECT_EQ(fileNameText(decoded), c.text) << c.name;
    }
}
