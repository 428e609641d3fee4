#pragma once

// How the readers reach the files a scan finds, by paths held with their bytes
// (decodeFileName).
//
// SourceFile opens a file without ever blocking: a FIFO, socket or device put in a file's
// place since the walk looked at it is refused, not waited on. Its reads stop once the
// reading on this thread is cancelled (ReadCancelScope).

#include "app/FileNames.h"
#include "app/PixloreError.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <atomic>

// A path as Qt's file dialogs and models give it, with its own bytes again: Qt decodes
// names as UTF-8 and replaces the bytes that are not, so such a path names nothing. Each of
// its parts that does not exist is looked up among its folder's entries by Qt's decoding;
// a single match gives its bytes (decoded as above). A path that exists as given, or whose
// parts cannot be told apart (two names that Qt shows alike), comes back unchanged.
QString fileNameFromQt(const QString& path);

// What stands at `path` (decoded as above), symbolic links followed: its kind, and its size
// and time of change (seconds since the epoch) when it is there.
enum class PathKind { Missing, File, Folder, Other };
struct PathFacts {
    PathKind kind = PathKind::Missing;
    qint64 size = 0;
    qint64 modifiedSecs = 0;
};
PathFacts pathFactsOf(const QString& path);
PathKind pathKindOf(const QString& path);

// `path` (decoded as above) made absolute against the working folder and cleaned as
// QDir::cleanPath cleans it, with every byte kept: Qt's own functions would read the
// working folder and the path as UTF-8 and replace the bytes that are not. Empty when the
// working folder has no name (it was removed).
QString absoluteFileName(const QString& path);

// Makes the reading on the calling thread obey `request` while the scope lasts: once the
// flag is set, SourceFile reads fail and readCancelled() turns true. Scopes nest.
class ReadCancelScope
{
public:
    explicit ReadCancelScope(const std::atomic<bool>* request);
    ~ReadCancelScope();
    ReadCancelScope(const ReadCancelScope&) = delete;
    ReadCancelScope& operator=(const ReadCancelScope&) = delete;

private:
    const std::atomic<bool>* m_previous;
};
bool readCancelled();
// The message of a reading that stopped for a cancel.
QString readCancelledText();
// The kind of a read that failed: Cancelled after a cancel, else Io.
ErrorKind readFailureKind();

class SourceFile : public QFile
{
public:
    SourceFile() = default;
    ~SourceFile() override;

    // Opens the file at `path` (bytes as encodeFileName gives them) for reading. Only a
    // regular file is kept open; false otherwise, with errorString() saying why. The file's
    // status is known afterwards whenever the path names something, even when it was not
    // opened.
    bool openForReading(const QString& path);
    // The path named nothing (or ran through something that is not a folder).
    bool missing() const { return m_missing; }
    bool hasStatus() const { return m_hasStatus; }
    qint64 statusSize() const { return m_size; }
    QDateTime lastModified() const; // local time, milliseconds

    // Reads `count` bytes from the current position into `data` in slices, so that a
    // cancel is noticed between them; returns how many were read. Fewer where the file
    // ends; a failed read throws nothing but leaves the count short (errorString() says why).
    qint64 readChunked(char* data, qint64 count);
    // Why a read gave fewer bytes than the file's size promised: the read's error, the
    // cancel, or else the file having become shorter since its size was taken.
    QString shortReadReason() const;

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    bool m_missing = false;
    bool m_hasStatus = false;
    qint64 m_size = 0;
    qint64 m_modifiedMs = 0;
};
