/*
 * Walks a directory tree for the visitor declared alongside, and turns walked entries into file
 * records that it then reads. TreeWalk keeps a stack of Frames, one per directory being walked,
 * each holding its descriptor, identity and a listing read in full when the frame is pushed. run()
 * takes entries off the top frame, hands them to the visitor and pushes a new frame for each
 * folder the visitor enters. Only the newest kHeldLevels frames keep their descriptors; older ones
 * are closed, and pop() reopens them through "..". The reading helpers decide per record whether
 * reading goes to a thread pool, and take the content digest from the reader's own open of the
 * file when they can.
 */
#include "cataloguing/VolumeWalk.h"

#include "app/Log.h"
#include "app/SystemError.h"
#include "cataloguing/Manage_Files.h"
#include "metadata/SourceFile.h"

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// Directories kept open at once; deeper ones are reopened from their child on the way back.
constexpr size_t kHeldLevels = 64;

// Lists the open directory `fd`. Statting through it spares the kernel a walk of the whole
// path for every entry. False, with `error` set, when not every entry could be read.
bool listEntriesAt(int fd, std::vector<WalkEntry>& entries, int& error)
{
    // The listing reads through a duplicate because closedir() closes the descriptor the DIR was
    // made from, and the walk still needs fd for fstatat and for opening children.
    const int copy = dup(fd);
    DIR* dir = copy < 0 ? nullptr : fdopendir(copy);
    if (!dir) {
        error = errno;
        if (copy >= 0)
            close(copy);
        return false;
    }
    // readdir() returns null both at the end and on error, and only errno tells the two apart, so
    // errno is cleared before every call.
    errno = 0;
    while (const dirent* found = readdir(dir)) {
        // Skips ".", ".." and every other name that starts with a dot.
        if (found->d_name[0] != '.') {
            WalkEntry entry;
            entry.name = QByteArray(found->d_name);
            bool keep = true;
            // Example: a link to a file keeps the target's status and Kind File; a link to a
            // directory is dropped; a dangling link fails the second fstatat and stays Gone with
            // its errno.
            if (fstatat(fd, found->d_name, &entry.st, AT_SYMLINK_NOFOLLOW) == 0) {
                // A link is taken as what it names, unless that is a directory.
                const bool link = S_ISLNK(entry.st.st_mode);
                if (!link || fstatat(fd, found->d_name, &entry.st, 0) == 0) {
                    keep = !(link && S_ISDIR(entry.st.st_mode));
                    entry.kind =
                        S_ISDIR(entry.st.st_mode) ? WalkEntry::Kind::Folder : WalkEntry::Kind::File;
                } else {
                    entry.error = errno;
                }
            } else {
                entry.error = errno;
            }
            if (keep)
                entries.push_back(std::move(entry)); // Gone when its status could not be read
        }
        errno = 0;
    }
    // errno is still 0 here when readdir() ended normally.
    error = errno;
    closedir(dir);
    return error == 0;
}

// One directory on the walk's stack. fd becomes -1 once it is closed to stay within kHeldLevels,
// dev and ino identify the directory for the check on reopening, and next indexes the first entry
// not yet handed to the visitor.
struct Frame {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    int pathLength = 0; // of the walk's path while this directory is walked
    std::vector<WalkEntry> entries;
    size_t next = 0;
};

class TreeWalk
{
public:
    TreeWalk(const QByteArray& root, WalkVisitor& visitor) : m_path(root), m_visitor(visitor)
    {
        if (!m_path.endsWith('/'))
            m_path.append('/');
    }

    ~TreeWalk()
    {
        for (Frame& frame : m_frames) {
            if (frame.fd >= 0)
                close(frame.fd);
        }
    }

    bool run()
    {
        // Only the root is opened by path; every later directory is opened relative to its
        // parent's descriptor.
        const int fd = open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            m_visitor.folderError(m_path, errno);
            return false;
        }
        push(fd);
        while (!m_frames.empty()) {
            if (m_visitor.stopRequested()) {
                // Calls leaveFolder once for each frame above the root, matching each entered
                // folder that was pushed, so the visitor's nesting still balances when the walk
                // stops early.
                for (size_t i = 1; i < m_frames.size(); ++i)
                    m_visitor.leaveFolder();
                return true;
            }
            Frame& top = m_frames.back();
            if (top.next == top.entries.size()) {
                pop();
                continue;
            }
            // The entry is moved into a local so that it outlives descend(), whose push can
            // reallocate m_frames and leave top dangling.
            WalkEntry entry = std::move(top.entries[top.next++]);
            // dirFd lets the visitor open the entry relative to its directory; it is meaningful
            // only during the visitor calls for this entry.
            entry.dirFd = top.fd;
            m_visitor.examining(m_path, entry.name);
            switch (entry.kind) {
            case WalkEntry::Kind::Gone:
                m_visitor.entryGone(m_path, entry);
                break;
            case WalkEntry::Kind::File:
                m_visitor.file(m_path, entry);
                break;
            case WalkEntry::Kind::Folder:
                // A folder the visitor declines is neither entered nor left.
                if (m_visitor.enterFolder(m_path, entry))
                    descend(top.fd, entry.name);
                break;
            }
        }
        return true;
    }

