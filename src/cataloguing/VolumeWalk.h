#pragma once

#include <QByteArray>
#include <QFuture>

#include <atomic>
#include <memory>
#include <vector>

#include <sys/stat.h>

class DBConnection;
class QThreadPool;
class TBaseFile;

// What the walks of a volume (adding it, updating it) see of one directory, and how they
// turn an entry into a file record. Both walks take the same entries the same way.

// One entry of a directory as a walk takes it.
struct WalkEntry {
    enum class Kind { Folder, File, Gone };
    QByteArray name;
    struct stat st {
    }; // for a link to a file: what it names
    Kind kind = Kind::Gone;
};

// The entries of `dirPath` (ending in '/') that a walk visits, in the file system's order:
// names beginning with "." are left out, and so are links to directories (never followed);
// a link to a file stands for that file; an entry that vanished since the listing, or a
// link that leads nowhere, is Gone. False when the directory cannot be opened.
bool listWalkEntries(const QByteArray& dirPath, std::vector<WalkEntry>& entries);

// The file record of a File entry found in `dirPath`, filled as a walk fills one before
// reading it: its class by extension (FIFOs, sockets and devices get a plain record and are
// never opened), name (stored as text, bytes that are not UTF-8 written as \xHH), size,
// modification time, full path (the readers open the file by its exact bytes) and, for an
// image, the thumbnail settings. Keys are left to the caller.
std::unique_ptr<TBaseFile> CreateWalkedFileRecord(const QByteArray& dirPath, const WalkEntry& entry,
                                                  DBConnection& connection, int thumbnailSize,
                                                  int compressionQuality);

// Whether reading the record opens its file (and so is worth handing to a reader thread):
// images, MP3 and WMA records of regular files. A plain record only needs its type text.
bool recordOpensItsFile(const TBaseFile& file, const WalkEntry& entry);

// Reads the record on `pool`. Once `cancel` is set the reading stops at its next read, and a
// record still queued then is not opened at all.
QFuture<void> readOnPool(QThreadPool* pool, TBaseFile* file, const std::atomic<bool>* cancel);
