/*
 * Checks that every failure the program raises on purpose can be caught as the common base error,
 * and that the base still reports the failure's ErrorKind and message. A compile-time check proves
 * that each thrown class derives from PixloreError. The tests then bring about real failures in
 * the readers, the catalogue model, a helper and the search. Each failure runs through
 * caughtAsBase, which catches only the base, and expectCaughtAsBase compares the kind and a part
 * of the message for each case. A last test checks that a message with a non-ASCII character comes
 * back unchanged from message(), what() and errorText.
 */
#include "app/Backup.h"
#include "app/DBUtils.h"
#include "app/DataProvider.h"
#include "app/PixloreError.h"
#include "cataloguing/ImageDecode.h"
#include "cataloguing/MediaError.h"
#include "cataloguing/Mp3Tag.h"
#include "cataloguing/Thumbnail.h"
#include "cataloguing/WmaReader.h"
#include "export/Manage_HTMLExport.h"
#include "metadata/ByteReader.h"
#include "metadata/SourceFile.h"
#include "metadata/TagEntry.h"
#include "model/TCatalog.h"
#include "model/TCategory.h"
#include "model/TVolumn.h"
#include "search/Manage_Search.h"

#include "MediaFixtures.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <type_traits>
#include <vector>

using namespace media_fixtures;
using testing_support::writeFile;

namespace
{

template <typename... Errors> constexpr bool allDeriveFromTheBase()
{
    // A fold over && that is true only when every listed type has PixloreError as a base; an empty
    // list would also give true.
    return (std::is_base_of_v<PixloreError, Errors> && ...);
}
static_assert(allDeriveFromTheBase<ParseError, MediaError, AsfReadError, SqlError, BackupError,
                                   CategoryCycleError, ExportError>(),
              "every error the program throws on purpose is caught by its base");

// The outcome of one case. asBase stays false both when the work threw nothing and when it threw
// something outside the base, so either of these fails the case.
struct Caught {
    bool asBase = false;
    ErrorKind kind = ErrorKind::Usage;
    QString message;
};

// Runs `work`, which must fail, catching what it throws as the base error only.
Caught caughtAsBase(const std::function<void()>& work)
{
    Caught caught;
    // The catch-all swallows any other exception, so such a case fails through asBase instead of
    // ending the test run with an uncaught exception.
    try {
        work();
    } catch (const PixloreError& error) {
        caught = {true, error.errorKind(), error.message()};
    } catch (...) {
    }
    return caught;
}

// A failure to bring about, and what the base must say of it.
struct FailureCase {
    // what labels the case in failure traces; messagePart only has to appear somewhere in the
    // message.
    const char* what;
    std::function<void()> work;
    ErrorKind kind;
    const char* messagePart;
};

// Each case's failure is caught as the base error, with its kind and a message that says it.
void expectCaughtAsBase(const std::vector<FailureCase>& cases)
{
    for (const FailureCase& c : cases) {
        // All cases share one test, so this labels every assertion below with the case that made
        // it.
        SCOPED_TRACE(c.what);
        const Caught caught = caughtAsBase(c.work);
        // ASSERT returns from this function, so the first case that is not caught as the base also
        // stops the cases after it.
        ASSERT_TRUE(caught.asBase);
        EXPECT_EQ(caught.kind, c.kind);
        EXPECT_TRUE(caught.message.contains(QLatin1String(c.messagePart)))
            << caught.message.toStdString();
    }
}

} // namespace