private:
    void push(int fd)
    {
        Frame frame;
        frame.fd = fd;
        // pathLength is taken after descend() has appended the name, so that pop() can cut the
        // path back to the parent's length.
        frame.pathLength = int(m_path.size());
        struct stat st;
        if (fstat(fd, &st) == 0) {
            frame.dev = st.st_dev;
            frame.ino = st.st_ino;
        }
        int error = 0;
        // A partial listing is still pushed, so the entries that were read still get walked.
        if (!listEntriesAt(fd, frame.entries, error))
            m_visitor.folderError(m_path, error);
        m_frames.push_back(std::move(frame));
        // Example: with 65 frames and m_firstHeld at 0, frame 0 is closed and m_firstHeld becomes
        // 1, which leaves 64 directories open.
        if (m_frames.size() - m_firstHeld > kHeldLevels) {
            close(m_frames[m_firstHeld].fd);
            m_frames[m_firstHeld].fd = -1;
            ++m_firstHeld;
        }
    }

    void descend(int parentFd, const QByteArray& name)
    {
        m_path.append(name).append('/');
        // A parent with no open descriptor is reported as ENOENT without attempting the open.
        const int fd = parentFd < 0 ? -1
                                    : openat(parentFd, name.constData(),
                                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            m_visitor.folderError(m_path, parentFd < 0 ? ENOENT : errno);
            // Cuts the name and its slash back off and still calls leaveFolder, because the
            // visitor already accepted enterFolder for this folder.
            m_path.truncate(m_path.size() - name.size() - 1);
            m_visitor.leaveFolder();
            return;
        }
        push(fd);
    }

    void pop()
    {
        Frame child = std::move(m_frames.back());
        m_frames.pop_back();
        if (!m_frames.empty()) {
            // Restores the parent's path first, so that a failure to reopen is reported under the
            // parent's path.
            m_path.truncate(m_frames.back().pathLength);
            // The child's descriptor is still open at this point; it is closed only after the
            // parent has been reopened through it.
            reopenParent(child.fd);
            m_visitor.leaveFolder();
        }
        if (child.fd >= 0)
            close(child.fd);
    }

    // Opens the directory now on top again through its child's "..", when it was closed to
    // stay within the levels held (its own parent may need it in turn); if it is no longer
    // the same directory (the tree was moved during the walk) its remaining entries are
    // given up.
    void reopenParent(int childFd)
    {
        Frame& parent = m_frames.back();
        if (parent.fd >= 0)
            return;
        // This frame becomes the lowest one held, and the frames below it stay closed.
        m_firstHeld = m_frames.size() - 1;
        int error = ENOENT;
        const int fd = childFd < 0 ? -1 : openat(childFd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        // Comparing device and inode detects a tree that was moved after this directory was
        // closed.
        if (fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == parent.dev && st.st_ino == parent.ino) {
            parent.fd = fd;
            return;
        }
        if (fd < 0 && childFd >= 0)
            error = errno;
        if (fd >= 0)
            close(fd);
        m_visitor.folderError(m_path, error);
        // Marks all of the parent's remaining entries as handled, so run() pops it next.
        parent.next = parent.entries.size();
    }

    QByteArray m_path;
    WalkVisitor& m_visitor;
    std::vector<Frame> m_frames;
    size_t m_firstHeld = 0; // frames below this index have their directory closed
};

} // namespace

bool walkDirectoryTree(const QByteArray& root, WalkVisitor& visitor)
{
    return TreeWalk(root, visitor).run();
}

void logFolderError(const QByteArray& path, int error)
{
    WriteLog(QStringLiteral("Cannot read the folder %1: %2")
                 .arg(fileNameText(path), systemErrorText(error)));
}

