/*
 * Checks the program against a catalogue it cannot write. CatalogueHome builds a home through the
 * real program, with one volume, 'Photos', holding one file. The first test makes that home
 * read-only in one of two ways: a read-only folder, or file permissions with the program run as
 * another user. It then runs every command. Looking commands must work, changing ones must be
 * refused with a notice, and the catalogue, backup and folder listing must come out byte for byte
 * unchanged. The second test checks what an AppSession reports in the same state.
 */
#include "BackupFixtures.h"

#include "app/AppSession.h"
#include "app/DataProvider.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>

using namespace testing_support;
using namespace backup_testing;

namespace
{

// Text that every run on a read-only catalogue must print on stderr, whether the command works or
// is refused.
const char* const kNotice = "opened read-only";

QStringList filesIn(const QString& folder)
{
    // QDir::Hidden counts dot files too, and sorting by name makes two listings comparable with
    // ==.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A home with one catalogued volume and its backup.
struct CatalogueHome {
    // dir is the home and tree the folder that gets catalogued.
    QTemporaryDir dir;
    QTemporaryDir tree;
    QString catalogue;

    // Uses ASSERT, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test when the add
    // fails.
    void make()
    {
        catalogue = dir.filePath("Data/Data.mdb");
        writeFile(tree.filePath("photos/a.txt"), "a file");
        const CliRun add = runCli({"--home", dir.path(), "add", tree.filePath("photos"),
                                   "--category", "Texts", "--name", "Photos"});
        ASSERT_EQ(add.status, 0) << add.err.toStdString();
    }
};

} // namespace

// The catalogue on a read-only filesystem (a disc, a read-only home) and a catalogue file
// the user may not write: looking works, changing is refused, and nothing is written.
TEST(ReadOnlyCatalogue, CanBeListedSearchedAndExportedButNotChanged)
{
    // Each setup has a name, a step that returns "" on success or the reason it cannot be done,
    // and a way to launch the program.
    const struct {
        const char* name;
        // Makes the catalogue read-only for the runs of `run`; "" or why it cannot be done.
        std::function<QString(CatalogueHome&, std::unique_ptr<ReadOnlyFolder>&)> makeReadOnly;
        std::function<CliRun(const QStringList&)> run;
    } setups[] = {
        {"a read-only filesystem",
         [](CatalogueHome& home, std::unique_ptr<ReadOnlyFolder>& readOnly) {
             // The ReadOnlyFolder lives in the caller's pointer, so the folder stays read-only
             // until that pointer is reset.
             readOnly = std::make_unique<ReadOnlyFolder>(home.dir.path());
             return readOnly->active() ? QString() : readOnly->error();
         },
         [](const QStringList& args) { return runCli(args); }},
        {"a catalogue file its user may not write",
         [](CatalogueHome& home, std::unique_ptr<ReadOnlyFolder>&) {
             if (!runningAsRoot())
                 return QStringLiteral("needs root to run as another user");
             // Everything readable, the folders writable, the catalogue file read-only.
             QFile::setPermissions(home.dir.path(), QFile::Permissions(0x7777));
             // In Qt's permission flags, 0x7777 grants read, write and execute to owner, user,
             // group and others, and 0x4444 grants read only. The tree gets 0x7755, which others
             // can read and enter but not write.
             QFile::setPermissions(home.dir.filePath("Data"), QFile::Permissions(0x7777));
             QFile::setPermissions(home.tree.path(), QFile::Permissions(0x7755));
             for (const QString& name : filesIn(home.dir.filePath("Data")))
                 QFile::setPermissions(home.dir.filePath("Data/" + name),
                                       QFile::Permissions(0x4444));
             return QString();
         },
         [](const QStringList& args) { return runCliAsNobody(args); }},
    };
    // Setups that cannot run here are collected and reported as one skip at the end, so the other
    // setup still runs first.
    QStringList unavailable;
    for (const auto& setup : setups) {
        SCOPED_TRACE(setup.name);
        CatalogueHome home;
        ASSERT_NO_FATAL_FAILURE(home.make());
        const QString h = home.dir.path();
        const QString data = home.dir.filePath("Data");
        QTemporaryDir exportDir;
        // Writable by all, so that a run as another user can write the export.
        QFile::setPermissions(exportDir.path(), QFile::Permissions(0x7777));
        // Snapshots taken before the catalogue is made read-only, for the byte comparisons after
        // all commands.
        const QByteArray catalogueBefore = readFile(home.catalogue);
        const QByteArray backupBefore = readFile(data + "/Data_Backup.mdb");
        const QStringList filesBefore = filesIn(data);

        std::unique_ptr<ReadOnlyFolder> readOnly;
        const QString why = setup.makeReadOnly(home, readOnly);
        if (!why.isEmpty()) {
            unavailable << QStringLiteral("%1: %2").arg(setup.name, why);
            continue;
        }
        // contains("") is always true, so refused commands check nothing in stdout.
        const struct {
            QStringList args;
            const char* output;  // in the output of a command that works
            const char* refusal; // the command named in the refusal; "" when it works
        } commands[] = {
            {{"list"}, "#1 Photos", ""},
            {{"search", "--name", "*"}, "a.txt", ""},
            {{"export", "Photos", exportDir.filePath("pages")}, "pages", ""},
            {{"add", home.tree.filePath("photos"), "--category", "New"}, "", "add"},
            {{"update", "Photos"}, "", "update"},
            {{"--yes", "delete-volume", "Photos"}, "", "delete-volume"},
            {{"backup"}, "", "backup"},
            {{"--yes", "restore"}, "", "restore"},
        };
        for (const auto& c : commands) {
            SCOPED_TRACE(c.args.join(' ').toStdString());
            const CliRun run = setup.run(QStringList{"--home", h} + c.args);
            // Status 126 is taken to mean the run as another user never happened, so its other
            // results would say nothing.
            ASSERT_NE(run.status, 126) << "cannot run as another user";
            // A non-empty refusal string marks a command that must fail with status 1 and name
            // itself in the refusal.
            const bool refused = *c.refusal != 0;
            EXPECT_EQ(run.status, refused ? 1 : 0) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(kNotice)) << run.err.toStdString();
            EXPECT_TRUE(run.out.contains(c.output)) << run.out.toStdString();
            if (refused) {
                EXPECT_TRUE(run.err.contains(QStringLiteral("%1 is not possible").arg(c.refusal)))
                    << run.err.toStdString();
            }
            // No SQLite write error may reach stderr; each refusal has to come before any write is
            // tried.
            EXPECT_FALSE(run.err.contains("attempt to write")) << run.err.toStdString();
        }
        // Ends the read-only state before comparing. For the permissions setup the pointer was
        // never set.
        readOnly.reset();
        EXPECT_EQ(readFile(home.catalogue), catalogueBefore);
        EXPECT_EQ(readFile(data + "/Data_Backup.mdb"), backupBefore);
        EXPECT_EQ(filesIn(data), filesBefore);
    }
    if (!unavailable.isEmpty())
        GTEST_SKIP() << unavailable.join("; ").toStdString();
}

