#pragma once

#include "metadata/ContentDigest.h"

#include <QByteArray>
#include <QFuture>

#include <atomic>
#include <functional>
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
    int error = 0;  // why a Gone entry's status could not be read (errno)
    int dirFd = -1; // the open directory holding the entry, while the visitor is told of it
};

// What a walk meets, told to whoever walks. Paths are the file system's bytes; `dirPath` is
// the path of the directory holding the entry, ending in "/", valid only during the call.
class WalkVisitor
{
public:
    virtual ~WalkVisitor() = default;

    // Asked before every entry; true ends the walk at once (every folder entered is left).
    virtual bool stopRequested() = 0;
    // Called before an entry is handled (the progress display's entry).
    virtual void examining(const QByteArray& dirPath, const QByteArray& name) = 0;
    // A Folder entry. True walks into it: its entries follow, then leaveFolder().
    virtual bool enterFolder(const QByteArray& dirPath, const WalkEntry& entry) = 0;
    virtual void leaveFolder() = 0;
    virtual void file(const QByteArray& dirPath, const WalkEntry& entry) = 0;
    // A Gone entry: its status could not be read (no search permission on its folder, or a
    // link that leads nowhere), or it vanished since the listing.
    virtual void entryGone(const QByteArray& dirPath, const WalkEntry& entry) = 0;
    // A folder whose entries could not be read, or not all of them; `path` ends in "/".
    virtual void folderError(const QByteArray& path, int error) = 0;
};

// Walks the tree below `root` depth first, each directory's entries in the file system's
// order: names beginning with "." are left out, and so are links to directories (never
// followed); a link to a file stands for that file; an entry that vanished since the
// listing, or a link that leads nowhere, is Gone. Every
// directory is opened relative to its parent's open descriptor, so neither the depth of the
// tree nor the length of its paths is bound by the system's path limit. At most a fixed
// number of directories stay open at a time: deeper ones are reopened through ".." on the
// way back up, and checked to be the same directory. False when `root` itself could not be
// read (folderError() has been told).
bool walkDirectoryTree(const QByteArray& root, WalkVisitor& visitor);

// Writes to the log that the folder `path` could not be read, and why.
void logFolderError(const QByteArray& path, int error);
// Writes to the log that the status of the Gone entry in `dirPath` could not be read, and why.
void logEntryError(const QByteArray& dirPath, const WalkEntry& entry);

// The file record of a File entry found in `dirPath`, filled as a walk fills one before
// reading it: its class by extension (FIFOs, sockets and devices get a plain record and are
// never opened), name (stored as text, bytes that are not UTF-8 written as \xHH), size,
// modification time, full path (the readers open the file by its exact bytes) and, for an
// image, the thumbnail settings. Keys are left to the caller.
std::unique_ptr<TBaseFile> createWalkedFileRecord(const QByteArray& dirPath, const WalkEntry& entry,
                                                  DBConnection& connection, int thumbnailSize,
                                                  int compressionQuality);

// How much of a File entry's content a walk digests: regular files of 1 byte or more, all
// of it when `full`.
DigestReading digestReadingFor(const WalkEntry& entry, bool full);

// Whether reading the record opens its file (and so is worth handing to a reader thread):
// the media records of regular files, and every record that digests its file. Another plain
// record only needs its type text.
bool recordOpensItsFile(const TBaseFile& file, const WalkEntry& entry);

// Whether reading the record is worth a reader thread: a media record of a regular file, or
// a plain record whose digest reads more than one small file whole. A small plain file is
// digested by the walk itself, one read where it was found costing less than handing the
// record over.
bool readsOnPool(const TBaseFile& file, const WalkEntry& entry);

// Reads a walked file's record (readInfoGuarded) and then the digest its digestReading asks
// for, unless the reading was cancelled. False when the reading failed. With the entry the
// walk is telling of, the file is opened through the walk's open directory.
bool readWalkedFile(TBaseFile& file);
bool readWalkedFile(TBaseFile& file, const WalkEntry& entry);

// Reads the record (readWalkedFile) on `pool`, then calls `done` (if given) on the reading thread.
// Once `cancel` is set the reading stops at its next read, and a record still queued then is not
// opened at all.
QFuture<void> readOnPool(QThreadPool* pool, TBaseFile* file, const std::atomic<bool>* cancel,
                         std::function<void()> done = {});