// A real failure of each reader, caught where only the base is known: the kind says what
// happened, the message is the one the reader's own class gave.
TEST(ErrorKinds, EachReaderFailureReachesTheBaseWithItsKind)
{
    QTemporaryDir dir;
    // This file is never written, so opening it fails with Io.
    const QString missing = dir.filePath("missing.jpg");
    const QString notAPicture = dir.filePath("notes.jpg");
    writeFile(notAPicture, "These are notes, not a picture.");
    const QString shortWma = dir.filePath("short.wma");
    const QByteArray header = asfHeader({filePropertiesObject(128000)});
    // The last 10 bytes of a well-formed header are cut off, so the WMA reader runs out of data
    // inside the header.
    writeFile(shortWma, header.left(header.size() - 10));
    const QString picture = dir.filePath("picture.jpg");
    writeFile(picture, jpegOf(gradientImage(32, 24)));

    expectCaughtAsBase({
        {"a metadata read past the bytes",
         [] {
             // The buffer holds 3 bytes, so a 32-bit read at position 2 would need bytes 2 to 5
             // and runs past the end.
             tEndInd reader;
             reader.Buffer = QByteArray("abc");
             reader.Read32(2);
         },
         ErrorKind::Format, "Read outside the data at position 2"},
        {"a picture that is not there", [&] { decodeImageFile(missing, 160); }, ErrorKind::Io,
         "Cannot open file"},
        {"a picture whose bytes are text", [&] { MakeThumbnail(notAPicture, 160, 75); },
         ErrorKind::Format, "Cannot load image"},
        {"an MP3 that is not there", [&] { readId3v1(missing); }, ErrorKind::Io,
         "Cannot open file"},
        {"a WMA whose header ends early", [&] { wmaExtraInfo(shortWma); }, ErrorKind::Format,
         "The ASF header ends early"},
        {"a picture read after a cancel",
         [&] {
             // The flag is already set before the scope opens, so a valid picture fails as
             // Cancelled rather than decoding.
             const std::atomic<bool> cancel{true};
             ReadCancelScope scope(&cancel);
             decodeImageFile(picture, 160);
         },
         ErrorKind::Cancelled, "The reading was cancelled"},
    });
}

// The refusals of the catalogue's model, its helpers and the search reach the base too.
TEST(ErrorKinds, RefusalsOutsideTheReadersReachTheBaseWithTheirKind)
{
    QTemporaryDir dir;
    DBConnection db;
    // CreateIfMissing makes a new database file in the empty temporary directory, and
    // createCatalogue gives it the catalogue's tables.
    db.open(dir.filePath("Data.mdb"), DBConnection::OpenMode::CreateIfMissing);
    createCatalogue(db);
    TCatalog catalog(db);
    expectCaughtAsBase({
        {"a category under a parent the catalogue lacks",
         [&] {
             auto stray = std::make_unique<TCategory>(db);
             // The new catalogue has no category with this ID, so addCategory refuses the stray as
             // a usage error.
             stray->ParentCategoryID = 4711;
             catalog.addCategory(std::move(stray));
         },
         ErrorKind::Usage, "parent category"},
        {"a volume in a category the catalogue lacks",
         [&] {
             auto stray = std::make_unique<TVolumn>(db);
             stray->CategoryID = 4711;
             catalog.addVolume(std::move(stray));
         },
         ErrorKind::Usage, "category is not in the catalogue"},
        {"a stored value that is no integer", [] { VariantToInt(QVariant(QStringLiteral("x"))); },
         ErrorKind::Catalogue, "integer"},
        {"a search from a date that is not one",
         [&] {
             TSearch search(db);
             // A Range condition with only the 'to' date set leaves 'from' invalid, and buildQuery
             // refuses that.
             search.SetDateCondition(DateCondition::Range);
             search.SetDateTo(QDateTime::currentDateTime());
             search.buildQuery();
         },
         ErrorKind::Usage, "The search date 'from' is not valid."},
    });
}

TEST(ErrorKinds, TheBaseKeepsTheMessageForTheUserAndForWhat)
{
    const QString text = QStringLiteral("Cannot read file \"caf\u00e9.jpg\".");
    const MediaError error(text, ErrorKind::Io);
    EXPECT_EQ(error.message(), text);
    // The message is decoded from UTF-8 here, so the accented character shows that what() carries
    // the same text as UTF-8.
    EXPECT_EQ(QString::fromUtf8(error.what()), text);
    EXPECT_EQ(errorText(error), text);
    // For an exception outside the base, errorText falls back to its what().
    EXPECT_EQ(errorText(std::runtime_error("plain")), "plain");
}