void logEntryError(const QByteArray& dirPath, const WalkEntry& entry)
{
    // An entry with no recorded errno is logged as ENOENT.
    WriteLog(QStringLiteral("Cannot read %1: %2")
                 .arg(fileNameText(dirPath + entry.name),
                      systemErrorText(entry.error ? entry.error : ENOENT)));
}

std::unique_ptr<TBaseFile> createWalkedFileRecord(const QByteArray& dirPath, const WalkEntry& entry,
                                                  DBConnection& connection, int thumbnailSize,
                                                  int compressionQuality)
{
    const QString name = fileNameText(entry.name);
    // Reading a FIFO, socket or device could block forever.
    const bool regular = S_ISREG(entry.st.st_mode);
    // A non-regular file gets a plain TFile whatever its extension.
    std::unique_ptr<TBaseFile> file =
        regular ? CreateFileObject(name, connection, {thumbnailSize, compressionQuality})
                : std::make_unique<TFile>(connection);
    file->Name = name;
    // The size is recorded as 0 for anything other than a regular file.
    file->SetSize(regular ? qint64(entry.st.st_size) : 0);
    file->DateModified = storedFileTime(qint64(entry.st.st_mtime));
    file->FullPath = decodeFileName(dirPath + entry.name);
    return file;
}

DigestReading digestReadingFor(const WalkEntry& entry, bool full)
{
    // Empty files and non-regular entries are never digested.
    if (!S_ISREG(entry.st.st_mode) || entry.st.st_size <= 0)
        return DigestReading::None;
    return full ? DigestReading::Full : DigestReading::Fast;
}

bool recordOpensItsFile(const TBaseFile& file, const WalkEntry& entry)
{
    return S_ISREG(entry.st.st_mode) &&
           (file.kind() != FileKind::Plain || file.digestReading != DigestReading::None);
}

bool readsOnPool(const TBaseFile& file, const WalkEntry& entry)
{
    if (!S_ISREG(entry.st.st_mode))
        return false;
    if (file.kind() != FileKind::Plain)
        return true;
    // Example: with digesting on, a plain file larger than twice kDigestEdgeBytes goes to the
    // pool, while one at or below that size is read by the walk itself.
    return file.digestReading != DigestReading::None && file.Size > 2 * kDigestEdgeBytes;
}

namespace
{

// Reads the record; a media record's reader that opens the file hands it to its digest too,
// so that the file is opened once. True in `digested` when the reading took the digest.
bool readRecordTakingDigest(TBaseFile& file, bool& digested)
{
    digested = false;
    // Plain records and records that take no digest are read directly, with no digest hook.
    if (file.digestReading == DigestReading::None || file.kind() == FileKind::Plain)
        return file.readInfoGuarded();
    // DigestOnOpen stays alive across readInfoGuarded so that the reader's open of the file can
    // take the digest; taken() is empty when the reader did not take it.
    const DigestOnOpen digestOnOpen(encodeFileName(file.FullPath), file.Size, file.digestReading);
    const bool read = file.readInfoGuarded();
    if (const std::optional<ContentDigest> taken = digestOnOpen.taken()) {
        file.digest = *taken;
        digested = true;
    }
    return read;
}

} // namespace

bool readWalkedFile(TBaseFile& file)
{
    bool digested = false;
    const bool read = readRecordTakingDigest(file, digested);
    // The digest is read on its own only when the record's reading did not take it, and it is
    // skipped once reading has been cancelled.
    if (!digested && file.digestReading != DigestReading::None && !readCancelled())
        file.digest = readContentDigest(file.FullPath, file.Size, file.digestReading);
    return read;
}

bool readWalkedFile(TBaseFile& file, const WalkEntry& entry)
{
    bool digested = false;
    const bool read = readRecordTakingDigest(file, digested);
    if (!digested && file.digestReading != DigestReading::None && !readCancelled())
        file.digest =
            entry.dirFd >= 0
                ? readContentDigestAt(entry.dirFd, entry.name, file.Size, file.digestReading)
                : readContentDigest(file.FullPath, file.Size, file.digestReading);
    return read;
}

QFuture<void> readOnPool(QThreadPool* pool, TBaseFile* file, const std::atomic<bool>* cancel,
                         std::function<void()> done)
{
    return QtConcurrent::run(pool, [file, cancel, done = std::move(done)] {
        {
            // The scope ties the cancel flag to this thread's reads and ends before done() runs.
            // The file is captured as a raw pointer, so it must outlive the task.
            ReadCancelScope scope(cancel);
            readWalkedFile(*file);
        }
        if (done)
            done();
    });
}
