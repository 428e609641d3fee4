#pragma once

#include <QString>

class DBConnection;

// Creates the tables of a new, empty catalogue in the current layout (1.2, with the
// Version row) on an open connection to an empty database.
void createCatalogue(DBConnection& connection);

// Creates the older layout (no Version table, no Files.ExtraInfo); used to build the
// catalogues that UpgradeDatabase moves on, and by tests.
void createOlderLayoutCatalogue(DBConnection& connection);

// Brings a catalogue of the older layout up to the current one: creates Version (1, 2),
// adds Files.ExtraInfo and copies each thumbnail's old info text into it, and returns true
// (the front end then tells the user the database was upgraded). A catalogue that has a Version
// table, whatever its rows, keeps its layout. Names and paths stored by earlier versions
// are then rewritten, once, in today's form (FileNames.h), which tells a byte that is not
// UTF-8 from a real name that spells its escape, and the tables of files' typed facts and
// content digests, and on a server the change notices, are added; a read-only catalogue is
// read as it is. These later steps go unannounced: they change nothing the user sees.
bool UpgradeDatabase(DBConnection& connection);
// Whether UpgradeDatabase would change the catalogue: it is of an older layout or misses
// one of the later steps. Asks only; a read-only catalogue can be asked.
bool catalogueNeedsUpgrade(DBConnection& connection);

// Indexes and other engine-level helpers that any layout can take; idempotent.
void ensureCatalogueIndexes(DBConnection& connection);
// Creates the tables of files' typed facts (FileFacts, FileKeywords, VolumeFacts) with their
// indexes, unless the catalogue has them; the six tables of the layout stay as they are.
// UpgradeDatabase adds them to an older catalogue once.
void ensureFactsTables(DBConnection& connection);
// Creates the table of files' content digests (FileDigests) with its index by size and fast
// digest, unless the catalogue has it. UpgradeDatabase adds it to an older catalogue once.
void ensureDigestsTable(DBConnection& connection);
// The channel on which a server's catalogue announces changes to its categories and volumes.
extern const char* const kCatalogueChangesChannel;
// On a server's catalogue, makes the triggers that announce, at commit, each change to a
// category or a volume on kCatalogueChangesChannel (again, when it has them); nothing on a
// file.
// UpgradeDatabase adds them to an older catalogue once.
void ensureChangeNotices(DBConnection& connection);
// Creates the files' index by name (letter case of A to Z aside), which the search's name
// patterns with a fixed beginning read, unless the catalogue has it. A catalogue that cannot
// take it (read-only, busy) is left without it.
void ensureFileNameIndex(DBConnection& connection);

// Empty when the open database holds the main tables of a catalogue; otherwise a text
// that names what is missing.
QString missingCatalogueTables(DBConnection& connection);

// Scans that have not finished. A volume's scan is marked before its first folder is
// stored and the mark is cleared once the last row is committed; a mark that is still there
// when a program starts belongs to a scan that was killed, lost its power or could not
// remove what it had stored. The marks live in a table of their own (UnfinishedScans),
// created on first use; deleting the volume deletes its mark.
void markScanUnfinished(DBConnection& connection, qint64 volumnID);
// Makes the marks' table unless the catalogue has it.
void ensureUnfinishedScansTable(DBConnection& connection);
void markScanFinished(DBConnection& connection, qint64 volumnID);
// Deletes every volume whose scan never finished, with its folders, files and thumbnails,
// and logs a notice naming each. Returns how many were removed; a failure is logged and
// leaves the marks for the next start.
int removeUnfinishedScans(DBConnection& connection);
