#pragma once

#include "cataloguing/VolumeWalk.h"
#include "model/HeldDigests.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class DBConnection;
class QThreadPool;
class ScanWriter;
class TBaseFile;
class TFolder;
class TVolumn;

// What the progress display shows: the entry being examined and the three counters.
struct ScanProgress {
    QString path;
    int folders = 0;
    int files = 0;
    int errors = 0;
};
using ScanProgressCallback = std::function<void(const ScanProgress&)>;

// The progress dialog's two shortened paths: a volume path over 52 characters becomes its
// first 17, "..." and its last 32; an entry path over 70 its first 17, "..." and its last 50.
QString shortVolumePathText(const QString& path);
QString shortStatusPathText(const QString& path);

// Walks a volume's root depth first and stores every folder and file below it into the
// volume, on the populator's own connection.
//
// Folders are stored before their contents so that the contents can name them. Files are
// read (type text, information texts, thumbnails, content digests) on a small pool of reader
// threads while
// a writer thread stores rows strictly in walk order, in batched transactions. Entries whose
// names begin with "." are skipped; directory symlinks are not followed; a symlink to a file
// is catalogued as that file; FIFOs, sockets and devices are recorded but never opened. A
// folder whose entries cannot be read is stored, counted as an error and logged.
//
// Once a file's row is stored the volume keeps only the folder tree and the counts and sizes
// of each folder's files; the file records are read from the catalogue on first use, as
// for a loaded volume, so the memory a scan needs does not grow with its files.
//
// Threads: Execute() runs on the calling thread, which must own Connection and have the
// volume to itself until Execute() returns; the new folders refer to Connection. While it
// runs, the reader pool reads file records and the writer thread (ScanWriter) uses
// Connection; both have ended when Execute() returns. The fields are set before Execute()
// and read back after it; only *CancelRequest may change meanwhile, from any thread, and the
// three counters may be read from any thread. OnProgress is called on the calling thread.
class TVolumnPopulator : private WalkVisitor
{
public:
    TVolumnPopulator(const QString& rootPath, DBConnection& connection);
    ~TVolumnPopulator();
    TVolumnPopulator(const TVolumnPopulator&) = delete;
    TVolumnPopulator& operator=(const TVolumnPopulator&) = delete;

    // Walks RootPath into Volumn (which must have its key).
    void Execute();

    DBConnection& Connection;
    TVolumn* Volumn = nullptr; // not owned
    std::atomic<bool> Cancelled{false};
    // Another flag that cancels the walk when set (the caller's Cancel button); the walk
    // copies it into Cancelled when it notices it.
    const std::atomic<bool>* CancelRequest = nullptr;
    QString RootPath; // with a trailing separator
    std::atomic<int> FolderCount{0};
    std::atomic<int> FileCount{0};
    std::atomic<int> ErrorCount{0};
    // Called on the scanning thread, before an entry is counted; at most every
    // ProgressInterval, and once more when the walk ends.
    ScanProgressCallback OnProgress;
    std::chrono::milliseconds ProgressInterval{40};
    // Threads reading files; 0 reads them on the scanning thread itself.
    int ReaderThreads = 2;
    // Files waiting for or being read at most; the walk waits beyond this, so that a folder
    // of pictures costs little memory, while the plain files after them are walked and
    // queued for the writer without waiting for the pictures.
    int MaxPendingReads = 256;
    // Rows per transaction.
    int BatchSize = 2000;
    // Digests held before they are stored, a run at a time.
    size_t DigestRunRows = HeldDigests::kRunRows;
    // Thumbnails made from an image's pixels: longest side and JPEG quality.
    int ThumbnailSize = 160;
    int CompressionQuality = 70;
    // Whether every file's whole content is digested, not only its size and two ends.
    bool FullDigests = false;

    // Set when a catalogue write failed and ended the walk (the message was logged), or
    // when the root itself could not be read.
    QString FatalError;

private:
    // What the walk meets.
    bool stopRequested() override;
    void examining(const QByteArray& dirPath, const QByteArray& name) override;
    bool enterFolder(const QByteArray& dirPath, const WalkEntry& entry) override;
    void leaveFolder() override;
    void file(const QByteArray& dirPath, const WalkEntry& entry) override;
    void entryGone(const QByteArray& dirPath, const WalkEntry& entry) override;
    void folderError(const QByteArray& path, int error) override;

    void reportProgress(const QByteArray& dirPath, const QByteArray& name, bool force);
    void waitForReadSlot();
    void readDone();

    std::vector<TFolder*> m_parents; // the folders being walked, innermost last
    std::mutex m_readsMutex;
    std::condition_variable m_readFinished;
    int m_pendingReads = 0;
    int m_lastFolderError = 0; // errno of the last folder that could not be read
    std::unique_ptr<ScanWriter> m_writer;
    std::unique_ptr<QThreadPool> m_readers;
    std::chrono::steady_clock::time_point m_lastProgress;
};