// The same state seen through AppSession: it starts, calls itself read-only, and gives exactly one
// information notice.
TEST(ReadOnlyCatalogue, TheSessionSaysItIsReadOnlyWithANotice)
{
    CatalogueHome made;
    ASSERT_NO_FATAL_FAILURE(made.make());
    ReadOnlyFolder readOnly(made.dir.path());
    if (!readOnly.active())
        GTEST_SKIP() << readOnly.error().toStdString();
    AppSession session;
    ASSERT_TRUE(session.start(made.dir.path()));
    EXPECT_TRUE(session.isReadOnly());
    EXPECT_TRUE(session.connection().isReadOnly());
    const Notices notices = session.takeNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].kind, Notice::Kind::Information);
    EXPECT_TRUE(notices[0].text.contains(kNotice));
    EXPECT_EQ(QueryValue(session.connection(), "SELECT VolumnName FROM Volumns").toString(),
              "Photos");
    // The refusal text names whatever action it is given.
    EXPECT_TRUE(session.readOnlyRefusal("Delete").contains("Delete is not possible"));
    EXPECT_TRUE(session.shutdown(AppSession::ShutdownOptions{true, false}));
    // takeNotices hands the notices over once, and shutdown adds none, so nothing is left.
    EXPECT_TRUE(session.takeNotices().isEmpty());
}
